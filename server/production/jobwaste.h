#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"
#include "server/production/jobmachine.h"
#include "server/stock/partlot.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_JobWaste: a quantity of one waste type put down for an assembly (or, in
// earlier data, a job), optionally of a material part whose stock it is taken from. Taken
// and Cost are set when the entry is settled with that stock; Taken is never in JSON.
struct CDBRecord_JobWaste : CDBOwnedRecord<CDBRecord_JobWaste>
{
    QString WasteTypeID;
    QString PartID;
    QString Quantity; // at most 6 integer digits and 3 decimals, above 0
    QString Cost;
    QString Taken;
    QString Notes;

    // JSON: the quantity is trimmed, nothing else.
    static CDBFieldTable<CDBRecord_JobWaste> BindFields();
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

struct CDBRecord_Part;

// The results of the entry operations, which keep an entry's stock in line with it.
namespace WasteEntry {
enum Code : int {
    Done = 0,
    NotFound = 1, // no such entry (change and remove)
    Refused = 2,  // a sentence for people in the error
    Failed = 3    // the reason in the error
};
} // namespace WasteEntry

// One waste type of a job's waste added up over its assemblies: the row as a job's entry
// (an empty part when the assemblies named different ones) and how many entries it holds.
struct JobWasteTotal
{
    CDBRecord_JobWaste Entry;
    int Count = 0;
};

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

    // What the owner's waste cost as settled, in cents; complete turns false for an entry that
    // took material whose cost is not known.
    static bool OwnerWasteCost(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                               qint64 &cents, bool &complete, QString &error);
    // The assembly's own waste cost and its share of its job's, by the assemblies' quantities.
    static bool AssemblyWasteCost(IDatabaseConnection &db, const QString &assemblyId, qint64 &cents, bool &complete,
                                  QString &error);
    // The same for an assembly of the job that job describes.
    static bool AssemblyWasteCost(IDatabaseConnection &db, const QString &assemblyId, const CDBJobCostShares &job,
                                  qint64 &cents, bool &complete, QString &error);

    // The entry operations. Each keeps the entry's stock in line with its quantity through
    // the part-lot writers (a history row for every lot it changes) and brings the costs of
    // the assemblies concerned up to date. Add, change and remove run as one unit; the
    // others run inside the caller's transaction. user and stamp go into the history rows
    // (an empty stamp is now). WasteEntry codes.
    static int AddEntry(IDatabaseConnection &db, CDBRecord_JobWaste &entry, const QString &user, const QString &stamp,
                        QString &error);
    // Takes only the quantity and the notes from entry, which then holds the stored row.
    static int ChangeEntry(IDatabaseConnection &db, CDBRecord_JobWaste &entry, const QString &user,
                           const QString &stamp, QString &error);
    static int RemoveEntry(IDatabaseConnection &db, const CDBRecord_JobWaste &entry, const QString &user,
                           const QString &stamp, QString &error);
    // A change of quantity puts back all that was taken and takes the whole new quantity.
    static int SettleEntry(IDatabaseConnection &db, CDBRecord_JobWaste &entry, const QString &user,
                           const QString &stamp, QString &error);
    // Oldest lot first; refused before any lot changes when the free stock is short. cost is
    // empty when a lot had no usable unit cost.
    static int TakeFromStock(IDatabaseConnection &db, const CDBRecord_Part &part, qint64 thousandths,
                             const QString &note, const QString &user, const QString &stamp, QString &cost,
                             QString &error);
    // Into the oldest lot, or a new lot when the part has none; nothing for a part that is
    // gone.
    static bool PutBackIntoLot(IDatabaseConnection &db, const QString &partId, const QString &quantity,
                               const QString &note, const QString &user, const QString &stamp, QString &error);
    // After a job's entry changed: the assemblies' entries of its type settled again when
    // resettle, and the costs of the assemblies concerned.
    static int SettleJobAssemblies(IDatabaseConnection &db, const CDBRecord_JobWaste &entry, bool resettle,
                                   const QString &user, const QString &stamp, QString &error);
    // The assembly's entries settled with its job as it is now, and the costs of it and its
    // job's assemblies. Opens no transaction: the caller holds one.
    static int SettleAssembly(IDatabaseConnection &db, const QString &assemblyId, const QString &user,
                              const QString &stamp, QString &error);
    // An assembly's entry whose job has its own entry of the waste type.
    static bool IsSupersededByJob(IDatabaseConnection &db, const CDBRecord_JobWaste &entry, bool &superseded,
                                  QString &error);
    // Empty when the assembly belongs to no job or is not there.
    static bool JobOfAssembly(IDatabaseConnection &db, const QString &assemblyId, QString &jobId, QString &error);
    static bool AssemblyIdsOfJob(IDatabaseConnection &db, const QString &jobId, QStringList &ids, QString &error);
    static bool PartLotsOldestFirst(IDatabaseConnection &db, const QString &partId,
                                    QList<CDBRecord_PartInventory> &lots, QString &error)
    {
        return CDBAccess_PartInventory::ListByPartOldestFirst(db, partId, lots, error);
    }
    // The entry's material: refused when it is gone or the quantity is not whole for a part
    // counted in whole units.
    static int CheckWastePart(IDatabaseConnection &db, const CDBRecord_JobWaste &entry, CDBRecord_Part &part,
                              QString &error);
    // The job's waste by type over its assemblies, leaving out the types the job has its own
    // entry of; by the types' names.
    static bool SumOverAssemblies(IDatabaseConnection &db, const QString &jobId, QList<JobWasteTotal> &totals,
                                  QString &error);
    // A deleted part leaves the entries that named it; what they took stays taken.
    static bool ClearPart(IDatabaseConnection &db, const QString &partId, QString &error);
    // The same for many parts in one statement.
    static bool ClearParts(IDatabaseConnection &db, const QStringList &partIds, QString &error);

    // Deletes what was put down of a deleted waste type; nothing goes back into stock. The
    // built assemblies that held it, or shared it with their job, cost that much less.
    static int DeleteByWasteType(IDatabaseConnection &db, const QString &wasteTypeId, QString &error)
    {
        const QString column = QStringLiteral("WasteTypeID");
        return DBAccess::DeleteCostRowsWhere(
            db, QStringLiteral("VL_JobWaste"), column, wasteTypeId,
            [&](QString &why) { return DeleteWhere(db, column, wasteTypeId, why); }, error);
    }
};

// "<label>: <waste type> of <owner>" for the stock history, at most 500 characters.
QString WasteStockNote(IDatabaseConnection &db, const CDBRecord_JobWaste &entry, const QString &label);
// The stamp, or the current UTC time with milliseconds when it is empty.
QString StampOrNow(const QString &stamp);
