// The parts of a product: the line's JSON form, the checks of its quantity, the data
// access, and the list of products a part is used in, on a throwaway database.

#include "productlinesdb.h"
#include "recordjson.h"

#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productpart.h"

#include <vector>

namespace {

// The sample line every test here varies, which passes the full check unchanged. The quantity is
// text, as a JSON number is refused on reading. The order of the keys does not matter, because
// QJsonObject keeps them sorted.
QJsonObject PartLineJson()
{
    return {{"id", "PP-1"},
            {"ownerTable", "products"},
            {"ownerId", "PR-1"},
            {"partId", "P-1"},
            {"quantity", "4"},
            {"notes", "Front wheel"},
            {"dateAdded", "2024-03-01T10:00:00Z"}};
}

// The sample with changes set over it, read but not validated, so a test can build a line that the
// full check would refuse, such as one with the owner table "parts". A read that fails marks the
// test as failed but still returns a record.
CDBRecord_ProductPart PartLine(const QJsonObject &changes = {})
{
    return RecordFromJson<CDBRecord_ProductPart>(With(PartLineJson(), changes));
}

// The whole message is compared, so a change of its wording in the record type has to be made here
// too.
const QString NumberText =
    QStringLiteral("Quantity must be a number such as 4 or 0.25 (at most 6 digits, and at most 3 decimals).");
// Given only when the form is right and the value is zero, as for "0" and "0.000"; "-1" already
// fails on its sign and gets NumberText.
const QString PartMoreText = QStringLiteral("Quantity must be more than 0.");

} // namespace

TEST(ProductPartValidation, FirstFailingCheckGivesTheOneMessage)
{
    // An empty expected text means accepted. The cases with two faults fix the order of the
    // checks: a part not chosen comes before a missing owner ID, a bad part ID before the
    // quantity, and the quantity before the notes. "  4 " passes because reading trims it, while a
    // part ID of blanks is not trimmed to empty and so gets "Part is required." instead of "Choose
    // the part."
    const std::vector<ValidationCase> cases = {
        {"Sample", {}, {}},
        {"QuantityQuarter", {{"quantity", "0.25"}}, {}},
        {"QuantityLargest", {{"quantity", "999999.999"}}, {}},
        {"QuantityBlanksAround", {{"quantity", "  4 "}}, {}},
        {"QuantityLeadingZeros", {{"quantity", "000001"}}, {}},
        {"QuantitySevenDigits", {{"quantity", "1234567"}}, NumberText},
        {"QuantityFourDecimals", {{"quantity", "0.2500"}}, NumberText},
        {"QuantityLeadingPoint", {{"quantity", ".5"}}, NumberText},
        {"QuantityTrailingPoint", {{"quantity", "5."}}, NumberText},
        {"QuantitySign", {{"quantity", "-1"}}, NumberText},
        {"QuantityPlus", {{"quantity", "+1"}}, NumberText},
        {"QuantityExponent", {{"quantity", "1e3"}}, NumberText},
        {"QuantityComma", {{"quantity", "0,5"}}, NumberText},
        {"QuantityInnerBlank", {{"quantity", "1 5"}}, NumberText},
        {"QuantityEmpty", {{"quantity", ""}}, NumberText},
        {"QuantityZero", {{"quantity", "0"}}, PartMoreText},
        {"QuantityZeroDecimals", {{"quantity", "0.000"}}, PartMoreText},
        {"QuantityBeforeNotes", {{"quantity", "0"}, {"notes", QString(2049, QLatin1Char('n'))}}, PartMoreText},
        {"NotesTooLong",
         {{"notes", QString(2049, QLatin1Char('n'))}},
         QStringLiteral("Notes is 2049 characters; the limit is 2048.")},
        {"IdMissing", {{"id", ""}}, QStringLiteral("ID is required.")},
        {"OwnerCapitalised",
         {{"ownerTable", "Products"}},
         QStringLiteral("A part list belongs to a product (ownerTable: \"products\").")},
        {"PartMissing", {{"partId", QJsonValue::Null}}, QStringLiteral("Choose the part.")},
        {"PartMissingBeforeOwnerId", {{"partId", ""}, {"ownerId", ""}}, QStringLiteral("Choose the part.")},
        {"OwnerIdMissing", {{"ownerId", ""}}, QStringLiteral("Owner ID is required.")},
        {"PartBlanks", {{"partId", "   "}}, QStringLiteral("Part is required.")},
        {"PartBeforeQuantity",
         {{"partId", "P#1"}, {"quantity", "0"}},
         QStringLiteral("Part must not contain any of / \\ ? # %")},
    };
    ExpectValidation<CDBRecord_ProductPart>(PartLineJson(), cases);

    // A change is held to the values alone.
    QString error;
    // Validate would refuse both the owner table and the empty part here; ValidateValues looks at
    // neither.
    EXPECT_TRUE(PartLine({{"ownerTable", "parts"}, {"partId", ""}}).ValidateValues(error)) << error.toStdString();
}

TEST(ProductPartJson, TrimsTheQuantityAndWantsStrings)
{
    // Comparing the written text shows a key that was lost, added or renamed as well as a changed
    // value.
    EXPECT_EQ(Text(PartLine().ToJson()), Text(PartLineJson()));
    // Only the quantity loses its outer blanks; notes are kept exactly as typed.
    const CDBRecord_ProductPart trimmed = PartLine({{"quantity", " 0.25  "}, {"notes", " as is "}});
    EXPECT_EQ(trimmed.Quantity, QStringLiteral("0.25"));
    EXPECT_EQ(trimmed.Notes, QStringLiteral(" as is "));

    // The record starts out filled, so a refused read that had cleared or changed a field before
    // giving up would show in the last comparison.
    CDBRecord_ProductPart kept = PartLine();
    QString error;
    EXPECT_FALSE(CDBRecord_ProductPart::FromJson({{"quantity", 4}}, kept, error));
    EXPECT_EQ(error, QStringLiteral("\"quantity\" must be a string."));
    EXPECT_EQ(Text(kept.ToJson()), Text(PartLineJson()));
}

TEST(ProductPartJson, UsedInRowKeys)
{
    // The product's name and part number and the notes stay unset, to show that they are written
    // as empty strings and not left out or written as null.
    CDBUsedInRow row;
    row.ID = QStringLiteral("L1");
    row.ProductID = QStringLiteral("PR-1");
    row.Quantity = QStringLiteral("2");
    EXPECT_EQ(Text(UsedInRowToJson(row)), Text(QJsonObject{{"id", "L1"},
                                                           {"productId", "PR-1"},
                                                           {"productName", ""},
                                                           {"productPartNumber", ""},
                                                           {"quantity", "2"},
                                                           {"notes", ""}}));
}

// Lines can be stored without their product or part existing, so a test adds those records only
// where names matter to the order or the output.
class ProductPartDb : public ProductLinesDb<CDBRecord_ProductPart, CDBAccess_ProductParts>
{
protected:
    // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
    // and may report further failures.
    void AddPart(const QString &id, const QString &name)
    {
        CDBRecord_Part part;
        part.PartID = id;
        part.Name = name;
        QString error;
        ASSERT_EQ(CDBAccess_Parts::Insert(*Db, part, error), DBResult::Done) << error.toStdString();
    }

    // Values not passed in come from the sample, so all lines added here share the owner table
    // "products", the notes and the date added.
    void AddLine(const QString &id, const QString &productId, const QString &partId, const QString &quantity = "1")
    {
        QString error;
        ASSERT_EQ(CDBAccess_ProductParts::Insert(
                      *Db, PartLine({{"id", id}, {"ownerId", productId}, {"partId", partId}, {"quantity", quantity}}),
                      error),
                  DBResult::Done)
            << error.toStdString();
    }

    // "line:product:name:part number:quantity" for each used-in row.
    QStringList UsedIn(const QString &partId)
    {
        // Starts with one blank row, which would appear as "::::" in the result if the call
        // appended to the list instead of replacing it.
        QList<CDBUsedInRow> rows = {CDBUsedInRow()};
        QString error;
        EXPECT_EQ(CDBAccess_ProductParts::ListUsedIn(*Db, partId, rows, error), 0) << error.toStdString();
        QStringList texts;
        for (const CDBUsedInRow &row : rows) {
            // Joining turns a null name and an empty one into the same text, so the difference has
            // to be checked before it.
            EXPECT_FALSE(row.ProductName.isNull());
            texts.append(QStringList{row.ID, row.ProductID, row.ProductName, row.ProductPartNumber, row.Quantity}.join(
                QLatin1Char(':')));
        }
        return texts;
    }
};

TEST_P(ProductPartDb, FindReturnsOneOfTwoLinesOfTheSamePart)
{
    // The same part may stand on two lines of one product; nothing merges or refuses the second.
    AddLine(QStringLiteral("L1"), QStringLiteral("PR-1"), QStringLiteral("P-1"));
    AddLine(QStringLiteral("L2"), QStringLiteral("PR-1"), QStringLiteral("P-1"));
    EXPECT_EQ(Listed(QStringLiteral("products"), QStringLiteral("PR-1")), QStringList({"L1", "L2"}));

    QString error;
    CDBRecord_ProductPart found;
    ASSERT_EQ(CDBAccess_ProductParts::Find(*Db, QStringLiteral("PR-1"), QStringLiteral("P-1"), found, error),
              DBResult::Done);
    // Which of the two lines comes back is left open, so callers must not count on getting the
    // first.
    EXPECT_TRUE(found.ID == QStringLiteral("L1") || found.ID == QStringLiteral("L2"));
    // Each miss changes one key and keeps the other matching, which shows that product and part
    // must both fit.
    EXPECT_EQ(CDBAccess_ProductParts::Find(*Db, QStringLiteral("PR-1"), QStringLiteral("P-2"), found, error),
              DBResult::NotFound);
    EXPECT_EQ(CDBAccess_ProductParts::Find(*Db, QStringLiteral("PR-2"), QStringLiteral("P-1"), found, error),
              DBResult::NotFound);
}

TEST_P(ProductPartDb, ListSortsByPartNameThenPartIdWithMissingParts)
{
    // "nut" and "Nut" are equal once case is folded, so P-a comes before P-b and its line L3
    // before L1.
    AddPart(QStringLiteral("P-b"), QStringLiteral("nut"));
    AddPart(QStringLiteral("P-a"), QStringLiteral("Nut"));
    AddPart(QStringLiteral("P-c"), QStringLiteral("Axle"));
    AddLine(QStringLiteral("L1"), QStringLiteral("PR-1"), QStringLiteral("P-b"));
    AddLine(QStringLiteral("L2"), QStringLiteral("PR-1"), QStringLiteral("P-gone-B"));
    AddLine(QStringLiteral("L3"), QStringLiteral("PR-1"), QStringLiteral("P-a"));
    AddLine(QStringLiteral("L4"), QStringLiteral("PR-1"), QStringLiteral("P-c"));
    AddLine(QStringLiteral("L5"), QStringLiteral("PR-1"), QStringLiteral("p-gone-a"));
    // L4 and L0 hold the same part, so name and part ID both tie and the line ID decides: L0 comes
    // first although it was stored later.
    AddLine(QStringLiteral("L0"), QStringLiteral("PR-1"), QStringLiteral("P-c"));
    AddLine(QStringLiteral("L9"), QStringLiteral("PR-2"), QStringLiteral("P-a"));

    // Missing parts sort among themselves by their ID without regard to case.
    QStringList expected = {"L0", "L4", "L3", "L1"};
    // Compared with case, "P-gone-B" would come before "p-gone-a", as capitals have the lower
    // codes; folded, "p-gone-a" and so L5 is first.
    const QStringList missing = {"L5", "L2"};
    // SQLite gives L5, L2, L0, L4, L3, L1 and PostgreSQL L0, L4, L3, L1, L5, L2.
    expected = MissingNamesFirst() ? missing + expected : expected + missing;
    EXPECT_EQ(Listed(QStringLiteral("products"), QStringLiteral("PR-1")), expected);
    // The owner table is matched with its case, so "Products" finds nothing.
    EXPECT_EQ(Listed(QStringLiteral("Products"), QStringLiteral("PR-1")), QStringList());
    EXPECT_EQ(Listed(QStringLiteral("parts"), QStringLiteral("PR-1")), QStringList());
}

TEST_P(ProductPartDb, UsedInListKeepsLinesOfDeletedProducts)
{
    AddProduct(QStringLiteral("PR-1"), QStringLiteral("Wagon"), QStringLiteral("W-1"));
    AddProduct(QStringLiteral("PR-2"), QStringLiteral("bike"), QStringLiteral("B-1"));
    // Differs from PR-2 in the case of the name. It is expected first although its ID and part
    // number both sort later, so the exact name breaks the tie, capitals first.
    AddProduct(QStringLiteral("PR-3"), QStringLiteral("Bike"), QStringLiteral("B-2"));
    AddProduct(QStringLiteral("PR-4"), QStringLiteral("Scooter"));
    AddLine(QStringLiteral("L1"), QStringLiteral("PR-1"), QStringLiteral("P-1"), QStringLiteral("4"));
    AddLine(QStringLiteral("L2"), QStringLiteral("PR-2"), QStringLiteral("P-1"), QStringLiteral("2"));
    AddLine(QStringLiteral("L3"), QStringLiteral("PR-3"), QStringLiteral("P-1"), QStringLiteral("2"));
    AddLine(QStringLiteral("L4"), QStringLiteral("PR-4"), QStringLiteral("P-1"), QStringLiteral("0.5"));
    // Belongs to the same product but another part, so it must stay out of the list for P-1.
    AddLine(QStringLiteral("L5"), QStringLiteral("PR-4"), QStringLiteral("P-2"));
    // Deletes the product's row alone with plain SQL, which leaves L4 and L5 pointing at a product
    // that no longer exists.
    Run(QStringLiteral("DELETE FROM VL_Products WHERE ID = 'PR-4'"));

    // The line of the product that is gone sorts as its empty name, first, on every database.
    const QStringList expected = {"L4:PR-4:::0.5", "L3:PR-3:Bike:B-2:2", "L2:PR-2:bike:B-1:2", "L1:PR-1:Wagon:W-1:4"};
    // In "L4:PR-4:::0.5" the name and part number are empty, but the product ID remains, as the
    // line itself holds it.
    EXPECT_EQ(UsedIn(QStringLiteral("P-1")), expected);
    EXPECT_EQ(UsedIn(QStringLiteral("P-9")), QStringList());
}

TEST_P(ProductPartDb, DeleteByOwnerAndByPart)
{
    AddLine(QStringLiteral("L1"), QStringLiteral("PR-1"), QStringLiteral("P-1"));
    AddLine(QStringLiteral("L2"), QStringLiteral("PR-1"), QStringLiteral("P-2"));
    AddLine(QStringLiteral("L3"), QStringLiteral("PR-2"), QStringLiteral("P-1"));
    AddLine(QStringLiteral("L4"), QStringLiteral("PR-2"), QStringLiteral("P-2"));
    // The helper expects the product to have exactly L1 and L2, listed in that order. No part
    // records exist here, so the part IDs P-1 and P-2 give the order.
    ExpectDeleteByOwnerTakesTheProductsLines(QStringLiteral("PR-1"));

    QString error;
    EXPECT_EQ(CDBAccess_ProductParts::DeleteByPart(*Db, QStringLiteral("P-1"), error), DBResult::Done);
    // Deleting by a part that no line uses counts as done, not as NotFound.
    EXPECT_EQ(CDBAccess_ProductParts::DeleteByPart(*Db, QStringLiteral("P-none"), error), DBResult::Done);
    EXPECT_EQ(Listed(QStringLiteral("products"), QStringLiteral("PR-2")), QStringList({"L4"}));
}

TEST_P(ProductPartDb, DatabaseFailuresAnswerThreeWithTheText)
{
    // The connection stays open, so the failures come from the statements themselves.
    Run(QStringLiteral("DROP TABLE VL_ProductParts"));
    QString error;
    CDBRecord_ProductPart line = PartLine();
    QList<CDBUsedInRow> rows = {CDBUsedInRow()};
    EXPECT_EQ(CDBAccess_ProductParts::Find(*Db, QStringLiteral("PR-1"), QStringLiteral("P-1"), line, error),
              DBResult::Error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(CDBAccess_ProductParts::ListUsedIn(*Db, QStringLiteral("P-1"), rows, error), 3);
    // A failed call also empties the list, so the caller is not left with old rows.
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(CDBAccess_ProductParts::DeleteByPart(*Db, QStringLiteral("P-1"), error), DBResult::Error);
}

CATALOGUE_ON_EVERY_BACKEND(ProductPartDb);
