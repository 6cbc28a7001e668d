/*
 * Turns a reserved assembly into stock. BuildInTransaction keeps a fixed order: it plans and
 * validates the new lots, reads averages, takes the reserved parts from their lots, adds up parts,
 * waste and machine cost, splits the total over what is made, puts the lots into part or product
 * stock and marks the assembly built. Build runs it for a single assembly. A CDBJobBuild passed
 * along carries lots, shares and averages still to be written from one build to the next, so it
 * has to be kept in step with the stock changes made here.
 */
#include "server/production/build.h"

#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/db/amounts.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/production/assembly.h"
#include "server/production/assemblytemplate.h"
#include "server/production/costing.h"
#include "server/production/costviews.h"
#include "server/production/engine.h"
#include "server/production/job.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stockreservations.h"
#include "server/stock/stocktotals.h"

#include <QHash>
#include <QUuid>

namespace {

// What a new lot's notes and a history row's note keep of the texts that name the assembly.
constexpr int MaxLotNotes = 2048;

int BuildRefuse(QString &error, const QString &message)
{
    error = message;
    return CheckedWrite::Refused;
}

// The lot that builds of an assembly make of one made part, before it is costed.
CDBRecord_PartInventory NewBuiltLot(const CDBMadePart &made, qint64 builds, const QStringList &locations,
                                    const QString &assemblyName, const QString &date)
{
    // The quantity is the pieces per build times the builds: 2 pieces in each of 5 builds make a
    // lot of 10. When fewer than four locations are given, the remaining fields stay empty.
    CDBRecord_PartInventory lot;
    lot.InventoryID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    lot.PartID = made.partId;
    QString *fields[] = {&lot.Location1, &lot.Location2, &lot.Location3, &lot.Location4};
    for (int at = 0; at < 4; ++at)
        *fields[at] = locations.value(at).trimmed();
    lot.Quantity = QString::number(made.quantity * builds);
    lot.Notes = QStringLiteral("Built by assembly %1").arg(assemblyName).left(MaxLotNotes);
    lot.DateAdded = date;
    return lot;
}

} // namespace

// made is changed too: when the template gives nothing, the assembly's own part is put in as the
// main one. After that made and lots run in parallel, a part and its lot at the same index, and
// BuildInTransaction relies on that.
bool NewBuiltLots(const CDBRecord_Assembly &assembly, qint64 builds, const QStringList &locations, const QString &date,
                  QList<CDBMadePart> &made, QList<CDBRecord_PartInventory> &lots, QString &error)
{
    if (made.isEmpty()) {
        CDBMadePart own;
        own.partId = assembly.PartID;
        own.main = true;
        made.append(own);
    }
    lots.clear();
    for (const CDBMadePart &part : std::as_const(made)) {
        lots.append(NewBuiltLot(part, builds, locations, assembly.Name, date));
        if (!lots.constLast().Validate(error))
            return false;
    }
    return true;
}

namespace {

// The average cost of what the reservations take of each part, over the part's costed lots
// as they are before anything is taken; a part without costed stock has none.
bool AveragesOfReserved(IDatabaseConnection &db, const QList<CDBRecord_StockReservation> &reservations,
                        QHash<QString, CDBPartLots> *kept, QHash<QString, qint64> &averages, QString &error)
{
    // Amounts are summed per part first, so reservations of 2 and 3 pieces of one part are costed
    // together as 5000 thousandths.
    QStringList parts;
    QHash<QString, qint64> reserved;
    for (const CDBRecord_StockReservation &reservation : reservations) {
        if (!reserved.contains(reservation.PartID))
            parts.append(reservation.PartID);
        reserved[reservation.PartID] += ThousandthsOrZero(reservation.Quantity);
    }
    for (const QString &partId : std::as_const(parts)) {
        CDBPartLots lots;
        if (!CDBAccess_Assemblies::GetPartLots(db, partId, kept, lots, error))
            return false;
        qint64 cents = 0;
        if (CostAtAverage(reserved.value(partId), lots, cents))
            averages.insert(partId, cents);
    }
    return true;
}

// Gives each reservation back and takes its amount from its lot, noting in costs what each part
// cost (at averages where the parts are costed at their average); false when a write fails.
bool TakeReservedParts(IDatabaseConnection &db, const QList<CDBRecord_StockReservation> &reservations,
                       const CDBAssemblyCosting &costing, const QHash<QString, qint64> &averages,
                       const QString &userName, const QString &note, const QString &date, CDBJobBuild *job,
                       CDBBuildPartCosts &costs, QString &error)
{
    for (const CDBRecord_StockReservation &reservation : std::as_const(reservations)) {
        if (!CDBAccess_StockReservations::Remove(db, reservation, error))
            return false;
        // Read after the reservation went, so that the lot is written back with what it
        // still has reserved for others.
        CDBRecord_PartInventory lot;
        QString reason;
        if (CDBAccess_PartInventory::Get(db, reservation.InventoryID, lot, reason) != DBResult::Done) {
            error = QStringLiteral("reading a reserved lot of part %1: %2")
                        .arg(reservation.PartID, reason.isEmpty() ? QStringLiteral("it is gone") : reason);
            return false;
        }
        QString left;
        if (!CostAndTakeReserved(costing, averages, reservation, lot, costs, left, error))
            return false;
        lot.Quantity = left;
        // A refusal counts as a failure here, like any other answer but Done. Reservations already
        // removed and lots already reduced are then left for the caller's transaction to undo.
        if (CDBAccess_PartInventory::ChangeStock(db, lot, StockMovementKind::Used, userName, note, date, error)
            != StockWrite::Done)
            return false;
        // The job's copy gets the reduced quantity too; otherwise the next build would average
        // over stock that is already gone.
        if (job)
            job->KeepLot(lot);
    }
    return true;
}

} // namespace

// The lot was planned as a part lot but is not stored as one here: its locations, unit cost and
// notes go into a product lot, and the movement is recorded as Built. Refused keeps its code; any
// other failure becomes Error.
int PutBuiltProductLot(IDatabaseConnection &db, const CDBRecord_PartInventory &lot, const QString &productId,
                       const QString &variantId, qint64 pieces, const QString &userName, const QString &note,
                       const QString &date, QString &productLotId, QString &error)
{
    CDBRecord_ProductInventory productLot;
    productLot.ProductID = productId;
    productLot.VariantID = variantId;
    productLot.Location1 = lot.Location1;
    productLot.Location2 = lot.Location2;
    productLot.Location3 = lot.Location3;
    productLot.Location4 = lot.Location4;
    productLot.Quantity = int(pieces);
    productLot.UnitCost = lot.UnitCost;
    productLot.Notes = lot.Notes;
    productLot.DateAdded = date;
    const int inserted =
        CDBAccess_ProductInventory::InsertLot(db, productLot, ProductMovementKind::Built, userName, note, date, error);
    if (inserted != CheckedWrite::Done)
        return inserted == CheckedWrite::Refused ? int(CheckedWrite::Refused) : int(CheckedWrite::Error);
    productLotId = productLot.ID;
    return CheckedWrite::Done;
}

// Works out the cost and the remainder but writes no stock, so the caller has to store left in the
// lot. With 5 in the lot and 2 reserved, left becomes 3.
bool CostAndTakeReserved(const CDBAssemblyCosting &costing, const QHash<QString, qint64> &averages,
                         const CDBRecord_StockReservation &reservation, const CDBRecord_PartInventory &lot,
                         CDBBuildPartCosts &costs, QString &left, QString &error)
{
    qint64 cents = 0;
    if (costing.averagePartCost) {
        // The average figure already covers the whole amount reserved of the part, so its
        // reservations all set the same value. The lot costs below cover one reservation at a
        // time: 2 pieces from a lot at 1.50 cost 300 cents.
        if (averages.contains(reservation.PartID))
            costs.Set(reservation.PartID, averages.value(reservation.PartID), false);
        else
            costs.uncosted.insert(reservation.PartID);
    } else if (!lot.UnitCost.trimmed().isEmpty()
               && LineValueCents(reservation.Quantity.trimmed(), lot.UnitCost.trimmed(), cents)) {
        costs.Set(reservation.PartID, cents, true);
    } else {
        // A missing or unreadable lot cost does not stop the build; it only marks the part, and
        // what is made then gets no unit cost.
        costs.uncosted.insert(reservation.PartID);
    }
    if (!SubtractFixedDecimal(lot.Quantity.trimmed(), reservation.Quantity.trimmed(), 3, left)) {
        error = QStringLiteral("a reserved lot of part %1 holds less than was reserved of it").arg(reservation.PartID);
        return false;
    }
    return true;
}

// Empty IDs with true mean part stock: that is the answer when the template is gone, names no
// product, or names one that no longer exists. Only a failed read stops the build.
bool BuildProductOfTemplate(IDatabaseConnection &db, const QString &templateId, QString &productId, QString &variantId,
                            QString &error)
{
    productId.clear();
    variantId.clear();
    CDBRecord_AssemblyTemplate tpl;
    int found = CDBAccess_AssemblyTemplates::Get(db, templateId, tpl, error);
    if (found == DBResult::NotFound || (found == DBResult::Done && tpl.ProductID.isEmpty()))
        return true;
    if (found != DBResult::Done)
        return false;
    CDBRecord_Product product;
    found = CDBAccess_Products::Get(db, tpl.ProductID, product, error);
    if (found == DBResult::NotFound)
        return true;
    if (found != DBResult::Done)
        return false;
    productId = tpl.ProductID;
    if (tpl.VariantID.isEmpty())
        return true;
    CDBRecord_ProductVariant variant;
    found = CDBAccess_ProductVariants::Get(db, tpl.VariantID, variant, error);
    // A variant counts only when it belongs to this product; otherwise the goods go in without a
    // variant.
    if (found == DBResult::Done && variant.ownerId == productId)
        variantId = tpl.VariantID;
    return found == DBResult::Done || found == DBResult::NotFound;
}

// A part whose lots are not kept is passed over, as there is no copy that could go stale. Sum
// renews the totals after the lot is replaced.
void CDBJobBuild::KeepLot(const CDBRecord_PartInventory &lot)
{
    const auto kept = lots.find(lot.PartID);
    if (kept == lots.end())
        return;
    for (CDBRecord_PartInventory &one : kept->lots) {
        if (one.InventoryID == lot.InventoryID)
            one = lot;
    }
    kept->Sum();
}

// A null parts writes every average due; otherwise the parts outside the set stay on the list. On
// a failure the list is left as it was, including the parts already written.
bool CDBJobBuild::WriteAverages(IDatabaseConnection &db, const QSet<QString> *parts, QString &error)
{
    QStringList still;
    for (const QString &partId : std::as_const(averagesDue)) {
        if (parts && !parts->contains(partId)) {
            still.append(partId);
            continue;
        }
        if (!CDBAccess_Assemblies::UpdatePartAverageCost(db, partId, error))
            return false;
    }
    averagesDue = still;
    return true;
}

// Has to run inside a transaction, since a failure midway leaves reservations removed and lots
// reduced until the caller rolls back. The answer is a CheckedWrite code.
int CDBAccess_Assemblies::BuildInTransaction(IDatabaseConnection &db, const QString &id, const QStringList &locations,
                                             const QString &userName, const QString &date, QString &error,
                                             CDBJobBuild *job)
{
    Record assembly;
    const int found = Get(db, id, assembly, error);
    if (found != DBResult::Done)
        return found == DBResult::NotFound ? int(CheckedWrite::NotFound) : int(CheckedWrite::Error);
    if (assembly.Status == AssemblyStatusBuilt())
        return BuildRefuse(error, QStringLiteral("The assembly is built already."));
    if (assembly.Status != AssemblyStatusReserved())
        return BuildRefuse(error,
                           QStringLiteral("Reserve the assembly's parts first: it can only be built from what is "
                                          "set aside for it."));
    // Counts whole builds: a quantity of 5 is 5000 thousandths and gives 5, and the division drops
    // a fraction.
    const qint64 builds = ThousandthsOrZero(assembly.Quantity) / 1000;

    QList<CDBMadePart> made;
    if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, assembly.TemplateID, made, error))
        return CheckedWrite::Error;
    QList<CDBRecord_PartInventory> newLots;
    // Done before the first write, so lots that fail validation are refused while the stock is
    // still untouched.
    if (!NewBuiltLots(assembly, builds, locations, date, made, newLots, error))
        return CheckedWrite::Refused;

    QList<CDBRecord_StockReservation> reservations;
    if (!CDBAccess_StockReservations::ListByOwner(db, TableKey::Assemblies, id, reservations, error))
        return CheckedWrite::Error;
    CDBAssemblyCosting costing;
    if (!LoadAssemblyCosting(db, costing, error))
        return CheckedWrite::Error;
    // An average still due of a part this build takes from is written before its lots change.
    if (job && !job->averagesDue.isEmpty()) {
        // Only the parts taken here are needed now. The other averages stay due, so a part made by
        // several builds in a row need not be written after each.
        QSet<QString> taken;
        for (const CDBRecord_StockReservation &reservation : std::as_const(reservations))
            taken.insert(reservation.PartID);
        if (!job->WriteAverages(db, &taken, error))
            return CheckedWrite::Error;
    }
    QHash<QString, qint64> averages;
    if (costing.averagePartCost && !AveragesOfReserved(db, reservations, job ? &job->lots : nullptr, averages, error))
        return CheckedWrite::Error;

    // The parts go: each reservation is given back and its amount taken from its lot.
    const QString note = QStringLiteral("Assembly %1").arg(assembly.Name).left(MaxBuildNote);
    CDBBuildPartCosts costs;
    if (!TakeReservedParts(db, reservations, costing, averages, userName, note, date, job, costs, error))
        return CheckedWrite::Error;

    qint64 parts = 0;
    bool counted = true;
    for (const QString &partId : std::as_const(costs.order)) {
        // An uncosted part is passed over, so that a sum covering only some of its lots is not
        // written as its cost.
        if (costs.uncosted.contains(partId))
            continue;
        const qint64 cents = costs.cents.value(partId);
        if (!ExecStep(db, QStringLiteral("UPDATE VL_AssemblyParts SET Cost = ? WHERE AssemblyID = ? AND PartID = ?"),
                      {FormatCents(cents), BindText(id), BindText(partId)}, "writing what the parts cost", error))
            return CheckedWrite::Error;
        qint64 sum = 0;
        // On overflow parts keeps its last sum and counted goes false, which withholds the unit
        // costs below instead of spreading a wrong total.
        if (__builtin_add_overflow(parts, cents, &sum))
            counted = false;
        else
            parts = sum;
    }
    qint64 waste = 0;
    bool wasteComplete = true;
    qint64 machine = 0;
    bool machineCounted = true;
    if (!DBAccess::AssemblyWasteAndMachineCost(db, id, job ? &job->shares : nullptr, waste, wasteComplete, machine,
                                               machineCounted, error))
        return CheckedWrite::Error;
    bool totalCounted = true;
    // Waste and machine cost are part of the total, so the lots made carry them in their unit cost
    // as well.
    const qint64 total = AssemblyTotalCents(parts, waste, machine, machineCounted, totalCounted);
    // A cost that is not known, or too large to count, gives what is made no unit cost.
    if (costs.uncosted.isEmpty() && counted && totalCounted)
        SplitBuildCost(total, builds, made, newLots);

    QString productId;
    QString variantId;
    if (!BuildProductOfTemplate(db, assembly.TemplateID, productId, variantId, error))
        return CheckedWrite::Error;
    QString builtLotId;
    QString builtProductLotId;
    for (qsizetype at = 0; at < made.size(); ++at) {
        CDBMadePart &part = made[at];
        const CDBRecord_PartInventory &lot = newLots.at(at);
        part.unitCost = lot.UnitCost;
        // Only the main part can become a product; other parts go into part stock even when the
        // template names a product. That decides which of the two built lot IDs gets a value.
        if (part.main && !productId.isEmpty()) {
            const int inserted = PutBuiltProductLot(db, lot, productId, variantId, part.quantity * builds, userName,
                                                    note, date, part.productLotId, error);
            if (inserted != CheckedWrite::Done)
                return inserted;
            builtProductLotId = part.productLotId;
        } else {
            const int inserted = CDBAccess_PartInventory::InsertWithMovement(db, lot, userName, note, date, error);
            if (inserted != StockWrite::Done)
                return inserted == StockWrite::Refused ? int(CheckedWrite::Refused) : int(CheckedWrite::Error);
            // The new lot is missing from the job's copy, so the copy is dropped and cannot be
            // used for a later average.
            if (job)
                job->lots.remove(part.partId);
            part.lotId = lot.InventoryID;
            if (part.main)
                builtLotId = lot.InventoryID;
            // Without a job the average is written at once. In a job the part is listed once and
            // stays due until WriteAverages is called for it, at the latest before a later build
            // takes from that part.
            if (costing.averageIntoPart && job) {
                if (!job->averagesDue.contains(part.partId))
                    job->averagesDue.append(part.partId);
            } else if (costing.averageIntoPart && !UpdatePartAverageCost(db, part.partId, error)) {
                return CheckedWrite::Error;
            }
        }
        // Turned into the total only now, because the product stock above multiplies by builds
        // itself. WriteBuilt gets the total: 10 for 2 pieces in each of 5 builds.
        part.quantity *= builds;
    }

    // Comes last because the lot IDs are known only after the inserts. The new status makes a
    // second build of the same assembly a refusal.
    if (!ExecStep(db,
                  QStringLiteral("UPDATE VL_Assemblies SET Status = ?, TotalCost = ?, BuiltLotID = ?, "
                                 "BuiltProductLotID = ?, DateBuilt = ? WHERE ID = ?"),
                  {AssemblyStatusBuilt(), FormatCents(total), BindText(builtLotId), BindText(builtProductLotId),
                   BindText(date), BindText(id)},
                  "marking the assembly built", error)
        || !CDBAccess_AssemblyOutputs::WriteBuilt(db, id, made, error))
        return CheckedWrite::Error;
    return CheckedWrite::Done;
}

// Passes no job, so nothing is carried over and an average that is due is written within this one
// build.
int CDBAccess_Assemblies::Build(IDatabaseConnection &db, const QString &id, const QStringList &locations,
                                const QString &userName, const QString &date, QString &error)
{
    return RunEngineOperation(db, error, [&] { return BuildInTransaction(db, id, locations, userName, date, error); });
}
