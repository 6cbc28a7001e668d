/*
 * Recomputes what each built assembly should have cost and compares it with the stored total. Rows
 * are read as texts and turned into scaled 64-bit integers, so no floating point takes part. Part,
 * machine and waste costs are first summed into hashes by assembly or owner, and the pass over the
 * built assemblies then looks them up and adds the share of the job. A failed read fills the error
 * text, so callers must look at the error before they take an empty list as good news.
 */
#include "builtcosts.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"

#include <QHash>

namespace testsupport {

namespace {

// Text that does not parse counts as 0, so a caller that must tell a missing value from zero looks
// at the text itself.
qint64 Scaled(const QString &text, int scale)
{
    qint64 value = 0;
    return ParseFixedDecimal(text.trimmed(), scale, value) ? value : 0;
}

// Rows of a statement as texts; false with the error.
bool Rows(IDatabaseConnection &db, const QString &sql, QList<QStringList> &out, QString &error)
{
    out.clear();
    const CDBQueryResult result = db.Exec(sql);
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (const QVariantList &row : result.Rows) {
        QStringList texts;
        for (const QVariant &value : row)
            texts.append(value.toString());
        out.append(texts);
    }
    return true;
}

// What the machine time and the waste of each owner ("assemblies:ID", "jobs:ID") cost.
struct OwnerCosts
{
    QHash<QString, qint64> machine;
    QHash<QString, qint64> waste;
};

bool ReadOwnerCosts(IDatabaseConnection &db, OwnerCosts &costs, QString &error)
{
    QList<QStringList> rows;
    if (!Rows(db,
              QStringLiteral("SELECT J.OwnerTable, J.OwnerID, J.SetupHours, J.RunHours, J.TeardownHours, M.HourlyRate "
                             "FROM VL_JobMachines J LEFT JOIN VL_Machines M ON M.ID = J.MachineID"),
              rows, error))
        return false;
    for (const QStringList &row : std::as_const(rows)) {
        const QString rate = row.at(5).trimmed();
        if (rate.isEmpty())
            continue;
        const qint64 hundredths = Scaled(row.at(2), 2) + Scaled(row.at(3), 2) + Scaled(row.at(4), 2);
        // Cents per hour times hundredths of an hour is 100 times too large in cents, hence the
        // division, and the 50 rounds half up: a rate of 10.01 for 0.50 hours gives (1001 * 50 +
        // 50) / 100 = 501 cents. Each row is rounded before it is added; rounding the sum instead
        // could differ by cents.
        costs.machine[row.at(0) + QLatin1Char(':') + row.at(1)] += (Scaled(rate, 2) * hundredths + 50) / 100;
    }
    if (!Rows(db, QStringLiteral("SELECT OwnerTable, OwnerID, Cost FROM VL_JobWaste"), rows, error))
        return false;
    for (const QStringList &row : std::as_const(rows))
        costs.waste[row.at(0) + QLatin1Char(':') + row.at(1)] += Scaled(row.at(2), 2);
    return true;
}

// The sum of the whole quantities of each job's assemblies.
bool ReadJobQuantities(IDatabaseConnection &db, QHash<QString, qint64> &sums, QString &error)
{
    QList<QStringList> rows;
    // Assemblies of any status count, not just built ones, so the part of a job's cost that falls
    // to unbuilt assemblies is in no total checked here.
    if (!Rows(db, QStringLiteral("SELECT JobID, Quantity FROM VL_Assemblies WHERE JobID <> ''"), rows, error))
        return false;
    for (const QStringList &row : std::as_const(rows))
        sums[row.at(0)] += row.at(1).toLongLong();
    return true;
}

// Rounds half up: 1000 cents over a sum of 3 give 333 for a quantity of 1 and 667 for 2. Each
// share is rounded alone, so the shares of a job need not add up to its cost. The test of the sum
// also keeps the division from a zero divisor.
qint64 Share(qint64 jobCents, qint64 own, qint64 sum)
{
    return sum > 0 && own > 0 ? (jobCents * own + sum / 2) / sum : 0;
}

// The made lots whose unit cost is not their output row's (or that are gone, unless they may be).
bool LotFaults(IDatabaseConnection &db, bool lotsMayBeGone, QStringList &faults, QString &error)
{
    QList<QStringList> rows;
    if (!Rows(db,
              QStringLiteral("SELECT O.AssemblyID, O.PartID, O.UnitCost, L.UnitCost, P.UnitCost, "
                             "COALESCE(L.InventoryID, P.ID, '') FROM "
                             "VL_AssemblyOutputs O LEFT JOIN VL_PartInventory L ON L.InventoryID = O.LotID AND "
                             "O.LotID <> '' LEFT JOIN VL_ProductInventory P ON P.ID = O.ProductLotID AND "
                             "O.ProductLotID <> ''"),
              rows, error))
        return false;
    for (const QStringList &row : std::as_const(rows)) {
        if (lotsMayBeGone && row.at(5).isEmpty())
            continue;
        const QString lot = !row.at(3).isEmpty() ? row.at(3) : row.at(4);
        // Unit costs are compared with six decimals. An empty text scales to 0 as well, so the
        // second test is what tells a lot without a cost from one that costs 0.
        if (Scaled(lot, 6) != Scaled(row.at(2), 6) || lot.trimmed().isEmpty() != row.at(2).trimmed().isEmpty())
            faults.append(
                QStringLiteral("%1 made %2 at %3, its lot says %4").arg(row.at(0), row.at(1), row.at(2), lot));
    }
    return true;
}

} // namespace

QStringList BuiltCostFaults(IDatabaseConnection &db, QString &error, bool madeLotsMayBeGone)
{
    QStringList faults;
    OwnerCosts owners;
    QHash<QString, qint64> jobSums;
    QList<QStringList> built;
    QList<QStringList> parts;
    if (!ReadOwnerCosts(db, owners, error) || !ReadJobQuantities(db, jobSums, error)
        || !Rows(db,
                 QStringLiteral("SELECT A.ID, A.JobID, A.Quantity, A.TotalCost, (SELECT COUNT(*) FROM "
                                "VL_AssemblyOutputs O WHERE O.AssemblyID = A.ID) FROM VL_Assemblies A WHERE A.Status "
                                "= 'Built' ORDER BY A.ID"),
                 built, error)
        || !Rows(db, QStringLiteral("SELECT AssemblyID, Cost FROM VL_AssemblyParts"), parts, error))
        return faults;
    QHash<QString, qint64> partCosts;
    for (const QStringList &row : std::as_const(parts))
        partCosts[row.at(0)] += Scaled(row.at(1), 2);
    for (const QStringList &row : std::as_const(built)) {
        const QString &id = row.at(0);
        const QString &jobId = row.at(1);
        const QString own = QStringLiteral("assemblies:") + id;
        const QString job = QStringLiteral("jobs:") + jobId;
        qint64 cents = partCosts.value(id) + owners.machine.value(own) + owners.waste.value(own);
        if (!jobId.isEmpty()) {
            const qint64 quantity = row.at(2).toLongLong();
            cents += Share(owners.machine.value(job), quantity, jobSums.value(jobId))
                     + Share(owners.waste.value(job), quantity, jobSums.value(jobId));
        }
        // The totals are compared as texts, so a stored amount of the right value still counts as
        // a fault when it is not written the way FormatCents writes it.
        if (row.at(3) != FormatCents(cents))
            faults.append(QStringLiteral("%1 stores %2, its parts, machines and waste cost %3")
                              .arg(id, row.at(3), FormatCents(cents)));
        if (row.at(4).toInt() < 1)
            faults.append(QStringLiteral("%1 has no record of what it made").arg(id));
    }
    LotFaults(db, madeLotsMayBeGone, faults, error);
    return faults;
}

} // namespace testsupport
