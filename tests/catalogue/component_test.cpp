// The products inside a product: the line's JSON form and whole-number quantity, the data
// access with its variants, the used-in list, and the check that keeps a product from
// containing itself anywhere below.

#include "productlinesdb.h"
#include "recordjson.h"

#include "server/catalogue/component.h"
#include "server/catalogue/containment.h"
#include "server/catalogue/product.h"

#include <QHash>

#include <vector>

namespace {

// The valid line that the cases below start from: PR-1 contains two of PR-2, with no variant.
// Quantity is a string here, as the JSON form requires.
QJsonObject LineJson()
{
    return {{"id", "PC-1"},          {"ownerTable", "products"},  {"ownerId", "PR-1"},
            {"componentId", "PR-2"}, {"variantId", ""},           {"variant", ""},
            {"quantity", "2"},       {"notes", "Left and right"}, {"dateAdded", "2024-03-01T10:00:00Z"}};
}

// Builds a record from the sample with the given fields replaced. Building does not validate, so a
// test can hold a line whose component is its own owner.
CDBRecord_ProductComponent Line(const QJsonObject &changes = {})
{
    return RecordFromJson<CDBRecord_ProductComponent>(With(LineJson(), changes));
}

// WholeText answers input that is not one to six digits, and MoreText answers digits that add up
// to zero. So "-1" gets WholeText, because the sign already breaks the form, while "000000" gets
// MoreText.
const QString WholeText = QStringLiteral("Quantity must be a whole number such as 1 or 12 (at most 6 digits).");
const QString MoreText = QStringLiteral("Quantity must be more than 0.");
const QString SelfText = QStringLiteral("A product cannot contain itself.");

} // namespace

TEST(ProductComponentValidation, FirstFailingCheckGivesTheOneMessage)
{
    // A case gives its name, the fields changed from the sample and the expected message, which is
    // empty when the line must pass. Cases with two faults pin the order of the checks: a bad id
    // is reported before a bad ownerTable, a missing component before a missing ownerId, and
    // self-containment before a zero quantity. "pr-1" inside "PR-1" passes because IDs are
    // compared with case.
    const std::vector<ValidationCase> cases = {
        {"Sample", {}, {}},
        {"QuantityOne", {{"quantity", "1"}}, {}},
        {"QuantityLargest", {{"quantity", "999999"}}, {}},
        {"QuantityLeadingZeros", {{"quantity", "000007"}}, {}},
        {"QuantityBlanksAround", {{"quantity", " 12  "}}, {}},
        {"QuantityZero", {{"quantity", "0"}}, MoreText},
        {"QuantitySixZeros", {{"quantity", "000000"}}, MoreText},
        {"QuantitySevenDigits", {{"quantity", "1234567"}}, WholeText},
        {"QuantityPointZero", {{"quantity", "1.0"}}, WholeText},
        {"QuantityFraction", {{"quantity", "1.5"}}, WholeText},
        {"QuantitySign", {{"quantity", "-1"}}, WholeText},
        {"QuantityPlus", {{"quantity", "+1"}}, WholeText},
        {"QuantityInnerBlank", {{"quantity", "1 2"}}, WholeText},
        {"QuantityExponent", {{"quantity", "1e3"}}, WholeText},
        {"QuantityEmpty", {{"quantity", ""}}, WholeText},
        {"NotesTooLong",
         {{"notes", QString(2049, QLatin1Char('n'))}},
         QStringLiteral("Notes is 2049 characters; the limit is 2048.")},
        {"IdBeforeOwner",
         {{"id", "a?b"}, {"ownerTable", "parts"}},
         QStringLiteral("ID must not contain any of / \\ ? # %")},
        {"OwnerCapitalised",
         {{"ownerTable", "Products"}},
         QStringLiteral("A list of products belongs to a product (ownerTable: \"products\").")},
        {"ComponentMissing", {{"componentId", ""}}, QStringLiteral("Choose the product.")},
        {"ComponentMissingBeforeOwnerId", {{"componentId", ""}, {"ownerId", ""}}, QStringLiteral("Choose the product.")},
        {"OwnerIdMissing", {{"ownerId", ""}}, QStringLiteral("Owner ID is required.")},
        {"ComponentBlanks", {{"componentId", "  "}}, QStringLiteral("Product is required.")},
        {"ItselfBeforeQuantity", {{"componentId", "PR-1"}, {"quantity", "0"}}, SelfText},
        {"ItselfExactly", {{"componentId", "pr-1"}}, {}},
        // The variant is the owned-record rules' to resolve.
        {"VariantUnchecked", {{"variantId", "no such variant"}, {"variant", "Colour: none"}}, {}},
    };
    ExpectValidation<CDBRecord_ProductComponent>(LineJson(), cases);

    QString error;
    // The same line that gets SelfText in full validation passes ValidateValues, so the
    // self-containment check is not part of that method.
    EXPECT_TRUE(Line({{"componentId", "PR-1"}}).ValidateValues(error)) << error.toStdString();
}

TEST(ProductComponentJson, TrimsQuantityAndCutsTheVariantText)
{
    EXPECT_EQ(Text(Line().ToJson()), Text(LineJson()));

    // Two blanks, 1199 times v, one w and two blanks make 1204 characters. Trimming leaves 1200
    // and the cut keeps the first 1000, all v. Cutting before trimming would leave just 998, so
    // the expected value also fixes the order of the two steps.
    const QString variant = QStringLiteral("  ") + QString(1199, QLatin1Char('v')) + QStringLiteral("w  ");
    const CDBRecord_ProductComponent line =
        Line({{"quantity", " 000007 "}, {"variant", variant}, {"notes", " as is "}, {"variantId", " V-1 "}});
    // Trimming the quantity keeps its leading zeros: the text is stored, not a number. Notes and
    // the variant ID keep even their outer blanks.
    EXPECT_EQ(line.Quantity, QStringLiteral("000007"));
    EXPECT_EQ(line.Variant, QString(1000, QLatin1Char('v')));
    EXPECT_EQ(line.Notes, QStringLiteral(" as is "));
    EXPECT_EQ(line.VariantID, QStringLiteral(" V-1 "));

    CDBRecord_ProductComponent kept = Line();
    QString error;
    // A JSON number is refused although its value would be a fine quantity. The record passed in
    // already holds the sample, which shows that a failed read leaves it as it was.
    EXPECT_FALSE(CDBRecord_ProductComponent::FromJson({{"quantity", 2}}, kept, error));
    EXPECT_EQ(error, QStringLiteral("\"quantity\" must be a string."));
    EXPECT_EQ(Text(kept.ToJson()), Text(LineJson()));
}

// Adds a way to store product lines to the shared line fixture. The tests below run once per
// backend, through the instantiation at the end.
class ProductComponentDb : public ProductLinesDb<CDBRecord_ProductComponent, CDBAccess_ProductComponents>
{
protected:
    // Stores a line through the data access and expects Done. Insert checks neither that the
    // products exist nor that the line closes a loop, and the tests below rely on both: they store
    // lines to a product that was not added, and cycles such as A in B and B in A.
    void AddLine(const QString &id, const QString &productId, const QString &componentId, const QString &variantId = {},
                 const QString &quantity = QStringLiteral("1"))
    {
        QString error;
        ASSERT_EQ(CDBAccess_ProductComponents::Insert(*Db,
                                                      Line({{"id", id},
                                                            {"ownerId", productId},
                                                            {"componentId", componentId},
                                                            {"variantId", variantId},
                                                            {"quantity", quantity}}),
                                                      error),
                  DBResult::Done)
            << error.toStdString();
    }
};

TEST_P(ProductComponentDb, FindTellsVariantsApartAndTakesNullAsNone)
{
    AddLine(QStringLiteral("L-v1"), QStringLiteral("PR-1"), QStringLiteral("PR-2"), QStringLiteral("V-1"));
    AddLine(QStringLiteral("L-v2"), QStringLiteral("PR-1"), QStringLiteral("PR-2"), QStringLiteral("V-2"));
    // Raw SQL puts real NULLs into the variant columns, which AddLine does not do because it
    // passes strings.
    Run(QStringLiteral("INSERT INTO VL_ProductComponents (ID, ProductID, ComponentID, Quantity, Notes, DateAdded, "
                       "VariantID, Variant) VALUES ('L-none', 'PR-1', 'PR-2', '3', '', '', NULL, NULL)"));

    // The lines share product and component and differ by variant alone. An empty variantId must
    // therefore find the line without one and not act as a wildcard, and the unknown V-3 must find
    // nothing.
    const struct
    {
        const char *variantId;
        int result;
        const char *line;
    } cases[] = {{"", 0, "L-none"}, {"V-1", 0, "L-v1"}, {"V-2", 0, "L-v2"}, {"V-3", 1, ""}};
    for (const auto &c : cases) {
        // A new record for each case keeps an ID found earlier from showing up in the V-3 case,
        // where the ID must stay empty.
        CDBRecord_ProductComponent found;
        QString error;
        EXPECT_EQ(CDBAccess_ProductComponents::Find(*Db, QStringLiteral("PR-1"), QStringLiteral("PR-2"),
                                                    QLatin1String(c.variantId), found, error),
                  c.result)
            << c.variantId;
        EXPECT_EQ(found.ID, QLatin1String(c.line)) << c.variantId;
        if (c.result == 0 && QLatin1String(c.line) == QLatin1String("L-none")) {
            // A NULL column has to arrive as an empty string that is not null, and as "" in the
            // JSON.
            EXPECT_FALSE(found.VariantID.isNull());
            EXPECT_EQ(found.ToJson().value("variant"), QJsonValue(QString()));
        }
    }
    CDBRecord_ProductComponent found;
    QString error;
    // The pair has a direction: PR-1 contains PR-2, so asking for PR-1 inside PR-2 finds nothing.
    EXPECT_EQ(CDBAccess_ProductComponents::Find(*Db, QStringLiteral("PR-2"), QStringLiteral("PR-1"), {}, found, error),
              DBResult::NotFound);
}

TEST_P(ProductComponentDb, ListSortsByComponentNameThenIdWithMissingProducts)
{
    AddProduct(QStringLiteral("PR-b"), QStringLiteral("wheel"));
    AddProduct(QStringLiteral("PR-a"), QStringLiteral("Wheel"));
    AddProduct(QStringLiteral("PR-c"), QStringLiteral("Frame"));
    AddLine(QStringLiteral("L1"), QStringLiteral("PR-1"), QStringLiteral("PR-b"));
    AddLine(QStringLiteral("L2"), QStringLiteral("PR-1"), QStringLiteral("PR-gone"));
    AddLine(QStringLiteral("L3"), QStringLiteral("PR-1"), QStringLiteral("PR-a"));
    AddLine(QStringLiteral("L4"), QStringLiteral("PR-1"), QStringLiteral("PR-c"), QStringLiteral("V-1"));
    AddLine(QStringLiteral("L0"), QStringLiteral("PR-1"), QStringLiteral("PR-c"));
    AddLine(QStringLiteral("L9"), QStringLiteral("PR-2"), QStringLiteral("PR-a"));

    // Frame sorts before both wheels, and its two lines tie on the name, so L0 precedes L4
    // although it was stored later. L3 precedes L1, so the line ID does not decide between "Wheel"
    // and "wheel". L9 belongs to PR-2 and stays out.
    QStringList expected = {"L0", "L4", "L3", "L1"};
    // L2 points to a product that was not added and so has no name to sort by. Backends differ on
    // whether such a line comes first or last.
    if (MissingNamesFirst())
        expected.prepend(QStringLiteral("L2"));
    else
        expected.append(QStringLiteral("L2"));
    EXPECT_EQ(Listed(QStringLiteral("products"), QStringLiteral("PR-1")), expected);
    // The same ID under another owner table gives an empty list, since these lines belong to
    // products.
    EXPECT_EQ(Listed(QStringLiteral("parts"), QStringLiteral("PR-1")), QStringList());
}

TEST_P(ProductComponentDb, UsedInListKeepsLinesOfDeletedProducts)
{
    AddProduct(QStringLiteral("PR-1"), QStringLiteral("Trailer"), QStringLiteral("T-1"));
    AddProduct(QStringLiteral("PR-2"), QStringLiteral("Bike"), QStringLiteral("B-1"));
    AddProduct(QStringLiteral("PR-3"), QStringLiteral("Cart"));
    AddLine(QStringLiteral("L1"), QStringLiteral("PR-1"), QStringLiteral("W"), QString(), QStringLiteral("2"));
    AddLine(QStringLiteral("L2"), QStringLiteral("PR-2"), QStringLiteral("W"), QStringLiteral("V-1"),
            QStringLiteral("1"));
    AddLine(QStringLiteral("L3"), QStringLiteral("PR-2"), QStringLiteral("W"), QStringLiteral("V-2"),
            QStringLiteral("1"));
    AddLine(QStringLiteral("L4"), QStringLiteral("PR-3"), QStringLiteral("W"), QString(), QStringLiteral("4"));
    AddLine(QStringLiteral("L5"), QStringLiteral("PR-3"), QStringLiteral("X"));
    // Deleting the product row directly leaves its lines in place, which gives the used-in list a
    // line whose owner is gone.
    Run(QStringLiteral("DELETE FROM VL_Products WHERE ID = 'PR-3'"));

    QList<CDBUsedInRow> rows;
    QString error;
    ASSERT_EQ(CDBAccess_ProductComponents::ListUsedIn(*Db, QStringLiteral("W"), rows, error), 0) << error.toStdString();
    QStringList texts;
    // Joining the fields lets one comparison check both order and content. L4 becomes
    // "L4:PR-3:::4" because the name and the part number of the deleted product are empty.
    for (const CDBUsedInRow &row : rows)
        texts.append(QStringList{row.ID, row.ProductID, row.ProductName, row.ProductPartNumber, row.Quantity}.join(
            QLatin1Char(':')));
    // The line of the product that is gone sorts as its empty name, first, on every database.
    const QStringList expected = {"L4:PR-3:::4", "L2:PR-2:Bike:B-1:1", "L3:PR-2:Bike:B-1:1", "L1:PR-1:Trailer:T-1:2"};
    EXPECT_EQ(texts, expected);
}

TEST_P(ProductComponentDb, DeleteByOwnerAndByComponent)
{
    AddLine(QStringLiteral("L1"), QStringLiteral("PR-1"), QStringLiteral("PR-2"));
    AddLine(QStringLiteral("L2"), QStringLiteral("PR-1"), QStringLiteral("PR-3"));
    AddLine(QStringLiteral("L3"), QStringLiteral("PR-4"), QStringLiteral("PR-2"));
    AddLine(QStringLiteral("L4"), QStringLiteral("PR-4"), QStringLiteral("PR-3"), QStringLiteral("V-1"));
    ExpectDeleteByOwnerTakesTheProductsLines(QStringLiteral("PR-1"));

    QString error;
    // Removes L4 although it names a variant, so deleting by component covers lines with a variant
    // too. The next call matches no line and still answers Done.
    EXPECT_EQ(CDBAccess_ProductComponents::DeleteByComponent(*Db, QStringLiteral("PR-3"), error), DBResult::Done);
    EXPECT_EQ(CDBAccess_ProductComponents::DeleteByComponent(*Db, QStringLiteral("PR-none"), error), DBResult::Done);
    EXPECT_EQ(Listed(QStringLiteral("products"), QStringLiteral("PR-4")), QStringList({"L3"}));
}

TEST_P(ProductComponentDb, DatabaseFailuresAnswerThreeWithTheText)
{
    // Without its table, each statement on the lines fails in the database, which is a simple way
    // to reach the error paths.
    Run(QStringLiteral("DROP TABLE VL_ProductComponents"));
    QString error;
    CDBRecord_ProductComponent line = Line();
    // The list starts with one row so that the check for an empty list proves that a failed read
    // clears it.
    QList<CDBUsedInRow> rows = {CDBUsedInRow()};
    EXPECT_EQ(CDBAccess_ProductComponents::Find(*Db, QStringLiteral("PR-1"), QStringLiteral("PR-2"), {}, line, error),
              DBResult::Error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(CDBAccess_ProductComponents::ListUsedIn(*Db, QStringLiteral("PR-2"), rows, error), 3);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(CDBAccess_ProductComponents::DeleteByComponent(*Db, QStringLiteral("PR-2"), error), DBResult::Error);

    // The containment check answers ReadFailed for a database failure, with an empty path.
    QStringList path = {QStringLiteral("stale")};
    // Cleared because the calls above have already filled it. Otherwise the last check would pass
    // on their text.
    error.clear();
    EXPECT_EQ(CDBAccess_ProductComponents::FindContainmentPath(*Db, QStringLiteral("PR-1"), QStringLiteral("PR-2"),
                                                               path, error),
              ContainmentSearch::ReadFailed);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// One containment question and the lines stored before it is asked. An expected loop path starts
// and ends with the product that would get the line; without a loop the path is empty.
struct ContainmentCase
{
    const char *name;
    // Stored lines "holder>contained" (a third field names a variant), in insert order.
    QStringList lines;
    const char *product;   // the product that would get the new line
    const char *component; // the product it would contain
    int result;
    QStringList path;
};

} // namespace

TEST_P(ProductComponentDb, ContainmentPathFollowsStoredLinesBreadthFirst)
{
    // The search starts at the component and follows stored lines downwards until it meets the
    // product. In TwoLevels, C would get A: A holds B and B holds C, so the path is C, A, B, C. In
    // ShortestPathWins the long chain through B, C and D is stored first, yet the path through E
    // must win, which a depth-first walk in insert order would miss. AlreadyHeldIsNoLoop shows
    // that a repeated line is not a loop.
    const std::vector<ContainmentCase> cases = {
        {"ItselfDirectly", {}, "A", "A", ContainmentSearch::Loop, {"A", "A"}},
        {"ComponentHoldsProduct", {"B>A"}, "A", "B", ContainmentSearch::Loop, {"A", "B", "A"}},
        {"TwoLevels", {"A>B", "B>C"}, "C", "A", ContainmentSearch::Loop, {"C", "A", "B", "C"}},
        {"DeepLoopBesideBranchesAndCycles",
         {"A>B", "B>X", "X>Y", "Y>X", "B>A", "B>C", "C>D", "D>B", "D>E"},
         "E",
         "A",
         ContainmentSearch::Loop,
         {"E", "A", "B", "C", "D", "E"}},
        {"ShortestPathWins",
         {"A>B", "B>C", "C>D", "D>P", "A>E", "E>P"},
         "P",
         "A",
         ContainmentSearch::Loop,
         {"P", "A", "E", "P"}},
        {"AnyVariantCounts", {"A>B>V-1"}, "B", "A", ContainmentSearch::Loop, {"B", "A", "B"}},
        {"OtherDirectionIsFine", {"A>B", "B>C"}, "A", "C", ContainmentSearch::NoLoop, {}},
        {"AlreadyHeldIsNoLoop", {"A>B"}, "A", "B", ContainmentSearch::NoLoop, {}},
        {"StoredCycleElsewhere", {"A>X", "X>Y", "Y>X"}, "Q", "A", ContainmentSearch::NoLoop, {}},
        {"StoredCycleThroughStart", {"A>B", "B>A", "B>B"}, "Q", "A", ContainmentSearch::NoLoop, {}},
        {"NoLines", {}, "Q", "A", ContainmentSearch::NoLoop, {}},
    };
    for (const ContainmentCase &c : cases) {
        // The cases share one database, so the lines of the previous case must go first. This also
        // lets the IDs start again at L1.
        Run(QStringLiteral("DELETE FROM VL_ProductComponents"));
        int number = 0;
        for (const QString &line : c.lines) {
            const QStringList ends = line.split(QLatin1Char('>'));
            // value(2) gives an empty string when the line has no third field, where at(2) would
            // be out of range. So "A>B" is stored without a variant and "A>B>V-1" with one.
            AddLine(QStringLiteral("L%1").arg(++number), ends.at(0), ends.at(1), ends.value(2));
        }
        // The old entry must be gone afterwards, also when no loop is found.
        QStringList path = {QStringLiteral("stale")};
        QString error;
        EXPECT_EQ(CDBAccess_ProductComponents::FindContainmentPath(*Db, QLatin1String(c.product),
                                                                   QLatin1String(c.component), path, error),
                  c.result)
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(path, c.path) << c.name;
    }
}

TEST(ContainmentSearch, ReadsEachProductOnceAndStopsAtTheFirstFailure)
{
    // Every product holds every other one, and itself: a store full of loops.
    const QStringList products = {"A", "B", "C", "D"};
    // The empty entry makes no read fail. A is the first product read, and C is reached one level
    // further down, through A.
    for (const QString &failing : {QString(), QStringLiteral("A"), QStringLiteral("C")}) {
        QHash<QString, int> reads;
        const CContainedProductsReader reader = [&](const QString &holder, QStringList &contained, QString &error) {
            // A second read of the same product fails just like the chosen one. A walk that forgot
            // where it had been would thus end in ReadFailed instead of NoLoop.
            if (++reads[holder] > 1 || holder == failing) {
                error = QStringLiteral("cannot read %1").arg(holder);
                return false;
            }
            contained = products;
            return true;
        };
        QStringList path = {QStringLiteral("stale")};
        QString error;
        // No product holds Q, so the walk cannot end early with a loop and has to read all four
        // products before it can answer NoLoop.
        const int result = SearchContainmentPath(QStringLiteral("Q"), QStringLiteral("A"), reader, path, error);
        if (failing.isEmpty()) {
            EXPECT_EQ(result, ContainmentSearch::NoLoop) << error.toStdString();
            EXPECT_EQ(reads.keys().size(), products.size());
        } else {
            // A failure on the first level and one further down end the walk alike.
            EXPECT_EQ(result, ContainmentSearch::ReadFailed) << failing.toStdString();
            // The text names the product whose read failed, so a repeated read of A cannot pass
            // for the expected failure at C.
            EXPECT_EQ(error, QStringLiteral("cannot read %1").arg(failing));
        }
        EXPECT_TRUE(path.isEmpty());
    }
}

// The TEST_P bodies above run through this line, once for each backend that AllBackends() returns.
// The plain TEST bodies need no database and run once.
CATALOGUE_ON_EVERY_BACKEND(ProductComponentDb);
