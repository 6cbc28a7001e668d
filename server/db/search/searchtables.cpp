/*
 * Names the tables of a search index, reads a searched table's description for the columns and
 * order terms the index depends on, and remembers which relations a database has. The name
 * functions append fixed suffixes, so the code that creates a table and the code that reads it
 * meet only through them. CountsRelatedPieces and LeadTerm decide which parts of the index a table
 * gets, and the trigger builders branch on their answers. HasRelation's answers are shared by all
 * threads behind one mutex and last until ForgetRelations drops them, so that must run after
 * indexes are made or dropped.
 */
#include "server/db/search/searchtables.h"

#include "server/db/databaseconnection.h"
#include "server/db/searchindex.h"
#include "server/db/tables.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace searchindex {

namespace {

// What HasRelation found, by database and relation (HasTrigramIndexes asks it).
QMutex TrigramIndexesLock;
QHash<QString, bool> TrigramIndexesKnown;

} // namespace

bool IsPostgres(const IDatabaseConnection &connection)
{
    return connection.DriverName() == QLatin1String("QPSQL");
}

QString IndexName(const QString &table)
{
    return table + QStringLiteral("_Search");
}

QString TextTableName(const QString &table)
{
    return table + QStringLiteral("_SearchText");
}

QString OrderTableName(const QString &table)
{
    return table + QStringLiteral("_SearchOrder");
}

QString HeldTableName(const QString &table)
{
    return table + QStringLiteral("_SearchHeld");
}

QString GoneTableName(const QString &table)
{
    return table + QStringLiteral("_SearchGone");
}

QString AddedTableName(const QString &table)
{
    return table + QStringLiteral("_SearchAdded");
}

const QString PiecesGoneTable = QStringLiteral("VL_SearchPiecesGone");

// PostgreSQL accepts a setting it does not define itself only under a prefixed name, hence the
// dot. It must stay above PostgresSearchDeletesHeld, which is built from it at start-up.
const QString PostgresHoldSearchDeletesSetting = QStringLiteral("vellart.hold_search_deletes");

// Not set (NULL) or set empty: not held.
const QString PostgresSearchDeletesHeld =
    QStringLiteral("current_setting('%1', true) = '1'").arg(PostgresHoldSearchDeletesSetting);

const QString RelatedGoneTable = QStringLiteral("VL_SearchRelatedGone");

QString RelatedGoneKey(const CDatabaseSearchedTable &searched, qsizetype related)
{
    // related counts from 0 but the name from 1: for a table Lots, relation 0 gives
    // "Lots_SearchGrams_Related1", the same stem the triggers on that related table use.
    return GramsTableName(searched.Table) + QStringLiteral("_Related%1").arg(related + 1);
}

QString PostgresRelatedGoneTableSql()
{
    // The key over Counts and RowKey lets the held delete trigger insert with ON CONFLICT DO
    // NOTHING, so the first value queued for a row stays: the one its counts were made with.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Counts TEXT NOT NULL, RowKey TEXT NOT NULL, Value TEXT, "
                          "PRIMARY KEY (Counts, RowKey))")
        .arg(RelatedGoneTable);
}

QString PostgresGoneTableSql(const QString &table)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (RowKey TEXT PRIMARY KEY)").arg(GoneTableName(table));
}

QString PostgresPiecesGoneTableSql()
{
    // Nothing but QueueID tells entries apart, on purpose: two deleted rows may have the same
    // text, and each has to be taken off the counts.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (QueueID BIGINT GENERATED ALWAYS AS IDENTITY, "
                          "Counts TEXT NOT NULL, Pieces TEXT NOT NULL)")
        .arg(PiecesGoneTable);
}

QString PostgresQueuePiecesSql(const QString &grams, const QString &rows)
{
    // grams is written into a quoted literal, so it must hold no quote. The three values go in
    // with one arg call, which leaves any %1 inside rows untouched.
    return QStringLiteral("INSERT INTO %1 (Counts, Pieces) SELECT '%2', Q.SearchText FROM (%3) AS Q")
        .arg(PiecesGoneTable, grams, rows);
}

QString GramsTableName(const QString &table)
{
    return table + QStringLiteral("_SearchGrams");
}

QString BlocksTableName(const QString &table)
{
    return table + QStringLiteral("_SearchBlocks");
}

QString BlockGramsTableName(const QString &table)
{
    return table + QStringLiteral("_SearchBlockGrams");
}

QString RowsTableName(const QString &table)
{
    return table + QStringLiteral("_SearchRows");
}

QString MasksTableName(const QString &table)
{
    return table + QStringLiteral("_SearchMasks");
}

bool CountsRelatedPieces(const CDatabaseSearchedTable &searched)
{
    if (searched.Related.isEmpty())
        return false;
    QStringList tables;
    for (const CDatabaseRelatedSearchColumn &relation : searched.Related) {
        // A repeated table is refused because the triggers put the old value in for one relation
        // at a time; a second relation to that table would already read the new one. An unlisted
        // table is refused because the SQL builders use FindSearchedTable's result for its key
        // column without a null check.
        if (tables.contains(relation.Table) || !FindSearchedTable(relation.Table))
            return false;
        tables.append(relation.Table);
    }
    return true;
}

QString LeadTerm(const CDatabaseSearchedTable &searched)
{
    int depth = 0;
    QString term;
    for (const QChar c : searched.ListOrder) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        // Only a comma outside parentheses ends the term: "COALESCE(A, B), C" gives "COALESCE(A,
        // B)".
        if (c == QLatin1Char(',') && depth == 0)
            break;
        term.append(c);
    }
    term = term.trimmed();
    const QString upper = term.toUpper();
    // Blocks and First rely on plain ascending comparison of the term, so a term with a direction,
    // NULLS or a collation gives none. Subqueries and quotes are refused too; the scan above does
    // not know literals. " ASC" and " DESC" start with a blank so that a column name merely
    // containing those letters passes.
    for (const char *word : {"SELECT", " ASC", " DESC", "NULLS", "COLLATE", "'", "\""}) {
        if (upper.contains(QLatin1String(word)))
            return QString();
    }
    return depth == 0 ? term : QString();
}

const QString PostgresTriggerOptions = QStringLiteral("SET jit = off");

QString Joined(const QStringList &columns, const QString &format)
{
    QStringList parts;
    for (const QString &column : columns)
        parts.append(format.arg(column));
    return parts.join(QStringLiteral(", "));
}

QStringList OrderExpressions(const CDatabaseSearchedTable &searched)
{
    QStringList expressions;
    // Splits at every comma, unlike LeadTerm, so an expression in OrderBy must not have a comma
    // inside a call.
    for (const QString &expression : searched.OrderBy.split(QLatin1Char(','), Qt::SkipEmptyParts))
        expressions.append(expression.trimmed());
    return expressions;
}

QStringList IndexedColumns(const CDatabaseSearchedTable &searched)
{
    QStringList columns = QStringList{searched.KeyColumn} + searched.Columns;
    // The order's columns: its names that call nothing and are no word of the order's own.
    static const QRegularExpression name(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*(\\()?"));
    static const QStringList words = {QStringLiteral("ASC"),    QStringLiteral("DESC"),  QStringLiteral("NULLS"),
                                      QStringLiteral("FIRST"),  QStringLiteral("LAST"),  QStringLiteral("COLLATE"),
                                      QStringLiteral("NOCASE"), QStringLiteral("BINARY")};
    for (const QString &expression : OrderExpressions(searched)) {
        for (auto it = name.globalMatch(expression); it.hasNext();) {
            const QRegularExpressionMatch found = it.next();
            // A name followed by "(" is a function and is skipped: "LOWER(Name), Name, PartID"
            // yields Name, Name and PartID, and the repeat is removed below.
            if (found.captured(2).isEmpty() && !words.contains(found.captured(1).toUpper()))
                columns.append(found.captured(1));
        }
    }
    columns.removeDuplicates();
    return columns;
}

QString IndexedColumnsChanged(const CDatabaseSearchedTable &searched, const QString &differs)
{
    QStringList changed;
    // differs must be an operator that treats NULL as a value, such as SQLite's IS NOT; with <> a
    // change to or from NULL would go unnoticed.
    for (const QString &column : IndexedColumns(searched))
        changed.append(QStringLiteral("old.%1 %2 new.%1").arg(column, differs));
    return changed.join(QStringLiteral(" OR "));
}

// The text table's columns for them: Sort1, Sort2, ...
QStringList SortColumns(const CDatabaseSearchedTable &searched)
{
    QStringList columns;
    // Numbered by position, in step with SortValues, so both must go through OrderExpressions.
    for (qsizetype i = 1; i <= OrderExpressions(searched).size(); ++i)
        columns.append(QStringLiteral("Sort%1").arg(i));
    return columns;
}

// The order values named as those columns: "LOWER(Name) AS Sort1", ...
QStringList SortValues(const CDatabaseSearchedTable &searched)
{
    const QStringList expressions = OrderExpressions(searched);
    QStringList values;
    for (qsizetype i = 0; i < expressions.size(); ++i)
        values.append(QStringLiteral("%1 AS Sort%2").arg(expressions.at(i)).arg(i + 1));
    return values;
}

QString KeepFunctionName(const CDatabaseSearchedTable &searched, const QString &event)
{
    return searched.Table + QStringLiteral("_SearchKeep_") + event;
}

bool PostgresCountsPieces(const CDatabaseSearchedTable &searched)
{
    return !searched.OrderBy.isEmpty() || CountsRelatedPieces(searched);
}

// Whether a PostgreSQL table keeps the blocks of its list (and its pieces' First).
bool PostgresKeepsBlocks(const CDatabaseSearchedTable &searched)
{
    return searched.OrderBy.isEmpty() && CountsRelatedPieces(searched) && !LeadTerm(searched).isEmpty();
}

const CDatabaseRelatedSearchColumn *FindRelated(const CDatabaseSearchedTable &searched, const QString &column)
{
    for (const CDatabaseRelatedSearchColumn &related : searched.Related) {
        // The match is exact, case included. The pointer returned points into searched and is good
        // only as long as that is.
        if (related.Expression == column)
            return &related;
    }
    return nullptr;
}

bool HasRelation(IDatabaseConnection &db, const QString &name, bool index)
{
    // The line break ends the description, so that ForgetRelations can match a whole database by
    // prefix without also taking one whose description merely starts the same.
    const QString key = db.Description() + QLatin1Char('\n') + name;
    {
        // The lock is released before the query runs. Two threads may then both look the same name
        // up, which costs a query but stores the same kind of answer.
        const QMutexLocker locker(&TrigramIndexesLock);
        const auto known = TrigramIndexesKnown.constFind(key);
        if (known != TrigramIndexesKnown.constEnd())
            return known.value();
    }
    // names: one relation, or (indexes) several separated by commas, all of which must be there.
    const QStringList names = name.split(QLatin1Char(','));
    const CDBQueryResult present =
        !IsPostgres(db)
            ? db.Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type = ?"),
                      {name, index ? QStringLiteral("index") : QStringLiteral("table")})
        : index
            ? db.Exec(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ANY (string_to_array(?, ','))"),
                      {name})
            : db.Exec(QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NULL THEN 0 ELSE 1 END"), {name});
    // A failed look-up answers false but is not remembered, so the next call asks again.
    if (!present.Ok)
        return false;
    // For indexes the count must equal the number of names: "a,b" with only a present counts 1
    // against 2 and gives false.
    const bool has = present.Value(0, 0).toInt() == (index ? names.size() : 1);
    const QMutexLocker locker(&TrigramIndexesLock);
    TrigramIndexesKnown.insert(key, has);
    return has;
}

void ForgetRelations(const IDatabaseConnection &connection)
{
    const QMutexLocker locker(&TrigramIndexesLock);
    // Drops the "not there" answers as well as the "there" ones, so an index just made is found at
    // the next search.
    TrigramIndexesKnown.removeIf([&](const QHash<QString, bool>::iterator it) {
        return it.key().startsWith(connection.Description() + QLatin1Char('\n'));
    });
}

} // namespace searchindex

const CDatabaseSearchedTable *FindSearchedTable(const QString &table)
{
    // Names are compared with case. Null means the table is not a searched one, which
    // CountsRelatedPieces and InsertWithSearchInsertsHeld test for.
    for (const CDatabaseSearchedTable &searched : SearchedTables()) {
        if (searched.Table == table)
            return &searched;
    }
    return nullptr;
}
