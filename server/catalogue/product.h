#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Products: what the business makes and sells.
struct CDBRecord_Product
{
    QString ID;
    QString Name;
    QString Description;
    QString PartNumber;
    QString RetailPrice;
    QString VendorPrice;
    // How many there should always be on the shelf: 1 to 6 digits, or empty.
    QString StockLevel;
    QString DateAdded;

    // Fills out only when every key was read; trims the stock level.
    static const CDBFieldTable<CDBRecord_Product> &Fields();

    static bool FromJson(const QJsonObject &json, CDBRecord_Product &out, QString &error)
    {
        return Fields().FromJson(json, out, error);
    }
    QJsonObject ToJson() const { return Fields().ToJson(*this); }
    bool Validate(QString &error) const;
    static CDBRecord_Product ReadRow(const CDBQueryResult &result, int row) { return Fields().ReadRow(result, row); }
};

struct CDBTable_Products : CDBDescribedTable<CDBTable_Products>
{
    using Record = CDBRecord_Product;
    static const CDBFieldTable<Record> &Fields() { return Record::Fields(); }
};

class CDBAccess_Products : public CDBRecordAccess<CDBTable_Products>
{ };
