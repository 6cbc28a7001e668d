#pragma once

#include <QString>

class CDatabaseTableTemplate;
struct CDatabaseTableColumn;

// Every statement text of the schema build and its data moves, for one SQL dialect. The
// steps ask the dialect of their connection's driver for a text and run it; they never
// write SQL themselves, so a second dialect only adds a class here.
//
// Table and column names passed in are fixed names of the schema code, never input.
class CSchemaDialect
{
public:
    virtual ~CSchemaDialect();

    // Table definitions
    virtual QString ColumnDefinition(const CDatabaseTableColumn &column) const = 0;
    // multiLine puts CR LF where the one-line form has a blank between the parts.
    virtual QString CreateTable(const CDatabaseTableTemplate &table, bool multiLine) const = 0;
    // Empty when the table has no unique key.
    virtual QString CreateUniqueIndex(const CDatabaseTableTemplate &table) const = 0;
    // Succeeds exactly when the table has the column.
    virtual QString ColumnProbe(const QString &table, const QString &column) const = 0;
    virtual QString AddColumn(const QString &table, const CDatabaseTableColumn &column) const = 0;
    virtual QString RenameColumn(const QString &table, const QString &oldName, const QString &newName) const = 0;
    virtual QString RenameTable(const QString &oldName, const QString &newName) const = 0;
    // Drops the unique index that a table had under its old name, when it had one.
    virtual QString DropUniqueIndex(const QString &table) const = 0;
    virtual QString DropTable(const QString &table) const = 0;

    // Version table; bound values in the order the comment gives.
    virtual QString ReadTableVersion(const QString &versionTable) const = 0; // table name
    // table name, version, description, date applied
    virtual QString InsertVersionRow(const QString &versionTable) const = 0;
    virtual QString RenameVersionRows(const QString &versionTable) const = 0; // new name, old name
    virtual QString DeleteVersionRows(const QString &versionTable) const = 0; // table name

    // Owner and permission-area words; the word to look for is bound.
    virtual QString CountRowsWithWord(const QString &table, const QString &column) const = 0;
    // new word, old word; rows whose group already has newWord keep their old word when
    // keepGroupsWithNewWord is set (permission rows, one per group and area).
    virtual QString ReplaceWord(const QString &table, const QString &column, bool keepGroupsWithNewWord,
                                const QString &newWord) const = 0;
    virtual QString DeleteRowsWithWord(const QString &table, const QString &column) const = 0;

    // Legacy attributes: the owner word is the last bound value of each.
    virtual QString CountLegacyAttributesOfKind() const = 0;                   // owner word
    virtual QString GroupsFromCategories(const QString &groupTable) const = 0; // date, owner word
    virtual QString MoveLegacyAttributes(const QString &targetTable, const QString &ownerColumn,
                                         const QString &groupTable) const = 0; // date, owner word
    virtual QString DeleteMovedLegacyAttributes(const QString &targetTable,
                                                const QString &ownerColumn) const = 0; // owner word
    virtual QString CountLegacyAttributes() const = 0;

    // Manufacturers named as the supplier of purchase orders become suppliers.
    virtual QString SuppliersFromOrderedManufacturers() const = 0;
};

// The dialect of a Qt driver name: PostgreSQL's for "QPSQL", else SQLite's.
const CSchemaDialect &SchemaDialectFor(const QString &driverName);
// The dialect of the bracket-quoted SQL that SQLite runs.
const CSchemaDialect &SqliteSchemaDialect();
// PostgreSQL's: names unquoted, so that they fold to lower case as in every other statement
// of the data layer, which writes them bare; its own column types.
const CSchemaDialect &PostgresSchemaDialect();
