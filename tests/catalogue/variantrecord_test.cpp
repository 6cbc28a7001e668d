// The variant record (JSON, checks) and its data access on a throwaway database.

#include "recordjson.h"
#include "varianttestrows.h"

#include "server/catalogue/productvariant.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Builds a record that passes Validate when given a non-empty ID and product and parsable
// attributes. The texts not set here stay null, which the insert test relies on to see them stored
// as ''.
CDBRecord_ProductVariant Variant(const QString &id, const QString &product, const QString &attributes)
{
    CDBRecord_ProductVariant variant;
    variant.id = id;
    variant.ownerTable = QStringLiteral("products");
    variant.ownerId = product;
    variant.attributes = attributes;
    variant.dateAdded = QStringLiteral("2024-03-01T10:00:00Z");
    return variant;
}

const QString StockLevelMessage = QStringLiteral(
    "Stock level must be a whole number of up to 6 digits - how many there should always be on the shelf - or "
    "left empty.");

} // namespace

// The first half runs a table of JSON inputs against a prefilled record, the second checks which
// texts are trimmed. Attributes that parse are rewritten with "=" and ", " but keep their order
// and letter case, so " size : m ; Colour=Red " becomes "size=m, Colour=Red".
TEST(VariantRecord, FromJsonNormalisesAndRefusesNonText)
{
    const struct
    {
        const char *name;
        const char *json;
        bool ok;
        // Compared only when ok is true; for a refused input the error below is compared instead.
        QString attributes;
        QString error;
    } cases[] = {
        {"attributes written back", R"({"attributes":" size : m ; Colour=Red "})", true, "size=m, Colour=Red", {}},
        {"unparsable attributes only trimmed", R"({"attributes":" Red "})", true, "Red", {}},
        {"a number for a text",
         R"({"attributes":"A=1","retailPrice":12})",
         false,
         {},
         "\"retailPrice\" must be a string."},
        {"an array for a text", R"({"notes":[]})", false, {}, "\"notes\" must be a string."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The target starts with values of its own, so a success has to overwrite "Kept=1" and a
        // failure has to leave the ID "kept" alone.
        CDBRecord_ProductVariant variant = Variant("kept", "P", "Kept=1");
        const CDBRecord_ProductVariant before = variant;
        QString error;
        const bool ok = CDBRecord_ProductVariant::FromJson(QJsonDocument::fromJson(c.json).object(), variant, error);
        // A wrong result ends the whole test here, because the branches below would otherwise
        // compare fields that mean nothing for that outcome.
        ASSERT_EQ(ok, c.ok) << Show(error);
        if (ok) {
            EXPECT_EQ(Show(variant.attributes), Show(c.attributes));
            EXPECT_EQ(variant.notes, QString()); // absent reads as empty
        } else {
            EXPECT_EQ(Show(error), Show(c.error));
            EXPECT_EQ(variant.id, before.id); // unchanged after a failure
        }
    }
    // Part number, price and stock level lose their surrounding spaces, while notes keep theirs
    // because they are free text.
    CDBRecord_ProductVariant variant;
    QString error;
    ASSERT_TRUE(CDBRecord_ProductVariant::FromJson(
        QJsonObject{{"partNumber", " X-1 "}, {"retailPrice", " 9.50 "}, {"stockLevel", " 12 "}, {"notes", " n "}},
        variant, error));
    EXPECT_EQ(variant.partNumber, "X-1");
    EXPECT_EQ(variant.retailPrice, "9.50");
    EXPECT_EQ(variant.stockLevel, "12");
    EXPECT_EQ(variant.notes, " n ");
}

TEST(VariantRecord, ToJsonGivesTheValuesOfParsableAttributes)
{
    CDBRecord_ProductVariant variant = Variant("V1", "P", "Colour=Red, Size=M");
    QJsonObject json = variant.ToJson();
    EXPECT_EQ(json.value("values").toObject(), (QJsonObject{{"Colour", "Red"}, {"Size", "M"}}));
    // QJsonObject returns its keys sorted, so this list must be alphabetical. It is also complete:
    // a field added to ToJson has to be added here too.
    EXPECT_EQ(json.keys(), (QStringList{"attributes", "dateAdded", "id", "notes", "ownerId", "ownerTable", "partNumber",
                                        "retailPrice", "stockLevel", "values"}));
    // Text without a name and value yields no values. toObject() gives an empty object for an
    // absent key as well, so this line accepts either form.
    variant.attributes = QStringLiteral("Red");
    EXPECT_TRUE(variant.ToJson().value("values").toObject().isEmpty());
}

// Each case takes a valid record, applies one change and compares the exact message. Where a
// change breaks two rules, the message shows which check comes first.
TEST(VariantRecord, ChecksInOrder)
{
    const struct
    {
        const char *name;
        // Changes the fresh valid record of its case in place, so no case sees what another one
        // did.
        std::function<void(CDBRecord_ProductVariant &)> change;
        QString error; // empty: passes
    } cases[] = {
        {"valid", [](auto &) {}, {}},
        {"empty ID", [](auto &v) { v.id.clear(); }, "ID is required."},
        {"owner table Products", [](auto &v) { v.ownerTable = "Products"; },
         "A variant belongs to a product (ownerTable: \"products\")."},
        {"no owner", [](auto &v) { v.ownerId.clear(); }, "Owner ID is required."},
        {"stock level before attributes",
         [](auto &v) {
             // Seven digits is one over the limit of 6. The attributes are made unparsable as
             // well, and the stock level message is the one expected, so that check must run
             // before the attributes check.
             v.stockLevel = "1234567";
             v.attributes = "Red";
         },
         StockLevelMessage},
        {"stock level trimmed", [](auto &v) { v.stockLevel = " 12 "; }, {}},
        {"unparsable attributes", [](auto &v) { v.attributes = "Red"; },
         "\"Red\" is no attribute: write a name and its value, like Colour=Red."},
        {"attributes too long",
         [](auto &v) {
             // Ten pairs of 103 characters ("N0=" and 100 times "v") make 1030, and nine ", "
             // separators add 18, which gives the 1048 in the message. Every pair parses and has
             // its own name, so only the length is at fault.
             QStringList pairs;
             for (int i = 0; i < 10; ++i)
                 pairs.append(QStringLiteral("N%1=").arg(i) + QString(100, QLatin1Char('v')));
             v.attributes = pairs.join(", ");
         },
         "Attributes is 1048 characters; the limit is 1000."},
        {"part number", [](auto &v) { v.partNumber = QString(201, QLatin1Char('p')); },
         "Part number is 201 characters; the limit is 200."},
        {"price", [](auto &v) { v.retailPrice = "12.345"; },
         "Retail price must be an amount such as 12.50 (digits, with at most two decimals)."},
        {"notes", [](auto &v) { v.notes = QString(2049, QLatin1Char('n')); },
         "Notes is 2049 characters; the limit is 2048."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CDBRecord_ProductVariant variant = Variant("V1", "P", "Colour=Red");
        c.change(variant);
        QString error;
        EXPECT_EQ(variant.Validate(error), c.error.isEmpty());
        // Also covers the passing cases, where the error text must still be empty after Validate.
        EXPECT_EQ(Show(error), Show(c.error));
    }
}

// Fixture for the parameterised tests, with short helpers that put rows into the database behind
// Db and count them.
class VariantAccess : public CatalogueDbTest
{
protected:
    // An ASSERT in a helper leaves only the helper. The calling test is marked as failed but
    // carries on with its next line.
    void Add(const CDBRecord_ProductVariant &variant)
    {
        QString error;
        ASSERT_EQ(CDBAccess_ProductVariants::Insert(*Db, variant, error), DBResult::Done) << Show(error);
    }
    void AddProduct(const QString &id, const QString &name)
    {
        InsertFixtureRow(*Db, "VL_Products", {{"ID", id}, {"Name", name}});
    }
    // The owner table is a parameter because a picture belongs to the pair of table and ID; the
    // same ID under another table is a different owner.
    void AddImage(const QString &id, const QString &ownerTable, const QString &ownerId)
    {
        InsertFixtureRow(*Db, "VL_Images", {{"ImageID", id}, {"OwnerTable", ownerTable}, {"OwnerID", ownerId}});
    }
    // The error text is dropped, so a failing query shows up only as an unexpected number in the
    // caller's comparison.
    int Count(const QString &sql)
    {
        QString error;
        return QueryInt(*Db, sql, {}, error);
    }
};

TEST_P(VariantAccess, InsertUpdateDeleteAndTheirCodes)
{
    CDBRecord_ProductVariant variant = Variant("V1", "P1", "Size=M, Colour=Red");
    Add(variant);
    QString error;
    // The repeated ID is what clashes. Equal attributes on one product are no obstacle, as
    // ListOrderAndOwnerTables adds both "size=m" and "Size=M" to P1.
    EXPECT_EQ(CDBAccess_ProductVariants::Insert(*Db, variant, error), DBResult::Exists);

    // Empty texts are stored as '' and the key is written beside the attributes.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VL_ProductVariants WHERE Notes = '' AND PartNumber = '' AND "
                    "RetailPrice = '' AND StockLevel = '' AND VariantKey = 'colour=red;size=m'"),
              1);

    // Changes fields that Update must ignore (owner and date added) together with fields it must
    // write, so one call shows both.
    CDBRecord_ProductVariant changed = variant;
    changed.ownerId = QStringLiteral("P2");
    changed.dateAdded = QStringLiteral("2030-01-01T00:00:00Z");
    changed.attributes = QStringLiteral("Colour=Blue");
    changed.retailPrice = QStringLiteral("3.50");
    ASSERT_EQ(CDBAccess_ProductVariants::Update(*Db, changed, error), DBResult::Done) << Show(error);
    CDBRecord_ProductVariant stored;
    ASSERT_EQ(CDBAccess_ProductVariants::Get(*Db, "V1", stored, error), DBResult::Done);
    EXPECT_EQ(stored.ownerId, "P1");
    EXPECT_EQ(stored.dateAdded, variant.dateAdded);
    EXPECT_EQ(stored.attributes, "Colour=Blue");
    EXPECT_EQ(stored.retailPrice, "3.50");
    EXPECT_EQ(stored.ownerTable, "products");
    // The lookup takes the lower-case key, not the attributes as typed. Finding "colour=blue"
    // shows that Update rewrote the key along with the attributes, and the miss under P2 below
    // that the owner did not move.
    ASSERT_EQ(CDBAccess_ProductVariants::FindByKey(*Db, "P1", "colour=blue", stored, error), DBResult::Done);
    EXPECT_EQ(CDBAccess_ProductVariants::FindByKey(*Db, "P2", "colour=blue", stored, error), DBResult::NotFound);

    EXPECT_EQ(CDBAccess_ProductVariants::Update(*Db, Variant("none", "P1", "A=1"), error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_ProductVariants::Delete(*Db, "none", error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_ProductVariants::DeleteWithImages(*Db, "none", error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_ProductVariants::Delete(*Db, "V1", error), DBResult::Done);
    EXPECT_EQ(CDBAccess_ProductVariants::Get(*Db, "V1", stored, error), DBResult::NotFound);
}

TEST_P(VariantAccess, ReadsNullColumnsAsEmptyText)
{
    // Written in plain SQL because Insert stores '' for empty texts; leaving StockLevel out of the
    // column list is what makes it NULL.
    Run("INSERT INTO VL_ProductVariants (ID, ProductID, Attributes, VariantKey, PartNumber, RetailPrice, Notes, "
        "DateAdded) VALUES ('V1', 'P1', 'A=1', 'a=1', '', '', '', '')");
    CDBRecord_ProductVariant stored;
    QString error;
    ASSERT_EQ(CDBAccess_ProductVariants::Get(*Db, "V1", stored, error), DBResult::Done);
    // QString compares null and empty as equal, so isNull() is needed to tell the two apart.
    EXPECT_FALSE(stored.stockLevel.isNull());
    EXPECT_TRUE(stored.stockLevel.isEmpty());
}

TEST_P(VariantAccess, ListOrderAndOwnerTables)
{
    // Added in the reverse of the expected order, so the list cannot pass by returning rows as
    // they were inserted. V2 and V3 differ only in letter case, and V2 comes first.
    Add(Variant("V3", "P1", "size=m"));
    Add(Variant("V2", "P1", "Size=M"));
    Add(Variant("V1", "P1", "Colour=red"));
    Add(Variant("V4", "P2", "A=1"));
    EXPECT_EQ(AttributesOf(*Db, "P1"), (QStringList{"Colour=red", "Size=M", "size=m"}));

    // Starts with a leftover entry to show that the list is emptied even when the owner table is
    // not "products". That table is no error: listing and deleting both report Done and touch
    // nothing of P1.
    QList<CDBRecord_ProductVariant> variants{Variant("x", "x", "x=1")};
    QString error;
    EXPECT_EQ(CDBAccess_ProductVariants::ListByOwner(*Db, "parts", "P1", variants, error), DBResult::Done);
    EXPECT_TRUE(variants.isEmpty());
    EXPECT_EQ(CDBAccess_ProductVariants::DeleteByOwner(*Db, "parts", "P1", error), DBResult::Done);
    EXPECT_EQ(AttributesOf(*Db, "P1").size(), 3);

    // Names differing only in case count once, in the spelling met first. V5 is listed ahead of V2
    // and V3, so "SIZE" stands for "Size" and "size" too, and Fit follows in the order written.
    Add(Variant("V5", "P1", "SIZE=L, Fit=slim"));
    ASSERT_EQ(CDBAccess_ProductVariants::ListByOwner(*Db, "products", "P1", variants, error), DBResult::Done);
    EXPECT_EQ(CDBAccess_ProductVariants::AttributeNamesOf(variants), (QStringList{"Colour", "SIZE", "Fit"}));
}

TEST_P(VariantAccess, PicturesGoWithTheirVariantOrProduct)
{
    Add(Variant("V1", "P1", "A=1"));
    Add(Variant("V2", "P1", "A=2"));
    Add(Variant("V3", "P2", "A=1"));
    AddImage("I1", "productVariants", "V1");
    AddImage("I2", "productVariants", "V2");
    AddImage("I3", "productVariants", "V3");
    AddImage("I4", "products", "V1"); // a picture of another kind of owner with the same ID
    QString error;
    EXPECT_EQ(CDBAccess_ProductVariants::CountForProduct(*Db, "P1", error), 2);
    // I1 and I2 count. I3 hangs on a variant of P2, and I4 has a matching ID but another owner
    // table.
    EXPECT_EQ(CDBAccess_ProductVariants::CountImagesOfProduct(*Db, "P1", error), 2);

    ASSERT_EQ(CDBAccess_ProductVariants::DeleteWithImages(*Db, "V1", error), DBResult::Done) << Show(error);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VL_Images WHERE ImageID IN ('I1')"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VL_Images WHERE ImageID = 'I4'"), 1);

    // V1 is already gone, so this removes V2 and its picture I2.
    ASSERT_EQ(CDBAccess_ProductVariants::DeleteByOwner(*Db, "products", "P1", error), DBResult::Done) << Show(error);
    EXPECT_EQ(CDBAccess_ProductVariants::CountForProduct(*Db, "P1", error), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VL_Images"), 2); // I3 and I4
}

TEST_P(VariantAccess, DeleteWithImagesIsAllOrNothing)
{
    Add(Variant("V1", "P1", "A=1"));
    AddImage("I1", "productVariants", "V1");
    // Makes deleting a variant row fail, and is set up after the rows are added. The picture must
    // then survive whichever of the two deletes runs first.
    FailRows("KeepVariants", "DELETE", "VL_ProductVariants", "", "kept");
    QString error;
    EXPECT_EQ(CDBAccess_ProductVariants::DeleteWithImages(*Db, "V1", error), DBResult::Error);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VL_Images WHERE ImageID = 'I1'"), 1);
}

TEST_P(VariantAccess, AttributesTextAndProductName)
{
    Add(Variant("V1", "P1", "Colour=Red"));
    AddProduct("P1", "Bike");
    AddProduct("P2", "");
    EXPECT_EQ(CDBAccess_ProductVariants::GetAttributes(*Db, "V1"), "Colour=Red");
    EXPECT_EQ(CDBAccess_ProductVariants::GetAttributes(*Db, "nope"), "");
    // From here on any read of the variants fails, which separates a call that skips the query
    // from one that runs it.
    Run("DROP TABLE VL_ProductVariants");
    // An empty ID reads nothing, so the missing table is not noticed.
    EXPECT_EQ(CDBAccess_ProductVariants::GetAttributes(*Db, ""), "");
    // A failed read gives the same empty text as an unknown ID, so callers cannot tell them apart.
    EXPECT_EQ(CDBAccess_ProductVariants::GetAttributes(*Db, "V1"), "");
    EXPECT_EQ(ProductNameOf(*Db, "P1"), "Bike");
    // An empty name falls back to the product's ID, and so does a product that does not exist, as
    // P9 shows.
    EXPECT_EQ(ProductNameOf(*Db, "P2"), "P2");
    EXPECT_EQ(ProductNameOf(*Db, "P9"), "P9");
}

TEST_P(VariantAccess, ListWithStockByProduct)
{
    Add(Variant("V1", "P1", "Size=M"));
    Add(Variant("V2", "P1", "Colour=Red"));
    Add(Variant("V3", "P2", "A=1"));
    // V1 has two stock rows that must be summed: 5 + 3 = 8 in stock, less 2 + 0 reserved, leaves 6
    // free.
    InsertFixtureRow(*Db, "VL_ProductInventory",
                     {{"ID", "L1"}, {"ProductID", "P1"}, {"VariantID", "V1"}, {"Quantity", 5}, {"Reserved", 2}});
    InsertFixtureRow(*Db, "VL_ProductInventory",
                     {{"ID", "L2"}, {"ProductID", "P1"}, {"VariantID", "V1"}, {"Quantity", 3}, {"Reserved", 0}});
    // Stock without a variant belongs to the product itself. L3 leaves VariantID out and L4 sets
    // it to '', and both must be treated alike.
    InsertFixtureRow(*Db, "VL_ProductInventory", {{"ID", "L3"}, {"ProductID", "P1"}, {"Quantity", 7}, {"Reserved", 1}});
    InsertFixtureRow(*Db, "VL_ProductInventory",
                     {{"ID", "L4"}, {"ProductID", "P3"}, {"VariantID", ""}, {"Quantity", 4}, {"Reserved", 4}});

    QMap<QString, QJsonArray> variants;
    QMap<QString, CDBStockFigures> own;
    QString error;
    ASSERT_TRUE(CDBAccess_ProductVariants::ListWithStockByProduct(*Db, {"P1", "P2", "P3"}, variants, own, error))
        << Show(error);
    // P3 has no variants and therefore no entry, rather than an empty array.
    ASSERT_EQ(variants.keys(), (QStringList{"P1", "P2"}));
    const QJsonArray p1 = variants.value("P1");
    ASSERT_EQ(p1.size(), 2);
    // The variants come in list order, Colour before Size, so V2 is first. It has no stock rows
    // and still appears, with 0.
    EXPECT_EQ(p1.at(0).toObject().value("id").toString(), "V2");
    EXPECT_EQ(p1.at(0).toObject().value("inStock").toInteger(), 0);
    EXPECT_EQ(p1.at(1).toObject().value("inStock").toInteger(), 8);
    EXPECT_EQ(p1.at(1).toObject().value("free").toInteger(), 6);
    EXPECT_EQ(p1.at(1).toObject().value("values").toObject(), (QJsonObject{{"Size", "M"}}));
    // P2 has no stock row of its own and gets no entry, whereas P3 has one even though its 4
    // pieces are all reserved.
    ASSERT_EQ(own.keys(), (QStringList{"P1", "P3"}));
    EXPECT_EQ(own.value("P1").InStock, 7);
    EXPECT_EQ(own.value("P1").Free, 6);
    EXPECT_EQ(own.value("P3").Free, 0);

    // Only the products asked for.
    ASSERT_TRUE(CDBAccess_ProductVariants::ListWithStockByProduct(*Db, {"P3", "P9"}, variants, own, error))
        << Show(error);
    EXPECT_TRUE(variants.isEmpty());
    EXPECT_EQ(own.keys(), (QStringList{"P3"}));
}

// TEST_P bodies run only for the parameters a suite is instantiated with; this line supplies them
// for the fixture.
CATALOGUE_ON_EVERY_BACKEND(VariantAccess);
