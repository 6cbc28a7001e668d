/*
 * Stores purchase orders and their lines, reads them back and holds the checks of their values.
 * Both kinds of line live in VL_PurchaseOrderLines and are told apart by whether ProductID is
 * filled; a product line is converted to the common line record for storing and back from it when
 * read, so both share one insert and one row reader. New orders start open and new lines with
 * nothing received, whatever the caller sent; SetStatus and SetReceived move them on. When a part
 * or product goes, its lines are deleted only where the order still waits and nothing of the line
 * came in.
 */
#include "server/sales/purchaseorder.h"

#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/rowsets.h"
#include "server/db/sqlhelpers.h"
#include "server/db/validators.h"
#include "server/db/writeunit.h"
#include "server/stock/lotfields.h"
#include "server/stock/partlot.h"

#include <QJsonValue>

namespace {

const QString PurchaseKeyNotes = QStringLiteral("notes");
const QString PurchaseKeyPartId = QStringLiteral("partId");
constexpr int IdLimit = 200;
constexpr int NotesLimit = 2048;
constexpr int PurchaseMaxLabel = 2048;

// The two kinds of line in the one table: no product marks a part line.
const QString PartLines = QStringLiteral("(ProductID IS NULL OR ProductID = '')");
const QString ProductLines = QStringLiteral("(ProductID IS NOT NULL AND ProductID <> '')");

// The unnamed int is not used: IdLimit is the limit here. Blanks alone count as no supplier, but
// the length check gets the text untrimmed.
bool CheckOrderSupplier(const QString &value, const QString &label, int, QString &error)
{
    if (value.trimmed().isEmpty()) {
        error = QStringLiteral("Choose the supplier.");
        return false;
    }
    return CheckMaxLength(value, label, IdLimit, error);
}

// What came in as a line shows it: the stored text, or "0" for none.
QString ReceivedText(const QString &stored)
{
    return stored.isEmpty() ? QStringLiteral("0") : stored;
}

// Stricter than QString::toInt, which also takes a sign: "+5" would read as 5 there but is refused
// here. Empty text is refused too, as are digits other than 0 to 9.
bool PurchaseAllDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Update, SetStatus and SetReceived first ask whether the row is there.
int PurchaseWriteExisting(IDatabaseConnection &db, const char *table, const QString &id, const QString &sql,
                          const QVariantList &values, QString &error)
{
    // An UPDATE that matches no row still succeeds in SQL, so without this question a wrong ID
    // would look like a write that was done.
    const int found = ExistsById(db, table, id, error);
    return DBAccess::WriteWhenPresent(found, db, sql, values, error);
}

QString LineColumns()
{
    return CDBTable_PurchaseOrderLines::Fields().Columns;
}

// The condition goes into the statement as SQL, so it must be a fixed text such as PartLines and
// not a value; when empty, part and product lines are listed together. The ID breaks ties between
// lines with the same DateAdded, which keeps the order the same from one reading to the next.
int ListLines(IDatabaseConnection &db, const QString &condition, const QString &orderId,
              QList<CDBRecord_PurchaseOrderLine> &out, QString &error)
{
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_PurchaseOrderLines WHERE OrderID = ?%2 ORDER BY DateAdded, ID")
                  .arg(LineColumns(), condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition),
              {BindText(orderId)})
        .ReadAll(out, CDBAccess_PurchaseOrderLines::MaxLines, &CDBRecord_PurchaseOrderLine::ReadRow, error);
}

// The lines that match (a condition on the line's part or product) in orders that still wait for
// their goods, the two statuses bound next: of them, those of which nothing came in are
// unfinished.
// lines: the name the statement gives the lines' table. Each line's order is looked up by its key:
// a NOT IN list of the orders read every order again at each statement (a delete of 500 parts
// ran it 500 times). A line always names an order (OrderID is NOT NULL), so both keep the same lines.
QString WaitingLinesWhere(const QString &match, const QString &lines = QStringLiteral("VL_PurchaseOrderLines"))
{
    // The statuses bind after the question marks of match, so callers give their own value first.
    // An order whose status is empty or NULL matches neither status and counts as waiting, in line
    // with the order's ReadRow, which reads an empty status as open. When the statement gives the
    // lines' table a short name, that name must be passed in lines, because SQL then no longer
    // knows the table by its full one.
    return match
           + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM VL_PurchaseOrders O WHERE O.ID = %1.OrderID AND (O.Status "
                            "= ? OR O.Status = ?))")
                 .arg(lines);
}

// Whether a line of an order that waits, of which Received came in, is unfinished.
bool NothingCameIn(const QVariant &received)
{
    // NULL or empty text counts as 0, so such a line is unfinished; 0.001 received is already
    // enough to keep it.
    return ThousandthsOrZero(received.toString()) <= 0;
}

// The lines that column names value in orders that still wait for their goods, less those of
// which something came in: their receipts name them, and their Received is part of what the
// order had. What deleting the part or product deletes of the order lines.
bool UnfinishedLines(IDatabaseConnection &db, const QString &column, const QString &value, QStringList &ids,
                     QString &error)
{
    // The column is put into the SQL as it is, so callers pass a fixed column name; the value is
    // bound. Received is judged on the rows read, by the same rule as for many parts at once.
    const CDBQueryResult lines = db.Exec(QStringLiteral("SELECT ID, Received FROM VL_PurchaseOrderLines WHERE %1")
                                             .arg(WaitingLinesWhere(column + QStringLiteral(" = ?"))),
                                         {BindText(value), PurchaseOrderStatus::Received, PurchaseOrderStatus::Closed});
    if (!lines.Ok) {
        error = lines.Error;
        return false;
    }
    for (const QVariantList &line : lines.Rows) {
        if (NothingCameIn(line.value(1)))
            ids.append(line.value(0).toString());
    }
    return true;
}

// The IDs are collected before the first delete, and the deletes run as one unit, so that a
// failure part of the way does not leave some of the lines gone.
int DeleteUnfinished(IDatabaseConnection &db, const QString &column, const QString &value, QString &error)
{
    QStringList gone;
    if (!UnfinishedLines(db, column, value, gone, error))
        return DBResult::Error;
    return RunAsOneUnit(db, error, [&] {
        for (const QString &id : std::as_const(gone)) {
            if (ExecStatement(db, QStringLiteral("DELETE FROM VL_PurchaseOrderLines WHERE ID = ?"), {BindText(id)},
                              error)
                != DBResult::Done)
                return int(DBResult::Error);
        }
        return int(DBResult::Done);
    });
}

// Gives -1 when the read fails, since 0 is a true answer: there is no line to delete.
int CountUnfinished(IDatabaseConnection &db, const QString &column, const QString &value, QString &error)
{
    QStringList lines;
    return UnfinishedLines(db, column, value, lines, error) ? int(lines.size()) : -1;
}

} // namespace

CDBFieldTable<CDBRecord_PurchaseOrder> CDBRecord_PurchaseOrder::BindFields()
{
    CDBFieldTable<R> table =
        KeyedFieldTable<R>(QStringLiteral("VL_PurchaseOrders"),
                           {&R::Name, &R::SupplierID, &R::Status, &R::Notes, &R::DateOrdered, &R::DateReceived});
    table.Testing(QStringLiteral("supplierId"), &CheckOrderSupplier);
    return table;
}

CDBRecord_PurchaseOrder CDBRecord_PurchaseOrder::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_PurchaseOrder order = Fields().ReadRow(result, row);
    if (order.Status.isEmpty())
        order.Status = PurchaseOrderStatus::Open;
    return order;
}

CDBFieldTable<CDBRecord_PurchaseOrderLine> CDBRecord_PurchaseOrderLine::BindFields()
{
    // Part and product columns are bound together, because one row reader serves both kinds of
    // line.
    CDBFieldTable<R> table = OwnedFieldTable<R>(QStringLiteral("VL_PurchaseOrderLines"),
                                                {&R::PartID, &R::Quantity, &R::UnitCost, &R::Received, &R::Notes,
                                                 &R::ProductID, &R::VariantID, &R::Variant});
    table.ReadInOrder({QStringLiteral("id"), QStringLiteral("ownerTable"), QStringLiteral("ownerId"), PurchaseKeyPartId,
                       QStringLiteral("quantity"), QStringLiteral("unitCost"), PurchaseKeyNotes,
                       QStringLiteral("dateAdded")});
    return table;
}

CDBRecord_PurchaseOrderLine CDBRecord_PurchaseOrderLine::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_PurchaseOrderLine line = Fields().ReadRow(result, row);
    line.Received = ReceivedText(line.Received);
    return line;
}

QJsonObject CDBRecord_PurchaseOrderLine::ToJson() const
{
    QJsonObject json = Fields().ToJson(*this);
    // Replaces the value the field table wrote: a record that was not read from a row may still
    // hold an empty Received, which has to show as 0 as well.
    json.insert(QStringLiteral("received"), ReceivedText(Received));
    return json;
}

bool CDBRecord_PurchaseOrderLine::Validate(QString &error) const
{
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, PurchaseKeyPartId, QStringLiteral("Choose the part."),
                                    error)
           && ValidateValues(error);
}

bool CDBRecord_PurchaseOrderLine::ValidateValues(QString &error) const
{
    const QString quantity = Quantity.trimmed();
    // The form is checked before the amount, because ThousandthsOrZero gives 0 for text that is no
    // number, and the caller would then be told that it must be more than 0.
    if (!CheckQuantityText(quantity, error))
        return false;
    if (ThousandthsOrZero(quantity) <= 0) {
        error = QStringLiteral("Quantity must be more than 0.");
        return false;
    }
    if (!CheckUnitCostText(UnitCost.trimmed(), error))
        return false;
    // Only the notes are left to the table's checks: quantity and cost were checked above on their
    // trimmed text, and the part belongs to Validate.
    const QStringList notesOnly = {PurchaseKeyNotes};
    return Fields().CheckFields(*this, error, &notesOnly);
}

// Counted in thousandths: 5 ordered and 2.5 received leave 5000 - 2500 = 2500. More received than
// ordered, say 6 of 5, would give -1000 and counts as 0.
qint64 CDBRecord_PurchaseOrderLine::Outstanding() const
{
    return qMax(ThousandthsOrZero(Quantity) - ThousandthsOrZero(Received), qint64(0));
}

const QStringList &CDBRecord_PurchaseOrderProductLine::OwnerTables()
{
    return CDBRecord_PurchaseOrderLine::OwnerTables();
}

const CDBFieldTable<CDBRecord_PurchaseOrderProductLine> &CDBRecord_PurchaseOrderProductLine::Fields()
{
    using R = CDBRecord_PurchaseOrderProductLine;
    // Received is kept out of what JSON may set, so a client cannot claim that goods came in, but
    // ToJson still shows it. FromJson and JsonKeys follow this table while ToJson lists its keys
    // by hand, so a new field has to be added in both places.
    static const CDBFieldTable<R> table({
        TextField(QStringLiteral("id"), QString(), &R::ID).PrimaryKey().MadeByServerIfEmpty(),
        TextField(QStringLiteral("ownerTable"), QString(), &R::OwnerTable).NeededByRule(),
        TextField(QStringLiteral("ownerId"), QString(), &R::OwnerID).NeededByRule(),
        TextField(QStringLiteral("productId"), QString(), &R::ProductID).NeededByRule(),
        TextField(QStringLiteral("variantId"), QString(), &R::VariantID),
        TextField(QStringLiteral("variant"), QString(), &R::Variant),
        TextField(QStringLiteral("quantity"), QString(), &R::Quantity).NeededByRule(),
        TextField(QStringLiteral("unitCost"), QString(), &R::UnitCost),
        TextField(QStringLiteral("received"), QString(), &R::Received).Without(DBFieldUse::JsonIn),
        TextField(PurchaseKeyNotes, QString(), &R::Notes),
        TextField(QStringLiteral("dateAdded"), QString(), &R::DateAdded).SetByServer(),
    });
    return table;
}

QList<QPair<QString, QString>> CDBRecord_PurchaseOrderProductLine::JsonKeys()
{
    return JsonKeysOf(Fields().Fields);
}

bool CDBRecord_PurchaseOrderProductLine::FromJson(const QJsonObject &json, CDBRecord_PurchaseOrderProductLine &out,
                                                  QString &error)
{
    using R = CDBRecord_PurchaseOrderProductLine;
    // Filled apart and copied at the end, so that out stays as it was when a value is refused.
    R read;
    for (const CDBField<R> &field : Fields().Fields) {
        const QJsonValue value = json.value(field.Key);
        // A field left out or null keeps its empty default. A key that may not come in, such as
        // received, is passed over without a refusal, even when its value is no string.
        if (!field.Has(DBFieldUse::JsonIn) || value.isUndefined() || value.isNull())
            continue;
        if (!value.isString()) {
            error = QStringLiteral("\"%1\" must be a string.").arg(field.Key);
            return false;
        }
        read.*field.Text = value.toString();
    }
    // Taken before the trim: a variant sent as blanks counts as named although its text ends up
    // empty, which tells it from one not sent at all.
    read.VariantNamed = !read.Variant.isEmpty();
    read.Variant = read.Variant.trimmed();
    read.Quantity = read.Quantity.trimmed();
    read.UnitCost = read.UnitCost.trimmed();
    out = read;
    return true;
}

QJsonObject CDBRecord_PurchaseOrderProductLine::ToJson() const
{
    return {{QStringLiteral("id"), ID},
            {QStringLiteral("ownerTable"), OwnerTable},
            {QStringLiteral("ownerId"), OwnerID},
            {QStringLiteral("productId"), ProductID},
            {QStringLiteral("variantId"), VariantID},
            {QStringLiteral("variant"), Variant},
            {QStringLiteral("quantity"), Quantity},
            {QStringLiteral("unitCost"), UnitCost},
            {QStringLiteral("received"), ReceivedText(Received)},
            {PurchaseKeyNotes, Notes},
            {QStringLiteral("dateAdded"), DateAdded}};
}

bool CDBRecord_PurchaseOrderProductLine::Validate(QString &error) const
{
    if (!CheckNameText(ID, QStringLiteral("ID"), IdLimit, error))
        return false;
    if (!OwnerTables().contains(OwnerTable)) {
        error = CDBRecord_PurchaseOrderLine::Owner().Refusal;
        return false;
    }
    if (ProductID.isEmpty()) {
        error = QStringLiteral("Choose the product.");
        return false;
    }
    return CheckNameText(OwnerID, QStringLiteral("Owner ID"), IdLimit, error)
           && CheckNameText(ProductID, QStringLiteral("Product"), IdLimit, error)
           && CheckMaxLength(Variant, QStringLiteral("Variant"), MaxVariant, error) && ValidateValues(error);
}

bool CDBRecord_PurchaseOrderProductLine::ValidateValues(QString &error) const
{
    const QString quantity = Quantity.trimmed();
    bool read = false;
    const int count = quantity.toInt(&read, 10);
    // The tests catch different input: 3.5 and a number past the int range fail to parse, +3
    // parses but is not all digits, and 0 is below the range.
    if (!PurchaseAllDigits(quantity) || !read || count < 1 || count > MaxQuantity) {
        error = QStringLiteral("Quantity must be a whole number from 1 to %1: products are counted.").arg(MaxQuantity);
        return false;
    }
    return CheckUnitCostText(UnitCost.trimmed(), error)
           && CheckMaxLength(Notes, QStringLiteral("Notes"), NotesLimit, error);
}

// PartID stays empty and ProductID is carried over, which is what puts the row among the product
// lines. VariantNamed is not in the field table and is not passed on.
CDBRecord_PurchaseOrderLine CDBRecord_PurchaseOrderProductLine::ToPurchaseOrderLine() const
{
    CDBRecord_PurchaseOrderLine line;
    line.ID = ID;
    line.OwnerTable = OwnerTable;
    line.OwnerID = OwnerID;
    line.ProductID = ProductID;
    line.VariantID = VariantID;
    line.Variant = Variant;
    line.Quantity = Quantity;
    line.UnitCost = UnitCost;
    line.Received = Received;
    line.Notes = Notes;
    line.DateAdded = DateAdded;
    return line;
}

CDBRecord_PurchaseOrderProductLine CDBRecord_PurchaseOrderProductLine::FromPurchaseOrderLine(
    const CDBRecord_PurchaseOrderLine &line)
{
    // Stored as decimal text: 3.000 is 3 pieces.
    const auto whole = [](const QString &text) {
        // Rounds to the nearest whole number, so 2.6 would show as 3; empty text, or text that is
        // no number, gives 0.
        bool ok = false;
        const double value = text.toDouble(&ok);
        return QString::number(ok ? qRound64(value) : 0);
    };
    CDBRecord_PurchaseOrderProductLine product;
    product.ID = line.ID;
    product.OwnerTable = line.OwnerTable;
    product.OwnerID = line.OwnerID;
    product.ProductID = line.ProductID;
    product.VariantID = line.VariantID;
    product.Variant = line.Variant;
    product.Quantity = whole(line.Quantity);
    product.UnitCost = line.UnitCost;
    product.Received = whole(line.Received);
    product.Notes = line.Notes;
    product.DateAdded = line.DateAdded;
    return product;
}

namespace {

// An order as it is stored new: open, neither placed nor received.
CDBRecord_PurchaseOrder NewOrder(const CDBRecord_PurchaseOrder &record)
{
    CDBRecord_PurchaseOrder stored = record;
    stored.Status = PurchaseOrderStatus::Open;
    stored.DateOrdered = QStringLiteral("");
    stored.DateReceived = QStringLiteral("");
    return stored;
}

} // namespace

int CDBAccess_PurchaseOrders::Insert(IDatabaseConnection &db, const Record &record, QString &error)
{
    return CDBRecordAccess<CDBTable_PurchaseOrders>::Insert(db, NewOrder(record), error);
}

int CDBAccess_PurchaseOrders::InsertNew(IDatabaseConnection &db, const QList<Record> &records, QString &error)
{
    const auto &fields = Record::Fields();
    QList<QStringList> rows;
    rows.reserve(records.size());
    // The values and InsertSql come from the same field table, which keeps the texts in step with
    // the statement's columns. NewOrder is applied as in Insert, so many orders at once are stored
    // like a single one.
    for (const Record &record : records)
        rows.append(RowTexts(fields.InsertValues(NewOrder(record))));
    // The statement first: it counts the columns, which an argument beside it would read in an
    // order of the compiler's choosing (gcc read them first, as none).
    int columns = 0;
    const QString sql = InsertRowsSql(fields.InsertSql, columns);
    return ExecForRows(db, sql, columns, rows, error) ? DBResult::Done : DBResult::Error;
}

int CDBAccess_PurchaseOrders::ClearSupplier(IDatabaseConnection &db, const QString &supplierId, QString &error)
{
    return ExecStatement(db, CDBTable_PurchaseOrders::Description().DetachStatement(QStringLiteral("SupplierID")),
                         {BindText(supplierId)}, error);
}

// Writes the three columns together: a caller that wants to change only the status must pass the
// stored dates again, or they are overwritten. Which status may follow which is for the caller to
// decide.
int CDBAccess_PurchaseOrders::SetStatus(IDatabaseConnection &db, const QString &orderId, const QString &status,
                                        const QString &dateOrdered, const QString &dateReceived, QString &error)
{
    return PurchaseWriteExisting(
        db, "VL_PurchaseOrders", orderId,
        QStringLiteral("UPDATE VL_PurchaseOrders SET Status = ?, DateOrdered = ?, DateReceived = ? WHERE ID = ?"),
        {BindText(status), BindText(dateOrdered), BindText(dateReceived), BindText(orderId)}, error);
}

// Adds a sentence for people when the order is not there; a result other than Done or NotFound
// becomes Error, with the text Get left.
int CDBAccess_PurchaseOrders::Load(IDatabaseConnection &db, const QString &orderId, Record &out, QString &error)
{
    const int found = Get(db, orderId, out, error);
    if (found == DBResult::NotFound) {
        error = QStringLiteral("There is no purchase order %1.").arg(orderId);
        return DBResult::NotFound;
    }
    return found == DBResult::Done ? int(DBResult::Done) : int(DBResult::Error);
}

// Lists the part lines only. An owner table that these lines do not belong to gives an empty list
// and Done, not an error.
int CDBAccess_PurchaseOrderLines::ListByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                              const QString &ownerId, QList<Record> &out, QString &error)
{
    out.clear();
    if (!IsOwnerTable(ownerTable))
        return DBResult::Done;
    return ListLines(db, PartLines, ownerId, out, error);
}

// Part and product lines come mixed, sorted by when they were added; a caller tells them apart by
// ProductID.
int CDBAccess_PurchaseOrderLines::ListAllOfOrder(IDatabaseConnection &db, const QString &orderId, QList<Record> &out,
                                                 QString &error)
{
    return ListLines(db, QString(), orderId, out, error);
}

// The test for part lines keeps out a row that names a product, even if its PartID matches.
int CDBAccess_PurchaseOrderLines::FindByOrderAndPart(IDatabaseConnection &db, const QString &orderId,
                                                     const QString &partId, Record &out, QString &error)
{
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_PurchaseOrderLines WHERE OrderID = ? AND PartID = ? AND %2")
                  .arg(LineColumns(), PartLines),
              {BindText(orderId), BindText(partId)})
        .ReadFirst(out, &Record::ReadRow, error);
}

namespace {

// A line as it is stored new: nothing of it came in yet.
CDBRecord_PurchaseOrderLine NewLine(const CDBRecord_PurchaseOrderLine &record)
{
    CDBRecord_PurchaseOrderLine stored = record;
    stored.Received = QStringLiteral("0");
    return stored;
}

} // namespace

int CDBAccess_PurchaseOrderLines::Insert(IDatabaseConnection &db, const Record &record, QString &error)
{
    return CDBOwnedAccess<CDBTable_PurchaseOrderLines>::Insert(db, NewLine(record), error);
}

int CDBAccess_PurchaseOrderLines::InsertNew(IDatabaseConnection &db, const QList<Record> &records, QString &error)
{
    const auto &fields = Record::Fields();
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (const Record &record : records)
        rows.append(RowTexts(fields.InsertValues(NewLine(record))));
    // The statement first: it counts the columns, which an argument beside it would read in an
    // order of the compiler's choosing (gcc read them first, as none).
    int columns = 0;
    const QString sql = InsertRowsSql(fields.InsertSql, columns);
    return ExecForRows(db, sql, columns, rows, error) ? DBResult::Done : DBResult::Error;
}

int CDBAccess_PurchaseOrderLines::DeleteUnfinishedOfPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return DeleteUnfinished(db, QStringLiteral("PartID"), partId, error);
}

// Does for many parts what DeleteUnfinishedOfPart does for one, with the part IDs in the key table
// K instead of a query per part. The lines to delete are gathered first, since whether anything
// came in is decided in code and not in SQL.
int CDBAccess_PurchaseOrderLines::DeleteUnfinishedOfParts(IDatabaseConnection &db, const QStringList &partIds,
                                                          QString &error)
{
    QStringList gone;
    if (!ExecOverKeyTable(
            db,
            QStringLiteral("SELECT L.ID, L.Received FROM K JOIN VL_PurchaseOrderLines L ON %1")
                .arg(WaitingLinesWhere(QStringLiteral("L.PartID = K.Key"), QStringLiteral("L"))),
            partIds, {PurchaseOrderStatus::Received, PurchaseOrderStatus::Closed},
            [&gone](const QVariantList &row) {
                if (NothingCameIn(row.value(1)))
                    gone.append(row.value(0).toString());
                return true;
            },
            error))
        return DBResult::Error;
    // K now holds the IDs of the lines found above, not the part IDs.
    return WriteOverKeys(db, QStringLiteral("DELETE FROM VL_PurchaseOrderLines WHERE ID IN (SELECT Key FROM K)"), gone,
                         {}, error)
               ? DBResult::Done
               : DBResult::Error;
}

int CDBAccess_PurchaseOrderLines::DeleteUnfinishedOfProduct(IDatabaseConnection &db, const QString &productId,
                                                            QString &error)
{
    return DeleteUnfinished(db, QStringLiteral("ProductID"), productId, error);
}

int CDBAccess_PurchaseOrderLines::CountUnfinishedOfPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return CountUnfinished(db, QStringLiteral("PartID"), partId, error);
}

bool CDBAccess_PurchaseOrderLines::CountUnfinishedOfParts(IDatabaseConnection &db, const QStringList &partIds,
                                                          QHash<QString, int> &counts, QString &error)
{
    // The join returns no row for a part without waiting lines, so 0 is put in beforehand: with
    // two unfinished lines of A and none of B, counts ends as A 2 and B 0. This also clears a
    // count from an earlier call. After a failed read the counts may be incomplete.
    for (const QString &partId : partIds)
        counts.insert(partId, 0);
    return ExecOverKeyTable(
        db,
        QStringLiteral("SELECT K.Key, L.Received FROM K JOIN VL_PurchaseOrderLines L ON %1")
            .arg(WaitingLinesWhere(QStringLiteral("L.PartID = K.Key"), QStringLiteral("L"))),
        partIds, {PurchaseOrderStatus::Received, PurchaseOrderStatus::Closed},
        [&counts](const QVariantList &row) {
            if (NothingCameIn(row.value(1)))
                ++counts[row.value(0).toString()];
            return true;
        },
        error);
}

int CDBAccess_PurchaseOrderLines::CountUnfinishedOfProduct(IDatabaseConnection &db, const QString &productId,
                                                           QString &error)
{
    return CountUnfinished(db, QStringLiteral("ProductID"), productId, error);
}

// The amount replaces the stored one and is not added to it: with 2 already in and 3 more
// arriving, the caller passes 5.
int CDBAccess_PurchaseOrderLines::SetReceived(IDatabaseConnection &db, const QString &lineId, const QString &received,
                                              QString &error)
{
    return PurchaseWriteExisting(db, "VL_PurchaseOrderLines", lineId,
                                 QStringLiteral("UPDATE VL_PurchaseOrderLines SET Received = ? WHERE ID = ?"),
                                 {BindText(received), BindText(lineId)}, error);
}

namespace {

// Goes through the common reader first, so an empty Received is already 0 before the amounts are
// made whole.
CDBRecord_PurchaseOrderProductLine ReadProductLine(const CDBQueryResult &result, int row)
{
    return CDBRecord_PurchaseOrderProductLine::FromPurchaseOrderLine(CDBRecord_PurchaseOrderLine::ReadRow(result, row));
}

} // namespace

int CDBAccess_PurchaseOrderProductLines::Get(IDatabaseConnection &db, const QString &lineId, Record &out,
                                             QString &error)
{
    return db
        .Exec(
            QStringLiteral("SELECT %1 FROM VL_PurchaseOrderLines WHERE ID = ? AND %2").arg(LineColumns(), ProductLines),
            {BindText(lineId)})
        .ReadFirst(out, &ReadProductLine, error);
}

// Keeps the sort and the row limit of ListLines, which cannot be used itself because it reads into
// the common line record.
int CDBAccess_PurchaseOrderProductLines::ListByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                                     const QString &ownerId, QList<Record> &out, QString &error)
{
    out.clear();
    if (!CDBAccess_PurchaseOrderLines::IsOwnerTable(ownerTable))
        return DBResult::Done;
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_PurchaseOrderLines WHERE OrderID = ? AND %2 ORDER BY DateAdded, ID")
                  .arg(LineColumns(), ProductLines),
              {BindText(ownerId)})
        .ReadAll(out, CDBAccess_PurchaseOrderLines::MaxLines, &ReadProductLine, error);
}

// COALESCE is there for lines stored with NULL as their variant, which would equal nothing in SQL.
// The variant is part of the match, so two variants of one product on an order are found as
// separate lines.
int CDBAccess_PurchaseOrderProductLines::FindByOrderAndProduct(IDatabaseConnection &db, const QString &orderId,
                                                               const QString &productId, const QString &variantId,
                                                               Record &out, QString &error)
{
    return db
        .Exec(QStringLiteral("SELECT %1 FROM VL_PurchaseOrderLines WHERE OrderID = ? AND ProductID = ? AND "
                             "COALESCE(VariantID, '') = ?")
                  .arg(LineColumns()),
              {BindText(orderId), BindText(productId), BindText(variantId)})
        .ReadFirst(out, &ReadProductLine, error);
}

int CDBAccess_PurchaseOrderProductLines::Insert(IDatabaseConnection &db, const Record &record, QString &error)
{
    return CDBAccess_PurchaseOrderLines::Insert(db, record.ToPurchaseOrderLine(), error);
}

// Product, variant and Received stay as stored, even if the record holds others. The three values
// are written as given, so the record has to be validated before.
int CDBAccess_PurchaseOrderProductLines::Update(IDatabaseConnection &db, const Record &record, QString &error)
{
    return PurchaseWriteExisting(
        db, "VL_PurchaseOrderLines", record.ID,
        QStringLiteral("UPDATE VL_PurchaseOrderLines SET Quantity = ?, UnitCost = ?, Notes = ? "
                       "WHERE ID = ?"),
        {record.Quantity, BindText(record.UnitCost), BindText(record.Notes), BindText(record.ID)}, error);
}

// Takes the product lines whether or not something came in, unlike the deletes for a part or
// product, and leaves the order's part lines. For another owner table it is Done with nothing
// deleted.
int CDBAccess_PurchaseOrderProductLines::DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                                       const QString &ownerId, QString &error)
{
    if (!CDBAccess_PurchaseOrderLines::IsOwnerTable(ownerTable))
        return DBResult::Done;
    return ExecStatement(db,
                         QStringLiteral("DELETE FROM VL_PurchaseOrderLines WHERE OrderID = ? AND %1").arg(ProductLines),
                         {BindText(ownerId)}, error);
}

QString PurchaseOrderLabel(const CDBRecord_PurchaseOrder &order)
{
    // The cut covers the whole label, so a very long name loses its end and the words before it
    // stay.
    return QStringLiteral("Purchase order %1").arg(NameOrId(order.Name, order.ID)).left(PurchaseMaxLabel);
}
