#pragma once

#include "server/db/databaseconnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A fresh SQLite file with the server's whole schema, thrown away after each test.
class CatalogueDbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a statement that the test needs to succeed (fixture rows, triggers).
    void Run(const QString &sql, const QVariantList &values = {});

    QTemporaryDir Folder;
    std::unique_ptr<IDatabaseConnection> Db;
};
