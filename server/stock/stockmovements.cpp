/*
 * Keeps the stock history: rows of VL_StockMovements that record a lot's quantity before and after
 * a change. A row is built from the lot and the two quantity texts, then written through the field
 * table's insert statement, singly or many at once. The same field table gives the columns for
 * reading a part's history back. The helpers at the end work on quantities as whole thousandths,
 * and check or interpret what a caller gives before a row is made.
 */
#include "server/stock/stockmovements.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/pagedsearch.h"
#include "server/db/rowsets.h"
#include "server/stock/lotsets.h"
#include "server/stock/movementfields.h"

#include <QUuid>

// Built on the first call and shared from then on. The inserts take both their SQL and their
// values from it, so the two stay in the same column order.
const CDBFieldTable<CDBRecord_StockMovement> &CDBRecord_StockMovement::Fields()
{
    static const CDBFieldTable<CDBRecord_StockMovement> table =
        MovementFieldTable(QStringLiteral("VL_StockMovements"), QStringLiteral("PartID"),
                           &CDBRecord_StockMovement::PartID);
    return table;
}

// Touches no database. Unit cost and location are copied from the lot as passed, so the row keeps
// them whatever later happens to the lot. Each call makes a new ID.
CDBRecord_StockMovement StockMovementRow(const CDBRecord_PartInventory &lot, const QString &kind,
                                         const QString &quantityBefore, const QString &quantityAfter,
                                         const QString &userName, const QString &note, const QString &date)
{
    CDBRecord_StockMovement row;
    row.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.PartID = lot.PartID;
    row.InventoryID = lot.InventoryID;
    row.Kind = kind;
    row.QuantityChange = QuantityChangeText(quantityBefore, quantityAfter);
    row.QuantityBefore = quantityBefore;
    row.QuantityAfter = quantityAfter;
    row.UnitCost = lot.UnitCost;
    row.Location = lot.LocationText();
    row.UserName = userName.trimmed();
    row.Note = note.trimmed();
    row.DateAdded = date;
    return row;
}

bool InsertStockMovements(IDatabaseConnection &db, const QList<CDBRecord_StockMovement> &rows, QString &error)
{
    const auto &fields = CDBRecord_StockMovement::Fields();
    int columns = 0;
    // Sets columns too, so it has to run before ExecForRows.
    const QString sql = InsertRowsSql(fields.InsertSql, columns);
    QList<QStringList> texts;
    texts.reserve(rows.size());
    for (const CDBRecord_StockMovement &row : rows)
        texts.append(RowTexts(fields.InsertValues(row)));
    QString reason;
    if (ExecForRows(db, sql, columns, texts, reason))
        return true;
    error = QStringLiteral("writing the stock history: %1").arg(reason);
    return false;
}

bool CDBAccess_StockMovements::Insert(IDatabaseConnection &db, const CDBRecord_PartInventory &lot, const QString &kind,
                                      const QString &quantityBefore, const QString &quantityAfter,
                                      const QString &userName, const QString &note, const QString &date, QString &error)
{
    const CDBRecord_StockMovement row =
        StockMovementRow(lot, kind, quantityBefore, quantityAfter, userName, note, date);
    const auto &fields = CDBRecord_StockMovement::Fields();
    const CDBQueryResult result = db.Exec(fields.InsertSql, fields.InsertValues(row));
    if (!result.Ok) {
        error = QStringLiteral("writing the stock history: %1").arg(result.Error);
        return false;
    }
    return true;
}

// On success total counts the part's whole history, not just the rows returned, so it can exceed
// out's size.
bool CDBAccess_StockMovements::ListByPart(IDatabaseConnection &db, const QString &partId, int limit,
                                          QList<CDBRecord_StockMovement> &out, int &total, QString &error)
{
    out.clear();
    total = CountByPart(db, partId, error);
    // A negative count means the query failed; total goes back to 0 so that the caller is not
    // given a negative one.
    if (total < 0) {
        total = 0;
        return false;
    }
    const int rows = ClampPageSize(limit);
    // ID settles the order of rows with equal dates, so repeated reads agree. The IDs made here
    // are random, so it says nothing of which came first.
    const QString sql = QStringLiteral("SELECT %1 FROM VL_StockMovements WHERE PartID = ? ORDER BY DateAdded DESC, "
                                       "ID DESC")
                            .arg(CDBRecord_StockMovement::Fields().Columns);
    return db.Exec(db.LimitQuery(sql, rows), {BindText(partId)})
               .ReadAll(out, rows, &CDBRecord_StockMovement::ReadRow, error)
           == DBResult::Done;
}

int CDBAccess_StockMovements::CountByPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_StockMovements WHERE PartID = ?"), {BindText(partId)},
                    error);
}

bool CDBAccess_StockMovements::DeleteByPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_StockMovements WHERE PartID = ?"), {BindText(partId)},
                         error)
           == DBResult::Done;
}

// K is the set of keys that WriteOverKeys supplies from partIds.
bool CDBAccess_StockMovements::DeleteByParts(IDatabaseConnection &db, const QStringList &partIds, QString &error)
{
    return WriteOverKeys(db, QStringLiteral("DELETE FROM VL_StockMovements WHERE PartID IN (SELECT Key FROM K)"),
                         partIds, {}, error);
}

// Measures the trimmed note because StockMovementRow stores it trimmed. A note of exactly
// MaxMovementNote passes; error is set only on refusal.
bool CheckMovementNote(const QString &note, QString &error)
{
    const int length = int(note.trimmed().size());
    if (length <= MaxMovementNote)
        return true;
    error = QStringLiteral("The note is %1 characters; the limit is %2.").arg(length).arg(MaxMovementNote);
    return false;
}

// Compares numbers, not text: "10" is above "9", and "2.5" equals "2.50".
int CompareQuantityText(const QString &a, const QString &b)
{
    const qint64 left = QuantityThousandths(a);
    const qint64 right = QuantityThousandths(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

// The sign is always written, and no change counts as plus. From "10" to "7.5" the change is -2500
// thousandths: a minus, then 2500 formatted with three decimals.
QString QuantityChangeText(const QString &before, const QString &after)
{
    const qint64 change = QuantityThousandths(after) - QuantityThousandths(before);
    if (change < 0)
        return QLatin1Char('-') + FormatFixedDecimal(-change, 3);
    return QLatin1Char('+') + FormatFixedDecimal(change, 3);
}

// The quantities matter only when the word is empty: "10" to "8" is Used, while "10" to "12" or an
// unchanged "10" is Received. An unknown word returns false and leaves kind as it was.
bool ReadMovementKind(const QString &word, const QString &quantityBefore, const QString &quantityAfter, QString &kind)
{
    const QString read = word.trimmed().toLower();
    if (read == QLatin1String("use"))
        kind = StockMovementKind::Used;
    else if (read == QLatin1String("receive"))
        kind = StockMovementKind::Received;
    else if (read == QLatin1String("adjust"))
        kind = StockMovementKind::Adjusted;
    else if (read.isEmpty())
        kind = CompareQuantityText(quantityAfter, quantityBefore) < 0 ? StockMovementKind::Used
                                                                      : StockMovementKind::Received;
    else
        return false;
    return true;
}
