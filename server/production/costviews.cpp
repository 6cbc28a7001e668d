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

namespace {

// A reserved line: its reserved total, where it comes from and what it costs.
void CostReservedLine(CDBAssemblyPartLine &line, const CDBPartLots &lots,
                      const QList<CDBRecord_StockReservation> &reservations, bool averagePartCost)
{
    struct Source
    {
        int place;
        int order;
        QString text;
    };
    QList<Source> sources;
    qint64 reserved = 0;
    qint64 lotCents = 0;
    bool lotsCosted = true;
    for (int order = 0; order < reservations.size(); ++order) {
        const CDBRecord_StockReservation &reservation = reservations.at(order);
        if (reservation.PartID != line.partId)
            continue;
        qint64 amount = 0;
        if (!ParseFixedDecimal(reservation.Quantity, 3, amount) || __builtin_add_overflow(reserved, amount, &reserved))
            lotsCosted = false;
        int place = lots.lots.size();
        for (int i = 0; i < lots.lots.size(); ++i) {
            if (lots.lots.at(i).InventoryID == reservation.InventoryID) {
                place = i;
                break;
            }
        }
        const CDBRecord_PartInventory lot = place < lots.lots.size() ? lots.lots.at(place) : CDBRecord_PartInventory();
        QString location = lot.LocationText();
        if (location.isEmpty())
            location = QStringLiteral("(no location)");
        sources.append(Source{place, order, QStringLiteral("%1: %2").arg(location, reservation.Quantity)});
        qint64 cents = 0;
        if (lot.UnitCost.trimmed().isEmpty() || !LineValueCents(reservation.Quantity, lot.UnitCost, cents)
            || __builtin_add_overflow(lotCents, cents, &lotCents))
            lotsCosted = false;
    }
    // Reserve order of the lots; texts of one lot newest reservation first.
    std::sort(sources.begin(), sources.end(), [](const Source &a, const Source &b) {
        return a.place != b.place ? a.place < b.place : a.order > b.order;
    });
    line.from.clear();
    for (const Source &source : std::as_const(sources))
        line.from.append(source.text);
    line.reserved = FormatFixedDecimal(reserved, 3);
    qint64 cents = 0;
    if (averagePartCost) {
        if (CostAtAverage(reserved, lots, cents))
            line.cost = FormatCents(cents);
    } else if (lotsCosted && reserved > 0) {
        line.cost = FormatCents(lotCents);
    }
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
        || !CDBAccess_StockReservations::ListByOwner(db, QStringLiteral("assemblies"), assembly.ID, reservations, error)
        || !LoadAssemblyCosting(db, costing, error))
        return false;
    const bool built = assembly.Status == QLatin1String("Built");
    const bool reserved = assembly.Status == QLatin1String("Reserved");
    out.estimated = !built && !(reserved && !costing.averagePartCost);
    for (CDBAssemblyPartLine &line : lines) {
        line.estimated = out.estimated;
        CDBPartLots lots;
        if (!GetPartLots(db, line.partId, lots, error))
            return false;
        line.available = FormatFixedDecimal(lots.freeTotal, 3);
        qint64 cents = 0;
        qint64 needed = 0;
        if (built)
            line.cost = line.storedCost;
        else if (reserved)
            CostReservedLine(line, lots, reservations, costing.averagePartCost);
        else if (ParseFixedDecimal(line.needed, 3, needed) && CostAtAverage(needed, lots, cents))
            line.cost = FormatCents(cents);
        out.lines.append(line);
    }
    out.SumLines();
    if (!AddSubstitutions(db, assembly, out, error))
        return false;
    qint64 waste = 0;
    bool wasteComplete = true;
    qint64 machine = 0;
    if (!CDBAccess_JobWaste::AssemblyWasteCost(db, assembly.ID, waste, wasteComplete, error)
        || !CDBAccess_JobMachines::AssemblyMachineCost(db, assembly.ID, machine, error))
        return false;
    qint64 parts = 0;
    qint64 total = 0;
    ParseFixedDecimal(out.totalCost, 2, parts);
    out.wasteCost = FormatCents(waste);
    out.machineCost = FormatCents(machine);
    // A total that would not fit stays the parts' total, and the view is not complete.
    if (__builtin_add_overflow(parts, waste, &total) || __builtin_add_overflow(total, machine, &total))
        out.complete = false;
    else
        out.totalCost = FormatCents(total);
    out.complete = out.complete && wasteComplete;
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
