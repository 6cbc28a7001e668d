// The stock count and the make list end to end: the real API over loopback HTTPS on each
// database, with callers whose rights differ.
#include "partstockfixture.h"

#include "api/apifakes.h"
#include "support/failingconnection.h"
#include "support/seeding.h"
#include "support/testcerts.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include "server/api/slicedmakings.h"
#include "server/db/pagedsearch.h"
#include "server/db/readsnapshot.h"
#include "server/db/results.h"
#include "server/db/tables.h"
#include "server/stock/countroutes.h"
#include "server/stock/making.h"
#include "server/stock/promotion.h"
#include "server/stock/stockcounts.h"
#include "server/stock/stocklevels.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QUrl>

using namespace stocktest;
using testsupport::HttpCall;
using testsupport::HttpReply;
using testsupport::jsonText;
using testsupport::QueryRows;

namespace {

const QByteArray kAll = "token-ada";        // every right on stock, parts and products
const QByteArray kNoProducts = "token-bob"; // part stock and parts, no products
const QByteArray kNoParts = "token-cy";     // views part stock only

QStringList texts(const QJsonArray &array, const QString &key = QString())
{
    QStringList out;
    for (const QJsonValue &value : array)
        out.append(key.isEmpty() ? value.toString() : value.toObject().value(key).toString());
    return out;
}

class CountRoutes : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        ASSERT_TRUE(testsupport::testCerts().ok) << testsupport::testCerts().error.toStdString();
        QString error;
        ASSERT_TRUE(server.useDatabase(GetParam(), &error)) << error.toStdString();
        failing = std::make_unique<testsupport::FailingConnection>(*server.database());

        auto accounts = std::make_unique<FakeAccounts>();
        const CDBTableRights all{true, true, true, true};
        accounts->addSession(kAll, "ada", {{"partInventory", all}, {"parts", all}, {"products", all}});
        accounts->addSession(kNoProducts, "bob", {{"partInventory", all}, {"parts", all}});
        accounts->addSession(kNoParts, "cy", {{"partInventory", CDBTableRights{true, false, false, false}}});
        accounts->users = 3;
        server.api().setAccountDirectory(std::move(accounts));
        server.api().setDatabase(failing.get());
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    IDatabaseConnection &db() { return *server.database(); }

    // A write straight to the tables, as any route or another program makes it.
    void write(const char *sql)
    {
        const CDBQueryResult written = db().Exec(QString::fromLatin1(sql));
        ASSERT_TRUE(written.Ok) << sql << ": " << written.Error.toStdString();
    }

    void row(const CDatabaseTableTemplate &table, const QHash<QString, QVariant> &values)
    {
        QString error;
        ASSERT_TRUE(mediatest::insertFilledRow(db(), table, values, error))
            << table.Name.toStdString() << ": " << error.toStdString();
    }

    HttpReply call(const QByteArray &method, const QByteArray &path, const QJsonObject &body = QJsonObject(),
                   const QByteArray &token = kAll)
    {
        HttpCall request;
        request.method = method;
        request.path = path;
        request.bearer(token);
        if (method == "POST")
            request.json(jsonText(body));
        return server.send(request);
    }

    std::unique_ptr<testsupport::FailingConnection> failing; // outlives the server that uses it
    testsupport::TestServer server;
};

// Part lots of "valve" in two places and of a part that is gone; product lots of a product
// also named Valve and of Lamp in two colours.
class CountSheet : public CountRoutes
{
protected:
    void SetUp() override
    {
        CountRoutes::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        row(PartsTableTemplate(), {{"PartID", "P-1"}, {"Name", "valve"}, {"Unit", "pcs"}, {"WholeUnits", 0}});
        row(PartInventoryTableTemplate(), {{"InventoryID", "L-B"},
                                           {"PartID", "P-1"},
                                           {"Location1", "b"},
                                           {"Quantity", "2"},
                                           {"Reserved", "0"},
                                           {"DateAdded", "2026-01-01T00:00:00Z"}});
        row(PartInventoryTableTemplate(), {{"InventoryID", "L-A"},
                                           {"PartID", "P-1"},
                                           {"Location1", "A"},
                                           {"Quantity", "3.5"},
                                           {"Reserved", "0"},
                                           {"DateAdded", "2026-01-02T00:00:00Z"}});
        row(PartInventoryTableTemplate(), {{"InventoryID", "L-G"},
                                           {"PartID", "P-GONE"},
                                           {"Quantity", "1"},
                                           {"Reserved", "0"},
                                           {"DateAdded", "2026-01-03T00:00:00Z"}});
        row(ProductsTableTemplate(), {{"ID", "PR-V"}, {"Name", "Valve"}});
        row(ProductsTableTemplate(), {{"ID", "PR-L"}, {"Name", "Lamp"}, {"PartNumber", "LMP-7"}});
        row(ProductVariantsTableTemplate(), {{"ID", "V-R"}, {"ProductID", "PR-L"}, {"Attributes", "colour=red"}});
        row(ProductVariantsTableTemplate(), {{"ID", "V-B"}, {"ProductID", "PR-L"}, {"Attributes", "colour=blue"}});
        const auto lot = [&](const char *id, const char *product, const char *variant, const char *date) {
            row(ProductInventoryTableTemplate(), {{"ID", id},
                                                  {"ProductID", product},
                                                  {"VariantID", variant},
                                                  {"Quantity", 4},
                                                  {"Reserved", 1},
                                                  {"DateAdded", date}});
        };
        lot("PL-V", "PR-V", "", "2026-02-01T00:00:00Z");
        lot("PL-B", "PR-L", "V-B", "2026-02-02T00:00:00Z");
        lot("PL-R", "PR-L", "V-R", "2026-02-03T00:00:00Z");
    }

    QJsonObject sheet(const QByteArray &query = QByteArray(), const QByteArray &token = kAll)
    {
        const HttpReply reply = call("GET", "/api/stock-count" + query, QJsonObject(), token);
        EXPECT_EQ(reply.status, 200) << query.constData() << " -> " << reply.body.toStdString();
        return reply.json();
    }
};

// A part lot of Bolt M3 (not whole units) at Store / Shelf 2, one of Widget (whole units,
// 2 of 4 set aside), and a red Lamp lot (1 of 4 set aside).
class StockCountPosting : public CountRoutes
{
protected:
    void SetUp() override
    {
        CountRoutes::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        row(PartsTableTemplate(), {{"PartID", "P-1"}, {"Name", "Bolt M3"}, {"WholeUnits", 0}});
        row(PartsTableTemplate(), {{"PartID", "P-W"}, {"Name", "Widget"}, {"WholeUnits", 1}});
        row(PartInventoryTableTemplate(), {{"InventoryID", "L-1"},
                                           {"PartID", "P-1"},
                                           {"Location1", "Store"},
                                           {"Location2", "Shelf 2"},
                                           {"Quantity", "10"},
                                           {"Reserved", "0"}});
        row(PartInventoryTableTemplate(),
            {{"InventoryID", "L-W"}, {"PartID", "P-W"}, {"Quantity", "4"}, {"Reserved", "2"}});
        row(ProductsTableTemplate(), {{"ID", "PR-L"}, {"Name", "Lamp"}});
        row(ProductVariantsTableTemplate(), {{"ID", "V-R"}, {"ProductID", "PR-L"}, {"Attributes", "colour=red"}});
        row(ProductInventoryTableTemplate(),
            {{"ID", "PL-1"}, {"ProductID", "PR-L"}, {"VariantID", "V-R"}, {"Quantity", 4}, {"Reserved", 1}});
    }

    // Quantities of L-1, L-W and PL-1, and the number of history rows of both kinds.
    QString state()
    {
        return QueryRows(db(), "SELECT Quantity FROM VL_PartInventory ORDER BY InventoryID") + " "
               + QueryRows(db(), "SELECT Quantity FROM VL_ProductInventory") + " "
               + QueryRows(db(), "SELECT COUNT(*) FROM VL_StockMovements") + "/"
               + QueryRows(db(), "SELECT COUNT(*) FROM VL_ProductStockMovements");
    }

    HttpReply post(const QJsonArray &lots, const QJsonValue &note = QJsonValue(), const QByteArray &token = kAll)
    {
        QJsonObject body{{"lots", lots}};
        if (!note.isUndefined())
            body.insert("note", note);
        return call("POST", "/api/stock-count", body, token);
    }
};

QJsonObject counted(const char *id, const QJsonValue &count)
{
    return QJsonObject{{"inventoryId", id}, {"counted", count}};
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, CountSheet, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);
INSTANTIATE_TEST_SUITE_P(Backends, StockCountPosting, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST(StockCountWords, SummariesAndTheBodyRead)
{
    const struct
    {
        int counted;
        QStringList differences;
        const char *summary;
    } cases[] = {
        {1, {}, "1 lot counted; the stock is as the books say."},
        {2,
         {"Bolt M3 at Store / Shelf 2: 10 -> 9"},
         "2 lots counted; 1 differed and was put right: Bolt M3 at Store / Shelf 2: 10 -> 9."},
        {3, {"A: 1 -> 2", "B %1: 3 -> 4"}, "3 lots counted; 2 differed and were put right: A: 1 -> 2; B %1: 3 -> 4."},
    };
    for (const auto &c : cases) {
        StockCountResult result;
        result.Counted = c.counted;
        result.Differences = c.differences;
        EXPECT_EQ(result.SummaryText(), c.summary);
        EXPECT_EQ(result.ToJson().value("changed").toInt(), c.differences.size());
    }

    // Elements that are no objects, and values that are no texts, read as empty texts.
    const QList<StockCountEntry> entries = ReadStockCountEntries(QJsonDocument::fromJson(R"({"lots": [
        {"inventoryId": "L-1", "counted": "9"}, 7, {"inventoryId": 5, "counted": 9}]})")
                                                                     .object());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].InventoryID + "|" + entries[0].Counted, "L-1|9");
    EXPECT_EQ(entries[1].InventoryID + "|" + entries[1].Counted, "|");
    EXPECT_EQ(entries[2].InventoryID + "|" + entries[2].Counted, "|");
    EXPECT_TRUE(ReadStockCountEntries(QJsonObject{{"lots", "L-1"}}).isEmpty());
}

TEST_P(CountSheet, SortsByNameAndPlaceAndHonoursRightsSearchAndLimit)
{
    const QJsonObject full = sheet();
    const QJsonArray lots = full.value("lots").toArray();
    // Names case blind; a part before a product of the same name; places case blind; lots
    // alike in all that in the order they were added.
    EXPECT_EQ(texts(lots, "partName"), QStringList({"Lamp, colour=blue (product)", "Lamp, colour=red (product)",
                                                    "P-GONE", "valve", "valve", "Valve (product)"}));
    EXPECT_EQ(texts(lots, "location1"), QStringList({"", "", "", "A", "b", ""}));
    EXPECT_EQ(full.value("total").toInt(), 6);
    EXPECT_EQ(full.value("limit").toInt(), 200);

    const QJsonObject gone = lots.at(2).toObject();
    EXPECT_EQ(gone.value("kind").toString(), "part");
    EXPECT_EQ(gone.value("unit").toString(), "");
    EXPECT_TRUE(gone.value("wholeUnits").toBool());
    const QJsonObject valve = lots.at(3).toObject();
    EXPECT_EQ(valve.value("id").toString(), "L-A");
    EXPECT_EQ(valve.value("quantity").toString(), "3.5");
    EXPECT_EQ(valve.value("unit").toString(), "pcs");
    EXPECT_FALSE(valve.value("wholeUnits").toBool());
    const QJsonObject red = lots.at(1).toObject();
    EXPECT_EQ(red.value("kind").toString(), "product");
    EXPECT_EQ(red.value("id").toString(), "PL-R");
    EXPECT_EQ(red.value("productName").toString(), "Lamp");
    EXPECT_EQ(red.value("variant").toString(), "colour=red");
    EXPECT_EQ(red.value("quantity").toString(), "4");
    EXPECT_EQ(red.value("reserved").toString(), "1");

    const struct
    {
        QByteArray query;
        QByteArray token;
        QStringList ids;
        int total;
        int limit;
    } cases[] = {
        // Words match the product's name, part number, variant, place and notes, case blind.
        {"?search=red%20%20lamp", kAll, {"PL-R"}, 1, 32},
        {"?search=lmp-7", kAll, {"PL-B", "PL-R"}, 2, 32},
        {"?search=valve&limit=500", kAll, {"L-A", "L-B", "PL-V"}, 3, 500},
        // Each kind gives its first two (parts by ID and place, products by age), cut after
        // sorting; every match still counts in the total.
        {"?limit=2", kAll, {"PL-B", "L-A"}, 6, 2},
        // Without the right to view products, part lots only.
        {"", kNoProducts, {"L-G", "L-A", "L-B"}, 3, 200},
    };
    for (const auto &c : cases) {
        const QJsonObject answer = sheet(c.query, c.token);
        QStringList ids;
        for (const QJsonValue &lot : answer.value("lots").toArray())
            ids.append(lot.toObject().value("id").toString());
        EXPECT_EQ(ids, c.ids) << c.query.constData();
        EXPECT_EQ(answer.value("total").toInt(), c.total) << c.query.constData();
        EXPECT_EQ(answer.value("limit").toInt(), c.limit) << c.query.constData();
    }

    const HttpReply refused = call("GET", "/api/stock-count", QJsonObject(), kNoParts);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.errorMessage(), "cy may not view parts.");

    // After a write, so that the sheet is worked out again rather than read as kept.
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_ProductInventory SET Notes = 'by the door' WHERE ID = 'PL-V'"));
    failing->failOn("FROM VL_ProductInventory");
    const HttpReply broken = call("GET", "/api/stock-count");
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.errorMessage(), "The stock could not be read.");
}

// A sheet and its product lots' count are kept per version of the lots and the texts the
// sheet shows; a write to any of them is in the next sheet.
TEST_P(CountSheet, AWriteBetweenTwoSheetsIsInTheSecondTotal)
{
    const struct
    {
        const char *write;
        QByteArray query;
        int total;
    } writes[] = {
        {"UPDATE VL_ProductInventory SET Notes = 'by the lamp' WHERE ID = 'PL-V'", "?search=lamp", 3},
        {"UPDATE VL_ProductInventory SET Notes = '' WHERE ID = 'PL-V'", "?search=lamp", 2},
        {"UPDATE VL_Products SET Name = 'Lamp valve' WHERE ID = 'PR-V'", "?search=lamp", 3},
        {"UPDATE VL_ProductVariants SET Attributes = 'colour=green' WHERE ID = 'V-B'", "?search=blue", 0},
        {"DELETE FROM VL_ProductInventory WHERE ID = 'PL-R'", "?search=lamp", 2},
        {"UPDATE VL_Parts SET Name = 'lamp valve' WHERE PartID = 'P-1'", "?search=lamp", 4},
        {"UPDATE VL_PartInventory SET Location1 = 'lamp shelf' WHERE InventoryID = 'L-G'", "?search=lamp", 5},
    };
    for (const QByteArray &query : {QByteArray("?search=lamp"), QByteArray("?search=blue")}) {
        for (int i = 0; i < 3; ++i)
            sheet(query);
    }
    for (const auto &w : writes) {
        ASSERT_NO_FATAL_FAILURE(write(w.write));
        // Worked out again, kept, then read as kept.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(sheet(w.query).value("total").toInt(), w.total) << w.write << " " << i;
    }
}

TEST_P(StockCountPosting, RefusalsChangeNothing)
{
    const QString before = state();
    QString emptyAmount;
    CheckQuantityText(QString(), emptyAmount);
    const QString label = QStringLiteral("Bolt M3 at Store / Shelf 2");
    const struct
    {
        const char *name;
        QJsonArray lots;
        QJsonValue note;
        QByteArray token;
        int status;
        QString message;
    } cases[] = {
        {"nothing", {}, {}, kAll, 409, "Nothing was counted: fill in what is there for at least one lot."},
        {"note too long",
         {counted("L-1", "9")},
         QString(488, 'n'),
         kAll,
         409,
         "The note is too long; the limit is 487 characters."},
        {"twice", {counted("L-1", "10"), counted("L-1", "10")}, {}, kAll, 409, "A lot is in the count twice."},
        {"gone after a change",
         {counted("L-1", "9"), counted("NOPE", "1")},
         {},
         kAll,
         409,
         "A lot that was counted is not there any more. Load the list again and count again."},
        {"empty", {counted("L-1", "")}, {}, kAll, 409, label + ": \"\" is no amount. " + emptyAmount},
        {"a number", {counted("L-1", 9)}, {}, kAll, 409, label + ": \"\" is no amount. " + emptyAmount},
        {"fraction of whole units",
         {counted("L-W", " 3.5 ")},
         {},
         kAll,
         409,
         "Widget: it is counted in whole units, so 3.5 cannot be there."},
        {"below reserved after a change",
         {counted("L-1", "9"), counted("L-W", "1")},
         {},
         kAll,
         409,
         "Widget: 2 of it are reserved, so fewer than that cannot be counted. Release what is reserved first, or "
         "count again."},
        {"product below reserved",
         {counted("PL-1", "0")},
         {},
         kAll,
         409,
         "Lamp, colour=red (product): 1 of it are reserved, so fewer than that cannot be counted. Release what is "
         "reserved first, or count again."},
        {"fraction of a product",
         {counted("PL-1", "2.5")},
         {},
         kAll,
         409,
         "Lamp, colour=red (product): products are counted, so 2.5 cannot be there."},
        {"product without the right",
         {counted("L-1", "9"), counted("PL-1", "3")},
         {},
         kNoProducts,
         403,
         "bob may not change products."},
        {"without the right", {counted("L-1", "9")}, {}, kNoParts, 403, "cy may not change partInventory."},
    };
    for (const auto &c : cases) {
        const HttpReply reply = post(c.lots, c.note, c.token);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.toStdString();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.name;
        EXPECT_EQ(state(), before) << c.name;
    }

    // A failure at the last write takes the earlier ones back with it.
    failing->failAt("INSERT INTO VL_ProductStockMovements");
    const HttpReply failed = post({counted("L-1", "9"), counted("PL-1", "3")});
    EXPECT_EQ(failed.status, 500) << failed.body.toStdString();
    EXPECT_EQ(failed.errorMessage(), "The count could not be stored.");
    EXPECT_TRUE(failing->failed());
    EXPECT_EQ(state(), before);
}

// Bodies that are not what the sheet sends: a lots value that is no list counts nothing, an
// element that is no object or an ID that is no text names no lot, a count that is no text is
// no amount; each is refused and writes nothing.
TEST_P(StockCountPosting, BadBodiesAreRefusedAndWriteNothing)
{
    const QString before = state();
    QString emptyAmount;
    CheckQuantityText(QString(), emptyAmount);
    const QString nothing = QStringLiteral("Nothing was counted: fill in what is there for at least one lot.");
    const QString gone =
        QStringLiteral("A lot that was counted is not there any more. Load the list again and count again.");
    const QString noAmount = QStringLiteral("Bolt M3 at Store / Shelf 2: \"\" is no amount. ") + emptyAmount;
    const struct
    {
        const char *body;
        QString message;
    } cases[] = {
        {R"({})", nothing},
        {R"({"lots": null, "note": 5})", nothing},
        {R"({"lots": "L-1"})", nothing},
        {R"({"lots": {"inventoryId": "L-1", "counted": "9"}})", nothing},
        {R"({"lots": [7]})", gone},
        {R"({"lots": [{"inventoryId": "L-1", "counted": "9"}, "L-W"]})", gone},
        {R"({"lots": [{"inventoryId": 5, "counted": "9"}]})", gone},
        {R"({"lots": [{"inventoryId": ["L-1"], "counted": "9"}]})", gone},
        {R"({"lots": [{"inventoryId": "L-1"}]})", noAmount},
        {R"({"lots": [{"inventoryId": "L-1", "counted": null}]})", noAmount},
        {R"({"lots": [{"inventoryId": "L-1", "counted": {"n": "9"}}]})", noAmount},
    };
    for (const auto &c : cases) {
        HttpCall request;
        request.method = "POST";
        request.path = "/api/stock-count";
        request.bearer(kAll);
        request.json(c.body);
        const HttpReply reply = server.send(request);
        EXPECT_EQ(reply.status, 409) << c.body << ": " << reply.body.toStdString();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.body;
        EXPECT_EQ(state(), before) << c.body;
    }
}

TEST_P(StockCountPosting, DifferingLotsArePutRightWithTheirHistory)
{
    const HttpReply posted =
        post({counted("L-1", " 9 "), counted("L-W", "4.000"), counted("PL-1", "3")}, QJsonValue("  weekly  "));
    ASSERT_EQ(posted.status, 200) << posted.body.toStdString();
    const QJsonObject result = posted.json();
    EXPECT_EQ(result.value("counted").toInt(), 3);
    EXPECT_EQ(result.value("changed").toInt(), 2);
    EXPECT_EQ(texts(result.value("differences").toArray()),
              QStringList({"Bolt M3 at Store / Shelf 2: 10 -> 9", "Lamp, colour=red (product): 4 -> 3"}));
    EXPECT_EQ(result.value("summary").toString(),
              "3 lots counted; 2 differed and were put right: Bolt M3 at Store / Shelf 2: 10 -> 9; Lamp, "
              "colour=red (product): 4 -> 3.");
    EXPECT_EQ(QueryRows(db(), "SELECT Kind, QuantityBefore, QuantityAfter, UserName, Note FROM VL_StockMovements"),
              "adjusted|10|9|ada|Stock count: weekly");
    EXPECT_EQ(QueryRows(db(), "SELECT Kind, QuantityBefore, QuantityAfter, UserName, Note FROM "
                              "VL_ProductStockMovements"),
              "adjusted|4|3|ada|Stock count: weekly");

    // Part lots alone need no right on products; a fraction is kept as the count wrote it,
    // and a longest note goes through.
    const struct
    {
        const char *name;
        QJsonArray lots;
        QJsonValue note;
        QString summary;
        QString quantity;
    } cases[] = {
        {"same amount written otherwise",
         {counted("L-1", "9.000")},
         QJsonValue(),
         "1 lot counted; the stock is as the books say.",
         "9"},
        {"fraction",
         {counted("L-1", "5.50")},
         QString(487, 'n'),
         "1 lot counted; 1 differed and was put right: Bolt M3 at Store / Shelf 2: 9 -> 5.5.",
         "5.5"},
        {"equal to what is reserved",
         {counted("L-W", "2")},
         QJsonValue("   "),
         "1 lot counted; 1 differed and was put right: Widget: 4 -> 2.",
         "5.5"},
    };
    for (const auto &c : cases) {
        const HttpReply reply = post(c.lots, c.note, kNoProducts);
        ASSERT_EQ(reply.status, 200) << c.name << ": " << reply.body.toStdString();
        EXPECT_EQ(reply.json().value("summary").toString(), c.summary) << c.name;
        EXPECT_EQ(QueryRows(db(), "SELECT Quantity FROM VL_PartInventory WHERE InventoryID = 'L-1'"), c.quantity)
            << c.name;
    }
    EXPECT_EQ(QueryRows(db(), "SELECT Note FROM VL_StockMovements WHERE InventoryID = 'L-W'"), "Stock count");
    EXPECT_EQ(QueryRows(db(), "SELECT COUNT(*) FROM VL_StockMovements"), "3");
}

namespace {

// Lamp (level 10): 6 pieces of which 2 are set aside, 3 being made (2 assemblies of a
// template that gives 1.5 pieces each), 1 on order; each piece takes 4 bolts and 2 shades,
// a shade half a bolt and a wire. Its red variant has a level of its own; Nothing (level 5)
// is made of no parts; a variant's product is gone.
class MakeList : public CountRoutes
{
protected:
    // The list's rows worked out afresh, over the database alone (nothing kept).
    void freshListRows(QJsonArray &rows)
    {
        QString error;
        QList<MakeListRow> list;
        ASSERT_TRUE(BuildMakeList(db(), list, error)) << error.toStdString();
        for (const MakeListRow &row : list)
            rows.append(row.ToJson());
    }

    void SetUp() override
    {
        CountRoutes::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        row(ProductsTableTemplate(), {{"ID", "PR-A"}, {"Name", "Lamp"}, {"StockLevel", " 10 "}});
        row(ProductsTableTemplate(), {{"ID", "PR-S"}, {"Name", "Shade"}});
        row(ProductsTableTemplate(), {{"ID", "PR-N"}, {"Name", "Nothing"}, {"StockLevel", "5"}});
        row(ProductsTableTemplate(), {{"ID", "PR-E"}, {"Name", "Empty level"}, {"StockLevel", ""}});
        row(ProductsTableTemplate(), {{"ID", "PR-X"}, {"Name", "Odd level"}, {"StockLevel", "1.5"}});
        row(ProductVariantsTableTemplate(),
            {{"ID", "V-R"}, {"ProductID", "PR-A"}, {"Attributes", "Colour=Red"}, {"StockLevel", "1"}});
        row(ProductVariantsTableTemplate(),
            {{"ID", "V-X"}, {"ProductID", "GONE"}, {"Attributes", "Size=L"}, {"StockLevel", "2"}});
        row(ProductInventoryTableTemplate(), {{"ID", "PL-1"}, {"ProductID", "PR-A"}, {"Quantity", 4}, {"Reserved", 2}});
        row(ProductInventoryTableTemplate(),
            {{"ID", "PL-2"}, {"ProductID", "PR-A"}, {"VariantID", "V-R"}, {"Quantity", 2}, {"Reserved", 0}});

        row(PartsTableTemplate(), {{"PartID", "P-BOLT"}, {"Name", "Bolt M3"}});
        row(PartsTableTemplate(), {{"PartID", "P-WIRE"}, {"Name", "wire"}});
        row(ProductPartsTableTemplate(),
            {{"ID", "PP-1"}, {"ProductID", "PR-A"}, {"PartID", "P-BOLT"}, {"Quantity", "4"}});
        row(ProductComponentsTableTemplate(),
            {{"ID", "PC-1"}, {"ProductID", "PR-A"}, {"ComponentID", "PR-S"}, {"Quantity", "2"}});
        row(ProductPartsTableTemplate(),
            {{"ID", "PP-2"}, {"ProductID", "PR-S"}, {"PartID", "P-BOLT"}, {"Quantity", "0.5"}});
        row(ProductPartsTableTemplate(),
            {{"ID", "PP-3"}, {"ProductID", "PR-S"}, {"PartID", "P-WIRE"}, {"Quantity", "1"}});
        row(PartInventoryTableTemplate(),
            {{"InventoryID", "L-1"}, {"PartID", "P-BOLT"}, {"Quantity", "8"}, {"Reserved", "1"}});
        row(PartInventoryTableTemplate(),
            {{"InventoryID", "L-2"}, {"PartID", "P-WIRE"}, {"Quantity", "10"}, {"Reserved", "0"}});

        row(AssemblyTemplatesTableTemplate(),
            {{"ID", "T-1"}, {"Name", "Lamp line"}, {"PartID", "P-LAMP"}, {"ProductID", "PR-A"}, {"VariantID", ""}});
        row(AssemblyTemplatesTableTemplate(),
            {{"ID", "T-0"}, {"Name", "lamp bench"}, {"PartID", "P-LAMP"}, {"ProductID", "PR-A"}, {"VariantID", "V-R"}});
        row(AssemblyTemplateOutputsTableTemplate(),
            {{"ID", "O-1"}, {"TemplateID", "T-1"}, {"PartID", "P-LAMP"}, {"Quantity", "1.5"}});
        row(AssembliesTableTemplate(),
            {{"ID", "A-1"}, {"TemplateID", "T-1"}, {"Quantity", "2"}, {"Status", "Planned"}});
        row(AssembliesTableTemplate(), {{"ID", "A-2"}, {"TemplateID", "T-1"}, {"Quantity", "7"}, {"Status", "Built"}});
        row(PurchaseOrdersTableTemplate(), {{"ID", "PO-1"}, {"Status", "Ordered"}});
        row(PurchaseOrdersTableTemplate(), {{"ID", "PO-2"}, {"Status", "Received"}});
        row(PurchaseOrderLinesTableTemplate(),
            {{"ID", "POL-1"}, {"OrderID", "PO-1"}, {"ProductID", "PR-A"}, {"Quantity", "1.5"}, {"Received", "0"}});
        row(PurchaseOrderLinesTableTemplate(),
            {{"ID", "POL-2"}, {"OrderID", "PO-2"}, {"ProductID", "PR-A"}, {"Quantity", "9"}, {"Received", "0"}});
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, MakeList, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST(MakeListWords, SummaryAndName)
{
    const auto rows = [](QList<int> belows) {
        QList<MakeListRow> out;
        for (int below : belows) {
            MakeListRow row;
            row.Below = below;
            out.append(row);
        }
        return out;
    };
    const struct
    {
        QList<int> belows;
        const char *summary;
    } cases[] = {
        {{}, "No product has a stock level."},
        {{0}, "1 product has a stock level; there are enough of it."},
        {{2}, "1 product has a stock level; it is below it."},
        {{0, 3, 0}, "3 products and variants have a stock level; 1 is below it."},
        {{1, 3, 0}, "3 products and variants have a stock level; 2 are below it."},
        {{0, 0}, "2 products and variants have a stock level; there are enough of all of them."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakeListSummaryText(rows(c.belows)), c.summary);

    MakeListRow row;
    row.ProductID = "PR-1";
    EXPECT_EQ(row.DisplayName(), "PR-1");
    row.Variant = "Size=L";
    EXPECT_EQ(row.DisplayName(), "PR-1, Size=L");
    row.ProductName = "Lamp";
    EXPECT_EQ(row.DisplayName(), "Lamp, Size=L");
}

TEST_P(MakeList, RowsSayWhatIsBelowItsLevelAndWhatIsShort)
{
    const HttpReply reply = call("GET", "/api/make-list");
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QJsonObject answer = reply.json();
    const QJsonArray rows = answer.value("rows").toArray();
    EXPECT_EQ(texts(rows, "name"), QStringList({"GONE, Size=L", "Lamp", "Nothing", "Lamp, Colour=Red"}));
    EXPECT_EQ(answer.value("below").toInt(), 3);
    EXPECT_EQ(answer.value("summary").toString(), "4 products and variants have a stock level; 3 are below it.");

    // Six in stock over both lots, four free; three being made (2 x 1.5) and one whole piece
    // on order leave two to make; 7 free bolts make one piece of the 5 each takes.
    const QJsonObject lamp = rows.at(1).toObject();
    const QJsonObject expected{
        {"productId", "PR-A"},
        {"variantId", ""},
        {"name", "Lamp"},
        {"productName", "Lamp"},
        {"variant", ""},
        {"level", 10},
        {"inStock", 6},
        {"free", 4},
        {"below", 6},
        {"beingMade", 3},
        {"onOrder", 1},
        {"toMake", 2},
        {"canMake", 1},
        {"availableToSell", 5},
        {"shortOf", "Bolt M3 (needs 10, 7 free)"},
        {"templateId", "T-1"},
        {"templateName", "Lamp line"},
    };
    EXPECT_EQ(lamp, expected) << QJsonDocument(lamp).toJson().constData();

    const struct
    {
        int row;
        const char *key;
        QJsonValue value;
    } cells[] = {
        {2, "canMake", 0},
        {2, "toMake", 5},
        {2, "shortOf", "it is made of no parts"},
        {2, "templateId", ""},
        {0, "productName", ""},
        {0, "shortOf", "it is made of no parts"},
        // A variant counts only its own lots, and shares what the parts make of its product.
        {3, "inStock", 2},
        {3, "free", 2},
        {3, "below", 0},
        {3, "toMake", 0},
        {3, "beingMade", 0},
        {3, "canMake", 1},
        {3, "shortOf", ""},
        {3, "templateName", "lamp bench"},
    };
    for (const auto &cell : cells)
        EXPECT_EQ(rows.at(cell.row).toObject().value(cell.key), cell.value) << cell.row << " " << cell.key;

    const HttpReply refused = call("GET", "/api/make-list", QJsonObject(), kNoProducts);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.errorMessage(), "bob may not view products.");

    // After a write, so that the list is worked out again rather than read as kept.
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_PurchaseOrderLines SET Received = '0.5' WHERE ID = 'POL-1'"));
    failing->failOn("FROM VL_PurchaseOrderLines");
    const HttpReply broken = call("GET", "/api/make-list");
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.errorMessage(), "The stock could not be read.");
}

// The make list and what making a product takes are kept per version of every table they
// read: asked again with no write between, they read the versions only; a write to any of
// those tables is in the next answer, whether it was kept or not.
TEST_P(MakeList, AWriteBetweenTwoRequestsIsInTheSecond)
{
    const auto rowNamed = [&](const QString &name) {
        const HttpReply reply = call("GET", "/api/make-list");
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        for (const QJsonValue &row : reply.json().value("rows").toArray()) {
            if (row.toObject().value("name").toString() == name)
                return row.toObject();
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return QJsonObject();
    };
    const auto needs = [&] {
        const HttpReply reply = call("GET", "/api/products/PR-A/make-needs");
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return reply.json();
    };

    for (const QByteArray &path : {QByteArray("/api/make-list"), QByteArray("/api/products/PR-A/make-needs")}) {
        const QByteArray first = call("GET", path).body;
        EXPECT_EQ(call("GET", path).body, first);
        const qsizetype before = failing->statements.size();
        const HttpReply kept = call("GET", path);
        EXPECT_EQ(kept.body, first) << path.constData();
        EXPECT_EQ(failing->statements.size() - before, 1) << path.constData();
    }

    const struct
    {
        const char *write;
        const char *row;
        const char *key;
        QJsonValue value;
        int canMake; // of one piece of PR-A
    } writes[] = {
        {"UPDATE VL_Parts SET Name = 'Bolt M4' WHERE PartID = 'P-BOLT'", "Lamp", "shortOf",
         "Bolt M4 (needs 10, 7 free)", 1},
        {"UPDATE VL_AssemblyTemplateOutputs SET Quantity = '2' WHERE ID = 'O-1'", "Lamp", "beingMade", 4, 1},
        {"UPDATE VL_PurchaseOrderLines SET Quantity = '3' WHERE ID = 'POL-1'", "Lamp", "onOrder", 3, 1},
        {"UPDATE VL_PurchaseOrders SET Status = 'Received' WHERE ID = 'PO-1'", "Lamp", "onOrder", 0, 1},
        {"UPDATE VL_Assemblies SET Status = 'Built' WHERE ID = 'A-1'", "Lamp", "beingMade", 0, 1},
        {"UPDATE VL_AssemblyTemplates SET Name = 'Lamp works' WHERE ID = 'T-1'", "Lamp", "templateName", "Lamp works",
         1},
        {"UPDATE VL_Products SET StockLevel = '12' WHERE ID = 'PR-A'", "Lamp", "level", 12, 1},
        {"UPDATE VL_ProductInventory SET Reserved = 0 WHERE ID = 'PL-1'", "Lamp", "free", 6, 1},
        {"UPDATE VL_ProductVariants SET StockLevel = '3' WHERE ID = 'V-R'", "Lamp, Colour=Red", "level", 3, 1},
        {"UPDATE VL_PartInventory SET Quantity = '11' WHERE InventoryID = 'L-1'", "Lamp", "canMake", 2, 2},
        {"UPDATE VL_ProductParts SET Quantity = '9' WHERE ID = 'PP-1'", "Lamp", "canMake", 1, 1},
        {"UPDATE VL_ProductComponents SET Quantity = '20' WHERE ID = 'PC-1'", "Lamp", "canMake", 0, 0},
    };
    for (const auto &w : writes) {
        ASSERT_NO_FATAL_FAILURE(write(w.write));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rowNamed(w.row).value(w.key), w.value) << w.write << " " << i;
            const QJsonObject made = needs();
            EXPECT_EQ(made.value("canMake").toInt(), w.canMake) << w.write << " " << i;
            EXPECT_EQ(made.value("needs").toArray().at(0).toObject().value("partName").toString(), "Bolt M4")
                << w.write << " " << i;
        }
    }
}

// The server's start works the make list out before it takes requests: the first request then
// reads the versions only and gives the same bytes as a request that works it out itself.
TEST_P(MakeList, TheListWorkedOutAtStartIsTheRoutes)
{
    QByteArray atStart;
    QString error;
    ASSERT_TRUE(MakeListAnswer(*failing, atStart, error)) << error.toStdString();
    const qsizetype before = failing->statements.size();
    const HttpReply first = call("GET", "/api/make-list");
    EXPECT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_EQ(first.body, atStart);
    EXPECT_EQ(failing->statements.size() - before, 1);

    // A level changed and put back: worked out again by the request, to the same bytes.
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_Products SET StockLevel = '11' WHERE ID = 'PR-A'"));
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_Products SET StockLevel = ' 10 ' WHERE ID = 'PR-A'"));
    const qsizetype again = failing->statements.size();
    EXPECT_EQ(call("GET", "/api/make-list").body, atStart);
    EXPECT_GT(failing->statements.size() - again, 1);
}

// The promotion candidates are kept per version of the parts, their lots and the products: a
// part added, a lot changed or a part made a product is in the next answer.
TEST_P(MakeList, PromotionCandidatesSeeAWriteBetweenTwoRequests)
{
    const auto candidates = [&] {
        const HttpReply reply = call("GET", "/api/part-promotion/candidates");
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        QStringList found;
        for (const QJsonValue &row : reply.json().value("candidates").toArray())
            found.append(row.toObject().value("id").toString() + QLatin1Char('=')
                         + row.toObject().value("free").toString());
        return found.join(QLatin1Char(' ')) + QStringLiteral(" / ")
               + QString::number(reply.json().value("total").toInt());
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(candidates(), "P-BOLT=7 P-WIRE=10 / 2") << i;
    const struct
    {
        const char *write;
        const char *expected;
    } writes[] = {
        {"INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('P-AXLE', 'axle', '', '', "
         "'2026-01-01T00:00:00Z')",
         "P-AXLE=0 P-BOLT=7 P-WIRE=10 / 3"},
        {"UPDATE VL_PartInventory SET Quantity = '20' WHERE InventoryID = 'L-2'", "P-AXLE=0 P-BOLT=7 P-WIRE=20 / 3"},
        {"INSERT INTO VL_ProductParts (ID, ProductID, PartID, Quantity, Notes, DateAdded) VALUES ('PP-W', 'PR-N', "
         "'P-WIRE', '1', '', '2026-01-01T00:00:00Z')",
         "P-AXLE=0 P-BOLT=7 / 2"},
    };
    for (const auto &w : writes) {
        ASSERT_NO_FATAL_FAILURE(write(w.write));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(candidates(), w.expected) << w.write << " " << i;
    }
}

// What the make list, making a product and the promotion candidates read of the catalogue
// (bills of parts, the parts' names, numbers and units) is kept apart from the stock: a stock
// movement (a lot's quantity and its part's average cost) reads none of it again, and a write
// of any column it shows is in the next answers, which then equal those worked out afresh.
TEST_P(MakeList, KeptCatalogueSidesFollowTheWritesOfWhatTheyShow)
{
    const auto answersEqualFreshOnes = [&](const char *after) {
        QJsonArray listRows;
        ASSERT_NO_FATAL_FAILURE(freshListRows(listRows));
        QString error;
        QList<ProductMakeNeed> needs;
        int canMake = 0;
        ASSERT_EQ(CDBAccess_ProductInventory::MakeNeeds(db(), "PR-A", 2, needs, canMake, error), DBResult::Done)
            << error.toStdString();
        QJsonArray needLines;
        for (const ProductMakeNeed &need : needs)
            needLines.append(QJsonObject{{"partId", need.PartID},
                                         {"partName", need.PartName},
                                         {"unit", need.Unit},
                                         {"needed", need.Needed},
                                         {"free", need.Free},
                                         {"short", need.Short}});
        // Without a filter, and with one that reads every part.
        QHash<QString, QJsonObject> candidateAnswers;
        for (const char *filter : {"", "o"}) {
            QList<PromotionCandidate> candidates;
            unsigned int total = 0;
            ASSERT_TRUE(CDBAccess_ProductInventory::PromotionCandidates(db(), filter, candidates, total, error))
                << error.toStdString();
            QJsonArray rows;
            for (const PromotionCandidate &candidate : candidates)
                rows.append(candidate.ToJson());
            candidateAnswers.insert(filter,
                                    QJsonObject{{"filter", filter}, {"candidates", rows}, {"total", int(total)}});
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(call("GET", "/api/make-list").json().value("rows").toArray(), listRows) << after << " " << i;
            const QJsonObject made = call("GET", "/api/products/PR-A/make-needs?quantity=2").json();
            EXPECT_EQ(made.value("needs").toArray(), needLines) << after << " " << i;
            EXPECT_EQ(made.value("canMake").toInt(), canMake) << after << " " << i;
            for (auto answer = candidateAnswers.cbegin(); answer != candidateAnswers.cend(); ++answer) {
                EXPECT_EQ(call("GET", "/api/part-promotion/candidates?filter=" + answer.key().toUtf8()).json(),
                          answer.value())
                    << after << " " << i << " filter " << answer.key().toStdString();
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(answersEqualFreshOnes("at first"));

    // A stock movement: the lots and the parts' average costs change, nothing the catalogue
    // sides hold.
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_PartInventory SET Quantity = '30' WHERE InventoryID = 'L-1'"));
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_Parts SET AverageCost = '2.5' WHERE PartID = 'P-BOLT'"));
    const qsizetype before = failing->statements.size();
    ASSERT_NO_FATAL_FAILURE(answersEqualFreshOnes("a stock movement"));
    for (qsizetype i = before; i < failing->statements.size(); ++i) {
        const QString &statement = failing->statements.at(i).sql;
        EXPECT_FALSE(statement.contains(QLatin1String("VL_ProductParts"))
                     || statement.contains(QLatin1String("FROM VL_Parts")))
            << "read again after a stock movement: " << statement.toStdString();
    }

    const char *writes[] = {
        "UPDATE VL_Parts SET Name = 'Bolt M4' WHERE PartID = 'P-BOLT'",
        "UPDATE VL_Parts SET Name = 'bolt m4' WHERE PartID = 'P-BOLT'",
        "UPDATE VL_Parts SET Unit = 'kg' WHERE PartID = 'P-WIRE'",
        "UPDATE VL_Parts SET PartNumber = 'BN-7' WHERE PartID = 'P-BOLT'",
        "UPDATE VL_Parts SET WholeUnits = 0 WHERE PartID = 'P-WIRE'",
        "INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('P-AXLE', 'axle', '', '', "
        "'2026-01-01T00:00:00Z')",
        "DELETE FROM VL_Parts WHERE PartID = 'P-AXLE'",
        "UPDATE VL_Parts SET PartID = 'P-WIRE2' WHERE PartID = 'P-WIRE'",
        "UPDATE VL_Parts SET PartID = 'P-WIRE' WHERE PartID = 'P-WIRE2'",
        "UPDATE VL_ProductParts SET Quantity = '3' WHERE ID = 'PP-2'",
        "UPDATE VL_ProductComponents SET Quantity = '1' WHERE ID = 'PC-1'",
        "UPDATE VL_Products SET StockLevel = '40' WHERE ID = 'PR-A'",
        "UPDATE VL_ProductVariants SET StockLevel = '0' WHERE ID = 'V-R'",
        "INSERT INTO VL_ProductParts (ID, ProductID, PartID, Quantity, Notes, DateAdded) VALUES ('PP-W', 'PR-N', "
        "'P-WIRE', '1', '', '2026-01-01T00:00:00Z')",
    };
    for (const char *sql : writes) {
        ASSERT_NO_FATAL_FAILURE(write(sql));
        ASSERT_NO_FATAL_FAILURE(answersEqualFreshOnes(sql));
    }

    // One part renamed: the make list reads that part's name again, not every bill of parts.
    const QString bills = QStringLiteral("SELECT ProductID, PartID, Quantity FROM VL_ProductParts");
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_Parts SET Name = 'Bolt M5' WHERE PartID = 'P-BOLT'"));
    const int billsRead = failing->count(bills);
    ASSERT_NO_FATAL_FAILURE(answersEqualFreshOnes("one part renamed"));
    EXPECT_EQ(failing->count(bills), billsRead);
    EXPECT_TRUE(call("GET", "/api/make-list").body.contains("Bolt M5"));
}

// A lot's notes and places are no part of the make list nor of what making a product takes:
// after a change of them both are answered as kept (the versions read alone); a change of the
// lot's quantity is in the next answers.
TEST_P(MakeList, ALotsNotesAndPlacesLeaveTheKeptAnswers)
{
    const QByteArray paths[] = {"/api/make-list", "/api/products/PR-A/make-needs"};
    QList<QByteArray> first;
    for (const QByteArray &path : paths)
        first.append(call("GET", path).body);
    ASSERT_NO_FATAL_FAILURE(
        write("UPDATE VL_PartInventory SET Notes = 'counted', Location1 = 'Hall B' WHERE InventoryID = 'L-1'"));
    for (int i = 0; i < 2; ++i) {
        const qsizetype before = failing->statements.size();
        EXPECT_EQ(call("GET", paths[i]).body, first.at(i)) << paths[i].constData();
        EXPECT_EQ(failing->statements.size() - before, 1) << paths[i].constData();
    }
    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_PartInventory SET Quantity = '20' WHERE InventoryID = 'L-1'"));
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(call("GET", paths[i]).body, first.at(i)) << paths[i].constData();
}

// The free stock of the bills' parts is the make list's widest read: the changes of a few lots
// since the list was made (a lot's quantity, what is reserved, its part, its key, the lot added
// or removed and added again, a lot of no part of a bill, and several of these one after the
// other) bring the kept stock up to date with those lots alone, and the list equals the one
// worked out afresh. A statement that changes several lots is that many changes on SQLite; on
// PostgreSQL a transaction's changes are one, and it reads the stock again, as a lot added or
// removed does there (its versions name no row then). More changes than are written down read
// it again, and a part renamed reads none of it; parts renamed read none of the bills.
TEST_P(MakeList, LotsChangedSinceAreReadAloneIntoTheList)
{
    const auto count = [&](const char *read) {
        return std::count_if(failing->statements.cbegin(), failing->statements.cend(),
                             [read](const auto &statement) { return statement.sql.contains(QLatin1String(read)); });
    };
    const char *const wideRead = "FROM K JOIN VL_PartInventory I ON I.PartID";
    const char *const billsRead = "SELECT ProductID, PartID, Quantity FROM VL_ProductParts";
    const auto listEqualsFreshOne = [&](const std::string &after) {
        QJsonArray rows;
        ASSERT_NO_FATAL_FAILURE(freshListRows(rows));
        EXPECT_EQ(call("GET", "/api/make-list").json().value("rows").toArray(), rows) << after;
    };
    ASSERT_NO_FATAL_FAILURE(listEqualsFreshOne("at first"));
    const bool postgres = GetParam() == testsupport::DbBackend::Postgres;
    const QString addL3 = "INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, "
                          "UnitCost, Notes, DateAdded) VALUES ('L-3', 'P-BOLT', '', '20', '0', '', '', "
                          "'2026-01-01T00:00:00Z')";
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many.append(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '%1' WHERE InventoryID = 'L-1'").arg(i));
    const struct
    {
        QStringList writes; // between two requests
        bool wide;          // the lots of every part read again
        bool bills = false; // every bill read again
    } steps[] = {
        {{"UPDATE VL_PartInventory SET Quantity = '3' WHERE InventoryID = 'L-1'"}, false},
        {{"UPDATE VL_PartInventory SET Reserved = '2.5' WHERE InventoryID = 'L-1'"}, false},
        {{addL3}, postgres},
        {{"UPDATE VL_PartInventory SET PartID = 'P-WIRE' WHERE InventoryID = 'L-3'"}, false},
        {{"UPDATE VL_PartInventory SET InventoryID = 'L-4' WHERE InventoryID = 'L-3'"}, false},
        {{"UPDATE VL_PartInventory SET PartID = 'P-NONE' WHERE InventoryID = 'L-4'"}, false},
        {{"UPDATE VL_PartInventory SET PartID = 'P-BOLT', Quantity = '7' WHERE InventoryID = 'L-4'"}, false},
        {{"DELETE FROM VL_PartInventory WHERE InventoryID = 'L-2'"}, postgres},
        {{"UPDATE VL_PartInventory SET Quantity = '40'"}, postgres},
        {{"UPDATE VL_PartInventory SET Quantity = '5' WHERE InventoryID = 'L-1'",
          "UPDATE VL_PartInventory SET Reserved = '1' WHERE InventoryID = 'L-1'",
          "UPDATE VL_PartInventory SET InventoryID = 'L-3' WHERE InventoryID = 'L-4'",
          "UPDATE VL_PartInventory SET PartID = 'P-WIRE', Quantity = '2' WHERE InventoryID = 'L-3'",
          "UPDATE VL_PartInventory SET Quantity = '9' WHERE InventoryID = 'L-1'"},
         false},
        {{"DELETE FROM VL_PartInventory WHERE InventoryID = 'L-3'", addL3,
          "UPDATE VL_PartInventory SET InventoryID = 'L-2' WHERE InventoryID = 'L-1'",
          "UPDATE VL_PartInventory SET InventoryID = 'L-1' WHERE InventoryID = 'L-3'"},
         postgres},
        {many, true},
        {{"UPDATE VL_Parts SET Name = 'Bolt M6' WHERE PartID = 'P-BOLT'"}, false},
        {{"UPDATE VL_Parts SET Name = 'Bolt M7' WHERE PartID = 'P-BOLT'",
          "UPDATE VL_Parts SET Name = 'Wire 2' WHERE PartID = 'P-WIRE'",
          "UPDATE VL_Parts SET PartID = 'P-WIRE2' WHERE PartID = 'P-WIRE'",
          "UPDATE VL_Parts SET PartID = 'P-WIRE' WHERE PartID = 'P-WIRE2'",
          "UPDATE VL_Parts SET Name = 'Bolt M8' WHERE PartID = 'P-BOLT'"},
         false},
        {{"UPDATE VL_Parts SET Name = Name || ' x'"}, false, postgres},
    };
    for (const auto &step : steps) {
        for (const QString &sql : step.writes)
            ASSERT_NO_FATAL_FAILURE(write(sql.toUtf8().constData()));
        const std::string after = step.writes.join(QStringLiteral("; ")).left(300).toStdString();
        const qsizetype wideBefore = count(wideRead);
        const qsizetype billsBefore = count(billsRead);
        ASSERT_NO_FATAL_FAILURE(listEqualsFreshOne(after));
        EXPECT_EQ(count(wideRead) - wideBefore, step.wide ? 1 : 0) << after;
        EXPECT_EQ(count(billsRead) - billsBefore, step.bills ? 1 : 0) << after;
    }
}

// The candidates kept for a filter are brought up to date with one changed part: with more
// matches than an answer holds, a part renamed into the first ones, out of them, within them
// and past them, its key changed, a part added and one removed, and several changed at once
// give the answers worked out afresh each time. A rename within the first ones does not match
// every part again.
TEST_P(MakeList, PromotionCandidatesFollowOnePartsChange)
{
    QString error;
    ASSERT_TRUE(db().BeginTransaction(error)) << error.toStdString();
    for (int i = 0; i < PromotionLimits::MaxCandidates + 20; ++i)
        row(PartsTableTemplate(), {{"PartID", QStringLiteral("W-%1").arg(i, 3, 10, QLatin1Char('0'))},
                                   {"Name", QStringLiteral("Washer %1").arg(i, 3, 10, QLatin1Char('0'))},
                                   {"WholeUnits", 1}});
    ASSERT_TRUE(db().Commit(error)) << error.toStdString();
    const char *filters[] = {"washer", "w", "", "her 1;bolt", "x"};
    const auto answersEqualFreshOnes = [&](const char *after) {
        for (const char *filter : filters) {
            QList<PromotionCandidate> candidates;
            unsigned int total = 0;
            ASSERT_TRUE(CDBAccess_ProductInventory::PromotionCandidates(db(), filter, candidates, total, error))
                << error.toStdString();
            QJsonArray rows;
            for (const PromotionCandidate &candidate : candidates)
                rows.append(candidate.ToJson());
            const QJsonObject fresh{{"filter", filter}, {"candidates", rows}, {"total", int(total)}};
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(call("GET", "/api/part-promotion/candidates?filter=" + QByteArray(filter).toPercentEncoding())
                              .json(),
                          fresh)
                    << after << " " << i << " filter " << filter;
        }
    };
    ASSERT_NO_FATAL_FAILURE(answersEqualFreshOnes("at first"));

    ASSERT_NO_FATAL_FAILURE(write("UPDATE VL_Parts SET Name = 'Washer 100b' WHERE PartID = 'W-100'"));
    const qsizetype before = failing->statements.size();
    ASSERT_NO_FATAL_FAILURE(answersEqualFreshOnes("a rename within the first ones"));
    // The route's statements (those worked out afresh here read the database itself): none
    // counts the parts or looks them up in the index.
    for (qsizetype i = before; i < failing->statements.size(); ++i) {
        const QString &statement = failing->statements.at(i).sql;
        EXPECT_FALSE(statement.contains(QLatin1String("COUNT(*) F")) || statement.contains(QLatin1String("MATCH")))
            << "matched again after one rename: " << statement.toStdString();
    }

    const char *writes[] = {
        "UPDATE VL_Parts SET Name = 'Aa washer' WHERE PartID = 'W-519'",
        "UPDATE VL_Parts SET Name = 'Zz' WHERE PartID = 'W-000'",
        "UPDATE VL_Parts SET Name = 'Washer 999' WHERE PartID = 'W-200'",
        "UPDATE VL_Parts SET PartNumber = 'x washer' WHERE PartID = 'P-WIRE'",
        "UPDATE VL_Parts SET Name = 'Bolt' WHERE PartID = 'W-001'",
        "UPDATE VL_Parts SET PartID = 'W-KEY' WHERE PartID = 'W-300'",
        ("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES ('W-NEW', 'A washer', '', "
         "'', '2026-01-01T00:00:00Z')"),
        "DELETE FROM VL_Parts WHERE PartID = 'W-NEW'",
        "UPDATE VL_Parts SET Name = Name || ' x' WHERE PartID IN ('W-002', 'W-003')",
        "UPDATE VL_Parts SET Unit = 'kg' WHERE PartID = 'W-004'",
        "UPDATE VL_Parts SET AverageCost = '3' WHERE PartID = 'W-005'",
    };
    for (const char *sql : writes) {
        ASSERT_NO_FATAL_FAILURE(write(sql));
        ASSERT_NO_FATAL_FAILURE(answersEqualFreshOnes(sql));
    }
}

// The whole lot list is kept per version of the lots: a lot added, changed or taken away is in
// the next list.
TEST_P(CountSheet, TheLotListSeesAWriteBetweenTwoRequests)
{
    const auto lots = [&] {
        const HttpReply reply = call("GET", "/api/part-inventory");
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        QStringList found;
        for (const QJsonValue &lot : reply.json().value("partInventory").toArray())
            found.append(lot.toObject().value("id").toString() + QLatin1Char('=')
                         + lot.toObject().value("quantity").toString());
        return found.join(QLatin1Char(' '));
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lots(), "L-A=3.5 L-B=2 L-G=1") << i;
    const struct
    {
        const char *write;
        const char *expected;
    } writes[] = {
        {"UPDATE VL_PartInventory SET Quantity = '7' WHERE InventoryID = 'L-B'", "L-A=3.5 L-B=7 L-G=1"},
        {"INSERT INTO VL_PartInventory (InventoryID, PartID, Location1, Quantity, Reserved, UnitCost, Notes, "
         "DateAdded) "
         "VALUES ('L-C', 'P-1', 'c', '9', '0', '', '', '2026-01-04T00:00:00Z')",
         "L-A=3.5 L-B=7 L-C=9 L-G=1"},
        {"DELETE FROM VL_PartInventory WHERE InventoryID = 'L-A'", "L-B=7 L-C=9 L-G=1"},
    };
    for (const auto &w : writes) {
        ASSERT_NO_FATAL_FAILURE(write(w.write));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(lots(), w.expected) << w.write << " " << i;
    }
}

// A count sheet of words most lots hold ("rack 5": a place on every shelf of a hall) has its lots
// counted in slices over a state of its own, through the same door as the lot search: a health
// request sent beside it waits about a slice, not the search (judged against the same search's own
// time in this run, each block's count made slow here as on a large stock); its page and total
// are those of the whole search made by the plain statement, before and after writes; and many
// at once are made as many at a time as readers are kept, opening no reader beyond those
// (counted on PostgreSQL).
TEST_P(CountSheet, BroadSearchIsCountedInSlicesAsTheWholeSearchCountsIt)
{
    ASSERT_NO_FATAL_FAILURE(fillRacks(db()));
    // A product lot on a rack: in the total, after the part lots by name (cut from a page of 20).
    row(ProductInventoryTableTemplate(), {{"ID", "PL-RACK"},
                                          {"ProductID", "PR-V"},
                                          {"Location2", "Rack 5"},
                                          {"Quantity", 2},
                                          {"Reserved", 0},
                                          {"DateAdded", "2026-02-04T00:00:00Z"}});
    // The whole search of the lots by the plain statement (no index behind a view): its total and
    // the IDs of its first page, sorted (the sheet sorts its page by name and place).
    ASSERT_NO_FATAL_FAILURE(write("CREATE VIEW VL_PartInventoryPlain AS SELECT * FROM VL_PartInventory"));
    QStringList plainColumns;
    for (const QString &column : CDBTable_PartInventory::SearchColumns())
        plainColumns.append(
            QString(column).replace(QStringLiteral("VL_PartInventory."), QStringLiteral("VL_PartInventoryPlain.")));
    const auto plain = [&](const char *words, int products) {
        CDBQueryResult page;
        int total = -1;
        QString error;
        EXPECT_TRUE(SearchRecords(db(), QStringLiteral("InventoryID"), QStringLiteral("VL_PartInventoryPlain"),
                                  plainColumns, CDBTable_PartInventory::ListOrder(), QString::fromLatin1(words), 20,
                                  page, total, error))
            << error.toStdString();
        QStringList ids;
        for (const QVariantList &lot : page.Rows)
            ids.append(lot.value(0).toString());
        ids.sort();
        return QString::number(total + products) + QLatin1Char(':') + ids.join(QLatin1Char('|'));
    };
    const auto answerOf = [](const HttpReply &reply) {
        EXPECT_EQ(reply.status, 200) << reply.body.left(300).toStdString();
        QStringList ids;
        for (const QJsonValue &lot : reply.json().value("lots").toArray())
            ids.append(lot.toObject().value("id").toString());
        ids.sort();
        return QString::number(reply.json().value("total").toInt(-1)) + QLatin1Char(':') + ids.join(QLatin1Char('|'));
    };
    const auto search = [](const char *words, const QByteArray &token = kAll) {
        return testsupport::apiCall("GET", QByteArray("/api/stock-count?limit=20&search=") + words, token);
    };
    const QString blockCount = LotBlockCount();
    constexpr int blockMs = 20;
    failing->hook = [&](const QString &sql, const QVariantList &) -> std::optional<CDBQueryResult> {
        if (sql.startsWith(blockCount))
            QThread::msleep(blockMs);
        return std::nullopt;
    };

    // The search's own time, asked alone: counted a block at a time.
    QElapsedTimer timer;
    timer.start();
    const HttpReply alone = server.send(search("rack%205"));
    const qint64 searchMs = timer.elapsed();
    const QString whole = plain("rack 5", 1);
    EXPECT_EQ(answerOf(alone).toStdString(), whole.toStdString());
    EXPECT_EQ(alone.json().value("lots").toArray().size(), 20);
    EXPECT_GT(alone.json().value("total").toInt(), 2000);
    EXPECT_GT(failing->count(blockCount), 1);
    // Without the right to view products: the same lots' count, no product lot.
    EXPECT_EQ(answerOf(server.send(search("rack%205", kNoProducts))).toStdString(), plain("rack 5", 0).toStdString());

    // Health beside another such search.
    HttpReply beside;
    const qint64 longestHealthMs = longestHealthBeside(server, search("rack%2017"), beside);
    EXPECT_EQ(answerOf(beside).toStdString(), plain("rack 17", 0).toStdString());
    EXPECT_LT(longestHealthMs, searchMs / 2) << "the search alone took " << searchMs << " ms";

    // After writes of the lots (a searched column, a quantity, a lot added and one deleted), as any
    // route or another program makes them: the whole search's answer each time.
    for (const char *written : {
             "UPDATE VL_PartInventory SET Notes = 'rack 5 again' WHERE InventoryID = 'R-100002'",
             "UPDATE VL_PartInventory SET Quantity = '3' WHERE InventoryID = 'R-100045'",
             "INSERT INTO VL_PartInventory (InventoryID, PartID, Location2, Quantity, Reserved, UnitCost, Notes, "
             "DateAdded) VALUES ('R-0', 'P-1', 'Rack 5', '1', '0', '', '', '2026-01-04T00:00:00Z')",
             "DELETE FROM VL_PartInventory WHERE InventoryID = 'R-100005'",
         }) {
        SCOPED_TRACE(written);
        ASSERT_NO_FATAL_FAILURE(write(written));
        const QString now = answerOf(server.send(search("rack%205")));
        EXPECT_EQ(now.toStdString(), plain("rack 5", 1).toStdString());
        EXPECT_NE(now.toStdString(), whole.toStdString());
    }

    // Six different searches at once: two made, the others waiting; no reader opened for them.
    std::unique_ptr<IDatabaseConnection> watcher;
    const QString sessions = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                            "AND backend_type = 'client backend'");
    const auto readers = [&]() { return watcher ? watcher->Exec(sessions).Value(0, 0).toInt() : 0; };
    if (GetParam() == testsupport::DbBackend::Postgres) {
        QString error;
        watcher = db().NewReaderConnection();
        ASSERT_TRUE(watcher);
        ASSERT_TRUE(watcher->Open(error)) << error.toStdString();
    }
    const int before = readers();
    SlicedMakings &makings = server.api().slicedMakings();
    std::vector<std::unique_ptr<testsupport::HttpsClient>> askers;
    const char *words[] = {"ra%2021", "ra%2022", "ck%2023", "a%2024", "b%2025", "lf%206"};
    for (const char *each : words) {
        askers.push_back(server.httpsClient());
        ASSERT_TRUE(askers.back()->sendHead(search(each)));
    }
    int most = before;
    int waited = 0;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            most = qMax(most, readers());
            EXPECT_LE(makings.making(), CReadSnapshots::KeptReaders);
            waited = qMax(waited, makings.waiting());
            return waited >= 2;
        },
        30000));
    QStringList answers;
    for (const auto &asker : askers) {
        answers.append(answerOf(asker->readReply()));
        most = qMax(most, readers());
    }
    failing->hook = nullptr;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const QString plainWords = QUrl::fromPercentEncoding(words[i]);
        EXPECT_EQ(answers.at(i).toStdString(), plain(plainWords.toLatin1().constData(), 0).toStdString()) << words[i];
    }
    EXPECT_EQ(most, before);
    EXPECT_EQ(makings.making(), 0);
    EXPECT_EQ(makings.waiting(), 0);
}
