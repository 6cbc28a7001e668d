#pragma once

#include "server/db/databaseconnection.h"
#include "support/pgtestdb.h"

#include <gtest/gtest.h>

#include <memory>

// A fresh database with the server's whole schema on one backend, thrown away after each test.
class CatalogueDatabase
{
protected:
    // Call from SetUp; skips or fails the test when the backend is not there.
    void MakeDatabase(testsupport::DbBackend backend);

    // Runs a statement that the test needs to succeed (fixture rows).
    void RunSql(const QString &sql, const QVariantList &values = {});
    // From now on every insert, update and delete on the table fails with "refused".
    void RefuseWrites(const QString &table);
    // A trigger of the given name: each row that event ("INSERT", "UPDATE", "DELETE" or several
    // joined by " OR ") touches on table, and that meets the condition when one is given (a test
    // of NEW or OLD columns), fails with message.
    void FailRows(const QString &name, const QString &event, const QString &table, const QString &condition,
                  const QString &message);

    testsupport::DbBackend Backend = testsupport::DbBackend::Sqlite;
    std::unique_ptr<testsupport::CTestDatabase> Database;
    std::unique_ptr<IDatabaseConnection> Db;
};

// Tests that take the backend as their parameter. Run them with CATALOGUE_ON_EVERY_BACKEND(Fixture).
// A SetUp of a derived fixture calls this one first and returns when IsSkipped() or
// HasFatalFailure().
class CatalogueDbTest : public ::testing::TestWithParam<testsupport::DbBackend>, protected CatalogueDatabase
{
protected:
    void SetUp() override { MakeDatabase(GetParam()); }
    void Run(const QString &sql, const QVariantList &values = {}) { RunSql(sql, values); }
};

#define CATALOGUE_ON_EVERY_BACKEND(fixture)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Backends, fixture, ::testing::ValuesIn(testsupport::AllBackends()),                       \
                             testsupport::BackendTestName)
