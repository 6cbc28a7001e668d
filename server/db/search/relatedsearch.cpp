// The lot search: a search that names related columns (a lot found by its part's name), and
// short words counted and walked through the piece counts.

#include "server/db/search/relatedsearch.h"

#include "server/db/databaseconnection.h"
#include "server/db/search/searchtables.h"
#include "server/db/searchindex.h"
#include "server/db/tables.h"

#include <QHash>

namespace searchindex {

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
    // Words of one character each, all decided by the mask: SQLite counts them among the counts
    // of the masks, not over the search rows of every block (all of them, where the words are
    // common letters).
    if (patterns.isEmpty() && !IsPostgres(db) && HasRelation(db, MasksTableName(searched.Table), false)) {
        out.ExactCount = QStringLiteral("SELECT COALESCE(SUM(Rows), 0) FROM %1 WHERE (Mask & ?) = ?")
                             .arg(MasksTableName(searched.Table));
        countBinds = {mask, mask};
        return;
    }
    out.ExactCount =
        QStringLiteral("WITH SearchBlocks AS (SELECT CASE WHEN G.Block < ? THEN ? ELSE G.Block END AS Low, (SELECT "
                       "MIN(FromLead) FROM %1 WHERE FromLead > G.Block) AS High FROM %2 G WHERE G.Gram = ?) SELECT "
                       "CAST(COALESCE(SUM(CASE WHEN High IS NULL THEN (SELECT COUNT(*) FROM %3 WHERE Lead >= "
                       "SearchBlocks.Low AND %4) ELSE (SELECT COUNT(*) FROM %3 WHERE Lead >= SearchBlocks.Low AND "
                       "Lead < SearchBlocks.High AND %4) END), 0) AS BIGINT) FROM SearchBlocks WHERE High IS NULL OR "
                       "High > Low")
            .arg(BlocksTableName(searched.Table), BlockGramsTableName(searched.Table), out.WalkMatchesTable, condition);
    countBinds = QVariantList{from, from, rarer} + out.WalkMatchesBinds + out.WalkMatchesBinds;
    out.CountsByBlocks = true;
}

} // namespace searchindex

using namespace searchindex;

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
