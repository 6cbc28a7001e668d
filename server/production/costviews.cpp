#include "server/production/costviews.h"

#include "server/catalogue/part.h"
#include "server/db/amounts.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"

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
