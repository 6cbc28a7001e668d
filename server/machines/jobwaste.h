#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"
#include "server/machines/jobmachine.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_JobWaste: a quantity of one waste type put down for an assembly (or, in
// earlier data, a job), optionally of a material part whose stock it is taken from. Taken
// and Cost are set when the entry is settled with that stock; Taken is never in JSON.
struct CDBRecord_JobWaste : CDBOwnedRecord<CDBRecord_JobWaste>
{
    QString ID;
    QString OwnerTable;
    QString OwnerID;
    QString WasteTypeID;
    QString PartID;
    QString Quantity; // at most 6 integer digits and 3 decimals, above 0
    QString Cost;
    QString Taken;
    QString Notes;
    QString DateAdded;

    // JSON: the quantity is trimmed, nothing else.
    static const CDBFieldTable<CDBRecord_JobWaste> &Fields();
    static const QStringList &OwnerTables() { return JobOwnerTables(); }

    // The check of a new row: ID, owner table, waste type, owner ID, material, then
    // ValidateValues.
    bool Validate(QString &error) const;
    // The values a change may set: the quantity and the notes.
    bool ValidateValues(QString &error) const;
};

// New waste is put down for each assembly: the refusal for "jobs" (exactly), else an empty
// text.
QString RefuseJobWaste(const QString &ownerTable);

struct CDBTable_JobWaste : CDBOwnedTableOf<CDBRecord_JobWaste>
{ };

// The waste put down for assemblies and jobs: the plain statements. Stock moves only through
// the entry operations, which run these inside their transactions; an update writes the
// quantity and the notes only.
class CDBAccess_JobWaste : public CDBOwnedAccess<CDBTable_JobWaste>
{
public:
    // By the waste type's name lower-cased (its ID once the type is gone), date added, ID.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<CDBRecord_JobWaste> &out, QString &error)
    {
        return DBAccess::ListJobRows<CDBTable_JobWaste>(db, ownerTable, ownerId, out, error);
    }

    static int FindByOwnerAndWasteType(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                       const QString &wasteTypeId, CDBRecord_JobWaste &out, QString &error)
    {
        return DBAccess::FindJobRow<CDBTable_JobWaste>(db, ownerTable, ownerId, QStringLiteral("WasteTypeID"),
                                                       wasteTypeId, out, error);
    }

    // What settling took from stock for the entry and its cost. NotFound writes nothing.
    static int WriteTakenAndCost(IDatabaseConnection &db, const QString &id, const QString &taken, const QString &cost,
                                 QString &error);

    // Deletes what was put down of a deleted waste type; nothing goes back into stock.
    static int DeleteByWasteType(IDatabaseConnection &db, const QString &wasteTypeId, QString &error)
    {
        return DeleteWhere(db, QStringLiteral("WasteTypeID"), wasteTypeId, error);
    }
};
