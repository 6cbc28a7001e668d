#pragma once

#include <QString>
#include <QStringList>

class IDatabaseConnection;
struct CDatabaseSearchedTable;

// The counts of the pieces of one and two characters of the searched texts, the blocks of the
// list that hold each piece and the search rows beside them: what lets a word too short for a
// trigram be counted and walked without reading every row.
namespace searchindex {

// The SQL function of every SQLite connection of CreateDatabaseConnection that gives the
// distinct pieces of one and two characters of its texts (each up to its first NUL, as length()
// and substr() read it; a NULL has none) as a JSON array of strings, for json_each(): the
// triggers read a row's pieces from it in one pass.
extern const QString SqlitePiecesFunction;
// The same connections' function of a side (1 or -1) and of a row's texts before and after a
// change (two halves of the same size) that gives the pieces the change gained (1) or lost
// (-1), in the same form.
extern const QString SqliteMovedPiecesFunction;
// And the flag by which a connection queues the piece counts and search rows of the rows it
// inserts (see InsertWithSearchInsertsHeld): VL_HoldSearchInserts(1 or 0) sets it,
// VL_SearchInsertsHeld() reads it. Direct calls only: a trigger or view can read it but not be
// made to set it.
extern const QString SqliteSearchInsertsHeldFunction;
extern const QString SqliteHoldSearchInsertsFunction;

// SQLite: the text table's triggers that keep its piece counts.
QStringList SqliteGramStatements(const CDatabaseSearchedTable &searched);
// SQLite, a table that counts its related columns' pieces: the counts, blocks and search rows
// with the triggers that keep them (filled by FillRelatedGrams).
QStringList SqliteRelatedGramStatements(const CDatabaseSearchedTable &searched);
// The names of the triggers that keep such a table's piece counts.
QStringList RelatedGramTriggers(const CDatabaseSearchedTable &searched);
// SQLite, such a table with search rows: the count of its search rows by mask, filled from them,
// with the triggers on them that keep it (MasksTableName).
QStringList SqliteMaskCountStatements(const CDatabaseSearchedTable &searched);
// Makes that count where it is missing (an index made before it was kept); true with nothing to
// do elsewhere.
bool KeepMaskCounts(IDatabaseConnection &connection, const CDatabaseSearchedTable &searched, QString &error);
// SQLite, such a table while deletes are held: the statements that move the counts of its rows
// naming a related row deleted (whose key waits in the related table's GoneTableName) from the
// related value they were counted with (still in the related table's text table) to the one
// they have now, as the related table's delete trigger does for one row.
QStringList SqliteRelatedGoneStatements(const CDatabaseSearchedTable &searched);
// SQLite: fills such a table's piece counts (without countsToo: only its blocks) from its rows.
bool FillRelatedGrams(IDatabaseConnection &connection, const CDatabaseSearchedTable &searched, QString &error,
                      bool countsToo = true);
// PostgreSQL: each piece of the SearchText of rows, with the number of rows that hold it.
QString PostgresGramCounts(const QString &rows);
// PostgreSQL: the statement that changes the piece counts in grams when rows oldRows become
// newRows (each a select of RowKey and SearchText): only the pieces whose count changes are
// written, so a write that keeps most of a row's text touches few of them.
QString PostgresGramCountChange(const QString &grams, const QString &oldRows, const QString &newRows);
// PostgreSQL, a table without a list order that counts its related columns' pieces: the
// counts, blocks and search rows with the statement triggers that keep them.
QStringList PostgresRelatedGramStatements(const CDatabaseSearchedTable &searched);
// PostgreSQL, such a table: the statements that move its rows naming a row of its related
// column i deleted while held (RelatedGoneTable) from the value queued with it, which they are
// still counted with, to none, and take those keys off the queue.
QStringList PostgresSettleRelatedGone(const CDatabaseSearchedTable &searched, qsizetype i);
// Makes the blocks of a table that has outgrown them again from its rows.
bool RenewBlocks(IDatabaseConnection &connection, const CDatabaseSearchedTable &searched, QString &error);

} // namespace searchindex
