#pragma once

#include "server/catalogue/namedentry.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Manufacturers: the maker of a part or a machine. The table keeps DateAdded
// before URL; the JSON keys are "url" and "dateAdded" whatever the column order.
struct CDBRecord_Manufacturer : CDBNamedRecord<CDBRecord_Manufacturer>
{
    QString URL;

    // The form of the web address is not checked (Validate), only its length.
    static CDBFieldTable<CDBRecord_Manufacturer> BindFields();
};

struct CDBTable_Manufacturers : CDBTableOf<CDBRecord_Manufacturer>
{ };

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
