#pragma once

#include <QStringList>

struct CDatabaseSearchedTable;

// The word index of a searched table: SQLite's FTS5 table over text rows kept in list order,
// PostgreSQL's text table and the version of the rows.
namespace searchindex {

// SQLite: the statements that make the index with its piece counts and fill it.
QStringList SqliteIndexStatements(const CDatabaseSearchedTable &searched);
// SQLite: the statements that drop an index made before.
QStringList SqliteDropStatements(const CDatabaseSearchedTable &searched);
// PostgreSQL, a table with a list order: its text table, order table and piece counts.
QStringList PostgresTextStatements(const CDatabaseSearchedTable &searched);
// PostgreSQL, a table without a list order: the version of its rows.
QStringList PostgresVersionStatements(const CDatabaseSearchedTable &searched);

} // namespace searchindex
