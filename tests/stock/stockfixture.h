#pragma once

#include "server/stock/stocktotals.h"
#include "support/backendtest.h"
#include "support/failingconnection.h"
#include "support/httpsclient.h"
#include "support/testsupport.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace stocktest {

// A fresh database with the whole schema on the backend of the parameter, thrown away after
// each test, with helpers that make products, variants and lots through the data layer.
class StockDbTest : public testsupport::BackendDbTest
{
protected:
    int count(const QString &table, const QString &where = QString(), const QVariantList &values = {});

    void product(const QString &id);
    void variant(const QString &id, const QString &productId, const QString &attributes);
    // P1 with its variant V1 ("Colour=Red, Size=M") and P2 with V2 ("Colour=Blue").
    void twoProductsWithVariants();
    // A lot added as "received" at the given time (so the order of lots is the test's).
    CDBRecord_ProductInventory lot(const QString &productId, int quantity, const QString &unitCost = QString(),
                                   const QString &variantId = QString(), const QString &dateAdded = QString());
    CDBRecord_ProductInventory stored(const QString &lotId);

    int lotsMade = 0;
};

#define STOCK_ON_EVERY_BACKEND(fixture)                                                                                \
    INSTANTIATE_TEST_SUITE_P(Backends, fixture, ::testing::ValuesIn(testsupport::AllBackends()),                       \
                             testsupport::BackendTestName)

// The real API over HTTPS on a port the OS picks, on the test's database reached through a
// FailingConnection (startServer()), with one logged-in user "owner" who may do everything.
class StockRoutesTest : public StockDbTest
{
protected:
    void SetUp() override;

    // A null body sends none.
    testsupport::HttpReply send(const QByteArray &method, const QByteArray &path,
                                const QByteArray &body = QByteArray());
    testsupport::HttpReply send(const QByteArray &method, const QByteArray &path, const QJsonObject &body);

    QByteArray token;
};

} // namespace stocktest
