#include "server/db/searchindex.h"

#include "server/db/databaseconnection.h"
#include "server/db/tables.h"
#include "server/db/transaction.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <algorithm>

namespace {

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

// What HasTrigramIndexes found, by database and table.
QMutex TrigramIndexesLock;
QHash<QString, bool> TrigramIndexesKnown;

// Counts of searches, kept by database, table and words for the index version they were made
// at: paging through a search, or several callers searching the same words, counts once until
// the table changes.
struct KeptCount
{
    qint64 Version = 0;
    int Total = 0;
    quint64 LastUse = 0;
    // The keys of the first matches in KeysOrder, where a page was read by walking the list.
    QStringList FirstKeys;
    QString KeysOrder;
};
constexpr int KeptCounts = 256;
QMutex KeptCountsLock;
QHash<QString, KeptCount> KeptCountsByKey;
quint64 KeptCountUses = 0;

QString OrderTableName(const QString &table)
{
    return table + QStringLiteral("_SearchOrder");
}

// Words of one or two characters have no trigram, so the index cannot count them. For each
// such piece of text, "<table>_SearchGrams" keeps how many rows hold it in one of their
// searched columns (as the text table folds them), kept by triggers on the text table, so the
// count of such a word is read, not counted.
QString GramsTableName(const QString &table)
{
    return table + QStringLiteral("_SearchGrams");
}

// Beside First, such a table splits its list into blocks by the lead term: "<table>_SearchBlocks"
// holds each block's least lead value (FromLead; a row before the first is in block ''), and
// "<table>_SearchBlockGrams" which blocks hold a row with each piece, so that a walk for a
// short word reads only those blocks, in list order. The rebuild makes a block of about
// BlockRows rows; later rows join the block their lead value falls in, and a piece stays named
// in a block after its last row there goes (a block read for nothing, not a match missed).
QString BlocksTableName(const QString &table)
{
    return table + QStringLiteral("_SearchBlocks");
}

QString BlockGramsTableName(const QString &table)
{
    return table + QStringLiteral("_SearchBlockGrams");
}

constexpr int BlockRows = 1024;

// Such a table also keeps, in "<table>_SearchRows", each row that has a lead value: its key
// (RowKey), lead value (Lead), its own and related columns folded into one text (Text, joined by
// blanks: a word holds none, so it is found there exactly where it is found in one of them)
// and that text's search mask (Mask, made by the database's function), indexed by lead value and
// mask. A search of several short words counts and walks its matches there, by the mask first,
// without reading the rows or looking up their related rows. Kept by the same triggers as the
// piece counts.
QString RowsTableName(const QString &table)
{
    return table + QStringLiteral("_SearchRows");
}

// The positions 0 to 65535; two of them make every position of a text SQLite can hold.
const QString SearchPositionsTable = QStringLiteral("VL_SearchPositions");

// The distinct pieces of one and two characters of texts (SQL expressions), a UNION of one
// select per text and size. With a key (an expression naming the row) and a source (a FROM
// list, with its condition in where), one row (PieceRow, Gram) per piece of each row of the
// source, so that a row's piece comes once; the source's rows are the outer loop (CROSS JOIN),
// or the planner may walk every position and look the rows up for each. Triggers take no WITH
// clause, so positions come from a table, not a recursion.
QString PiecesSelect(const QStringList &texts, const QString &key = QString(), const QString &source = QString(),
                     const QString &where = QString(), const QString &lead = QString())
{
    const QString positions =
        source.isEmpty() ? QStringLiteral("%1 A, %1 B").arg(SearchPositionsTable)
                         : QStringLiteral("%1 CROSS JOIN %2 A CROSS JOIN %2 B").arg(source, SearchPositionsTable);
    QStringList selects;
    for (const QString &text : texts) {
        for (int size = 1; size <= 2; ++size)
            selects.append(
                QStringLiteral("SELECT %1substr(%2, A.N * 65536 + B.N + 1, %3) AS Gram%6 FROM %4 "
                               "WHERE %5A.N <= (length(%2) - %3) / 65536 AND B.N <= length(%2) - %3 - "
                               "A.N * 65536")
                    .arg(key.isEmpty() ? QString() : key + QStringLiteral(" AS PieceRow, "), text)
                    .arg(size)
                    .arg(positions, where.isEmpty() ? QString() : where + QStringLiteral(" AND "),
                         lead.isEmpty() ? QString() : QStringLiteral(", ") + lead + QStringLiteral(" AS Lead")));
    }
    return selects.join(QStringLiteral(" UNION "));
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
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (N INTEGER PRIMARY KEY)").arg(SearchPositionsTable),
        QStringLiteral("INSERT OR IGNORE INTO %1 (N) WITH RECURSIVE P(N) AS (SELECT 0 UNION ALL SELECT N + 1 FROM P "
                       "WHERE N < 65535) SELECT N FROM P")
            .arg(SearchPositionsTable),
        QStringLiteral("CREATE TABLE %1 (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID").arg(grams),
        QStringLiteral("CREATE TRIGGER %1_Insert AFTER INSERT ON %2 BEGIN %3END").arg(grams, text, add),
        QStringLiteral("CREATE TRIGGER %1_Update AFTER UPDATE OF %2 ON %3 BEGIN %4%5END")
            .arg(grams, searched.Columns.join(QStringLiteral(", ")), text, remove, add),
        QStringLiteral("CREATE TRIGGER %1_Delete AFTER DELETE ON %2 BEGIN %3END").arg(grams, text, remove),
    };
}

// Whether a table's piece counts take in its related columns too (a lot is found by its part's
// name): each related table is a searched one, and no two relations name the same table.
bool CountsRelatedPieces(const CDatabaseSearchedTable &searched)
{
    if (searched.Related.isEmpty())
        return false;
    QStringList tables;
    for (const CDatabaseRelatedSearchColumn &relation : searched.Related) {
        if (tables.contains(relation.Table) || !FindSearchedTable(relation.Table))
            return false;
        tables.append(relation.Table);
    }
    return true;
}

// The first term of a table's list order (its ListOrder), when it is an expression of the
// row's own columns; empty otherwise. A table that counts its related columns' pieces keeps,
// beside each piece's count, a value no greater than that term's value in any row holding the
// piece (First; NULL: not known), so that a walk of the list for a word of one or two
// characters starts where its first match can be, not at the first row. A row going away
// leaves it as it was: still no greater than any row's that holds the piece.
QString LeadTerm(const CDatabaseSearchedTable &searched)
{
    int depth = 0;
    QString term;
    for (const QChar c : searched.ListOrder) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0)
            break;
        term.append(c);
    }
    term = term.trimmed();
    const QString upper = term.toUpper();
    for (const char *word : {"SELECT", " ASC", " DESC", "NULLS", "COLLATE", "'", "\""}) {
        if (upper.contains(QLatin1String(word)))
            return QString();
    }
    return depth == 0 ? term : QString();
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
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (N INTEGER PRIMARY KEY)").arg(SearchPositionsTable),
        QStringLiteral("INSERT OR IGNORE INTO %1 (N) WITH RECURSIVE P(N) AS (SELECT 0 UNION ALL SELECT N + 1 FROM P "
                       "WHERE N < 65535) SELECT N FROM P")
            .arg(SearchPositionsTable),
        // First has no type: it keeps the lead values as they are, so they compare as the list sorts.
        QStringLiteral("CREATE TABLE %1 (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL%2) WITHOUT ROWID")
            .arg(grams, lead.isEmpty() ? QString() : QStringLiteral(", First")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (FromLead PRIMARY KEY) WITHOUT ROWID").arg(BlocksTableName(table)),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Gram TEXT NOT NULL, Block NOT NULL, PRIMARY KEY (Gram, Block)) "
                       "WITHOUT ROWID")
            .arg(BlockGramsTableName(table)),
        QStringLiteral("CREATE TRIGGER %1_RowInsert AFTER INSERT ON %2 BEGIN %3%4END")
            .arg(grams, table,
                 AddPiecesSql(grams, row(QStringLiteral("new"), true), lead.isEmpty() ? QString() : table), keepNew),
        QStringLiteral("CREATE TRIGGER %1_RowUpdate AFTER UPDATE OF %2 ON %3 BEGIN %4%5%6%7END")
            .arg(grams, updated.join(QStringLiteral(", ")), table, RemovePiecesSql(grams, row(QStringLiteral("old"))),
                 AddPiecesSql(grams, row(QStringLiteral("new"), true), lead.isEmpty() ? QString() : table), dropOld,
                 keepNew),
        QStringLiteral("CREATE TRIGGER %1_RowDelete AFTER DELETE ON %2 BEGIN %3%4END")
            .arg(grams, table, RemovePiecesSql(grams, row(QStringLiteral("old"))), dropOld),
    };
    if (!lead.isEmpty())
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
            QStringLiteral("CREATE TRIGGER %1Delete AFTER DELETE ON %2 WHEN %3 BEGIN %4END")
                .arg(name, relation.Table, named(QStringLiteral("old")),
                     naming(QStringLiteral("old"), QString(), oldValue)),
        };
    }
    return statements;
}

// SQLite: fills the piece counts of a table that counts its related columns' pieces from the
// rows there are, counted here (one pass; a statement would sort a row for every piece).
bool FillRelatedGrams(IDatabaseConnection &connection, const CDatabaseSearchedTable &searched, QString &error,
                      bool countsToo = true)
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
    QSet<QPair<QString, QByteArray>> blockPieces;
    QHash<QString, qint64> counts;
    // Each piece's least lead value (UTF-8, compared as the database compares texts), null when
    // a row holding it has none.
    QHash<QString, QVariant> firsts;
    QSet<QString> pieces;
    const auto count = [&](const QVariantList &values) {
        pieces.clear();
        QVariantList row = values;
        const QVariant rowLead = lead.isEmpty() ? QVariant() : row.takeLast();
        for (const QVariant &value : std::as_const(row)) {
            // As the database's length() sees it: up to a NUL.
            QString text = value.toString();
            const qsizetype nul = text.indexOf(QChar(0));
            if (nul >= 0)
                text.truncate(nul);
            const QList<uint> characters = text.toUcs4();
            for (qsizetype at = 0; at < characters.size(); ++at) {
                pieces.insert(QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData() + at), 1));
                if (at + 1 < characters.size())
                    pieces.insert(
                        QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData() + at), 2));
            }
        }
        const bool known = !rowLead.isNull();
        const QByteArray leadBytes = rowLead.toString().toUtf8();
        QByteArray block;
        if (known && !blocks.empty()) {
            const auto after = std::upper_bound(blocks.cbegin(), blocks.cend(), leadBytes);
            if (after != blocks.cbegin())
                block = *(after - 1);
        }
        for (const QString &piece : std::as_const(pieces)) {
            if (known && !lead.isEmpty())
                blockPieces.insert({piece, block});
            if (++counts[piece] == 1) {
                firsts.insert(piece, known ? QVariant(leadBytes) : QVariant());
                continue;
            }
            QVariant &first = firsts[piece];
            if (!known)
                first = QVariant();
            else if (!first.isNull() && leadBytes < first.toByteArray())
                first = leadBytes;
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
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QVariant first = firsts.value(it.key());
        all.insert(it.key(),
                   QJsonArray{it.value(),
                              first.isNull() ? QJsonValue() : QJsonValue(QString::fromUtf8(first.toByteArray()))});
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
        named.append(QJsonArray{piece, QString::fromUtf8(block)});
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

// SQLite: the text rows' RowIDs follow the list order, with gaps, so the index gives its
// matches in list order and a page needs only its first ones. They stay within
// +-RowIDLimit, so a gap between two of them is always an exact integer.
constexpr qint64 RowIDLimit = Q_INT64_C(1) << 61;
// The gap to the row at either end for a row added past it.
constexpr qint64 RowIDStep = Q_INT64_C(1) << 40;

QString Joined(const QStringList &columns, const QString &format)
{
    QStringList parts;
    for (const QString &column : columns)
        parts.append(format.arg(column));
    return parts.join(QStringLiteral(", "));
}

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

// The order values of a searched table ("LOWER(Name), Name, PartID"): one expression each.
QStringList OrderExpressions(const CDatabaseSearchedTable &searched)
{
    QStringList expressions;
    for (const QString &expression : searched.OrderBy.split(QLatin1Char(','), Qt::SkipEmptyParts))
        expressions.append(expression.trimmed());
    return expressions;
}

// The text table's columns for them: Sort1, Sort2, ...
QStringList SortColumns(const CDatabaseSearchedTable &searched)
{
    QStringList columns;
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
    const QString onInsert =
        changed + RemoveRowSql(searched, QStringLiteral("new.") + key) + AddRowSql(searched, "new");
    const QString onUpdate = changed + RemoveRowSql(searched, QStringLiteral("old.") + key)
                             + RemoveRowSql(searched, QStringLiteral("new.") + key) + AddRowSql(searched, "new");
    const QString onDelete = changed + RemoveRowSql(searched, QStringLiteral("old.") + key);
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
    // Without order values only the key and the searched columns are indexed: a change of any
    // other column (a lot's quantity, at every stock movement) leaves the index alone.
    QStringList indexedColumns = QStringList{key} + searched.Columns;
    indexedColumns.removeDuplicates();
    const QString updatedColumns =
        searched.OrderBy.isEmpty() ? QStringLiteral(" OF ") + indexedColumns.join(QStringLiteral(", ")) : QString();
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
        QStringLiteral("CREATE TRIGGER %1_Insert AFTER INSERT ON %2 BEGIN %3END").arg(index, table, onInsert),
        QStringLiteral("CREATE TRIGGER %1_Update AFTER UPDATE%2 ON %3 BEGIN %4END")
            .arg(index, updatedColumns, table, onUpdate),
        QStringLiteral("CREATE TRIGGER %1_Delete AFTER DELETE ON %2 BEGIN %3END").arg(index, table, onDelete),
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
        QStringLiteral("DROP TRIGGER IF EXISTS %1_Delete").arg(index),
        QStringLiteral("DROP TRIGGER IF EXISTS %1_Spread").arg(index),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(index),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(TextTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(OrderTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(GramsTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(BlocksTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(BlockGramsTableName(searched.Table)),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(RowsTableName(searched.Table)),
    };
    for (const QString &trigger : RelatedGramTriggers(searched))
        statements.append(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
    return statements;
}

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

QString KeepFunctionName(const CDatabaseSearchedTable &searched, const QString &event)
{
    return searched.Table + QStringLiteral("_SearchKeep_") + event;
}

// PostgreSQL: each piece of one or two characters of the SearchText of rows (RowKey,
// SearchText), with the number of those rows that hold it.
QString PostgresGramCounts(const QString &rows)
{
    return QStringLiteral("SELECT Gram, COUNT(*) AS N FROM (SELECT DISTINCT R.RowKey, substr(R.SearchText, P.I, S.N) "
                          "AS Gram FROM %1 AS R, generate_series(1, char_length(R.SearchText)) AS P(I), (VALUES (1), "
                          "(2)) AS S(N) WHERE P.I + S.N - 1 <= char_length(R.SearchText)) AS G GROUP BY Gram")
        .arg(rows);
}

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
    const QString removeOld =
        QStringLiteral("WITH Gone AS (DELETE FROM %1 WHERE RowKey IN (SELECT %2 FROM SearchOld) RETURNING RowKey, "
                       "SearchText) UPDATE %3 SET Rows = %3.Rows - C.N FROM (%4) AS C WHERE %3.Gram = C.Gram")
            .arg(text, searched.KeyColumn, grams, PostgresGramCounts(QStringLiteral("Gone")));
    const QString addNew =
        QStringLiteral("WITH Added AS (INSERT INTO %1 %2 RETURNING RowKey, SearchText) INSERT INTO %3 (Gram, Rows) "
                       "%4 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = %3.Rows + EXCLUDED.Rows")
            .arg(text, FoldedRowsSelect(searched, "SearchNew"), grams, PostgresGramCounts(QStringLiteral("Added")));
    const QString changed = PostgresVersionChange(searched);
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
    };
    const struct
    {
        const char *event;
        const char *transition;
        QString body;
    } triggers[] = {
        {"Insert", "NEW TABLE AS SearchNew", addNew},
        {"Update", "OLD TABLE AS SearchOld NEW TABLE AS SearchNew", removeOld + QStringLiteral("; ") + addNew},
        {"Delete", "OLD TABLE AS SearchOld", removeOld},
    };
    for (const auto &trigger : triggers) {
        const QString event = QLatin1String(trigger.event);
        const QString function = KeepFunctionName(searched, event);
        statements += {
            QStringLiteral("DROP TRIGGER IF EXISTS %1_%2 ON %3").arg(IndexName(table), event, table),
            QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(function),
            QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN %2; %3; RETURN NULL; "
                           "END$$")
                .arg(function, changed, trigger.body),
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
// its rows, which statement triggers change once per transaction that writes its key or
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
    const struct
    {
        const char *event;
        QString when;
    } triggers[] = {
        {"Insert", QStringLiteral("INSERT")},
        {"Update", QStringLiteral("UPDATE OF ") + indexed.join(QStringLiteral(", "))},
        {"Delete", QStringLiteral("DELETE")},
    };
    for (const auto &trigger : triggers) {
        const QString event = QLatin1String(trigger.event);
        const QString function = KeepFunctionName(searched, event);
        statements += {
            QStringLiteral("DROP TRIGGER IF EXISTS %1_%2 ON %3").arg(IndexName(table), event, table),
            QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(function),
            QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN %2; RETURN NULL; END$$")
                .arg(function, PostgresVersionChange(searched)),
            QStringLiteral("CREATE TRIGGER %1_%2 AFTER %3 ON %4 FOR EACH STATEMENT EXECUTE FUNCTION %5()")
                .arg(IndexName(table), event, trigger.when, table, function),
        };
    }
    return statements;
}

// PostgreSQL, a table that counts its related columns' pieces: the rows of source (named L)
// that where keeps, each with its key (RowKey) and its own and related columns folded into one
// text (SearchText, joined by blanks as the text tables join them); related column givenAt's
// value given as an expression over L. With withLead, also the row's lead value (Lead), where
// the table's list order has one.
QString PostgresRelatedRows(const CDatabaseSearchedTable &searched, const QString &source, const QString &where,
                            bool withLead = false, int givenAt = -1, const QString &given = QString())
{
    QStringList parts;
    for (const QString &column : searched.Columns)
        parts.append(QStringLiteral("LOWER(L.%1)").arg(column));
    for (qsizetype i = 0; i < searched.Related.size(); ++i) {
        const CDatabaseRelatedSearchColumn &relation = searched.Related.at(i);
        parts.append(i == givenAt ? QStringLiteral("LOWER(%1)").arg(given)
                                  : QStringLiteral("LOWER((SELECT R.%1 FROM %2 R WHERE R.%3 = L.%4))")
                                        .arg(relation.Column, relation.Table,
                                             FindSearchedTable(relation.Table)->KeyColumn, relation.KeyColumn));
    }
    const QString lead = LeadTerm(searched);
    // The lead term names the row's own columns, which only L has here.
    return QStringLiteral("SELECT L.%1 AS RowKey, CONCAT_WS(' ', %2) AS SearchText%3 FROM %4 AS L%5")
        .arg(searched.KeyColumn, parts.join(QStringLiteral(", ")),
             withLead && !lead.isEmpty() ? QStringLiteral(", %1 AS Lead").arg(lead) : QString(), source, where);
}

// PostgreSQL: each distinct piece of one or two characters of each of rows (a
// PostgresRelatedRows with its lead), with the row's key, lead value and block: the block
// whose least lead value is the greatest not above the row's ('' before the first block).
QString PostgresLeadPieces(const CDatabaseSearchedTable &searched, const QString &rows)
{
    return QStringLiteral("SELECT DISTINCT R.RowKey, R.Lead, R.Block, substr(R.SearchText, P.I, S.N) AS Gram FROM "
                          "(SELECT X.*, COALESCE((SELECT MAX(B.FromLead) FROM %1 AS B WHERE B.FromLead <= X.Lead), '') "
                          "AS Block FROM (%2) AS X) AS R, generate_series(1, char_length(R.SearchText)) AS P(I), "
                          "(VALUES (1), (2)) AS S(N) WHERE P.I + S.N - 1 <= char_length(R.SearchText)")
        .arg(BlocksTableName(searched.Table), rows);
}

// PostgreSQL: the search mask of a text as a function of the database, named as SQLite's: the bit
// of each of the alphabet's characters it holds. The alphabet is written in hexadecimal, so the
// statement holds no quote or placeholder character of its own.
QString PostgresSearchMaskFunction()
{
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE "
                          "AS $$SELECT COALESCE(bit_or(CAST(1 AS bigint) << (P.I - 1)), 0) FROM generate_series(1, "
                          "%2) AS P(I) WHERE strpos($1, substr(convert_from(decode('%3', 'hex'), 'UTF8'), P.I, 1)) > "
                          "0$$")
        .arg(SearchMaskFunction)
        .arg(qstrlen(SearchMaskAlphabet))
        .arg(QString::fromLatin1(QByteArray(SearchMaskAlphabet).toHex()));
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
    const auto add = [&](const QString &rows) {
        if (!leads)
            return QStringLiteral("INSERT INTO %1 (Gram, Rows) %2 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET "
                                  "Rows = %1.Rows + EXCLUDED.Rows")
                .arg(grams, PostgresGramCounts(QLatin1Char('(') + rows + QLatin1Char(')')));
        // A piece's First goes down to the least of the rows' lead values, and a row without
        // one leaves it not known (NULL). The rows' search rows are written as they are now.
        return QStringLiteral("WITH SearchRowsNow AS MATERIALIZED (%1), Pieces AS MATERIALIZED (%2), Counted AS "
                              "(INSERT INTO %3 (Gram, Rows, First) SELECT Gram, COUNT(*), CASE WHEN COUNT(Lead) = "
                              "COUNT(*) THEN MIN(Lead) END FROM Pieces GROUP BY Gram ORDER BY Gram ON CONFLICT (Gram) "
                              "DO UPDATE SET Rows = %3.Rows + EXCLUDED.Rows, First = CASE WHEN %3.First IS NULL OR "
                              "EXCLUDED.First IS NULL THEN NULL WHEN EXCLUDED.First < %3.First THEN EXCLUDED.First "
                              "ELSE %3.First END), Kept AS (INSERT INTO %5 (RowKey, Lead, Text, Mask) SELECT RowKey, "
                              "Lead, SearchText, %6(SearchText) FROM SearchRowsNow WHERE Lead IS NOT NULL ORDER BY "
                              "RowKey ON CONFLICT (RowKey) DO UPDATE SET Lead = EXCLUDED.Lead, Text = EXCLUDED.Text, "
                              "Mask = EXCLUDED.Mask) INSERT INTO %4 (Gram, Block) SELECT DISTINCT Gram, Block FROM "
                              "Pieces WHERE Lead IS NOT NULL ORDER BY Gram, Block ON CONFLICT DO NOTHING")
            .arg(rows, PostgresLeadPieces(searched, QStringLiteral("SELECT * FROM SearchRowsNow")), grams,
                 BlockGramsTableName(table), RowsTableName(table), SearchMaskFunction);
    };
    const auto remove = [&](const QString &rows) {
        return QStringLiteral("UPDATE %1 SET Rows = %1.Rows - C.N FROM (%2) AS C WHERE %1.Gram = C.Gram")
            .arg(grams, PostgresGramCounts(QLatin1Char('(') + rows + QLatin1Char(')')));
    };
    // A change of other columns (a lot's quantity, at every stock movement) moves nothing: only
    // the rows whose key or searched columns changed are taken out and put in again.
    QStringList indexed = QStringList{key} + searched.Columns;
    for (const CDatabaseRelatedSearchColumn &relation : searched.Related)
        indexed.append(relation.KeyColumn);
    indexed.removeDuplicates();
    const auto changed = [&](const QString &other) {
        return QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM %1 AS X WHERE (%2) IS NOT DISTINCT FROM (%3))")
            .arg(other, Joined(indexed, QStringLiteral("X.%1")), Joined(indexed, QStringLiteral("L.%1")));
    };
    // The search rows of the rows of source that where keeps go (written again by add where
    // they are still there).
    const auto dropRows = [&](const QString &source, const QString &where) {
        if (!leads)
            return QString();
        return QStringLiteral("; DELETE FROM %1 WHERE RowKey IN (SELECT L.%2 FROM %3 AS L%4)")
            .arg(RowsTableName(table), key, source, where);
    };
    struct Trigger
    {
        QString name, on, event, transition, body;
    };
    const QString newRows = QStringLiteral("SearchNew");
    const QString oldRows = QStringLiteral("SearchOld");
    QList<Trigger> triggers = {
        {QStringLiteral("RowInsert"), table, QStringLiteral("INSERT"), QStringLiteral("NEW TABLE AS SearchNew"),
         add(PostgresRelatedRows(searched, newRows, QString(), true))},
        {QStringLiteral("RowUpdate"), table, QStringLiteral("UPDATE"),
         QStringLiteral("OLD TABLE AS SearchOld NEW TABLE AS SearchNew"),
         remove(PostgresRelatedRows(searched, oldRows, changed(newRows))) + dropRows(oldRows, changed(newRows))
             + QStringLiteral("; ") + add(PostgresRelatedRows(searched, newRows, changed(oldRows), true))},
        {QStringLiteral("RowDelete"), table, QStringLiteral("DELETE"), QStringLiteral("OLD TABLE AS SearchOld"),
         remove(PostgresRelatedRows(searched, oldRows, QString())) + dropRows(oldRows, QString())},
    };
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
            return QStringLiteral(" WHERE L.%1 IN (%2)").arg(relation.KeyColumn, keys.join(QStringLiteral(" UNION ")));
        };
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
            return remove(PostgresRelatedRows(searched, table, naming(sides), false, int(i), before(sides)))
                   + QStringLiteral("; ") + add(PostgresRelatedRows(searched, table, naming(sides), true));
        };
        triggers += {
            {name + QStringLiteral("Insert"), relation.Table, QStringLiteral("INSERT"),
             QStringLiteral("NEW TABLE AS SearchNew"), move({newRows})},
            {name + QStringLiteral("Update"), relation.Table, QStringLiteral("UPDATE"),
             QStringLiteral("OLD TABLE AS SearchOld NEW TABLE AS SearchNew"), move({oldRows, newRows})},
            {name + QStringLiteral("Delete"), relation.Table, QStringLiteral("DELETE"),
             QStringLiteral("OLD TABLE AS SearchOld"), move({oldRows})},
        };
    }
    QStringList statements = {
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(grams),
        QStringLiteral("CREATE TABLE %1 (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL%2)")
            .arg(grams, leads ? QStringLiteral(", First TEXT") : QString()),
    };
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
    for (const Trigger &trigger : std::as_const(triggers)) {
        const QString function = grams + QLatin1Char('_') + trigger.name;
        statements += {
            QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(function, trigger.on),
            QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(function),
            QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN %2; RETURN NULL; END$$")
                .arg(function, trigger.body),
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

// Whether a PostgreSQL table keeps piece counts: one with a text table, or one counting its
// related columns' pieces.
bool PostgresCountsPieces(const CDatabaseSearchedTable &searched)
{
    return !searched.OrderBy.isEmpty() || CountsRelatedPieces(searched);
}

// Whether a PostgreSQL table keeps the blocks of its list (and its pieces' First).
bool PostgresKeepsBlocks(const CDatabaseSearchedTable &searched)
{
    return searched.OrderBy.isEmpty() && CountsRelatedPieces(searched) && !LeadTerm(searched).isEmpty();
}

QStringList PostgresIndexStatements(const CDatabaseSearchedTable &searched)
{
    // Run in the build's transaction: its "does not exist, skipping" notices, which would reach
    // the log as stray lines, end with it.
    QStringList statements = {QStringLiteral("SET LOCAL client_min_messages = warning")};
    for (const QString &column : searched.Columns)
        statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2 ON %3 USING gin (LOWER(%2) gin_trgm_ops)")
                              .arg(IndexName(searched.Table), column, searched.Table));
    statements += searched.OrderBy.isEmpty() ? PostgresVersionStatements(searched) : PostgresTextStatements(searched);
    if (searched.OrderBy.isEmpty() && CountsRelatedPieces(searched))
        statements += PostgresRelatedGramStatements(searched);
    return statements;
}

// PostgreSQL: pg_trgm is there, or made now. False with the reason when the user may not.
bool TrigramsAvailable(IDatabaseConnection &connection, QString &reason)
{
    const CDBQueryResult present =
        connection.Exec(QStringLiteral("SELECT COUNT(*) FROM pg_extension WHERE extname = 'pg_trgm'"));
    if (!present.Ok) {
        reason = present.Error;
        return false;
    }
    if (present.Value(0, 0).toInt() > 0)
        return true;
    const CDBQueryResult made = connection.Exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
    if (!made.Ok)
        reason = made.Error;
    return made.Ok;
}

// The related column the search names column, or null.
const CDatabaseRelatedSearchColumn *FindRelated(const CDatabaseSearchedTable &searched, const QString &column)
{
    for (const CDatabaseRelatedSearchColumn &related : searched.Related) {
        if (related.Expression == column)
            return &related;
    }
    return nullptr;
}

// SQLite: the narrowing of a search that names related columns, word by word: a row can match
// a word in its own text or through a related row, so each word keeps the rows whose own index
// holds it OR whose related row's index holds it in that column. Words too short for a trigram
// keep every row. With all of the table's own columns searched and every word long enough,
// each word's condition holds exactly where its LIKE conditions do.
void RelatedNarrowing(const CDatabaseSearchedTable &searched, const QStringList &columns,
                      const QList<const CDatabaseRelatedSearchColumn *> &related, const QStringList &words,
                      CSearchNarrowing &out)
{
    bool ownColumns = false;
    bool allOwnColumns = true;
    for (const QString &column : searched.Columns) {
        const bool named = columns.contains(column);
        ownColumns = ownColumns || named;
        allOwnColumns = allOwnColumns && named;
    }
    QStringList groups;
    bool exact = allOwnColumns;
    for (const QString &word : words) {
        const QString phrase = TrigramQuery({word});
        if (phrase.isEmpty()) {
            exact = false;
            continue;
        }
        QStringList alternatives;
        if (ownColumns) {
            alternatives.append(QStringLiteral("%1 IN (SELECT RowKey FROM %2 WHERE %2 MATCH ?)")
                                    .arg(searched.KeyColumn, IndexName(searched.Table)));
            out.Binds.append(phrase);
        }
        for (const CDatabaseRelatedSearchColumn *relation : related) {
            alternatives.append(QStringLiteral("%1 IN (SELECT RowKey FROM %2 WHERE %2 MATCH ?)")
                                    .arg(relation->KeyColumn, IndexName(relation->Table)));
            // A column filter: the related row's other columns are not searched.
            out.Binds.append(QStringLiteral("{%1} : %2").arg(relation->Column, phrase));
        }
        groups.append(QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    out.Condition = groups.join(QStringLiteral(" AND "));
    out.ExactCount =
        exact ? QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(searched.Table, out.Condition) : QString();
    out.OrderedRows.clear();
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
    for (const QString &statement : std::as_const(statements)) {
        if (!done)
            break;
        const CDBQueryResult result = connection.Exec(statement);
        done = result.Ok;
        error = result.Error;
    }
    if (!IsPostgres(connection))
        done = done && FillRelatedGrams(connection, searched, error, false);
    done = done && transaction.Commit();
    if (!done)
        error = QStringLiteral("making the search blocks of %1: %2")
                    .arg(searched.Table, error.isEmpty() ? transaction.Error() : error);
    return done;
}

} // namespace

const CDatabaseSearchedTable *FindSearchedTable(const QString &table)
{
    for (const CDatabaseSearchedTable &searched : SearchedTables()) {
        if (searched.Table == table)
            return &searched;
    }
    return nullptr;
}

bool BuildSearchIndexes(IDatabaseConnection &connection, QString &error, QStringList *notes)
{
    const bool postgres = IsPostgres(connection);
    if (postgres) {
        const QMutexLocker locker(&TrigramIndexesLock);
        TrigramIndexesKnown.removeIf([&](const QHash<QString, bool>::iterator it) {
            return it.key().startsWith(connection.Description() + QLatin1Char('\n'));
        });
    }
    bool checkedTrigrams = false;
    for (const CDatabaseSearchedTable &searched : SearchedTables()) {
        // Looked for, not versioned: an index is no change of the data, and a PostgreSQL
        // database that could not have one gets it on a later start when it can.
        const QString index = IndexName(searched.Table);
        const QString order = OrderTableName(searched.Table);
        // SQLite: an index made before its RowIDs followed the list order (no order table), or
        // one whose rows lost that order, is made again.
        // PostgreSQL: the first column's index and the order table, which holds the version of
        // the rows (one made before there was a text table, or before a table without a list
        // order kept a version, had none), and the piece counts and blocks where it keeps them
        // (one made before it kept blocks had none).
        CDBQueryResult present =
            postgres
                ? connection.Exec(QStringLiteral("SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE "
                                                 "indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR "
                                                 "to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT "
                                                 "NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END"),
                                  {QString(index + QLatin1Char('_') + searched.Columns.constFirst()).toLower(),
                                   order.toLower(), PostgresCountsPieces(searched) ? 0 : 1,
                                   GramsTableName(searched.Table).toLower(), PostgresKeepsBlocks(searched) ? 0 : 1,
                                   BlockGramsTableName(searched.Table).toLower(),
                                   RowsTableName(searched.Table).toLower()})
                : connection.Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"), {order});
        // One made before it kept a version of its rows is made again too. A table without a
        // list order keeps none (InOrder 0) and is not made again for that. So is one whose
        // triggers fold by LOWER(), which left letters beyond ASCII as they were: made again,
        // its text is folded anew, once.
        if (present.Ok && !postgres && present.Value(0, 0).toInt() > 0)
            present = connection.Exec(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name = 'Version') = 1 AND "
                               "(%2 OR (SELECT COUNT(*) FROM %1 WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM "
                               "sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND "
                               // An index with triggers has its table of letter counts too.
                               "((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR "
                               "(SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND "
                               // One that counts its related columns' pieces has all their triggers.
                               "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value "
                               "FROM json_each(?))) = ? AND "
                               // And, where it keeps them, its pieces' first lead values, its blocks
                               // and its search rows.
                               "(? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND "
                               "(SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))")
                    .arg(order, searched.OrderBy.isEmpty() ? QStringLiteral("1") : QStringLiteral("0")),
                {QString(index + QStringLiteral("_Insert")), QString(SqliteCaseFoldFunction + QLatin1Char('(')),
                 QString(index + QStringLiteral("_Insert")), GramsTableName(searched.Table),
                 QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(RelatedGramTriggers(searched)))
                                       .toJson(QJsonDocument::Compact)),
                 CountsRelatedPieces(searched) ? RelatedGramTriggers(searched).size() : 0,
                 CountsRelatedPieces(searched) && !LeadTerm(searched).isEmpty() ? 1 : 0, GramsTableName(searched.Table),
                 BlockGramsTableName(searched.Table), RowsTableName(searched.Table)});
        if (!present.Ok) {
            error = QStringLiteral("looking for the search index of %1: %2").arg(searched.Table, present.Error);
            return false;
        }
        if (present.Value(0, 0).toInt() > 0) {
            if (!RenewBlocks(connection, searched, error))
                return false;
            continue;
        }
        if (postgres && !checkedTrigrams) {
            checkedTrigrams = true;
            QString reason;
            if (!TrigramsAvailable(connection, reason)) {
                if (notes)
                    notes->append(QStringLiteral("no search indexes: the extension pg_trgm cannot be created (%1); "
                                                 "searches read the whole tables")
                                      .arg(reason.trimmed()));
                return true;
            }
        }
        const QStringList statements = postgres ? PostgresIndexStatements(searched)
                                                : SqliteDropStatements(searched) + SqliteIndexStatements(searched);
        CDBTransaction transaction(connection);
        if (!transaction.Ok()) {
            error = QStringLiteral("making the search index of %1: %2").arg(searched.Table, transaction.Error());
            return false;
        }
        for (const QString &statement : statements) {
            const CDBQueryResult result = connection.Exec(statement);
            if (!result.Ok) {
                error = QStringLiteral("making the search index of %1: %2").arg(searched.Table, result.Error);
                return false;
            }
        }
        if (!postgres && CountsRelatedPieces(searched) && !FillRelatedGrams(connection, searched, error)) {
            error = QStringLiteral("making the search index of %1: %2").arg(searched.Table, error);
            return false;
        }
        const CDBQueryResult count = connection.Exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(searched.Table));
        if (!count.Ok || !transaction.Commit()) {
            error = QStringLiteral("making the search index of %1: %2")
                        .arg(searched.Table, count.Ok ? transaction.Error() : count.Error);
            return false;
        }
        // A new database's empty tables need no word; the first start after an upgrade says
        // what it indexed.
        const qint64 rows = count.Value(0, 0).toLongLong();
        if (notes && rows > 0)
            notes->append(QStringLiteral("search index of %1 made, %2 rows indexed").arg(searched.Table).arg(rows));
    }
    return true;
}

bool DropSearchIndexes(IDatabaseConnection &connection, QString &error)
{
    const bool postgres = IsPostgres(connection);
    CDBTransaction transaction(connection);
    if (!transaction.Ok()) {
        error = QStringLiteral("dropping the search indexes: %1").arg(transaction.Error());
        return false;
    }
    QStringList statements;
    // As in the build: the "does not exist, skipping" notices end with the transaction.
    if (postgres)
        statements.append(QStringLiteral("SET LOCAL client_min_messages = warning"));
    for (const CDatabaseSearchedTable &searched : SearchedTables()) {
        if (!postgres) {
            statements += SqliteDropStatements(searched);
            continue;
        }
        const QString &table = searched.Table;
        const QString grams = GramsTableName(table);
        for (const QString &column : searched.Columns)
            statements.append(QStringLiteral("DROP INDEX IF EXISTS %1_%2").arg(IndexName(table), column));
        for (const char *event : {"Insert", "Update", "Delete"}) {
            const QString name = QLatin1String(event);
            // Each trigger with the table it is on (empty: the searched table's own, whose
            // function has a name of its own); the piece counts' functions are named as theirs.
            QList<QPair<QString, QString>> triggers = {
                {IndexName(table) + QLatin1Char('_') + name, QString()},
                {grams + QStringLiteral("_Row") + name, table},
            };
            for (qsizetype i = 0; i < searched.Related.size(); ++i)
                triggers.append({grams + QStringLiteral("_Related%1").arg(i + 1) + name, searched.Related.at(i).Table});
            for (const auto &[trigger, on] : std::as_const(triggers)) {
                const QString function = on.isEmpty() ? KeepFunctionName(searched, name) : trigger;
                statements += {
                    QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(trigger, on.isEmpty() ? table : on),
                    QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(function),
                };
            }
        }
        for (const QString &dropped : {TextTableName(table), OrderTableName(table), grams, BlocksTableName(table),
                                       BlockGramsTableName(table), RowsTableName(table)})
            statements.append(QStringLiteral("DROP TABLE IF EXISTS %1").arg(dropped));
    }
    // After the tables whose masks it made.
    if (postgres)
        statements.append(QStringLiteral("DROP FUNCTION IF EXISTS %1(text)").arg(SearchMaskFunction));
    for (const QString &statement : std::as_const(statements)) {
        const CDBQueryResult result = connection.Exec(statement);
        if (!result.Ok) {
            error = QStringLiteral("dropping the search indexes: %1").arg(result.Error);
            return false;
        }
    }
    if (postgres) {
        const QMutexLocker locker(&TrigramIndexesLock);
        TrigramIndexesKnown.removeIf([&](const QHash<QString, bool>::iterator it) {
            return it.key().startsWith(connection.Description() + QLatin1Char('\n'));
        });
    }
    if (!transaction.Commit()) {
        error = QStringLiteral("dropping the search indexes: %1").arg(transaction.Error());
        return false;
    }
    return true;
}

namespace {

// PostgreSQL: whether the database has the relation of that name (lower case), looked up once
// per database, not at every search: only the schema build makes the indexes, and it forgets
// what was looked up. A stale answer would cost time, not rows: every statement gives the same
// page. Looked up, not tried: a failed statement would end the caller's transaction.
bool HasRelation(IDatabaseConnection &db, const QString &name, bool index)
{
    const QString key = db.Description() + QLatin1Char('\n') + name;
    {
        const QMutexLocker locker(&TrigramIndexesLock);
        const auto known = TrigramIndexesKnown.constFind(key);
        if (known != TrigramIndexesKnown.constEnd())
            return known.value();
    }
    // names: one relation, or (indexes) several separated by commas, all of which must be there.
    const QStringList names = name.split(QLatin1Char(','));
    const CDBQueryResult present =
        index
            ? db.Exec(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ANY (string_to_array(?, ','))"),
                      {name})
            : db.Exec(QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NULL THEN 0 ELSE 1 END"), {name});
    if (!present.Ok)
        return false;
    const bool has = present.Value(0, 0).toInt() == (index ? names.size() : 1);
    const QMutexLocker locker(&TrigramIndexesLock);
    TrigramIndexesKnown.insert(key, has);
    return has;
}

// Whether a search of a table that counts its related columns' pieces names every own and
// related column, for words (lower case, at most as many as a search takes) of one or two
// characters each: then every match holds each word as a piece of its folded text.
bool ShortRelatedWords(const CDatabaseSearchedTable &searched, const QStringList &columns, const QStringList &words)
{
    constexpr qsizetype MaxShortWords = 8;
    if (words.isEmpty() || words.size() > MaxShortWords || !CountsRelatedPieces(searched))
        return false;
    QStringList named = columns;
    named.removeDuplicates();
    bool every = named.size() == searched.Columns.size() + searched.Related.size();
    for (const CDatabaseRelatedSearchColumn &relation : searched.Related)
        every = every && named.contains(relation.Expression);
    for (const QString &word : words) {
        const qsizetype characters = word.toUcs4().size();
        every = every && characters >= 1 && characters <= 2 && !word.contains(QChar(0));
    }
    return every;
}

// The count and walk of such words through the piece counts (countBinds: ExactCount's bound
// values). One word: its count is read, and where blocksKept a walk reads only the blocks
// that hold it, from its First. More (blocksKept only, else they are counted over the rows):
// the rarest piece bounds the matches. One that no row holds means none (its count, 0, is
// read); otherwise the walk reads the rarest piece's blocks, from the greatest of the pieces'
// First (a match's lead value is no less than any), and the matches are counted in those
// blocks alone, among their search rows.
void ShortWordsNarrowing(IDatabaseConnection &db, const CDatabaseSearchedTable &searched, const QStringList &words,
                         bool blocksKept, CSearchNarrowing &out, QVariantList &countBinds)
{
    const QString grams = GramsTableName(searched.Table);
    const QString pieceCount = QStringLiteral("SELECT COALESCE((SELECT Rows FROM %1 WHERE Gram = ?), 0)").arg(grams);
    if (words.size() == 1) {
        out.ExactCount = pieceCount;
        countBinds = {words.constFirst()};
    }
    const QString lead = LeadTerm(searched);
    if (!blocksKept || lead.isEmpty())
        return;
    QStringList distinct = words;
    distinct.removeDuplicates();
    const QVariantList named(distinct.cbegin(), distinct.cend());
    const QString marks = QStringList(distinct.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    // The greatest First compared in the database: the lead values sort as its list does (a
    // piece whose First is not known bounds nothing).
    const CDBQueryResult pieces =
        db.Exec(QStringLiteral("SELECT Gram, Rows, (SELECT MAX(First) FROM %1 WHERE Gram IN (%2)) FROM %1 WHERE Gram "
                               "IN (%2)")
                    .arg(grams, marks),
                named + named);
    if (!pieces.Ok)
        return;
    QHash<QString, qint64> rows;
    QVariant from;
    for (int row = 0; row < pieces.Rows.size(); ++row) {
        rows.insert(pieces.Value(row, 0).toString(), pieces.Value(row, 1).toLongLong());
        from = pieces.Value(row, 2);
    }
    // The first of the fewest rows, a piece no row holds counting none.
    QString rarer;
    qint64 fewest = 0;
    for (const QString &piece : std::as_const(distinct)) {
        const qint64 count = rows.value(piece, 0);
        if (rarer.isEmpty() || count < fewest) {
            rarer = piece;
            fewest = count;
        }
    }
    if (words.size() > 1 && fewest <= 0) {
        out.ExactCount = pieceCount;
        countBinds = {rarer};
        return;
    }
    if (from.isNull())
        return;
    out.WalkLead = lead;
    out.WalkFrom = from;
    out.WalkPiece = rarer;
    // The blocks that hold it, in list order, each with the next one's start.
    out.WalkBlocks = QStringLiteral("SELECT G.Block, (SELECT MIN(FromLead) FROM %1 WHERE FromLead > G.Block) FROM %2 "
                                    "G WHERE G.Gram = ? ORDER BY G.Block LIMIT ? OFFSET ?")
                         .arg(BlocksTableName(searched.Table), BlockGramsTableName(searched.Table));
    if (words.size() == 1)
        return;
    // Several: the matches are counted among the search rows of those blocks from WalkFrom (each
    // read through their index by its range of lead values: the last one has no end, and a range
    // with an OR in it would not bound that read), by their masks first: a word of one character
    // the mask has a bit for is decided by it, any other is looked for in the rows' text too.
    // That holds exactly where the words' own conditions do, so the walk reads only the rows of a
    // block whose search rows it keeps.
    qint64 mask = 0;
    QString condition = QStringLiteral("(Mask & ?) = ?");
    QVariantList patterns;
    for (const QString &word : std::as_const(distinct)) {
        const qint64 bits = SearchMask(word);
        mask |= bits;
        if (word.size() != 1 || bits == 0) {
            condition += QStringLiteral(" AND Text LIKE ? ESCAPE '!'");
            patterns.append(SearchLikePattern(word));
        }
    }
    out.WalkMatchesTable = RowsTableName(searched.Table);
    out.WalkMatchesCondition = condition;
    out.WalkMatchesBinds = QVariantList{mask, mask} + patterns;
    out.ExactCount =
        QStringLiteral("WITH SearchBlocks AS (SELECT CASE WHEN G.Block < ? THEN ? ELSE G.Block END AS Low, (SELECT "
                       "MIN(FromLead) FROM %1 WHERE FromLead > G.Block) AS High FROM %2 G WHERE G.Gram = ?) SELECT "
                       "CAST(COALESCE(SUM(CASE WHEN High IS NULL THEN (SELECT COUNT(*) FROM %3 WHERE Lead >= "
                       "SearchBlocks.Low AND %4) ELSE (SELECT COUNT(*) FROM %3 WHERE Lead >= SearchBlocks.Low AND "
                       "Lead < SearchBlocks.High AND %4) END), 0) AS BIGINT) FROM SearchBlocks WHERE High IS NULL OR "
                       "High > Low")
            .arg(BlocksTableName(searched.Table), BlockGramsTableName(searched.Table), out.WalkMatchesTable, condition);
    countBinds = QVariantList{from, from, rarer} + out.WalkMatchesBinds + out.WalkMatchesBinds;
}

} // namespace

bool HasTrigramIndexes(IDatabaseConnection &db, const QString &table)
{
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    if (!IsPostgres(db) || !searched)
        return false;
    // Every column's: the statement's OR of the columns' conditions reads the whole table
    // when one of them has none.
    QStringList indexes;
    for (const QString &column : searched->Columns)
        indexes.append(QString(IndexName(table) + QLatin1Char('_') + column).toLower());
    return HasRelation(db, indexes.join(QLatin1Char(',')), true);
}

bool SearchTextNarrowing(IDatabaseConnection &db, const QString &table, const QStringList &columns,
                         const QString &orderBy, const QStringList &patterns, CSearchNarrowing &out)
{
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    if (!IsPostgres(db) || !searched || searched->OrderBy.isEmpty() || patterns.isEmpty()
        || orderBy.simplified() != searched->OrderBy.simplified() || columns.size() != searched->Columns.size())
        return false;
    for (const QString &column : columns) {
        if (!searched->Columns.contains(column))
            return false;
    }
    // PostgreSQL text holds no NUL: such a word is left to the plain statement's answer.
    for (const QString &pattern : patterns) {
        if (pattern.contains(QChar(0)))
            return false;
    }
    const QString text = TextTableName(table);
    if (!HasRelation(db, text.toLower(), false))
        return false;
    // A version this transaction wrote is not yet everyone's and is written once per
    // transaction: a count made under it is neither kept nor taken.
    const CDBQueryResult version =
        db.Exec(QStringLiteral("SELECT Version, CASE WHEN ChangedIn = txid_current_if_assigned() THEN 1 ELSE 0 END "
                               "FROM %1")
                    .arg(OrderTableName(table)));
    if (!version.Ok || version.Rows.isEmpty())
        return false;
    QStringList conditions;
    for (qsizetype i = 0; i < patterns.size(); ++i)
        conditions.append(QStringLiteral("SearchText LIKE ? ESCAPE '!'"));
    out = CSearchNarrowing();
    out.Condition = conditions.join(QStringLiteral(" AND "));
    out.Binds = QVariantList(patterns.cbegin(), patterns.cend());
    out.TextTable = text;
    out.SortColumns = SortColumns(*searched);
    out.Version = version.Value(0, 0).toLongLong();
    if (version.Value(0, 1).toInt() == 0)
        out.CountKey = db.Description() + QLatin1Char('\n') + table + QLatin1Char('\n') + patterns.join(QChar(0));
    // One word of one or two characters: its count is read from the piece counts.
    if (patterns.size() == 1 && HasRelation(db, GramsTableName(table).toLower(), false)) {
        QString word;
        const QString &pattern = patterns.constFirst();
        for (qsizetype i = 1; i + 1 < pattern.size(); ++i) {
            if (pattern.at(i) == QLatin1Char('!') && i + 2 < pattern.size())
                ++i;
            word += pattern.at(i);
        }
        const qsizetype characters = word.toUcs4().size();
        if (characters >= 1 && characters <= 2) {
            out.ExactCount =
                QStringLiteral("SELECT COALESCE((SELECT Rows FROM %1 WHERE Gram = ?), 0)").arg(GramsTableName(table));
            out.ExactCountBinds = {word};
        }
    }
    return true;
}

bool PostgresSearchVersion(IDatabaseConnection &db, const QString &table, const QStringList &columns,
                           const QStringList &words, CSearchNarrowing &out)
{
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    if (!IsPostgres(db) || !searched)
        return false;
    QStringList tables = {table};
    for (const QString &column : columns) {
        if (searched->Columns.contains(column))
            continue;
        const CDatabaseRelatedSearchColumn *relation = FindRelated(*searched, column);
        if (!relation)
            return false;
        tables.append(relation->Table);
    }
    tables.removeDuplicates();
    QStringList versions;
    for (const QString &each : std::as_const(tables)) {
        if (!HasRelation(db, OrderTableName(each).toLower(), false))
            return false;
        versions.append(QStringLiteral("SELECT Version, CASE WHEN ChangedIn = txid_current_if_assigned() THEN 1 "
                                       "ELSE 0 END FROM %1")
                            .arg(OrderTableName(each)));
    }
    const CDBQueryResult read = db.Exec(versions.join(QStringLiteral(" UNION ALL ")));
    if (!read.Ok || read.Rows.size() != tables.size())
        return false;
    out = CSearchNarrowing();
    bool changedHere = false;
    for (int row = 0; row < read.Rows.size(); ++row) {
        out.Version = qint64(quint64(out.Version) * 1000003u ^ quint64(read.Value(row, 0).toLongLong()));
        changedHere = changedHere || read.Value(row, 1).toInt() != 0;
    }
    // A version this transaction wrote is not yet everyone's: nothing is kept or taken under it.
    if (!changedHere)
        out.CountKey = db.Description() + QLatin1Char('\n') + table + QLatin1Char('\n')
                       + columns.join(QLatin1Char('\n')) + QLatin1Char('\n') + words.join(QChar(0));
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT CAST(GREATEST(reltuples, 0) AS BIGINT) FROM pg_class WHERE oid = "
                               "to_regclass(?)"),
                {table.toLower()});
    out.Rows = rows.Ok ? rows.Value(0, 0).toLongLong() : 0;
    // One or two words of one or two characters in every own and related column of a table that
    // counts its related columns' pieces: counted through them.
    if (searched->OrderBy.isEmpty() && ShortRelatedWords(*searched, columns, words)
        && HasRelation(db, GramsTableName(table).toLower(), false))
        ShortWordsNarrowing(db, *searched, words,
                            PostgresKeepsBlocks(*searched)
                                && HasRelation(db, BlockGramsTableName(table).toLower(), false)
                                && HasRelation(db, RowsTableName(table).toLower(), false),
                            out, out.ExactCountBinds);
    return true;
}

QString SearchLikePattern(const QString &word)
{
    QString escaped;
    escaped.reserve(word.size() + 4);
    for (const QChar c : word) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('!'));
        escaped.append(c);
    }
    return QLatin1Char('%') + escaped.toLower() + QLatin1Char('%');
}

QString TrigramQuery(const QStringList &words)
{
    QStringList phrases;
    for (const QString &word : words) {
        // LIKE ends its pattern at a NUL; the index would not.
        if (word.contains(QChar(0)))
            return QString();
        // Characters, not UTF-16 units: the tokenizer makes its trigrams of code points.
        if (word.toUcs4().size() < 3)
            continue;
        QString quoted = word;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        phrases.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
    }
    return phrases.join(QLatin1Char(' '));
}

bool SearchIndexNarrowing(IDatabaseConnection &db, const QString &table, const QStringList &columns,
                          const QString &orderBy, const QStringList &words, CSearchNarrowing &out)
{
    if (IsPostgres(db))
        return false;
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    if (!searched)
        return false;
    QList<const CDatabaseRelatedSearchColumn *> related;
    for (const QString &column : columns) {
        if (searched->Columns.contains(column))
            continue;
        const CDatabaseRelatedSearchColumn *relation = FindRelated(*searched, column);
        if (!relation)
            return false;
        related.append(relation);
    }
    // LIKE ends its pattern at a NUL; such a search is left to the plain statement.
    for (const QString &word : words) {
        if (word.contains(QChar(0)))
            return false;
    }
    const QString query = TrigramQuery(words);
    const QString index = IndexName(table);
    const QString text = TextTableName(table);
    const QString order = OrderTableName(table);
    // The order table is made and dropped with the index, so reading it says both whether
    // the index is there (a database the schema build has not been run on is searched as
    // before) and whether it keeps the list order. One kept statement, where a look-up in
    // sqlite_master read every table's and trigger's definition at every search. A table
    // without a list order also gives the highest RowID of its text rows, about its number
    // of rows (a page chooses by it whether to walk the list or sort the matches).
    const CDBQueryResult present =
        db.Exec(searched->OrderBy.isEmpty()
                    ? QStringLiteral("SELECT InOrder, Version, (SELECT MAX(RowID) FROM %1) FROM %2").arg(text, order)
                    : QStringLiteral("SELECT InOrder, Version FROM %1").arg(order));
    if (!present.Ok || present.Rows.isEmpty())
        return false;
    out = CSearchNarrowing();
    // Every count of the search is kept for the version of the rows it read: by its columns
    // and words, whatever their length.
    out.CountKey = db.Description() + QLatin1Char('\n') + table + QLatin1Char('\n') + columns.join(QLatin1Char('\n'))
                   + QLatin1Char('\n') + words.join(QChar(0));
    out.Version = present.Value(0, 1).toLongLong();
    out.Rows = searched->OrderBy.isEmpty() ? present.Value(0, 2).toLongLong() : 0;
    if (!related.isEmpty()) {
        for (const CDatabaseRelatedSearchColumn *relation : related) {
            const CDBQueryResult relatedIndex =
                db.Exec(QStringLiteral("SELECT InOrder, Version FROM %1").arg(OrderTableName(relation->Table)));
            if (!relatedIndex.Ok || relatedIndex.Rows.isEmpty())
                return false;
            // The count depends on the related rows as well: their version is part of its own.
            out.Version = qint64(quint64(out.Version) * 1000003u ^ quint64(relatedIndex.Value(0, 1).toLongLong()));
        }
        if (!query.isEmpty()) {
            RelatedNarrowing(*searched, columns, related, words, out);
        } else if (ShortRelatedWords(*searched, columns, words)) {
            // One or two words of one or two characters in every own and related column: the
            // piece counts hold the rows that have each in either.
            ShortWordsNarrowing(db, *searched, words, true, out, out.Binds);
        }
        return true;
    }
    // No word long enough: nothing to narrow by, but the count is kept all the same. One word of
    // one or two characters in all the searched columns is counted by its piece count.
    if (query.isEmpty()) {
        const qsizetype characters = words.size() == 1 ? words.constFirst().toUcs4().size() : 0;
        QStringList named = columns;
        named.removeDuplicates();
        if (characters >= 1 && characters <= 2 && named.size() == searched->Columns.size()) {
            out.ExactCount =
                QStringLiteral("SELECT COALESCE((SELECT Rows FROM %1 WHERE Gram = ?), 0)").arg(GramsTableName(table));
            out.Binds = {words.constFirst()};
        }
        return true;
    }
    out.Condition = QStringLiteral("%1 IN (SELECT RowKey FROM %2 WHERE %2 MATCH ?)").arg(searched->KeyColumn, index);
    out.Binds = {query};
    bool exact = columns.size() == searched->Columns.size();
    for (const QString &word : words)
        exact = exact && word.toUcs4().size() >= 3;
    out.ExactCount = exact ? QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 MATCH ?").arg(index) : QString();
    if (!searched->OrderBy.isEmpty() && orderBy.simplified() == searched->OrderBy.simplified()
        && present.Value(0, 0).toInt() == 1) {
        // The index gives its matches in RowID order, which is the list order: a page reads
        // them in that order and stops when it is full. A join, not IN (subquery): SQLite
        // would copy the subquery's rows into a temporary table first.
        out.OrderedRows = QStringLiteral("(SELECT F.rowid AS CandidateRow, T.RowKey AS CandidateKey FROM %1 F "
                                         "JOIN %2 T ON T.RowID = F.rowid WHERE %1 MATCH ?) AS SearchCandidates "
                                         "JOIN %3 ON %3.%4 = SearchCandidates.CandidateKey")
                              .arg(index, text, table, searched->KeyColumn);
    }
    return true;
}

bool KeptSearchCount(const CSearchNarrowing &narrowing, int &total)
{
    if (narrowing.CountKey.isEmpty())
        return false;
    const QMutexLocker locker(&KeptCountsLock);
    const auto found = KeptCountsByKey.find(narrowing.CountKey);
    if (found == KeptCountsByKey.end() || found->Version != narrowing.Version)
        return false;
    found->LastUse = ++KeptCountUses;
    total = found->Total;
    return true;
}

void KeepSearchCount(const CSearchNarrowing &narrowing, int total)
{
    if (narrowing.CountKey.isEmpty())
        return;
    const QMutexLocker locker(&KeptCountsLock);
    if (KeptCountsByKey.size() >= KeptCounts && !KeptCountsByKey.contains(narrowing.CountKey)) {
        KeptCountsByKey.erase(
            std::min_element(KeptCountsByKey.begin(), KeptCountsByKey.end(),
                             [](const KeptCount &a, const KeptCount &b) { return a.LastUse < b.LastUse; }));
    }
    KeptCount kept;
    kept.Version = narrowing.Version;
    kept.Total = total;
    kept.LastUse = ++KeptCountUses;
    KeptCountsByKey.insert(narrowing.CountKey, kept);
}

bool KeptSearchKeys(const CSearchNarrowing &narrowing, const QString &orderBy, int count, QStringList &keys)
{
    if (narrowing.CountKey.isEmpty())
        return false;
    const QMutexLocker locker(&KeptCountsLock);
    const auto found = KeptCountsByKey.constFind(narrowing.CountKey);
    if (found == KeptCountsByKey.constEnd() || found->Version != narrowing.Version || found->KeysOrder != orderBy
        || (found->FirstKeys.size() < count && found->FirstKeys.size() < found->Total))
        return false;
    keys = found->FirstKeys.mid(0, count);
    return true;
}

void KeepSearchKeys(const CSearchNarrowing &narrowing, const QString &orderBy, const QStringList &keys)
{
    if (narrowing.CountKey.isEmpty())
        return;
    const QMutexLocker locker(&KeptCountsLock);
    const auto found = KeptCountsByKey.find(narrowing.CountKey);
    if (found == KeptCountsByKey.end() || found->Version != narrowing.Version)
        return;
    if (found->KeysOrder == orderBy && found->FirstKeys.size() >= keys.size())
        return;
    found->FirstKeys = keys;
    found->KeysOrder = orderBy;
}

bool RelatedColumnsNarrowing(const QString &table, const QStringList &columns, const QStringList &words,
                             const QStringList &patterns, const QString &likeFormat, QString &condition,
                             QVariantList &binds)
{
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    if (!searched)
        return false;
    QStringList own;
    QStringList related;
    for (const QString &column : columns) {
        const CDatabaseRelatedSearchColumn *relation = FindRelated(*searched, column);
        const CDatabaseSearchedTable *relatedTable = relation ? FindSearchedTable(relation->Table) : nullptr;
        if (!relation) {
            own.append(likeFormat.arg(column));
        } else if (relatedTable) {
            // The related key is that table's key: one row at most, as in the subquery.
            related.append(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (SELECT %4 FROM %5 WHERE %6)")
                               .arg(searched->KeyColumn, table, relation->KeyColumn, relatedTable->KeyColumn,
                                    relation->Table, likeFormat.arg(relation->Column)));
        } else {
            return false;
        }
    }
    if (related.isEmpty())
        return false;
    // The keys from each side, not an OR of them in one scan: an IN (subquery) inside an OR is
    // checked row by row and keeps the planner from the indexes.
    QStringList sides = related;
    if (!own.isEmpty())
        sides.prepend(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                          .arg(searched->KeyColumn, table, own.join(QStringLiteral(" OR "))));
    const QString wordCondition =
        QStringLiteral("%1 IN (%2)").arg(searched->KeyColumn, sides.join(QStringLiteral(" UNION ALL ")));
    // Only words with a trigram: a shorter one matches most rows, and its keys cost more to
    // gather than the rows' own conditions.
    QStringList conditions;
    binds.clear();
    for (qsizetype w = 0; w < words.size() && w < patterns.size(); ++w) {
        if (TrigramQuery({words.at(w)}).isEmpty())
            continue;
        conditions.append(wordCondition);
        for (qsizetype i = 0; i < own.size() + related.size(); ++i)
            binds.append(patterns.at(w));
    }
    condition = conditions.join(QStringLiteral(" AND "));
    return !conditions.isEmpty();
}
