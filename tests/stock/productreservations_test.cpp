/*
 * Checks the setting aside, giving back and taking of stock pieces by calling the database layer
 * directly, with no HTTP in between. Lots are found by a key made of a product and an optional
 * variant, and one call may spread over several lots. A reservation lives in two places, the lot's
 * Reserved count and rows in VL_ProductReservations, so the tests read both to see that they move
 * together. Later tests make a chosen statement fail, or run a long mixed sequence, to show that
 * the two stay in step.
 */
#include "stockfixture.h"

#include <random>

using namespace stocktest;

namespace {

const QString Orders = QStringLiteral("customerOrders");
const QString ReservedWhen = QStringLiteral("2025-03-01T09:30:15.250Z");
// Stands between product and variant in a key. It is a control character, the ASCII unit
// separator, so ordinary typed IDs do not contain it.
const QChar Unit(0x1F);

// Gives each test two products and one variant but no lots, so every test states its own
// quantities. The helpers fix the owner table, user and time, which leaves key, count and owner as
// what varies.
class ProductReservations : public StockDbTest
{
protected:
    void SetUp() override
    {
        StockDbTest::SetUp();
        // The base SetUp can skip or fail, and neither stops this function by itself. Without the
        // return, the inserts below would run on a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        product("P1");
        product("P2");
        variant("V1", "P1", "Colour=Red");
    }

    // Returns whether the pieces were set aside; on refusal the reason is in error. The owner
    // table is the same in each call, so owners differ by ID alone.
    bool reserve(const QString &key, int n, const QString &owner, QString &error)
    {
        return CDBAccess_ProductInventory::Reserve(*db, key, n, Orders, owner, QStringLiteral("for the order"),
                                                   QStringLiteral("tester"), ReservedWhen, error);
    }
    bool release(const QString &owner, QString &error)
    {
        return CDBAccess_ProductInventory::ReleaseReservationsOfOwner(*db, Orders, owner, error);
    }
    bool take(const QString &key, int n, CDBTakenValue &value, QString &error)
    {
        return CDBAccess_ProductInventory::Take(*db, key, n, QStringLiteral("shipped"), QStringLiteral("tester"),
                                                QString(), ReservedWhen, value, error);
    }
    // Lot ID to pieces reserved in it by the rows, owner by owner.
    QMap<QString, int> reservationRows(const QString &owner)
    {
        QMap<QString, int> rows;
        const CDBQueryResult result =
            db->Exec("SELECT InventoryID, Quantity FROM VL_ProductReservations WHERE OwnerID = ?", {owner});
        // EXPECT and not ASSERT, because an ASSERT returns without a value and does not compile in
        // a function that returns one.
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        // Adds up instead of assigning, since one owner can hold several rows in the same lot:
        // rows of 2 and 1 give 3.
        for (int row = 0; row < result.Rows.size(); ++row)
            rows[RowText(result, row, 0)] += RowInt(result, row, 1);
        return rows;
    }
};

} // namespace

STOCK_ON_EVERY_BACKEND(ProductReservations);

TEST(ProductVariantKey, MakesAndSplits)
{
    // Without a variant the key is the bare product ID with no separator after it, so a plain
    // product ID can be passed wherever a key is wanted.
    const struct
    {
        QString product;
        QString variant;
        QString key;
    } cases[] = {{"P1", "", "P1"}, {"P1", "V1", QStringLiteral("P1") + Unit + "V1"}};
    for (const auto &c : cases) {
        EXPECT_EQ(MakeProductVariantKey(c.product, c.variant), c.key);
        // Both start with a wrong value, so the case without a variant also proves that the split
        // clears the variant and does not leave the old text.
        QString product = "stale", variant = "stale";
        SplitProductVariantKey(c.key, product, variant);
        EXPECT_EQ(product, c.product);
        EXPECT_EQ(variant, c.variant);
    }
    QString product, variant;
    SplitProductVariantKey(QStringLiteral("P1") + Unit + "V" + Unit + "2", product, variant);
    EXPECT_EQ(product, "P1");
    EXPECT_EQ(variant, QStringLiteral("V") + Unit + "2") << "split at the first separator only";
}

TEST_P(ProductReservations, FreeAndHeldByProductAndVariant)
{
    const auto plain = lot("P1", 4);
    const auto nullVariant = lot("P1", 3);
    // Stored directly to get a true NULL. Both forms must fall under the key P1, which makes 4 + 3
    // = 7 free there.
    run("UPDATE VL_ProductInventory SET VariantID = NULL WHERE ID = ?", {nullVariant.ID});
    lot("P1", 5, QString(), "V1");
    const auto allReserved = lot("P2", 2);
    // With 2 of 2 reserved nothing of P2 is free, and the expected map below has no entry for it
    // at all, not an entry of 0.
    run("UPDATE VL_ProductInventory SET Reserved = 2 WHERE ID = ?", {allReserved.ID});

    ProductVariantQuantities free;
    QString error;
    ASSERT_TRUE(CDBAccess_ProductInventory::FreeByProductVariant(*db, free, error)) << error.toStdString();
    const QString red = MakeProductVariantKey("P1", "V1");
    EXPECT_EQ(free, (ProductVariantQuantities{{"P1", 7}, {red, 5}})) << "NULL and empty are the key without variant";

    QString productId;
    QList<CDBRecord_ProductInventory> lots;
    ASSERT_TRUE(CDBAccess_ProductInventory::ListLotsOfKey(*db, "P1", productId, lots, error));
    EXPECT_EQ(productId, "P1");
    // The third lot of P1 belongs to V1, so the bare key must not list it.
    EXPECT_EQ(lots.size(), 2);

    ProductVariantQuantities held;
    ASSERT_TRUE(CDBAccess_ProductInventory::ReservedByProductVariant(*db, Orders, "O1", held, error));
    EXPECT_TRUE(held.isEmpty());
    ASSERT_TRUE(reserve(red, 2, "O1", error)) << error.toStdString();
    // 6 of the 7 pieces fill the older lot with 4 and put 2 in the next; the last check of this
    // test relies on that 4.
    ASSERT_TRUE(reserve("P1", 6, "O1", error)) << error.toStdString();
    ASSERT_TRUE(CDBAccess_ProductInventory::ReservedByProductVariant(*db, Orders, "O1", held, error));
    EXPECT_EQ(held, (ProductVariantQuantities{{"P1", 6}, {red, 2}}));
    // A reservation whose lot is gone counts under the product without variant.
    run("DELETE FROM VL_ProductInventory WHERE VariantID = 'V1'");
    ASSERT_TRUE(CDBAccess_ProductInventory::ReservedByProductVariant(*db, Orders, "O1", held, error));
    EXPECT_EQ(held, (ProductVariantQuantities{{"P1", 8}}));
    EXPECT_EQ(stored(plain.ID).Reserved, 4);
}

TEST_P(ProductReservations, ReserveSpreadsOverTheOldestLotsOrRefuses)
{
    const auto first = lot("P1", 3);
    const auto full = lot("P1", 2);
    const auto third = lot("P1", 10);
    // A full lot between two open ones must be passed over, not end the search: 7 is met by 3 from
    // the first and 4 from the third.
    run("UPDATE VL_ProductInventory SET Reserved = 2 WHERE ID = ?", {full.ID});
    QString error;
    ASSERT_TRUE(reserve("P1", 7, "O1", error)) << error.toStdString();
    EXPECT_EQ(reservationRows("O1"), (QMap<QString, int>{{first.ID, 3}, {third.ID, 4}}));
    EXPECT_EQ(value("SELECT Reason FROM VL_ProductReservations WHERE InventoryID = ?", {first.ID}), "for the order");

    // After the first reservation 10 - 4 = 6 pieces are free, so 7 is one too many. Zero and
    // negative counts are refused with the same wording.
    const struct
    {
        int n;
        QString error;
    } refused[] = {{0, "there are not 0 of product P1 free to set aside"},
                   {-1, "there are not -1 of product P1 free to set aside"},
                   {7, "there are not 7 of product P1 free to set aside"}};
    for (const auto &c : refused) {
        EXPECT_FALSE(reserve("P1", c.n, "O2", error));
        EXPECT_EQ(error, c.error);
    }
    // A refusal is all or nothing: the 6 free pieces are not set aside as a part of the 7.
    EXPECT_TRUE(reservationRows("O2").isEmpty());

    ASSERT_TRUE(reserve("P1", 6, "O2", error)) << "exactly what is free";
    for (const auto &id : {first.ID, full.ID, third.ID})
        EXPECT_EQ(stored(id).Reserved, stored(id).Quantity);
}

TEST_P(ProductReservations, ReleaseGivesBackEveryRowOfTheOwner)
{
    // Both owners share this one lot, so its count of 2 + 1 + 1 = 4 must drop by O1's 3 alone.
    const auto a = lot("P1", 5);
    QString error;
    ASSERT_TRUE(reserve("P1", 2, "O1", error));
    ASSERT_TRUE(reserve("P1", 1, "O1", error));
    ASSERT_TRUE(reserve("P1", 1, "O2", error));
    EXPECT_EQ(count("VL_ProductReservations", "OwnerID = 'O1'"), 2);
    EXPECT_EQ(stored(a.ID).Reserved, 4);
    ASSERT_TRUE(release("O1", error)) << error.toStdString();
    EXPECT_EQ(stored(a.ID).Reserved, 1);
    EXPECT_EQ(count("VL_ProductReservations"), 1);
    EXPECT_TRUE(release("nobody", error)) << "an owner without reservations";

    // Reserved never goes below 0, and a lot that is gone is skipped.
    run("UPDATE VL_ProductInventory SET Reserved = 0 WHERE ID = ?", {a.ID});
    run("INSERT INTO VL_ProductReservations (ID, InventoryID, ProductID, Quantity, OwnerTable, OwnerID, Reason, "
        "UserName, DateAdded) VALUES ('r-gone', 'gone', 'P1', 3, ?, 'O2', '', '', '')",
        {Orders});
    ASSERT_TRUE(release("O2", error)) << error.toStdString();
    EXPECT_EQ(stored(a.ID).Reserved, 0);
    EXPECT_EQ(count("VL_ProductReservations"), 0);
}

TEST_P(ProductReservations, TakeUsesFreePiecesOnlyAndValuesThem)
{
    const auto noCost = lot("P1", 4);
    const auto costed = lot("P1", 10, "1.25");
    QString error;
    ASSERT_TRUE(reserve("P1", 2, "O1", error));
    // Carries the running value in cents and whether all the pieces taken had a known cost.
    CDBTakenValue value;
    value.Cents = 100; // Take only adds
    ASSERT_TRUE(take("P1", 5, value, error)) << error.toStdString();
    EXPECT_EQ(stored(noCost.ID).Quantity, 2) << "its 2 free pieces went; the 2 reserved stay";
    EXPECT_EQ(stored(noCost.ID).Reserved, 2);
    EXPECT_EQ(stored(costed.ID).Quantity, 7);
    // 2 pieces come from the lot without cost and 3 from the other: 3 x 125 = 375 cents on top of
    // the 100 already there. The two uncosted pieces are what makes Complete false.
    EXPECT_EQ(value.Cents, 100 + 375);
    EXPECT_FALSE(value.Complete);
    EXPECT_EQ(count("VL_ProductStockMovements", "Kind = 'shipped'"), 2);
    EXPECT_EQ(count("VL_ProductReservations"), 1);

    // 7 pieces are left free in the second lot and none in the first, whose 2 are reserved, so 8
    // is refused although 9 are in stock.
    EXPECT_FALSE(take("P1", 8, value, error));
    EXPECT_EQ(error, "there are not 8 of product P1 free to take");
    EXPECT_FALSE(take(MakeProductVariantKey("P1", "V1"), 1, value, error));
    EXPECT_EQ(error, "there are not 1 of product P1 free to take");
}

TEST_P(ProductReservations, AFailurePartWayWritesNothing)
{
    const auto first = lot("P1", 2, "1.00");
    const auto second = lot("P1", 5, "1.00");
    // Wraps the working connection and lets a chosen statement fail, while the checks read through
    // the plain one.
    testsupport::FailingConnection broken(*db);
    QString error;

    // The second lot's share fails: the first lot's share goes back too.
    broken.failAt(QStringLiteral("UPDATE VL_ProductInventory"), 2);
    EXPECT_FALSE(CDBAccess_ProductInventory::Reserve(broken, "P1", 4, Orders, "O1", "", "", ReservedWhen, error));
    EXPECT_EQ(error, testsupport::FailingConnection::injectedError());
    EXPECT_EQ(count("VL_ProductReservations"), 0);
    EXPECT_EQ(stored(first.ID).Reserved, 0);

    broken.failAt(QStringLiteral("INSERT INTO VL_ProductStockMovements"), 2);
    CDBTakenValue value;
    EXPECT_FALSE(CDBAccess_ProductInventory::Take(broken, "P1", 4, "shipped", "", "", ReservedWhen, value, error));
    EXPECT_EQ(stored(first.ID).Quantity, 2);
    EXPECT_EQ(stored(second.ID).Quantity, 5);
    EXPECT_EQ(count("VL_ProductStockMovements"), 2) << "only the rows of the two lots' arrival";

    // Done on the working connection, so that there is something to release: 2 pieces in each lot.
    ASSERT_TRUE(reserve("P1", 4, "O1", error)) << error.toStdString();
    testsupport::FailingConnection alsoBroken(*db);
    alsoBroken.failOn(QStringLiteral("DELETE FROM VL_ProductReservations"));
    EXPECT_FALSE(CDBAccess_ProductInventory::ReleaseReservationsOfOwner(alsoBroken, Orders, "O1", error));
    EXPECT_EQ(stored(first.ID).Reserved, 2) << "the lots keep what the rows still hold";
    EXPECT_EQ(stored(second.ID).Reserved, 2);
}

// Any sequence of reserving, releasing and taking keeps each lot's Reserved equal to what its
// reservation rows hold, between 0 and the lot's quantity.
TEST_P(ProductReservations, RandomSequenceKeepsReservedInStepWithTheRows)
{
    const QString red = MakeProductVariantKey("P1", "V1");
    const QStringList keys = {"P1", red, "P2"};
    // Stock is kept small, at 15 of P1, 9 of its variant and 21 of P2, so that refusals for want
    // of free pieces can occur as well as successes.
    for (int i = 0; i < 3; ++i) {
        lot("P1", 4 + i, "1.00");
        lot("P1", 3, QString(), "V1");
        lot("P2", 5 + 2 * i);
    }
    const QStringList owners = {"O1", "O2", "O3"};
    // A fixed seed makes a failing step repeatable. The standard lays down the numbers mt19937
    // gives, but not those of its distributions, which is a reason to use the remainder below.
    std::mt19937 random(20261214);
    // Gives 0 to n - 1. n must be above 0, as it is a divisor.
    const auto below = [&](int n) { return int(random() % quint32(n)); };
    int reserved = 0, taken = 0, released = 0;
    for (int step = 0; step < 150; ++step) {
        const QString key = keys.at(below(int(keys.size())));
        const QString owner = owners.at(below(int(owners.size())));
        const int n = below(6);
        QString error;
        switch (below(3)) {
        case 0:
            // A refusal is a normal outcome here, for example when n is 0, so it is not counted
            // and does not fail the test.
            reserved += reserve(key, n, owner, error) ? 1 : 0;
            break;
        case 1:
            ASSERT_TRUE(release(owner, error)) << error.toStdString();
            ++released;
            break;
        default: {
            CDBTakenValue value;
            taken += take(key, n, value, error) ? 1 : 0;
        }
        }
        // COALESCE turns the NULL sum of a lot without reservation rows into 0, so that it can be
        // compared with Reserved.
        const CDBQueryResult lots = db->Exec(
            "SELECT L.ID, L.Quantity, L.Reserved, (SELECT COALESCE(SUM(R.Quantity), 0) FROM VL_ProductReservations R "
            "WHERE R.InventoryID = L.ID) FROM VL_ProductInventory L");
        ASSERT_TRUE(lots.Ok) << lots.Error.toStdString();
        for (int row = 0; row < lots.Rows.size(); ++row) {
            const int quantity = RowInt(lots, row, 1);
            const int lotReserved = RowInt(lots, row, 2);
            // ASSERT stops at the first step that breaks the rule, since later steps would only
            // repeat the same difference.
            ASSERT_EQ(lotReserved, RowInt(lots, row, 3))
                << "step " << step << " lot " << RowText(lots, row, 0).toStdString();
            ASSERT_GE(lotReserved, 0) << "step " << step;
            ASSERT_LE(lotReserved, quantity) << "step " << step;
        }
    }
    // The seed gives a sequence that does each of them several times.
    EXPECT_GT(reserved, 5);
    EXPECT_GT(taken, 5);
    EXPECT_GT(released, 5);
}
