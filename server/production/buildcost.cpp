#include "server/db/amounts.h"
#include "server/db/sqlhelpers.h"
#include "server/production/assembly.h"
#include "server/production/build.h"
#include "server/production/costing.h"
#include "server/production/costviews.h"
#include "server/production/engine.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"
#include "server/stock/lotfields.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stocktotals.h"

namespace {

// What the assembly's lines cost as its build wrote them; complete when every line has a
// cost.
bool PartsCost(IDatabaseConnection &db, const QString &assemblyId, qint64 &cents, bool &complete, QString &error)
{
    cents = 0;
    complete = true;
    const CDBQueryResult lines =
        db.Exec(QStringLiteral("SELECT Cost FROM VL_AssemblyParts WHERE AssemblyID = ?"), {BindText(assemblyId)});
    if (!lines.Ok) {
        error = lines.Error;
        return false;
    }
    for (int row = 0; row < lines.Rows.size(); ++row) {
        const QString cost = RowText(lines, row, 0);
        qint64 value = 0;
        qint64 sum = 0;
        if (!cost.isEmpty() && ParseFixedDecimal(cost, 2, value) && !__builtin_add_overflow(cents, value, &sum))
            cents = sum;
        else
            complete = false;
    }
    return true;
}

// Gives a product lot that a build made a new unit cost; one that is not there, or has it
// already, stays as it is.
bool RepriceProductLot(IDatabaseConnection &db, const QString &lotId, const QString &unitCost, const QString &userName,
                       const QString &date, QString &error)
{
    CDBRecord_ProductInventory lot;
    QString reason;
    if (CDBAccess_ProductInventory::GetLot(db, lotId, lot, reason) != CheckedWrite::Done || lot.UnitCost == unitCost)
        return true;
    lot.UnitCost = unitCost;
    return CDBAccess_ProductInventory::UpdateLot(db, lot, QString(), userName, QString(), date, error)
           == CheckedWrite::Done;
}

// The same for a part lot, whose part then takes its new average when the setting says so:
// changed tells whether the lot was there with another unit cost.
bool RepricePartLot(IDatabaseConnection &db, const QString &lotId, const QString &unitCost, const QString &userName,
                    const QString &date, bool &changed, QString &error)
{
    changed = false;
    CDBRecord_PartInventory lot;
    QString reason;
    if (CDBAccess_PartInventory::Get(db, lotId, lot, reason) != DBResult::Done || lot.UnitCost == unitCost)
        return true;
    lot.UnitCost = unitCost;
    changed = true;
    return CDBAccess_PartInventory::ChangeStock(db, lot, StockMovementKind::Adjusted, userName, QString(), date, error)
           == StockWrite::Done;
}

} // namespace

bool CDBAccess_Assemblies::UpdateBuiltCost(IDatabaseConnection &db, const QString &id, const QString &userName,
                                           const QString &date, QString &error, const CDBJobCostShares *job)
{
    Record assembly;
    const int found = Get(db, id, assembly, error);
    if (found == DBResult::NotFound)
        return true;
    if (found != DBResult::Done)
        return false;
    if (assembly.Status != AssemblyStatusBuilt())
        return true;
    qint64 parts = 0;
    bool complete = true;
    qint64 waste = 0;
    bool wasteComplete = true;
    qint64 machine = 0;
    bool machineCounted = true;
    if (!PartsCost(db, id, parts, complete, error)
        || !DBAccess::AssemblyWasteAndMachineCost(db, id, job, waste, wasteComplete, machine, machineCounted, error))
        return false;
    bool counted = true;
    const qint64 total = AssemblyTotalCents(parts, waste, machine, machineCounted, counted);
    // A machine cost too large to count leaves the lots as they are, as a part cost not known does.
    complete = complete && counted;
    if (!ExecStep(db, QStringLiteral("UPDATE VL_Assemblies SET TotalCost = ? WHERE ID = ?"),
                  {FormatCents(total), BindText(id)}, "writing what the assembly cost", error))
        return false;
    QList<CDBMadePart> made;
    if (!CDBAccess_AssemblyOutputs::ListBuilt(db, id, made, error))
        return false;
    if (!complete)
        return true;

    CDBAssemblyCosting costing;
    if (!made.isEmpty()) {
        // The recorded quantities are totals already: one build.
        QList<CDBRecord_PartInventory> lots(made.size());
        SplitBuildCost(total, 1, made, lots);
        if (!LoadAssemblyCosting(db, costing, error))
            return false;
        for (qsizetype at = 0; at < made.size(); ++at) {
            CDBMadePart &part = made[at];
            const QString unitCost = lots.at(at).UnitCost;
            if (unitCost.isEmpty() || unitCost == part.unitCost)
                continue;
            part.unitCost = unitCost;
            if (!part.productLotId.isEmpty()) {
                if (!RepriceProductLot(db, part.productLotId, unitCost, userName, date, error))
                    return false;
            } else if (!part.lotId.isEmpty()) {
                bool changed = false;
                if (!RepricePartLot(db, part.lotId, unitCost, userName, date, changed, error))
                    return false;
                if (changed && costing.averageIntoPart && !UpdatePartAverageCost(db, part.partId, error))
                    return false;
            }
        }
        return CDBAccess_AssemblyOutputs::WriteBuilt(db, id, made, error);
    }

    // Built before what a build makes was recorded: one piece a build went into its lot.
    qint64 quantity = 0;
    const qint64 builds = ParseFixedDecimal(assembly.Quantity.trimmed(), 3, quantity) ? quantity / 1000 : 0;
    qint64 unit = 0;
    if (builds < 1 || total < 0 || __builtin_mul_overflow(total, qint64(10000), &unit)
        || __builtin_add_overflow(unit, builds / 2, &unit)) {
        error.clear();
        return true;
    }
    const QString unitCost = FormatFixedDecimal(unit / builds, 6);
    QString refusal;
    if (!CheckUnitCostText(unitCost, refusal)) {
        error.clear();
        return true;
    }
    if (!assembly.BuiltProductLotID.isEmpty())
        return RepriceProductLot(db, assembly.BuiltProductLotID, unitCost, userName, date, error);
    if (assembly.BuiltLotID.isEmpty())
        return true;
    bool changed = false;
    if (!RepricePartLot(db, assembly.BuiltLotID, unitCost, userName, date, changed, error))
        return false;
    return !changed
           || (LoadAssemblyCosting(db, costing, error)
               && (!costing.averageIntoPart || UpdatePartAverageCost(db, assembly.PartID, error)));
}
