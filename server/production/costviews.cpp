#include "server/production/costviews.h"

#include "server/catalogue/part.h"
#include "server/db/amounts.h"
#include "server/machines/jobmachine.h"
#include "server/machines/jobwaste.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"
#include "server/production/costing.h"
#include "server/stock/stockreservations.h"

#include <algorithm>

#include <QJsonArray>

void CDBCostSummary::SumLines()
{
    complete = true;
    qint64 sum = 0;
    for (const CDBAssemblyPartLine &line : std::as_const(lines)) {
        qint64 cents = 0;
        if (!line.cost.isEmpty() && ParseFixedDecimal(line.cost, 2, cents) && !__builtin_add_overflow(sum, cents, &sum))
            continue;
        complete = false;
    }
    totalCost = FormatCents(sum);
    wasteCost = FormatCents(0);
    machineCost = FormatCents(0);
}

bool CostAtAverage(qint64 amount, const CDBPartLots &lots, qint64 &cents)
{
    qint64 product = 0;
    if (lots.costedQuantity <= 0 || amount < 0 || lots.costedValue < 0
        || __builtin_mul_overflow(amount, lots.costedValue, &product)
        || __builtin_add_overflow(product, lots.costedQuantity / 2, &product))
        return false;
    cents = product / lots.costedQuantity;
    return true;
}

bool CDBAccess_AssemblyTemplates::GetCostSummary(IDatabaseConnection &db, const QString &templateId,
                                                 CDBCostSummary &out, QString &error)
{
    out = CDBCostSummary();
    QList<CDBAssemblyPartLine> lines;
    if (!CDBAccess_Assemblies::ListPartLines(db, "VL_AssemblyTemplateParts", "TemplateID", false, templateId, lines,
                                             error))
        return false;
    for (CDBAssemblyPartLine &line : lines) {
        CDBPartLots lots;
        if (!CDBAccess_Assemblies::GetPartLots(db, line.partId, lots, error))
            return false;
        line.available = FormatFixedDecimal(lots.freeTotal, 3);
        qint64 needed = 0;
        qint64 cents = 0;
        if (ParseFixedDecimal(line.needed, 3, needed) && CostAtAverage(needed, lots, cents))
            line.cost = FormatCents(cents);
        out.lines.append(line);
    }
    out.SumLines();
    return true;
}

void CostSummaryToJson(QJsonObject &object, const CDBCostSummary &summary)
{
    QJsonArray lines;
    for (const CDBAssemblyPartLine &line : summary.lines)
        lines.append(AssemblyNeedsToJson(line));
    object.insert(QStringLiteral("lines"), lines);
    object.insert(QStringLiteral("totalCost"), summary.totalCost);
    object.insert(QStringLiteral("wasteCost"), summary.wasteCost);
    object.insert(QStringLiteral("machineCost"), summary.machineCost);
    object.insert(QStringLiteral("complete"), summary.complete);
    object.insert(QStringLiteral("estimated"), summary.estimated);
}

void AddMadePartsToJson(IDatabaseConnection &db, QJsonObject &object, const QString &partId, const QString &templateId,
                        int builds, const QString &builtAssemblyId)
{
    CDBRecord_Part part;
    QString error;
    if (CDBAccess_Parts::Get(db, partId, part, error) != DBResult::Done)
        part = CDBRecord_Part();
    object.insert(QStringLiteral("partName"), part.Name);
    object.insert(QStringLiteral("unit"), part.Unit);

    const int times = builds < 2 ? 1 : builds;
    QList<CDBMadePart> made;
    if (!builtAssemblyId.isEmpty() && !CDBAccess_AssemblyOutputs::ListBuilt(db, builtAssemblyId, made, error))
        made.clear();
    // What a built assembly recorded is shown as recorded, never multiplied.
    if (made.isEmpty()) {
        if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, templateId, made, error))
            made.clear();
        for (CDBMadePart &one : made)
            one.quantity *= times;
    }
    if (made.isEmpty()) {
        CDBMadePart main;
        main.partId = partId;
        main.partName = part.Name;
        main.quantity = times;
        main.main = true;
        made.append(main);
    }
    QJsonArray makes;
    for (const CDBMadePart &one : std::as_const(made))
        makes.append(MadePartToJson(one));
    object.insert(QStringLiteral("makes"), makes);
    object.insert(QStringLiteral("makesText"), MadePartsText(made, 1));
}

namespace {

// Where the reserved stock of a line lies, oldest lot first; the reservations of one lot in
// the reverse of their order, those of lots gone last.
QStringList FromTexts(const QList<CDBRecord_StockReservation> &reservations, const CDBPartLots &lots)
{
    QList<QPair<qsizetype, QString>> placed;
    for (const CDBRecord_StockReservation &reservation : reservations) {
        qsizetype place = lots.lots.size();
        CDBRecord_PartInventory lot;
        for (qsizetype at = 0; at < lots.lots.size(); ++at) {
            if (lots.lots.at(at).InventoryID == reservation.InventoryID) {
                place = at;
                lot = lots.lots.at(at);
                break;
            }
        }
        const QString location = lot.LocationText();
        placed.prepend(
            {place, QStringLiteral("%1: %2").arg(location.isEmpty() ? QStringLiteral("(no location)") : location,
                                                 reservation.Quantity)});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList texts;
    for (const auto &one : std::as_const(placed))
        texts.append(one.second);
    return texts;
}

// The reserved stock at the lots' own unit costs: false when a lot has none.
bool CostOfLots(const QList<CDBRecord_StockReservation> &reservations, const CDBPartLots &lots, qint64 &cents)
{
    cents = 0;
    for (const CDBRecord_StockReservation &reservation : reservations) {
        QString unitCost;
        for (const CDBRecord_PartInventory &lot : lots.lots) {
            if (lot.InventoryID == reservation.InventoryID)
                unitCost = lot.UnitCost;
        }
        qint64 value = 0;
        if (unitCost.trimmed().isEmpty() || !LineValueCents(reservation.Quantity, unitCost.trimmed(), value)
            || __builtin_add_overflow(cents, value, &cents))
            return false;
    }
    return true;
}

} // namespace

bool CDBAccess_Assemblies::GetCostSummary(IDatabaseConnection &db, const Record &assembly, CDBCostSummary &out,
                                          QString &error)
{
    out = CDBCostSummary();
    QList<CDBAssemblyPartLine> lines;
    QList<CDBRecord_StockReservation> reservations;
    CDBAssemblyCosting costing;
    if (!ListPartLines(db, "VL_AssemblyParts", "AssemblyID", true, assembly.ID, lines, error)
        || !CDBAccess_StockReservations::ListByOwner(db, AssemblyOwnerTable(), assembly.ID, reservations, error)
        || !LoadAssemblyCosting(db, costing, error))
        return false;
    const bool built = assembly.Status == AssemblyStatusBuilt();
    const bool reserved = assembly.Status == AssemblyStatusReserved();
    out.estimated = !built && !(reserved && !costing.averagePartCost);

    for (CDBAssemblyPartLine &line : lines) {
        line.estimated = out.estimated;
        CDBPartLots lots;
        if (!GetPartLots(db, line.partId, lots, error))
            return false;
        line.available = FormatFixedDecimal(lots.freeTotal, 3);
        qint64 cents = 0;
        if (built) {
            line.cost = line.storedCost;
        } else if (reserved) {
            QList<CDBRecord_StockReservation> ofPart;
            qint64 total = 0;
            for (const CDBRecord_StockReservation &reservation : std::as_const(reservations)) {
                if (reservation.PartID != line.partId)
                    continue;
                ofPart.append(reservation);
                qint64 amount = 0;
                if (ParseFixedDecimal(reservation.Quantity, 3, amount))
                    total += amount;
            }
            line.reserved = FormatFixedDecimal(total, 3);
            line.from = FromTexts(ofPart, lots);
            if (costing.averagePartCost ? CostAtAverage(total, lots, cents)
                                        : total > 0 && CostOfLots(ofPart, lots, cents))
                line.cost = FormatCents(cents);
        } else {
            qint64 needed = 0;
            if (ParseFixedDecimal(line.needed, 3, needed) && CostAtAverage(needed, lots, cents))
                line.cost = FormatCents(cents);
        }
        out.lines.append(line);
    }
    out.SumLines();
    if (!AddSubstitutions(db, assembly, out, error))
        return false;

    qint64 waste = 0;
    qint64 machine = 0;
    bool wasteComplete = true;
    if (!CDBAccess_JobWaste::AssemblyWasteCost(db, assembly.ID, waste, wasteComplete, error)
        || !CDBAccess_JobMachines::AssemblyMachineCost(db, assembly.ID, machine, error))
        return false;
    qint64 parts = 0;
    ParseFixedDecimal(out.totalCost, 2, parts);
    out.wasteCost = FormatCents(waste);
    out.machineCost = FormatCents(machine);
    out.totalCost = FormatCents(parts + waste + machine);
    out.complete = out.complete && wasteComplete;
    return true;
}
