// The purchase-order routes over HTTPS on each database: the steps of an order, deliveries
// into stock, the receipts and their undo, and the stock rights asked by line kind. Lines are
// written through the data access.
#include "ordertestrows.h"

#include "server/db/results.h"
#include "server/sales/purchaseorder.h"
#include "server/stock/partlot.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace testsupport;

namespace {

// This key goes into the server's configuration in SetUp and is the default token of post, step
// and receive. A test that leaves the token out therefore acts with full rights; only the rights
// test and the login send another one.
const QByteArray PurchaseAdminKey = "purchase-routes-admin-key";
const QByteArray Json = "application/json";

QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A key that is missing, or whose value is not a string, gives an empty text. An expectation of
// QString() is thus met by an absent field as well as by an empty one.
QString text(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)).toString();
}

QString errorOf(const HttpReply &reply)
{
    return reply.json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
}

// An order of the supplier S-1 with a bolt line (whole units, 10 at 0.50), a wire line (kg,
// 2.5 without a cost) and a widget line (the red variant, 5 at 3.00), placed or not.
class PurchaseRoutes : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the rows below need its database. An ASSERT or a skip
        // in there ends only the base's own function, so both states are asked for before anything
        // else is done.
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The key is set before the server starts, so that it already holds for the add requests
        // further down in this method.
        server.config().authToken = QString::fromLatin1(PurchaseAdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // The supplier has to exist before the order is posted: the add refuses an order whose
        // supplier is not there, as TheRecordRoutesCheckTheSupplier shows.
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-1"}, {"Name", "Steel Ltd"}});
        post("/api/parts", R"({"partId":"P-BOLT","name":"Bolt","unit":"pcs","wholeUnits":true})", 201);
        post("/api/parts", R"({"partId":"P-WIRE","name":"Wire","unit":"kg","wholeUnits":false})", 201);
        product(QStringLiteral("PR-W"), QStringLiteral("Widget"));
        variant(QStringLiteral("V-RED"), QStringLiteral("PR-W"), QStringLiteral("Colour: red"));
        // The status and the date are sent on purpose although the add drops them. The order must
        // come out open and without a date, or the tests that begin with "place" would be refused
        // with 409.
        post("/api/purchase-orders", R"({"id":"PO-1","name":"Spring stock","supplierId":"S-1","status":"Closed",
                                         "dateOrdered":"2020-01-01"})",
             201);
        // The seconds of DateAdded rise from 1 to 3 and give the lines their order: bolt, wire,
        // widget. The receipt texts are expected in this order; sorted by ID, L-WID would come
        // before L-WIRE.
        partLine(QStringLiteral("L-BOLT"), QStringLiteral("P-BOLT"), QStringLiteral("10"), QStringLiteral("0.50"),
                 QStringLiteral("2024-01-01T00:00:01Z"));
        // The cost is left empty so that the order's total cannot be complete. The first test
        // depends on this line to see totalComplete false.
        partLine(QStringLiteral("L-WIRE"), QStringLiteral("P-WIRE"), QStringLiteral("2.5"), QString(),
                 QStringLiteral("2024-01-01T00:00:02Z"));
        // The product line has a record type and a data access class of its own. It carries the
        // variant twice, as an ID that the new lot takes over and as the words that appear in
        // messages as "Widget, Colour: red".
        CDBRecord_PurchaseOrderProductLine widget;
        widget.ID = QStringLiteral("L-WID");
        widget.OwnerTable = PurchaseOrdersTableKey;
        widget.OwnerID = QStringLiteral("PO-1");
        widget.ProductID = QStringLiteral("PR-W");
        widget.VariantID = QStringLiteral("V-RED");
        widget.Variant = QStringLiteral("Colour: red");
        widget.Quantity = QStringLiteral("5");
        widget.UnitCost = QStringLiteral("3.00");
        widget.DateAdded = QStringLiteral("2024-01-01T00:00:03Z");
        ASSERT_EQ(CDBAccess_PurchaseOrderProductLines::Insert(*db, widget, error), DBResult::Done)
            << error.toStdString();
    }

    // Received is not set here; the tests read it as 0 while nothing has come in. The ASSERT
    // leaves only this helper, so after a failed insert the caller runs on, in a test that is
    // already marked as failed.
    void partLine(const QString &id, const QString &partId, const QString &quantity, const QString &cost,
                  const QString &date, const QString &orderId = QStringLiteral("PO-1"))
    {
        CDBRecord_PurchaseOrderLine line;
        line.ID = id;
        line.OwnerTable = PurchaseOrdersTableKey;
        line.OwnerID = orderId;
        line.PartID = partId;
        line.Quantity = quantity;
        line.UnitCost = cost;
        line.DateAdded = date;
        QString error;
        ASSERT_EQ(CDBAccess_PurchaseOrderLines::Insert(*db, line, error), DBResult::Done) << error.toStdString();
    }

    // An expected status of 0 means that none is checked, for callers that examine the reply
    // themselves. A wrong status is reported without stopping the test, and the reply is returned
    // either way.
    HttpReply post(const char *path, const QByteArray &body = "{}", int expected = 0,
                   const QByteArray &token = PurchaseAdminKey)
    {
        const HttpReply reply = server.send("POST", path, token, body);
        if (expected != 0) {
            EXPECT_EQ(reply.status, expected) << path << ": " << reply.body.constData();
        }
        return reply;
    }
    // The order is fixed to PO-1 and the status is not checked, because many callers want the
    // refusal. Requests for other orders have to be sent through the server directly.
    HttpReply step(const char *word, const QByteArray &body = "{}", const QByteArray &token = PurchaseAdminKey)
    {
        return server.send("POST", QByteArray("/api/purchase-orders/PO-1/") + word, token, body);
    }
    // The blanks around "Shelf A" are deliberate: the delivery test expects the lot to be stored
    // at the trimmed place. The third place is sent empty.
    HttpReply receive(const QJsonArray &lines, const QByteArray &token = PurchaseAdminKey)
    {
        return step("receive",
                    jsonText({{"lines", lines}, {"location1", " Shelf A "}, {"location2", "Bay 2"}, {"location3", ""}}),
                    token);
    }
    // The quantity is sent as text, the form the route accepts. A JSON number is refused even when
    // its value would fit, which one of the refused cases tries with 2.
    static QJsonObject delivered(const char *lineId, const char *quantity)
    {
        return {{"lineId", lineId}, {"quantity", quantity}};
    }
    // A column name cannot be bound as a parameter, so it is put into the SQL text. Pass literals
    // from the tests only, never a value that came from a reply.
    QString orderColumn(const char *column)
    {
        return value(QStringLiteral("SELECT %1 FROM VL_PurchaseOrders WHERE ID = 'PO-1'").arg(column));
    }
    // Part lines and product lines share this table: L-WID was inserted through the product line
    // access and is read here just like L-BOLT.
    QString received(const char *lineId)
    {
        return value(QStringLiteral("SELECT Received FROM VL_PurchaseOrderLines WHERE ID = ?"), {lineId});
    }
    // The list comes with the newest delivery first, and the tests pick receipts by that position.
    // Each call asks the server again, so the answer reflects the stock at that moment.
    QJsonArray receipts()
    {
        const HttpReply reply = server.send("GET", "/api/purchase-orders/PO-1/receipts", PurchaseAdminKey);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json().value(QStringLiteral("receipts")).toArray();
    }
    // A user whose one group gives change (and view) on each area.
    QByteArray userWith(const QString &name, const QStringList &areas)
    {
        // One permission object is built for each area. With the areas purchaseOrders and
        // products, the user may read and change those two and has been given nothing else.
        QJsonArray permissions;
        for (const QString &area : areas)
            permissions.append(QJsonObject{{"table", area}, {"read", true}, {"change", true}});
        // The group has to be there before the user, who is added with its name. Group and user
        // share the same name, so a name can be used only once in a test.
        post("/api/groups", jsonText({{"groupName", name}, {"permissions", permissions}}), 201);
        post("/api/users",
             jsonText({{"userName", name}, {"password", "a password of 1"}, {"groups", QJsonArray{name}}}), 201);
        // The login is sent with an empty token, since the user has none yet. The token it answers
        // is what the tests pass on to step and receive.
        const HttpReply login =
            post("/api/login", jsonText({{"userName", name}, {"password", "a password of 1"}}), 200, QByteArray());
        return login.json().value(QStringLiteral("token")).toString().toLatin1();
    }
};

// The order goes through open, ordered, open, ordered and closed. Placing writes DateOrdered,
// opening again clears it, and closing keeps it and writes DateReceived. At each state the steps
// that do not fit are tried as well.
TEST_P(PurchaseRoutes, AnOrderIsPlacedOpenedAgainAndClosedWithItsDates)
{
    // The add kept none of the status or dates it was sent.
    EXPECT_EQ(orderColumn("Status"), QStringLiteral("Open"));
    EXPECT_EQ(orderColumn("DateOrdered"), QString());

    // The body is no JSON on purpose: placing an order takes nothing from it, so the step must
    // succeed all the same.
    const HttpReply placed = step("place", "not even JSON");
    ASSERT_EQ(placed.status, 200) << placed.body.constData();
    const QJsonObject summary = placed.json();
    EXPECT_EQ(text(summary, "status"), QStringLiteral("Ordered"));
    EXPECT_EQ(summary.value(QStringLiteral("lines")).toArray().size(), 3);
    // The bolts make 10 x 0.50 = 5.00 and the widgets 5 x 3.00 = 15.00. The wire has no cost and
    // adds nothing, so 20.00 is the sum of the priced lines.
    EXPECT_EQ(text(summary, "total"), QStringLiteral("20.00"));
    // The default is true, so a reply without the field fails here too instead of passing as
    // false.
    EXPECT_FALSE(summary.value(QStringLiteral("totalComplete")).toBool(true));
    const QJsonObject order = summary.value(QStringLiteral("order")).toObject();
    EXPECT_EQ(text(order, "supplierName"), QStringLiteral("Steel Ltd"));
    const QString ordered = text(order, "dateOrdered");
    EXPECT_FALSE(ordered.isEmpty());
    EXPECT_EQ(text(order, "dateReceived"), QString());

    struct Refusal
    {
        const char *word;
        const char *message;
    };
    // Placing is not repeatable: a second call on an ordered order is a conflict and not a silent
    // success.
    for (const Refusal &refusal : {Refusal{"place", "The order is ordered: only an open order can be placed."}}) {
        const HttpReply reply = step(refusal.word);
        EXPECT_EQ(reply.status, 409);
        EXPECT_EQ(errorOf(reply), QString::fromLatin1(refusal.message));
    }

    const HttpReply reopened = step("reopen");
    ASSERT_EQ(reopened.status, 200) << reopened.body.constData();
    EXPECT_EQ(text(reopened.json(), "status"), QStringLiteral("Open"));
    EXPECT_EQ(orderColumn("DateOrdered"), QString());
    // These requests have the body "{}", without any lines. That "receive" still answers with the
    // order's status shows that the status is looked at before the delivery is.
    for (const Refusal &refusal :
         {Refusal{"reopen", "The order is open: only an order that is placed can be opened again."},
          Refusal{"close", "The order is open: only an order that is placed can be closed."},
          Refusal{"receive", "Place the order first: only an order that is placed can be received."}}) {
        const HttpReply reply = step(refusal.word);
        EXPECT_EQ(reply.status, 409) << refusal.word;
        EXPECT_EQ(errorOf(reply), QString::fromLatin1(refusal.message));
    }

    ASSERT_EQ(step("place").status, 200);
    // The date of the second placing is kept so that the check after closing can show it
    // unchanged, and not merely present.
    const QString placedAgain = orderColumn("DateOrdered");
    EXPECT_FALSE(placedAgain.isEmpty());
    const HttpReply closed = step("close");
    ASSERT_EQ(closed.status, 200) << closed.body.constData();
    EXPECT_EQ(text(closed.json(), "status"), QStringLiteral("Closed"));
    EXPECT_EQ(orderColumn("DateOrdered"), placedAgain);
    // Closing writes the received date even though no delivery came in on this order.
    EXPECT_FALSE(orderColumn("DateReceived").isEmpty());
    for (const Refusal &refusal :
         {Refusal{"close", "The order is closed: only an order that is placed can be closed."},
          Refusal{"reopen", "The order is closed: only an order that is placed can be opened again."},
          Refusal{"place", "The order is closed: only an open order can be placed."},
          Refusal{"receive", "The order is closed: nothing more can be received on it."}}) {
        // The body is a delivery that would fit, 1 of 10 outstanding bolts. The refusal of
        // "receive" can thus come only from the closed order and not from the line.
        const HttpReply reply = step(refusal.word, R"({"lines":[{"lineId":"L-BOLT","quantity":"1"}]})");
        EXPECT_EQ(reply.status, 409) << refusal.word;
        EXPECT_EQ(errorOf(reply), QString::fromLatin1(refusal.message));
    }

    // An order without lines, and one that is not there.
    post("/api/purchase-orders", R"({"id":"PO-2","name":"Empty","supplierId":"S-1"})", 201);
    // PO-2 exists and is open, so the missing lines are the one thing that stands against placing
    // it. That is a conflict, 409, where an unknown order gives 404.
    const HttpReply empty = server.send("POST", "/api/purchase-orders/PO-2/place", PurchaseAdminKey, "{}");
    EXPECT_EQ(empty.status, 409);
    EXPECT_EQ(errorOf(empty), QStringLiteral("The order has no lines yet: add the parts or products to buy first."));
    for (const char *word : {"place", "reopen", "receive", "close"}) {
        const HttpReply missing =
            server.send("POST", QByteArray("/api/purchase-orders/PO-9/") + word, PurchaseAdminKey, "{}");
        EXPECT_EQ(missing.status, 404) << word;
        EXPECT_EQ(errorOf(missing), QStringLiteral("no purchase order with ID PO-9"));
    }
    EXPECT_EQ(server.send("GET", "/api/purchase-orders/PO-9/summary", PurchaseAdminKey).status, 404);
}

TEST_P(PurchaseRoutes, TheRecordRoutesCheckTheSupplier)
{
    // No expected status is passed to post, as the refusal itself is the subject. Both attempts
    // use the ID PO-3, which stays free because neither is stored.
    const HttpReply missing = post("/api/purchase-orders", R"({"id":"PO-3","name":"X","supplierId":"S-9"})");
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(errorOf(missing), QStringLiteral("There is no supplier S-9."));
    // A supplier of two blanks counts as none chosen and gets another message than an ID that is
    // not found.
    const HttpReply blank = post("/api/purchase-orders", R"({"id":"PO-3","name":"X","supplierId":"  "})");
    EXPECT_EQ(blank.status, 400);
    EXPECT_EQ(errorOf(blank), QStringLiteral("Choose the supplier."));
    // An update changes name, supplier and notes only.
    const HttpReply changed =
        server.send("PUT", "/api/purchase-orders/PO-1", PurchaseAdminKey,
                    R"({"id":"PO-1","name":"Renamed","supplierId":"S-1","status":"Received","dateReceived":"x"})");
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(orderColumn("Name"), QStringLiteral("Renamed"));
    EXPECT_EQ(orderColumn("Status"), QStringLiteral("Open"));
    EXPECT_EQ(orderColumn("DateReceived"), QString());
}

TEST_P(PurchaseRoutes, ADeliveryMakesNewLotsWithTheirHistoryAndCompletesTheOrder)
{
    ASSERT_EQ(step("place").status, 200);
    // 4 of 10 bolts and 2 of 5 widgets come in, and none of the wire. What is left, 6 bolts, 3
    // widgets and 2.5 kg, keeps the order at "Ordered".
    const HttpReply first = receive({delivered("L-BOLT", "4"), delivered("L-WID", "2")});
    ASSERT_EQ(first.status, 200) << first.body.constData();
    EXPECT_EQ(text(first.json(), "status"), QStringLiteral("Ordered"));
    EXPECT_TRUE(first.json().value(QStringLiteral("anyReceived")).toBool());
    EXPECT_EQ(received("L-BOLT"), QStringLiteral("4"));
    EXPECT_EQ(received("L-WID"), QStringLiteral("2"));

    // The part lot: at the trimmed locations, with the line's cost and the order's name.
    const CDBQueryResult lot =
        db->Exec(QStringLiteral("SELECT Quantity, Location1, Location2, UnitCost, Notes, InventoryID FROM "
                                "VL_PartInventory WHERE PartID = 'P-BOLT'"));
    // The test stops here unless there is exactly one lot, because the checks below read row 0.
    // Column 5, the InventoryID, leads on to the lot's history and to the search result.
    ASSERT_EQ(lot.Rows.size(), 1);
    EXPECT_EQ(lot.Value(0, 0).toString(), QStringLiteral("4"));
    EXPECT_EQ(lot.Value(0, 1).toString(), QStringLiteral("Shelf A"));
    EXPECT_EQ(lot.Value(0, 2).toString(), QStringLiteral("Bay 2"));
    EXPECT_EQ(lot.Value(0, 3).toString(), QStringLiteral("0.50"));
    EXPECT_EQ(lot.Value(0, 4).toString(), QStringLiteral("Purchase order Spring stock"));
    // Kind and Note are joined into one text, so a single value checks both. The lookup by
    // InventoryID also shows that the history row belongs to this lot.
    EXPECT_EQ(value(QStringLiteral("SELECT Kind || ' ' || Note FROM VL_StockMovements WHERE InventoryID = ?"),
                    {lot.Value(0, 5)}),
              QStringLiteral("added Received on purchase order Spring stock"));
    // The product lot, of the line's variant, with its own history row.
    const CDBQueryResult pieces = db->Exec(
        QStringLiteral("SELECT Quantity, VariantID, Location1, ID FROM VL_ProductInventory WHERE ProductID = 'PR-W'"));
    // Product lots differ from part lots in what is read here: the quantity is compared as a
    // number, the key column is ID, and the kind in the history is "received" where a part lot has
    // "added".
    ASSERT_EQ(pieces.Rows.size(), 1);
    EXPECT_EQ(pieces.Value(0, 0).toInt(), 2);
    EXPECT_EQ(pieces.Value(0, 1).toString(), QStringLiteral("V-RED"));
    EXPECT_EQ(pieces.Value(0, 2).toString(), QStringLiteral("Shelf A"));
    EXPECT_EQ(value(QStringLiteral("SELECT Kind || ' ' || Note FROM VL_ProductStockMovements WHERE InventoryID = ?"),
                    {pieces.Value(0, 3)}),
              QStringLiteral("received Received on purchase order Spring stock"));
    // The lot search finds the new lot by what the receipt wrote: its places and its notes, by
    // a long word and by short ones.
    for (const char *words : {"spring%20stock", "shelf%20a%20bay%202", "a%202"}) {
        SCOPED_TRACE(words);
        const HttpReply found = server.send("GET", QByteArray("/api/part-inventory?search=") + words, PurchaseAdminKey);
        ASSERT_EQ(found.status, 200) << found.body.constData();
        const QJsonArray rows = found.json().value(QStringLiteral("partInventory")).toArray();
        ASSERT_EQ(rows.size(), 1) << found.body.constData();
        EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("id")).toString(), lot.Value(0, 5).toString());
        EXPECT_EQ(found.json().value(QStringLiteral("total")).toInt(), 1);
    }

    // The last lines complete the order.
    const HttpReply rest = receive({delivered("L-WIRE", "2.500"), delivered("L-BOLT", "6"), delivered("L-WID", "3")});
    ASSERT_EQ(rest.status, 200) << rest.body.constData();
    EXPECT_EQ(text(rest.json(), "status"), QStringLiteral("Received"));
    // The default of -1 keeps a missing field from passing as the expected 0.
    EXPECT_EQ(rest.json().value(QStringLiteral("outstandingLines")).toInt(-1), 0);
    EXPECT_FALSE(orderColumn("DateReceived").isEmpty());
    // The amount sent as "2.500" is stored without its trailing zeros.
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM VL_PartInventory WHERE PartID = 'P-WIRE'")),
              QStringLiteral("2.5"));
    // The bolts are complete as well, but the order's status is looked at first, so the message
    // speaks of the order and not of the line.
    const HttpReply more = receive({delivered("L-BOLT", "1")});
    EXPECT_EQ(more.status, 409);
    EXPECT_EQ(errorOf(more), QStringLiteral("The order is received: nothing more can be received on it."));
}

// After the first delivery 6 bolts, 3 widgets and 2.5 kg of wire are outstanding. The limits in
// the cases below are counted from there, so changing these amounts means changing the messages
// too.
TEST_P(PurchaseRoutes, ARefusedDeliveryLeavesNothingBehind)
{
    ASSERT_EQ(step("place").status, 200);
    ASSERT_EQ(receive({delivered("L-BOLT", "4"), delivered("L-WID", "2")}).status, 200);
    struct Case
    {
        QJsonArray lines;
        const char *message;
    };
    // The cases go from a single bad amount to deliveries that fail at their second line. Widgets
    // take no decimal point at all, so "2.0" is refused although it is a whole amount. The line
    // given twice would fit, 1 + 1 of 6, and is refused for the repetition alone.
    const Case cases[] = {
        {{delivered("L-BOLT", "0")}, "Bolt: what came in must be a number above 0, such as 12 or 0.25."},
        {{delivered("L-BOLT", "")}, "Bolt: what came in must be a number above 0, such as 12 or 0.25."},
        {{delivered("L-WIRE", "-1")}, "Wire: what came in must be a number above 0, such as 12 or 0.25."},
        {{delivered("L-WIRE", "0.0001")}, "Wire: what came in must be a number above 0, such as 12 or 0.25."},
        {{QJsonObject{{"lineId", "L-BOLT"}, {"quantity", 2}}},
         "Bolt: what came in must be a number above 0, such as 12 or 0.25."},
        {{delivered("L-BOLT", "2.5")}, "Bolt is counted in whole units: what came in must be a whole number."},
        {{delivered("L-BOLT", "7")}, "Bolt: only 6 is outstanding, not 7."},
        {{delivered("L-WIRE", "2.75")}, "Wire: only 2.5 is outstanding, not 2.75."},
        {{delivered("L-WID", "2.0")}, "Widget, Colour: red is counted: what came in must be a whole number above 0."},
        {{delivered("L-WID", "0")}, "Widget, Colour: red is counted: what came in must be a whole number above 0."},
        {{delivered("L-WID", "4")}, "Widget, Colour: red: only 3 is outstanding, not 4."},
        {{delivered("L-NONE", "1")}, "The order has no line L-NONE."},
        {{delivered("L-WIRE", "1"), delivered("L-NONE", "1")}, "The order has no line L-NONE."},
        {{delivered("L-WIRE", "1"), delivered("L-WID", "9")}, "Widget, Colour: red: only 3 is outstanding, not 9."},
        {{delivered("L-BOLT", "1"), delivered("L-BOLT", "1")}, "A line is in the delivery twice."},
        {{}, "Say how much came in of at least one line."},
    };
    // The counts are taken after the good delivery and serve all cases. Each refusal has to bring
    // the tables back to just these numbers.
    const int lots = count("VL_PartInventory");
    const int productLots = count("VL_ProductInventory");
    const int history = count("VL_StockMovements");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // All cases run against the same order. That works only because a refused delivery changes
        // nothing; if one left something behind, the later messages would name other outstanding
        // amounts.
        const HttpReply reply = receive(c.lines);
        EXPECT_EQ(reply.status, 409) << reply.body.constData();
        EXPECT_EQ(errorOf(reply), QString::fromUtf8(c.message));
        EXPECT_EQ(count("VL_PartInventory"), lots);
        EXPECT_EQ(count("VL_ProductInventory"), productLots);
        EXPECT_EQ(count("VL_StockMovements"), history);
        // In the mixed cases the wire line is the valid one and stands first. Its Received staying
        // at 0 shows that a good line is not booked when a later one is refused.
        EXPECT_EQ(received("L-WIRE"), QStringLiteral("0"));
        EXPECT_EQ(count("VL_PurchaseReceipts"), 1);
    }
    // Once a line is in, any more of it is refused as such.
    ASSERT_EQ(receive({delivered("L-BOLT", "6")}).status, 200);
    EXPECT_EQ(errorOf(receive({delivered("L-BOLT", "1")})), QStringLiteral("Bolt: all of it has come in already."));
}

TEST_P(PurchaseRoutes, ReceiptsShowWhetherTheStockStillHoldsThemAndAreTakenBack)
{
    ASSERT_EQ(step("place").status, 200);
    // The widget is named before the bolt here, yet the receipt text expected below starts with
    // the bolt: receipts are described in the order of the order's lines, not in that of the
    // request.
    ASSERT_EQ(receive({delivered("L-WID", "2"), delivered("L-BOLT", "4")}).status, 200);
    ASSERT_EQ(receive({delivered("L-BOLT", "6"), delivered("L-WIRE", "2.5"), delivered("L-WID", "3")}).status, 200);
    EXPECT_EQ(orderColumn("Status"), QStringLiteral("Received"));

    QJsonArray listed = receipts();
    ASSERT_EQ(listed.size(), 2);
    const QJsonObject newest = listed.at(0).toObject();
    const QJsonObject oldest = listed.at(1).toObject();
    EXPECT_EQ(text(newest, "what"), QStringLiteral("6 pcs Bolt, 2.5 kg Wire, 3 Widget, Colour: red"));
    EXPECT_EQ(text(oldest, "what"), QStringLiteral("4 pcs Bolt, 2 Widget, Colour: red")); // the order's line order
    EXPECT_TRUE(newest.value(QStringLiteral("canUndo")).toBool());
    // The deliveries were made with the configured key and not by a user who logged in, so the
    // receipt has no user name.
    EXPECT_EQ(text(newest, "userName"), QString());
    const QString newestId = text(newest, "id");

    // The stock of the newest delivery is used, reserved and released.
    const QString boltLot =
        value(QStringLiteral("SELECT InventoryID FROM VL_PartInventory WHERE PartID = 'P-BOLT' AND Quantity = '6'"));
    const QString wireLot = value(QStringLiteral("SELECT InventoryID FROM VL_PartInventory WHERE PartID = 'P-WIRE'"));
    // This fetches the receipts anew at each call, so it gives the reason for the stock as it is
    // then. An empty text means that the delivery can be taken back.
    const auto whyNot = [&] { return text(receipts().at(0).toObject(), "whyNot"); };
    // The lots are changed directly in the table, which brings about each state of the stock
    // without a route that would write history rows or refuse the change.
    const auto setLot = [&](const QString &id, const char *quantity, const char *reserved) {
        ASSERT_TRUE(
            db->Exec(QStringLiteral("UPDATE VL_PartInventory SET Quantity = ?, Reserved = ? WHERE InventoryID = ?"),
                     {quantity, reserved, id})
                .Ok);
    };
    setLot(wireLot, "1.5", "0");
    EXPECT_EQ(whyNot(), QStringLiteral("Wire: of the 2.5 that came in only 1.5 are still in their lot - the rest was "
                                       "used, shipped or moved. Correct the stock by hand instead."));
    EXPECT_FALSE(receipts().at(0).toObject().value(QStringLiteral("canUndo")).toBool(true));
    // The undo answers the same reason as the list, behind a fixed first sentence. Comparing it
    // with whyNot() after the request also shows that the refused undo left the stock as it was.
    const HttpReply refused = server.send("POST", "/api/purchase-orders/PO-1/receipts/" + newestId.toLatin1() + "/undo",
                                          PurchaseAdminKey, QByteArray());
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(errorOf(refused), QStringLiteral("The delivery cannot be taken back. ") + whyNot());
    setLot(wireLot, "2.5", "0");
    // The wire lot is whole again, so the bolts are now the one obstacle: of 6 with 3 reserved
    // only 3 are free, fewer than the 6 that have to leave.
    setLot(boltLot, "6", "3");
    EXPECT_EQ(whyNot(), QStringLiteral("Bolt: 3 of the lot that came in are reserved. Release them first."));
    setLot(boltLot, "9", "3"); // 9 - 3 is not below 6: the rest was added later
    EXPECT_EQ(whyNot(), QString());
    // The quantity of 3 picks the product lot of the newest delivery; the lot of the first one
    // holds 2 and is left alone.
    ASSERT_TRUE(db->Exec(QStringLiteral("UPDATE VL_ProductInventory SET Reserved = 1 WHERE ProductID = 'PR-W' AND "
                                        "Quantity = 3"))
                    .Ok);
    EXPECT_EQ(whyNot(), QStringLiteral("Widget, Colour: red: 1 of the lot that came in are reserved. Release them "
                                       "first."));
    // The reservation is lifted before the wire lot is deleted, so that the missing lot is the
    // only reason left to be named.
    ASSERT_TRUE(db->Exec(QStringLiteral("UPDATE VL_ProductInventory SET Reserved = 0")).Ok);
    ASSERT_TRUE(db->Exec(QStringLiteral("DELETE FROM VL_PartInventory WHERE InventoryID = ?"), {wireLot}).Ok);
    EXPECT_EQ(whyNot(), QStringLiteral("Wire: the lot that came in is not in stock any more. Correct the stock by hand "
                                       "instead."));

    // Back in stock; the undo deletes the lots that hold just what came, lowers the one that
    // holds more, lowers Received and takes the order back to "Ordered".
    row(QStringLiteral("VL_PartInventory"), {{"InventoryID", wireLot},
                                             {"PartID", "P-WIRE"},
                                             {"Quantity", "2.5"},
                                             {"Reserved", "0"},
                                             {"DateAdded", "2024-01-02T00:00:00Z"}});
    // The bolt lot holds 3 more than came in. The undo must take off 6 and leave 9 - 6 = 3,
    // instead of deleting the lot.
    setLot(boltLot, "9", "0");
    const HttpReply undone = server.send("POST", "/api/purchase-orders/PO-1/receipts/" + newestId.toLatin1() + "/undo",
                                         PurchaseAdminKey, QByteArray());
    ASSERT_EQ(undone.status, 200) << undone.body.constData();
    EXPECT_EQ(text(undone.json(), "status"), QStringLiteral("Ordered"));
    EXPECT_EQ(text(undone.json(), "message"),
              QStringLiteral("The delivery was taken back: 6 pcs Bolt, 2.5 kg Wire, 3 Widget, Colour: red left the "
                             "stock again. The order is waiting for it once more."));
    EXPECT_EQ(orderColumn("DateReceived"), QString());
    // Received goes back by the amounts of this delivery alone: 10 - 6 = 4 bolts, 2.5 - 2.5 = 0
    // wire and 5 - 3 = 2 widgets, which is what the first delivery had brought.
    EXPECT_EQ(received("L-BOLT"), QStringLiteral("4"));
    EXPECT_EQ(received("L-WIRE"), QStringLiteral("0"));
    EXPECT_EQ(received("L-WID"), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM VL_PartInventory WHERE InventoryID = ?"), {boltLot}),
              QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory WHERE InventoryID = ?"), {wireLot}),
              QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_ProductInventory WHERE ProductID = 'PR-W'")),
              QStringLiteral("1"));
    // A lot that goes on with less gets the kind "adjusted", one that is deleted gets "removed".
    // The history rows are found by the lot's ID even after the lot itself is gone, as for the
    // wire.
    EXPECT_EQ(value(QStringLiteral("SELECT Kind FROM VL_StockMovements WHERE InventoryID = ? AND Note LIKE "
                                   "'Delivery taken back%'"),
                    {boltLot}),
              QStringLiteral("adjusted"));
    EXPECT_EQ(value(QStringLiteral("SELECT Kind FROM VL_StockMovements WHERE InventoryID = ? AND Note = 'Delivery "
                                   "taken back: purchase order Spring stock'"),
                    {wireLot}),
              QStringLiteral("removed"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_ProductStockMovements WHERE Kind = 'removed'")),
              QStringLiteral("1"));
    listed = receipts();
    // A delivery taken back is not deleted from the list. It stays in its place, marked as undone,
    // and cannot be undone a second time.
    EXPECT_TRUE(listed.at(0).toObject().value(QStringLiteral("undone")).toBool());
    EXPECT_FALSE(listed.at(0).toObject().value(QStringLiteral("canUndo")).toBool(true));

    struct Refusal
    {
        QByteArray receipt;
        const char *message;
    };
    // The order exists in both cases, so a used or unknown receipt is a conflict, 409. An unknown
    // order gives 404 further below.
    for (const Refusal &refusal : {Refusal{newestId.toLatin1(), "That delivery was taken back already."},
                                   Refusal{"R-NONE", "The order has no such delivery."}}) {
        const HttpReply reply = server.send("POST", "/api/purchase-orders/PO-1/receipts/" + refusal.receipt + "/undo",
                                            PurchaseAdminKey, QByteArray());
        EXPECT_EQ(reply.status, 409);
        EXPECT_EQ(errorOf(reply), QString::fromLatin1(refusal.message));
    }
    // Taking the other one back too leaves nothing received: the order may be opened again.
    ASSERT_EQ(server
                  .send("POST", "/api/purchase-orders/PO-1/receipts/" + text(oldest, "id").toLatin1() + "/undo",
                        PurchaseAdminKey, QByteArray())
                  .status,
              200);
    // Opening again is accepted only from "Ordered", so this also shows that the second undo left
    // the order in that status.
    EXPECT_EQ(step("reopen").status, 200);
    EXPECT_EQ(server.send("POST", "/api/purchase-orders/PO-9/receipts/R/undo", PurchaseAdminKey, QByteArray()).status,
              404);
    const HttpReply none = server.send("GET", "/api/purchase-orders/PO-9/receipts", PurchaseAdminKey);
    // Unlike the undo, the list does not answer 404 for an unknown order: it names the ID that was
    // asked for and gives an empty array.
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(none.json(), (QJsonObject{{"orderId", "PO-9"}, {"receipts", QJsonArray()}}));
}

TEST_P(PurchaseRoutes, ReceiveAndUndoAskTheStockRightsOfTheLinesTheyTouch)
{
    ASSERT_EQ(step("place").status, 200);
    // The first user is an administrator: the others are not.
    post("/api/users", R"({"userName": "boss", "password": "boss password 1"})", 201);
    // All three users may change purchase orders and differ only in the stock areas, so each
    // refusal below comes down to a missing stock right. "parts" lacks the products, "products"
    // lacks the part lots, and "orders" lacks both.
    const QByteArray parts = userWith(QStringLiteral("parts"), {"purchaseOrders", "partInventory"});
    const QByteArray products = userWith(QStringLiteral("products"), {"purchaseOrders", "products"});
    const QByteArray orders = userWith(QStringLiteral("orders"), {"purchaseOrders"});

    // A delivery with both kinds of line needs both rights. The bolt line alone would be allowed
    // to this user, but the widget line stops the whole delivery.
    const HttpReply partsOnProducts = receive({delivered("L-BOLT", "1"), delivered("L-WID", "1")}, parts);
    EXPECT_EQ(partsOnProducts.status, 403);
    EXPECT_EQ(errorOf(partsOnProducts), QStringLiteral("parts may not change products."));
    EXPECT_EQ(receive({delivered("L-WID", "1")}, parts).status, 403);
    EXPECT_EQ(receive({delivered("L-BOLT", "1")}, products).status, 403);
    EXPECT_EQ(receive({delivered("L-BOLT", "1")}, orders).status, 403);
    EXPECT_EQ(errorOf(receive({delivered("L-WID", "1")}, orders)), QStringLiteral("orders may not change products."));
    // None of the refused deliveries left a receipt, not even the mixed one with a line the user
    // was allowed to book.
    EXPECT_EQ(count("VL_PurchaseReceipts"), 0);

    // These three make the receipts for the undo part: one of parts, one of products and one of
    // both. Bolts and widgets stay far below what was ordered, so the order remains "Ordered"
    // throughout.
    ASSERT_EQ(receive({delivered("L-BOLT", "1")}, parts).status, 200);
    ASSERT_EQ(receive({delivered("L-WID", "1")}, products).status, 200);
    ASSERT_EQ(receive({delivered("L-BOLT", "1"), delivered("L-WID", "1")}, PurchaseAdminKey).status, 200);
    // An order that cannot be read asks for the part stock before its 404.
    const HttpReply unknown = server.send("POST", "/api/purchase-orders/PO-9/receive", products,
                                          R"({"lines":[{"lineId":"L-WID","quantity":"1"}]})");
    EXPECT_EQ(unknown.status, 403);
    EXPECT_EQ(errorOf(unknown), QStringLiteral("products may not change partInventory."));

    const QJsonArray listed = receipts(); // mixed, product, part
    ASSERT_EQ(listed.size(), 3);
    // The positions refer to the list fetched once above, so they keep their meaning while
    // receipts are being undone.
    const auto undo = [&](int at, const QByteArray &token) {
        return server.send("POST",
                           "/api/purchase-orders/PO-1/receipts/" + text(listed.at(at).toObject(), "id").toLatin1()
                               + "/undo",
                           token, QByteArray());
    };
    // The refusals are tried before the undos that succeed. In that way the receipts still stand,
    // and the 403 can come only from the missing right.
    EXPECT_EQ(undo(0, parts).status, 403);
    EXPECT_EQ(undo(0, products).status, 403);
    EXPECT_EQ(undo(1, parts).status, 403);
    EXPECT_EQ(undo(2, products).status, 403);
    EXPECT_EQ(undo(1, products).status, 200);
    EXPECT_EQ(undo(2, parts).status, 200);
    // Here too the right is asked before the receipt is known to be missing: the administrator
    // gets 409 for such an ID, this user 403.
    EXPECT_EQ(server.send("POST", "/api/purchase-orders/PO-1/receipts/R-NONE/undo", products, QByteArray()).status,
              403);
    // Place, reopen and close never ask the stock rights.
    EXPECT_EQ(undo(0, PurchaseAdminKey).status, 200);
    EXPECT_EQ(step("reopen", "{}", orders).status, 200);
    EXPECT_EQ(step("place", "{}", orders).status, 200);
    EXPECT_EQ(step("close", "{}", orders).status, 200);
}

// The whole suite runs once for each backend that AllBackends gives, and the backend's name
// becomes part of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, PurchaseRoutes, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
