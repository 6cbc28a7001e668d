#include "server/sales/reorderlist.h"

#include "server/catalogue/mainsupplier.h"
#include "server/catalogue/partsupplier.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/partialindexes.h"
#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"
#include "server/production/assembly.h"
#include "server/sales/onorder.h"
#include "server/sales/purchaseorder.h"
#include "server/stock/lotfields.h"
#include "shared/jsontext.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr qint64 ReorderLargest = std::numeric_limits<qint64>::max();
constexpr qint64 ReorderSmallest = std::numeric_limits<qint64>::min();
constexpr int OrderNameLength = 200;
constexpr int FewestPageParts = 125;
constexpr int MostPageParts = 16384;
constexpr int PlannedPage = CPlannedOutputsPages::APage;

qint64 Saturated(__int128 value)
{
    return value > ReorderLargest ? ReorderLargest : value < ReorderSmallest ? ReorderSmallest : qint64(value);
}

QString ReorderQuantity(qint64 thousandths)
{
    return FormatFixedDecimal(thousandths, 3);
}

QString ReorderDisplayName(const ReorderListRow &row)
{
    return NameOrId(row.partName, row.partId);
}

// NULL or a non-zero whole number: whole units; a stored 0 lets a part be split.
bool WholeUnits(const QVariant &value)
{
    if (value.isNull())
        return true;
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok, 10);
    return !ok || number != 0;
}

// One part of the list as read: its figures in thousandths, its texts as the answer shows
// them. The answer's texts of the figures are made only when a row is written.
struct ListPart
{
    QString partId;
    QString partName;
    QString partNumber;
    QString unit;
    QString supplierId;
    QString supplierName;
    QString lastCost;
    QString packQuantity;
    qint64 level = 0;
    qint64 inStock = 0;
    qint64 onOrder = 0;
    qint64 beingMade = 0;
    qint64 drafted = 0;
    bool wholeUnits = true;

    qint64 Below() const { return qMax<qint64>(Saturated(__int128(level) - inStock), 0); }
    // Below less on order and being made, not below 0.
    qint64 ToOrder() const { return qMax<qint64>(Saturated(__int128(Below()) - onOrder - beingMade), 0); }
};

} // namespace

// Texts and numbers only: a list of them grows by moving its bytes.
Q_DECLARE_TYPEINFO(ListPart, Q_RELOCATABLE_TYPE);

namespace {

// What the purchase-order lines and planned assemblies hold of each part: small tables,
// each read once whole.
struct LineReads
{
    QHash<QString, qint64> drafted;
    QHash<QString, QString> lastCosts;
    QHash<QString, qint64> onOrder;
    QHash<QString, qint64> beingMade;
};

// The parts with a level whose IDs are in a page's range (as PageOfParts), as the condition of
// a WHERE on VL_Parts P itself: its index of them, which holds every column the list reads of a
// part, is read alone.
QString PageOfLevelledParts(bool first)
{
    return QLatin1String(LevelledPartsCondition)
           + (first ? QStringLiteral(" AND P.PartID >= ? AND P.PartID <= ?")
                    : QStringLiteral(" AND P.PartID > ? AND P.PartID <= ?"));
}

// The condition that column names one of the parts with a level whose IDs are in a page's
// range (from after, or from the lowest when first, to last, in the database's order of IDs);
// it takes after and last as its values.
QString PageOfParts(const QString &column, bool first)
{
    // The parts' own condition, word for word, so that their index of it is read.
    return column + QStringLiteral(" IN (SELECT P.PartID FROM VL_Parts P WHERE ")
           + QLatin1String(LevelledPartsCondition)
           + (first ? QStringLiteral(" AND P.PartID >= ? AND P.PartID <= ?)")
                    : QStringLiteral(" AND P.PartID > ? AND P.PartID <= ?)"));
}

// The parts a read takes: those with a level whose IDs are in a page's range (from after, or
// from the lowest when first, to last, in the database's order of IDs), or those of a list of
// IDs (the parts a draft names: none else is read).
struct PartsRead
{
    bool first = true;
    QString after;
    QString last;
    const QStringList *ids = nullptr;

    // Runs sql, its WHERE completed by the condition that column names one of the parts (own:
    // column is the parts' own key, P.PartID of VL_Parts P, and only those with a level count).
    bool Each(IDatabaseConnection &db, const QString &sql, const QString &column, bool own,
              const std::function<bool(const QVariantList &row)> &visit, QString &error,
              const QString &order = QString()) const
    {
        if (ids) {
            const QString condition = own ? QLatin1String(LevelledPartsCondition) + QStringLiteral(" AND ") : QString();
            return ExecWithKeyList(db, sql + condition + column + QStringLiteral(" IN (%1)") + order, *ids, visit,
                                   error);
        }
        return db.ExecEach(sql + (own ? PageOfLevelledParts(first) : PageOfParts(column, first)) + order,
                           {BindText(after), BindText(last)}, visit, error);
    }
};

// What the purchase-order lines hold of the parts read, in one statement: the newest priced
// line of each part (oldest first, so that the newest is the one that stays), what open orders
// draft and what orders placed with suppliers still bring (as OnOrderPartQuantities counts it).
bool ReadLines(IDatabaseConnection &db, const PartsRead &which, LineReads &reads, QString &error)
{
    reads.lastCosts.clear();
    reads.drafted.clear();
    reads.onOrder.clear();
    return which.Each(
        db,
        QStringLiteral("SELECT l.PartID, l.UnitCost, l.Quantity, l.Received, l.ProductID, o.Status FROM "
                       "VL_PurchaseOrderLines l LEFT JOIN VL_PurchaseOrders o ON o.ID = l.OrderID WHERE "),
        QStringLiteral("l.PartID"), false,
        [&reads](const QVariantList &row) {
            const QString partId = BindText(row.value(0).toString());
            const QVariant &unitCost = row.value(1);
            if (!unitCost.isNull() && !unitCost.toString().isEmpty())
                reads.lastCosts.insert(partId, unitCost.toString());
            const QString status = row.value(5).toString();
            const QString quantity = row.value(2).toString();
            if (status == PurchaseOrderStatus::Open) {
                qint64 &sum = reads.drafted[partId];
                sum = Saturated(__int128(sum) + ThousandthsOrZero(quantity));
            } else if (status == PurchaseOrderStatus::Ordered && row.value(4).toString().isEmpty()) {
                AddOnOrderLine(reads.onOrder, partId, quantity, BindText(row.value(3).toString()));
            }
            return true;
        },
        error, QStringLiteral(" ORDER BY l.DateAdded, l.ID"));
}

// The unit cost the list proposes: the newest priced purchase line's, else the average cost,
// else the main supplier's pack price per unit; a text that is no unit cost gives none.
QString LastCost(const LineReads &reads, const QString &partId, const QString &averageCost, const QString &packUnitCost)
{
    const auto line = reads.lastCosts.constFind(partId);
    QString cost = (line != reads.lastCosts.cend() ? line.value() : averageCost).trimmed();
    if (cost.isEmpty())
        cost = packUnitCost.trimmed();
    QString refusal;
    return !cost.isEmpty() && !CheckUnitCostText(cost, refusal) ? QString() : cost;
}

// Columns: 0 PartID, 1 Name, 2 PartNumber, 3 Unit, 4 ReorderLevel, 5 WholeUnits, 6 SupplierID,
// 7 AverageCost, 8 the supplier's ID when it exists, 9 its name, 10-11 the part's pack quantity
// and price, 12-13 those of its main supplier's line.
bool PartOfRow(const QVariantList &row, const LineReads &reads, ListPart &part, CPackCost &pack)
{
    qint64 level = 0;
    if (!ParseFixedDecimal(row.value(4).toString().trimmed(), 3, level) || level <= 0)
        return false;
    part.partId = BindText(row.value(0).toString());
    part.partName = BindText(row.value(1).toString());
    part.partNumber = BindText(row.value(2).toString());
    part.unit = BindText(row.value(3).toString());
    part.level = level;
    part.wholeUnits = WholeUnits(row.value(5));
    const QString supplierId = row.value(6).toString();
    if (!supplierId.isEmpty() && !row.value(8).isNull()) {
        part.supplierId = supplierId;
        part.supplierName = BindText(row.value(9).toString());
    }
    pack = EffectivePackCost(row.value(12).toString(), row.value(13).toString(), row.value(10).toString(),
                             row.value(11).toString());
    part.lastCost = LastCost(reads, part.partId, row.value(7).toString(), pack.PackUnitCost);
    qint64 packQuantity = 0;
    if (ParseFixedDecimal(pack.PackQuantity.trimmed(), 3, packQuantity) && packQuantity > 0)
        part.packQuantity = pack.PackQuantity.trimmed();
    part.onOrder = reads.onOrder.value(part.partId);
    part.beingMade = reads.beingMade.value(part.partId);
    part.drafted = reads.drafted.value(part.partId);
    return true;
}

// One of the lines of a part's main supplier (several may name the same supplier), by its pack
// quantity and price. As the pack costs of all parts read the lines (SQLite gives them in the
// order of its index of them, by those texts), a later line that says a pack stands: the last
// such line in that order, else the first line. Chosen here whatever order the rows come in, so
// that the answer depends on no plan (PostgreSQL's changed with the size of a page).
struct SupplierLineChoice
{
    QVariant packQuantity;
    QVariant packPrice;
    bool saysPack = false;

    // In SQLite's order of the texts: NULL first, then by their bytes.
    static int Compare(const QVariant &a, const QVariant &b)
    {
        if (a.isNull() || b.isNull())
            return int(!a.isNull()) - int(!b.isNull());
        const QByteArray x = a.toString().toUtf8(), y = b.toString().toUtf8();
        return x < y ? -1 : y < x ? 1 : 0;
    }
    bool Before(const SupplierLineChoice &other) const
    {
        const int byQuantity = Compare(packQuantity, other.packQuantity);
        return byQuantity != 0 ? byQuantity < 0 : Compare(packPrice, other.packPrice) < 0;
    }
    // Whether this line stands rather than the one chosen so far.
    bool StandsOver(const SupplierLineChoice &chosen) const
    {
        if (saysPack)
            return !chosen.saysPack || chosen.Before(*this);
        return !chosen.saysPack && Before(chosen);
    }
};

// The parts with a level that which takes, with what the purchase-order lines hold of them, each
// with its main supplier and that supplier's line joined, then their lots' quantities: no other
// part, lot or line is read. at finds a part read before by its ID.
bool ReadParts(IDatabaseConnection &db, LineReads &reads, const PartsRead &which, QList<ListPart> &parts,
               QHash<QString, qsizetype> &at, QString &error)
{
    if (!ReadLines(db, which, reads, error))
        return false;
    QHash<qsizetype, SupplierLineChoice> lines; // of the page's parts, by their place in parts
    const bool read = which.Each(
        db,
        QStringLiteral("SELECT P.PartID, P.Name, P.PartNumber, P.Unit, P.ReorderLevel, P.WholeUnits, P.SupplierID, "
                       "P.AverageCost, S.ID, S.Name, P.PackQuantity, P.PackPrice, L.PackQuantity, L.PackPrice FROM "
                       "VL_Parts P LEFT JOIN VL_Suppliers S ON S.ID = P.SupplierID LEFT JOIN VL_PartSuppliers L ON "
                       "L.PartID = P.PartID AND L.SupplierID = P.SupplierID AND P.SupplierID <> '' WHERE "),
        QStringLiteral("P.PartID"), true,
        [&](const QVariantList &row) {
            ListPart part;
            CPackCost pack;
            if (!PartOfRow(row, reads, part, pack))
                return true;
            const SupplierLineChoice line{row.value(12), row.value(13),
                                          !pack.PackQuantity.isEmpty() || !pack.PackUnitCost.isEmpty()};
            const auto known = at.constFind(part.partId);
            if (known == at.cend()) {
                at.insert(part.partId, parts.size());
                lines.insert(parts.size(), line);
                parts.append(std::move(part));
            } else if (line.StandsOver(lines.value(known.value()))) {
                lines.insert(known.value(), line);
                parts[known.value()] = std::move(part);
            }
            return true;
        },
        error);
    return read
           && which.Each(
               db,
               // The lots looked up by the parts (not every lot scanned for its part).
               QStringLiteral("SELECT I.PartID, I.Quantity FROM VL_PartInventory I WHERE "), QStringLiteral("I.PartID"),
               false,
               [&](const QVariantList &row) {
                   const auto part = at.constFind(row.value(0).toString());
                   if (part != at.cend()) {
                       qint64 &sum = parts[part.value()].inStock;
                       sum = Saturated(__int128(sum) + ThousandthsOrZero(row.value(1).toString()));
                   }
                   return true;
               },
               error);
}

// The IDs of the next count parts with a level after after (from the lowest when first), in
// the database's order of IDs; none after the last.
bool NextLevelledIds(IDatabaseConnection &db, bool first, const QString &after, int count, QStringList &ids,
                     QString &error)
{
    ids.clear();
    return db.ExecEach(
        db.LimitQuery(QStringLiteral("SELECT P.PartID FROM VL_Parts P WHERE ") + QLatin1String(LevelledPartsCondition)
                          + (first ? QStringLiteral(" AND P.PartID >= ? ORDER BY P.PartID")
                                   : QStringLiteral(" AND P.PartID > ? ORDER BY P.PartID")),
                      count),
        {BindText(after)},
        [&ids](const QVariantList &row) {
            ids.append(row.value(0).toString());
            return true;
        },
        error);
}

// Below the level first; then by name, case-blind, and by ID where names are equal.
bool ListOrder(const ListPart &a, const ListPart &b)
{
    const bool aBelow = a.Below() > 0;
    if (aBelow != (b.Below() > 0))
        return aBelow;
    const int byName =
        QString::compare(NameOrId(a.partName, a.partId), NameOrId(b.partName, b.partId), Qt::CaseInsensitive);
    return byName != 0 ? byName < 0 : a.partId < b.partId;
}

ReorderListRow RowOf(const ListPart &part)
{
    ReorderListRow row;
    row.partId = part.partId;
    row.partName = part.partName;
    row.partNumber = part.partNumber;
    row.unit = part.unit;
    row.level = ReorderQuantity(part.level);
    const qint64 below = part.Below();
    row.inStock = ReorderQuantity(part.inStock);
    row.below = ReorderQuantity(below);
    row.onOrder = ReorderQuantity(part.onOrder);
    row.beingMade = ReorderQuantity(part.beingMade);
    row.toOrder = ReorderQuantity(part.ToOrder());
    row.drafted = ReorderQuantity(part.drafted);
    row.supplierId = part.supplierId;
    row.supplierName = part.supplierName;
    row.lastCost = part.lastCost;
    row.packQuantity = part.packQuantity;
    row.wholeUnits = part.wholeUnits;
    return row;
}

// q rounded up to the next multiple of step (above 0).
qint64 RoundUp(qint64 q, qint64 step)
{
    const qint64 rest = q % step;
    return rest == 0 ? q : Saturated(__int128(q) - rest + step);
}

struct DraftLine
{
    const ReorderListRow *row = nullptr;
    QString quantity;
};

struct SupplierGroup
{
    QString supplierId;
    QList<DraftLine> lines;
};

// The groups of what is to order, suppliers in the order they first appear.
QList<SupplierGroup> GroupBySupplier(const QList<ReorderListRow> &rows, const QSet<QString> &partIds,
                                     ReorderDraftOutcome &outcome)
{
    QList<SupplierGroup> groups;
    QHash<QString, int> groupOf;
    for (const ReorderListRow &row : rows) {
        if (!partIds.isEmpty() && !partIds.contains(row.partId))
            continue;
        qint64 q = ThousandthsOrZero(row.toOrder);
        if (q <= 0)
            continue;
        q -= ThousandthsOrZero(row.drafted);
        if (q <= 0) {
            outcome.alreadyDrafted.append(ReorderDisplayName(row));
            continue;
        }
        if (row.supplierId.isEmpty()) {
            outcome.noSupplier.append(ReorderDisplayName(row));
            continue;
        }
        if (row.wholeUnits)
            q = RoundUp(q, 1000);
        const qint64 pack = ThousandthsOrZero(row.packQuantity);
        if (pack > 0)
            q = RoundUp(q, pack);
        if (!groupOf.contains(row.supplierId)) {
            groupOf.insert(row.supplierId, int(groups.size()));
            groups.append({row.supplierId, {}});
        }
        groups[groupOf.value(row.supplierId)].lines.append({&row, ReorderQuantity(q)});
    }
    return groups;
}

QDate RunDate(const QString &time)
{
    const QDate date = QDateTime::fromString(time, Qt::ISODate).date();
    return date.isValid() ? date : QDate::currentDate();
}

// The IDs of count new orders of the date, "RO-<date>-<n>" with n from 1 up, passing those taken
// (as many statements as rounds of count candidates: one, unless that day's drafts ran before).
bool FreeOrderIds(IDatabaseConnection &db, const QDate &date, qsizetype count, QStringList &ids, QString &error)
{
    const QString prefix = QStringLiteral("RO-%1-").arg(date.toString(QStringLiteral("yyyyMMdd")));
    int n = 0;
    while (ids.size() < count) {
        QStringList candidates;
        for (qsizetype i = ids.size(); i < count; ++i)
            candidates.append(prefix + QString::number(++n));
        QSet<QString> taken;
        if (!ExecWithKeyList(
                db, QStringLiteral("SELECT ID FROM VL_PurchaseOrders WHERE ID IN (%1)"), candidates,
                [&taken](const QVariantList &row) {
                    taken.insert(BindText(row.value(0).toString()));
                    return true;
                },
                error))
            return false;
        for (const QString &id : std::as_const(candidates)) {
            if (!taken.contains(id))
                ids.append(id);
        }
    }
    return true;
}

// Writes one order per supplier's group with its lines, in the groups' order: the free IDs read
// first, then the orders in one statement and all their lines in one (a draft of every part
// writes thousands of lines to hundreds of suppliers: each order was two look-ups of its ID, an
// insert and a statement of its lines).
int WriteOrders(IDatabaseConnection &db, const QList<SupplierGroup> &groups, const QDate &date, const QString &time,
                ReorderDraftOutcome &outcome, QString &error)
{
    QStringList ids;
    if (!FreeOrderIds(db, date, groups.size(), ids, error))
        return ReorderDraftResult::Failed;
    const QString named = ids.size() == 1 ? ids.first() : QStringLiteral("%1 to %2").arg(ids.first(), ids.last());
    QList<CDBRecord_PurchaseOrder> orders;
    QList<CDBRecord_PurchaseOrderLine> lines;
    QList<ReorderDraftOrder> made;
    orders.reserve(groups.size());
    for (qsizetype at = 0; at < groups.size(); ++at) {
        const SupplierGroup &group = groups.at(at);
        const QString supplierName = NameOrId(group.lines.first().row->supplierName, group.supplierId);
        CDBRecord_PurchaseOrder order;
        order.ID = ids.at(at);
        order.Name =
            QStringLiteral("Reorder %1: %2").arg(date.toString(Qt::ISODate), supplierName).left(OrderNameLength);
        order.SupplierID = group.supplierId;
        order.Notes = QStringLiteral("Made from the reorder list.");
        order.DateAdded = time;
        made.append({order.ID, order.Name, group.supplierId, supplierName, {}});
        for (const DraftLine &draft : group.lines) {
            CDBRecord_PurchaseOrderLine line;
            line.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
            line.OwnerTable = PurchaseOrdersTableKey;
            line.OwnerID = order.ID;
            line.PartID = draft.row->partId;
            line.Quantity = draft.quantity;
            line.UnitCost = draft.row->lastCost;
            line.DateAdded = time;
            lines.append(line);
            made.last().parts.append(ReorderDisplayName(*draft.row));
        }
        orders.append(order);
    }
    QString failure;
    if (CDBAccess_PurchaseOrders::InsertNew(db, orders, failure) != DBResult::Done) {
        error = QStringLiteral("storing purchase order %1: %2").arg(named, failure);
        return ReorderDraftResult::Failed;
    }
    if (CDBAccess_PurchaseOrderLines::InsertNew(db, lines, failure) != DBResult::Done) {
        error = QStringLiteral("storing the lines of purchase order %1: %2").arg(named, failure);
        return ReorderDraftResult::Failed;
    }
    outcome.orders.append(made);
    return ReorderDraftResult::Made;
}

} // namespace

const CDBFieldTable<ReorderDraftBody> &ReorderDraftBodyFields()
{
    static const CDBFieldTable<ReorderDraftBody> table({
        BodyTexts(QStringLiteral("parts"), &ReorderDraftBody::Parts).Loosely(),
    });
    return table;
}

bool SumQuantitiesByPart(IDatabaseConnection &db, const QString &sql, const QVariantList &values,
                         QHash<QString, qint64> &sums, QString &error)
{
    return db.ExecEach(
        sql, values,
        [&sums](const QVariantList &row) {
            qint64 &sum = sums[BindText(row.value(0).toString())];
            sum = Saturated(__int128(sum) + ThousandthsOrZero(row.value(1).toString()));
            return true;
        },
        error);
}

struct ReorderListState
{
    enum class Stage { Planned, Parts, SortRuns, Merge, Write, Done };

    explicit ReorderListState(IDatabaseConnection &db) : db(db) { }

    // One page of reads, run of the sort, merge of two runs or batch of rows; false with the
    // failing read's error text. A page is sized by the time its reads took against ms.
    bool Unit(int ms, QString &error)
    {
        switch (stage) {
        case Stage::Planned: {
            // What planned assemblies make comes of their templates, not of a part's rows; read a
            // page of assemblies a unit (all at once, cold at a million parts, took 0.3-0.4 s).
            if (!planned.Next(db, PlannedPage, error))
                return false;
            if (planned.Done()) {
                reads.beingMade = std::move(planned.Outputs());
                planned = CPlannedOutputsPages();
                stage = Stage::Parts;
            }
            return true;
        }
        case Stage::Parts:
            return ReadPage(ms, error);
        case Stage::SortRuns:
            SortRun();
            return true;
        case Stage::Merge:
            MergeRuns();
            return true;
        case Stage::Write:
            WriteRows();
            return true;
        case Stage::Done:
            return true;
        }
        return true;
    }

    // The next page of parts by ID; the sort follows the last. Each page's six statements cost
    // the same however many parts it holds (a round trip each on PostgreSQL): a page grows
    // while its reads take less than half the step's time.
    bool ReadPage(int ms, QString &error)
    {
        QElapsedTimer clock;
        clock.start();
        const int asked = pages.Size();
        QStringList ids;
        if (!NextLevelledIds(db, firstPage, after, asked, ids, error))
            return false;
        if (!ids.isEmpty() && !ReadParts(db, reads, PartsRead{firstPage, after, ids.constLast()}, parts, at, error))
            return false;
        pages.Took(clock.elapsed(), ms);
        firstPage = false;
        if (!ids.isEmpty())
            after = ids.constLast();
        if (ids.size() < asked) {
            at = QHash<QString, qsizetype>();
            reads = LineReads();
            order.reserve(parts.size());
            for (ListPart &part : parts)
                order.push_back(&part);
            stage = Stage::SortRuns;
        }
        return true;
    }

    // The list is sorted a run at a time, then the runs are merged two at a time, wider each
    // round: no step compares more than about two runs' worth.
    static bool Less(const ListPart *a, const ListPart *b) { return ListOrder(*a, *b); }

    void SortRun()
    {
        const size_t end = qMin(order.size(), sortAt + size_t(runParts));
        std::sort(order.begin() + qsizetype(sortAt), order.begin() + qsizetype(end), Less);
        sortAt = end;
        if (sortAt >= order.size()) {
            sortAt = 0;
            width = size_t(runParts);
            stage = width >= order.size() ? Stage::Write : Stage::Merge;
        }
    }

    void MergeRuns()
    {
        const size_t n = order.size();
        const size_t middle = qMin(n, sortAt + width);
        const size_t end = qMin(n, sortAt + 2 * width);
        if (middle < end)
            std::inplace_merge(order.begin() + qsizetype(sortAt), order.begin() + qsizetype(middle),
                               order.begin() + qsizetype(end), Less);
        sortAt = end;
        if (sortAt >= n) {
            sortAt = 0;
            width *= 2;
            if (width >= n)
                stage = Stage::Write;
        }
    }

    void WriteRows()
    {
        if (sortAt == 0) {
            below = std::count_if(parts.cbegin(), parts.cend(), [](const ListPart &part) { return part.Below() > 0; });
            json.reserve(400 * (parts.size() + 1));
            json.beginObject();
            json.key(QLatin1StringView("below"));
            json.integer(below);
            json.key(QLatin1StringView("parts"));
            json.beginArray();
        }
        constexpr size_t rowsPerUnit = 256;
        const size_t end = qMin(order.size(), sortAt + rowsPerUnit);
        for (; sortAt < end; ++sortAt) {
            ListPart *part = order[sortAt];
            WriteReorderListRow(json, RowOf(*part));
            *part = ListPart(); // written: its texts are no longer needed
        }
        if (sortAt < order.size())
            return;
        json.endArray();
        json.key(QLatin1StringView("summary"));
        json.string(ReorderListSummary(parts.size(), below));
        json.endObject();
        body = json.take();
        parts = QList<ListPart>();
        order = std::vector<ListPart *>();
        stage = Stage::Done;
    }

    IDatabaseConnection &db;
    Stage stage = Stage::Planned;
    // Parts a page reads: 125 at least, as many as the page's reads take half a step for.
    CGrowingBatch pages{FewestPageParts, MostPageParts, FewestPageParts};
    CPlannedOutputsPages planned;
    int runParts = 8192;
    LineReads reads;
    QList<ListPart> parts;
    QHash<QString, qsizetype> at;
    bool firstPage = true;
    QString after;
    std::vector<ListPart *> order;
    size_t sortAt = 0; // where the sort, the merge or the writing has come to
    size_t taken = 0;  // rows taken a step at a time
    size_t width = 0;  // of the runs the merge joins
    qint64 below = 0;
    CJsonText json;
    QByteArray body;
};

template class CBodyWriter<ReorderListState>;

CReorderListWriter::CReorderListWriter(IDatabaseConnection &db)
    : CBodyWriter(std::make_unique<ReorderListState>(db)) { }

void CReorderListWriter::SetSizes(int pageParts, int runParts)
{
    state->pages = CGrowingBatch(pageParts, pageParts, pageParts);
    state->runParts = qMax(1, runParts);
}

bool CReorderListWriter::ReadAndSort(QList<ReorderListRow> &rows, QString &error)
{
    rows.clear();
    if (!StepRows(std::numeric_limits<int>::max(), error))
        return false;
    rows = TakeRows();
    return true;
}

bool CReorderListWriter::StepRows(int ms, QString &error)
{
    return RunUnitsFor(
        ms, [this, ms, &error] { return state->Unit(ms, error); }, [this] { return RowsDone(); });
}

bool CReorderListWriter::RowsDone() const
{
    return state->stage == ReorderListState::Stage::Write;
}

QList<ReorderListRow> CReorderListWriter::TakeRows(bool toOrderOnly)
{
    QList<ReorderListRow> rows;
    if (!toOrderOnly)
        rows.reserve(qsizetype(state->order.size()));
    for (ListPart *part : state->order) {
        if (!toOrderOnly || part->ToOrder() > 0)
            rows.append(RowOf(*part));
        *part = ListPart();
    }
    return rows;
}

bool CReorderListWriter::TakeRowsFor(int ms, QList<ReorderListRow> &rows, bool toOrderOnly)
{
    constexpr size_t rowsPerUnit = 1024;
    std::vector<ListPart *> &order = state->order;
    RunUnitsFor(
        ms,
        [&] {
            const size_t end = qMin(order.size(), state->taken + rowsPerUnit);
            for (; state->taken < end; ++state->taken) {
                ListPart *part = order[state->taken];
                if (!toOrderOnly || part->ToOrder() > 0)
                    rows.append(RowOf(*part));
                *part = ListPart();
            }
            return true;
        },
        [&] { return state->taken >= order.size(); });
    if (state->taken < order.size())
        return false;
    state->parts = QList<ListPart>();
    order = std::vector<ListPart *>();
    state->taken = 0;
    return true;
}

bool BuildReorderList(IDatabaseConnection &db, QList<ReorderListRow> &rows, QString &error)
{
    CReorderListWriter list(db);
    return list.ReadAndSort(rows, error);
}

bool BuildReorderListOf(IDatabaseConnection &db, const QStringList &partIds, QList<ReorderListRow> &rows,
                        QString &error)
{
    rows.clear();
    LineReads reads;
    QList<ListPart> parts;
    QHash<QString, qsizetype> at;
    // What planned assemblies make of the parts named alone: of all of them, it is a read of every
    // planned assembly (cold at a million parts, most of a named draft's time).
    if (!CDBAccess_Assemblies::PlannedOutputsOf(db, partIds, reads.beingMade, error)
        || !ReadParts(db, reads, PartsRead{true, QString(), QString(), &partIds}, parts, at, error))
        return false;
    std::sort(parts.begin(), parts.end(), ListOrder);
    rows.reserve(parts.size());
    for (const ListPart &part : std::as_const(parts))
        rows.append(RowOf(part));
    return true;
}

bool WriteReorderList(IDatabaseConnection &db, QByteArray &body, QString &error)
{
    CReorderListWriter list(db);
    while (!list.Done()) {
        if (!list.Step(std::numeric_limits<int>::max(), error))
            return false;
    }
    body = list.TakeBody();
    return true;
}

const QStringList &ReorderListTables()
{
    static const QStringList tables = {
        QStringLiteral("VL_Parts"),
        QStringLiteral("VL_PartInventory"),
        QStringLiteral("VL_Suppliers"),
        QStringLiteral("VL_PartSuppliers"),
        QStringLiteral("VL_PurchaseOrders"),
        QStringLiteral("VL_PurchaseOrderLines"),
        QStringLiteral("VL_Assemblies"),
        QStringLiteral("VL_AssemblyTemplates"),
        QStringLiteral("VL_AssemblyTemplateOutputs"),
    };
    return tables;
}

bool IsBelowReorderLevel(const ReorderListRow &row)
{
    return row.below != QLatin1String("0");
}

QString ReorderListSummary(const QList<ReorderListRow> &rows)
{
    return ReorderListSummary(rows.size(), std::count_if(rows.cbegin(), rows.cend(), IsBelowReorderLevel));
}

QString ReorderListSummary(qint64 n, qint64 k)
{
    if (n == 0)
        return QStringLiteral("No part has a reorder level.");
    const QString parts =
        n == 1 ? QStringLiteral("1 part has a reorder level") : QStringLiteral("%1 parts have a reorder level").arg(n);
    QString state;
    if (k == 0)
        state = n == 1 ? QStringLiteral("there is enough of it") : QStringLiteral("there is enough of all of them");
    else if (k == 1)
        state = n == 1 ? QStringLiteral("it is below it") : QStringLiteral("1 is below it");
    else
        state = QStringLiteral("%1 are below it").arg(k);
    return QStringLiteral("%1; %2.").arg(parts, state);
}

QJsonObject ReorderListRowToJson(const ReorderListRow &row)
{
    return QJsonObject{
        {QStringLiteral("partId"), row.partId},
        {QStringLiteral("partName"), row.partName},
        {QStringLiteral("partNumber"), row.partNumber},
        {QStringLiteral("unit"), row.unit},
        {QStringLiteral("level"), row.level},
        {QStringLiteral("inStock"), row.inStock},
        {QStringLiteral("below"), row.below},
        {QStringLiteral("onOrder"), row.onOrder},
        {QStringLiteral("beingMade"), row.beingMade},
        {QStringLiteral("toOrder"), row.toOrder},
        {QStringLiteral("drafted"), row.drafted},
        {QStringLiteral("supplierId"), row.supplierId},
        {QStringLiteral("supplierName"), row.supplierName},
        {QStringLiteral("lastCost"), row.lastCost},
        {QStringLiteral("packQuantity"), row.packQuantity},
    };
}

void WriteReorderListRow(CJsonText &json, const ReorderListRow &row)
{
    // The keys in sorted order, as a QJsonObject writes them.
    const std::pair<const char *, const QString *> fields[] = {
        {"beingMade", &row.beingMade},
        {"below", &row.below},
        {"drafted", &row.drafted},
        {"inStock", &row.inStock},
        {"lastCost", &row.lastCost},
        {"level", &row.level},
        {"onOrder", &row.onOrder},
        {"packQuantity", &row.packQuantity},
        {"partId", &row.partId},
        {"partName", &row.partName},
        {"partNumber", &row.partNumber},
        {"supplierId", &row.supplierId},
        {"supplierName", &row.supplierName},
        {"toOrder", &row.toOrder},
        {"unit", &row.unit},
    };
    json.beginObject();
    for (const auto &[key, value] : fields)
        json.stringField(key, *value);
    json.endObject();
}

int DraftPurchaseOrdersFromReorderList(IDatabaseConnection &db, const QStringList &partIds, const QString &time,
                                       ReorderDraftOutcome &outcome, QString &error)
{
    outcome = ReorderDraftOutcome();
    QList<ReorderListRow> rows;
    // Parts named: theirs alone, in the list's order, are the rows of the list that a draft
    // takes (a few parts' reads, not the whole catalogue's).
    if (!(partIds.isEmpty() ? BuildReorderList(db, rows, error) : BuildReorderListOf(db, partIds, rows, error)))
        return ReorderDraftResult::Failed;
    return DraftPurchaseOrdersFromRows(db, rows, partIds, time, outcome, error);
}

int DraftPurchaseOrdersFromRows(IDatabaseConnection &db, const QList<ReorderListRow> &rows, const QStringList &partIds,
                                const QString &time, ReorderDraftOutcome &outcome, QString &error)
{
    outcome = ReorderDraftOutcome();
    const QList<SupplierGroup> groups = GroupBySupplier(rows, QSet<QString>(partIds.cbegin(), partIds.cend()), outcome);
    if (groups.isEmpty()) {
        const QString summary = ReorderDraftSummary(outcome);
        error = summary.isEmpty() ? QStringLiteral("Nothing is to order.")
                                  : QStringLiteral("No purchase order was made. %1").arg(summary);
        return ReorderDraftResult::NothingMade;
    }
    // Written order by order, a failure would leave some drafts behind.
    if (!db.SupportsTransactions()) {
        error = QStringLiteral("the database cannot write the drafted orders together in one transaction");
        return ReorderDraftResult::Failed;
    }
    const QDate date = RunDate(time);
    return RunAsOneUnit(
        db, error, [&]() -> int { return WriteOrders(db, groups, date, time, outcome, error); },
        ReorderDraftResult::Failed);
}

QString ReorderDraftSummary(const ReorderDraftOutcome &outcome)
{
    QStringList sentences;
    if (!outcome.orders.isEmpty()) {
        const bool one = outcome.orders.size() == 1;
        qint64 lines = 0;
        QStringList named;
        for (const ReorderDraftOrder &order : outcome.orders) {
            lines += order.parts.size();
            named.append(QStringLiteral("%1 (%2)").arg(order.name, order.id));
        }
        sentences.append(QStringLiteral("%1 for %2: %3. %4 open: look %5 over and place %5.")
                             .arg(one ? QStringLiteral("1 purchase order was made")
                                      : QStringLiteral("%1 purchase orders were made").arg(outcome.orders.size()),
                                  lines == 1 ? QStringLiteral("1 part") : QStringLiteral("%1 parts").arg(lines),
                                  named.join(QStringLiteral(", ")),
                                  one ? QStringLiteral("It is") : QStringLiteral("They are"),
                                  one ? QStringLiteral("it") : QStringLiteral("them")));
    }
    if (!outcome.noSupplier.isEmpty())
        sentences.append(
            QStringLiteral("No supplier is said for: %1.").arg(outcome.noSupplier.join(QStringLiteral(", "))));
    if (!outcome.alreadyDrafted.isEmpty())
        sentences.append(QStringLiteral("Already on an open purchase order: %1.")
                             .arg(outcome.alreadyDrafted.join(QStringLiteral(", "))));
    return sentences.join(QLatin1Char(' '));
}

QJsonObject ReorderDraftOrderToJson(const ReorderDraftOrder &order)
{
    return QJsonObject{{QStringLiteral("id"), order.id},
                       {QStringLiteral("name"), order.name},
                       {QStringLiteral("supplierId"), order.supplierId},
                       {QStringLiteral("supplierName"), order.supplierName},
                       {QStringLiteral("parts"), QJsonArray::fromStringList(order.parts)}};
}

QJsonObject ReorderDraftOutcomeToJson(const ReorderDraftOutcome &outcome)
{
    QJsonArray orders;
    for (const ReorderDraftOrder &order : outcome.orders)
        orders.append(ReorderDraftOrderToJson(order));
    return QJsonObject{{QStringLiteral("orders"), orders},
                       {QStringLiteral("noSupplier"), QJsonArray::fromStringList(outcome.noSupplier)},
                       {QStringLiteral("alreadyDrafted"), QJsonArray::fromStringList(outcome.alreadyDrafted)},
                       {QStringLiteral("summary"), ReorderDraftSummary(outcome)}};
}
