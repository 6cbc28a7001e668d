#include "server/db/amounts.h"
#include "server/db/rowsets.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/production/assembly.h"
#include "server/production/assemblytemplate.h"
#include "server/production/build.h"
#include "server/production/costing.h"
#include "server/production/costviews.h"
#include "server/production/engine.h"
#include "server/production/job.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"
#include "server/stock/lotsets.h"
#include "server/stock/stocktotals.h"

#include <QHash>
#include <QSet>
#include <QUuid>

// A job's build does what the build of each of its reserved assemblies does, one after the
// other, with the same results, but reads the reservations, their lots and the lots of the
// parts they take once for all of them, keeps them in memory in step with what each build
// takes, and writes the lots, history, reservations, costs and outputs in one statement per
// group of rows: before an average cost is worked out from the stored lots, and at the end.
// The assemblies' own waste and machine costs are read once too, and each is marked built in
// the same statements as the rest, so that the search index's triggers run once per group,
// not once per assembly.

namespace {

// What a template's builds make and where its main part goes, read once per template.
struct CTemplateMakes
{
    QList<CDBMadePart> made;
    QString productId;
    QString variantId;
};

class CJobBuilder
{
public:
    CJobBuilder(IDatabaseConnection &db, const QStringList &locations, const QString &userName, const QString &date)
        : db(db), locations(locations), userName(userName), date(date)
    { }

    // Reads what the builds of the reserved assemblies share.
    bool Load(const QString &jobId, const QList<CDBRecord_Assembly> &reserved, QString &error);
    // One assembly's build as CDBAccess_Assemblies::BuildInTransaction does it; its writes
    // but the mark wait for Flush. CheckedWrite codes.
    int BuildOne(const CDBRecord_Assembly &assembly, QString &error);
    // Writes what waits, then the averages still due.
    bool Finish(QString &error) { return Flush(error) && job.WriteAverages(db, nullptr, error); }

private:
    IDatabaseConnection &db;
    const QStringList locations;
    const QString userName;
    const QString date;
    CDBJobBuild job;
    CDBAssemblyCosting costing;
    QHash<QString, DBAccess::CDBOwnCosts> ownCosts;
    QHash<QString, CTemplateMakes> templates;
    QHash<QString, QList<CDBRecord_StockReservation>> reservationsOf;
    QHash<QString, CDBRecord_PartInventory> lotById; // the reserved lots as taken so far
    QHash<QString, qsizetype> keptAt;                // a lot's place in job.lots of its part

    // What waits to be written.
    QSet<QString> changedLots;
    QStringList goneReservations;
    QList<CDBRecord_StockMovement> movements;
    QList<QStringList> newLots;
    QList<QStringList> partCosts;
    QStringList builtAssemblies;
    QList<QStringList> marks; // each built assembly's status, cost, lots made and date
    QList<QStringList> outputs;

    bool Makes(const QString &templateId, const CTemplateMakes *&out, QString &error);
    bool TakeReserved(const CDBRecord_Assembly &assembly, const QHash<QString, qint64> &averages, const QString &note,
                      CDBBuildPartCosts &costs, QString &error);
    void KeepNewLot(const CDBRecord_PartInventory &lot);
    int PutAway(const CDBRecord_Assembly &assembly, qint64 builds, const CTemplateMakes &makes,
                QList<CDBMadePart> &made, const QList<CDBRecord_PartInventory> &lots, const QString &note,
                QString &builtLotId, QString &builtProductLotId, QString &error);
    bool Flush(QString &error);
};

bool CJobBuilder::Load(const QString &jobId, const QList<CDBRecord_Assembly> &reserved, QString &error)
{
    QStringList ids;
    for (const CDBRecord_Assembly &assembly : reserved)
        ids.append(assembly.ID);
    if (!DBAccess::LoadJobCostShares(db, jobId, job.shares, error) || !LoadAssemblyCosting(db, costing, error)
        || !DBAccess::OwnCostsOfAssemblies(db, QStringLiteral("SELECT ID FROM VL_Assemblies WHERE JobID = ?"),
                                           {BindText(jobId)}, ownCosts, error)
        || !ListReservationsOfOwners(db, TableKey::Assemblies, ids, reservationsOf, error))
        return false;
    QSet<QString> lotIds;
    QSet<QString> parts;
    for (const QList<CDBRecord_StockReservation> &ofAssembly : std::as_const(reservationsOf)) {
        for (const CDBRecord_StockReservation &reservation : ofAssembly) {
            lotIds.insert(reservation.InventoryID);
            parts.insert(reservation.PartID);
        }
    }
    if (!ListLotsById(db, QStringList(lotIds.cbegin(), lotIds.cend()), lotById, error))
        return false;
    if (!costing.averagePartCost)
        return true;
    // The averages are worked out over each taken part's lots as they were before the job's
    // builds, kept in step with what they take and make.
    QHash<QString, QList<CDBRecord_PartInventory>> ofParts;
    if (!ListLotsOfPartsOldestFirst(db, QStringList(parts.cbegin(), parts.cend()), ofParts, error))
        return false;
    for (const QString &part : std::as_const(parts)) {
        CDBPartLots &kept = job.lots[part];
        kept.lots = ofParts.value(part);
        kept.Sum();
        for (qsizetype at = 0; at < kept.lots.size(); ++at)
            keptAt.insert(kept.lots.at(at).InventoryID, at);
    }
    return true;
}

bool CJobBuilder::Makes(const QString &templateId, const CTemplateMakes *&out, QString &error)
{
    auto kept = templates.constFind(templateId);
    if (kept == templates.cend()) {
        CTemplateMakes read;
        if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, templateId, read.made, error)
            || !BuildProductOfTemplate(db, templateId, read.productId, read.variantId, error))
            return false;
        kept = templates.insert(templateId, read);
    }
    out = &kept.value();
    return true;
}

// Each reservation given back and its amount taken from its lot, in memory, with the checks
// and history rows of the stock writer; costs as TakeReservedParts notes them.
bool CJobBuilder::TakeReserved(const CDBRecord_Assembly &assembly, const QHash<QString, qint64> &averages,
                               const QString &note, CDBBuildPartCosts &costs, QString &error)
{
    for (const CDBRecord_StockReservation &reservation : reservationsOf.value(assembly.ID)) {
        goneReservations.append(reservation.ID);
        const auto found = lotById.find(reservation.InventoryID);
        if (found == lotById.end()) {
            error = QStringLiteral("reading a reserved lot of part %1: it is gone").arg(reservation.PartID);
            return false;
        }
        CDBRecord_PartInventory &lot = found.value();
        lot.Reserved = FormatFixedDecimal(
            qMax<qint64>(QuantityThousandths(lot.Reserved) - QuantityThousandths(reservation.Quantity), 0), 3);
        QString left;
        if (!CostAndTakeReserved(costing, averages, reservation, lot, costs, left, error))
            return false;
        if (CompareQuantityText(left, lot.ReservedQuantity()) < 0) {
            error = QStringLiteral("%1 of this lot is reserved, so its quantity cannot go below that; %2 is free.")
                        .arg(lot.ReservedQuantity(), lot.FreeQuantity());
            return false;
        }
        const QString before = lot.Quantity;
        lot.Quantity = left;
        changedLots.insert(lot.InventoryID);
        if (CompareQuantityText(before, left) != 0)
            movements.append(StockMovementRow(lot, StockMovementKind::Used, before, left, userName, note, date));
        const auto kept = job.lots.find(lot.PartID);
        const auto place = keptAt.constFind(lot.InventoryID);
        if (kept != job.lots.end() && place != keptAt.cend())
            kept->PutLot(place.value(), lot);
    }
    return true;
}

// A lot a build made joins the kept lots of its part, as a read of the part's lots would
// find it.
void CJobBuilder::KeepNewLot(const CDBRecord_PartInventory &lot)
{
    const auto kept = job.lots.find(lot.PartID);
    if (kept == job.lots.end())
        return;
    keptAt.insert(lot.InventoryID, kept->lots.size());
    kept->PutLot(kept->lots.size(), lot);
}

// What the builds made put into stock: the main part into a product lot (written now) when
// the template names a product, each other part into a new part lot (written with Flush).
int CJobBuilder::PutAway(const CDBRecord_Assembly &assembly, qint64 builds, const CTemplateMakes &makes,
                         QList<CDBMadePart> &made, const QList<CDBRecord_PartInventory> &lots, const QString &note,
                         QString &builtLotId, QString &builtProductLotId, QString &error)
{
    for (qsizetype at = 0; at < made.size(); ++at) {
        CDBMadePart &part = made[at];
        const CDBRecord_PartInventory &lot = lots.at(at);
        part.unitCost = lot.UnitCost;
        if (part.main && !makes.productId.isEmpty()) {
            const int inserted = PutBuiltProductLot(db, lot, makes.productId, makes.variantId, part.quantity * builds,
                                                    userName, note, date, part.productLotId, error);
            if (inserted != CheckedWrite::Done)
                return inserted;
            builtProductLotId = part.productLotId;
        } else {
            CDBRecord_PartInventory stored = lot;
            stored.Reserved = QStringLiteral("0");
            newLots.append(RowTexts(CDBRecord_PartInventory::Fields().InsertValues(stored)));
            movements.append(StockMovementRow(stored, StockMovementKind::Added, QStringLiteral("0"), stored.Quantity,
                                              userName, note, date));
            KeepNewLot(stored);
            part.lotId = lot.InventoryID;
            if (part.main)
                builtLotId = lot.InventoryID;
            if (costing.averageIntoPart && !job.averagesDue.contains(part.partId))
                job.averagesDue.append(part.partId);
        }
        part.quantity *= builds;
    }
    for (const CDBMadePart &part : std::as_const(made))
        outputs.append({QUuid::createUuid().toString(QUuid::WithoutBraces), assembly.ID, part.partId,
                        QString::number(part.quantity), part.material, part.lotId, part.productLotId, part.unitCost});
    builtAssemblies.append(assembly.ID);
    return CheckedWrite::Done;
}

int CJobBuilder::BuildOne(const CDBRecord_Assembly &assembly, QString &error)
{
    const qint64 builds = ThousandthsOrZero(assembly.Quantity) / 1000;
    const CTemplateMakes *makes = nullptr;
    if (!Makes(assembly.TemplateID, makes, error))
        return CheckedWrite::Error;
    QList<CDBMadePart> made = makes->made;
    QList<CDBRecord_PartInventory> lots;
    if (!NewBuiltLots(assembly, builds, locations, date, made, lots, error))
        return CheckedWrite::Refused;
    const QList<CDBRecord_StockReservation> reservations = reservationsOf.value(assembly.ID);
    // An average still due of a part this build takes from is written before its lots change,
    // from the stored lots: what waits is written first.
    if (!job.averagesDue.isEmpty()) {
        QSet<QString> taken;
        for (const CDBRecord_StockReservation &reservation : reservations)
            taken.insert(reservation.PartID);
        bool due = false;
        for (const QString &part : std::as_const(job.averagesDue))
            due = due || taken.contains(part);
        if (due && (!Flush(error) || !job.WriteAverages(db, &taken, error)))
            return CheckedWrite::Error;
    }
    QHash<QString, qint64> averages;
    if (costing.averagePartCost) {
        QHash<QString, qint64> reserved;
        for (const CDBRecord_StockReservation &reservation : reservations)
            reserved[reservation.PartID] += ThousandthsOrZero(reservation.Quantity);
        for (auto part = reserved.cbegin(); part != reserved.cend(); ++part) {
            qint64 cents = 0;
            if (CostAtAverage(part.value(), job.lots.value(part.key()), cents))
                averages.insert(part.key(), cents);
        }
    }
    const QString note = QStringLiteral("Assembly %1").arg(assembly.Name).left(MaxBuildNote);
    CDBBuildPartCosts costs;
    if (!CheckMovementNote(note, error) || !TakeReserved(assembly, averages, note, costs, error))
        return CheckedWrite::Error;

    qint64 parts = 0;
    bool counted = true;
    for (const QString &partId : std::as_const(costs.order)) {
        if (costs.uncosted.contains(partId))
            continue;
        const qint64 cents = costs.cents.value(partId);
        partCosts.append({assembly.ID, partId, FormatCents(cents)});
        qint64 sum = 0;
        if (__builtin_add_overflow(parts, cents, &sum))
            counted = false;
        else
            parts = sum;
    }
    qint64 waste = 0;
    bool wasteComplete = true;
    qint64 machine = 0;
    bool machineCounted = true;
    DBAccess::AddJobShares(assembly.ID, job.shares, ownCosts.value(assembly.ID), waste, wasteComplete, machine,
                           machineCounted);
    bool totalCounted = true;
    const qint64 total = AssemblyTotalCents(parts, waste, machine, machineCounted, totalCounted);
    if (costs.uncosted.isEmpty() && counted && totalCounted)
        SplitBuildCost(total, builds, made, lots);

    QString builtLotId;
    QString builtProductLotId;
    const int put = PutAway(assembly, builds, *makes, made, lots, note, builtLotId, builtProductLotId, error);
    if (put == CheckedWrite::Done)
        marks.append({assembly.ID, AssemblyStatusBuilt(), FormatCents(total), builtLotId, builtProductLotId, date});
    return put;
}

bool CJobBuilder::Flush(QString &error)
{
    QList<QStringList> lots;
    for (const QString &id : std::as_const(changedLots)) {
        const CDBRecord_PartInventory &lot = lotById[id];
        lots.append({id, lot.Quantity, lot.Reserved});
    }
    QList<QStringList> gone;
    for (const QString &id : std::as_const(goneReservations))
        gone.append({id});
    QList<QStringList> built;
    for (const QString &id : std::as_const(builtAssemblies))
        built.append({id});
    int lotColumns = 0;
    const QString insertLots = InsertRowsSql(CDBRecord_PartInventory::Fields().InsertSql, lotColumns);
    const bool written =
        ExecForRows(db, QStringLiteral("DELETE FROM VL_StockReservations WHERE ID IN (SELECT c0 FROM (%1) R)"), 1, gone,
                    error)
        && ExecForRows(db,
                       QStringLiteral("UPDATE VL_PartInventory SET Quantity = R.c1, Reserved = R.c2 FROM (%1) R "
                                      "WHERE VL_PartInventory.InventoryID = R.c0"),
                       3, lots, error)
        && ExecForRows(db, insertLots, lotColumns, newLots, error) && InsertStockMovements(db, movements, error)
        && ExecForRows(db,
                       QStringLiteral("UPDATE VL_AssemblyParts SET Cost = R.c2 FROM (%1) R WHERE "
                                      "VL_AssemblyParts.AssemblyID = R.c0 AND VL_AssemblyParts.PartID = R.c1"),
                       3, partCosts, error)
        && WriteWithWordIndexHeld(
            db, QStringLiteral("VL_Assemblies"),
            [&] {
                return ExecForRows(db,
                                   QStringLiteral(
                                       "UPDATE VL_Assemblies SET Status = R.c1, TotalCost = R.c2, BuiltLotID = "
                                       "R.c3, BuiltProductLotID = R.c4, DateBuilt = R.c5 FROM (%1) R WHERE "
                                       "VL_Assemblies.ID = R.c0"),
                                   6, marks, error);
            },
            error)
        && ExecForRows(db, QStringLiteral("DELETE FROM VL_AssemblyOutputs WHERE AssemblyID IN (SELECT c0 FROM (%1) R)"),
                       1, built, error)
        && ExecForRows(db,
                       QStringLiteral(
                           "INSERT INTO VL_AssemblyOutputs (ID, AssemblyID, PartID, Quantity, Material, "
                           "LotID, ProductLotID, UnitCost) SELECT c0, c1, c2, c3, c4, c5, c6, c7 FROM (%1) R"),
                       8, outputs, error);
    if (!written)
        return false;
    changedLots.clear();
    goneReservations.clear();
    movements.clear();
    newLots.clear();
    partCosts.clear();
    builtAssemblies.clear();
    marks.clear();
    outputs.clear();
    return true;
}

} // namespace

int CDBAccess_Jobs::Build(IDatabaseConnection &db, const QString &id, const QStringList &locations,
                          const QString &userName, const QString &date, QString &error)
{
    return RunEngineOperation(db, error, [&] {
        QList<CDBRecord_Assembly> assemblies;
        if (CDBAccess_Assemblies::ListForJob(db, id, assemblies, error) != DBResult::Done)
            return int(CheckedWrite::Error);
        QStringList planned;
        QList<CDBRecord_Assembly> reserved;
        for (const CDBRecord_Assembly &assembly : std::as_const(assemblies)) {
            if (assembly.Status == QLatin1String("Planned"))
                planned.append(assembly.Name);
            else if (assembly.Status == AssemblyStatusReserved())
                reserved.append(assembly);
        }
        if (!planned.isEmpty()) {
            error = QStringLiteral("Reserve the parts first: %1 %2 only planned. A job is built from what is set "
                                   "aside for it.")
                        .arg(planned.join(QStringLiteral(", ")),
                             planned.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
            return int(CheckedWrite::Refused);
        }
        if (reserved.isEmpty()) {
            error = assemblies.isEmpty() ? QStringLiteral("The job has no assemblies.")
                                         : QStringLiteral("The job is built already.");
            return int(CheckedWrite::Refused);
        }
        CJobBuilder builder(db, locations, userName, date);
        if (!builder.Load(id, reserved, error))
            return int(CheckedWrite::Error);
        for (const CDBRecord_Assembly &assembly : std::as_const(reserved)) {
            QString message;
            const int result = builder.BuildOne(assembly, message);
            if (result == CheckedWrite::Error) {
                error = message;
                return int(CheckedWrite::Error);
            }
            if (result != CheckedWrite::Done) {
                error = QStringLiteral("%1: %2 Nothing was built.").arg(assembly.Name, message);
                return int(CheckedWrite::Refused);
            }
        }
        return builder.Finish(error) ? int(CheckedWrite::Done) : int(CheckedWrite::Error);
    });
}
