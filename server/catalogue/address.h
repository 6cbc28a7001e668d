#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_Addresses: a postal address of a manufacturer, a customer or a supplier,
// named by OwnerTable (the owner collection's JSON key) and OwnerID.
struct CDBRecord_Address
{
    QString ID;
    QString OwnerTable;
    QString OwnerID;
    QString Label;
    QString FacilityName;
    QString Line1;
    QString Line2;
    QString City;
    QString Region;
    QString PostalCode;
    QString Country;
    QString Notes;
    QString DateAdded;

    static const CDBFieldTable<CDBRecord_Address> &Fields();
    static const CDBOwnerColumns &Owner();
    // "manufacturers", "customers", "suppliers"; compared exactly.
    static const QStringList &OwnerTables() { return Owner().Tables; }

    // Fills out only when every key was read; nothing is trimmed.
    static bool FromJson(const QJsonObject &json, CDBRecord_Address &out, QString &error)
    {
        return Fields().FromJson(json, out, error);
    }
    QJsonObject ToJson() const { return Fields().ToJson(*this); }
    // The full check of a new address: ID, owner, then ValidateValues.
    bool Validate(QString &error) const;
    // The check of the fields a change may touch.
    bool ValidateValues(QString &error) const;
    static CDBRecord_Address ReadRow(const CDBQueryResult &result, int row) { return Fields().ReadRow(result, row); }
};

struct CDBTable_Addresses
{
    using Record = CDBRecord_Address;
    static const CDBFieldTable<Record> &Fields() { return Record::Fields(); }
    static const CDBOwnerColumns &Owner() { return Record::Owner(); }
    // By label, facility, city and line 1 (case-insensitive), then ID.
    static inline const QString ListOrder =
        QStringLiteral("LOWER(Label), LOWER(FacilityName), LOWER(City), LOWER(Line1), ID");
};

// The addresses of the owners. Texts are stored as the record holds them; an update never
// writes the owner or the date added.
class CDBAccess_Addresses : public CDBOwnedAccess<CDBTable_Addresses>
{
};
