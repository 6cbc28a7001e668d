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
// related column, for words (lower case, at most as many as a search takes) without a NUL: then
// every match holds each word in its folded text, and with it each piece of one or two
// characters of the word (WordPieces).
bool PieceCountedWords(const CDatabaseSearchedTable &searched, const QStringList &columns, const QStringList &words)
{
    constexpr qsizetype MaxWords = 8;
    if (words.isEmpty() || words.size() > MaxWords || !CountsRelatedPieces(searched))
        return false;
    QStringList named = columns;
    named.removeDuplicates();
    bool every = named.size() == searched.Columns.size() + searched.Related.size();
    for (const CDatabaseRelatedSearchColumn &relation : searched.Related)
        every = every && named.contains(relation.Expression);
    for (const QString &word : words)
        every = every && !word.isEmpty() && !word.contains(QChar(0));
    return every;
}

namespace {

// Words of one or two characters are counted pieces themselves.
bool IsShortWord(const QString &word)
{
    const qsizetype characters = word.toUcs4().size();
    return characters >= 1 && characters <= 2;
}

// The pieces every row holding word holds and the piece counts name: the word itself where it
// is one or two characters long, else each two characters in a row of it.
QStringList WordPieces(const QString &word)
{
    if (IsShortWord(word))
        return {word};
    const QList<uint> characters = word.toUcs4();
    QStringList pieces;
    for (qsizetype i = 0; i + 1 < characters.size(); ++i)
        pieces.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData() + i), 2));
    pieces.removeDuplicates();
    return pieces;
}

// About how many rows a trigram look-up of the long words reads: each three characters in a row
// are held by no more rows than either of their pieces of two (rows: each piece's count).
qint64 TrigramRowsBound(const QStringList &words, const QHash<QString, qint64> &rows)
{
    qint64 bound = 0;
    for (const QString &word : words) {
        if (IsShortWord(word))
            continue;
        const QList<uint> characters = word.toUcs4();
        for (qsizetype i = 0; i + 2 < characters.size(); ++i) {
            const auto piece = [&](qsizetype at) {
                return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData() + at), 2);
            };
            bound += qMin(rows.value(piece(i), 0), rows.value(piece(i + 1), 0));
        }
    }
    return bound;
}

} // namespace

// The count and walk of such words through the piece counts (countBinds: ExactCount's bound
// values). One word of one or two characters: its count is read, and where blocksKept a walk
// reads only the blocks that hold it, from its First. Any other (blocksKept only): the rarest
// piece of the words bounds the matches. One that no row holds means none (its count, 0, is
// read); otherwise the walk reads the rarest piece's blocks, from the greatest of the pieces'
// First (a match's lead value is no less than any), and the matches are counted in those
// blocks alone, among their search rows. With a word of three or more characters, false and
// out as it was where the pieces are not read or blocks not kept, or where a trigram look-up
// of the long words reads at most trigramRowsAtMost rows (0: never): that is narrowed by the
// word index instead.
bool ShortWordsNarrowing(IDatabaseConnection &db, const CDatabaseSearchedTable &searched, const QStringList &words,
                         bool blocksKept, qint64 trigramRowsAtMost, CSearchNarrowing &out, QVariantList &countBinds)
{
    bool longWords = false;
    for (const QString &word : words)
        longWords = longWords || !IsShortWord(word);
    const QString grams = GramsTableName(searched.Table);
    const QString pieceCount = QStringLiteral("SELECT COALESCE((SELECT Rows FROM %1 WHERE Gram = ?), 0)").arg(grams);
    const bool oneShortWord = words.size() == 1 && !longWords;
    if (oneShortWord) {
        out.ExactCount = pieceCount;
        countBinds = {words.constFirst()};
    }
    const QString lead = LeadTerm(searched);
    if (!blocksKept || lead.isEmpty())
        return !longWords;
    QStringList distinct = words;
    distinct.removeDuplicates();
    QStringList pieces;
    for (const QString &word : std::as_const(distinct))
        pieces += WordPieces(word);
    pieces.removeDuplicates();
    const QVariantList named(pieces.cbegin(), pieces.cend());
    const QString marks = QStringList(pieces.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    // The greatest First compared in the database: the lead values sort as its list does (a
    // piece whose First is not known bounds nothing).
    const CDBQueryResult read =
        db.Exec(QStringLiteral("SELECT Gram, Rows, (SELECT MAX(First) FROM %1 WHERE Gram IN (%2)) FROM %1 WHERE Gram "
                               "IN (%2)")
                    .arg(grams, marks),
                named + named);
    if (!read.Ok)
        return !longWords;
    QHash<QString, qint64> rows;
    QVariant from;
    for (int row = 0; row < read.Rows.size(); ++row) {
        rows.insert(read.Value(row, 0).toString(), read.Value(row, 1).toLongLong());
        from = read.Value(row, 2);
    }
    if (longWords && trigramRowsAtMost > 0 && TrigramRowsBound(distinct, rows) <= trigramRowsAtMost)
        return false;
    // The first of the fewest rows, a piece no row holds counting none.
    QString rarer;
    qint64 fewest = 0;
    for (const QString &piece : std::as_const(pieces)) {
        const qint64 count = rows.value(piece, 0);
        if (rarer.isEmpty() || count < fewest) {
            rarer = piece;
            fewest = count;
        }
    }
    if (!oneShortWord && fewest <= 0) {
        out.ExactCount = pieceCount;
        countBinds = {rarer};
        return true;
    }
    if (from.isNull())
        return !longWords;
    out.WalkLead = lead;
    out.WalkFrom = from;
    out.WalkPiece = rarer;
    // The blocks that hold it, in list order, each with the next one's start.
    out.WalkBlocks = QStringLiteral("SELECT G.Block, (SELECT MIN(FromLead) FROM %1 WHERE FromLead > G.Block) FROM %2 "
                                    "G WHERE G.Gram = ? ORDER BY G.Block LIMIT ? OFFSET ?")
                         .arg(BlocksTableName(searched.Table), BlockGramsTableName(searched.Table));
    if (oneShortWord)
        return true;
    // Several, or longer: the matches are counted among the search rows of those blocks from
    // WalkFrom (each read through their index by its range of lead values: the last one has no
    // end, and a range with an OR in it would not bound that read), by their masks first: a word
    // of one character the mask has a bit for is decided by it, any other is looked for in the
    // rows' text too. That holds exactly where the words' own conditions do, so the walk reads
    // only the rows of a block whose search rows it keeps.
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
        return true;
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
    return true;
}

// SQLite: the narrowing of a search that names related columns. Words whose trigram look-up
// reads many rows (a place such as "Rack 5" that most lots hold) are counted in the blocks of
// the list that hold their rarest piece, which is made in slices (CSearchCountSlices), and
// their page walks those blocks; others are looked up in the word indexes (RelatedNarrowing).
void RelatedWordsNarrowing(IDatabaseConnection &db, const CDatabaseSearchedTable &searched, const QStringList &columns,
                           const QList<const CDatabaseRelatedSearchColumn *> &related, const QStringList &words,
                           CSearchNarrowing &out)
{
    // About what a step of a sliced answer reads in its time.
    constexpr qint64 TrigramRowsAtMost = 16 * BlockRows;
    if (PieceCountedWords(searched, columns, words)
        && ShortWordsNarrowing(db, searched, words, true, TrigramRowsAtMost, out, out.Binds))
        return;
    if (!TrigramQuery(words).isEmpty())
        RelatedNarrowing(searched, columns, related, words, out);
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
    // Words in every own and related column of a table that counts its related columns' pieces:
    // counted through them, in the blocks that hold the rarest piece (the trigram indexes read
    // every row a common word such as "rack" is in, in one statement).
    if (searched->OrderBy.isEmpty() && PieceCountedWords(*searched, columns, words)
        && HasRelation(db, GramsTableName(table).toLower(), false))
        ShortWordsNarrowing(db, *searched, words,
                            PostgresKeepsBlocks(*searched)
                                && HasRelation(db, BlockGramsTableName(table).toLower(), false)
                                && HasRelation(db, RowsTableName(table).toLower(), false),
                            0, out, out.ExactCountBinds);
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
