// What parts (and a few other types) do beyond the shape they share: pack unit cost, the
// columns the access writes or leaves, and the detaching statements.

#include "cataloguecases.h"
#include "cataloguedb.h"

namespace {

// The cost is the price divided by the quantity, with trailing zeros dropped: 10 / 4 gives 2.5 and
// 12 / 0.5 gives 24, while 2 / 3 gives 0.666667 because the seventh decimal rounds up.
TEST(PartPackUnitCost, SixDecimalsHalfUp)
{
    struct Row
    {
        const char *price;
        const char *quantity;
        // Empty means that no cost can be worked out; "0" is a real result, as for a price of 0
        // over a quantity of 5.
        const char *cost;
    };
    // Blanks around an amount are ignored. The rows that expect empty text cover a missing amount,
    // a zero divisor, a quantity with four decimals, a price with three, letters and a minus sign.
    // The last row would come to about 1e20 millionths, above the roughly 9.2e18 that a signed
    // 64-bit number holds.
    const Row rows[] = {
        {"10", "3", "3.333333"},
        {"10", "4", "2.5"},
        {"12", "0.5", "24"},
        {"0", "5", "0"},
        {"1", "3", "0.333333"},
        {"2", "3", "0.666667"},
        {" 10 ", " 3 ", "3.333333"},
        {"", "3", ""},
        {"10", "", ""},
        {"10", "0", ""},
        {"10", "0.0001", ""},
        {"10.001", "3", ""},
        {"abc", "3", ""},
        {"-1", "3", ""},
        {"99999999999.99", "0.001", ""}, // overflows 64 bits once scaled
    };
    for (const Row &row : rows) {
        CDBRecord_Part part;
        part.PackPrice = QLatin1String(row.price);
        part.PackQuantity = QLatin1String(row.quantity);
        EXPECT_EQ(part.PackUnitCost(), QLatin1String(row.cost)) << row.price << " / " << row.quantity;
        // The whole QJsonValue is compared, so the key has to be there even when the cost is
        // empty: a missing key reads as undefined, which is not equal to an empty string.
        EXPECT_EQ(part.ToJson().value(QStringLiteral("packUnitCost")), QJsonValue(QLatin1String(row.cost)));
    }
}

TEST(PartJson, FlagsAndTrimming)
{
    CDBRecord_Part part;
    QString error;
    // wholeUnits is null and splitLots is absent, and both must come out as true. So a sender has
    // to write false outright to switch either flag off.
    ASSERT_TRUE(CDBRecord_Part::FromJson({{"partId", "P-1"},
                                          {"wholeUnits", QJsonValue::Null},
                                          {"reorderLevel", "\t50\n"},
                                          {"packQuantity", " 2.5 "},
                                          {"packPrice", " 1.25 "},
                                          {"unit", " pcs "},
                                          {"averageCost", "9.99"}},
                                         part, error));
    EXPECT_TRUE(part.WholeUnits);
    EXPECT_TRUE(part.SplitLots);
    EXPECT_EQ(part.ReorderLevel, QStringLiteral("50"));
    EXPECT_EQ(part.PackQuantity, QStringLiteral("2.5"));
    EXPECT_EQ(part.PackPrice, QStringLiteral("1.25"));
    EXPECT_EQ(part.Unit, QStringLiteral(" pcs ")); // only the amounts are trimmed
    EXPECT_EQ(part.AverageCost, QString());        // never read from JSON

    // The record from the first read is used again with both flags still true, so the false values
    // can only have come from this JSON.
    ASSERT_TRUE(CDBRecord_Part::FromJson({{"wholeUnits", false}, {"splitLots", false}}, part, error));
    EXPECT_FALSE(part.WholeUnits);
    EXPECT_FALSE(part.SplitLots);
}

// Adds a builder for a small part and a raw column reader to the database fixture. The reader goes
// round CDBAccess_Parts, so a test can tell NULL from empty text in the table itself, where a
// record read back could hide the difference.
class PartAccess : public CatalogueDbTest
{
protected:
    // Sets just the ID, a name made from it and the date. Other fields keep the defaults of a
    // fresh record; the first access test counts on that for SplitLots, which it doesn't set
    // before inserting.
    CDBRecord_Part Part(const QString &id)
    {
        CDBRecord_Part part;
        part.PartID = id;
        part.Name = QStringLiteral("Part ") + id;
        part.DateAdded = SampleDate;
        return part;
    }

    // A column name can't be a bound parameter, so it is put into the SQL text and callers pass
    // fixed names; the part ID is bound. The QVariant is returned unconverted so that callers can
    // ask isNull().
    QVariant Column(const QString &column, const QString &partId)
    {
        const CDBQueryResult result =
            Db->Exec(QStringLiteral("SELECT %1 FROM VL_Parts WHERE PartID = ?").arg(column), {partId});
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions only work in functions
        // that return void.
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        return result.Value(0, 0);
    }
};

TEST_P(PartAccess, WritesTrimmedAmountsFlagsAndNoAverageCost)
{
    CDBRecord_Part part = Part(QStringLiteral("P-1"));
    // An average cost set on the record must not reach the table: the column is expected to hold
    // empty text after the insert.
    part.AverageCost = QStringLiteral("7.5");
    part.PackQuantity = QStringLiteral(" 2.5 ");
    part.PackPrice = QStringLiteral(" 10 ");
    part.WholeUnits = false;
    QString error;
    ASSERT_EQ(CDBAccess_Parts::Insert(*Db, part, error), DBResult::Done) << error.toStdString();

    EXPECT_EQ(Column(QStringLiteral("AverageCost"), part.PartID).toString(), QString());
    // toString() gives empty text for NULL as well as for '', so the check above can't tell them
    // apart and isNull() is asked separately.
    EXPECT_FALSE(Column(QStringLiteral("AverageCost"), part.PartID).isNull());
    EXPECT_FALSE(Column(QStringLiteral("SupplierID"), part.PartID).isNull());
    EXPECT_FALSE(Column(QStringLiteral("ReorderLevel"), part.PartID).isNull());
    EXPECT_EQ(Column(QStringLiteral("PackQuantity"), part.PartID).toString(), QStringLiteral("2.5"));
    EXPECT_EQ(Column(QStringLiteral("PackPrice"), part.PartID).toString(), QStringLiteral("10"));
    EXPECT_EQ(Column(QStringLiteral("WholeUnits"), part.PartID).toInt(), 0);
    // SplitLots was not touched on the record, so the stored 1 is the default of a fresh part,
    // next to the 0 written for WholeUnits.
    EXPECT_EQ(Column(QStringLiteral("SplitLots"), part.PartID).toInt(), 1);

    // The production code keeps the average cost; an update leaves it and the date alone.
    Run(QStringLiteral("UPDATE VL_Parts SET AverageCost = '3.25' WHERE PartID = 'P-1'"));
    // The record still carries the average cost 7.5 from the insert and now gets a 2030 date as
    // well. Reading back 3.25 and SampleDate therefore shows that Update writes neither column.
    // Both flags are turned round from their stored values, so an update that skipped one of them
    // would fail below.
    part.PackQuantity = QStringLiteral("\t4 ");
    part.DateAdded = QStringLiteral("2030-01-01T00:00:00Z");
    part.WholeUnits = true;
    part.SplitLots = false;
    ASSERT_EQ(CDBAccess_Parts::Update(*Db, part, error), DBResult::Done) << error.toStdString();

    CDBRecord_Part stored;
    ASSERT_EQ(CDBAccess_Parts::Get(*Db, part.PartID, stored, error), DBResult::Done);
    EXPECT_EQ(stored.AverageCost, QStringLiteral("3.25"));
    EXPECT_EQ(stored.DateAdded, SampleDate);
    EXPECT_EQ(stored.PackQuantity, QStringLiteral("4"));
    EXPECT_TRUE(stored.WholeUnits);
    EXPECT_FALSE(stored.SplitLots);
    // The price 10 from the insert was written again by the update, and the quantity is now 4,
    // hence 10 / 4 = 2.5.
    EXPECT_EQ(stored.PackUnitCost(), QStringLiteral("2.5"));
}

TEST_P(PartAccess, NullColumnsReadAsDefaults)
{
    // Names only five columns, which leaves the flags, the category and the pack amounts without a
    // value, like a row written before those columns were filled.
    Run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) "
                       "VALUES ('P-1', 'Old', '', '', '')"));
    CDBRecord_Part part;
    QString error;
    ASSERT_EQ(CDBAccess_Parts::Get(*Db, QStringLiteral("P-1"), part, error), DBResult::Done) << error.toStdString();
    // A NULL flag reads as true, the same default that a null or absent flag gets from JSON.
    EXPECT_TRUE(part.WholeUnits);
    EXPECT_TRUE(part.SplitLots);
    EXPECT_FALSE(part.CategoryID.isNull()); // written back as '' and never as NULL
    EXPECT_FALSE(part.PackPrice.isNull());

    // Writing the row back fills its NULL columns with empty text.
    ASSERT_EQ(CDBAccess_Parts::Update(*Db, part, error), DBResult::Done) << error.toStdString();
    EXPECT_FALSE(Column(QStringLiteral("CategoryID"), part.PartID).isNull());
    EXPECT_FALSE(Column(QStringLiteral("PackPrice"), part.PartID).isNull());
}

TEST_P(PartAccess, ClearCategoryAndManufacturerDetachOnlyTheirParts)
{
    QString error;
    // Categories and manufacturers overlap crosswise: P-1 and P-2 share C-1, while P-1 and P-3
    // share M-1. Each clearing statement thus has two parts to change and one to leave alone.
    for (const auto &[id, category, manufacturer] :
         {std::tuple{"P-1", "C-1", "M-1"}, std::tuple{"P-2", "C-1", "M-2"}, std::tuple{"P-3", "C-2", "M-1"}}) {
        CDBRecord_Part part = Part(QLatin1String(id));
        part.CategoryID = QLatin1String(category);
        part.ManufacturerID = QLatin1String(manufacturer);
        ASSERT_EQ(CDBAccess_Parts::Insert(*Db, part, error), DBResult::Done) << error.toStdString();
    }
    EXPECT_EQ(CDBAccess_Parts::ClearCategory(*Db, QStringLiteral("C-1"), error), DBResult::Done);
    EXPECT_EQ(CDBAccess_Parts::ClearManufacturer(*Db, QStringLiteral("M-1"), error), DBResult::Done);
    // An ID that no part uses is still Done, not NotFound: having nothing to detach is no failure.
    EXPECT_EQ(CDBAccess_Parts::ClearCategory(*Db, QStringLiteral("nobody"), error), DBResult::Done);

    QStringList stored;
    for (const char *id : {"P-1", "P-2", "P-3"})
        stored.append(QStringLiteral("%1:%2:%3")
                          .arg(QLatin1String(id), Column(QStringLiteral("CategoryID"), QLatin1String(id)).toString(),
                               Column(QStringLiteral("ManufacturerID"), QLatin1String(id)).toString()));
    // P-1 loses both links, P-2 only its category and P-3 only its manufacturer. An emptied link
    // shows as nothing between the colons.
    EXPECT_EQ(stored, (QStringList{"P-1::", "P-2::M-2", "P-3:C-2:"}));

    // With the connection closed the statements themselves fail, and that must come back as Error
    // and not look like the Done of a statement that matched no part.
    Db->Close();
    EXPECT_EQ(CDBAccess_Parts::ClearCategory(*Db, QStringLiteral("C-2"), error), DBResult::Error);
    EXPECT_EQ(CDBAccess_Parts::ClearManufacturer(*Db, QStringLiteral("M-2"), error), DBResult::Error);
}

TEST_P(CatalogueDbTest, CategoryValueIsWrittenEmpty)
{
    // The JSON gives a categoryValue on purpose: the column must end up as empty text whatever the
    // sender put there.
    const CDBRecord_Category category = RecordFromJson<CDBRecord_Category>(
        {{"categoryId", "C-1"}, {"categoryName", "Bolts"}, {"categoryValue", "ignored"}});
    QString error;
    ASSERT_EQ(CDBAccess_Categories::Insert(*Db, category, error), DBResult::Done) << error.toStdString();
    // No WHERE is needed because this test inserts the only category it expects to find, so row 0
    // is C-1.
    const CDBQueryResult result = Db->Exec(QStringLiteral("SELECT CategoryValue FROM VL_Categories"));
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.Value(0, 0), QVariant(QString()));
    EXPECT_FALSE(result.Value(0, 0).isNull());
}

TEST_P(CatalogueDbTest, ProductStockLevelIsStoredTrimmedAndNeverNull)
{
    QString error;
    // The first level shows the trimming, " 12 " to "12". The second shows that an empty level is
    // stored as empty text, which the isNull() check below tells apart from NULL.
    for (const auto &[id, level, stored] : {std::tuple{"PR-1", " 12 ", "12"}, std::tuple{"PR-2", "", ""}}) {
        const CDBRecord_Product product = RecordFromJson<CDBRecord_Product>(
            {{"id", id}, {"name", "Bike"}, {"stockLevel", level}, {"dateAdded", SampleDate}});
        ASSERT_EQ(CDBAccess_Products::Insert(*Db, product, error), DBResult::Done) << error.toStdString();
        const CDBQueryResult result =
            Db->Exec(QStringLiteral("SELECT StockLevel FROM VL_Products WHERE ID = ?"), {QLatin1String(id)});
        ASSERT_TRUE(result.Ok);
        EXPECT_FALSE(result.Value(0, 0).isNull()) << id;
        EXPECT_EQ(result.Value(0, 0).toString(), QLatin1String(stored)) << id;
    }
}

// Each attribute-group kind reads and writes its own table only.
TEST_P(CatalogueDbTest, AttributeGroupKindsKeepToTheirTables)
{
    QString error;
    const auto group = RecordFromJson<CDBRecord_PartAttributeGroup>({{"id", "G-1"}, {"name", "Size"}});
    ASSERT_EQ(CDBAccess_AttributeGroupsOf<CDBRecord_PartAttributeGroup>::Insert(*Db, group, error), DBResult::Done);

    CDBRecord_ProductAttributeGroup productGroup;
    CDBRecord_MachineAttributeGroup machineGroup;
    // The same ID is looked up under the two other kinds. A kind that read the part table by
    // mistake would find G-1 here instead of returning NotFound.
    EXPECT_EQ(CDBAccess_AttributeGroupsOf<CDBRecord_ProductAttributeGroup>::Get(*Db, "G-1", productGroup, error),
              DBResult::NotFound);
    EXPECT_EQ(CDBAccess_AttributeGroupsOf<CDBRecord_MachineAttributeGroup>::Get(*Db, "G-1", machineGroup, error),
              DBResult::NotFound);

    // CDBAccess_AttributeGroups takes the table name as an argument, where the template above
    // picks it from the record type. Finding G-1 by the explicit name proves which table the
    // templated Insert wrote to.
    CDBNamedEntry row;
    EXPECT_EQ(CDBAccess_AttributeGroups::Get(*Db, QStringLiteral("VL_PartAttributeGroups"), "G-1", row, error),
              DBResult::Done);
    EXPECT_EQ(row.Name, QStringLiteral("Size"));
    EXPECT_EQ(CDBAccess_AttributeGroups::Get(*Db, QStringLiteral("VL_ProductAttributeGroups"), "G-1", row, error),
              DBResult::NotFound);
}

// TEST_P bodies run only for fixtures that are instantiated with parameters. PartAccess derives
// from CatalogueDbTest but counts as a suite of its own, so both are listed.
CATALOGUE_ON_EVERY_BACKEND(PartAccess);
CATALOGUE_ON_EVERY_BACKEND(CatalogueDbTest);

} // namespace
