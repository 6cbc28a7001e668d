#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

class IDatabaseConnection;
struct CDatabaseSearchedTable;

// Word search through an index, for the tables of SearchedTables().
//
// SQLite: a table "<table>_SearchText" holds each row's key and the LOWER() of its searched
// columns, and an FTS5 table "<table>_Search" with the trigram tokenizer indexes that text
// (case-sensitively: the text is already folded as the search's own predicate folds it).
// The text rows' RowIDs follow the table's list order, with gaps that new rows are placed
// in, so the index finds its matches in list order; "<table>_SearchOrder" says whether they
// still do (a row that found no room between its neighbours ends that until the index is
// made again, at the next schema build). Triggers on the searched table keep all of it in
// step, so no write path can leave it behind.
// PostgreSQL: one pg_trgm GIN index on LOWER() of each searched column, which the search's own
// statement uses as it stands; for a table with a list order also "<table>_SearchText", each
// row's key, its searched columns folded into one text with a trigram index of its own, and its
// order values, and "<table>_SearchOrder" with the version of the rows, all kept by triggers.
// Both: "<table>_SearchGrams" keeps, for each piece of one or two characters of the folded
// text, how many rows hold it, so a word that short (no trigram) has its total read, not
// counted. SQLite keeps it for every searched table, PostgreSQL for those with a text table
// and for those that count their related columns' pieces; those (on both) also keep where in
// their list order each piece can first be and which blocks of the list hold it, and SQLite
// how many of their search rows have each mask, so that words of one character each are
// counted without reading every row.
//
// Either way the index only narrows the rows a search looks at; the search's LIKE predicate
// still decides which rows match.
//
// Its parts live in server/db/search/: the names of its tables (searchtables), the word index
// (wordindex), the counts and blocks of short pieces (shortpieces), making and dropping it
// (indexbuild), the narrowing of a search of own columns (searchnarrowing) and through related
// columns (relatedsearch), the counts kept between pages (keptcounts) and those carried over a
// write of one row (carriedsearch).

// The searched table of that name, or null.
const CDatabaseSearchedTable *FindSearchedTable(const QString &table);

// Counted pieces of a table's naming columns: a part's key, name and number, which a pick list
// by name matches without the description the search reads too. "<table>_NameGrams" holds, for
// each piece of one or two characters, how many rows hold it in LOWER() of one of those
// columns, among the rows whose columns are ASCII alone (without a NUL), where LOWER() folds as
// QString::toCaseFolded does; "<table>_NameOthers" holds the key of every other row. A short
// word is then counted from the one, and matched among the few rows of the other, instead of in
// every row. Triggers on the table itself keep both; the schema build makes them (before the
// search indexes: they need no pg_trgm) and DropSearchIndexes takes them away with the rest.
struct CDatabaseNamedColumns
{
    QString Table;
    QString KeyColumn;
    QStringList Columns;
};
const QList<CDatabaseNamedColumns> &NamePieceTables();
QString NameGramsTableName(const QString &table);
QString NameOthersTableName(const QString &table);
// Whether the database keeps the counts of table's naming columns (looked up once per database).
bool HasNamePieceCounts(IDatabaseConnection &db, const QString &table);
// Makes them where they are missing or their triggers are not those of now, filled from the
// rows; notes gets a line for each made over rows.
bool BuildNamePieceCounts(IDatabaseConnection &connection, QString &error, QStringList *notes);
// The statements that take them away (what was looked up of them is forgotten).
QStringList DropNamePieceCounts(IDatabaseConnection &connection);

// The schema step of every searched table: makes its index and fills it from the rows there
// are. A table done before is left alone. notes gets one line per index made, with its row
// count. On PostgreSQL without pg_trgm (and without the right to create it) no index is
// made, notes says so once, and the searches read the tables.
bool BuildSearchIndexes(IDatabaseConnection &connection, QString &error, QStringList *notes);

// Takes away every searched table's index, text, order, piece counts and blocks with the
// triggers that keep them, in one transaction, so that rows written next pass no search
// trigger and BuildSearchIndexes then makes it all from them, in one pass per table (a bulk
// load: the triggers' work per row costs many times that).
bool DropSearchIndexes(IDatabaseConnection &connection, QString &error);

// Runs write, an update of rows of table in the caller's transaction, with table's word index
// held back (SQLite): a row whose key and list-order columns the write keeps has its indexed
// text written again after the write, with every other such row, in a few statements instead
// of a few for each row (others are written as every write writes them). For a write of many
// rows in one statement (a job's step setting the status of its assemblies). False with
// error where write or the text's writing failed; the caller's transaction then writes nothing.
bool WriteWithWordIndexHeld(IDatabaseConnection &connection, const QString &table, const std::function<bool()> &write,
                            QString &error);

// Runs insert, an insert of rows of table in the caller's transaction (one statement for many
// rows), with the piece counts, blocks and search rows of the rows it adds held back (SQLite, a
// table that counts its related columns' pieces: the lots): each new row's key is queued, and
// after the insert the pieces of all of them are counted in a few statements, each piece once
// with the number of rows that hold it. Row by row, every lot wrote each of its hundred or so
// pieces and its blocks by itself. The word index is kept row by row as always. For inserts
// alone: a row changed or deleted while held would move counts it was never given. False with
// error where insert or the counting failed; the caller's transaction then writes nothing.
bool InsertWithSearchInsertsHeld(IDatabaseConnection &connection, const QString &table,
                                 const std::function<bool()> &insert, QString &error);

// Runs deletes, deletes of rows in one transaction or each in one of its own (the keys of a
// delete of several records), with the search index's work of the rows they delete queued: each
// deleted row's key is noted beside its indexed text, and the pieces its counts hold beside them
// (PostgreSQL: the text they were counted from, and a deleted related row's value, which the
// rows naming it stay counted with), in the transaction that deletes the row, and after the last
// one all of it leaves the index in a few statements of one transaction (ApplySearchDeletes; a
// caller's transaction holds both when it holds the deletes). Row by row,
// every commit wrote out again the pages of the word index and of the counts that the row had
// changed, the same ones for most rows. Other writes in between (updates, inserts) keep the
// index as they always do. Held by a flag of the connection (SQLite: its function; PostgreSQL:
// a setting of its session), let go after deletes whatever they did. False with error when the
// queue could not be applied: the deletes are done and stay done, and the queue is applied at
// the next start or delete.
bool DeleteWithSearchDeletesHeld(IDatabaseConnection &connection, const std::function<void()> &deletes, QString &error);

// Takes the rows queued by DeleteWithSearchDeletesHeld out of the index, in one transaction;
// also what a server stopped in the middle of such a delete left. Until then the index still
// holds those rows, which no search may read: the schema build applies it at the start, before
// any request. True with nothing queued (or no index).
bool ApplySearchDeletes(IDatabaseConnection &connection, QString &error);

// The LIKE pattern (ESCAPE '!') that finds word, in lower case, anywhere in a text, with the
// word's % _ ! taken literally.
QString SearchLikePattern(const QString &word);

// The FTS5 query that finds the rows holding every word of at least three characters, each
// as it is; empty when no word is that long (a shorter word has no trigram to look up).
QString TrigramQuery(const QStringList &words);

// How an index narrows one search of a searched table.
struct CSearchNarrowing
{
    // A condition on the table's key column (and the key columns of related rows) that keeps
    // every row the words can match, and its bound values. Empty when no word is long enough
    // to be looked up: then every row is a candidate.
    QString Condition;
    QVariantList Binds;
    // The statement that counts the matching rows through the index alone (bound: Binds), when
    // the index answers for every word exactly: it holds the LOWER() text of exactly the
    // searched columns, matched as it is, so a word of three or more characters is found in
    // it exactly where LOWER(column) LIKE '%word%' finds it. Empty when a word is shorter or
    // the columns are fewer: then the rows the condition keeps are counted with the words'
    // own conditions. SQLite: also one word of one or two characters in all the searched
    // columns, whose count is kept per piece of text (then Condition stays empty).
    QString ExactCount;
    // PostgreSQL (SearchTextNarrowing, PostgresSearchVersion): ExactCount's bound values, for
    // words counted by their pieces: read there or counted in the blocks that hold one of them.
    QVariantList ExactCountBinds;
    // When the search lists its rows in the table's declared order and the index still keeps
    // that order: the table joined to the rows Condition keeps (bound: Binds), for a FROM
    // clause; ordered by SearchCandidates.CandidateRow its rows come in list order, so a page
    // reads only as many of them as it takes to fill it. Empty otherwise.
    QString OrderedRows;
    // SQLite, no word long enough to be looked up, in the table's own columns listed in its
    // declared order while the index keeps it: the text table, whose RowIDs follow the list order
    // and whose columns hold the searched columns folded as the words' own conditions fold them,
    // and the words' conditions on those columns (bound: OrderedTextBinds), which hold exactly
    // where the words' own conditions do. A walk of its narrow rows in RowID order finds a page's
    // keys without reading the table's rows through the order's index. Empty otherwise.
    QString OrderedText;
    QString OrderedTextCondition;
    QVariantList OrderedTextBinds;
    // PostgreSQL (SearchTextNarrowing): the text table whose rows Condition keeps, one per
    // matching row (RowKey: the row's key), with the row's order values in SortColumns: sorted
    // by them, its rows come in list order.
    QString TextTable;
    QStringList SortColumns;
    // The search's key among kept counts (empty: the count is not kept), and the version of
    // the index it reads (it changes with every change of the table's rows, and of the related
    // tables' rows where the search names a related column).
    QString CountKey;
    qint64 Version = 0;
    // SQLite, a table without a list order: about how many rows it has (0: not known).
    qint64 Rows = 0;
    // One word of one or two characters (both databases): the first term of the table's list
    // order and a value no greater than it in any matching row, so that a walk of the list in
    // that order starts there (WalkLead >= WalkFrom). Empty: the walk starts at the first row.
    QString WalkLead;
    QVariant WalkFrom;
    // And the statement that lists the blocks of the list that hold WalkPiece (every match
    // holds it), in list order: each block's least value of WalkLead and the next block's (null
    // for the last); bound: WalkPiece, how many blocks and from which. Empty: one walk from
    // WalkFrom.
    QString WalkBlocks;
    QString WalkPiece;
    // Several words, or a word of three or more characters, counted by their pieces (both
    // databases): the table of the rows' search rows (RowKey: the row's key, Lead: its WalkLead
    // value) and a condition on them (bound: WalkMatchesBinds) that holds exactly where the words'
    // own conditions do. ExactCount counts them in the blocks that hold WalkPiece, from WalkFrom,
    // and a walk reads only the rows of a block whose search rows it keeps. Empty otherwise.
    QString WalkMatchesTable;
    QString WalkMatchesCondition;
    QVariantList WalkMatchesBinds;
    // ExactCount adds up the counts of those blocks, one by one (CSearchCountSlices makes the
    // same sum a few blocks at a time).
    bool CountsByBlocks = false;
};

// The count kept for this search at the index's present version; false when there is none.
bool KeptSearchCount(const CSearchNarrowing &narrowing, int &total);
// Keeps the exact count of this search for the index's present version.
void KeepSearchCount(const CSearchNarrowing &narrowing, int total);
// SQLite: the keys of the first count matches of this search listed in orderBy, kept beside
// its count for the index's present version (fewer where fewer match); false when they are not
// kept. A page that walks the list to find its matches keeps them, so the next page of the
// same search at the same version reads its rows by key.
bool KeptSearchKeys(const CSearchNarrowing &narrowing, const QString &orderBy, int count, QStringList &keys);
// Keeps them, beside a count kept for the same version (else nothing is kept).
void KeepSearchKeys(const CSearchNarrowing &narrowing, const QString &orderBy, const QStringList &keys);

// PostgreSQL: whether table has its trigram indexes, one on every searched column (the
// extension may have been missing).
bool HasTrigramIndexes(IDatabaseConnection &db, const QString &table);

// The narrowing of a search for words (already lower case) in columns of table, listed in
// orderBy (the table's declared order, or OrderedRows stays empty); false when
// the search cannot go through the index: no index on this database (or on a related table
// named), columns beyond the indexed and related ones, or a word with a NUL character. With no
// word long enough it is true with an empty Condition: the search is not narrowed, but its
// count is kept by CountKey and Version. On PostgreSQL always false: the indexes serve the
// search's statement as it is (see RelatedColumnsNarrowing for its related columns).
bool SearchIndexNarrowing(IDatabaseConnection &db, const QString &table, const QStringList &columns,
                          const QString &orderBy, const QStringList &words, CSearchNarrowing &out);

// PostgreSQL: the narrowing of a search of all of a table's searched columns listed in its
// declared order, through its text table, for the words' LIKE patterns (escaped with '!'): each
// row's searched columns are folded into one text there, which a pattern matches exactly where
// the word's conditions on the columns do, so Condition holds exactly where they do (the page
// counts its matches with COUNT(*) OVER ()). False when the
// table has no text table on this database, or for other columns or another order.
bool SearchTextNarrowing(IDatabaseConnection &db, const QString &table, const QStringList &columns,
                         const QString &orderBy, const QStringList &patterns, CSearchNarrowing &out);

// PostgreSQL: the version of table's rows (with those of the related tables that columns
// name) for its kept counts and keys, under a CountKey for the columns and words (lower case);
// CountKey stays empty when this transaction wrote one of them. Rows: the planner's figure of
// the table's rows. False without the order tables that hold the versions.
bool PostgresSearchVersion(IDatabaseConnection &db, const QString &table, const QStringList &columns,
                           const QStringList &words, CSearchNarrowing &out);

// PostgreSQL: a related column of table is searched through a correlated subquery, which no
// index serves. For a search of table in columns naming a related column, one condition per
// word of three or more characters (words: lower case; patterns: their bound values for
// likeFormat, "LOWER(%1) LIKE ?" with %1 the column) on table's key that holds exactly where
// the word's own conditions do: the keys of the rows whose own columns match, with those whose
// related row's column matches, which the planner finds through both tables' own indexes.
// False when no related column is named or no word is that long.
bool RelatedColumnsNarrowing(const QString &table, const QStringList &columns, const QStringList &words,
                             const QStringList &patterns, const QString &likeFormat, QString &condition,
                             QVariantList &binds);
