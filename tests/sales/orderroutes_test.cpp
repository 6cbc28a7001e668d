// The customer-order routes end to end: the real server over HTTPS on each backend. Orders are
// added and changed through the record routes; their lines are written through the data access
// until the lines have routes of their own.
#include "ordertestrows.h"

#include "server/accounts/userstore.h"
#include "server/db/results.h"
#include "server/sales/customerorder.h"
#include "support/failingconnection.h"
#include "support/logcapture.h"
#include "support/storedpasswords.h"

#include <QJsonArray>

using namespace testsupport;

namespace {

// The server takes this as its authToken, and send uses it when a test passes no token, so setup
// requests need no user.
const QByteArray OrderAdminKey = "order-routes-admin-key";
const QString Password = QStringLiteral("order routes password 1");
// The general text a client gets when a step fails; the cause goes to the log instead.
const QString NothingChanged = QStringLiteral("That could not be done; nothing was changed.");

// A is 2 of part P and 1 of part S; the customer C1 is Acme.
class OrderRoutes : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The server's statements go through faulty, so that a test can make one fail.
        faulty = std::make_unique<FailingConnection>(*db);
        server.api().setDatabase(faulty.get());
        server.config().authToken = QString::fromLatin1(OrderAdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // The customer goes in through its own route, which also shows that the server answers and
        // accepts the key before a test begins.
        const HttpReply customer = send("POST", "/api/customers", R"({"id": "C1", "name": "Acme"})");
        ASSERT_EQ(customer.status, 201) << customer.body.constData();
        product("A", "Axle set");
        part("P", "Pin");
        part("S", "Sleeve");
        productPart("A", "P", "2");
        productPart("A", "S", "1");
    }
    // googletest calls this even when SetUp skipped or failed, so db can be null here. Afterwards
    // the server points at db itself, since faulty is destroyed with the fixture and must not be
    // left behind as its database.
    void TearDown() override
    {
        // The server lets go of faulty before it goes.
        server.stop();
        if (db)
            server.api().setDatabase(db);
    }

    HttpReply send(const QByteArray &method, const QByteArray &path, const QByteArray &body = QByteArray(),
                   const QByteArray &token = OrderAdminKey)
    {
        return server.send(method, path, token, body);
    }
    // The word is the last piece of the path, reserve or release. The steps need no body; a test
    // passes one to show that it is ignored.
    HttpReply step(const QByteArray &word, const QByteArray &orderId = "O1", const QByteArray &token = OrderAdminKey,
                   const QByteArray &body = QByteArray())
    {
        return send("POST", "/api/customer-orders/" + orderId + "/" + word, body, token);
    }
    HttpReply summaryOf(const QByteArray &orderId = "O1", const QByteArray &token = OrderAdminKey)
    {
        return send("GET", "/api/customer-orders/" + orderId + "/summary", QByteArray(), token);
    }

    // The order through its add route.
    void addOrder(const QString &id, const QString &name)
    {
        // A failed assertion returns from this helper only, so a test checks HasFatalFailure
        // before it relies on the order.
        const HttpReply added =
            send("POST", "/api/customer-orders", jsonText({{"id", id}, {"name", name}, {"customerId", "C1"}}));
        ASSERT_EQ(added.status, 201) << added.body.constData();
    }
    // Writes past the HTTP layer, so no route looks at the values. OwnerTable and OwnerID together
    // tie the line to its order. Without a price the line is left out of the summary's total.
    void addLine(const QString &id, const QString &orderId, const QString &productId, const QString &quantity,
                 const QString &date, const QString &variantId = QString(), const QString &price = QString())
    {
        CDBRecord_CustomerOrderLine line;
        line.ID = id;
        line.OwnerTable = CustomerOrdersTableKey;
        line.OwnerID = orderId;
        line.ProductID = productId;
        line.VariantID = variantId;
        line.Quantity = quantity;
        line.UnitPrice = price;
        line.DateAdded = date;
        insertRecord<CDBAccess_CustomerOrderLines>(*db, line);
    }

    // A user whose group holds exactly these rights, logged in; the session token.
    QByteArray userWith(const QString &name, const QList<CDBGroupPermission> &permissions)
    {
        CDBRecord_UserGroup group;
        group.GroupName = name + QStringLiteral(" group");
        group.Permissions = permissions;
        QString error;
        // The group is added before the user who names it. These are EXPECT checks because a fatal
        // assertion needs a function that returns void.
        EXPECT_EQ(AddGroup(*db, group, error), DBResult::Done) << error.toStdString();
        CDBRecord_User user;
        user.UserName = name;
        user.DisplayName = name;
        user.PasswordHash = quickPasswordHash(Password);
        user.Groups = QStringList{group.GroupName};
        EXPECT_EQ(AddUser(*db, user, error), DBResult::Done) << error.toStdString();
        // The login is sent without the admin key. The token in its answer is what later requests
        // of this user carry, so they are judged by the rights of the group.
        const HttpReply login =
            send("POST", "/api/login", jsonText({{"userName", name}, {"password", Password}}), QByteArray());
        EXPECT_EQ(login.status, 200) << login.body.constData();
        return login.json().value(QStringLiteral("token")).toString().toLatin1();
    }
    // The area names the data that the rights apply to, such as customerOrders. Reading and
    // changing are held separately, so a user can have one without the other.
    static CDBGroupPermission rights(const QString &area, bool read, bool change)
    {
        CDBTableRights held;
        held.CanRead = read;
        held.CanChange = change;
        return CDBGroupPermission{area, held};
    }

    QString status(const QString &orderId = QStringLiteral("O1"))
    {
        return value(QStringLiteral("SELECT Status FROM VL_CustomerOrders WHERE ID = ?"), {orderId});
    }
    // "lot:quantity" of the order's reservations, by lot.
    QStringList reservations(const char *table, const QString &orderId = QStringLiteral("O1"))
    {
        // A table name cannot be a bound value, so it is put into the text, while the order ID is
        // bound. The quantity goes through a double, so 3 and 3.000 both come out as 3, whatever
        // form the backend returns.
        const CDBQueryResult rows =
            db->Exec(QStringLiteral("SELECT InventoryID, Quantity FROM %1 WHERE OwnerTable = 'customerOrders' AND "
                                    "OwnerID = ? ORDER BY InventoryID")
                         .arg(QLatin1String(table)),
                     {orderId});
        EXPECT_TRUE(rows.Ok) << rows.Error.toStdString();
        QStringList texts;
        for (const QVariantList &row : rows.Rows)
            texts.append(row[0].toString() + ":" + QString::number(row[1].toDouble()));
        return texts;
    }
    QStringList partReservations() { return reservations("VL_StockReservations"); }
    QStringList productReservations() { return reservations("VL_ProductReservations"); }
    // NULL counts as 0, so a lot that was never reserved compares the same as one that was given
    // back.
    double partLotReserved(const char *lot)
    {
        return value(QStringLiteral("SELECT COALESCE(Reserved, '0') FROM VL_PartInventory WHERE InventoryID = ?"),
                     {QLatin1String(lot)})
            .toDouble();
    }
    int productLotReserved(const char *lot)
    {
        return value(QStringLiteral("SELECT Reserved FROM VL_ProductInventory WHERE ID = ?"), {QLatin1String(lot)})
            .toInt();
    }

    // "F|P name:needed/reserved/free" per need of a summary answer, in its order, joined by " | ".
    static std::string needs(const QJsonObject &summary)
    {
        // A finished product with 1 needed, none reserved and 1 free gives "F Axle set (finished
        // product):1/0/1". Joining the needs into one text checks their order along with their
        // values.
        QStringList texts;
        for (const QJsonValue &value : summary.value("needs").toArray()) {
            const QJsonObject need = value.toObject();
            texts.append(QStringLiteral("%1 %2:%3/%4/%5")
                             .arg(need.value("finished").toBool() ? QStringLiteral("F") : QStringLiteral("P"),
                                  need.value("partName").toString(), need.value("needed").toString(),
                                  need.value("reserved").toString(), need.value("free").toString()));
        }
        return texts.join(QStringLiteral(" | ")).toStdString();
    }
    // Keeps the order of the answer, so a test can check the sorting.
    static QStringList lineIds(const QJsonObject &summary)
    {
        QStringList ids;
        for (const QJsonValue &line : summary.value("lineList").toArray())
            ids.append(line.toObject().value("lineId").toString());
        return ids;
    }

    // Two lines of A, 2 then 1 in list order (by date, then ID); 1 A free; P in an older lot of
    // 1 and a newer one of 10; S in a lot of 5.
    void orderOfTwoLines()
    {
        // The IDs run against the dates, so a list sorted by ID would put L1 first and be noticed.
        // 3 A with 1 free leave 2 to make: 4 P, which need both lots, and 2 S.
        addOrder("O1", "Seven");
        addLine("L2", "O1", "A", "2", "2024-01-01T00:00:00Z", QString(), "10.00");
        addLine("L1", "O1", "A", "1", "2024-01-02T00:00:00Z");
        productLot("PA", "A", 1);
        partLot("P-old", "P", "1", "2024-01-01T00:00:00Z");
        partLot("P-new", "P", "10", "2024-01-02T00:00:00Z");
        partLot("S-1", "S", "5", "2024-01-01T00:00:00Z");
    }

    // Owned here and lent to the server as a bare pointer, so it has to outlive the server's use
    // of it. It is null when SetUp returned early.
    std::unique_ptr<FailingConnection> faulty;
};

// The status follows from the reserve and release steps. If a body could set it, the order could
// read Open while PA is still held for it. The first request asks for Shipped on a new order, the
// second for Open on a reserved one.
TEST_P(OrderRoutes, TheRecordRoutesNeverTakeStatusOrShippingDateFromTheBody)
{
    const HttpReply added = send("POST", "/api/customer-orders",
                                 jsonText({{"id", "O1"},
                                           {"name", "Seven"},
                                           {"customerId", "C1"},
                                           {"status", "Shipped"},
                                           {"dateShipped", "2024-05-05T00:00:00Z"}}));
    ASSERT_EQ(added.status, 201) << added.body.constData();
    EXPECT_EQ(status(), QStringLiteral("Open"));
    EXPECT_EQ(value("SELECT COALESCE(DateShipped, '') FROM VL_CustomerOrders WHERE ID = 'O1'"), QString());
    addLine("L1", "O1", "A", "1", "2024-01-01T00:00:00Z");
    productLot("PA", "A", 1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(step("reserve").status, 200);

    const HttpReply changed = send(
        "PUT", "/api/customer-orders/O1",
        jsonText(
            {{"name", "Eight"}, {"customerId", "C1"}, {"status", "Open"}, {"dateShipped", "2024-06-06T00:00:00Z"}}));
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    // The new name shows that the change itself was accepted and that just the two fields were
    // ignored, not the whole body.
    EXPECT_EQ(value("SELECT Name FROM VL_CustomerOrders WHERE ID = 'O1'"), QStringLiteral("Eight"));
    EXPECT_EQ(status(), QStringLiteral("Reserved"));
    EXPECT_EQ(value("SELECT COALESCE(DateShipped, '') FROM VL_CustomerOrders WHERE ID = 'O1'"), QString());
    const QJsonObject order = summaryOf().json().value("order").toObject();
    EXPECT_EQ(order.value("status").toString(), QStringLiteral("Reserved"));
    EXPECT_EQ(order.value("dateShipped").toString(), QString());
}

// Nothing is reserved yet, so the needs come from planning against free stock. L2 takes the 1 free
// A and has 1 to make, and L1 has 1 more: 2 * 2 = 4 P out of 1 + 10 = 11, and 2 * 1 = 2 S out of
// 5.
TEST_P(OrderRoutes, TheSummaryOfAnOpenOrderShowsWhatReservingWouldTake)
{
    orderOfTwoLines();
    ASSERT_FALSE(HasFatalFailure());
    const HttpReply reply = summaryOf();
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QJsonObject summary = reply.json();
    EXPECT_EQ(summary.value("status").toString(), QStringLiteral("Open"));
    EXPECT_EQ(summary.value("lines").toInt(), 2);
    EXPECT_EQ(summary.value("outstandingLines").toInt(), 2);
    EXPECT_FALSE(summary.value("anyShipped").toBool());
    EXPECT_EQ(lineIds(summary), (QStringList{"L2", "L1"}));
    // The line listed first takes the free A; the other is broken down into parts.
    EXPECT_EQ(needs(summary), "F Axle set (finished product):1/0/1 | P Pin:4/0/11 | P Sleeve:2/0/5");
    // One line has no price: the total is of the other.
    EXPECT_EQ(summary.value("total").toString(), QStringLiteral("20.00"));
    // This flag is what tells 20.00 from a full total: it is 2 * 10.00 from L2, with L1 unpriced.
    EXPECT_FALSE(summary.value("totalComplete").toBool());
    const QJsonObject order = summary.value("order").toObject();
    EXPECT_EQ(order.value("id").toString(), QStringLiteral("O1"));
    EXPECT_EQ(order.value("name").toString(), QStringLiteral("Seven"));
    EXPECT_EQ(order.value("status").toString(), QStringLiteral("Open"));
    EXPECT_EQ(order.value("customerName").toString(), QStringLiteral("Acme"));

    // A customer that is gone, or none, has no name.
    for (const char *customer : {"C9", ""}) {
        // Written by SQL, so that the order can name a customer that does not exist. The summary
        // must still answer and keep the field, with an empty text.
        const CDBQueryResult cleared =
            db->Exec(QStringLiteral("UPDATE VL_CustomerOrders SET CustomerID = ? WHERE ID = 'O1'"),
                     {QLatin1String(customer)});
        ASSERT_TRUE(cleared.Ok) << cleared.Error.toStdString();
        const QJsonObject without = summaryOf().json().value("order").toObject();
        EXPECT_TRUE(without.contains("customerName")) << customer;
        EXPECT_EQ(without.value("customerName").toString(), QString()) << customer;
    }
}

// The step runs as clerk and not with the admin key, so the user name on the reservations shows
// whose session made them.
TEST_P(OrderRoutes, ReserveTakesFinishedStockFirstThenPartsOldestLotFirst)
{
    orderOfTwoLines();
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray clerk = userWith(QStringLiteral("clerk"), {rights(QStringLiteral("customerOrders"), true, true),
                                                                rights(QStringLiteral("partInventory"), true, true)});
    const HttpReply reserved = step("reserve", "O1", clerk);
    ASSERT_EQ(reserved.status, 200) << reserved.body.constData();
    EXPECT_EQ(status(), QStringLiteral("Reserved"));
    EXPECT_EQ(productReservations(), QStringList{"PA:1"});
    EXPECT_EQ(partReservations(), (QStringList{"P-new:3", "P-old:1", "S-1:2"}));
    EXPECT_EQ(partLotReserved("P-old"), 1.0);
    EXPECT_EQ(productLotReserved("PA"), 1);
    // Three rows for two parts, because P is split over two lots: P-new, P-old and S-1.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_StockReservations WHERE UserName = 'clerk' AND Reason = 'Order Seven'"),
              QStringLiteral("3"));

    // Reserved, the needs are what the order holds; the answer is the summary route's.
    const QJsonObject summary = reserved.json();
    EXPECT_EQ(summary.value("status").toString(), QStringLiteral("Reserved"));
    // Free is what is left beside the reservation: P has 11 - 4 = 7, S has 5 - 2 = 3, and the one
    // finished A is held, which leaves 0.
    EXPECT_EQ(needs(summary), "F Axle set (finished product):1/1/0 | P Pin:4/4/7 | P Sleeve:2/2/3");
    EXPECT_EQ(summary.value("order").toObject().value("customerName").toString(), QStringLiteral("Acme"));
    const HttpReply read = summaryOf("O1", clerk);
    ASSERT_EQ(read.status, 200) << read.body.constData();
    EXPECT_EQ(read.json(), summary);
}

TEST_P(OrderRoutes, ReleaseGivesBackEveryReservedPartAndProduct)
{
    orderOfTwoLines();
    ASSERT_FALSE(HasFatalFailure());
    // Read before reserving, so that the whole answer to the release can be compared with it.
    const QJsonObject open = summaryOf().json();
    ASSERT_EQ(step("reserve").status, 200);
    const HttpReply released = step("release");
    ASSERT_EQ(released.status, 200) << released.body.constData();
    EXPECT_EQ(status(), QStringLiteral("Open"));
    EXPECT_EQ(productReservations(), QStringList());
    EXPECT_EQ(partReservations(), QStringList());
    for (const char *lot : {"P-old", "P-new", "S-1"})
        EXPECT_EQ(partLotReserved(lot), 0.0) << lot;
    EXPECT_EQ(productLotReserved("PA"), 0);
    // Open again, it shows what it showed before it was reserved, and can be reserved again.
    EXPECT_EQ(released.json(), open);
    EXPECT_EQ(step("reserve").status, 200);
}

// 1 of the 3 A is free, so 2 are made: 4 P against 3, and 2 S against 5. There is enough S, so it
// is not named, yet S-1 and PA must stay untouched, because an order is reserved whole or not at
// all.
TEST_P(OrderRoutes, AShortageReservesNothingAndLeavesTheOrderOpen)
{
    addOrder("O1", "Seven");
    product("N", "crate");
    addLine("L1", "O1", "A", "3", "2024-01-01T00:00:00Z");
    addLine("L2", "O1", "N", "2", "2024-01-02T00:00:00Z");
    productLot("PA", "A", 1);
    partLot("P-1", "P", "3", "2024-01-01T00:00:00Z");
    partLot("S-1", "S", "5", "2024-01-01T00:00:00Z");
    ASSERT_FALSE(HasFatalFailure());
    const HttpReply refused = step("reserve");
    EXPECT_EQ(refused.status, 409);
    // The crate has neither stock nor a structure: it is short too, among the parts.
    EXPECT_EQ(refused.errorMessage(),
              QStringLiteral(
                  "Not enough stock: crate (needs 2, 0 free), Pin (needs 4, 3 free). Nothing was reserved."));
    EXPECT_EQ(status(), QStringLiteral("Open"));
    EXPECT_EQ(count("VL_StockReservations"), 0);
    EXPECT_EQ(count("VL_ProductReservations"), 0);
    EXPECT_EQ(productLotReserved("PA"), 0);
    EXPECT_EQ(partLotReserved("S-1"), 0.0);
}

// L1 wants 2 red A: 1 comes from PA-R and the other is made from 2 P and 1 S. L2 wants a plain A
// and takes it from PA, which keeps 3 - 1 = 2 free.
TEST_P(OrderRoutes, VariantsTakeOnlyTheirOwnFinishedStock)
{
    variant("A-R", "A", "Colour: red");
    addOrder("O1", "Seven");
    addLine("L1", "O1", "A", "2", "2024-01-01T00:00:00Z", "A-R");
    addLine("L2", "O1", "A", "1", "2024-01-02T00:00:00Z");
    productLot("PA", "A", 3);
    productLot("PA-R", "A", 1, "A-R");
    partLot("P-1", "P", "10", "2024-01-01T00:00:00Z");
    partLot("S-1", "S", "10", "2024-01-01T00:00:00Z");
    ASSERT_FALSE(HasFatalFailure());
    const HttpReply reserved = step("reserve");
    ASSERT_EQ(reserved.status, 200) << reserved.body.constData();
    // One red A is free; the other red one is made of parts, though plain ones are free.
    EXPECT_EQ(productReservations(), (QStringList{"PA:1", "PA-R:1"}));
    EXPECT_EQ(partReservations(), (QStringList{"P-1:2", "S-1:1"}));
    const QJsonObject summary = reserved.json();
    // The red line has the earlier date, so it is the first of the list.
    const QJsonObject red = summary.value("lineList").toArray().at(0).toObject();
    EXPECT_EQ(red.value("productName").toString(), QStringLiteral("Axle set, Colour: red"));
    EXPECT_EQ(red.value("variant").toString(), QStringLiteral("Colour: red"));
    EXPECT_EQ(needs(summary), "F Axle set (finished product):1/1/2 | F Axle set (finished product), Colour: red:1/1/0 "
                              "| P Pin:2/2/8 | P Sleeve:1/1/9");
}

// The cases share one database and run in table order, so O1 is open for the first, gets reserved
// by the second and is already reserved for the third.
TEST_P(OrderRoutes, EachStepRefusesAnOrderInTheWrongStatus)
{
    addOrder("O1", "Seven");
    addLine("L1", "O1", "A", "1", "2024-01-01T00:00:00Z");
    addOrder("O2", "Empty");
    // Written to the table directly, because the add route starts an order as Open whatever status
    // the body gives.
    order("O3", "Sent", "Shipped", "C1");
    addLine("L3", "O3", "A", "1", "2024-01-01T00:00:00Z");
    productLot("PA", "A", 3);
    ASSERT_FALSE(HasFatalFailure());
    struct Case
    {
        const char *name;
        QByteArray method;
        QByteArray path;
        int status;
        QString message;
    };
    const Case cases[] = {
        {"release of an open order", "POST", "O1/release", 409,
         "The order is open: there is nothing reserved to release."},
        {"reserve", "POST", "O1/reserve", 200, ""},
        {"reserve of a reserved order", "POST", "O1/reserve", 409,
         "The order is reserved: only an open order can be reserved."},
        {"reserve of a shipped order", "POST", "O3/reserve", 409,
         "The order is shipped: only an open order can be reserved."},
        {"release of a shipped order", "POST", "O3/release", 409,
         "The order is shipped: there is nothing reserved to release."},
        {"an order without lines", "POST", "O2/reserve", 409,
         "The order has no lines yet: add the products the customer wants first."},
        {"no such order to reserve", "POST", "O9/reserve", 404, "no customer order with ID O9"},
        {"no such order to release", "POST", "O9/release", 404, "no customer order with ID O9"},
        {"no such order's summary", "GET", "O9/summary", 404, "no customer order with ID O9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = send(c.method, "/api/customer-orders/" + c.path);
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        // A 200 answer carries the summary and has no error text to compare.
        if (c.status != 200) {
            EXPECT_EQ(reply.errorMessage(), c.message);
        }
    }
    EXPECT_EQ(productReservations(), QStringList{"PA:1"});
    EXPECT_EQ(status(QStringLiteral("O3")), QStringLiteral("Shipped"));
    // O1 holds one row, so a single row in the whole table means that no refused case reserved
    // anything.
    EXPECT_EQ(count("VL_ProductReservations"), 1);
}

// The steps change both the order and the stock, so they ask for the right to change each. Rights
// are checked before the status: releasing an open order would be 409, yet without the stock right
// the answer is 403.
TEST_P(OrderRoutes, StepsAskBothChangeRightsAndNeverReadTheBody)
{
    addOrder("O1", "Seven");
    addLine("L1", "O1", "A", "1", "2024-01-01T00:00:00Z");
    productLot("PA", "A", 1);
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray ordersOnly =
        userWith(QStringLiteral("orders only"), {rights(QStringLiteral("customerOrders"), true, true),
                                                 rights(QStringLiteral("partInventory"), true, false)});
    for (const QByteArray word : {"reserve", "release"})
        EXPECT_EQ(step(word, "O1", ordersOnly).status, 403) << word.constData();
    EXPECT_EQ(count("VL_ProductReservations"), 0);

    // Without the view right on orders the step still answers the summary; the summary route
    // does not.
    const QByteArray stockClerk =
        userWith(QStringLiteral("stock clerk"), {rights(QStringLiteral("customerOrders"), false, true),
                                                 rights(QStringLiteral("partInventory"), false, true)});
    // This body is not JSON at all, so a route that parsed it could not answer 200.
    const HttpReply reserved = step("reserve", "O1", stockClerk, "{not json");
    ASSERT_EQ(reserved.status, 200) << reserved.body.constData();
    EXPECT_EQ(reserved.json().value("status").toString(), QStringLiteral("Reserved"));
    EXPECT_EQ(summaryOf("O1", stockClerk).status, 403);
    EXPECT_EQ(step("release", "O1", stockClerk, R"({"lines": 7})").status, 200);
    EXPECT_EQ(status(), QStringLiteral("Open"));
}

// Three failures in turn: a step that fails before it is complete, a summary that cannot be read,
// and a step that is complete but whose summary cannot be read. The first and the last both answer
// 500, so the message, not the status code, tells a client whether something changed.
TEST_P(OrderRoutes, FailuresAreLoggedAndAStepThatFailsChangesNothing)
{
    orderOfTwoLines();
    ASSERT_FALSE(HasFatalFailure());
    LogCapture log;
    faulty->failOn(QStringLiteral("UPDATE VL_CustomerOrders SET Status"));
    const HttpReply failed = step("reserve");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), NothingChanged);
    EXPECT_TRUE(log.contains(
        QStringLiteral("reserve of customer order O1 failed: %1").arg(FailingConnection::injectedError())));
    EXPECT_EQ(status(), QStringLiteral("Open"));
    EXPECT_EQ(count("VL_StockReservations"), 0);
    EXPECT_EQ(count("VL_ProductReservations"), 0);
    EXPECT_EQ(productLotReserved("PA"), 0);

    // The summary reads the order's part reservations.
    faulty->heal();
    // The earlier failure had to be lifted first, or the reserve below would stop at the change of
    // status again. This one stays in force to the end of the test.
    faulty->failOn(QStringLiteral("OwnerTable = ? AND OwnerID = ? ORDER BY DateAdded, ID"));
    const HttpReply unread = summaryOf();
    EXPECT_EQ(unread.status, 500);
    EXPECT_EQ(unread.errorMessage(), QStringLiteral("The order could not be read."));
    EXPECT_TRUE(log.contains(QStringLiteral("reading customer order O1 failed: ")));

    // A step that is done stays done when its summary cannot be read.
    const HttpReply done = step("reserve");
    // The reservation was already complete when the summary was read, so the failed read does not
    // take it back.
    EXPECT_EQ(done.status, 500);
    EXPECT_EQ(done.errorMessage(), QStringLiteral("The order could not be read."));
    EXPECT_EQ(status(), QStringLiteral("Reserved"));
    EXPECT_EQ(productReservations(), QStringList{"PA:1"});
}

// Gives each TEST_P above one run per backend, with BackendTestName supplying the name shown for
// it.
INSTANTIATE_TEST_SUITE_P(Backends, OrderRoutes, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
