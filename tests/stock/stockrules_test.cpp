// The pure rules of part stock: quantity and cost texts, the lot's free amount, locations,
// the change texts and kinds of the history, location names and the delete keys.
#include "server/api/deletekeys.h"
#include "server/stock/locations.h"
#include "server/stock/partlot.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stockreservations.h"
#include "support/seeding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using testsupport::jsonObject;

// The starting point of the lot tests. It sets just the ID, the part and the quantity, so that
// when a test spoils one field, the refusal comes from that field.
CDBRecord_PartInventory validLot()
{
    CDBRecord_PartInventory lot;
    lot.InventoryID = QStringLiteral("L-1");
    lot.PartID = QStringLiteral("P-1");
    lot.Quantity = QStringLiteral("10");
    return lot;
}

} // namespace

// One table serves both checks, as their limits differ. "1000000" has seven digits, too many for a
// quantity but not for a cost, and "1.0001" has four decimals, again fine for a cost only. Leading
// zeros do not count, so "000012.500" passes both. An empty text is refused as a quantity but
// taken as a cost, which may be left out.
TEST(StockRules, QuantityAndUnitCostTexts)
{
    const struct
    {
        const char *text;
        bool quantity;
        bool cost;
    } cases[] = {
        {"0", true, true},           {"12", true, true},         {"0.25", true, true},    {"000012.500", true, true},
        {"999999.999", true, true},  {"1000000", false, true},   {"1.0001", false, true}, {"1.000001", false, true},
        {"1.0000001", false, false}, {"12345678", false, false}, {"", false, true},       {".5", false, false},
        {"5.", false, false},        {"-1", false, false},       {"1,5", false, false},   {" 1", false, false},
        {"1e3", false, false},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_EQ(CheckQuantityText(QString::fromLatin1(c.text), error), c.quantity) << c.text;
        EXPECT_EQ(CheckUnitCostText(QString::fromLatin1(c.text), error), c.cost) << c.text;
    }
    // Only the wording matters from here on, so the results of the two calls are dropped.
    QString error;
    CheckQuantityText(QStringLiteral("x"), error);
    EXPECT_EQ(error, "Quantity must be a number such as 12 or 0.25 (at most 6 digits, and at most 3 decimals).");
    CheckUnitCostText(QStringLiteral("x"), error);
    EXPECT_EQ(error, "Unit cost must be an amount such as 1.50 or 0.022 (at most 7 digits, and at most 6 decimals).");
}

// A reserved text that is negative or no number counts as 0, which leaves the whole quantity free.
// When more is reserved than the lot holds, as with 5 and 5.5, the free amount stops at 0 but the
// reserved amount is still reported as 5.5. Results lose their trailing zeros, so "2.500" reads
// back as "2.5".
TEST(StockRules, ReservedAndFreeAmountsNeverGoNegative)
{
    const struct
    {
        const char *quantity;
        const char *reserved;
        const char *readReserved;
        const char *free;
    } cases[] = {
        {"10", "4", "4", "6"},
        {"10", "", "0", "10"},
        {"10", "lots", "0", "10"},
        {"10", "-3", "0", "10"},
        {"5", "5.5", "5.5", "0"},
        {"2.500", "2.500", "2.5", "0"},
        {"7.25", "0.001", "0.001", "7.249"},
    };
    for (const auto &c : cases) {
        CDBRecord_PartInventory lot = validLot();
        lot.Quantity = QString::fromLatin1(c.quantity);
        lot.Reserved = QString::fromLatin1(c.reserved);
        EXPECT_EQ(lot.ReservedQuantity(), c.readReserved) << c.quantity << " " << c.reserved;
        EXPECT_EQ(lot.FreeQuantity(), c.free) << c.quantity << " " << c.reserved;
        // The JSON carries the amount as read, not the stored text: a lot with "lots" in Reserved
        // goes out with "0".
        EXPECT_EQ(lot.ToJson().value("reserved").toString(), c.readReserved);
    }
}

TEST(StockRules, LocationsJoinTheirNonEmptyTrimmedFields)
{
    EXPECT_EQ(LocationText({"Main", " Room 2 ", "", "B4"}), "Main / Room 2 / B4");
    // Fields of spaces alone count as empty, so no separators are left behind.
    EXPECT_EQ(LocationText({"", "  ", "", ""}), "");
    // The index counts from 0 and the key from 1.
    EXPECT_EQ(LocationKey(0), "location1");
    EXPECT_EQ(LocationKey(3), "location4");
}

TEST(StockRules, ReadingALotTakesTextsOnlyAndNeverTheReservedAmount)
{
    CDBRecord_PartInventory lot = validLot();
    QString error;
    EXPECT_FALSE(CDBRecord_PartInventory::FromJson(jsonObject(R"({"id": 7, "partId": "P"})"), lot, error));
    EXPECT_EQ(error, "\"id\" must be a string.");
    EXPECT_EQ(lot.InventoryID, "L-1") << "a refused read leaves the lot as it was";
    // The keys are read in a fixed order: the quantity before the locations.
    EXPECT_FALSE(CDBRecord_PartInventory::FromJson(jsonObject(R"({"location1": 1, "quantity": 2})"), lot, error));
    // Both keys in that body are wrong, so the message shows which one was read first.
    EXPECT_EQ(error, "\"quantity\" must be a string.");

    // A null quantity is not refused here: it replaces the "10" of the lot with an empty text. The
    // "reserved" key does not cause a refusal either, but its "5" is not taken over.
    ASSERT_TRUE(CDBRecord_PartInventory::FromJson(
        jsonObject(R"({"id": "L-2", "partId": "P-2", "quantity": null, "reserved": "5", "location3": "Shelf"})"), lot,
        error));
    EXPECT_EQ(lot.Quantity, "");
    EXPECT_EQ(lot.Reserved, "");
    EXPECT_EQ(lot.Location3, "Shelf");
    // Reading checks the types and Validate() checks the contents, so the emptied quantity is only
    // refused at this second step.
    EXPECT_FALSE(lot.Validate(error));
    EXPECT_EQ(error, "Quantity must be a number such as 12 or 0.25 (at most 6 digits, and at most 3 decimals).");
}

// The marks of docs/routes.md on a lot's keys: a lot read from a body without a key marked
// needed is refused, without any other key it is taken; the ID is the server's to make.
TEST(StockRules, AnAddNeedsExactlyTheLotKeysMarkedSo)
{
    // A body with every needed key filled. Each round of the loop takes one key out of a copy, so
    // a refusal can only come from that missing key.
    QJsonObject sample = validLot().ToJson();
    sample.insert(QStringLiteral("unitCost"), QStringLiteral("1.5"));
    sample.insert(QStringLiteral("location1"), QStringLiteral("Shelf"));
    const auto &fields = CDBRecord_PartInventory::Fields();
    QStringList needed;
    for (const auto &field : fields.Fields) {
        // Keys that are not read from a body have no say in an add, and those the server makes are
        // covered at the end of the test.
        if (!field.Has(DBFieldUse::JsonIn) || field.Has(DBFieldUse::ServerMade))
            continue;
        if (field.NeededByAdd())
            needed.append(field.Key);
        QJsonObject without = sample;
        without.remove(field.Key);
        CDBRecord_PartInventory lot;
        QString error;
        // The left side is true when the lot is refused at either step. Validate() runs only if
        // the read succeeded, so error holds the message of the step that refused.
        EXPECT_EQ(!CDBRecord_PartInventory::FromJson(without, lot, error) || !lot.Validate(error), field.NeededByAdd())
            << field.Key.toStdString() << ": " << error.toStdString();
    }
    // The loop only compares behaviour with the marks. This fixes the marks themselves, so that
    // changing a mark and the behaviour together still fails the test.
    EXPECT_EQ(needed, QStringList({"partId", "quantity"}));

    // A body without an ID can be read, but the lot is not valid until MakeEmptyKeys() has filled
    // the ID in. The server therefore has to make the keys before it validates.
    sample.remove(QStringLiteral("id"));
    CDBRecord_PartInventory lot;
    QString error;
    ASSERT_TRUE(CDBRecord_PartInventory::FromJson(sample, lot, error));
    EXPECT_FALSE(lot.Validate(error));
    fields.MakeEmptyKeys(lot);
    EXPECT_TRUE(lot.Validate(error)) << error.toStdString();
    EXPECT_EQ(lot.InventoryID.size(), 36);
}

// Rows that break two fields at once pin the order of the checks: a too long location is reported
// before a missing ID, a missing ID before a missing part, and a bad quantity before a bad unit
// cost. Moving a check in Validate() changes which message a user sees.
TEST(StockRules, ValidationReportsTheFirstFailureInItsOrder)
{
    // One character over the limit of 200.
    const QString longText(201, QLatin1Char('x'));
    const struct
    {
        // A std::function rather than a plain function pointer, because the first row's lambda
        // captures longText.
        std::function<void(CDBRecord_PartInventory &)> change;
        const char *message;
    } cases[] = {
        {[&](CDBRecord_PartInventory &l) {
             l.Location3 = longText;
             l.InventoryID.clear();
         },
         "Location 3 is 201 characters; the limit is 200."},
        {[](CDBRecord_PartInventory &l) {
             l.InventoryID.clear();
             l.PartID.clear();
         },
         "ID is required."},
        {[](CDBRecord_PartInventory &l) { l.InventoryID = QStringLiteral("a/b"); },
         "ID must not contain any of / \\ ? # %"},
        {[](CDBRecord_PartInventory &l) { l.PartID = QStringLiteral(" P"); },
         "Part must not start or end with a space."},
        {[](CDBRecord_PartInventory &l) {
             l.Quantity = QStringLiteral("1.2345");
             l.UnitCost = QStringLiteral("x");
         },
         "Quantity must be a number such as 12 or 0.25 (at most 6 digits, and at most 3 decimals)."},
        {[](CDBRecord_PartInventory &l) { l.UnitCost = QStringLiteral("1.1234567"); },
         "Unit cost must be an amount such as 1.50 or 0.022 (at most 7 digits, and at most 6 decimals)."},
        {[](CDBRecord_PartInventory &l) { l.Notes = QString(2049, QLatin1Char('n')); },
         "Notes is 2049 characters; the limit is 2048."},
    };
    for (const auto &c : cases) {
        CDBRecord_PartInventory lot = validLot();
        c.change(lot);
        QString error;
        EXPECT_FALSE(lot.Validate(error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
    CDBRecord_PartInventory lot = validLot();
    // Locations are free text: the slash, the question mark and the outer spaces that are refused
    // in an ID or a part are accepted here.
    lot.Location1 = QStringLiteral(" any / thing? ");
    QString error;
    EXPECT_TRUE(lot.Validate(error)) << error.toStdString();
}

// What counts is the value and not the way it is written, so "3.000" is a whole number. A part
// that is not counted in whole units takes 3.5 as well.
TEST(StockRules, WholeUnitPartsTakeWholeQuantitiesOnly)
{
    const struct
    {
        const char *quantity;
        bool wholeUnits;
        bool accepted;
    } cases[] = {{"3", true, true}, {"3.000", true, true}, {"3.5", true, false}, {"3.5", false, true}};
    for (const auto &c : cases) {
        CDBRecord_PartInventory lot = validLot();
        lot.Quantity = QString::fromLatin1(c.quantity);
        QString error;
        EXPECT_EQ(lot.CheckWholeUnits(c.wholeUnits, error), c.accepted) << c.quantity;
        if (!c.accepted) {
            EXPECT_EQ(error, "This part is counted in whole units: the quantity must be a whole number.");
        }
    }
}

// The quantity, cost and notes are checked before the locations, so a body with both a null
// location2 and a wrong unitCost gets the message about the first group. Unlike FromJson(), a
// change refuses null instead of reading it as empty.
TEST(StockRules, AChangeTakesTextsAndKeepsWhatItDoesNotName)
{
    const struct
    {
        const char *body;
        const char *error; // empty: applied
    } refused[] = {
        {R"({"quantity": 5})", "quantity, unitCost and notes must be text."},
        {R"({"notes": null})", "quantity, unitCost and notes must be text."},
        {R"({"location2": null, "unitCost": true})", "quantity, unitCost and notes must be text."},
        {R"({"location2": null})", "location2 must be text."},
        {R"({"location1": "A", "location4": []})", "location4 must be text."},
    };
    for (const auto &c : refused) {
        CDBRecord_PartInventory lot = validLot();
        QString error;
        EXPECT_FALSE(ApplyLotChange(jsonObject(c.body), lot, error)) << c.body;
        EXPECT_EQ(error, c.error);
        // The last row matters most here: its location1 is good and its location4 is not, and even
        // the good one must not have been applied.
        EXPECT_EQ(lot.Location1, "") << "a refused change leaves the lot alone";
    }
    CDBRecord_PartInventory lot = validLot();
    lot.Location1 = QStringLiteral("Hall");
    lot.UnitCost = QStringLiteral("1.5");
    QString error;
    // A key that a change may not touch is passed over without an error, so the "partId" of this
    // body leaves the lot with P-1.
    ASSERT_TRUE(ApplyLotChange(jsonObject(R"({"notes": "n", "location2": "Shelf B", "partId": "X"})"), lot, error));
    EXPECT_EQ(lot.Notes, "n");
    EXPECT_EQ(lot.Location1, "Hall");
    EXPECT_EQ(lot.Location2, "Shelf B");
    EXPECT_EQ(lot.Quantity, "10");
    EXPECT_EQ(lot.UnitCost, "1.5");
    EXPECT_EQ(lot.PartID, "P-1");
}

// The change is after minus before and carries a sign even when it is zero: "4" to "4.000" is
// "+0". A text that is no number counts as 0, so "junk" to "3" is "+3".
TEST(StockRules, ChangeTextsAndComparisonsWorkOnNumbers)
{
    const struct
    {
        const char *before;
        const char *after;
        const char *change;
        int compare; // after against before
    } cases[] = {
        {"0", "0", "+0", 0},     {"4", "4.000", "+0", 0},
        {"10", "4", "-6", -1},   {"7", "0", "-7", -1},
        {"2", "4.5", "+2.5", 1}, {"0.001", "0", "-0.001", -1},
        {"junk", "3", "+3", 1},  {"999999.999", "0", "-999999.999", -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QuantityChangeText(QString::fromLatin1(c.before), QString::fromLatin1(c.after)), c.change)
            << c.before << " -> " << c.after;
        // The arguments are the other way round than in the line above: after comes first, so a
        // fall from 10 to 4 gives -1.
        EXPECT_EQ(CompareQuantityText(QString::fromLatin1(c.after), QString::fromLatin1(c.before)), c.compare);
    }
}

// The words are matched trimmed and in any case, and a given word wins over the direction: "use"
// from 5 to 6 is still "used". Without a word the numbers decide: a fall, as from 5 to 4.999, is
// "used", and an equal or higher amount is "received". The stored kinds, such as "used", are not
// accepted as request words.
TEST(StockRules, MovementKindsFromTheWordsOfARequest)
{
    const struct
    {
        const char *word;
        const char *before;
        const char *after;
        const char *kind; // null: refused
    } cases[] = {
        {"use", "5", "6", "used"},          {" USE ", "5", "5", "used"},     {"Receive", "5", "1", "received"},
        {" Adjust ", "5", "1", "adjusted"}, {"", "5", "4.999", "used"},      {"", "5", "5", "received"},
        {"", "5", "5.000", "received"},     {"", "1", "2", "received"},      {"used", "5", "1", nullptr},
        {"received", "5", "1", nullptr},    {"adjusted", "5", "1", nullptr}, {"sell", "5", "1", nullptr},
    };
    for (const auto &c : cases) {
        // A value that no kind has, to show that a refused word leaves the output as it was.
        QString kind = QStringLiteral("unset");
        const bool read = ReadMovementKind(QString::fromLatin1(c.word), QString::fromLatin1(c.before),
                                           QString::fromLatin1(c.after), kind);
        EXPECT_EQ(read, c.kind != nullptr) << c.word;
        EXPECT_EQ(kind, c.kind ? QString::fromLatin1(c.kind) : QStringLiteral("unset")) << c.word;
    }
}

TEST(StockRules, MovementNotesAreMeasuredTrimmed)
{
    QString error;
    // The text is 504 characters long with its spaces and passes, because the 500 left after
    // trimming are exactly the limit.
    EXPECT_TRUE(CheckMovementNote(QStringLiteral("  ") + QString(500, QLatin1Char('n')) + QStringLiteral("  "), error));
    EXPECT_FALSE(CheckMovementNote(QString(501, QLatin1Char('n')), error));
    EXPECT_EQ(error, "The note is 501 characters; the limit is 500.");
}

// Names are compared trimmed and without regard to case, so " Bin " and "bin" clash. The message
// quotes the later one. The rows with 40 and 41 characters sit on either side of the length limit.
TEST(StockRules, LocationNames)
{
    const struct
    {
        QStringList names;
        const char *error; // empty: accepted
    } cases[] = {
        {{"Hall", "Room", "Shelf", "Box"}, ""},
        {{"Hall", "Room", "Shelf"}, "There are 4 location fields: give each of them a name."},
        {{"Hall", " ", "Shelf", "Box"}, "Location field 2 needs a name."},
        {{"Hall", "Room", QString(41, QLatin1Char('x')), "Box"},
         "The name of location field 3 is 41 characters; the limit is 40."},
        {{"Hall", "Room", QString(40, QLatin1Char('x')), "Box"}, ""},
        {{" Bin ", "Room", "bin", "Box"}, "Two location fields are called \"bin\": each needs its own name."},
    };
    for (const auto &c : cases) {
        QString error;
        // An empty message in the table stands for an accepted list, so the first character tells
        // which result to expect.
        EXPECT_EQ(CheckLocationNames(c.names, error), *c.error == 0) << c.names.join(',').toStdString();
        if (*c.error) {
            EXPECT_EQ(error, c.error);
        }
    }
    EXPECT_EQ(LocationNamesFromJson(QJsonArray{" Hall ", "Room", "Shelf", "Box"}),
              QStringList({"Hall", "Room", "Shelf", "Box"}));
    // The reader has no error text: a wrong number of names or an entry that is not text gives an
    // empty list, which the caller has to treat as a refusal.
    EXPECT_TRUE(LocationNamesFromJson(QJsonArray{"Hall", "Room", "Shelf"}).isEmpty());
    EXPECT_TRUE(LocationNamesFromJson(QJsonArray{"Hall", "Room", "Shelf", 4}).isEmpty());
    // Writing trims too but does not insist on four names.
    EXPECT_EQ(LocationNamesToJson({" a ", "b"}), QJsonArray({"a", "b"}));
}

// Reservations of other lots are left out, and one without a reason is shown by its owner.
TEST(StockRules, ReservedForNamesReasonOrOwnerInListOrder)
{
    CDBRecord_StockReservation first;
    first.InventoryID = QStringLiteral("L-1");
    first.Reason = QStringLiteral("Assembly A-17");
    first.Quantity = QStringLiteral("2");
    // A copy that differs in its lot alone, so only the lot ID can keep it out of the text.
    CDBRecord_StockReservation other = first;
    other.InventoryID = QStringLiteral("L-2");
    CDBRecord_StockReservation second;
    second.InventoryID = QStringLiteral("L-1");
    second.OwnerID = QStringLiteral("O-9");
    second.Quantity = QStringLiteral("1.5");
    EXPECT_EQ(ReservedForText({first, other, second}, validLot()), "Assembly A-17 (2), O-9 (1.5)");
    EXPECT_EQ(ReservedForText({other}, validLot()), "");
}

// Repeated, empty and non-text entries are dropped without an error, and the first place of a key
// decides its order. If "keys" is missing or is no list, the result is empty, the same as for a
// list with nothing usable in it.
TEST(StockRules, DeleteKeysAreTextsInOrderEachOnce)
{
    EXPECT_EQ(readDeleteKeys(jsonObject(R"({"keys": ["A", "A", "", 5, "B"]})")), QStringList({"A", "B"}));
    EXPECT_TRUE(readDeleteKeys(jsonObject(R"({"keys": "A"})")).isEmpty());
    EXPECT_TRUE(readDeleteKeys(jsonObject("{}")).isEmpty());
}
