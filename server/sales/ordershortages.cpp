/*
 * Works out how much of each part the open customer orders need together, and sets it against free
 * stock, planned assemblies and quantities on order. OrderShortagesState holds the work as a chain
 * of stages; one call of Unit does a single read or batch and moves the stage on when its work is
 * finished. Orders are planned oldest first over one shared pool of finished products, and the
 * part totals become sorted rows. COrderShortagesWriter turns the rows into a JSON body, while
 * OpenOrderShortages runs the same stages without writing and hands the rows over.
 */
#include "server/sales/ordershortages.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/production/assembly.h"
#include "server/sales/customerorder.h"
#include "server/sales/onorder.h"
#include "server/sales/orderneeds.h"
#include "server/stock/partlot.h"
#include "server/stock/stocktotals.h"
#include "shared/jsontext.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace {

// Given for an order that could be planned by itself but whose needs no longer fit into the 64-bit
// totals of the orders before it.
const QString NeedOverflow =
    QStringLiteral("Beside the older open orders it needs more of a part than can be counted.");
// An order whose status was never written reads as open everywhere, so it counts here too.
const QString OpenCondition = QStringLiteral("(Status = ? OR Status = '' OR Status IS NULL)");

struct OpenOrder
{
    QString id;
    QString label; // its name, or its ID without one
    QList<CDBRecord_CustomerOrderLine> lines;
};

// The open orders oldest first, each with its lines by date added, then ID: two statements.
bool ReadOpenOrders(IDatabaseConnection &db, QList<OpenOrder> &orders, QString &error)
{
    const CDBQueryResult heads = db.Exec(
        QStringLiteral("SELECT ID, Name FROM VL_CustomerOrders WHERE %1 ORDER BY DateAdded, ID").arg(OpenCondition),
        {CustomerOrderStatus::Open});
    // The same condition selects the orders here as above, so the lines belong to the orders in
    // heads unless an order changed between the two statements.
    const CDBQueryResult lines =
        db.Exec(QStringLiteral(
                    "SELECT %1 FROM VL_CustomerOrderLines WHERE OrderID IN (SELECT ID FROM VL_CustomerOrders WHERE "
                    "%2) ORDER BY DateAdded, ID")
                    .arg(CDBTable_CustomerOrderLines::Fields().Columns, OpenCondition),
                {CustomerOrderStatus::Open});
    if (!heads.Ok || !lines.Ok) {
        error = heads.Ok ? lines.Error : heads.Error;
        return false;
    }
    // Order ID to its place in orders, so that a line finds its order without a search. The lines
    // arrive sorted across the orders, and appending them keeps that sorting within an order.
    QHash<QString, int> at;
    for (int row = 0; row < heads.Rows.size(); ++row) {
        const QString id = RowText(heads, row, 0);
        const QString name = RowText(heads, row, 1);
        at.insert(id, int(orders.size()));
        orders.append({id, NameOrId(name, id), {}});
    }
    for (int row = 0; row < lines.Rows.size(); ++row) {
        const CDBRecord_CustomerOrderLine line = CDBRecord_CustomerOrderLine::ReadRow(lines, row);
        const auto order = at.constFind(line.OwnerID);
        // A line whose order the first statement did not return is passed over.
        if (order != at.cend())
            orders[order.value()].lines.append(line);
    }
    return true;
}

// What the parts are, what their lots hold free and the first template making each: one
// statement each for all of them (ReadPartFact).
struct PartFacts
{
    // These hashes are keyed by part ID. A part without a row has no entry, and the lookups in
    // MakeRows then give empty text or 0.
    QHash<QString, QPair<QString, QString>> nameAndUnit;
    QHash<QString, qint64> free;
    QHash<QString, QPair<QString, QString>> firstMaker; // template ID and name
};

// The three reads of PartFacts, each a step of its own.
enum class PartFact { Names, Lots, Makers };

// Runs the one statement that belongs to fact and adds its rows to facts, so the caller can spread
// the three reads over separate units.
bool ReadPartFact(IDatabaseConnection &db, PartFact fact, const QStringList &partIds, PartFacts &facts, QString &error)
{
    const auto text = [](const QVariantList &row, int column) { return row.value(column).toString(); };
    switch (fact) {
    case PartFact::Names:
        return ExecWithKeyList(
            db, QStringLiteral("SELECT PartID, Name, Unit FROM VL_Parts WHERE PartID IN (%1)"), partIds,
            [&](const QVariantList &row) {
                facts.nameAndUnit.insert(text(row, 0), {text(row, 1), text(row, 2)});
                return true;
            },
            error);
    case PartFact::Lots:
        return ExecWithKeyList(
            db, QStringLiteral("SELECT PartID, Quantity, Reserved FROM VL_PartInventory WHERE PartID IN (%1)"), partIds,
            [&](const QVariantList &row) {
                // Just the two fields FreeQuantity needs here are filled, so that free stock is
                // worked out by the lot's own rule and not by a second one in SQL.
                CDBRecord_PartInventory lot;
                lot.Quantity = text(row, 1);
                lot.Reserved = text(row, 2);
                // A part can lie in several lots: 1500 and 2000 thousandths free add up to 3500.
                facts.free[text(row, 0)] += QuantityThousandths(lot.FreeQuantity());
                return true;
            },
            error);
    case PartFact::Makers:
        // Templates making the part as their main part or as an output; the first by name
        // without case, then ID, is the first row of its part.
        return ExecWithKeyList(
            db,
            QStringLiteral("SELECT X.PartID, T.ID, T.Name FROM (SELECT ID AS TemplateID, PartID FROM "
                           "VL_AssemblyTemplates UNION SELECT TemplateID, PartID FROM VL_AssemblyTemplateOutputs) X "
                           "JOIN VL_AssemblyTemplates T ON T.ID = X.TemplateID WHERE X.PartID IN (%1) ORDER BY "
                           "LOWER(T.Name), T.ID"),
            partIds,
            [&](const QVariantList &row) {
                // The rows come sorted by template name, so a later template must not replace the
                // first one found for the part.
                if (!facts.firstMaker.contains(text(row, 0)))
                    facts.firstMaker.insert(text(row, 0), {text(row, 1), text(row, 2)});
                return true;
            },
            error);
    }
    return true;
}

// What the open orders need in parts, summed an order at a time, oldest first: finished stock
// goes to the older orders. An order that cannot be counted is left out, as if it were not
// there, and named.
struct NeedTotals
{
    // The finished products still free, used up as orders are planned, so what an older order
    // takes is gone for the younger ones.
    ProductVariantQuantities free;
    // Part ID to thousandths needed. The map is sorted by ID, which gives MakeRows a fixed order
    // to start from.
    QMap<QString, qint64> totals;
    // Part ID to the labels of the orders needing it, oldest first, since the orders are added in
    // that order.
    QHash<QString, QStringList> ordersOf;
    QList<OrderNotCounted> notCounted;
};

// Adds one order to the totals completely or not at all. False means a failed read; an order that
// cannot be counted goes into notCounted and returns true, so the remaining orders are still
// planned.
bool AddOrderNeeds(COrderNeedsPlanner &planner, const OpenOrder &order, NeedTotals &needs, QString &error)
{
    // A plan for this order alone, so that its needs can be tested before they touch the shared
    // totals.
    COrderPlan plan;
    const LinePlan planned = planner.PlanOrderLines(order.lines, needs.free, plan, error);
    if (planned == LinePlan::Failed)
        return false;
    QMap<QString, qint64> &totals = needs.totals;
    // Every part is tested before the first is added; otherwise an overflow at the third part
    // would leave the first two in the totals. The sum itself is thrown away here, as just the
    // overflow flag matters.
    const bool fits =
        planned == LinePlan::Planned
        && std::all_of(plan.parts.keyValueBegin(), plan.parts.keyValueEnd(), [&totals](const auto &need) {
               qint64 sum = 0;
               return need.second <= 0 || !__builtin_add_overflow(totals.value(need.first), need.second, &sum);
           });
    if (!fits) {
        // What its lines took of the finished stock goes back to the younger orders.
        for (auto take = plan.takes.cbegin(); take != plan.takes.cend(); ++take)
            needs.free[take.key()] += int(take.value());
        // If the planner gave up, its own text is in error; if the plan was made, it was the sum
        // with the older orders that did not fit.
        needs.notCounted.append({order.id, order.label, planned == LinePlan::Planned ? NeedOverflow : error});
        return true;
    }
    for (auto need = plan.parts.cbegin(); need != plan.parts.cend(); ++need) {
        if (need.value() <= 0)
            continue;
        // Cannot overflow, because the test above was made with the same total and a part appears
        // once in a plan.
        totals[need.key()] += need.value();
        needs.ordersOf[need.key()].append(order.label);
    }
    return true;
}

// Quantities are worked out in thousandths, 2500 for 2.5, and become text when a row is made.
QString Quantity(qint64 thousandths)
{
    return FormatFixedDecimal(thousandths, 3);
}

// Short parts come first, then the rest, both by name without case, or by ID for a part without a
// name. Rows with equal names keep the order of part IDs in which MakeRows appended them.
void SortRows(QList<OrderShortageRow> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const OrderShortageRow &a, const OrderShortageRow &b) {
        if (a.IsShort() != b.IsShort())
            return a.IsShort();
        const QString &left = NameOrId(a.partName, a.partId);
        const QString &right = NameOrId(b.partName, b.partId);
        return QString::compare(left, right, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

// Must give the same keys and values as WriteJson; a new field belongs in both.
QJsonObject OrderShortageRow::ToJson() const
{
    return {{QStringLiteral("partId"), partId},       {QStringLiteral("partName"), partName},
            {QStringLiteral("unit"), unit},           {QStringLiteral("needed"), needed},
            {QStringLiteral("free"), free},           {QStringLiteral("short"), shortage},
            {QStringLiteral("madeBy"), madeBy},       {QStringLiteral("madeById"), madeById},
            {QStringLiteral("beingMade"), beingMade}, {QStringLiteral("onOrder"), onOrder},
            {QStringLiteral("toMake"), toMake},       {QStringLiteral("orders"), QJsonArray::fromStringList(orders)}};
}

void OrderShortageRow::WriteJson(CJsonText &json) const
{
    // The keys in sorted order, as a QJsonObject writes them.
    json.beginObject();
    // The writer puts keys down in the order of the calls, so a new field has to go in at its
    // sorted place.
    json.stringField("beingMade", beingMade);
    json.stringField("free", free);
    json.stringField("madeBy", madeBy);
    json.stringField("madeById", madeById);
    json.stringField("needed", needed);
    json.stringField("onOrder", onOrder);
    json.key(QLatin1StringView("orders"));
    json.beginArray();
    for (const QString &order : orders)
        json.string(order);
    json.endArray();
    json.stringField("partId", partId);
    json.stringField("partName", partName);
    json.stringField("short", shortage);
    json.stringField("toMake", toMake);
    json.stringField("unit", unit);
    json.endObject();
}

// The same three keys as WriteJson below, which writes them sorted.
QJsonObject OrderNotCounted::ToJson() const
{
    return {{QStringLiteral("orderId"), orderId},
            {QStringLiteral("order"), order},
            {QStringLiteral("message"), message}};
}

void OrderNotCounted::WriteJson(CJsonText &json) const
{
    json.beginObject();
    json.stringField("message", message);
    json.stringField("order", order);
    json.stringField("orderId", orderId);
    json.endObject();
}

// The state behind COrderShortagesWriter: the current stage, what the stages before it have read,
// and the position within a batch. It stays alive between units, so the work can pause after any
// of them.
struct OrderShortagesState
{
    // Run from left to right. Plan needs the free stock and the structures, Facts needs the part
    // IDs from the totals, and Rows needs everything read before it. Write is left out when no
    // body is wanted.
    enum class Stage { Orders, Free, Structures, Plan, Planned, OnOrder, Facts, Rows, Write, Done };

    explicit OrderShortagesState(IDatabaseConnection &db) : db(db), planner(db) { }

    // One read, batch of orders or batch of rows; false with the failing read's error text.
    bool Unit(int /*ms*/, QString &error)
    {
        switch (stage) {
        case Stage::Orders:
            return Then(ReadOpenOrders(db, orders, error), Stage::Free);
        case Stage::Free:
            return Then(CDBAccess_ProductInventory::FreeByProductVariant(db, needs.free, error), Stage::Structures);
        case Stage::Structures:
            return ReadStructures(error);
        case Stage::Plan:
            return PlanOrders(error);
        case Stage::Planned:
            // What planned assemblies make, a page of assemblies a unit: all at once held the
            // thread past its bound on PostgreSQL.
            if (!plannedPages.Next(db, CPlannedOutputsPages::APage, error))
                return false;
            if (plannedPages.Done()) {
                // Taken over before the pager is replaced with an empty one, which drops whatever
                // it still holds.
                planned = std::move(plannedPages.Outputs());
                plannedPages = CPlannedOutputsPages();
                stage = Stage::OnOrder;
            }
            return true;
        case Stage::OnOrder:
            return Then(OnOrderPartQuantities(db, onOrder, error), Stage::Facts);
        case Stage::Facts:
            return ReadFacts(error);
        case Stage::Rows:
            MakeRows();
            stage = write ? Stage::Write : Stage::Done;
            return true;
        case Stage::Write:
            WriteRows();
            return true;
        case Stage::Done:
            return true;
        }
        return true;
    }

    // Moves to the next stage when the read worked and passes its result on. After a failure the
    // stage stays where it is.
    bool Then(bool read, Stage next)
    {
        if (read)
            stage = next;
        return read;
    }

    // A read of the parts' facts a unit; the parts are those the orders need.
    bool ReadFacts(QString &error)
    {
        // The totals are final by now, so the IDs are taken once, at the first of the three reads,
        // and kept for the other two.
        if (fact == PartFact::Names)
            partIds = needs.totals.keys();
        if (!ReadPartFact(db, fact, partIds, facts, error))
            return false;
        if (fact == PartFact::Makers) {
            partIds = QStringList();
            stage = Stage::Rows;
        } else {
            // Counts on the enumerators of PartFact following one another with Makers last; a new
            // read has to be placed before Makers.
            fact = PartFact(int(fact) + 1);
        }
        return true;
    }

    // Every product the lines name, and what they are made of, read at once: one read per
    // product cost a round trip each.
    bool ReadStructures(QString &error)
    {
        QStringList productIds;
        for (const OpenOrder &order : std::as_const(orders)) {
            for (const CDBRecord_CustomerOrderLine &line : order.lines)
                productIds.append(line.ProductID);
        }
        // Has to come before the Plan stage, where the planner works through the same products
        // order by order.
        if (!planner.ReadStructures(productIds, error))
            return false;
        stage = Stage::Plan;
        return true;
    }

    // Plans up to batch orders a unit and goes on at the same place next time: 150 orders with a
    // batch of 64 stop at 64, 128 and 150. Without open orders it moves on in its first call.
    bool PlanOrders(QString &error)
    {
        const int end = qMin(int(orders.size()), at + batch);
        for (; at < end; ++at) {
            if (!AddOrderNeeds(planner, orders.at(at), needs, error))
                return false;
        }
        if (at >= orders.size()) {
            // WriteRows counts with the same variable and takes 0 as its sign to open the body.
            at = 0;
            stage = Stage::Planned;
        }
        return true;
    }

    // Makes one row for each part in the totals. Needed 10000, free 4000, on order 2500 and being
    // made 1000 give a shortage of 6000, of which 2500 stays uncovered, so toMake is 3.
    void MakeRows()
    {
        for (auto total = needs.totals.cbegin(); total != needs.totals.cend(); ++total) {
            const QString &partId = total.key();
            OrderShortageRow row;
            row.partId = partId;
            row.partName = facts.nameAndUnit.value(partId).first;
            row.unit = facts.nameAndUnit.value(partId).second;
            const qint64 free = facts.free.value(partId);
            // Stock above the need counts as no shortage, not as a negative one.
            const qint64 shortage = qMax<qint64>(total.value() - free, 0);
            row.needed = Quantity(total.value());
            row.free = Quantity(free);
            row.shortage = Quantity(shortage);
            row.madeById = facts.firstMaker.value(partId).first;
            row.madeBy = facts.firstMaker.value(partId).second;
            const qint64 beingMade = planned.value(partId);
            const qint64 coming = onOrder.value(partId);
            row.beingMade = Quantity(beingMade);
            row.onOrder = Quantity(coming);
            // Taken off one at a time, so that large planned and ordered quantities cannot overflow.
            qint64 uncovered = shortage;
            // A negative quantity is treated as 0, so it cannot raise what is uncovered, and a
            // quantity covering the remainder ends at 0.
            for (const qint64 covered : {coming, beingMade})
                uncovered = covered >= uncovered ? 0 : uncovered - qMax<qint64>(covered, 0);
            // Rounded up to whole pieces: 2500 thousandths give 2 and 1 more for the remainder,
            // while 2000 give exactly 2.
            row.toMake = QString::number(uncovered / 1000 + (uncovered % 1000 > 0 ? 1 : 0));
            row.orders = needs.ordersOf.value(partId);
            rows.append(row);
        }
        SortRows(rows);
    }

    // Written straight as text, the keys in sorted order as a QJsonObject writes them: building
    // the objects of a thousand parts first cost as much as working them out.
    void WriteRows()
    {
        // True for the first unit alone: at has moved on by the second, as a batch is at least 1,
        // and without rows the body is also closed in this same call.
        if (at == 0) {
            json.reserve(320 * (rows.size() + 1));
            json.beginObject();
            json.key(QLatin1StringView("notCounted"));
            json.beginArray();
            for (const OrderNotCounted &order : std::as_const(needs.notCounted))
                order.WriteJson(json);
            json.endArray();
            json.key(QLatin1StringView("openOrders"));
            // Orders that could not be counted are included in this number.
            json.integer(orders.size());
            json.key(QLatin1StringView("parts"));
            json.beginArray();
        }
        const int end = qMin(int(rows.size()), at + batch);
        for (; at < end; ++at)
            rows.at(at).WriteJson(json);
        // The array stays open between units; 100 rows with a batch of 64 are written as 64 and
        // then 36, and the second unit closes the body.
        if (at < rows.size())
            return;
        json.endArray();
        json.stringField("summary", OrderShortageSummaryText(rows, int(orders.size())));
        json.endObject();
        body = json.take();
        stage = Stage::Done;
    }

    IDatabaseConnection &db;
    // Set to false by OpenOrderShortages before the first step, so that Rows goes straight to
    // Done.
    bool write = true;
    Stage stage = Stage::Orders;
    int batch = 64; // orders planned or rows written a unit
    int at = 0;     // where the batches have come to
    COrderNeedsPlanner planner;
    QList<OpenOrder> orders;
    NeedTotals needs;
    CPlannedOutputsPages plannedPages;
    QHash<QString, qint64> planned;
    QHash<QString, qint64> onOrder;
    PartFact fact = PartFact::Names;
    QStringList partIds;
    PartFacts facts;
    QList<OrderShortageRow> rows;
    CJsonText json;
    QByteArray body;
};

// The template is instantiated here because OrderShortagesState is a complete type from this point
// on.
template class CBodyWriter<OrderShortagesState>;

COrderShortagesWriter::COrderShortagesWriter(IDatabaseConnection &db)
    : CBodyWriter(std::make_unique<OrderShortagesState>(db))
{ }

void COrderShortagesWriter::SetBatch(int size)
{
    // A batch of 0 would leave at where it is, and the Plan and Write stages would not come to an
    // end.
    state->batch = qMax(1, size);
}

// The same figures as the writer's body, as rows for callers inside the program. The results are
// cleared first, so a failure leaves them empty with the reason in error.
bool OpenOrderShortages(IDatabaseConnection &db, QList<OrderShortageRow> &rows, int &openOrders,
                        QList<OrderNotCounted> &notCounted, QString &error)
{
    rows.clear();
    openOrders = 0;
    notCounted.clear();
    COrderShortagesWriter shortages(db);
    shortages.state->write = false;
    while (!shortages.Done()) {
        // The largest time allowance is passed, as nothing here needs the work split into short
        // steps.
        if (!shortages.Step(std::numeric_limits<int>::max(), error))
            return false;
    }
    // Moved and not copied, since the writer and its state end with this function.
    rows = std::move(shortages.state->rows);
    openOrders = int(shortages.state->orders.size());
    notCounted = std::move(shortages.state->needs.notCounted);
    return true;
}

// One sentence about the rows, such as "3 open orders need 5 parts; 2 are short." WriteRows puts
// it into the body as the summary.
QString OrderShortageSummaryText(const QList<OrderShortageRow> &rows, int openOrders)
{
    if (openOrders == 0)
        return QStringLiteral("There are no open orders.");
    const QString lead =
        openOrders == 1 ? QStringLiteral("1 open order needs") : QStringLiteral("%1 open orders need").arg(openOrders);
    // Open orders without rows are possible: finished stock may cover them, they may have no
    // lines, or they could not be counted.
    if (rows.isEmpty())
        return QStringLiteral("%1 nothing from stock.").arg(lead);
    const QString parts = rows.size() == 1 ? QStringLiteral("1 part") : QStringLiteral("%1 parts").arg(rows.size());
    // Counted with the same IsShort that SortRows uses, so the number matches the rows at the top
    // of the list.
    const auto shortCount =
        std::count_if(rows.cbegin(), rows.cend(), [](const OrderShortageRow &row) { return row.IsShort(); });
    QString state;
    if (shortCount == 0)
        state = QStringLiteral("there is enough of all of them");
    else if (shortCount == 1)
        state = QStringLiteral("1 is short");
    else
        state = QStringLiteral("%1 are short").arg(shortCount);
    return QStringLiteral("%1 %2; %3.").arg(lead, parts, state);
}
