/*
 * Tests how wanted products are turned into finished stock to take, parts to use and products that
 * stay unmet, and how those parts are checked against the lots. A test writes the product
 * structure to the backend, hands COrderNeedsPlanner a map of free stock and compares the
 * resulting COrderPlan. The planner lowers that map as it takes stock, so calls that share a map
 * compete for the same items. Part needs are whole thousandths: 0.25 of a part for 3 products is
 * 750. FailingConnection wraps the database to count statements or to make one fail.
 */
#include "ordertestrows.h"

#include "server/sales/customerorder.h"
#include "server/sales/orderneeds.h"
#include "support/failingconnection.h"

using namespace testsupport;

namespace {

class OrderNeeds : public OrderRowsTest
{
protected:
    // The structure the cases share: A is 0.25 P and 2 B; B is 1 Q; L1 and L2 make a loop
    // (with a part of their own each); N has no structure; W has a part whose quantity is no
    // number; H is 1000 of part P; K is a huge number of B.
    void shareStructure();
};

void OrderNeeds::shareStructure()
{
    productPart("A", "P", "0.25");
    component("A", "B", "2");
    productPart("B", "Q", "1");
    component("L1", "L2", "1");
    productPart("L1", "P", "1");
    component("L2", "L1", "2");
    productPart("L2", "Q", "1");
    productPart("W", "P", "two");
    productPart("H", "P", "1000");
    component("K", "B", "9223372036854775807");
    productPart("V", "Q", "1");
}

// One call of ExplodeProductNeeds and what it must give. The table fills the fields by position,
// so a field put in the middle shifts the values after it.
struct PlanCase
{
    const char *name;
    QString productId;
    QString variantId;
    qint64 count;
    ProductVariantQuantities free;
    bool ok;
    QString error;
    ProductCounts takes;
    PartNeeds parts;
    ProductCounts unmet;
};

// 7 V with 5 plain and 1 red free take both and leave 1 to break down, which is 1000 of Q. In the
// loop, L1 gives 1000 of P and asks for 1 L2, which gives 1000 of Q and asks for 2 L1; L1 is
// already being broken down, so those 2 stay unmet.
TEST_P(OrderNeeds, PlansFromFinishedStockFirstThenParts)
{
    shareStructure();
    ASSERT_FALSE(HasFatalFailure());
    const QString plainV = key("V");
    const QString redV = key("V", "red");
    // The two failing cases overflow a qint64, which ends near 9.22 * 10^18: 10^18 H at 1,000,000
    // thousandths of P each would be 10^24, and 2 K would need twice the largest qint64 of B.
    const PlanCase cases[] = {
        {"a variant takes only its own stock",
         "V",
         "red",
         3,
         {{plainV, 5}, {redV, 1}},
         true,
         {},
         {{redV, 1}},
         {{"Q", 2000}},
         {}},
        {"no variant takes the plain product first",
         "V",
         "",
         3,
         {{plainV, 5}, {redV, 1}},
         true,
         {},
         {{plainV, 3}},
         {},
         {}},
        {"no variant takes the variants after the plain product",
         "V",
         "",
         7,
         {{plainV, 5}, {redV, 1}},
         true,
         {},
         {{plainV, 5}, {redV, 1}},
         {{"Q", 1000}},
         {}},
        {"components take their own stock first",
         "A",
         "",
         3,
         {{key("B"), 1}},
         true,
         {},
         {{key("B"), 1}},
         {{"P", 750}, {"Q", 5000}},
         {}},
        {"a loop is cut where it closes", "L1", "", 1, {}, true, {}, {}, {{"P", 1000}, {"Q", 1000}}, {{key("L1"), 2}}},
        {"no stock and no structure is unmet", "N", "", 4, {}, true, {}, {}, {}, {{key("N"), 4}}},
        {"what stock leaves of it is unmet", "N", "", 4, {{key("N"), 1}}, true, {}, {{key("N"), 1}}, {}, {{key("N"), 3}}},
        {"a quantity that is no number adds nothing but its entry", "W", "", 5, {}, true, {}, {}, {{"P", 0}}, {}},
        {"nothing to plan", "A", "", 0, {}, true, {}, {}, {}, {}},
        {"too much of a part",
         "H",
         "",
         1'000'000'000'000'000'000,
         {},
         false,
         "the order needs more of a part than can be counted",
         {},
         {},
         {}},
        {"too much of a product",
         "K",
         "",
         2,
         {},
         false,
         "the order needs more of a product than can be counted",
         {},
         {},
         {}},
    };
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.name);
        COrderNeedsPlanner planner(*db);
        // The planner changes the map it is given, so it gets a copy and c.free stays as the
        // amount before the call.
        ProductVariantQuantities free = c.free;
        COrderPlan plan;
        QStringList path;
        QString error;
        EXPECT_EQ(planner.ExplodeProductNeeds(c.productId, c.variantId, c.count, free, plan, path, error), c.ok);
        EXPECT_EQ(error, c.error);
        if (!c.ok)
            continue;
        EXPECT_EQ(plan.takes, c.takes);
        EXPECT_EQ(plan.parts, c.parts);
        EXPECT_EQ(plan.unmet, c.unmet);
        EXPECT_TRUE(path.isEmpty());
        // What was taken is gone from the free stock.
        for (auto take = c.takes.cbegin(); take != c.takes.cend(); ++take)
            EXPECT_EQ(free.value(take.key()), c.free.value(take.key()) - take.value());
    }
}

// Depth is limited as well as loops. C1 to C51 are broken down, so the part of C51 counts as 2 *
// 1000 of Q; C52 is one level too deep, so its P does not appear and the 2 C52 are unmet. The call
// still succeeds.
TEST_P(OrderNeeds, AChainOfFiftyTwoEndsUnmet)
{
    // C1 is made of C2, and so on; only C52, the 52nd level, has a part.
    for (int i = 1; i < 52; ++i)
        component(QStringLiteral("C%1").arg(i), QStringLiteral("C%1").arg(i + 1), QStringLiteral("1"));
    productPart(QStringLiteral("C52"), QStringLiteral("P"), QStringLiteral("1"));
    productPart(QStringLiteral("C51"), QStringLiteral("Q"), QStringLiteral("1"));
    ASSERT_FALSE(HasFatalFailure());
    COrderNeedsPlanner planner(*db);
    ProductVariantQuantities free;
    COrderPlan plan;
    QStringList path;
    QString error;
    ASSERT_TRUE(planner.ExplodeProductNeeds("C1", "", 2, free, plan, path, error)) << error.toStdString();
    EXPECT_EQ(plan.parts, (PartNeeds{{"Q", 2000}}));
    EXPECT_EQ(plan.unmet, (ProductCounts{{key("C52"), 2}}));
}

TEST_P(OrderNeeds, LinesShareFreeStockInListOrderAndReadEachStructureOnce)
{
    productPart("A", "P", "1");
    ASSERT_FALSE(HasFatalFailure());
    QList<CDBRecord_CustomerOrderLine> lines(3);
    const char *quantities[] = {"3", "2", "4"};
    for (int i = 0; i < 3; ++i) {
        lines[i].ProductID = "A";
        lines[i].Quantity = quantities[i];
        lines[i].Shipped = "0";
    }
    // The third line is shipped in full: it needs nothing.
    lines[2].Shipped = "4";
    FailingConnection counted(*db);
    COrderNeedsPlanner planner(counted);
    ProductVariantQuantities free{{key("A"), 4}};
    COrderPlan plan;
    // A leftover entry, to show that the call starts the plan afresh instead of adding to it.
    plan.unmet.insert("stale", 1);
    QString error;
    ASSERT_TRUE(planner.ExplodeOrderLines(lines, free, plan, error)) << error.toStdString();
    // The first line takes 3, the second the last 1 and breaks the other 1 down.
    EXPECT_EQ(plan.takes, (ProductCounts{{key("A"), 4}}));
    EXPECT_EQ(plan.parts, (PartNeeds{{"P", 1000}}));
    EXPECT_TRUE(plan.unmet.isEmpty());
    EXPECT_EQ(free.value(key("A")), 0);

    // A second order of the same operation breaks A down again without reading it again.
    QList<CDBRecord_CustomerOrderLine> more = lines.mid(0, 2);
    ASSERT_TRUE(planner.ExplodeOrderLines(more, free, plan, error)) << error.toStdString();
    // 5 A with no stock left need 5000 of P; 6000 would mean that the first plan was still in it.
    EXPECT_EQ(plan.parts, (PartNeeds{{"P", 5000}}));
    // Counted over both calls. The planner keeps a structure once it is read, so a planner that
    // lives on does not see later changes to that product.
    EXPECT_EQ(counted.count(QStringLiteral("SELECT PartID, Quantity FROM VL_ProductParts")), 1);
    EXPECT_EQ(counted.count(QStringLiteral("SELECT ComponentID")), 1);
}

// Structures read at once for many products, a level of components at a time, plan every
// case as structures read one at a time do, and the planning then reads nothing more.
TEST_P(OrderNeeds, StructuresReadAtOnceLevelByLevelPlanAsReadOneAtATime)
{
    shareStructure();
    // M enters the loop from the L2 side. 2 M need 6 A, 2 L2 and 4 N, which gives 6 * 250 + 4 *
    // 1000 = 5500 of P and 1000 + 12000 + 2000 = 15000 of Q, with 4 L2 and 4 N unmet.
    component("M", "A", "3");
    component("M", "L2", "1");
    component("M", "N", "2");
    productPart("M", "Q", "0.5");
    ASSERT_FALSE(HasFatalFailure());
    const QStringList tops{"M", "A", "L1", "N", "W", "H", "K", "V", "V", "GONE"};
    FailingConnection counted(*db);
    COrderNeedsPlanner atOnce(counted);
    QString error;
    ASSERT_TRUE(atOnce.ReadStructures(tops, error)) << error.toStdString();
    // The tops, then B, L2 and N below them, then L1 below L2: the loop ends there.
    EXPECT_EQ(counted.count(QStringLiteral("SELECT ProductID, PartID, Quantity FROM VL_ProductParts")), 2);
    // A and N are already among the tops, so the second round has just B and L2 to read, with one
    // statement for both.
    EXPECT_EQ(counted.count(QStringLiteral("SELECT ProductID, ComponentID")), 2);
    const int read = int(counted.statements.size());

    const struct
    {
        const char *productId;
        qint64 count;
        ProductVariantQuantities free;
    } cases[] = {
        {"M", 2, {}},
        {"M", 5, {{key("A"), 4}, {key("B"), 3}, {key("N"), 1}}},
        {"A", 3, {{key("B"), 1}}},
        {"L1", 1, {}},
        {"N", 4, {{key("N"), 1}}},
        {"W", 5, {}},
        {"H", 1'000'000'000'000'000'000, {}},
        {"K", 2, {}},
        {"V", 7, {{key("V"), 5}, {key("V", "red"), 1}}},
        {"GONE", 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.productId);
        COrderNeedsPlanner oneAtATime(*db);
        ProductVariantQuantities freeOne = c.free;
        ProductVariantQuantities freeAll = c.free;
        COrderPlan one;
        COrderPlan all;
        QStringList onePath;
        QStringList allPath;
        QString oneError;
        QString allError;
        EXPECT_EQ(oneAtATime.ExplodeProductNeeds(c.productId, QString(), c.count, freeOne, one, onePath, oneError),
                  atOnce.ExplodeProductNeeds(c.productId, QString(), c.count, freeAll, all, allPath, allError));
        EXPECT_EQ(allError, oneError);
        EXPECT_EQ(all.takes, one.takes);
        EXPECT_EQ(all.parts, one.parts);
        EXPECT_EQ(all.unmet, one.unmet);
        EXPECT_EQ(freeAll, freeOne);
    }
    // An equal size means that even GONE, for which no rows came back, was not asked for again.
    EXPECT_EQ(counted.statements.size(), read) << counted.sqlTexts().mid(read).join(QStringLiteral("\n")).toStdString();

    // A read that fails fails the whole.
    FailingConnection failing(*db);
    failing.failOn(QStringLiteral("FROM VL_ProductComponents"));
    COrderNeedsPlanner broken(failing);
    EXPECT_FALSE(broken.ReadStructures(tops, error));
    EXPECT_EQ(error, FailingConnection::injectedError());
}

// A has no components at all, but a failed read of them must not pass for an empty list, or a plan
// could leave out needs without a word.
TEST_P(OrderNeeds, AStructureThatCannotBeReadFails)
{
    productPart("A", "P", "1");
    ASSERT_FALSE(HasFatalFailure());
    FailingConnection failing(*db);
    failing.failOn(QStringLiteral("FROM VL_ProductComponents"));
    COrderNeedsPlanner planner(failing);
    ProductVariantQuantities free;
    COrderPlan plan;
    QStringList path;
    QString error;
    EXPECT_FALSE(planner.ExplodeProductNeeds("A", "", 1, free, plan, path, error));
    EXPECT_EQ(error, FailingConnection::injectedError());
}

TEST_P(OrderNeeds, ShortPartsAndProductsAreNamedAndSorted)
{
    part("BOLT", "Bolt");
    part("AXLE", "axle");
    partLot("L1", "BOLT", "3", "2024-01-01T00:00:00Z");
    partLot("L2", "BOLT", "4.25", "2024-01-02T00:00:00Z");
    partLot("L3", "AXLE", "1", "2024-01-01T00:00:00Z");
    product("N", "Crate");
    variant("N-R", "N", "Colour: red");
    ASSERT_FALSE(HasFatalFailure());

    LotsByPart lots;
    QStringList shortages{"stale"};
    QString error;
    // GONE has no part row, so its ID stands in for the name and 0 is free. ENOUGH needs 0, so it
    // is not short even without a lot.
    const PartNeeds needs{{"AXLE", 2000}, {"BOLT", 12500}, {"GONE", 500}, {"ENOUGH", 0}};
    ASSERT_TRUE(CheckPartLots(*db, needs, lots, shortages, error)) << error.toStdString();
    EXPECT_EQ(shortages,
              (QStringList{"axle (needs 2, 1 free)", "Bolt (needs 12.5, 7.25 free)", "GONE (needs 0.5, 0 free)"}));
    ASSERT_EQ(lots.value("BOLT").size(), 2);
    EXPECT_EQ(lots.value("BOLT").first().InventoryID, QStringLiteral("L1"));
    EXPECT_TRUE(lots.contains("ENOUGH"));

    COrderPlan plan;
    plan.takes = {{key("N", "N-R"), 1}};
    plan.unmet = {{key("N", "N-R"), 2}, {key("GONE-P"), 1}};
    // The free stock before planning. The need is what was taken plus what is unmet, 1 + 2 = 3,
    // against the 1 red crate that was free; the 7 plain ones do not count for the variant.
    const ProductVariantQuantities before{{key("N", "N-R"), 1}, {key("N"), 7}};
    QStringList texts = UnmetProductTexts(*db, plan, before) + shortages;
    // A comparison by character code would put the capital B of Bolt before the a of axle.
    SortTextsCaseBlind(texts);
    EXPECT_EQ(texts, (QStringList{"axle (needs 2, 1 free)", "Bolt (needs 12.5, 7.25 free)",
                                  "Crate, Colour: red (needs 3, 1 free)", "GONE (needs 0.5, 0 free)",
                                  "GONE-P (needs 1, 0 free)"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderNeeds, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
