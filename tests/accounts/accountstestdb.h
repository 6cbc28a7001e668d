#pragma once

#include "server/db/databaseconnection.h"
#include "server/db/tabletemplate.h"
#include "support/failingconnection.h"
#include "support/pgtestdb.h"

#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace accountstest {

// Creates the tables with their unique indexes from their definitions.
bool createTables(IDatabaseConnection &connection, const QList<CDatabaseTableTemplate> &tables, QString &error);
QList<CDatabaseTableTemplate> accountTables();

// An open connection to a new, empty database on one backend, and a folder for the test's
// own files (settings files, say). Call VELLART_REQUIRE_BACKEND(backend) before open().
struct TestDatabase
{
    QTemporaryDir dir;
    std::unique_ptr<testsupport::CTestDatabase> database;
    std::unique_ptr<IDatabaseConnection> connection;

    void open(testsupport::DbBackend backend);
    // The [Database] section of a VellartDB.ini that points the server here.
    QByteArray iniText(bool initializeSchema) const { return database->IniText(initializeSchema); }
    // Creates the tables with their unique indexes from their definitions.
    void create(const QList<CDatabaseTableTemplate> &tables);
    void createAccountTables();
    // Every row of the table, in a fixed order, as one text: for before/after comparisons.
    QString dump(const QString &table);
};

// Passes everything to a real connection, but answers one chosen statement with a failure
// (failAt), so a test can break any step of a multi-statement write.
class FaultyConnection : public testsupport::FailingConnection
{
public:
    explicit FaultyConnection(IDatabaseConnection &inner) : FailingConnection(inner) { failError = injectedError(); }
    static QString injectedError() { return QStringLiteral("injected failure"); }
};

// A fixture whose parameter is the backend, with db open on it. A derived SetUp calls this
// one first and returns when IsSkipped() or HasFatalFailure().
class AccountsDbTest : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        db.open(GetParam());
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    TestDatabase db;
};

// The account suites run on every backend.
#define ACCOUNTS_ON_EVERY_BACKEND(fixture)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Backends, fixture, ::testing::ValuesIn(testsupport::AllBackends()),                       \
                             testsupport::BackendTestName)

} // namespace accountstest
