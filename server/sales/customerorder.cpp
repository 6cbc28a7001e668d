/*
 * Binds customer orders and their lines to their tables, checks the values of a line and runs the
 * plain statements on both. A row read from the database passes through the field table and then
 * ReadRow, which fills in an empty status or shipped count, so later code need not handle those. A
 * line from a request goes through FromJson and is then judged by Validate when new or by
 * ValidateValues when changed. The Insert methods set the starting state themselves; SetStatus and
 * SetShipped move it on afterwards. Database calls report DBResult codes, with the reason in the
 * error text.
 */
#include "server/sales/customerorder.h"

#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/validators.h"

namespace {

const QString OrderKeyNotes = QStringLiteral("notes");
const QString KeyProductId = QStringLiteral("productId");
constexpr int CustomerLimit = 200;
// The price check and its message both use these two limits, so the sentence stays true when they
// change.
constexpr int PriceDigits = 7;
constexpr int PriceDecimals = 2;
constexpr int MaxLabel = 500;

// The blank test comes first, so a missing customer gets a request to choose one. The unnamed
// number is not used: the length is held to CustomerLimit.
bool CheckOrderCustomer(const QString &value, const QString &label, int, QString &error)
{
    if (value.trimmed().isEmpty()) {
        error = QStringLiteral("Choose the customer.");
        return false;
    }
    return CheckMaxLength(value, label, CustomerLimit, error);
}

// The shipped count as it is shown: the stored number, or "0" for none or less.
QString ShippedText(const QString &stored)
{
    const qint64 shipped = WholeNumberOrZero(stored);
    return shipped > 0 ? QString::number(shipped) : QStringLiteral("0");
}

bool AllDigits(const QString &text)
{
    // Without this test an empty text would pass, because the loop would find nothing to refuse.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Update, Delete, SetStatus and SetShipped first ask whether the row is there.
int WriteExisting(IDatabaseConnection &db, const char *table, const QString &id, const QString &sql,
                  const QVariantList &values, QString &error)
{
    // The table name and the statement are given separately and must mean the same table, or the
    // lookup would answer for another row than the one written.
    const int found = ExistsById(db, table, id, error);
    return DBAccess::WriteWhenPresent(found, db, sql, values, error);
}

} // namespace

CDBFieldTable<CDBRecord_CustomerOrder> CDBRecord_CustomerOrder::BindFields()
{
    CDBFieldTable<R> table = KeyedFieldTable<R>(QStringLiteral("VL_CustomerOrders"),
                                                {&R::Name, &R::CustomerID, &R::Status, &R::Notes, &R::DateShipped});
    // Ties the customer rule to the field by its JSON key, so the key here must match the field's.
    table.Testing(QStringLiteral("customerId"), &CheckOrderCustomer);
    return table;
}

CDBRecord_CustomerOrder CDBRecord_CustomerOrder::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_CustomerOrder order = Fields().ReadRow(result, row);
    // Changes only the record in memory; the row keeps its empty status. Statuses are compared
    // exactly, so an empty one would match none of the three words.
    if (order.Status.isEmpty())
        order.Status = CustomerOrderStatus::Open;
    return order;
}

CDBFieldTable<CDBRecord_CustomerOrderLine> CDBRecord_CustomerOrderLine::BindFields()
{
    CDBFieldTable<R> table = OwnedFieldTable<R>(QStringLiteral("VL_CustomerOrderLines"),
                                                {&R::ProductID, &R::Quantity, &R::UnitPrice, &R::Notes, &R::Shipped,
                                                 &R::VariantID, &R::Variant});
    // "shipped" is left out of this list, since a request must not set that count.
    table.ReadInOrder({QStringLiteral("id"), QStringLiteral("ownerTable"), QStringLiteral("ownerId"), KeyProductId,
                       QStringLiteral("variantId"), QStringLiteral("variant"), QStringLiteral("quantity"),
                       QStringLiteral("unitPrice"), OrderKeyNotes, QStringLiteral("dateAdded")});
    return table;
}

bool CDBRecord_CustomerOrderLine::FromJson(const QJsonObject &json, CDBRecord_CustomerOrderLine &out, QString &error)
{
    // Reads into a local record, so the caller's stays as it was when the JSON is refused.
    CDBRecord_CustomerOrderLine read;
    if (!Fields().ReadJson(json, read, error))
        return false;
    // Must come before the trim, after which a text of blanks looks the same as none: "   " gives
    // VariantNamed true and an empty Variant.
    read.VariantNamed = !read.Variant.isEmpty();
    read.Variant = read.Variant.trimmed().left(MaxVariant);
    out = read;
    return true;
}

CDBRecord_CustomerOrderLine CDBRecord_CustomerOrderLine::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_CustomerOrderLine line = Fields().ReadRow(result, row);
    line.Shipped = ShippedText(line.Shipped);
    return line;
}

QJsonObject CDBRecord_CustomerOrderLine::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    // Replaces whatever the field table wrote under this key, so a record built in code with an
    // empty count also answers "0".
    json.insert(QStringLiteral("shipped"), ShippedText(Shipped));
    return json;
}

bool CDBRecord_CustomerOrderLine::Validate(QString &error) const
{
    // The values are checked only once the identity has passed, so the error text tells of the
    // first problem.
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, KeyProductId, QStringLiteral("Choose the product."),
                                    error)
           && ValidateValues(error);
}

bool CDBRecord_CustomerOrderLine::ValidateValues(QString &error) const
{
    const QString quantity = Quantity.trimmed();
    const qint64 count = WholeNumberOrZero(quantity);
    // The digit test refuses signs and points, the range test the rest: "12" passes, while "0",
    // "-3", "1.5" and "1000000" fail. The upper limit also keeps the count well inside an int for
    // OrderedCount.
    if (!AllDigits(quantity) || count < 1 || count > MaxQuantity) {
        error = QStringLiteral("Quantity must be a whole number from 1 to %1.").arg(MaxQuantity);
        return false;
    }
    const QString price = UnitPrice.trimmed();
    qint64 cents = 0;
    // An empty price skips both tests, as it means no price. The parsed cents are not used
    // afterwards; the parse serves only as a second test of the text.
    if (!price.isEmpty()
        && (!IsFixedDecimalText(price, PriceDigits, PriceDecimals)
            || !ParseFixedDecimal(price, PriceDecimals, cents))) {
        error = QStringLiteral("Unit price must be an amount such as 12.50 (at most %1 digits, and at most %2 "
                               "decimals), or left empty.")
                    .arg(PriceDigits)
                    .arg(PriceDecimals);
        return false;
    }
    // Limits the field table's check to the notes: quantity and price were judged above, and the
    // identity fields belong to Validate.
    const QStringList notesOnly = {OrderKeyNotes};
    return Fields().CheckFields(*this, error, &notesOnly);
}

int CDBRecord_CustomerOrderLine::OrderedCount() const
{
    return int(WholeNumberOrZero(Quantity));
}

int CDBRecord_CustomerOrderLine::ShippedCount() const
{
    return qMax(int(WholeNumberOrZero(Shipped)), 0);
}

int CDBRecord_CustomerOrderLine::Outstanding() const
{
    // With 10 ordered and 4 shipped, 6 are left. If the quantity is later lowered to 3, the result
    // is 0, not -1.
    return qMax(OrderedCount() - ShippedCount(), 0);
}

int CDBAccess_CustomerOrders::Insert(IDatabaseConnection &db, const Record &record, QString &error)
{
    // Works on a copy, as the caller's record is const. This method hides the base's and does not
    // override it, so a call through the base class would skip the two settings below.
    Record stored = record;
    stored.Status = CustomerOrderStatus::Open;
    stored.DateShipped = QStringLiteral("");
    return CDBRecordAccess<CDBTable_CustomerOrders>::Insert(db, stored, error);
}

int CDBAccess_CustomerOrders::ClearCustomer(IDatabaseConnection &db, const QString &customerId, QString &error)
{
    // The statement comes from the table's description, found by column name; the customer's ID is
    // its one bound value.
    return ExecStatement(db, CDBTable_CustomerOrders::Description().DetachStatement(QStringLiteral("CustomerID")),
                         {BindText(customerId)}, error);
}

int CDBAccess_CustomerOrders::SetStatus(IDatabaseConnection &db, const QString &orderId, const QString &status,
                                        const QString &dateShipped, QString &error)
{
    // Both columns are written on each call, so the caller must pass the date that is to stand,
    // even when only the status changes. Whether the step from the old status is allowed is not
    // checked here.
    return WriteExisting(db, "VL_CustomerOrders", orderId,
                         QStringLiteral("UPDATE VL_CustomerOrders SET Status = ?, DateShipped = ? WHERE ID = ?"),
                         {BindText(status), BindText(dateShipped), BindText(orderId)}, error);
}

int CDBAccess_CustomerOrders::Load(IDatabaseConnection &db, const QString &orderId, Record &out, QString &error)
{
    const int found = Get(db, orderId, out, error);
    // Only a missing order gets a new sentence; for other failures the text from Get stays, and
    // their codes are reduced to Error.
    if (found == DBResult::NotFound) {
        error = QStringLiteral("There is no customer order %1.").arg(orderId);
        return DBResult::NotFound;
    }
    return found == DBResult::Done ? int(DBResult::Done) : int(DBResult::Error);
}

bool CDBAccess_CustomerOrders::ListLines(IDatabaseConnection &db, const QString &orderId,
                                         QList<CDBRecord_CustomerOrderLine> &out, QString &error)
{
    return CDBAccess_CustomerOrderLines::ListByOwner(db, CustomerOrdersTableKey, orderId, out, error) == DBResult::Done;
}

int CDBAccess_CustomerOrderLines::ListByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                              const QString &ownerId, QList<Record> &out, QString &error)
{
    // Hides the base's method to add the line limit. ListLines goes through here, so it has the
    // same limit.
    return CDBOwnedAccess<CDBTable_CustomerOrderLines>::ListByOwner(db, ownerTable, ownerId, out, error, MaxLines);
}

int CDBAccess_CustomerOrderLines::FindByOrderAndProduct(IDatabaseConnection &db, const QString &orderId,
                                                        const QString &productId, const QString &variantId, Record &out,
                                                        QString &error)
{
    const auto &fields = CDBTable_CustomerOrderLines::Fields();
    // In SQL a NULL never equals '', so without COALESCE an empty variant ID would miss the lines
    // stored with NULL. The field table supplies the column list because ReadRow reads the row
    // through that same table.
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_CustomerOrderLines WHERE OrderID = ? AND ProductID = ? AND "
                             "COALESCE(VariantID, '') = ?")
                  .arg(fields.Columns),
              {BindText(orderId), BindText(productId), BindText(variantId)})
        .ReadFirst(out, &Record::ReadRow, error);
}

int CDBAccess_CustomerOrderLines::Insert(IDatabaseConnection &db, const Record &record, QString &error)
{
    Record stored = record;
    // A record copied from a partly shipped line therefore starts again at nothing shipped.
    stored.Shipped = QStringLiteral("0");
    return CDBOwnedAccess<CDBTable_CustomerOrderLines>::Insert(db, stored, error);
}

int CDBAccess_CustomerOrderLines::DeleteUnshippedOfProduct(IDatabaseConnection &db, const QString &productId,
                                                           QString &error)
{
    // The values follow the placeholders: first the product's ID, then the status inside the
    // subquery.
    return ExecStatement(db,
                         QStringLiteral("DELETE FROM VL_CustomerOrderLines WHERE %1").arg(UnshippedOfProductWhere()),
                         {BindText(productId), CustomerOrderStatus::Shipped}, error);
}

// A line with "0" shipped in an open order matches; one with "3" does not, nor does one with "0"
// in a shipped order. Another statement that uses this text must bind the same two values in the
// same order.
QString CDBAccess_CustomerOrderLines::UnshippedOfProductWhere()
{
    // SetShipped writes the count as digits; nothing shipped is empty or "0".
    return QStringLiteral("ProductID = ? AND COALESCE(Shipped, '') IN ('', '0') AND OrderID NOT IN "
                          "(SELECT ID FROM VL_CustomerOrders WHERE Status = ?)");
}

int CDBAccess_CustomerOrderLines::SetShipped(IDatabaseConnection &db, const QString &lineId, int shipped,
                                             QString &error)
{
    // The count is the new total, not an addition: with 4 shipped and 3 more going out, the caller
    // passes 7. It is not compared with the ordered quantity here.
    return WriteExisting(db, "VL_CustomerOrderLines", lineId,
                         QStringLiteral("UPDATE VL_CustomerOrderLines SET Shipped = ? WHERE ID = ?"),
                         {QString::number(shipped), BindText(lineId)}, error);
}

QString OrderLabel(const CDBRecord_CustomerOrder &order)
{
    // The cut comes after the prefix is added, so "Order " takes 6 of the 500 characters and
    // leaves 494 for the name.
    return QStringLiteral("Order %1").arg(NameOrId(order.Name, order.ID)).left(MaxLabel);
}
