// Building assemblies and jobs at the data layer on each backend: the split of a build's cost,
// a job's state word, the new lots of what a build makes, the lots taken and made with both
// costing settings, product stock, and refusals and failures part-way that leave every row as
// it was.

#include "framerows.h"
#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/db/settingsstore.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/build.h"
#include "server/production/costviews.h"
#include "server/production/job.h"
#include "server/production/jobmachine.h"
#include "support/backendtest.h"

#include <gtest/gtest.h>

namespace {

// The time handed to the builds and cost updates in these tests. As a fixed text it can be
// compared exactly with the DateBuilt of an assembly and the DateAdded of its new lots, which a
// clock reading could not.
const QString Built = QStringLiteral("2024-06-01T09:30:00.250Z");

// The part id is derived from the quantity, so Made(3) is part "P3" and Made(1) is "P1". Parts
// that a test must tell apart by id need different quantities; two entries of Made(1) share an id.
// An empty material means that none is given.
CDBMadePart Made(qint64 quantity, const char *material = "")
{
    CDBMadePart made;
    made.partId = QStringLiteral("P%1").arg(quantity);
    made.quantity = quantity;
    made.material = QLatin1String(material);
    return made;
}

TEST(SplitBuildCost, SharesByPiecesOrMaterialRoundedHalfUp)
{
    struct Row
    {
        // In cents: 10000 is 100.00, which over 3 + 1 pieces gives the 25 of the first case.
        qint64 total;
        // Multiplies the pieces below, which are for one build: 2 builds of 3 + 1 are 8 pieces,
        // and 100.00 over 8 is 12.5.
        qint64 builds;
        QList<CDBMadePart> made;
        QStringList unitCosts;
    };
    const Row cases[] = {
        {10000, 1, {Made(3), Made(1)}, {"25", "25"}},
        {10000, 2, {Made(3), Made(1)}, {"12.5", "12.5"}},
        {1000, 1, {Made(1, "2"), Made(1, "1")}, {"6.67", "3.33"}},
        // One part without material: by pieces alone.
        {1000, 1, {Made(1, "2"), Made(1, "")}, {"5", "5"}},
        // 100.00 over 3 pieces: 33.333333 each.
        {10000, 1, {Made(3)}, {"33.333333"}},
        {0, 4, {Made(1)}, {"0"}},
        // No pieces, a negative total, and a unit cost of more than 7 digits keep the lots'.
        {10000, 0, {Made(3)}, {"kept"}},
        {-100, 1, {Made(3)}, {"kept"}},
        {Q_INT64_C(100000000000), 1, {Made(1)}, {"kept"}},
        {Q_INT64_C(9223372036854775807), 1, {Made(2), Made(1)}, {"kept", "kept"}},
    };
    for (const Row &row : cases) {
        QList<CDBRecord_PartInventory> lots(row.made.size());
        // A marker that no calculation can give. It tells a lot that was left alone from one whose
        // cost was written as "0" or as an empty text.
        for (CDBRecord_PartInventory &lot : lots)
            lot.UnitCost = QStringLiteral("kept");
        SplitBuildCost(row.total, row.builds, row.made, lots);
        QStringList costs;
        for (const CDBRecord_PartInventory &lot : std::as_const(lots))
            costs.append(lot.UnitCost);
        EXPECT_EQ(costs, row.unitCosts) << row.total << " over " << row.builds;
    }
    // A shorter list of lots is filled as far as it goes.
    QList<CDBRecord_PartInventory> one(1);
    // The lot still gets 25, so the part without a lot keeps its share of the cost. Were it left
    // out of the split, the 3 pieces would carry the whole 100.00 at 33.333333 each.
    SplitBuildCost(10000, 1, {Made(3), Made(1)}, one);
    EXPECT_EQ(one.at(0).UnitCost, QStringLiteral("25"));
}

// The word depends on which of the three counts are zero, and the order of the checks matters
// where several are not. With 1 planned, 1 reserved and 1 built, both "Partly reserved" and
// "Partly built" could fit, and the built one must win.
TEST(JobStateOf, TheFirstMatchingRowWins)
{
    struct Row
    {
        // How many of the job's assemblies are in each state.
        int planned, reserved, built;
        const char *word;
    };
    const Row cases[] = {
        {0, 0, 0, "Empty"},        {0, 0, 3, "Built"},
        {0, 2, 0, "Reserved"},     {0, 2, 1, "Reserved, partly built"},
        {2, 0, 0, "Planned"},      {1, 1, 0, "Partly reserved"},
        {1, 0, 1, "Partly built"}, {1, 1, 1, "Partly built"},
    };
    for (const Row &row : cases) {
        CDBJobCostSummary summary;
        summary.planned = row.planned;
        summary.reserved = row.reserved;
        summary.built = row.built;
        // The three counts are printed without a gap on failure, so "021" means 0 planned, 2
        // reserved and 1 built.
        EXPECT_EQ(JobStateOf(summary), QLatin1String(row.word)) << row.planned << row.reserved << row.built;
    }
}

// The list of made parts goes in and comes out: empty on entry, it is filled with the assembly's
// own part. The three calls share the same lists, so each must set up what it needs in the made
// list before it calls.
TEST(NewBuiltLots, TheTemplatePartsOrTheAssemblysOwnEachIntoANewLot)
{
    CDBRecord_Assembly assembly;
    assembly.PartID = QStringLiteral("OWN");
    assembly.Name = QStringLiteral("Frames");
    // Two locations where a lot has room for more. The spaces around the first must be trimmed,
    // and the missing third must come out empty.
    const QStringList locations = {QStringLiteral(" Shelf "), QStringLiteral("B")};
    QString error;

    // A template that names no part makes the assembly's own, as its main part.
    QList<CDBMadePart> made;
    QList<CDBRecord_PartInventory> lots;
    ASSERT_TRUE(NewBuiltLots(assembly, 4, locations, Built, made, lots, error)) << qPrintable(error);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.at(0).partId, QStringLiteral("OWN"));
    EXPECT_TRUE(made.at(0).main);
    ASSERT_EQ(lots.size(), 1);
    EXPECT_EQ(lots.at(0).PartID, QStringLiteral("OWN"));
    // One piece for each of the 4 builds, as no template quantity applies here.
    EXPECT_EQ(lots.at(0).Quantity, QStringLiteral("4"));
    EXPECT_EQ(lots.at(0).Location1, QStringLiteral("Shelf"));
    EXPECT_EQ(lots.at(0).Location2, QStringLiteral("B"));
    EXPECT_EQ(lots.at(0).Location3, QString());
    EXPECT_EQ(lots.at(0).Notes, QStringLiteral("Built by assembly Frames"));
    EXPECT_EQ(lots.at(0).DateAdded, Built);

    // The template's parts, in their order, each with a lot of its own.
    made = {Made(3), Made(1)};
    ASSERT_TRUE(NewBuiltLots(assembly, 2, locations, Built, made, lots, error)) << qPrintable(error);
    ASSERT_EQ(made.size(), 2);
    // The list still held the lot of the first call, so a size of 2 also shows that the lots are
    // replaced and not appended to.
    ASSERT_EQ(lots.size(), 2);
    EXPECT_EQ(lots.at(0).PartID, QStringLiteral("P3"));
    // Pieces for one build times the builds: 3 x 2 = 6 here, and 1 x 2 = 2 for the other part.
    EXPECT_EQ(lots.at(0).Quantity, QStringLiteral("6"));
    EXPECT_EQ(lots.at(1).PartID, QStringLiteral("P1"));
    EXPECT_EQ(lots.at(1).Quantity, QStringLiteral("2"));
    // The ids are made in the call itself, and two lots with the same id could not both be stored.
    EXPECT_NE(lots.at(0).InventoryID, lots.at(1).InventoryID);

    // A lot that is not valid refuses the build.
    made = {Made(3)};
    // 3 x 1000000000000000 still fits in 64 bits, so it is the check of the lot's quantity that
    // refuses here and not an overflow.
    EXPECT_FALSE(NewBuiltLots(assembly, Q_INT64_C(1000000000000000), locations, Built, made, lots, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Quantity must be"))) << qPrintable(error);
}

// The state most database tests start from: assembly A1 of job J1, planned for 3 builds, with
// stock of its two materials. The usual order is setting, reserve, build, since a build takes only
// what was reserved. What a build did is then read back through SQL, and the tests that expect no
// change compare whole tables before and after.
class Building : public FrameRowsTest
{
protected:
    Building() : FrameRowsTest("FRAME") { }

    void SetUp() override
    {
        FrameRowsTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only. Without
        // this check the inserts below would run on a connection that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A build makes 2 frames and 1 offcut.
        seedRows().part("FRAME", "Frame", "", true, true);
        seedRows().part("OFFCUT", "Offcut", "", true, true);
        // These rows make the template's output differ from the assembly's own single part. Three
        // builds therefore give 2 x 3 = 6 frames and 1 x 3 = 3 offcuts, the quantities that the
        // tests expect.
        run(QStringLiteral("INSERT INTO VL_AssemblyTemplateOutputs (ID, TemplateID, PartID, Quantity, Material, Notes, "
                           "DateAdded) VALUES ('O1', 'T1', 'FRAME', '2', '', '', ?), ('O2', 'T1', 'OFFCUT', '1', '', "
                           "'', ?)"),
            {Added, Added});
        // The tube's costed lots hold 6 m worth 12.00 (2.00 a metre); the build takes 1 m
        // from the first and 0.5 m from the second, worth 6.00 at their own costs.
        testsupport::insertPartLots(*db, {{"T-1", "TUBE", "1", "4", "2024-01-01", "shelf"},
                                          {"T-2", "TUBE", "2", "4", "2024-01-02", "shelf"},
                                          {"T-3", "TUBE", "3", "0", "2024-01-03", "shelf"},
                                          {"B-1", "BOLT", "10", "0.5", "2024-01-01", "shelf"}});
        seedRows().job("J1", "Week");
        // Three builds use 1.5 m of tube and 6 of the 10 bolts. The bolts come from one lot at
        // 0.5, which makes 3.00 with either costing setting.
        assembly("A1", "3", "J1");
    }

    // Returns nothing because a gtest ASSERT can only leave a void function. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE, as otherwise a failed reservation would end this helper alone and
    // the test would go on. The user is ann, so a history row that names bob comes from the build.
    void reserve(const char *id)
    {
        QString error;
        ASSERT_EQ(CDBAccess_Assemblies::Reserve(*db, QLatin1String(id), QStringLiteral("ann"), Added, error),
                  CheckedWrite::Done)
            << error.toStdString();
    }

    // Stores the costing choice as JSON in the same settings that the build reads. A test that
    // depends on one of the two choices names it here instead of relying on the default.
    void setting(const char *json)
    {
        QString error;
        ASSERT_EQ(WriteSetting(*db, QStringLiteral("AssemblyCosting"), QLatin1String(json), Added, error),
                  SettingResult::Stored);
    }

    // The connection is a parameter so that a test can pass one that fails at a chosen statement
    // and still read the outcome through the plain one. The spaces around rack check that
    // locations are trimmed before they are stored.
    int build(IDatabaseConnection &on, const char *id, QString &error)
    {
        return CDBAccess_Assemblies::Build(on, QLatin1String(id), {QStringLiteral(" rack "), QStringLiteral("2")},
                                           QStringLiteral("bob"), Built, error);
    }

    // "column|column|..." of each row, sorted: what a table holds.
    QStringList rows(const QString &table)
    {
        const CDBQueryResult result = db->Exec(QStringLiteral("SELECT * FROM %1").arg(table));
        // EXPECT and not ASSERT, as a function that returns a value cannot use ASSERT. A failed
        // query then gives an empty list and a recorded failure.
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        QStringList lines;
        for (const QVariantList &row : result.Rows) {
            QStringList cells;
            for (const QVariant &cell : row)
                cells.append(cell.toString());
            lines.append(cells.join(QLatin1Char('|')));
        }
        lines.sort();
        return lines;
    }

    // Everything a build reads or writes.
    QList<QStringList> snapshot()
    {
        QList<QStringList> tables;
        for (const char *table :
             {"VL_Assemblies", "VL_AssemblyParts", "VL_AssemblyOutputs", "VL_PartInventory", "VL_StockReservations",
              "VL_StockMovements", "VL_ProductInventory", "VL_ProductStockMovements", "VL_Parts"})
            tables.append(rows(QLatin1String(table)));
        return tables;
    }

    // "part quantity unitCost" of the lots that the assembly's build made, by part.
    QStringList madeLots()
    {
        return rows(QStringLiteral("VL_PartInventory WHERE InventoryID NOT IN ('T-1', 'T-2', 'T-3', 'B-1')"));
    }
};

// Both settings run in one test on one database, so the loop first puts back what the previous
// round changed. The expected costs follow from the same stock, which makes the setting the only
// difference between the rounds.
TEST_P(Building, AReservedAssemblyIsBuiltIntoNewLotsCostedByEitherSetting)
{
    struct Row
    {
        const char *costing;
        // At the average 1.5 m cost 1.5 x 2.00 = 3.00. That average is of the stock before the
        // build takes from it: afterwards 1.5 m at 4 and 3 m at 0 would be 6.00 over 4.5 m, or
        // 1.33 a metre, and the line would come to 2.00.
        const char *tubeCost;
        const char *total;
        const char *frameUnit;
        const char *offcutUnit;
    };
    // At the lots' own costs: 6.00 of tube and 3.00 of bolts, 9.00 over 6 frames and 3
    // offcuts (weights 6 and 3). At the averages the tube's two lots count once: 1.5 m at
    // 2.00, and the split of 6.00 gives 0.666667 a piece.
    const Row cases[] = {
        {R"({"averagePartCost":false,"averageIntoPart":false})", "6.00", "9.00", "1", "1"},
        {R"({"averagePartCost":true,"averageIntoPart":true})", "3.00", "6.00", "0.666667", "0.666667"},
    };
    for (const Row &row : cases) {
        SCOPED_TRACE(row.costing);
        // The assembly from SetUp goes too and is made again further down, after the stock is back
        // and the setting is stored. T-3 needs no reset because no build here takes from it.
        run(QStringLiteral("DELETE FROM VL_Assemblies"));
        run(QStringLiteral("DELETE FROM VL_AssemblyParts"));
        run(QStringLiteral("DELETE FROM VL_AssemblyOutputs"));
        run(QStringLiteral("DELETE FROM VL_StockReservations"));
        run(QStringLiteral("DELETE FROM VL_StockMovements"));
        run(QStringLiteral("DELETE FROM VL_PartInventory WHERE PartID IN ('FRAME', 'OFFCUT')"));
        run(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '1', Reserved = '0' WHERE InventoryID = 'T-1'"));
        run(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '2', Reserved = '0' WHERE InventoryID = 'T-2'"));
        run(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '10', Reserved = '0' WHERE InventoryID = 'B-1'"));
        // Cleared so that the check of the frame's average at the end sees what this round's build
        // wrote, and nothing from an earlier one.
        run(QStringLiteral("UPDATE VL_Parts SET AverageCost = ''"));
        ASSERT_NO_FATAL_FAILURE(setting(row.costing));
        ASSERT_NO_FATAL_FAILURE(assembly("A1", "3", "J1"));
        ASSERT_NO_FATAL_FAILURE(reserve("A1"));

        QString error;
        ASSERT_EQ(build(*db, "A1", error), CheckedWrite::Done) << error.toStdString();
        // The text ends with a bar because BuiltProductLotID is empty: the template names no
        // product here, so the frames go into part stock.
        EXPECT_EQ(value(QStringLiteral("SELECT Status || '|' || TotalCost || '|' || DateBuilt || '|' || "
                                       "BuiltProductLotID FROM VL_Assemblies WHERE ID = 'A1'")),
                  QStringLiteral("Built|%1|%2|").arg(QLatin1String(row.total), Built));
        // The build uses up its reservations. Left behind, they would keep claiming stock that is
        // already gone.
        EXPECT_EQ(rows(QStringLiteral("VL_StockReservations")), QStringList());
        // Quantity and Reserved go down together: the 6 bolts leave 4 with nothing reserved. T-1
        // is used up but stays as a row with quantity 0, so its history still has a lot to refer
        // to.
        EXPECT_EQ(rows(QStringLiteral("VL_PartInventory WHERE InventoryID IN ('T-1', 'T-2', 'B-1')")),
                  QStringList({"B-1|BOLT|shelf||||4|0|0.5||2024-01-01", "T-1|TUBE|shelf||||0|0|4||2024-01-01",
                               "T-2|TUBE|shelf||||1.5|0|4||2024-01-02"}));
        EXPECT_EQ(value(QStringLiteral("SELECT Cost FROM VL_AssemblyParts WHERE PartID = 'BOLT'")),
                  QStringLiteral("3.00"));
        EXPECT_EQ(value(QStringLiteral("SELECT Cost FROM VL_AssemblyParts WHERE PartID = 'TUBE'")),
                  QLatin1String(row.tubeCost));

        // One lot of each made part at the trimmed locations, its pieces for three builds.
        const CDBQueryResult made = db->Exec(QStringLiteral(
            "SELECT PartID, Location1, Location2, Location3, Quantity, UnitCost, Notes, DateAdded, InventoryID FROM "
            "VL_PartInventory WHERE PartID IN ('FRAME', 'OFFCUT') ORDER BY PartID"));
        // Fatal, because the checks below index both rows. Ordered by part id, row 0 is the frame
        // and row 1 the offcut.
        ASSERT_EQ(made.Rows.size(), 2);
        QStringList lots;
        for (const QVariantList &lot : made.Rows) {
            QStringList cells;
            // Stops before column 8, the lot's id, which is new on each run and cannot be part of
            // an expected text. It is compared below with the ids that the assembly and its
            // outputs recorded.
            for (int at = 0; at < 8; ++at)
                cells.append(lot.at(at).toString());
            lots.append(cells.join(QLatin1Char('|')));
        }
        EXPECT_EQ(lots, QStringList({QStringLiteral("FRAME|rack|2||6|%1|Built by assembly Frame A1|%2")
                                         .arg(QLatin1String(row.frameUnit), Built),
                                     QStringLiteral("OFFCUT|rack|2||3|%1|Built by assembly Frame A1|%2")
                                         .arg(QLatin1String(row.offcutUnit), Built)}));
        // Of the two new lots the assembly points at the one of its main part, the frame. The
        // offcut's lot is found through the recorded outputs.
        EXPECT_EQ(value(QStringLiteral("SELECT BuiltLotID FROM VL_Assemblies WHERE ID = 'A1'")),
                  made.Rows.at(0).at(8).toString());

        // History: three lots used, two added, under the assembly's name.
        EXPECT_EQ(rows(QStringLiteral("(SELECT Kind, QuantityBefore, QuantityAfter, UserName, Note FROM "
                                      "VL_StockMovements) M")),
                  QStringList({"added|0|3|bob|Assembly Frame A1", "added|0|6|bob|Assembly Frame A1",
                               "used|10|4|bob|Assembly Frame A1", "used|1|0|bob|Assembly Frame A1",
                               "used|2|1.5|bob|Assembly Frame A1"}));

        QList<CDBMadePart> outputs;
        ASSERT_TRUE(CDBAccess_AssemblyOutputs::ListBuilt(*db, QStringLiteral("A1"), outputs, error));
        ASSERT_EQ(outputs.size(), 2);
        EXPECT_EQ(outputs.at(0).partId, QStringLiteral("FRAME"));
        // The recorded quantity is for the whole assembly, 2 x 3 = 6, while the template holds the
        // 2 of one build.
        EXPECT_EQ(outputs.at(0).quantity, 6);
        EXPECT_EQ(outputs.at(0).unitCost, QLatin1String(row.frameUnit));
        EXPECT_EQ(outputs.at(1).quantity, 3);
        EXPECT_EQ(outputs.at(1).lotId, made.Rows.at(1).at(8).toString());

        // The made part's average follows only when the setting says so.
        EXPECT_EQ(value(QStringLiteral("SELECT AverageCost FROM VL_Parts WHERE PartID = 'FRAME'")),
                  QString::fromLatin1(row.costing).contains(QLatin1String("\"averageIntoPart\":true"))
                      ? QLatin1String(row.frameUnit)
                      : QString());

        // A second build must not take stock again. The Built status is what refuses it, ahead of
        // any complaint about the missing reservations.
        EXPECT_EQ(build(*db, "A1", error), CheckedWrite::Refused);
        EXPECT_EQ(error, QStringLiteral("The assembly is built already."));
    }
}

// A total that lacks one line's cost is too low to price anything with. The 6.00 of tube over 9
// pieces would give 0.666667, so the new lots stay without a unit cost instead.
TEST_P(Building, AnUncostedLotLeavesTheNewLotsWithoutUnitCost)
{
    ASSERT_NO_FATAL_FAILURE(setting(R"({"averagePartCost":false})"));
    run(QStringLiteral("UPDATE VL_PartInventory SET UnitCost = '' WHERE InventoryID = 'B-1'"));
    ASSERT_NO_FATAL_FAILURE(reserve("A1"));
    // Set after reserving and just before the build, so that a cost still standing afterwards
    // shows that the build left the line alone.
    run(QStringLiteral("UPDATE VL_AssemblyParts SET Cost = '1.23' WHERE PartID = 'BOLT'"));
    QString error;
    ASSERT_EQ(build(*db, "A1", error), CheckedWrite::Done) << error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT Cost FROM VL_AssemblyParts WHERE PartID = 'BOLT'")), QStringLiteral("1.23"));
    EXPECT_EQ(value(QStringLiteral("SELECT Cost FROM VL_AssemblyParts WHERE PartID = 'TUBE'")), QStringLiteral("6.00"));
    // The tube alone. The old 1.23 of the bolts stays on its line but is not added, since it is
    // not the cost of what this build took.
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("6.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory WHERE PartID IN ('FRAME', 'OFFCUT') AND "
                                   "UnitCost = ''")),
              QStringLiteral("2"));
}

// The assemblies A1 and A2 exist before the template gets its product, so the product and variant
// must be read when the assembly is built and not when it is made.
TEST_P(Building, TheMainPartGoesIntoProductStockWhileTheProductIsThere)
{
    run(QStringLiteral("INSERT INTO VL_Products (ID, Name, Description, PartNumber, RetailPrice, VendorPrice, "
                       "DateAdded) VALUES ('PR', 'Bike', '', '', 0, 0, ?), ('OTHER', 'Trike', '', '', 0, 0, ?)"),
        {Added, Added});
    // Both variants have the same attributes and key, so only their ProductID can show that V-ELSE
    // does not belong to PR.
    run(QStringLiteral(
            "INSERT INTO VL_ProductVariants (ID, ProductID, Attributes, VariantKey, PartNumber, RetailPrice, "
            "Notes, DateAdded) VALUES ('V-RED', 'PR', 'colour=red', 'colour=red', '', 0, '', ?), ('V-ELSE', "
            "'OTHER', 'colour=red', 'colour=red', '', 0, '', ?)"),
        {Added, Added});
    assembly("A2", "1");
    struct Row
    {
        const char *assemblyId;
        const char *productId;
        const char *variantId;
        const char *productLot; // "product|variant|quantity", or empty for part stock
    };
    const Row cases[] = {
        {"A1", "PR", "V-RED", "PR|V-RED|6"},
        // A variant of another product is none.
        {"A2", "PR", "V-ELSE", "PR||2"},
    };
    for (const Row &row : cases) {
        run(QStringLiteral("UPDATE VL_AssemblyTemplates SET ProductID = ?, VariantID = ? WHERE ID = 'T1'"),
            {QLatin1String(row.productId), QLatin1String(row.variantId)});
        ASSERT_NO_FATAL_FAILURE(reserve(row.assemblyId));
        QString error;
        ASSERT_EQ(build(*db, row.assemblyId, error), CheckedWrite::Done) << error.toStdString();
        // The id serves twice below: for the lot itself and for the history row, which product
        // stock keeps in a table of its own.
        const QString productLotId = value(QStringLiteral("SELECT BuiltProductLotID FROM VL_Assemblies WHERE ID = ?"),
                                           {QLatin1String(row.assemblyId)});
        // COALESCE is needed because joining a null with || makes the whole text null, and a lot
        // without a variant would then read as empty. A1 gives 3 x 2 = 6 frames and A2 gives 1 x 2
        // = 2.
        EXPECT_EQ(value(QStringLiteral("SELECT ProductID || '|' || COALESCE(VariantID, '') || '|' || Quantity FROM "
                                       "VL_ProductInventory WHERE ID = ?"),
                        {productLotId}),
                  QLatin1String(row.productLot));
        // The frames are in product stock, so no part lot is recorded. Exactly one of the two lot
        // ids is filled after a build here.
        EXPECT_EQ(value(QStringLiteral("SELECT BuiltLotID FROM VL_Assemblies WHERE ID = ?"),
                        {QLatin1String(row.assemblyId)}),
                  QString());
        EXPECT_EQ(value(QStringLiteral(
                            "SELECT Kind || '|' || UserName FROM VL_ProductStockMovements WHERE InventoryID = ?"),
                        {productLotId}),
                  QStringLiteral("built|bob"));
    }
    // Only the offcuts went into part stock.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory WHERE PartID = 'FRAME'")),
              QStringLiteral("0"));
    // One lot from each of the two builds: a product on the template redirects the main part and
    // leaves the other parts in part stock.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory WHERE PartID = 'OFFCUT'")),
              QStringLiteral("2"));

    // With its product gone the template's goods go into part stock.
    run(QStringLiteral("UPDATE VL_AssemblyTemplates SET ProductID = 'GONE' WHERE ID = 'T1'"));
    // The bolts just suffice: A1 takes 6, A2 takes 2 and A3 takes the last 2 of 10. Another
    // assembly in this test would need more stock.
    assembly("A3", "1");
    ASSERT_NO_FATAL_FAILURE(reserve("A3"));
    QString error;
    ASSERT_EQ(build(*db, "A3", error), CheckedWrite::Done) << error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT BuiltProductLotID FROM VL_Assemblies WHERE ID = 'A3'")), QString());
    EXPECT_EQ(value(QStringLiteral("SELECT P.Quantity FROM VL_PartInventory P JOIN VL_Assemblies A ON A.BuiltLotID = "
                                   "P.InventoryID WHERE A.ID = 'A3'")),
              QStringLiteral("2"));
}

TEST_P(Building, ARefusalOrAFailurePartWayChangesNothing)
{
    run(QStringLiteral("INSERT INTO VL_Products (ID, Name, Description, PartNumber, RetailPrice, VendorPrice, "
                       "DateAdded) VALUES ('PR', 'Bike', '', '', 0, 0, ?)"),
        {Added});
    // Without a product the build would never read VL_Products or insert into VL_ProductInventory,
    // and those two failures in the list below would not be reached.
    run(QStringLiteral("UPDATE VL_AssemblyTemplates SET ProductID = 'PR' WHERE ID = 'T1'"));
    QString error;
    EXPECT_EQ(build(*db, "A1", error), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("Reserve the assembly's parts first: it can only be built from what is set aside "
                                    "for it."));
    EXPECT_EQ(build(*db, "none", error), CheckedWrite::NotFound);
    ASSERT_NO_FATAL_FAILURE(reserve("A1"));
    // Taken after reserving, so it holds the reservation rows and the reserved quantities. A
    // failed build must leave the parts set aside, ready for another try.
    const QList<QStringList> before = snapshot();

    // Each step's failure: reading the lots, taking them, costing, the new lots, the
    // product (a failing read of it must not send the frames to part stock), the assembly
    // and what it made.
    const struct
    {
        const char *text;
        // How many matching statements may pass before one fails, for a text that occurs more than
        // once in a build.
        int skip;
    } failing[] = {
        {"FROM VL_StockReservations", 0},
        {"UPDATE VL_PartInventory", 0},
        {"INSERT INTO VL_StockMovements", 0},
        {"UPDATE VL_AssemblyParts", 0},
        {"FROM VL_JobMachines", 0},
        // The template's first read is for what it makes, the second for its product.
        {"FROM VL_AssemblyTemplates ", 1},
        {"FROM VL_Products ", 0},
        {"INSERT INTO VL_PartInventory", 0},
        {"INSERT INTO VL_ProductInventory", 0},
        {"UPDATE VL_Assemblies ", 0},
        {"INSERT INTO VL_AssemblyOutputs", 0},
    };
    for (const auto &step : failing) {
        // A fresh wrapper for each step, so that no earlier fault or count carries over. The steps
        // share the database below it, which works because each failed build must leave it as it
        // was.
        testsupport::FailingConnection faulty(*db);
        faulty.failOn(QLatin1String(step.text), 1, step.skip);
        EXPECT_EQ(build(faulty, "A1", error), CheckedWrite::Error) << step.text;
        // Guards the test itself: a text that no longer matches any statement would inject
        // nothing, and the step would check nothing.
        EXPECT_TRUE(faulty.failed()) << step.text;
        EXPECT_TRUE(error.contains(testsupport::FailingConnection::injectedError()))
            << step.text << error.toStdString();
        EXPECT_EQ(snapshot(), before) << step.text;
    }
    // A failed commit, and a lot that holds less than was reserved of it.
    testsupport::FailingConnection faulty(*db);
    // Here every statement has succeeded and only the commit fails, so the build must not report
    // Done before the commit has.
    faulty.failCommit = true;
    EXPECT_EQ(build(faulty, "A1", error), CheckedWrite::Error);
    EXPECT_EQ(snapshot(), before);
    // The reservation takes 1 m from T-1, which now holds 0.75. The build must stop and not go
    // below zero or make up the rest from another lot. Stock that contradicts its reservation is
    // an Error, not a Refused.
    run(QStringLiteral("UPDATE VL_PartInventory SET Quantity = '0.75' WHERE InventoryID = 'T-1'"));
    const QList<QStringList> shorter = snapshot();
    EXPECT_EQ(build(*db, "A1", error), CheckedWrite::Error);
    EXPECT_EQ(error, QStringLiteral("a reserved lot of part TUBE holds less than was reserved of it"));
    EXPECT_EQ(snapshot(), shorter);
    run(QStringLiteral("DELETE FROM VL_PartInventory WHERE InventoryID = 'T-1'"));
    EXPECT_EQ(build(*db, "A1", error), CheckedWrite::Error);
    EXPECT_EQ(error, QStringLiteral("reading a reserved lot of part TUBE: it is gone"));
}

// A job is built in a single transaction over its assemblies. Refusals come before any change
// where they can, and one found later, at the second assembly, must undo the first as well.
TEST_P(Building, AJobIsBuiltWholeOrNotAtAll)
{
    QString error;
    const auto buildJob = [&](IDatabaseConnection &on, const char *id) {
        return CDBAccess_Jobs::Build(on, QLatin1String(id), {}, QStringLiteral("bob"), Built, error);
    };
    // Refused and not NotFound, unlike the build of a single assembly with an unknown id.
    EXPECT_EQ(buildJob(*db, "J-empty"), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("The job has no assemblies."));

    // B is reserved, A planned: nothing is built.
    assembly("A0", "1", "J1");
    // The messages name assemblies, so short names keep the expected texts readable. They also fix
    // which comes first: A is A0 and B is A1, in the order of the ids too.
    run(QStringLiteral("UPDATE VL_Assemblies SET Name = 'B' WHERE ID = 'A1'"));
    run(QStringLiteral("UPDATE VL_Assemblies SET Name = 'A' WHERE ID = 'A0'"));
    ASSERT_NO_FATAL_FAILURE(reserve("A1"));
    EXPECT_EQ(buildJob(*db, "J1"), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("Reserve the parts first: A is only planned. A job is built from what is set aside "
                                    "for it."));
    // A second planned assembly turns the message from "A is" to "A, C are". It is deleted again
    // below, or the job could not be built later on.
    assembly("A9", "1", "J1");
    run(QStringLiteral("UPDATE VL_Assemblies SET Name = 'C' WHERE ID = 'A9'"));
    EXPECT_EQ(buildJob(*db, "J1"), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("Reserve the parts first: A, C are only planned. A job is built from what is set "
                                    "aside for it."));
    run(QStringLiteral("DELETE FROM VL_Assemblies WHERE ID = 'A9'"));
    ASSERT_NO_FATAL_FAILURE(reserve("A0"));

    // The second assembly's new lot is refused: the first is not built either.
    run(QStringLiteral("UPDATE VL_Assemblies SET Quantity = '600000' WHERE ID = 'A1'"));
    const QList<QStringList> before = snapshot();
    EXPECT_EQ(buildJob(*db, "J1"), CheckedWrite::Refused);
    // The prefix tells the user which assembly was refused, and the ending that the others were
    // not built either. The reason between them is left open.
    EXPECT_TRUE(error.startsWith(QStringLiteral("B: "))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral(" Nothing was built."))) << error.toStdString();
    EXPECT_EQ(snapshot(), before);
    run(QStringLiteral("UPDATE VL_Assemblies SET Quantity = '3' WHERE ID = 'A1'"));

    // A database failure marking them built (one statement for both) gives its own text and
    // leaves neither built; then the whole job is built.
    testsupport::FailingConnection faulty(*db);
    faulty.failAt(QStringLiteral("UPDATE VL_Assemblies SET Status"), 1);
    EXPECT_EQ(buildJob(faulty, "J1"), CheckedWrite::Error);
    // Compared whole: a database error gets neither the assembly's name in front nor the ending
    // that a refusal has.
    EXPECT_EQ(error, faulty.failError);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_Assemblies WHERE Status = 'Built'")), QStringLiteral("0"));
    // Succeeds without reserving again, which shows that the failed try gave back the reservations
    // along with the rest.
    ASSERT_EQ(buildJob(*db, "J1"), CheckedWrite::Done) << error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_Assemblies WHERE Status = 'Built'")), QStringLiteral("2"));
    EXPECT_EQ(buildJob(*db, "J1"), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("The job is built already."));
}

// One assembly is built once and then re-costed step by step, so each expected number builds on
// the one before. The parts cost 9.00 throughout, 6.00 of tube and 3.00 of bolts, until the bolts'
// cost is removed near the end.
TEST_P(Building, MachineTimeAfterTheBuildRepricesWhatItMade)
{
    // Only averagePartCost is given. The frame's average is still expected to follow the new cost
    // below, so a missing averageIntoPart works as if it were true.
    ASSERT_NO_FATAL_FAILURE(setting(R"({"averagePartCost":false})"));
    ASSERT_NO_FATAL_FAILURE(reserve("A1"));
    QString error;
    ASSERT_EQ(build(*db, "A1", error), CheckedWrite::Done) << error.toStdString();
    const QString frameLot = value(QStringLiteral("SELECT BuiltLotID FROM VL_Assemblies WHERE ID = 'A1'"));
    const QString movements = value(QStringLiteral("SELECT COUNT(*) FROM VL_StockMovements"));

    // 3 hours at 3.00: 9.00 more, so 18.00 over 6 frames and 3 offcuts.
    seedRows().machine("M1", "Welder", "", "", "3.00");
    // 1 hour of setup and 2 of running; the empty teardown counts as none.
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                       "RunHours, TeardownHours) VALUES ('JM1', 'assemblies', 'A1', 'M1', '', ?, '1', '2', '')"),
        {Added});
    ASSERT_TRUE(CDBAccess_Assemblies::UpdateBuiltCost(*db, QStringLiteral("A1"), QStringLiteral("eve"), Built, error))
        << error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("18.00"));
    // 18.00 over 9 pieces is 2. The lots are changed where they are, so stock made before the
    // machine time was entered carries the new cost as well.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory WHERE PartID IN ('FRAME', 'OFFCUT') AND "
                                   "UnitCost = '2'")),
              QStringLiteral("2"));
    // The assembly's record of what it made must show the same unit cost as the lots.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyOutputs WHERE AssemblyID = 'A1' AND UnitCost = "
                                   "'2'")),
              QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("SELECT AverageCost FROM VL_Parts WHERE PartID = 'FRAME'")), QStringLiteral("2"));
    // The quantities stayed: no history row.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_StockMovements")), movements);

    // Again: the unit costs are equal, so no lot is written.
    testsupport::FailingConnection watched(*db);
    // No fault is set on this connection; it is here to count statements.
    ASSERT_TRUE(CDBAccess_Assemblies::UpdateBuiltCost(watched, QStringLiteral("A1"), QString(), Built, error));
    EXPECT_EQ(watched.count(QStringLiteral("UPDATE VL_PartInventory")), 0);
    // The total is written again even though it is the same; only the lots are compared first.
    EXPECT_EQ(watched.count(QStringLiteral("UPDATE VL_Assemblies")), 1);

    // A change of the machine re-costs the assemblies that used it, through the machine's
    // own data access: 4.00 an hour is 12.00.
    run(QStringLiteral("UPDATE VL_Machines SET HourlyRate = '4.00' WHERE ID = 'M1'"));
    ASSERT_TRUE(CDBAccess_JobMachines::UpdateTotalCostsForMachine(*db, QStringLiteral("M1"), QString(), Built, error))
        << error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("21.00"));
    // 9.00 + 12.00 = 21.00. The frames' share is 6 of 9, or 14.00, and over 6 pieces that is
    // 2.333333.
    EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PartInventory WHERE InventoryID = ?"), {frameLot}),
              QStringLiteral("2.333333"));

    // A line without cost: the total is written, no lot re-priced.
    run(QStringLiteral("UPDATE VL_AssemblyParts SET Cost = '' WHERE PartID = 'BOLT'"));
    ASSERT_TRUE(CDBAccess_JobMachines::UpdateOwnerTotalCosts(*db, QStringLiteral("jobs"), QStringLiteral("J1"),
                                                             QString(), Built, error))
        << error.toStdString();
    // 6.00 of tube and 12.00 of machine time. That this equals the earlier 18.00 is chance.
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("18.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PartInventory WHERE InventoryID = ?"), {frameLot}),
              QStringLiteral("2.333333"));

    // Not built, or not there: nothing to do.
    assembly("A2", "1");
    EXPECT_TRUE(CDBAccess_Assemblies::UpdateBuiltCost(*db, QStringLiteral("A2"), QString(), Built, error));
    // Success for an unknown id, where a build reports NotFound: with no built assembly there is
    // no cost to bring up to date.
    EXPECT_TRUE(CDBAccess_Assemblies::UpdateBuiltCost(*db, QStringLiteral("none"), QString(), Built, error));
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A2'")), QString());
    // A failing read is a failure.
    testsupport::FailingConnection faulty(*db);
    faulty.failOn(QStringLiteral("FROM VL_JobMachines"));
    // A failed read must not pass for an assembly without machine time, which would write a total
    // that is too low.
    EXPECT_FALSE(
        CDBAccess_JobMachines::UpdateTotalCostsForMachine(faulty, QStringLiteral("M1"), QString(), Built, error));
    EXPECT_EQ(error, faulty.failError);
}

// Covers assemblies that have a BuiltLotID but no rows in VL_AssemblyOutputs. The state is written
// by hand, because a build in these tests always records its outputs.
TEST_P(Building, AnAssemblyBuiltBeforeOutputsWereRecordedRepricesItsBuiltLot)
{
    testsupport::insertPartLots(*db, {{"LEG", "FRAME", "4", "1", "2023-01-01", "shelf"}});
    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Built', Quantity = '4', BuiltLotID = 'LEG' WHERE ID = "
                       "'A1'"));
    run(QStringLiteral("UPDATE VL_AssemblyParts SET Cost = '6.00' WHERE PartID = 'TUBE'"));
    run(QStringLiteral("UPDATE VL_AssemblyParts SET Cost = '4.00' WHERE PartID = 'BOLT'"));
    QString error;
    ASSERT_TRUE(CDBAccess_Assemblies::UpdateBuiltCost(*db, QStringLiteral("A1"), QString(), Built, error))
        << error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("10.00"));
    // 10.00 over the 4 frames of the lot. The template's present outputs play no part: 4 builds of
    // 2 frames and 1 offcut would be 12 pieces at 0.833333.
    EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PartInventory WHERE InventoryID = 'LEG'")),
              QStringLiteral("2.5"));
    EXPECT_EQ(value(QStringLiteral("SELECT AverageCost FROM VL_Parts WHERE PartID = 'FRAME'")), QStringLiteral("2.5"));
    // Re-pricing does not add the missing output rows afterwards, so the assembly keeps using its
    // BuiltLotID.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyOutputs")), QStringLiteral("0"));

    // Its lot gone: still done.
    run(QStringLiteral("DELETE FROM VL_PartInventory WHERE InventoryID = 'LEG'"));
    EXPECT_TRUE(CDBAccess_Assemblies::UpdateBuiltCost(*db, QStringLiteral("A1"), QString(), Built, error));
}

// Runs every Building test once per backend, with the backend in the test's name. The plain TEST
// cases above need no database and run once.
INSTANTIATE_TEST_SUITE_P(Backends, Building, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
