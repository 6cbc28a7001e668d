// The part-stock routes end to end: the real API over loopback HTTPS on each database.
#include "partstockfixture.h"

#include "api/apifakes.h"
#include "support/logcapture.h"
#include "support/seeding.h"
#include "support/testcerts.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include "server/api/slicedmakings.h"
#include "server/db/readsnapshot.h"
#include "server/db/searchindex.h"
#include "server/db/transaction.h"
#include "server/stock/stockreservations.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <map>
#include <random>

using namespace stocktest;
using testsupport::HttpCall;
using testsupport::HttpReply;
using testsupport::jsonObject;
using testsupport::jsonText;
using testsupport::QueryRows;

namespace {

// This key has no session in FakeAccounts. SetUp makes it the server's configured auth token, and
// the tests send it as the bearer token for the one change that asks for an administrator, the
// names of the location fields.
const QByteArray kAdminKey = "stock-admin-key";
const QByteArray kStock = "token-sam";  // every right on partInventory
const QByteArray kViewer = "token-val"; // view partInventory
const QByteArray kPlain = "token-pia";  // logged in, no rights

// The server with a database holding the parts P-1 (any quantity) and P-W (whole units,
// named Widget); its connection goes through a wrapper that can make statements fail.
class PartStockRoutes : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    // The order matters: the database must exist before parts are written and before the wrapper
    // is put around its connection, and the API gets the wrapper and the accounts before the
    // server starts to answer. A fatal failure in here keeps the test body from running, so the
    // tests can rely on both parts being there.
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        ASSERT_TRUE(testsupport::testCerts().ok) << testsupport::testCerts().error.toStdString();
        QString error;
        ASSERT_TRUE(server.useDatabase(GetParam(), &error)) << error.toStdString();
        addPart(*server.database(), QStringLiteral("P-1"), false, QStringLiteral("Bolt"));
        addPart(*server.database(), QStringLiteral("P-W"), true, QStringLiteral("Widget"));
        // The wrapper sits on the same connection that db() returns. Requests reach the database
        // through the wrapper, so they can be failed, slowed and counted, while what a test does
        // through db() goes past it and is neither failed nor counted.
        failing = std::make_unique<testsupport::FailingConnection>(*server.database());

        auto accounts = std::make_unique<FakeAccounts>();
        accounts->addSession(kStock, "sam", {{"partInventory", CDBTableRights{true, true, true, true}}});
        accounts->addSession(kViewer, "val", {{"partInventory", CDBTableRights{true, false, false, false}}});
        accounts->addSession(kPlain, "pia", {});
        accounts->users = 3;
        // The plain pointer is taken before the accounts are moved into the API, which owns them
        // from then on. It lets a test read the audit entries and is good for as long as the
        // server lives.
        audit = accounts.get();
        server.config().authToken = QString::fromLatin1(kAdminKey);
        server.api().setAccountDirectory(std::move(accounts));
        server.api().setDatabase(failing.get());
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    // The bare connection, not the wrapper: a test can set up rows and look at the stored state
    // while the wrapper is failing statements for the requests.
    IDatabaseConnection &db() { return *server.database(); }

    // Sends one request and waits for its reply. An empty token sends no bearer token at all,
    // which differs from kPlain, a session that is logged in without rights.
    HttpReply call(const QByteArray &method, const QByteArray &path, const QJsonObject &body = QJsonObject(),
                   const QByteArray &token = kStock)
    {
        HttpCall request;
        request.method = method;
        request.path = path;
        if (!token.isEmpty())
            request.bearer(token);
        // A body goes out with POST and PUT alone. The "{}" that the case tables give for GET and
        // DELETE is a filler and is dropped here.
        if (method == "POST" || method == "PUT")
            request.json(jsonText(body));
        return server.send(request);
    }

    // One request of a table of cases: its status and, for errors, its message.
    struct Case
    {
        QByteArray method;
        QByteArray path;
        // Not owned: the text must live until run() has gone through the table. String literals
        // do; a body put together on the spot lasts just to the end of the statement that calls
        // run().
        const char *body;
        int status;
        QString message; // the error message; empty: not compared
    };
    // The cases are sent in the order of the table against one database, so a later case sees what
    // an earlier one stored. A case that differs is reported and the rest still run, since the
    // checks are not fatal.
    void run(const QList<Case> &cases, const QByteArray &token = kStock)
    {
        for (const Case &c : cases) {
            const HttpReply reply = call(c.method, c.path, jsonObject(c.body), token);
            EXPECT_EQ(reply.status, c.status) << c.method.constData() << " " << c.path.constData() << " " << c.body
                                              << " -> " << reply.body.toStdString();
            // Successful cases leave the message empty, as do cases where the status is all that
            // matters.
            if (!c.message.isEmpty()) {
                EXPECT_EQ(reply.errorMessage(), c.message) << c.method.constData() << " " << c.path.constData();
            }
        }
    }

    // The status check does not stop the test: on a failed read the caller gets whatever JSON the
    // error reply holds, and its own checks then fail as well, with the path and body already
    // printed.
    QJsonObject getJson(const QByteArray &path, const QByteArray &token = kStock)
    {
        const HttpReply reply = call("GET", path, QJsonObject(), token);
        EXPECT_EQ(reply.status, 200) << path.constData() << " -> " << reply.body.toStdString();
        return reply.json();
    }

    // Sets part of a lot aside as an assembly would (reservations have no route of their own).
    void reserve(const QString &id, const QString &quantity)
    {
        QString error;
        // The reservation is made inside a transaction that has to be committed here, or the
        // requests that follow would not find it. A failed assertion leaves this helper but not
        // the test that called it.
        CDBTransaction transaction(db());
        // The owner is "assemblies" with "A-1", the pair by which a test finds the reservation
        // again through ListByOwner. "Assembly A-1" is the text that the lot list shows under
        // reservedFor, followed by the quantity in brackets.
        ASSERT_EQ(CDBAccess_StockReservations::Reserve(db(), id, quantity, "assemblies", "A-1", "Assembly A-1", "sam",
                                                       "2026-01-01T00:00:00.000Z", error),
                  DBResult::Done)
            << error.toStdString();
        ASSERT_TRUE(transaction.Commit());
    }

    // Members are destroyed in the reverse of their order here, so this one has to stay above the
    // server, whose API holds a plain pointer to it.
    std::unique_ptr<testsupport::FailingConnection> failing; // outlives the server that uses it
    testsupport::TestServer server;
    FakeAccounts *audit = nullptr; // the server's
};

TEST_P(PartStockRoutes, AddingLots)
{
    // The request also names "reserved" and "dateAdded", which a client has no say in: the lot
    // must come back with nothing reserved and a date set by the server, while the place it names
    // is kept.
    const HttpReply added = call("POST", "/api/part-inventory",
                                 jsonObject(R"({"id": "L-1", "partId": "P-1", "quantity": "0", "reserved": "5",
                                            "dateAdded": "1999-01-01T00:00:00Z", "location1": "Hall"})"));
    ASSERT_EQ(added.status, 201) << added.body.toStdString();
    EXPECT_EQ(added.json().value("reserved").toString(), "0");
    EXPECT_EQ(added.json().value("location1").toString(), "Hall");
    EXPECT_NE(added.json().value("dateAdded").toString(), "1999-01-01T00:00:00Z");
    // A lot's date has whole seconds. The dates of history rows have milliseconds, which
    // ChangingAndDeletingALotWritesItsHistory checks.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(added.json().value("dateAdded").toString())
                    .hasMatch());
    // The columns are Quantity, Reserved and Location2, so the empty text at the end is the second
    // place, which the request did not give.
    EXPECT_EQ(storedLot(db(), "L-1"), "0|0|");

    // Two rules in one request: without an "id" the server makes one in the form of a UUID, and
    // "3.000" counts as a whole number for a part of whole units, because its decimals are all
    // zero.
    const HttpReply unnamed =
        call("POST", "/api/part-inventory", jsonObject(R"({"partId": "P-W", "quantity": "3.000"})"));
    ASSERT_EQ(unnamed.status, 201) << unnamed.body.toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(unnamed.json().value("id").toString())
                    .hasMatch());

    // One character more than the 500 that a movement note may have.
    const QString note(501, QLatin1Char('n'));
    // The body of the last case points into a QByteArray that is made inside this call and lives
    // until the whole statement ends. Moving the table into a variable of its own would leave that
    // pointer dangling. The refused cases reuse the ID L-2, which is possible because none of them
    // stores it.
    run({
        {"POST", "/api/part-inventory", R"({"id": "L-1", "partId": "P-1", "quantity": "2"})", 409,
         "There already is a stock row L-1."},
        {"POST", "/api/part-inventory", R"({"id": "L-2", "partId": "P-X", "quantity": "2"})", 404,
         "There is no part P-X to keep stock of."},
        {"POST", "/api/part-inventory", R"({"id": "L-2", "partId": "P-W", "quantity": "3.5"})", 400,
         "This part is counted in whole units: the quantity must be a whole number."},
        {"POST", "/api/part-inventory", R"({"id": "L-2", "partId": "P-1", "quantity": ".5"})", 400,
         "Quantity must be a number such as 12 or 0.25 (at most 6 digits, and at most 3 decimals)."},
        {"POST", "/api/part-inventory", R"({"id": 2, "partId": "P-1", "quantity": "1"})", 400,
         "\"id\" must be a string."},
        {"POST", "/api/part-inventory", R"({"id": "L/2", "partId": "P-1", "quantity": "1"})", 400,
         "ID must not contain any of / \\ ? # %"},
        {"POST", "/api/part-inventory",
         QByteArray(R"({"id": "L-2", "partId": "P-1", "quantity": "1", "movementNote": ")" + note.toLatin1() + "\"}")
             .constData(),
         400, "The note is 501 characters; the limit is 500."},
    });
    run({{"POST", "/api/part-inventory", R"({"id": "L-3", "partId": "P-1", "quantity": "1"})", 403,
          "val may not add to partInventory."}},
        kViewer);
    // The added lots and nothing of the refused ones: "+0" for the empty one, the user's name.
    EXPECT_EQ(QueryRows(db(), "SELECT InventoryID, Kind, QuantityChange, UserName FROM VL_StockMovements WHERE "
                              "PartID = 'P-1'"),
              "L-1|added|+0|sam");
    // The two are L-1 and the lot with the made ID. That second lot is of P-W, so the history
    // query for P-1 above does not show it.
    EXPECT_EQ(QueryRows(db(), "SELECT COUNT(*) FROM VL_PartInventory"), "2");
}

// A history row is written when the quantity changes in value, and its kind follows the direction
// (up is "received", down is "used") unless the request names the movement. The test drives one
// lot through such changes and reads the whole history at the end, so a case added or moved in the
// tables changes the rows expected there.
TEST_P(PartStockRoutes, ChangingAndDeletingALotWritesItsHistory)
{
    ASSERT_EQ(
        call("POST", "/api/part-inventory", jsonObject(R"({"id": "L-1", "partId": "P-1", "quantity": "0"})")).status,
        201);
    ASSERT_EQ(
        call("POST", "/api/part-inventory", jsonObject(R"({"id": "W-1", "partId": "P-W", "quantity": "5"})")).status,
        201);
    // L-1 goes from 0 to 10, to "10.000", to 9 and to 8.5. The step to "10.000" is the same
    // number, so it leaves no history row, yet its text is stored, as the next row's "10.000"
    // before shows. " Adjust " is accepted because blanks and case do not count in "movement". The
    // refused cases in between must leave the lot as it was.
    run({
        {"PUT", "/api/part-inventory/L-1", R"({"quantity": "10", "movementNote": " delivery "})", 200, ""},
        {"PUT", "/api/part-inventory/L-1", R"({"quantity": "10.000", "location2": "Shelf 3"})", 200, ""},
        {"PUT", "/api/part-inventory/L-1", R"({"notes": "kept dry"})", 200, ""},
        {"PUT", "/api/part-inventory/L-1", R"({"quantity": 5})", 400, "quantity, unitCost and notes must be text."},
        {"PUT", "/api/part-inventory/L-1", R"({"notes": null})", 400, "quantity, unitCost and notes must be text."},
        {"PUT", "/api/part-inventory/L-1", R"({"location2": null})", 400, "location2 must be text."},
        {"PUT", "/api/part-inventory/L-1", R"({"quantity": "3", "movement": "sell"})", 400,
         "\"movement\" is \"use\", \"receive\" or \"adjust\"."},
        {"PUT", "/api/part-inventory/L-1", R"({"quantity": "9", "movement": " Adjust "})", 200, ""},
        {"PUT", "/api/part-inventory/L-1", R"({"quantity": "8.5"})", 200, ""},
        {"PUT", "/api/part-inventory/L-9", R"({"quantity": "1"})", 404, "There is no stock row L-9."},
        {"PUT", "/api/part-inventory/W-1", R"({"quantity": "2.5"})", 400,
         "This part is counted in whole units: the quantity must be a whole number."},
        {"DELETE", "/api/part-inventory/L-9", "{}", 404, "There is no stock row L-9."},
    });
    const QJsonObject lot = getJson("/api/part-inventory?part=P-1").value("partInventory").toArray().at(0).toObject();
    EXPECT_EQ(lot.value("quantity").toString(), "8.5");
    EXPECT_EQ(lot.value("location2").toString(), "Shelf 3");
    EXPECT_EQ(lot.value("notes").toString(), "kept dry");

    // With 4 of 8.5 reserved, 4.5 is free. The floor itself is allowed: 3.999 is refused and 4 is
    // stored. A delete is a conflict (409) rather than a bad quantity (400), since nothing in the
    // request could be put right.
    reserve("L-1", "4");
    run({
        {"PUT", "/api/part-inventory/L-1", R"({"quantity": "3.999"})", 400,
         "4 of this lot is reserved, so its quantity cannot go below that; 4.5 is free."},
        {"DELETE", "/api/part-inventory/L-1", "{}", 409,
         "4 of this lot is reserved: it cannot be deleted until that is released or used."},
        {"PUT", "/api/part-inventory/L-1", R"({"quantity": "4"})", 200, ""},
    });
    // The search word matches nothing, but with "part" given it is not applied, so the lot is
    // still listed.
    EXPECT_EQ(getJson("/api/part-inventory?part=P-1&search=nothing")
                  .value("partInventory")
                  .toArray()
                  .at(0)
                  .toObject()
                  .value("reservedFor")
                  .toString(),
              "Assembly A-1 (4)");
    QString error;
    QList<CDBRecord_StockReservation> reservations;
    // The reservation has to be given back first: as long as any of the lot is reserved, the
    // delete below would be answered with 409.
    ASSERT_TRUE(CDBAccess_StockReservations::ListByOwner(db(), "assemblies", "A-1", reservations, error));
    ASSERT_TRUE(CDBAccess_StockReservations::Remove(db(), reservations.at(0), error));
    const HttpReply deleted = call("DELETE", "/api/part-inventory/L-1");
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.json(), QJsonObject({{"deleted", "L-1"}}));

    // Newest first, with the kinds each change was given.
    const QJsonObject history = getJson("/api/stock-movements?part=P-1", kViewer);
    // Six rows for seven stored writes of L-1 that name a quantity or delete it: the add, 10,
    // "10.000", 9, 8.5, 4 and the delete. The one to "10.000" changed nothing.
    EXPECT_EQ(history.value("total").toInt(), 6);
    EXPECT_FALSE(history.contains("limit"));
    QStringList rows;
    for (const QJsonValue &row : history.value("movements").toArray()) {
        const QJsonObject json = row.toObject();
        rows.append(QStringList({json.value("kind").toString(), json.value("change").toString(),
                                 json.value("quantityBefore").toString(), json.value("quantityAfter").toString()})
                        .join(' '));
    }
    // Read from the end: the add of 0 is written as "+0", and in every later row the quantity
    // before is the quantity after of the row that follows it here. The delete takes out the 4
    // that were left, so the changes add up to 0: 0 + 10 - 1 - 0.5 - 4.5 - 4.
    EXPECT_EQ(rows, QStringList({"removed -4 4 0", "used -4.5 8.5 4", "used -0.5 9 8.5", "adjusted -1 10.000 9",
                                 "received +10 0 10", "added +0 0 0"}));
    // Row 4 of the list, newest first, is the change from 0 to 10. Its note was sent as " delivery
    // " and is kept without the blanks around it.
    const QJsonObject newest = history.value("movements").toArray().at(4).toObject();
    EXPECT_EQ(newest.value("note").toString(), "delivery");
    EXPECT_EQ(newest.value("userName").toString(), "sam");
    EXPECT_TRUE(QRegularExpression("\\.\\d{3}Z$").match(newest.value("dateAdded").toString()).hasMatch());
}

TEST_P(PartStockRoutes, ListingLotsAndHistory)
{
    // L-00 to L-29 are of P-1 and L-30 to L-39 of P-W, all with the places "Main" and "B4". Each
    // history row is dated a second after the one before it, so the order of the history is
    // settled.
    for (int i = 0; i < 40; ++i) {
        CDBRecord_PartInventory lot = lotOf(QStringLiteral("L-%1").arg(i, 2, 10, QLatin1Char('0')),
                                            i < 30 ? QStringLiteral("P-1") : QStringLiteral("P-W"), "2");
        QString error;
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(
                      db(), lot, "", "", QStringLiteral("2026-01-01T00:00:%1.000Z").arg(i, 2, 10, QLatin1Char('0')),
                      error),
                  StockWrite::Done);
    }
    // Without "search", "limit" or "part" the answer is the plain list: all 40 lots, with neither
    // a total nor the reservedFor texts.
    const QJsonObject all = getJson("/api/part-inventory", kViewer);
    EXPECT_EQ(all.value("partInventory").toArray().size(), 40);
    EXPECT_FALSE(all.contains("total"));
    EXPECT_FALSE(all.value("partInventory").toArray().at(0).toObject().contains("reservedFor"));

    // "search" or "limit" alone is enough to get a page with a total. An empty search matches all
    // 40 lots, and a limit that is no number falls back to 32. "L-0 main" is two words that must
    // both match: "Main" is on every lot, "L-0" on L-00 to L-09, so the total is 10 whatever the
    // page holds.
    const struct
    {
        const char *query;
        int rows;
        int total;
        int limit;
    } pages[] = {
        {"?search=", 32, 40, 32}, {"?search=widget", 10, 10, 32},
        {"?limit=5", 5, 40, 5},   {"?search=L-0%20main&limit=3", 3, 10, 3},
        {"?limit=x", 32, 40, 32},
    };
    for (const auto &page : pages) {
        const QJsonObject json = getJson(QByteArray("/api/part-inventory") + page.query, kViewer);
        EXPECT_EQ(json.value("partInventory").toArray().size(), page.rows) << page.query;
        EXPECT_EQ(json.value("total").toInt(), page.total) << page.query;
        EXPECT_EQ(json.value("limit").toInt(), page.limit) << page.query;
    }
    // A renamed part's lots are found by its new name, no more by the old one.
    ASSERT_TRUE(db().Exec(QStringLiteral("UPDATE VL_Parts SET Name = 'Gadget' WHERE PartID = 'P-W'")).Ok);
    // The rename was plain SQL, past the routes, so what the search knows of a part's name has to
    // follow the tables themselves. "GADGET" also shows that case does not count.
    for (const auto &[query, total] : {std::pair("?search=GADGET", 10), std::pair("?search=widget", 0)}) {
        const QJsonObject json = getJson(QByteArray("/api/part-inventory") + query, kViewer);
        EXPECT_EQ(json.value("total").toInt(), total) << query;
        EXPECT_EQ(json.value("partInventory").toArray().size(), total) << query;
    }
    // "part" wins over the other two: all 10 lots of P-W come back although "zzz" matches none of
    // them and the limit is 1, and there is no total. reservedFor is present here, and empty for a
    // lot with nothing reserved.
    const QJsonObject ofPart = getJson("/api/part-inventory?part=P-W&search=zzz&limit=1", kViewer);
    EXPECT_EQ(ofPart.value("partInventory").toArray().size(), 10);
    EXPECT_FALSE(ofPart.contains("total"));
    EXPECT_EQ(ofPart.value("partInventory").toArray().at(0).toObject().value("reservedFor").toString(), "");

    // The total is that of the part's whole history, whatever the limit. A limit of 0 is raised to
    // 1, one that is no number gives the usual page, which has room for all 30 rows, and an
    // unknown part is an empty history rather than a 404.
    const struct
    {
        const char *query;
        int rows;
        int total;
    } histories[] = {
        {"?part=P-1", 30, 30},        {"?part=P-1&limit=0", 1, 30}, {"?part=P-1&limit=x", 30, 30},
        {"?part=P-1&limit=7", 7, 30}, {"?part=NONE", 0, 0},
    };
    for (const auto &history : histories) {
        const QJsonObject json = getJson(QByteArray("/api/stock-movements") + history.query, kViewer);
        EXPECT_EQ(json.value("movements").toArray().size(), history.rows) << history.query;
        EXPECT_EQ(json.value("total").toInt(), history.total) << history.query;
    }
    run({{"GET", "/api/stock-movements", "{}", 400, "Say which part's history: ?part=<its ID>."}}, kViewer);
    // The same request without a part that got a 400 above: for a user without the right the
    // answer is 403, so the right is looked at before the query.
    run({{"GET", "/api/stock-movements", "{}", 403, "pia may not view partInventory."}}, kPlain);
}

// A word of one or two characters finds a lot by its own texts or its part's name, and its
// total is read from counts the database keeps: after each write to the lots or to their
// parts (a rename, a key moved, a part added for lots that named it, a part deleted) the
// answer is that of the words themselves.
TEST_P(PartStockRoutes, ShortWordsFollowEveryWriteOfLotsAndTheirParts)
{
    for (const char *id : {"L-1", "L-2", "L-3", "L-4"}) {
        QString error;
        // The IDs are compared as texts: L-1 and L-2 are of P-1 (Bolt), L-3 and L-4 of P-W
        // (Widget).
        const QString partId = QLatin1String(id) < QLatin1String("L-3") ? QStringLiteral("P-1") : QStringLiteral("P-W");
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(db(), lotOf(QLatin1String(id), partId, "2"), "", "",
                                                              QStringLiteral("2026-01-01T00:00:00.000Z"), error),
                  StockWrite::Done)
            << error.toStdString();
    }
    // The steps build on each other. At first "dg" is in Widget and "T" in both names. Moving the
    // key of P-1 to P-X leaves L-2 with a part ID that has no row, so L-2 loses its name and drops
    // out of both searches. Adding a new P-1 called Hedge gives it a name again, with "dg" but no
    // "t". Deleting P-W then takes the name from L-1, L-3 and L-4, and L-3 is still found by its
    // own place "Edge".
    const struct
    {
        const char *write; // empty: none
        const char *added; // the name of a part P-1 added after the write; empty: none
        QStringList dg;    // the lots "dg" finds, in list order
        int t;             // how many "T" finds
    } steps[] = {
        {"", "", {"L-3", "L-4"}, 4},
        {"UPDATE VL_Parts SET Name = 'Gadget' WHERE PartID = 'P-1'", "", {"L-1", "L-2", "L-3", "L-4"}, 4},
        {"UPDATE VL_Parts SET Name = 'Nut' WHERE PartID = 'P-W'", "", {"L-1", "L-2"}, 4},
        {"UPDATE VL_PartInventory SET PartID = 'P-W' WHERE InventoryID = 'L-1'", "", {"L-2"}, 4},
        {"UPDATE VL_PartInventory SET Location2 = 'Edge' WHERE InventoryID = 'L-3'", "", {"L-2", "L-3"}, 4},
        {"UPDATE VL_Parts SET PartID = 'P-X' WHERE PartID = 'P-1'", "", {"L-3"}, 3},
        {"", "Hedge", {"L-2", "L-3"}, 3},
        {"DELETE FROM VL_Parts WHERE PartID = 'P-W'", "", {"L-2", "L-3"}, 0},
        {"DELETE FROM VL_PartInventory WHERE InventoryID = 'L-3'", "", {"L-2"}, 0},
    };
    for (const auto &step : steps) {
        if (*step.write) {
            const CDBQueryResult written = db().Exec(QString::fromLatin1(step.write));
            ASSERT_TRUE(written.Ok) << step.write << " " << written.Error.toStdString();
        }
        if (*step.added) {
            // The assertion inside addPart returns from addPart alone. Without this wrapper the
            // steps would go on without the part.
            ASSERT_NO_FATAL_FAILURE(addPart(db(), QStringLiteral("P-1"), false, QLatin1String(step.added)));
        }
        // Twice: the second answer may come from what the first one kept.
        for (int i = 0; i < 2; ++i) {
            // The limit is 3 although one step finds four lots, so the total has to be counted
            // apart from the page.
            const QJsonObject dg = getJson("/api/part-inventory?search=dg&limit=3", kViewer);
            QStringList ids;
            for (const QJsonValue &lot : dg.value("partInventory").toArray())
                ids.append(lot.toObject().value("id").toString());
            EXPECT_EQ(ids, step.dg.mid(0, 3)) << step.write;
            EXPECT_EQ(dg.value("total").toInt(), step.dg.size()) << step.write;
            EXPECT_EQ(getJson("/api/part-inventory?search=T", kViewer).value("total").toInt(), step.t) << step.write;
        }
    }
}

// A word of one or two characters whose matches are few and lie anywhere in the list (the
// last lot only, none, one moved before the others by a write to a lot or to its part, the
// first ones gone again): each page holds exactly the matches in list order.
TEST_P(PartStockRoutes, RareShortWordsAreListedWhereverTheirMatchesLie)
{
    QString error;
    // Forty lots of twenty parts between P-1 and P-W in list order, then the last one of P-W.
    for (int i = 0; i < 40; ++i) {
        // The lots go in pairs: i / 2 gives P-500 to P-519, so L-04 and L-05 are both of P-502 and
        // L-21 is of P-510. The part's row is written with the first lot of each pair and named
        // after it, such as "Part 4" for P-502.
        const QString partId = QStringLiteral("P-5%1").arg(i / 2, 2, 10, QLatin1Char('0'));
        if (i % 2 == 0) {
            ASSERT_NO_FATAL_FAILURE(addPart(db(), partId, false, QStringLiteral("Part %1").arg(i)));
        }
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(
                      db(), lotOf(QStringLiteral("L-%1").arg(i, 2, 10, QLatin1Char('0')), partId, "1"), "", "",
                      QStringLiteral("2026-01-01T00:00:00.000Z"), error),
                  StockWrite::Done)
            << error.toStdString();
    }
    // Lots enough between them and the last that the index, made again, splits the list into
    // blocks (SQLite), the rare word's blocks far apart.
    const CDBQueryResult filled = db().Exec(QStringLiteral(
        "INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, Reserved, UnitCost, Location1, Location2, "
        "Location3, Location4, Notes, DateAdded) WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N "
        "WHERE I < 4100) SELECT 'F-' || I, 'P-6' || I, '1', '0', '1', '', '', '', '', '', '2026-01-01T00:00:00Z' "
        "FROM N"));
    ASSERT_TRUE(filled.Ok) << filled.Error.toStdString();
    // The filling lots sort between P-519 and P-W by their part IDs P-61 to P-64100, which have no
    // rows of their own. The index is built before L-LAST is added, so that lot has to enter the
    // finished blocks by an ordinary insert.
    ASSERT_TRUE(BuildSearchIndexes(db(), error, nullptr)) << error.toStdString();
    CDBRecord_PartInventory last = lotOf(QStringLiteral("L-LAST"), QStringLiteral("P-W"), "1");
    last.Notes = QStringLiteral("Keep ZQ apart");
    ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(db(), last, "", "", "2026-01-01T00:00:00.000Z", error),
              StockWrite::Done)
        << error.toStdString();

    // The steps build on each other and the list is ordered by part. "qz" finds nothing, since the
    // order of the letters counts, and "bzqb" shows a match inside a word. Renaming P-1 changes
    // nothing until L-P1 gives it a lot, which then comes first. The new name of P-502 brings in
    // L-04 and L-05 together. Moving L-21 to P-1 makes it match by its place and by its part's
    // name, and it must still be listed and counted once.
    const struct
    {
        const char *write; // empty: none
        const char *word;
        QStringList found; // in list order
    } steps[] = {
        {"", "zq", {"L-LAST"}},
        {"", "q", {"L-LAST"}},
        {"", "qz", {}},
        {"", "\xc3\xa9", {}},
        {"UPDATE VL_PartInventory SET Location4 = 'bzqb' WHERE InventoryID = 'L-21'", "zq", {"L-21", "L-LAST"}},
        {"UPDATE VL_Parts SET Name = 'Zq nut' WHERE PartID = 'P-1'", "zq", {"L-21", "L-LAST"}},
        {"INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, Reserved, UnitCost, Location1, Location2, "
         "Location3, Location4, Notes, DateAdded) VALUES ('L-P1', 'P-1', '1', '0', '1', '', '', '', '', '', "
         "'2026-01-01T00:00:00Z')",
         "zq",
         {"L-P1", "L-21", "L-LAST"}},
        {"UPDATE VL_Parts SET Name = 'Part 4 zq' WHERE PartID = 'P-502'",
         "zq",
         {"L-P1", "L-04", "L-05", "L-21", "L-LAST"}},
        {"DELETE FROM VL_PartInventory WHERE InventoryID IN ('L-P1', 'L-04')", "zq", {"L-05", "L-21", "L-LAST"}},
        {"UPDATE VL_Parts SET Name = 'Part 4' WHERE PartID = 'P-502'", "zq", {"L-21", "L-LAST"}},
        {"UPDATE VL_PartInventory SET PartID = 'P-1' WHERE InventoryID = 'L-21'", "zq", {"L-21", "L-LAST"}},
        {"DELETE FROM VL_PartInventory WHERE InventoryID = 'L-LAST'", "zq", {"L-21"}},
    };
    for (const auto &step : steps) {
        if (*step.write) {
            const CDBQueryResult written = db().Exec(QString::fromLatin1(step.write));
            ASSERT_TRUE(written.Ok) << step.write << " " << written.Error.toStdString();
        }
        // The steps hold one word outside ASCII, written as its two UTF-8 bytes, which a query can
        // carry only when percent-encoded.
        const QByteArray word = QUrl::toPercentEncoding(QString::fromUtf8(step.word));
        // Twice: the second answer may come from what the first one kept.
        for (int i = 0; i < 2; ++i) {
            // 2 cuts the longer answers, so a page that ends early is checked, and 32 has room for
            // all the matches. The total must be the same for both.
            for (const int limit : {2, 32}) {
                const QJsonObject page =
                    getJson("/api/part-inventory?search=" + word + "&limit=" + QByteArray::number(limit), kViewer);
                QStringList ids;
                for (const QJsonValue &lot : page.value("partInventory").toArray())
                    ids.append(lot.toObject().value("id").toString());
                EXPECT_EQ(ids, step.found.mid(0, limit)) << step.write << " " << step.word << " " << limit;
                EXPECT_EQ(page.value("total").toInt(), step.found.size()) << step.write << " " << step.word;
            }
        }
    }
    // The counts made again from the rows there are (as on the first start after an upgrade)
    // give the same answers.
    ASSERT_TRUE(db().Exec(QStringLiteral("DROP TABLE VL_PartInventory_SearchGrams")).Ok);
    // The table of counts has just been dropped, so this has to make it from the lots and parts as
    // the steps left them.
    ASSERT_TRUE(BuildSearchIndexes(db(), error, nullptr)) << error.toStdString();
    // "4": the 39 lots left of the forty (their place "B4") and the 1,185 filling lots whose
    // number holds a 4; L-21 is first, under P-1.
    for (const auto &[word, total] : {std::pair("zq", 1), std::pair("4", 1224)}) {
        const QJsonObject page =
            getJson(QByteArray("/api/part-inventory?search=") + word + QByteArray("&limit=1"), kViewer);
        const QJsonArray lots = page.value("partInventory").toArray();
        ASSERT_EQ(lots.size(), 1) << word;
        EXPECT_EQ(lots.at(0).toObject().value("id").toString(), "L-21") << word;
        // For "4", the numbers from 1 to 999 hold 271 with that digit, and so does each of the
        // next three thousands; 4000 to 4100 add 101. That makes 1,185 filling lots, and 39 lots
        // at "B4" bring the total to 1,224.
        EXPECT_EQ(page.value("total").toInt(), total) << word;
    }
}

// A search of short words over a stock split into blocks counts its matches block by block, in
// slices: the page and total are those of its rows. A write sent right behind it does not wait
// for it (it reads a state of its own), and the same search after the write counts the new rows.
TEST_P(PartStockRoutes, ShortWordSearchCountedInSlicesAndAWriteBehindIt)
{
    addPart(db(), QStringLiteral("P-61"), false, QStringLiteral("Nut")); // the written lot's
    // Every ninth lot has "M6 x bw bolt" in its notes: 4100 / 9 gives 455. The lots at every tenth
    // number get "m6 x b", which matches "m6" and "x" but not "bw", so they are near misses that
    // must not be counted. A number such as 90 takes the first text, since the first true case
    // wins.
    const CDBQueryResult filled = db().Exec(QStringLiteral(
        "INSERT INTO VL_PartInventory (InventoryID, PartID, Quantity, Reserved, UnitCost, Location1, Location2, "
        "Location3, Location4, Notes, DateAdded) WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N "
        "WHERE I < 4100) SELECT 'F-' || (10000 + I), 'P-6' || I, '1', '0', '1', '', '', '', '', CASE WHEN I % 9 = 0 "
        "THEN 'M6 x bw bolt' WHEN I % 10 = 0 THEN 'm6 x b' ELSE '' END, '2026-01-01T00:00:00Z' FROM N"));
    ASSERT_TRUE(filled.Ok) << filled.Error.toStdString();
    QString error;
    ASSERT_TRUE(BuildSearchIndexes(db(), error, nullptr)) << error.toStdString();
    // 455 lots hold "m6 x bw"; the first two in the list (by part) are F-11008 and F-11017.
    const QByteArray search = "/api/part-inventory?search=m6%20x%20bw&limit=2";
    // Total and IDs in one text, such as "455:F-11008|F-11017", so that a total from one state
    // with a page from another does not pass for either.
    const auto answer = [](const HttpReply &reply) {
        QStringList ids;
        for (const QJsonValue &lot : reply.json().value("partInventory").toArray())
            ids.append(lot.toObject().value("id").toString());
        return QString::number(reply.json().value("total").toInt()) + QLatin1Char(':') + ids.join(QLatin1Char('|'));
    };

    // Two connections, so that the write can reach the server while the search is still being
    // answered.
    auto reader = server.httpsClient();
    auto writer = server.httpsClient();
    ASSERT_TRUE(reader->connectToServer()) << reader->lastError().toStdString();
    ASSERT_TRUE(writer->connectToServer()) << writer->lastError().toStdString();
    HttpCall read;
    read.method = "GET";
    read.path = search;
    read.bearer(kViewer);
    HttpCall write;
    write.method = "PUT";
    write.path = "/api/part-inventory/F-10001";
    write.bearer(kStock);
    write.json(R"({"notes": "m6 x bw again"})");
    // Both requests are sent before either reply is read. Reading the search's reply first would
    // let it finish before the write went out, and the two would not meet.
    ASSERT_TRUE(reader->sendHead(read, read.body));
    ASSERT_TRUE(writer->sendHead(write, write.body));
    const HttpReply found = reader->readReply();
    const HttpReply written = writer->readReply();
    ASSERT_EQ(found.status, 200) << found.body.toStdString();
    // Whichever came first, the answer is that of one state of the rows.
    const QString before = QStringLiteral("455:F-11008|F-11017");
    // Part IDs are ordered as texts. F-10001 is of P-61, which comes before P-61008 and P-61017,
    // the parts of F-11008 and F-11017, so the written lot moves to the front and pushes F-11017
    // off the page of two.
    const QString after = QStringLiteral("456:F-10001|F-11008");
    EXPECT_TRUE(answer(found) == before || answer(found) == after) << answer(found).toStdString();
    ASSERT_EQ(written.status, 200) << written.body.toStdString();
    // Counted a block at a time, not in one statement.
    EXPECT_GT(failing->count(QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory_SearchRows WHERE Lead >= ?")), 1);
    // Here there is one right answer: the write has been acknowledged, so a count kept from before
    // it must not be used.
    EXPECT_EQ(answer(call("GET", search, QJsonObject(), kViewer)), after);
    // From the count kept: the same.
    EXPECT_EQ(answer(call("GET", search, QJsonObject(), kViewer)), after);

    // A count that fails midway answers as a failed read of the lots does.
    testsupport::LogCapture log;
    const QString blockCount = QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory_SearchRows WHERE Lead >= ?");
    const int counted = failing->count(blockCount);
    failing->failOn(blockCount, -1, 1);
    // This asks for "m6 x b", not the search from above, whose count is kept and might be answered
    // without counting a single block.
    const HttpReply failed = call("GET", "/api/part-inventory?search=m6%20x%20b&limit=2", QJsonObject(), kViewer);
    failing->heal();
    // More than one further block was asked for, so the count had begun well and broke off on a
    // later block, not on its first.
    EXPECT_GT(failing->count(blockCount), counted + 1);
    EXPECT_EQ(failed.status, 500) << failed.body.toStdString();
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The stock could not be read."));
    // One warning for the whole request, with the database's own error in it. The client gets just
    // the general sentence.
    EXPECT_EQ(log.matching(QStringLiteral("listing part inventory failed: ")
                           + testsupport::FailingConnection::injectedError())
                  .size(),
              1);
}

// Searches of words most lots hold ("Rack 5": a place on every shelf of a hall) are counted in
// slices over a state of their own, taken through the same door as every answer made in slices:
// many at once are made as many at a time as readers are kept, the rest waiting their turn, and
// open no reader connection beyond those (counted on PostgreSQL). A health request sent beside
// one waits about a slice, not the search: judged against the same search's own time in this run
// (each block's count made slow here, as on a large stock).
TEST_P(PartStockRoutes, BroadLotSearchesWaitTheirTurnAndLeaveTheThreadFree)
{
    ASSERT_NO_FATAL_FAILURE(fillRacks(db()));
    QString error;
    const QString blockCount = LotBlockCount();
    constexpr int blockMs = 20;
    // The hook delays each block's count and then returns nothing, which lets the statement run as
    // usual. The search gets slower while its result and its number of statements stay the same.
    failing->hook = [&](const QString &sql, const QVariantList &) -> std::optional<CDBQueryResult> {
        if (sql.startsWith(blockCount))
            QThread::msleep(blockMs);
        return std::nullopt;
    };
    const auto search = [](const char *words) {
        return testsupport::apiCall("GET", QByteArray("/api/part-inventory?limit=20&search=") + words, kViewer);
    };

    // Added through the route, after the bulk load. Its part P-1 sorts before the RP- parts, so it
    // heads every page that it matches.
    ASSERT_EQ(call("POST", "/api/part-inventory",
                   jsonObject(R"({"id": "R-EXTRA", "partId": "P-1", "quantity": "1", "location2": "Rack 5"})"))
                  .status,
              201);

    // The search's own time, asked alone.
    QElapsedTimer timer;
    timer.start();
    // This has to be the first search for these words: a kept count would make it quick, and the
    // time measured here is the yardstick for the health requests below.
    const HttpReply alone = server.send(search("rack%205"));
    const qint64 searchMs = timer.elapsed();
    ASSERT_EQ(alone.status, 200) << alone.body.toStdString();
    // Far more than the 300 lots on "Rack 5" itself, since the two words match apart: "rack" is on
    // every lot, and "5" is found in other texts too, such as "Shelf 5" on 1,714 lots.
    EXPECT_GT(alone.json().value("total").toInt(), 2000);
    EXPECT_EQ(alone.json().value("partInventory").toArray().size(), 20);
    EXPECT_GT(failing->count(blockCount), 1);
    const auto ids = [](const HttpReply &reply) {
        QStringList listed;
        for (const QJsonValue &lot : reply.json().value("partInventory").toArray())
            listed.append(lot.toObject().value("id").toString());
        return listed.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(ids(alone).substr(0, 8), "R-EXTRA|");

    // Kept across writes of a lot: its quantity (no searched column) leaves the count as it was,
    // its notes are carried over on SQLite (PostgreSQL counts again, in slices).
    const bool postgres = GetParam() == testsupport::DbBackend::Postgres;
    // Neither change alters which lots match. R-EXTRA already matches by its place "Rack 5", so
    // the new notes add no match, and total and page must stay as they were.
    for (const char *change : {R"({"quantity": "3"})", R"({"notes": "rack 5 again"})"}) {
        SCOPED_TRACE(change);
        ASSERT_EQ(call("PUT", "/api/part-inventory/R-EXTRA", jsonObject(change)).status, 200);
        const int counted = failing->count(blockCount);
        const HttpReply again = server.send(search("rack%205"));
        EXPECT_EQ(again.json().value("total").toInt(), alone.json().value("total").toInt());
        EXPECT_EQ(ids(again), ids(alone));
        // The right side is true in one of the four combinations, the notes on PostgreSQL. In the
        // others, one more block counted means that the kept count was lost.
        EXPECT_EQ(failing->count(blockCount) > counted, postgres && QByteArray(change).contains("notes"));
    }

    // Health beside another such search.
    HttpReply beside;
    // Other words than before, so that the blocks are really counted while the health requests are
    // made.
    const qint64 longestHealthMs = longestHealthBeside(server, search("rack%2017"), beside);
    ASSERT_EQ(beside.status, 200) << beside.body.toStdString();
    EXPECT_GT(beside.json().value("total").toInt(), 0);
    // The limit is a share of the time measured in this run, not a fixed number, so it holds on
    // slow machines too. If the search kept the thread to itself, the first health request would
    // wait for about all of it.
    EXPECT_LT(longestHealthMs, searchMs / 2) << "the search alone took " << searchMs << " ms";

    // Six different searches at once (short words, counted in slices however common): two made,
    // the others waiting; no reader opened for them.
    std::unique_ptr<IDatabaseConnection> watcher;
    const QString sessions = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                            "AND backend_type = 'client backend'");
    // Without a watcher, as on SQLite, this is 0, so the comparisons of sessions below hold
    // without saying anything there.
    const auto readers = [&]() { return watcher ? watcher->Exec(sessions).Value(0, 0).toInt() : 0; };
    if (GetParam() == testsupport::DbBackend::Postgres) {
        watcher = db().NewReaderConnection();
        ASSERT_TRUE(watcher);
        ASSERT_TRUE(watcher->Open(error)) << error.toStdString();
    }
    // Taken after the searches above and after the watcher has opened, so that the connections
    // already in use and the watcher's own are part of the number. Any session beyond it was
    // opened for the searches that follow.
    const int before = readers();
    if (watcher) {
        EXPECT_GT(before, CReadSnapshots::KeptReaders); // the main connection's, the kept readers and its own
    }
    SlicedMakings &makings = server.api().slicedMakings();
    std::vector<std::unique_ptr<testsupport::HttpsClient>> askers;
    // Six different searches, so that none can be answered from the count kept for another, each
    // on its own connection so that all can be under way together.
    for (const char *words : {"ra%2021", "ra%2022", "ck%2023", "a%2024", "b%2025", "lf%206"}) {
        askers.push_back(server.httpsClient());
        ASSERT_TRUE(askers.back()->sendHead(search(words)));
    }
    int most = before;
    int waited = 0;
    // Watches while the searches are being made: the number of sessions, the limit on how many are
    // made at once, and how many wait. It ends as soon as two were seen waiting together, which
    // shows that the limit was reached.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            most = qMax(most, readers());
            EXPECT_LE(makings.making(), CReadSnapshots::KeptReaders);
            waited = qMax(waited, makings.waiting());
            return waited >= 2;
        },
        30000));
    for (const auto &asker : askers) {
        const HttpReply found = asker->readReply();
        EXPECT_EQ(found.status, 200) << found.body.toStdString();
        EXPECT_GT(found.json().value("total").toInt(), 0);
        // The sessions are counted again after each reply, since a connection could also be opened
        // when a waiting search gets its turn.
        most = qMax(most, readers());
    }
    EXPECT_EQ(most, before);
    // Both numbers must fall back to 0. A place that was not given back would leave later searches
    // waiting.
    EXPECT_EQ(makings.making(), 0);
    EXPECT_EQ(makings.waiting(), 0);
}

TEST_P(PartStockRoutes, DeletingSeveralLots)
{
    for (const char *id : {"L-1", "L-2", "L-R"}) {
        QString error;
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(db(), lotOf(id, "P-1", "3"), "", "",
                                                              "2026-01-01T00:00:00.000Z", error),
                  StockWrite::Done);
    }
    reserve("L-R", "1");

    // The keys need not exist. The empty one and the second "A" are dropped, and the rest are
    // answered in the order they were named.
    const QJsonObject consequences =
        call("POST", "/api/part-inventory/consequences", jsonObject(R"({"keys": ["A", "A", "", "B"]})")).json();
    EXPECT_EQ(consequences, jsonObject(R"({"records": [{"key": "A", "consequences": []},
                                                   {"key": "B", "consequences": []}], "any": false})"));
    // No keys at all is an empty answer here, while the delete below refuses an empty list.
    EXPECT_EQ(call("POST", "/api/part-inventory/consequences", QJsonObject()).json(),
              jsonObject(R"({"records": [], "any": false})"));

    // Two lists on either side of the limit. The first has 501 different keys; the second has 600
    // entries, but i % 500 makes just 500 different ones. The first is refused and the second
    // accepted, so the limit is on the keys left once repeats are dropped.
    QJsonArray tooMany;
    QJsonArray repeated;
    for (int i = 0; i < 600; ++i) {
        if (i < 501)
            tooMany.append(QStringLiteral("K-%1").arg(i));
        repeated.append(QStringLiteral("K-%1").arg(i % 500));
    }
    const QString refusal = QStringLiteral("Say which stock rows: \"keys\", 500 at most.");
    EXPECT_EQ(call("POST", "/api/part-inventory/delete-several", QJsonObject{{"keys", tooMany}}).errorMessage(),
              refusal);
    EXPECT_EQ(call("POST", "/api/part-inventory/delete-several", jsonObject(R"({"keys": []})")).errorMessage(),
              refusal);
    const HttpReply many = call("POST", "/api/part-inventory/delete-several", QJsonObject{{"keys", repeated}});
    EXPECT_EQ(many.status, 200);
    // None of these lots exists, so every key is listed as failed, once, and the request as a
    // whole still succeeds.
    EXPECT_EQ(many.json().value("failed").toArray().size(), 500);

    const HttpReply mixed =
        call("POST", "/api/part-inventory/delete-several", jsonObject(R"({"keys": ["L-1", "L-9", "L-R", "L-2"]})"));
    // Keys that cannot be deleted do not fail the request: the status is 200 and each of them has
    // its own message. L-2 comes after both and is still deleted.
    ASSERT_EQ(mixed.status, 200);
    EXPECT_EQ(mixed.json(), jsonObject(R"({"deleted": ["L-1", "L-2"], "failed": [
        {"key": "L-9", "message": "It is not there any more."},
        {"key": "L-R", "message": "1 of this lot is reserved: it cannot be deleted until that is released or used."}]})"));
    EXPECT_EQ(QueryRows(db(), "SELECT InventoryID FROM VL_PartInventory"), "L-R");
    EXPECT_EQ(QueryRows(db(), "SELECT COUNT(*) FROM VL_StockMovements WHERE Kind = 'removed'"), "2");
}

// All keys together: each kind of row in one statement for all of them, whatever their number,
// with the answer and the rows of key by key: the lots gone, a history row for each that held
// something, the refused and missing keys listed; the lot search finds what is left.
TEST_P(PartStockRoutes, DeletingSeveralLotsWritesEachKindOfRowOnceForAllKeys)
{
    QJsonArray keys;
    for (int i = 0; i < 30; ++i) {
        const QString id = QStringLiteral("L-%1").arg(i, 2, 10, QLatin1Char('0'));
        QString error;
        // Lots with an odd number are of P-1, the others of P-W. The quantity is the number
        // itself, except that every fifth lot holds 0, so the deleted lots include some that held
        // nothing.
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(db(),
                                                              lotOf(id, i % 2 ? "P-1" : "P-W",
                                                                    i % 5 ? QString::number(i) : QString("0")),
                                                              "", "", "2026-01-01T00:00:00.000Z", error),
                  StockWrite::Done);
        if (i % 3 == 0)
            keys.append(id);
    }
    reserve("L-03", "1");
    // The missing key goes in among the others, right after L-03, so that a refused and a missing
    // key stand next to each other in the middle of the list.
    keys.insert(2, QStringLiteral("L-99"));
    // Forgets what was recorded so far, so that the counts below are those of this one request.
    failing->statements.clear();
    const HttpReply reply = call("POST", "/api/part-inventory/delete-several", QJsonObject{{"keys", keys}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // One statement for nine deleted lots, and below it one for their seven history rows. Going
    // key by key would show as many statements as there are keys.
    EXPECT_EQ(failing->sqlTexts().filter(QStringLiteral("DELETE FROM VL_PartInventory WHERE")).size(), 1);
    EXPECT_EQ(failing->sqlTexts().filter(QStringLiteral("INSERT INTO VL_StockMovements")).size(), 1);
    EXPECT_EQ(reply.json(), jsonObject(R"({"deleted": ["L-00", "L-06", "L-09", "L-12", "L-15", "L-18", "L-21",
        "L-24", "L-27"], "failed": [
        {"key": "L-03", "message": "1 of this lot is reserved: it cannot be deleted until that is released or used."},
        {"key": "L-99", "message": "It is not there any more."}]})"))
        << reply.body.toStdString();
    // L-00 and L-15 were deleted too but held 0, so no row says that something was removed from
    // them.
    EXPECT_EQ(QueryRows(db(), "SELECT InventoryID, Kind, QuantityBefore, QuantityAfter FROM VL_StockMovements WHERE "
                              "Kind = 'removed' ORDER BY InventoryID"),
              "L-06|removed|6|0;L-09|removed|9|0;L-12|removed|12|0;L-18|removed|18|0;L-21|removed|21|0;"
              "L-24|removed|24|0;L-27|removed|27|0");
    EXPECT_EQ(QueryRows(db(), "SELECT COUNT(*) FROM VL_PartInventory"), "21");
    const QJsonObject left = call("GET", "/api/part-inventory?search=l-&limit=100", QJsonObject(), kViewer).json();
    EXPECT_EQ(left.value("total").toInt(), 21);
    // Of L-00 to L-09, the lots 00, 06 and 09 are gone, which leaves 7. Over all lots it is 30 - 9
    // = 21.
    EXPECT_EQ(call("GET", "/api/part-inventory?search=l-0&limit=100", QJsonObject(), kViewer).json().value("total"), 7);
}

// A key that fails (its history's row cannot be written) stops none of the others: each is then
// deleted alone, and the answer is the one key by key gives (a key named twice counts once, a lot
// of nothing leaves no history). The lot search finds what is left.
TEST_P(PartStockRoutes, DeletingSeveralLotsGoesOnPastAFailingKey)
{
    for (const auto &[id, quantity] : {std::pair{"L-3", "3"}, {"L-4", "4"}, {"L-5", "5"}, {"L-Z", "0"}}) {
        QString error;
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(db(), lotOf(id, "P-1", quantity), "", "",
                                                              "2026-01-01T00:00:00.000Z", error),
                  StockWrite::Done);
    }
    const auto total = [&](const char *word) {
        return call("GET", QByteArray("/api/part-inventory?search=") + word, QJsonObject(), kViewer)
            .json()
            .value("total")
            .toInt();
    };
    // Asked before the delete as well, so that the search has already answered once for this word
    // and the later 0 shows that it followed the delete.
    ASSERT_EQ(total("l-5"), 1);
    testsupport::LogCapture log;
    // Fails the history row of L-4 in either form: as a value of its own when the lot is deleted
    // alone, or in quotes inside one value that carries the rows of all keys. The statement for
    // all keys therefore fails first, and of the single deletes just the one of L-4.
    failing->hook = [](const QString &sql, const QVariantList &values) -> std::optional<CDBQueryResult> {
        // Alone, or among the rows of one statement for all keys.
        const bool named = std::any_of(values.cbegin(), values.cend(), [](const QVariant &value) {
            return value.toString().contains(QLatin1String("\"L-4\"")) || value.toString() == QLatin1String("L-4");
        });
        if (sql.contains(QLatin1String("INTO VL_StockMovements")) && named)
            return testsupport::FailingConnection::failure(testsupport::FailingConnection::injectedError());
        return std::nullopt;
    };
    const HttpReply reply = call("POST", "/api/part-inventory/delete-several",
                                 jsonObject(R"({"keys": ["L-3", "L-4", "L-3", "L-Z", "L-5"]})"));
    failing->hook = nullptr;
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // L-3 was named twice and is listed once, and the order is that of the keys. L-5 comes after
    // the failing key and is still deleted.
    EXPECT_EQ(reply.json(), jsonObject(R"({"deleted": ["L-3", "L-Z", "L-5"], "failed": [
        {"key": "L-4", "message": "It could not be deleted."}]})"))
        << reply.body.toStdString();
    EXPECT_EQ(QueryRows(db(), "SELECT InventoryID FROM VL_PartInventory"), "L-4");
    // The rows of L-3 and L-5. L-Z held nothing, and L-4 is still there.
    EXPECT_EQ(QueryRows(db(), "SELECT COUNT(*) FROM VL_StockMovements WHERE Kind = 'removed'"), "2");
    // Exactly one warning: the failed attempt for all keys together does not log a second one for
    // this lot.
    EXPECT_EQ(log.matching(QStringLiteral("deleting stock row L-4 failed: ")).size(), 1);
    EXPECT_EQ(total("l-5"), 0);
    EXPECT_EQ(total("l-4"), 1);
    EXPECT_EQ(total("l-"), 1);
}

TEST_P(PartStockRoutes, LocationNamesAndPlaces)
{
    // kPlain has no rights at all and may still read the names. Changing them is the part that is
    // guarded.
    const QJsonObject defaults = getJson("/api/location-names", kPlain);
    EXPECT_EQ(defaults, jsonObject(R"({"names": ["Facility", "Room", "Shelf", "Bin"]})"));
    // Every right on partInventory is not enough for this change.
    run({{"PUT", "/api/location-names", R"({"names": ["Hall", "Room", "Shelf", "Box"]})", 403,
          "Only an administrator may change the names of the location fields."}},
        kStock);
    // Names are compared without the blanks around them and without regard to case, so " Bin " and
    // "bin" clash, and the message gives the later one. The accepted case comes last, and the
    // names read back below are its trimmed ones.
    run(
        {
            {"PUT", "/api/location-names", R"({"names": "Hall"})", 400, "\"names\" must be a list of four texts."},
            {"PUT", "/api/location-names", R"({"names": ["Hall", "Room"]})", 400,
             "There are 4 location fields: give each of them a name."},
            {"PUT", "/api/location-names", R"({"names": [" Bin ", "Room", "bin", "Box"]})", 400,
             "Two location fields are called \"bin\": each needs its own name."},
            {"PUT", "/api/location-names", R"({"names": [" Hall ", "Room", "Shelf", "Box"]})", 200, ""},
        },
        kAdminKey);
    EXPECT_EQ(getJson("/api/location-names", kPlain), jsonObject(R"({"names": ["Hall", "Room", "Shelf", "Box"]})"));
    // Four requests were refused before the change that was stored, and none of them left an
    // entry.
    ASSERT_EQ(audit->audit.size(), 1);
    EXPECT_EQ(audit->audit.at(0).action, "location names changed");
    EXPECT_EQ(audit->audit.at(0).subject, "");
    EXPECT_EQ(audit->audit.at(0).details, "Hall, Room, Shelf, Box.");

    CDBRecord_PartInventory lot = lotOf("L-1", "P-1", "1");
    lot.Location2 = QStringLiteral("shelf a");
    CDBRecord_PartInventory other = lotOf("L-2", "P-1", "1");
    other.Location2 = QStringLiteral("Shelf A");
    other.Location4 = QStringLiteral("Bin 2");
    for (const auto &each : {lot, other}) {
        QString error;
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(db(), each, "", "", "2026-01-01T00:00:00.000Z", error),
                  StockWrite::Done);
    }
    // One list for each of the four location fields, in their order. "Main" and "B4" are on both
    // lots and are listed once.
    const QJsonArray places = getJson("/api/stock-places", kViewer).value("places").toArray();
    ASSERT_EQ(places.size(), 4);
    EXPECT_EQ(places.at(0).toArray(), QJsonArray({"Main"}));
    // "shelf a" and "Shelf A" are one place. Just the number is checked, so either spelling may be
    // the one shown.
    EXPECT_EQ(places.at(1).toArray().size(), 1);
    EXPECT_EQ(places.at(2).toArray(), QJsonArray({"B4"}));
    // L-1 has no fourth place, and the empty text is not offered as one.
    EXPECT_EQ(places.at(3).toArray(), QJsonArray({"Bin 2"}));
    run({{"GET", "/api/stock-places", "{}", 403, "pia may not view partInventory."}}, kPlain);
}

// curl, a client of its own, adds a lot of a part whose ID needs percent-encoding in the query
// that reads its history.
TEST_P(PartStockRoutes, CurlAddsALotAndReadsItsHistory)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    // Several of these characters would break an unencoded query: "&" would end the value, "+" may
    // be read as a blank, and the blanks and the umlaut may not stand in a URL as they are.
    const QString partId = QStringLiteral("Bolt \u00e4 1&2+3");
    addPart(db(), partId, true);
    const auto run = [&](const QStringList &arguments) {
        QProcess process;
        process.start(curl, QStringList{"-sS", "--max-time", "20", "--cacert", testsupport::testCerts().rootCa, "-H",
                                        "Authorization: Bearer " + QString::fromLatin1(kStock)}
                                + arguments);
        // The server answers in this thread: the event loop runs while curl waits for it.
        EXPECT_TRUE(testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    };
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(server.httpsPort());
    // curl's --json sends the text as a POST with the JSON content type, so no method is named
    // here.
    const QJsonObject added =
        run({"--json", QString::fromUtf8(jsonText(QJsonObject{{"partId", partId}, {"quantity", "12"}})),
             base + "/api/part-inventory"});
    EXPECT_EQ(added.value("partId").toString(), partId);
    const QByteArray encoded = QUrl::toPercentEncoding(partId);
    const QJsonObject history = run({base + "/api/stock-movements?part=" + QString::fromLatin1(encoded)});
    EXPECT_EQ(history.value("total").toInt(), 1);
    // The request gave no "id", so the ID made by the server is the link between the two answers.
    EXPECT_EQ(history.value("movements").toArray().at(0).toObject().value("inventoryId"), added.value("id"));
}

// With every statement failing: requests that are wrong are refused as such, the failures
// are 500s with their sentence after a warning, and nothing is half written.
TEST_P(PartStockRoutes, FailuresOfTheDatabase)
{
    QString error;
    ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(db(), lotOf("L-1", "P-1", "5"), "", "",
                                                          "2026-01-01T00:00:00.000Z", error),
              StockWrite::Done);
    testsupport::LogCapture log;
    // Just the history insert fails, while the write of the lot itself would go through. That
    // makes the test tell whether the two are kept together.
    failing->failOn(QStringLiteral("INSERT INTO VL_StockMovements"));
    run({
        {"POST", "/api/part-inventory", R"({"id": "L-2", "partId": "P-1", "quantity": "1"})", 500,
         "The stock could not be stored."},
        {"PUT", "/api/part-inventory/L-1", R"({"quantity": "1"})", 500, "The stock could not be stored."},
        {"DELETE", "/api/part-inventory/L-1", "{}", 500, "The stock could not be deleted."},
    });
    // The log names the lot and the step that broke, which the replies above leave out.
    EXPECT_TRUE(log.contains("adding stock row L-2 failed: writing the stock history: "));
    EXPECT_TRUE(log.contains("updating stock row L-1 failed: writing the stock history: "));
    EXPECT_TRUE(log.contains("deleting stock row L-1 failed: writing the stock history: "));
    failing->heal();
    // The lot still has its 5, L-2 does not exist and the history holds the first add alone: a lot
    // and its history row are stored together or not at all.
    EXPECT_EQ(storedLot(db(), "L-1"), "5|0|");
    EXPECT_EQ(storedLot(db(), "L-2"), "");
    EXPECT_EQ(historyOf(db(), "L-1"), "added|+5|0|5");

    // Now reads fail as well. The table shows what is settled before the database is asked: the
    // consequences, and the missing part with its 400. The location names are still answered with
    // 200 although reading them fails. The PUT fails with the sentence for reading, because the
    // lot is loaded before it is written.
    failing->failOn(QStringLiteral("VL_")); // every statement of the stock
    // Empties the log, so that the warnings looked for below come from this second round.
    log.clear();
    run({
        {"POST", "/api/part-inventory/consequences", R"({"keys": ["L-1"]})", 200, ""},
        {"GET", "/api/stock-movements", "{}", 400, "Say which part's history: ?part=<its ID>."},
        {"GET", "/api/stock-movements?part=P-1", "{}", 500, "The history could not be read."},
        {"GET", "/api/part-inventory", "{}", 500, "The stock could not be read."},
        {"GET", "/api/stock-places", "{}", 500, "The places could not be read."},
        {"PUT", "/api/part-inventory/L-1", R"({"quantity": "1"})", 500, "The stock could not be read."},
        {"POST", "/api/part-inventory", R"({"id": "L-2", "partId": "P-1", "quantity": "1"})", 500,
         "The stock could not be stored."},
        {"GET", "/api/location-names", "{}", 200, ""},
    });
    run({{"PUT", "/api/location-names", R"({"names": ["A", "B", "C", "D"]})", 500, "The names could not be stored."}},
        kAdminKey);
    for (const char *warning :
         {"reading the stock history of part P-1 failed", "listing part inventory failed",
          "reading the places of the stock failed", "loading stock row L-1 failed", "looking up part P-1 failed",
          "reading the location names failed", "storing the location names failed"})
        EXPECT_TRUE(log.contains(warning)) << warning;
    // A change of names that was not stored must not be on record as made.
    EXPECT_TRUE(audit->audit.isEmpty());
}

// A few hundred random requests over the routes, with reservations made and given back in
// between: stock never goes below 0 or below what is reserved, every lot's quantity is the
// sum of its history, and every answer is the one the state predicts.
TEST_P(PartStockRoutes, RandomRequestsKeepStockAndHistoryInStep)
{
    // A fixed seed, and the standard fixes the numbers this generator gives, so each run takes the
    // same steps and a failing step can be found again by its number.
    std::mt19937 random(20261214);
    // Gives 0 to below - 1; below must be more than 0.
    const auto pick = [&](int below) { return int(random() % unsigned(below)); };
    struct Lot
    {
        // The model keeps quantities as whole thousandths, so 2.5 is 2500. Sums and comparisons
        // are then exact, which they would not be with floating-point numbers.
        QString part;
        qint64 quantity = 0; // thousandths
        qint64 reserved = 0;
    };
    std::map<QString, Lot> lots;
    QStringList gone;
    int floorRefusals = 0; // changes below what was reserved, and deletes of reserved lots
    const auto text = [](qint64 thousandths) { return QString::number(thousandths / 1000.0, 'f', 3); };
    // Gives 0 to 19 units. When whole numbers are not asked for, one in three gets 1 to 999
    // thousandths on top, so it is sure to be a fraction: 7 units and 250 are 7250, sent as
    // "7.250".
    const auto randomQuantity = [&](bool whole) {
        const qint64 units = pick(20);
        return whole || pick(3) ? units * 1000 : units * 1000 + 1 + pick(999);
    };
    // There must be at least one lot. That holds because a step with no lots takes the action of
    // adding one.
    const auto anyLot = [&]() {
        auto it = lots.begin();
        std::advance(it, pick(int(lots.size())));
        return it;
    };

    for (int step = 0; step < 300; ++step) {
        // 0 adds a lot, 1 and 2 change a quantity, 3 deletes, 4 reserves and 5 gives a reservation
        // back. Changes are drawn twice as often as the others.
        const int action = lots.empty() ? 0 : pick(6);
        QString error;
        if (action == 0) {
            const bool wholePart = pick(2) == 0;
            const QString id = QStringLiteral("L-%1").arg(step);
            // Fractions are asked for in one of four adds to the part of whole units, and one in
            // three of those really gets one, so about one such add in twelve must be refused with
            // 400.
            const qint64 quantity = randomQuantity(!wholePart || pick(4));
            const HttpReply reply =
                call("POST", "/api/part-inventory",
                     QJsonObject{{"id", id}, {"partId", wholePart ? "P-W" : "P-1"}, {"quantity", text(quantity)}});
            const bool fraction = quantity % 1000 != 0;
            ASSERT_EQ(reply.status, wholePart && fraction ? 400 : 201) << step << reply.body.toStdString();
            if (reply.status == 201)
                lots[id] = Lot{wholePart ? "P-W" : "P-1", quantity, 0};
        } else if (action <= 2) {
            auto it = anyLot();
            const bool whole = it->second.part == "P-W";
            const qint64 quantity = randomQuantity(whole);
            const HttpReply reply =
                call("PUT", "/api/part-inventory/" + it->first.toUtf8(), QJsonObject{{"quantity", text(quantity)}});
            // Being equal to what is reserved is allowed. A fraction is no reason for a refusal
            // here, since parts of whole units are given whole quantities.
            const int expected = quantity < it->second.reserved ? 400 : 200;
            ASSERT_EQ(reply.status, expected) << step << reply.body.toStdString();
            if (expected == 200)
                it->second.quantity = quantity;
            else
                ++floorRefusals;
        } else if (action == 3) {
            auto it = anyLot();
            const HttpReply reply = call("DELETE", "/api/part-inventory/" + it->first.toUtf8());
            ASSERT_EQ(reply.status, it->second.reserved > 0 ? 409 : 200) << step << reply.body.toStdString();
            if (reply.status == 200) {
                // The ID is copied before the erase, which destroys the entry that the iterator
                // points to.
                gone.append(it->first);
                lots.erase(it);
            } else {
                ++floorRefusals;
            }
        } else if (action == 4) {
            auto it = anyLot();
            // Asks for 1 thousandth up to the whole quantity, without regard to what is already
            // reserved, so that some requests go beyond what is free. A lot of 0 is asked for 1
            // thousandth and must refuse it.
            const qint64 asked = 1 + pick(int(qMax<qint64>(it->second.quantity, 1)));
            CDBTransaction transaction(db());
            const int reserved = CDBAccess_StockReservations::Reserve(db(), it->first, text(asked), "customerOrders",
                                                                      QStringLiteral("O-%1").arg(step), "", "sam",
                                                                      "2026-01-01T00:00:00.000Z", error);
            // Free is the quantity less what is reserved: with 5000 and 4000, a request for 1000
            // gives 0 and one for 1500 gives 2. Just the first is committed and added to the
            // model.
            ASSERT_EQ(reserved, asked <= it->second.quantity - it->second.reserved ? 0 : 2) << step;
            if (reserved == 0) {
                ASSERT_TRUE(transaction.Commit());
                it->second.reserved += asked;
            }
        } else {
            QList<CDBRecord_StockReservation> all;
            ASSERT_TRUE(CDBAccess_StockReservations::ListByPart(db(), pick(2) ? "P-1" : "P-W", all, error));
            if (all.isEmpty())
                continue;
            const CDBRecord_StockReservation &given = all.at(pick(int(all.size())));
            ASSERT_TRUE(CDBAccess_StockReservations::Remove(db(), given, error)) << error.toStdString();
            // The lot is sure to be in the model: a lot with anything reserved cannot be deleted,
            // so a reservation that is still listed belongs to a lot that is still there.
            lots[given.InventoryID].reserved -= QuantityThousandths(given.Quantity);
        }

        // Every 25th step, from step 24 to step 299, compares all that is stored with the model.
        // Comparing after each step would cost many more requests.
        if (step % 25 != 24)
            continue;
        // The lots as stored against the model, and their history sums.
        for (const auto &[id, lot] : lots) {
            CDBRecord_PartInventory stored;
            ASSERT_EQ(CDBAccess_PartInventory::Get(db(), id, stored, error), DBResult::Done) << id.toStdString();
            EXPECT_EQ(QuantityThousandths(stored.Quantity), lot.quantity) << id.toStdString();
            EXPECT_EQ(QuantityThousandths(stored.Reserved), lot.reserved) << id.toStdString();
            EXPECT_GE(lot.reserved, 0);
            EXPECT_LE(lot.reserved, lot.quantity);
        }
        for (const char *part : {"P-1", "P-W"}) {
            // A sum is right only if no row is cut off. A step writes at most one history row and
            // there are 300 steps, so 1000 has room for all of them.
            const QJsonObject history = getJson("/api/stock-movements?part=" + QByteArray(part) + "&limit=1000");
            std::map<QString, qint64> sums;
            for (const QJsonValue &row : history.value("movements").toArray()) {
                const QString change = row.toObject().value("change").toString();
                // Drops the sign, which the next line puts back: "-4.5" gives 4500 and is taken
                // off the sum, while "+0" adds nothing.
                const qint64 size = QuantityThousandths(change.mid(1));
                sums[row.toObject().value("inventoryId").toString()] += change.startsWith('-') ? -size : size;
            }
            for (const auto &[id, sum] : sums) {
                // A deleted lot keeps its history, and the row for its removal takes out what was
                // left, so its sum must come to 0.
                if (gone.contains(id)) {
                    EXPECT_EQ(sum, 0) << id.toStdString();
                    continue;
                }
                // A history row of a lot that is neither there nor deleted would be left over from
                // a refused add.
                ASSERT_TRUE(lots.count(id)) << id.toStdString();
                EXPECT_EQ(sum, lots.at(id).quantity) << id.toStdString();
            }
        }
    }
    // This check and the next guard the walk itself: with another seed or other odds it might
    // hardly add a lot or run into a reservation, and the checks above would pass without having
    // tried much.
    EXPECT_GT(lots.size() + gone.size(), 20u) << "the walk made lots";
    EXPECT_GT(floorRefusals, 5) << "the walk ran into reserved stock";
}

// Without this the tests above would not run at all, as they take the database as their parameter.
// Each of them is run once for every backend in the list, which SetUp reads through GetParam().
INSTANTIATE_TEST_SUITE_P(Backends, PartStockRoutes, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
