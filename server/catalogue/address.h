#pragma once

#include "server/catalogue/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_Addresses: a postal address of a manufacturer, a customer or a supplier,
// named by ownerTable (the owner collection's JSON key) and ownerId.
struct CDBRecord_Address
{
    QString id;
    QString ownerTable;
    QString ownerId;
    QString label;
    QString facilityName;
    QString line1;
    QString line2;
    QString city;
    QString region;
    QString postalCode;
    QString country;
    QString notes;
    QString dateAdded;

    // "manufacturers", "customers", "suppliers"; compared exactly.
    static const QStringList &OwnerTables();

    // Fills out only when every key was read; nothing is trimmed.
    static bool FromJson(const QJsonObject &json, CDBRecord_Address &out, QString &error);
    QJsonObject ToJson() const;
    // The full check of a new address: ID, owner, then ValidateValues.
    bool Validate(QString &error) const;
    // The check of the fields a change may touch.
    bool ValidateValues(QString &error) const;
    static CDBRecord_Address ReadRow(const CDBQueryResult &result, int row);
};

// The addresses of the owners. Every operation takes the connection first and the error
// text last and answers 0 done or found, 1 not found, 2 already there, 3 database error.
// Texts are stored as the record holds them.
class CDBAccess_Addresses
{
public:
    static int Get(IDatabaseConnection &db, const QString &id, CDBRecord_Address &out, QString &error);
    // Sorted by label, facility, city and line 1 (case-insensitive), then ID.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<CDBRecord_Address> &out, QString &error);
    static int Insert(IDatabaseConnection &db, const CDBRecord_Address &address, QString &error);
    // Never writes the owner or the date added: an address stays with its owner.
    static int Update(IDatabaseConnection &db, const CDBRecord_Address &address, QString &error);
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error);
    // 0 also when the owner had none.
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                             QString &error);
};
