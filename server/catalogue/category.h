#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Categories, which group parts. Its columns and JSON keys all carry the
// word "Category" in front. The table's CategoryValue column is written empty on insert and
// not read here.
struct CDBRecord_Category : CDBTableRecord<CDBRecord_Category>
{
    QString CategoryID;
    QString CategoryName;
    QString CategoryDescription;
    QString CategoryDateAdded;

    static CDBFieldTable<CDBRecord_Category> BindFields();
};

struct CDBTable_Categories : CDBTableOf<CDBRecord_Category>
{ };

class CDBAccess_Categories : public CDBRecordAccess<CDBTable_Categories>
{ };
