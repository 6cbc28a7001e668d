#include "server/db/search/wordindex.h"

#include "server/db/databaseconnection.h"
#include "server/db/search/searchtables.h"
#include "server/db/search/shortpieces.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tables.h"
#include "server/db/transaction.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace searchindex {

namespace {

// SQLite: the text rows' RowIDs follow the list order, with gaps, so the index gives its
// matches in list order and a page needs only its first ones. They stay within
// +-RowIDLimit, so a gap between two of them is always an exact integer.
constexpr qint64 RowIDLimit = Q_INT64_C(1) << 61;
// The gap to the row at either end for a row added past it.
constexpr qint64 RowIDStep = Q_INT64_C(1) << 40;

// SQLite: the statements that drop the indexed text of the row whose key is keyValue
// ("old.ID", "new.ID"), and that add it again from the row's values (row: "new").
QString RemoveRowSql(const CDatabaseSearchedTable &searched, const QString &keyValue)
{
    const QString index = IndexName(searched.Table);
    const QString text = TextTableName(searched.Table);
    const QString columns = Joined(searched.Columns, QStringLiteral("%1"));
    // An external-content FTS5 table forgets a row only when told its indexed values.
    return QStringLiteral("INSERT INTO %1 (%1, rowid, RowKey, %2) SELECT 'delete', RowID, RowKey, %2 FROM %3 "
                          "WHERE RowKey = %4; DELETE FROM %3 WHERE RowKey = %4; ")
        .arg(index, columns, text, keyValue);
}

// The text table's values of the rows of table that where keeps: the key, the text folded as
// the searches fold their words (every letter, not only ASCII's), then the order values (read
// from the row itself, so they are what the list's ORDER BY sees).
QString TextRowsSelect(const CDatabaseSearchedTable &searched, const QString &where)
{
    QStringList values = {searched.KeyColumn};
    for (const QString &column : searched.Columns)
        values.append(QStringLiteral("%1(%2)").arg(SqliteCaseFoldFunction, column));
    values += OrderExpressions(searched);
    return QStringLiteral("SELECT %1 FROM %2%3").arg(values.join(QStringLiteral(", ")), searched.Table, where);
}

QString TextColumns(const CDatabaseSearchedTable &searched)
{
    return (QStringList{QStringLiteral("RowKey")} + searched.Columns + SortColumns(searched)).join(QStringLiteral(", "));
}

// The text table's order columns, each as alias.column.
QString OrderKey(const CDatabaseSearchedTable &searched, const QString &alias, const QString &direction = QString())
{
    return Joined(SortColumns(searched) + QStringList{QStringLiteral("RowKey")},
                  alias + QStringLiteral(".%1") + direction);
}

// The RowID of the text row of the given key that comes offset rows before (before) or after
// it in list order, or the end of the range when there is none.
QString NeighbourSql(const CDatabaseSearchedTable &searched, const QString &key, bool before, int offset)
{
    return QStringLiteral("COALESCE((SELECT X.RowID FROM %1 X, %1 T WHERE T.RowKey = %2 AND (%3) %4 (%5) "
                          "ORDER BY %6 LIMIT 1 OFFSET %7), %8)")
        .arg(TextTableName(searched.Table), key, OrderKey(searched, QStringLiteral("X")),
             before ? QStringLiteral("<") : QStringLiteral(">"), OrderKey(searched, QStringLiteral("T")),
             OrderKey(searched, QStringLiteral("X"), before ? QStringLiteral(" DESC") : QString()))
        .arg(offset)
        .arg(before ? -RowIDLimit : RowIDLimit);
}

// Where the new row of the given key goes in list order, kept in the order table's Placement
// before the text row is added: halfway between its neighbours' RowIDs, a step past the one at
// either end, or, when its neighbours leave no integer between them (or the order is lost),
// past the range. Computed there because an INSERT that reads its own table first copies its
// rows into a temporary table, which costs more than the rest of the trigger.
QString PlacementSql(const CDatabaseSearchedTable &searched, const QString &key)
{
    const QString text = TextTableName(searched.Table);
    const QString order = OrderTableName(searched.Table);
    const QString neighbour = QStringLiteral("(SELECT X.RowID FROM %1 X WHERE (%2) %3 (%4) ORDER BY %5 LIMIT 1)");
    const QString before = neighbour.arg(text, OrderKey(searched, QStringLiteral("X")), QStringLiteral("<"),
                                         OrderKey(searched, QStringLiteral("V")),
                                         OrderKey(searched, QStringLiteral("X"), QStringLiteral(" DESC")));
    const QString after =
        neighbour.arg(text, OrderKey(searched, QStringLiteral("X")), QStringLiteral(">"),
                      OrderKey(searched, QStringLiteral("V")), OrderKey(searched, QStringLiteral("X")));
    QStringList values = SortValues(searched);
    values.append(QStringLiteral("CAST(%1 AS TEXT) AS RowKey").arg(searched.KeyColumn));
    const QString source = QStringLiteral("FROM (SELECT %1 FROM %2 WHERE %3 = %4) AS V")
                               .arg(values.join(QStringLiteral(", ")), searched.Table, searched.KeyColumn, key);
    // The neighbours are looked up once each and kept beside the placement.
    return QStringLiteral(
               "UPDATE %1 SET PlaceBefore = (SELECT %2 %3), PlaceAfter = (SELECT %4 %3); "
               "UPDATE %1 SET Placement = COALESCE(CASE WHEN InOrder = 1 THEN (CASE WHEN PlaceBefore IS NULL "
               "THEN (CASE WHEN PlaceAfter IS NULL THEN 0 WHEN PlaceAfter > %6 - %5 THEN PlaceAfter - %6 END) "
               "WHEN PlaceAfter IS NULL THEN (CASE WHEN PlaceBefore < %5 - %6 THEN PlaceBefore + %6 END) "
               "WHEN PlaceAfter - PlaceBefore >= 2 THEN PlaceBefore + (PlaceAfter - PlaceBefore) / 2 END) END, "
               "MAX(%5, (SELECT COALESCE(MAX(RowID), 0) FROM %7)) + 1); ")
        .arg(order, before, source, after)
        .arg(RowIDLimit)
        .arg(RowIDStep)
        .arg(text);
}

// The rows on either side of a row that found no room whose RowIDs are spread out again.
constexpr int SpreadRows = 256;

// The order table's trigger for a row named there (new.SpreadKey) that found no room: the
// SpreadRows rows on either side and it get RowIDs spread evenly between the rows beyond them,
// and their text is indexed again under those. Only when even that leaves no room does the
// order table record that the order is lost (InOrder 0; 2 while spreading).
QString SpreadSql(const CDatabaseSearchedTable &searched)
{
    const QString index = IndexName(searched.Table);
    const QString text = TextTableName(searched.Table);
    const QString order = OrderTableName(searched.Table);
    const QString columns = Joined(searched.Columns, QStringLiteral("%1"));
    const QString key = QStringLiteral("new.SpreadKey");
    const QString low = NeighbourSql(searched, key, true, SpreadRows);
    const QString high = NeighbourSql(searched, key, false, SpreadRows);
    const QString spreading = QStringLiteral("(SELECT InOrder FROM %1) = 2").arg(order);
    const QString range = QStringLiteral("RowID > %1 AND RowID < %2").arg(low, high);
    const QStringList steps = {
        QStringLiteral("UPDATE %1 SET InOrder = CASE WHEN (%2 - %3) / ((SELECT COUNT(*) FROM %4 WHERE %5) + 2) >= 2 "
                       "THEN 2 ELSE 0 END")
            .arg(order, high, low, text, range),
        QStringLiteral("INSERT INTO %1 (%1, rowid, RowKey, %2) SELECT 'delete', RowID, RowKey, %2 FROM %3 "
                       "WHERE %4 AND %5")
            .arg(index, columns, text, spreading, range),
        // Out of the range first, so that no new RowID meets an old one.
        QStringLiteral("UPDATE %1 SET RowID = RowID - %2 WHERE %3 AND %4")
            .arg(text)
            .arg(2 * RowIDLimit)
            .arg(spreading, range),
        QStringLiteral("UPDATE %1 SET RowID = Spread.NewID FROM (SELECT RowKey AS SpreadKey, %2 + ROW_NUMBER() OVER "
                       "(ORDER BY %3) * ((%4 - %2) / (COUNT(*) OVER () + 1)) AS NewID FROM %1 S WHERE %5 AND "
                       "(S.RowID < -%6 OR S.RowKey = %7)) AS Spread WHERE %1.RowKey = Spread.SpreadKey")
            .arg(text, low, OrderKey(searched, QStringLiteral("S")), high, spreading)
            .arg(RowIDLimit)
            .arg(key),
        QStringLiteral("INSERT INTO %1 (rowid, RowKey, %2) SELECT RowID, RowKey, %2 FROM %3 WHERE %4 AND "
                       "RowKey <> %5 AND %6")
            .arg(index, columns, text, spreading, key, range),
        QStringLiteral("UPDATE %1 SET InOrder = CASE InOrder WHEN 2 THEN 1 ELSE InOrder END, SpreadKey = NULL")
            .arg(order),
    };
    return QStringLiteral("CREATE TRIGGER %1_Spread AFTER UPDATE OF SpreadKey ON %2 WHEN new.SpreadKey IS NOT NULL "
                          "BEGIN %3; END")
        .arg(index, order, steps.join(QStringLiteral("; ")));
}

QString AddRowSql(const CDatabaseSearchedTable &searched, const QString &row)
{
    const QString index = IndexName(searched.Table);
    const QString text = TextTableName(searched.Table);
    const QString columns = Joined(searched.Columns, QStringLiteral("%1"));
    const QString key = row + QLatin1Char('.') + searched.KeyColumn;
    const QString rowSelect = TextRowsSelect(searched, QStringLiteral(" WHERE %1 = %2").arg(searched.KeyColumn, key));
    if (searched.OrderBy.isEmpty())
        return QStringLiteral("INSERT INTO %1 (%2) %3; "
                              "INSERT INTO %4 (rowid, RowKey, %5) SELECT RowID, RowKey, %5 FROM %1 WHERE RowKey = %6; ")
            .arg(text, TextColumns(searched), rowSelect, index, columns, key);
    // A row placed past the range found no room: the order table's trigger makes room for it.
    const QString order = OrderTableName(searched.Table);
    return PlacementSql(searched, key)
           + QStringLiteral("INSERT INTO %1 (RowID, %2) SELECT (SELECT Placement FROM %3), %4; "
                            "UPDATE %3 SET SpreadKey = %5 WHERE InOrder = 1 AND Placement > %6; "
                            "INSERT INTO %7 (rowid, RowKey, %8) SELECT RowID, RowKey, %8 FROM %1 WHERE RowKey = %5; ")
                 .arg(text, TextColumns(searched), order, rowSelect.mid(7), key)
                 .arg(RowIDLimit)
                 .arg(index, columns);
}

} // namespace

// The key links a row to its indexed text, not the rowid: a table with a text key may get
// new rowids from VACUUM. The text table's own INTEGER PRIMARY KEY keeps its values.
QStringList SqliteIndexStatements(const CDatabaseSearchedTable &searched)
{
    const QString &table = searched.Table;
    const QString index = IndexName(table);
    const QString text = TextTableName(table);
    const QString key = searched.KeyColumn;
    const QString columns = Joined(searched.Columns, QStringLiteral("%1"));
    // A row written again under a key that still has text (an insert that replaced a row)
    // first loses the old text.
    // Every change of the rows gives the index a new version, so a count kept for an older
    // one is not used again (a random one: a version undone by a rollback never comes back).
    const QString changed = QStringLiteral("UPDATE %1 SET Version = random(); ").arg(OrderTableName(table));
    // A key written again while its deleted row's text waits for ApplySearchDeletes takes that
    // text away itself.
    const QString gone = GoneTableName(table);
    const QString onInsert = changed + QStringLiteral("DELETE FROM %1 WHERE RowKey = new.%2; ").arg(gone, key)
                             + RemoveRowSql(searched, QStringLiteral("new.") + key) + AddRowSql(searched, "new");
    const QString onUpdate = changed
                             + QStringLiteral("DELETE FROM %1 WHERE RowKey IN (old.%2, new.%2); ").arg(gone, key)
                             + RemoveRowSql(searched, QStringLiteral("old.") + key)
                             + RemoveRowSql(searched, QStringLiteral("new.") + key) + AddRowSql(searched, "new");
    const QString onDelete = changed + RemoveRowSql(searched, QStringLiteral("old.") + key);
    // While deletes are held only the key is noted; its text leaves the index with the others'.
    const QString onGone =
        changed + QStringLiteral("INSERT OR IGNORE INTO %1 (RowKey) VALUES (old.%2); ").arg(gone, key);
    // The rows there are get RowIDs in list order, spread evenly over the range so that later
    // rows find room between them.
    const QString firstRowIDs =
        searched.OrderBy.isEmpty()
            ? QStringLiteral("NULL")
            : QStringLiteral("ROW_NUMBER() OVER (ORDER BY %1, %2) * (%3 / ((SELECT COUNT(*) FROM %4) + 1)) - %5")
                  .arg(searched.OrderBy, key)
                  .arg(2 * RowIDLimit - 1)
                  .arg(table)
                  .arg(RowIDLimit);
    // Only the key, the searched columns and the order's are indexed: a change of any other
    // column (a lot's quantity or a part's average cost, at every stock movement) leaves the
    // index and its version alone, and so the totals kept for it.
    const QString updatedColumns = QStringLiteral(" OF %1 ON %2 WHEN (%3)")
                                       .arg(IndexedColumns(searched).join(QStringLiteral(", ")), table,
                                            IndexedColumnsChanged(searched, QStringLiteral("IS NOT")));
    // A write that holds the word index back (WriteWithWordIndexHeld) and keeps a row's key and
    // place in the list only notes the key: its text is written again after the write, for all
    // its rows at once. Row by row, each row's text leaving the FTS5 table and coming back made
    // it write its pending terms out as a segment of their own (a row id not above the last
    // written one must start a new segment): a third of a second for 500 rows.
    QStringList kept = {QStringLiteral("old.%1 IS new.%1").arg(key)};
    CDatabaseSearchedTable orderOnly = searched;
    orderOnly.Columns.clear();
    for (const QString &column : IndexedColumns(orderOnly)) {
        if (column != key)
            kept.append(QStringLiteral("old.%1 IS new.%1").arg(column));
    }
    const QString held =
        QStringLiteral("%1() AND %2").arg(SqliteWordIndexHeldFunction, kept.join(QStringLiteral(" AND ")));
    // The order values have no declared type: they keep the row's own values and so sort
    // exactly as the row does. Their index (with the key they are unique) places a new row
    // among the others.
    QStringList statements = {
        QStringLiteral("CREATE TABLE %1 (RowID INTEGER PRIMARY KEY, RowKey TEXT NOT NULL UNIQUE, %2%3)")
            .arg(text, Joined(searched.Columns, QStringLiteral("%1 TEXT")),
                 searched.OrderBy.isEmpty() ? QString()
                                            : QStringLiteral(", %1, UNIQUE (%1, RowKey)")
                                                  .arg(SortColumns(searched).join(QStringLiteral(", ")))),
        QStringLiteral("CREATE TABLE %1 (InOrder INTEGER NOT NULL, SpreadKey TEXT, PlaceBefore INTEGER, "
                       "PlaceAfter INTEGER, Placement INTEGER, Version INTEGER NOT NULL DEFAULT (random()))")
            .arg(OrderTableName(table)),
        QStringLiteral("INSERT INTO %1 (InOrder) VALUES (%2)")
            .arg(OrderTableName(table))
            .arg(searched.OrderBy.isEmpty() ? 0 : 1),
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(RowKey UNINDEXED, %2, content='%3', content_rowid='RowID', "
                       "tokenize='trigram case_sensitive 1')")
            .arg(index, columns, text),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (RowKey TEXT PRIMARY KEY) WITHOUT ROWID").arg(gone),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)")
            .arg(PiecesGoneTable),
        QStringLiteral("CREATE TRIGGER %1_Insert AFTER INSERT ON %2 BEGIN %3END").arg(index, table, onInsert),
        QStringLiteral("CREATE TRIGGER %1_Update AFTER UPDATE%2 AND NOT (%3) BEGIN %4END")
            .arg(index, updatedColumns, held, onUpdate),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (RowKey TEXT PRIMARY KEY) WITHOUT ROWID")
            .arg(HeldTableName(table)),
        QStringLiteral("CREATE TRIGGER %1_Held AFTER UPDATE%2 AND %3 BEGIN INSERT OR IGNORE INTO %4 (RowKey) VALUES "
                       "(new.%5); END")
            .arg(index, updatedColumns, held, HeldTableName(table), key),
        QStringLiteral("CREATE TRIGGER %1_Delete AFTER DELETE ON %2 WHEN NOT %3() BEGIN %4END")
            .arg(index, table, SqliteSearchDeletesHeldFunction, onDelete),
        QStringLiteral("CREATE TRIGGER %1_Gone AFTER DELETE ON %2 WHEN %3() BEGIN %4END")
            .arg(index, table, SqliteSearchDeletesHeldFunction, onGone),
        QStringLiteral("INSERT INTO %1 (RowID, %2) SELECT %3, %4")
            .arg(text, TextColumns(searched), firstRowIDs, TextRowsSelect(searched, QString()).mid(7)),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(index),
    };
    // Before the text rows are written, so that their triggers count the rows there are (a
    // table that counts its related columns is filled by FillRelatedGrams).
    const QStringList grams =
        CountsRelatedPieces(searched) ? SqliteRelatedGramStatements(searched) : SqliteGramStatements(searched);
    for (qsizetype i = 0; i < grams.size(); ++i)
        statements.insert(1 + i, grams.at(i));
    if (!searched.OrderBy.isEmpty())
        statements.append(SpreadSql(searched));
    return statements;
}

// SQLite: the pieces of an index made before, dropped so that it can be made again.
QStringList SqliteDropStatements(const CDatabaseSearchedTable &searched)
{
    const QString index = IndexName(searched.Table);
    QStringList statements = {
        QStringLiteral("DROP TRIGGER IF EXISTS %1_Insert").arg(index),
        QStringLiteral("DROP TRIGGER IF EXISTS %1_Update").arg(index),
        QStringLiteral("DROP TRIGGER IF EXISTS %1_Held").arg(index),
        QStringLiteral("DROP TRIGGER IF EXISTS %1_Delete").arg(index),
        QStringLiteral("DROP TRIGGER IF EXISTS %1_Gone").arg(index),
        QStringLiteral("DROP TRIGGER IF EXISTS %1_Spread").arg(index),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(index),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(TextTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(OrderTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(HeldTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(GoneTableName(searched.Table)),
        // What was queued for the counts goes with them: they are counted again from the rows.
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Counts TEXT NOT NULL, Pieces TEXT NOT NULL)")
            .arg(PiecesGoneTable),
        QStringLiteral("DELETE FROM %1 WHERE Counts = '%2'").arg(PiecesGoneTable, GramsTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(GramsTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(BlocksTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(BlockGramsTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(RowsTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(MasksTableName(searched.Table)),
    };
    for (const QString &trigger : RelatedGramTriggers(searched))
        statements.append(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
    statements.append(QStringLiteral("DROP TRIGGER IF EXISTS %1_RowGone").arg(GramsTableName(searched.Table)));
    if (CountsRelatedPieces(searched))
        statements += {QStringLiteral("DROP TRIGGER IF EXISTS %1_RowAdded").arg(GramsTableName(searched.Table)),
                       QStringLiteral("DROP TABLE IF EXISTS %1").arg(AddedTableName(searched.Table))};
    return statements;
}

namespace {

// PostgreSQL: each row's searched columns folded into one text, the LOWER() of each joined by
// a space. A search word holds no space, so it is found in that text exactly where it is found
// in one of the columns.
QString FoldedText(const CDatabaseSearchedTable &searched)
{
    return QStringLiteral("CONCAT_WS(' ', %1)").arg(Joined(searched.Columns, QStringLiteral("LOWER(%1)")));
}

// PostgreSQL: the text table's rows of the rows of source (a transition table, or the table
// itself), named as the table so that the order expressions read their columns.
QString FoldedRowsSelect(const CDatabaseSearchedTable &searched, const QString &source)
{
    const QStringList values = QStringList{searched.KeyColumn + QStringLiteral(" AS RowKey"),
                                           FoldedText(searched) + QStringLiteral(" AS SearchText")}
                               + SortValues(searched);
    const QString from = source == searched.Table ? source : source + QStringLiteral(" AS ") + searched.Table;
    return QStringLiteral("SELECT %1 FROM %2").arg(values.join(QStringLiteral(", ")), from);
}

// A new random version, written once per transaction: a bulk load in one transaction
// changes the one row once, not once per statement (a search in that transaction keeps no
// total, see SearchTextNarrowing).
QString PostgresVersionChange(const CDatabaseSearchedTable &searched)
{
    return QStringLiteral("UPDATE %1 SET Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = "
                          "txid_current() WHERE ChangedIn IS DISTINCT FROM txid_current()")
        .arg(OrderTableName(searched.Table));
}

// PostgreSQL: the statements that take the text of the keys queued as deleted (GoneTableName)
// that source (a transition table) names out of the text table, and its pieces off the counts,
// then the keys off the queue.
QStringList PostgresTakeOutGone(const CDatabaseSearchedTable &searched, const QString &source)
{
    const QString gone = GoneTableName(searched.Table);
    const QString grams = GramsTableName(searched.Table);
    const QString named = QStringLiteral("RowKey IN (SELECT %1 FROM %2)").arg(searched.KeyColumn, source);
    return {
        QStringLiteral("WITH Gone AS (DELETE FROM %1 WHERE RowKey IN (SELECT RowKey FROM %2 WHERE %3) RETURNING "
                       "RowKey, SearchText) UPDATE %4 SET Rows = %4.Rows - C.N FROM (%5) AS C WHERE %4.Gram = C.Gram")
            .arg(TextTableName(searched.Table), gone, named, grams, PostgresGramCounts(QStringLiteral("Gone"))),
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(gone, named),
    };
}

} // namespace

// PostgreSQL, for a table with a list order: a text table of each row's folded text and order
// values, kept by statement triggers from the rows each statement wrote (transition tables),
// with its own trigram index. A search of all the searched columns reads that narrow table
// instead of folding four columns of every candidate row, and sorts its matches there.
QStringList PostgresTextStatements(const CDatabaseSearchedTable &searched)
{
    const QString &table = searched.Table;
    const QString text = TextTableName(table);
    const QString order = OrderTableName(table);
    const QString grams = GramsTableName(table);
    // The text rows taken out and put in change the piece counts by their distinct pieces (a
    // piece with the blank that joins two columns is never looked up: words hold no blank).
    // On an update only the rows whose indexed columns changed are taken out and put in again
    // (a part's average cost changes at every stock movement), and nothing at all is done when
    // none did: no version change, no statement over the text table or the piece counts.
    const QString indexed = Joined(IndexedColumns(searched), QStringLiteral("%1"));
    // The rows of self (named alias) that other has no row equal to in the indexed columns: a set
    // difference, hashed, where a join on IS NOT DISTINCT FROM compared every row with every other.
    const auto unmatched = [&](const QString &alias, const QString &self, const QString &other) {
        return QStringLiteral(" WHERE %1.%2 IN (SELECT %2 FROM (SELECT %3 FROM %4 EXCEPT SELECT %3 FROM %5) AS E)")
            .arg(alias, searched.KeyColumn, indexed, self, other);
    };
    const auto removeOld = [&](const QString &where) {
        return QStringLiteral("WITH Gone AS (DELETE FROM %1 WHERE RowKey IN (SELECT L.%2 FROM SearchOld AS L%3) "
                              "RETURNING RowKey, SearchText) UPDATE %4 SET Rows = %4.Rows - C.N FROM (%5) AS C WHERE "
                              "%4.Gram = C.Gram")
            .arg(text, searched.KeyColumn, where, grams, PostgresGramCounts(QStringLiteral("Gone")));
    };
    const auto addNew = [&](const QString &where) {
        return QStringLiteral("WITH Added AS (INSERT INTO %1 %2%3 RETURNING RowKey, SearchText) INSERT INTO %4 "
                              "(Gram, Rows) %5 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = %4.Rows + "
                              "EXCLUDED.Rows")
            .arg(text, FoldedRowsSelect(searched, "SearchNew"), where, grams,
                 PostgresGramCounts(QStringLiteral("Added")));
    };
    const QString changed = PostgresVersionChange(searched);
    // Held (a delete of several records), a delete notes its keys alone: ApplySearchDeletes takes
    // their text and its pieces out for all of them at once. A key written again before that
    // first has the text it left taken out, as a delete would have.
    const QString gone = GoneTableName(table);
    const QString deleted =
        QStringLiteral("%1; IF %2 THEN INSERT INTO %3 (RowKey) SELECT %4 FROM SearchOld ORDER BY 1 ON CONFLICT DO "
                       "NOTHING; ELSE %5; END IF")
            .arg(changed, PostgresSearchDeletesHeld, gone, searched.KeyColumn, removeOld(QString()));
    const QString regone =
        QStringLiteral("IF EXISTS (SELECT 1 FROM %1) THEN %2; END IF; ")
            .arg(gone, PostgresTakeOutGone(searched, QStringLiteral("SearchNew")).join(QStringLiteral("; ")));
    // An update writes the changed rows' text again and changes the counts of the pieces they
    // gained or lost alone: a renamed part keeps most of its pieces.
    const QString oldChanged = unmatched(searched.Table, QStringLiteral("SearchOld"), QStringLiteral("SearchNew"));
    const QString newChanged = unmatched(searched.Table, QStringLiteral("SearchNew"), QStringLiteral("SearchOld"));
    const QString updated =
        QStringLiteral("IF NOT EXISTS (SELECT %1 FROM SearchOld EXCEPT ALL SELECT %1 FROM SearchNew) AND NOT EXISTS "
                       "(SELECT %1 FROM SearchNew EXCEPT ALL SELECT %1 FROM SearchOld) THEN RETURN NULL; END IF; %2; "
                       "%9DELETE FROM %3 WHERE RowKey IN (SELECT L.%4 FROM SearchOld AS L%5); INSERT INTO %3 %6%7; %8")
            .arg(indexed, changed, text, searched.KeyColumn,
                 unmatched(QStringLiteral("L"), QStringLiteral("SearchOld"), QStringLiteral("SearchNew")),
                 FoldedRowsSelect(searched, "SearchNew"), newChanged,
                 PostgresGramCountChange(grams, FoldedRowsSelect(searched, "SearchOld") + oldChanged,
                                         FoldedRowsSelect(searched, "SearchNew") + newChanged),
                 regone);
    QStringList statements = {
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(text),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(order),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(grams),
        QStringLiteral("CREATE TABLE %1 (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)").arg(grams),
        // Made from the row's own expressions, so the order values sort exactly as the list does.
        QStringLiteral("CREATE TABLE %1 AS %2 WITH NO DATA").arg(text, FoldedRowsSelect(searched, table)),
        QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (RowKey)").arg(text),
        QStringLiteral("CREATE TABLE %1 (Version BIGINT NOT NULL, ChangedIn BIGINT)").arg(order),
        QStringLiteral("INSERT INTO %1 (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))").arg(order),
        // What was queued for the text goes with it: it is made again from the rows.
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(gone),
        PostgresGoneTableSql(table),
    };
    const struct
    {
        const char *event;
        const char *transition;
        QString body;
    } triggers[] = {
        {"Insert", "NEW TABLE AS SearchNew", changed + QStringLiteral("; ") + regone + addNew(QString())},
        {"Update", "OLD TABLE AS SearchOld NEW TABLE AS SearchNew", updated},
        {"Delete", "OLD TABLE AS SearchOld", deleted},
    };
    for (const auto &trigger : triggers) {
        const QString event = QLatin1String(trigger.event);
        const QString function = KeepFunctionName(searched, event);
        statements += {
            QStringLiteral("DROP TRIGGER IF EXISTS %1_%2 ON %3").arg(IndexName(table), event, table),
            QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(function),
            QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql %3 AS $$BEGIN %2; RETURN NULL; END$$")
                .arg(function, trigger.body, PostgresTriggerOptions),
            QStringLiteral("CREATE TRIGGER %1_%2 AFTER %3 ON %4 REFERENCING %5 FOR EACH STATEMENT EXECUTE "
                           "FUNCTION %6()")
                .arg(IndexName(table), event, event.toUpper(), table, QLatin1String(trigger.transition), function),
        };
    }
    // Filled before its index is made: one sort instead of an index update per row.
    statements += {
        QStringLiteral("INSERT INTO %1 %2").arg(text, FoldedRowsSelect(searched, table)),
        QStringLiteral("INSERT INTO %1 (Gram, Rows) %2").arg(grams, PostgresGramCounts(text)),
        QStringLiteral("CREATE INDEX %1_Trigrams ON %1 USING gin (SearchText gin_trgm_ops)").arg(text),
        QStringLiteral("ANALYZE %1").arg(text),
    };
    return statements;
}

// PostgreSQL, for a table without a list order (so without a text table): only the version of
// its rows, which statement triggers change once per transaction that changes its key or
// searched columns (a lot's quantity is neither), so searches keep their totals.
QStringList PostgresVersionStatements(const CDatabaseSearchedTable &searched)
{
    const QString &table = searched.Table;
    const QString order = OrderTableName(table);
    QStringList indexed = QStringList{searched.KeyColumn} + searched.Columns;
    indexed.removeDuplicates();
    QStringList statements = {
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(order),
        QStringLiteral("CREATE TABLE %1 (Version BIGINT NOT NULL, ChangedIn BIGINT)").arg(order),
        QStringLiteral("INSERT INTO %1 (Version) VALUES (CAST(random() * 9007199254740991 AS BIGINT))").arg(order),
    };
    // A change of a record writes all its columns: an update whose rows keep those columns as they
    // were (a lot's quantity changed) leaves the version, and every count kept for it, alone. (A
    // trigger that reads the rows it wrote takes no column list.)
    const QString columns = indexed.join(QStringLiteral(", "));
    const QString unchanged =
        QStringLiteral("IF NOT EXISTS (SELECT %1 FROM SearchOld EXCEPT ALL SELECT %1 FROM SearchNew) AND NOT EXISTS "
                       "(SELECT %1 FROM SearchNew EXCEPT ALL SELECT %1 FROM SearchOld) THEN RETURN NULL; END IF; ")
            .arg(columns);
    const struct
    {
        const char *event;
        QString when;
        QString first;
    } triggers[] = {
        {"Insert", QStringLiteral("INSERT"), QString()},
        {"Update", QStringLiteral("UPDATE ON %1 REFERENCING OLD TABLE AS SearchOld NEW TABLE AS SearchNew").arg(table),
         unchanged},
        {"Delete", QStringLiteral("DELETE"), QString()},
    };
    for (const auto &trigger : triggers) {
        const QString event = QLatin1String(trigger.event);
        const QString function = KeepFunctionName(searched, event);
        const QString on = trigger.first.isEmpty() ? trigger.when + QStringLiteral(" ON ") + table : trigger.when;
        statements += {
            QStringLiteral("DROP TRIGGER IF EXISTS %1_%2 ON %3").arg(IndexName(table), event, table),
            QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(function),
            QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql %3 AS $$BEGIN %4%2; RETURN NULL; "
                           "END$$")
                .arg(function, PostgresVersionChange(searched), PostgresTriggerOptions, trigger.first),
            QStringLiteral("CREATE TRIGGER %1_%2 AFTER %3 FOR EACH STATEMENT EXECUTE FUNCTION %4()")
                .arg(IndexName(table), event, on, function),
        };
    }
    return statements;
}

} // namespace searchindex

bool WriteWithWordIndexHeld(IDatabaseConnection &connection, const QString &table, const std::function<bool()> &write,
                            QString &error)
{
    using namespace searchindex;
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    if (IsPostgres(connection) || !searched)
        return write();
    const QString held = HeldTableName(table);
    const CDBQueryResult present =
        connection.Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"), {held});
    if (!present.Ok) {
        error = present.Error;
        return false;
    }
    // No index (dropped for a bulk load): nothing to hold back.
    if (present.Value(0, 0).toInt() == 0)
        return write();
    const auto hold = [&](int on) {
        return connection.Exec(QStringLiteral("SELECT %1(%2)").arg(SqliteHoldWordIndexFunction).arg(on));
    };
    CDBQueryResult result = hold(1);
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    const bool written = write();
    result = hold(0);
    if (!written)
        return false;
    const QString index = IndexName(table);
    const QString text = TextTableName(table);
    const QString columns = Joined(searched->Columns, QStringLiteral("%1"));
    const QString heldRows = QStringLiteral("RowKey IN (SELECT RowKey FROM %1)").arg(held);
    QStringList folded;
    for (const QString &column : searched->Columns)
        folded.append(QStringLiteral("%1 = %2(S.%1)").arg(column, SqliteCaseFoldFunction));
    // The texts leave the index and come back in row id order, so that the index writes its
    // pending terms out once between the two.
    const QStringList statements = {
        QStringLiteral("INSERT INTO %1 (%1, rowid, RowKey, %2) SELECT 'delete', RowID, RowKey, %2 FROM %3 WHERE %4 "
                       "ORDER BY RowID")
            .arg(index, columns, text, heldRows),
        QStringLiteral("UPDATE %1 SET %2 FROM %3 AS S WHERE S.%4 = %1.RowKey AND %1.%5")
            .arg(text, folded.join(QStringLiteral(", ")), table, searched->KeyColumn, heldRows),
        QStringLiteral("INSERT INTO %1 (rowid, RowKey, %2) SELECT RowID, RowKey, %2 FROM %3 WHERE %4 ORDER BY RowID")
            .arg(index, columns, text, heldRows),
        QStringLiteral("UPDATE %1 SET Version = random() WHERE EXISTS (SELECT 1 FROM %2)")
            .arg(OrderTableName(table), held),
        QStringLiteral("DELETE FROM %1").arg(held),
    };
    for (const QString &statement : statements) {
        if (!result.Ok)
            break;
        result = connection.Exec(statement);
    }
    if (!result.Ok)
        error = QStringLiteral("writing the search text of %1: %2").arg(table, result.Error);
    return result.Ok;
}

namespace {

using namespace searchindex;

// SQLite: the statements that take the queued rows of one searched table out of its index: the
// rows naming a deleted related row are counted again first (they read its text), then the texts
// leave the word index in row id order, their pieces leave the counts in one statement (a table
// counting related columns had them queued by its rows' own trigger) and the texts are deleted.
QStringList ApplyGoneStatements(const CDatabaseSearchedTable &searched)
{
    const QString &table = searched.Table;
    const QString index = IndexName(table);
    const QString text = TextTableName(table);
    const QString gone = QStringLiteral("RowKey IN (SELECT RowKey FROM %1)").arg(GoneTableName(table));
    const QString columns = Joined(searched.Columns, QStringLiteral("%1"));
    QStringList statements;
    if (!CountsRelatedPieces(searched))
        statements.append(
            QStringLiteral("UPDATE %1 SET Rows = Rows - C.N FROM (SELECT P.value AS Gram, COUNT(*) AS N "
                           "FROM %2 T CROSS JOIN json_each(%3(%4)) AS P WHERE T.%5 GROUP BY P.value) AS C "
                           "WHERE %1.Gram = C.Gram")
                .arg(GramsTableName(table), text, SqlitePiecesFunction,
                     Joined(searched.Columns, QStringLiteral("T.%1")), gone));
    statements += {
        QStringLiteral("INSERT INTO %1 (%1, rowid, RowKey, %2) SELECT 'delete', RowID, RowKey, %2 FROM %3 WHERE %4 "
                       "ORDER BY RowID")
            .arg(index, columns, text, gone),
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(text, gone),
        QStringLiteral("DELETE FROM %1").arg(GoneTableName(table)),
    };
    return statements;
}

// SQLite: 0, 1 or 2 (see ApplySearchDeletes); PostgreSQL: held or not, a setting of the
// session (not of a transaction: each key's commits or rolls back alone).
bool SetSearchDeletesHeld(IDatabaseConnection &connection, int state, QString &error)
{
    const CDBQueryResult result =
        IsPostgres(connection)
            ? connection.Exec(QStringLiteral("SELECT set_config(?, ?, false)"),
                              {PostgresHoldSearchDeletesSetting, state == 1 ? QStringLiteral("1") : QStringLiteral("")})
            : connection.Exec(QStringLiteral("SELECT %1(%2)").arg(SqliteHoldSearchDeletesFunction).arg(state));
    if (!result.Ok)
        error = result.Error;
    return result.Ok;
}

// The queue tables there are that hold rows: the searched tables' (GoneTableName) and whether
// the pieces' one does. None without an index (dropped for a bulk load).
bool QueuedSearchDeletes(IDatabaseConnection &connection, QStringList &queued, bool &pieces, bool &related,
                         QString &error)
{
    const bool postgres = IsPostgres(connection);
    const CDBQueryResult present =
        postgres ? connection.Exec(QStringLiteral("SELECT relname FROM pg_class WHERE relkind = 'r' AND relnamespace = "
                                                  "to_regnamespace(current_schema())::oid AND (relname IN (?, ?) OR "
                                                  "relname LIKE '%!_searchgone' ESCAPE '!')"),
                                   {PiecesGoneTable.toLower(), RelatedGoneTable.toLower()})
                 : connection.Exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND (name = ? "
                                                  "OR name LIKE '%!_SearchGone' ESCAPE '!')"),
                                   {PiecesGoneTable});
    if (!present.Ok) {
        error = QStringLiteral("looking for the search index's queue: %1").arg(present.Error);
        return false;
    }
    for (const QVariantList &row : present.Rows) {
        const QString name = row.value(0).toString();
        const QString probe = QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(name);
        const CDBQueryResult any = connection.Exec(probe);
        if (!any.Ok) {
            error = QStringLiteral("looking for the search index's queue: %1").arg(any.Error);
            return false;
        }
        if (any.Value(0, 0).toInt() == 0)
            continue;
        if (name.compare(PiecesGoneTable, Qt::CaseInsensitive) == 0)
            pieces = true;
        else if (name.compare(RelatedGoneTable, Qt::CaseInsensitive) == 0)
            related = true;
        else
            queued.append(name);
    }
    return true;
}

// Whether a queue table's name (as the database gives it) is table's.
bool IsGoneTableOf(const QStringList &queued, const QString &table)
{
    return queued.contains(GoneTableName(table), Qt::CaseInsensitive);
}

// PostgreSQL: adds to counts each distinct piece of one or two characters of text, as
// PostgresGramCounts makes them (a character and the one after it, at every place).
void AddPieces(QHash<QString, qint64> &counts, const QString &text)
{
    const QList<uint> characters = text.toUcs4();
    const auto *at = reinterpret_cast<const char32_t *>(characters.constData());
    QSet<QString> pieces;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        pieces.insert(QString::fromUcs4(at + i, 1));
        if (i + 1 < characters.size())
            pieces.insert(QString::fromUcs4(at + i, 2));
    }
    for (const QString &piece : std::as_const(pieces))
        ++counts[piece];
}

// The counts tables the queue's triggers name: only those names go into a statement.
QStringList QueuedCountsTables()
{
    QStringList known;
    for (const CDatabaseSearchedTable &searched : SearchedTables())
        known.append(GramsTableName(searched.Table));
    for (const CDatabaseNamedColumns &named : NamePieceTables())
        known.append(NameGramsTableName(named.Table));
    return known;
}

// Takes the pieces counted of each counts table off it, one statement per table.
bool TakeCountedPiecesOff(IDatabaseConnection &connection, const QHash<QString, QHash<QString, qint64>> &counts,
                          QString &error)
{
    const QString taken = IsPostgres(connection) ? QStringLiteral("SELECT key AS Gram, CAST(value AS BIGINT) AS N FROM "
                                                                  "json_each_text(CAST(? AS json))")
                                                 : QStringLiteral("SELECT key AS Gram, value AS N FROM json_each(?)");
    for (auto table = counts.cbegin(); table != counts.cend(); ++table) {
        if (table.value().isEmpty())
            continue;
        QJsonObject pieces;
        for (auto piece = table.value().cbegin(); piece != table.value().cend(); ++piece)
            pieces.insert(piece.key(), piece.value());
        const CDBQueryResult result =
            connection.Exec(QStringLiteral("UPDATE %1 SET Rows = %1.Rows - C.N FROM (%2) AS C WHERE %1.Gram = C.Gram")
                                .arg(table.key(), taken),
                            {QString::fromUtf8(QJsonDocument(pieces).toJson(QJsonDocument::Compact))});
        if (!result.Ok) {
            error = result.Error;
            return false;
        }
    }
    return true;
}

// SQLite: takes the queued pieces (each row's a JSON array, as SqlitePiecesFunction gives them)
// off their counts and empties the queue. Counted here: the database's grouping sorted every
// piece of every row (355,000 for the 4,783 lots of a part) in more than half a second.
bool ApplySqlitePieces(IDatabaseConnection &connection, QString &error)
{
    const CDBQueryResult rows = connection.Exec(QStringLiteral("SELECT Counts, Pieces FROM %1").arg(PiecesGoneTable));
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    const QStringList known = QueuedCountsTables();
    QHash<QString, QHash<QString, qint64>> counts;
    for (const QVariantList &row : rows.Rows) {
        const QString grams = row.value(0).toString();
        if (!known.contains(grams))
            continue;
        QHash<QString, qint64> &table = counts[grams];
        const QJsonArray pieces = QJsonDocument::fromJson(row.value(1).toString().toUtf8()).array();
        for (const QJsonValue &piece : pieces) {
            const QString value = piece.toString();
            if (!value.isEmpty())
                ++table[value];
        }
    }
    return TakeCountedPiecesOff(connection, counts, error)
           && ExecInOrder(connection, {QStringLiteral("DELETE FROM %1").arg(PiecesGoneTable)}, error);
}

// PostgreSQL: takes the texts of the keys queued by the text tables' triggers out of them, and
// the pieces of those and of the texts queued for the other counts off the counts. The pieces
// are counted here: the database grouped every piece of every text (160,000 for 1,255 lots) in
// a fifth of a second per table.
bool ApplyPostgresPieces(IDatabaseConnection &connection, const QStringList &queued, bool piecesQueued, QString &error)
{
    QHash<QString, QHash<QString, qint64>> counts;
    QStringList after;
    const auto read = [&](const QString &sql, const std::function<void(const QVariantList &)> &each) {
        const CDBQueryResult rows = connection.Exec(sql);
        if (!rows.Ok)
            error = rows.Error;
        for (const QVariantList &row : rows.Rows)
            each(row);
        return rows.Ok;
    };
    for (const CDatabaseSearchedTable &searched : SearchedTables()) {
        if (!IsGoneTableOf(queued, searched.Table))
            continue;
        // Only a table with a text table queues its keys; its version changes with the text.
        const QString text = TextTableName(searched.Table);
        // By the text table's key, for the few keys there are (the queue has no statistics).
        const QString gone =
            QStringLiteral("RowKey = ANY (ARRAY(SELECT RowKey FROM %1))").arg(GoneTableName(searched.Table));
        QHash<QString, qint64> &grams = counts[GramsTableName(searched.Table)];
        if (!read(QStringLiteral("SELECT SearchText FROM %1 WHERE %2").arg(text, gone),
                  [&](const QVariantList &row) { AddPieces(grams, row.value(0).toString()); }))
            return false;
        after += {PostgresVersionChange(searched), QStringLiteral("DELETE FROM %1 WHERE %2").arg(text, gone),
                  QStringLiteral("DELETE FROM %1").arg(GoneTableName(searched.Table))};
    }
    if (piecesQueued) {
        const QStringList known = QueuedCountsTables();
        if (!read(QStringLiteral("SELECT Counts, Pieces FROM %1").arg(PiecesGoneTable), [&](const QVariantList &row) {
                const QString grams = row.value(0).toString();
                if (known.contains(grams))
                    AddPieces(counts[grams], row.value(1).toString());
            }))
            return false;
        after.append(QStringLiteral("DELETE FROM %1").arg(PiecesGoneTable));
    }
    if (!TakeCountedPiecesOff(connection, counts, error))
        return false;
    return ExecInOrder(connection, after, error);
}

} // namespace

bool ApplySearchDeletes(IDatabaseConnection &connection, QString &error)
{
    const bool postgres = IsPostgres(connection);
    QStringList queued;
    bool pieces = false;
    bool related = false;
    if (!QueuedSearchDeletes(connection, queued, pieces, related, error))
        return false;
    if (queued.isEmpty() && !pieces && !related)
        return true;
    QStringList statements;
    // PostgreSQL: the rows still naming a related row deleted move from the value they were
    // counted with.
    if (related) {
        const CDBQueryResult keys =
            connection.Exec(QStringLiteral("SELECT DISTINCT Counts FROM %1").arg(RelatedGoneTable));
        if (!keys.Ok) {
            error = QStringLiteral("reading the search index's queue: %1").arg(keys.Error);
            return false;
        }
        QStringList counts;
        for (const QVariantList &row : keys.Rows)
            counts.append(row.value(0).toString());
        for (const CDatabaseSearchedTable &searched : SearchedTables()) {
            if (!CountsRelatedPieces(searched))
                continue;
            for (qsizetype i = 0; i < searched.Related.size(); ++i) {
                if (counts.contains(RelatedGoneKey(searched, i)))
                    statements += PostgresSettleRelatedGone(searched, i);
            }
        }
        statements.append(QStringLiteral("DELETE FROM %1").arg(RelatedGoneTable));
    }
    // SQLite: the rows naming a deleted related row first, while its text is there to be read
    // (PostgreSQL moves them at the delete itself).
    for (const CDatabaseSearchedTable &searched : SearchedTables()) {
        if (postgres || !CountsRelatedPieces(searched))
            continue;
        for (const CDatabaseRelatedSearchColumn &relation : searched.Related) {
            if (IsGoneTableOf(queued, relation.Table)) {
                statements += SqliteRelatedGoneStatements(searched);
                break;
            }
        }
    }
    for (const CDatabaseSearchedTable &searched : SearchedTables()) {
        if (!postgres && IsGoneTableOf(queued, searched.Table))
            statements += ApplyGoneStatements(searched);
    }
    CDBTransaction transaction(connection);
    bool done = transaction.Ok();
    QString reason = transaction.Reason();
    // SQLite, 2: the text tables' own triggers leave the counts to the statements here.
    done = done && (postgres || SetSearchDeletesHeld(connection, 2, reason));
    done = done && ExecInOrder(connection, statements, reason);
    done = done && (postgres || !pieces || ApplySqlitePieces(connection, reason));
    done = done && (!postgres || ApplyPostgresPieces(connection, queued, pieces, reason));
    QString ignored;
    if (!postgres)
        SetSearchDeletesHeld(connection, 0, ignored);
    done = done && transaction.Commit();
    if (!done)
        error =
            QStringLiteral("applying the search index's queue: %1").arg(reason.isEmpty() ? transaction.Error() : reason);
    return done;
}

bool DeleteWithSearchDeletesHeld(IDatabaseConnection &connection, const std::function<void()> &deletes, QString &error)
{
    // A queue left by a server stopped in the middle goes first, so the new one starts empty.
    if (!ApplySearchDeletes(connection, error)) {
        deletes();
        return false;
    }
    const bool held = SetSearchDeletesHeld(connection, 1, error);
    deletes();
    // Always let go, whatever the deletes did: every later write of the connection keeps the
    // index itself again.
    QString ignored;
    SetSearchDeletesHeld(connection, 0, ignored);
    if (!held)
        return false;
    return ApplySearchDeletes(connection, error);
}
