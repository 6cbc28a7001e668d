// The money reports: their summary sentences and margin rows as pure functions, and the three
// report routes over HTTPS on each database.
#include "ordertestrows.h"

#include "server/sales/currency.h"
#include "server/sales/moneyreports.h"
#include "server/sales/reorderlist.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace testsupport;

namespace {

// SetUp makes this the server's own token, and the tests send it wherever the caller's rights are
// not the subject.
const QByteArray MoneyAdminKey = "money-reports-admin-key";

// Sets only the shortfall, the field these summary cases vary; the rest of the row keeps its
// defaults.
ReorderListRow reorderRow(const char *below)
{
    ReorderListRow row;
    row.below = QString::fromLatin1(below);
    return row;
}

// A shortfall of "0" means there is enough, and anything above it counts as below the level. The
// 0.5 cases matter because reading the text as a whole number would make them 0. A single part has
// sentences of its own, while 1 of 3 takes "is" and 2 of 3 takes "are".
TEST(ReorderListSummary, SaysHowManyHaveALevelAndAreBelowIt)
{
    struct Case
    {
        QList<const char *> below;
        QString summary;
    } cases[] = {
        {{}, QStringLiteral("No part has a reorder level.")},
        {{"0"}, QStringLiteral("1 part has a reorder level; there is enough of it.")},
        {{"2"}, QStringLiteral("1 part has a reorder level; it is below it.")},
        {{"0", "0", "0"}, QStringLiteral("3 parts have a reorder level; there is enough of all of them.")},
        {{"0", "0.5", "0"}, QStringLiteral("3 parts have a reorder level; 1 is below it.")},
        {{"1", "0.5", "0"}, QStringLiteral("3 parts have a reorder level; 2 are below it.")},
    };
    for (const Case &c : cases) {
        QList<ReorderListRow> rows;
        for (const char *below : c.below)
            rows.append(reorderRow(below));
        EXPECT_EQ(ReorderListSummary(rows), c.summary);
    }
}

// The sentence is put together from up to three parts, each left out when its list is empty, so an
// empty outcome gives an empty text. Orders and parts are counted apart: one order for Wire and
// Tape is "1 purchase order" for "2 parts", and with the Nail order it becomes 2 orders for 3
// parts.
TEST(ReorderDraftSummary, SaysWhatWasMadeAndWhatWasLeftOut)
{
    // The fields are the order's ID and name, the supplier's ID and name, and the parts on it. The
    // summary shows the name, the ID in brackets and the number of parts.
    const ReorderDraftOrder one{"RO-1", "Reorder A", "S-1", "A", {"Nail"}};
    const ReorderDraftOrder two{"RO-2", "Reorder B", "S-2", "B", {"Wire", "Tape"}};
    struct Case
    {
        // Its three lists are, in order, the orders made, the parts without a supplier and the
        // parts already on an open purchase order.
        ReorderDraftOutcome outcome;
        QString summary;
    } cases[] = {
        {{}, QString()},
        {{{one}, {}, {}},
         QStringLiteral(
             "1 purchase order was made for 1 part: Reorder A (RO-1). It is open: look it over and place it.")},
        {{{two}, {}, {}},
         QStringLiteral(
             "1 purchase order was made for 2 parts: Reorder B (RO-2). It is open: look it over and place it.")},
        {{{one, two}, {"Drill"}, {}},
         QStringLiteral("2 purchase orders were made for 3 parts: Reorder A (RO-1), Reorder B (RO-2). They are open: "
                        "look them over and place them. No supplier is said for: Drill.")},
        {{{}, {"Drill", "Jig"}, {"Anchor"}},
         QStringLiteral("No supplier is said for: Drill, Jig. Already on an open purchase order: Anchor.")},
        {{{}, {}, {"Anchor", "Bolt"}}, QStringLiteral("Already on an open purchase order: Anchor, Bolt.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReorderDraftSummary(c.outcome), c.summary);
}

// An empty percent stands for a row without a price or a known cost.
ProductMarginRow marginRow(const char *percent)
{
    ProductMarginRow row;
    row.percent = QString::fromLatin1(percent);
    return row;
}

// Rows with an empty percent count as products but not in the average. For 25.0, 30.1 and an empty
// one the sum 55.1 is divided by 2, and 27.55 rounds to 27.6. Percents of -0.1 and 0.1 must give
// 0.0, without a minus sign.
TEST(ProductMarginsSummary, AveragesThePercentsHalfUp)
{
    struct Case
    {
        QList<const char *> percents;
        QString summary;
    } cases[] = {
        {{}, QStringLiteral("There are no products.")},
        {{""}, QStringLiteral("1 product or variant; none has both a price and a known cost.")},
        {{"", ""}, QStringLiteral("2 products and variants; none has both a price and a known cost.")},
        {{"12.5"},
         QStringLiteral("1 product or variant; 1 has a price and a known cost - on average a margin of 12.5%.")},
        {{"25.0", "30.1", ""},
         QStringLiteral("3 products and variants; 2 have a price and a known cost - on average a margin of 27.6%.")},
        {{"-20.0", "10.0"},
         QStringLiteral("2 products and variants; 2 have a price and a known cost - on average a margin of -5.0%.")},
        {{"-0.1", "0.1"},
         QStringLiteral("2 products and variants; 2 have a price and a known cost - on average a margin of 0.0%.")},
    };
    for (const Case &c : cases) {
        QList<ProductMarginRow> rows;
        for (const char *percent : c.percents)
            rows.append(marginRow(percent));
        EXPECT_EQ(ProductMarginsSummary(rows), c.summary);
    }
}

// The percent is the margin's share of the retail price: 10.00 less 1.25 leaves 8.75, which is
// 87.5%. A cost above the price gives a negative margin and percent. A price of 0 still has a
// margin but no percent, since it would be divided by zero. Text that is no number, an empty text
// and a negative amount all count as no retail price, and that note wins when the cost is unknown
// too.
TEST(FillMarginRow, GivesMarginPercentAndNote)
{
    const QString noCost =
        QStringLiteral("What it costs is not known: none is on the shelf with a cost, and its parts do not say one.");
    struct Case
    {
        const char *retail;
        bool known;
        // In hundredths, so 125 is written as 1.25; it is disregarded when known is false.
        qint64 cost;
        const char *wantCost, *margin, *percent;
        QString note;
    } cases[] = {
        {"10.00", true, 125, "1.25", "8.75", "87.5", QString()},
        {"10.00", true, 1200, "12.00", "-2.00", "-20.0", QString()},
        {"0", true, 300, "3.00", "-3.00", "", QString()},
        {"abc", true, 300, "3.00", "", "", QStringLiteral("It has no retail price.")},
        {"", false, 0, "", "", "", QStringLiteral("It has no retail price.")},
        {"-5.00", true, 100, "1.00", "", "", QStringLiteral("It has no retail price.")},
        {"4.00", false, 0, "", "", "", noCost},
        {"3.00", true, 1, "0.01", "2.99", "99.7", QString()},
    };
    for (const Case &c : cases) {
        ProductMarginRow row;
        row.retailPrice = QString::fromLatin1(c.retail);
        // A basis is handed over in each case, and the row must drop it when the cost is not
        // known.
        FillMarginRow(row, c.known, c.cost, QStringLiteral("basis"));
        // A known cost is filled in even when the missing retail price leaves no margin to work
        // out.
        EXPECT_EQ(row.cost, QString::fromLatin1(c.wantCost)) << c.retail;
        EXPECT_EQ(row.basis, c.known ? QStringLiteral("basis") : QString()) << c.retail;
        EXPECT_EQ(row.margin, QString::fromLatin1(c.margin)) << c.retail;
        EXPECT_EQ(row.percent, QString::fromLatin1(c.percent)) << c.retail;
        EXPECT_EQ(row.note, c.note) << c.retail;
    }
}

// Pieces come from the report's own total and products from the number of rows, so 7 pieces can
// belong to 2 products. The two completeness flags each add a sentence, cost before retail.
TEST(FinishedStockSummary, CountsPiecesAndSaysWhatIsMissing)
{
    FinishedStockReport one;
    one.rows.append(FinishedStockRow());
    one.pieces = 1;
    one.costValue = QStringLiteral("2.50");
    one.retailValue = QStringLiteral("4.00");
    // Each report is a copy of the one before with a few fields changed, so changing an earlier
    // one alters those after it too.
    FinishedStockReport many = one;
    many.rows.append(FinishedStockRow());
    many.pieces = 7;
    many.costComplete = false;
    FinishedStockReport noRetail = many;
    // Set back to true because the copy brought along the false of many.
    noRetail.costComplete = true;
    noRetail.retailComplete = false;
    FinishedStockReport neither = noRetail;
    neither.costComplete = false;
    // XXX has no symbol, which keeps the expected amounts plain.
    const QString plain = QStringLiteral("XXX");
    struct Case
    {
        FinishedStockReport report;
        QString summary;
    } cases[] = {
        {FinishedStockReport(), QStringLiteral("No finished product is in stock.")},
        {one, QStringLiteral("The finished stock - 1 piece of 1 product or variant - cost 2.50 and is 4.00 at retail "
                             "prices.")},
        {many, QStringLiteral("The finished stock - 7 pieces of 2 products and variants - cost 2.50 and is 4.00 at "
                              "retail prices. A lot whose cost is not known counts for nothing.")},
        {noRetail, QStringLiteral("The finished stock - 7 pieces of 2 products and variants - cost 2.50 and is 4.00 at "
                                  "retail prices. What has no retail price counts for nothing at retail prices.")},
        {neither, QStringLiteral("The finished stock - 7 pieces of 2 products and variants - cost 2.50 and is 4.00 at "
                                 "retail prices. A lot whose cost is not known counts for nothing. What has no retail "
                                 "price counts for nothing at retail prices.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FinishedStockSummary(c.report, plain), c.summary);
    // The amounts in the currency's own way.
    EXPECT_EQ(FinishedStockSummary(one, QStringLiteral("EUR")),
              QStringLiteral(
                  "The finished stock - 1 piece of 1 product or variant - cost %1 and is %2 at retail prices.")
                  .arg(FormatMoney(QStringLiteral("2.50"), QStringLiteral("EUR")),
                       FormatMoney(QStringLiteral("4.00"), QStringLiteral("EUR"))));
}

// The report is already net of returns, and the sentence only states how many were taken off. The
// number of pieces picks "was" or "were", and a year with more returns than shipments keeps its
// minus sign. No rows means nothing was shipped.
TEST(ProductSalesSummary, CountsPiecesReturnsAndMissingPrices)
{
    ProductSalesReport none;
    none.year = 2023;
    ProductSalesReport one = none;
    one.rows.append(ProductSalesRow());
    one.pieces = 1;
    // In hundredths: 250 is written as 2.50, and the -400 further down as -4.00.
    one.amount = 250;
    ProductSalesReport oneBack = one;
    oneBack.rows.append(ProductSalesRow());
    oneBack.pieces = 3;
    oneBack.returned = 1;
    ProductSalesReport twoBack = oneBack;
    // One piece back reads "that came back is taken off"; two change both the noun and the verb.
    twoBack.returned = 2;
    twoBack.complete = false;
    ProductSalesReport onlyReturns = none;
    onlyReturns.rows.append(ProductSalesRow());
    onlyReturns.pieces = -2;
    onlyReturns.amount = -400;
    onlyReturns.returned = 2;
    const QString plain = QStringLiteral("XXX");
    struct Case
    {
        ProductSalesReport report;
        QString summary;
    } cases[] = {
        {none, QStringLiteral("Nothing was shipped in 2023.")},
        {one, QStringLiteral("In 2023 1 piece of 1 product or variant was shipped, for 2.50.")},
        {oneBack,
         QStringLiteral("In 2023 3 pieces of 2 products and variants were shipped, for 2.50. 1 piece that came "
                        "back is taken off.")},
        {twoBack, QStringLiteral("In 2023 3 pieces of 2 products and variants were shipped, for 2.50. 2 pieces that "
                                 "came back are taken off. A line that had no price counts for nothing.")},
        {onlyReturns, QStringLiteral("In 2023 -2 pieces of 1 product or variant were shipped, for -4.00. 2 pieces that "
                                     "came back are taken off.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProductSalesSummary(c.report, plain), c.summary);
}

// Both ends of the range are included, with 1899 and 10000 just outside. Blanks around the year
// are trimmed, but a sign, a letter or a decimal point makes it unreadable.
TEST(SalesYear, OnlyAPlainYearFrom1900To9999)
{
    struct Case
    {
        const char *text;
        bool read;
    } cases[] = {{"2024", true}, {"1900", true},  {"9999", true},   {"1899", false},  {"10000", false},
                 {"", false},    {"20x4", false}, {" 2024 ", true}, {"-2024", false}, {"2024.0", false}};
    for (const Case &c : cases) {
        // A value no case expects, so that a refused text can be seen to leave the output alone.
        int year = 7;
        EXPECT_EQ(ReadSalesYear(QString::fromLatin1(c.text), year), c.read) << c.text;
        // QString::toInt passes over blanks at the ends, which lets the expected value for " 2024
        // " be taken from the text itself.
        EXPECT_EQ(year, c.read ? QString::fromLatin1(c.text).toInt() : 7) << c.text;
    }
}

// Products with stock, variants, bills of parts and a year of shipments and returns.
class MoneyReports : public OrderRowsTest
{
protected:
    // The base class prepares the database first. A skip or fatal failure there returns only from
    // its own SetUp, so it is checked before the server starts. The token is set before the start,
    // and the currency becomes XXX so that summaries carry plain amounts.
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server.config().authToken = QString::fromLatin1(MoneyAdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        ASSERT_EQ(server.send("PUT", "/api/currency", MoneyAdminKey, R"({"code": "XXX"})").status, 200);
    }

    // Prices are stored as the text given, which lets tests use blanks around a number or text
    // that is none.
    void priced(const char *id, const char *name, const char *retail, const char *vendor = "")
    {
        row(QStringLiteral("VL_Products"),
            {{"ID", id}, {"Name", name}, {"PartNumber", ""}, {"RetailPrice", retail}, {"VendorPrice", vendor}});
    }
    // The attributes serve as the variant key too, and show up in report names as in "Lamp, blue".
    // An empty retail price makes the margin report fall back on the product's.
    void pricedVariant(const char *id, const char *productId, const char *attributes, const char *retail = "")
    {
        row(QStringLiteral("VL_ProductVariants"), {{"ID", id},
                                                   {"ProductID", productId},
                                                   {"Attributes", attributes},
                                                   {"VariantKey", attributes},
                                                   {"RetailPrice", retail}});
    }
    // An empty cost means it is not known, which is different from 0.
    void lot(const char *id, const char *productId, int quantity, const char *cost, const char *variantId = "",
             int reserved = 0)
    {
        QVariantMap values{{"ID", id},
                           {"ProductID", productId},
                           {"Quantity", quantity},
                           {"Reserved", reserved},
                           {"UnitCost", cost},
                           {"DateAdded", "2024-01-01T00:00:00Z"}};
        // The column is left out of the insert when no variant is given, so the lot belongs to the
        // product itself.
        if (*variantId)
            values.insert(QStringLiteral("VariantID"), variantId);
        row(QStringLiteral("VL_ProductInventory"), values);
    }
    void costedPartLot(const char *id, const char *partId, const char *quantity, const char *cost)
    {
        insertPartLots(*db, {{id, partId, quantity, cost, QStringLiteral("2024-01-01T00:00:00Z")}});
    }
    // Writes a shipment line with no shipment or order behind it. The sales report takes its month
    // from DateAdded and its amount from this line's own price, not from the product's.
    void shipped(const char *id, const char *productId, const char *variant, const char *quantity, const char *price,
                 const char *date)
    {
        row(QStringLiteral("VL_CustomerShipmentLines"), {{"ID", id},
                                                         {"ProductID", productId},
                                                         {"Variant", variant},
                                                         {"Quantity", quantity},
                                                         {"UnitPrice", price},
                                                         {"DateAdded", date}});
    }
    // The quantity is given as a positive number; the report is what subtracts it.
    void returned(const char *id, const char *productId, const char *variant, const char *quantity, const char *price,
                  const char *date)
    {
        row(QStringLiteral("VL_CustomerReturnLines"), {{"ID", id},
                                                       {"ProductID", productId},
                                                       {"Variant", variant},
                                                       {"Quantity", quantity},
                                                       {"UnitPrice", price},
                                                       {"DateAdded", date}});
    }
    // A reply other than 200 is reported with its path and body, and its JSON is returned all the
    // same, because a function with a result cannot use ASSERT.
    QJsonObject get(const char *path)
    {
        const HttpReply reply = server.send("GET", path, MoneyAdminKey);
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.body.constData();
        return reply.json();
    }
    // Builds a whole row, so comparing the arrays also fails on a key too many or too few. The
    // arguments follow the report's columns, with the note empty unless given.
    static QJsonObject margin(const char *productId, const char *variantId, const char *name, const char *retail,
                              const char *vendor, const char *cost, const char *basis, const char *margin,
                              const char *percent, const QString &note = QString())
    {
        return {{"productId", productId}, {"variantId", variantId},
                {"name", name},           {"retailPrice", retail},
                {"vendorPrice", vendor},  {"cost", cost},
                {"basis", basis},         {"margin", margin},
                {"percent", percent},     {"note", note}};
    }
};

TEST_P(MoneyReports, MarginsFromTheShelfAndFromTheParts)
{
    const char *shelf = "the stock on the shelf";
    const char *parts = "its parts, as they cost now";
    // A lamp: 4 at 1.25 and 2 without a cost; its blue variant has lots of its own at 2.00,
    // its red one none.
    priced("PR-L", "Lamp", " 10.00 ", "6.00");
    // Blue has a retail price of its own and red has none, so red is reported with the lamp's
    // 10.00. Both show the lamp's vendor price.
    pricedVariant("V-B", "PR-L", "blue", "12.00");
    pricedVariant("V-R", "PR-L", "red");
    // The lamp's own row averages over its variants' lots too: 4 x 1.25 + 4 x 2.00 = 13.00 over 8
    // pieces is 1.625, rounded to 1.63. The two pieces without a cost count on neither side. Red
    // has no lots and takes the same 1.63, while blue uses its own 2.00.
    lot("PL-1", "PR-L", 4, "1.25");
    lot("PL-2", "PR-L", 2, "");
    lot("PL-3", "PR-L", 4, "2.00", "V-B");
    // A shade made of parts whose lots all have costs: 2 x 0.50 + 0.5 x 3.00 = 2.50.
    priced("PR-S", "Shade", "5.00");
    part(QStringLiteral("P-1"), QStringLiteral("Ring"));
    part(QStringLiteral("P-2"), QStringLiteral("Cloth"));
    productPart(QStringLiteral("PR-S"), QStringLiteral("P-1"), QStringLiteral("2"));
    productPart(QStringLiteral("PR-S"), QStringLiteral("P-2"), QStringLiteral("0.5"));
    costedPartLot("PA-1", "P-1", "10", "0.50");
    costedPartLot("PA-2", "P-2", "4", "3.00");
    // A base with a part that has no costed stock, and a cap with no price and no parts.
    priced("PR-B", "base", "8.00");
    part(QStringLiteral("P-3"), QStringLiteral("Foot"));
    // The ring costs 0.50 but the foot has no lot, and one part without a cost leaves the whole
    // product's cost unknown rather than too low.
    productPart(QStringLiteral("PR-B"), QStringLiteral("P-1"), QStringLiteral("1"));
    productPart(QStringLiteral("PR-B"), QStringLiteral("P-3"), QStringLiteral("1"));
    priced("PR-C", "Cap", "");
    // A lamp set: a shade as a component and a ring of its own, 2.50 + 0.50.
    priced("PR-K", "Kit", "0");
    // The component's cost is worked out from its own parts in turn, so the shade brings in 2.50.
    component(QStringLiteral("PR-K"), QStringLiteral("PR-S"), QStringLiteral("1"));
    productPart(QStringLiteral("PR-K"), QStringLiteral("P-1"), QStringLiteral("1"));

    const QJsonObject json = get("/api/product-margins");
    const QString noCost =
        QStringLiteral("What it costs is not known: none is on the shelf with a cost, and its parts do not say one.");
    // Rows come by product name without regard to case, so "base" stands before "Cap", and
    // variants follow their product. The blanks around the lamp's stored price are gone. The cap
    // lacks both price and cost and carries only the note about the price.
    const QJsonArray expected = {
        margin("PR-B", "", "base", "8.00", "", "", "", "", "", noCost),
        margin("PR-C", "", "Cap", "", "", "", "", "", "", QStringLiteral("It has no retail price.")),
        margin("PR-K", "", "Kit", "0", "", "3.00", parts, "-3.00", ""),
        // 4 x 1.25 + 4 x 2.00 over 8 costed pieces.
        margin("PR-L", "", "Lamp", "10.00", "6.00", "1.63", shelf, "8.37", "83.7"),
        margin("PR-L", "V-B", "Lamp, blue", "12.00", "6.00", "2.00", shelf, "10.00", "83.3"),
        margin("PR-L", "V-R", "Lamp, red", "10.00", "6.00", "1.63", shelf, "8.37", "83.7"),
        margin("PR-S", "", "Shade", "5.00", "", "2.50", parts, "2.50", "50.0"),
    };
    EXPECT_EQ(json.value(QStringLiteral("rows")).toArray(), expected);
    EXPECT_EQ(json.value(QStringLiteral("currency")).toString(), QStringLiteral("XXX"));
    // The kit has a margin but no percent because its price is 0, so four rows count: 83.7 + 83.3
    // + 83.7 + 50.0 = 300.7, and a quarter of that, 75.175, rounds to 75.2.
    EXPECT_EQ(json.value(QStringLiteral("summary")).toString(),
              QStringLiteral("7 products and variants; 4 have a price and a known cost - on average a margin of "
                             "75.2%."));
}

TEST_P(MoneyReports, TheFinishedStockAtCostAndAtRetail)
{
    // Asked before anything is inserted, for the wording of an empty stock.
    EXPECT_EQ(get("/api/product-stock-value").value(QStringLiteral("summary")).toString(),
              QStringLiteral("No finished product is in stock."));
    priced("PR-L", "Lamp", "10.00");
    pricedVariant("V-B", "PR-L", "blue", "12.50");
    priced("PR-N", "", "abc");
    // One of the four is reserved, so of the lamp's 4 + 3 = 7 pieces 6 are free.
    lot("PL-1", "PR-L", 4, "1.25", "", 1);
    lot("PL-2", "PR-L", 3, ""); // no cost: the row is incomplete
    // Unlike in the margin report, a variant's lots count in its own row alone: the lamp's cost
    // value is 4 x 1.25 = 5.00, and blue has 4 x 2.00 = 8.00.
    lot("PL-3", "PR-L", 4, "2.00", "V-B");
    lot("PL-4", "PR-L", 0, "", "V-B"); // none in it: no harm
    lot("PL-5", "PR-N", 2, "");        // no cost at all: 0.00, and no retail price
    lot("PL-6", "PR-X", 1, "1.00");    // a product that is gone
    lot("PL-7", "PR-Z", 2, "1.00");
    lot("PL-8", "PR-Z", -2, "1.00"); // adds up to nothing: no row

    const QJsonObject json = get("/api/product-stock-value");
    // Retail values take in pieces whose cost is unknown: 7 x 10.00 = 70.00 for the lamp and 4 x
    // 12.50 = 50.00 for blue. A product with an empty name, or with no product row at all, goes by
    // its ID. A price that is missing or no number leaves the retail value empty, while an unknown
    // cost gives 0.00 marked incomplete.
    const QJsonArray expected = {
        QJsonObject{{"productId", "PR-L"},
                    {"variantId", ""},
                    {"name", "Lamp"},
                    {"inStock", 7},
                    {"free", 6},
                    {"costValue", "5.00"},
                    {"costComplete", false},
                    {"retailValue", "70.00"}},
        QJsonObject{{"productId", "PR-L"},
                    {"variantId", "V-B"},
                    {"name", "Lamp, blue"},
                    {"inStock", 4},
                    {"free", 4},
                    {"costValue", "8.00"},
                    {"costComplete", true},
                    {"retailValue", "50.00"}},
        QJsonObject{{"productId", "PR-N"},
                    {"variantId", ""},
                    {"name", "PR-N"},
                    {"inStock", 2},
                    {"free", 2},
                    {"costValue", "0.00"},
                    {"costComplete", false},
                    {"retailValue", ""}},
        QJsonObject{{"productId", "PR-X"},
                    {"variantId", ""},
                    {"name", "PR-X"},
                    {"inStock", 1},
                    {"free", 1},
                    {"costValue", "1.00"},
                    {"costComplete", true},
                    {"retailValue", ""}},
    };
    EXPECT_EQ(json.value(QStringLiteral("rows")).toArray(), expected);
    // The pieces are 7 + 4 + 2 + 1, and the cost is 5.00 + 8.00 + 0.00 + 1.00. That both come to
    // 14 is chance.
    EXPECT_EQ(json.value(QStringLiteral("pieces")).toInt(), 14);
    EXPECT_EQ(json.value(QStringLiteral("costValue")).toString(), QStringLiteral("14.00"));
    // The default is true, so a missing key would fail here too.
    EXPECT_FALSE(json.value(QStringLiteral("costComplete")).toBool(true));
    // 70.00 + 50.00; the two rows without a retail price add nothing and make the total
    // incomplete.
    EXPECT_EQ(json.value(QStringLiteral("retailValue")).toString(), QStringLiteral("120.00"));
    EXPECT_FALSE(json.value(QStringLiteral("retailComplete")).toBool(true));
    EXPECT_EQ(json.value(QStringLiteral("summary")).toString(),
              QStringLiteral("The finished stock - 14 pieces of 4 products and variants - cost 14.00 and is 120.00 at "
                             "retail prices. A lot whose cost is not known counts for nothing. What has no retail "
                             "price counts for nothing at retail prices."));
}

TEST_P(MoneyReports, TheSalesOfAYearNetOfReturns)
{
    priced("PR-L", "Lamp", "10.00");
    shipped("SL-1", "PR-L", "", "5", "2.00", "2023-03-04T10:00:00Z");
    // Taken off in the month it came back, March: 5 less 2 leaves 3 pieces, at 2.00 each 6.00.
    returned("RL-1", "PR-L", "", "2", "2.00", "2023-03-20T10:00:00Z");
    shipped("SL-2", "PR-L", "blue", "1", "", "2023-11-01T10:00:00Z"); // no price: incomplete
    shipped("SL-3", "PR-G", "", "3", "1.00", "2023-12-31T23:59:59Z"); // a product that is gone
    shipped("SL-4", "PR-L", "", "9", "2.00", "2022-12-31T23:59:59Z"); // another year
    shipped("SL-5", "PR-L", "", "9", "2.00", "2024-01-01T00:00:00Z");
    shipped("SL-6", "PR-L", "", "0", "2.00", "2023-05-01T00:00:00Z"); // nothing
    // Far outside 2023; it is there for the request for the year 9999 below.
    returned("RL-2", "PR-L", "", "1", "2.00", "9999-06-01T00:00:00Z");

    const QJsonObject json = get("/api/product-sales?year=2023");
    // Twelve places with January first, so index 2 is March. A month without movement has the
    // quantity 0 and an empty amount.
    QJsonArray lampQuantities = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QJsonArray lampAmounts = {"", "", "6.00", "", "", "", "", "", "", "", "", ""};
    QJsonArray goneQuantities = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
    QJsonArray goneAmounts = {"", "", "", "", "", "", "", "", "", "", "", "3.00"};
    QJsonArray blueQuantities = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    // November shows 0.00 rather than an empty text, because a piece was shipped then although it
    // had no price.
    QJsonArray blueAmounts = {"", "", "", "", "", "", "", "", "", "", "0.00", ""};
    // The largest amount comes first here: 6.00, 3.00, 0.00. The lamp and its blue variant are
    // rows of their own under the same product ID, told apart by the name, as the rows carry no
    // variant ID.
    const QJsonArray expected = {
        QJsonObject{{"productId", "PR-L"},
                    {"name", "Lamp"},
                    {"quantities", lampQuantities},
                    {"amounts", lampAmounts},
                    {"total", 3},
                    {"amount", "6.00"},
                    {"complete", true}},
        QJsonObject{{"productId", "PR-G"},
                    {"name", "PR-G"},
                    {"quantities", goneQuantities},
                    {"amounts", goneAmounts},
                    {"total", 3},
                    {"amount", "3.00"},
                    {"complete", true}},
        QJsonObject{{"productId", "PR-L"},
                    {"name", "Lamp, blue"},
                    {"quantities", blueQuantities},
                    {"amounts", blueAmounts},
                    {"total", 1},
                    {"amount", "0.00"},
                    {"complete", false}},
    };
    EXPECT_EQ(json.value(QStringLiteral("rows")).toArray(), expected);
    EXPECT_EQ(json.value(QStringLiteral("year")).toInt(), 2023);
    // Net pieces, 3 + 3 + 1; the two that came back are already off and are given again under
    // "returned".
    EXPECT_EQ(json.value(QStringLiteral("pieces")).toInt(), 7);
    EXPECT_EQ(json.value(QStringLiteral("returned")).toInt(), 2);
    EXPECT_EQ(json.value(QStringLiteral("amount")).toString(), QStringLiteral("9.00"));
    EXPECT_FALSE(json.value(QStringLiteral("complete")).toBool(true));
    EXPECT_EQ(json.value(QStringLiteral("currency")).toString(), QStringLiteral("XXX"));
    EXPECT_EQ(json.value(QStringLiteral("summary")).toString(),
              QStringLiteral("In 2023 7 pieces of 3 products and variants were shipped, for 9.00. 2 pieces that came "
                             "back are taken off. A line that had no price counts for nothing."));

    // The last year the route takes reaches its own dates; a year of returns only is negative.
    const QJsonObject last = get("/api/product-sales?year=9999");
    // RL-2 is the sole line of that year: one piece back at 2.00 with nothing shipped against it.
    EXPECT_EQ(last.value(QStringLiteral("amount")).toString(), QStringLiteral("-2.00"));
    EXPECT_EQ(last.value(QStringLiteral("summary")).toString(),
              QStringLiteral(
                  "In 9999 -1 pieces of 1 product or variant were shipped, for -2.00. 1 piece that came back "
                  "is taken off."));
    EXPECT_EQ(get("/api/product-sales?year=1900").value(QStringLiteral("summary")).toString(),
              QStringLiteral("Nothing was shipped in 1900."));
    // A missing year, one just outside the range, one with a letter and an empty one all get the
    // same status and message.
    for (const char *path : {"/api/product-sales", "/api/product-sales?year=1899", "/api/product-sales?year=10000",
                             "/api/product-sales?year=20x3", "/api/product-sales?year="}) {
        const HttpReply reply = server.send("GET", path, MoneyAdminKey);
        EXPECT_EQ(reply.status, 400) << path;
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("say which year: ?year=<yyyy>")) << path;
    }
}

// Each product and variant's lines add up in its own row wherever they come among the others',
// month by month, returns taken off in their month.
TEST_P(MoneyReports, TheSalesOfAYearAddUpEachRowAcrossInterleavedLines)
{
    priced("PR-A", "Axe", "5.00");
    priced("PR-B", "Bench", "3.00");
    // The lines of the axe and the oak bench alternate by date, so a sum that relied on a row's
    // lines standing next to each other would split them. The prices differ from line to line and
    // from the retail price, which shows that each line counts at its own.
    shipped("SL-1", "PR-A", "", "1", "2.00", "2023-01-10T10:00:00Z");
    shipped("SL-2", "PR-B", "oak", "2", "3.00", "2023-01-11T10:00:00Z");
    shipped("SL-3", "PR-A", "", "4", "2.50", "2023-02-01T10:00:00Z");
    shipped("SL-4", "PR-B", "oak", "1", "3.00", "2023-02-02T10:00:00Z");
    shipped("SL-5", "PR-B", "", "1", "1.00", "2023-02-03T10:00:00Z");
    returned("RL-1", "PR-B", "oak", "1", "3.00", "2023-03-01T10:00:00Z");
    returned("RL-2", "PR-A", "", "1", "2.50", "2023-03-02T10:00:00Z");

    const QJsonObject json = get("/api/product-sales?year=2023");
    // Fills a list up to twelve months. The kind of the first value decides the filler, an empty
    // text for amounts and 0 for quantities, so at least one value has to be given; that is why
    // the plain bench's amounts begin with an empty text.
    const auto months = [](std::initializer_list<QJsonValue> first) {
        QJsonArray array;
        for (const QJsonValue &value : first)
            array.append(value);
        while (array.size() < 12)
            array.append(array.first().isString() ? QJsonValue(QString()) : QJsonValue(0));
        return array;
    };
    // The axe has 1 x 2.00, 4 x 2.50 and one back at 2.50, together 9.50 for 4 pieces. The oak
    // bench has 6.00 + 3.00 - 3.00 = 6.00 for 2 pieces. The plain bench stays apart from the oak
    // one.
    const QJsonArray expected = {
        QJsonObject{{"productId", "PR-A"},
                    {"name", "Axe"},
                    {"quantities", months({1, 4, -1})},
                    {"amounts", months({"2.00", "10.00", "-2.50"})},
                    {"total", 4},
                    {"amount", "9.50"},
                    {"complete", true}},
        QJsonObject{{"productId", "PR-B"},
                    {"name", "Bench, oak"},
                    {"quantities", months({2, 1, -1})},
                    {"amounts", months({"6.00", "3.00", "-3.00"})},
                    {"total", 2},
                    {"amount", "6.00"},
                    {"complete", true}},
        QJsonObject{{"productId", "PR-B"},
                    {"name", "Bench"},
                    {"quantities", months({0, 1})},
                    {"amounts", months({"", "1.00"})},
                    {"total", 1},
                    {"amount", "1.00"},
                    {"complete", true}},
    };
    EXPECT_EQ(json.value(QStringLiteral("rows")).toArray(), expected);
    EXPECT_EQ(json.value(QStringLiteral("pieces")).toInt(), 7);
    EXPECT_EQ(json.value(QStringLiteral("returned")).toInt(), 2);
    // 9.50 + 6.00 + 1.00.
    EXPECT_EQ(json.value(QStringLiteral("amount")).toString(), QStringLiteral("16.50"));
}

// Made a window of days at a time, as the route makes them between other requests, the sales are
// those added up at once: lines on the first and last moments of a year and on the edges of
// windows count once, those just outside not at all, and the last year runs to the end.
TEST_P(MoneyReports, TheSalesOfAYearInStepsAreThoseAddedUpAtOnce)
{
    priced("PR-A", "Axe", "5.00");
    struct Line
    {
        const char *id, *date;
        bool returned;
    };
    // E2 and E3 lie one second apart across the edge of the first seven days. E4 has a date
    // without a time, which as text sorts before midnight of the same day, and must still count
    // once. E5 to E7 stand at the ends of 2023, and E8 and E9 in the last year accepted.
    const Line lines[] = {
        {"E1", "2023-01-01T00:00:00Z", false}, {"E2", "2023-01-07T23:59:59Z", false},
        {"E3", "2023-01-08T00:00:00Z", false}, {"E4", "2023-01-08", true},
        {"E5", "2023-12-31T23:59:59Z", false}, {"E6", "2022-12-31T23:59:59Z", false},
        {"E7", "2024-01-01T00:00:00Z", true},  {"E8", "9999-12-31T23:59:59Z", false},
        {"E9", "9999-01-01T00:00:00Z", true},
    };
    // Doubled for each line, giving 1, 2, 4 up to 256, so a total shows which lines were counted
    // and whether one was missed or taken twice.
    int quantity = 1;
    for (const Line &line : lines) {
        const QByteArray pieces = QByteArray::number(quantity);
        quantity *= 2;
        if (line.returned)
            returned(line.id, "PR-A", "", pieces.constData(), "1.00", line.date);
        else
            shipped(line.id, "PR-A", "", pieces.constData(), "1.00", line.date);
    }
    // Turns a report into one text, so that a single comparison covers its rows and totals and a
    // failure prints both sides in full.
    const auto text = [](const ProductSalesReport &report) {
        QJsonArray rows;
        for (const ProductSalesRow &row : report.rows)
            rows.append(ProductSalesRowToJson(row));
        return QJsonDocument(QJsonObject{{"rows", rows},
                                         {"pieces", report.pieces},
                                         {"returned", report.returned},
                                         {"amount", report.amount},
                                         {"complete", report.complete}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    };
    for (const int year : {2023, 9999}) {
        SCOPED_TRACE(year);
        ProductSalesReport atOnce;
        QString error;
        // The sum made in one call is what the stepped one is measured against; its own pieces are
        // checked against fixed numbers at the end.
        ASSERT_TRUE(ProductSalesOfYear(*db, year, atOnce, error)) << error.toStdString();
        CProductSalesOfYear sales(*db, year);
        int steps = 0;
        while (!sales.Done()) {
            // Ends the test, rather than letting it run on for good, if Done never becomes true.
            ASSERT_LT(++steps, 1000);
            ASSERT_TRUE(sales.Step(0, error)) << error.toStdString();
        }
        // A year has 53 windows of at most seven days, and going through them for shipments and
        // again for returns makes 106 steps.
        EXPECT_GT(steps, 100); // a week or less a step, for shipments then returns
        // The report is taken once Done is true, when the loop has ended.
        EXPECT_EQ(text(sales.TakeReport()), text(atOnce));
        // 1 + 2 + 4 - 8 + 16 in 2023; 128 - 256 in 9999.
        EXPECT_EQ(atOnce.pieces, year == 2023 ? 15 : -128);
    }
}

// Each route asks for its rights one after another and names the first that is missing. A caller
// without any is told about products, and one who may view products about the next right. The
// stock value asks for products alone.
TEST_P(MoneyReports, AskTheirRightsInOrder)
{
    struct Case
    {
        const char *path;
        QStringList viewable;
        // What follows the user's name in the message; empty means the request is answered with
        // 200.
        QString refusal;
    } cases[] = {
        {"/api/product-margins", {}, "may not view products."},
        {"/api/product-margins", {"products"}, "may not view partInventory."},
        {"/api/product-stock-value", {}, "may not view products."},
        {"/api/product-stock-value", {"products"}, QString()},
        {"/api/product-sales", {}, "may not view products."},
        // The rights come before the year.
        {"/api/product-sales", {"products"}, "may not view customerOrders."},
        {"/api/product-sales?year=2020", {"products", "customerOrders"}, QString()},
    };
    // The first user is an administrator: the viewers come after.
    ASSERT_EQ(server.send("POST", "/api/users", MoneyAdminKey, R"({"userName": "boss", "password": "boss password 1"})")
                  .status,
              201);
    // Each case gets a user and a group of its own, so rights from an earlier case cannot carry
    // over, and the refusal must name the right user.
    int user = 0;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("viewer%1").arg(++user);
        QJsonArray permissions;
        // Grants reading only, which is all that these reports need.
        for (const QString &area : c.viewable)
            permissions.append(QJsonObject{{"table", area}, {"read", true}});
        ASSERT_EQ(server
                      .send("POST", "/api/groups", MoneyAdminKey,
                            QJsonDocument(QJsonObject{{"groupName", name}, {"permissions", permissions}}).toJson())
                      .status,
                  201);
        ASSERT_EQ(server
                      .send("POST", "/api/users", MoneyAdminKey,
                            QJsonDocument(QJsonObject{{"userName", name},
                                                      {"password", "a password of 1"},
                                                      {"groups", QJsonArray{name}}})
                                .toJson())
                      .status,
                  201);
        // Sent with an empty token, as a new user has none yet; the reply brings the session token
        // used for the report.
        const HttpReply login =
            server.send("POST", "/api/login", QByteArray(),
                        QJsonDocument(QJsonObject{{"userName", name}, {"password", "a password of 1"}}).toJson());
        const QByteArray token = login.json().value(QStringLiteral("token")).toString().toLatin1();
        const HttpReply reply = server.send("GET", c.path, token);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(reply.status, 200) << c.path << ": " << reply.body.constData();
            continue;
        }
        EXPECT_EQ(reply.status, 403) << c.path;
        EXPECT_EQ(reply.errorMessage(), name + QStringLiteral(" ") + c.refusal) << c.path;
    }
}

// Runs the MoneyReports tests once for each backend. The summary and margin tests above are plain
// TEST cases and run once, without a database.
INSTANTIATE_TEST_SUITE_P(Backends, MoneyReports, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
