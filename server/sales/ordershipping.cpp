/*
 * Ships a customer order in full or in part and reads its shipments back. Ship runs ShipInUnit
 * inside RunOrderSteps: the counts are chosen and checked, a reserved order's own holdings are
 * released, the plan is made over free stock, and then stock, line counts, invoice number and
 * shipment rows are written. FinishOrder comes last, because it plans the rest of a reserved order
 * from the stock and the shipped counts those writes leave. Refusals and errors after the first
 * write count on the unit being rolled back. ListShipments joins shipment rows, their lines and
 * the returned counts into records with totals.
 */
#include "server/sales/ordershipping.h"

#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/rowsets.h"
#include "server/db/settingsstore.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/customerorder.h"
#include "server/sales/customerreturns.h"
#include "server/sales/documentnumbers.h"
#include "server/sales/orderneeds.h"
#include "server/sales/orderreserve.h"
#include "server/stock/partlot.h"
#include "server/stock/stockreservations.h"
#include "server/stock/stocktotals.h"

#include <QHash>
#include <QJsonArray>
#include <QUuid>

#include <algorithm>

namespace {

using Lines = QList<CDBRecord_CustomerOrderLine>;
// Order line ID to the pieces this shipment sends of it.
using ShipCounts = QHash<QString, int>;

// The longest note ShipInUnit passes along with its stock movements; longer text is cut off, not
// refused.
constexpr int MaxNote = 500;

// A count as a ship request writes it: digits only, above 0, within 32 bits.
bool ReadShipCount(const QString &text, int &count)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // toInt alone would let a sign through, so "+5" and "-5" are turned away here, while " 12 "
    // has been trimmed and reads as 12.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    // Digits alone can still be too large: 2147483648 leaves ok false. "007" reads as 7, and "0"
    // falls to the check above 0.
    count = trimmed.toInt(&ok);
    return ok && count > 0;
}

// The name of a product for messages. A product that cannot be read, or has no name, goes by its
// ID, and the read's own error stays in unread so that it does not replace the message the caller
// is about to write.
QString ProductLabel(IDatabaseConnection &db, const QString &productId)
{
    CDBRecord_Product product;
    QString unread;
    if (CDBAccess_Products::Get(db, productId, product, unread) == DBResult::Done && !product.Name.isEmpty())
        return product.Name;
    return productId;
}

// The variant as the line shows it today: the variant's attributes, else the line's own text;
// nothing without a variant.
QString VariantTextOf(IDatabaseConnection &db, const CDBRecord_CustomerOrderLine &line)
{
    if (line.VariantID.isEmpty())
        return QString();
    // Read at the moment of shipping and stored as text by WriteShipment, so a later change to the
    // variant leaves the shipment as it was sent.
    const QString attributes = CDBAccess_ProductVariants::GetAttributes(db, line.VariantID);
    return attributes.isEmpty() ? line.Variant : attributes;
}

// What the request asks of each line, or everything outstanding without a request.
int ChooseCounts(IDatabaseConnection &db, const Lines &lines, const QList<ShipRequestLine> &asked, ShipCounts &counts,
                 QString &error)
{
    // Without a request, outstanding quantities of 5, 0 and 2 give two entries. A line with
    // nothing outstanding gets no entry, so counts can stay empty here, which ShipInUnit refuses.
    if (asked.isEmpty()) {
        for (const CDBRecord_CustomerOrderLine &line : lines) {
            if (line.Outstanding() > 0)
                counts.insert(line.ID, line.Outstanding());
        }
        return CheckedWrite::Done;
    }
    for (const ShipRequestLine &pair : asked) {
        // The search covers the lines of this order alone, so the ID of another order's line is
        // refused like an unknown one.
        const auto line = std::find_if(lines.cbegin(), lines.cend(),
                                       [&](const CDBRecord_CustomerOrderLine &each) { return each.ID == pair.first; });
        if (line == lines.cend()) {
            error = QStringLiteral("The order has no line %1.").arg(pair.first);
            return CheckedWrite::Refused;
        }
        // A repeated line is refused and not summed: insert would replace the first count with the
        // second.
        if (counts.contains(line->ID)) {
            error = QStringLiteral("A line is in the shipment twice.");
            return CheckedWrite::Refused;
        }
        const QString label = ProductLabel(db, line->ProductID);
        int count = 0;
        if (!ReadShipCount(pair.second, count)) {
            error = QStringLiteral("%1: how many to ship must be a whole number above 0.").arg(label);
            return CheckedWrite::Refused;
        }
        // With 3 outstanding, a request for 3 is taken and one for 5 is refused with "only 3 left
        // to ship, not 5". With 0 outstanding the message says that the line has been shipped
        // already.
        const int outstanding = line->Outstanding();
        if (outstanding >= count) {
            counts.insert(line->ID, count);
        } else if (outstanding > 0) {
            error = QStringLiteral("%1: only %2 left to ship, not %3.").arg(label).arg(outstanding).arg(count);
            return CheckedWrite::Refused;
        } else {
            error = QStringLiteral("%1: all of it has been shipped already.").arg(label);
            return CheckedWrite::Refused;
        }
    }
    return CheckedWrite::Done;
}

// The plan of the given counts (every line's outstanding quantity without counts) over the free
// stock as it is now, with the lots of its parts. Refused with the shortages joined by ", "
// in shortage, or, for a line whose bill is too large to count, with an empty shortage and
// the whole refusal in error; an error otherwise.
int PlanFromFreeStock(IDatabaseConnection &db, const Lines &lines, const ShipCounts *counts, COrderPlan &plan,
                      LotsByPart &lots, QString &shortage, QString &error)
{
    ProductVariantQuantities free;
    if (!CDBAccess_ProductInventory::FreeByProductVariant(db, free, error))
        return CheckedWrite::Error;
    // Planning a line lowers free by the finished products it takes, so the quantities from before
    // are kept for the texts about products nothing covers.
    const ProductVariantQuantities freeBefore = free;
    COrderNeedsPlanner planner(db);
    plan.Clear();
    // The lines share one free stock and one plan, so two lines of the same product cannot both
    // count on the same piece, and the part needs of the lines are checked against the lots as one
    // sum.
    for (const CDBRecord_CustomerOrderLine &line : lines) {
        // A line that is not in counts gives 0 and is passed over without asking the planner.
        // FinishOrder passes no counts and so plans what is still outstanding.
        const int count = counts ? counts->value(line.ID) : line.Outstanding();
        const LinePlan planned = count > 0 ? planner.PlanLine(line, count, free, plan, error) : LinePlan::Planned;
        if (planned == LinePlan::TooLarge) {
            // The planner has already put its reason in error, so the sentence is added to it.
            // Shortage stays untouched, and the callers tell this refusal from a lack of stock by
            // its being empty.
            error += QStringLiteral(" Nothing was shipped.");
            return CheckedWrite::Refused;
        }
        if (planned != LinePlan::Planned)
            return CheckedWrite::Error;
    }
    QStringList shortages;
    if (!CheckPartLots(db, plan.parts, lots, shortages, error))
        return CheckedWrite::Error;
    // A product nothing covers is as short as a part: shipping it would send less than asked.
    shortages += UnmetProductTexts(db, plan, freeBefore);
    if (shortages.isEmpty())
        return CheckedWrite::Done;
    // Part and product shortages were collected one after the other; sorting mixes them into one
    // list by text.
    SortTextsCaseBlind(shortages);
    shortage = shortages.join(QStringLiteral(", "));
    return CheckedWrite::Refused;
}

// Writes the plan to stock: finished products first, then parts lot by lot. It expects a plan and
// lots that PlanFromFreeStock accepted, since it does not check again that the lots cover the
// need. A failure returns at once with the earlier writes in place, to be undone with the whole
// unit.
bool TakeStock(IDatabaseConnection &db, const COrderPlan &plan, const LotsByPart &lots, const QString &userName,
               const QString &note, const QString &date, QString &error)
{
    for (auto take = plan.takes.cbegin(); take != plan.takes.cend(); ++take) {
        CDBTakenValue value;
        // Takes below 1 are passed over, so an entry of 0 writes no movement.
        if (take.value() >= 1
            && !CDBAccess_ProductInventory::Take(db, take.key(), int(take.value()), ProductMovementKind::Shipped,
                                                 userName, note, date, value, error))
            return false;
    }
    for (auto part = plan.parts.cbegin(); part != plan.parts.cend(); ++part) {
        // Counted in thousandths. A need of 2500 over lots with 1000 and 4000 free takes 1000 from
        // the first and 1500 from the second, and then stops.
        qint64 need = part.value();
        // The lot is a copy, since the lots passed in are constant; ChangeStock gets the copy with
        // its new quantity.
        for (CDBRecord_PartInventory lot : lots.value(part.key())) {
            if (need <= 0)
                break;
            const qint64 take = qMin(need, QuantityThousandths(lot.FreeQuantity()));
            if (take <= 0)
                continue;
            // The take is limited by what is free but comes off the full quantity, so what is
            // reserved in the lot stays in it: 10.000 with 6.000 free and a take of 2.500 leaves
            // 7.500.
            lot.Quantity = FormatFixedDecimal(QuantityThousandths(lot.Quantity) - take, 3);
            if (CDBAccess_PartInventory::ChangeStock(db, lot, QStringLiteral("used"), userName, note, date, error)
                != StockWrite::Done)
                return false;
            need -= take;
        }
    }
    return true;
}

// Advances the shipped counts (in lines too); allShipped says whether nothing is left.
bool AdvanceLines(IDatabaseConnection &db, Lines &lines, const ShipCounts &counts, bool &allShipped, QString &error)
{
    allShipped = true;
    for (CDBRecord_CustomerOrderLine &line : lines) {
        if (counts.contains(line.ID)) {
            // SetShipped gets the new running total, not the pieces of this shipment: 4 shipped
            // before and 6 now are written as 10.
            const int shipped = line.ShippedCount() + counts.value(line.ID);
            if (CDBAccess_CustomerOrderLines::SetShipped(db, line.ID, shipped, error) != DBResult::Done)
                return false;
            // The line in memory must follow the database, because Outstanding below and the new
            // plan in FinishOrder read it from there.
            line.Shipped = QString::number(shipped);
        }
        // Lines outside this shipment count too, so one line still waiting keeps the order from
        // being marked as shipped.
        allShipped = allShipped && line.Outstanding() <= 0;
    }
    return true;
}

// The invoice number, the shipment row and one row per line shipped.
bool WriteShipment(IDatabaseConnection &db, const CDBRecord_CustomerOrder &order, const Lines &lines,
                   const ShipCounts &counts, const QString &userName, const QString &date, QString &error)
{
    // The number is taken and stored in the setting within the same unit as the shipment row. If a
    // later step fails, the rollback returns the number together with the shipment, so neither is
    // kept without the other.
    qint64 number = 0;
    if (!NextDocumentNumber(db, DocumentSeries::Invoices, number, error))
        return false;
    const QString numberText = QString::number(number);
    if (WriteSetting(db, QLatin1String(DocumentSeries::Invoices.setting), numberText, date, error)
        != SettingResult::Stored)
        return false;
    const QString shipmentId = NewId();
    // A failing insert reports here first, so that error can say what was being done before giving
    // the database's text.
    QString failure;
    if (ExecStatement(db,
                      QStringLiteral("INSERT INTO VL_CustomerShipments (ID, OrderID, Number, UserName, DateAdded) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {shipmentId, BindText(order.ID), numberText, BindText(userName.trimmed()), BindText(date)},
                      failure)
        != DBResult::Done) {
        error = QStringLiteral("writing the shipment down: %1").arg(failure);
        return false;
    }
    for (const CDBRecord_CustomerOrderLine &line : lines) {
        if (!counts.contains(line.ID))
            continue;
        // Quantity is what this shipment sends, from counts, and not the line's shipped total,
        // which AdvanceLines has already raised. The unit price is copied as well, so the invoice
        // does not follow later changes to the order line.
        if (ExecStatement(db,
                          QStringLiteral("INSERT INTO VL_CustomerShipmentLines (ID, ShipmentID, OrderID, ProductID, "
                                         "Quantity, UnitPrice, DateAdded, Variant) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {NewId(), shipmentId, BindText(order.ID), BindText(line.ProductID),
                           QString::number(counts.value(line.ID)), BindText(line.UnitPrice), BindText(date),
                           BindText(VariantTextOf(db, line))},
                          failure)
            != DBResult::Done) {
            error = QStringLiteral("writing the shipment down: %1").arg(failure);
            return false;
        }
    }
    return true;
}

// Shipped when nothing is left; a reserved order sets its new outstanding quantities aside again.
int FinishOrder(IDatabaseConnection &db, const CDBRecord_CustomerOrder &order, const Lines &lines, bool wasReserved,
                bool allShipped, const QString &userName, const QString &date, QString &error)
{
    if (allShipped) {
        return CDBAccess_CustomerOrders::SetStatus(db, order.ID, CustomerOrderStatus::Shipped, date, error)
                       == DBResult::Done
                   ? CheckedWrite::Done
                   : CheckedWrite::Error;
    }
    // The order's status is left as it was, so an order that was not reserved needs nothing more.
    // A reserved one keeps that status and must hold stock again, as ShipInUnit released
    // everything it held.
    if (!wasReserved)
        return CheckedWrite::Done;
    // The plan used for shipping no longer fits: its stock has been taken and the lots have
    // changed. A new one is made from the free stock as it now stands.
    COrderPlan plan;
    LotsByPart lots;
    QString shortage;
    const int planned = PlanFromFreeStock(db, lines, nullptr, plan, lots, shortage, error);
    // A shortage here is turned from a refusal into an error, with a text about the rest of the
    // order and not about the pieces being shipped.
    if (planned == CheckedWrite::Refused && !shortage.isEmpty()) {
        error = QStringLiteral("what was reserved for the rest of the order is not there any more: %1").arg(shortage);
        return CheckedWrite::Error;
    }
    // A bill too large to count passes through as a refusal with the text PlanFromFreeStock
    // completed.
    if (planned != CheckedWrite::Done)
        return planned;
    return ReserveProductTakes(db, order, plan.takes, userName, date, error)
                   && ReservePartLots(db, order, plan.parts, lots, userName, date, error)
               ? CheckedWrite::Done
               : CheckedWrite::Error;
}

// The steps of one shipment, in an order that matters: nothing is written until the request has
// been checked against the order, and the order's own reservations are released before free stock
// is read. Results are CheckedWrite values, or what Load returned for an order it could not give.
int ShipInUnit(IDatabaseConnection &db, const QString &orderId, const QList<ShipRequestLine> &asked,
               const QString &userName, const QString &date, QString &error)
{
    CDBRecord_CustomerOrder order;
    const int found = CDBAccess_CustomerOrders::Load(db, orderId, order, error);
    if (found != DBResult::Done)
        return found;
    if (order.Status == CustomerOrderStatus::Shipped) {
        error = QStringLiteral("The order is shipped already.");
        return CheckedWrite::Refused;
    }
    // Decides twice below: whether reservations are released before planning, and whether
    // FinishOrder sets the rest aside again.
    const bool wasReserved = order.Status == CustomerOrderStatus::Reserved;
    Lines lines;
    if (!CDBAccess_CustomerOrders::ListLines(db, orderId, lines, error))
        return CheckedWrite::Error;
    if (lines.isEmpty()) {
        error = QStringLiteral("The order has no lines yet: add the products the customer wants first.");
        return CheckedWrite::Refused;
    }
    ShipCounts counts;
    const int chosen = ChooseCounts(db, lines, asked, counts, error);
    if (chosen != CheckedWrite::Done)
        return chosen;
    // A request that passed has at least one count, so this is reached when nothing was asked for
    // by line and no line has anything outstanding.
    if (counts.isEmpty()) {
        error = QStringLiteral("Say how many to ship of at least one line.");
        return CheckedWrite::Refused;
    }
    // What a reserved order holds is the first stock it ships from; the rollback of a refusal
    // below puts it back.
    if (wasReserved
        && (!CDBAccess_StockReservations::ReleaseAllOfOwner(db, CustomerOrdersTableKey, orderId, error)
            || !CDBAccess_ProductInventory::ReleaseReservationsOfOwner(db, CustomerOrdersTableKey, orderId, error)))
        return CheckedWrite::Error;
    COrderPlan plan;
    LotsByPart lots;
    QString shortage;
    const int planned = PlanFromFreeStock(db, lines, &counts, plan, lots, shortage, error);
    // The shortage list alone is not a sentence, so it is wrapped here. A refusal with an empty
    // shortage already has its full text in error.
    if (planned == CheckedWrite::Refused && !shortage.isEmpty())
        error = QStringLiteral("Not enough stock: %1. Nothing was shipped.").arg(shortage);
    if (planned != CheckedWrite::Done)
        return planned;
    const QString note = QStringLiteral("%1 shipped").arg(OrderLabel(order)).left(MaxNote);
    bool allShipped = false;
    // The chain stops at the first failure. AdvanceLines also sets allShipped and updates lines,
    // and FinishOrder depends on both.
    if (!TakeStock(db, plan, lots, userName, note, date, error) || !AdvanceLines(db, lines, counts, allShipped, error)
        || !WriteShipment(db, order, lines, counts, userName, date, error))
        return CheckedWrite::Error;
    return FinishOrder(db, order, lines, wasReserved, allShipped, userName, date, error);
}

// The column numbers follow the line query in ListShipments, so the two must change together;
// column 0 there is the shipment's ID, used for grouping. The line total is left to the caller,
// which also adds it up.
CDBRecord_CustomerShipmentLine ShipmentLineOf(const CDBQueryResult &rows, int row, const QHash<QString, int> &returned)
{
    CDBRecord_CustomerShipmentLine line;
    line.ProductID = RowText(rows, row, 1);
    line.Quantity = RowText(rows, row, 2);
    line.UnitPrice = RowText(rows, row, 3);
    const QString name = RowText(rows, row, 4);
    line.productName = NameWithVariant(NameOrId(name, line.ProductID), RowText(rows, row, 6));
    line.productNumber = RowText(rows, row, 5);
    line.ID = RowText(rows, row, 7);
    // A line without returns has no entry and gets 0.
    line.returned = returned.value(line.ID);
    return line;
}

} // namespace

int CDBRecord_CustomerShipmentLine::Returnable() const
{
    // A quantity of 5 with 2 returned gives 3. Quantity is stored as text, and text that is no
    // whole number counts as 0, which leaves nothing to return.
    return qMax(int(WholeNumberOrZero(Quantity)) - returned, 0);
}

QJsonObject CDBRecord_CustomerShipmentLine::ToJson() const
{
    return {{QStringLiteral("lineId"), ID},
            {QStringLiteral("productId"), ProductID},
            {QStringLiteral("productName"), productName},
            {QStringLiteral("productNumber"), productNumber},
            {QStringLiteral("quantity"), Quantity},
            {QStringLiteral("unitPrice"), UnitPrice},
            {QStringLiteral("lineTotal"), lineTotal},
            {QStringLiteral("returned"), returned},
            {QStringLiteral("returnable"), Returnable()}};
}

// The number goes out twice: as stored, and as the formatted invoice number. When totalComplete is
// false, total covers just the lines that could be priced.
QJsonObject CDBRecord_CustomerShipment::ToJson() const
{
    QJsonArray lineList;
    for (const CDBRecord_CustomerShipmentLine &line : lines)
        lineList.append(line.ToJson());
    return {{QStringLiteral("id"), ID},
            {QStringLiteral("orderId"), OrderID},
            {QStringLiteral("number"), Number},
            {QStringLiteral("invoiceNumber"), InvoiceNumberText(Number)},
            {QStringLiteral("userName"), UserName},
            {QStringLiteral("dateAdded"), DateAdded},
            {QStringLiteral("total"), total},
            {QStringLiteral("totalComplete"), totalComplete},
            {QStringLiteral("lines"), lineList}};
}

// The whole shipment is one unit of work, so a refusal found after reservations were released or
// stock was taken leaves the order as it was.
int CDBAccess_CustomerOrders::Ship(IDatabaseConnection &db, const QString &orderId, const QList<ShipRequestLine> &lines,
                                   const QString &userName, const QString &date, QString &error)
{
    return RunOrderSteps(db, error, [&] { return ShipInUnit(db, orderId, lines, userName, date, error); });
}

bool CDBAccess_CustomerOrders::ListShipments(IDatabaseConnection &db, const QString &orderId,
                                             QList<CDBRecord_CustomerShipment> &out, QString &error)
{
    out.clear();
    CDBRowsWithLines read;
    // A product that is gone sorts by its empty name on every database.
    if (!ReadRowsWithLines(
            db, QStringLiteral("SELECT ID, Number, UserName, DateAdded FROM VL_CustomerShipments WHERE OrderID = ?"),
            QStringLiteral("SELECT l.ShipmentID, l.ProductID, l.Quantity, l.UnitPrice, p.Name, p.PartNumber, "
                           "COALESCE(l.Variant, ''), l.ID FROM VL_CustomerShipmentLines l LEFT JOIN VL_Products p ON "
                           "p.ID = l.ProductID WHERE l.OrderID = ? ORDER BY LOWER(COALESCE(p.Name, '')), l.ProductID, "
                           "LOWER(COALESCE(l.Variant, '')), l.ID"),
            {BindText(orderId)}, read, error))
        return false;
    // Read once for the whole order and looked up by line ID, so the loop below needs no further
    // statements.
    QHash<QString, int> returned;
    if (!CDBAccess_CustomerReturns::ReturnedPerShipmentLine(db, orderId, returned, error))
        return false;
    const CDBQueryResult &shipments = read.records;
    for (int at = 0; at < shipments.Rows.size(); ++at) {
        CDBRecord_CustomerShipment shipment;
        shipment.ID = RowText(shipments, at, 0);
        shipment.OrderID = orderId;
        shipment.Number = RowText(shipments, at, 1);
        shipment.UserName = RowText(shipments, at, 2);
        shipment.DateAdded = RowText(shipments, at, 3);
        qint64 sum = 0;
        // The row numbers come grouped by shipment ID and in the order of the query, so the lines
        // keep their sorting by name. A shipment without lines gets a total of 0.
        for (const int row : read.linesOf.value(shipment.ID)) {
            CDBRecord_CustomerShipmentLine line = ShipmentLineOf(read.lines, row, returned);
            qint64 cents = 0;
            // Summed in whole cents, so there is no rounding drift. Lines worth 750 and 250 cents
            // beside one without a price give a total of 1000 cents, marked as incomplete.
            if (!line.UnitPrice.isEmpty() && LineValueCents(line.Quantity, line.UnitPrice, cents)) {
                line.lineTotal = FormatCents(cents);
                sum += cents;
            } else {
                shipment.totalComplete = false;
            }
            shipment.lines.append(line);
        }
        shipment.total = FormatCents(sum);
        out.append(shipment);
    }
    // The numbers are text, where "10" would come before "9", and the query sets no order, so they
    // are compared here as whole numbers.
    std::stable_sort(out.begin(), out.end(),
                     [](const CDBRecord_CustomerShipment &a, const CDBRecord_CustomerShipment &b) {
                         return WholeNumberOrZero(a.Number) < WholeNumberOrZero(b.Number);
                     });
    return true;
}
