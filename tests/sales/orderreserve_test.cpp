/*
 * Tests reserving, releasing and deleting what belongs to a customer order, by calling the data
 * access directly. The fixture writes an order for 3 A; a test adds the lots it needs, calls
 * Reserve, Release or DeleteDependents, and reads the reservation rows, the Reserved amounts of
 * the lots and the order status back by SQL. These have to move together: the Reserved amount of a
 * lot matches the rows that hold it, and an open order holds none. A refusal or a failure must
 * leave them as they were.
 */
#include "ordertestrows.h"

#include "server/db/results.h"
#include "server/sales/customerorder.h"
#include "support/failingconnection.h"

using namespace testsupport;

namespace {

const QString When = QStringLiteral("2025-02-03T04:05:06.789Z");

// A is 2 of part P and 1 of part S; the order O1 wants 3 A.
class OrderReserve : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it is
        // checked here before rows are written.
        if (IsSkipped() || HasFatalFailure())
            return;
        product("A", "Axle set");
        part("P", "Pin");
        part("S", "Sleeve");
        productPart("A", "P", "2");
        productPart("A", "S", "1");
        order("O1", "Seven");
        line("OL1", "O1", "A", "3", "2024-01-01T00:00:00Z");
    }

    // The call goes through on when it is given, while the fixture's own checks read through db,
    // so a wrapper made to fail does not disturb them.
    int reserve(QString &error, IDatabaseConnection *on = nullptr)
    {
        return CDBAccess_CustomerOrders::Reserve(on ? *on : *db, "O1", "clerk", When, error);
    }
    QString status() { return value(QStringLiteral("SELECT Status FROM VL_CustomerOrders WHERE ID = 'O1'")); }
    // "lot:quantity" of the order's part reservations, by lot.
    QStringList partReservations()
    {
        // The loop also checks the reason, built from the order name, and the user passed to
        // Reserve. Sorting by lot ID means the list does not show the order in which the lots were
        // taken.
        const CDBQueryResult rows =
            db->Exec(QStringLiteral("SELECT InventoryID, Quantity, Reason, UserName FROM VL_StockReservations WHERE "
                                    "OwnerTable = 'customerOrders' AND OwnerID = 'O1' ORDER BY InventoryID"));
        QStringList texts;
        for (const QVariantList &row : rows.Rows) {
            EXPECT_EQ(row[2].toString(), QStringLiteral("Order Seven"));
            EXPECT_EQ(row[3].toString(), QStringLiteral("clerk"));
            texts.append(row[0].toString() + ":" + row[1].toString());
        }
        return texts;
    }
    QStringList productReservations()
    {
        const CDBQueryResult rows =
            db->Exec(QStringLiteral("SELECT InventoryID, Quantity FROM VL_ProductReservations WHERE OwnerTable = "
                                    "'customerOrders' AND OwnerID = 'O1' ORDER BY InventoryID"));
        QStringList texts;
        for (const QVariantList &row : rows.Rows)
            texts.append(row[0].toString() + ":" + row[1].toString());
        return texts;
    }
    QString lotReserved(const char *lot)
    {
        return value(QStringLiteral("SELECT COALESCE(Reserved, '') FROM VL_PartInventory WHERE InventoryID = ?"),
                     {QLatin1String(lot)});
    }
    QString productLotReserved(const char *lot)
    {
        return value(QStringLiteral("SELECT Reserved FROM VL_ProductInventory WHERE ID = ?"), {QLatin1String(lot)});
    }
    // Counts whole tables, so it suits tests in which no other order holds stock.
    void expectNothingReserved()
    {
        EXPECT_EQ(count("VL_StockReservations"), 0);
        EXPECT_EQ(count("VL_ProductReservations"), 0);
        EXPECT_EQ(status(), QStringLiteral("Open"));
    }
};

TEST_P(OrderReserve, FinishedStockFirstThenPartsOldestLotFirst)
{
    // 1 finished A leaves 3 - 1 = 2 to make. P-old alone cannot give the 4 P they need, so the
    // need is split over two lots.
    productLot("PA", "A", 1);
    partLot("P-old", "P", "1", "2024-01-01T00:00:00Z");
    partLot("P-new", "P", "4", "2024-01-02T00:00:00Z");
    partLot("S-1", "S", "5", "2024-01-01T00:00:00Z");
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    ASSERT_EQ(reserve(error), CheckedWrite::Done) << error.toStdString();
    EXPECT_EQ(status(), QStringLiteral("Reserved"));
    EXPECT_EQ(productReservations(), QStringList{"PA:1"});
    // 2 A are broken down: 4 P (1 from the older lot, 3 from the newer) and 2 S.
    EXPECT_EQ(partReservations(), (QStringList{"P-new:3", "P-old:1", "S-1:2"}));
    EXPECT_EQ(lotReserved("P-old").toDouble(), 1.0);
    EXPECT_EQ(productLotReserved("PA").toInt(), 1);
    EXPECT_EQ(value("SELECT DateShipped FROM VL_CustomerOrders WHERE ID = 'O1'"), QString());
}

// By date, OL1 takes 3 of the 4 plain A, and OL2 takes the last plain one and the red one. Nothing
// is left for OL3, whose 2 A become 2 * 2 = 4 P and 2 * 1 = 2 S.
TEST_P(OrderReserve, LinesShareFinishedStockInListOrderAndVariantsKeepToTheirOwn)
{
    variant("A-R", "A", "Colour: red");
    // The second line of A comes later and takes what the first left, the plain A before the
    // red one; the red line takes only red stock, none is left, so its two are broken down.
    line("OL2", "O1", "A", "2", "2024-01-02T00:00:00Z");
    line("OL3", "O1", "A", "2", "2024-01-03T00:00:00Z", "A-R");
    productLot("PA", "A", 4);
    productLot("PA-R", "A", 1, "A-R");
    partLot("P-1", "P", "10", "2024-01-01T00:00:00Z");
    partLot("S-1", "S", "10", "2024-01-01T00:00:00Z");
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    ASSERT_EQ(reserve(error), CheckedWrite::Done) << error.toStdString();
    EXPECT_EQ(productReservations(), (QStringList{"PA:4", "PA-R:1"}));
    EXPECT_EQ(partReservations(), (QStringList{"P-1:4", "S-1:2"}));
}

// After the 1 finished A, 2 are made from parts: 4 P against 3 free, and 2 S against none. The
// finished A could be held by itself but is not, because an order is reserved whole or not at all.
TEST_P(OrderReserve, AShortageReservesNothingAndNamesEveryShortPart)
{
    product("N", "crate");
    line("OL2", "O1", "N", "2", "2024-01-02T00:00:00Z");
    productLot("PA", "A", 1);
    partLot("P-1", "P", "3", "2024-01-01T00:00:00Z");
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    ASSERT_EQ(reserve(error), CheckedWrite::Refused);
    // The crate has neither stock nor a structure: it is short too, among the parts.
    EXPECT_EQ(error, QStringLiteral("Not enough stock: crate (needs 2, 0 free), Pin (needs 4, 3 free), Sleeve "
                                    "(needs 2, 0 free). Nothing was reserved."));
    expectNothingReserved();
    EXPECT_EQ(productLotReserved("PA").toInt(), 0);
}

// 3 finished A cover the order, so no parts are needed. The statement that fails is the change of
// status, and reservations written before it have to be undone with it.
TEST_P(OrderReserve, AFailureAfterTheFirstWriteLeavesNothing)
{
    productLot("PA", "A", 3);
    ASSERT_FALSE(HasFatalFailure());
    FailingConnection failing(*db);
    failing.failOn(QStringLiteral("UPDATE VL_CustomerOrders SET Status"));
    QString error;
    EXPECT_EQ(reserve(error, &failing), CheckedWrite::Error);
    EXPECT_EQ(error, FailingConnection::injectedError());
    expectNothingReserved();
    EXPECT_EQ(productLotReserved("PA").toInt(), 0);
}

// Release answers Error here, although an open order is otherwise Refused, so the lack of a
// transaction is found before the status is judged. Without one, a failure half-way could not be
// undone.
TEST_P(OrderReserve, WithoutTransactionsTheEnginesRefuseBeforeWriting)
{
    productLot("PA", "A", 3);
    ASSERT_FALSE(HasFatalFailure());
    FailingConnection plain(*db);
    plain.transactions = false;
    QString error;
    EXPECT_EQ(reserve(error, &plain), CheckedWrite::Error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(CDBAccess_CustomerOrders::Release(plain, "O1", error), CheckedWrite::Error);
    EXPECT_EQ(plain.count(QStringLiteral("INSERT")) + plain.count(QStringLiteral("UPDATE")), 0);
    expectNothingReserved();
}

// The lots hold exactly the 4 P and 2 S that 2 A need, so the second Reserve can succeed only if
// the release gave back the full amounts.
TEST_P(OrderReserve, ReleaseGivesBackEveryPartAndProduct)
{
    productLot("PA", "A", 1);
    partLot("P-1", "P", "4", "2024-01-01T00:00:00Z");
    partLot("S-1", "S", "2", "2024-01-01T00:00:00Z");
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    ASSERT_EQ(reserve(error), CheckedWrite::Done) << error.toStdString();
    ASSERT_EQ(CDBAccess_CustomerOrders::Release(*db, "O1", error), CheckedWrite::Done) << error.toStdString();
    expectNothingReserved();
    EXPECT_EQ(lotReserved("P-1").toDouble(), 0.0);
    EXPECT_EQ(lotReserved("S-1").toDouble(), 0.0);
    EXPECT_EQ(productLotReserved("PA").toInt(), 0);
    // Released, it can be reserved again.
    EXPECT_EQ(reserve(error), CheckedWrite::Done) << error.toStdString();
}

// The cases run in table order on one database: O1 is refused a release while open, is then
// reserved, and is then refused a second reserve. Moving a row changes the status that the next
// ones meet.
TEST_P(OrderReserve, EachStepRefusesAnOrderInTheWrongStatus)
{
    order("O2", "Empty");
    order("O3", "Sent", "Shipped");
    productLot("PA", "A", 3);
    ASSERT_FALSE(HasFatalFailure());
    struct Case
    {
        const char *name;
        bool reserving;
        QString orderId;
        int result;
        QString error;
    };
    const Case cases[] = {
        {"release of an open order", false, "O1", CheckedWrite::Refused,
         "The order is open: there is nothing reserved to release."},
        {"reserve", true, "O1", CheckedWrite::Done, ""},
        {"reserve of a reserved order", true, "O1", CheckedWrite::Refused,
         "The order is reserved: only an open order can be reserved."},
        {"reserve of a shipped order", true, "O3", CheckedWrite::Refused,
         "The order is shipped: only an open order can be reserved."},
        {"release of a shipped order", false, "O3", CheckedWrite::Refused,
         "The order is shipped: there is nothing reserved to release."},
        {"an order without lines", true, "O2", CheckedWrite::Refused,
         "The order has no lines yet: add the products the customer wants first."},
        {"no such order", true, "O9", CheckedWrite::NotFound, "There is no customer order O9."},
        {"no such order to release", false, "O9", CheckedWrite::NotFound, "There is no customer order O9."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const int result = c.reserving ? CDBAccess_CustomerOrders::Reserve(*db, c.orderId, "clerk", When, error)
                                       : CDBAccess_CustomerOrders::Release(*db, c.orderId, error);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(error, c.error);
    }
    // This row comes from the one case that ends in Done; the refused calls added none.
    EXPECT_EQ(count("VL_ProductReservations"), 1);
}

// Deleting the reservation rows alone would leave amounts reserved on the lots for no order, so
// these are checked to be back at 0. O2 wants the same product, and its line must stay.
TEST_P(OrderReserve, DeleteDependentsTakesEverythingOfTheOrderOnly)
{
    productLot("PA", "A", 1);
    partLot("P-1", "P", "4", "2024-01-01T00:00:00Z");
    partLot("S-1", "S", "2", "2024-01-01T00:00:00Z");
    order("O2", "Other");
    line("OL9", "O2", "A", "1", "2024-01-01T00:00:00Z");
    row("VL_CustomerShipments", {{"ID", "SH1"}, {"OrderID", "O1"}});
    row("VL_CustomerShipmentLines", {{"ID", "SL1"}, {"ShipmentID", "SH1"}, {"OrderID", "O1"}});
    row("VL_CustomerReturns", {{"ID", "R1"}, {"OrderID", "O1"}});
    row("VL_CustomerReturnLines", {{"ID", "RL1"}, {"ReturnID", "R1"}, {"OrderID", "O1"}});
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    ASSERT_EQ(reserve(error), CheckedWrite::Done) << error.toStdString();
    ASSERT_TRUE(CDBAccess_CustomerOrders::DeleteDependents(*db, "O1", error)) << error.toStdString();
    for (const char *table : {"VL_CustomerShipments", "VL_CustomerShipmentLines", "VL_CustomerReturns",
                              "VL_CustomerReturnLines", "VL_StockReservations", "VL_ProductReservations"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_CustomerOrderLines WHERE OrderID = 'O1'").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_CustomerOrderLines WHERE OrderID = 'O2'").toInt(), 1);
    EXPECT_EQ(lotReserved("P-1").toDouble(), 0.0);
    EXPECT_EQ(productLotReserved("PA").toInt(), 0);
    // An order with nothing left is no failure.
    EXPECT_TRUE(CDBAccess_CustomerOrders::DeleteDependents(*db, "O1", error)) << error.toStdString();
}

// Each TEST_P above runs once for each backend in AllBackends().
INSTANTIATE_TEST_SUITE_P(Backends, OrderReserve, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
