#pragma once

// Databases for tests, on each backend the server runs on: a throwaway SQLite file, or a new
// database made on a PostgreSQL server for one test and dropped after it.
//
// The table of backends and how a suite runs over it:
//
//     class MyDbTest : public ::testing::TestWithParam<testsupport::DbBackend>
//     {
//     protected:
//         void SetUp() override
//         {
//             VELLART_REQUIRE_BACKEND(GetParam()); // skips (or fails in CI) without PostgreSQL
//             db = testsupport::CTestDatabase::Create(GetParam());
//             ASSERT_TRUE(db->Ready()) << db->Error().toStdString();
//             connection = db->Connect(error);         // an open IDatabaseConnection
//         }
//         std::unique_ptr<testsupport::CTestDatabase> db;
//     };
//     INSTANTIATE_TEST_SUITE_P(Backends, MyDbTest, ::testing::ValuesIn(testsupport::AllBackends()),
//                              testsupport::BackendTestName);
//
// End-to-end tests write db->IniText() into the VellartDB.ini of the server they start; the
// PostgreSQL password stays in the environment (PasswordEnv), never in the file.
//
// Where PostgreSQL is: the environment variables VELLART_TEST_PG_HOST, VELLART_TEST_PG_PORT,
// VELLART_TEST_PG_USER, VELLART_TEST_PG_PASSWORD and VELLART_TEST_PG_DB (a database to connect
// to while making and dropping the test databases; "postgres" when unset). The user needs the
// right to create databases. scripts/with-postgres.sh starts a server of its own and sets them.
// Without VELLART_TEST_PG_HOST the PostgreSQL cases skip with a message, unless
// VELLART_TEST_PG_REQUIRED=1 (set by that script, and so in CI), which makes them fail.

#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

enum class DbBackend { Sqlite, Postgres };

// Every backend, SQLite first.
const std::vector<DbBackend> &AllBackends();
// "Sqlite" or "Postgres": for test names and messages.
std::string BackendName(DbBackend backend);
std::string BackendTestName(const ::testing::TestParamInfo<DbBackend> &info);
// The Qt driver of a backend.
QString BackendDriver(DbBackend backend);

// Empty when the backend can be used here; otherwise why not (for the skip message).
QString BackendUnavailable(DbBackend backend);
// VELLART_TEST_PG_REQUIRED is set: a missing PostgreSQL fails the test instead of skipping it.
bool PostgresRequired();

// A new, empty database of its own on one backend. It goes when the object goes: the SQLite
// folder is removed, the PostgreSQL database dropped (open connections to it are ended).
class CTestDatabase
{
public:
    static std::unique_ptr<CTestDatabase> Create(DbBackend backend);
    // The same, but with the server's whole schema already in it: a copy of a database built
    // once per backend for the test programs of a build (a file copy on SQLite, CREATE DATABASE ...
    // TEMPLATE on PostgreSQL), which is much quicker than building the schema each time.
    // Check Ready() and Error() as after Create.
    static std::unique_ptr<CTestDatabase> CreateWithSchema(DbBackend backend);
    // An empty one whose texts change case by Unicode's rules, as on a server installed with a
    // UTF-8 locale: on PostgreSQL LC_CTYPE is C.UTF-8 (the C locale of the others changes the
    // case of ASCII letters only); on SQLite the same as Create.
    static std::unique_ptr<CTestDatabase> CreateWithUnicodeCase(DbBackend backend);
    ~CTestDatabase();
    CTestDatabase(const CTestDatabase &) = delete;
    CTestDatabase &operator=(const CTestDatabase &) = delete;

    bool Ready() const { return Made; }
    // Why it could not be made.
    const QString &Error() const { return Problem; }
    DbBackend Backend() const { return Kind; }
    // The database's name: the SQLite file's path, or the PostgreSQL database's name.
    QString Name() const;

    // Settings of a connection to it, as ReadDatabaseSettings would give them for IniText
    // (without InitializeSchema).
    CDatabaseSettings Settings() const;
    // A new connection to it, opened; null with the error when it does not open.
    std::unique_ptr<IDatabaseConnection> Connect(QString &error) const;
    // The [Database] section of a VellartDB.ini that points the server here.
    QByteArray IniText(bool initializeSchema = true) const;

    // Removes every table (and index) so the database is empty again; for a fixture that
    // keeps one database across its cases.
    bool Clear(QString &error);

private:
    explicit CTestDatabase(DbBackend backend, const QString &pgTemplate = QString(),
                           const QString &pgCharacterType = QStringLiteral("C"));

    DbBackend Kind;
    bool Made = false;
    QString Problem;
    std::unique_ptr<QTemporaryDir> Folder; // SQLite
    QString DatabaseName;                  // PostgreSQL
};

// For a SetUp: a new database of its own on the backend, with the server's whole schema unless
// withSchema is false, and an open connection to it. False when the test skips (the backend
// is not here) or has failed (the database could not be made or opened): the SetUp returns.
bool OpenTestDatabase(DbBackend backend, std::unique_ptr<CTestDatabase> &database,
                      std::unique_ptr<IDatabaseConnection> &connection, bool withSchema = true);

// Writes a SQLite database with the server's whole schema to file (made once for the test
// programs of a build, then copied); false with the error when that fails.
bool CopySchemaDatabase(const QString &file, QString &error);

// The rows of a query, the values of a row joined by "|", the rows by ";"; NULL shows as
// "NULL", and PostgreSQL's true/false as SQLite's 1/0. A failed query gives its error text
// after "error: ".
QString QueryRows(IDatabaseConnection &db, const QString &sql, const QVariantList &values = {});

// Writes rows a few hundred to a statement: head is the statement up to VALUES, row one row's
// marks such as "(?, ?, '')", values the bound values of every row in order, width of them to a
// row. Seeding row by row is slow on PostgreSQL, whose search triggers run once per statement.
// False with the database's error when a statement fails.
bool InsertRows(IDatabaseConnection &db, const QString &head, const QString &row, int width, const QVariantList &values,
                QString &error);

// What the database's error says of a statement on a table that is not there: SQLite's
// "no such table: X", PostgreSQL's "relation "x" does not exist" (bare names fold to lower case).
QString MissingTableText(DbBackend backend, const QString &table);

inline void PrintTo(DbBackend backend, std::ostream *out)
{
    *out << BackendName(backend);
}

} // namespace testsupport

// At the start of a test or of SetUp: the test skips with a message when the backend is not
// there, or fails when it is required.
#define VELLART_REQUIRE_BACKEND(backend)                                                                               \
    do {                                                                                                               \
        const QString vellartWhyNot = ::testsupport::BackendUnavailable(backend);                                      \
        if (!vellartWhyNot.isEmpty()) {                                                                                \
            if ((backend) == ::testsupport::DbBackend::Postgres && ::testsupport::PostgresRequired())                  \
                FAIL() << vellartWhyNot.toStdString() << " (VELLART_TEST_PG_REQUIRED is set)";                         \
            GTEST_SKIP() << vellartWhyNot.toStdString();                                                               \
        }                                                                                                              \
    } while (false)
