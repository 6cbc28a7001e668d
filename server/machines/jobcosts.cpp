/*
 * Works out in cents what machine time and waste cost an assembly: its own entries, plus a share
 * of its job's entries in proportion to its quantity. The Owner methods add up the entries of one
 * owner, the Assembly methods join the two parts, and AddJobShare does the splitting. The Update
 * methods go the other way, from a changed owner or machine to the assemblies whose built cost
 * must be worked out again. False means a failed read or update; an entry without a usable cost is
 * passed over instead.
 */
#include "server/db/amounts.h"
#include "server/db/sqlhelpers.h"
#include "server/machines/hours.h"
#include "server/machines/jobmachine.h"
#include "server/machines/jobwaste.h"
#include "server/production/assembly.h"

namespace {

const QString Assemblies = QStringLiteral("assemblies");
const QString Jobs = QStringLiteral("jobs");

// Text that is not a whole number counts as 0: a quantity of "2.5" gives its assembly no weight in
// the job, and so no share.
qint64 WholeOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

// Adds the share to cents, so the caller must have set cents before. With 1000 job cents and
// quantities 1 and 2, the shares are (1000 + 1) / 3 = 333 and (2000 + 1) / 3 = 667. Each share is
// rounded by itself, so they need not add up to the job's cost: three assemblies of quantity 1 get
// 333 each, 999 in all.
bool DBAccess::AddJobShare(IDatabaseConnection &db, const QString &jobId, const QString &assemblyId, qint64 jobCents,
                           qint64 &cents, QString &error)
{
    if (jobCents == 0)
        return true;
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT ID, Quantity FROM VL_Assemblies WHERE JobID = ?"), {BindText(jobId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    qint64 own = 0;
    qint64 sum = 0;
    for (int row = 0; row < rows.Rows.size(); ++row) {
        const qint64 quantity = WholeOf(RowText(rows, row, 1));
        if (RowText(rows, row, 0) == assemblyId)
            own = quantity;
        // Quantities too large to add up leave cents without a share, but do not count as a
        // failure.
        if (__builtin_add_overflow(sum, quantity, &sum))
            return true;
    }
    qint64 share = 0;
    // The test on sum also keeps the division from zero. Half of sum is added first so that the
    // division rounds to the nearest cent; if either step overflows, cents stays as it was.
    if (sum > 0 && own > 0 && !__builtin_mul_overflow(jobCents, own, &share)
        && !__builtin_add_overflow(share, sum / 2, &share))
        cents += share / sum;
    return true;
}

// Starts cents from 0, dropping what the caller had in it. The LEFT JOIN keeps the rows of a
// machine that is no longer there; they come without a rate.
bool CDBAccess_JobMachines::OwnerMachineCost(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                             qint64 &cents, QString &error)
{
    cents = 0;
    const CDBQueryResult rows =
        db.Exec(QStringLiteral(
                    "SELECT J.SetupHours, J.RunHours, J.TeardownHours, M.HourlyRate FROM VL_JobMachines J LEFT "
                    "JOIN VL_Machines M ON M.ID = J.MachineID WHERE J.OwnerTable = ? AND J.OwnerID = ?"),
                {BindText(ownerTable), BindText(ownerId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row) {
        const QString hours = TotalHoursText(RowText(rows, row, 0), RowText(rows, row, 1), RowText(rows, row, 2));
        qint64 cost = 0;
        if (HoursCostCents(hours, RowText(rows, row, 3).trimmed(), cost))
            cents += cost;
    }
    return true;
}

// The order matters: OwnerMachineCost resets cents, so the assembly's own cost comes first and the
// job's goes into a variable of its own before its share is added.
bool CDBAccess_JobMachines::AssemblyMachineCost(IDatabaseConnection &db, const QString &assemblyId, qint64 &cents,
                                                QString &error)
{
    if (!OwnerMachineCost(db, Assemblies, assemblyId, cents, error))
        return false;
    QString jobId;
    if (!CDBAccess_JobWaste::JobOfAssembly(db, assemblyId, jobId, error))
        return false;
    if (jobId.isEmpty())
        return true;
    qint64 jobCents = 0;
    return OwnerMachineCost(db, Jobs, jobId, jobCents, error)
           && DBAccess::AddJobShare(db, jobId, assemblyId, jobCents, cents, error);
}

// The flag complete turns false when something was taken but its cost is missing or unreadable. An
// entry with neither a cost nor a positive amount taken leaves it alone.
bool CDBAccess_JobWaste::OwnerWasteCost(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                        qint64 &cents, bool &complete, QString &error)
{
    cents = 0;
    complete = true;
    QList<CDBRecord_JobWaste> entries;
    if (ListByOwner(db, ownerTable, ownerId, entries, error) != DBResult::Done)
        return false;
    for (const CDBRecord_JobWaste &entry : std::as_const(entries)) {
        qint64 cost = 0;
        if (!entry.Cost.isEmpty() && ParseFixedDecimal(entry.Cost, 2, cost)) {
            cents += cost;
            continue;
        }
        qint64 taken = 0;
        if (ParseFixedDecimal(entry.Taken, 3, taken) && taken > 0)
            complete = false;
    }
    return true;
}

bool CDBAccess_JobWaste::AssemblyWasteCost(IDatabaseConnection &db, const QString &assemblyId, qint64 &cents,
                                           bool &complete, QString &error)
{
    if (!OwnerWasteCost(db, Assemblies, assemblyId, cents, complete, error))
        return false;
    QString jobId;
    if (!CDBAccess_JobWaste::JobOfAssembly(db, assemblyId, jobId, error))
        return false;
    if (jobId.isEmpty())
        return true;
    qint64 jobCents = 0;
    bool jobComplete = true;
    if (!OwnerWasteCost(db, Jobs, jobId, jobCents, jobComplete, error))
        return false;
    // A gap in the job's waste makes the assembly's cost incomplete too, even if its share comes
    // to nothing.
    complete = complete && jobComplete;
    return DBAccess::AddJobShare(db, jobId, assemblyId, jobCents, cents, error);
}

// Any owner table but assemblies is treated as a job. All assemblies of the job are then worked
// out again, since each may bear a share of its cost.
bool CDBAccess_JobMachines::UpdateOwnerTotalCosts(IDatabaseConnection &db, const QString &ownerTable,
                                                  const QString &ownerId, const QString &userName, const QString &date,
                                                  QString &error)
{
    if (ownerTable == Assemblies)
        return CDBAccess_Assemblies::UpdateBuiltCost(db, ownerId, userName, date, error);
    const CDBQueryResult assemblies =
        db.Exec(QStringLiteral("SELECT ID FROM VL_Assemblies WHERE JobID = ?"), {BindText(ownerId)});
    if (!assemblies.Ok) {
        error = assemblies.Error;
        return false;
    }
    // Stops at the first failure; the assemblies before it have been through their update by then,
    // and nothing here takes that back.
    for (int row = 0; row < assemblies.Rows.size(); ++row) {
        if (!CDBAccess_Assemblies::UpdateBuiltCost(db, RowText(assemblies, row, 0), userName, date, error))
            return false;
    }
    return true;
}

// Reaches every owner with time on the machine, for when something like its rate has changed. An
// owner with two rows for the machine comes up twice and is worked out twice.
bool CDBAccess_JobMachines::UpdateTotalCostsForMachine(IDatabaseConnection &db, const QString &machineId,
                                                       const QString &userName, const QString &date, QString &error)
{
    const CDBQueryResult owners =
        db.Exec(QStringLiteral("SELECT OwnerTable, OwnerID FROM VL_JobMachines WHERE MachineID = ?"),
                {BindText(machineId)});
    if (!owners.Ok) {
        error = owners.Error;
        return false;
    }
    for (int row = 0; row < owners.Rows.size(); ++row) {
        if (!UpdateOwnerTotalCosts(db, RowText(owners, row, 0), RowText(owners, row, 1), userName, date, error))
            return false;
    }
    return true;
}
