// The rules that the owned-record routes call for product parts and components, part and
// product suppliers and product variants, against a real database.

#include "cataloguecases.h"
#include "varianttestrows.h"

#include "server/catalogue/component.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productrules.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/supplierrules.h"
#include "server/catalogue/variantrules.h"
#include "support/failingconnection.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

#include <functional>

namespace {

using testsupport::FailingConnection;
using testsupport::LogCapture;
using testsupport::QueryRows;

// Tests that inject a failure append this text to the warning prefix they expect, so a row passes
// only if the log line carries the database's own error directly after the description of what was
// being done.
const QString Injected = FailingConnection::injectedError();
const CMayView MayViewAll = [](const QString &) { return true; };
// Refuses the one area "suppliers" and grants the rest. The row decorators take a view like this
// to decide whether phone and email go into the answer.
const CMayView MayViewNoSuppliers = [](const QString &area) { return area != QLatin1String("suppliers"); };

// One call of a rule and what it must answer: status 0 is "go on" (no answer).
struct RuleCase
{
    // Streamed into each assertion, because a failure inside a shared loop would otherwise not
    // show which row it came from.
    const char *name;
    // Held as a closure so that the rule runs when RunCases reaches the row, not while the table
    // is being built. The rule therefore reads the database as the test has set it up by then.
    std::function<CRuleResponse()> call;
    // With 0, ExpectAnswer requires an empty optional and ignores the message, which is why such
    // rows leave the message blank.
    int status;
    QString message;
};

// The catalogue every test starts from: parts, products, suppliers and variants whose names
// show in the messages.
class OwnedRules : public CatalogueDbTest
{
protected:
    // The base set-up has to run first, since the helpers below write through Db.
    void SetUp() override
    {
        CatalogueDbTest::SetUp();
        // A skip or fatal assertion in the base set-up leaves only that function and not this one.
        // Without this check the inserts below would go on after a set-up that did not finish.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The three parts differ in what the quantity rules look at: P-bolt and P-nameless are
        // counted in whole units, P-wire is not. P-nameless has an empty name so that messages
        // must fall back on its ID. The pack of 10 for 20 on P-bolt gives a unit cost of 2,
        // different from that of the supplier line used in the decoration test.
        AddPart("P-bolt", "Bolt", true, "pcs", "B-6", "10", "20");
        AddPart("P-wire", "Wire", false, "m", "W-1");
        AddPart("P-nameless", "", true, "pcs", "");
        // Only the first pair spells out its type; the braces after it are converted to the same
        // type. Product N has an empty name for the messages that fall back on an ID, and part
        // numbers follow the ID, so D gets D-1.
        for (const auto &[id, name] :
             {std::pair{"A", "Alpha"}, {"B", "Beta"}, {"C", "Gamma"}, {"D", "Delta"}, {"E", "Echo"}, {"N", ""}})
            AddRow("VL_Products", {{"ID", id}, {"Name", name}, {"PartNumber", QStringLiteral("%1-1").arg(id)}});
        // The mixed case matters: in plain character order "Beta Trade" and "Corner" come before
        // "alpha supplies", because capitals precede small letters. Tests that expect S-a to be
        // first by name therefore fail if the order heeds case. S-n has no name and S-c has no
        // contact details.
        AddSupplier("S-a", "alpha supplies", "555-1", "a@example.org");
        AddSupplier("S-B", "Beta Trade", "555-2", "b@example.org");
        AddSupplier("S-c", "Corner", "", "");
        AddSupplier("S-n", "", "", "");
        // V-echo belongs to E, so it serves as a variant that exists but is of the wrong product
        // when D is asked for. Products A, B, C and N start without variants, and tests that need
        // some there add their own.
        AddVariant("V-red", "D", "Colour=Red", "D-RED");
        AddVariant("V-blue", "D", "Colour=Blue", "");
        AddVariant("V-echo", "E", "Colour=Red, Size=L", "");
    }

    // Writes the row straight into the table without running any of the rules under test, so a
    // test can set up states that those rules would refuse.
    void AddRow(const QString &table, const QVariantMap &values) { InsertFixtureRow(*Db, table, values); }
    void AddPart(const QString &id, const QString &name, bool wholeUnits, const QString &unit, const QString &number,
                 const QString &packQuantity = QString(), const QString &packPrice = QString())
    {
        AddRow("VL_Parts", {{"PartID", id},
                            {"Name", name},
                            {"WholeUnits", wholeUnits ? 1 : 0},
                            {"Unit", unit},
                            {"PartNumber", number},
                            {"PackQuantity", BindText(packQuantity)},
                            {"PackPrice", BindText(packPrice)}});
    }
    void AddSupplier(const QString &id, const QString &name, const QString &phone, const QString &email)
    {
        AddRow("VL_Suppliers", {{"ID", id}, {"Name", name}, {"Phone", phone}, {"Email", email}});
    }
    // An ASSERT in a helper returns from the helper alone. If the insert fails the test is marked
    // as failed but still runs on, so later failures in the same test may only be consequences of
    // this one. The same holds for the other Add helpers that assert.
    void AddVariant(const QString &id, const QString &product, const QString &attributes, const QString &number)
    {
        CDBRecord_ProductVariant variant;
        variant.id = id;
        variant.ownerTable = QStringLiteral("products");
        variant.ownerId = product;
        variant.attributes = attributes;
        variant.partNumber = number;
        variant.dateAdded = SampleDate;
        QString error;
        ASSERT_EQ(CDBAccess_ProductVariants::Insert(*Db, variant, error), DBResult::Done) << error.toStdString();
    }
    // Builds a record and stores nothing. Tests use that to hand a rule a line whose ID is stored
    // but whose part or quantity differs from the stored one, which is how a change request looks
    // to the rule.
    static CDBRecord_ProductPart PartLine(const QString &id, const QString &product, const QString &part,
                                          const QString &quantity)
    {
        CDBRecord_ProductPart line;
        line.ID = id;
        line.OwnerTable = QStringLiteral("products");
        line.OwnerID = product;
        line.PartID = part;
        line.Quantity = quantity;
        line.Notes = QStringLiteral("");
        line.DateAdded = SampleDate;
        return line;
    }
    void AddPartLine(const QString &id, const QString &product, const QString &part, const QString &quantity)
    {
        QString error;
        ASSERT_EQ(CDBAccess_ProductParts::Insert(*Db, PartLine(id, product, part, quantity), error), DBResult::Done)
            << error.toStdString();
    }
    // The variant ID comes before the variant text, and both are plain strings, so swapping them
    // compiles without complaint. Left out, both start as null strings and pass through BindText
    // before they reach the record.
    static CDBRecord_ProductComponent Component(const QString &id, const QString &product, const QString &component,
                                                const QString &variantId = QString(),
                                                const QString &variant = QString(),
                                                const QString &quantity = QStringLiteral("1"))
    {
        CDBRecord_ProductComponent line;
        line.ID = id;
        line.OwnerTable = QStringLiteral("products");
        line.OwnerID = product;
        line.ComponentID = component;
        line.VariantID = BindText(variantId);
        line.Variant = BindText(variant);
        line.Quantity = quantity;
        line.Notes = QStringLiteral("");
        line.DateAdded = SampleDate;
        return line;
    }
    void AddComponent(const CDBRecord_ProductComponent &line)
    {
        QString error;
        ASSERT_EQ(CDBAccess_ProductComponents::Insert(*Db, line, error), DBResult::Done) << error.toStdString();
    }
    // The pack defaults are empty strings, not null ones, and stand for a line that says nothing
    // about packs. SuppliersOf shows such a line with nothing after the bar, as in "S-a|".
    static CDBRecord_PartSupplier SupplierLine(const QString &id, const QString &part, const QString &supplier,
                                               const QString &packQuantity = QStringLiteral(""),
                                               const QString &packPrice = QStringLiteral(""))
    {
        CDBRecord_PartSupplier line;
        line.ID = id;
        line.OwnerTable = QStringLiteral("parts");
        line.OwnerID = part;
        line.SupplierID = supplier;
        line.SupplierPartNumber = QStringLiteral("");
        line.PackQuantity = packQuantity;
        line.PackPrice = packPrice;
        line.Notes = QStringLiteral("");
        line.DateAdded = SampleDate;
        return line;
    }
    void AddProductSupplierLine(const CDBRecord_ProductSupplier &line)
    {
        QString error;
        ASSERT_EQ(CDBAccess_ProductSuppliers::Insert(*Db, line, error), DBResult::Done) << error.toStdString();
    }
    void AddSupplierLine(const CDBRecord_PartSupplier &line)
    {
        QString error;
        ASSERT_EQ(CDBAccess_PartSuppliers::Insert(*Db, line, error), DBResult::Done) << error.toStdString();
    }
    static CDBRecord_ProductSupplier ProductSupplierLine(const QString &id, const QString &product,
                                                         const QString &supplier)
    {
        CDBRecord_ProductSupplier line;
        line.ID = id;
        line.OwnerTable = QStringLiteral("products");
        line.OwnerID = product;
        line.SupplierID = supplier;
        line.SupplierPartNumber = QStringLiteral("");
        line.Price = QStringLiteral("");
        line.Notes = QStringLiteral("");
        line.DateAdded = SampleDate;
        return line;
    }
    // Fills in just the ID, owner and attributes. That is enough for the checks, the delete and
    // the row decoration, while AddVariant builds its own record because a stored variant also
    // needs a part number and a date.
    static CDBRecord_ProductVariant Variant(const QString &id, const QString &product, const QString &attributes)
    {
        CDBRecord_ProductVariant variant;
        variant.id = id;
        variant.ownerTable = QStringLiteral("products");
        variant.ownerId = product;
        variant.attributes = attributes;
        return variant;
    }
    // A part of its own for one row of a table, with its main supplier and supplier lines.
    void AddSuppliedPart(const QString &part, const QString &main, const QStringList &suppliers)
    {
        // The part's ID doubles as its name. Each supplier line gets the ID part/supplier, such as
        // "P1/S-a", and tests rebuild that ID by the same pattern to address a stored line, so the
        // two must stay in step.
        AddPart(part, part, true, "pcs", "");
        // The main supplier is written directly, without the rule that normally chooses it, so a
        // row can start from any state. An empty main stands for a part that has no main supplier
        // yet.
        Run(QStringLiteral("UPDATE VL_Parts SET SupplierID = ? WHERE PartID = ?"), {main, part});
        for (const QString &supplier : suppliers)
            AddSupplierLine(SupplierLine(part + QLatin1Char('/') + supplier, part, supplier));
    }
    QString MainOf(const QString &part) { return CDBAccess_PartSuppliers::GetMainSupplier(*Db, part); }
    // Gives the part's lines as one string, with columns parted by a bar and rows by a semicolon.
    // "S-B|;S-a|10" means S-B without a pack quantity and S-a with packs of 10. The fixed order
    // lets tests compare the whole string.
    QString SuppliersOf(const QString &part)
    {
        return QueryRows(*Db,
                         QStringLiteral("SELECT SupplierID, PackQuantity FROM VL_PartSuppliers WHERE PartID = ? "
                                        "ORDER BY SupplierID"),
                         {part});
    }

    // Must return void because ASSERT_TRUE leaves by a bare return. That return also keeps the
    // lines after it from reading an optional that holds nothing.
    static void ExpectAnswer(const CRuleResponse &answer, int status, const QString &message, const char *name)
    {
        if (status == 0) {
            EXPECT_FALSE(answer.has_value()) << name << ": " << (answer ? answer->Message.toStdString() : "");
            return;
        }
        ASSERT_TRUE(answer.has_value()) << name;
        EXPECT_EQ(answer->Status, status) << name;
        EXPECT_EQ(answer->Message, message) << name;
    }
    static void RunCases(const std::vector<RuleCase> &cases)
    {
        // The rows run in order against one database and nothing is reset between them, so a case
        // that stored something would be seen by the cases after it.
        for (const RuleCase &row : cases)
            ExpectAnswer(row.call(), row.status, row.message, row.name);
    }
};

// Checks validateProductPart both for new lines and for changes. On an add, the part must exist,
// the quantity must suit how the part is counted, and the product must not hold the part yet. On a
// change, only the quantity is judged, and by the part of the line that is stored.
TEST_P(OwnedRules, ProductPartLinesAreCheckedAgainstTheirPartAndProduct)
{
    // The quantities 3 and 2 come back in the conflict messages, which tell the user how much the
    // product already holds.
    AddPartLine("PP-1", "A", "P-bolt", "3");
    AddPartLine("PP-2", "A", "P-nameless", "2");
    // P-deleted is never added to VL_Parts, so this line refers to a part that cannot be found.
    AddPartLine("PP-gone", "B", "P-deleted", "1");
    const QString whole = QStringLiteral("This part is counted in whole units: the quantity must be a whole number.");
    // Returns a closure that captures its arguments by value. They are pointers to string
    // literals, which live as long as the program, so the closure may run long after this call has
    // returned.
    const auto add = [this](const char *product, const char *part, const char *quantity) {
        return [=] { return validateProductPart(*Db, PartLine("new", product, part, quantity), true); };
    };
    // The ID picks the stored line, while the part and quantity are what the request claims. With
    // PP-1 and P-wire the request names a part that allows fractions, yet 2.5 is refused because
    // the stored line is for P-bolt.
    const auto change = [this](const char *id, const char *part, const char *quantity) {
        return [=] { return validateProductPart(*Db, PartLine(id, "A", part, quantity), false); };
    };
    // Whether a number is whole is judged by its value and not by its spelling: "2.000" passes for
    // P-bolt and "2.5" does not. A change of PP-gone passes even with 2.5, since there is no part
    // left to say how it is counted.
    RunCases({
        {"a part that is not there", add("B", "P-none", "1"), 400, "There is no part P-none."},
        {"a fraction of a whole-unit part", add("B", "P-bolt", "2.5"), 400, whole},
        {"zeros after the point are whole", add("B", "P-bolt", "2.000"), 0, ""},
        {"a fraction of a part not counted whole", add("B", "P-wire", "2.5"), 0, ""},
        {"the part a second time", add("A", "P-bolt", "1"), 409,
         "The product already contains Bolt (3). Change its quantity instead."},
        {"a nameless part is named by its ID", add("A", "P-nameless", "1"), 409,
         "The product already contains P-nameless (2). Change its quantity instead."},
        {"a change is judged by the stored line's part", change("PP-1", "P-wire", "2.5"), 400, whole},
        {"a change looks for no second line", change("PP-1", "P-bolt", "4"), 0, ""},
        {"a change of a line whose part has gone", change("PP-gone", "P-deleted", "2.5"), 0, ""},
    });
}

// Checks that a new component cannot close a loop at any depth, that a named variant belongs to
// the component, and that the same component with the same variant is not listed twice.
TEST_P(OwnedRules, ProductComponentsNeverMakeAProductContainItself)
{
    // These two lines form the chain B contains C, C contains A. Adding B to A would close it, and
    // the expected message spells out the path by name: Alpha > Beta > Gamma > Alpha.
    AddComponent(Component("K-1", "B", "C"));
    AddComponent(Component("K-2", "C", "A"));
    // The quantity 2 identifies this line in the conflict message. The case that names the variant
    // as "RED" must first be resolved to V-red and only then compared, or the second entry would
    // go unnoticed.
    AddComponent(Component("K-3", "B", "D", "V-red", "Colour=Red", "2"));
    AddComponent(Component("K-4", "B", "N", "", "", "5"));
    const auto add = [this](const char *product, const char *component, const char *variantId = "",
                            const char *variant = "") {
        return [=] {
            return validateProductComponent(*Db, Component("new", product, component, variantId, variant), true);
        };
    };
    // A line is told apart by component and variant together. B already holds D in red, so D in
    // blue and D with no variant named both pass, while red again is refused. The last case would
    // be refused as an add, since B cannot contain B, but passes because it is a change.
    RunCases({
        {"a product that is not there", add("A", "X-none"), 400, "There is no product X-none."},
        {"the product itself", add("A", "A"), 400, "A product cannot contain itself."},
        {"through two levels", add("A", "B"), 400,
         "Alpha would contain itself: Alpha > Beta > Gamma > Alpha. A product cannot contain itself anywhere in "
         "what it contains."},
        {"another product's variant", add("B", "D", "V-echo"), 400, "That variant is not one of Delta's."},
        {"a variant text that names none", add("B", "D", "", "green"), 400,
         "Delta has no variant \"green\". It has: Colour=Blue; Colour=Red."},
        {"the same variant again, named by text", add("B", "D", "", "RED"), 409,
         "The product already contains Delta, Colour=Red (2). Change its quantity instead."},
        {"another variant", add("B", "D", "V-blue"), 0, ""},
        {"no variant of a product that has variants", add("B", "D"), 0, ""},
        {"the same component again", add("B", "C"), 409,
         "The product already contains Gamma (1). Change its quantity instead."},
        {"a nameless component is named by its ID", add("B", "N"), 409,
         "The product already contains N (5). Change its quantity instead."},
        {"a change checks nothing", [this] { return validateProductComponent(*Db, Component("K-1", "B", "B"), false); },
         0, ""},
    });
}

// Checks how checkProductVariant picks a variant from an ID and a text, when it insists on one,
// and how it lists the choices when none is named.
TEST_P(OwnedRules, AVariantIsChosenByTextOverIdAndRequiredOnlyWhereSaid)
{
    for (int i = 1; i <= 10; ++i) {
        // The number is padded to two digits so that sorting by text gives the numeric order.
        // Unpadded, "Size=10" would sort before "Size=2" and the expected list would come out
        // differently.
        const QString size = QStringLiteral("Size=%1").arg(i, 2, 10, QLatin1Char('0'));
        AddVariant(QStringLiteral("T-%1").arg(i), "A", size, "");
        // Product A gets ten variants and C gets eight, to test both sides of the limit on how
        // many are listed. For A the message names eight and ends with "and 2 more" (10 - 8); for
        // C it names all eight and adds nothing.
        if (i <= 8)
            AddVariant(QStringLiteral("E8-%1").arg(i), "C", size, "");
    }
    struct Row
    {
        const char *name;
        const char *product, *variantId, *text;
        bool required;
        int status;
        QString message;
        // The ID the rule must leave in its output record, or "" when no variant is chosen.
        const char *chosen;
    };
    // A text of blanks still takes precedence over the ID but names nothing, so V-red is not used
    // and the choice counts as missing. An ID that is not one of the product's variants is refused
    // even where no variant is required, because a wrong choice is not the same as no choice.
    const Row rows[] = {
        {"ten variants, none named", "A", "", "", true, 400,
         "Alpha comes in variants: say which one the customer wants - Size=01; Size=02; Size=03; Size=04; Size=05; "
         "Size=06; Size=07; Size=08; and 2 more.",
         ""},
        {"exactly eight", "C", "", "", true, 400,
         "Gamma comes in variants: say which one the customer wants - Size=01; Size=02; Size=03; Size=04; Size=05; "
         "Size=06; Size=07; Size=08.",
         ""},
        {"none named, not required", "A", "", "", false, 0, "", ""},
        {"a product without variants", "B", "", "", true, 0, "", ""},
        {"blanks hide the ID", "D", "V-red", "  ", true, 400,
         "Delta comes in variants: say which one the customer wants - Colour=Blue; Colour=Red.", ""},
        {"the text wins over the ID", "D", "V-blue", "red", true, 0, "", "V-red"},
        {"an ID of the product", "D", "V-blue", "", true, 0, "", "V-blue"},
        {"an ID that is no variant", "D", "V-none", "", false, 400, "That variant is not one of Delta's.", ""},
    };
    for (const Row &row : rows) {
        // The output record starts with leftover content on purpose. In the rows that choose
        // nothing, the ID must come back empty, which shows that the rule clears the record and
        // does not merely leave it alone.
        CDBRecord_ProductVariant chosen = Variant("stale", "X", "x=y");
        const CRuleResponse answer =
            checkProductVariant(*Db, QLatin1String(row.product), ProductNameOf(*Db, row.product),
                                QLatin1String(row.variantId), QLatin1String(row.text), row.required, chosen);
        ExpectAnswer(answer, row.status, row.message, row.name);
        EXPECT_EQ(chosen.id, QLatin1String(row.chosen)) << row.name;
    }
}

// Checks that resolveComponentVariant completes the line in place: a text is replaced by the ID
// and full attributes of the variant it matches, and an ID brings in its attributes. "RED" becomes
// V-red with "Colour=Red".
TEST_P(OwnedRules, ANewComponentStoresTheVariantItNames)
{
    struct Row
    {
        const char *variantId, *text;
        int status;
        QString message;
        // What the line must hold after the call. In the refused row this is what went in, so a
        // failed resolution leaves the line's ID and text as they were.
        const char *storedId, *storedText;
    };
    const Row rows[] = {
        {"", "RED", 0, "", "V-red", "Colour=Red"},
        {"V-blue", "", 0, "", "V-blue", "Colour=Blue"},
        {"", "", 0, "", "", ""},
        // Named by ID: the add route's hook has already named the product by its name.
        {"V-echo", "", 400, "That variant is not one of D's.", "V-echo", ""},
    };
    for (const Row &row : rows) {
        CDBRecord_ProductComponent line = Component("new", "B", "D", row.variantId, row.text);
        ExpectAnswer(resolveComponentVariant(*Db, line), row.status, row.message, row.text);
        EXPECT_EQ(line.VariantID, QLatin1String(row.storedId)) << row.variantId << row.text;
        EXPECT_EQ(line.Variant, QLatin1String(row.storedText)) << row.variantId << row.text;
        // Qt treats a null string as equal to an empty one, so the comparisons above cannot tell
        // them apart. The difference counts when the value is bound, because a null QString is
        // stored as SQL NULL and not as empty text.
        EXPECT_FALSE(line.VariantID.isNull());
        EXPECT_FALSE(line.Variant.isNull());
    }
}

// Covers three rules that refuse a second entry: a supplier on a part, a supplier on a product,
// and a variant with the same attributes. The pack rule for whole-unit parts is checked along with
// them.
TEST_P(OwnedRules, SuppliersAndVariantsAreListedOnce)
{
    AddSupplierLine(SupplierLine("L-1", "P-bolt", "S-a"));
    AddSupplierLine(SupplierLine("L-2", "P-wire", "S-n"));
    AddProductSupplierLine(ProductSupplierLine("PS-1", "A", "S-a"));
    const QString wholePacks = QStringLiteral("The part is counted in whole units, so a pack is a whole number of it.");
    // The last argument tells an add from a change. The pack rule applies to both, while the
    // supplier's existence and a second listing are looked at only on an add.
    const auto partSupplier = [this](const char *id, const char *part, const char *supplier, const char *pack,
                                     bool adding) {
        return [=] { return validatePartSupplier(*Db, SupplierLine(id, part, supplier, pack), adding); };
    };
    const auto productSupplier = [this](const char *id, const char *product, const char *supplier, bool adding) {
        return [=] { return validateProductSupplier(*Db, ProductSupplierLine(id, product, supplier), adding); };
    };
    // Passes true in each case, so the row for V-red shows that a variant is not held to be a
    // duplicate of itself: the comparison leaves out the row with the same ID, whatever this flag
    // says.
    const auto variant = [this](const char *id, const char *product, const char *attributes) {
        return [=] { return validateProductVariant(*Db, Variant(id, product, attributes), true); };
    };
    // Attributes are compared without regard to order, case or separator, so "size=l; colour=RED"
    // clashes with the stored "Colour=Red, Size=L", and the message quotes the stored spelling.
    // Uniqueness holds within one owner: S-a may supply two parts, and A may have a red variant
    // although D has one.
    RunCases({
        {"a fractional pack of a whole-unit part", partSupplier("new", "P-bolt", "S-B", "2.5", true), 400, wholePacks},
        {"the same on a change", partSupplier("L-1", "P-bolt", "S-a", "2.5", false), 400, wholePacks},
        {"a whole pack with zeros", partSupplier("new", "P-bolt", "S-B", "12.000", true), 0, ""},
        {"no pack", partSupplier("new", "P-bolt", "S-B", "", true), 0, ""},
        {"a part that cannot be read is held to no pack rule", partSupplier("new", "P-none", "S-B", "2.5", true), 0,
         ""},
        {"a supplier that is not there", partSupplier("new", "P-bolt", "S-none", "", true), 400,
         "There is no supplier S-none."},
        {"the supplier a second time", partSupplier("new", "P-bolt", "S-a", "", true), 409,
         "alpha supplies is a supplier of this part already. Change that entry instead."},
        {"a nameless supplier a second time", partSupplier("new", "P-wire", "S-n", "", true), 409,
         "S-n is a supplier of this part already. Change that entry instead."},
        {"the supplier on another part", partSupplier("new", "P-wire", "S-a", "", true), 0, ""},
        {"a change checks no supplier", partSupplier("L-1", "P-bolt", "S-none", "", false), 0, ""},
        {"a product's supplier a second time", productSupplier("new", "A", "S-a", true), 409,
         "alpha supplies is a supplier of this product already. Change that entry instead."},
        {"a product's supplier that is not there", productSupplier("new", "A", "S-none", true), 400,
         "There is no supplier S-none."},
        {"a part's supplier on a product", productSupplier("new", "B", "S-a", true), 0, ""},
        {"a product supplier's change", productSupplier("PS-1", "A", "S-none", false), 0, ""},
        {"a variant told apart only by order and case", variant("new", "E", "size=l; colour=RED"), 409,
         "This product has the variant Colour=Red, Size=L already. A variant is told from the others by its "
         "attributes."},
        {"a variant that keeps its own attributes", variant("V-red", "D", "colour=red"), 0, ""},
        {"a variant of its own", variant("new", "D", "Colour=Green"), 0, ""},
        {"the same attributes on another product", variant("new", "A", "Colour=Red"), 0, ""},
    });
}

// A read that fails must not pass for a read that found nothing. Otherwise an existing part would
// be reported as missing, or a duplicate would be let through because the search for it broke.
TEST_P(OwnedRules, AFailedReadIsA500WithAWarningNamingIt)
{
    AddSupplierLine(SupplierLine("L-1", "P-bolt", "S-a"));
    FailingConnection failing(*Db);
    struct Row
    {
        // A fragment of the SQL that should fail. Several rows make the same call with different
        // fragments, and so stop the rule at different points along its sequence of reads.
        const char *failOn;
        std::function<CRuleResponse()> call;
        QString message;
        QString warning;
    };
    const Row rows[] = {
        {"FROM VL_Parts", [&] { return validateProductPart(failing, PartLine("new", "A", "P-bolt", "1"), true); },
         "The part could not be looked up.", "looking up part P-bolt failed: "},
        {"FROM VL_ProductParts",
         [&] { return validateProductPart(failing, PartLine("new", "A", "P-bolt", "1"), true); },
         "The part could not be added.", "looking for part P-bolt in product A failed: "},
        {"FROM VL_Products", [&] { return validateProductComponent(failing, Component("new", "A", "B"), true); },
         "The product could not be looked up.", "looking up product B failed: "},
        {"SELECT ComponentID", [&] { return validateProductComponent(failing, Component("new", "A", "B"), true); },
         "The product could not be added.", "checking product B in product A for a loop failed: "},
        {"FROM VL_ProductVariants",
         [&] { return validateProductComponent(failing, Component("new", "A", "D", "", "red"), true); },
         "The record could not be stored.", "looking for a variant of product D failed: "},
        {"FROM VL_Suppliers", [&] { return validatePartSupplier(failing, SupplierLine("new", "P-bolt", "S-B"), true); },
         "The supplier could not be looked up.", "looking up supplier S-B failed: "},
        {"FROM VL_PartSuppliers",
         [&] { return validatePartSupplier(failing, SupplierLine("new", "P-bolt", "S-B"), true); },
         "The supplier could not be added.", "looking for supplier S-B of part P-bolt failed: "},
        {"FROM VL_ProductSuppliers",
         [&] { return validateProductSupplier(failing, ProductSupplierLine("new", "A", "S-B"), true); },
         "The supplier could not be added.", "looking for supplier S-B of product A failed: "},
        {"VariantKey", [&] { return validateProductVariant(failing, Variant("new", "D", "Colour=Red"), true); },
         "The variant could not be stored.", "looking for variant Colour=Red of product D failed: "},
        {"VL_ProductInventory", [&] { return checkVariantUnused(failing, Variant("V-red", "D", "Colour=Red")); },
         "The variant could not be deleted.", "looking at what uses variant V-red failed: "},
    };
    for (const Row &row : rows) {
        // A fresh capture for each row, so that the count of one below covers this row's warnings
        // alone.
        LogCapture log;
        failing.failOn(QLatin1String(row.failOn));
        const CRuleResponse answer = row.call();
        // Healed straight after the call and before the checks, so that the failure set for one
        // row is confined to that row's rule.
        failing.heal();
        ExpectAnswer(answer, 500, row.message, row.failOn);
        // Requires exactly one such warning, so a failure logged twice on its way up is caught as
        // well as one not logged at all. On a mismatch the captured lines are printed.
        EXPECT_EQ(log.matching(row.warning + Injected).size(), 1)
            << row.failOn << ": " << log.lines().join('\n').toStdString();
    }
}

// Checks how the main supplier follows from three things: whether the line is new, whether the
// request said anything about preference, and who is the main supplier now.
TEST_P(OwnedRules, TheMainSupplierFollowsWhatTheRequestPrefers)
{
    struct Row
    {
        const char *name;
        const char *main;
        QStringList lines;
        const char *supplier;
        const char *preferred; // "" not given, else "true" or "false"
        bool adding;
        const char *mainAfter;
    };
    // The first supplier of a part becomes the main one even if the request says false. After
    // that, silence changes nothing and "true" takes over. "false" matters only for the current
    // main supplier, which hands over to the first other by name: with S-c giving way, "alpha
    // supplies" goes before "Beta Trade". With no other left, the part has no main supplier.
    const Row rows[] = {
        {"added to a part without one", "", {"S-a"}, "S-a", "", true, "S-a"},
        {"added with preferred false to a part without one", "", {"S-a"}, "S-a", "false", true, "S-a"},
        {"added beside the main one", "S-B", {"S-B", "S-a"}, "S-a", "", true, "S-B"},
        {"added as preferred", "S-B", {"S-B", "S-a"}, "S-a", "true", true, "S-a"},
        {"changed without preferred", "S-B", {"S-B", "S-a"}, "S-a", "", false, "S-B"},
        {"changed to preferred", "S-B", {"S-B", "S-a"}, "S-a", "true", false, "S-a"},
        {"the main one no longer preferred: the first other by name, whatever its case",
         "S-c",
         {"S-c", "S-B", "S-a"},
         "S-c",
         "false",
         false,
         "S-a"},
        {"the main one no longer preferred, and no other", "S-a", {"S-a"}, "S-a", "false", false, ""},
        {"another one not preferred", "S-B", {"S-B", "S-a"}, "S-a", "false", false, "S-B"},
    };
    int n = 0;
    for (const Row &row : rows) {
        // Each row gets a new part, P1, P2 and so on, so the main supplier left by one row cannot
        // affect the next.
        const QString part = QStringLiteral("P%1").arg(++n);
        AddSuppliedPart(part, row.main, row.lines);
        // Carries the same ID as the line AddSuppliedPart has just stored. Even in the rows that
        // add, the line is in the table before the choice is made.
        CDBRecord_PartSupplier line = SupplierLine(part + QLatin1Char('/') + row.supplier, part, row.supplier);
        // Two flags are needed because "not given" and "false" have different effects. "" yields
        // given = false, "false" yields given = true with preferred = false, and "true" sets both.
        line.PreferredGiven = *row.preferred != '\0';
        line.Preferred = QLatin1String(row.preferred) == QLatin1String("true");
        choosePreferredSupplier(*Db, line, row.adding);
        EXPECT_EQ(MainOf(part), QLatin1String(row.mainAfter)) << row.name;
    }
}

// Makes the second of two writes fail and checks that the first does not survive it.
TEST_P(OwnedRules, AFailedChoiceOfTheMainSupplierWritesNothing)
{
    AddSuppliedPart("P", "S-B", {"S-B"});
    // Preferring a supplier the part has no line of adds the line, then names it main.
    CDBRecord_PartSupplier line = SupplierLine("P/S-a", "P", "S-a");
    line.PreferredGiven = line.Preferred = true;
    FailingConnection failing(*Db);
    failing.failOn(QStringLiteral("UPDATE VL_Parts SET SupplierID"));
    LogCapture log;
    choosePreferredSupplier(failing, line, false);
    EXPECT_TRUE(failing.failed());
    // Shows that the insert was really sent before the update failed. Without this check, the
    // unchanged list below could also mean that the rule gave up before writing anything, and the
    // undoing would go untested.
    EXPECT_EQ(failing.count(QStringLiteral("INSERT INTO VL_PartSuppliers")), 1);
    EXPECT_EQ(SuppliersOf("P"), QStringLiteral("S-B|"));
    EXPECT_EQ(MainOf("P"), QStringLiteral("S-B"));
    EXPECT_TRUE(log.contains(QStringLiteral("saying which supplier part P prefers failed: ") + Injected));
}

// Checks that deleting a supplier line also settles who is the main supplier. The handover follows
// the same order by name as when a main supplier is no longer preferred, and a part whose last
// line goes is left with none.
TEST_P(OwnedRules, DeletingTheMainSupplierHandsItOn)
{
    struct Row
    {
        const char *name;
        const char *main;
        QStringList lines;
        const char *deleted;
        const char *mainAfter;
    };
    const Row rows[] = {
        {"to the first remaining by name", "S-c", {"S-c", "S-B", "S-a"}, "S-c", "S-a"},
        {"to none when it was the last", "S-a", {"S-a"}, "S-a", ""},
        {"not when it was not the main one", "S-B", {"S-B", "S-a"}, "S-a", "S-B"},
    };
    int n = 0;
    for (const Row &row : rows) {
        const QString part = QStringLiteral("P%1").arg(++n);
        AddSuppliedPart(part, row.main, row.lines);
        const QString id = part + QLatin1Char('/') + row.deleted;
        const CRuleResponse answer = deletePartSupplier(*Db, SupplierLine(id, part, row.deleted));
        ASSERT_TRUE(answer.has_value()) << row.name;
        EXPECT_EQ(answer->Status, 200) << row.name;
        // Compares the whole body, so the answer may hold the deleted line's ID and nothing else.
        EXPECT_EQ(answer->Body, (QJsonObject{{"deleted", id}})) << row.name;
        EXPECT_EQ(MainOf(part), QLatin1String(row.mainAfter)) << row.name;
        EXPECT_FALSE(SuppliersOf(part).contains(QLatin1String(row.deleted))) << row.name;
    }
}

// Taking off the main supplier is a delete followed by an update of the part. Failing each in turn
// shows that neither is kept without the other; a delete that stayed alone would leave the part
// naming a supplier it has no line for.
TEST_P(OwnedRules, AFailedDeleteOfASupplierLineWritesNothing)
{
    struct Row
    {
        const char *failOn;
        QString warning;
    };
    const Row rows[] = {
        {"DELETE FROM VL_PartSuppliers", "taking supplier S-c off part P failed: "},
        {"UPDATE VL_Parts SET SupplierID", "saying which supplier part P prefers now failed: "},
    };
    // Both rows work on this one part. That is possible because neither may change it, and if the
    // first did, the second would show the difference as well.
    AddSuppliedPart("P", "S-c", {"S-c", "S-a"});
    const QString before = SuppliersOf("P");
    for (const Row &row : rows) {
        FailingConnection failing(*Db);
        failing.failOn(QLatin1String(row.failOn));
        LogCapture log;
        ExpectAnswer(deletePartSupplier(failing, SupplierLine("P/S-c", "P", "S-c")), 500,
                     "The supplier could not be taken off the part.", row.failOn);
        // Read through Db and not through the failing connection, so the check itself cannot run
        // into the injected failure.
        EXPECT_EQ(SuppliersOf("P"), before) << row.failOn;
        EXPECT_EQ(MainOf("P"), QStringLiteral("S-c")) << row.failOn;
        EXPECT_TRUE(log.contains(row.warning + Injected)) << row.failOn;
    }
}

// A change writes the line and then the part's main supplier. Both failures come before the
// successful call, so the last part of the test also shows that the failed attempts left the line
// fit to be changed.
TEST_P(OwnedRules, AChangedSupplierLineIsStoredWithItsChoiceOrNotAtAll)
{
    AddSuppliedPart("P", "S-B", {"S-B", "S-a"});
    // Differs from the stored line in its pack, 10 for 25, and asks to be preferred. The two
    // writes can therefore be seen separately: the pack quantity through SuppliersOf and the
    // choice through MainOf.
    CDBRecord_PartSupplier changed = SupplierLine("P/S-a", "P", "S-a", "10", "25");
    changed.PreferredGiven = changed.Preferred = true;

    struct Row
    {
        const char *failOn; // "" for none
        QString warning;
    };
    const Row failures[] = {
        {"UPDATE VL_PartSuppliers", "changing supplier S-a of part P failed: "},
        {"UPDATE VL_Parts SET SupplierID", "saying which supplier part P prefers failed: "},
    };
    for (const Row &row : failures) {
        FailingConnection failing(*Db);
        failing.failOn(QLatin1String(row.failOn));
        LogCapture log;
        ExpectAnswer(changePartSupplier(failing, changed, changed, MayViewAll), 500,
                     "The supplier could not be stored.", row.failOn);
        EXPECT_EQ(SuppliersOf("P"), QStringLiteral("S-B|;S-a|")) << row.failOn;
        EXPECT_EQ(MainOf("P"), QStringLiteral("S-B")) << row.failOn;
        EXPECT_TRUE(log.contains(row.warning + Injected)) << row.failOn;
    }

    const CRuleResponse answer = changePartSupplier(*Db, changed, changed, MayViewAll);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Body.value("packQuantity").toString(), QStringLiteral("10"));
    // The answer must describe the state after the choice: S-B was the main supplier when the call
    // began.
    EXPECT_EQ(answer->Body.value("preferred").toBool(), true);
    EXPECT_EQ(answer->Body.value("supplierName").toString(), QStringLiteral("alpha supplies"));
    EXPECT_EQ(SuppliersOf("P"), QStringLiteral("S-B|;S-a|10"));
    EXPECT_EQ(MainOf("P"), QStringLiteral("S-a"));
}

// Checks that stock keeps a variant from being deleted, and that a delete removes the variant's
// pictures with it or, if it fails, leaves both in place.
TEST_P(OwnedRules, AVariantInUseStaysAndOneDeletedTakesItsPictures)
{
    // One lot holding 3 pieces, so the 3 in the expected message can only be the quantity in stock
    // and not the number of lots.
    AddRow("VL_ProductInventory", {{"ID", "lot-1"}, {"ProductID", "D"}, {"VariantID", "V-red"}, {"Quantity", 3}});
    for (const char *image : {"img-1", "img-2"})
        AddRow("VL_Images", {{"ImageID", image}, {"OwnerTable", "productVariants"}, {"OwnerID", "V-blue"}});
    const QString pictures = QStringLiteral("SELECT COUNT(*) FROM VL_Images WHERE OwnerID = 'V-blue'");

    ExpectAnswer(checkVariantUnused(*Db, Variant("V-red", "D", "Colour=Red")), 409,
                 "3 of this variant are in stock. Use them up, or change what their lots are of, before it is "
                 "deleted.",
                 "in stock");
    ExpectAnswer(checkVariantUnused(*Db, Variant("V-blue", "D", "Colour=Blue")), 0, "", "unused");

    FailingConnection failing(*Db);
    failing.failOn(QStringLiteral("DELETE FROM VL_ProductVariants"));
    LogCapture log;
    ExpectAnswer(deleteProductVariant(failing, Variant("V-blue", "D", "Colour=Blue")), 500,
                 "The variant could not be deleted; nothing was changed.", "failed delete");
    EXPECT_TRUE(log.contains(QStringLiteral("deleting variant V-blue failed: ") + Injected));
    // Both pictures must still be there after the failed delete, or the variant would remain
    // without them.
    EXPECT_EQ(QueryRows(*Db, pictures), QStringLiteral("2"));

    const CRuleResponse answer = deleteProductVariant(*Db, Variant("V-blue", "D", "Colour=Blue"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Body, (QJsonObject{{"deleted", "V-blue"}}));
    EXPECT_EQ(QueryRows(*Db, pictures), QStringLiteral("0"));
    // A deleted variant has no attributes to read, so an empty result stands for "no longer
    // there". V-blue was stored with "Colour=Blue", so the result could not have been empty
    // before.
    EXPECT_EQ(CDBAccess_ProductVariants::GetAttributes(*Db, QStringLiteral("V-blue")), QString());
}

// Checks what the decorators add to a stored supplier line, and that phone and email depend on the
// right to view suppliers while the name and prices do not.
TEST_P(OwnedRules, SupplierRowsShowContactDetailsOnlyToWhoMayViewSuppliers)
{
    AddSupplierLine(SupplierLine("L-1", "P-bolt", "S-a", "10", "25"));
    AddSupplierLine(SupplierLine("L-gone", "P-deleted", "S-a"));
    Run(QStringLiteral("UPDATE VL_Parts SET SupplierID = 'S-a' WHERE PartID = 'P-bolt'"));
    const CDBRecord_ProductSupplier productLine = ProductSupplierLine("PS-1", "A", "S-a");

    for (const bool mayView : {true, false}) {
        const CMayView &view = mayView ? MayViewAll : MayViewNoSuppliers;
        const QJsonObject row = decoratePartSupplier(*Db, SupplierLine("L-1", "P-bolt", "S-a", "10", "25"), view);
        EXPECT_EQ(row.value("supplierName").toString(), QStringLiteral("alpha supplies"));
        EXPECT_EQ(row.value("preferred").toBool(), true);
        EXPECT_EQ(row.value("preferredText").toString(), QStringLiteral("Preferred"));
        EXPECT_EQ(row.value("buyQuantity").toString(), QStringLiteral("10"));
        // 25 / 10 = 2.5, from the pack on the supplier line. The part's own pack, 10 for 20, would
        // give 2, so this value also shows which of the two is used.
        EXPECT_EQ(row.value("buyUnitCost").toString(), QStringLiteral("2.5"));
        EXPECT_EQ(row.value("unit").toString(), QStringLiteral("pcs"));
        EXPECT_EQ(row.value("packPrice").toString(), QStringLiteral("25")); // the line's own keys stay
        const QJsonObject product = decorateProductSupplier(*Db, productLine, view);
        EXPECT_EQ(product.value("supplierName").toString(), QStringLiteral("alpha supplies"));
        for (const QJsonObject &decorated : {row, product}) {
            // Without the right the keys must be absent altogether. An empty value would not do,
            // since it would look like a supplier with no phone number.
            EXPECT_EQ(decorated.contains("supplierPhone"), mayView);
            EXPECT_EQ(decorated.contains("supplierEmail"), mayView);
            if (mayView) {
                EXPECT_EQ(decorated.value("supplierPhone").toString(), QStringLiteral("555-1"));
                EXPECT_EQ(decorated.value("supplierEmail").toString(), QStringLiteral("a@example.org"));
            }
        }
    }

    const QJsonObject other = decoratePartSupplier(*Db, SupplierLine("L-2", "P-wire", "S-B"), MayViewAll);
    // The default is the opposite of the expected value, so a missing key fails the check. The
    // "unset" defaults further down work the same way and tell an empty string from a key that is
    // not there.
    EXPECT_EQ(other.value("preferred").toBool(true), false);
    EXPECT_EQ(other.value("preferredText").toString(), QString());
    EXPECT_EQ(other.value("buyQuantity").toString(QStringLiteral("unset")), QString());
    const QJsonObject gone = decoratePartSupplier(*Db, SupplierLine("L-gone", "P-deleted", "S-a"), MayViewAll);
    // If the part cannot be found the row has no unit key, whereas a supplier that cannot be found
    // still yields its name and phone as empty strings. Code that reads these rows has to allow
    // for both forms.
    EXPECT_FALSE(gone.contains("unit"));
    const QJsonObject missingSupplier =
        decorateProductSupplier(*Db, ProductSupplierLine("PS-2", "A", "S-none"), MayViewAll);
    EXPECT_EQ(missingSupplier.value("supplierName").toString(QStringLiteral("unset")), QString());
    EXPECT_EQ(missingSupplier.value("supplierPhone").toString(QStringLiteral("unset")), QString());
}

// Checks the names, numbers and stock figures that are added to part lines, component lines and
// variants, including lines whose part, component or variant has gone.
TEST_P(OwnedRules, ProductRowsNameWhatTheyReferTo)
{
    const QJsonObject part = decoratePartLine(*Db, PartLine("PP-1", "A", "P-bolt", "3"));
    EXPECT_EQ(part.value("partName").toString(), QStringLiteral("Bolt"));
    EXPECT_EQ(part.value("partNumber").toString(), QStringLiteral("B-6"));
    EXPECT_EQ(part.value("unit").toString(), QStringLiteral("pcs"));
    EXPECT_EQ(part.value("quantity").toString(), QStringLiteral("3"));
    const QJsonObject gonePart = decoratePartLine(*Db, PartLine("PP-2", "A", "P-deleted", "3"));
    // Here the keys are present but empty when the part is missing, so the line can still be
    // listed with its quantity.
    for (const char *key : {"partName", "partNumber", "unit"})
        EXPECT_EQ(gonePart.value(key).toString(QStringLiteral("unset")), QString()) << key;

    // Changes the variant behind the back of the component line, which still carries "Colour=Red".
    // The row must show the variant's current attributes and fall back on the text kept in the
    // line only when the variant is gone, as with V-gone and "Size=S".
    Run(QStringLiteral("UPDATE VL_ProductVariants SET Attributes = 'Colour=Crimson' WHERE ID = 'V-red'"));
    const QJsonObject current = decorateProductComponent(*Db, Component("K-1", "B", "D", "V-red", "Colour=Red"));
    EXPECT_EQ(current.value("componentName").toString(), QStringLiteral("Delta"));
    EXPECT_EQ(current.value("componentPartNumber").toString(), QStringLiteral("D-1"));
    EXPECT_EQ(current.value("variant").toString(), QStringLiteral("Colour=Crimson"));
    const QJsonObject goneVariant = decorateProductComponent(*Db, Component("K-2", "B", "X", "V-gone", "Size=S"));
    EXPECT_EQ(goneVariant.value("variant").toString(), QStringLiteral("Size=S"));
    EXPECT_EQ(goneVariant.value("componentName").toString(QStringLiteral("unset")), QString());

    // The two lots add up over the variant: 5 + 3 = 8 in stock, and 8 - 2 reserved = 6 free. The
    // second lot gives no reserved quantity and must count as having none.
    AddRow("VL_ProductInventory",
           {{"ID", "lot-1"}, {"ProductID", "D"}, {"VariantID", "V-red"}, {"Quantity", 5}, {"Reserved", 2}});
    AddRow("VL_ProductInventory", {{"ID", "lot-2"}, {"ProductID", "D"}, {"VariantID", "V-red"}, {"Quantity", 3}});
    for (const char *image : {"img-1", "img-2"})
        AddRow("VL_Images", {{"ImageID", image}, {"OwnerTable", "productVariants"}, {"OwnerID", "V-red"}});
    struct Row
    {
        const char *variant, *pictures, *inStock, *free;
    };
    // Zero is shown differently by column: a variant without pictures gets an empty text, while
    // one without stock gets "0" for both stock figures.
    for (const Row &row : {Row{"V-red", "2", "8", "6"}, Row{"V-blue", "", "0", "0"}}) {
        const QJsonObject variant = decorateProductVariant(*Db, Variant(row.variant, "D", ""));
        EXPECT_EQ(variant.value("pictures").toString(QStringLiteral("unset")), QLatin1String(row.pictures))
            << row.variant;
        EXPECT_EQ(variant.value("inStock").toString(), QLatin1String(row.inStock)) << row.variant;
        EXPECT_EQ(variant.value("free").toString(), QLatin1String(row.free)) << row.variant;
    }
}

// GoogleTest runs TEST_P bodies only for a suite that has been instantiated with parameters, so
// the tests above depend on this line.
CATALOGUE_ON_EVERY_BACKEND(OwnedRules);

} // namespace
