#pragma once

#include "server/catalogue/namedentry.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Manufacturers: the maker of a part or a machine. The table keeps DateAdded
// before URL; the JSON keys are "url" and "dateAdded" whatever the column order.
struct CDBRecord_Manufacturer
{
    QString ID;
    QString Name;
    QString Description;
    QString URL;
    QString DateAdded;

    static const CDBFieldTable<CDBRecord_Manufacturer> &Fields();

    static bool FromJson(const QJsonObject &json, CDBRecord_Manufacturer &out, QString &error)
    {
        return Fields().FromJson(json, out, error);
    }
    QJsonObject ToJson() const { return Fields().ToJson(*this); }
    // The form of the web address is not checked, only its length.
    bool Validate(QString &error) const { return Fields().CheckFields(*this, error); }
    static CDBRecord_Manufacturer ReadRow(const CDBQueryResult &result, int row)
    {
        return Fields().ReadRow(result, row);
    }
};

struct CDBTable_Manufacturers : CDBDescribedTable<CDBTable_Manufacturers>
{
    using Record = CDBRecord_Manufacturer;
    static const CDBFieldTable<Record> &Fields() { return Record::Fields(); }
};

class CDBAccess_Manufacturers : public CDBRecordAccess<CDBTable_Manufacturers>
{ };

// One row of VL_ManufacturerPartNumbers: a plain named entry.
struct CDBRecord_ManufacturerPartNumber : CDBRecordOfLayout<CDBRecord_ManufacturerPartNumber, CDBNamedEntry>
{ };

struct CDBTable_ManufacturerPartNumbers : CDBDescribedTable<CDBTable_ManufacturerPartNumbers>
{
    using Record = CDBRecord_ManufacturerPartNumber;
    static const CDBFieldTable<CDBNamedEntry> &Fields() { return CDBNamedEntry::Fields(); }
};

class CDBAccess_ManufacturerPartNumbers : public CDBRecordAccess<CDBTable_ManufacturerPartNumbers>
{ };
