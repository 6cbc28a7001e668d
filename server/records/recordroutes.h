#pragma once

// The routes of the main record types, registered by ApiServer::registerRecordRoutes once
// per type on its collection path (such as "/api/parts"), in this order per type:
//   GET  <path>          the records, unpaged (at most 1000) or, with ?search= or ?limit=,
//                        the first page of the matches with "total" and "limit"   (read)
//   POST <path>          adds one record; 201 with the stored record              (add)
//   PUT  <path>/<id>     replaces the record of that ID; 200 with it              (change)
//   DELETE <path>/<id>   deletes the record with its dependants: {"deleted": id}; refused
//                        409 with "consequences" when it has any, unless ?cascade=true
//                        (in any case)                                            (delete)
//   POST <path>/consequences  what deleting each of {"keys": [...]} (1 to 500) would
//                        touch: {"records": [{"key", "consequences"}], "any"}       (delete)
//   GET  <path>/<id>/consequences  what deleting that record would touch:
//                        {"consequences": [sentences]}                             (delete)
//   POST <path>/delete-several  deletes each of {"keys": [...], "cascade": true|false},
//                        each in a transaction of its own: {"deleted", "failed"}; refused
//                        409 with "records" when one has consequences, unless "cascade"
//                        is JSON true                                              (delete)
// The permission area of every route is the type's JSON key ("parts").
//
// The types, in the order ApiServer::registerMainRecordRoutes registers them:
//   /api/parts                          parts                    part
//   /api/categories                     categories               category
//   /api/part-attribute-groups          partAttributeGroups      part attribute group
//   /api/product-attribute-groups       productAttributeGroups   product attribute group
//   /api/machine-attribute-groups       machineAttributeGroups   machine attribute group
//   /api/manufacturer-part-numbers      manufacturerPartNumbers  manufacturer part number
//   /api/manufacturers                  manufacturers            manufacturer
//   /api/customers                      customers                customer
//   /api/suppliers                      suppliers                supplier
//   /api/machine-groups                 machineGroups            machine group
//   /api/machines                       machines                 machine
//   /api/customer-orders                customerOrders           customer order
//   /api/purchase-orders                purchaseOrders           purchase order
//   /api/waste-types                    wasteTypes               waste type
//   /api/assembly-templates             assemblyTemplates        assembly template
//   /api/jobs                           jobs                     job
//   /api/job-templates                  jobTemplates             job template
//   /api/assemblies                     assemblies               assembly
//   /api/products                       products                 product

#include "server/api/commandroute.h"
#include "server/api/httpresponse.h"
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include "server/api/httprequest.h"
#include "server/api/listquery.h"
class QUrl;
class RouteContext;

// What a write answers with, whatever its type: the record's ID as the write names it, the
// status a rule of its type answers a refusal with, whether its rules passed so that the
// write's own answers apply, and the record as stored.
struct RecordWriteState
{
    QString id;
    int status = 400;
    bool writing = false;
    QJsonObject answer;
};

// A record added or replaced: the record as the body gives it, with the write's state.
template <typename R>
struct RecordWriteWork : RecordWriteState
{
    R record;
};

// The records a consequences request names, and its answer.
struct ConsequencesWork
{
    QStringList keys;
    QJsonObject answer;
};

// One record's delete: whether the cascade was asked for, the sentences that refused it,
// whether the delete itself ran (its own answers apply) and whether the database has
// transactions (a failure then changed nothing).
struct RecordDeleteWork
{
    bool cascade = false;
    QStringList consequences;
    bool deleting = false;
    bool transactions = true;
};

// Several records' delete: the keys, the cascade, the consequences that refused them
// ("records" of the consequences answer), and what became of each key.
struct RecordDeleteSeveralWork
{
    QStringList keys;
    bool cascade = false;
    QJsonArray records;
    QJsonArray deleted;
    QJsonArray failed;
};

// The steps of one type's routes that need its record class R and its data access A: the
// writes, which read and store an R. Everything else of its routes is built once for all
// types in recordroutes.cpp and given the type's list, read and delete as plain functions:
// each template instance is compiled on its own, for every type.
template <typename R, typename A>
class RecordRoutes
{
public:
    RecordRoutes(const QString &jsonKey, const QString &singularName) : jsonKey(jsonKey), singularName(singularName) { }

    // Both read their bodies before the database: a body that cannot be stored is refused
    // even without one.
    CommandRoute<RecordWriteWork<R>> addRecordCommand() const;
    CommandRoute<RecordWriteWork<R>> updateRecordCommand() const;

private:
    QString jsonKey;      // the permission area and the key of the list
    QString singularName; // for messages and log lines
};

// The most records an unpaged list answers.
constexpr int MaxUnpagedRecords = 1000;
