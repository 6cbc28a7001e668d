#pragma once

// Throwaway databases (SQLite and PostgreSQL) for the schema and settings tests, and a connection wrapper
// that fails chosen statements or hides transaction support.

#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "support/failingconnection.h"
#include "support/pgtestdb.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace schematest {

// Texts compared as std::string, so a failure prints them readably.
inline std::string Str(const QString &text)
{
    return text.toStdString();
}

inline std::string Str(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Passes everything to the real connection, except the failures a test injects; they read
// "injected failure".
class CInjectingConnection : public testsupport::FailingConnection
{
public:
    explicit CInjectingConnection(IDatabaseConnection &inner) : FailingConnection(inner)
    {
        failError = QStringLiteral("injected failure");
    }
};

// An open connection to a new, empty database of its own on one backend.
class TempDatabase
{
public:
    explicit TempDatabase(testsupport::DbBackend backend = testsupport::DbBackend::Sqlite)
        : Backend(backend), Database(testsupport::CTestDatabase::Create(backend))
    {
        QString error;
        if (Database->Ready())
            Connection = Database->Connect(error);
        else
            error = Database->Error();
        Opened = Connection != nullptr;
        EXPECT_TRUE(Opened) << error.toStdString();
        if (!Opened) // a closed connection keeps the tests from crashing
            Connection = CreateDatabaseConnection(Database->Settings());
    }

    IDatabaseConnection &Db() { return *Connection; }
    bool IsPostgres() const { return Backend == testsupport::DbBackend::Postgres; }
    // The text that fits this backend.
    QString Pick(const QString &sqlite, const QString &postgres) const { return IsPostgres() ? postgres : sqlite; }

    // Runs each statement; a failure fails the test with the statement.
    void Run(const QStringList &statements)
    {
        for (const QString &sql : statements) {
            const CDBQueryResult result = Connection->Exec(sql, {});
            EXPECT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
        }
    }

    // The rows of a query, each row's values joined by "|", rows joined by ";".
    QString Rows(const QString &sql)
    {
        const QString rows = testsupport::QueryRows(*Connection, sql);
        EXPECT_FALSE(rows.startsWith(QLatin1String("error: "))) << sql.toStdString() << ": " << rows.toStdString();
        return rows;
    }

    // The column that orders rows as they were inserted (into tables that had no deletes).
    QString InsertionOrder() const { return Pick(QStringLiteral("rowid"), QStringLiteral("ctid")); }

    // The user tables in the order they were made, in lower case.
    QStringList TablesInOrder()
    {
        return Rows(Pick(QStringLiteral("SELECT LOWER(name) FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
                         QStringLiteral("SELECT relname FROM pg_class WHERE relkind = 'r' AND relnamespace = "
                                        "current_schema()::regnamespace ORDER BY oid")))
            .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }

    // The columns of a table in order, each "name type" in lower case, then " null" when it
    // may hold NULL and " key" for the primary key; joined by ", ".
    QString ColumnsOf(const QString &table)
    {
        const QString sql =
            Pick(QStringLiteral(
                     "SELECT LOWER(name) || ' ' || LOWER(type) || CASE WHEN \"notnull\" = 0 THEN ' null' ELSE '' "
                     "END || CASE WHEN pk = 1 THEN ' key' ELSE '' END FROM pragma_table_info('%1') ORDER BY cid"),
                 QStringLiteral(
                     "SELECT a.attname || ' ' || format_type(a.atttypid, NULL) || CASE WHEN a.attnotnull THEN '' "
                     "ELSE ' null' END || CASE WHEN EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid "
                     "AND i.indisprimary AND a.attnum = ANY (i.indkey)) THEN ' key' ELSE '' END FROM pg_attribute a "
                     "WHERE a.attrelid = LOWER('%1')::regclass AND a.attnum > 0 AND NOT a.attisdropped "
                     "ORDER BY a.attnum"));
        return Rows(sql.arg(table)).split(QLatin1Char(';')).join(QStringLiteral(", "));
    }

    // The unique indexes made by the schema code (not those of primary keys), in lower case:
    // "index on table (columns)".
    QString UniqueIndexes()
    {
        return Rows(
            Pick(QStringLiteral("SELECT LOWER(name) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                "ORDER BY name"),
                 QStringLiteral("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                "WHERE i.indisunique AND NOT i.indisprimary AND c.relnamespace = "
                                "current_schema()::regnamespace ORDER BY c.relname")));
    }

    testsupport::DbBackend Backend;
    std::unique_ptr<testsupport::CTestDatabase> Database;
    std::unique_ptr<IDatabaseConnection> Connection;
    bool Opened = false;
};

} // namespace schematest
