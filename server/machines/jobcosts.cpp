#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/sqlhelpers.h"
#include "server/machines/hours.h"
#include "server/machines/jobmachine.h"
#include "server/machines/jobwaste.h"

namespace {

// A Quantity of VL_Assemblies as a count of builds: text that is no whole number counts 0.
qint64 BuildsOf(const QVariant &value)
{
    bool whole = false;
    const qint64 builds = value.toString().toLongLong(&whole, 10);
    return whole ? builds : 0;
}

// Adds the assembly's share of a job's cost: the job cost times its quantity over the sum of
// the quantities of the job's assemblies, rounded half up. Nothing when either is not above 0
// or the product would not fit.
bool AddJobShare(IDatabaseConnection &db, const QString &assemblyId, const QString &jobId, qint64 jobCents,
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
    for (const QVariantList &row : rows.Rows) {
        const qint64 builds = BuildsOf(row.value(1));
        if (row.value(0).toString() == assemblyId)
            own = builds;
        if (__builtin_add_overflow(sum, builds, &sum))
            return true;
    }
    qint64 share = 0;
    if (own <= 0 || sum <= 0 || __builtin_mul_overflow(jobCents, own, &share)
        || __builtin_add_overflow(share, sum / 2, &share))
        return true;
    qint64 total = 0;
    if (!__builtin_add_overflow(cents, share / sum, &total))
        cents = total;
    return true;
}

} // namespace

bool CDBAccess_JobWaste::JobOfAssembly(IDatabaseConnection &db, const QString &assemblyId, QString &jobId,
                                       QString &error)
{
    jobId.clear();
    const CDBQueryResult row =
        db.Exec(QStringLiteral("SELECT JobID FROM VL_Assemblies WHERE ID = ?"), {BindText(assemblyId)});
    if (!row.Ok) {
        error = row.Error;
        return false;
    }
    if (!row.Rows.isEmpty())
        jobId = row.Value(0, 0).toString();
    return true;
}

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
            qint64 sum = 0;
            if (__builtin_add_overflow(cents, cost, &sum))
                complete = false;
            else
                cents = sum;
            continue;
        }
        // Material was taken whose value is missing.
        qint64 taken = 0;
        if (ParseFixedDecimal(entry.Taken, 3, taken) && taken > 0)
            complete = false;
    }
    return true;
}

bool CDBAccess_JobWaste::AssemblyWasteCost(IDatabaseConnection &db, const QString &assemblyId, qint64 &cents,
                                           bool &complete, QString &error)
{
    if (!OwnerWasteCost(db, QStringLiteral("assemblies"), assemblyId, cents, complete, error))
        return false;
    QString jobId;
    if (!JobOfAssembly(db, assemblyId, jobId, error))
        return false;
    if (jobId.isEmpty())
        return true;
    qint64 jobCents = 0;
    bool jobComplete = true;
    if (!OwnerWasteCost(db, QStringLiteral("jobs"), jobId, jobCents, jobComplete, error))
        return false;
    complete = complete && jobComplete;
    return AddJobShare(db, assemblyId, jobId, jobCents, cents, error);
}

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
    for (const QVariantList &row : rows.Rows) {
        const qint64 hundredths = HoursToHundredths(row.value(0).toString())
                                  + HoursToHundredths(row.value(1).toString())
                                  + HoursToHundredths(row.value(2).toString());
        qint64 cost = 0;
        qint64 sum = 0;
        if (HundredthsCostCents(hundredths, row.value(3).toString().trimmed(), cost)
            && !__builtin_add_overflow(cents, cost, &sum))
            cents = sum;
    }
    return true;
}

bool CDBAccess_JobMachines::AssemblyMachineCost(IDatabaseConnection &db, const QString &assemblyId, qint64 &cents,
                                                QString &error)
{
    if (!OwnerMachineCost(db, QStringLiteral("assemblies"), assemblyId, cents, error))
        return false;
    QString jobId;
    if (!CDBAccess_JobWaste::JobOfAssembly(db, assemblyId, jobId, error))
        return false;
    if (jobId.isEmpty())
        return true;
    qint64 jobCents = 0;
    if (!OwnerMachineCost(db, QStringLiteral("jobs"), jobId, jobCents, error))
        return false;
    return AddJobShare(db, assemblyId, jobId, jobCents, cents, error);
}
