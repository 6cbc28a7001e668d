#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QString>

// One row of VL_Jobs: a named group of assemblies that are reserved, released and built
// together. Job templates have the same four fields, read, written and checked alike.
struct CDBRecord_Job
{
    QString ID;
    QString Name;
    QString Notes;
    QString DateAdded;

    static const CDBFieldTable<CDBRecord_Job> &Fields();

    // Fills out only when every key was read.
    static bool FromJson(const QJsonObject &json, CDBRecord_Job &out, QString &error)
    {
        return Fields().FromJson(json, out, error);
    }
    QJsonObject ToJson() const { return Fields().ToJson(*this); }
    // ID, name, notes.
    bool Validate(QString &error) const { return Fields().CheckFields(*this, error); }
    static CDBRecord_Job ReadRow(const CDBQueryResult &result, int row) { return Fields().ReadRow(result, row); }
};

struct CDBTable_Jobs : CDBDescribedTable<CDBTable_Jobs>
{
    using Record = CDBRecord_Job;
    static const CDBFieldTable<Record> &Fields() { return Record::Fields(); }
};

// An update writes the name and the notes. Nothing here opens a transaction.
class CDBAccess_Jobs : public CDBRecordAccess<CDBTable_Jobs>
{ };
