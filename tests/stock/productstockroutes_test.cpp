/*
 * Drives the product stock routes over HTTP and checks status, message and JSON, then often the
 * stored rows too. A lot is added, changed and deleted through its routes while a history of
 * movements builds up beside it; other tests read the stock page, the history and the variant
 * routes. The fixture starts with two products that have a variant each. Failures are made through
 * the shared faulty connection, which has to be healed before a later request can be expected to
 * succeed.
 */
#include "stockfixture.h"

#include "server/db/validators.h"
#include "server/stock/productstockroutes.h"
#include "support/logcapture.h"
#include "support/testcerts.h"

#include <QProcess>
#include <QStandardPaths>

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

using namespace stocktest;

namespace {

// Shared by the cases in which the quantity is absent, fractional or no number at all; a whole
// number outside the range has a message of its own.
const QString Quantity = QStringLiteral("The quantity must be a whole number: products are counted.");

// Starts each test with products P1 and P2, where V1 belongs to P1 and V2 to P2, so V2 serves as
// the variant of another product.
class ProductStockApi : public StockRoutesTest
{
protected:
    void SetUp() override
    {
        StockRoutesTest::SetUp();
        // The base may have skipped or failed, and the products can be stored only when it has set
        // everything up.
        if (IsSkipped() || HasFatalFailure())
            return;
        twoProductsWithVariants();
    }

    // Expects status 200 itself, so it suits only requests that should succeed; refusals go
    // through send. The ID is joined to the query as it stands, without escaping.
    QJsonObject page(const QByteArray &product = "P1")
    {
        const auto reply = send("GET", "/api/product-inventory?product=" + product);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json();
    }
    // Takes the whole query, not just a product, so that a caller can add further parameters.
    QJsonArray movements(const QByteArray &query = "product=P1")
    {
        const auto reply = send("GET", "/api/product-stock-movements?" + query);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json().value("movements").toArray();
    }
};

} // namespace

STOCK_ON_EVERY_BACKEND(ProductStockApi);

TEST(ProductStockBody, WholeNumbersAsBodiesSendThem)
{
    // JSON has one number type, so 3 and 3.0 are equal and both count as whole. Text is trimmed
    // and then held to the same rule. The limits are those of a 32-bit int: 2147483647 passes,
    // while one more, or one less than -2147483648, is refused.
    const struct
    {
        QJsonValue value;
        bool ok;
        int number;
    } cases[] = {
        {QJsonValue(3), true, 3},
        {QJsonValue(3.0), true, 3},
        {QJsonValue("3"), true, 3},
        {QJsonValue(" 3 "), true, 3},
        {QJsonValue(-2), true, -2},
        {QJsonValue(2147483647.0), true, 2147483647},
        {QJsonValue(3.5), false, 0},
        {QJsonValue("3.5"), false, 0},
        {QJsonValue("three"), false, 0},
        {QJsonValue(true), false, 0},
        {QJsonValue(QJsonValue::Null), false, 0},
        {QJsonValue(QJsonValue::Undefined), false, 0},
        {QJsonValue(2147483648.0), false, 0},
        {QJsonValue(-2147483649.0), false, 0},
        {QJsonValue(std::numeric_limits<double>::infinity()), false, 0},
    };
    for (const auto &c : cases) {
        int number = 0;
        // The value is wrapped in an array because a QJsonDocument can hold only an array or an
        // object.
        EXPECT_EQ(ReadWholeNumber(c.value, number), c.ok) << QJsonDocument(QJsonArray{c.value}).toJson().constData();
        if (c.ok) {
            EXPECT_EQ(number, c.number);
        }
    }

    // Begins with a wrong value, so that an absent movement is seen to clear it. Empty text then
    // stands for no kind named.
    QString kind = "stale", error;
    // The request uses the verb and the history stores the past form. Spaces and case do not
    // matter, so " Use " becomes "used".
    EXPECT_TRUE(readMovementKind(QJsonValue(" Use "), kind, error));
    EXPECT_EQ(kind, "used");
    EXPECT_TRUE(readMovementKind(QJsonValue("ADJUST"), kind, error));
    EXPECT_EQ(kind, "adjusted");
    EXPECT_TRUE(readMovementKind(QJsonValue(QJsonValue::Undefined), kind, error));
    EXPECT_EQ(kind, "");
    EXPECT_FALSE(readMovementKind(QJsonValue("take"), kind, error));
    EXPECT_EQ(error, R"(a movement is "use", "receive" or "adjust")");
}

TEST_P(ProductStockApi, LotsAreAddedChangedAndDeletedWithTheirHistory)
{
    // Added: the quantity may come as text; the kind is "received".
    auto added = send("POST", "/api/product-inventory",
                      QJsonObject{{"productId", " P1 "},
                                  {"quantity", "12"},
                                  {"location1", " Hall "},
                                  {"unitCost", "2.50"},
                                  {"variantId", "V1"},
                                  {"movementNote", "from the line"}});
    // ASSERT, because every path below is built from the ID in this answer.
    ASSERT_EQ(added.status, 201) << added.body.constData();
    const QString id = added.json().value("id").toString();
    EXPECT_EQ(added.json().value("quantity").toInt(), 12);
    EXPECT_EQ(added.json().value("location").toString(), "Hall");
    EXPECT_TRUE(added.json().value("dateAdded").toString().endsWith('Z'));
    // Date and time with three decimals and the Z come to 24 characters, as in
    // 2025-03-01T09:30:15.250Z.
    EXPECT_EQ(added.json().value("dateAdded").toString().size(), 24) << "with milliseconds";

    // One lot of 12 exists while these run. Each case is wrong in one way, except those for lot
    // NOPE, which are wrong twice to show which check comes first.
    const struct
    {
        const char *name;
        QByteArray method;
        QByteArray path;
        QJsonObject body;
        int status;
        QString message;
    } refused[] = {
        {"no quantity", "POST", "/api/product-inventory", {{"productId", "P1"}}, 400, Quantity},
        // Marked needed in docs/routes.md: the add looks the product up.
        {"no product", "POST", "/api/product-inventory", {{"quantity", 1}}, 404, "There is no product ."},
        {"fractional quantity",
         "POST",
         "/api/product-inventory",
         {{"productId", "P1"}, {"quantity", 2.5}},
         400,
         Quantity},
        {"no such product",
         "POST",
         "/api/product-inventory",
         {{"productId", "P9"}, {"quantity", 1}},
         404,
         "There is no product P9."},
        {"another product's variant",
         "POST",
         "/api/product-inventory",
         {{"productId", "P1"}, {"quantity", 1}, {"variantId", "V2"}},
         400,
         "That variant is not one of this product's. Choose one of its variants, or none."},
        {"too many",
         "POST",
         "/api/product-inventory",
         {{"productId", "P1"}, {"quantity", 1000000}},
         400,
         "The quantity must be a whole number from 0 to 999999: products are counted."},
        {"unknown movement",
         "PUT",
         "/api/product-inventory/" + id.toLatin1(),
         {{"quantity", 1}, {"movement", "take"}},
         400,
         R"(a movement is "use", "receive" or "adjust")"},
        {"quantity a word", "PUT", "/api/product-inventory/" + id.toLatin1(), {{"quantity", "many"}}, 400, Quantity},
        {"change of no lot",
         "PUT",
         "/api/product-inventory/nowhere",
         {{"quantity", 1}},
         404,
         "There is no such lot of a product."},
        // The lot is looked for before the body is read.
        {"word quantity for no lot",
         "PUT",
         "/api/product-inventory/NOPE",
         {{"quantity", "x"}},
         404,
         "There is no such lot of a product."},
        {"unknown movement for no lot",
         "PUT",
         "/api/product-inventory/NOPE",
         {{"movement", "take"}},
         404,
         "There is no such lot of a product."},
        {"variant change to another product's",
         "PUT",
         "/api/product-inventory/" + id.toLatin1(),
         {{"variantId", "V2"}},
         400,
         "That variant is not one of this product's. Choose one of its variants, or none."},
    };
    // The count after the loop would show a lot added by a refused POST, and the quantity of 12 a
    // change made by a refused PUT.
    for (const auto &c : refused) {
        const auto reply = send(c.method, c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.name;
    }
    EXPECT_EQ(count("VL_ProductInventory"), 1) << "a refused request changes nothing";
    EXPECT_EQ(stored(id).Quantity, 12);

    // A change that names none of the fields changes none of them.
    auto changed = send("PUT", "/api/product-inventory/" + id.toLatin1(), QJsonObject{});
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(changed.json().value("unitCost").toString(), "2.50");
    EXPECT_EQ(changed.json().value("variant").toString(), "Colour=Red, Size=M");

    // Going from 12 to 9 as a use is what the history below shows as -3. Notes keep their outer
    // spaces, whereas the location was trimmed when the lot was added.
    changed = send("PUT", "/api/product-inventory/" + id.toLatin1(),
                   QJsonObject{{"quantity", 9}, {"movement", " Use "}, {"notes", " kept as sent "}});
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(changed.json().value("quantity").toInt(), 9);
    EXPECT_EQ(changed.json().value("notes").toString(), " kept as sent ");
    EXPECT_EQ(changed.json().value("location1").toString(), "Hall");

    // Reserved pieces are the floor, and hold the lot.
    QString error;
    // The key must name V1, since the lot belongs to that variant and the bare product key would
    // not find it.
    ASSERT_TRUE(CDBAccess_ProductInventory::Reserve(*db, MakeProductVariantKey("P1", "V1"), 4, "customerOrders", "O1",
                                                    "", "", "2025-01-01T00:00:00.000Z", error));
    // 3 is below the 4 reserved. The message counts what is free from the stored quantity, 9 - 4 =
    // 5, not from the one asked for.
    auto floor = send("PUT", "/api/product-inventory/" + id.toLatin1(), QJsonObject{{"quantity", 3}});
    EXPECT_EQ(floor.status, 400);
    EXPECT_EQ(floor.errorMessage(), "4 of this lot are reserved, so it cannot go below that; 5 are free.");
    // Refused with 409, not 400: the request itself is well formed, and it is the state of the lot
    // that stands in the way.
    auto held = send("DELETE", "/api/product-inventory/" + id.toLatin1());
    EXPECT_EQ(held.status, 409);
    EXPECT_EQ(held.errorMessage(), "4 of this lot are reserved: it cannot be deleted until they are released.");
    // Without the release the delete below would be refused in the same way.
    ASSERT_TRUE(CDBAccess_ProductInventory::ReleaseReservationsOfOwner(*db, "customerOrders", "O1", error));

    auto deleted = send("DELETE", "/api/product-inventory/" + id.toLatin1());
    ASSERT_EQ(deleted.status, 200) << deleted.body.constData();
    EXPECT_EQ(deleted.json(), (QJsonObject{{"deleted", id}}));
    // A repeated delete is answered as an unknown lot, not as a second success.
    auto again = send("DELETE", "/api/product-inventory/" + id.toLatin1());
    EXPECT_EQ(again.status, 404);
    EXPECT_EQ(again.errorMessage(), "There is no such lot of a product.");

    const QJsonArray history = movements();
    // Exactly three rows: the refused requests, the empty change and the reservation left none.
    // The rows also outlive the lot they tell of.
    ASSERT_EQ(history.size(), 3);
    // Newest first. The changes add up to nothing, 12 - 3 - 9 = 0, since deleting records the
    // pieces still in the lot as removed.
    const struct
    {
        const char *kind;
        const char *change;
        const char *note;
    } expected[] = {{"removed", "-9", ""}, {"used", "-3", ""}, {"received", "+12", "from the line"}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject row = history.at(i).toObject();
        EXPECT_EQ(row.value("kind").toString(), expected[i].kind) << i;
        EXPECT_EQ(row.value("change").toString(), expected[i].change) << i;
        EXPECT_EQ(row.value("note").toString(), expected[i].note) << i;
        EXPECT_EQ(row.value("userName").toString(), "owner") << i;
        EXPECT_EQ(row.value("location").toString(), "Hall") << i;
    }

    // An empty lot is stored with a history row whose change has no sign.
    const auto empty = send("POST", "/api/product-inventory", QJsonObject{{"productId", "P2"}, {"quantity", 0}});
    ASSERT_EQ(empty.status, 201) << empty.body.constData();
    const QJsonArray emptyHistory = movements("product=P2");
    ASSERT_EQ(emptyHistory.size(), 1);
    EXPECT_EQ(emptyHistory[0].toObject().value("change").toString(), "0");
    EXPECT_EQ(emptyHistory[0].toObject().value("quantityAfter").toInt(), 0);
}

TEST_P(ProductStockApi, AChangeOfALotReadsOnlyTheKeysItHolds)
{
    const auto added = send("POST", "/api/product-inventory",
                            QJsonObject{{"productId", "P1"}, {"quantity", 5}, {"location1", "Hall"}, {"notes", " n "}});
    ASSERT_EQ(added.status, 201) << added.body.constData();
    const QByteArray path = "/api/product-inventory/" + added.json().value("id").toString().toLatin1();
    // A key that is present counts as sent even when its value is null, so null is refused here,
    // whereas a missing quantity would leave the stored one alone.
    const struct
    {
        const char *name;
        QJsonObject body;
        QString message;
    } refused[] = {
        {"a null quantity", {{"quantity", QJsonValue::Null}}, Quantity},
        {"a quantity as true", {{"quantity", true}}, Quantity},
        {"a quantity as a list", {{"quantity", QJsonArray{1}}}, Quantity},
        {"the quantity is read before the movement", {{"quantity", "x"}, {"movement", "take"}}, Quantity},
        {"a movement of its own", {{"movement", "moved"}}, R"(a movement is "use", "receive" or "adjust")"},
    };
    for (const auto &c : refused) {
        const auto reply = send("PUT", path, c.body);
        EXPECT_EQ(reply.status, 400) << c.name << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.name;
    }

    // The product is never read from a change, and the keys left out keep their values.
    const auto changed = send("PUT", path, QJsonObject{{"productId", "P2"}, {"location2", " Room "}});
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(changed.json().value("productId").toString(), "P1");
    EXPECT_EQ(changed.json().value("location").toString(), "Hall / Room");
    EXPECT_EQ(changed.json().value("notes").toString(), " n ");
    EXPECT_EQ(changed.json().value("quantity").toInt(), 5);
}

TEST_P(ProductStockApi, StockPageTotalsValueAndVariants)
{
    // A missing parameter and an empty one are treated alike, and both routes give the same
    // message.
    const struct
    {
        const char *query;
        int status;
    } missing[] = {{"/api/product-inventory", 400},
                   {"/api/product-inventory?product=", 400},
                   {"/api/product-stock-movements", 400},
                   {"/api/product-stock-movements?product=", 400}};
    for (const auto &c : missing) {
        const auto reply = send("GET", c.query);
        EXPECT_EQ(reply.status, c.status) << c.query;
        EXPECT_EQ(reply.errorMessage(), "say which product: ?product=<id>") << c.query;
    }

    // The page does not check that the product exists: an unknown one is answered with 200 and
    // empty lists. Its value counts as complete because there is no lot that lacks a cost.
    const QJsonObject nothing = page("P9");
    EXPECT_EQ(nothing.value("lots").toArray().size(), 0);
    EXPECT_EQ(nothing.value("variants").toArray().size(), 0);
    EXPECT_EQ(nothing.value("variantNames").toArray().size(), 0);
    EXPECT_EQ(nothing.value("totalQuantity").toInt(), 0);
    EXPECT_EQ(nothing.value("totalValue").toString(), "0.00");
    EXPECT_TRUE(nothing.value("valueComplete").toBool());
    EXPECT_EQ(nothing.value("canMake").toInt(), 0);
    EXPECT_EQ(nothing.value("availableToSell").toInt(), 0);

    lot("P1", 2, "1.50", "V1");
    // The cost has a third decimal on purpose. 3 x 33.3 = 99.9 cents has to be kept until the
    // total is rounded; rounding each piece to 33 first would give 99.
    const auto made = lot("P1", 3, "0.333");
    // Tells that this lot's 3 pieces were made and that 1 has been taken apart again. The row
    // carries the lot's own ID, which is how the two are linked.
    run("INSERT INTO VL_ProductMakes (ID, ProductID, Pieces, TakenApart, DateAdded) VALUES (?, 'P1', 3, 1, '')",
        {made.ID});
    QString error;
    // The bare key picks the lot without variant, which leaves 2 of its 3 pieces free, and 4 of
    // the 5 in all.
    ASSERT_TRUE(CDBAccess_ProductInventory::Reserve(*db, "P1", 1, "customerOrders", "O1", "", "", "x", error));

    QJsonObject json = page();
    EXPECT_EQ(json.value("productId").toString(), "P1");
    EXPECT_EQ(json.value("totalQuantity").toInt(), 5);
    EXPECT_EQ(json.value("totalFree").toInt(), 4);
    EXPECT_EQ(json.value("totalValue").toString(), "4.00") << "300 cents and 99.9 rounded up";
    EXPECT_TRUE(json.value("valueComplete").toBool());
    EXPECT_EQ(json.value("availableToSell").toInt(), 4);
    EXPECT_EQ(json.value("available").toString(),
              "Available to sell: 4 - what is free on the shelf; no more can be made of the parts in stock.");
    const QJsonArray lots = json.value("lots").toArray();
    ASSERT_EQ(lots.size(), 2);
    EXPECT_EQ(lots[0].toObject().value("variantValues").toObject(), (QJsonObject{{"Colour", "Red"}, {"Size", "M"}}));
    // This lot has free pieces, but no row says that they were made, so none can be taken apart.
    EXPECT_EQ(lots[0].toObject().value("canTakeApart").toInt(), 0);
    EXPECT_EQ(lots[1].toObject().value("variantValues").toObject(), QJsonObject());
    EXPECT_EQ(lots[1].toObject().value("canTakeApart").toInt(), 2) << "2 not taken apart, 2 free";
    const QJsonArray variants = json.value("variants").toArray();
    ASSERT_EQ(variants.size(), 1);
    EXPECT_EQ(variants[0].toObject().value("id").toString(), "V1");
    EXPECT_EQ(variants[0].toObject().value("values").toObject().value("Size").toString(), "M");
    EXPECT_EQ(json.value("variantNames").toArray(), (QJsonArray{"Colour", "Size"}));

    // This single piece without a cost is enough to make the whole value incomplete.
    lot("P1", 1);
    json = page();
    EXPECT_FALSE(json.value("valueComplete").toBool()) << "a lot with pieces and no cost";

    // Each lot shows its own variant's values, read for the variants the lots name; the names
    // come from all the product's variants, a lot or not; another product's variant plays no part.
    variant("V3", "P1", "Size=L, Finish=Matt");
    variant("V4", "P1", "Grip=Soft");
    lot("P1", 1, "1.00", "V3");
    lot("P1", 1, "1.00", "V1");
    lot("P2", 1, "1.00", "V2");
    // From here P1 has five lots with 2 + 3 + 1 + 1 + 1 = 8 pieces; the lot of P2 must not be in
    // that sum.
    json = page();
    QJsonArray values;
    // Gathers the values in the order of the lots, so one comparison checks both the content and
    // the order.
    for (const QJsonValue &each : json.value("lots").toArray())
        values.append(each.toObject().value("variantValues"));
    EXPECT_EQ(values, (QJsonArray{QJsonObject{{"Colour", "Red"}, {"Size", "M"}}, QJsonObject(), QJsonObject(),
                                  QJsonObject{{"Size", "L"}, {"Finish", "Matt"}},
                                  QJsonObject{{"Colour", "Red"}, {"Size", "M"}}}));
    EXPECT_EQ(json.value("variants").toArray().size(), 3);
    // Grip comes from V4, which has no lot. It stands before Finish although V3 was stored first,
    // so the names do not follow the order in which the variants were made.
    EXPECT_EQ(json.value("variantNames").toArray(), (QJsonArray{"Colour", "Size", "Grip", "Finish"}));
    EXPECT_EQ(json.value("totalQuantity").toInt(), 8);
}

TEST_P(ProductStockApi, HistoryPagesWithTheLimitAsked)
{
    const auto first = lot("P1", 1);
    // Stores 1049 rows in one statement, which with the row from the lot's arrival makes 1050,
    // more than the largest page of 1000. Starting the IDs at 1000001 keeps them all equally long,
    // so they sort as text in the order of their numbers.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1049) "
        "INSERT INTO VL_ProductStockMovements (ID, ProductID, InventoryID, Kind, QuantityChange, QuantityBefore, "
        "QuantityAfter, UnitCost, Location, UserName, Note, DateAdded) SELECT 'm' || CAST(1000000 + i AS TEXT), 'P1', "
        "?, 'adjusted', '0', 1, 1, '', '', '', '', '2025-06-01T00:00:00.000Z' FROM n",
        {first.ID});
    // No limit means 100. A limit is held between 1 and 1000, so 0 becomes 1 and 5000 becomes
    // 1000; a word gives 1 as well, not the 100 used when nothing is asked.
    const struct
    {
        QByteArray query;
        int rows;
    } cases[] = {{"product=P1", 100},       {"product=P1&limit=0", 1},       {"product=P1&limit=many", 1},
                 {"product=P1&limit=7", 7}, {"product=P1&limit=5000", 1000}, {"product=P2", 0}};
    for (const auto &c : cases) {
        const auto reply = send("GET", "/api/product-stock-movements?" + c.query);
        ASSERT_EQ(reply.status, 200) << c.query.constData();
        EXPECT_EQ(reply.json().value("movements").toArray().size(), c.rows) << c.query.constData();
        // The total counts all the rows of the product, whatever the limit, so a caller can tell
        // that there are more.
        EXPECT_EQ(reply.json().value("total").toInt(), c.query.contains("P1") ? 1050 : 0);
        EXPECT_FALSE(reply.json().contains("limit"));
    }
}

TEST_P(ProductStockApi, VariantRoutesMakeAndChangeSeveral)
{
    // Each attribute lists its values, and every combination becomes a variant: 2 colours x 2
    // sizes = 4, with the first attribute changing slowest.
    auto made = send("POST", "/api/products/P2/variants", QJsonObject{{"text", "Colour: Red, Blue; Size: S, M"}});
    ASSERT_EQ(made.status, 201) << made.body.constData();
    EXPECT_EQ(made.json().value("added").toArray(),
              (QJsonArray{"Colour=Red, Size=S", "Colour=Red, Size=M", "Colour=Blue, Size=S", "Colour=Blue, Size=M"}));
    EXPECT_EQ(made.json().value("existed").toInt(), 0);
    EXPECT_EQ(made.json().value("message").toString(), "4 variants were added.");
    // V2 is left out because the fixture stored it, and its date says nothing about the route.
    const QString date = value("SELECT DateAdded FROM VL_ProductVariants WHERE ProductID = 'P2' AND ID <> 'V2'");
    // Variants are dated without milliseconds, 20 characters against the 24 of a lot.
    EXPECT_EQ(date.size(), 20) << "whole seconds: " << date.toStdString();

    // Sending the same text again is no error: the status is still 201, and the message says that
    // nothing new was needed.
    made = send("POST", "/api/products/P2/variants", QJsonObject{{"text", "Colour: Red, Blue; Size: S, M"}});
    ASSERT_EQ(made.status, 201);
    EXPECT_EQ(made.json().value("message").toString(), "All 4 of those variants are there already.");

    // Size S is what singles this variant out, as V1 of the other product is Colour=Red, Size=M.
    const QString red = value("SELECT ID FROM VL_ProductVariants WHERE Attributes = 'Colour=Red, Size=S'");
    const struct
    {
        const char *name;
        QByteArray path;
        QJsonObject body;
        int status;
        QString message;
    } cases[] = {
        {"no product", "/api/products/P9/variants", {{"text", "Colour: Red"}}, 404, "There is no product P9."},
        {"no attributes",
         "/api/products/P2/variants",
         {{"text", "Colour"}},
         409,
         "\"Colour\" is no attribute with its values: write a name and what it can be, like Colour: Red, Blue, "
         "Green."},
        {"a number set",
         "/api/products/P2/variants/set-several",
         {{"ids", QJsonArray{red}}, {"set", QJsonObject{{"stockLevel", "3"}, {"retailPrice", 5}}}},
         400,
         "What is set must be text: \"retailPrice\"."},
        {"another product's variant",
         "/api/products/P2/variants/set-several",
         {{"ids", QJsonArray{red, "V1"}}, {"set", QJsonObject{{"retailPrice", "9.00"}}}},
         409,
         "Colour=Red, Size=M is no variant of this product. Nothing was changed."},
        {"ids that are no text",
         "/api/products/P2/variants/set-several",
         {{"ids", QJsonArray{1, true}}, {"set", QJsonObject{{"retailPrice", "9.00"}}}},
         409,
         "Choose the variants to change."},
        {"set several",
         "/api/products/P2/variants/set-several",
         {{"ids", QJsonArray{red, "V2", red}}, {"set", QJsonObject{{"retailPrice", " 12.50 "}}}},
         200,
         ""},
    };
    for (const auto &c : cases) {
        const auto reply = send("POST", c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.constData();
        // The last case succeeds, so its error message is expected to be empty.
        EXPECT_EQ(reply.errorMessage(), c.message) << c.name;
    }
    // The list named one variant twice, yet two rows carry the price. It is stored trimmed, as the
    // exact match on 12.50 shows.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_ProductVariants WHERE RetailPrice = '12.50'"), "2");
    // Empty text clears the field instead of storing nothing new, and the message says so, with
    // the singular for one variant.
    const auto changed = send("POST", "/api/products/P2/variants/set-several",
                              QJsonObject{{"ids", QJsonArray{red}}, {"set", QJsonObject{{"stockLevel", ""}}}});
    EXPECT_EQ(changed.json(),
              (QJsonObject{{"changed", 1}, {"message", "The stock level of 1 variant was taken away."}}));

    testsupport::LogCapture log;
    // Fails every statement that names the variants table. The product is looked up elsewhere, so
    // the request gets past the 404 and fails in the work itself.
    faulty->failOn(QStringLiteral("VL_ProductVariants"));
    const auto failed = send("POST", "/api/products/P1/variants", QJsonObject{{"text", "Colour: Green"}});
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), "That could not be done; nothing was changed.");
    // The database's own error goes to the log with the product, while the caller gets only the
    // general sentence.
    EXPECT_TRUE(log.contains("making variants of product P1 failed: " + testsupport::FailingConnection::injectedError()))
        << log.lines().join('\n').toStdString();
}

TEST_P(ProductStockApi, ReadFailuresAreLoggedAndAnswered)
{
    // Stored before any fault is set, so the page has a lot to show.
    lot("P1", 2);
    testsupport::LogCapture log;
    faulty->failOn(QStringLiteral("VL_ProductMakes"));
    // What was made is an extra on the page, so losing it must not cost the caller the lots;
    // page() also checks that the status is still 200.
    EXPECT_EQ(page().value("lots").toArray().size(), 1) << "the page goes on without what was made";
    EXPECT_TRUE(log.contains("reading what was made of product P1 failed"));
    // Ends the fault, so that each case below meets only the one it names.
    faulty->heal();

    // Without the lots or the history there is nothing to answer with, so these failures give 500,
    // unlike the one above.
    const struct
    {
        const char *failing;
        QByteArray path;
        QString message;
        QString logged;
    } cases[] = {
        {"FROM VL_ProductInventory", "/api/product-inventory?product=P1", "The stock could not be read.",
         "reading the stock of product P1 failed: "},
        {"VL_ProductStockMovements", "/api/product-stock-movements?product=P1", "The history could not be read.",
         "reading the stock history of product P1 failed: "},
    };
    for (const auto &c : cases) {
        faulty->failOn(QString::fromLatin1(c.failing));
        const auto reply = send("GET", c.path);
        EXPECT_EQ(reply.status, 500) << c.path.constData();
        EXPECT_EQ(reply.errorMessage(), c.message);
        EXPECT_TRUE(log.contains(c.logged + testsupport::FailingConnection::injectedError())) << c.path.constData();
        faulty->heal();
    }

    // The lot itself is stored without trouble and only its history row fails, which shows that
    // both belong to one transaction.
    faulty->failOn(QStringLiteral("INSERT INTO VL_ProductStockMovements"));
    const auto failed = send("POST", "/api/product-inventory", QJsonObject{{"productId", "P1"}, {"quantity", 5}});
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), "That could not be done; nothing was changed.");
    EXPECT_TRUE(log.contains("adding stock of product P1 failed: "));
    EXPECT_EQ(count("VL_ProductInventory"), 1) << "the lot went back with its history row";
}

// curl, trusting the test root, adds a lot and reads the stock page while the server in this
// process answers it.
TEST_P(ProductStockApi, CurlAddsALotAndReadsTheStockPage)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(server->httpsPort());
    // Returns the body followed by a line with the status, which -w adds. Without --fail, curl
    // exits with 0 on an HTTP error as well, so the callers have to check that last line.
    const auto runCurl = [&](const QStringList &arguments) {
        QProcess process;
        process.start(curl, QStringList{"-sS", "--max-time", "20", "--cacert", testsupport::testCerts().rootCa, "-H",
                                        "Authorization: Bearer " + QString::fromLatin1(token), "-w", "\n%{http_code}"}
                                + arguments);
        // QProcess::waitForFinished would block this thread without running its event loop, and
        // the server that has to answer lives in this process. The 25 seconds are longer than
        // curl's own limit of 20, so curl gives up first and reports why.
        EXPECT_TRUE(testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 25000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return process.readAllStandardOutput();
    };
    // With --data curl sends a POST without being told the method, and the content type has to be
    // set because its default is that of a form.
    const QByteArray added =
        runCurl({"-H", "Content-Type: application/json", "--data",
                 R"({"productId":"P1","quantity":4,"unitCost":"0.25"})", base + "/api/product-inventory"});
    EXPECT_TRUE(added.endsWith("\n201")) << added.constData();
    const QByteArray page = runCurl({base + "/api/product-inventory?product=P1"});
    ASSERT_TRUE(page.endsWith("\n200")) << page.constData();
    // Cuts off the status line before parsing. The last newline is the one -w wrote, so newlines
    // inside the JSON do no harm.
    const QJsonObject json = QJsonDocument::fromJson(page.left(page.lastIndexOf('\n'))).object();
    EXPECT_EQ(json.value("totalQuantity").toInt(), 4);
    // 4 pieces at 0.25 each; the text always carries two decimals here, so it is 1.00 and not 1.
    EXPECT_EQ(json.value("totalValue").toString(), "1.00");
}
