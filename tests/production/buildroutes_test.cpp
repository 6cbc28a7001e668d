// Building an assembly through the real API over HTTPS on each backend: the body it takes,
// the view it answers, the stock it takes and makes, and who may build.

#include "server/accounts/userrecords.h"
#include "server/db/results.h"
#include "support/backendtest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using testsupport::HttpReply;
using testsupport::jsonText;

// Each frame takes 0.5 m of tube; the lots hold 1 m at 4.00 and 3 m at 2.00.
class BuildRoute : public testsupport::ServerDbTest
{
protected:
    QList<testsupport::SeedRecord> records() const override
    {
        using namespace testsupport;
        return {part("FRAME", "Bike frame"), part("TUBE", "Steel tube", {{"wholeUnits", false}}),
                assemblyTemplate("T1", "Frame welding", "FRAME"), templatePart("T1", "TUBE", "0.5"),
                assembly("A1", "Frames", "T1", "3")};
    }
    void setUpMore() override
    {
        testsupport::insertPartLots(*db, {{"L-1", "TUBE", "1", "4", "2024-01-01", "Shelf"},
                                          {"L-2", "TUBE", "3", "2", "2024-01-02", "Shelf"}});
    }
};

TEST_P(BuildRoute, AReservedAssemblyIsBuiltIntoANewLotAndAnswersItsView)
{
    EXPECT_EQ(send("POST", "/api/assemblies/A1/build", "{}").errorMessage(),
              QStringLiteral("Reserve the assembly's parts first: it can only be built from what is set aside for "
                             "it."));
    ASSERT_EQ(send("POST", "/api/assemblies/A1/reserve").status, 200);
    ASSERT_EQ(send("PUT", "/api/assembly-costing", jsonText({{"averagePartCost", false}})).status, 200);

    // A body that is not JSON, or none, is refused before anything is taken.
    const HttpReply notJson = send("POST", "/api/assemblies/A1/build", "location1=Bay");
    EXPECT_EQ(notJson.status, 400);
    EXPECT_TRUE(notJson.errorMessage().startsWith(QStringLiteral("invalid JSON at offset")))
        << notJson.body.constData();
    EXPECT_EQ(send("POST", "/api/assemblies/A1/build", QByteArray()).status, 415);
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("Reserved"));

    // 1 m at 4.00 and 0.5 m at 2.00: 5.00 for three frames. A location that is no text is none.
    const HttpReply built = send("POST", "/api/assemblies/A1/build",
                                 jsonText({{"location1", " Bay 1 "}, {"location2", 5}, {"location4", "top"}}));
    ASSERT_EQ(built.status, 200) << built.body.constData();
    const QJsonObject view = built.json();
    EXPECT_EQ(view.value("status").toString(), QStringLiteral("Built"));
    EXPECT_EQ(view.value("totalCost").toString(), QStringLiteral("5.00"));
    EXPECT_FALSE(view.value("estimated").toBool());
    const QJsonObject tube = view.value("lines").toArray().at(0).toObject();
    EXPECT_EQ(tube.value("cost").toString(), QStringLiteral("5.00"));
    const QString lotId = view.value("builtLotId").toString();
    ASSERT_FALSE(lotId.isEmpty());
    const QJsonObject made = view.value("makes").toArray().at(0).toObject();
    EXPECT_EQ(made.value("lotId").toString(), lotId);
    EXPECT_EQ(made.value("quantity").toInt(), 3);
    EXPECT_EQ(made.value("unitCost").toString(), QStringLiteral("1.666667"));
    EXPECT_EQ(view.value("makesText").toString(), QStringLiteral("3 Bike frame"));

    EXPECT_EQ(value(QStringLiteral("SELECT Location1 || '|' || Location2 || '|' || Location4 || '|' || Quantity FROM "
                                   "VL_PartInventory WHERE InventoryID = ?"),
                    {lotId}),
              QStringLiteral("Bay 1||top|3"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_StockReservations")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity || '|' || Reserved FROM VL_PartInventory WHERE InventoryID = "
                                   "'L-2'")),
              QStringLiteral("2.5|0"));
    EXPECT_EQ(value(QStringLiteral("SELECT UserName FROM VL_StockMovements WHERE InventoryID = ?"), {lotId}),
              QString());

    EXPECT_EQ(send("POST", "/api/assemblies/A1/build", "{}").errorMessage(),
              QStringLiteral("The assembly is built already."));
    EXPECT_EQ(send("POST", "/api/assemblies/A9/build", "{}").errorMessage(), QStringLiteral("no assembly with ID A9"));
}

TEST_P(BuildRoute, AFailurePartWayIsAnsweredAndBuildsNothing)
{
    ASSERT_EQ(send("POST", "/api/assemblies/A1/reserve").status, 200);
    faulty->failOn(QStringLiteral("INSERT INTO VL_AssemblyOutputs"));
    const HttpReply failed = send("POST", "/api/assemblies/A1/build", "{}");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("That could not be done; nothing was changed."));
    faulty->heal();
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("Reserved"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_StockReservations")), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_PartInventory")), QStringLiteral("2"));
    EXPECT_EQ(send("POST", "/api/assemblies/A1/build", "{}").status, 200);
}

TEST_P(BuildRoute, ChangingAMachineRecostsTheBuiltAssembliesThatUsedIt)
{
    ASSERT_EQ(send("POST", "/api/assemblies/A1/reserve").status, 200);
    ASSERT_EQ(send("PUT", "/api/assembly-costing", jsonText({{"averagePartCost", false}})).status, 200);
    const HttpReply built = send("POST", "/api/assemblies/A1/build", "{}");
    ASSERT_EQ(built.status, 200) << built.body.constData();
    const QString lotId = built.json().value("builtLotId").toString();
    ASSERT_EQ(send("POST", "/api/machines", jsonText({{"id", "M1"}, {"name", "Welder"}, {"hourlyRate", "2.00"}})).status,
              201);
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                       "RunHours, TeardownHours) VALUES ('JM1', 'assemblies', 'A1', 'M1', '', '2024-02-01', '0.5', "
                       "'1', '')"));

    // 1.5 hours at 6.00 is 9.00 on top of the 5.00 of tube: 14.00 over three frames.
    const HttpReply changed = send("PUT", "/api/machines/M1", jsonText({{"name", "Welder"}, {"hourlyRate", "6.00"}}));
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("14.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PartInventory WHERE InventoryID = ?"), {lotId}),
              QStringLiteral("4.666667"));
    const HttpReply view = send("GET", "/api/assemblies/A1/parts");
    EXPECT_EQ(view.json().value("machineCost").toString(), QStringLiteral("9.00"));
    EXPECT_EQ(view.json().value("makes").toArray().at(0).toObject().value("unitCost").toString(),
              QStringLiteral("4.666667"));

    // The machine and its re-costing are one unit: a failure at any step, also after the lot
    // was priced anew, leaves the machine, the total, the lot and what the build made as they
    // were.
    for (const char *failing :
         {"UPDATE VL_Assemblies SET TotalCost", "DELETE FROM VL_AssemblyOutputs", "INSERT INTO VL_AssemblyOutputs"}) {
        SCOPED_TRACE(failing);
        faulty->failOn(QLatin1String(failing));
        const HttpReply failed =
            send("PUT", "/api/machines/M1", jsonText({{"name", "Welder"}, {"hourlyRate", "8.00"}}));
        faulty->heal();
        EXPECT_EQ(failed.status, 500);
        EXPECT_EQ(failed.errorMessage(), QStringLiteral("The machine could not be stored."));
        EXPECT_EQ(value(QStringLiteral("SELECT HourlyRate FROM VL_Machines WHERE ID = 'M1'")), QStringLiteral("6.00"));
        EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")),
                  QStringLiteral("14.00"));
        EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PartInventory WHERE InventoryID = ?"), {lotId}),
                  QStringLiteral("4.666667"));
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) || '|' || MAX(UnitCost) FROM VL_AssemblyOutputs WHERE "
                                       "AssemblyID = 'A1'")),
                  QStringLiteral("1|4.666667"));
    }
    // And it goes through once nothing fails: 1.5 hours at 8.00 is 12.00, 17.00 in all.
    EXPECT_EQ(send("PUT", "/api/machines/M1", jsonText({{"name", "Welder"}, {"hourlyRate", "8.00"}})).status, 200);
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("17.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PartInventory WHERE InventoryID = ?"), {lotId}),
              QStringLiteral("5.666667"));
}

// A machine deleted with what names it takes its time out of the built assemblies: their costs
// then follow without it, as they follow a change of its rate.
TEST_P(BuildRoute, DeletingAMachineRecostsTheBuiltAssembliesThatUsedIt)
{
    ASSERT_EQ(send("POST", "/api/assemblies/A1/reserve").status, 200);
    ASSERT_EQ(send("PUT", "/api/assembly-costing", jsonText({{"averagePartCost", false}})).status, 200);
    const HttpReply built = send("POST", "/api/assemblies/A1/build", "{}");
    ASSERT_EQ(built.status, 200) << built.body.constData();
    const QString lotId = built.json().value("builtLotId").toString();
    ASSERT_EQ(send("POST", "/api/machines", jsonText({{"id", "M1"}, {"name", "Welder"}, {"hourlyRate", "6.00"}})).status,
              201);
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                       "RunHours, TeardownHours) VALUES ('JM1', 'assemblies', 'A1', 'M1', '', '2024-02-01', '0.5', "
                       "'1', '')"));
    ASSERT_EQ(send("PUT", "/api/machines/M1", jsonText({{"name", "Welder"}, {"hourlyRate", "6.00"}})).status, 200);
    ASSERT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("14.00"));

    // A failure part way leaves the machine, its time and the costs as they were.
    faulty->failOn(QStringLiteral("UPDATE VL_Assemblies SET TotalCost"));
    EXPECT_EQ(send("DELETE", "/api/machines/M1?cascade=true").status, 500);
    faulty->heal();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_JobMachines")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("14.00"));

    const HttpReply deleted = send("DELETE", "/api/machines/M1?cascade=true");
    ASSERT_EQ(deleted.status, 200) << deleted.body.constData();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_JobMachines")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("5.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PartInventory WHERE InventoryID = ?"), {lotId}),
              QStringLiteral("1.666667"));
}

// Machine time whose cost passes what 64 bits hold: 320 rows of 29999.97 hours at the
// highest rate each cost about 3 * 10^16 cents, too much together. Such a cost has no value:
// the view shows none and is not complete, its total keeps the parts, the build prices what
// it makes as it would an uncosted lot, and the builds view claims no cost a piece.
TEST_P(BuildRoute, AMachineCostTooLargeToCountHasNoValue)
{
    ASSERT_EQ(send("PUT", "/api/assembly-costing", jsonText({{"averagePartCost", false}})).status, 200);
    ASSERT_EQ(send("POST", "/api/machines",
                   jsonText({{"id", "M1"}, {"name", "Gold press"}, {"hourlyRate", "9999999999.99"}}))
                  .status,
              201);
    QStringList rows;
    for (int row = 0; row < 320; ++row)
        rows.append(QStringLiteral("('JM%1', 'assemblies', 'A1', 'M1', '', '2024-02-01', '9999.99', '9999.99', "
                                   "'9999.99')")
                        .arg(row));
    run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                       "RunHours, TeardownHours) VALUES ")
        + rows.join(QStringLiteral(", ")));

    const auto expectNoMachineValue = [this](const QString &totalCost) {
        const HttpReply view = send("GET", "/api/assemblies/A1/parts");
        ASSERT_EQ(view.status, 200) << view.body.constData();
        EXPECT_EQ(view.json().value("machineCost").toString(), QString());
        EXPECT_FALSE(view.json().value("complete").toBool());
        EXPECT_EQ(view.json().value("totalCost").toString(), totalCost);
    };
    // Planned: the tube at its average, 2.50 a metre.
    ASSERT_NO_FATAL_FAILURE(expectNoMachineValue(QStringLiteral("3.75")));

    ASSERT_EQ(send("POST", "/api/assemblies/A1/reserve").status, 200);
    const HttpReply built = send("POST", "/api/assemblies/A1/build", "{}");
    ASSERT_EQ(built.status, 200) << built.body.constData();
    EXPECT_EQ(built.json().value("makes").toArray().at(0).toObject().value("unitCost").toString(), QString());
    const QString lotId = built.json().value("builtLotId").toString();
    EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PartInventory WHERE InventoryID = ?"), {lotId}), QString());
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("5.00"));
    ASSERT_NO_FATAL_FAILURE(expectNoMachineValue(QStringLiteral("5.00")));

    const HttpReply builds = send("GET", "/api/assembly-templates/T1/builds");
    ASSERT_EQ(builds.status, 200) << builds.body.constData();
    EXPECT_EQ(builds.json().value("summary").toString(), QStringLiteral("1 build; what they cost is not known."));
    const QJsonObject build = builds.json().value("builds").toArray().at(0).toObject();
    EXPECT_EQ(build.value("machineCost").toString(), QString());
    EXPECT_EQ(build.value("perPiece").toString(), QString());

    // A rate that brings the cost back within counting prices the lot again.
    ASSERT_EQ(send("PUT", "/api/machines/M1", jsonText({{"name", "Gold press"}, {"hourlyRate", "0.01"}})).status, 200);
    // 29999.97 hours at 0.01 is 300.00 a row (rounded half up): 96000.00, with the tube
    // 96005.00 over three frames.
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("96005.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PartInventory WHERE InventoryID = ?"), {lotId}),
              QStringLiteral("32001.666667"));
}

TEST_P(BuildRoute, BuildingTakesStockSoItsRightToo)
{
    CDBTableRights rights;
    rights.CanRead = true;
    rights.CanChange = true;
    const QByteArray planner =
        userWith(QStringLiteral("planner"), {CDBGroupPermission{QStringLiteral("assemblies"), rights}},
                 QStringLiteral("planners"));
    ASSERT_FALSE(HasFailure());
    const HttpReply refused = send("POST", "/api/assemblies/A1/build", "{}", planner);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("planner may not change partInventory."));
}

INSTANTIATE_TEST_SUITE_P(Backends, BuildRoute, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
