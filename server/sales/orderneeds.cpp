/*
 * Works out what order quantities take from free finished stock and which parts the rest needs,
 * then checks those parts against their lots. PlanOrderLines hands each line to PlanLine, which
 * explodes it into a plan of its own through the recursive ExplodeProductNeeds and merges that
 * only when every sum fits. The lines share one map of free stock, lowered as they take from it,
 * so earlier lines are served first. Structures come from a cache that StructureOf fills one
 * product at a time or ReadStructures fills ahead. CheckPartLots and UnmetProductTexts then turn a
 * finished plan into shortage texts.
 */
#include "server/sales/orderneeds.h"

#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/customerorder.h"
#include "server/stock/billofparts.h"

#include <QSet>

#include <algorithm>

namespace {

// These two texts also serve as markers: PlanLine compares the error with them to tell an overflow
// from a database error. An overflow reported with another text would come out as
// LinePlan::Failed.
const QString PartOverflow = QStringLiteral("the order needs more of a part than can be counted");
const QString ProductOverflow = QStringLiteral("the order needs more of a product than can be counted");

// On overflow the builtin still stores the wrapped result, so sum is spoiled after false and the
// plan that holds it must be dropped.
bool AddCounted(qint64 &sum, qint64 add)
{
    return !__builtin_add_overflow(sum, add, &sum);
}

// Whether every sum of into and from fits 64 bits.
bool SumsFit(const QMap<QString, qint64> &into, const QMap<QString, qint64> &from)
{
    // Only a place for the builtin to write to: the answer is in the overflow flag, and neither
    // map changes. A key that into lacks counts as 0.
    qint64 sum = 0;
    for (auto entry = from.cbegin(); entry != from.cend(); ++entry) {
        if (__builtin_add_overflow(into.value(entry.key()), entry.value(), &sum))
            return false;
    }
    return true;
}

// Adds what one line planned to the plan, or nothing when a sum would not fit.
bool AddPlan(COrderPlan &plan, const COrderPlan &line)
{
    if (!SumsFit(plan.takes, line.takes) || !SumsFit(plan.parts, line.parts) || !SumsFit(plan.unmet, line.unmet))
        return false;
    // The three maps were checked together above, so these additions cannot overflow, and a plan
    // is never left with only some of its maps merged.
    for (auto [into, from] : {std::pair{&plan.takes, &line.takes}, std::pair{&plan.parts, &line.parts},
                              std::pair{&plan.unmet, &line.unmet}}) {
        for (auto entry = from->cbegin(); entry != from->cend(); ++entry)
            (*into)[entry.key()] += entry.value();
    }
    return true;
}

} // namespace

QStringList CandidateStockKeys(const QString &productId, const QString &variantId, const ProductVariantQuantities &free)
{
    // A named variant is served from its own key alone, never from the plain product or another
    // variant, and the key is returned even when free has no entry for it.
    if (!variantId.isEmpty())
        return {MakeProductVariantKey(productId, variantId)};
    // The plain product sorts before its variants: its key is theirs without the separator.
    QStringList keys;
    // Keys that begin with the product's ID stand together in the sorted map, so the walk starts
    // at the first and stops at the first without that prefix. For product P1 the key of P10 has
    // the prefix too: it is passed over by the comparison of product IDs, but does not end the
    // walk.
    for (auto entry = free.lowerBound(productId); entry != free.cend(); ++entry) {
        QString product;
        QString variant;
        SplitProductVariantKey(entry.key(), product, variant);
        if (!entry.key().startsWith(productId))
            break;
        if (product == productId)
            keys.append(entry.key());
    }
    return keys;
}

// Looks in the cache first and queries only for a product it lacks. Rows are cached only when both
// queries succeeded, so a failed read is tried again at the next call.
bool COrderNeedsPlanner::StructureOf(const QString &productId, const Structure *&structure, QString &error)
{
    const auto known = m_structures.constFind(productId);
    if (known != m_structures.cend()) {
        structure = &known.value();
        return true;
    }
    // In the order of the tables' indexes by product, as ReadStructures reads them.
    const CDBQueryResult parts =
        m_db.Exec(QStringLiteral(
                      "SELECT PartID, Quantity FROM VL_ProductParts WHERE ProductID = ? ORDER BY PartID, ID"),
                  {BindText(productId)});
    const CDBQueryResult components = m_db.Exec(QStringLiteral("SELECT ComponentID, Quantity, VariantID FROM "
                                                               "VL_ProductComponents WHERE ProductID = ? ORDER BY "
                                                               "ComponentID, ID"),
                                                {BindText(productId)});
    if (!parts.Ok || !components.Ok) {
        error = parts.Ok ? components.Error : parts.Error;
        return false;
    }
    Structure read;
    for (int row = 0; row < int(parts.Rows.size()); ++row)
        read.parts.append({RowText(parts, row, 0), RowText(parts, row, 1)});
    // The query gives the quantity before the variant, while Component holds the variant before
    // the quantity, hence column 2 ahead of column 1.
    for (int row = 0; row < int(components.Rows.size()); ++row)
        read.components.append({RowText(components, row, 0), RowText(components, row, 2), RowText(components, row, 1)});
    structure = &m_structures.insert(productId, read).value();
    return true;
}

// Walks the structures breadth first: each round reads the products in wanted and collects the
// components not yet cached for the next. After false, products of the failed level stay cached
// with empty or partial structures, which StructureOf would take as complete, so planning must not
// go on with this planner.
bool COrderNeedsPlanner::ReadStructures(const QStringList &productIds, QString &error)
{
    QSet<QString> wanted;
    for (const QString &productId : productIds) {
        if (!m_structures.contains(productId))
            wanted.insert(productId);
    }
    while (!wanted.isEmpty()) {
        // Caching the whole level before its rows are read is also what ends the walk on a loop:
        // when A contains B and B contains A, A is already cached when B's row names it, and is
        // not wanted again.
        const QStringList level(wanted.cbegin(), wanted.cend());
        wanted.clear();
        // Every product of the level has a structure from here on, an empty one without rows.
        for (const QString &productId : std::as_const(level))
            m_structures.insert(productId, Structure());
        // Within a product the rows come in the same order as in StructureOf. The order matters
        // because components draw on the same free stock in turn.
        const bool read =
            ExecWithKeyList(
                m_db,
                QStringLiteral("SELECT ProductID, PartID, Quantity FROM VL_ProductParts WHERE ProductID IN (%1) "
                               "ORDER BY ProductID, PartID, ID"),
                level,
                [this](const QVariantList &row) {
                    m_structures[row.value(0).toString()].parts.append(
                        {BindText(row.value(1).toString()), BindText(row.value(2).toString())});
                    return true;
                },
                error)
            && ExecWithKeyList(
                m_db,
                QStringLiteral("SELECT ProductID, ComponentID, Quantity, VariantID FROM VL_ProductComponents WHERE "
                               "ProductID IN (%1) ORDER BY ProductID, ComponentID, ID"),
                level,
                [this, &wanted](const QVariantList &row) {
                    const QString componentId = BindText(row.value(1).toString());
                    m_structures[row.value(0).toString()].components.append(
                        {componentId, BindText(row.value(3).toString()), BindText(row.value(2).toString())});
                    // A component that several products of the level share enters the set once, so
                    // it is read once.
                    if (!m_structures.contains(componentId))
                        wanted.insert(componentId);
                    return true;
                },
                error);
        if (!read)
            return false;
    }
    return true;
}

// Covers count from free stock first and breaks only the rest down. With 10 wanted and 4 free, 4
// go to takes and 6 remain: a part at 0.25 each adds 6 x 250 = 1500 thousandths, and a component
// at 2 each is planned for 12 pieces by the same method, again from free stock first.
bool COrderNeedsPlanner::ExplodeProductNeeds(const QString &productId, const QString &variantId, qint64 count,
                                             ProductVariantQuantities &free, COrderPlan &plan, QStringList &path,
                                             QString &error)
{
    // A component whose quantity comes to 0 ends here and adds nothing to the plan.
    if (count <= 0)
        return true;
    const QString key = MakeProductVariantKey(productId, variantId);
    // A loop closes here, or the structure runs too deep: nothing covers this quantity.
    if (path.contains(productId) || path.size() > MaxDepth) {
        if (!AddCounted(plan.unmet[key], count)) {
            error = ProductOverflow;
            return false;
        }
        return true;
    }
    const QStringList candidates = CandidateStockKeys(productId, variantId, free);
    for (const QString &candidate : candidates) {
        // A key that free lacks reads as 0 and is skipped with the used-up ones, so no empty
        // entries appear in takes or free.
        const qint64 take = qMin<qint64>(count, free.value(candidate));
        if (take <= 0)
            continue;
        // Takes and free move by the same amount in one step. PlanLine relies on this to give
        // stock back, even after a failure halfway.
        plan.takes[candidate] += take;
        free[candidate] -= int(take);
        count -= take;
    }
    if (count == 0)
        return true;

    const Structure *structure = nullptr;
    if (!StructureOf(productId, structure, error))
        return false;
    // Nothing to build the product from, so what stock did not cover is unmet.
    if (structure->parts.isEmpty() && structure->components.isEmpty()) {
        if (!AddCounted(plan.unmet[key], count)) {
            error = ProductOverflow;
            return false;
        }
        return true;
    }
    for (const auto &part : structure->parts) {
        qint64 add = 0;
        if (__builtin_mul_overflow(count, ThousandthsOrZero(part.second), &add)
            || !AddCounted(plan.parts[part.first], add)) {
            error = PartOverflow;
            return false;
        }
    }
    // The product is on the path only while its components are planned, so the same component in
    // two branches is not mistaken for a loop. On failure the entry stays, and the path is of no
    // further use.
    path.append(productId);
    for (const Component &component : structure->components) {
        qint64 sub = 0;
        if (__builtin_mul_overflow(count, WholeNumberOrZero(component.quantity), &sub)) {
            error = ProductOverflow;
            return false;
        }
        if (!ExplodeProductNeeds(component.productId, component.variantId, sub, free, plan, path, error))
            return false;
    }
    path.removeLast();
    return true;
}

bool COrderNeedsPlanner::ExplodeLineNeeds(const CDBRecord_CustomerOrderLine &line, qint64 count,
                                          ProductVariantQuantities &free, COrderPlan &plan, QString &error)
{
    QStringList path;
    return ExplodeProductNeeds(line.ProductID, line.VariantID, count, free, plan, path, error);
}

bool COrderNeedsPlanner::ExplodeOrderLines(const QList<CDBRecord_CustomerOrderLine> &lines,
                                           ProductVariantQuantities &free, COrderPlan &plan, QString &error)
{
    return PlanOrderLines(lines, free, plan, error) == LinePlan::Planned;
}

LinePlan COrderNeedsPlanner::PlanLine(const CDBRecord_CustomerOrderLine &line, qint64 count,
                                      ProductVariantQuantities &free, COrderPlan &plan, QString &error)
{
    // The line is planned apart from plan, so a failure halfway leaves the quantities of earlier
    // lines untouched.
    COrderPlan own;
    const bool planned = ExplodeLineNeeds(line, count, free, own, error);
    // After a database error free stays lowered by what the line took; only the overflow cases
    // below restore it.
    if (!planned && error != PartOverflow && error != ProductOverflow)
        return LinePlan::Failed;
    if (planned && AddPlan(plan, own))
        return LinePlan::Planned;
    // What the line took of the finished stock goes back: the plan holds nothing of it.
    for (auto take = own.takes.cbegin(); take != own.takes.cend(); ++take)
        free[take.key()] += int(take.value());
    // The variant is left out because structures are kept by product. This also replaces the
    // overflow marker, or fills the error when the line fitted alone but not together with the
    // plan.
    error = BillTooLargeText(ProductVariantName(m_db, line.ProductID, QString()));
    return LinePlan::TooLarge;
}

// With 8 free and two lines of 5 pieces of the same product, the first line takes 5, the second
// takes 3, and its other 2 are broken down. When a line stops the run, plan and free keep what the
// earlier lines took.
LinePlan COrderNeedsPlanner::PlanOrderLines(const QList<CDBRecord_CustomerOrderLine> &lines,
                                            ProductVariantQuantities &free, COrderPlan &plan, QString &error)
{
    plan.Clear();
    for (const CDBRecord_CustomerOrderLine &line : lines) {
        const LinePlan planned = PlanLine(line, line.Outstanding(), free, plan, error);
        if (planned != LinePlan::Planned)
            return planned;
    }
    return LinePlan::Planned;
}

void SortTextsCaseBlind(QStringList &texts)
{
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) {
        const int blind = QString::compare(a, b, Qt::CaseInsensitive);
        return blind != 0 ? blind < 0 : a < b;
    });
}

void PartNameAndUnit(IDatabaseConnection &db, const QString &partId, QString &name, QString &unit)
{
    CDBRecord_Part part;
    QString error;
    if (CDBAccess_Parts::Get(db, partId, part, error) != DBResult::Done)
        return;
    name = part.Name;
    unit = part.Unit;
}

QString ProductVariantName(IDatabaseConnection &db, const QString &productId, const QString &variantId)
{
    CDBRecord_Product product;
    QString error;
    QString name = productId;
    if (CDBAccess_Products::Get(db, productId, product, error) == DBResult::Done && !product.Name.isEmpty())
        name = product.Name;
    const QString attributes =
        variantId.isEmpty() ? QString() : CDBAccess_ProductVariants::GetAttributes(db, variantId);
    return attributes.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, attributes);
}

// A shortage is not a failure: the result is still true, and the caller must look at shortages.
// The lots of a short part are listed too.
bool CheckPartLots(IDatabaseConnection &db, const PartNeeds &needs, LotsByPart &lots, QStringList &shortages,
                   QString &error)
{
    lots.clear();
    shortages.clear();
    for (auto need = needs.cbegin(); need != needs.cend(); ++need) {
        QList<CDBRecord_PartInventory> partLots;
        if (!CDBAccess_PartInventory::ListByPartOldestFirst(db, need.key(), partLots, error))
            return false;
        lots.insert(need.key(), partLots);
        qint64 free = 0;
        for (const CDBRecord_PartInventory &lot : std::as_const(partLots))
            free += ThousandthsOrZero(lot.FreeQuantity());
        if (free >= need.value())
            continue;
        // The ID stands in as the name when the part cannot be read.
        QString name = need.key();
        QString unit;
        PartNameAndUnit(db, need.key(), name, unit);
        shortages.append(QStringLiteral("%1 (needs %2, %3 free)")
                             .arg(name, FormatFixedDecimal(need.value(), 3), FormatFixedDecimal(free, 3)));
    }
    SortTextsCaseBlind(shortages);
    return true;
}

// freeBefore must be a copy made before planning, since the planner lowers its map. With 3 free
// and 10 wanted of a product that has no structure, the plan holds 3 taken and 7 unmet, and the
// text says it needs 10 with 3 free. What other lines took from the same keys counts as needed
// too.
QStringList UnmetProductTexts(IDatabaseConnection &db, const COrderPlan &plan,
                              const ProductVariantQuantities &freeBefore)
{
    QStringList texts;
    for (auto unmet = plan.unmet.cbegin(); unmet != plan.unmet.cend(); ++unmet) {
        QString productId;
        QString variantId;
        SplitProductVariantKey(unmet.key(), productId, variantId);
        qint64 needed = unmet.value();
        qint64 free = 0;
        for (const QString &key : CandidateStockKeys(productId, variantId, freeBefore)) {
            needed += plan.takes.value(key);
            free += freeBefore.value(key);
        }
        texts.append(
            QStringLiteral("%1 (needs %2, %3 free)")
                .arg(ProductVariantName(db, productId, variantId), QString::number(needed), QString::number(free)));
    }
    return texts;
}
