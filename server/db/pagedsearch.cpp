#include "server/db/pagedsearch.h"

#include "server/db/databaseconnection.h"
#include "server/db/search/carriedsearch.h"
#include "server/db/search/searchtables.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantList>

#include <limits>
#include <optional>

namespace {

// A search text is bounded before it reaches SQL, so one request cannot build a huge
// statement.
constexpr int MaxSearchLength = 200;
constexpr int MaxSearchWords = 8;

// One word in one column: case blind, with % _ ! of the word taken literally.
QString LikeCondition(const IDatabaseConnection &db)
{
    return CaseFoldSql(db, QStringLiteral("%1")) + QStringLiteral(" LIKE ? ESCAPE '!'");
}

// The terms of an ORDER BY list, each an expression sorted ascending; false when one is not
// (a direction or NULLS clause, a quote, unbalanced brackets), so the caller sorts by the list
// as it is.
bool SplitOrderTerms(const QString &orderBy, QStringList &terms)
{
    terms.clear();
    int depth = 0;
    QString term;
    const auto finish = [&]() {
        const QString trimmed = term.trimmed();
        term.clear();
        if (trimmed.isEmpty())
            return false;
        const QStringList words = trimmed.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const char *keyword : {"ASC", "DESC", "NULLS", "COLLATE"}) {
            if (words.contains(QLatin1String(keyword)))
                return false;
        }
        terms.append(trimmed);
        return true;
    };
    for (const QChar c : orderBy) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return false;
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
        if (c == QLatin1Char(',') && depth == 0) {
            if (!finish())
                return false;
            continue;
        }
        term.append(c);
    }
    return depth == 0 && finish();
}

// A page whose last column is COUNT(*) OVER (): total from it (left as it is without rows), and
// the column removed.
void TakeTotalColumn(CDBQueryResult &result, int &total)
{
    for (QVariantList &row : result.Rows) {
        total = row.constLast().toInt();
        row.removeLast();
    }
    if (!result.Columns.isEmpty())
        result.Columns.removeLast();
}

// The rows of keys that the words' conditions (filter, bound: binds) keep, in orderBy, at most
// limit of them, with the key as their last column. The keys are bound as one JSON array.
CDBQueryResult ReadByKeys(IDatabaseConnection &db, const QString &columns, const CDatabaseSearchedTable &searched,
                          const QStringList &keys, const QString &filter, const QVariantList &binds,
                          const QString &orderBy, int limit)
{
    const QString listed = db.DriverName() == QLatin1String("QPSQL")
                               ? QStringLiteral("SELECT json_array_elements_text(CAST(? AS json))")
                               : QStringLiteral("SELECT value FROM json_each(?)");
    const QString statement = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IN (%4) AND %5 ORDER BY %6")
                                  .arg(columns, searched.KeyColumn, searched.Table, listed, filter.mid(7), orderBy);
    const QString keyList =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
    return db.Exec(db.LimitQuery(statement, limit), QVariantList{keyList} + binds);
}

// The keys of a page read with them as its last column, taken off the page.
QStringList TakeKeyColumn(CDBQueryResult &result)
{
    QStringList keys;
    for (QVariantList &row : result.Rows) {
        keys.append(row.constLast().toString());
        row.removeLast();
    }
    if (!result.Columns.isEmpty())
        result.Columns.removeLast();
    return keys;
}

// A page found by walking the text rows in RowID order, which is the list order (narrowing's
// OrderedText): the narrow text rows lie in that order, where the order's index reaches each of
// the table's rows apart. Then the page's rows are read by key, and the words' own conditions
// still decide; false (nothing kept) when the rows read are not all the keys found, or none
// was found, so the caller walks the table instead.
bool TextWalkedPage(IDatabaseConnection &db, const CSearchNarrowing &narrowing, const CDatabaseSearchedTable &searched,
                    const QString &columns, const QString &filter, const QVariantList &binds, const QString &orderBy,
                    int pageSize, CDBQueryResult &result)
{
    const CDBQueryResult found = db.Exec(db.LimitQuery(QStringLiteral("SELECT RowKey FROM %1 WHERE %2 ORDER BY RowID")
                                                           .arg(narrowing.OrderedText, narrowing.OrderedTextCondition),
                                                       pageSize),
                                         narrowing.OrderedTextBinds);
    if (!found.Ok || found.Rows.isEmpty())
        return false;
    QStringList keys;
    keys.reserve(found.Rows.size());
    for (const QVariantList &row : found.Rows)
        keys.append(row.value(0).toString());
    CDBQueryResult page = ReadByKeys(db, columns, searched, keys, filter, binds, orderBy, pageSize);
    if (!page.Ok || page.Rows.size() != keys.size())
        return false;
    result = page;
    KeepSearchKeys(narrowing, orderBy, TakeKeyColumn(result));
    return true;
}

// Whether a page of this search walks only the blocks of the list that hold its rarest piece:
// the index knows where its matches start, and the list's order begins with that value.
bool WalksBlocks(const CSearchNarrowing &narrowing, const QString &orderBy)
{
    return !narrowing.WalkLead.isEmpty() && narrowing.WalkFrom.isValid()
           && orderBy.simplified().startsWith(narrowing.WalkLead + QLatin1Char(','));
}

// The rows of one block of the list (block: its least lead value and the next block's, null for
// the last) that a walked page takes, in orderBy, at most wanted of them, with the key as their
// last column; none (nullopt) where the block's search rows hold no match.
std::optional<CDBQueryResult> ReadPageBlock(IDatabaseConnection &db, const CSearchNarrowing &narrowing,
                                            const CDatabaseSearchedTable &searched, const QString &columns,
                                            const QString &wordsFilter, const QVariantList &wordsBinds,
                                            const QString &orderBy, const QVariantList &block, int wanted)
{
    const QVariant to = block.value(1);
    // No match before WalkFrom either (a block made before the rows grew is wide).
    QVariantList blockBinds = {block.value(0), narrowing.WalkFrom};
    if (!to.isNull())
        blockBinds.append(to);
    const auto range = [&](const QString &lead) {
        return QStringLiteral("%1 >= ? AND %1 >= ?%2")
            .arg(lead, to.isNull() ? QString() : QStringLiteral(" AND %1 < ?").arg(lead));
    };
    if (narrowing.WalkMatchesTable.isEmpty()) {
        const QString inBlock = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 AND (%5) ORDER BY %6")
                                    .arg(columns, searched.KeyColumn, searched.Table, range(narrowing.WalkLead),
                                         wordsFilter.mid(7), orderBy);
        return db.Exec(db.LimitQuery(inBlock, wanted), blockBinds + wordsBinds);
    }
    // The block's matches among the search rows, by lead value, up to the one the page can end
    // with and those of the same lead value (the list sorts them by its later terms); then those
    // rows, by key.
    const QString matched = range(QStringLiteral("Lead")) + QStringLiteral(" AND ") + narrowing.WalkMatchesCondition;
    const QVariantList matchedBinds = blockBinds + narrowing.WalkMatchesBinds;
    const CDBQueryResult found =
        db.Exec(QStringLiteral("SELECT RowKey FROM %1 WHERE %2 AND Lead <= COALESCE((SELECT Lead FROM %1 "
                               "WHERE %2 ORDER BY Lead LIMIT 1 OFFSET ?), Lead)")
                    .arg(narrowing.WalkMatchesTable, matched),
                matchedBinds + matchedBinds + QVariantList{wanted - 1});
    if (!found.Ok)
        return found;
    if (found.Rows.isEmpty())
        return std::nullopt;
    QStringList foundKeys;
    for (const QVariantList &row : found.Rows)
        foundKeys.append(row.value(0).toString());
    return ReadByKeys(db, columns, searched, foundKeys, wordsFilter, wordsBinds, orderBy, wanted);
}

// A page read by walking the list order (the table's index of it) until it has its rows, which
// the words' conditions (filter, bound: binds) decide. Where the matches are few or lie
// together far along the list, a walk passes many rows: it keeps the keys it found for the
// version of the rows, and the same search again reads its page by them (the conditions still
// decide; a page that comes out short is walked again).
bool WalkedPage(IDatabaseConnection &db, const CSearchNarrowing &narrowing, const CDatabaseSearchedTable &searched,
                const QString &columns, const QString &wordsFilter, const QVariantList &wordsBinds,
                const QString &orderBy, int pageSize, CDBQueryResult &result, QString &error)
{
    const QString &table = searched.Table;
    // Where the index knows that no match comes before a value of the order's first term, the
    // walk starts there (through the order's own index), not at the first row.
    QString filter = wordsFilter;
    QVariantList binds = wordsBinds;
    if (WalksBlocks(narrowing, orderBy)) {
        filter = QStringLiteral(" WHERE %1 >= ? AND (%2)").arg(narrowing.WalkLead, wordsFilter.mid(7));
        binds.prepend(narrowing.WalkFrom);
    }
    QStringList keys;
    if (KeptSearchKeys(narrowing, orderBy, pageSize, keys)) {
        result = ReadByKeys(db, columns, searched, keys, filter, binds, orderBy, pageSize);
        if (result.Ok && result.Rows.size() == keys.size()) {
            TakeKeyColumn(result);
            return true;
        }
    }
    if (!narrowing.OrderedText.isEmpty() && filter == wordsFilter
        && TextWalkedPage(db, narrowing, searched, columns, filter, binds, orderBy, pageSize, result))
        return true;
    const QString page =
        QStringLiteral("SELECT %1, %2 FROM %3%4 ORDER BY %5").arg(columns, searched.KeyColumn, table, filter, orderBy);
    if (filter != wordsFilter && !narrowing.WalkBlocks.isEmpty()) {
        // Only the blocks of the list that hold the word, in order, until the page is full; each
        // holds a match but where the word left it, so they are read a page's worth at a time.
        result = CDBQueryResult();
        result.Ok = true;
        const int chunk = pageSize + 8;
        bool more = true;
        for (int offset = 0; more && result.Rows.size() < pageSize; offset += chunk) {
            const CDBQueryResult blocks =
                db.Exec(narrowing.WalkBlocks, QVariantList{narrowing.WalkPiece, chunk, offset});
            if (!blocks.Ok) {
                result = blocks;
                break;
            }
            more = blocks.Rows.size() == chunk;
            for (const QVariantList &each : blocks.Rows) {
                const std::optional<CDBQueryResult> block =
                    ReadPageBlock(db, narrowing, searched, columns, wordsFilter, wordsBinds, orderBy, each,
                                  pageSize - int(result.Rows.size()));
                if (!block)
                    continue;
                if (!block->Ok) {
                    result = *block;
                    more = false;
                    break;
                }
                result.Columns = block->Columns;
                result.Rows += block->Rows;
                if (result.Rows.size() >= pageSize)
                    break;
            }
        }
    } else {
        result = db.Exec(db.LimitQuery(page, pageSize), binds);
    }
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    KeepSearchKeys(narrowing, orderBy, TakeKeyColumn(result));
    return true;
}

// One search as the statements of its page need it: what it reads and in which order, and
// its words' own conditions (Filter, bound: Binds; empty without words), the words in lower
// case and their LIKE patterns.
struct SearchRequest
{
    IDatabaseConnection &Db;
    const QString &Columns;
    const QString &Table;
    const QStringList &SearchColumns;
    const QString &OrderBy;
    int PageSize = 1;
    QString Filter;
    QVariantList Binds;
    QStringList Lowered;
    QStringList Patterns;
};

// PostgreSQL with a text table: its trigram index finds the matches, which are counted
// (unless counted before at this version) and sorted there, in the narrow rows of their
// folded text and order values; the page's rows are then read by key, and the words'
// own conditions still decide.
bool FoldedTextPage(const SearchRequest &search, const CSearchNarrowing &folded, CDBQueryResult &result, int &total,
                    QString &error)
{
    IDatabaseConnection &db = search.Db;
    const QString &columns = search.Columns;
    const QString &table = search.Table;
    const QString &orderBy = search.OrderBy;
    const int pageSize = search.PageSize;
    const QString &filter = search.Filter;
    const QVariantList &binds = search.Binds;
    const QStringList &lowered = search.Lowered;
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    bool kept = KeptSearchCount(folded, total);
    if (!kept && !folded.ExactCount.isEmpty()) {
        const CDBQueryResult count = db.Exec(folded.ExactCount, folded.ExactCountBinds);
        if (!count.Ok) {
            error = count.Error;
            return false;
        }
        total = count.Value(0, 0).toInt();
        KeepSearchCount(folded, total);
        kept = true;
    }
    // Words too short for a trigram: the index finds nothing faster than reading every
    // text row, so with the total kept the page walks the list instead; so does one whose first
    // keys were kept beside its count (made in slices), which reads them.
    QStringList keys;
    if (kept && total > 0
        && (TrigramQuery(lowered).isEmpty() || KeptSearchKeys(folded, orderBy, qMin(pageSize, total), keys)))
        return WalkedPage(db, folded, *searched, columns, filter, binds, orderBy, qMin(pageSize, total), result, error);
    QStringList aliases;
    QStringList values;
    for (qsizetype i = 0; i < folded.SortColumns.size(); ++i) {
        aliases.append(QStringLiteral("SearchPage.SearchOrder%1").arg(i + 1));
        values.append(QStringLiteral("%1 AS SearchOrder%2").arg(folded.SortColumns.at(i)).arg(i + 1));
    }
    const QString matches =
        db.LimitQuery(QStringLiteral("SELECT RowKey AS SearchKey, %1%2 FROM %3 WHERE %4 ORDER BY %5")
                          .arg(values.join(QStringLiteral(", ")),
                               kept ? QString() : QStringLiteral(", COUNT(*) OVER () AS SearchTotal"), folded.TextTable,
                               folded.Condition, folded.SortColumns.join(QStringLiteral(", "))),
                      pageSize);
    const QString page = QStringLiteral("SELECT %1%2 FROM (%3) AS SearchPage JOIN %4 ON %4.%5 = SearchPage.SearchKey "
                                        "WHERE %6 ORDER BY %7")
                             .arg(columns, kept ? QString() : QStringLiteral(", SearchPage.SearchTotal"), matches,
                                  table, searched->KeyColumn, filter.mid(7), aliases.join(QStringLiteral(", ")));
    result = db.Exec(page, folded.Binds + binds);
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    if (!kept) {
        TakeTotalColumn(result, total);
        // No row: no match (the total stays 0), and nothing is kept.
        if (!result.Rows.isEmpty())
            KeepSearchCount(folded, total);
    }
    return true;
}

// PostgreSQL with trigram indexes: the matches come from them (a bitmap of the rows), are
// counted and sorted in one pass; the fence (OFFSET 0) keeps the planner from walking the
// list order instead, checking every row it passes. The pass carries only each match's
// key and order values (whole rows through the count and the sort cost as much as
// finding them); the page's rows are then read by key. The count is the last column.
// A related column's words are looked up in its table's indexes too, beside the words' own
// conditions, which still decide.
bool TrigramPage(const SearchRequest &search, CDBQueryResult &result, int &total, QString &error)
{
    IDatabaseConnection &db = search.Db;
    const QString &columns = search.Columns;
    const QString &table = search.Table;
    const QString &orderBy = search.OrderBy;
    const int pageSize = search.PageSize;
    const QString &filter = search.Filter;
    const QVariantList &binds = search.Binds;
    const QStringList &lowered = search.Lowered;
    const QStringList &searchColumns = search.SearchColumns;
    const QStringList &patterns = search.Patterns;
    // The total, once counted, is kept for the version of the rows (and of a related
    // table's); with it the page walks the list where the matches are many (see SQLite's
    // below), and a short word, which no trigram finds, always does.
    CSearchNarrowing versioned;
    const bool versionKnown = PostgresSearchVersion(db, table, searchColumns, lowered, versioned);
    const CDatabaseSearchedTable *walked = FindSearchedTable(table);
    // Short words whose count the piece counts hold: read, or counted only in the blocks
    // that hold the rarer one.
    if (versionKnown && !versioned.ExactCount.isEmpty() && !KeptSearchCount(versioned, total)) {
        const CDBQueryResult count = db.Exec(versioned.ExactCount, versioned.ExactCountBinds);
        if (!count.Ok) {
            error = count.Error;
            return false;
        }
        KeepSearchCount(versioned, count.Value(0, 0).toInt());
    }
    if (versionKnown && walked && KeptSearchCount(versioned, total)) {
        // A page whose keys were kept (a count made in slices read them) is read by them.
        QStringList keptKeys;
        const bool walk = TrigramQuery(lowered).isEmpty() || versioned.Rows <= 0
                          || qint64(total) * total >= qint64(pageSize) * versioned.Rows
                          || KeptSearchKeys(versioned, orderBy, qMin(pageSize, total), keptKeys);
        if (total == 0) {
            result = db.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE 0 = 1 AND %3").arg(columns, table, filter.mid(7)),
                             binds);
            if (!result.Ok)
                error = result.Error;
            return result.Ok;
        }
        // A count made in slices kept its first keys beside it: the walk reads them.
        QStringList keys;
        if (walk || KeptSearchKeys(versioned, orderBy, qMin(pageSize, total), keys))
            return WalkedPage(db, versioned, *walked, columns, filter, binds, orderBy, qMin(pageSize, total), result,
                              error);
    }
    QString relatedFilter;
    QVariantList relatedBinds;
    if (RelatedColumnsNarrowing(table, searchColumns, lowered, patterns, LikeCondition(db), relatedFilter,
                                relatedBinds))
        relatedFilter.prepend(QStringLiteral(" AND "));
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    QStringList orderTerms;
    QString page;
    if (searched && SplitOrderTerms(orderBy, orderTerms)) {
        QStringList values;
        QStringList aliases;
        QStringList outerOrder;
        for (qsizetype i = 0; i < orderTerms.size(); ++i) {
            const QString alias = QStringLiteral("SearchOrder%1").arg(i + 1);
            values.append(orderTerms.at(i) + QStringLiteral(" AS ") + alias);
            aliases.append(alias);
            outerOrder.append(QStringLiteral("SearchPage.") + alias);
        }
        const QString matches =
            QStringLiteral("SELECT %1 AS SearchKey, %2 FROM %3%4%5 OFFSET 0")
                .arg(searched->KeyColumn, values.join(QStringLiteral(", ")), table, filter, relatedFilter);
        const QString counted =
            db.LimitQuery(QStringLiteral(
                              "SELECT SearchKey, %1, COUNT(*) OVER () AS SearchTotal FROM (%2) AS SearchMatches "
                              "ORDER BY %1")
                              .arg(aliases.join(QStringLiteral(", ")), matches),
                          pageSize);
        page = QStringLiteral("SELECT %1, SearchPage.SearchTotal FROM (%2) AS SearchPage JOIN %3 ON %3.%4 = "
                              "SearchPage.SearchKey ORDER BY %5")
                   .arg(columns, counted, table, searched->KeyColumn, outerOrder.join(QStringLiteral(", ")));
    } else {
        page = db.LimitQuery(QStringLiteral(
                                 "SELECT %1, COUNT(*) OVER () FROM (SELECT * FROM %2%3%4 OFFSET 0) AS %2 ORDER BY %5")
                                 .arg(columns, table, filter, relatedFilter, orderBy),
                             pageSize);
    }
    result = db.Exec(page, binds + relatedBinds);
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    TakeTotalColumn(result, total);
    if (versionKnown && !result.Rows.isEmpty())
        KeepSearchCount(versioned, total);
    return true;
}

// SQLite (or a database without indexes): the count, through the index where there is one
// (narrowing, indexed; narrowed when it keeps a condition), then the page.
bool IndexedPage(const SearchRequest &search, const CSearchNarrowing &narrowing, bool indexed, bool narrowed,
                 CCarriedSearch &carried, CDBQueryResult &result, int &total, QString &error)
{
    IDatabaseConnection &db = search.Db;
    const QString &columns = search.Columns;
    const QString &table = search.Table;
    const QString &orderBy = search.OrderBy;
    const int pageSize = search.PageSize;
    const QString &filter = search.Filter;
    const QVariantList &binds = search.Binds;
    // The index (where there is one) narrows the rows first; the words' own conditions still
    // decide among them.
    const QString narrowedFilter =
        narrowed ? QStringLiteral(" WHERE ") + narrowing.Condition + QStringLiteral(" AND ") + filter.mid(7) : filter;
    QVariantList narrowedBinds = binds;
    if (narrowed)
        narrowedBinds = narrowing.Binds + binds;

    // SQLite: every count through the index is kept for the version of the rows it read.
    const bool countKept = indexed && KeptSearchCount(narrowing, total);
    if (indexed && !countKept)
        carried.Start();
    if (countKept) {
        // Counted before at this version of the table: the same rows match.
    } else if (indexed && carried.Carry(narrowing, filter, binds, total)) {
        // Counted before one row's change, and brought up to date with that row.
    } else {
        const CDBQueryResult count =
            indexed && !narrowing.ExactCount.isEmpty()
                ? db.Exec(narrowing.ExactCount, narrowing.Binds)
                : db.Exec(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, narrowedFilter), narrowedBinds);
        if (!count.Ok) {
            error = count.Error;
            return false;
        }
        total = count.Value(0, 0).toInt();
        if (indexed)
            KeepSearchCount(narrowing, total);
    }

    // The first keys kept beside the count (a count made in slices took them): read by key, where
    // the index's candidates could be many before the page is full, or many to sort.
    QStringList keys;
    const CDatabaseSearchedTable *keyed = indexed ? FindSearchedTable(table) : nullptr;
    if (keyed && total > 0 && KeptSearchKeys(narrowing, orderBy, qMin(pageSize, total), keys)) {
        result = ReadByKeys(db, columns, *keyed, keys, filter, binds, orderBy, pageSize);
        if (result.Ok && result.Rows.size() == keys.size()) {
            TakeKeyColumn(result);
            return true;
        }
    }
    if (narrowed && total > 0 && !narrowing.OrderedRows.isEmpty()) {
        // The index's matches come in list order; the words' conditions still decide, and the
        // page ends when it has its rows.
        const QString page = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY SearchCandidates.CandidateRow")
                                 .arg(columns, narrowing.OrderedRows, filter);
        result = db.Exec(db.LimitQuery(page, pageSize), narrowedBinds);
        if (!result.Ok) {
            error = result.Error;
            return false;
        }
        return true;
    }

    // Otherwise the page either sorts the index's matches or walks the list order (the table's
    // index of it) and stops when it has its rows, which the words' conditions decide. The walk
    // passes about pageSize * rows / total rows, the sort reads all total matches: the walk
    // wins where total * total >= pageSize * rows (a table with a list order of its own in the
    // index has no such figure and sorts). Without a word to look up it is the walk. No match
    // at all reads no rows.
    const bool walk = !narrowed || (narrowing.Rows > 0 && qint64(total) * total >= qint64(pageSize) * narrowing.Rows);
    const CDatabaseSearchedTable *searched = indexed ? FindSearchedTable(table) : nullptr;
    if (walk && searched && total > 0)
        return WalkedPage(db, narrowing, *searched, columns, filter, binds, orderBy, qMin(pageSize, total), result,
                          error);
    QString pageFilter = walk ? filter : narrowedFilter;
    if (indexed && total == 0)
        pageFilter = QStringLiteral(" WHERE 0 = 1 AND ") + filter.mid(7);
    const QString page = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4").arg(columns, table, pageFilter, orderBy);
    result = db.Exec(db.LimitQuery(page, pageSize), walk || total == 0 ? binds : narrowedBinds);
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    return true;
}

} // namespace

int ClampPageSize(int limit)
{
    if (limit > 1000)
        return 1000;
    if (limit < 2)
        return 1;
    return limit;
}

namespace {

// A search's words (at most MaxSearchWords of its first MaxSearchLength characters) as its
// statements take them: their own conditions (filter: " WHERE " and them, bound: binds), in
// lower case and as LIKE patterns; the index's narrowing where it serves (indexed). Empty
// without words or columns.
struct SearchWords
{
    QString Filter;
    QVariantList Binds;
    QStringList Lowered;
    QStringList Patterns;
    CSearchNarrowing Narrowing;
    bool Indexed = false;
};

SearchWords ReadSearchWords(IDatabaseConnection &db, const QString &table, const QStringList &searchColumns,
                            const QString &orderBy, const QString &search)
{
    SearchWords out;
    const QStringList words =
        search.left(MaxSearchLength).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, MaxSearchWords);
    if (searchColumns.isEmpty() || words.isEmpty())
        return out;
    QStringList groups;
    for (const QString &word : words) {
        const QString pattern = SearchLikePattern(word);
        QStringList conditions;
        for (const QString &column : searchColumns) {
            conditions.append(LikeCondition(db).arg(column));
            out.Binds.append(pattern);
        }
        groups.append(QLatin1Char('(') + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
        out.Lowered.append(word.toLower());
        out.Patterns.append(pattern);
    }
    out.Filter = QStringLiteral(" WHERE ") + groups.join(QStringLiteral(" AND "));
    out.Indexed = SearchIndexNarrowing(db, table, searchColumns, orderBy, out.Lowered, out.Narrowing);
    return out;
}

// True when the search's count is known without counting: kept, or a count kept before one
// row's change brought up to date with it at once.
bool CountKnownAlready(const CSearchNarrowing &narrowing, std::optional<CCarriedSearch> &carried,
                       const SearchWords &words)
{
    int total = 0;
    if (KeptSearchCount(narrowing, total))
        return true;
    if (!carried)
        return false;
    carried->Start();
    if (!carried->Carry(narrowing, words.Filter, words.Binds, total))
        return false;
    carried->Finish(narrowing);
    return true;
}

} // namespace

bool SearchRecords(IDatabaseConnection &db, const QString &columns, const QString &table,
                   const QStringList &searchColumns, const QString &orderBy, const QString &search, int limit,
                   CDBQueryResult &result, int &total, QString &error)
{
    total = 0;
    const int pageSize = ClampPageSize(limit);
    const SearchWords words = ReadSearchWords(db, table, searchColumns, orderBy, search);
    const CSearchNarrowing &narrowing = words.Narrowing;
    const bool indexed = words.Indexed;
    const bool narrowed = indexed && !narrowing.Condition.isEmpty();
    const QString &filter = words.Filter;
    SearchRequest request{db,       columns, table,       searchColumns, orderBy,
                          pageSize, filter,  words.Binds, words.Lowered, words.Patterns};
    CSearchNarrowing folded;
    if (!filter.isEmpty() && SearchTextNarrowing(db, table, searchColumns, orderBy, words.Patterns, folded))
        return FoldedTextPage(request, folded, result, total, error);
    if (!filter.isEmpty() && HasTrigramIndexes(db, table))
        return TrigramPage(request, result, total, error);
    CCarriedSearch carried(db, table, searchColumns, orderBy);
    if (!IndexedPage(request, narrowing, indexed, narrowed, carried, result, total, error))
        return false;
    if (indexed)
        carried.Finish(narrowing);
    return true;
}

struct CSearchCountSlices::State
{
    State(IDatabaseConnection &db, CSearchNarrowing narrowing, std::optional<CCarriedSearch> carried,
          QList<QVariantList> blocks)
        : Db(db), Narrowing(std::move(narrowing)), Carried(std::move(carried)), Blocks(std::move(blocks))
    { }

    IDatabaseConnection &Db;
    CSearchNarrowing Narrowing;
    std::optional<CCarriedSearch> Carried;
    // Each block's least lead value and the next block's (null for the last).
    QList<QVariantList> Blocks;
    qsizetype Next = 0;
    qint64 Total = 0;
    bool Kept = false;
    // The first page as its walk reads it, block by block beside the count (Page null: the page
    // does not walk the blocks), and the keys of its rows so far.
    const CDatabaseSearchedTable *Page = nullptr;
    QString Columns;
    QString OrderBy;
    QString Filter;
    QVariantList Binds;
    int PageSize = 1;
    QStringList PageKeys;
    // A count over the search rows (ScanFrom, in the order of ScanCursor: ScanAfter the last value
    // read, invalid before the first), by a condition on them (bound: ScanBinds); ScanKeys where
    // that order is the list's, so that the first page's keys are taken beside.
    QString ScanFrom;
    QString ScanCursor;
    QString ScanCondition;
    QVariantList ScanBinds;
    QVariant ScanAfter;
    bool ScanEnded = false;
    bool ScanKeys = false;
    // PostgreSQL's text table, whose key is not the list's order: its order values, by which the
    // first page's keys are kept as the least of those seen so far.
    QStringList ScanSorts;
    // Search rows of a related column's table, which hold no order values: the first page's keys
    // are kept as the first of those seen so far in the table's own order (ScanTable, its key
    // column ScanTableKey).
    QString ScanTable;
    QString ScanTableKey;
};

CSearchCountSlices::CSearchCountSlices() = default;
CSearchCountSlices::~CSearchCountSlices() = default;

bool CSearchCountSlices::Begin(IDatabaseConnection &db, const QString &columns, const QString &table,
                               const QStringList &searchColumns, const QString &orderBy, const QString &search,
                               int limit)
{
    state.reset();
    SearchWords words = ReadSearchWords(db, table, searchColumns, orderBy, search);
    if (words.Filter.isEmpty())
        return false;
    // The narrowing whose count the search would make, as SearchRecords chooses it.
    CSearchNarrowing narrowing;
    std::optional<CCarriedSearch> carried;
    if (SearchTextNarrowing(db, table, searchColumns, orderBy, words.Patterns, narrowing)) {
    } else if (HasTrigramIndexes(db, table)) {
        if (!PostgresSearchVersion(db, table, searchColumns, words.Lowered, narrowing))
            return false;
    } else if (words.Indexed) {
        narrowing = words.Narrowing;
        carried.emplace(db, table, searchColumns, orderBy);
    } else {
        return false;
    }
    if (!narrowing.CountsByBlocks || narrowing.CountKey.isEmpty() || CountKnownAlready(narrowing, carried, words))
        return false;
    const CDBQueryResult blocks =
        db.Exec(narrowing.WalkBlocks, QVariantList{narrowing.WalkPiece, std::numeric_limits<int>::max(), 0});
    if (!blocks.Ok)
        return false;
    state = std::make_unique<State>(db, narrowing, std::move(carried), blocks.Rows);
    // A page of such a search walks these same blocks in the same order until it has its rows:
    // read here a block at a time, its keys are kept with the count, and the page reads its
    // rows by them, not in one step of many blocks.
    if (WalksBlocks(narrowing, orderBy)) {
        state->Page = FindSearchedTable(table);
        state->Columns = columns;
        state->OrderBy = orderBy;
        state->Filter = words.Filter;
        state->Binds = words.Binds;
        state->PageSize = ClampPageSize(limit);
    }
    return true;
}

namespace {

// The search rows a count over them reads in one step: a few milliseconds of LIKE on their text.
constexpr int ScanChunk = 4096;

// Whether columns name every own and related column of searched, which its search rows hold.
bool NamesEveryColumn(const CDatabaseSearchedTable &searched, const QStringList &columns)
{
    QStringList named = columns;
    named.removeDuplicates();
    bool every = named.size() == searched.Columns.size() + searched.Related.size();
    for (const CDatabaseRelatedSearchColumn &relation : searched.Related)
        every = every && named.contains(relation.Expression);
    return every;
}

// For each word, that one of texts holds it (texts: the columns of search rows holding the
// searched columns folded as the words' own conditions fold them), bound: binds.
QString WordsInTexts(const QStringList &texts, const QStringList &patterns, QVariantList &binds)
{
    QStringList groups;
    for (const QString &pattern : patterns) {
        QStringList conditions;
        for (const QString &text : texts) {
            conditions.append(QStringLiteral("%1 LIKE ? ESCAPE '!'").arg(text));
            binds.append(pattern);
        }
        groups.append(QLatin1Char('(') + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    return groups.join(QStringLiteral(" AND "));
}

} // namespace

bool CSearchCountSlices::BeginOverRows(IDatabaseConnection &db, const QString &columns, const QString &table,
                                       const QStringList &searchColumns, const QString &orderBy, const QString &search,
                                       int limit)
{
    if (Begin(db, columns, table, searchColumns, orderBy, search, limit))
        return true;
    state.reset();
    const CDatabaseSearchedTable *searched = FindSearchedTable(table);
    SearchWords words = ReadSearchWords(db, table, searchColumns, orderBy, search);
    if (!searched || words.Filter.isEmpty())
        return false;
    for (const QString &word : std::as_const(words.Lowered)) {
        // LIKE ends its pattern at a NUL, the folded texts are cut there: the plain statement's.
        if (word.contains(QChar(0)))
            return false;
    }
    const bool related = !searched->Related.isEmpty() && NamesEveryColumn(*searched, searchColumns);
    CSearchNarrowing narrowing;
    std::optional<CCarriedSearch> carried;
    QString from;
    QString cursor = QStringLiteral("RowKey");
    QString condition;
    QVariantList binds;
    bool keys = false;
    if (SearchTextNarrowing(db, table, searchColumns, orderBy, words.Patterns, narrowing)) {
        // PostgreSQL, every column of a table with a text table: its folded text. A count read
        // from the piece counts is read at once.
        if (!narrowing.ExactCount.isEmpty())
            return false;
        from = narrowing.TextTable;
        condition = narrowing.Condition;
        binds = narrowing.Binds;
        keys = !narrowing.SortColumns.isEmpty();
    } else if (HasTrigramIndexes(db, table)) {
        if (!related || !PostgresSearchVersion(db, table, searchColumns, words.Lowered, narrowing)
            || !narrowing.ExactCount.isEmpty()
            || !searchindex::HasRelation(db, searchindex::RowsTableName(table).toLower(), false))
            return false;
        from = searchindex::RowsTableName(table);
        condition = WordsInTexts({QStringLiteral("Text")}, words.Patterns, binds);
        keys = true;
    } else if (words.Indexed) {
        narrowing = words.Narrowing;
        if (related) {
            // A word looked up in the index (short ones alone are counted through the pieces).
            if (narrowing.Condition.isEmpty()
                || !searchindex::HasRelation(db, searchindex::RowsTableName(table).toLower(), false))
                return false;
            from = searchindex::RowsTableName(table);
            condition = WordsInTexts({QStringLiteral("Text")}, words.Patterns, binds);
            keys = true;
        } else {
            // Own columns: the index counts long words alone, and one short word by its piece.
            QStringList own = searchColumns;
            own.removeDuplicates();
            for (const QString &column : std::as_const(own)) {
                if (!searched->Columns.contains(column))
                    return false;
            }
            if (!narrowing.ExactCount.isEmpty())
                return false;
            from = searchindex::TextTableName(table);
            cursor = QStringLiteral("RowID");
            condition = WordsInTexts(own, words.Patterns, binds);
            // Its RowIDs follow the list order where the page reads them in it.
            keys = !narrowing.OrderedRows.isEmpty() || !narrowing.OrderedText.isEmpty();
        }
        carried.emplace(db, table, searchColumns, orderBy);
    } else {
        return false;
    }
    if (narrowing.CountKey.isEmpty() || CountKnownAlready(narrowing, carried, words))
        return false;
    const CDBQueryResult few =
        db.Exec(QStringLiteral("SELECT COUNT(*) FROM (%1) AS ScanRows")
                    .arg(db.LimitQuery(QStringLiteral("SELECT 1 AS One FROM %1").arg(from), ScanChunk + 1)));
    if (!few.Ok || few.Value(0, 0).toInt() <= ScanChunk)
        return false;
    state = std::make_unique<State>(db, narrowing, std::move(carried), QList<QVariantList>());
    state->ScanFrom = from;
    state->ScanCursor = cursor;
    state->ScanCondition = condition;
    state->ScanBinds = binds;
    state->ScanKeys = keys;
    state->ScanSorts = narrowing.SortColumns;
    if (from == searchindex::RowsTableName(table)) {
        state->ScanTable = table;
        state->ScanTableKey = searched->KeyColumn;
    }
    state->OrderBy = orderBy;
    state->PageSize = ClampPageSize(limit);
    return true;
}

bool CSearchCountSlices::Step(int ms, QString &error)
{
    if (!state || Done())
        return true;
    if (!state->ScanFrom.isEmpty()) {
        if (!state->ScanEnded
            && !RunUnitsFor(
                ms, [&] { return ScanRows(error); }, [&] { return state->ScanEnded; }))
            return false;
        if (state->ScanEnded)
            Keep(state->ScanKeys);
        return true;
    }
    if (state->Next < state->Blocks.size()
        && !RunUnitsFor(
            ms, [&] { return CountBlock(error); }, [&] { return state->Next >= state->Blocks.size(); }))
        return false;
    if (state->Next >= state->Blocks.size())
        Keep(state->Page != nullptr);
    return true;
}

// The next rows in the cursor's order: their matches counted, and while the first page is
// short, their keys taken.
bool CSearchCountSlices::ScanRows(QString &error)
{
    const bool after = state->ScanAfter.isValid();
    const QString rows =
        state->Db.LimitQuery(QStringLiteral("SELECT * FROM %1%2 ORDER BY %3")
                                 .arg(state->ScanFrom,
                                      after ? QStringLiteral(" WHERE %1 > ?").arg(state->ScanCursor) : QString(),
                                      state->ScanCursor),
                             ScanChunk);
    const QVariantList rowBinds = after ? QVariantList{state->ScanAfter} : QVariantList();
    const CDBQueryResult counted =
        state->Db.Exec(QStringLiteral(
                           "SELECT COUNT(*), MAX(%1), COALESCE(SUM(CASE WHEN %2 THEN 1 ELSE 0 END), 0) FROM (%3) "
                           "AS ScanRows")
                           .arg(state->ScanCursor, state->ScanCondition, rows),
                       state->ScanBinds + rowBinds);
    if (!counted.Ok) {
        error = counted.Error;
        return false;
    }
    const qint64 matches = counted.Value(0, 2).toLongLong();
    state->Total += matches;
    const bool byTable = !state->ScanTable.isEmpty();
    if (state->ScanKeys && matches > 0 && byTable) {
        // Every match of these rows and the first kept: the first of them in the table's order.
        const CDBQueryResult found = state->Db.Exec(
            QStringLiteral("SELECT RowKey FROM (%1) AS ScanRows WHERE %2").arg(rows, state->ScanCondition),
            rowBinds + state->ScanBinds);
        if (!found.Ok) {
            error = found.Error;
            return false;
        }
        QStringList seen = state->PageKeys;
        for (const QVariantList &row : found.Rows)
            seen.append(row.value(0).toString());
        const QString listed = state->Db.DriverName() == QLatin1String("QPSQL")
                                   ? QStringLiteral("SELECT json_array_elements_text(CAST(? AS json))")
                                   : QStringLiteral("SELECT value FROM json_each(?)");
        const CDBQueryResult first =
            state->Db.Exec(state->Db.LimitQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3) ORDER BY %4")
                                                    .arg(state->ScanTableKey, state->ScanTable, listed, state->OrderBy),
                                                state->PageSize),
                           {QString::fromUtf8(
                               QJsonDocument(QJsonArray::fromStringList(seen)).toJson(QJsonDocument::Compact))});
        if (!first.Ok) {
            error = first.Error;
            return false;
        }
        state->PageKeys.clear();
        for (const QVariantList &row : first.Rows)
            state->PageKeys.append(row.value(0).toString());
    }
    const bool sorted = !state->ScanSorts.isEmpty();
    if (state->ScanKeys && matches > 0 && !byTable && (sorted || state->PageKeys.size() < state->PageSize)) {
        const QString order = sorted ? state->ScanSorts.join(QStringLiteral(", ")) : state->ScanCursor;
        const CDBQueryResult found =
            state->Db.Exec(state->Db.LimitQuery(QStringLiteral(
                                                    "SELECT RowKey FROM (%1) AS ScanRows WHERE %2 ORDER BY %3")
                                                    .arg(rows, state->ScanCondition, order),
                                                state->PageSize - int(sorted ? 0 : state->PageKeys.size())),
                           rowBinds + state->ScanBinds);
        if (!found.Ok) {
            error = found.Error;
            return false;
        }
        QStringList seen = state->PageKeys;
        for (const QVariantList &row : found.Rows)
            seen.append(row.value(0).toString());
        if (sorted && !state->PageKeys.isEmpty()) {
            // The first of those kept and these, in the list's order.
            const CDBQueryResult first = state->Db.Exec(
                state->Db.LimitQuery(QStringLiteral("SELECT RowKey FROM %1 WHERE RowKey IN (SELECT "
                                                    "json_array_elements_text(CAST(? AS json))) ORDER BY %2")
                                         .arg(state->ScanFrom, order),
                                     state->PageSize),
                {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(seen)).toJson(QJsonDocument::Compact))});
            if (!first.Ok) {
                error = first.Error;
                return false;
            }
            seen.clear();
            for (const QVariantList &row : first.Rows)
                seen.append(row.value(0).toString());
        }
        state->PageKeys = seen;
    }
    state->ScanEnded = counted.Value(0, 0).toInt() < ScanChunk;
    state->ScanAfter = counted.Value(0, 1);
    return true;
}

// The same sum as the narrowing's ExactCount: each block's search rows from WalkFrom that the
// words' conditions keep; a block (its count and its rows of the page) is a unit.
bool CSearchCountSlices::CountBlock(QString &error)
{
    const CSearchNarrowing &narrowing = state->Narrowing;
    const QVariantList &block = state->Blocks.at(state->Next);
    const QVariant to = block.value(1);
    QVariantList binds = {block.value(0), narrowing.WalkFrom};
    if (!to.isNull())
        binds.append(to);
    const QString statement =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Lead >= ? AND Lead >= ?%2 AND %3")
            .arg(narrowing.WalkMatchesTable, to.isNull() ? QString() : QStringLiteral(" AND Lead < ?"),
                 narrowing.WalkMatchesCondition);
    const CDBQueryResult count = state->Db.Exec(statement, binds + narrowing.WalkMatchesBinds);
    if (!count.Ok) {
        error = count.Error;
        return false;
    }
    const qint64 inBlock = count.Value(0, 0).toLongLong();
    state->Total += inBlock;
    if (state->Page && inBlock > 0 && state->PageKeys.size() < state->PageSize) {
        std::optional<CDBQueryResult> rows =
            ReadPageBlock(state->Db, narrowing, *state->Page, state->Columns, state->Filter, state->Binds,
                          state->OrderBy, block, state->PageSize - int(state->PageKeys.size()));
        if (rows && !rows->Ok) {
            error = rows->Error;
            return false;
        }
        if (rows)
            state->PageKeys += TakeKeyColumn(*rows);
    }
    ++state->Next;
    return true;
}

void CSearchCountSlices::Keep(bool withKeys)
{
    state->Kept = true;
    KeepSearchCount(state->Narrowing, int(state->Total));
    if (withKeys && state->Total > 0)
        KeepSearchKeys(state->Narrowing, state->OrderBy, state->PageKeys);
    if (state->Carried)
        state->Carried->Finish(state->Narrowing);
}

bool CSearchCountSlices::Done() const
{
    return !state || state->Kept;
}
