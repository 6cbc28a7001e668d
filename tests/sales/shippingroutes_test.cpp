// Shipping, returns and the shortages of the open orders, over HTTPS against the real API.
#include "ordertestrows.h"

#include "server/accounts/userstore.h"
#include "server/db/results.h"
#include "server/db/settingsstore.h"
#include "server/sales/customerorder.h"
#include "support/storedpasswords.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace testsupport;

namespace {

// Becomes the server's authToken in SetUp and is used there to create the two groups. The tests
// themselves act with the session tokens of the clerk and the seller, so that permissions are
// really checked.
const QByteArray AdminKey = "shipping-routes-admin-key";
// A "restock" left out of a return line.
const QJsonValue Absent(QJsonValue::Undefined);

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A is 2 of part P and 1 of part S; B is sold from finished stock only. The clerk may do
// everything; the seller may only read and change customer orders.
class ShippingRoutes : public OrderRowsTest
{
protected:
    // The steps build on each other: the key is configured before the server starts, the groups
    // are created with that key, and the users that login() stores name those groups.
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        // GTEST_SKIP and the ASSERT macros return only from the function they stand in, so a base
        // SetUp that skipped or failed comes back here like a good one. Without this check the
        // code below would go on without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        server.config().authToken = QString::fromLatin1(AdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // A 201 is asserted because nothing after it makes sense without the group: a user of a
        // missing group would turn up later as a puzzling refusal in some test.
        ASSERT_EQ(server
                      .send("POST", "/api/groups", AdminKey,
                            R"({"groupName": "all", "permissions": [{"table": "*", "read": true, "add": true,
                           "change": true, "delete": true}]})")
                      .status,
                  201);
        ASSERT_EQ(server
                      .send("POST", "/api/groups", AdminKey,
                            R"({"groupName": "orders", "permissions": [{"table": "customerOrders", "read": true,
                           "change": true}]})")
                      .status,
                  201);
        clerk = login("clerk", "all");
        seller = login("seller", "orders");
        // The refusals checked in the tests name a product by this text ("Axle set: only 3 left to
        // ship"), so renaming one here means changing the expected messages too.
        product("A", "Axle set");
        product("B", "Bolt box");
        part("P", "Pin");
        part("S", "Sleeve");
        productPart("A", "P", "2");
        productPart("A", "S", "1");
    }

    // A user of the group, stored directly (at a small hash strength, so the login is quick: the
    // user routes have tests of their own), logged in; the session token.
    QByteArray login(const QByteArray &name, const QByteArray &group)
    {
        // The password follows from the name, for example "clerk password 1", and is hashed and
        // sent from this one variable, so that both sides agree.
        const QString password = QString::fromLatin1(name + " password 1");
        CDBRecord_User user;
        user.UserName = QString::fromLatin1(name);
        user.DisplayName = user.UserName;
        user.PasswordHash = quickPasswordHash(password);
        user.Groups = QStringList{QString::fromLatin1(group)};
        QString error;
        // EXPECT and not ASSERT here and below: the ASSERT macros need a function that returns
        // void, and this one returns the token. After a failure it goes on and returns whatever
        // token the reply holds, which is empty if there is none.
        EXPECT_EQ(AddUser(*db, user, error), DBResult::Done) << error.toStdString();
        // The JSON is joined from pieces without escaping, so the name and the password must hold
        // no quote or backslash.
        const HttpReply reply =
            server.send("POST", "/api/login", QByteArray(),
                        R"({"userName": ")" + name + R"(", "password": ")" + password.toLatin1() + R"("})");
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json().value(QStringLiteral("token")).toString().toLatin1();
    }

    // An empty token means the clerk. An empty body also has a meaning: it asks to ship everything
    // outstanding, unlike shipLines({}), which sends an empty list of lines and is refused.
    HttpReply ship(const QString &orderId, const QByteArray &body = QByteArray(), const QByteArray &token = {})
    {
        return server.send("POST", "/api/customer-orders/" + orderId.toUtf8() + "/ship",
                           token.isEmpty() ? clerk : token, body);
    }
    // Takes an object where ship() takes bytes, because a return has to name its shipment and
    // lines. As in ship(), an empty token means the clerk.
    HttpReply returnGoods(const QString &orderId, const QJsonObject &body, const QByteArray &token = {})
    {
        return server.send("POST", "/api/customer-orders/" + orderId.toUtf8() + "/return",
                           token.isEmpty() ? clerk : token, jsonBody(body));
    }
    // "what" is both the last part of the path and the key of the array in the reply, as in
    // "shipments" or "returns". The status must be 200 even for an unknown order, which answers
    // with an empty list and not with a 404.
    QJsonArray listOf(const QString &orderId, const char *what)
    {
        const HttpReply reply =
            server.send("GET", "/api/customer-orders/" + orderId.toUtf8() + "/" + QByteArray(what), clerk);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json().value(QLatin1String(what)).toArray();
    }
    // The quantity is a JSON value and not a string, so that a test can also send the number 2,
    // which the server must refuse. Lines are kept in order and duplicates stay in, since a line
    // given twice is a case of its own.
    static QByteArray shipLines(const QList<QPair<QString, QJsonValue>> &lines)
    {
        QJsonArray array;
        for (const auto &line : lines)
            array.append(
                QJsonObject{{QStringLiteral("lineId"), line.first}, {QStringLiteral("quantity"), line.second}});
        return jsonBody(QJsonObject{{QStringLiteral("lines"), array}});
    }
    static QJsonObject returnLine(const QString &lineId, const QString &quantity, const QJsonValue &restock = Absent)
    {
        QJsonObject line{{QStringLiteral("lineId"), lineId}, {QStringLiteral("quantity"), quantity}};
        // Undefined leaves the key out, while null, false or a text is sent as given. The
        // difference matters: a missing "restock" means restocking, and null is refused.
        if (!restock.isUndefined())
            line.insert(QStringLiteral("restock"), restock);
        return line;
    }

    QString setting(const QString &name)
    {
        // The text stays as it is when no value is read, so a test can tell a setting that was
        // never written from one that holds an empty text.
        QString stored = QStringLiteral("(none)");
        QString error;
        ReadSetting(*db, name, stored, error);
        return stored;
    }
    // The ASSERT ends this helper but not the test that called it; the failure is still recorded
    // there.
    void setSetting(const QString &name, const QString &stored)
    {
        QString error;
        ASSERT_EQ(WriteSetting(*db, name, stored, QStringLiteral("2025-01-01T00:00:00Z"), error), SettingResult::Stored)
            << error.toStdString();
    }
    QString lotQuantity(const QString &table, const QString &key, const QString &id)
    {
        // Table and column names cannot be bound as SQL parameters, so they are put into the text
        // and must be literals from the tests; the id is bound. The key column differs by table:
        // ID for product lots, InventoryID for part lots.
        return value(QStringLiteral("SELECT Quantity FROM %1 WHERE %2 = ?").arg(table, key), {id});
    }
    // "lot:quantity" of the order's part reservations, by lot.
    QStringList partReservations(const QString &orderId)
    {
        // Without the ORDER BY the rows could come in any order, and the tests compare the whole
        // list at once.
        const CDBQueryResult rows =
            db->Exec(QStringLiteral("SELECT InventoryID, Quantity FROM VL_StockReservations WHERE OwnerTable = "
                                    "'customerOrders' AND OwnerID = ? ORDER BY InventoryID"),
                     {orderId});
        QStringList texts;
        for (const QVariantList &row : rows.Rows)
            texts.append(row[0].toString() + ":" + QString::number(row[1].toDouble()));
        return texts;
    }

    QByteArray clerk;
    QByteArray seller;
};

// Reads one text from the summary's lineList, with lines counted from 0. A missing line or key
// gives an empty text and no crash, so the comparison in the test fails instead.
QString lineStatus(const QJsonObject &summary, int line, const char *key)
{
    return summary.value(QStringLiteral("lineList")).toArray().at(line).toObject().value(QLatin1String(key)).toString();
}

TEST_P(ShippingRoutes, ShipsPartOfAnOrderThenTheRestTakingFinishedStockFirst)
{
    order("O1", "Seven");
    line("L1", "O1", "A", "3", "2024-01-01T00:00:00Z", QString(), "2.50");
    line("L2", "O1", "B", "2", "2024-01-02T00:00:00Z");
    // One finished A against a shipment of two, so that the shipment has to mix both sources: one
    // piece from this lot and one from parts.
    productLot("PA", "A", 1);
    productLot("PB", "B", 5);
    partLot("P-1", "P", "10", "2024-01-01T00:00:00Z");
    partLot("S-1", "S", "10", "2024-01-01T00:00:00Z");
    ASSERT_FALSE(HasFatalFailure());

    // The spaces around the 2 are deliberate: a quantity given as text is trimmed before it is
    // read.
    const HttpReply part = ship("O1", shipLines({{"L1", " 2 "}}));
    ASSERT_EQ(part.status, 200) << part.body.constData();
    // One A and both B are still to go, so the order keeps the status it had before the shipment.
    EXPECT_EQ(part.json().value(QStringLiteral("status")).toString(), QStringLiteral("Open"));
    EXPECT_EQ(lineStatus(part.json(), 0, "shipped"), QStringLiteral("2"));
    EXPECT_EQ(part.json().value(QStringLiteral("order")).toObject().value(QStringLiteral("customerName")).toString(),
              QString());
    // The finished A first, then the parts of one more.
    EXPECT_EQ(lotQuantity("VL_ProductInventory", "ID", "PA").toInt(), 0);
    // One A from parts takes 2 P and 1 S: 10 - 2 = 8 here and 10 - 1 = 9 below. Had the finished
    // piece been passed over, P would stand at 6.
    EXPECT_EQ(lotQuantity("VL_PartInventory", "InventoryID", "P-1").toDouble(), 8.0);
    EXPECT_EQ(lotQuantity("VL_PartInventory", "InventoryID", "S-1").toDouble(), 9.0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_ProductStockMovements WHERE InventoryID = 'PA' AND Kind = 'shipped'"),
              QStringLiteral("1"));
    // One movement row for the lot, although two pins left it: the history counts withdrawals and
    // not pieces.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_StockMovements WHERE InventoryID = 'P-1'"), QStringLiteral("1"));

    // Without a body everything outstanding goes: 1 A from parts and 2 B.
    const HttpReply rest = ship("O1");
    ASSERT_EQ(rest.status, 200) << rest.body.constData();
    EXPECT_EQ(rest.json().value(QStringLiteral("status")).toString(), QStringLiteral("Shipped"));
    // The default of -1 keeps a missing key from passing as the expected 0.
    EXPECT_EQ(rest.json().value(QStringLiteral("outstandingLines")).toInt(-1), 0);
    EXPECT_FALSE(value("SELECT DateShipped FROM VL_CustomerOrders WHERE ID = 'O1'").isEmpty());
    // B comes from finished stock, 5 - 2 = 3, and the last A takes two more pins, 8 - 2 = 6.
    EXPECT_EQ(lotQuantity("VL_ProductInventory", "ID", "PB").toInt(), 3);
    EXPECT_EQ(lotQuantity("VL_PartInventory", "InventoryID", "P-1").toDouble(), 6.0);

    const QJsonArray shipments = listOf("O1", "shipments");
    // Two shipments, oldest first; the checks below rely on that order to match the invoice
    // numbers.
    ASSERT_EQ(shipments.size(), 2);
    const QJsonObject first = shipments.at(0).toObject();
    const QJsonObject second = shipments.at(1).toObject();
    EXPECT_EQ(first.value(QStringLiteral("invoiceNumber")).toString(), QStringLiteral("INV-000001"));
    EXPECT_EQ(first.value(QStringLiteral("userName")).toString(), QStringLiteral("clerk"));
    // Two A at 2.50 each. The total covers this shipment alone and not the whole order, which has
    // three A.
    EXPECT_EQ(first.value(QStringLiteral("total")).toString(), QStringLiteral("5.00"));
    EXPECT_TRUE(first.value(QStringLiteral("totalComplete")).toBool());
    EXPECT_EQ(second.value(QStringLiteral("invoiceNumber")).toString(), QStringLiteral("INV-000002"));
    const QJsonArray lines = second.value(QStringLiteral("lines")).toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).toObject().value(QStringLiteral("productName")).toString(), QStringLiteral("Axle set"));
    EXPECT_EQ(lines.at(1).toObject().value(QStringLiteral("quantity")).toString(), QStringLiteral("2"));
    EXPECT_EQ(lines.at(1).toObject().value(QStringLiteral("returnable")).toInt(), 2);
    // B has no price: the total sums the priced line only.
    EXPECT_EQ(second.value(QStringLiteral("total")).toString(), QStringLiteral("2.50"));
    // The default of true makes a missing key fail, because the expected answer is false.
    EXPECT_FALSE(second.value(QStringLiteral("totalComplete")).toBool(true));

    // Shipping a finished order is a conflict (409), while an unknown order is not found (404).
    const HttpReply again = ship("O1");
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.errorMessage(), QStringLiteral("The order is shipped already."));
    EXPECT_EQ(ship("NOPE").status, 404);
    EXPECT_EQ(listOf("NOPE", "shipments").size(), 0);
}

TEST_P(ShippingRoutes, AReservedOrderGivesBackShipsAndReservesTheRest)
{
    order("O1", "Seven");
    line("L1", "O1", "A", "3", "2024-01-01T00:00:00Z");
    partLot("P-1", "P", "10", "2024-01-01T00:00:00Z");
    partLot("S-1", "S", "10", "2024-01-01T00:00:00Z");
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    // Reserving is done directly on the store, with a user name and a fixed time, because this
    // test is about what shipping does to reservations that already exist.
    ASSERT_EQ(CDBAccess_CustomerOrders::Reserve(*db, "O1", "clerk", "2025-01-01T00:00:00.000Z", error),
              CheckedWrite::Done)
        << error.toStdString();
    // Three A with no finished stock reserve 3 x 2 = 6 pins and 3 x 1 = 3 sleeves.
    EXPECT_EQ(partReservations("O1"), (QStringList{"P-1:6", "S-1:3"}));

    const HttpReply one = ship("O1", shipLines({{"L1", "1"}}));
    ASSERT_EQ(one.status, 200) << one.body.constData();
    // A partly shipped order stays reserved, with reservations for the two A still to go: 4 pins
    // and 2 sleeves. The shipped A took its 2 pins out of the lot, which leaves 10 - 2 = 8.
    EXPECT_EQ(one.json().value(QStringLiteral("status")).toString(), QStringLiteral("Reserved"));
    EXPECT_EQ(partReservations("O1"), (QStringList{"P-1:4", "S-1:2"}));
    EXPECT_EQ(lotQuantity("VL_PartInventory", "InventoryID", "P-1").toDouble(), 8.0);
    // The lot keeps its own reserved figure beside the reservation rows, and the two must agree:
    // P-1:4 above and 4 here. If they drift apart, the free stock comes out wrong for other
    // orders.
    EXPECT_EQ(value("SELECT Reserved FROM VL_PartInventory WHERE InventoryID = 'P-1'").toDouble(), 4.0);

    const HttpReply rest = ship("O1");
    ASSERT_EQ(rest.status, 200) << rest.body.constData();
    EXPECT_EQ(rest.json().value(QStringLiteral("status")).toString(), QStringLiteral("Shipped"));
    // Nothing stays held once the order is complete. The last two A take 4 pins, so the lot goes
    // from 8 to 4 and its reserved figure from 4 to 0.
    EXPECT_TRUE(partReservations("O1").isEmpty());
    EXPECT_EQ(value("SELECT Reserved FROM VL_PartInventory WHERE InventoryID = 'P-1'").toDouble(), 0.0);
    EXPECT_EQ(lotQuantity("VL_PartInventory", "InventoryID", "P-1").toDouble(), 4.0);
}

TEST_P(ShippingRoutes, ShipmentLinesKeepThePriceAndVariantOfTheDay)
{
    variant("A-R", "A", "Colour=Red");
    order("O1", "Seven");
    line("L1", "O1", "A", "2", "2024-01-01T00:00:00Z", "A-R", "4.00");
    // Both pieces are in stock as the red variant, so neither shipment needs parts and the test
    // depends only on what the shipment lines record.
    productLot("PAR", "A", 2, "A-R");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(ship("O1", shipLines({{"L1", "1"}})).status, 200);
    // Price and attributes change between the two shipments. If the shipment list read them from
    // the order line and the variant, the first shipment would now show 9.00 and Blue as well.
    value("UPDATE VL_CustomerOrderLines SET UnitPrice = '9.00' WHERE ID = 'L1'");
    value("UPDATE VL_ProductVariants SET Attributes = 'Colour=Blue' WHERE ID = 'A-R'");
    ASSERT_EQ(ship("O1").status, 200);

    const QJsonArray shipments = listOf("O1", "shipments");
    ASSERT_EQ(shipments.size(), 2);
    // The shipment made before the change still has the old price, 1 x 4.00, and the old colour in
    // its product name; the later one has the new values.
    const QJsonObject then = shipments.at(0).toObject().value(QStringLiteral("lines")).toArray().at(0).toObject();
    const QJsonObject later = shipments.at(1).toObject().value(QStringLiteral("lines")).toArray().at(0).toObject();
    EXPECT_EQ(then.value(QStringLiteral("unitPrice")).toString(), QStringLiteral("4.00"));
    EXPECT_EQ(then.value(QStringLiteral("lineTotal")).toString(), QStringLiteral("4.00"));
    EXPECT_EQ(then.value(QStringLiteral("productName")).toString(), QStringLiteral("Axle set, Colour=Red"));
    EXPECT_EQ(then.value(QStringLiteral("productNumber")).toString(), QStringLiteral("A-N"));
    EXPECT_EQ(later.value(QStringLiteral("unitPrice")).toString(), QStringLiteral("9.00"));
    EXPECT_EQ(later.value(QStringLiteral("productName")).toString(), QStringLiteral("Axle set, Colour=Blue"));
}

TEST_P(ShippingRoutes, RefusedShipmentsChangeNothingAndTakeNoInvoiceNumber)
{
    // This product has no lot, no parts and no components, so nothing can supply it. It serves the
    // refusal for missing stock.
    product("N", "crate");
    order("O1", "Seven");
    line("L1", "O1", "A", "3", "2024-01-01T00:00:00Z");
    order("O2", "Eight");
    line("L9", "O2", "N", "1", "2024-01-01T00:00:00Z");
    // Enough stock for the whole of O1, so that its refusals come from what was asked for and not
    // from a shortage.
    productLot("PA", "A", 3);
    ASSERT_FALSE(HasFatalFailure());
    // Each row is one request and its expected answer. The rows run in turn on the same data,
    // which works because a refused shipment changes nothing; a row that succeeded would upset
    // those after it.
    const struct
    {
        QString orderId;
        QByteArray body;
        int status;
        QString message;
    } refusals[] = {
        {"O1", shipLines({{"L1", "4"}}), 409, "Axle set: only 3 left to ship, not 4."},
        {"O1", shipLines({{"L1", 2}}), 409, "Axle set: how many to ship must be a whole number above 0."},
        {"O1", shipLines({{"L1", "2.0"}}), 409, "Axle set: how many to ship must be a whole number above 0."},
        {"O1", shipLines({{"L1", "0"}}), 409, "Axle set: how many to ship must be a whole number above 0."},
        {"O1", shipLines({}), 409, "Say how many to ship of at least one line."},
        {"O1", shipLines({{"X", "1"}}), 409, "The order has no line X."},
        {"O1", shipLines({{"L1", "1"}, {"L1", "1"}}), 409, "A line is in the shipment twice."},
        // A product with neither stock nor parts is short like a part.
        {"O2", QByteArray(), 409, "Not enough stock: crate (needs 1, 0 free). Nothing was shipped."},
    };
    for (const auto &refusal : refusals) {
        const HttpReply reply = ship(refusal.orderId, refusal.body);
        EXPECT_EQ(reply.status, refusal.status) << refusal.body.constData() << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), refusal.message) << refusal.body.constData();
    }
    // Checked once after all the refusals, so a trace left by any of them shows up here.
    EXPECT_EQ(count("VL_CustomerShipments"), 0);
    EXPECT_EQ(count("VL_CustomerShipmentLines"), 0);
    // A refused shipment must not use up an invoice number, or the numbering would have gaps.
    EXPECT_EQ(setting("lastInvoiceNumber"), QStringLiteral("(none)"));
    EXPECT_EQ(lotQuantity("VL_ProductInventory", "ID", "PA").toInt(), 3);
    EXPECT_EQ(value("SELECT Shipped FROM VL_CustomerOrderLines WHERE ID = 'L1'"), QStringLiteral("0"));
}

TEST_P(ShippingRoutes, InvoiceNumbersFollowTheHighestGivenEvenWhenTheSettingIsWrong)
{
    order("O1", "Seven");
    // Five shipments of one piece follow, so the stock and the order line must cover at least
    // five; with six the order also stays open throughout.
    line("L1", "O1", "B", "6", "2024-01-01T00:00:00Z");
    productLot("PB", "B", 6);
    ASSERT_FALSE(HasFatalFailure());
    // The EXPECT lets the test go on after a failure, so the list of invoice numbers at the end is
    // compared as well.
    const auto shipOne = [&]() {
        const HttpReply reply = ship("O1", shipLines({{"L1", "1"}}));
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
    };
    shipOne(); // 1: no setting yet
    setSetting("lastInvoiceNumber", "junk");
    shipOne(); // 2, not 1 again
    // A setting above the highest number given wins: the last invoice was 2, and the next is 9 + 1
    // = 10. The unreadable setting before it counted for nothing, so 1 + 1 = 2 came from the
    // invoices themselves.
    setSetting("lastInvoiceNumber", "9");
    shipOne(); // 10
    value("DELETE FROM VL_Settings WHERE Name = 'lastInvoiceNumber'");
    shipOne(); // 11: the stored 10 is above the stored 2, as numbers
    // Shows that six digits are the least width and not a limit: 999999 + 1 has seven digits and
    // is written in full as INV-1000000.
    setSetting("lastInvoiceNumber", "999999");
    shipOne();
    EXPECT_EQ(setting("lastInvoiceNumber"), QStringLiteral("1000000"));
    QStringList invoices;
    for (const QJsonValue &shipment : listOf("O1", "shipments"))
        invoices.append(shipment.toObject().value(QStringLiteral("invoiceNumber")).toString());
    // The list keeps the order of shipping, and the jump from 2 to 10 stays: numbers skipped by
    // the setting are not filled in later.
    EXPECT_EQ(invoices, (QStringList{"INV-000001", "INV-000002", "INV-000010", "INV-000011", "INV-1000000"}));
}

TEST_P(ShippingRoutes, ReturnsWithAndWithoutRestockingUnderCreditNotes)
{
    order("O1", "Seven");
    line("L1", "O1", "A", "3", "2024-01-01T00:00:00Z", QString(), "2.50");
    line("L2", "O1", "B", "2", "2024-01-02T00:00:00Z", QString(), "1.00");
    productLot("PA", "A", 3);
    productLot("PB", "B", 2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(ship("O1").status, 200);
    const QJsonObject shipment = listOf("O1", "shipments").at(0).toObject();
    const QString shipmentId = shipment.value(QStringLiteral("id")).toString();
    // A return refers to the lines of the shipment by their own ids, not to the order lines L1 and
    // L2. The ids are made by the server, so they have to be read back from the list.
    const QJsonArray shipped = shipment.value(QStringLiteral("lines")).toArray();
    const QString lineA = shipped.at(0).toObject().value(QStringLiteral("lineId")).toString();
    const QString lineB = shipped.at(1).toObject().value(QStringLiteral("lineId")).toString();

    // The first line leaves "restock" out, so its 2 A go back into stock; the second says false,
    // so its 1 B does not. The spaces around the reason and the first location must be trimmed.
    const HttpReply back =
        returnGoods("O1", QJsonObject{{"shipmentId", shipmentId},
                                      {"reason", " Dented "},
                                      {"location1", " Shelf 1 "},
                                      {"location2", "B"},
                                      {"location3", "C"},
                                      {"location4", "D"},
                                      {"lines", QJsonArray{returnLine(lineA, "2"), returnLine(lineB, "1", false)}}});
    ASSERT_EQ(back.status, 201) << back.body.constData();
    EXPECT_EQ(back.json().value(QStringLiteral("message")).toString(),
              QStringLiteral("3 pieces came back under credit note CN-000001; 2 of them are back in stock."));
    const QJsonObject recorded = back.json().value(QStringLiteral("return")).toObject();
    // Credited at the shipped prices: 2 x 2.50 + 1 x 1.00 = 6.00. The B counts in full, whether or
    // not it goes back into stock.
    EXPECT_EQ(recorded.value(QStringLiteral("total")).toString(), QStringLiteral("6.00"));
    EXPECT_EQ(recorded.value(QStringLiteral("invoiceNumber")).toString(), QStringLiteral("INV-000001"));
    EXPECT_EQ(recorded.value(QStringLiteral("reason")).toString(), QStringLiteral("Dented"));
    EXPECT_EQ(recorded.value(QStringLiteral("restocked")).toInt(), 2);

    // The restocked pieces are a new lot at the four locations, with its history row.
    const CDBQueryResult lots =
        db->Exec(QStringLiteral("SELECT ID, ProductID, Quantity, Reserved, Location1, Location4, UnitCost, Notes FROM "
                                "VL_ProductInventory WHERE ID NOT IN ('PA', 'PB')"));
    ASSERT_TRUE(lots.Ok) << lots.Error.toStdString();
    // Exactly one lot: the A. The B that was not restocked must leave no lot behind.
    ASSERT_EQ(lots.Rows.size(), 1);
    const QVariantList lot = lots.Rows.at(0);
    EXPECT_EQ(lot[1].toString(), QStringLiteral("A"));
    EXPECT_EQ(lot[2].toInt(), 2);
    // Returned goods come back free, not reserved for the order they came from, and the new lot
    // carries no unit cost.
    EXPECT_EQ(lot[3].toInt(), 0);
    EXPECT_EQ(lot[4].toString(), QStringLiteral("Shelf 1"));
    EXPECT_EQ(lot[5].toString(), QStringLiteral("D"));
    EXPECT_EQ(lot[6].toString(), QString());
    EXPECT_EQ(lot[7].toString(), QStringLiteral("Returned: order Seven, credit note CN-000001"));
    EXPECT_EQ(value("SELECT Kind FROM VL_ProductStockMovements WHERE InventoryID = ?", {lot[0]}),
              QStringLiteral("returned"));
    // The return line remembers the lot it created, which ties the credit note to the stock it
    // brought back.
    EXPECT_EQ(value("SELECT LotID FROM VL_CustomerReturnLines WHERE ShipmentLineID = ?", {lineA}), lot[0].toString());

    // What can still come back shrinks.
    const QJsonArray after = listOf("O1", "shipments").at(0).toObject().value(QStringLiteral("lines")).toArray();
    // For A, 3 were shipped and 2 came back, so 1 can still come back; for B it is 2 - 1 = 1.
    EXPECT_EQ(after.at(0).toObject().value(QStringLiteral("returned")).toInt(), 2);
    EXPECT_EQ(after.at(0).toObject().value(QStringLiteral("returnable")).toInt(), 1);
    EXPECT_EQ(after.at(1).toObject().value(QStringLiteral("returnable")).toInt(), 1);
    // Asks for 2 where 1 is left. The limit holds without restocking too, since it guards the
    // credit as well as the stock.
    const HttpReply tooMany = returnGoods("O1", QJsonObject{{"shipmentId", shipmentId},
                                                            {"lines", QJsonArray{returnLine(lineA, "2", false)}}});
    EXPECT_EQ(tooMany.status, 409);
    EXPECT_EQ(tooMany.errorMessage(), QStringLiteral("Axle set: only 1 of that shipment can still come back, not 2."));

    // Credit notes 9 and 10 list after 1, as numbers.
    setSetting("lastCreditNumber", "8");
    // Takes back the last A and the last B, one credit note each. After this nothing of the
    // shipment can be returned, which the next refusal needs.
    for (const QString &lineId : {lineA, lineB}) {
        const HttpReply reply = returnGoods("O1", QJsonObject{{"shipmentId", shipmentId},
                                                              {"lines", QJsonArray{returnLine(lineId, "1", false)}}});
        ASSERT_EQ(reply.status, 201) << reply.body.constData();
    }
    QStringList credits;
    for (const QJsonValue &each : listOf("O1", "returns"))
        credits.append(each.toObject().value(QStringLiteral("creditNumber")).toString());
    EXPECT_EQ(credits, (QStringList{"CN-000001", "CN-000009", "CN-000010"}));
    // The same limit as before, now at zero, has a sentence of its own instead of "only 0".
    const HttpReply allBack = returnGoods("O1", QJsonObject{{"shipmentId", shipmentId},
                                                            {"lines", QJsonArray{returnLine(lineA, "1", false)}}});
    EXPECT_EQ(allBack.status, 409);
    EXPECT_EQ(allBack.errorMessage(), QStringLiteral("Axle set: all of that shipment has come back already."));
    // The line id is real and fully returned, yet the answer is about the shipment: the shipment
    // is looked up before its lines are judged.
    EXPECT_EQ(returnGoods("O1", QJsonObject{{"shipmentId", "other"}, {"lines", QJsonArray{returnLine(lineA, "1")}}})
                  .errorMessage(),
              QStringLiteral("The order has no such shipment."));
}

TEST_P(ShippingRoutes, RestockMustBeABooleanAndAsksForTheProductsRight)
{
    order("O1", "Seven");
    line("L2", "O1", "B", "2", "2024-01-02T00:00:00Z");
    // Just enough for the order, so this lot is empty after shipping but its row stays. The lot
    // counts below therefore start at 1.
    productLot("PB", "B", 2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(ship("O1").status, 200);
    const QJsonObject shipment = listOf("O1", "shipments").at(0).toObject();
    const QString shipmentId = shipment.value(QStringLiteral("id")).toString();
    const QString lineB =
        shipment.value(QStringLiteral("lines")).toArray().at(0).toObject().value(QStringLiteral("lineId")).toString();
    const auto body = [&](const QJsonValue &restock) {
        return QJsonObject{{"shipmentId", shipmentId}, {"lines", QJsonArray{returnLine(lineB, "1", restock)}}};
    };
    // A text is refused before the products right is asked, for the seller and the clerk alike.
    for (const QJsonValue &restock :
         {QJsonValue("no"), QJsonValue("false"), QJsonValue(0), QJsonValue(QJsonValue::Null)}) {
        // The seller comes first to show the order of the checks: 400 for the bad value, where a
        // missing right would give 403.
        for (const QByteArray &token : {seller, clerk}) {
            const HttpReply reply = returnGoods("O1", body(restock), token);
            EXPECT_EQ(reply.status, 400) << reply.body.constData();
            EXPECT_EQ(reply.errorMessage(), QStringLiteral("\"restock\" must be true or false."));
        }
    }
    // Eight refused requests must leave no return, no new lot and no used credit number.
    EXPECT_EQ(count("VL_CustomerReturns"), 0);
    EXPECT_EQ(count("VL_ProductInventory"), 1);
    EXPECT_EQ(setting("lastCreditNumber"), QStringLiteral("(none)"));
    // Absent is restocking, which the seller may not do; false is not.
    EXPECT_EQ(returnGoods("O1", body(Absent), seller).status, 403);
    EXPECT_EQ(returnGoods("O1", body(true), seller).status, 403);
    EXPECT_EQ(count("VL_CustomerReturns"), 0);
    // Without restocking, the right to change customer orders is enough, so the same seller now
    // succeeds with the first of the two pieces.
    const HttpReply kept = returnGoods("O1", body(false), seller);
    ASSERT_EQ(kept.status, 201) << kept.body.constData();
    EXPECT_EQ(kept.json().value(QStringLiteral("message")).toString(),
              QStringLiteral("1 piece came back under credit note CN-000001; it was not put back into stock."));
    EXPECT_EQ(count("VL_ProductInventory"), 1);
    // The clerk returns the second piece. It gets number 2, which shows that the two 403 answers
    // took no number, and its new lot stands beside the empty PB.
    const HttpReply stocked = returnGoods("O1", body(Absent));
    ASSERT_EQ(stocked.status, 201) << stocked.body.constData();
    EXPECT_EQ(stocked.json().value(QStringLiteral("message")).toString(),
              QStringLiteral("1 piece came back under credit note CN-000002; it is back in stock."));
    EXPECT_EQ(count("VL_ProductInventory"), 2);
}

TEST_P(ShippingRoutes, ShortagesOverTheOpenOrdersCountOrdersWithoutAStatus)
{
    // The oldest open order takes the finished A; the two after it need parts. A reserved and a
    // shipped order need nothing from the others.
    order("O1", "One");
    // The age of an order decides who gets the finished stock first, so the dates are set
    // explicitly and not left to whatever order() stores.
    value("UPDATE VL_CustomerOrders SET DateAdded = '2024-01-01' WHERE ID = 'O1'");
    order("O2", "Two", QString());
    value("UPDATE VL_CustomerOrders SET DateAdded = '2024-01-02' WHERE ID = 'O2'");
    // This order has neither a status nor a name. It must still count as open, and the list of
    // orders has to call it by its id.
    order("O3", "", QString());
    value("UPDATE VL_CustomerOrders SET DateAdded = '2024-01-03' WHERE ID = 'O3'");
    order("O4", "Four", "Reserved");
    order("O5", "Five", "Shipped");
    // O2 wants 2 A and the others 1. With the finished piece gone to O1, the open orders need
    // parts for 2 + 1 = 3 A.
    for (const char *id : {"O1", "O2", "O3", "O4", "O5"})
        line(QString("L") + id, id, "A", QString(id) == QLatin1String("O2") ? "2" : "1", "2024-01-01T00:00:00Z");
    productLot("PA", "A", 1);
    partLot("P-1", "P", "3", "2024-01-01T00:00:00Z");
    row("VL_AssemblyTemplates", {{"ID", "T1"}, {"Name", "Pin press"}, {"PartID", "P"}});
    // A planned assembly counts as being made, so it lowers what is still to make by 1.
    row("VL_Assemblies",
        {{"ID", "AS1"}, {"TemplateID", "T1"}, {"PartID", "P"}, {"Quantity", "1"}, {"Status", "Planned"}});
    row("VL_PurchaseOrders", {{"ID", "PO1"}, {"Status", "Ordered"}});
    // Of 2.5 ordered, 1 has arrived, so 1.5 sleeves are still to come.
    row("VL_PurchaseOrderLines",
        {{"ID", "POL1"}, {"OrderID", "PO1"}, {"PartID", "S"}, {"Quantity", "2.5"}, {"Received", "1"}});
    // This purchase order is Open, not Ordered, so its 9 sleeves must not count as on order; if
    // they did, no sleeve would be left to make.
    row("VL_PurchaseOrders", {{"ID", "PO2"}, {"Status", "Open"}});
    row("VL_PurchaseOrderLines",
        {{"ID", "POL2"}, {"OrderID", "PO2"}, {"PartID", "S"}, {"Quantity", "9"}, {"Received", "0"}});
    ASSERT_FALSE(HasFatalFailure());

    const HttpReply reply = server.send("GET", "/api/order-shortages", clerk);
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QJsonObject json = reply.json();
    EXPECT_EQ(json.value(QStringLiteral("openOrders")).toInt(), 3);
    EXPECT_EQ(json.value(QStringLiteral("summary")).toString(),
              QStringLiteral("3 open orders need 2 parts; 2 are short."));
    const QJsonArray parts = json.value(QStringLiteral("parts")).toArray();
    ASSERT_EQ(parts.size(), 2);
    const QJsonObject pin = parts.at(0).toObject();
    const QJsonObject sleeve = parts.at(1).toObject();
    EXPECT_EQ(pin.value(QStringLiteral("partName")).toString(), QStringLiteral("Pin"));
    // Three A need 3 x 2 = 6 pins. With 3 free the shortage is 3, and the one being made leaves 2
    // to make.
    EXPECT_EQ(pin.value(QStringLiteral("needed")).toString(), QStringLiteral("6"));
    EXPECT_EQ(pin.value(QStringLiteral("free")).toString(), QStringLiteral("3"));
    EXPECT_EQ(pin.value(QStringLiteral("short")).toString(), QStringLiteral("3"));
    EXPECT_EQ(pin.value(QStringLiteral("madeBy")).toString(), QStringLiteral("Pin press"));
    EXPECT_EQ(pin.value(QStringLiteral("madeById")).toString(), QStringLiteral("T1"));
    EXPECT_EQ(pin.value(QStringLiteral("beingMade")).toString(), QStringLiteral("1"));
    EXPECT_EQ(pin.value(QStringLiteral("toMake")).toString(), QStringLiteral("2"));
    // Oldest first, and without One, whose need was met from finished stock.
    EXPECT_EQ(pin.value(QStringLiteral("orders")).toVariant().toStringList(), (QStringList{"Two", "O3"}));
    EXPECT_EQ(sleeve.value(QStringLiteral("needed")).toString(), QStringLiteral("3"));
    EXPECT_EQ(sleeve.value(QStringLiteral("onOrder")).toString(), QStringLiteral("1.5"));
    // Three sleeves are short and 1.5 are on order, which leaves 1.5; that is rounded up to 2,
    // since half a sleeve cannot be made.
    EXPECT_EQ(sleeve.value(QStringLiteral("toMake")).toString(), QStringLiteral("2"));
    EXPECT_EQ(sleeve.value(QStringLiteral("madeBy")).toString(), QString());
}

// Gearbox takes 999999 gear trains of 999999 gears of 999999 pins each: more pins than can be
// counted. Kit takes so many bolt boxes that two kits cannot be counted.
class UncountableBills : public ShippingRoutes
{
protected:
    void SetUp() override
    {
        // Brings the server, the logins and the products A and B. The kit below is made of B, so
        // this has to come first.
        ShippingRoutes::SetUp();
        // The same check as in the base: its early return ends only its own SetUp, and this one
        // would otherwise go on.
        if (IsSkipped() || HasFatalFailure())
            return;
        product("G1", "Gearbox");
        product("G2", "Gear train");
        product("G3", "Gear");
        component("G1", "G2", "999999");
        component("G2", "G3", "999999");
        productPart("G3", "P", "999999");
        product("K", "Kit");
        // The largest signed 64-bit number. A single kit still fits, but two would overflow, so
        // the failure comes from the order's quantity and not from the bill itself.
        component("K", "B", "9223372036854775807");
    }
};

// Reserving or shipping an order with such a line is refused with the sentence that names the
// product, and writes nothing; its summary shows the product as needed finished and says why;
// shipping its other lines alone goes ahead.
TEST_P(UncountableBills, StepsRefuseTheOrderAndItsSummarySaysWhy)
{
    order("O1", "One");
    line("L1", "O1", "A", "1", "2024-01-01T00:00:00Z");
    line("L2", "O1", "G1", "1", "2024-01-02T00:00:00Z");
    order("O2", "Two");
    line("L3", "O2", "K", "2", "2024-01-01T00:00:00Z");
    // The A of O1 could be shipped from this lot. The whole order must be refused all the same,
    // because one of its lines cannot be counted.
    productLot("PA", "A", 1);
    partLot("P-1", "P", "10", "2024-01-01T00:00:00Z");
    ASSERT_FALSE(HasFatalFailure());

    // The same sentence starts both refusals and only its end tells the step. O1 fails on the
    // depth of its bill, O2 on the quantity of its line.
    const struct
    {
        const char *step;
        QByteArray orderId;
        QString message;
    } refusals[] = {
        {"reserve", "O1", "The bill of parts of Gearbox is too large to count. Nothing was reserved."},
        {"ship", "O1", "The bill of parts of Gearbox is too large to count. Nothing was shipped."},
        {"reserve", "O2", "The bill of parts of Kit is too large to count. Nothing was reserved."},
        {"ship", "O2", "The bill of parts of Kit is too large to count. Nothing was shipped."},
    };
    for (const auto &refusal : refusals) {
        // Adds the step and the order to any failure message in this round, since all four rounds
        // share the same checks.
        SCOPED_TRACE(std::string(refusal.step) + " " + refusal.orderId.constData());
        const HttpReply reply =
            server.send("POST", "/api/customer-orders/" + refusal.orderId + "/" + refusal.step, clerk);
        EXPECT_EQ(reply.status, 409) << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), refusal.message);
    }
    // Neither order may have moved to Reserved or Shipped; with the empty tables below, this shows
    // that the steps stopped before writing.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_CustomerOrders WHERE Status = 'Open'"), QStringLiteral("2"));
    EXPECT_EQ(count("VL_StockReservations"), 0);
    EXPECT_EQ(count("VL_ProductReservations"), 0);
    EXPECT_EQ(count("VL_CustomerShipments"), 0);
    EXPECT_EQ(setting("lastInvoiceNumber"), QStringLiteral("(none)"));
    EXPECT_EQ(lotQuantity("VL_ProductInventory", "ID", "PA").toInt(), 1);
    EXPECT_EQ(lotQuantity("VL_PartInventory", "InventoryID", "P-1").toDouble(), 10.0);

    const HttpReply summary = server.send("GET", "/api/customer-orders/O1/summary", clerk);
    ASSERT_EQ(summary.status, 200) << summary.body.constData();
    EXPECT_EQ(summary.json().value(QStringLiteral("notCounted")).toArray(),
              (QJsonArray{QJsonObject{{"productId", "G1"},
                                      {"message", "The bill of parts of Gearbox is too large to count."}}}));
    QStringList needs;
    for (const QJsonValue &need : summary.json().value(QStringLiteral("needs")).toArray())
        needs.append(need.toObject().value(QStringLiteral("partName")).toString() + ":"
                     + need.toObject().value(QStringLiteral("needed")).toString() + "/"
                     + need.toObject().value(QStringLiteral("free")).toString());
    // Each entry is name:needed/free. The Gearbox is listed as a finished product, with 1 needed
    // and 0 free, because its parts cannot be worked out; no pins appear for it.
    EXPECT_EQ(needs, (QStringList{"Axle set (finished product):1/1", "Gearbox (finished product):1/0"}));

    // Naming a line leaves the others out of the count, so the Gearbox no longer stands in the
    // way.
    const HttpReply axles = ship("O1", shipLines({{"L1", "1"}}));
    ASSERT_EQ(axles.status, 200) << axles.body.constData();
    EXPECT_EQ(lotQuantity("VL_ProductInventory", "ID", "PA").toInt(), 0);
    // The Gearbox line is still outstanding, so the summary in the reply goes on reporting it.
    EXPECT_EQ(axles.json().value(QStringLiteral("notCounted")).toArray().size(), 1);
}

// The shortages answer for the orders they can count and name the others: an order with a
// line past counting, and one whose parts pass what can be counted beside the older orders'.
// What an order left out took of the finished stock goes to the younger orders.
TEST_P(UncountableBills, ShortagesLeaveOutAndNameTheOrdersTheyCannotCount)
{
    product("H", "Hoist");
    product("H2", "Winch");
    product("H3", "Drum");
    component("H", "H2", "999999");
    component("H2", "H3", "999999");
    // One hoist takes 999999 x 999999 x 5000 = 4999990000005000 pins. That can still be counted,
    // but the pins of two hoists together cannot.
    productPart("H3", "P", "5000");
    const struct
    {
        const char *id;
        const char *name;
        const char *product;
    } orders[] = {{"O1", "One", "A"}, {"O2", "Two", "A"}, {"O3", "", "A"}, {"O4", "Four", "H"}, {"O5", "Five", "H"}};
    // Gives the orders consecutive days, so O1 is the oldest. Both the share of the finished A and
    // the choice of the hoist to leave out depend on that.
    int day = 0;
    for (const auto &o : orders) {
        const QString date = QStringLiteral("2024-01-0%1T00:00:00Z").arg(++day);
        order(o.id, o.name);
        value("UPDATE VL_CustomerOrders SET DateAdded = ? WHERE ID = ?", {date, QString::fromLatin1(o.id)});
        line(QStringLiteral("L%1").arg(o.id), o.id, o.product, "1", date);
    }
    // Makes O1 uncountable after it already has a line for the finished A, so its claim on that
    // piece has to be undone.
    line("LG", "O1", "G1", "1", "2024-01-09T00:00:00Z");
    productLot("PA", "A", 1);
    partLot("P-1", "P", "3", "2024-01-01T00:00:00Z");
    ASSERT_FALSE(HasFatalFailure());

    const HttpReply reply = server.send("GET", "/api/order-shortages", clerk);
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QJsonObject json = reply.json();
    // O1 fails by itself, because of its Gearbox. O5 is the same as O4 and could be counted alone;
    // it fails because the pins of O4 are added first.
    EXPECT_EQ(json.value(QStringLiteral("notCounted")).toArray(),
              (QJsonArray{QJsonObject{{"orderId", "O1"},
                                      {"order", "One"},
                                      {"message", "The bill of parts of Gearbox is too large to count."}},
                          QJsonObject{{"orderId", "O5"},
                                      {"order", "Five"},
                                      {"message", "Beside the older open orders it needs more of a part than can "
                                                  "be counted."}}}));
    // Orders left out of the count still are open orders, so all five are included here and in the
    // summary.
    EXPECT_EQ(json.value(QStringLiteral("openOrders")).toInt(), 5);
    EXPECT_EQ(json.value(QStringLiteral("summary")).toString(),
              QStringLiteral("5 open orders need 2 parts; 2 are short."));
    QStringList rows;
    for (const QJsonValue &row : json.value(QStringLiteral("parts")).toArray())
        rows.append(row.toObject().value(QStringLiteral("partId")).toString() + ":"
                    + row.toObject().value(QStringLiteral("needed")).toString() + ":"
                    + row.toObject().value(QStringLiteral("orders")).toVariant().toStringList().join(","));
    // Two took the finished A that One gave back; O3 and Four need parts.
    EXPECT_EQ(rows, (QStringList{"P:4999990000005002:O3,Four", "S:1:O3"}));
}

// Runs each test of the fixture once for every backend. Deriving from ShippingRoutes does not
// carry its instantiation over, so each of the two fixtures needs its own.
INSTANTIATE_TEST_SUITE_P(Backends, UncountableBills, ::testing::ValuesIn(AllBackends()), BackendTestName);

INSTANTIATE_TEST_SUITE_P(Backends, ShippingRoutes, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
