#pragma once

#include "server/db/databaseconnection.h"
#include "server/stock/stocktotals.h"
#include "support/failingconnection.h"
#include "support/httpsclient.h"
#include "support/pgtestdb.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace stocktest {

// A fresh database with the whole schema on the backend of the parameter, thrown away after
// each test, with helpers that make products, variants and lots through the data layer.
class StockDbTest : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    void SetUp() override;

    void run(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, as text.
    QString value(const QString &sql, const QVariantList &values = {});
    int count(const QString &table, const QString &where = QString(), const QVariantList &values = {});

    void product(const QString &id);
    void variant(const QString &id, const QString &productId, const QString &attributes);
    // A lot added as "received" at the given time (so the order of lots is the test's).
    CDBRecord_ProductInventory lot(const QString &productId, int quantity, const QString &unitCost = QString(),
                                   const QString &variantId = QString(), const QString &dateAdded = QString());
    CDBRecord_ProductInventory stored(const QString &lotId);

    std::unique_ptr<testsupport::CTestDatabase> database;
    std::unique_ptr<IDatabaseConnection> db;
    int lotsMade = 0;
};

#define STOCK_ON_EVERY_BACKEND(fixture)                                                                                \
    INSTANTIATE_TEST_SUITE_P(Backends, fixture, ::testing::ValuesIn(testsupport::AllBackends()),                       \
                             testsupport::BackendTestName)

// The real API over HTTPS on a port the OS picks, on the test's database reached through a
// FailingConnection, with one logged-in user "owner" who may do everything.
class StockRoutesTest : public StockDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A null body sends none.
    testsupport::HttpReply send(const QByteArray &method, const QByteArray &path,
                                const QByteArray &body = QByteArray());
    testsupport::HttpReply send(const QByteArray &method, const QByteArray &path, const QJsonObject &body);

    std::unique_ptr<testsupport::FailingConnection> faulty;
    std::unique_ptr<testsupport::TestServer> server;
    QByteArray token;
};

} // namespace stocktest
