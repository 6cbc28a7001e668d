// Supplier lines of parts: JSON, checks, pack unit cost and the plain data access.

#include "cataloguecases.h"
#include "cataloguedb.h"

#include "server/catalogue/partsupplier.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {

// Compared as whole text, so a change to the wording in the validation has to be made here too.
// The limits it names are the ones the rows of the validation test probe.
const QString QuantityMessage = QStringLiteral(
    "Quantity per pack must be a number above 0 such as 100 or 2.5 (at most 6 digits, and at most 3 decimals), or "
    "left empty.");
// Unlike the quantity message it asks for nothing above 0, as a price of 0 passes.
const QString PriceMessage =
    QStringLiteral("Price per pack must be an amount such as 12.50 (digits, with at most two decimals).");

// Builds a line that passes Validate() as it stands, with both pack amounts left empty. The owner
// table must be exactly "parts" in lower case; the validation test shows "Parts" being refused.
CDBRecord_PartSupplier PartSupplierLine(const QString &id, const QString &partId, const QString &supplierId)
{
    CDBRecord_PartSupplier line;
    line.ID = id;
    line.OwnerTable = QStringLiteral("parts");
    line.OwnerID = partId;
    line.SupplierID = supplierId;
    line.DateAdded = SampleDate;
    return line;
}

TEST(PartSupplierPackUnitCost, SixDecimalsHalvesUpOrEmpty)
{
    // The quantity comes before the price here, so {"0.5", "1", "2"} means 1 / 0.5 = 2.
    struct Row
    {
        const char *quantity;
        const char *price;
        const char *cost;
    };
    // The rows with an empty cost have a quantity of zero (also written 0.000), a missing amount,
    // a price with three decimals or a quantity with four.
    const Row rows[] = {
        {"3", "1", "0.333333"}, {"3", "2", "0.666667"}, {"0.256", "0.01", "0.039063"}, // 0.0390625, half up
        {"0.5", "1", "2"},      {" 4 ", " 10 ", "2.5"}, {"0", "5", ""},
        {"0.000", "5", ""},     {"", "5", ""},          {"3", "", ""},
        {"3", "1.001", ""},     {"0.0001", "1", ""},
    };
    for (const Row &row : rows) {
        const QString quantity = QLatin1String(row.quantity);
        const QString price = QLatin1String(row.price);
        EXPECT_EQ(PackUnitCostText(quantity, price), QLatin1String(row.cost)) << row.price << " / " << row.quantity;

        // The same amounts go through a record, whose JSON must carry the cost that the free
        // function gives.
        CDBRecord_PartSupplier line;
        line.PackQuantity = quantity;
        line.PackPrice = price;
        EXPECT_EQ(line.ToJson().value(QStringLiteral("packUnitCost")).toString(), QLatin1String(row.cost));
    }
}

TEST(PartSupplierJson, PreferredFlagFromBoolsAndWords)
{
    struct Row
    {
        QJsonValue value;
        bool preferred;
    };
    // Only the bool true and the words "true" and "yes" count, in any case and with blanks around
    // them. Everything else here reads as false without failing the record, even the number 1 and
    // the text "1".
    const Row rows[] = {
        {true, true},
        {false, false},
        {"true", true},
        {"TrUe", true},
        {" yEs\t", true},
        {1, false},
        {"1", false},
        {"no", false},
        {QJsonValue::Null, false},
        {QJsonArray{true}, false},
        {QJsonObject{{"a", true}}, false},
    };
    for (const Row &row : rows) {
        CDBRecord_PartSupplier line;
        QString error;
        ASSERT_TRUE(CDBRecord_PartSupplier::FromJson({{"preferred", row.value}}, line, error));
        // PreferredGiven records that the key was there, not that its value made sense: null, an
        // array and an object set it too. That keeps "asked for false" apart from "said nothing".
        EXPECT_TRUE(line.PreferredGiven);
        EXPECT_EQ(line.Preferred, row.preferred) << QJsonDocument(QJsonArray{row.value}).toJson().toStdString();
        // The flag goes in only: it is read from JSON but not written back out.
        EXPECT_FALSE(line.ToJson().contains(QStringLiteral("preferred")));
    }

    CDBRecord_PartSupplier line;
    // Both flags start as true so that reading JSON without the key has to reset them. Otherwise a
    // record used twice would keep the wish of the earlier JSON.
    line.PreferredGiven = line.Preferred = true;
    QString error;
    ASSERT_TRUE(CDBRecord_PartSupplier::FromJson({{"id", "L-1"}}, line, error));
    EXPECT_FALSE(line.PreferredGiven);
    EXPECT_FALSE(line.Preferred);
}

TEST(PartSupplierJson, ReadsTrimsAmountsAndFailsWhole)
{
    const QJsonObject json{{"id", "L-1"},
                           {"ownerTable", "parts"},
                           {"ownerId", "P-1"},
                           {"supplierId", "S-1"},
                           {"supplierPartNumber", " X-1 "},
                           {"packQuantity", " 2.5 "},
                           {"packPrice", "\t10\n"},
                           {"notes", " n "},
                           {"dateAdded", SampleDate}};
    CDBRecord_PartSupplier line;
    QString error;
    // Only the two amounts lose their blanks. The part number and the notes keep theirs, as they
    // are free text.
    ASSERT_TRUE(CDBRecord_PartSupplier::FromJson(json, line, error)) << error.toStdString();
    EXPECT_EQ(line.PackQuantity, QStringLiteral("2.5"));
    EXPECT_EQ(line.PackPrice, QStringLiteral("10"));
    EXPECT_EQ(line.SupplierPartNumber, QStringLiteral(" X-1 "));
    EXPECT_EQ(line.Notes, QStringLiteral(" n "));
    // 10 / 2.5 = 4, worked out from the trimmed amounts.
    EXPECT_EQ(line.ToJson().value(QStringLiteral("packUnitCost")).toString(), QStringLiteral("4"));

    // A wrong type anywhere leaves the earlier record whole.
    QJsonObject wrong = json;
    // A JSON number is refused, not converted. The new supplier ID has the right type, so if
    // fields were copied to the record as they were read, S-2 could get in before the failure; S-1
    // below shows that it doesn't.
    wrong.insert(QStringLiteral("packPrice"), 12.5);
    wrong.insert(QStringLiteral("supplierId"), "S-2");
    EXPECT_FALSE(CDBRecord_PartSupplier::FromJson(wrong, line, error));
    EXPECT_EQ(error, QStringLiteral("\"packPrice\" must be a string."));
    EXPECT_EQ(line.SupplierID, QStringLiteral("S-1"));
    EXPECT_EQ(line.PackPrice, QStringLiteral("10"));
}

// Each row breaks a valid line in one place and expects the exact message for it. Rows come in
// pairs around the limits, so moving a limit by one digit makes a row fail.
TEST(PartSupplierValidation, FirstFailingRuleGivesTheMessage)
{
    struct Row
    {
        const char *name;
        std::function<void(CDBRecord_PartSupplier &)> change;
        QString message; // empty: passes
    };
    // One character over the limit of 200 for the supplier's part number.
    const QString longText(201, QLatin1Char('x'));
    // A quantity may run from 0.001 to 999999.999 and needs a digit on both sides of its point, so
    // .5 and 2. are refused. A price may have ten digits before the point and two after it, and
    // may be 0. Notes of 2049 characters are one over their limit.
    const Row rows[] = {
        {"valid", [](CDBRecord_PartSupplier &) {}, {}},
        {"owner with a capital", [](CDBRecord_PartSupplier &l) { l.OwnerTable = "Parts"; },
         "A supplier of this kind belongs to a part."},
        {"no ID", [](CDBRecord_PartSupplier &l) { l.ID.clear(); }, "ID is required."},
        {"part with a slash", [](CDBRecord_PartSupplier &l) { l.OwnerID = "P/1"; },
         "Part must not contain any of / \\ ? # %"},
        {"no supplier", [](CDBRecord_PartSupplier &l) { l.SupplierID.clear(); }, "Supplier is required."},
        {"quantity 0", [](CDBRecord_PartSupplier &l) { l.PackQuantity = "0"; }, QuantityMessage},
        {"quantity 0.000", [](CDBRecord_PartSupplier &l) { l.PackQuantity = "0.000"; }, QuantityMessage},
        {"quantity .5", [](CDBRecord_PartSupplier &l) { l.PackQuantity = ".5"; }, QuantityMessage},
        {"quantity 2.", [](CDBRecord_PartSupplier &l) { l.PackQuantity = "2."; }, QuantityMessage},
        {"seven integer digits", [](CDBRecord_PartSupplier &l) { l.PackQuantity = "1234567"; }, QuantityMessage},
        {"four decimals", [](CDBRecord_PartSupplier &l) { l.PackQuantity = "1.2345"; }, QuantityMessage},
        {"quantity 999999.999", [](CDBRecord_PartSupplier &l) { l.PackQuantity = "999999.999"; }, {}},
        {"quantity 0.001", [](CDBRecord_PartSupplier &l) { l.PackQuantity = "0.001"; }, {}},
        {"price three decimals", [](CDBRecord_PartSupplier &l) { l.PackPrice = "1.005"; }, PriceMessage},
        {"price 5.", [](CDBRecord_PartSupplier &l) { l.PackPrice = "5."; }, PriceMessage},
        {"price eleven digits", [](CDBRecord_PartSupplier &l) { l.PackPrice = "12345678901"; }, PriceMessage},
        {"price 0", [](CDBRecord_PartSupplier &l) { l.PackPrice = "0"; }, {}},
        {"price 0.5", [](CDBRecord_PartSupplier &l) { l.PackPrice = "0.5"; }, {}},
        {"price ten digits", [](CDBRecord_PartSupplier &l) { l.PackPrice = "1234567890.12"; }, {}},
        {"long part number", [longText](CDBRecord_PartSupplier &l) { l.SupplierPartNumber = longText; },
         "Supplier's part number is 201 characters; the limit is 200."},
        {"long notes", [](CDBRecord_PartSupplier &l) { l.Notes = QString(2049, 'n'); },
         "Notes is 2049 characters; the limit is 2048."},
    };
    for (const Row &row : rows) {
        // A fresh line for each row, so that one row's change can't carry over into the next.
        CDBRecord_PartSupplier line = PartSupplierLine("L-1", "P-1", "S-1");
        row.change(line);
        QString error;
        EXPECT_EQ(line.Validate(error), row.message.isEmpty()) << row.name;
        // For a row that passes, the expected message is empty, so this also checks that success
        // leaves no error text.
        EXPECT_EQ(error, row.message) << row.name;
    }

    // The values check alone looks at none of owner and IDs.
    CDBRecord_PartSupplier bare;
    // This line has an owner table that Validate() refuses and no IDs at all, yet ValidateValues()
    // passes it. Empty amounts are fine too, as both may be left out.
    bare.OwnerTable = QStringLiteral("Parts");
    QString error;
    EXPECT_TRUE(bare.ValidateValues(error)) << error.toStdString();
}

TEST(PartSupplierValidation, WholeUnitsWantWholePacks)
{
    struct Row
    {
        const char *quantity;
        bool wholeUnits;
        bool passes;
    };
    // It is the value that counts, not the way it is written: "2.000" is whole and " 3 " passes
    // with its blanks, while "2.5" is refused only when the part is counted in whole units. An
    // empty quantity passes, since there is no pack size to judge.
    const Row rows[] = {
        {"2.000", true, true}, {"2.5", true, false}, {"", true, true}, {"2.5", false, true}, {" 3 ", true, true}};
    for (const Row &row : rows) {
        CDBRecord_PartSupplier line;
        line.PackQuantity = QLatin1String(row.quantity);
        QString error;
        EXPECT_EQ(CheckWholePackQuantity(line, row.wholeUnits, error), row.passes) << row.quantity;
        EXPECT_EQ(error, row.passes ? QString()
                                    : QStringLiteral("The part is counted in whole units, so a pack is a whole "
                                                     "number of it."));
    }
}

// The helpers put suppliers and parts in with plain SQL, so these tests need no other access
// class. Lines can also be stored without either, which the tests for missing names depend on.
class PartSupplierAccess : public CatalogueDbTest
{
protected:
    void AddSupplier(const char *id, const char *name)
    {
        Run(QStringLiteral("INSERT INTO VL_Suppliers (ID, Name, Description, Phone, Email, URL, DateAdded) "
                           "VALUES (?, ?, '', '', '', '', '')"),
            {QLatin1String(id), QLatin1String(name)});
    }
    void AddPart(const char *id, const char *name)
    {
        Run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                           "VALUES (?, ?, '', '', '')"),
            {QLatin1String(id), QLatin1String(name)});
    }
    // A failed ASSERT in here marks the test as failed but returns only from this helper; the
    // calling test goes on.
    void Insert(const CDBRecord_PartSupplier &line)
    {
        QString error;
        ASSERT_EQ(CDBAccess_PartSuppliers::Insert(*Db, line, error), DBResult::Done) << error.toStdString();
    }
    // Keeps the order of the lines, so one comparison checks both which lines came back and how
    // they were sorted.
    QStringList IdsOf(const QList<CDBRecord_PartSupplier> &lines)
    {
        QStringList ids;
        for (const CDBRecord_PartSupplier &line : lines)
            ids.append(line.ID);
        return ids;
    }
};

TEST_P(PartSupplierAccess, WritesReadsAndKeepsPartSupplierAndDate)
{
    CDBRecord_PartSupplier line = PartSupplierLine("L-1", "P-1", "S-1");
    line.PackQuantity = QStringLiteral(" 2.5 ");
    line.PackPrice = QStringLiteral(" 10 ");
    // The preferred wish is set on the line but is not part of what is stored: the line read back
    // below has PreferredGiven false.
    line.PreferredGiven = line.Preferred = true;
    Insert(line);

    const CDBQueryResult stored = Db->Exec(QStringLiteral(
        "SELECT PackQuantity, PackPrice, SupplierPartNumber, Notes FROM VL_PartSuppliers WHERE ID = 'L-1'"));
    ASSERT_TRUE(stored.Ok);
    EXPECT_EQ(stored.Value(0, 0).toString(), QStringLiteral("2.5"));
    EXPECT_EQ(stored.Value(0, 1).toString(), QStringLiteral("10"));
    EXPECT_FALSE(stored.Value(0, 2).isNull()); // empty text, never NULL
    EXPECT_FALSE(stored.Value(0, 3).isNull());

    QString error;
    // The ID alone makes it a duplicate: part and supplier both differ from the stored line, and
    // it is still Exists.
    CDBRecord_PartSupplier other = PartSupplierLine("L-1", "P-9", "S-9");
    EXPECT_EQ(CDBAccess_PartSuppliers::Insert(*Db, other, error), DBResult::Exists);

    // Carries another part, supplier and date under the same ID. Update must ignore those three
    // and write the rest, as the reads below show.
    CDBRecord_PartSupplier changed = PartSupplierLine("L-1", "P-2", "S-2");
    changed.DateAdded = QStringLiteral("2030-01-01T00:00:00Z");
    changed.SupplierPartNumber = QStringLiteral("X-9");
    changed.PackQuantity = QStringLiteral(" 4 ");
    ASSERT_EQ(CDBAccess_PartSuppliers::Update(*Db, changed, error), DBResult::Done) << error.toStdString();

    CDBRecord_PartSupplier read;
    ASSERT_EQ(CDBAccess_PartSuppliers::Get(*Db, QStringLiteral("L-1"), read, error), DBResult::Done);
    EXPECT_EQ(read.OwnerTable, QStringLiteral("parts"));
    EXPECT_EQ(read.OwnerID, QStringLiteral("P-1"));
    EXPECT_EQ(read.SupplierID, QStringLiteral("S-1"));
    EXPECT_EQ(read.DateAdded, SampleDate);
    EXPECT_EQ(read.SupplierPartNumber, QStringLiteral("X-9"));
    EXPECT_EQ(read.PackQuantity, QStringLiteral("4"));
    // The changed line had no price, so the update replaced the stored 10 with empty text. Update
    // writes the whole set of values; a field left empty is cleared, not kept.
    EXPECT_EQ(read.PackPrice, QString());
    EXPECT_FALSE(read.PackPrice.isNull());
    EXPECT_FALSE(read.PreferredGiven);

    // Looks the line up by part and supplier together. S-2 finds nothing, which confirms that the
    // supplier given to Update was not stored.
    EXPECT_EQ(CDBAccess_PartSuppliers::Find(*Db, QStringLiteral("P-1"), QStringLiteral("S-1"), read, error),
              DBResult::Done);
    EXPECT_EQ(read.ID, QStringLiteral("L-1"));
    EXPECT_EQ(CDBAccess_PartSuppliers::Find(*Db, QStringLiteral("P-1"), QStringLiteral("S-2"), read, error),
              DBResult::NotFound);

    // Has the same part and supplier as the stored line but another ID, so NotFound shows that
    // Update goes by ID. The Delete of L-2 after it shows that the failed update didn't add a line
    // either.
    CDBRecord_PartSupplier missing = PartSupplierLine("L-2", "P-1", "S-1");
    EXPECT_EQ(CDBAccess_PartSuppliers::Update(*Db, missing, error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_PartSuppliers::Delete(*Db, QStringLiteral("L-2"), error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_PartSuppliers::Delete(*Db, QStringLiteral("L-1"), error), DBResult::Done);
    EXPECT_EQ(CDBAccess_PartSuppliers::Get(*Db, QStringLiteral("L-1"), read, error), DBResult::NotFound);
}

TEST_P(PartSupplierAccess, ListsBySupplierNameWhateverTheCase)
{
    AddSupplier("S-b", "beta");
    AddSupplier("S-A", "Alpha");
    AddSupplier("S-c", "CHARLIE");
    // The sort keys are Alpha for L-0 and L-3, Az-gone for L-4, beta for L-1 and CHARLIE for L-2.
    // A case-sensitive sort would put CHARLIE before beta, and the lines go in out of order so
    // that insertion order can't pass for sorting.
    for (const auto &[id, supplier] : {std::pair{"L-1", "S-b"}, std::pair{"L-2", "S-c"}, std::pair{"L-3", "S-A"},
                                       std::pair{"L-4", "Az-gone"}, std::pair{"L-0", "S-A"}})
        Insert(PartSupplierLine(QLatin1String(id), QStringLiteral("P-1"), QLatin1String(supplier)));
    // A line of another part, which must stay out of the list and the count and survive the
    // deletion for P-1.
    Insert(PartSupplierLine(QStringLiteral("L-9"), QStringLiteral("P-2"), QStringLiteral("S-A")));

    QList<CDBRecord_PartSupplier> lines;
    QString error;
    ASSERT_EQ(CDBAccess_PartSuppliers::ListByOwner(*Db, QStringLiteral("parts"), QStringLiteral("P-1"), lines, error),
              DBResult::Done);
    // Names without regard to case, then line ID; a line whose supplier is gone sorts by
    // the supplier's ID among the names.
    EXPECT_EQ(IdsOf(lines), (QStringList{"L-0", "L-3", "L-4", "L-1", "L-2"}));
    EXPECT_EQ(CDBAccess_PartSuppliers::CountForPart(*Db, QStringLiteral("P-1"), error), 5);

    // A leftover entry, to show that ListByOwner empties the list it is given even when it finds
    // nothing, and returns Done in that case.
    lines.append(PartSupplierLine("stale", "P-1", "S-1"));
    EXPECT_EQ(CDBAccess_PartSuppliers::ListByOwner(*Db, QStringLiteral("products"), QStringLiteral("P-1"), lines,
                                                   error),
              DBResult::Done);
    EXPECT_TRUE(lines.isEmpty());
    // The owner is table and ID together: "products" with P-1 matches none of the part's lines,
    // and the count stays at 5. Deleting nothing is Done here, whereas Delete by line ID returns
    // NotFound.
    EXPECT_EQ(CDBAccess_PartSuppliers::DeleteByOwner(*Db, QStringLiteral("products"), QStringLiteral("P-1"), error),
              DBResult::Done);
    EXPECT_EQ(CDBAccess_PartSuppliers::CountForPart(*Db, QStringLiteral("P-1"), error), 5);

    EXPECT_EQ(CDBAccess_PartSuppliers::DeleteByOwner(*Db, QStringLiteral("parts"), QStringLiteral("P-1"), error),
              DBResult::Done);
    EXPECT_EQ(CDBAccess_PartSuppliers::CountForPart(*Db, QStringLiteral("P-1"), error), 0);
    EXPECT_EQ(CDBAccess_PartSuppliers::CountForPart(*Db, QStringLiteral("P-2"), error), 1);
}

TEST_P(PartSupplierAccess, PartNamesOfSupplierFallBackToThePartId)
{
    AddPart("P-1", "Washer");
    AddPart("P-2", "Bolt");
    // P-0gone gets no row in the parts table, so its line has no name to show and the part ID
    // takes its place in the sorted names.
    for (const auto &[id, part] : {std::pair{"L-1", "P-1"}, std::pair{"L-2", "P-2"}, std::pair{"L-3", "P-0gone"}})
        Insert(PartSupplierLine(QLatin1String(id), QLatin1String(part), QStringLiteral("S-1")));
    // Another supplier's line for P-1, so that matching by part instead of supplier would show up
    // as a second Washer.
    Insert(PartSupplierLine(QStringLiteral("L-4"), QStringLiteral("P-1"), QStringLiteral("S-2")));

    // Starts with a leftover name, which must be gone afterwards: the result replaces the list and
    // isn't appended to it.
    QStringList names{QStringLiteral("stale")};
    QString error;
    ASSERT_TRUE(CDBAccess_PartSuppliers::PartNamesOfSupplier(*Db, QStringLiteral("S-1"), names, error));
    EXPECT_EQ(names, (QStringList{"Bolt", "P-0gone", "Washer"}));
}

TEST_P(PartSupplierAccess, DatabaseFailuresComeBackWithTheirText)
{
    Db->Close();
    QString error;
    const CDBRecord_PartSupplier line = PartSupplierLine("L-1", "P-1", "S-1");
    QStringList names;
    // -1 marks a failure, as 0 is a proper answer for a part without lines. A caller has to test
    // for it before using the count.
    EXPECT_EQ(CDBAccess_PartSuppliers::CountForPart(*Db, line.OwnerID, error), -1);
    EXPECT_FALSE(error.isEmpty());
    // Cleared so that the text of the first failure can't satisfy the check on the second.
    error.clear();
    EXPECT_FALSE(CDBAccess_PartSuppliers::PartNamesOfSupplier(*Db, line.SupplierID, names, error));
    EXPECT_FALSE(error.isEmpty());
}

// Covers the TEST_P cases of this fixture. The plain TEST cases above use no database and run
// once.
CATALOGUE_ON_EVERY_BACKEND(PartSupplierAccess);

} // namespace
