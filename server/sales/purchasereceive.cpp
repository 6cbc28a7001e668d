/*
 * Books a delivery on a purchase order into stock. Receive checks the order, has PlanDelivery turn
 * the sent lines into planned lots without writing, raises the received totals on its in-memory
 * lines, then writes lots, movements, totals and receipt as one unit. A PlannedLot carries its
 * result from planning to writing and points into the order's line list by index, so that list
 * must keep its order in between. Quantities are compared and added as whole thousandths and
 * become text again for storage. Reading the request body and deleting an order's receipts are
 * here too.
 */
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/rowsets.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"
#include "server/sales/purchaseorder.h"
#include "server/sales/purchasereceipts.h"
#include "server/stock/lotfields.h"
#include "server/stock/lotsets.h"
#include "server/stock/partlot.h"
#include "server/stock/productlots.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stocktotals.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

namespace {

// Longest order label kept as a lot's note; the cut is made before the lot's Validate sees it.
constexpr int LotNoteLimit = 2048;
// The movement note is cut to this in Receive, before WriteDelivery checks it.
constexpr int ReceiveNoteLimit = 500;
// The body reader and the key list loop up to this, but both planners read positions 0 to 3 by
// hand, so a change here needs them changed as well.
constexpr int LocationCount = 4;

QString OrderName(const CDBRecord_PurchaseOrder &order)
{
    return NameOrId(order.Name, order.ID);
}

// One delivery line, checked, with the lot it makes.
struct PlannedLot
{
    qsizetype line = 0; // in the order's lines
    // Tells which of the two lots below is filled; a part's plan leaves it false.
    bool product = false;
    CDBRecord_PartInventory partLot;
    CDBRecord_ProductInventory productLot;
    qint64 quantity = 0; // thousandths
    // The text the receipt line stores: three pieces of a product are "3", three units of a part
    // "3.000".
    QString receiptQuantity;
};

// What more came in than the line waits for: the sentence, or nothing.
bool TooMuch(const QString &name, const CDBRecord_PurchaseOrderLine &line, qint64 quantity, QString &error)
{
    // Counted from what had come in before this delivery: Receive raises the lines' totals only
    // after all the planning.
    const qint64 outstanding = line.Outstanding();
    if (quantity <= outstanding)
        return false;
    // With 2500 outstanding and 3000 sent the sentence says only 2.500 is outstanding; at zero or
    // below there is no figure worth naming.
    error = outstanding > 0 ? QStringLiteral("%1: only %2 is outstanding, not %3.")
                                  .arg(name, FormatFixedDecimal(outstanding, 3), FormatFixedDecimal(quantity, 3))
                            : QStringLiteral("%1: all of it has come in already.").arg(name);
    return true;
}

// Fills plan.productLot from the order line and the sent text, or leaves a sentence in error. Each
// product is read by itself, whereas PlanPartLot gets its parts already read.
int PlanProductLot(IDatabaseConnection &db, const CDBRecord_PurchaseOrder &order,
                   const CDBRecord_PurchaseOrderLine &line, const QString &sent, const QStringList &locations,
                   const QString &date, PlannedLot &plan, QString &error)
{
    CDBRecord_Product product;
    const int found = CDBAccess_Products::Get(db, line.ProductID, product, error);
    // A product that is gone is a refusal with a sentence for people; any other failed read stays
    // an error.
    if (found == DBResult::NotFound) {
        error = QStringLiteral("The product %1 of the order does not exist any more: it cannot be put into stock.")
                    .arg(line.ProductID);
        return CheckedWrite::Refused;
    }
    if (found != DBResult::Done)
        return CheckedWrite::Error;
    QString name = NameOrId(product.Name, product.ID);
    if (!line.VariantID.isEmpty()) {
        // Empty attributes are taken to mean the variant is gone. The line's own Variant text then
        // names it in the sentence, since there is nothing else left to show.
        const QString attributes = CDBAccess_ProductVariants::GetAttributes(db, line.VariantID);
        name = QStringLiteral("%1, %2").arg(name, attributes.isEmpty() ? line.Variant : attributes);
        if (attributes.isEmpty()) {
            error = QStringLiteral("%1: that variant does not exist any more, so what came in cannot be put on its "
                                   "shelf.")
                        .arg(name);
            return CheckedWrite::Refused;
        }
    }
    bool read = false;
    // The whole text has to be an integer: "1.5", an empty text and a number too large for int all
    // leave read false.
    const int count = sent.trimmed().toInt(&read, 10);
    if (!read || count <= 0) {
        error = QStringLiteral("%1 is counted: what came in must be a whole number above 0.").arg(name);
        return CheckedWrite::Refused;
    }
    // Widened before multiplying: 3000000 pieces are 3000000000 thousandths, more than a 32-bit
    // int holds.
    plan.quantity = qint64(count) * 1000;
    if (TooMuch(name, line, plan.quantity, error))
        return CheckedWrite::Refused;
    CDBRecord_ProductInventory &lot = plan.productLot;
    // The ID is made while planning, so WriteReceipt can name the lot from the plan without
    // reading it back.
    lot.ID = NewId();
    lot.ProductID = line.ProductID;
    lot.VariantID = line.VariantID;
    // value() gives an empty text where the list is shorter, so fewer than four locations do no
    // harm. All lots of one delivery get the same locations.
    lot.Location1 = locations.value(0).trimmed();
    lot.Location2 = locations.value(1).trimmed();
    lot.Location3 = locations.value(2).trimmed();
    lot.Location4 = locations.value(3).trimmed();
    lot.Quantity = count;
    lot.UnitCost = line.UnitCost;
    lot.Notes = PurchaseOrderLabel(order).left(LotNoteLimit);
    lot.DateAdded = date;
    if (!lot.Validate(error))
        return CheckedWrite::Refused;
    plan.product = true;
    plan.receiptQuantity = QString::number(count);
    return CheckedWrite::Done;
}

// Fills plan.partLot in the same way as PlanProductLot, but allows fractions unless the part is
// counted in whole units. parts must hold the parts of the delivery's lines; one not found there
// counts as deleted.
int PlanPartLot(const QHash<QString, CDBRecord_Part> &parts, const CDBRecord_PurchaseOrder &order,
                const CDBRecord_PurchaseOrderLine &line, const QString &sent, const QStringList &locations,
                const QString &date, PlannedLot &plan, QString &error)
{
    const auto found = parts.constFind(line.PartID);
    if (found == parts.constEnd()) {
        error = QStringLiteral("The part %1 of the order does not exist any more: it cannot be put into stock.")
                    .arg(line.PartID);
        return CheckedWrite::Refused;
    }
    const CDBRecord_Part &part = found.value();
    const QString name = NameOrId(part.Name, part.PartID);
    const QString quantity = sent.trimmed();
    // Takes CheckQuantityText's own message, which is dropped for a sentence that names the part.
    QString unused;
    // An unreadable text gives 0 here, so the test below turns it away together with a real zero
    // and negative numbers.
    plan.quantity = PurchaseQuantity(quantity);
    if (!CheckQuantityText(quantity, unused) || plan.quantity <= 0) {
        error = QStringLiteral("%1: what came in must be a number above 0, such as 12 or 0.25.").arg(name);
        return CheckedWrite::Refused;
    }
    if (part.WholeUnits && !IsWholeNumberText(quantity)) {
        error = QStringLiteral("%1 is counted in whole units: what came in must be a whole number.").arg(name);
        return CheckedWrite::Refused;
    }
    if (TooMuch(name, line, plan.quantity, error))
        return CheckedWrite::Refused;
    CDBRecord_PartInventory &lot = plan.partLot;
    lot.InventoryID = NewId();
    lot.PartID = line.PartID;
    lot.Location1 = locations.value(0).trimmed();
    lot.Location2 = locations.value(1).trimmed();
    lot.Location3 = locations.value(2).trimmed();
    lot.Location4 = locations.value(3).trimmed();
    // Stored from the thousandths, not as typed: "0.25" is read as 250 and written as "0.250".
    lot.Quantity = FormatFixedDecimal(plan.quantity, 3);
    lot.UnitCost = line.UnitCost;
    lot.Notes = PurchaseOrderLabel(order).left(LotNoteLimit);
    lot.DateAdded = date;
    if (!lot.Validate(error))
        return CheckedWrite::Refused;
    plan.receiptQuantity = lot.Quantity;
    return CheckedWrite::Done;
}

// Every line of the delivery checked in its order, before anything is written: the first
// that fails decides the sentence.
int PlanDelivery(IDatabaseConnection &db, const CDBRecord_PurchaseOrder &order,
                 const QList<CDBRecord_PurchaseOrderLine> &lines, const QList<PurchaseDeliveryLine> &delivery,
                 const QStringList &locations, const QString &date, QList<PlannedLot> &plans, QString &error)
{
    // The parts of the delivery's part lines, read in one statement, not one for each line.
    QSet<QString> sentLines;
    for (const PurchaseDeliveryLine &sent : delivery)
        sentLines.insert(sent.LineID);
    QStringList partIds;
    for (const CDBRecord_PurchaseOrderLine &line : lines) {
        // Sent IDs that match no line are passed over here; the loop over the delivery refuses
        // them.
        if (!line.IsProductLine() && sentLines.contains(line.ID))
            partIds.append(line.PartID);
    }
    // Both arguments go in at once, so the "%1" that replaces "%2" is not filled itself. The
    // statement still ends in "IN (%1)", where ReadForKeys puts the keys.
    const CDBQueryResult read = ReadForKeys(db,
                                            QStringLiteral("SELECT %1 FROM VL_Parts WHERE PartID IN (%2)")
                                                .arg(CDBRecord_Part::Fields().Columns, QStringLiteral("%1")),
                                            partIds);
    // Has to stop here: with an empty hash, each part would be reported as deleted.
    if (!read.Ok) {
        error = read.Error;
        return CheckedWrite::Error;
    }
    QHash<QString, CDBRecord_Part> parts;
    for (int row = 0; row < read.Rows.size(); ++row) {
        CDBRecord_Part part = CDBRecord_Part::ReadRow(read, row);
        parts.insert(part.PartID, part);
    }
    QStringList named;
    for (const PurchaseDeliveryLine &sent : delivery) {
        qsizetype at = 0;
        // Finds the position and not just the line, because the plan keeps the index; reaching the
        // end means the order has no such line.
        while (at < lines.size() && lines.at(at).ID != sent.LineID)
            ++at;
        if (at == lines.size()) {
            error = QStringLiteral("The order has no line %1.").arg(sent.LineID);
            return CheckedWrite::Refused;
        }
        // TooMuch checks each entry alone against what is outstanding. Two entries of 6 on a line
        // waiting for 10 would both pass and bring in 12.
        if (named.contains(sent.LineID)) {
            error = QStringLiteral("A line is in the delivery twice.");
            return CheckedWrite::Refused;
        }
        named.append(sent.LineID);
        PlannedLot plan;
        plan.line = at;
        const CDBRecord_PurchaseOrderLine &line = lines.at(at);
        const int checked = line.IsProductLine()
                                ? PlanProductLot(db, order, line, sent.Quantity, locations, date, plan, error)
                                : PlanPartLot(parts, order, line, sent.Quantity, locations, date, plan, error);
        if (checked != CheckedWrite::Done)
            return checked;
        plans.append(plan);
    }
    return CheckedWrite::Done;
}

// Inserts one product lot with its history through InsertLot and narrows the result to Done,
// Refused or Error.
int WriteProductLot(IDatabaseConnection &db, PlannedLot &plan, const QString &userName, const QString &note,
                    const QString &date, QString &error)
{
    const int result = CDBAccess_ProductInventory::InsertLot(db, plan.productLot, ProductMovementKind::Received,
                                                             userName, note, date, error);
    if (result == CheckedWrite::Done)
        return CheckedWrite::Done;
    // NotFound becomes Refused, because Receive hands NotFound on from loading the order, and a
    // caller could not tell the two apart.
    return result == CheckedWrite::NotFound || result == CheckedWrite::Refused ? int(CheckedWrite::Refused)
                                                                               : int(CheckedWrite::Error);
}

// Writes one receipt row and one receipt line for each plan, all sharing the new receipt's ID. Lot
// IDs come from the plans, so part and product lots are treated alike.
int WriteReceipt(IDatabaseConnection &db, const QString &orderId, const QList<CDBRecord_PurchaseOrderLine> &lines,
                 const QList<PlannedLot> &plans, const QString &userName, const QString &date, QString &error)
{
    const QString receiptId = NewId();
    QString failure;
    QList<QStringList> rows;
    for (const PlannedLot &plan : plans) {
        // The eight values must stay in the order of the insert's columns, as they are matched by
        // position, c0 to c7.
        rows.append({NewId(), receiptId, orderId, lines.at(plan.line).ID,
                     plan.product ? plan.productLot.ID : plan.partLot.InventoryID,
                     plan.product ? QStringLiteral("product") : QStringLiteral("part"), plan.receiptQuantity, date});
    }
    // The receipt goes first, and && skips its lines if that fails, so failure holds the message
    // of the statement that went wrong.
    const bool written =
        ExecStatement(db,
                      QStringLiteral("INSERT INTO VL_PurchaseReceipts (ID, OrderID, UserName, DateAdded) "
                                     "VALUES (?, ?, ?, ?)"),
                      {receiptId, BindText(orderId), BindText(userName.trimmed()), BindText(date)}, failure)
            == DBResult::Done
        && ExecForRows(db,
                       QStringLiteral("INSERT INTO VL_PurchaseReceiptLines (ID, ReceiptID, OrderID, LineID, LotID, "
                                      "Kind, Quantity, DateAdded) SELECT c0, c1, c2, c3, c4, c5, c6, c7 FROM (%1) R"),
                       8, rows, failure);
    if (!written) {
        error = QStringLiteral("writing the delivery down: %1").arg(failure);
        return CheckedWrite::Error;
    }
    return CheckedWrite::Done;
}

// The delivery's rows, each kind in one statement for all its lines: the part lots (each with
// nothing reserved), their history rows, the lines' received quantities and the receipt's
// rows. Line by line, each lot's insert ran the search index's statement triggers on
// PostgreSQL by itself, and every row was a round trip of its own. Product lots are few and
// go one by one, each with its own history.
int WriteDelivery(IDatabaseConnection &db, const QString &orderId, const QList<CDBRecord_PurchaseOrderLine> &lines,
                  QList<PlannedLot> &plans, const QString &userName, const QString &note, const QString &date,
                  QString &error)
{
    // Checked before the first write, so a bad note is refused with nothing stored.
    if (!CheckMovementNote(note, error))
        return CheckedWrite::Refused;
    QList<QStringList> lots;
    QList<CDBRecord_StockMovement> movements;
    QList<QStringList> received;
    for (PlannedLot &plan : plans) {
        if (plan.product) {
            // Written at once, while part lots wait for the statements after the loop. If one of
            // those fails, this lot is already inserted, so the function has to run inside the
            // unit Receive opens.
            const int written = WriteProductLot(db, plan, userName, note, date, error);
            if (written != CheckedWrite::Done)
                return written;
        } else {
            // A copy, so that Reserved is set for the insert and the movement while the plan stays
            // as it was.
            CDBRecord_PartInventory stored = plan.partLot;
            stored.Reserved = QStringLiteral("0");
            lots.append(RowTexts(CDBRecord_PartInventory::Fields().InsertValues(stored)));
            // Written for an empty lot too, so the history of a lot always begins with its arrival.
            movements.append(StockMovementRow(stored, StockMovementKind::Added, QStringLiteral("0"), stored.Quantity,
                                              userName, note, date));
        }
        const CDBRecord_PurchaseOrderLine &line = lines.at(plan.line);
        // Received is already the new total, raised by Receive, so the update below overwrites the
        // column and must not add to it.
        received.append({line.ID, line.Received});
    }
    int lotColumns = 0;
    // InsertRowsSql also sets lotColumns, the width ExecForRows needs for the rows collected in
    // lots.
    const QString insertLots = InsertRowsSql(CDBRecord_PartInventory::Fields().InsertSql, lotColumns);
    QString failure;
    // Their search pieces are counted once for all of them, after the insert.
    if (!InsertWithSearchInsertsHeld(
            db, CDBRecord_PartInventory::Fields().Table,
            [&] { return ExecForRows(db, insertLots, lotColumns, lots, failure); }, failure)) {
        error = QStringLiteral("writing the lots: %1").arg(failure);
        return CheckedWrite::Error;
    }
    // A delivery of products alone comes here with no lots and no movements; both calls are made
    // all the same.
    if (!InsertStockMovements(db, movements, error))
        return CheckedWrite::Error;
    if (!ExecForRows(db,
                     QStringLiteral("UPDATE VL_PurchaseOrderLines SET Received = R.c1 FROM (%1) R "
                                    "WHERE VL_PurchaseOrderLines.ID = R.c0"),
                     2, received, failure)) {
        error = QStringLiteral("writing what the lines received: %1").arg(failure);
        return CheckedWrite::Error;
    }
    return WriteReceipt(db, orderId, lines, plans, userName, date, error);
}

} // namespace

qint64 PurchaseQuantity(const QString &text)
{
    // The result 0 does not tell an unreadable text from a real zero, so PlanPartLot checks the
    // text as well. "0.25" gives 250.
    qint64 value = 0;
    return ParseFixedDecimal(text.trimmed(), 3, value) ? value : 0;
}

namespace {
// Shared by the reader and PurchaseDeliveryKeys, so the described keys are the ones read.
const QString DeliveryKeyLines = QStringLiteral("lines");
const QString DeliveryKeyLineId = QStringLiteral("lineId");
const QString DeliveryKeyQuantity = QStringLiteral("quantity");
} // namespace

void PurchaseDeliveryFromJson(const QJsonObject &body, QList<PurchaseDeliveryLine> &delivery, QStringList &locations)
{
    // A quantity sent as the JSON number 5 becomes an empty text, which planning then refuses; it
    // has to be sent as "5".
    const auto text = [](const QJsonValue &value) { return value.isString() ? value.toString() : QString(); };
    delivery.clear();
    locations.clear();
    const QJsonArray lines = body.value(DeliveryKeyLines).toArray();
    for (const QJsonValue &element : lines) {
        const QJsonObject line = element.toObject();
        delivery.append({text(line.value(DeliveryKeyLineId)), text(line.value(DeliveryKeyQuantity))});
    }
    // Adds an entry for a missing location too, so positions always match the location numbers.
    for (int at = 0; at < LocationCount; ++at)
        locations.append(text(body.value(LocationKey(at))));
}

QList<QPair<QString, QString>> PurchaseDeliveryKeys()
{
    QList<QPair<QString, QString>> keys{
        {DeliveryKeyLines,
         QStringLiteral("list of objects {`%1` text, `%2` text}").arg(DeliveryKeyLineId, DeliveryKeyQuantity)}};
    for (int at = 0; at < LocationCount; ++at)
        keys.append({LocationKey(at), QStringLiteral("text")});
    return keys;
}

// Returns NotFound for an order that is not there, Refused with a sentence for people, Error when
// reading or writing fails. Each check before the unit returns without having written anything.
int CDBAccess_PurchaseOrders::Receive(IDatabaseConnection &db, const QString &orderId,
                                      const QList<PurchaseDeliveryLine> &delivery, const QStringList &locations,
                                      const QString &userName, const QString &date, QString &error)
{
    // A delivery takes several statements; without a transaction, a failure midway could leave
    // lots in stock that no receipt knows of.
    if (!db.SupportsTransactions()) {
        error = PurchaseNoTransactions();
        return CheckedWrite::Error;
    }
    CDBRecord_PurchaseOrder order;
    const int found = Load(db, orderId, order, error);
    if (found != DBResult::Done)
        return found;
    if (order.Status != PurchaseOrderStatus::Ordered) {
        error =
            order.Status == PurchaseOrderStatus::Open
                ? QStringLiteral("Place the order first: only an order that is placed can be received.")
                : QStringLiteral("The order is %1: nothing more can be received on it.").arg(order.Status.toLower());
        return CheckedWrite::Refused;
    }
    if (delivery.isEmpty()) {
        error = QStringLiteral("Say how much came in of at least one line.");
        return CheckedWrite::Refused;
    }
    QList<CDBRecord_PurchaseOrderLine> lines;
    // All lines are needed, not just the delivered ones, because the order is complete only when
    // none of them waits for more.
    if (CDBAccess_PurchaseOrderLines::ListAllOfOrder(db, orderId, lines, error) != DBResult::Done)
        return CheckedWrite::Error;
    QList<PlannedLot> plans;
    const int planned = PlanDelivery(db, order, lines, delivery, locations, date, plans, error);
    if (planned != CheckedWrite::Done)
        return planned;

    const QString note = QStringLiteral("Received on purchase order %1").arg(OrderName(order)).left(ReceiveNoteLimit);
    // Done after planning, which needs the old totals, and before writing, which stores the new
    // ones. A line at "4.000" that gets 6000 thousandths becomes "10.000".
    for (const PlannedLot &plan : plans) {
        CDBRecord_PurchaseOrderLine &line = lines[plan.line];
        line.Received = FormatFixedDecimal(PurchaseQuantity(line.Received) + plan.quantity, 3);
    }
    return RunAsOneUnit(db, error, [&] {
        const int written = WriteDelivery(db, orderId, lines, plans, userName, note, date, error);
        if (written != CheckedWrite::Done)
            return written;
        // Below one thousandth means nothing is outstanding: 10.000 ordered and 9.999 received
        // leaves 1, so the order stays open for more.
        const bool complete = std::all_of(lines.cbegin(), lines.cend(), [](const CDBRecord_PurchaseOrderLine &line) {
            return PurchaseQuantity(line.Quantity) - PurchaseQuantity(line.Received) < 1;
        });
        // An incomplete order keeps the status Ordered, which the check at the top requires for
        // the next delivery. The order date is passed through unchanged.
        if (complete
            && SetStatus(db, orderId, PurchaseOrderStatus::Received, order.DateOrdered, date, error) != DBResult::Done)
            return int(CheckedWrite::Error);
        // The casts give all returns of the lambda the type int, which its deduced return type
        // needs.
        return int(CheckedWrite::Done);
    });
}

bool CDBAccess_PurchaseReceipts::DeleteForOrder(IDatabaseConnection &db, const QString &orderId, QString &error)
{
    return RunAsOneUnitOk(db, error, [&] {
        // Receipt lines go before the receipts they belong to. Both tables carry OrderID, so
        // neither delete has to look up the other; a failure stops before the order's own lines
        // are touched.
        for (const char *table : {"VL_PurchaseReceiptLines", "VL_PurchaseReceipts"}) {
            if (ExecStatement(db, QStringLiteral("DELETE FROM %1 WHERE OrderID = ?").arg(QLatin1String(table)),
                              {BindText(orderId)}, error)
                != DBResult::Done)
                return false;
        }
        return CDBAccess_PurchaseOrderLines::DeleteByOwner(db, PurchaseOrdersTableKey, orderId, error)
               == DBResult::Done;
    });
}
