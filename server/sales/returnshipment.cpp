/*
 * Takes back pieces of a shipment under a new credit note, and lists the returns an order already
 * has. ReturnShipment runs ReturnInUnit through RunOrderSteps; ReturnInUnit gathers the order, the
 * shipment and the earlier returns in a ReturnContext, then passes each requested line through
 * ReturnLine, which calls Restock when the line asks for it. Lots are therefore inserted while
 * later lines are still unchecked, and the credit number and the return's own rows are written
 * only after the last line has passed. Totals are not stored: ReturnInUnit and ListForOrder both
 * work them out with PriceLine.
 */
#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/variantattributes.h"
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
#include "server/sales/orderreserve.h"
#include "server/stock/productlots.h"
#include "server/stock/stocktotals.h"

#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

// Measured after trimming. A longer reason is refused, while the two note texts below are cut to
// their limits instead.
constexpr int MaxReason = 500;
constexpr int ReturnMaxMovementNote = 500;
constexpr int ReturnMaxLotNotes = 2048;
// Added to the end of a refusal sentence, hence the space it begins with.
const QString KeepOutOfStock =
    QStringLiteral(" Return it without putting it back into stock, and correct the stock by hand.");

// What came back, as a request writes it: digits only, above 0, within 32 bits.
bool ReadReturnCount(const QString &text, int &count)
{
    const QString trimmed = text.trimmed();
    // Checking the characters first refuses what toInt would accept, such as "+5" or "-0"; spaces
    // around the digits are allowed.
    if (trimmed.isEmpty() || std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
            return c < QLatin1Char('0') || c > QLatin1Char('9');
        }))
        return false;
    bool ok = false;
    // Digits alone can still be too large: "2147483648" passes the check above and fails here, and
    // "0" reads well but is refused by the last test.
    count = trimmed.toInt(&ok);
    return ok && count > 0;
}

// The line's value, added to the return's sum, or none (which leaves the total incomplete).
void PriceLine(CDBRecord_CustomerReturnLine &line, qint64 &sum, bool &complete)
{
    qint64 cents = 0;
    // A line without a usable price keeps its lineTotal as it was and adds nothing. With one line
    // worth 750 cents and one unpriced, sum is 750 and complete is false, so the total shown
    // covers the priced line only. Nothing here sets complete back to true, so one such line marks
    // the whole return.
    if (line.unitPrice.isEmpty() || !LineValueCents(line.quantity, line.unitPrice, cents)) {
        complete = false;
        return;
    }
    line.lineTotal = FormatCents(cents);
    sum += cents;
}

// A line as it was shipped, with the price it was shipped at. ReadShipment fills it by position in
// a braced list, so the order of these fields must match the order of the columns it selects.
struct ShipmentLine
{
    QString id;
    QString productId;
    QString quantity;
    QString unitPrice;
    // The attributes as text, not a variant's ID; empty when the product was shipped without a
    // variant.
    QString variant;
};

// Everything one return needs to know of its order and shipment.
struct ReturnContext
{
    // The order's name, or its ID, as quoted in the lot's notes and in the stock movement.
    QString orderLabel;
    QList<ShipmentLine> shipmentLines;
    // Pieces that came back in earlier returns, by shipment line ID. A line that is not in it
    // counts as 0. It is read once, before the request's lines are handled, and is not raised as
    // they pass.
    QHash<QString, int> returnedBefore;
    // Up to four shelf positions, used alike for each lot this return creates.
    QStringList locations;
    QString userName;
    QString date;
};

// A request line that has passed its checks: shown is the part the caller gets to see, while the
// other fields go only into the table row WriteReturn makes.
struct RecordedLine
{
    CDBRecord_CustomerReturnLine shown;
    QString shipmentLineId;
    QString variant;
    // Stays empty when the line was not put back into stock.
    QString lotId;
};

// Puts the returned pieces back as a new lot: the variant must still exist, and the product.
int Restock(IDatabaseConnection &db, const ReturnContext &context, const CDBRecord_CustomerReturn &recorded,
            const ShipmentLine &shipped, bool productFound, const QString &label, int count, QString &lotId,
            QString &error)
{
    // The product is only needed for a lot. The same line without restocking is still accepted,
    // which is what the added sentence tells the user to do.
    if (!productFound) {
        error = QStringLiteral("%1: that product does not exist any more, so it cannot go back into stock.").arg(label)
                + KeepOutOfStock;
        return CheckedWrite::Refused;
    }
    CDBRecord_ProductInventory lot;
    if (!shipped.variant.isEmpty()) {
        VariantAttributePairs pairs;
        CDBRecord_ProductVariant variant;
        QString unread;
        // The shipment line holds the variant as text, so it is parsed into attribute pairs and
        // looked up by their key to get the ID the variant has now; the lot refers to that ID.
        if (!ParseVariantAttributes(shipped.variant, pairs, unread)
            || CDBAccess_ProductVariants::FindByKey(db, shipped.productId, VariantKey(pairs), variant, unread)
                   != DBResult::Done) {
            error =
                QStringLiteral("%1: that variant does not exist any more, so it has no shelf to go back to.").arg(label)
                + KeepOutOfStock;
            return CheckedWrite::Refused;
        }
        lot.VariantID = variant.id;
    }
    lot.ID = NewId();
    lot.ProductID = shipped.productId;
    // QStringList::value gives an empty string past the end, so a list with fewer than four places
    // leaves the rest blank.
    lot.Location1 = context.locations.value(0).trimmed();
    lot.Location2 = context.locations.value(1).trimmed();
    lot.Location3 = context.locations.value(2).trimmed();
    lot.Location4 = context.locations.value(3).trimmed();
    lot.Quantity = count;
    lot.Reserved = 0;
    // The credit number comes from recorded, which must have its number before any line is
    // restocked. The text is cut because an order's name has no bound here.
    lot.Notes = QStringLiteral("Returned: order %1, credit note %2")
                    .arg(context.orderLabel, recorded.CreditNumberText())
                    .left(ReturnMaxLotNotes);
    lot.DateAdded = context.date;
    // Checked once the lot is filled in; a lot that breaks its own rules refuses the return with
    // the text Validate gives.
    if (!lot.Validate(error))
        return CheckedWrite::Refused;
    const QString note = QStringLiteral("Returned on order %1, credit note %2")
                             .arg(context.orderLabel, recorded.CreditNumberText())
                             .left(ReturnMaxMovementNote);
    const int inserted = CDBAccess_ProductInventory::InsertLot(db, lot, QStringLiteral("returned"), context.userName,
                                                               note, context.date, error);
    // NotFound is turned into Refused, because ReturnInUnit uses NotFound to say that the order
    // itself does not exist.
    if (inserted == CheckedWrite::NotFound || inserted == CheckedWrite::Refused)
        return CheckedWrite::Refused;
    if (inserted != CheckedWrite::Done)
        return CheckedWrite::Error;
    // Set only after the lot has been inserted, so a return line never names a lot that was not
    // written.
    lotId = lot.ID;
    return CheckedWrite::Done;
}

// One request line checked against its shipment line, restocked when it asks to be.
int ReturnLine(IDatabaseConnection &db, const ReturnContext &context, const CDBRecord_CustomerReturn &recorded,
               const CustomerReturnRequestLine &asked, QSet<QString> &seen, RecordedLine &out, QString &error)
{
    // Looked up among this shipment's lines only, so the ID of a line from another shipment is
    // refused.
    const auto shipped = std::find_if(context.shipmentLines.cbegin(), context.shipmentLines.cend(),
                                      [&](const ShipmentLine &line) { return line.id == asked.lineId; });
    if (shipped == context.shipmentLines.cend()) {
        error = QStringLiteral("That shipment has no line %1.").arg(asked.lineId);
        return CheckedWrite::Refused;
    }
    // returnedBefore does not include the lines of this same request. If 6 pieces could still come
    // back, two entries of 6 for one line would each pass the check below and return 12, so a
    // second entry is refused.
    if (seen.contains(asked.lineId)) {
        error = QStringLiteral("A line is in the return twice.");
        return CheckedWrite::Refused;
    }
    seen.insert(asked.lineId);
    CDBRecord_Product product;
    const int read = CDBAccess_Products::Get(db, shipped->productId, product, error);
    // A product that is gone does not stop the return; only a failed read does. The label then
    // falls back on the product's ID and the part number stays empty.
    if (read != DBResult::Done && read != DBResult::NotFound)
        return CheckedWrite::Error;
    const bool productFound = read == DBResult::Done;
    const QString name = NameOrId(productFound ? product.Name : QString(), shipped->productId);
    const QString label = NameWithVariant(name, shipped->variant);
    int count = 0;
    if (!ReadReturnCount(asked.quantity, count)) {
        error = QStringLiteral("%1: what came back must be a whole number above 0.").arg(label);
        return CheckedWrite::Refused;
    }
    // With 10 shipped and 4 returned before, 6 can still come back: a count of 6 passes, and 7 is
    // refused with "only 6 ... not 7". At 0 or less the message says that all of it has come back.
    const qint64 returnable = WholeNumberOrZero(shipped->quantity) - context.returnedBefore.value(shipped->id);
    if (count > returnable) {
        error = returnable > 0 ? QStringLiteral("%1: only %2 of that shipment can still come back, not %3.")
                                     .arg(label)
                                     .arg(returnable)
                                     .arg(count)
                               : QStringLiteral("%1: all of that shipment has come back already.").arg(label);
        return CheckedWrite::Refused;
    }
    // Last of the checks, since it writes: a line with a bad count has been refused before a lot
    // is made for it.
    if (asked.restock) {
        const int stocked = Restock(db, context, recorded, *shipped, productFound, label, count, out.lotId, error);
        if (stocked != CheckedWrite::Done)
            return stocked;
    }
    out.shipmentLineId = shipped->id;
    out.variant = shipped->variant;
    out.shown.productId = shipped->productId;
    out.shown.productName = label;
    out.shown.productNumber = productFound ? product.PartNumber : QString();
    // Written from the number that was read, so " 007 " is stored as "7".
    out.shown.quantity = QString::number(count);
    // Copied from the shipment line, so the credit uses the price of the shipment and not the
    // product's price today.
    out.shown.unitPrice = shipped->unitPrice;
    out.shown.restocked = asked.restock;
    return CheckedWrite::Done;
}

// Writes the return's row first and then one row per line. The loop ends at the first statement
// that fails, and failure keeps that statement's text. Rows already written are not removed here,
// so it must run inside the steps RunOrderSteps was given.
bool WriteReturn(IDatabaseConnection &db, const CDBRecord_CustomerReturn &recorded, const QList<RecordedLine> &lines,
                 QString &error)
{
    QString failure;
    bool written =
        ExecStatement(db,
                      QStringLiteral("INSERT INTO VL_CustomerReturns (ID, OrderID, ShipmentID, Number, "
                                     "Reason, UserName, DateAdded) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {recorded.id, BindText(recorded.orderId), BindText(recorded.shipmentId), recorded.number,
                       BindText(recorded.reason), BindText(recorded.userName), BindText(recorded.dateAdded)},
                      failure)
        == DBResult::Done;
    for (int at = 0; written && at < lines.size(); ++at) {
        const RecordedLine &line = lines.at(at);
        written = ExecStatement(db,
                                QStringLiteral("INSERT INTO VL_CustomerReturnLines (ID, ReturnID, OrderID, "
                                               "ShipmentLineID, ProductID, Variant, Quantity, UnitPrice, Restocked, "
                                               "LotID, DateAdded) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                {NewId(), recorded.id, BindText(recorded.orderId), BindText(line.shipmentLineId),
                                 BindText(line.shown.productId), BindText(line.variant), line.shown.quantity,
                                 BindText(line.shown.unitPrice),
                                 line.shown.restocked ? QStringLiteral("1") : QStringLiteral("0"), BindText(line.lotId),
                                 BindText(recorded.dateAdded)},
                                failure)
                  == DBResult::Done;
    }
    if (!written)
        error = QStringLiteral("writing the return down: %1").arg(failure);
    return written;
}

// The shipment's lines; Refused when the order has no such shipment.
int ReadShipment(IDatabaseConnection &db, const QString &orderId, const QString &shipmentId, QString &number,
                 QList<ShipmentLine> &lines, QString &error)
{
    // Both reads ask for the order as well as the shipment, so a shipment that belongs to another
    // order is treated as not there.
    const CDBQueryResult shipment =
        db.Exec(QStringLiteral("SELECT Number FROM VL_CustomerShipments WHERE ID = ? AND OrderID = ?"),
                {BindText(shipmentId), BindText(orderId)});
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT ID, ProductID, Quantity, UnitPrice, COALESCE(Variant, '') FROM "
                               "VL_CustomerShipmentLines WHERE ShipmentID = ? AND OrderID = ?"),
                {BindText(shipmentId), BindText(orderId)});
    // Tested before the empty result, so that a failed read is reported as an error and not as a
    // missing shipment.
    if (!shipment.Ok || !rows.Ok) {
        error = shipment.Ok ? rows.Error : shipment.Error;
        return CheckedWrite::Error;
    }
    if (shipment.Rows.isEmpty()) {
        error = QStringLiteral("The order has no such shipment.");
        return CheckedWrite::Refused;
    }
    number = RowText(shipment, 0, 0);
    for (int row = 0; row < rows.Rows.size(); ++row) {
        lines.append({RowText(rows, row, 0), RowText(rows, row, 1), RowText(rows, row, 2), RowText(rows, row, 3),
                      RowText(rows, row, 4)});
    }
    return CheckedWrite::Done;
}

// Does the whole return and fills in the parts of context the caller left empty. The cheap
// refusals come first; after them the credit number is fetched, the lines are checked and
// restocked, and the records are written. Any result but Done leaves out untouched.
int ReturnInUnit(IDatabaseConnection &db, const QString &orderId, const QString &shipmentId,
                 const QList<CustomerReturnRequestLine> &asked, ReturnContext &context, const QString &reason,
                 CDBRecord_CustomerReturn &out, QString &error)
{
    CDBRecord_CustomerOrder order;
    const int found = CDBAccess_CustomerOrders::Get(db, orderId, order, error);
    if (found == DBResult::NotFound) {
        // The code alone says that the order is missing; no text goes with it.
        error.clear();
        return CheckedWrite::NotFound;
    }
    if (found != DBResult::Done)
        return CheckedWrite::Error;
    context.orderLabel = NameOrId(order.Name, order.ID);
    const QString trimmedReason = reason.trimmed();
    if (trimmedReason.size() > MaxReason) {
        error = QStringLiteral("The reason is too long: at most %1 characters.").arg(MaxReason);
        return CheckedWrite::Refused;
    }
    QString shipmentNumber;
    const int shipmentRead = ReadShipment(db, orderId, shipmentId, shipmentNumber, context.shipmentLines, error);
    if (shipmentRead != CheckedWrite::Done)
        return shipmentRead;
    if (asked.isEmpty()) {
        error = QStringLiteral("Say how many came back of at least one line.");
        return CheckedWrite::Refused;
    }
    // Needed before the loop: without these counts ReturnLine would allow the full shipped
    // quantity again.
    if (!CDBAccess_CustomerReturns::ReturnedPerShipmentLine(db, orderId, context.returnedBefore, error))
        return CheckedWrite::Error;
    CDBRecord_CustomerReturn recorded;
    recorded.id = NewId();
    recorded.orderId = orderId;
    recorded.shipmentId = shipmentId;
    recorded.invoiceNumber = InvoiceNumberText(shipmentNumber);
    recorded.reason = trimmedReason;
    recorded.userName = context.userName.trimmed();
    recorded.dateAdded = context.date;
    qint64 number = 0;
    // Fetched ahead of the lines because the notes Restock writes quote the credit number.
    if (!NextDocumentNumber(db, DocumentSeries::CreditNotes, number, error))
        return CheckedWrite::Error;
    recorded.number = QString::number(number);
    QList<RecordedLine> lines;
    QSet<QString> seen;
    qint64 sum = 0;
    for (const CustomerReturnRequestLine &request : asked) {
        RecordedLine line;
        const int checked = ReturnLine(db, context, recorded, request, seen, line, error);
        if (checked != CheckedWrite::Done)
            return checked;
        // Must come before the append, which copies the line: priced later, the copy in recorded
        // would have no lineTotal.
        PriceLine(line.shown, sum, recorded.totalComplete);
        recorded.lines.append(line.shown);
        lines.append(line);
    }
    recorded.total = FormatCents(sum);
    // Stores the number just used, not the one after it, as the series' setting. It shares its
    // date with the return.
    if (WriteSetting(db, QLatin1String(DocumentSeries::CreditNotes.setting), recorded.number, recorded.dateAdded, error)
            != SettingResult::Stored
        || !WriteReturn(db, recorded, lines, error))
        return CheckedWrite::Error;
    out = recorded;
    return CheckedWrite::Done;
}

} // namespace

// Here restocked is true or false for the line; in the return's own JSON the same key holds a
// number of pieces.
QJsonObject CDBRecord_CustomerReturnLine::ToJson() const
{
    return {{QStringLiteral("productId"), productId},         {QStringLiteral("productName"), productName},
            {QStringLiteral("productNumber"), productNumber}, {QStringLiteral("quantity"), quantity},
            {QStringLiteral("unitPrice"), unitPrice},         {QStringLiteral("lineTotal"), lineTotal},
            {QStringLiteral("restocked"), restocked}};
}

QString CDBRecord_CustomerReturn::CreditNumberText() const
{
    // The leading :: is needed: inside the class the bare name finds this member, which takes no
    // argument, and the call would not compile.
    return ::CreditNumberText(number);
}

// Added up from the lines each time, so it follows any change to them.
int CDBRecord_CustomerReturn::Pieces() const
{
    int pieces = 0;
    for (const CDBRecord_CustomerReturnLine &line : lines)
        pieces += int(WholeNumberOrZero(line.quantity));
    return pieces;
}

int CDBRecord_CustomerReturn::RestockedPieces() const
{
    int pieces = 0;
    for (const CDBRecord_CustomerReturnLine &line : lines)
        pieces += line.restocked ? int(WholeNumberOrZero(line.quantity)) : 0;
    return pieces;
}

// Gives the number both bare, as "number", and in its printed form, as "creditNumber".
QJsonObject CDBRecord_CustomerReturn::ToJson() const
{
    QJsonArray lineList;
    for (const CDBRecord_CustomerReturnLine &line : lines)
        lineList.append(line.ToJson());
    return {{QStringLiteral("id"), id},
            {QStringLiteral("orderId"), orderId},
            {QStringLiteral("shipmentId"), shipmentId},
            {QStringLiteral("number"), number},
            {QStringLiteral("creditNumber"), CreditNumberText()},
            {QStringLiteral("invoiceNumber"), invoiceNumber},
            {QStringLiteral("reason"), reason},
            {QStringLiteral("userName"), userName},
            {QStringLiteral("dateAdded"), dateAdded},
            {QStringLiteral("total"), total},
            {QStringLiteral("totalComplete"), totalComplete},
            {QStringLiteral("pieces"), Pieces()},
            {QStringLiteral("restocked"), RestockedPieces()},
            {QStringLiteral("lines"), lineList}};
}

// The sentence shown after a return, with its grammar fitted to the counts. For 3 pieces of which
// 1 was restocked it ends in "; 1 of them is back in stock."; with 2 restocked it says "2 of them
// are".
QString CustomerReturnMessage(const CDBRecord_CustomerReturn &recorded)
{
    const int pieces = recorded.Pieces();
    const int restocked = recorded.RestockedPieces();
    const QString piecesText = pieces == 1 ? QStringLiteral("1 piece") : QStringLiteral("%1 pieces").arg(pieces);
    QString ending;
    // None is tested before all, so a return of 0 pieces reads as "none of them" and not as "all
    // of them".
    if (restocked == 0)
        ending = pieces == 1 ? QStringLiteral("; it was not put back into stock.")
                             : QStringLiteral("; none of them was put back into stock.");
    else if (restocked == pieces)
        ending =
            pieces == 1 ? QStringLiteral("; it is back in stock.") : QStringLiteral("; all of them are back in stock.");
    else
        ending = QStringLiteral("; %1 of them %2 back in stock.")
                     .arg(restocked)
                     .arg(restocked == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    return QStringLiteral("%1 came back under credit note %2").arg(piecesText, recorded.CreditNumberText()) + ending;
}

// Gives "Shirt, Red" for "Shirt" and "Red". Both values are filled in by one arg call, so a "%2"
// inside a name is left as it stands. Returns just made and returns listed later both use it,
// which keeps their product names alike.
QString NameWithVariant(const QString &name, const QString &variant)
{
    return variant.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, variant);
}

// Sets only what the caller knows; ReturnInUnit reads the rest into the same context. The lambda
// holds references to these locals and parameters, so it must not outlive this call.
int CDBAccess_CustomerReturns::ReturnShipment(IDatabaseConnection &db, const QString &orderId,
                                              const QString &shipmentId, const QList<CustomerReturnRequestLine> &lines,
                                              const QStringList &locations, const QString &reason,
                                              const QString &userName, const QString &date,
                                              CDBRecord_CustomerReturn &out, QString &error)
{
    ReturnContext context;
    context.locations = locations;
    context.userName = userName;
    context.date = date;
    return RunOrderSteps(db, error,
                         [&] { return ReturnInUnit(db, orderId, shipmentId, lines, context, reason, out, error); });
}

bool CDBAccess_CustomerReturns::ListForOrder(IDatabaseConnection &db, const QString &orderId,
                                             QList<CDBRecord_CustomerReturn> &out, QString &error)
{
    // Emptied first, so a failed read leaves an empty list and not the caller's old one.
    out.clear();
    CDBRowsWithLines read;
    // A product that is gone sorts by its empty name on every database.
    if (!ReadRowsWithLines(db,
                           QStringLiteral("SELECT r.ID, r.ShipmentID, r.Number, r.Reason, r.UserName, r.DateAdded, "
                                          "s.Number FROM VL_CustomerReturns r LEFT JOIN VL_CustomerShipments s ON s.ID "
                                          "= r.ShipmentID WHERE r.OrderID = ?"),
                           QStringLiteral("SELECT l.ReturnID, l.ProductID, l.Quantity, l.UnitPrice, p.Name, "
                                          "p.PartNumber, l.Variant, l.Restocked FROM VL_CustomerReturnLines l LEFT "
                                          "JOIN VL_Products p ON p.ID = l.ProductID WHERE l.OrderID = ? ORDER BY "
                                          "LOWER(COALESCE(p.Name, '')), l.ProductID, LOWER(l.Variant), l.ID"),
                           {BindText(orderId)}, read, error))
        return false;
    const CDBQueryResult &returns = read.records;
    const CDBQueryResult &rows = read.lines;
    for (int at = 0; at < returns.Rows.size(); ++at) {
        CDBRecord_CustomerReturn recorded;
        recorded.id = RowText(returns, at, 0);
        recorded.orderId = orderId;
        recorded.shipmentId = RowText(returns, at, 1);
        recorded.number = RowText(returns, at, 2);
        recorded.reason = RowText(returns, at, 3);
        recorded.userName = RowText(returns, at, 4);
        recorded.dateAdded = RowText(returns, at, 5);
        const QString shipmentNumber = RowText(returns, at, 6);
        // The left join gives no number when the shipment's row is gone; the invoice number is
        // then left empty instead of being formatted from nothing.
        recorded.invoiceNumber = shipmentNumber.isEmpty() ? QString() : InvoiceNumberText(shipmentNumber);
        qint64 sum = 0;
        // linesOf holds, for a return's ID, the positions of its lines in rows, so one read of
        // lines serves all the order's returns.
        for (const int row : read.linesOf.value(recorded.id)) {
            CDBRecord_CustomerReturnLine line;
            line.productId = RowText(rows, row, 1);
            line.quantity = RowText(rows, row, 2);
            line.unitPrice = RowText(rows, row, 3);
            const QString name = RowText(rows, row, 4);
            line.productName = NameWithVariant(NameOrId(name, line.productId), RowText(rows, row, 6));
            line.productNumber = RowText(rows, row, 5);
            // WriteReturn stores this flag as the text "1" or "0"; anything other than "1" reads
            // as not restocked.
            line.restocked = RowText(rows, row, 7) == QLatin1String("1");
            PriceLine(line, sum, recorded.totalComplete);
            recorded.lines.append(line);
        }
        recorded.total = FormatCents(sum);
        out.append(recorded);
    }
    // Sorted here by value because the number is handled as text, and as text "10" would come
    // before "9". Returns with equal values keep the order they were read in.
    std::stable_sort(out.begin(), out.end(), [](const CDBRecord_CustomerReturn &a, const CDBRecord_CustomerReturn &b) {
        return WholeNumberOrZero(a.number) < WholeNumberOrZero(b.number);
    });
    return true;
}
