#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The owners of machine time and waste: "assemblies", then "jobs" (rows of earlier data).
// Compared exactly.
const QStringList &JobOwnerTables();

// The most rows an owner's list of machines or waste reads.
constexpr int MaxJobRowsOfOwner = 100000;

// One row of VL_JobMachines: a machine put down for an assembly (or, in earlier data, a job)
// with its setup, run and teardown hours (decimal text, may be empty).
struct CDBRecord_JobMachine : CDBOwnedRecord<CDBRecord_JobMachine>
{
    QString MachineID;
    QString SetupHours;
    QString RunHours;
    QString TeardownHours;
    QString Notes;

    // JSON: the hours are trimmed, nothing else.
    static CDBFieldTable<CDBRecord_JobMachine> BindFields();
    static const QStringList &OwnerTables() { return JobOwnerTables(); }

    // The check of a new row: ID, owner table, machine, owner ID, then ValidateValues.
    bool Validate(QString &error) const;
    // The values a change may set: the hours and the notes.
    bool ValidateValues(QString &error) const;
    // The three times added up (TotalHoursText).
    QString TotalHours() const;
};

// New machine time is put down for each assembly: the refusal for "jobs" (exactly), else an
// empty text.
QString RefuseJobMachines(const QString &ownerTable);

struct CDBTable_JobMachines : CDBOwnedTableOf<CDBRecord_JobMachine>
{ };

namespace DBAccess {

// The owner's rows of an owned table in its list order, at most MaxJobRowsOfOwner of them:
// the database stops there.
template <typename Table>
int ListJobRows(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                QList<typename Table::Record> &out, QString &error)
{
    const auto &fields = Table::Fields();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE OwnerTable = ? AND OwnerID = ? ORDER BY %3")
                            .arg(fields.Columns, fields.Table, Table::ListOrder());
    return db.Exec(db.LimitQuery(sql, MaxJobRowsOfOwner), {BindText(ownerTable), BindText(ownerId)})
        .ReadAll(out, MaxJobRowsOfOwner, RowReader<Table>(), error);
}

// The first row the database returns of the owner whose column holds value (a machine, a
// waste type: compared exactly).
template <typename Table>
int FindJobRow(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, const QString &column,
               const QString &value, typename Table::Record &out, QString &error)
{
    const auto &fields = Table::Fields();
    return db
        .Exec(QStringLiteral("SELECT %1 FROM %2 WHERE OwnerTable = ? AND OwnerID = ? AND %3 = ?")
                  .arg(fields.Columns, fields.Table, column),
              {BindText(ownerTable), BindText(ownerId), BindText(value)})
        .ReadFirst(out, RowReader<Table>(), error);
}
// The assembly's share of its job's cost: the job's cost in the proportion of the assembly's
// quantity to the sum of the quantities of the job's assemblies, rounded half up; nothing
// where either is not above 0. counted turns false when the share or the sum does not fit in
// 64 bits (cents is then as it was).
bool AddJobShare(IDatabaseConnection &db, const QString &jobId, const QString &assemblyId, qint64 jobCents,
                 qint64 &cents, bool &counted, QString &error);

} // namespace DBAccess

// What the assemblies of a job share of its own machine time and waste, read once for all of
// them: a job's view or build works out every assembly's share from it instead of reading the
// whole job again for each. An empty job ID (an assembly in no job) shares nothing.
struct CDBJobCostShares
{
    QString jobId;
    qint64 machineCents = 0;
    bool machineCounted = true; // false when the job's machine cost passes 64 bits: it has no value
    qint64 wasteCents = 0;
    bool wasteComplete = true;
    QHash<QString, qint64> quantities; // assembly ID to its whole quantity (0 when not one)
    qint64 quantitySum = 0;
    bool sumOverflows = false; // then no assembly gets a share

    // Adds the assembly's share of jobCents to cents, as AddJobShare works it out; false (cents
    // as it was) when the quantities' sum, the share or the new sum does not fit in 64 bits.
    bool AddShare(const QString &assemblyId, qint64 jobCents, qint64 &cents) const;
};

namespace DBAccess {

// The job's costs and its assemblies' quantities; nothing read for an empty job ID.
bool LoadJobCostShares(IDatabaseConnection &db, const QString &jobId, CDBJobCostShares &out, QString &error);

// The assembly's waste cost (complete false where material of unknown cost was taken) and its
// machine cost, each its own and its share of its job's: of the job that job describes when
// given, else of the job the assembly is in. machineCounted false: the machine cost passes
// what 64 bits hold and has no value (machine is then 0).
bool AssemblyWasteAndMachineCost(IDatabaseConnection &db, const QString &assemblyId, const CDBJobCostShares *job,
                                 qint64 &waste, bool &complete, qint64 &machine, bool &machineCounted, QString &error);

// Deletes the rows of table (VL_JobMachines or VL_JobWaste) whose column holds value through
// deleteRows (DBResult codes), then brings the costs of the built assemblies that those rows'
// owners hold or share up to date without them. Inside the caller's transaction.
int DeleteCostRowsWhere(IDatabaseConnection &db, const QString &table, const QString &column, const QString &value,
                        const std::function<int(QString &error)> &deleteRows, QString &error);

// An assembly's own waste and machine costs, as OwnerWasteCost and OwnerMachineCost give them.
struct CDBOwnCosts
{
    qint64 wasteCents = 0;
    bool wasteComplete = true;
    qint64 machineCents = 0;
    bool machineCounted = true;
};

// The own costs of every assembly that has any of those whose ID the statement assemblySelect
// (a fixed text of the calling code, with values bound to it) selects, by assembly ID, in two
// statements.
bool OwnCostsOfAssemblies(IDatabaseConnection &db, const QString &assemblySelect, const QVariantList &values,
                          QHash<QString, CDBOwnCosts> &out, QString &error);
// The machine rows of those assemblies, by assembly ID, each in its owner's list order, in one
// statement.
bool MachineRowsOfAssemblies(IDatabaseConnection &db, const QString &assemblySelect, const QVariantList &values,
                             QHash<QString, QList<CDBRecord_JobMachine>> &out, QString &error);
// What AssemblyWasteAndMachineCost gives for an assembly of the job that job describes, from
// its own costs read beforehand.
void AddJobShares(const QString &assemblyId, const CDBJobCostShares &job, const CDBOwnCosts &own, qint64 &waste,
                  bool &complete, qint64 &machine, bool &machineCounted);

} // namespace DBAccess

// The machines put down for assemblies and jobs. An update writes the notes and the hours
// only. None of these opens a transaction of its own: the cascades run inside the deleting
// one, and a row's own write joins the caller's.
class CDBAccess_JobMachines : public CDBOwnedAccess<CDBTable_JobMachines>
{
public:
    // One row stored, changed or deleted, and the costs of the built assemblies that its owner
    // holds or shares brought up to date with it, in one unit (inside the caller's transaction
    // when it holds one): a failure of either changes nothing.
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error);
    static int Update(IDatabaseConnection &db, const Record &record, QString &error);
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error);

    // By the machine's name lower-cased (its ID once the machine is gone), date added, ID.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<CDBRecord_JobMachine> &out, QString &error)
    {
        return DBAccess::ListJobRows<CDBTable_JobMachines>(db, ownerTable, ownerId, out, error);
    }

    static int FindByOwnerAndMachine(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                     const QString &machineId, CDBRecord_JobMachine &out, QString &error)
    {
        return DBAccess::FindJobRow<CDBTable_JobMachines>(db, ownerTable, ownerId, QStringLiteral("MachineID"),
                                                          machineId, out, error);
    }

    // The models of the machines put down for the owner and, for an assembly of a job, for
    // that job: trimmed, each once (letter case aside, the first form met), sorted
    // case-insensitively. A machine that is gone gives none.
    static int MachineModelsOf(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                               QStringList &models, QString &error);

    // What the owner's machine time costs at its machines' hourly rates, in cents; a machine
    // that is gone or has no usable rate adds nothing. A cost that passes what 64 bits hold has
    // no value: counted false and cents 0.
    static bool OwnerMachineCost(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                 qint64 &cents, bool &counted, QString &error);
    // The assembly's own machine cost and its share of its job's, by the assemblies' quantities.
    static bool AssemblyMachineCost(IDatabaseConnection &db, const QString &assemblyId, qint64 &cents, bool &counted,
                                    QString &error);
    // The same for an assembly of the job that job describes.
    static bool AssemblyMachineCost(IDatabaseConnection &db, const QString &assemblyId, const CDBJobCostShares &job,
                                    qint64 &cents, bool &counted, QString &error);
    // Brings the costs of the owner's built assemblies up to date (an assembly, or every
    // assembly of a job), stopping at the first that fails; the user and date go into the
    // stock changes. What was updated before a failure stays unless the caller rolls back.
    static bool UpdateOwnerTotalCosts(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                      const QString &userName, const QString &date, QString &error);
    // The same for every owner the machine's time is put down for, once per row.
    static bool UpdateTotalCostsForMachine(IDatabaseConnection &db, const QString &machineId, const QString &userName,
                                           const QString &date, QString &error);

    // Takes a deleted machine out of the assemblies and jobs, and brings the costs of their
    // built assemblies up to date without its time, as a change of its rate does. Inside the
    // caller's transaction.
    static int DeleteByMachine(IDatabaseConnection &db, const QString &machineId, QString &error);
};
