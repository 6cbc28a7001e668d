/*
 * Checks how lots of products are stored, changed, deleted, listed and summed up, and that writes
 * which change stock leave a matching history row. The plain tests cover text and record rules and
 * need no database; the parameterised ones run on the fixture's connection. These write through
 * the fixture's helpers or CDBAccess_ProductInventory, then read the tables back to compare. They
 * count on the products and variants that SetUp adds, and on history coming back newest first. To
 * test rollback, a connection that fails on chosen statements is wrapped around the same database.
 */
#include "stockfixture.h"

#include "server/db/transaction.h"
#include "server/stock/lotfields.h"

using namespace stocktest;
using testsupport::FailingConnection;

namespace {

const QString Kind = QStringLiteral("received");
// A fixed time, so a test can compare DateAdded exactly. It is also what update() passes unless a
// test gives a later one.
const QString When = QStringLiteral("2025-03-01T09:30:15.250Z");
// Expected both for a variant of another product and for one that does not exist: insert and
// update give the same text.
const QString OtherProductsVariant =
    QStringLiteral("That variant is not one of this product's. Choose one of its variants, or none.");

// The tests rely on P1 owning variant V1 (Colour=Red, Size=M) and on V2 not being P1's. The
// helpers fill in the user, note and time, so a test names just what it varies.
class ProductLots : public StockDbTest
{
protected:
    void SetUp() override
    {
        StockDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        twoProductsWithVariants();
    }

    // The lot is passed by reference because InsertLot writes back the new ID, the date and
    // Reserved = 0.
    int insert(CDBRecord_ProductInventory &lot, QString &error)
    {
        return CDBAccess_ProductInventory::InsertLot(*db, lot, Kind, QStringLiteral("tester"), QStringLiteral("first"),
                                                     When, error);
    }
    // An empty kind leaves the choice to UpdateLot: fewer pieces are written as "used", more as
    // "received".
    int update(const CDBRecord_ProductInventory &lot, const QString &kind, QString &error, const QString &when = When)
    {
        return CDBAccess_ProductInventory::UpdateLot(*db, lot, kind, QStringLiteral("tester"), QString(), when, error);
    }
    int remove(const QString &id, QString &error)
    {
        return CDBAccess_ProductInventory::DeleteLot(*db, id, QStringLiteral("tester"), QString(), When, error);
    }
    // Sets the column directly, to the given number rather than adding to it, and makes no row in
    // VL_ProductReservations. Zero releases the pieces.
    void reserve(const QString &lotId, int pieces)
    {
        run(QStringLiteral("UPDATE VL_ProductInventory SET Reserved = ? WHERE ID = ?"), {pieces, lotId});
    }
    // Returns up to 1000 rows, newest first, so first() is the latest movement. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value. Callers of first() need at
    // least one row.
    QList<CDBRecord_ProductStockMovement> history(const QString &productId = QStringLiteral("P1"))
    {
        QList<CDBRecord_ProductStockMovement> movements;
        int total = 0;
        QString error;
        EXPECT_TRUE(CDBAccess_ProductInventory::ListMovementsOfProduct(*db, productId, 1000, movements, total, error))
            << error.toStdString();
        return movements;
    }
};

} // namespace

STOCK_ON_EVERY_BACKEND(ProductLots);

TEST(LotFields, LocationTextAndUnitCost)
{
    // Each part is trimmed and the empty ones dropped, so no doubled separator appears where "Room
    // 2" is followed by an empty part.
    EXPECT_EQ(LocationText({" Main ", "Room 2", "", "B4"}), "Main / Room 2 / B4");
    EXPECT_EQ(LocationText({"", " ", "", ""}), "");
    // The index counts from 0 and the key from 1, so 3 gives "location4".
    EXPECT_EQ(LocationKey(0), "location1");
    EXPECT_EQ(LocationKey(3), "location4");
    // An empty cost passes because a lot may have none. The limits are tested from both sides:
    // 9999999.999999 uses all 7 digits and 6 decimals, 10000000 has 8 digits and 1.0000001 has 7
    // decimals. A comma, a sign or a leading blank is refused, not repaired.
    const struct
    {
        const char *cost;
        bool ok;
    } cases[] = {{"", true},          {"1.50", true},       {"0.022", true}, {"9999999.999999", true},
                 {"10000000", false}, {"1.0000001", false}, {"-1", false},   {"1,5", false},
                 {" 1", false}};
    for (const auto &c : cases) {
        QString error;
        EXPECT_EQ(CheckUnitCostText(QString::fromLatin1(c.cost), error), c.ok) << c.cost;
        if (!c.ok) {
            EXPECT_EQ(error, "Unit cost must be an amount such as 1.50 or 0.022 (at most 7 digits, and at most 6 "
                             "decimals).");
        }
    }
}

// The lengths are checked on the text as given: one blank and 200 letters make 201 characters and
// fail, although the trimmed text would fit. Cases with two faults pin down which message comes
// first.
TEST(ProductLotRecord, ValidateChecksInOrder)
{
    const QString quantityRule = "The quantity must be a whole number from 0 to 999999: products are counted.";
    const struct
    {
        const char *name;
        std::function<void(CDBRecord_ProductInventory &)> change;
        QString error; // empty: passes
    } cases[] = {
        {"fine", [](CDBRecord_ProductInventory &) {}, ""},
        {"location of 200", [](CDBRecord_ProductInventory &l) { l.Location2 = QString(200, 'x'); }, ""},
        {"location of 201", [](CDBRecord_ProductInventory &l) { l.Location3 = QString(201, 'x'); },
         "Location 3 is too long."},
        {"location before quantity",
         [](CDBRecord_ProductInventory &l) {
             // Both fields are wrong here. Getting the location's message shows that locations are
             // checked before the quantity.
             l.Location4 = QString(201, 'x');
             l.Quantity = -1;
         },
         "Location 4 is too long."},
        {"blanks count before trimming", [](CDBRecord_ProductInventory &l) { l.Location1 = " " + QString(200, 'x'); },
         "Location 1 is too long."},
        {"quantity -1", [](CDBRecord_ProductInventory &l) { l.Quantity = -1; }, quantityRule},
        {"quantity 1000000", [](CDBRecord_ProductInventory &l) { l.Quantity = 1000000; }, quantityRule},
        {"quantity 999999", [](CDBRecord_ProductInventory &l) { l.Quantity = 999999; }, ""},
        {"notes", [](CDBRecord_ProductInventory &l) { l.Notes = QString(2049, 'n'); }, "The notes are too long."},
        {"notes before unit cost",
         [](CDBRecord_ProductInventory &l) {
             // The same for notes and unit cost: the notes are reported, so the cost is looked at
             // later.
             l.Notes = QString(2049, 'n');
             l.UnitCost = "1.5.0";
         },
         "The notes are too long."},
        {"unit cost", [](CDBRecord_ProductInventory &l) { l.UnitCost = "1.5.0"; },
         "Unit cost must be an amount such as 1.50 or 0.022 (at most 7 digits, and at most 6 decimals)."},
    };
    for (const auto &c : cases) {
        CDBRecord_ProductInventory lot;
        // A valid starting quantity, so a case fails for its own change alone.
        lot.Quantity = 3;
        c.change(lot);
        QString error;
        EXPECT_EQ(lot.Validate(error), c.error.isEmpty()) << c.name;
        // A lot that passes must also leave the error text empty.
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(ProductLotRecord, JsonNamesEveryField)
{
    CDBRecord_ProductInventory lot;
    lot.ID = "L1";
    lot.ProductID = "P1";
    lot.VariantID = "V1";
    lot.Variant = "Colour=Red";
    lot.Location1 = "Main";
    lot.Location3 = "B4";
    lot.Quantity = 10;
    lot.Reserved = 4;
    lot.UnitCost = "1.50";
    const QJsonObject json = lot.ToJson();
    // Worked out, not stored: quantity 10 less 4 reserved gives 6.
    EXPECT_EQ(json.value("free").toInt(), 6);
    EXPECT_EQ(json.value("reserved").toInt(), 4);
    EXPECT_EQ(json.value("quantity").toInt(), 10);
    // The joined text skips the empty Location2, while the single fields keep their own keys, with
    // empty text for an unset one.
    EXPECT_EQ(json.value("location").toString(), "Main / B4");
    EXPECT_EQ(json.value("location1").toString(), "Main");
    EXPECT_EQ(json.value("location2").toString(), "");
    EXPECT_EQ(json.value("variant").toString(), "Colour=Red");
    EXPECT_EQ(json.value("variantId").toString(), "V1");
    // The exact count makes this test fail when a field is added to or dropped from the JSON, even
    // if no line above looks at it.
    EXPECT_EQ(json.keys().size(), 15);
}

TEST_P(ProductLots, InsertStoresTheLotWithAHistoryRow)
{
    CDBRecord_ProductInventory lot;
    lot.ProductID = "P1";
    // Set to show that InsertLot ignores a caller's reservation: a new lot starts with 0 reserved.
    lot.Reserved = 5;
    lot.Location1 = "  Main  ";
    QString error;
    ASSERT_EQ(insert(lot, error), CheckedWrite::Done) << error.toStdString();
    // 32 hex digits and 4 hyphens make 36; braces would make it 38.
    EXPECT_EQ(lot.ID.size(), 36) << "a new UUID without braces";
    EXPECT_EQ(lot.Reserved, 0);
    EXPECT_EQ(lot.DateAdded, When);
    // Trimming applies to the stored copy, so the caller's lot and the stored one can differ here.
    EXPECT_EQ(lot.Location1, "  Main  ") << "the caller's lot keeps its text";

    const CDBRecord_ProductInventory read = stored(lot.ID);
    EXPECT_EQ(read.Location1, "Main");
    EXPECT_EQ(read.Reserved, 0);
    EXPECT_EQ(read.Quantity, 0);
    EXPECT_EQ(value("SELECT Location2 FROM VL_ProductInventory WHERE ID = ?", {lot.ID}), "")
        << "an empty location is stored as empty text";
    // A NULL could also read back as empty text, so the check above cannot tell them apart; this
    // one asks the database.
    EXPECT_EQ(count("VL_ProductInventory", "Location2 IS NULL"), 0);

    const auto movements = history();
    // Even a lot of 0 pieces gets its first history row, with the change written as "0" without a
    // sign.
    ASSERT_EQ(movements.size(), 1);
    EXPECT_EQ(movements[0].Kind, Kind);
    EXPECT_EQ(movements[0].QuantityChange, "0");
    EXPECT_EQ(movements[0].QuantityBefore, 0);
    EXPECT_EQ(movements[0].QuantityAfter, 0);
    EXPECT_EQ(movements[0].Location, "Main");
    EXPECT_EQ(movements[0].UserName, "tester");
    EXPECT_EQ(movements[0].Note, "first");
    EXPECT_EQ(movements[0].InventoryID, lot.ID);
}

TEST_P(ProductLots, InsertRefusesWhatItCannotStore)
{
    // A missing product is NotFound, while a lot that breaks a rule is Refused. Callers can tell
    // the two apart by the result, not just by the text.
    const struct
    {
        const char *name;
        std::function<void(CDBRecord_ProductInventory &)> change;
        int result;
        QString error;
    } cases[] = {
        {"no product", [](CDBRecord_ProductInventory &l) { l.ProductID = "P9"; }, CheckedWrite::NotFound,
         "There is no product P9."},
        {"invalid", [](CDBRecord_ProductInventory &l) { l.Quantity = 1000000; }, CheckedWrite::Refused,
         "The quantity must be a whole number from 0 to 999999: products are counted."},
        {"another product's variant", [](CDBRecord_ProductInventory &l) { l.VariantID = "V2"; }, CheckedWrite::Refused,
         OtherProductsVariant},
        {"no such variant", [](CDBRecord_ProductInventory &l) { l.VariantID = "V9"; }, CheckedWrite::Refused,
         OtherProductsVariant},
    };
    for (const auto &c : cases) {
        CDBRecord_ProductInventory lot;
        lot.ProductID = "P1";
        lot.Quantity = 3;
        c.change(lot);
        QString error;
        EXPECT_EQ(insert(lot, error), c.result) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    // Checked after all the cases: a refusal must leave neither a lot nor a history row behind.
    EXPECT_EQ(count("VL_ProductInventory"), 0);
    EXPECT_EQ(count("VL_ProductStockMovements"), 0);

    // The counterpart to the refused variants: one of P1's own is accepted, and its text is filled
    // in when the lot is read.
    CDBRecord_ProductInventory own;
    own.ProductID = "P1";
    own.VariantID = "V1";
    QString error;
    ASSERT_EQ(insert(own, error), CheckedWrite::Done) << error.toStdString();
    EXPECT_EQ(stored(own.ID).Variant, "Colour=Red, Size=M");

    // The copy carries the ID given by the first insert. InsertLot uses an ID that is already set,
    // so the row collides; that is a database Error, not a Refused.
    CDBRecord_ProductInventory twice = own;
    EXPECT_EQ(insert(twice, error), CheckedWrite::Error) << "the ID is taken";
}

TEST_P(ProductLots, UpdateWritesHistoryOnlyWhenTheQuantityChanges)
{
    // this-> is needed because the new variable lot already hides the fixture's method of that
    // name in its own initialiser.
    CDBRecord_ProductInventory lot = this->lot("P1", 10);
    QString error;

    lot.Notes = "only the notes";
    ASSERT_EQ(update(lot, QString(), error), CheckedWrite::Done) << error.toStdString();
    // The one row is from creating the lot; changing the notes adds none.
    EXPECT_EQ(history().size(), 1);

    // Each step starts from the quantity the one before left: 10 to 7 is "used" with -3, 7 to 10
    // is "received" with +3, and 10 to 4 is -6. The last passes its own kind, which wins over the
    // one that the direction would give. The times rise so that first() finds the row just
    // written.
    const struct
    {
        int to;
        const char *kind;
        const char *written;
        const char *change;
        const char *when;
    } steps[] = {{7, "", "used", "-3", "2025-04-01T00:00:00.000Z"},
                 {10, "", "received", "+3", "2025-04-02T00:00:00.000Z"},
                 {4, "adjusted", "adjusted", "-6", "2025-04-03T00:00:00.000Z"}};
    for (const auto &step : steps) {
        lot.Quantity = step.to;
        ASSERT_EQ(update(lot, QString::fromLatin1(step.kind), error, QString::fromLatin1(step.when)), CheckedWrite::Done)
            << error.toStdString();
        const auto newest = history().first();
        EXPECT_EQ(newest.Kind, step.written);
        EXPECT_EQ(newest.QuantityChange, step.change);
        EXPECT_EQ(newest.QuantityAfter, step.to);
    }
    EXPECT_EQ(stored(lot.ID).Notes, "only the notes");
    EXPECT_EQ(stored(lot.ID).Quantity, 4);

    lot.ID = "nowhere";
    EXPECT_EQ(update(lot, QString(), error), CheckedWrite::NotFound);
    EXPECT_EQ(error, "There is no such lot of a product.");
}

TEST_P(ProductLots, ReservedPiecesHoldTheFloorTheVariantAndTheLot)
{
    CDBRecord_ProductInventory lot = this->lot("P1", 10, QString(), "V1");
    variant("V3", "P1", "Colour=Green");
    // The local lot was read before this, so it does not know of the 4 reserved. The refusals
    // below show that the reservation is taken from the stored row, not from the record passed in.
    reserve(lot.ID, 4);
    QString error;

    // 3 is below the 4 reserved. The 6 free in the message is counted from the stored quantity, 10
    // - 4, not from the quantity asked for.
    lot.Quantity = 3;
    EXPECT_EQ(update(lot, QString(), error), CheckedWrite::Refused);
    EXPECT_EQ(error, "4 of this lot are reserved, so it cannot go below that; 6 are free.");
    // The floor itself is allowed: all that is left may be reserved.
    lot.Quantity = 4;
    EXPECT_EQ(update(lot, QString(), error), CheckedWrite::Done) << error.toStdString();

    lot.VariantID = "V3";
    EXPECT_EQ(update(lot, QString(), error), CheckedWrite::Refused);
    EXPECT_EQ(error, "4 of this lot are reserved for an order as the variant they are: it cannot become another "
                     "until they are released.");
    lot.VariantID = "V1";
    lot.Location2 = "Shelf";
    EXPECT_EQ(update(lot, QString(), error), CheckedWrite::Done) << "the same variant again is no change";

    EXPECT_EQ(remove(lot.ID, error), CheckedWrite::Refused);
    EXPECT_EQ(error, "4 of this lot are reserved: it cannot be deleted until they are released.");
    EXPECT_EQ(count("VL_ProductInventory"), 1);

    // With nothing reserved the variant may change, but still just to one of the same product: V2
    // is refused and V3 accepted.
    reserve(lot.ID, 0);
    lot.VariantID = "V2";
    EXPECT_EQ(update(lot, QString(), error), CheckedWrite::Refused);
    EXPECT_EQ(error, OtherProductsVariant);
    lot.VariantID = "V3";
    EXPECT_EQ(update(lot, QString(), error), CheckedWrite::Done) << error.toStdString();
    EXPECT_EQ(stored(lot.ID).Variant, "Colour=Green");
}

TEST_P(ProductLots, DeleteRemovesTheLotAndWhatItWasMadeOf)
{
    const CDBRecord_ProductInventory empty = lot("P1", 0);
    const CDBRecord_ProductInventory made = lot("P1", 5, "2.00");
    // A make shares its ID with the lot it produced, and its parts point to that lot by LotID.
    // Deleting the lot has to clear both tables.
    run("INSERT INTO VL_ProductMakes (ID, ProductID, Pieces, TakenApart, DateAdded) VALUES (?, 'P1', 5, 0, '')",
        {made.ID});
    run("INSERT INTO VL_ProductMakeParts (ID, LotID, Position, PartID, PartLotID, Quantity, Returned, UnitCost) "
        "VALUES ('mp1', ?, 0, 'A', 'PL1', '2', '0', '1')",
        {made.ID});
    QString error;
    ASSERT_EQ(remove(empty.ID, error), CheckedWrite::Done) << error.toStdString();
    // The two rows are from creating the two lots. They remain after the delete, since history
    // outlives its lot.
    EXPECT_EQ(history().size(), 2) << "nothing was in it: no history row";
    ASSERT_EQ(remove(made.ID, error), CheckedWrite::Done) << error.toStdString();
    const auto newest = history().first();
    EXPECT_EQ(newest.Kind, "removed");
    EXPECT_EQ(newest.QuantityChange, "-5");
    // The cost is copied into the history row, so it can still be read once the lot is gone.
    EXPECT_EQ(newest.UnitCost, "2.00");
    EXPECT_EQ(count("VL_ProductInventory"), 0);
    EXPECT_EQ(count("VL_ProductMakes"), 0);
    EXPECT_EQ(count("VL_ProductMakeParts"), 0);
    EXPECT_EQ(remove(made.ID, error), CheckedWrite::NotFound);
}

TEST_P(ProductLots, TransactionFormsWriteNothingWhenAStepFails)
{
    FailingConnection broken(*db);
    // Fails the history insert, so each call below gets an error partway and has to undo its
    // change to the lot.
    broken.failOn(QStringLiteral("INSERT INTO VL_ProductStockMovements"));
    CDBRecord_ProductInventory lot;
    lot.ProductID = "P1";
    lot.Quantity = 4;
    QString error;
    EXPECT_EQ(CDBAccess_ProductInventory::InsertLotInOwnTransaction(broken, lot, Kind, "tester", "", When, error),
              CheckedWrite::Error);
    EXPECT_EQ(error, FailingConnection::injectedError());
    EXPECT_EQ(count("VL_ProductInventory"), 0) << "the lot went with the history row";

    // Made on the working connection, so the lot and its first history row are really there before
    // the failing calls.
    const CDBRecord_ProductInventory kept = this->lot("P1", 6);
    CDBRecord_ProductInventory changed = kept;
    changed.Quantity = 2;
    EXPECT_EQ(CDBAccess_ProductInventory::UpdateLotInOwnTransaction(broken, changed, "", "tester", "", When, error),
              CheckedWrite::Error);
    EXPECT_EQ(stored(kept.ID).Quantity, 6);
    EXPECT_EQ(CDBAccess_ProductInventory::DeleteLotInOwnTransaction(broken, kept.ID, "tester", "", When, error),
              CheckedWrite::Error);
    EXPECT_EQ(count("VL_ProductInventory"), 1);

    // Inside a caller's transaction the form joins it: the caller's rollback takes it back.
    {
        // Never committed, so leaving the block rolls it back. The update inside reports Done, yet
        // the quantity is 6 again afterwards; had it committed by itself, 1 would remain.
        CDBTransaction outer(*db);
        ASSERT_TRUE(outer.Ok());
        changed.Quantity = 1;
        EXPECT_EQ(CDBAccess_ProductInventory::UpdateLotInOwnTransaction(*db, changed, "", "tester", "", When, error),
                  CheckedWrite::Done)
            << error.toStdString();
    }
    EXPECT_EQ(stored(kept.ID).Quantity, 6);
}

TEST_P(ProductLots, ListsReadOldestFirstWithTheirVariants)
{
    // Created first but dated last, so a list in order of creation would fail the test. The two
    // lots with equal dates are expected in the order they were made.
    const auto newer = lot("P1", 1, QString(), "V1", "2025-02-01T00:00:00.000Z");
    const auto older = lot("P1", 2, QString(), QString(), "2025-01-01T00:00:00.000Z");
    const auto tie = lot("P1", 3, QString(), QString(), "2025-01-01T00:00:00.000Z");
    lot("P2", 4);
    run("UPDATE VL_ProductInventory SET VariantID = NULL WHERE ID = ?", {older.ID});

    QList<CDBRecord_ProductInventory> lots;
    QString error;
    ASSERT_TRUE(CDBAccess_ProductInventory::ListLotsOfProduct(*db, "P1", lots, error)) << error.toStdString();
    ASSERT_EQ(lots.size(), 3);
    EXPECT_EQ(lots[0].ID, older.ID);
    EXPECT_EQ(lots[0].VariantID, "") << "NULL reads as empty";
    EXPECT_EQ(lots[1].ID, tie.ID);
    EXPECT_EQ(lots[2].ID, newer.ID);
    EXPECT_EQ(lots[2].Variant, "Colour=Red, Size=M");

    QMap<QString, QString> names, numbers;
    ASSERT_TRUE(CDBAccess_ProductInventory::ListAllLots(*db, lots, names, numbers, error)) << error.toStdString();
    // Three lots of P1 and one of P2. The list still held three from the call before, so this also
    // shows that it is replaced, not added to.
    EXPECT_EQ(lots.size(), 4);
    EXPECT_EQ(names.value("P2"), "Product P2");
    EXPECT_EQ(CDBAccess_ProductInventory::CountLotsOfProduct(*db, "P1", error), 3);

    // Without a variant among the lots the variants table is not read.
    FailingConnection broken(*db);
    broken.failOn(QStringLiteral("VL_ProductVariants"));
    // P2's lot has no variant, so the failing table is not touched. P1 has a lot with V1, and
    // there the failed lookup fails the whole list instead of returning lots without their variant
    // text.
    EXPECT_TRUE(CDBAccess_ProductInventory::ListLotsOfProduct(broken, "P2", lots, error));
    EXPECT_FALSE(CDBAccess_ProductInventory::ListLotsOfProduct(broken, "P1", lots, error));
    EXPECT_EQ(error, FailingConnection::injectedError());
}

TEST_P(ProductLots, HistoryPagesNewestFirstWithTheTotal)
{
    // Creating the lot writes one history row and the statement below adds 1099. Those share one
    // date, so their IDs decide the order. Adding 1000000 gives the numbers equal length, so text
    // order matches number order; otherwise "m99" would sort after "m1099".
    const auto first = lot("P1", 1);
    // 1100 history rows of P1 in one statement; P2 has one of its own.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1099) "
        "INSERT INTO VL_ProductStockMovements (ID, ProductID, InventoryID, Kind, QuantityChange, QuantityBefore, "
        "QuantityAfter, UnitCost, Location, UserName, Note, DateAdded) SELECT 'm' || CAST(1000000 + i AS TEXT), 'P1', "
        "?, 'adjusted', '0', 1, 1, '', '', '', '', '2025-06-01T00:00:00.000Z' FROM n",
        {first.ID});
    lot("P2", 1);
    // The limit is held between 1 and 1000: 0 and -5 give one row, 5000 gives 1000. The total
    // ignores the limit and counts all 1100.
    const struct
    {
        int limit;
        int rows;
    } cases[] = {{0, 1}, {-5, 1}, {5, 5}, {5000, 1000}};
    for (const auto &c : cases) {
        QList<CDBRecord_ProductStockMovement> movements;
        int total = 0;
        QString error;
        ASSERT_TRUE(CDBAccess_ProductInventory::ListMovementsOfProduct(*db, "P1", c.limit, movements, total, error))
            << error.toStdString();
        EXPECT_EQ(movements.size(), c.rows) << c.limit;
        EXPECT_EQ(total, 1100);
        EXPECT_EQ(movements.first().ID, "m1001099") << "newest first, ties by ID descending";
    }
}

TEST_P(ProductLots, SummaryValueAndWhatCanBeTakenApart)
{
    const auto noCost = lot("P1", 3);
    const auto costed = lot("P1", 2, "1.50");
    lot("P1", 0); // empty lots count for nothing, not even an unknown value
    // The totals of the lots as the product's page reads them.
    const auto summaryOfP1 = [&](CDBProductStockSummary &summary, QString &error) {
        QList<CDBRecord_ProductInventory> lots;
        if (!CDBAccess_ProductInventory::ListLotsOfProduct(*db, "P1", lots, error))
            return false;
        // Adds up the lots already read, without another query.
        summary = CDBAccess_ProductInventory::StockSummary(lots);
        return true;
    };
    CDBProductStockSummary summary;
    QString error;
    ASSERT_TRUE(summaryOfP1(summary, error)) << error.toStdString();
    EXPECT_EQ(summary.InStock, 5);
    EXPECT_EQ(summary.Free, 5);
    // 2 pieces at 1.50 are 300 cents. The 3 pieces without a cost add nothing to the value but
    // mark it as incomplete.
    EXPECT_EQ(summary.ValueCents, 300);
    EXPECT_FALSE(summary.ValueComplete);

    reserve(costed.ID, 1);
    // Once emptied, the lot without a cost no longer makes the value incomplete. What is left is
    // the costed lot, with 2 pieces less 1 reserved, so 1 free.
    run("UPDATE VL_ProductInventory SET Quantity = 0 WHERE ID = ?", {noCost.ID});
    ASSERT_TRUE(summaryOfP1(summary, error));
    EXPECT_EQ(summary.Free, 1);
    EXPECT_TRUE(summary.ValueComplete);

    // Made 5, 2 taken apart since, 3 left of which 2 are reserved: 1 can go.
    const auto made = lot("P1", 3);
    reserve(made.ID, 2);
    run("INSERT INTO VL_ProductMakes (ID, ProductID, Pieces, TakenApart, DateAdded) VALUES (?, 'P1', 5, 2, '')",
        {made.ID});
    QMap<QString, int> pieces;
    ASSERT_TRUE(CDBAccess_ProductInventory::TakeApartableByLot(*db, "P1", pieces, error)) << error.toStdString();
    // The smaller of two limits applies: 5 - 2 = 3 not yet taken apart, and 3 - 2 = 1 not
    // reserved. The costed lot has a free piece too but no row in VL_ProductMakes, so it is not in
    // the map.
    EXPECT_EQ(pieces, (QMap<QString, int>{{made.ID, 1}}));
}

TEST_P(ProductLots, DeleteAllOfProductLeavesOtherProductsAlone)
{
    const auto a = lot("P1", 3);
    lot("P2", 3);
    run("INSERT INTO VL_ProductMakes (ID, ProductID, Pieces, TakenApart, DateAdded) VALUES (?, 'P1', 3, 0, '')",
        {a.ID});
    run("INSERT INTO VL_ProductMakeParts (ID, LotID, Position, PartID, PartLotID, Quantity, Returned, UnitCost) "
        "VALUES ('mp1', ?, 0, 'A', 'PL1', '2', '0', '1')",
        {a.ID});
    QString error;
    // Puts a row in VL_ProductReservations. Unlike deleting a single lot, deleting all of a
    // product is not stopped by reserved pieces.
    ASSERT_TRUE(CDBAccess_ProductInventory::Reserve(*db, "P1", 2, "customerOrders", "O1", "", "", When, error))
        << error.toStdString();
    ASSERT_TRUE(CDBAccess_ProductInventory::DeleteAllOfProduct(*db, "P1", error)) << error.toStdString();
    for (const QString table : {"VL_ProductInventory", "VL_ProductStockMovements", "VL_ProductReservations"})
        EXPECT_EQ(count(table, "ProductID = 'P1'"), 0) << table.toStdString();
    // Counted without a filter because just P1 had makes and parts here.
    EXPECT_EQ(count("VL_ProductMakes"), 0);
    EXPECT_EQ(count("VL_ProductMakeParts"), 0);
    // The one lot left is P2's.
    EXPECT_EQ(count("VL_ProductInventory"), 1);
    EXPECT_TRUE(CDBAccess_ProductInventory::DeleteAllOfProduct(*db, "P9", error)) << "nothing to delete is fine";
}
