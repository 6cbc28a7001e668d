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

// A record added or replaced: the record as the body gives it, the status a rule of its type
// answers a refusal with, and whether its rules passed so that the write's own answers apply.
template <typename R>
struct RecordWriteWork
{
    R record;
    QString id; // the record's ID as the write names it
    int status = 400;
    bool writing = false;
    QJsonObject answer; // the record as stored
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

// The handlers of one type's routes, R its record class and A its data access; the
// registrar declares the guards of each route.
template <typename R, typename A>
class RecordRoutes
{
public:
    RecordRoutes(const QString &jsonKey, const QString &singularName) : jsonKey(jsonKey), singularName(singularName) { }

    HttpResponse listRecords(const RouteContext &context) const;
    // Both read their bodies before the database: a body that cannot be stored is refused
    // even without one.
    CommandRoute<RecordWriteWork<R>> addRecordCommand() const;
    CommandRoute<RecordWriteWork<R>> updateRecordCommand() const;
    // The keys are read before the database: a list that names nothing, or too much, is
    // refused even without one.
    CommandRoute<ConsequencesWork> consequencesOfSeveralCommand() const;
    HttpResponse consequencesOfOne(const RouteContext &context) const;
    CommandRoute<RecordDeleteWork> deleteRecordCommand() const;
    // Its keys too are read before the database.
    CommandRoute<RecordDeleteSeveralWork> deleteSeveralCommand() const;

private:
    QString jsonKey;      // the permission area and the key of the list
    QString singularName; // for messages and log lines
};

// The most records an unpaged list answers.
constexpr int MaxUnpagedRecords = 1000;
