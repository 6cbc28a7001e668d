#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Categories, which group parts. Its columns and JSON keys all carry the
// word "Category" in front. The table's CategoryValue column is written empty on insert and
// not read here.
struct CDBRecord_Category
{
    QString CategoryID;
    QString CategoryName;
    QString CategoryDescription;
    QString CategoryDateAdded;

    static const CDBFieldTable<CDBRecord_Category> &Fields();

    static bool FromJson(const QJsonObject &json, CDBRecord_Category &out, QString &error)
    {
        return Fields().FromJson(json, out, error);
    }
    QJsonObject ToJson() const { return Fields().ToJson(*this); }
    bool Validate(QString &error) const { return Fields().CheckFields(*this, error); }
    static CDBRecord_Category ReadRow(const CDBQueryResult &result, int row) { return Fields().ReadRow(result, row); }
};

struct CDBTable_Categories : CDBDescribedTable<CDBTable_Categories>
{
    using Record = CDBRecord_Category;
    static const CDBFieldTable<Record> &Fields() { return Record::Fields(); }
};

class CDBAccess_Categories : public CDBRecordAccess<CDBTable_Categories>
{ };
