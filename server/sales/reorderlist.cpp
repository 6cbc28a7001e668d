#include "server/sales/reorderlist.h"

#include "server/catalogue/mainsupplier.h"
#include "server/catalogue/partsupplier.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/writeunit.h"
#include "server/production/assembly.h"
#include "server/sales/onorder.h"
#include "server/sales/purchaseorder.h"
#include "server/stock/lotfields.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 Largest = std::numeric_limits<qint64>::max();
constexpr qint64 Smallest = std::numeric_limits<qint64>::min();
constexpr int OrderNameLength = 200;

qint64 Saturated(__int128 value)
{
    return value > Largest ? Largest : value < Smallest ? Smallest : qint64(value);
}

qint64 Thousandths(const QString &text)
{
    qint64 value = 0;
    return ParseFixedDecimal(text.trimmed(), 3, value) ? value : 0;
}

QString Quantity(qint64 thousandths)
{
    return FormatFixedDecimal(thousandths, 3);
}

QString DisplayName(const ReorderListRow &row)
{
    return row.partName.isEmpty() ? row.partId : row.partName;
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

// The reads the list is made of, each once over its whole table.
struct ListReads
{
    CDBQueryResult parts;
    QHash<QString, qint64> drafted;
    QHash<QString, QString> suppliers;
    QHash<QString, QString> lastCosts;
    QHash<QString, qint64> stock;
    QHash<QString, qint64> onOrder;
    QHash<QString, qint64> beingMade;
    PackCostsByPart packs;
};

bool ReadSuppliersAndLastCosts(IDatabaseConnection &db, ListReads &reads, QString &error)
{
    const CDBQueryResult suppliers = db.Exec(QStringLiteral("SELECT ID, Name FROM VL_Suppliers"));
    // Oldest first, so that the newest line of each part is the one that stays.
    const CDBQueryResult costs =
        db.Exec(QStringLiteral("SELECT PartID, UnitCost FROM VL_PurchaseOrderLines WHERE UnitCost IS NOT NULL AND "
                               "UnitCost <> '' ORDER BY DateAdded, ID"));
    if (!suppliers.Ok || !costs.Ok) {
        error = !suppliers.Ok ? suppliers.Error : costs.Error;
        return false;
    }
    for (int at = 0; at < suppliers.Rows.size(); ++at)
        reads.suppliers.insert(RowText(suppliers, at, 0), RowText(suppliers, at, 1));
    for (int at = 0; at < costs.Rows.size(); ++at)
        reads.lastCosts.insert(RowText(costs, at, 0), RowText(costs, at, 1));
    return true;
}

bool ReadAll(IDatabaseConnection &db, ListReads &reads, QString &error)
{
    reads.parts = db.Exec(QStringLiteral("SELECT PartID, Name, PartNumber, Unit, ReorderLevel, WholeUnits, SupplierID, "
                                         "AverageCost FROM VL_Parts WHERE ReorderLevel IS NOT NULL AND "
                                         "ReorderLevel <> ''"));
    if (!reads.parts.Ok) {
        error = reads.parts.Error;
        return false;
    }
    return SumQuantitiesByPart(db,
                               QStringLiteral("SELECT l.PartID, l.Quantity FROM VL_PurchaseOrderLines l JOIN "
                                              "VL_PurchaseOrders o ON o.ID = l.OrderID WHERE o.Status = ?"),
                               {PurchaseOrderStatus::Open}, reads.drafted, error)
           && ReadSuppliersAndLastCosts(db, reads, error)
           && SumQuantitiesByPart(db, QStringLiteral("SELECT PartID, Quantity FROM VL_PartInventory"), {}, reads.stock,
                                  error)
           && OnOrderPartQuantities(db, reads.onOrder, error)
           && CDBAccess_Assemblies::PlannedOutputs(db, reads.beingMade, error)
           && CDBAccess_PartSuppliers::MainPackUnitCosts(db, reads.packs, error);
}

QString LastCost(const ListReads &reads, const QString &partId, const QString &averageCost)
{
    const auto line = reads.lastCosts.constFind(partId);
    QString cost = (line != reads.lastCosts.cend() ? line.value() : averageCost).trimmed();
    if (cost.isEmpty())
        cost = reads.packs.value(partId).PackUnitCost.trimmed();
    QString refusal;
    return !cost.isEmpty() && !CheckUnitCostText(cost, refusal) ? QString() : cost;
}

bool RowFor(const ListReads &reads, int at, ReorderListRow &row)
{
    const CDBQueryResult &parts = reads.parts;
    qint64 level = 0;
    if (!ParseFixedDecimal(RowText(parts, at, 4).trimmed(), 3, level) || level <= 0)
        return false;
    row.partId = RowText(parts, at, 0);
    row.partName = RowText(parts, at, 1);
    row.partNumber = RowText(parts, at, 2);
    row.unit = RowText(parts, at, 3);
    row.level = Quantity(level);
    const qint64 inStock = reads.stock.value(row.partId);
    const qint64 onOrder = reads.onOrder.value(row.partId);
    const qint64 beingMade = reads.beingMade.value(row.partId);
    const qint64 below = qMax<qint64>(Saturated(__int128(level) - inStock), 0);
    row.inStock = Quantity(inStock);
    row.below = Quantity(below);
    row.onOrder = Quantity(onOrder);
    row.beingMade = Quantity(beingMade);
    row.toOrder = Quantity(qMax<qint64>(Saturated(__int128(below) - onOrder - beingMade), 0));
    row.drafted = Quantity(reads.drafted.value(row.partId));
    row.wholeUnits = WholeUnits(parts.Value(at, 5));
    const QString supplierId = RowText(parts, at, 6);
    const auto supplier = reads.suppliers.constFind(supplierId);
    if (!supplierId.isEmpty() && supplier != reads.suppliers.cend()) {
        row.supplierId = supplierId;
        row.supplierName = supplier.value();
    }
    row.lastCost = LastCost(reads, row.partId, RowText(parts, at, 7));
    const QString pack = reads.packs.value(row.partId).PackQuantity.trimmed();
    qint64 packQuantity = 0;
    if (ParseFixedDecimal(pack, 3, packQuantity) && packQuantity > 0)
        row.packQuantity = pack;
    return true;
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
        qint64 q = Thousandths(row.toOrder);
        if (q <= 0)
            continue;
        q -= Thousandths(row.drafted);
        if (q <= 0) {
            outcome.alreadyDrafted.append(DisplayName(row));
            continue;
        }
        if (row.supplierId.isEmpty()) {
            outcome.noSupplier.append(DisplayName(row));
            continue;
        }
        if (row.wholeUnits)
            q = RoundUp(q, 1000);
        const qint64 pack = Thousandths(row.packQuantity);
        if (pack > 0)
            q = RoundUp(q, pack);
        if (!groupOf.contains(row.supplierId)) {
            groupOf.insert(row.supplierId, int(groups.size()));
            groups.append({row.supplierId, {}});
        }
        groups[groupOf.value(row.supplierId)].lines.append({&row, Quantity(q)});
    }
    return groups;
}

QDate RunDate(const QString &time)
{
    const QDate date = QDateTime::fromString(time, Qt::ISODate).date();
    return date.isValid() ? date : QDate::currentDate();
}

// Writes one supplier's order and its lines; n is the run's last number used.
int WriteOrder(IDatabaseConnection &db, const SupplierGroup &group, const QDate &date, const QString &time, int &n,
               ReorderDraftOutcome &outcome, QString &error)
{
    CDBRecord_PurchaseOrder order;
    for (;;) {
        order.ID = QStringLiteral("RO-%1-%2").arg(date.toString(QStringLiteral("yyyyMMdd"))).arg(++n);
        CDBRecord_PurchaseOrder existing;
        const int found = CDBAccess_PurchaseOrders::Get(db, order.ID, existing, error);
        if (found == DBResult::NotFound)
            break;
        if (found != DBResult::Done)
            return ReorderDraftResult::Failed;
    }
    const ReorderListRow &first = *group.lines.first().row;
    const QString supplierName = first.supplierName.isEmpty() ? group.supplierId : first.supplierName;
    order.Name = QStringLiteral("Reorder %1: %2").arg(date.toString(Qt::ISODate), supplierName).left(OrderNameLength);
    order.SupplierID = group.supplierId;
    order.Notes = QStringLiteral("Made from the reorder list.");
    order.DateAdded = time;
    QString failure;
    if (CDBAccess_PurchaseOrders::Insert(db, order, failure) != DBResult::Done) {
        error = QStringLiteral("storing purchase order %1: %2").arg(order.ID, failure);
        return ReorderDraftResult::Failed;
    }
    ReorderDraftOrder made{order.ID, order.Name, group.supplierId, supplierName, {}};
    for (const DraftLine &draft : group.lines) {
        CDBRecord_PurchaseOrderLine line;
        line.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        line.OwnerTable = PurchaseOrdersTableKey;
        line.OwnerID = order.ID;
        line.PartID = draft.row->partId;
        line.Quantity = draft.quantity;
        line.UnitCost = draft.row->lastCost;
        line.DateAdded = time;
        if (CDBAccess_PurchaseOrderLines::Insert(db, line, failure) != DBResult::Done) {
            error = QStringLiteral("storing a line of purchase order %1: %2").arg(order.ID, failure);
            return ReorderDraftResult::Failed;
        }
        made.parts.append(DisplayName(*draft.row));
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
            sum = Saturated(__int128(sum) + Thousandths(row.value(1).toString()));
            return true;
        },
        error);
}

bool BuildReorderList(IDatabaseConnection &db, QList<ReorderListRow> &rows, QString &error)
{
    rows.clear();
    ListReads reads;
    if (!ReadAll(db, reads, error))
        return false;
    QList<ReorderListRow> made;
    for (int at = 0; at < reads.parts.Rows.size(); ++at) {
        ReorderListRow row;
        if (RowFor(reads, at, row))
            made.append(row);
    }
    // Below the level first; then by name, case-blind, and by ID where names are equal.
    std::sort(made.begin(), made.end(), [](const ReorderListRow &a, const ReorderListRow &b) {
        const bool aBelow = IsBelowReorderLevel(a);
        if (aBelow != IsBelowReorderLevel(b))
            return aBelow;
        const int byName = QString::compare(DisplayName(a), DisplayName(b), Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.partId < b.partId;
    });
    rows = made;
    return true;
}

bool IsBelowReorderLevel(const ReorderListRow &row)
{
    return row.below != QLatin1String("0");
}

QString ReorderListSummary(const QList<ReorderListRow> &rows)
{
    const qint64 n = rows.size();
    if (n == 0)
        return QStringLiteral("No part has a reorder level.");
    const qint64 k = std::count_if(rows.cbegin(), rows.cend(), IsBelowReorderLevel);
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

int DraftPurchaseOrdersFromReorderList(IDatabaseConnection &db, const QStringList &partIds, const QString &time,
                                       ReorderDraftOutcome &outcome, QString &error)
{
    outcome = ReorderDraftOutcome();
    QList<ReorderListRow> rows;
    if (!BuildReorderList(db, rows, error))
        return ReorderDraftResult::Failed;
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
    int n = 0;
    return RunAsOneUnit(
        db, error,
        [&]() -> int {
            for (const SupplierGroup &group : groups) {
                if (WriteOrder(db, group, date, time, n, outcome, error) != ReorderDraftResult::Made)
                    return ReorderDraftResult::Failed;
            }
            return ReorderDraftResult::Made;
        },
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
