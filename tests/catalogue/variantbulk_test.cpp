// Work on several variants of one product: generation, bulk change, lookup by a person's
// text and the check before deletion, with their sentences.

#include "recordjson.h"
#include "varianttestrows.h"

#include "server/catalogue/productvariant.h"

namespace {

// The one time used for variants added by hand and by generation, so that a stored date can be
// compared exactly.
const QString Date = QStringLiteral("2024-03-01T10:00:00Z");
// The text for generation, where a name takes several values; the quoted piece is what was typed,
// without the blanks around it.
const QString NoAttributeWithValues = QStringLiteral(
    "\"%1\" is no attribute with its values: write a name and what it can be, like Colour: Red, Blue, Green.");
const QString TooMany = QStringLiteral("That is %1 variants; at most 200 are made at once. Make them in several goes.");

// Builds long inputs: each copy of the piece gets its number, from 0, in place of %1.
// Repeat("W%1", 3, ",") gives "W0,W1,W2".
QString Repeat(const QString &piece, int count, const QString &separator)
{
    QStringList pieces;
    for (int i = 0; i < count; ++i)
        pieces.append(piece.arg(i));
    return pieces.join(separator);
}

} // namespace

TEST(VariantSentences, AddedText)
{
    // The two counts choose the sentence. With nothing added it speaks only of those already
    // there, and each count picks its own singular or plural, as in "1 variant was added; 2 were
    // there already."
    const struct
    {
        int added, there;
        QString text;
    } cases[] = {
        {3, 0, "3 variants were added."},
        {1, 0, "1 variant was added."},
        {1, 2, "1 variant was added; 2 were there already."},
        {2, 1, "2 variants were added; 1 was there already."},
        {0, 1, "That variant is there already."},
        {0, 4, "All 4 of those variants are there already."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Show(VariantsAddedText(c.added, c.there)), Show(c.text)) << c.added << "/" << c.there;
}

// One field is named with its trimmed value, and a blank value reads as "taken away". With both
// fields the values are left out, and the verb is "were" even for 1 variant, since it belongs to
// the two fields.
TEST(VariantSentences, ChangedText)
{
    using Map = QMap<QString, QString>;
    const struct
    {
        Map values;
        int changed;
        QString text;
    } cases[] = {
        {Map{{"retailPrice", " 12.50 "}}, 3, "The retail price of 3 variants was set to 12.50."},
        {Map{{"stockLevel", ""}}, 1, "The stock level of 1 variant was taken away."},
        {Map{{"stockLevel", "4"}}, 2, "The stock level of 2 variants was set to 4."},
        {Map{{"retailPrice", " "}}, 2, "The retail price of 2 variants was taken away."},
        {Map{{"retailPrice", "1"}, {"stockLevel", "2"}}, 1,
         "The retail price and the stock level of 1 variant were set."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Show(VariantsChangedText(c.values, c.changed)), Show(c.text));
}

// Gives each test a database with two products and no variants. The helpers write the rows a test
// starts from and read single columns back, so that results are checked in the table and not only
// by what a call reports.
class VariantBulk : public CatalogueDbTest
{
protected:
    void SetUp() override
    {
        CatalogueDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this check the inserts below would go on without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddProduct("P1", "Bike");
        AddProduct("P2", "Trike");
    }

    // Writes the row directly, with just an ID and a name, so these tests do not depend on the
    // product's own checks.
    void AddProduct(const QString &id, const QString &name)
    {
        InsertFixtureRow(*Db, "VL_Products", {{"ID", id}, {"Name", name}});
    }

    // Goes through the real Insert and not through a plain row, unlike the products.
    void AddVariant(const QString &id, const QString &product, const QString &attributes,
                    const QString &price = QString())
    {
        CDBRecord_ProductVariant variant;
        variant.id = id;
        variant.ownerTable = QStringLiteral("products");
        variant.ownerId = product;
        variant.attributes = attributes;
        variant.retailPrice = price;
        variant.dateAdded = Date;
        QString error;
        // In a helper, ASSERT leaves only the helper: the calling test is marked as failed but
        // runs on.
        ASSERT_EQ(CDBAccess_ProductVariants::Insert(*Db, variant, error), DBResult::Done) << Show(error);
    }

    // Reads one column of one variant as text. The column name is put into the statement because a
    // name cannot be bound as a parameter; the ID is bound.
    QString Field(const QString &id, const char *column)
    {
        const CDBQueryResult result =
            Db->Exec(QStringLiteral("SELECT %1 FROM VL_ProductVariants WHERE ID = ?").arg(QLatin1String(column)), {id});
        // A null column and an empty one both come back as an empty text, so comparing with ""
        // accepts either.
        return result.Value(0, 0).toString();
    }

    // Fills in the database and the date, which are the same in each call. The result is one of
    // the CheckedWrite codes.
    int Generate(const QString &product, const QString &specification, QStringList &added, int &there, QString &error)
    {
        return CDBAccess_ProductVariants::Generate(*Db, product, specification, Date, added, there, error);
    }
};

// The last attribute turns fastest: all sizes of Red come before the first size of Blue. Two
// colours and two sizes give 4 variants.
TEST_P(VariantBulk, GenerationMakesCombinationsLikeAnOdometer)
{
    QStringList added;
    int there = -1;
    QString error;
    ASSERT_EQ(Generate("P1", "Colour: Red, Blue; Size: S, M", added, there, error), CheckedWrite::Done) << Show(error);
    EXPECT_EQ(added,
              (QStringList{"Colour=Red, Size=S", "Colour=Red, Size=M", "Colour=Blue, Size=S", "Colour=Blue, Size=M"}));
    EXPECT_EQ(there, 0);
    EXPECT_EQ(VariantsAddedText(added.size(), there), "4 variants were added.");

    // The same run again must find all four by their keys. The list still holds the four from the
    // first run, so this also checks that the call empties it.
    ASSERT_EQ(Generate("P1", "Colour: Red, Blue; Size: S, M", added, there, error), CheckedWrite::Done);
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(there, 4);
    EXPECT_EQ(VariantsAddedText(added.size(), there), "All 4 of those variants are there already.");
    EXPECT_EQ(AttributesOf(*Db, "P1").size(), 4);
}

// The variant added by hand has the key "colour=red;size=s", the same as the generated
// "Colour=Red, Size=S", so that combination counts as already there.
TEST_P(VariantBulk, GenerationKnowsVariantsWrittenInAnotherOrderAndCase)
{
    AddVariant("V1", "P1", "size=s, colour=red");
    QStringList added;
    int there = 0;
    QString error;
    // The three spellings of red collapse into one value, written as it was first typed, and the
    // empty value after the last comma is dropped. That leaves 1 x 2 combinations: size S is there
    // already and M is new.
    ASSERT_EQ(Generate("P1", "Colour: Red, red, RED\nSize= S , M,", added, there, error), CheckedWrite::Done)
        << Show(error);
    EXPECT_EQ(added, (QStringList{"Colour=Red, Size=M"}));
    EXPECT_EQ(there, 1);
    EXPECT_EQ(VariantsAddedText(added.size(), there), "1 variant was added; 1 was there already.");
    // The new variant's row carries its key and the date given.
    const CDBQueryResult row = Db->Exec("SELECT VariantKey, DateAdded, ID FROM VL_ProductVariants WHERE Attributes = "
                                        "'Colour=Red, Size=M'");
    // The values below are read by row number, so the test must stop if the row is not there.
    ASSERT_EQ(row.Rows.size(), 1);
    EXPECT_EQ(row.Value(0, 0).toString(), "colour=red;size=m");
    EXPECT_EQ(row.Value(0, 1).toString(), Date);
    // The ID is made during generation and cannot be known here, so only its length is compared.
    EXPECT_EQ(row.Value(0, 2).toString().size(), 36);
}

TEST_P(VariantBulk, GenerationRefusalsWriteNothing)
{
    // Three attributes with 6 values make 6 x 6 x 6 = 216 variants, above the limit of 200. Ten
    // with 10 values would make ten thousand million, but the count reported stops at 1000000. The
    // last row is a single combination: ten items of 103 characters ("N0=" and 100 more) and nine
    // separators of two make 1030 + 18 = 1048.
    const struct
    {
        const char *name;
        QString product;
        QString specification;
        // Refused is for a request that breaks a rule, NotFound for a product that does not exist.
        // The row with P9 and a bad specification shows which of the two is decided first.
        int result;
        QString error;
    } cases[] = {
        {"empty", "P1", " ;\n ", CheckedWrite::Refused,
         "Say what the product comes in: its attributes, each with its values - Colour: Red, Blue, Green; Size: S, "
         "M, L."},
        {"no separator", "P1", "Size: S; Colour ", CheckedWrite::Refused, NoAttributeWithValues.arg("Colour")},
        {"no values", "P1", "Colour:", CheckedWrite::Refused, NoAttributeWithValues.arg("Colour:")},
        {"blank values", "P1", "Colour: , ,", CheckedWrite::Refused, NoAttributeWithValues.arg("Colour: , ,")},
        {"a name twice", "P1", "Colour: Red; colour: Blue", CheckedWrite::Refused,
         "Colour is there twice: say all its values in one place."},
        {"name too long", "P1", QString(101, 'n') + ": a", CheckedWrite::Refused,
         QString(30, 'n') + " is too long: a name has at most 100 characters."},
        {"value too long", "P1", "A: b, " + QString(201, 'v'), CheckedWrite::Refused,
         QString(30, 'v') + " is too long: a value has at most 200 characters."},
        {"216 combinations", "P1", Repeat("A%1: 1, 2, 3, 4, 5, 6", 3, "; "), CheckedWrite::Refused, TooMany.arg(216)},
        {"the count stops at a million", "P1", Repeat("A%1: 0,1,2,3,4,5,6,7,8,9", 10, "\n"), CheckedWrite::Refused,
         TooMany.arg(1000000)},
        {"the checks come before the product", "P9", "Colour", CheckedWrite::Refused,
         NoAttributeWithValues.arg("Colour")},
        {"no such product", "P9", "Colour: Red", CheckedWrite::NotFound, "There is no product P9."},
        {"attributes text too long", "P1", Repeat("N%1: " + QString(100, 'v'), 10, ";"), CheckedWrite::Refused,
         "Attributes is 1048 characters; the limit is 1000."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start with values that a refusal must not leave behind, so the checks below
        // fail if the call returns without resetting them.
        QStringList added{"stale"};
        int there = -1;
        QString error;
        EXPECT_EQ(Generate(c.product, c.specification, added, there, error), c.result);
        EXPECT_EQ(Show(error), Show(c.error));
        EXPECT_TRUE(added.isEmpty());
        EXPECT_EQ(there, 0);
        // None of the refused requests may leave a row, and since the cases share one database, a
        // row left by one would show up in those after it.
        EXPECT_TRUE(AttributesOf(*Db, "P1").isEmpty());
    }
}

TEST_P(VariantBulk, GenerationSeparatorsAndTheLargestRun)
{
    QStringList added;
    int there = 0;
    QString error;
    // ":" is looked for before "=": the name holds the "=".
    ASSERT_EQ(Generate("P1", "a=b: c", added, there, error), CheckedWrite::Done) << Show(error);
    // The name is "a=b" and the value "c", joined by the usual "=" in the stored text.
    EXPECT_EQ(added, QStringList{"a=b=c"});
    // With no ":" in the piece, the "=" separates the name from its values.
    ASSERT_EQ(Generate("P2", "Size=S, M", added, there, error), CheckedWrite::Done) << Show(error);
    EXPECT_EQ(added, (QStringList{"Size=S", "Size=M"}));
    // 200 combinations are made in one go.
    ASSERT_EQ(Generate("P2", "Width: " + Repeat("W%1", 20, ",") + "; Depth: " + Repeat("D%1", 10, ","), added, there,
                       error),
              0)
        << Show(error);
    // 20 widths by 10 depths is exactly 200, so the limit itself is still allowed. The two sizes
    // P2 already has do not count towards it.
    EXPECT_EQ(added.size(), 200);
    EXPECT_EQ(added.first(), "Width=W0, Depth=D0");
    EXPECT_EQ(added.at(1), "Width=W0, Depth=D1");
}

// Generation is all or nothing: a failure part of the way through may not leave some of the
// combinations behind.
TEST_P(VariantBulk, AFailedGenerationLeavesNoVariant)
{
    // The third insert fails: the two before it are rolled back.
    FailRows("FailThird", "INSERT", "VL_ProductVariants", "NEW.Attributes = 'Colour=Blue, Size=S'", "disk full");
    QStringList added;
    int there = 0;
    QString error;
    EXPECT_EQ(Generate("P1", "Colour: Red, Blue; Size: S, M", added, there, error), CheckedWrite::Error);
    // The database puts its own words around the trigger's message, so only the part set here is
    // looked for.
    EXPECT_TRUE(error.contains("disk full")) << Show(error);
    // The two variants inserted before the failure may not be reported as added, since they are
    // gone again.
    EXPECT_TRUE(added.isEmpty());
    EXPECT_TRUE(AttributesOf(*Db, "P1").isEmpty());
}

TEST_P(VariantBulk, ChangeInBulkSetsEveryListedVariant)
{
    AddVariant("V1", "P1", "Size=S", "1.00");
    AddVariant("V2", "P1", "Size=M", "2.00");
    AddVariant("V3", "P1", "Size=L", "3.00");
    int changed = 0;
    QString error;
    // IDs are trimmed, blanks dropped and repeats counted once, so these four entries name two
    // variants. The price is trimmed too before it is stored.
    ASSERT_EQ(CDBAccess_ProductVariants::ChangeInBulk(*Db, "P1", {" V1 ", "V2", "", "V1"},
                                                      {{"retailPrice", " 12.50 "}, {"stockLevel", "7"}}, changed,
                                                      error),
              CheckedWrite::Done)
        << Show(error);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(Field("V1", "RetailPrice"), "12.50");
    EXPECT_EQ(Field("V2", "StockLevel"), "7");
    // V3 belongs to the same product but was not listed, so it keeps its price.
    EXPECT_EQ(Field("V3", "RetailPrice"), "3.00");

    // An empty value clears the field; a field that is not in the map is left alone.
    ASSERT_EQ(CDBAccess_ProductVariants::ChangeInBulk(*Db, "P1", {"V1", "V2"}, {{"stockLevel", ""}}, changed, error),
              CheckedWrite::Done);
    EXPECT_EQ(Field("V1", "StockLevel"), "");
    EXPECT_EQ(Field("V1", "RetailPrice"), "12.50"); // what is not named stays
}

// The table covers the requests that are refused, and the steps after it a change that succeeds
// and one that fails while writing. In each refusal the variants V1 and W1 must keep their values,
// also where V1 comes first in the list and is itself fine.
TEST_P(VariantBulk, ChangeInBulkIsRolledBackWholeOnARefusalOrFailure)
{
    AddVariant("V1", "P1", "Size=S", "1.00");
    AddVariant("V2", "P1", "Size=M", "2.00");
    AddVariant("W1", "P2", "Colour=Red", "5.00");
    // A stored variant whose other fields no longer pass the checks.
    Run("UPDATE VL_ProductVariants SET Attributes = 'Red' WHERE ID = 'V2'");
    AddVariant("V3", "P1", "Size=L", "3.00");

    // One more than the 500 allowed, and all different, so dropping repeats does not bring the
    // number down.
    const QString tooManyIds = Repeat("id%1", 501, " ");
    // 600 entries, half of them blank and half the same ID: one variant is left after blanks and
    // repeats are dropped.
    QStringList manyButFew;
    for (int i = 0; i < 600; ++i)
        manyButFew.append(i % 2 ? QStringLiteral("V1") : QStringLiteral(" "));

    // In the last row the price is valid and V1 passes, but V2 holds "Red", which does not parse.
    // The whole record is checked and not just the changed field, so the request is refused with a
    // sentence about the attributes.
    const struct
    {
        const char *name;
        QString product;
        QStringList ids;
        QMap<QString, QString> values;
        int result;
        QString error;
    } cases[] = {
        {"no IDs", "P1", {" ", ""}, {{"retailPrice", "1"}}, CheckedWrite::Refused, "Choose the variants to change."},
        {"501 IDs",
         "P1",
         tooManyIds.split(' '),
         {{"retailPrice", "1"}},
         CheckedWrite::Refused,
         "That is 501 variants; at most 500 are changed at once."},
        {"nothing to set", "P1", {"V1"}, {}, 2, "Say what to set: the retail price, the stock level, or both."},
        {"another field",
         "P1",
         {"V1"},
         {{"retailPrice", "1"}, {"notes", "x"}},
         CheckedWrite::Refused,
         "Only the retail price and the stock level can be set for several variants at once, not \"notes\"."},
        {"no such product", "P9", {"V1"}, {{"retailPrice", "1"}}, CheckedWrite::NotFound, "There is no product P9."},
        {"a variant of another product",
         "P1",
         {"V1", "W1"},
         {{"retailPrice", "9.99"}},
         CheckedWrite::Refused,
         "Colour=Red is no variant of this product. Nothing was changed."},
        {"a variant gone",
         "P1",
         {"V1", "V9"},
         {{"retailPrice", "9.99"}},
         CheckedWrite::Refused,
         "One of the variants is not there any more. Nothing was changed; read the list again."},
        {"a bad stock level",
         "P1",
         {"V1", "V3"},
         {{"stockLevel", "1234567"}},
         CheckedWrite::Refused,
         "Stock level must be a whole number of up to 6 digits - how many there should always be on the shelf - "
         "or left empty."},
        {"a bad price",
         "P1",
         {"V1"},
         {{"retailPrice", "1.234"}},
         CheckedWrite::Refused,
         "Retail price must be an amount such as 12.50 (digits, with at most two decimals)."},
        {"every field is checked",
         "P1",
         {"V1", "V2"},
         {{"retailPrice", "9.99"}},
         CheckedWrite::Refused,
         "\"Red\" is no attribute: write a name and its value, like Colour=Red."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value the call must replace, so that a refusal which leaves the count unset
        // is noticed.
        int changed = -1;
        QString error;
        EXPECT_EQ(CDBAccess_ProductVariants::ChangeInBulk(*Db, c.product, c.ids, c.values, changed, error), c.result);
        EXPECT_EQ(Show(error), Show(c.error));
        EXPECT_EQ(changed, 0);
        // V1 is listed in many of the rows, so its price and stock level would show a change that
        // was not taken back. W1 does the same for the other product.
        EXPECT_EQ(Field("V1", "RetailPrice"), "1.00");
        EXPECT_EQ(Field("V1", "StockLevel"), "");
        EXPECT_EQ(Field("W1", "RetailPrice"), "5.00");
    }

    // More than 500 entries pass when few distinct IDs remain.
    int changed = 0;
    QString error;
    // This stores a stock level in V1, so it has to come after the loop, which expects that field
    // to be empty. The limit of 500 applies to the distinct IDs and not to the entries sent.
    EXPECT_EQ(CDBAccess_ProductVariants::ChangeInBulk(*Db, "P1", manyButFew, {{"stockLevel", "3"}}, changed, error),
              CheckedWrite::Done)
        << Show(error);
    EXPECT_EQ(changed, 1);

    // A failed write of the last variant takes back the ones before it.
    FailRows("FailV3", "UPDATE", "VL_ProductVariants", "NEW.ID = 'V3'", "locked");
    // V1 can be written and V3 fails in the trigger, so the old price of V1 is there afterwards
    // only if both writes are in one transaction.
    EXPECT_EQ(CDBAccess_ProductVariants::ChangeInBulk(*Db, "P1", {"V1", "V3"}, {{"retailPrice", "8.00"}}, changed,
                                                      error),
              CheckedWrite::Error);
    EXPECT_TRUE(error.contains("locked")) << Show(error);
    EXPECT_EQ(Field("V1", "RetailPrice"), "1.00");
}

// A text is tried as name and value pairs when it parses, and otherwise as words against the
// values. The answers differ in form: a pair is repeated without quotes, as in "no variant
// Colour=Green", and words are put in quotes, as in "no variant \"blue\"".
TEST_P(VariantBulk, FindByText)
{
    AddVariant("V1", "P1", "Colour=Red, Size=S");
    AddVariant("V2", "P1", "Colour=Red, Size=M");
    AddVariant("V3", "P1", "Colour=Dark red, Size=L");
    AddVariant("V4", "P1", "Odd"); // does not parse: never matched by words
    // The list is in the order of the attributes text and not of the IDs: V3 comes first and V2
    // before V1. "Odd" is listed although words never match it.
    const QString all = "Colour=Dark red, Size=L; Colour=Red, Size=M; Colour=Red, Size=S; Odd";

    // "red" equals a value of V1 and V2 and is only a part of "Dark red" in V3, so the question
    // names just the first two. "dar" equals no value, so a partial match is enough to find V3.
    // "size" occurs only as a name and finds nothing.
    const struct
    {
        const char *name;
        QString product;
        QString text;
        int result;
        // Left empty in the rows where no variant is found; the loop then expects the record
        // passed in to be unchanged.
        QString found; // ID when found
        QString error;
    } cases[] = {
        {"blank", "P1", "  ", VariantLookup::NoText, {}, {}},
        {"no variants",
         "P2",
         "red",
         VariantLookup::NotClear,
         {},
         "Trike has no variants. Leave the variant empty, or add the product's variants first."},
        {"several",
         "P1",
         " red ",
         VariantLookup::NotClear,
         {},
         "\"red\" fits several variants of Bike: Colour=Red, Size=M; Colour=Red, Size=S. Say which."},
        {"words of two values", "P1", "RED, m", VariantLookup::Found, "V2", {}},
        {"exact beats partly", "P1", "red s", VariantLookup::Found, "V1", {}},
        {"partly", "P1", "dar", VariantLookup::Found, "V3", {}},
        {"nothing fits", "P1", "blue", VariantLookup::NotClear, {}, "Bike has no variant \"blue\". It has: " + all + "."},
        {"names are not looked at",
         "P1",
         "size",
         VariantLookup::NotClear,
         {},
         "Bike has no variant \"size\". It has: " + all + "."},
        {"pairs in another order", "P1", "size: m; COLOUR=red", VariantLookup::Found, "V2", {}},
        {"pairs not there",
         "P1",
         "Colour=Green",
         VariantLookup::NotClear,
         {},
         "Bike has no variant Colour=Green. It has: " + all + "."},
        {"unparsable pairs read as words",
         "P1",
         "=S",
         VariantLookup::NotClear,
         {},
         "Bike has no variant \"=S\". It has: " + all + "."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CDBRecord_ProductVariant found;
        // A mark that only a successful lookup may overwrite.
        found.id = QStringLiteral("untouched");
        QString error;
        EXPECT_EQ(CDBAccess_ProductVariants::FindByText(*Db, c.product, c.text, found, error), c.result);
        EXPECT_EQ(Show(error), Show(c.error));
        EXPECT_EQ(Show(found.id), Show(c.found.isEmpty() ? QStringLiteral("untouched") : c.found));
    }
}

// "N=x" parses as a pair but fits none of the ten variants, so the answer lists what there is:
// eight by name, and 10 - 8 = 2 as a number.
TEST_P(VariantBulk, FindByTextListsAtMostEightVariants)
{
    for (int i = 0; i < 10; ++i)
        AddVariant(QStringLiteral("V%1").arg(i), "P1", QStringLiteral("N=%1").arg(i));
    CDBRecord_ProductVariant found;
    QString error;
    EXPECT_EQ(CDBAccess_ProductVariants::FindByText(*Db, "P1", "N=x", found, error), VariantLookup::NotClear);
    EXPECT_EQ(Show(error), "Bike has no variant N=x. It has: N=0; N=1; N=2; N=3; N=4; N=5; N=6; N=7; and 2 more.");
}

// Only one reason is given at a time, in the order stock, customer orders, products that contain
// the variant, assembly templates, purchase orders. The test adds them from the last to the first,
// so each new one must hide those before it.
TEST_P(VariantBulk, DeleteCheckGivesTheFirstReasonThatApplies)
{
    AddVariant("V1", "P1", "Size=S");
    // Rows that do not count: a shipped order, received and closed purchases, an empty lot.
    InsertFixtureRow(*Db, "VL_CustomerOrders", {{"ID", "O0"}, {"Name", "Old order"}, {"Status", "Shipped"}});
    InsertFixtureRow(*Db, "VL_CustomerOrderLines", {{"ID", "OL0"}, {"OrderID", "O0"}, {"VariantID", "V1"}});
    InsertFixtureRow(*Db, "VL_PurchaseOrders", {{"ID", "PO0"}, {"Name", "In"}, {"Status", "Received"}});
    InsertFixtureRow(*Db, "VL_PurchaseOrders", {{"ID", "PO1"}, {"Name", "Done"}, {"Status", "Closed"}});
    InsertFixtureRow(*Db, "VL_PurchaseOrderLines", {{"ID", "PL0"}, {"OrderID", "PO0"}, {"VariantID", "V1"}});
    InsertFixtureRow(*Db, "VL_PurchaseOrderLines", {{"ID", "PL1"}, {"OrderID", "PO1"}, {"VariantID", "V1"}});
    InsertFixtureRow(*Db, "VL_ProductInventory",
                     {{"ID", "L0"}, {"ProductID", "P1"}, {"VariantID", "V1"}, {"Quantity", 0}});

    // The result of CheckDeletable says whether the check could be made, not whether the variant
    // may be deleted. That is told by the text: empty means nothing stands in the way.
    const auto reason = [this]() {
        QString why;
        QString error;
        EXPECT_TRUE(CDBAccess_ProductVariants::CheckDeletable(*Db, "V1", why, error)) << Show(error);
        return why;
    };
    // None of the rows so far may block the deletion; each is finished or empty. They stay in
    // place, so the later steps also show that they are not counted.
    EXPECT_EQ(Show(reason()), "");

    // Each step adds a reason that comes later in the order than the ones before it, and
    // the answer is always the last one added until the rows before are taken away.
    InsertFixtureRow(*Db, "VL_PurchaseOrders", {{"ID", "PO-7"}, {"Name", ""}, {"Status", "Placed"}});
    InsertFixtureRow(*Db, "VL_PurchaseOrderLines", {{"ID", "PL2"}, {"OrderID", "PO-7"}, {"VariantID", "V1"}});
    // The order has an empty name, so its ID is shown instead.
    EXPECT_EQ(Show(reason()), "The purchase order PO-7 is buying this variant. Take it out of that order first, or "
                              "wait until it has come in.");

    InsertFixtureRow(*Db, "VL_AssemblyTemplates", {{"ID", "T1"}, {"Name", "weld frame"}, {"VariantID", "V1"}});
    InsertFixtureRow(*Db, "VL_AssemblyTemplates", {{"ID", "T2"}, {"Name", "Assemble"}, {"VariantID", "V1"}});
    // Two templates build the variant and only one is named: Assemble, though it was inserted
    // second.
    EXPECT_EQ(Show(reason()), "The assembly template Assemble builds this variant. Change what it builds first.");

    InsertFixtureRow(*Db, "VL_ProductComponents", {{"ID", "C1"}, {"ProductID", "P2"}, {"VariantID", "V1"}});
    InsertFixtureRow(*Db, "VL_ProductComponents", {{"ID", "C2"}, {"ProductID", "P-gone"}, {"VariantID", "V1"}});
    // No product row exists for P-gone, so its ID stands in for the name. A component left over
    // from a missing product still blocks the deletion.
    EXPECT_EQ(Show(reason()), "P-gone contains this variant. Take it out of that product first.");

    InsertFixtureRow(*Db, "VL_CustomerOrders", {{"ID", "O1"}, {"Name", "Shop"}, {"Status", "Open"}});
    InsertFixtureRow(*Db, "VL_CustomerOrderLines", {{"ID", "OL1"}, {"OrderID", "O1"}, {"VariantID", "V1"}});
    EXPECT_EQ(Show(reason()),
              "An order that is not shipped asks for this variant: Shop. Take it out of the order first.");

    InsertFixtureRow(*Db, "VL_ProductInventory",
                     {{"ID", "L1"}, {"ProductID", "P1"}, {"VariantID", "V1"}, {"Quantity", 2}});
    InsertFixtureRow(*Db, "VL_ProductInventory",
                     {{"ID", "L2"}, {"ProductID", "P1"}, {"VariantID", "V1"}, {"Quantity", 1}});
    // The quantities of the lots are added up: 0 + 2 + 1 = 3.
    EXPECT_EQ(Show(reason()), "3 of this variant are in stock. Use them up, or change what their lots are of, "
                              "before it is deleted.");

    // With the table gone, any query on purchase order lines would fail. The next check must still
    // succeed, because the stock already gives a reason and the later checks are not reached.
    Run("DROP TABLE VL_PurchaseOrderLines");
    QString why;
    QString error;
    EXPECT_TRUE(CDBAccess_ProductVariants::CheckDeletable(*Db, "V1", why, error)); // E is not run
    // Taking away the four earlier reasons lets the check get as far as the purchase orders.
    Run("DELETE FROM VL_ProductInventory");
    Run("DELETE FROM VL_CustomerOrderLines");
    Run("DELETE FROM VL_ProductComponents");
    Run("DELETE FROM VL_AssemblyTemplates");
    // A query that fails must come back as an error. Reporting no reason instead would let the
    // variant be deleted without the check having been made.
    EXPECT_FALSE(CDBAccess_ProductVariants::CheckDeletable(*Db, "V1", why, error));
    // PostgreSQL names the table in lower case.
    EXPECT_TRUE(error.contains("VL_PurchaseOrderLines", Qt::CaseInsensitive)) << Show(error);
}

// The tests above are parameterised and run only once the suite is instantiated, which this line
// does for the backends.
CATALOGUE_ON_EVERY_BACKEND(VariantBulk);
