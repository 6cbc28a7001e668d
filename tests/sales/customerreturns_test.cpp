/*
 * Tests the three queries on customer returns, the sum per shipment line, the count per order and
 * the deletion per order, on each backend. The fixture opens a database through TestServer without
 * starting the server, and its helpers insert returns and return lines by SQL, so no order or
 * shipment has to exist. The tests then call CDBAccess_CustomerReturns on that connection and
 * count the rows left in both tables.
 */
#include "server/sales/customerreturns.h"

#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class CustomerReturns : public ::testing::TestWithParam<DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        QString error;
        ASSERT_TRUE(server.useDatabase(GetParam(), &error)) << error.toStdString();
        // The pointer comes from the server object and is fetched after useDatabase has succeeded;
        // the fixture does not delete it.
        db = server.database();
    }

    void addReturn(const QString &id, const QString &order)
    {
        const CDBQueryResult r =
            db->Exec(QStringLiteral(
                         "INSERT INTO VL_CustomerReturns (ID, OrderID, ShipmentID, Number, Reason, UserName, "
                         "DateAdded) VALUES (?, ?, 's', '1', '', 'u', '2026-01-01T00:00:00Z')"),
                     {id, order});
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    }

    // The quantity is text so that a test can store one that is no number. The row's ID joins
    // return, shipment line and quantity, such as r1line-a2, so the same three values must not be
    // used twice in a test.
    void addLine(const QString &returnId, const QString &order, const QString &shipmentLine, const QString &quantity)
    {
        const CDBQueryResult r =
            db->Exec(QStringLiteral(
                         "INSERT INTO VL_CustomerReturnLines (ID, ReturnID, OrderID, ShipmentLineID, ProductID, "
                         "Variant, Quantity, UnitPrice, Restocked, LotID, DateAdded) "
                         "VALUES (?, ?, ?, ?, 'p', '', ?, '', '0', '', '2026-01-01T00:00:00Z')"),
                     {returnId + shipmentLine + quantity, returnId, order, shipmentLine, quantity});
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    }

    int rows(const char *table)
    {
        // A table name cannot be a bound parameter, so it is put into the statement; callers pass
        // fixed names.
        return db->Exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).Value(0, 0).toInt();
    }

    TestServer server;
    IDatabaseConnection *db = nullptr;
};

TEST_P(CustomerReturns, AnOrderWithoutReturnsHasNothing)
{
    QString error;
    // The stale entry must be gone afterwards: the result replaces what the hash held rather than
    // adding to it.
    QHash<QString, int> returned{{QStringLiteral("stale"), 9}};
    ASSERT_TRUE(CDBAccess_CustomerReturns::ReturnedPerShipmentLine(*db, QStringLiteral("o1"), returned, error));
    EXPECT_TRUE(returned.isEmpty());
    EXPECT_EQ(CDBAccess_CustomerReturns::CountForOrder(*db, QStringLiteral("o1"), error), 0);
    EXPECT_TRUE(CDBAccess_CustomerReturns::DeleteForOrder(*db, QStringLiteral("o1"), error));
}

TEST_P(CustomerReturns, SumsPerShipmentLineCountsAndDeletesPerOrder)
{
    addReturn(QStringLiteral("r1"), QStringLiteral("o1"));
    addReturn(QStringLiteral("r2"), QStringLiteral("o1"));
    addReturn(QStringLiteral("r3"), QStringLiteral("o2"));
    // Two returns of the same order share line-a, so its sum is 2 + 1 = 3 across returns. The line
    // of r3 belongs to another order and must stay out of it.
    addLine(QStringLiteral("r1"), QStringLiteral("o1"), QStringLiteral("line-a"), QStringLiteral("2"));
    addLine(QStringLiteral("r2"), QStringLiteral("o1"), QStringLiteral("line-a"), QStringLiteral("1"));
    addLine(QStringLiteral("r2"), QStringLiteral("o1"), QStringLiteral("line-b"), QStringLiteral("x"));
    addLine(QStringLiteral("r3"), QStringLiteral("o2"), QStringLiteral("line-c"), QStringLiteral("5"));
    // The helpers' ASSERTs end only the helpers, so the test checks for them here.
    ASSERT_FALSE(HasFatalFailure());

    QString error;
    QHash<QString, int> returned;
    ASSERT_TRUE(CDBAccess_CustomerReturns::ReturnedPerShipmentLine(*db, QStringLiteral("o1"), returned, error));
    EXPECT_EQ(returned.value(QStringLiteral("line-a")), 3);
    // Text that is no whole number counts nothing.
    EXPECT_EQ(returned.value(QStringLiteral("line-b"), -1), 0);
    EXPECT_FALSE(returned.contains(QStringLiteral("line-c")));
    EXPECT_EQ(CDBAccess_CustomerReturns::CountForOrder(*db, QStringLiteral("o1"), error), 2);

    // Takes r1 and r2 with their three lines; r3 and its one line remain.
    ASSERT_TRUE(CDBAccess_CustomerReturns::DeleteForOrder(*db, QStringLiteral("o1"), error));
    EXPECT_EQ(rows("VL_CustomerReturns"), 1);
    EXPECT_EQ(rows("VL_CustomerReturnLines"), 1);
    EXPECT_EQ(CDBAccess_CustomerReturns::CountForOrder(*db, QStringLiteral("o2"), error), 1);
}

TEST_P(CustomerReturns, FailuresCarryTheDatabaseText)
{
    // Dropping the table makes the next queries fail on whichever database is in use.
    ASSERT_TRUE(db->Exec(QStringLiteral("DROP TABLE VL_CustomerReturnLines")).Ok);
    QString error;
    QHash<QString, int> returned;
    EXPECT_FALSE(CDBAccess_CustomerReturns::ReturnedPerShipmentLine(*db, QStringLiteral("o1"), returned, error));
    EXPECT_FALSE(error.isEmpty());
    // Emptied so that the text checked below can only come from DeleteForOrder.
    error.clear();
    addReturn(QStringLiteral("r1"), QStringLiteral("o1"));
    // The lines go first; their failure leaves the return in place.
    EXPECT_FALSE(CDBAccess_CustomerReturns::DeleteForOrder(*db, QStringLiteral("o1"), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(rows("VL_CustomerReturns"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, CustomerReturns, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
