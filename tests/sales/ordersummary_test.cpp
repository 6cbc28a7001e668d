/*
 * Reads the summary of a customer order from each database backend and compares it with rows the
 * tests have written themselves. The fixture seeds one open order with two lines, plus stock of
 * the product and of the part it is made from. A test may add rows or reserve the order, then
 * reads the summary through one helper. The needs are flattened into short texts, so that a single
 * list comparison covers their order, names and quantities.
 */
#include "ordertestrows.h"

#include "server/db/results.h"
#include "server/sales/customerorder.h"
#include "server/sales/ordersummary.h"

#include <QJsonArray>

using namespace testsupport;

namespace {

// Two lines of A (3, then 2) with 4 A free; A is 2 of part P.
class OrderSummaryTest : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        // The base opens the database, so it goes first. A skip or a fatal failure in there only
        // ends that function, and without the check below the seeding would go on with db still
        // null.
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        product("A", "Axle set");
        part("P", "Pin", "m");
        productPart("A", "P", "2");
        productLot("PA", "A", 4);
        partLot("P-1", "P", "5", "2024-01-01T00:00:00Z");
        order("O1", "Seven");
        line("OL1", "O1", "A", "3", "2024-01-01T00:00:00Z", QString(), "10.00");
        line("OL2", "O1", "A", "2", "2024-01-02T00:00:00Z", QString(), "0.125");
    }

    // A failed read is recorded but does not stop the test, since ASSERT cannot be used in a
    // function that returns a value.
    CustomerOrderSummary summary(const QString &orderId = QStringLiteral("O1"))
    {
        CustomerOrderSummary read;
        QString error;
        EXPECT_EQ(CDBAccess_CustomerOrders::Summary(*db, orderId, read, error), DBResult::Done) << error.toStdString();
        return read;
    }

    // "id:needed/reserved/free" per need, in the summary's order.
    static QStringList needs(const CustomerOrderSummary &summary)
    {
        QStringList texts;
        for (const CustomerOrderNeed &need : summary.needs)
            texts.append(QStringLiteral("%1 %2:%3/%4/%5")
                             .arg(need.finished ? QStringLiteral("F") : QStringLiteral("P"), need.partName, need.needed,
                                  need.reserved, need.free));
        return texts;
    }
};

TEST_P(OrderSummaryTest, AnOpenOrderShowsWhatReservingWouldTake)
{
    const CustomerOrderSummary open = summary();
    EXPECT_EQ(open.status, QStringLiteral("Open"));
    EXPECT_EQ(open.lineCount, 2);
    EXPECT_EQ(open.outstandingLines, 2);
    EXPECT_FALSE(open.anyShipped);
    // 2 x 0.125 rounds half a cent up.
    ASSERT_EQ(open.lines.size(), 2);
    EXPECT_EQ(open.lines[1].lineTotal, QStringLiteral("0.25"));
    // 3 x 10.00 is 30.00, and the 0.25 of the second line makes 30.25.
    EXPECT_EQ(open.total, QStringLiteral("30.25"));
    EXPECT_TRUE(open.totalComplete);
    EXPECT_EQ(open.lines[0].productName, QStringLiteral("Axle set"));
    EXPECT_EQ(open.lines[0].productNumber, QStringLiteral("A-N"));
    // The lines ask for 3 + 2 = 5 of A. The 4 in stock cover four, and the fifth has to be built
    // from 2 of P, of which 5 are free.
    EXPECT_EQ(needs(open), (QStringList{"F Axle set (finished product):4/0/4", "P Pin:2/0/5"}));
    const QJsonObject json = open.ToJson();
    EXPECT_EQ(json.value("lines").toInt(), 2);
    EXPECT_EQ(json.value("lineList").toArray().at(0).toObject().value("ordered").toString(), QStringLiteral("3"));
    EXPECT_TRUE(json.value("needs").toArray().at(0).toObject().value("finished").toBool());

    // Reserved, the needs are exactly what it holds.
    QString error;
    ASSERT_EQ(CDBAccess_CustomerOrders::Reserve(*db, "O1", "clerk", "2025-01-01T00:00:00.000Z", error),
              CheckedWrite::Done)
        << error.toStdString();
    // Reserving moves the same amounts from free to reserved: 4 - 4 leaves 0 of A, and 5 - 2
    // leaves 3 of P.
    EXPECT_EQ(needs(summary()), (QStringList{"F Axle set (finished product):4/4/0", "P Pin:2/2/3"}));
}

TEST_P(OrderSummaryTest, LinesWithoutPricesProductsGoneAndUnmetNeeds)
{
    line("OL3", "O1", "GONE", "1", "2024-01-03T00:00:00Z", "V-GONE");
    // Written with row(), because line() stores "0" as shipped and has no variant text.
    row("VL_CustomerOrderLines", {{"ID", "OL4"},
                                  {"OrderID", "O1"},
                                  {"ProductID", "GONE"},
                                  {"Quantity", "2"},
                                  {"DateAdded", "2024-01-04T00:00:00Z"},
                                  {"VariantID", "V-GONE"},
                                  {"Variant", "Size: L"},
                                  {"Shipped", "2"}});
    ASSERT_FALSE(HasFatalFailure());
    const CustomerOrderSummary read = summary();
    ASSERT_EQ(read.lines.size(), 4);
    // No price: no line total, and the total is of the others.
    EXPECT_EQ(read.lines[2].lineTotal, QString());
    EXPECT_FALSE(read.totalComplete);
    EXPECT_EQ(read.total, QStringLiteral("30.25"));
    // A product that is gone: its ID with the stored variant text, or nothing without one.
    EXPECT_EQ(read.lines[3].productName, QStringLiteral("GONE, Size: L"));
    EXPECT_EQ(read.lines[2].productName, QString());
    EXPECT_EQ(read.lines[3].outstanding, 0);
    EXPECT_TRUE(read.anyShipped);
    // OL4 has shipped 2 of 2, so it neither waits nor adds a need: GONE is needed once below, for
    // OL3 alone.
    EXPECT_EQ(read.outstandingLines, 3);
    // What nothing covers is still needed of the finished product.
    EXPECT_EQ(needs(read),
              (QStringList{"F Axle set (finished product):4/0/4", "F GONE (finished product):1/0/0", "P Pin:2/0/5"}));
}

TEST_P(OrderSummaryTest, AMissingOrderIsNotFound)
{
    CustomerOrderSummary read;
    QString error;
    EXPECT_EQ(CDBAccess_CustomerOrders::Summary(*db, "O9", read, error), DBResult::NotFound);
    EXPECT_EQ(error, QStringLiteral("There is no customer order O9."));
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderSummaryTest, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
