/*
 * Checks the figures worked out from stock lots: the average cost of a part and the totals of a
 * product. The tests store lots directly, call the calculation on the database without a server,
 * and repeat the call on a connection that fails to see how an error is reported.
 */
#include "recordserver.h"

#include "server/production/averagecosts.h"
#include "server/stock/stocktotals.h"

using namespace recordstest;

namespace {

class StockFigures : public RecordsDbTest
{
protected:
    void partLot(const QString &part, const QString &quantity, const QString &unitCost)
    {
        // The quantity is bound as text, so a test can store blanks around a number or a word in
        // its place.
        run(QStringLiteral("INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, Reserved, UnitCost, Notes, "
                           "DateAdded) VALUES (?, ?, ?, '0', ?, '', '')"),
            {QStringLiteral("lot%1").arg(++lots), part, quantity, unitCost});
    }
    void productLot(const QString &product, int quantity, int reserved)
    {
        run(QStringLiteral("INSERT INTO VL_ProductInventory (ID, ProductID, Quantity, Reserved, UnitCost, Notes, "
                           "DateAdded) VALUES (?, ?, ?, ?, '', '', '')"),
            {QStringLiteral("lot%1").arg(++lots), product, quantity, reserved});
    }
    // Shared by both helpers, so each lot of a test gets an ID of its own.
    int lots = 0;
};

} // namespace

RECORDS_ON_EVERY_BACKEND(StockFigures);

TEST_P(StockFigures, AverageCostsWeighTheLotsByQuantity)
{
    partLot("A", "3", "1.10");
    partLot("A", "1", "2.00");
    partLot("B", "2", "1.00");
    partLot("B", "1", "4");
    partLot("B", "5", "");      // no cost: left out
    partLot("B", "0", "99");    // nothing in it
    partLot("B", "many", "99"); // no quantity
    partLot("C", " 3 ", " 0.333333 ");
    partLot("D", "4", "");
    PartAverageCosts costs;
    QString error;
    ASSERT_TRUE(CDBAccess_Assemblies::AveragePartCosts(*db, costs, error)) << error.toStdString();
    // A is (3 x 1.10 + 1 x 2.00) / 4 = 1.325. B counts two lots, (2 x 1.00 + 1 x 4) / 3 = 2. C
    // shows that blanks around the numbers are ignored. D has no lot with a cost, so it has no
    // entry at all.
    EXPECT_EQ(costs, (PartAverageCosts{{"A", "1.325"}, {"B", "2"}, {"C", "0.333333"}}));
}

TEST_P(StockFigures, AverageCostsReportAFailedRead)
{
    FailingConnection broken(*db);
    broken.failOn(QStringLiteral("VL_PartInventory"));
    // Filled beforehand, so the test can tell a cleared result from one that was never touched.
    PartAverageCosts costs{{"stale", "1"}};
    QString error;
    EXPECT_FALSE(CDBAccess_Assemblies::AveragePartCosts(broken, costs, error));
    EXPECT_EQ(error, FailingConnection::injectedError());
    EXPECT_TRUE(costs.isEmpty());
}

TEST_P(StockFigures, ProductTotalsSumTheLots)
{
    productLot("P1", 5, 2);
    productLot("P1", 3, 0);
    productLot("p1", 1, 1);
    productLot("P2", 9, 0); // not asked for
    ProductStockTotals totals;
    QString error;
    ASSERT_TRUE(CDBAccess_ProductInventory::TotalsByProduct(*db, {"P1", "p1", "P9"}, totals, error))
        << error.toStdString();
    // P9 was asked for but has no lots, so it gets no entry. P1 and p1 differ in case and are
    // counted apart.
    ASSERT_EQ(totals.size(), 2);
    EXPECT_EQ(totals.value("P1").InStock, 8);
    // Free is the quantity less the reserved part: (5 - 2) + (3 - 0) = 6.
    EXPECT_EQ(totals.value("P1").Free, 6);
    EXPECT_EQ(totals.value("p1").InStock, 1);
    EXPECT_EQ(totals.value("p1").Free, 0);

    FailingConnection broken(*db);
    broken.failOn(QStringLiteral("VL_ProductInventory"));
    EXPECT_FALSE(CDBAccess_ProductInventory::TotalsByProduct(broken, {"P1"}, totals, error));
    EXPECT_EQ(error, FailingConnection::injectedError());
}
