/*
 * Works out in cents what machine time and waste cost an assembly: its own rows plus a share of
 * its job's, by quantity. The figures come by two routes, one owner at a time with
 * OwnerMachineCost and OwnerWasteCost, or many owners at once with OwnCostsOfOwners; both use the
 * same row helpers and CDBJobCostShares::AddShare, so they agree. A false return means that a read
 * or write failed, while separate flags tell of sums past 64 bits and of waste of unknown cost.
 * The row writes at the end change machine rows first and then refresh the costs of the built
 * assemblies concerned.
 */
#include "server/production/jobcosts.h"

#include "server/db/amounts.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/writeunit.h"
#include "server/production/assembly.h"
#include "server/production/hours.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"

namespace {

// The whole quantities of the job's assemblies by ID, and their sum unless it overflows.
bool ReadJobQuantities(IDatabaseConnection &db, const QString &jobId, CDBJobCostShares &out, QString &error)
{
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT ID, Quantity FROM VL_Assemblies WHERE JobID = ?"), {BindText(jobId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    // Only the three quantity fields are reset, and only once the query has succeeded. The job ID
    // and costs in out stay as they are, so LoadJobCostShares can fill those first and call this
    // last.
    out.quantities.clear();
    out.quantitySum = 0;
    out.sumOverflows = false;
    for (int row = 0; row < rows.Rows.size(); ++row) {
        // An assembly whose quantity is not a whole number is still listed, with 0: it gets no
        // share and adds nothing to the sum the others are divided by.
        const qint64 quantity = WholeNumberOrZero(RowText(rows, row, 1));
        out.quantities.insert(RowText(rows, row, 0), quantity);
        // On overflow the builtin stores the wrapped result in quantitySum, so the sum means
        // nothing once sumOverflows is set. The flag is tested first so that later rows leave it
        // alone.
        if (!out.sumOverflows && __builtin_add_overflow(out.quantitySum, quantity, &out.quantitySum))
            out.sumOverflows = true;
    }
    return true;
}

} // namespace

// The share is (jobCents * own + sum / 2) / sum in whole numbers, where adding half the divisor
// rounds to the nearest cent. With 1000 cents and quantities 1 and 2, sum / 2 is 1, so the shares
// are 1001 / 3 = 333 and 2001 / 3 = 667. Each share is rounded by itself, so shares need not add
// up to the job's cost: three assemblies of quantity 1 get 333 each, 999 in all.
bool CDBJobCostShares::AddShare(const QString &assemblyId, qint64 jobCents, qint64 &cents) const
{
    if (jobId.isEmpty() || jobCents == 0)
        return true;
    // Tested after the zero cost: a job that costs nothing has nothing to share out, so an
    // overflowing sum does not matter there.
    if (sumOverflows)
        return false;
    // An assembly that is not among the job's gives 0 here, and so no share, which counts as
    // success.
    const qint64 own = quantities.value(assemblyId);
    const qint64 sum = quantitySum;
    if (sum <= 0 || own <= 0)
        return true;
    qint64 share = 0;
    // The new total is built in added and copied to cents only when all three steps fit, which is
    // how cents keeps its value on failure.
    qint64 added = 0;
    if (__builtin_mul_overflow(jobCents, own, &share) || __builtin_add_overflow(share, sum / 2, &share)
        || __builtin_add_overflow(cents, share / sum, &added))
        return false;
    cents = added;
    return true;
}

// The return value is false only when the quantities cannot be read; a share that does not fit
// shows in counted alone. counted is never set to true here, so the caller must give it a value
// beforehand.
bool DBAccess::AddJobShare(IDatabaseConnection &db, const QString &jobId, const QString &assemblyId, qint64 jobCents,
                           qint64 &cents, bool &counted, QString &error)
{
    // Leaves before the query, since a job without cost needs no quantities.
    if (jobCents == 0)
        return true;
    CDBJobCostShares job;
    job.jobId = jobId;
    if (!ReadJobQuantities(db, jobId, job, error))
        return false;
    if (!job.AddShare(assemblyId, jobCents, cents))
        counted = false;
    return true;
}

bool DBAccess::LoadJobCostShares(IDatabaseConnection &db, const QString &jobId, CDBJobCostShares &out, QString &error)
{
    // Starting from a fresh value clears what an earlier job left in out, and gives an empty job
    // ID zero costs with both flags true.
    out = CDBJobCostShares();
    out.jobId = jobId;
    if (jobId.isEmpty())
        return true;
    // The three reads run in this order and stop at the first failure, which leaves out partly
    // filled: use it only after a true return.
    return CDBAccess_JobMachines::OwnerMachineCost(db, TableKey::Jobs, jobId, out.machineCents, out.machineCounted,
                                                   error)
           && CDBAccess_JobWaste::OwnerWasteCost(db, TableKey::Jobs, jobId, out.wasteCents, out.wasteComplete, error)
           && ReadJobQuantities(db, jobId, out, error);
}

namespace {

// AddMachineRowCost reads these by position from its column argument: three hour texts, then the
// rate at column + 3. Changing the order here means changing it there too.
const char *const OwnMachineCostColumns = "J.SetupHours, J.RunHours, J.TeardownHours, M.HourlyRate";

// Adds the cost of one machine row (its hours at its machine's rate, columns from column on
// as OwnMachineCostColumns names them) to cents; a row without a usable rate costs nothing.
// counted turns false for good once a cost or the sum passes 64 bits.
void AddMachineRowCost(const CDBQueryResult &rows, int row, int column, qint64 &cents, bool &counted)
{
    if (!counted)
        return;
    // rateCents itself is not used: the parse only decides whether the rate is usable, with at
    // most two decimals asked for. HoursCostCents then works from the text.
    const QString rate = RowText(rows, row, column + 3).trimmed();
    qint64 rateCents = 0;
    if (rate.isEmpty() || !ParseFixedDecimal(rate, 2, rateCents))
        return;
    const QString hours =
        TotalHoursText(RowText(rows, row, column), RowText(rows, row, column + 1), RowText(rows, row, column + 2));
    // When the addition overflows, cents holds the wrapped sum, and when the cost itself fails,
    // the sum so far. Callers therefore set cents to 0 once counted is false, after their last
    // row.
    qint64 cost = 0;
    // A usable rate whose cost cannot be worked out passed 64 bits, as does a sum past them.
    counted = HoursCostCents(hours, rate, cost) && !__builtin_add_overflow(cents, cost, &cents);
}

// Adds one waste entry's settled cost to cents; an entry that took material of unknown cost
// (or whose cost would take the sum past 64 bits) turns complete false.
void AddWasteEntryCost(const QString &entryCost, const QString &taken, qint64 &cents, bool &complete)
{
    // Unlike a machine cost, a waste sum keeps its known part: later entries are still added after
    // complete has turned false. Entries of 500 cents, unknown with 2.000 taken, and 300 cents
    // give 800 with complete false.
    qint64 cost = 0;
    if (!entryCost.isEmpty() && ParseFixedDecimal(entryCost, 2, cost)) {
        // A sum past 64 bits is left out, as a cost that is not known.
        qint64 sum = 0;
        if (__builtin_add_overflow(cents, cost, &sum))
            complete = false;
        else
            cents = sum;
        return;
    }
    // An entry without a usable cost matters only if it took something; with a taken amount of 0
    // or one that cannot be parsed, complete stays as it is.
    qint64 amount = 0;
    if (ParseFixedDecimal(taken, 3, amount) && amount > 0)
        complete = false;
}

} // namespace

bool CDBAccess_JobMachines::OwnerMachineCost(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                             qint64 &cents, bool &counted, QString &error)
{
    cents = 0;
    counted = true;
    // The left join also returns rows whose machine is gone. They have no rate, so
    // AddMachineRowCost passes over them.
    const CDBQueryResult rows = db.Exec(QStringLiteral("SELECT %1 FROM VL_JobMachines J LEFT JOIN VL_Machines M ON "
                                                       "M.ID = J.MachineID WHERE J.OwnerTable = ? AND J.OwnerID = ?")
                                            .arg(QLatin1String(OwnMachineCostColumns)),
                                        {BindText(ownerTable), BindText(ownerId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size() && counted; ++row)
        AddMachineRowCost(rows, row, 0, cents, counted);
    if (!counted)
        cents = 0;
    return true;
}

namespace {

// The machine rows of the owners of ownerTable (a fixed text of the calling code) whose IDs
// ownerSelect selects, by owner ID, each in its owner's list order and at most as many as
// ListByOwner reads.
bool MachineRowsOfOwners(IDatabaseConnection &db, QLatin1String ownerTable, const QString &ownerSelect,
                         const QVariantList &values, QHash<QString, QList<CDBRecord_JobMachine>> &out, QString &error)
{
    // Cleared before the query, so after a failure no rows of an earlier call are left in out.
    out.clear();
    const auto &fields = CDBTable_JobMachines::Fields();
    QList<CDBRecord_JobMachine> rows;
    // All the texts go in through one arg call, which replaces the markers in a single pass: a
    // percent sign followed by a digit inside ownerSelect is not taken for a marker. ownerSelect
    // appears once, so values is bound once.
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE OwnerTable = '%3' AND OwnerID IN (%4) ORDER BY %5")
                    .arg(fields.Columns, fields.Table, ownerTable, ownerSelect, CDBTable_JobMachines::ListOrder()),
                values);
    if (result.ReadAll(rows, int(result.Rows.size()), DBAccess::RowReader<CDBTable_JobMachines>(), error)
        != DBResult::Done)
        return false;
    for (CDBRecord_JobMachine &row : rows) {
        // The statement has no limit for each owner, so the cap is applied while grouping. The
        // order is that of the list over all owners, and appending keeps it within each one.
        QList<CDBRecord_JobMachine> &ofOwner = out[row.OwnerID];
        if (ofOwner.size() < MaxJobRowsOfOwner)
            ofOwner.append(std::move(row));
    }
    return true;
}

// The own costs of the owners of ownerTable (a fixed text of the calling code) whose IDs
// ownerSelect selects, as OwnerMachineCost and OwnerWasteCost give them, in two statements.
bool OwnCostsOfOwners(IDatabaseConnection &db, QLatin1String ownerTable, const QString &ownerSelect,
                      const QVariantList &values, QHash<QString, DBAccess::CDBOwnCosts> &out, QString &error)
{
    out.clear();
    const QString ofOwners = QStringLiteral("OwnerTable = '%1' AND OwnerID IN (%2)").arg(ownerTable, ownerSelect);
    // The J. prefix lands on OwnerTable alone, the first word of ofOwners; OwnerID in the
    // condition stays unqualified, so it must name a column of only one of the joined tables.
    const CDBQueryResult machines = db.Exec(QStringLiteral("SELECT J.OwnerID, %1 FROM VL_JobMachines J LEFT JOIN "
                                                           "VL_Machines M ON M.ID = J.MachineID WHERE J.%2")
                                                .arg(QLatin1String(OwnMachineCostColumns), ofOwners),
                                            values);
    if (!machines.Ok) {
        error = machines.Error;
        return false;
    }
    // The same order as the entries of one owner: a sum stops counting at the same entry.
    const CDBQueryResult waste =
        db.Exec(QStringLiteral("SELECT OwnerID, Cost, Taken FROM VL_JobWaste WHERE %1 ORDER BY %2")
                    .arg(ofOwners, CDBTable_JobWaste::ListOrder()),
                values);
    if (!waste.Ok) {
        error = waste.Error;
        return false;
    }
    for (int row = 0; row < machines.Rows.size(); ++row) {
        // The first row of an owner creates its entry with zero costs and both flags true. An
        // owner with waste but no machine rows thus reads as fully counted, and an owner with
        // neither has no entry.
        DBAccess::CDBOwnCosts &own = out[RowText(machines, row, 0)];
        AddMachineRowCost(machines, row, 1, own.machineCents, own.machineCounted);
    }
    for (int row = 0; row < waste.Rows.size(); ++row) {
        DBAccess::CDBOwnCosts &own = out[RowText(waste, row, 0)];
        AddWasteEntryCost(RowText(waste, row, 1), RowText(waste, row, 2), own.wasteCents, own.wasteComplete);
    }
    // Done after all the rows, because a sum that has stopped counting may hold a partial or
    // wrapped amount. It matches the 0 that OwnerMachineCost gives.
    for (DBAccess::CDBOwnCosts &own : out) {
        if (!own.machineCounted)
            own.machineCents = 0;
    }
    return true;
}

} // namespace

bool DBAccess::MachineRowsOfAssemblies(IDatabaseConnection &db, const QString &assemblySelect,
                                       const QVariantList &values, QHash<QString, QList<CDBRecord_JobMachine>> &out,
                                       QString &error)
{
    return MachineRowsOfOwners(db, TableKey::Assemblies, assemblySelect, values, out, error);
}

bool DBAccess::OwnCostsOfAssemblies(IDatabaseConnection &db, const QString &assemblySelect, const QVariantList &values,
                                    QHash<QString, CDBOwnCosts> &out, QString &error)
{
    return OwnCostsOfOwners(db, TableKey::Assemblies, assemblySelect, values, out, error);
}

bool DBAccess::CostsOfJobs(IDatabaseConnection &db, const QString &jobSelect, const QVariantList &values,
                           QHash<QString, CDBJobCosts> &out, QString &error)
{
    out.clear();
    // No job has the empty ID: an assembly in no job shares nothing.
    const QString jobs = QStringLiteral("SELECT J.JobID FROM (%1) J WHERE J.JobID <> ''").arg(jobSelect);
    QHash<QString, QList<CDBRecord_JobMachine>> rows;
    QHash<QString, CDBOwnCosts> costs;
    // Both reads can return owners that the quantity query does not: entries of out are made only
    // from assembly rows, so a job without assemblies is left out even if it has costs.
    if (!MachineRowsOfOwners(db, TableKey::Jobs, jobs, values, rows, error)
        || !OwnCostsOfOwners(db, TableKey::Jobs, jobs, values, costs, error))
        return false;
    const CDBQueryResult quantities =
        db.Exec(QStringLiteral("SELECT JobID, ID, Quantity FROM VL_Assemblies WHERE JobID IN (%1)").arg(jobs), values);
    if (!quantities.Ok) {
        error = quantities.Error;
        return false;
    }
    for (int row = 0; row < quantities.Rows.size(); ++row) {
        const QString jobId = RowText(quantities, row, 0);
        CDBJobCosts &job = out[jobId];
        CDBJobCostShares &shares = job.shares;
        // An empty ID marks an entry that out[jobId] has just created, so the costs and machine
        // rows are copied once for each job and not for each assembly. This relies on jobs leaving
        // out the empty ID.
        if (shares.jobId.isEmpty()) {
            shares.jobId = jobId;
            // A job with neither machine rows nor waste is not in costs; value then gives the
            // defaults, zero and both flags true.
            const CDBOwnCosts own = costs.value(jobId);
            shares.machineCents = own.machineCents;
            shares.machineCounted = own.machineCounted;
            shares.wasteCents = own.wasteCents;
            shares.wasteComplete = own.wasteComplete;
            job.machineRows = rows.value(jobId);
        }
        // The text is kept as stored next to its whole number, so a quantity that counts as 0 in
        // the shares still shows its own wording in quantityTexts.
        const QString quantity = RowText(quantities, row, 2);
        const qint64 whole = WholeNumberOrZero(quantity);
        shares.quantities.insert(RowText(quantities, row, 1), whole);
        if (!shares.sumOverflows && __builtin_add_overflow(shares.quantitySum, whole, &shares.quantitySum))
            shares.sumOverflows = true;
        job.quantityTexts.append(quantity);
    }
    return true;
}

// Must give the same result as the two AssemblyWasteCost and AssemblyMachineCost overloads that
// take a job, so a change to one belongs in the other. With own waste of 250 cents, job waste of
// 1000 and a quantity of 1 out of 4, the share is 1002 / 4 = 250 and waste becomes 500.
void DBAccess::AddJobShares(const QString &assemblyId, const CDBJobCostShares &job, const CDBOwnCosts &own,
                            qint64 &waste, bool &complete, qint64 &machine, bool &machineCounted)
{
    waste = own.wasteCents;
    complete = own.wasteComplete;
    if (!job.jobId.isEmpty()) {
        // Worked out on a line of its own because && would skip the call once complete is false,
        // and the known part of the job's waste has to be added even then.
        const bool shared = job.AddShare(assemblyId, job.wasteCents, waste);
        complete = complete && job.wasteComplete && shared;
    }
    machine = own.machineCents;
    // Here skipping AddShare does no harm: when either flag is false the machine cost has no value
    // and is set to 0 below.
    machineCounted = own.machineCounted && job.machineCounted && job.AddShare(assemblyId, job.machineCents, machine);
    if (!machineCounted)
        machine = 0;
}

namespace {

// The job's machine cost for a share, read when the assembly is in a job.
bool AddJobMachineShare(IDatabaseConnection &db, const QString &assemblyId, qint64 &cents, bool &counted,
                        QString &error)
{
    // Called with counted true and cents holding the assembly's own cost. An assembly in no job
    // leaves both unchanged.
    QString jobId;
    if (!CDBAccess_JobWaste::JobOfAssembly(db, assemblyId, jobId, error))
        return false;
    if (jobId.isEmpty())
        return true;
    qint64 jobCents = 0;
    bool jobCounted = true;
    if (!CDBAccess_JobMachines::OwnerMachineCost(db, TableKey::Jobs, jobId, jobCents, jobCounted, error))
        return false;
    counted = jobCounted;
    // A job cost without a value is not a failure: the function returns true with counted false,
    // and the caller clears cents.
    return !counted || DBAccess::AddJobShare(db, jobId, assemblyId, jobCents, cents, counted, error);
}

} // namespace

bool CDBAccess_JobMachines::AssemblyMachineCost(IDatabaseConnection &db, const QString &assemblyId, qint64 &cents,
                                                bool &counted, QString &error)
{
    if (!OwnerMachineCost(db, TableKey::Assemblies, assemblyId, cents, counted, error))
        return false;
    // The job is not read when the assembly's own cost already has no value, as no share could
    // give it one.
    if (counted && !AddJobMachineShare(db, assemblyId, cents, counted, error))
        return false;
    if (!counted)
        cents = 0;
    return true;
}

bool CDBAccess_JobMachines::AssemblyMachineCost(IDatabaseConnection &db, const QString &assemblyId,
                                                const CDBJobCostShares &job, qint64 &cents, bool &counted,
                                                QString &error)
{
    if (!OwnerMachineCost(db, TableKey::Assemblies, assemblyId, cents, counted, error))
        return false;
    // For an empty job description AddShare returns true and adds nothing, so the assembly's own
    // cost stands.
    counted = counted && job.machineCounted && job.AddShare(assemblyId, job.machineCents, cents);
    if (!counted)
        cents = 0;
    return true;
}

bool CDBAccess_JobWaste::OwnerWasteCost(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                        qint64 &cents, bool &complete, QString &error)
{
    cents = 0;
    complete = true;
    QList<CDBRecord_JobWaste> entries;
    // The rows come from ListByOwner, so the sum covers at most the rows that list reads, in its
    // order.
    if (ListByOwner(db, ownerTable, ownerId, entries, error) != DBResult::Done)
        return false;
    for (const CDBRecord_JobWaste &entry : std::as_const(entries))
        AddWasteEntryCost(entry.Cost, entry.Taken, cents, complete);
    return true;
}

bool CDBAccess_JobWaste::AssemblyWasteCost(IDatabaseConnection &db, const QString &assemblyId, qint64 &cents,
                                           bool &complete, QString &error)
{
    if (!OwnerWasteCost(db, TableKey::Assemblies, assemblyId, cents, complete, error))
        return false;
    QString jobId;
    if (!CDBAccess_JobWaste::JobOfAssembly(db, assemblyId, jobId, error))
        return false;
    if (jobId.isEmpty())
        return true;
    qint64 jobCents = 0;
    bool jobComplete = true;
    if (!OwnerWasteCost(db, TableKey::Jobs, jobId, jobCents, jobComplete, error))
        return false;
    // The two flags are joined before the share is added, as AddJobShare can only turn complete
    // false. It takes the place of counted there: a share that does not fit is left out of cents
    // and makes the cost incomplete.
    complete = complete && jobComplete;
    return DBAccess::AddJobShare(db, jobId, assemblyId, jobCents, cents, complete, error);
}

bool CDBAccess_JobWaste::AssemblyWasteCost(IDatabaseConnection &db, const QString &assemblyId,
                                           const CDBJobCostShares &job, qint64 &cents, bool &complete, QString &error)
{
    if (!OwnerWasteCost(db, TableKey::Assemblies, assemblyId, cents, complete, error))
        return false;
    if (job.jobId.isEmpty())
        return true;
    // Called before the flags are joined, so that the share is added even when complete is already
    // false.
    const bool shared = job.AddShare(assemblyId, job.wasteCents, cents);
    complete = complete && job.wasteComplete && shared;
    return true;
}

bool DBAccess::AssemblyWasteAndMachineCost(IDatabaseConnection &db, const QString &assemblyId,
                                           const CDBJobCostShares *job, qint64 &waste, bool &complete, qint64 &machine,
                                           bool &machineCounted, QString &error)
{
    // job is not checked against the assembly: for one that job does not list, the costs are its
    // own without a share. Waste is read first, and if that fails machine is not written.
    if (job)
        return CDBAccess_JobWaste::AssemblyWasteCost(db, assemblyId, *job, waste, complete, error)
               && CDBAccess_JobMachines::AssemblyMachineCost(db, assemblyId, *job, machine, machineCounted, error);
    return CDBAccess_JobWaste::AssemblyWasteCost(db, assemblyId, waste, complete, error)
           && CDBAccess_JobMachines::AssemblyMachineCost(db, assemblyId, machine, machineCounted, error);
}

bool CDBAccess_JobMachines::UpdateOwnerTotalCosts(IDatabaseConnection &db, const QString &ownerTable,
                                                  const QString &ownerId, const QString &userName, const QString &date,
                                                  QString &error)
{
    // Any other owner table is treated as jobs, with ownerId as the job's ID.
    if (ownerTable == TableKey::Assemblies)
        return CDBAccess_Assemblies::UpdateBuiltCost(db, ownerId, userName, date, error);
    // Only a built assembly stores a cost: the job's others are not read one by one.
    const CDBQueryResult assemblies =
        db.Exec(QStringLiteral("SELECT ID FROM VL_Assemblies WHERE JobID = ? AND Status = 'Built' ORDER BY ID"),
                {BindText(ownerId)});
    if (!assemblies.Ok) {
        error = assemblies.Error;
        return false;
    }
    // The job's costs and quantities are read once for all its assemblies' shares.
    CDBJobCostShares shares;
    // Skipped when no assembly is built. The shares still rest on the quantities of all the job's
    // assemblies, built or not, so an unbuilt one keeps its part of the cost.
    if (!assemblies.Rows.isEmpty() && !DBAccess::LoadJobCostShares(db, ownerId, shares, error))
        return false;
    for (int row = 0; row < assemblies.Rows.size(); ++row) {
        if (!CDBAccess_Assemblies::UpdateBuiltCost(db, RowText(assemblies, row, 0), userName, date, error, &shares))
            return false;
    }
    return true;
}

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

int DBAccess::DeleteCostRowsWhere(IDatabaseConnection &db, const QString &table, const QString &column,
                                  const QString &value, const std::function<int(QString &error)> &deleteRows,
                                  QString &error)
{
    // The owners are read before the rows go, since afterwards nothing would tell whose costs have
    // changed. DISTINCT refreshes an owner once however many of its rows match. table and column
    // become part of the statement's text; only value is bound.
    const CDBQueryResult owners =
        db.Exec(QStringLiteral("SELECT DISTINCT OwnerTable, OwnerID FROM %1 WHERE %2 = ?").arg(table, column),
                {BindText(value)});
    if (!owners.Ok) {
        error = owners.Error;
        return DBResult::Error;
    }
    const int deleted = deleteRows(error);
    // Any code but Done goes back to the caller as it is, and no cost is touched.
    if (deleted != DBResult::Done)
        return deleted;
    // Taken once, so that all the updates of one deletion carry the same time.
    const QString date = UtcNowMilliseconds();
    for (int row = 0; row < owners.Rows.size(); ++row) {
        if (!CDBAccess_JobMachines::UpdateOwnerTotalCosts(db, RowText(owners, row, 0), RowText(owners, row, 1),
                                                          QString(), date, error))
            return DBResult::Error;
    }
    return DBResult::Done;
}

namespace {

// A machine row's write (a DBResult code) and the costs of its owner's built assemblies, in
// one unit.
template <typename Write>
int WithOwnerCosts(IDatabaseConnection &db, const CDBRecord_JobMachine &row, QString &error, Write write)
{
    const QString date = UtcNowMilliseconds();
    return RunAsOneUnit(db, error, [&] {
        // The row is written first because the cost update reads the stored rows, and has to find
        // the new state there.
        const int written = write();
        if (written != DBResult::Done)
            return written;
        // Both outcomes are cast to int because a lambda with a deduced return type needs the same
        // type in every return, and written is an int.
        return CDBAccess_JobMachines::UpdateOwnerTotalCosts(db, row.OwnerTable, row.OwnerID, QString(), date, error)
                   ? int(DBResult::Done)
                   : int(DBResult::Error);
    });
}

} // namespace

int CDBAccess_JobMachines::Insert(IDatabaseConnection &db, const Record &record, QString &error)
{
    return WithOwnerCosts(db, record, error, [&] { return CDBOwnedAccess::Insert(db, record, error); });
}

int CDBAccess_JobMachines::Update(IDatabaseConnection &db, const Record &record, QString &error)
{
    // The owner is the stored row's: an update does not move a row.
    Record stored;
    const int found = Get(db, record.ID, stored, error);
    if (found != DBResult::Done)
        return found;
    return WithOwnerCosts(db, stored, error, [&] { return CDBOwnedAccess::Update(db, record, error); });
}

int CDBAccess_JobMachines::Delete(IDatabaseConnection &db, const QString &id, QString &error)
{
    // Read before the deletion, because only the stored row tells whose costs have to follow. If
    // Get does not find it, its code is returned and nothing is written.
    Record stored;
    const int found = Get(db, id, stored, error);
    if (found != DBResult::Done)
        return found;
    return WithOwnerCosts(db, stored, error, [&] { return CDBOwnedAccess::Delete(db, id, error); });
}

int CDBAccess_JobMachines::DeleteByMachine(IDatabaseConnection &db, const QString &machineId, QString &error)
{
    const QString column = QStringLiteral("MachineID");
    // The same column and machine ID choose the owners and the rows to delete, so the owners
    // refreshed are those that lose a row.
    return DBAccess::DeleteCostRowsWhere(
        db, QStringLiteral("VL_JobMachines"), column, machineId,
        [&](QString &why) { return DeleteWhere(db, column, machineId, why); }, error);
}
