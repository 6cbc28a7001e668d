#pragma once

#include <QString>
#include <QStringList>

class IDatabaseConnection;
struct CDatabaseRelatedSearchColumn;
struct CDatabaseSearchedTable;

// What the parts of a search index share: the names of the tables it is made of, and what a
// searched table's description says about how it is indexed. The index is described in
// server/db/searchindex.h.
namespace searchindex {

bool IsPostgres(const IDatabaseConnection &connection);

// SQLite: the FTS5 table; both: the stem of the per-column trigger and index names.
QString IndexName(const QString &table);
// The text rows the index is made from (SQLite), or the folded text of each row (PostgreSQL).
QString TextTableName(const QString &table);
// Whether the text rows still follow the list order, and the version of the rows.
QString OrderTableName(const QString &table);
// SQLite: the keys of the rows whose text a write holding the word index back has changed.
QString HeldTableName(const QString &table);
// While the search deletes are held (DeleteWithSearchDeletesHeld): the keys of the rows deleted
// whose indexed text is still there, and, for all tables, the pieces of the rows deleted that
// their counts ("Counts": the table of them) still hold: SQLite each row's as a JSON array
// (Pieces); PostgreSQL (only tables with a text table note keys) the text each row was counted
// with (Pieces: its pieces are those of the text, as PostgresGramCounts makes them), one row
// each (QueueID).
QString GoneTableName(const QString &table);
// SQLite, while the search inserts are held (InsertWithSearchInsertsHeld): the keys of the rows
// inserted whose pieces, blocks and search rows are not yet counted.
QString AddedTableName(const QString &table);
extern const QString PiecesGoneTable;
// PostgreSQL: the related rows deleted while held whose value the rows naming them are still
// counted with (Counts: RelatedGoneKey of the counts and the related column; RowKey, Value: the
// related row's key and value); ApplySearchDeletes moves the rows still naming them.
extern const QString RelatedGoneTable;
QString RelatedGoneKey(const CDatabaseSearchedTable &searched, qsizetype related);
// PostgreSQL: the statements that make those queues where they are missing.
QString PostgresGoneTableSql(const QString &table);
QString PostgresPiecesGoneTableSql();
QString PostgresRelatedGoneTableSql();
// PostgreSQL: the statement that queues the text of each of rows (RowKey, SearchText) for grams.
QString PostgresQueuePiecesSql(const QString &grams, const QString &rows);
// PostgreSQL: the setting of the session that holds the deletes, and the condition the trigger
// functions read it by.
extern const QString PostgresHoldSearchDeletesSetting;
extern const QString PostgresSearchDeletesHeld;

// Words of one or two characters have no trigram, so the index cannot count them. For each
// such piece of text, "<table>_SearchGrams" keeps how many rows hold it in one of their
// searched columns (as the text table folds them), kept by triggers on the text table, so the
// count of such a word is read, not counted.
QString GramsTableName(const QString &table);

// Beside First, such a table splits its list into blocks by the lead term: "<table>_SearchBlocks"
// holds each block's least lead value (FromLead; a row before the first is in block ''), and
// "<table>_SearchBlockGrams" which blocks hold a row with each piece, so that a walk for a
// short word reads only those blocks, in list order. The rebuild makes a block of about
// BlockRows rows; later rows join the block their lead value falls in, and a piece stays named
// in a block after its last row there goes (a block read for nothing, not a match missed).
QString BlocksTableName(const QString &table);
QString BlockGramsTableName(const QString &table);

constexpr int BlockRows = 1024;

// Such a table also keeps, in "<table>_SearchRows", each row that has a lead value: its key
// (RowKey), lead value (Lead), its own and related columns folded into one text (Text, joined by
// blanks: a word holds none, so it is found there exactly where it is found in one of them)
// and that text's search mask (Mask, made by the database's function), indexed by lead value and
// mask. A search of several short words counts and walks its matches there, by the mask first,
// without reading the rows or looking up their related rows. Kept by the same triggers as the
// piece counts.
QString RowsTableName(const QString &table);
// SQLite: beside the search rows, "<table>_SearchMasks" holds how many of them have each mask
// (Mask, Rows), kept by triggers on the search rows. A search of words of one character that
// the mask decides counts its matches there: tens of thousands of masks, not a row for every
// row of the table (two and a half million lots at a million parts).
QString MasksTableName(const QString &table);

// Whether a table's piece counts take in its related columns too (a lot is found by its part's
// name): each related table is a searched one, and no two relations name the same table.
bool CountsRelatedPieces(const CDatabaseSearchedTable &searched);

// The first term of a table's list order (its ListOrder), when it is an expression of the
// row's own columns; empty otherwise. A table that counts its related columns' pieces keeps,
// beside each piece's count, a value no greater than that term's value in any row holding the
// piece (First; NULL: not known), so that a walk of the list for a word of one or two
// characters starts where its first match can be, not at the first row. A row going away
// leaves it as it was: still no greater than any row's that holds the piece.
QString LeadTerm(const CDatabaseSearchedTable &searched);

// The columns, each put into format (%1), joined by ", ".
QString Joined(const QStringList &columns, const QString &format);

// PostgreSQL: the settings every search trigger's function runs with. The planner guesses a
// transition table's rows far too many, so a trigger's statements looked costly enough to be
// compiled to machine code, which took many times as long as running them.
extern const QString PostgresTriggerOptions;

// The order values of a searched table ("LOWER(Name), Name, PartID"): one expression each.
QStringList OrderExpressions(const CDatabaseSearchedTable &searched);
// The columns a row's indexed text and order values are made of: the key, the searched columns
// and those the order values name. A change of any other column leaves the index as it was.
QStringList IndexedColumns(const CDatabaseSearchedTable &searched);
// "old.A <differs> new.A OR ..." over the indexed columns, for a trigger's condition.
QString IndexedColumnsChanged(const CDatabaseSearchedTable &searched, const QString &differs);
// The text table's columns for them: Sort1, Sort2, ...
QStringList SortColumns(const CDatabaseSearchedTable &searched);
// The order values named as those columns: "LOWER(Name) AS Sort1", ...
QStringList SortValues(const CDatabaseSearchedTable &searched);

// PostgreSQL: the function of the trigger that keeps the text table or version on event.
QString KeepFunctionName(const CDatabaseSearchedTable &searched, const QString &event);

// Whether a PostgreSQL table keeps piece counts: one with a text table, or one counting its
// related columns' pieces.
bool PostgresCountsPieces(const CDatabaseSearchedTable &searched);
// Whether a PostgreSQL table keeps the blocks of its list (and its pieces' First).
bool PostgresKeepsBlocks(const CDatabaseSearchedTable &searched);

// The related column the search names column, or null.
const CDatabaseRelatedSearchColumn *FindRelated(const CDatabaseSearchedTable &searched, const QString &column);

// Whether the database has the relation of that name (PostgreSQL: lower case; SQLite: a table,
// or an index where index is true, of one name), looked up once per database, not at every
// search: only the schema build makes the indexes, and it forgets
// what was looked up. A stale answer would cost time, not rows: every statement gives the same
// page. Looked up, not tried: a failed statement would end the caller's transaction.
bool HasRelation(IDatabaseConnection &db, const QString &name, bool index);
// Forgets what HasRelation found on this database (its indexes are made or dropped).
void ForgetRelations(const IDatabaseConnection &connection);

} // namespace searchindex
