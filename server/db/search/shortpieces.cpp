#include "server/db/search/shortpieces.h"

#include "server/db/databaseconnection.h"
#include "server/db/search/searchtables.h"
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

const QString SqlitePiecesFunction = QStringLiteral("VL_SearchPieces");
const QString SqliteMovedPiecesFunction = QStringLiteral("VL_SearchPiecesMoved");
const QString SqliteSearchInsertsHeldFunction = QStringLiteral("VL_SearchInsertsHeld");
const QString SqliteHoldSearchInsertsFunction = QStringLiteral("VL_HoldSearchInserts");

namespace {

// The distinct pieces of one and two characters of texts (SQL expressions), one row (Gram) per
// piece. With a key (an expression naming the row) and a source (a FROM list, with its
// condition in where), one row (PieceRow, Gram) per piece of each row of the source, so that a
// row's piece comes once. The pieces come from one call of a function over the texts: a
// select per text and size that took each piece at each place with substr() folded the text
// and looked its related value up again at every place.
QString PiecesSelect(const QStringList &texts, const QString &key = QString(), const QString &source = QString(),
                     const QString &where = QString(), const QString &lead = QString())
{
    const QString pieces =
        QStringLiteral("json_each(%1(%2)) AS P").arg(SqlitePiecesFunction, texts.join(QStringLiteral(", ")));
    return QStringLiteral("SELECT %1P.value AS Gram%2 FROM %3%4")
        .arg(key.isEmpty() ? QString() : key + QStringLiteral(" AS PieceRow, "),
             lead.isEmpty() ? QString() : QStringLiteral(", ") + lead + QStringLiteral(" AS Lead"),
             source.isEmpty() ? pieces : source + QStringLiteral(" CROSS JOIN ") + pieces,
             where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
}

// The distinct pieces of one and two characters of a text row's searched columns (row: "new"
// or "old").
QString RowGramsSelect(const CDatabaseSearchedTable &searched, const QString &row)
{
    QStringList texts;
    for (const QString &column : searched.Columns)
        texts.append(row + QLatin1Char('.') + column);
    return PiecesSelect(texts);
}

} // namespace

// The text table's triggers that keep the piece counts.
QStringList SqliteGramStatements(const CDatabaseSearchedTable &searched)
{
    const QString text = TextTableName(searched.Table);
    const QString grams = GramsTableName(searched.Table);
    const QString add = QStringLiteral("INSERT INTO %1 (Gram, Rows) SELECT Gram, 1 FROM (%2) WHERE Gram <> '' "
                                       "ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + 1; ")
                            .arg(grams, RowGramsSelect(searched, QStringLiteral("new")));
    const QString remove = QStringLiteral("UPDATE %1 SET Rows = Rows - 1 WHERE Gram IN (%2); ")
                               .arg(grams, RowGramsSelect(searched, QStringLiteral("old")));
    return {
        QStringLiteral("CREATE TABLE %1 (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID").arg(grams),
        QStringLiteral("CREATE TRIGGER %1_Insert AFTER INSERT ON %2 BEGIN %3END").arg(grams, text, add),
        QStringLiteral("CREATE TRIGGER %1_Update AFTER UPDATE OF %2 ON %3 BEGIN %4%5END")
            .arg(grams, searched.Columns.join(QStringLiteral(", ")), text, remove, add),
        // ApplySearchDeletes takes the pieces of the texts it deletes off in one statement.
        QStringLiteral("CREATE TRIGGER %1_Delete AFTER DELETE ON %2 WHEN %3() <> 2 BEGIN %4END")
            .arg(grams, text, SqliteSearchDeletesHeldFunction, remove),
    };
}

// The triggers that keep such a table's piece counts: on the table itself (Row*) and on each
// related table (Related<n>*).
QStringList RelatedGramTriggers(const CDatabaseSearchedTable &searched)
{
    const QString grams = GramsTableName(searched.Table);
    QStringList names;
    for (const char *event : {"Insert", "Update", "Delete"}) {
        names.append(grams + QStringLiteral("_Row") + QLatin1String(event));
        for (qsizetype i = 0; i < searched.Related.size(); ++i)
            names.append(grams + QStringLiteral("_Related%1").arg(i + 1) + QLatin1String(event));
    }
    return names;
}

namespace {

// The folded texts one row (named row) is counted by: its searched columns, then each related
// row's column, looked up by the row's key as the search does, unless given (by the index of
// the relation) as the value it had before a change.
QStringList RelatedRowTexts(const CDatabaseSearchedTable &searched, const QString &row,
                            const QHash<qsizetype, QString> &given = {})
{
    QStringList texts;
    for (const QString &column : searched.Columns)
        texts.append(QStringLiteral("%1(%2.%3)").arg(SqliteCaseFoldFunction, row, column));
    for (qsizetype i = 0; i < searched.Related.size(); ++i) {
        const CDatabaseRelatedSearchColumn &relation = searched.Related.at(i);
        const CDatabaseSearchedTable *other = FindSearchedTable(relation.Table);
        texts.append(given.contains(i) ? given.value(i)
                                       : QStringLiteral("%1((SELECT R.%2 FROM %3 R WHERE R.%4 = %5.%6))")
                                             .arg(SqliteCaseFoldFunction, relation.Column, relation.Table,
                                                  other->KeyColumn, row, relation.KeyColumn));
    }
    return texts;
}

// The related values of row as its counts hold them: read from each related table's text table,
// which holds the column folded as the counts fold it, and keeps a deleted row's text while
// deletes are held (see ApplySearchDeletes).
QHash<qsizetype, QString> CountedRelatedValues(const CDatabaseSearchedTable &searched, const QString &row)
{
    QHash<qsizetype, QString> given;
    for (qsizetype i = 0; i < searched.Related.size(); ++i) {
        const CDatabaseRelatedSearchColumn &relation = searched.Related.at(i);
        given.insert(i, QStringLiteral("(SELECT G.%1 FROM %2 G WHERE G.RowKey = %3.%4)")
                            .arg(relation.Column, TextTableName(relation.Table), row, relation.KeyColumn));
    }
    return given;
}

// The statements that add the pieces of rows to the counts, and that take them off; rows: a
// PiecesSelect with a key, so that each row counts a piece once.
QString AddPiecesSql(const QString &grams, const QString &rows, const QString &table = QString())
{
    const bool lead = !table.isEmpty();
    if (!lead)
        return QStringLiteral("INSERT INTO %1 (Gram, Rows) SELECT Gram, COUNT(*) FROM (%2) WHERE Gram <> '' GROUP BY "
                              "Gram ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows; ")
            .arg(grams, rows);
    // rows carry their Lead too: a piece's First goes down to the least of them, and a row
    // without one (NULL sorts first) leaves it not known.
    return QStringLiteral("INSERT INTO %1 (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = COUNT(*) "
                          "THEN MIN(Lead) END FROM (%2) WHERE Gram <> '' GROUP BY Gram ON CONFLICT (Gram) DO UPDATE "
                          "SET Rows = Rows + excluded.Rows, First = CASE WHEN First IS NULL OR excluded.First IS NULL "
                          "THEN NULL WHEN excluded.First < First THEN excluded.First ELSE First END; "
                          "INSERT OR IGNORE INTO %3 (Gram, Block) SELECT DISTINCT Gram, COALESCE((SELECT MAX(FromLead) "
                          "FROM %4 WHERE FromLead <= Lead), '') FROM (%2) WHERE Gram <> '' AND Lead IS NOT NULL; ")
        .arg(grams, rows, BlockGramsTableName(table), BlocksTableName(table));
}

// The statements that move an updated row's counts from the pieces it had (oldTexts) to those it
// has (newTexts): only the pieces it lost go down and only those it gained come in. With a
// lead (newLead: the row's lead value now, oldLead: the one its search row holds), the pieces it
// kept are written again for their First and blocks only where that value changed. Taking all
// its pieces off and putting them back wrote every piece of the row twice (a job's reserve
// changes the status of hundreds of assemblies, a few pieces each).
QString MovePiecesSql(const QString &grams, const QStringList &oldTexts, const QStringList &newTexts,
                      const QString &table = QString(), const QString &newLead = QString(),
                      const QString &oldLead = QString())
{
    const QString texts = (oldTexts + newTexts).join(QStringLiteral(", "));
    const QString lost = QStringLiteral("json_each(%1(-1, %2))").arg(SqliteMovedPiecesFunction, texts);
    const QString gained = QStringLiteral("json_each(%1(1, %2))").arg(SqliteMovedPiecesFunction, texts);
    QString sql =
        QStringLiteral("UPDATE %1 SET Rows = Rows - 1 WHERE Gram IN (SELECT value FROM %2); ").arg(grams, lost);
    if (table.isEmpty())
        return sql
               + QStringLiteral("INSERT INTO %1 (Gram, Rows) SELECT value, 1 FROM %2 WHERE true ON CONFLICT (Gram) "
                                "DO UPDATE SET Rows = Rows + excluded.Rows; ")
                     .arg(grams, gained);
    const QString first = QStringLiteral(" ON CONFLICT (Gram) DO UPDATE SET Rows = Rows + excluded.Rows, First = CASE "
                                         "WHEN First IS NULL OR excluded.First IS NULL THEN NULL WHEN excluded.First < "
                                         "First THEN excluded.First ELSE First END; ");
    // All the pieces it has where its lead value changed (none otherwise: json_each of NULL).
    const QString all = QStringLiteral("json_each(CASE WHEN %1 IS NOT %2 THEN %3(%4) END)")
                            .arg(newLead, oldLead, SqlitePiecesFunction, newTexts.join(QStringLiteral(", ")));
    sql += QStringLiteral("INSERT INTO %1 (Gram, Rows, First) SELECT value, 1, %2 FROM %3 WHERE true%4")
               .arg(grams, newLead, gained, first);
    sql += QStringLiteral("INSERT INTO %1 (Gram, Rows, First) SELECT value, 0, %2 FROM %3 WHERE true%4")
               .arg(grams, newLead, all, first);
    for (const QString &pieces : {gained, all})
        sql += QStringLiteral("INSERT OR IGNORE INTO %1 (Gram, Block) SELECT P.value, COALESCE((SELECT MAX(FromLead) "
                              "FROM %2 WHERE FromLead <= L.Lead), '') FROM (SELECT %3 AS Lead) AS L, %4 AS P WHERE "
                              "L.Lead IS NOT NULL; ")
                   .arg(BlockGramsTableName(table), BlocksTableName(table), newLead, pieces);
    return sql;
}

QString RemovePiecesSql(const QString &grams, const QString &rows)
{
    return QStringLiteral("UPDATE %1 SET Rows = Rows - C.N FROM (SELECT Gram, COUNT(*) AS N FROM (%2) GROUP BY Gram) "
                          "AS C WHERE %1.Gram = C.Gram; ")
        .arg(grams, rows);
}

// SQLite: the statement that writes the search rows of the rows named row (with source, a FROM
// list, and its condition where; else one row of a trigger) as they are now, in place of the
// ones kept: key, lead value (an expression) and folded text. A row without a lead value has none.
QString SqliteKeepRowsSql(const CDatabaseSearchedTable &searched, const QString &row, const QString &lead,
                          const QString &source = QString(), const QString &where = QString())
{
    // The text is made twice, for itself and for its mask: a subquery in FROM that made it once
    // would be flattened into the same.
    const QString text = QStringLiteral("%1(%2)").arg(SqliteSearchTextFunction,
                                                      RelatedRowTexts(searched, row).join(QStringLiteral(", ")));
    return QStringLiteral("INSERT OR REPLACE INTO %1 (RowKey, Lead, Text, Mask) SELECT %2.%3, %4, %5, %6(%5)%7 WHERE "
                          "%8%4 IS NOT NULL")
        .arg(RowsTableName(searched.Table), row, searched.KeyColumn, lead, text, SearchMaskFunction,
             source.isEmpty() ? QString() : QStringLiteral(" FROM ") + source,
             where.isEmpty() ? QString() : where + QStringLiteral(" AND "));
}

} // namespace

// SQLite, a table that counts its related columns' pieces: the counts, kept by triggers on the
// table (a row's pieces with its related row's as that is now) and on each related table: a
// related row added, changed or removed moves the counts of the rows that name it from the
// pieces they had to the ones they have now. Filled by FillRelatedGrams. Where its list has a
// lead term, the same triggers keep its search rows, filled here.
QStringList SqliteRelatedGramStatements(const CDatabaseSearchedTable &searched)
{
    const QString &table = searched.Table;
    const QString grams = GramsTableName(table);
    const QString key = searched.KeyColumn;
    const QString lead = LeadTerm(searched);
    // A row's lead value is read back by its key (the same for each of its pieces: read once).
    const auto row = [&](const QString &name, bool withLead = false) {
        return PiecesSelect(RelatedRowTexts(searched, name), name + QLatin1Char('.') + key, QString(), QString(),
                            withLead && !lead.isEmpty()
                                ? QStringLiteral("(SELECT %1 FROM %2 WHERE %3 = %4.%3)").arg(lead, table, key, name)
                                : QString());
    };
    QStringList updated = QStringList{key} + searched.Columns;
    for (const CDatabaseRelatedSearchColumn &relation : searched.Related)
        updated.append(relation.KeyColumn);
    updated.removeDuplicates();
    QStringList changed;
    for (const QString &column : std::as_const(updated))
        changed.append(QStringLiteral("old.%1 IS NOT new.%1").arg(column));
    const QString changedSql = changed.join(QStringLiteral(" OR "));
    const QString rows = RowsTableName(table);
    QString keepNew;
    QString dropOld;
    if (!lead.isEmpty()) {
        keepNew = SqliteKeepRowsSql(searched, QStringLiteral("new"),
                                    QStringLiteral("(SELECT %1 FROM %2 WHERE %3 = new.%3)").arg(lead, table, key))
                  + QStringLiteral("; ");
        dropOld = QStringLiteral("DELETE FROM %1 WHERE RowKey = old.%2; ").arg(rows, key);
    }
    QStringList statements = {
        // First has no type: it keeps the lead values as they are, so they compare as the list sorts.
        QStringLiteral("CREATE TABLE %1 (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL%2) WITHOUT ROWID")
            .arg(grams, lead.isEmpty() ? QString() : QStringLiteral(", First")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (FromLead PRIMARY KEY) WITHOUT ROWID").arg(BlocksTableName(table)),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Gram TEXT NOT NULL, Block NOT NULL, PRIMARY KEY (Gram, Block)) "
                       "WITHOUT ROWID")
            .arg(BlockGramsTableName(table)),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (RowKey TEXT PRIMARY KEY) WITHOUT ROWID")
            .arg(AddedTableName(table)),
        QStringLiteral("CREATE TRIGGER %1_RowInsert AFTER INSERT ON %2 WHEN NOT %3() BEGIN %4%5END")
            .arg(grams, table, SqliteSearchInsertsHeldFunction,
                 AddPiecesSql(grams, row(QStringLiteral("new"), true), lead.isEmpty() ? QString() : table), keepNew),
        // Held (an insert of many rows): the key is queued; InsertWithSearchInsertsHeld counts
        // the queued rows' pieces after the insert, all at once.
        QStringLiteral("CREATE TRIGGER %1_RowAdded AFTER INSERT ON %2 WHEN %3() BEGIN INSERT OR IGNORE INTO %4 "
                       "(RowKey) VALUES (new.%5); END")
            .arg(grams, table, SqliteSearchInsertsHeldFunction, AddedTableName(table), key),
        // A row written again with the values it had (a whole record sent back with another
        // column changed) moves nothing.
        QStringLiteral("CREATE TRIGGER %1_RowUpdate AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5%6%7END")
            .arg(grams, updated.join(QStringLiteral(", ")), table, changedSql,
                 lead.isEmpty()
                     ? MovePiecesSql(grams, RelatedRowTexts(searched, QStringLiteral("old")),
                                     RelatedRowTexts(searched, QStringLiteral("new")))
                     : MovePiecesSql(grams, RelatedRowTexts(searched, QStringLiteral("old")),
                                     RelatedRowTexts(searched, QStringLiteral("new")), table,
                                     QStringLiteral("(SELECT %1 FROM %2 WHERE %3 = new.%3)").arg(lead, table, key),
                                     QStringLiteral("(SELECT Lead FROM %1 WHERE RowKey = old.%2)").arg(rows, key)),
                 dropOld, keepNew),
        QStringLiteral("CREATE TRIGGER %1_RowDelete AFTER DELETE ON %2 WHEN NOT %3() BEGIN %4%5END")
            .arg(grams, table, SqliteSearchDeletesHeldFunction, RemovePiecesSql(grams, row(QStringLiteral("old"))),
                 dropOld),
        // Held: the row's pieces are queued for ApplySearchDeletes, its related values as they
        // were counted (a related row deleted before it keeps its text until then).
        QStringLiteral("CREATE TRIGGER %1_RowGone AFTER DELETE ON %2 WHEN %3() BEGIN INSERT INTO %4 (Counts, Pieces) "
                       "VALUES ('%1', %5(%6)); %7END")
            .arg(grams, table, SqliteSearchDeletesHeldFunction, PiecesGoneTable, SqlitePiecesFunction,
                 RelatedRowTexts(searched, QStringLiteral("old"), CountedRelatedValues(searched, QStringLiteral("old")))
                     .join(QStringLiteral(", ")),
                 dropOld),
    };
    if (!lead.isEmpty()) {
        statements += {
            // Lead has no type, as First: it keeps the lead values as they are, so they compare as
            // the list sorts. Kept in lead order, so that a range of it is read in one pass, texts
            // and all; a count by the masks alone reads the narrower index of lead value and mask
            // (unique with the key). The mask is a column of its own, not one generated from the
            // text, which SQLite's planner would not take from the index.
            QStringLiteral("CREATE TABLE %1 (Lead NOT NULL, RowKey NOT NULL, Mask INTEGER NOT NULL, Text TEXT NOT "
                           "NULL, PRIMARY KEY (Lead, RowKey), UNIQUE (RowKey), UNIQUE (Lead, Mask, RowKey)) WITHOUT "
                           "ROWID")
                .arg(rows),
            SqliteKeepRowsSql(searched, QStringLiteral("L"), lead, table + QStringLiteral(" L")),
        };
        statements += SqliteMaskCountStatements(searched);
    }
    for (qsizetype i = 0; i < searched.Related.size(); ++i) {
        const CDatabaseRelatedSearchColumn &relation = searched.Related.at(i);
        const QString relatedKey = FindSearchedTable(relation.Table)->KeyColumn;
        const QString name = grams + QStringLiteral("_Related%1").arg(i + 1);
        // The rows naming the related row of key, with the related value they had (given) or
        // the one they have now.
        const auto naming = [&](const QString &relatedRow, const QString &also, const QString &given) {
            const QString where =
                QStringLiteral("L.%1 = %2.%3%4").arg(relation.KeyColumn, relatedRow, relatedKey, also);
            const QString source = table + QStringLiteral(" L");
            const QString rowKey = QStringLiteral("L.") + key;
            const QString before =
                PiecesSelect(RelatedRowTexts(searched, QStringLiteral("L"), {{i, given}}), rowKey, source, where);
            // The lead term names the row's own columns, which only L has here.
            const QString after =
                PiecesSelect(RelatedRowTexts(searched, QStringLiteral("L")), rowKey, source, where, lead);
            return RemovePiecesSql(grams, before) + AddPiecesSql(grams, after, lead.isEmpty() ? QString() : table)
                   + (lead.isEmpty() ? QString()
                                     : SqliteKeepRowsSql(searched, QStringLiteral("L"), lead, source, where)
                                           + QStringLiteral("; "));
        };
        // Most related rows are named by none (a new part has no lots yet): then nothing moves.
        const auto named = [&](const QString &relatedRow) {
            return QStringLiteral("EXISTS (SELECT 1 FROM %1 L WHERE L.%2 = %3.%4)")
                .arg(table, relation.KeyColumn, relatedRow, relatedKey);
        };
        const QString oldValue = QStringLiteral("%1(old.%2)").arg(SqliteCaseFoldFunction, relation.Column);
        const QString newValue = QStringLiteral("%1(new.%2)").arg(SqliteCaseFoldFunction, relation.Column);
        const QString keyMoved = QStringLiteral("old.%1 IS NOT new.%1").arg(relatedKey);
        statements += {
            // A key is unique: before the related row came, the rows naming it had none.
            QStringLiteral("CREATE TRIGGER %1Insert AFTER INSERT ON %2 WHEN %3 BEGIN %4END")
                .arg(name, relation.Table, named(QStringLiteral("new")),
                     naming(QStringLiteral("new"), QString(), QStringLiteral("NULL"))),
            QStringLiteral("CREATE TRIGGER %1Update AFTER UPDATE OF %2, %3 ON %4 WHEN (%5 OR %6 IS NOT %7) AND (%8 OR "
                           "%9) BEGIN %10%11END")
                .arg(name, relatedKey, relation.Column, relation.Table, keyMoved, oldValue, newValue,
                     named(QStringLiteral("old")), named(QStringLiteral("new")))
                .arg(naming(QStringLiteral("old"), QString(), oldValue),
                     naming(QStringLiteral("new"), QStringLiteral(" AND ") + keyMoved, QStringLiteral("NULL"))),
            // Held, the rows naming it are moved when the queue is applied (SqliteRelatedGoneStatements).
            QStringLiteral("CREATE TRIGGER %1Delete AFTER DELETE ON %2 WHEN NOT %3() AND %4 BEGIN %5END")
                .arg(name, relation.Table, SqliteSearchDeletesHeldFunction, named(QStringLiteral("old")),
                     naming(QStringLiteral("old"), QString(), oldValue)),
        };
    }
    return statements;
}

QStringList SqliteMaskCountStatements(const CDatabaseSearchedTable &searched)
{
    const QString masks = MasksTableName(searched.Table);
    const QString rows = RowsTableName(searched.Table);
    const QString add = QStringLiteral("INSERT INTO %1 (Mask, Rows) VALUES (new.Mask, 1) ON CONFLICT (Mask) DO UPDATE "
                                       "SET Rows = Rows + 1; ")
                            .arg(masks);
    const auto remove = [&](const QString &mask) {
        return QStringLiteral("UPDATE %1 SET Rows = Rows - 1 WHERE Mask = %2; DELETE FROM %1 WHERE Mask = %2 AND Rows "
                              "<= 0; ")
            .arg(masks, mask);
    };
    QStringList statements;
    // The triggers go with the search rows, not with this table.
    for (const char *trigger : {"Replaced", "Added", "Changed", "Removed"})
        statements.append(QStringLiteral("DROP TRIGGER IF EXISTS %1_%2").arg(masks, QLatin1String(trigger)));
    statements += {
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(masks),
        QStringLiteral("CREATE TABLE %1 (Mask INTEGER PRIMARY KEY, Rows INTEGER NOT NULL)").arg(masks),
        QStringLiteral("INSERT INTO %1 (Mask, Rows) SELECT Mask, COUNT(*) FROM %2 GROUP BY Mask").arg(masks, rows),
        // The search rows are written as INSERT OR REPLACE, whose replaced row fires no delete
        // trigger: the row it replaces (the same key) is taken off before.
        QStringLiteral("CREATE TRIGGER %1_Replaced BEFORE INSERT ON %2 BEGIN %3END")
            .arg(masks, rows, remove(QStringLiteral("(SELECT Mask FROM %1 WHERE RowKey = new.RowKey)").arg(rows))),
        QStringLiteral("CREATE TRIGGER %1_Added AFTER INSERT ON %2 BEGIN %3END").arg(masks, rows, add),
        QStringLiteral("CREATE TRIGGER %1_Changed AFTER UPDATE OF Mask ON %2 BEGIN %3%4END")
            .arg(masks, rows, remove(QStringLiteral("old.Mask")), add),
        QStringLiteral("CREATE TRIGGER %1_Removed AFTER DELETE ON %2 BEGIN %3END")
            .arg(masks, rows, remove(QStringLiteral("old.Mask"))),
    };
    return statements;
}

bool KeepMaskCounts(IDatabaseConnection &connection, const CDatabaseSearchedTable &searched, QString &error)
{
    if (IsPostgres(connection) || !CountsRelatedPieces(searched) || LeadTerm(searched).isEmpty())
        return true;
    const CDBQueryResult present = connection.Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"),
                                                   {MasksTableName(searched.Table)});
    if (!present.Ok || present.Value(0, 0).toInt() > 0) {
        error = present.Error;
        return present.Ok;
    }
    CDBTransaction transaction(connection);
    bool done = transaction.Ok();
    done = done && ExecInOrder(connection, SqliteMaskCountStatements(searched), error);
    done = done && transaction.Commit();
    if (!done)
        error = QStringLiteral("counting the search masks of %1: %2")
                    .arg(searched.Table, error.isEmpty() ? transaction.Error() : error);
    return done;
}

QStringList SqliteRelatedGoneStatements(const CDatabaseSearchedTable &searched)
{
    const QString &table = searched.Table;
    const QString grams = GramsTableName(table);
    const QString lead = LeadTerm(searched);
    const QString source = table + QStringLiteral(" L");
    const QString rowKey = QStringLiteral("L.") + searched.KeyColumn;
    QString sql;
    for (qsizetype i = 0; i < searched.Related.size(); ++i) {
        const CDatabaseRelatedSearchColumn &relation = searched.Related.at(i);
        const QString where =
            QStringLiteral("L.%1 IN (SELECT RowKey FROM %2)").arg(relation.KeyColumn, GoneTableName(relation.Table));
        const QString before =
            PiecesSelect(RelatedRowTexts(searched, QStringLiteral("L"),
                                         {{i, CountedRelatedValues(searched, QStringLiteral("L")).value(i)}}),
                         rowKey, source, where);
        const QString after = PiecesSelect(RelatedRowTexts(searched, QStringLiteral("L")), rowKey, source, where, lead);
        sql += RemovePiecesSql(grams, before) + AddPiecesSql(grams, after, lead.isEmpty() ? QString() : table);
        if (!lead.isEmpty())
            sql += SqliteKeepRowsSql(searched, QStringLiteral("L"), lead, source, where) + QStringLiteral("; ");
    }
    // Made here as one text, as the triggers' are; no statement holds "; " in a literal.
    QStringList statements;
    for (const QString &statement : sql.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        if (!statement.trimmed().isEmpty())
            statements.append(statement.trimmed());
    }
    return statements;
}

namespace {

// SQLite: the statements that count the rows queued by the held insert trigger (AddedTableName)
// as that trigger counts one row, for all of them at once, then empty the queue: each piece
// they hold is written once with the number of them that hold it, not once for each row.
QStringList SqliteAddedStatements(const CDatabaseSearchedTable &searched)
{
    const QString &table = searched.Table;
    const QString lead = LeadTerm(searched);
    const QString source = table + QStringLiteral(" L");
    const QString where =
        QStringLiteral("L.%1 IN (SELECT RowKey FROM %2)").arg(searched.KeyColumn, AddedTableName(table));
    const QString rows = PiecesSelect(RelatedRowTexts(searched, QStringLiteral("L")),
                                      QStringLiteral("L.") + searched.KeyColumn, source, where, lead);
    QString sql = AddPiecesSql(GramsTableName(table), rows, lead.isEmpty() ? QString() : table);
    if (!lead.isEmpty())
        sql += SqliteKeepRowsSql(searched, QStringLiteral("L"), lead, source, where) + QStringLiteral("; ");
    sql += QStringLiteral("DELETE FROM %1; ").arg(AddedTableName(table));
    // Made as one text, as the triggers' are; no statement holds "; " in a literal.
    QStringList statements;
    for (const QString &statement : sql.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        if (!statement.trimmed().isEmpty())
            statements.append(statement.trimmed());
    }
    return statements;
}

} // namespace

} // namespace searchindex

bool InsertWithSearchInsertsHeld(IDatabaseConnection &connection, const QString &table,
                                 const std::function<bool()> &insert, QString &error)
{
    using namespace searchindex;
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    if (IsPostgres(connection) || !searched || !CountsRelatedPieces(*searched))
        return insert();
    const CDBQueryResult present =
        connection.Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                        {GramsTableName(table) + QStringLiteral("_RowAdded")});
    if (!present.Ok) {
        error = present.Error;
        return false;
    }
    // No index (dropped for a bulk load), or one whose triggers are older: nothing to hold back.
    if (present.Value(0, 0).toInt() == 0)
        return insert();
    const auto hold = [&](int on) {
        return connection.Exec(QStringLiteral("SELECT %1(%2)").arg(SqliteHoldSearchInsertsFunction).arg(on));
    };
    CDBQueryResult result = hold(1);
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    const bool inserted = insert();
    // Always let go: every later write of the connection counts its rows itself again.
    result = hold(0);
    if (!inserted)
        return false;
    for (const QString &statement : SqliteAddedStatements(*searched)) {
        if (!result.Ok)
            break;
        result = connection.Exec(statement);
    }
    if (!result.Ok)
        error = QStringLiteral("counting the search pieces of %1: %2").arg(table, result.Error);
    return result.Ok;
}

namespace searchindex {

// SQLite: fills the piece counts of a table that counts its related columns' pieces from the
// rows there are, counted here (one pass; a statement would sort a row for every piece).
bool FillRelatedGrams(IDatabaseConnection &connection, const CDatabaseSearchedTable &searched, QString &error,
                      bool countsToo)
{
    const QString lead = LeadTerm(searched);
    // The blocks' first lead values: every BlockRows-th row's in list order, each once (UTF-8).
    std::vector<QByteArray> blocks;
    if (!lead.isEmpty()) {
        qint64 at = 0;
        const auto boundary = [&](const QVariantList &row) {
            const QByteArray value = row.value(0).toString().toUtf8();
            if (at++ % BlockRows == 0 && (blocks.empty() || blocks.back() < value))
                blocks.push_back(value);
            return true;
        };
        if (!connection.ExecEach(
                QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL ORDER BY %1").arg(lead, searched.Table), {},
                boundary, error))
            return false;
    }
    // A piece is kept as its one or two characters packed into a number (the second 0 for
    // one: a text is read only up to its first NUL), and a block as its place in blocks: a
    // million rows of a hundred pieces each are counted without a string per piece.
    const auto pieceText = [](quint64 piece) {
        const char32_t characters[2] = {char32_t(piece >> 32), char32_t(piece & 0xffffffffU)};
        return QString::fromUcs4(characters, characters[1] == 0 ? 1 : 2);
    };
    struct Gram
    {
        qint64 rows = 0;
        // The least lead value of the rows that hold it (UTF-8, compared as the database
        // compares texts); none when a row holding it has none.
        bool leadKnown = true;
        QByteArray first;
        qint64 lastRow = 0; // the last row that held it
    };
    QHash<quint64, Gram> grams;
    QSet<QPair<quint64, qint64>> blockPieces;
    qint64 rowNumber = 0;
    const auto count = [&](const QVariantList &values) {
        ++rowNumber;
        QVariantList row = values;
        const QVariant rowLead = lead.isEmpty() ? QVariant() : row.takeLast();
        const bool known = !rowLead.isNull();
        const QByteArray leadBytes = rowLead.toString().toUtf8();
        qint64 block = -1; // before the first block's start, or no blocks: the empty start
        if (known && !blocks.empty())
            block = qint64(std::upper_bound(blocks.cbegin(), blocks.cend(), leadBytes) - blocks.cbegin()) - 1;
        // Each piece once a row, however often the row holds it.
        const auto add = [&](quint64 piece) {
            Gram &gram = grams[piece];
            if (gram.lastRow == rowNumber)
                return;
            gram.lastRow = rowNumber;
            if (known && !lead.isEmpty())
                blockPieces.insert({piece, block});
            if (++gram.rows == 1) {
                gram.leadKnown = known;
                gram.first = leadBytes;
                return;
            }
            if (!known)
                gram.leadKnown = false;
            else if (gram.leadKnown && leadBytes < gram.first)
                gram.first = leadBytes;
        };
        for (const QVariant &value : std::as_const(row)) {
            // As the database's length() sees it: up to a NUL.
            QString text = value.toString();
            const qsizetype nul = text.indexOf(QChar(0));
            if (nul >= 0)
                text.truncate(nul);
            const QList<uint> characters = text.toUcs4();
            for (qsizetype at = 0; at < characters.size(); ++at) {
                const quint64 one = quint64(characters.at(at)) << 32;
                add(one);
                if (at + 1 < characters.size())
                    add(one | characters.at(at + 1));
            }
        }
        return true;
    };
    QStringList values = RelatedRowTexts(searched, QStringLiteral("L"));
    if (!lead.isEmpty())
        values.append(lead);
    const QString rows = QStringLiteral("SELECT %1 FROM %2 L").arg(values.join(QStringLiteral(", ")), searched.Table);
    if (!connection.ExecEach(rows, {}, count, error))
        return false;
    QJsonObject all;
    for (auto it = grams.cbegin(); it != grams.cend(); ++it) {
        const Gram &gram = it.value();
        all.insert(pieceText(it.key()),
                   QJsonArray{gram.rows, gram.leadKnown ? QJsonValue(QString::fromUtf8(gram.first)) : QJsonValue()});
    }
    CDBQueryResult filled;
    filled.Ok = true;
    if (countsToo)
        filled = connection.Exec(
            lead.isEmpty()
                ? QStringLiteral(
                      "INSERT INTO %1 (Gram, Rows) SELECT key, json_extract(value, '$[0]') FROM json_each(?)")
                      .arg(GramsTableName(searched.Table))
                : QStringLiteral("INSERT INTO %1 (Gram, Rows, First) SELECT key, json_extract(value, '$[0]'), "
                                 "json_extract(value, '$[1]') FROM json_each(?)")
                      .arg(GramsTableName(searched.Table)),
            {QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact))});
    if (!filled.Ok) {
        error = filled.Error;
        return false;
    }
    if (lead.isEmpty())
        return true;
    QJsonArray starts;
    for (const QByteArray &start : blocks)
        starts.append(QString::fromUtf8(start));
    QJsonArray named;
    for (const auto &[piece, block] : std::as_const(blockPieces))
        named.append(QJsonArray{pieceText(piece), block < 0 ? QString() : QString::fromUtf8(blocks[size_t(block)])});
    for (const CDBQueryResult &result :
         {connection.Exec(QStringLiteral("INSERT INTO %1 (FromLead) SELECT value FROM json_each(?)")
                              .arg(BlocksTableName(searched.Table)),
                          {QString::fromUtf8(QJsonDocument(starts).toJson(QJsonDocument::Compact))}),
          connection.Exec(QStringLiteral("INSERT INTO %1 (Gram, Block) SELECT json_extract(value, '$[0]'), "
                                         "json_extract(value, '$[1]') FROM json_each(?)")
                              .arg(BlockGramsTableName(searched.Table)),
                          {QString::fromUtf8(QJsonDocument(named).toJson(QJsonDocument::Compact))})}) {
        if (!result.Ok) {
            error = result.Error;
            return false;
        }
    }
    return true;
}

// PostgreSQL: each piece of one or two characters of the SearchText of rows (RowKey,
// SearchText), with the number of those rows that hold it.
namespace {

// PostgreSQL: what to join to rows named R for each piece of one or two characters of their
// SearchText (P.Gram, a piece once for each place it is at). The characters and their
// followers come from one pass over the text: a substr() at each place would walk the text
// from its start every time, which a long text pays for with the square of its length.
QString PostgresPiecesOfRows()
{
    return QStringLiteral("unnest(string_to_array(R.SearchText, NULL), string_to_array(substr(R.SearchText, 2), "
                          "NULL)) AS C(One, Two), LATERAL (VALUES (C.One), (C.One || C.Two)) AS P(Gram)");
}

} // namespace

QString PostgresGramCounts(const QString &rows)
{
    return QStringLiteral("SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, P.Gram FROM %1 AS R, %2 WHERE "
                          "P.Gram IS NOT NULL) AS G GROUP BY Gram")
        .arg(rows, PostgresPiecesOfRows());
}

QString PostgresGramCountChange(const QString &grams, const QString &oldRows, const QString &newRows)
{
    return QStringLiteral("INSERT INTO %1 (Gram, Rows) SELECT Gram, CAST(SUM(N) AS BIGINT) FROM (%2 UNION ALL SELECT "
                          "O.Gram, -O.N FROM (%3) AS O) AS D GROUP BY Gram HAVING SUM(N) <> 0 ORDER BY Gram ON "
                          "CONFLICT (Gram) DO UPDATE SET Rows = %1.Rows + EXCLUDED.Rows")
        .arg(grams, PostgresGramCounts(QLatin1Char('(') + newRows + QLatin1Char(')')),
             PostgresGramCounts(QLatin1Char('(') + oldRows + QLatin1Char(')')));
}

namespace {

// PostgreSQL: the parts a row's search text is made of, over a row named L: its own and related
// columns, lowered; related column givenAt's value given as an expression over L. A related row
// deleted while held gives the value it had (queued) until the rows naming it are moved.
QStringList PostgresRowParts(const CDatabaseSearchedTable &searched, int givenAt = -1, const QString &given = QString())
{
    QStringList parts;
    for (const QString &column : searched.Columns)
        parts.append(QStringLiteral("LOWER(L.%1)").arg(column));
    for (qsizetype i = 0; i < searched.Related.size(); ++i) {
        const CDatabaseRelatedSearchColumn &relation = searched.Related.at(i);
        parts.append(i == givenAt
                         ? QStringLiteral("LOWER(%1)").arg(given)
                         : QStringLiteral("LOWER(COALESCE((SELECT R.%1 FROM %2 R WHERE R.%3 = L.%4), (SELECT "
                                          "Q.Value FROM %5 Q WHERE Q.Counts = '%6' AND Q.RowKey = L.%4)))")
                               .arg(relation.Column, relation.Table, FindSearchedTable(relation.Table)->KeyColumn,
                                    relation.KeyColumn, RelatedGoneTable, RelatedGoneKey(searched, i)));
    }
    return parts;
}

// PostgreSQL, a table that counts its related columns' pieces: the rows of source (named L)
// that where keeps, each with its key (RowKey) and its own and related columns folded into one
// text (SearchText, joined by blanks as the text tables join them); related column givenAt's
// value given as an expression over L. With withLead, also the row's lead value (Lead), where
// the table's list order has one.
QString PostgresRelatedRows(const CDatabaseSearchedTable &searched, const QString &source, const QString &where,
                            bool withLead = false, int givenAt = -1, const QString &given = QString())
{
    const QString lead = LeadTerm(searched);
    // The lead term names the row's own columns, which only L has here.
    return QStringLiteral("SELECT L.%1 AS RowKey, CONCAT_WS(' ', %2) AS SearchText%3 FROM %4 AS L%5")
        .arg(searched.KeyColumn, PostgresRowParts(searched, givenAt, given).join(QStringLiteral(", ")),
             withLead && !lead.isEmpty() ? QStringLiteral(", %1 AS Lead").arg(lead) : QString(), source, where);
}

// PostgresRelatedRows with its lead, and each part of the text too (Part1, Part2, ...: own
// columns, then related ones), for PostgresMovePieces; without a lead term, as it is. OFFSET 0
// keeps the parts made once a row: pulled up into the text, a related one was looked up twice.
QString PostgresRelatedRowsWithParts(const CDatabaseSearchedTable &searched, const QString &source,
                                     const QString &where, int givenAt = -1, const QString &given = QString())
{
    if (LeadTerm(searched).isEmpty())
        return PostgresRelatedRows(searched, source, where, false, givenAt, given);
    const QStringList parts = PostgresRowParts(searched, givenAt, given);
    QStringList named;
    QStringList joined;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        named.append(QStringLiteral("%1 AS Part%2").arg(parts.at(i)).arg(i + 1));
        joined.append(QStringLiteral("X.Part%1").arg(i + 1));
    }
    return QStringLiteral("SELECT X.*, CONCAT_WS(' ', %1) AS SearchText FROM (SELECT L.%2 AS RowKey, %3 AS Lead, %4 "
                          "FROM %5 AS L%6 OFFSET 0) AS X")
        .arg(joined.join(QStringLiteral(", ")), searched.KeyColumn, LeadTerm(searched),
             named.join(QStringLiteral(", ")), source, where);
}

// PostgreSQL: each distinct piece of one or two characters of each of rows (a
// PostgresRelatedRows with its lead), with the row's key, lead value and block: the block
// whose least lead value is the greatest not above the row's ('' before the first block),
// looked up once a row (OFFSET 0 keeps the planner from pulling the lookup up into the join,
// where it ran once a piece).
QString PostgresLeadPieces(const CDatabaseSearchedTable &searched, const QString &rows)
{
    return QStringLiteral("SELECT DISTINCT R.RowKey, R.Lead, R.Block, P.Gram FROM (SELECT X.*, COALESCE((SELECT "
                          "MAX(B.FromLead) FROM %1 AS B WHERE B.FromLead <= X.Lead), '') AS Block FROM (%2) AS X "
                          "OFFSET 0) AS R, %3 WHERE P.Gram IS NOT NULL")
        .arg(BlocksTableName(searched.Table), rows, PostgresPiecesOfRows());
}

// PostgreSQL: the search mask of a text as a function of the database, named as SQLite's: the bit
// of each of the alphabet's characters it holds. One expression of a test per character, which
// the planner writes into the statement that calls it: a function that counted over the
// alphabet ran as a query of its own for every row, a third of the time a job's reserve spent
// writing its assemblies' search rows. Each character is written by its code, so the statement
// holds no quote or placeholder character of its own.
QString PostgresSearchMaskFunction()
{
    QStringList tests;
    for (int i = 0; SearchMaskAlphabet[i] != 0; ++i)
        tests.append(QStringLiteral("(CASE WHEN strpos($1, chr(%1)) > 0 THEN CAST(%2 AS bigint) ELSE 0 END)")
                         .arg(int(uchar(SearchMaskAlphabet[i])))
                         .arg(qint64(1) << i));
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE "
                          "AS $$SELECT %2$$")
        .arg(SearchMaskFunction, tests.join(QStringLiteral(" | ")));
}

// PostgreSQL: the blocks of a table's list made from its rows, every BlockRows-th lead value in
// list order, each once.
QString PostgresFillBlocks(const CDatabaseSearchedTable &searched)
{
    const QString lead = LeadTerm(searched);
    return QStringLiteral("INSERT INTO %1 (FromLead) SELECT DISTINCT Lead FROM (SELECT %2 AS Lead, ROW_NUMBER() OVER "
                          "(ORDER BY %2) AS N FROM %3 WHERE %2 IS NOT NULL) AS B WHERE N % %4 = 1")
        .arg(BlocksTableName(searched.Table), lead, searched.Table)
        .arg(BlockRows);
}

// PostgreSQL, in a statement whose rows are SearchRowsNow (a PostgresRelatedRows with its
// lead): the part that writes their search rows as they are now, in place of the ones kept.
QString PostgresKeepSearchRows(const CDatabaseSearchedTable &searched)
{
    return QStringLiteral("Kept AS (INSERT INTO %1 (RowKey, Lead, Text, Mask) SELECT RowKey, Lead, SearchText, "
                          "%2(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY RowKey ON CONFLICT "
                          "(RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, Mask = EXCLUDED.Mask)")
        .arg(RowsTableName(searched.Table), SearchMaskFunction);
}

// PostgreSQL, ending a statement: each block of pieces (with their lead value and block) is
// noted for their pieces where they have a lead value.
QString PostgresAddBlockGrams(const CDatabaseSearchedTable &searched, const QString &pieces)
{
    return QStringLiteral("INSERT INTO %1 (Gram, Block) SELECT DISTINCT Gram, Block FROM %2 WHERE Lead IS NOT NULL "
                          "ORDER BY Gram, Block ON CONFLICT DO NOTHING")
        .arg(BlockGramsTableName(searched.Table), pieces);
}

// PostgreSQL: the statement that adds the pieces of rows (a PostgresRelatedRows) to a table's
// piece counts; where its list order has a lead term, with their First, blocks and search rows.
QString PostgresAddPieces(const CDatabaseSearchedTable &searched, const QString &rows)
{
    const QString grams = GramsTableName(searched.Table);
    if (LeadTerm(searched).isEmpty())
        return QStringLiteral("INSERT INTO %1 (Gram, Rows) %2 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = "
                              "%1.Rows + EXCLUDED.Rows")
            .arg(grams, PostgresGramCounts(QLatin1Char('(') + rows + QLatin1Char(')')));
    // A piece's First goes down to the least of the rows' lead values, and a row without
    // one leaves it not known (NULL).
    return QStringLiteral("WITH SearchRowsNow AS MATERIALIZED (%1), Pieces AS MATERIALIZED (%2), Counted AS "
                          "(INSERT INTO %3 (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = "
                          "COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) DO "
                          "UPDATE SET Rows = %3.Rows + EXCLUDED.Rows, First = CASE WHEN %3.First IS NULL OR "
                          "EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < %3.First THEN EXCLUDED.First ELSE "
                          "%3.First END), %4 %5")
        .arg(rows, PostgresLeadPieces(searched, QStringLiteral("SELECT * FROM SearchRowsNow")), grams,
             PostgresKeepSearchRows(searched), PostgresAddBlockGrams(searched, QStringLiteral("Pieces")));
}

// PostgreSQL: rows oldRows become newRows (PostgresRelatedRowsWithParts; without a lead term,
// PostgresRelatedRows): only the pieces a row gained or lost, with its lead value and block,
// change anything. The counts move by what was gained less what was lost; First goes down and
// blocks are added for what was gained, as PostgresAddPieces does; the new rows' search rows are
// written as they are now.
//
// A row on both sides with the same lead value and the same parts empty (NULL) keeps its text
// but where a part changed, with the blanks around it: only the pieces of those parts' old and
// new values (with a blank on each side) can come or go, and whether one did is whether the
// new text holds it and the old did not, or the other way round. Those pieces are made once for
// each value (a job's 500 assemblies changing from one status to another make one pair of
// values: a few dozen pieces, looked for in each text), not for every text. Other rows (new,
// gone, with another lead value or a part that came or went) are taken whole: all their pieces,
// old against new.
QString PostgresMovePieces(const CDatabaseSearchedTable &searched, const QString &oldRows, const QString &newRows)
{
    const QString grams = GramsTableName(searched.Table);
    if (LeadTerm(searched).isEmpty())
        return PostgresGramCountChange(grams, oldRows, newRows);
    const qsizetype partCount = searched.Columns.size() + searched.Related.size();
    QStringList paired;
    QStringList sameParts;
    QStringList values;
    for (qsizetype i = 1; i <= partCount; ++i) {
        paired.append(QStringLiteral("N.Part%1 AS New%1, O.Part%1 AS Old%1").arg(i));
        sameParts.append(QStringLiteral("(O.Part%1 IS NULL) = (N.Part%1 IS NULL)").arg(i));
        values.append(QStringLiteral("(%1, P.Old%1, P.New%1)").arg(i));
    }
    const QString pairs =
        QStringLiteral("SELECT N.RowKey, N.Lead, COALESCE((SELECT MAX(B.FromLead) FROM %1 AS B WHERE B.FromLead <= "
                       "N.Lead), '') AS Block, N.SearchText AS NewText, O.SearchText AS OldText, %2 FROM "
                       "SearchRowsNow AS N JOIN OldRows AS O ON O.RowKey = N.RowKey WHERE O.Lead IS NOT DISTINCT "
                       "FROM N.Lead AND %3")
            .arg(BlocksTableName(searched.Table), paired.join(QStringLiteral(", ")),
                 sameParts.join(QStringLiteral(" AND ")));
    // Each changed part of each pair, with the number of the row's changed parts (a piece of two
    // of them is one piece of the row); then the pieces of each pair of values, once.
    const QString changes = QStringLiteral("SELECT P.RowKey, P.Lead, P.Block, P.NewText, P.OldText, V.I, V.OldValue, "
                                           "V.NewValue, COUNT(*) OVER (PARTITION BY P.RowKey) AS Parts FROM Pairs AS "
                                           "P, LATERAL (VALUES %1) AS V(I, OldValue, NewValue) WHERE V.OldValue IS "
                                           "DISTINCT FROM V.NewValue")
                                .arg(values.join(QStringLiteral(", ")));
    const QString candidates =
        QStringLiteral("SELECT DISTINCT D.I, D.OldValue, D.NewValue, P.Gram FROM (SELECT DISTINCT I, OldValue, "
                       "NewValue FROM Changes) AS D, LATERAL (VALUES (' ' || D.OldValue || ' '), (' ' || D.NewValue "
                       "|| ' ')) AS R(SearchText), %1 WHERE P.Gram IS NOT NULL")
            .arg(PostgresPiecesOfRows());
    // Only the rows with more than one changed part are made distinct (a sort of every piece
    // that moved cost a fifth of the statement).
    const QString moved =
        QStringLiteral("SELECT %1 H.RowKey, H.Lead, H.Block, K.Gram, strpos(H.NewText, K.Gram) > 0 AS Fresh FROM "
                       "Changes AS H JOIN Candidates AS K ON K.I = H.I AND K.OldValue = H.OldValue AND K.NewValue = "
                       "H.NewValue WHERE H.Parts %2 1 AND (strpos(H.NewText, K.Gram) > 0) <> (strpos(H.OldText, "
                       "K.Gram) > 0)");
    const QString pairMoves = moved.arg(QString(), QStringLiteral("=")) + QStringLiteral(" UNION ALL ")
                              + moved.arg(QStringLiteral("DISTINCT"), QStringLiteral(">"));
    const QString whole = QStringLiteral("SELECT * FROM %1 AS W WHERE NOT EXISTS (SELECT 1 FROM Pairs AS P WHERE "
                                         "P.RowKey = W.RowKey)");
    // The grams already counted are updated and the others inserted, in two parts of one
    // statement that touch different rows: an upsert could not tell a gram that only lost rows
    // (its First stays) from one gained by a row without a lead value (its First is not known).
    return QStringLiteral(
               "WITH SearchRowsNow AS MATERIALIZED (%1), OldRows AS MATERIALIZED (%2), Pairs AS MATERIALIZED (%3), "
               "Changes AS MATERIALIZED (%4), Candidates AS MATERIALIZED (%5), PairMoves AS MATERIALIZED (%6), "
               "NewPieces AS MATERIALIZED (%7), OldPieces AS MATERIALIZED (%8), Gained AS MATERIALIZED (SELECT "
               "RowKey, Lead, Block, Gram FROM PairMoves WHERE Fresh UNION ALL (SELECT * FROM NewPieces EXCEPT "
               "SELECT * FROM OldPieces)), Lost AS (SELECT RowKey, Lead, Block, Gram FROM PairMoves WHERE NOT Fresh "
               "UNION ALL (SELECT * FROM OldPieces EXCEPT SELECT * FROM NewPieces)), Moved AS MATERIALIZED (SELECT "
               "Gram, SUM(D) AS D, BOOL_OR(Fresh) AS Fresh, CASE WHEN COUNT(Lead) FILTER (WHERE Fresh) = COUNT(*) "
               "FILTER (WHERE Fresh) THEN MIN(Lead) FILTER (WHERE Fresh) END AS First FROM (SELECT Gram, 1 AS D, "
               "TRUE AS Fresh, Lead FROM Gained UNION ALL SELECT Gram, -1, FALSE, NULL FROM Lost) AS C GROUP BY "
               "Gram), Updated AS (UPDATE %9 AS G SET Rows = G.Rows + M.D, First = CASE WHEN NOT M.Fresh THEN "
               "G.First WHEN G.First IS NULL OR M.First IS NULL THEN NULL WHEN M.First < G.First THEN M.First ELSE "
               "G.First END FROM Moved AS M WHERE G.Gram = M.Gram AND (M.D <> 0 OR (M.Fresh AND G.First IS NOT "
               "NULL AND (M.First IS NULL OR M.First < G.First)))), Inserted AS (INSERT INTO %9 (Gram, Rows, First) "
               "SELECT M.Gram, M.D, M.First FROM Moved AS M WHERE M.Fresh AND NOT EXISTS (SELECT 1 FROM %9 AS G "
               "WHERE G.Gram = M.Gram) ORDER BY M.Gram), %10 %11")
        .arg(newRows, oldRows, pairs, changes, candidates, pairMoves,
             PostgresLeadPieces(searched, whole.arg(QStringLiteral("SearchRowsNow"))),
             PostgresLeadPieces(searched, whole.arg(QStringLiteral("OldRows"))), grams,
             PostgresKeepSearchRows(searched), PostgresAddBlockGrams(searched, QStringLiteral("Gained")));
}

// PostgreSQL: the statement that takes the pieces of rows off a table's piece counts.
QString PostgresRemovePieces(const CDatabaseSearchedTable &searched, const QString &rows)
{
    const QString grams = GramsTableName(searched.Table);
    return QStringLiteral("UPDATE %1 SET Rows = %1.Rows - C.N FROM (%2) AS C WHERE %1.Gram = C.Gram")
        .arg(grams, PostgresGramCounts(QLatin1Char('(') + rows + QLatin1Char(')')));
}

// A statement trigger that keeps the piece counts: its name (after the counts' table's), the
// table it is on, its event, the transition tables it names and what it runs, with the variables
// that needs.
struct PostgresGramTrigger
{
    QString name, on, event, transition, body, declared, options = PostgresTriggerOptions;
};

// The settings of a trigger function whose statements read rows by keys held in its variables:
// each statement is planned once per session, as one without variables is. Planned again for
// the keys of each run, they cost more to plan than to run, and the planner kept doing so.
QString PostgresRelatedKeyedOptions()
{
    return PostgresTriggerOptions + QStringLiteral(" SET plan_cache_mode = force_generic_plan");
}

// PostgreSQL: the triggers on each related table of a table that counts its related columns'
// pieces: the rows naming a related row added, changed or removed move from the pieces they
// had to those they have now.
QList<PostgresGramTrigger> PostgresRelatedTableTriggers(const CDatabaseSearchedTable &searched)
{
    const QString &table = searched.Table;
    const QString newRows = QStringLiteral("SearchNew");
    const QString oldRows = QStringLiteral("SearchOld");
    QList<PostgresGramTrigger> triggers;
    for (qsizetype i = 0; i < searched.Related.size(); ++i) {
        const CDatabaseRelatedSearchColumn &relation = searched.Related.at(i);
        const QString relatedKey = FindSearchedTable(relation.Table)->KeyColumn;
        const QString name = QStringLiteral("Related%1").arg(i + 1);
        // The rows naming a key of the statement's rows (old, new or both) ... On an update only
        // the keys whose related value changed count: a part is updated at every stock movement
        // (its average cost), and its lots' pieces move only when its name does.
        const auto naming = [&](const QStringList &sides) {
            QStringList keys;
            for (const QString &side : sides) {
                QString select = QStringLiteral("SELECT %1 FROM %2").arg(relatedKey, side);
                if (sides.size() == 2) {
                    const QString other = sides.at(0) == side ? sides.at(1) : sides.at(0);
                    select = QStringLiteral("SELECT S.%1 FROM %2 AS S WHERE NOT EXISTS (SELECT 1 FROM %3 AS X WHERE "
                                            "(X.%1, X.%4) IS NOT DISTINCT FROM (S.%1, S.%4))")
                                 .arg(relatedKey, side, other, relation.Column);
                }
                keys.append(select);
            }
            return keys.join(QStringLiteral(" UNION "));
        };
        // The rows naming those keys are looked up first, by the index of the naming column, and
        // the statements over them read them by their own key. Where no row names one (most
        // parts have no lot or assembly) nothing more runs. The planner knows nothing of the keys
        // it meets in the statements themselves, only the naming column's spread: where a few
        // values fill a table (an assembly's part) it planned for the whole table, read it and
        // sized its hash tables for it at every write.
        const QString key = searched.KeyColumn;
        // The look-up is planned for the keys at hand (a dynamic statement is planned at each run,
        // a cheap one here); the statements after it are planned once, for a few rows read by key
        // (PostgresRelatedKeyedOptions).
        const auto lookUp = [&](const QStringList &sides) {
            return QStringLiteral("NamedKeys := ARRAY(%1); EXECUTE 'SELECT ARRAY(SELECT L.%2 FROM %3 AS L WHERE L.%4 "
                                  "= ANY ($1))' INTO NamingKeys USING NamedKeys; IF cardinality(NamingKeys) = 0 THEN "
                                  "RETURN NULL; END IF; ")
                .arg(naming(sides), key, table, relation.KeyColumn);
        };
        const QString rowsNaming = QStringLiteral(" WHERE L.%1 = ANY (NamingKeys)").arg(key);
        // ... with the related value they had: the old row's of their key, none where only a new
        // row has it (a key is unique, so no unchanged row had it), or the one there is now.
        const auto before = [&](const QStringList &sides) {
            const QString old = sides.contains(oldRows)
                                    ? QStringLiteral("(SELECT O.%1 FROM SearchOld O WHERE O.%2 = L.%3)")
                                          .arg(relation.Column, relatedKey, relation.KeyColumn)
                                    : QStringLiteral("NULL");
            const QString added =
                sides.contains(newRows)
                    ? QStringLiteral("L.%1 IN (SELECT %2 FROM SearchNew)").arg(relation.KeyColumn, relatedKey)
                    : QStringLiteral("FALSE");
            const QString now = QStringLiteral("(SELECT R.%1 FROM %2 R WHERE R.%3 = L.%4)")
                                    .arg(relation.Column, relation.Table, relatedKey, relation.KeyColumn);
            const QString hadOld =
                sides.contains(oldRows)
                    ? QStringLiteral("L.%1 IN (SELECT %2 FROM SearchOld)").arg(relation.KeyColumn, relatedKey)
                    : QStringLiteral("FALSE");
            return QStringLiteral("CASE WHEN %1 THEN %2 WHEN %3 THEN NULL ELSE %4 END").arg(hadOld, old, added, now);
        };
        const auto move = [&](const QStringList &sides) {
            return lookUp(sides)
                   + PostgresMovePieces(searched,
                                        PostgresRelatedRowsWithParts(searched, table, rowsNaming, int(i),
                                                                     before(sides)),
                                        PostgresRelatedRowsWithParts(searched, table, rowsNaming));
        };
        // An update that changed no related value (nor key) moves nothing: it ends before any
        // statement over the rows naming it.
        const QString pair = relatedKey + QStringLiteral(", ") + relation.Column;
        const QString unchanged =
            QStringLiteral("IF NOT EXISTS (SELECT %1 FROM SearchOld EXCEPT ALL SELECT %1 FROM SearchNew) AND NOT "
                           "EXISTS (SELECT %1 FROM SearchNew EXCEPT ALL SELECT %1 FROM SearchOld) THEN RETURN NULL; "
                           "END IF; ")
                .arg(pair);
        // Held (a delete of several records), a related row deleted only queues its key and value:
        // the rows naming it (a cascade deletes them right after) stay counted with that value,
        // and ApplySearchDeletes moves those still there. A key written again first has them
        // moved (to no value: the statement's own move then counts them with the new one); an
        // update that moves nothing (a part's average cost) leaves them.
        const QString gone = RelatedGoneKey(searched, i);
        const QString held = QStringLiteral("IF %1 THEN INSERT INTO %2 (Counts, RowKey, Value) SELECT '%3', %4, %5 "
                                            "FROM SearchOld ORDER BY 2 ON CONFLICT DO NOTHING; RETURN NULL; END IF; ")
                                 .arg(PostgresSearchDeletesHeld, RelatedGoneTable, gone, relatedKey, relation.Column);
        const QString settle =
            QStringLiteral("IF EXISTS (SELECT 1 FROM %1 WHERE Counts = '%2') THEN %3; END IF; ")
                .arg(RelatedGoneTable, gone, PostgresSettleRelatedGone(searched, i).join(QStringLiteral("; ")));
        // Keys are text in every table that names another's rows.
        const QString declared = QStringLiteral("DECLARE NamedKeys text[]; NamingKeys text[]; ");
        triggers += {
            {name + QStringLiteral("Insert"), relation.Table, QStringLiteral("INSERT"),
             QStringLiteral("NEW TABLE AS SearchNew"), settle + move({newRows}), declared,
             PostgresRelatedKeyedOptions()},
            {name + QStringLiteral("Update"), relation.Table, QStringLiteral("UPDATE"),
             QStringLiteral("OLD TABLE AS SearchOld NEW TABLE AS SearchNew"),
             unchanged + settle + move({oldRows, newRows}), declared, PostgresRelatedKeyedOptions()},
            {name + QStringLiteral("Delete"), relation.Table, QStringLiteral("DELETE"),
             QStringLiteral("OLD TABLE AS SearchOld"), held + move({oldRows}), declared, PostgresRelatedKeyedOptions()},
        };
    }
    return triggers;
}

// The rows beyond which a trigger's statements are planned for each run.
constexpr int PlannedPerRunRows = 64;

// PostgreSQL, a trigger's statements over its transition tables (SearchNew, SearchOld and what
// is made of them), run as they are for a few rows and planned anew for many. A function keeps
// the plan each statement got at its first run, made for the number of rows that run had: made
// for one row, its nested loops compared every row with every other when a job's step changed
// 500 assemblies at once (a third of a second). Planning costs a millisecond or two, which only
// the statements of many rows pay.
QString PlannedForTheirRows(const QStringList &statements)
{
    QStringList planned;
    for (const QString &statement : statements)
        planned.append(QStringLiteral("EXECUTE $planned$%1$planned$").arg(statement));
    return QStringLiteral("IF (SELECT COUNT(*) FROM SearchNew) > %1 THEN %2; ELSE %3; END IF")
        .arg(QString::number(PlannedPerRunRows), planned.join(QStringLiteral("; ")),
             statements.join(QStringLiteral("; ")));
}

} // namespace

QStringList PostgresSettleRelatedGone(const CDatabaseSearchedTable &searched, qsizetype i)
{
    const CDatabaseRelatedSearchColumn &relation = searched.Related.at(i);
    const QString gone = RelatedGoneKey(searched, i);
    const QString rowsNaming = QStringLiteral(" WHERE L.%1 IN (SELECT RowKey FROM %2 WHERE Counts = '%3')")
                                   .arg(relation.KeyColumn, RelatedGoneTable, gone);
    const QString queued = QStringLiteral("(SELECT Q.Value FROM %1 Q WHERE Q.Counts = '%2' AND Q.RowKey = L.%3)")
                               .arg(RelatedGoneTable, gone, relation.KeyColumn);
    return {
        PostgresMovePieces(searched, PostgresRelatedRowsWithParts(searched, searched.Table, rowsNaming, int(i), queued),
                           PostgresRelatedRowsWithParts(searched, searched.Table, rowsNaming, int(i),
                                                        QStringLiteral("NULL"))),
        QStringLiteral("DELETE FROM %1 WHERE Counts = '%2'").arg(RelatedGoneTable, gone),
    };
}

// PostgreSQL, a table without a list order whose searches name its related columns too (a lot
// by its part's name): the piece counts of each row's own and related columns folded into one
// text, kept by statement triggers on the table (a row's pieces with its related row's as that
// is now) and on each related table (the rows naming a related row added, changed or removed
// move from the pieces they had to those they have now), so that one short word's total is
// read, not counted. Where the list order has a lead term, as on SQLite: each piece's First
// (lowered as rows come, left as they go) and the blocks of the list that hold it, written in
// the same statements as the counts.
QStringList PostgresRelatedGramStatements(const CDatabaseSearchedTable &searched)
{
    const QString &table = searched.Table;
    const QString grams = GramsTableName(table);
    const QString key = searched.KeyColumn;
    const bool leads = !LeadTerm(searched).isEmpty();
    const auto add = [&](const QString &rows) { return PostgresAddPieces(searched, rows); };
    const auto remove = [&](const QString &rows) { return PostgresRemovePieces(searched, rows); };
    // A change of other columns (a lot's quantity, at every stock movement) moves nothing: only
    // the rows whose key or searched columns changed are taken out and put in again.
    QStringList indexed = QStringList{key} + searched.Columns;
    for (const CDatabaseRelatedSearchColumn &relation : searched.Related)
        indexed.append(relation.KeyColumn);
    indexed.removeDuplicates();
    // The rows of self (named L) that other has no row equal to in those columns: a set difference,
    // hashed, where a join on IS NOT DISTINCT FROM compared every row with every other.
    const auto changed = [&](const QString &self, const QString &other) {
        return QStringLiteral(" WHERE L.%1 IN (SELECT %1 FROM (SELECT %2 FROM %3 EXCEPT SELECT %2 FROM %4) AS E)")
            .arg(key, indexed.join(QStringLiteral(", ")), self, other);
    };
    // The search rows of the rows of source that where keeps go (written again by add where
    // they are still there).
    const auto dropRows = [&](const QString &source, const QString &where) {
        if (!leads)
            return QString();
        return QStringLiteral("; DELETE FROM %1 WHERE RowKey IN (SELECT L.%2 FROM %3 AS L%4)")
            .arg(RowsTableName(table), key, source, where);
    };
    const QString newRows = QStringLiteral("SearchNew");
    const QString oldRows = QStringLiteral("SearchOld");
    // Taken before the changed rows' search rows are written again.
    const QString dropChanged = dropRows(oldRows, changed(oldRows, newRows));
    QList<PostgresGramTrigger> triggers = {
        // Planned for an insert of many rows (a delivery's 489 lots) as an update is: the plan
        // kept from a first insert of one lot sorted their 40,000 pieces where it hashes them.
        {QStringLiteral("RowInsert"), table, QStringLiteral("INSERT"), QStringLiteral("NEW TABLE AS SearchNew"),
         PlannedForTheirRows({add(PostgresRelatedRows(searched, newRows, QString(), true))}), QString()},
        {QStringLiteral("RowUpdate"), table, QStringLiteral("UPDATE"),
         QStringLiteral("OLD TABLE AS SearchOld NEW TABLE AS SearchNew"),
         QStringLiteral("IF NOT EXISTS (SELECT %1 FROM SearchOld EXCEPT ALL SELECT %1 FROM SearchNew) AND NOT EXISTS "
                        "(SELECT %1 FROM SearchNew EXCEPT ALL SELECT %1 FROM SearchOld) THEN RETURN NULL; END IF; ")
                 .arg(indexed.join(QStringLiteral(", ")))
             + PlannedForTheirRows(
                 (dropChanged.isEmpty() ? QStringList() : QStringList{dropChanged.mid(2)})
                 << PostgresMovePieces(searched,
                                       PostgresRelatedRowsWithParts(searched, oldRows, changed(oldRows, newRows)),
                                       PostgresRelatedRowsWithParts(searched, newRows, changed(newRows, oldRows)))),
         QString()},
        // Held (a delete of several records), the text each row was counted with is queued;
        // ApplySearchDeletes takes the pieces of all of them off at once.
        {QStringLiteral("RowDelete"), table, QStringLiteral("DELETE"), QStringLiteral("OLD TABLE AS SearchOld"),
         QStringLiteral("IF %1 THEN %2; ELSE %3; END IF")
                 .arg(PostgresSearchDeletesHeld,
                      PostgresQueuePiecesSql(grams, PostgresRelatedRows(searched, oldRows, QString())),
                      remove(PostgresRelatedRows(searched, oldRows, QString())))
             + dropRows(oldRows, QString()),
         QString()},
    };
    triggers += PostgresRelatedTableTriggers(searched);
    QStringList statements = {
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(grams),
        QStringLiteral("CREATE TABLE %1 (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL%2)")
            .arg(grams, leads ? QStringLiteral(", First TEXT") : QString()),
        // What was queued for the counts goes with them: they are counted again from the rows.
        PostgresPiecesGoneTableSql(),
        QStringLiteral("DELETE FROM %1 WHERE Counts = '%2'").arg(PiecesGoneTable, grams),
        PostgresRelatedGoneTableSql(),
    };
    for (qsizetype i = 0; i < searched.Related.size(); ++i)
        statements.append(
            QStringLiteral("DELETE FROM %1 WHERE Counts = '%2'").arg(RelatedGoneTable, RelatedGoneKey(searched, i)));
    if (leads)
        statements += {
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(BlocksTableName(table)),
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(BlockGramsTableName(table)),
            QStringLiteral("CREATE TABLE %1 (FromLead TEXT PRIMARY KEY)").arg(BlocksTableName(table)),
            QStringLiteral("CREATE TABLE %1 (Gram TEXT NOT NULL, Block TEXT NOT NULL, PRIMARY KEY (Gram, Block))")
                .arg(BlockGramsTableName(table)),
            PostgresFillBlocks(searched),
            PostgresSearchMaskFunction(),
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(RowsTableName(table)),
            QStringLiteral("CREATE TABLE %1 (RowKey TEXT PRIMARY KEY, Lead TEXT NOT NULL, Text TEXT NOT NULL, Mask "
                           "BIGINT NOT NULL)")
                .arg(RowsTableName(table)),
        };
    for (const PostgresGramTrigger &trigger : std::as_const(triggers)) {
        const QString function = grams + QLatin1Char('_') + trigger.name;
        statements += {
            QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(function, trigger.on),
            QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(function),
            QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql %3 AS $$%4BEGIN %2; RETURN NULL; "
                           "END$$")
                .arg(function, trigger.body, trigger.options, trigger.declared),
            QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 REFERENCING %4 FOR EACH STATEMENT EXECUTE FUNCTION %1()")
                .arg(function, trigger.event, trigger.on, trigger.transition),
        };
    }
    statements.append(add(PostgresRelatedRows(searched, table, QString(), true)));
    // The search rows' index made after them: one sort instead of an index update per row. It
    // holds no text, so that a count by the masks alone reads the fewest pages.
    if (leads)
        statements += {
            QStringLiteral("CREATE INDEX %1_Lead ON %1 (Lead, Mask)").arg(RowsTableName(table)),
            QStringLiteral("ANALYZE %1").arg(RowsTableName(table)),
        };
    return statements;
}

// A table that keeps blocks of its list and has outgrown them (more than four times BlockRows
// rows a block on average, as a table filled after its index was made has) gets them made
// again from its rows.
bool RenewBlocks(IDatabaseConnection &connection, const CDatabaseSearchedTable &searched, QString &error)
{
    if (!CountsRelatedPieces(searched) || LeadTerm(searched).isEmpty())
        return true;
    const CDBQueryResult sizes = connection.Exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM %1), (SELECT COUNT(*) "
                                                                "FROM %2)")
                                                     .arg(searched.Table, BlocksTableName(searched.Table)));
    if (!sizes.Ok) {
        error = QStringLiteral("looking at the search blocks of %1: %2").arg(searched.Table, sizes.Error);
        return false;
    }
    if (sizes.Value(0, 0).toLongLong() < 4 * qint64(BlockRows) * (sizes.Value(0, 1).toLongLong() + 1))
        return true;
    CDBTransaction transaction(connection);
    bool done = transaction.Ok();
    QStringList statements;
    if (IsPostgres(connection)) {
        // No write of the rows comes between (its triggers would name blocks about to go).
        QStringList tables = {searched.Table};
        for (const CDatabaseRelatedSearchColumn &relation : searched.Related)
            tables.append(relation.Table);
        statements.append(QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(tables.join(QStringLiteral(", "))));
    }
    for (const QString &table : {BlocksTableName(searched.Table), BlockGramsTableName(searched.Table)})
        statements.append(QStringLiteral("DELETE FROM %1").arg(table));
    if (IsPostgres(connection))
        statements += {
            PostgresFillBlocks(searched),
            QStringLiteral("INSERT INTO %1 (Gram, Block) SELECT DISTINCT Gram, Block FROM (%2) AS P WHERE Lead IS NOT "
                           "NULL")
                .arg(BlockGramsTableName(searched.Table),
                     PostgresLeadPieces(searched, PostgresRelatedRows(searched, searched.Table, QString(), true))),
        };
    done = done && ExecInOrder(connection, statements, error);
    if (!IsPostgres(connection))
        done = done && FillRelatedGrams(connection, searched, error, false);
    done = done && transaction.Commit();
    if (!done)
        error = QStringLiteral("making the search blocks of %1: %2")
                    .arg(searched.Table, error.isEmpty() ? transaction.Error() : error);
    return done;
}

} // namespace searchindex
