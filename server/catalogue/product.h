#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Products: what the business makes and sells.
struct CDBRecord_Product : CDBNamedRecord<CDBRecord_Product>
{
    QString PartNumber;
    QString RetailPrice;
    QString VendorPrice;
    // How many there should always be on the shelf: 1 to 6 digits, or empty.
    QString StockLevel;

    // Fills out only when every key was read; trims the stock level.
    static CDBFieldTable<CDBRecord_Product> BindFields();

    bool Validate(QString &error) const;
};

struct CDBTable_Products : CDBTableOf<CDBRecord_Product>
{ };

class CDBAccess_Products : public CDBRecordAccess<CDBTable_Products>
{ };
