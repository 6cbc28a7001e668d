// Random sequences of reserving, releasing, shipping and returning keep stock, reservations,
// lines, shipments and returns consistent after every request, and a refused request changes
// no row.
#include "ordertestrows.h"

#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/sales/customerorder.h"
#include "server/stock/partlot.h"
#include "server/stock/stocktotals.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <iostream>
#include <random>

using namespace testsupport;

namespace {

// Runs a hundred random order steps against a seeded stock and, after each one, recomputes from
// the detail rows what the totals should be. The fixture seeds lots through inserts that also
// write a movement, because the checks add up movements to get each quantity. The test method
// draws the steps: reserving and releasing call the database layer directly, while shipping and
// returning go through the running server as HTTP requests, and both routes act on the same
// database. Rows are copied as text before each step so that a refusal can be compared with them.
// The loop stops at the first failure.
const QByteArray AdminKey = "shipping-sequence-admin-key";
// The time given to Reserve, fixed instead of read from the clock and later than every date seeded
// below.
const QString When = QStringLiteral("2025-01-01T00:00:00.000Z");
const QStringList Orders = {"O1", "O2", "O3", "O4"};
// Every table a step may write: a refused step leaves each as it was.
const QStringList Watched = {"VL_PartInventory",     "VL_ProductInventory",
                             "VL_StockReservations", "VL_ProductReservations",
                             "VL_StockMovements",    "VL_ProductStockMovements",
                             "VL_CustomerOrders",    "VL_CustomerOrderLines",
                             "VL_CustomerShipments", "VL_CustomerShipmentLines",
                             "VL_CustomerReturns",   "VL_CustomerReturnLines",
                             "VL_Settings"};

// Turns a stored decimal text into a whole number of thousandths, so "27.5" becomes 27500 and sums
// compare exactly, without floating point rounding. Text that does not parse counts as 0.
qint64 thousandths(const QVariant &text)
{
    qint64 value = 0;
    return ParseFixedDecimal(text.toString(), 3, value) ? value : 0;
}

class ShippingSequence : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        // GTEST_SKIP and ASSERT in the base SetUp return only from that function, so this one must
        // check for itself before it uses the server or the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Must be the key that post() sends, or shipping and returning would not be authorised.
        server.config().authToken = QString::fromLatin1(AdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // A is 2 P and 1 S; C is 1 P and one B; B comes from finished stock only.
        product("A", "Axle set");
        product("B", "Bolt box");
        product("C", "Crank");
        part("P", "Pin");
        part("S", "Sleeve");
        productPart("A", "P", "2");
        productPart("A", "S", "1");
        productPart("C", "P", "1.5");
        component("C", "B", "1");
        partLotWithHistory("P-1", "P", "50", "2024-01-01T00:00:00Z");
        partLotWithHistory("P-2", "P", "27.5", "2024-01-02T00:00:00Z");
        partLotWithHistory("S-1", "S", "30", "2024-01-01T00:00:00Z");
        productLotWithHistory("PA", "A", 2);
        // The order lines below ask for 14 B and 16 C, and each C takes one B, so 30 are wanted
        // from these 25: not every order can be filled from the seeded stock.
        productLotWithHistory("PB", "B", 25);
        const QStringList products = {"A", "B", "C"};
        for (int at = 0; at < Orders.size(); ++at) {
            order(Orders.at(at), QStringLiteral("Order %1").arg(at + 1));
            for (int each = 0; each < products.size(); ++each) {
                // Leaves out O2-C, O3-B and O4-A (1+2, 2+1 and 3+0 are each 3), so nine lines are
                // made and the orders differ in what they need.
                if ((at + each) % 4 == 3)
                    continue;
                // Quantities run from 3 to 7: O1-C has at 0 and each 2, so 3 + 4 % 5 = 7, while
                // O4-B has at 3 and each 1, so 3 + 5 % 5 = 3.
                line(QStringLiteral("%1-%2").arg(Orders.at(at), products.at(each)), Orders.at(at), products.at(each),
                     QString::number(3 + (at + 2 * each) % 5), QStringLiteral("2024-01-0%1T00:00:00Z").arg(each + 1),
                     QString(), QStringLiteral("1.25"));
            }
        }
    }

    // Adds a part lot together with its first movement. A lot inserted without one would have a
    // quantity but no history, and checkInvariants would fail at "start". A failed ASSERT returns
    // from this helper only; SetUp carries on, but googletest then does not run the test body.
    void partLotWithHistory(const QString &id, const QString &partId, const QString &quantity, const QString &date)
    {
        CDBRecord_PartInventory lot;
        lot.InventoryID = id;
        lot.PartID = partId;
        lot.Quantity = quantity;
        lot.UnitCost = QStringLiteral("1.00");
        lot.DateAdded = date;
        QString error;
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(*db, lot, "clerk", "start", date, error), StockWrite::Done)
            << error.toStdString();
    }
    // The same for finished products, whose quantities are whole numbers rather than decimal text.
    void productLotWithHistory(const QString &id, const QString &productId, int quantity)
    {
        CDBRecord_ProductInventory lot;
        lot.ID = id;
        lot.ProductID = productId;
        lot.Quantity = quantity;
        lot.DateAdded = QStringLiteral("2024-01-01T00:00:00Z");
        QString error;
        ASSERT_EQ(CDBAccess_ProductInventory::InsertLot(*db, lot, "received", "clerk", "start", lot.DateAdded, error),
                  CheckedWrite::Done)
            << error.toStdString();
    }

    // Runs a query and returns its rows, each a QVariant holding a list. A failed query is
    // recorded as a non-fatal failure, which ends the step loop at its next check.
    QVariantList rowsOf(const QString &sql, const QVariantList &values = {})
    {
        const CDBQueryResult result = db->Exec(sql, values);
        EXPECT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
        QVariantList rows;
        // The QVariant wrapper keeps each row as one element; appending the bare list would join
        // its columns onto the end of rows.
        for (const QVariantList &row : result.Rows)
            rows.append(QVariant(row));
        return rows;
    }

    // Every watched row as text, table by table.
    QStringList snapshot()
    {
        QStringList texts;
        for (const QString &table : Watched) {
            // Ordering by the first column keeps the comparison from depending on the order in
            // which the database happens to return rows. The table name is put into the text
            // because a name cannot be bound as a value.
            for (const QVariant &row : rowsOf(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table))) {
                QStringList values;
                for (const QVariant &value : row.toList())
                    values.append(value.toString());
                texts.append(table + QLatin1Char(':') + values.join(QLatin1Char('|')));
            }
        }
        return texts;
    }

    // Checks the whole database, not just the order last touched, since orders share lots. All
    // checks are EXPECTs, so one broken step reports every rule it breaks.
    void checkInvariants(const std::string &step)
    {
        SCOPED_TRACE(step);
        // Part lots: reserved is what their reservations hold, within the quantity, and the
        // quantity is what their history adds up to.
        for (const QVariant &each : rowsOf("SELECT InventoryID, Quantity, Reserved FROM VL_PartInventory")) {
            const QVariantList lot = each.toList();
            qint64 reservations = 0;
            for (const QVariant &held :
                 rowsOf("SELECT Quantity FROM VL_StockReservations WHERE InventoryID = ?", {lot[0]}))
                reservations += thousandths(held.toList().at(0));
            qint64 history = 0;
            // Each movement counts as after minus before: 0 to 50 and then 50 to 46 gives 50 - 4 =
            // 46, which must be the lot's quantity now.
            for (const QVariant &moved :
                 rowsOf("SELECT QuantityBefore, QuantityAfter FROM VL_StockMovements WHERE InventoryID = ?", {lot[0]}))
                history += thousandths(moved.toList().at(1)) - thousandths(moved.toList().at(0));
            EXPECT_EQ(thousandths(lot[2]), reservations) << lot[0].toString().toStdString();
            EXPECT_LE(thousandths(lot[2]), thousandths(lot[1])) << lot[0].toString().toStdString();
            EXPECT_EQ(thousandths(lot[1]), history) << lot[0].toString().toStdString();
        }
        for (const QVariant &each : rowsOf("SELECT ID, Quantity, Reserved FROM VL_ProductInventory")) {
            const QVariantList lot = each.toList();
            qint64 reservations = 0;
            for (const QVariant &held :
                 rowsOf("SELECT Quantity FROM VL_ProductReservations WHERE InventoryID = ?", {lot[0]}))
                reservations += held.toList().at(0).toLongLong();
            qint64 history = 0;
            for (const QVariant &moved :
                 rowsOf("SELECT QuantityBefore, QuantityAfter FROM VL_ProductStockMovements WHERE InventoryID = ?",
                        {lot[0]}))
                history += moved.toList().at(1).toLongLong() - moved.toList().at(0).toLongLong();
            EXPECT_EQ(lot[2].toLongLong(), reservations) << lot[0].toString().toStdString();
            EXPECT_LE(lot[2].toLongLong(), lot[1].toLongLong()) << lot[0].toString().toStdString();
            EXPECT_EQ(lot[1].toLongLong(), history) << lot[0].toString().toStdString();
        }
        // Lines: shipped within the quantity, and what the order's shipment lines say of the
        // product (each order has one line per product).
        for (const QVariant &each :
             rowsOf("SELECT ID, OrderID, ProductID, Quantity, Shipped FROM VL_CustomerOrderLines")) {
            // Returns do not lower Shipped: the sum below takes shipment lines alone, so a line
            // with 3 shipped and 1 returned must still say 3.
            const QVariantList line = each.toList();
            qint64 sent = 0;
            for (const QVariant &shipped :
                 rowsOf("SELECT Quantity FROM VL_CustomerShipmentLines WHERE OrderID = ? AND ProductID = ?",
                        {line[1], line[2]}))
                sent += shipped.toList().at(0).toLongLong();
            EXPECT_GE(line[4].toLongLong(), 0) << line[0].toString().toStdString();
            EXPECT_LE(line[4].toLongLong(), line[3].toLongLong()) << line[0].toString().toStdString();
            EXPECT_EQ(line[4].toLongLong(), sent) << line[0].toString().toStdString();
        }
        // Returns within what was shipped.
        for (const QVariant &each : rowsOf("SELECT ID, Quantity FROM VL_CustomerShipmentLines")) {
            const QVariantList shipped = each.toList();
            // Summed over all returns of the shipment line, so several small returns together may
            // not exceed what was sent.
            qint64 back = 0;
            for (const QVariant &returned :
                 rowsOf("SELECT Quantity FROM VL_CustomerReturnLines WHERE ShipmentLineID = ?", {shipped[0]}))
                back += returned.toList().at(0).toLongLong();
            EXPECT_LE(back, shipped[1].toLongLong()) << shipped[0].toString().toStdString();
        }
        // Only reserved orders hold reservations.
        for (const char *table : {"VL_StockReservations", "VL_ProductReservations"}) {
            const QVariantList held =
                rowsOf(QStringLiteral(
                           "SELECT r.OwnerID, o.Status FROM %1 r JOIN VL_CustomerOrders o ON o.ID = r.OwnerID WHERE "
                           "r.OwnerTable = 'customerOrders' AND o.Status <> 'Reserved'")
                           .arg(QLatin1String(table)));
            // The streamed message is evaluated only when the expectation fails, so first() is
            // never called on an empty list.
            EXPECT_TRUE(held.isEmpty()) << table << ": " << held.first().toList().at(0).toString().toStdString();
        }
    }

    // Sends one order step to the server as the admin; step is the last piece of the path, "ship"
    // or "return".
    HttpReply post(const QString &orderId, const char *step, const QJsonObject &body)
    {
        return server.send("POST", "/api/customer-orders/" + orderId.toUtf8() + "/" + step, AdminKey,
                           QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
};

// Each round picks an order and one of four steps, carries it out, then checks the rows. An
// accepted step must only keep the invariants; a refused one must also leave the snapshot as it
// was.
TEST_P(ShippingSequence, AnySequenceOfStepsKeepsStockOrdersAndDocumentsInStep)
{
    // A new seed each run, printed and traced so that a failure names it; to use it again, put it
    // here in place of random_device.
    const quint32 seed = std::random_device()();
    std::cout << "shipping sequence seed " << seed << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 engine(seed);
    // Gives 0 to n - 1, so n must be above 0. The standard fixes the output of mt19937, and a
    // plain remainder gives the same draws with every library, which uniform_int_distribution does
    // not promise.
    const auto below = [&engine](int n) { return int(engine() % quint32(n)); };
    checkInvariants("start");
    int done = 0;
    int refused = 0;
    // HasFailure also sees EXPECT failures, so the last step traced is the one that broke a rule,
    // with no later steps piled on a broken state.
    for (int step = 0; step < 100 && !HasFailure(); ++step) {
        const QString orderId = Orders.at(below(int(Orders.size())));
        // Taken before every step, since whether it will be refused is known only afterwards.
        const QStringList before = snapshot();
        bool accepted = false;
        std::string what;
        QString error;
        switch (below(4)) {
        case 0:
            what = "reserve " + orderId.toStdString();
            // Every result but Done counts as a refusal, so a database failure must leave the rows
            // unchanged too.
            accepted = CDBAccess_CustomerOrders::Reserve(*db, orderId, "clerk", When, error) == CheckedWrite::Done;
            break;
        case 1:
            what = "release " + orderId.toStdString();
            accepted = CDBAccess_CustomerOrders::Release(*db, orderId, error) == CheckedWrite::Done;
            break;
        case 2: {
            // Random lines and counts; now and then everything, a line twice or one of another order.
            QJsonArray lines;
            // One time in eight the order is drawn anew, which can give the same one again, so the
            // lines belong to another order in 3 of 32 requests. The request still goes to
            // orderId.
            const QVariantList ids = rowsOf("SELECT ID FROM VL_CustomerOrderLines WHERE OrderID = ? ORDER BY ID",
                                            {below(8) == 0 ? Orders.at(below(int(Orders.size()))) : orderId});
            for (const QVariant &id : ids) {
                // Keeps about two lines in three. One count in six is 0 and the others are 1 to 3,
                // so that lines of 3 to 7 are often shipped in parts and sometimes asked for
                // beyond what is left.
                if (below(3) > 0)
                    lines.append(QJsonObject{{"lineId", id.toList().at(0).toString()},
                                             {"quantity", QString::number(below(6) == 0 ? 0 : 1 + below(3))}});
            }
            if (!lines.isEmpty() && below(10) == 0)
                lines.append(lines.first());
            // One request in four sends {} with no "lines" at all, which differs from the empty
            // array sent when no line was picked above.
            const QJsonObject body = below(4) == 0 ? QJsonObject() : QJsonObject{{"lines", lines}};
            what = "ship " + orderId.toStdString() + " "
                   + QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
            const HttpReply reply = post(orderId, "ship", body);
            // Only success and 409 are expected of these random bodies; any other status, such as
            // 400 or 500, fails the test instead of passing as a refusal.
            EXPECT_TRUE(reply.status == 200 || reply.status == 409) << what << ": " << reply.body.constData();
            accepted = reply.status == 200;
            error = reply.errorMessage();
            break;
        }
        case 3: {
            const QVariantList shipments = rowsOf("SELECT ID FROM VL_CustomerShipments WHERE OrderID = ?", {orderId});
            // An order with nothing shipped still sends a request, with a made-up id and therefore
            // no lines. The check also keeps below() from being called with 0.
            const QString shipmentId = shipments.isEmpty()
                                           ? QStringLiteral("none")
                                           : shipments.at(below(int(shipments.size()))).toList().at(0).toString();
            QJsonArray lines;
            for (const QVariant &id :
                 rowsOf("SELECT ID FROM VL_CustomerShipmentLines WHERE ShipmentID = ?", {shipmentId})) {
                // Takes about half of the shipment's lines, with counts of 0 to 2 and restock set
                // half the time. Earlier returns are not looked at, so repeated returns can ask
                // for more than was shipped.
                if (below(2) > 0)
                    lines.append(QJsonObject{{"lineId", id.toList().at(0).toString()},
                                             {"quantity", QString::number(below(6) == 0 ? 0 : 1 + below(2))},
                                             {"restock", below(2) == 0}});
            }
            const QJsonObject body{{"shipmentId", shipmentId}, {"location1", "Returns"}, {"lines", lines}};
            what = "return " + orderId.toStdString() + " "
                   + QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
            const HttpReply reply = post(orderId, "return", body);
            // A return that is made answers 201, where shipping answers 200.
            EXPECT_TRUE(reply.status == 201 || reply.status == 409) << what << ": " << reply.body.constData();
            accepted = reply.status == 201;
            error = reply.errorMessage();
            break;
        }
        }
        if (accepted) {
            ++done;
        } else {
            ++refused;
            EXPECT_EQ(snapshot(), before) << what << " was refused (" << error.toStdString() << ") but changed rows";
        }
        // Runs after refused steps as well, and its trace carries the request and the refusal's
        // sentence.
        checkInvariants(what + (accepted ? "" : " (refused: " + error.toStdString() + ")"));
    }
    std::cout << done << " steps done, " << refused << " refused" << std::endl;
    // The sequence must do something of both kinds to show anything.
    EXPECT_GT(done, 10);
    // When the loop stopped early, these two counts may fail as well; the failure reported before
    // them is then the one to look at.
    EXPECT_GT(refused, 10);
}

// Runs the test once for each entry of AllBackends(), each with its own fixture and seed, so two
// databases in one run see different sequences.
INSTANTIATE_TEST_SUITE_P(Backends, ShippingSequence, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
