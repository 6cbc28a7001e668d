// The suppliers of a product: the line's JSON form, the checks of a new and a changed line
// (owner, supplier, price forms) and the data access on a throwaway database.

#include "productlinesdb.h"
#include "recordjson.h"

#include "server/catalogue/customer.h"
#include "server/catalogue/productsupplier.h"

#include <vector>

namespace {

// The sample line the tests vary, valid as it stands. The price is text, which keeps its last
// zero: as a JSON number 12.50 would be written back as 12.5.
QJsonObject SupplierLineJson()
{
    return {{"id", "PS-1"},        {"ownerTable", "products"},           {"ownerId", "PR-1"},
            {"supplierId", "S-1"}, {"supplierPartNumber", "SN-7"},       {"price", "12.50"},
            {"notes", "Net 30"},   {"dateAdded", "2024-03-01T10:00:00Z"}};
}

// Reads the changed sample without validating it, so lines that break the owner or supplier rules
// can still be built for the narrower checks.
CDBRecord_ProductSupplier SupplierLine(const QJsonObject &changes = {})
{
    return RecordFromJson<CDBRecord_ProductSupplier>(With(SupplierLineJson(), changes));
}

// One message answers a singular, a capitalised and a missing owner table, since only the exact
// text "products" is accepted.
const QString SupplierOwnerText =
    QStringLiteral("A list of suppliers belongs to a product (ownerTable: \"products\").");
const QString PriceText = QStringLiteral("Price must be an amount such as 12.50 (digits, with at most two decimals).");

} // namespace

TEST(ProductSupplierValidation, FirstFailingCheckGivesTheOneMessage)
{
    // Cases with two faults fix the order: ID before owner table, supplier before owner ID,
    // supplier's number before price, price before notes. Unlike a part's quantity, the price may
    // be empty. At most ten digits may stand before the point, so "1234567890.99" passes and
    // "12345678901" does not. Each length limit is tried at the limit, one over it, or both.
    const std::vector<ValidationCase> cases = {
        {"Sample", {}, {}},
        {"IdBlank", {{"id", "  "}}, QStringLiteral("ID is required.")},
        {"IdBeforeOwner",
         {{"id", " x"}, {"ownerTable", "product"}},
         QStringLiteral("ID must not start or end with a space.")},
        {"OwnerSingular", {{"ownerTable", "product"}}, SupplierOwnerText},
        {"OwnerCapitalised", {{"ownerTable", "Products"}}, SupplierOwnerText},
        {"OwnerMissing", {{"ownerTable", QJsonValue::Null}}, SupplierOwnerText},
        {"SupplierMissing", {{"supplierId", ""}}, QStringLiteral("Choose the supplier.")},
        {"SupplierBeforeOwnerId", {{"supplierId", ""}, {"ownerId", ""}}, QStringLiteral("Choose the supplier.")},
        {"OwnerIdMissing", {{"ownerId", ""}}, QStringLiteral("Owner ID is required.")},
        {"SupplierBlanks", {{"supplierId", "  "}}, QStringLiteral("Supplier is required.")},
        {"SupplierTooLong", {{"supplierId", Chars(201)}}, LengthText("Supplier", 201, 200)},
        {"NumberAtLimit", {{"supplierPartNumber", Chars(200)}}, {}},
        {"NumberTooLong", {{"supplierPartNumber", Chars(201)}}, LengthText("Supplier's number", 201, 200)},
        {"NumberBeforePrice",
         {{"supplierPartNumber", Chars(201)}, {"price", "x"}},
         LengthText("Supplier's number", 201, 200)},
        {"PriceEmpty", {{"price", ""}}, {}},
        {"PriceWhole", {{"price", "12"}}, {}},
        {"PriceOneDecimal", {{"price", "12.5"}}, {}},
        {"PriceLeadingZeros", {{"price", "0012.50"}}, {}},
        {"PriceLargest", {{"price", "1234567890.99"}}, {}},
        {"PriceBlanksAround", {{"price", "  12.50 "}}, {}},
        {"PriceThreeDecimals", {{"price", "12.505"}}, PriceText},
        {"PriceNoDecimalDigit", {{"price", "12."}}, PriceText},
        {"PriceNoIntegerDigit", {{"price", ".5"}}, PriceText},
        {"PriceSign", {{"price", "-1"}}, PriceText},
        {"PriceComma", {{"price", "12,50"}}, PriceText},
        {"PriceElevenDigits", {{"price", "12345678901"}}, PriceText},
        {"PriceInnerBlank", {{"price", "1 2"}}, PriceText},
        {"PriceBeforeNotes", {{"price", "x"}, {"notes", Chars(2049)}}, PriceText},
        {"NotesAtLimit", {{"notes", Chars(2048)}}, {}},
        {"NotesTooLong", {{"notes", Chars(2049)}}, LengthText("Notes", 2049, 2048)},
    };
    ExpectValidation<CDBRecord_ProductSupplier>(SupplierLineJson(), cases);
}

TEST(ProductSupplierValidation, ChangeChecksOnlyTheValues)
{
    // The full check would refuse this owner table and the empty supplier; the check of a change
    // passes over both.
    CDBRecord_ProductSupplier line = SupplierLine({{"ownerTable", "parts"}, {"supplierId", ""}});
    QString error;
    EXPECT_TRUE(line.ValidateValues(error)) << error.toStdString();
    // Set on the record directly, so the value reaches the check without going through FromJson
    // and its trimming.
    line.Price = QStringLiteral("1.234");
    EXPECT_FALSE(line.ValidateValues(error));
    EXPECT_EQ(error, PriceText);
}

TEST(ProductSupplierJson, TrimsNumberAndPriceOnlyAndWantsStrings)
{
    EXPECT_EQ(Text(SupplierLine().ToJson()), Text(SupplierLineJson()));

    // Blanks go from the supplier's number and the price but stay in the notes.
    const CDBRecord_ProductSupplier line =
        SupplierLine({{"supplierPartNumber", "  SN-7 "}, {"price", " 12.50  "}, {"notes", " spaced "}});
    EXPECT_EQ(line.SupplierPartNumber, QStringLiteral("SN-7"));
    EXPECT_EQ(line.Price, QStringLiteral("12.50"));
    EXPECT_EQ(line.Notes, QStringLiteral(" spaced "));

    CDBRecord_ProductSupplier kept = SupplierLine();
    QString error;
    // The price is refused for its JSON type, before its form is ever checked; the comparison
    // below shows that the filled record came through unchanged.
    EXPECT_FALSE(CDBRecord_ProductSupplier::FromJson({{"price", 12.5}}, kept, error));
    EXPECT_EQ(error, QStringLiteral("\"price\" must be a string."));
    EXPECT_EQ(Text(kept.ToJson()), Text(SupplierLineJson()));

    // An empty object does read, and it overwrites: keys that are absent become empty instead of
    // keeping the record's former values, so a caller must pass the whole line and not just the
    // changed keys.
    ASSERT_TRUE(CDBRecord_ProductSupplier::FromJson({}, kept, error));
    // QJsonValue(QString()) is an empty string and not JSON null, so this also holds every key to
    // being written as a string.
    for (const QJsonValue &value : kept.ToJson())
        EXPECT_EQ(value, QJsonValue(QString()));
}

// Suppliers are added only by the test of the order; the other tests store lines whose supplier
// and product do not exist, which Insert accepts.
class ProductSupplierDb : public ProductLinesDb<CDBRecord_ProductSupplier, CDBAccess_ProductSuppliers>
{
protected:
    void AddSupplier(const QString &id, const QString &name)
    {
        CDBRecord_Supplier supplier;
        supplier.ID = id;
        supplier.Name = name;
        QString error;
        ASSERT_EQ(CDBAccess_Suppliers::Insert(*Db, supplier, error), DBResult::Done) << error.toStdString();
    }

    // The supplier's number, price, notes and date come from the sample and are the same on every
    // line, so they cannot tell two lines apart.
    void AddLine(const QString &id, const QString &productId, const QString &supplierId)
    {
        QString error;
        ASSERT_EQ(CDBAccess_ProductSuppliers::Insert(
                      *Db, SupplierLine({{"id", id}, {"ownerId", productId}, {"supplierId", supplierId}}), error),
                  DBResult::Done)
            << error.toStdString();
    }
};

TEST_P(ProductSupplierDb, FindTheLineOfOneProductAndSupplier)
{
    // L1 shares the product with L2, and L3 shares the supplier with L1, so a search by one key
    // alone could return the wrong line.
    AddLine(QStringLiteral("L1"), QStringLiteral("PR-1"), QStringLiteral("S-1"));
    AddLine(QStringLiteral("L2"), QStringLiteral("PR-1"), QStringLiteral("S-2"));
    AddLine(QStringLiteral("L3"), QStringLiteral("PR-2"), QStringLiteral("S-1"));
    QString error;
    CDBRecord_ProductSupplier found;
    ASSERT_EQ(CDBAccess_ProductSuppliers::Find(*Db, QStringLiteral("PR-1"), QStringLiteral("S-2"), found, error),
              DBResult::Done);
    EXPECT_EQ(found.ID, QStringLiteral("L2"));
    // PR-2 and S-2 both occur in the table, but never on the same line.
    EXPECT_EQ(CDBAccess_ProductSuppliers::Find(*Db, QStringLiteral("PR-2"), QStringLiteral("S-2"), found, error),
              DBResult::NotFound);
    // A search that finds nothing leaves the caller's record as it was, here still L2 from the
    // search before. The result code has to be checked before the record is used.
    EXPECT_EQ(found.ID, QStringLiteral("L2"));
}

TEST_P(ProductSupplierDb, ListSortsBySupplierNameThenSupplierIdWithMissingSuppliers)
{
    // Stored so that neither the order of adding nor the supplier ID alone gives the expected
    // list: by ID, S-m and S-z would follow S-a and S-b only by chance of their names, while the
    // lines go in nearly backwards.
    AddSupplier(QStringLiteral("S-b"), QStringLiteral("acme"));
    AddSupplier(QStringLiteral("S-a"), QStringLiteral("ACME"));
    AddSupplier(QStringLiteral("S-z"), QStringLiteral("Zenith"));
    AddSupplier(QStringLiteral("S-m"), QStringLiteral("Bolt & Co"));
    AddLine(QStringLiteral("L5"), QStringLiteral("PR-1"), QStringLiteral("S-z"));
    AddLine(QStringLiteral("L4"), QStringLiteral("PR-1"), QStringLiteral("S-b"));
    AddLine(QStringLiteral("L3"), QStringLiteral("PR-1"), QStringLiteral("S-a"));
    AddLine(QStringLiteral("L2"), QStringLiteral("PR-1"), QStringLiteral("S-gone"));
    AddLine(QStringLiteral("L1"), QStringLiteral("PR-1"), QStringLiteral("S-m"));
    // Same supplier as L1, so only the line ID is left to decide, and L0 comes before L1.
    AddLine(QStringLiteral("L0"), QStringLiteral("PR-1"), QStringLiteral("S-m"));
    AddLine(QStringLiteral("L9"), QStringLiteral("PR-2"), QStringLiteral("S-a"));

    // Names that differ only in case are told apart by the supplier ID; a line whose
    // supplier has gone is still listed.
    QStringList expected = {"L3", "L4", "L0", "L1", "L5"};
    // SQLite gives L2, L3, L4, L0, L1, L5; PostgreSQL gives the same lines with L2 moved to the
    // end.
    if (MissingNamesFirst())
        expected.prepend(QStringLiteral("L2"));
    else
        expected.append(QStringLiteral("L2"));
    EXPECT_EQ(Listed(QStringLiteral("products"), QStringLiteral("PR-1")), expected);
    // The product has lines, but not under this owner table; the next check has the right table
    // and a product without lines. Both answer Done with an empty list.
    EXPECT_EQ(Listed(QStringLiteral("parts"), QStringLiteral("PR-1")), QStringList());
    EXPECT_EQ(Listed(QStringLiteral("products"), QStringLiteral("PR-3")), QStringList());
}

TEST_P(ProductSupplierDb, DeleteByOwnerAndBySupplier)
{
    AddLine(QStringLiteral("L1"), QStringLiteral("PR-1"), QStringLiteral("S-1"));
    AddLine(QStringLiteral("L2"), QStringLiteral("PR-1"), QStringLiteral("S-2"));
    AddLine(QStringLiteral("L3"), QStringLiteral("PR-2"), QStringLiteral("S-1"));
    AddLine(QStringLiteral("L4"), QStringLiteral("PR-2"), QStringLiteral("S-2"));
    // Needs exactly L1 and L2 on PR-1. The suppliers have no records, so their IDs S-1 and S-2 put
    // the lines in that order.
    ExpectDeleteByOwnerTakesTheProductsLines(QStringLiteral("PR-1"));

    QString error;
    EXPECT_EQ(CDBAccess_ProductSuppliers::DeleteBySupplier(*Db, QStringLiteral("S-1"), error), 0);
    // A supplier without lines is no failure: the answer is 0, the same as when lines were
    // deleted.
    EXPECT_EQ(CDBAccess_ProductSuppliers::DeleteBySupplier(*Db, QStringLiteral("S-none"), error), 0);
    // L3 went with its supplier S-1, and L4 shows that neither delete reached the other lines of
    // PR-2.
    EXPECT_EQ(Listed(QStringLiteral("products"), QStringLiteral("PR-2")), QStringList({"L4"}));
}

TEST_P(ProductSupplierDb, DatabaseFailuresAnswerThreeWithTheText)
{
    // Without the table each statement fails while the connection is still open.
    Run(QStringLiteral("DROP TABLE VL_ProductSuppliers"));
    QString error;
    CDBRecord_ProductSupplier line = SupplierLine();
    EXPECT_EQ(CDBAccess_ProductSuppliers::Find(*Db, QStringLiteral("PR-1"), QStringLiteral("S-1"), line, error),
              DBResult::Error);
    EXPECT_FALSE(error.isEmpty());
    // Cleared so that the last check sees the text of the delete and not what Find left behind.
    error.clear();
    EXPECT_EQ(CDBAccess_ProductSuppliers::DeleteBySupplier(*Db, QStringLiteral("S-1"), error), 3);
    EXPECT_FALSE(error.isEmpty());
}

CATALOGUE_ON_EVERY_BACKEND(ProductSupplierDb);
