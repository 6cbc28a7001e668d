// The stock writer, its history and the reservations on a real database of each backend.
#include "partstockfixture.h"

#include "support/backendtest.h"
#include "support/failingconnection.h"

#include "server/db/settingsstore.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tables.h"
#include "server/db/transaction.h"
#include "server/stock/locations.h"
#include "server/stock/stockcounts.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stockreservations.h"
#include "server/stock/stocktotals.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <random>

using namespace stocktest;
using testsupport::QueryRows;

namespace {

// For calls whose time does not matter to the test. Where the order of changes counts, tick()
// gives rising times instead.
const QString AccessWhen = QStringLiteral("2026-03-01T09:30:00.125Z");
// Reservations are counted and released by this owner together with an id. reserve() uses "A-17"
// as that id throughout, so all of a test's reservations fall under one owner and id.
const QString Owner = QStringLiteral("assemblies");

// Every test starts from a fixture with the part P-1 and no lots. The helpers go through the
// public writers rather than plain SQL, so the stored lot, its reserved amount and its history
// arise as they do in the server, and the tests then read the tables back as short strings.
class StockAccess : public testsupport::BackendDbTest
{
protected:
    void SetUp() override
    {
        BackendDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp() ends only that function, not this one.
        // Without the check the part would be added on a database that may not have been set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The part lots of the database tests all name this part, so it has to be there before
        // add() is called.
        addPart(*db, QStringLiteral("P-1"), false);
    }

    // A later time for each change, so the history reads in the order of the test.
    QString tick() { return QStringLiteral("2026-03-01T09:30:%1.000Z").arg(++changes, 2, 10, QLatin1Char('0')); }

    // Adds a lot through the writer; the test fails unless it is done.
    void add(const CDBRecord_PartInventory &lot)
    {
        QString error;
        // ASSERT_EQ returns from this helper only. The calling test runs on after a failed add,
        // already marked as failed, so its later mismatches can be mere consequences of this one.
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovementInOwnTransaction(*db, lot, "ann", "", tick(), error),
                  StockWrite::Done)
            << error.toStdString();
    }

    // Changes the quantity and nothing else: the stored lot is read first, so its places and cost
    // go back as they were. Each call takes a tick(), even one that is refused, which matters to
    // tests that compare exact times.
    int change(const QString &id, const QString &quantity, const QString &kind, QString &error,
               const QString &note = QString())
    {
        CDBRecord_PartInventory lot;
        CDBAccess_PartInventory::Get(*db, id, lot, error);
        // Get() fills nothing useful for an unknown id and its result is not looked at, so the id
        // is set here. That way the writer is asked about the missing lot itself and can answer
        // NotFound.
        lot.InventoryID = id;
        lot.Quantity = quantity;
        return CDBAccess_PartInventory::ChangeStockInOwnTransaction(*db, lot, kind, "ann", note, tick(), error);
    }

    // The result is an int because callers compare it with both DBResult and CheckedWrite values.
    // The user name is passed with blanks around it on purpose of the check in Reservations, which
    // reads it back as "ann".
    int reserve(const QString &id, const QString &quantity, QString &error, const QString &reason = "A-17")
    {
        return CDBAccess_StockReservations::Reserve(*db, id, quantity, Owner, QStringLiteral("A-17"), reason, " ann ",
                                                    AccessWhen, error);
    }

    // tick() adds 1 before use, so the first change of a test is stamped 09:30:01. GoogleTest
    // builds a new fixture for each test, so the count starts again at 0. Past 59 calls the text
    // would no longer be a valid second.
    int changes = 0;
};

TEST_P(StockAccess, ReservedStockIsAFloorForChanges)
{
    add(lotOf("L-1", "P-1", "10"));
    QString error;
    ASSERT_EQ(reserve("L-1", "4", error), DBResult::Done) << error.toStdString();

    // With 10 in the lot and 4 reserved, 3.999 is one thousandth under the floor, while exactly 4
    // is accepted further down.
    EXPECT_EQ(change("L-1", "3.999", "used", error), StockWrite::Refused);
    EXPECT_EQ(error, "4 of this lot is reserved, so its quantity cannot go below that; 6 is free.");
    // storedLot() reads as quantity, reserved amount and second place, so this is 10 with 4
    // reserved and no Location2.
    EXPECT_EQ(storedLot(*db, "L-1"), "10|4|");
    // historyOf() gives kind, signed change, quantity before and quantity after for each row. The
    // refused change must not have added one.
    EXPECT_EQ(historyOf(*db, "L-1"), "added|+10|0|10");

    EXPECT_EQ(change("L-1", "4", "used", error), StockWrite::Done) << error.toStdString();
    EXPECT_EQ(historyOf(*db, "L-1"), "added|+10|0|10;used|-6|10|4");
    // The lot now holds 4 and all 4 are reserved, so even the smallest step of 0.001 is too much.
    EXPECT_EQ(reserve("L-1", "0.001", error), CheckedWrite::Refused);
    EXPECT_EQ(error, "Only 0 of this lot is free; 0.001 cannot be reserved.");
}

TEST_P(StockAccess, OnlyAChangedQuantityLeavesHistory)
{
    add(lotOf("L-1", "P-1", "4"));
    CDBRecord_PartInventory lot = lotOf("L-1", "P-1", "4");
    lot.Location2 = QStringLiteral("Room 9");
    lot.UnitCost = QStringLiteral("2");
    QString error;
    // The place and the cost differ but the quantity is still 4: the lot is updated and no history
    // row is written.
    ASSERT_EQ(CDBAccess_PartInventory::ChangeStockInOwnTransaction(*db, lot, "received", "ann", "", tick(), error),
              StockWrite::Done);
    // "4.000" is the same amount as "4", so this leaves no history either. Amounts are compared by
    // value, yet the lot keeps the text it was given, as the next check shows.
    EXPECT_EQ(change("L-1", "4.000", "received", error), StockWrite::Done);
    EXPECT_EQ(storedLot(*db, "L-1"), "4.000|0|Room 9");
    EXPECT_EQ(historyOf(*db, "L-1"), "added|+4|0|4");

    EXPECT_EQ(change("L-1", "6.5", "adjusted", error, "  counted again  "), StockWrite::Done);
    // This is the fourth tick() of the test, hence second 04. The row takes the cost and place of
    // the lot at that time, leaves the empty fourth place out of the joined location, keeps the
    // earlier quantity as its stored text "4.000", and has the note trimmed.
    EXPECT_EQ(QueryRows(*db, "SELECT Kind, QuantityBefore, UnitCost, Location, UserName, Note, DateAdded FROM "
                             "VL_StockMovements WHERE Kind = 'adjusted'"),
              "adjusted|4.000|2|Main / Room 9 / B4|ann|counted again|2026-03-01T09:30:04.000Z");
}

TEST_P(StockAccess, TheWriterRefusesBeforeItWrites)
{
    add(lotOf("L-1", "P-1", "5"));
    QString error;
    // One character over the limit of 500.
    const QString longNote(501, QLatin1Char('n'));
    // The first row is wrong in both kind and note, and its message shows that the note is checked
    // first. The others show that a kind must match exactly, without case folding or trimming, and
    // that "added" and "removed", which inserting and deleting write themselves, are not open to a
    // caller.
    const struct
    {
        const char *kind;
        QString note;
        const char *message;
    } cases[] = {
        {"sell", longNote, "The note is 501 characters; the limit is 500."},
        {"Used", "", "A change of stock is \"used\", \"received\" or \"adjusted\"."},
        {" used", "", "A change of stock is \"used\", \"received\" or \"adjusted\"."},
        {"added", "", "A change of stock is \"used\", \"received\" or \"adjusted\"."},
        {"removed", "", "A change of stock is \"used\", \"received\" or \"adjusted\"."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(change("L-1", "1", c.kind, error, c.note), StockWrite::Refused) << c.kind;
        EXPECT_EQ(error, c.message);
    }
    EXPECT_EQ(change("L-9", "1", "used", error), StockWrite::NotFound);
    // An insert with an id already in use must not overwrite: the quantity stays 5 rather than
    // becoming 9, and no second "added" row appears.
    EXPECT_EQ(CDBAccess_PartInventory::InsertWithMovementInOwnTransaction(*db, lotOf("L-1", "P-1", "9"), "", "",
                                                                          AccessWhen, error),
              StockWrite::Exists);
    EXPECT_EQ(storedLot(*db, "L-1"), "5|0|");
    EXPECT_EQ(historyOf(*db, "L-1"), "added|+5|0|5");
}

TEST_P(StockAccess, DeletingALot)
{
    add(lotOf("L-0", "P-1", "0"));
    add(lotOf("L-7", "P-1", "7"));
    add(lotOf("L-R", "P-1", "3"));
    QString error;
    ASSERT_EQ(reserve("L-R", "0.001", error), DBResult::Done);

    // Any reserved amount blocks the deletion, here the smallest one of 0.001 out of 3.
    EXPECT_EQ(CDBAccess_PartInventory::DeleteWithMovementInOwnTransaction(*db, "L-R", "ann", "", tick(), error),
              StockWrite::Refused);
    EXPECT_EQ(error, "0.001 of this lot is reserved: it cannot be deleted until that is released or used.");
    EXPECT_EQ(CDBAccess_PartInventory::DeleteWithMovementInOwnTransaction(*db, "L-0", "ann", "", tick(), error),
              StockWrite::Done);
    EXPECT_EQ(CDBAccess_PartInventory::DeleteWithMovementInOwnTransaction(*db, "L-7", "ann", "", tick(), error),
              StockWrite::Done);
    // The second deletion finds no lot and must not write another "removed" row, which the history
    // of L-7 confirms below.
    EXPECT_EQ(CDBAccess_PartInventory::DeleteWithMovementInOwnTransaction(*db, "L-7", "ann", "", tick(), error),
              StockWrite::NotFound);

    EXPECT_EQ(historyOf(*db, "L-0"), "added|+0|0|0") << "an empty lot goes without a row";
    // The history outlives its lot. The deletion is recorded as a change from 7 to 0, so the
    // changes of a deleted lot add up to nothing.
    EXPECT_EQ(historyOf(*db, "L-7"), "added|+7|0|7;removed|-7|7|0");
    EXPECT_EQ(storedLot(*db, "L-R"), "3|0.001|");
}

TEST_P(StockAccess, AFailedHistoryRowUndoesTheLotChange)
{
    add(lotOf("L-1", "P-1", "5"));
    testsupport::FailingConnection failing(*db);
    // Only statements that add a history row are made to fail, so the write to the lot itself can
    // succeed and has to be rolled back. L-1 was added through the plain connection and keeps its
    // first row.
    failing.failOn(QStringLiteral("INSERT INTO VL_StockMovements"));
    QString error;
    CDBRecord_PartInventory lot = lotOf("L-1", "P-1", "2");
    EXPECT_EQ(CDBAccess_PartInventory::ChangeStockInOwnTransaction(failing, lot, "used", "", "", AccessWhen, error),
              StockWrite::Error);
    // The prefix tells which step failed, so the error is the forced one and not some earlier
    // fault.
    EXPECT_TRUE(error.startsWith("writing the stock history: ")) << error.toStdString();
    EXPECT_EQ(CDBAccess_PartInventory::InsertWithMovementInOwnTransaction(failing, lotOf("L-2", "P-1", "1"), "", "",
                                                                          AccessWhen, error),
              StockWrite::Error);
    EXPECT_EQ(CDBAccess_PartInventory::DeleteWithMovementInOwnTransaction(failing, "L-1", "", "", AccessWhen, error),
              StockWrite::Error);
    // Read through the real connection: the change to 2, the insert of L-2 and the deletion of L-1
    // have each been undone whole.
    EXPECT_EQ(storedLot(*db, "L-1"), "5|0|");
    EXPECT_EQ(storedLot(*db, "L-2"), "");
    EXPECT_EQ(historyOf(*db, "L-1"), "added|+5|0|5");
}

TEST_P(StockAccess, TheWriterJoinsTheCallersTransaction)
{
    add(lotOf("L-1", "P-1", "5"));
    QString error;
    {
        // A caller that takes two lots: the second is refused, so the first stays untaken.
        CDBTransaction outer(*db);
        ASSERT_TRUE(outer.Ok());
        EXPECT_EQ(change("L-1", "1", "used", error), StockWrite::Done);
        EXPECT_EQ(change("L-1", "0", "sell", error), StockWrite::Refused);
        // A refusal inside the outer transaction makes its Commit() fail, so the change that had
        // already reported Done is lost with it and the lot reads 5 again. A caller must therefore
        // look at Commit() and not only at the result of each write.
        EXPECT_FALSE(outer.Commit());
    }
    EXPECT_EQ(storedLot(*db, "L-1"), "5|0|");
    {
        // A new transaction on the same connection must work after the failed one.
        CDBTransaction outer(*db);
        EXPECT_EQ(change("L-1", "1", "used", error), StockWrite::Done);
        EXPECT_TRUE(outer.Commit());
    }
    // A single "used" row from 5 to 1: the one written in the first block went with its
    // transaction.
    EXPECT_EQ(historyOf(*db, "L-1"), "added|+5|0|5;used|-4|5|1");
}

TEST_P(StockAccess, Reservations)
{
    add(lotOf("L-1", "P-1", "10"));
    QString error;
    // "2.5000" is refused for its fourth decimal, while "2.500" is accepted below. Unreadable,
    // empty, zero and negative amounts all get the same message.
    for (const char *refused : {"0", "-1", "", "2.5000", "x"}) {
        EXPECT_EQ(reserve("L-1", refused, error), CheckedWrite::Refused) << refused;
        EXPECT_EQ(error, "The quantity to reserve must be more than 0.");
    }
    EXPECT_EQ(reserve("L-9", "1", error), DBResult::NotFound);
    // The reason is longer than its column takes and is cut to 500 characters rather than refused,
    // unlike the note of a stock change.
    ASSERT_EQ(reserve("L-1", "2.500", error, QString(600, QLatin1Char('r'))), DBResult::Done);
    // 10 less the 2.5 already reserved leaves 7.5, so this takes the rest and the next 0.001 is
    // refused.
    ASSERT_EQ(reserve("L-1", "7.5", error, ""), DBResult::Done) << "exactly what is free";
    EXPECT_EQ(reserve("L-1", "0.001", error), CheckedWrite::Refused);
    // The amount is stored in its shortest form, "2.500" as 2.5, the user name is trimmed, and the
    // part is filled in from the lot, since reserve() never passes one.
    EXPECT_EQ(QueryRows(*db, "SELECT Quantity, LENGTH(Reason), UserName, PartID FROM VL_StockReservations ORDER BY "
                             "Quantity"),
              "2.5|500|ann|P-1;7.5|0|ann|P-1");
    EXPECT_EQ(storedLot(*db, "L-1"), "10|10|");
    EXPECT_EQ(CDBAccess_StockReservations::CountByOwner(*db, Owner, "A-17", error), 2);

    QList<CDBRecord_StockReservation> listed;
    ASSERT_TRUE(CDBAccess_StockReservations::ListByPart(*db, "P-1", listed, error));
    ASSERT_EQ(listed.size(), 2);
    // Given back against a lot that reads less than it: never below 0.
    ASSERT_TRUE(CDBAccess_PartInventory::SetLotReserved(*db, "L-1", 2000, error));
    // Picked by its quantity, so the test does not depend on the order in which ListByPart()
    // returns the two.
    CDBRecord_StockReservation seven = listed.at(0).Quantity == "7.5" ? listed.at(0) : listed.at(1);
    ASSERT_TRUE(CDBAccess_StockReservations::Remove(*db, seven, error)) << error.toStdString();
    EXPECT_EQ(storedLot(*db, "L-1"), "10|0|");

    // A reservation whose lot is gone is still given back.
    ASSERT_EQ(QueryRows(*db, "DELETE FROM VL_PartInventory WHERE InventoryID = 'L-1'"), "");
    // The reservation of 2.5 is still left. Its lot was deleted with plain SQL because the writer
    // refuses to delete a lot with a reserved amount.
    EXPECT_TRUE(CDBAccess_StockReservations::ReleaseAllOfOwner(*db, Owner, "A-17", error)) << error.toStdString();
    EXPECT_EQ(CDBAccess_StockReservations::CountByOwner(*db, Owner, "A-17", error), 0);
    // Releasing for an owner with no reservations is a success, not an error.
    EXPECT_TRUE(CDBAccess_StockReservations::ReleaseAllOfOwner(*db, Owner, "nobody", error));
}

TEST_P(StockAccess, ListsAndOrders)
{
    // L-A and L-B share a date, so the order between them needs a second rule. A byte order of
    // their places would put "Shelf B" first, as a capital S sorts before a small one.
    CDBRecord_PartInventory shelfB = lotOf("L-B", "P-1", "1", "2026-02-02T00:00:00Z");
    shelfB.Location2 = QStringLiteral("Shelf B");
    CDBRecord_PartInventory shelfA = lotOf("L-A", "P-1", "1", "2026-02-02T00:00:00Z");
    shelfA.Location2 = QStringLiteral("shelf a");
    CDBRecord_PartInventory older = lotOf("L-Z", "P-1", "1", "2026-02-01T00:00:00Z");
    older.Location2 = QStringLiteral("Z");
    // Added in the order B, A, Z, so the order of insertion cannot pass for the expected one.
    for (const auto &lot : {shelfB, shelfA, older})
        add(lot);
    QList<CDBRecord_PartInventory> lots;
    QString error;
    ASSERT_TRUE(CDBAccess_PartInventory::ListByPartOldestFirst(*db, "P-1", lots, error));
    QStringList order;
    for (const auto &lot : lots)
        order.append(lot.InventoryID);
    // L-Z leads by its date alone, for both its id and its place sort last.
    EXPECT_EQ(order, QStringList({"L-Z", "L-A", "L-B"}));

    // A negative limit gives an empty list, and the three lots left in it from the call before are
    // cleared.
    EXPECT_EQ(CDBAccess_PartInventory::ListAll(*db, lots, error, -1), DBResult::Done);
    EXPECT_TRUE(lots.isEmpty());
    EXPECT_EQ(CDBAccess_PartInventory::ListAll(*db, lots, error, 2), DBResult::Done);
    EXPECT_EQ(lots.size(), 2);

    // The history of a part: newest first, a page of 1 to 1000 rows, the total of all.
    for (int i = 0; i < 250; ++i) {
        CDBRecord_PartInventory lot = older;
        // Written straight to the history, so the lot itself stays at 1. With the three "added"
        // rows this makes 253. The seconds run from 00 to 59 and repeat, so several rows share the
        // latest time.
        ASSERT_TRUE(CDBAccess_StockMovements::Insert(
            *db, lot, "used", "1", "0", "", "",
            QStringLiteral("2026-04-01T00:00:%1.000Z").arg(i % 60, 2, 10, QLatin1Char('0')), error));
    }
    QList<CDBRecord_StockMovement> rows;
    int total = 0;
    // A limit of 0 is raised to 1, while the total still counts every row of the part.
    ASSERT_TRUE(CDBAccess_StockMovements::ListByPart(*db, "P-1", 0, rows, total, error));
    EXPECT_EQ(rows.size(), 1);
    EXPECT_EQ(total, 253);
    EXPECT_EQ(rows.at(0).DateAdded, "2026-04-01T00:00:59.000Z");
    ASSERT_TRUE(CDBAccess_StockMovements::ListByPart(*db, "P-1", 5000, rows, total, error));
    EXPECT_EQ(rows.size(), 253);
    // The "added" rows carry March times from tick() and the others April ones, so they come last.
    EXPECT_EQ(rows.last().Kind, "added");
}

TEST_P(StockAccess, PlacesAndLocationNames)
{
    CDBRecord_PartInventory lot = lotOf("L-1", "P-1", "1");
    lot.Location2 = QStringLiteral(" Shelf A ");
    add(lot);
    QString error;
    // Product lots use the same places as part lots. "shelf a" differs only in case from the place
    // of the part lot and must not be listed twice.
    for (const auto &[id, shelf] : {std::pair<const char *, const char *>{"PL-1", "shelf a"}, {"PL-2", "Bin 2"}}) {
        ASSERT_TRUE(mediatest::insertFilledRow(*db, ProductInventoryTableTemplate(),
                                               {{"ID", id}, {"Location2", shelf}, {"Location4", "Top"}}, error))
            << error.toStdString();
    }
    QList<QStringList> places;
    ASSERT_TRUE(ListStockPlaces(*db, places, error)) << error.toStdString();
    // One list for each of the four place levels, merged from both kinds of lot, trimmed, sorted
    // and without case-blind duplicates. "Shelf A" keeps the spelling of the part lot.
    EXPECT_EQ(places, (QList<QStringList>{{"Main"}, {"Bin 2", "Shelf A"}, {"B4"}, {"Top"}}));

    QStringList names;
    // A stored value counts only if it is an array of four names that differ without regard to
    // case. Too few names, an object, "Bin" beside "bin" and text that is not JSON all fall back
    // to the defaults.
    const struct
    {
        const char *stored;
        QStringList names;
    } cases[] = {
        {R"(["Hall","Room","Shelf","Box"])", {"Hall", "Room", "Shelf", "Box"}},
        {R"(["Hall","Room","Shelf"])", DefaultLocationNames()},
        {R"({"a":"b"})", DefaultLocationNames()},
        {R"(["Bin","Room","Shelf","bin"])", DefaultLocationNames()},
        {"not json", DefaultLocationNames()},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(WriteSetting(*db, "inventoryLocationNames", c.stored, AccessWhen, error), SettingResult::Stored);
        // An unusable setting is not an error: the load succeeds. The list is reused between
        // cases, so the second one also shows that the defaults replace the custom names of the
        // first.
        EXPECT_TRUE(LoadLocationNames(*db, names, error));
        EXPECT_EQ(names, c.names) << c.stored;
    }
    ASSERT_TRUE(SaveLocationNames(*db, {" Hall ", "Room", "Shelf", "Box"}, AccessWhen, error));
    QString stored;
    ASSERT_EQ(ReadSetting(*db, "inventoryLocationNames", stored, error), SettingResult::Found);
    // Saved as compact JSON with the blanks around "Hall" removed, in the form the first case
    // above loads.
    EXPECT_EQ(stored, R"(["Hall","Room","Shelf","Box"])");
}

// The count sheet finds plain words among product lots of ASCII texts in the database and
// matches the others itself: over generated texts (letters that fold to ASCII elsewhere, LIKE's
// own characters, blanks and tabs, the " / " and line breaks that join the texts) the lots it
// lists and counts are those the words are found in, case blind, in the texts as people read
// them, as the whole list read and matched here gives them.
TEST_P(StockAccess, CountSheetProductLotsAreThoseTheWordsAreFoundIn)
{
    // Each run tests other data. The trace prints the seed with a failure; setting it here by hand
    // repeats that run.
    const quint32 seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 engine(seed);
    // Gives 0 to n - 1, so n must be above 0. The numbers of mt19937 are fixed by the C++ standard
    // and the modulo adds nothing that differs between libraries, so a seed means the same data
    // everywhere.
    const auto below = [&engine](int n) { return int(engine() % quint32(n)); };
    // U+212A, the Kelvin sign, folds to k and U+017F, the long s, folds to s, so a text that is
    // not ASCII can match a plain ASCII word. The percent sign and underscore are wildcards in
    // LIKE and must be found only as themselves.
    const QStringList pieces = {"a", "A", "k", "K", "\u212a", "s",  "S", "\u017f", "\u00e4", "\u00c4",
                                "%", "_", "!", "1", " ",      "\t", "/", "-",      "x",      "\n"};
    // Joins 0 to most pieces of one character each. With 0 pieces the string is still null when it
    // reaches BindText().
    const auto text = [&](int most) {
        QString made;
        for (int i = below(most + 1); i > 0; --i)
            made += pieces.at(below(int(pieces.size())));
        return BindText(made);
    };
    QString error;
    for (int i = 0; i < 6; ++i) {
        // PR-0 has an empty name, so its lots must be found by the product id instead.
        ASSERT_TRUE(mediatest::insertFilledRow(*db, ProductsTableTemplate(),
                                               {{"ID", QStringLiteral("PR-%1").arg(i)},
                                                {"Name", i == 0 ? BindText(QString()) : text(5)},
                                                {"PartNumber", text(3)}},
                                               error))
            << error.toStdString();
        ASSERT_TRUE(mediatest::insertFilledRow(*db, ProductVariantsTableTemplate(),
                                               {{"ID", QStringLiteral("V-%1").arg(i)},
                                                {"ProductID", QStringLiteral("PR-%1").arg(i)},
                                                {"Attributes", text(5)}},
                                               error))
            << error.toStdString();
    }
    for (int i = 0; i < 60; ++i) {
        // 0 to 5 name a real product and 6 one that does not exist.
        const int product = below(7);
        // 0 to 5 name a real variant, 6 a missing one, and 7 and 8 none. The variant is drawn
        // apart from the product, so a lot may carry a variant of another product.
        const int variant = below(9);
        ASSERT_TRUE(mediatest::insertFilledRow(
            *db, ProductInventoryTableTemplate(),
            {{"ID", QStringLiteral("PL-%1").arg(i, 2, 10, QLatin1Char('0'))},
             {"ProductID", product == 6 ? QStringLiteral("PR-gone") : QStringLiteral("PR-%1").arg(product)},
             {"VariantID", variant >= 6 ? (variant == 6 ? BindText("V-gone") : BindText(QString()))
                                        : QStringLiteral("V-%1").arg(variant)},
             {"Location1", text(4)},
             {"Location2", text(4)},
             {"Location4", text(3)},
             {"Notes", text(6)},
             {"DateAdded", QStringLiteral("2026-01-0%1T00:00:00Z").arg(1 + below(3))}},
            error))
            << error.toStdString();
    }

    // What the words find, read from the whole list of lots.
    QList<CDBRecord_ProductInventory> lots;
    QMap<QString, QString> names;
    QMap<QString, QString> numbers;
    ASSERT_TRUE(CDBAccess_ProductInventory::ListAllLots(*db, lots, names, numbers, error)) << error.toStdString();
    // The reference answer: the total of matching lots, then the sorted ids of those within the
    // limit. Seven matches at a limit of 5 give "7:" and five ids.
    const auto expected = [&](const QString &search, int limit) {
        // Only spaces part the words. A tab or line break stays inside its word and has to be
        // found in the text as well.
        const QStringList words = search.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList ids;
        int total = 0;
        for (const CDBRecord_ProductInventory &lot : std::as_const(lots)) {
            const QString name = names.value(lot.ProductID).isEmpty() ? lot.ProductID : names.value(lot.ProductID);
            // The line break between the fields lets a word that contains one match across two of
            // them: "a\nk" is found where the name ends in a and the part number starts with k.
            const QString all =
                QStringList{name, numbers.value(lot.ProductID), lot.Variant, lot.LocationText(), lot.Notes}.join(
                    QLatin1Char('\n'));
            // Every word must occur, each in any field. A search without words matches all the
            // lots.
            if (!std::all_of(words.cbegin(), words.cend(),
                             [&all](const QString &word) { return all.contains(word, Qt::CaseInsensitive); }))
                continue;
            // Counting goes on past the limit. Which ids are kept depends on the order of
            // ListAllLots(), so the count sheet must cut its rows in that same order.
            if (++total <= limit)
                ids.append(lot.ID);
        }
        ids.sort();
        return QString::number(total) + QLatin1Char(':') + ids.join(QLatin1Char('|'));
    };
    int found = 0;
    for (int i = 0; i < 150; ++i) {
        QString search = text(3);
        if (below(2))
            search += QLatin1Char(' ') + text(2);
        const int limit = QList<int>{1, 5, 1000}.at(below(3));
        QList<StockCountRow> rows;
        unsigned int total = 0;
        ASSERT_TRUE(ListStockCountSheet(*db, search, limit, rows, total, error, true)) << error.toStdString();
        QStringList ids;
        // This test adds no part lots, so each row is expected to be a product lot.
        for (const StockCountRow &row : std::as_const(rows))
            ids.append(row.ProductLot.ID);
        ids.sort();
        const QString answer = QString::number(total) + QLatin1Char(':') + ids.join(QLatin1Char('|'));
        EXPECT_EQ(answer.toStdString(), expected(search, limit).toStdString())
            << "search \"" << search.toStdString() << "\" limit " << limit;
        // Counts the searches that found some of the 60 lots but not all of them.
        found += total > 0 && total < 60 ? 1 : 0;
    }
    // Guards the test itself: if nearly all searches matched nothing or everything, the
    // comparisons above would prove little.
    EXPECT_GT(found, 20);
}

// The lot list writes its lots as text: each must be the bytes ToJson's object gives, for
// texts that need escaping, characters beyond ASCII, empty and unreadable amounts; so does the
// count sheet with its rows.
TEST(StockJson, WrittenAsTextIsWhatTheObjectGives)
{
    // The quotes and the backslash need escaping, and U+1F529 takes two UTF-16 units in a QString,
    // so a writer that goes unit by unit must keep the pair together.
    CDBRecord_PartInventory lot = lotOf("L-\"1\"\\", "P-\u00e4\U0001F529", "12.5");
    lot.Location1 = QStringLiteral("Hall\tA\n");
    lot.Location3 = QString(QChar(0x01)) + QStringLiteral("</script>\u2028");
    lot.Notes = QStringLiteral("a \"quoted\" note / \u00ff");
    for (const char *reserved : {"", "2", "x", "0.125"}) {
        lot.Reserved = QLatin1String(reserved);
        CJsonText json;
        json.beginArray();
        lot.WriteJson(json);
        json.endArray();
        // QJsonObject writes its keys in sorted order, so WriteJson() has to emit them in that
        // order too. A new field has to be added to both ToJson() and WriteJson(), at its sorted
        // place in the latter.
        EXPECT_EQ(json.take().toStdString(),
                  QJsonDocument(QJsonArray{lot.ToJson()}).toJson(QJsonDocument::Compact).toStdString())
            << "reserved " << reserved;
    }

    // The count sheet's rows: a part lot with its part's figures, a product lot with its variant.
    StockCountRow part;
    // The lot still carries the last reserved amount of the loop above, 0.125.
    part.PartLot = lot;
    part.Name = QStringLiteral("Washer \"M6\"");
    part.Unit = QStringLiteral("kg");
    part.WholeUnits = false;
    StockCountRow product;
    product.IsProduct = true;
    product.Name = QStringLiteral("Cart \u00e4");
    product.ProductLot.ID = QStringLiteral("PL-1");
    product.ProductLot.ProductID = QStringLiteral("PR-1");
    product.ProductLot.VariantID = QStringLiteral("V-1");
    product.ProductLot.Variant = QStringLiteral("Colour: Red");
    product.ProductLot.Location2 = QStringLiteral("Shelf\t2");
    // Product amounts are set as integers, where a part lot takes its amounts as text, so the two
    // rows exercise different number output.
    product.ProductLot.Quantity = 12;
    product.ProductLot.Reserved = 3;
    product.ProductLot.UnitCost = QStringLiteral("1.50");
    product.ProductLot.Notes = QStringLiteral("n\u2028");
    product.ProductLot.DateAdded = AccessWhen;
    for (const StockCountRow &row : {part, product}) {
        CJsonText json;
        json.beginArray();
        row.WriteJson(json);
        json.endArray();
        EXPECT_EQ(json.take().toStdString(),
                  QJsonDocument(QJsonArray{row.ToJson()}).toJson(QJsonDocument::Compact).toStdString());
    }
}

// Runs each StockAccess test once for every backend. StockJson is a plain TEST without a database
// and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, StockAccess, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
