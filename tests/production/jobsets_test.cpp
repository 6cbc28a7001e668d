// A job's reserve and build read and write each kind of row for all of its assemblies at once:
// on each backend, what they leave (or refuse) must be what reserving and building the same
// assemblies one by one, in job order, inside one transaction leaves, for fixtures where the
// assemblies share parts and lots, a line is substituted, stock runs short and lots have no
// cost.

#include "framerows.h"
#include "server/db/settingsstore.h"
#include "server/db/writeunit.h"
#include "server/production/assembly.h"
#include "server/production/job.h"

#include <gtest/gtest.h>

namespace {

const QString Steps = QStringLiteral("2024-06-01T09:30:00.250Z");

struct Assembly
{
    const char *id;
    const char *quantity;
    bool screws; // its bolts switched to screws
};

struct Case
{
    const char *name;
    const char *costing;
    QList<testsupport::PartLot> lots;
    QList<Assembly> assemblies;
};

class JobSets : public FrameRowsTest
{
protected:
    JobSets() : FrameRowsTest("FRAME") { }

    // The parts again (their average costs as new), the case's lots and assemblies in J1.
    void seedCase(const Case &c)
    {
        for (const char *table :
             {"VL_Assemblies", "VL_AssemblyParts", "VL_AssemblyOutputs", "VL_PartInventory", "VL_StockReservations",
              "VL_StockMovements", "VL_Parts", "VL_Jobs", "VL_AssemblyTemplateSubstitutes"})
            run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        seedRows().part("TUBE", "Tube", "m", false, true);
        seedRows().part("BOLT", "Bolt", "", true, false);
        seedRows().part("SCREW", "Screw", "", true, true);
        seedRows().part("FRAME", "Frame", "", true, true);
        run(QStringLiteral("INSERT INTO VL_AssemblyTemplateSubstitutes (ID, TemplateID, PartID, SubstituteID, Notes, "
                           "DateAdded) VALUES ('S1', 'T1', 'BOLT', 'SCREW', '', ?)"),
            {Added});
        seedRows().job("J1", "Week");
        QString error;
        ASSERT_EQ(WriteSetting(*db, QStringLiteral("AssemblyCosting"), QLatin1String(c.costing), Added, error),
                  SettingResult::Stored);
        for (const testsupport::PartLot &lot : c.lots)
            testsupport::insertPartLots(*db, {lot});
        for (const Assembly &one : c.assemblies) {
            ASSERT_NO_FATAL_FAILURE(assembly(one.id, one.quantity, "J1"));
            if (one.screws) {
                ASSERT_EQ(CDBAccess_Assemblies::Substitute(*db, QLatin1String(one.id), QStringLiteral("BOLT"),
                                                           QStringLiteral("SCREW"), error),
                          CheckedWrite::Done)
                    << error.toStdString();
            }
        }
    }

    // What the steps leave, sorted per table; the keys of rows they make are left out.
    QStringList state()
    {
        const QString lot = QStringLiteral("CASE WHEN InventoryID LIKE 'L-%' THEN InventoryID ELSE 'new' END");
        const QStringList selects = {
            "ID, Status, Quantity, PartID, TotalCost, DateBuilt FROM VL_Assemblies",
            "AssemblyID, PartID, Quantity, Cost, SubstitutesFor FROM VL_AssemblyParts",
            "AssemblyID, PartID, Quantity, Material, UnitCost FROM VL_AssemblyOutputs",
            lot + ", PartID, Location1, Location2, Quantity, Reserved, UnitCost, Notes, DateAdded FROM VL_PartInventory",
            "InventoryID, PartID, Quantity, OwnerTable, OwnerID, Reason, UserName, DateAdded FROM VL_StockReservations",
            lot
                + ", PartID, Kind, QuantityChange, QuantityBefore, QuantityAfter, UnitCost, Location, UserName, Note, "
                  "DateAdded FROM VL_StockMovements",
            "PartID, AverageCost FROM VL_Parts",
        };
        QStringList all;
        for (const QString &select : selects) {
            const CDBQueryResult result = db->Exec(QStringLiteral("SELECT ") + select);
            EXPECT_TRUE(result.Ok) << result.Error.toStdString();
            QStringList lines;
            for (const QVariantList &row : result.Rows) {
                QStringList cells;
                for (const QVariant &cell : row)
                    cells.append(cell.toString());
                lines.append(cells.join(QLatin1Char('|')));
            }
            lines.sort();
            all += lines;
        }
        return all;
    }

    // Each planned (reserve) or reserved (build) assembly of J1 one by one in job order, all
    // in one transaction; a refusal is worded as the job's step words it.
    int oneByOne(bool build, QString &error)
    {
        return RunAsOneUnit(*db, error, [&] {
            QList<CDBRecord_Assembly> assemblies;
            if (CDBAccess_Assemblies::ListForJob(*db, QStringLiteral("J1"), assemblies, error) != DBResult::Done)
                return int(CheckedWrite::Error);
            for (const CDBRecord_Assembly &assembly : std::as_const(assemblies)) {
                QString message;
                const int result =
                    build ? CDBAccess_Assemblies::BuildInTransaction(*db, assembly.ID, Locations, QStringLiteral("bob"),
                                                                     Steps, message)
                          : CDBAccess_Assemblies::ReserveInTransaction(*db, assembly.ID, QStringLiteral("ann"), Steps,
                                                                       message);
                if (result == CheckedWrite::Refused)
                    error = QStringLiteral("%1: %2 %3")
                                .arg(assembly.Name, message,
                                     build ? QStringLiteral("Nothing was built.")
                                           : QStringLiteral("Nothing was reserved for the job."));
                else if (result != CheckedWrite::Done)
                    error = message;
                if (result != CheckedWrite::Done)
                    return result;
            }
            return int(CheckedWrite::Done);
        });
    }

    int wholeJob(bool build, QString &error)
    {
        return build ? CDBAccess_Jobs::Build(*db, QStringLiteral("J1"), Locations, QStringLiteral("bob"), Steps, error)
                     : CDBAccess_Jobs::Reserve(*db, QStringLiteral("J1"), QStringLiteral("ann"), Steps, error);
    }

    inline static const QStringList Locations = {QStringLiteral(" rack "), QStringLiteral("2")};
};

TEST_P(JobSets, TheWholeJobLeavesWhatItsAssembliesOneByOneLeave)
{
    using testsupport::PartLot;
    // Per build 0.5 m of tube (split across lots) and 2 bolts (from one lot) or screws (split).
    const QList<PartLot> shared = {{"L-T1", "TUBE", "1.2", "4", "2024-01-01", "shelf"},
                                   {"L-T2", "TUBE", "3", "2", "2024-01-02", "shelf"},
                                   {"L-B1", "BOLT", "5", "0.5", "2024-01-01", "bin"},
                                   {"L-B3", "BOLT", "8", "", "2024-01-02", "bin"},
                                   {"L-B2", "BOLT", "20", "0.25", "2024-01-03", "bin"},
                                   {"L-S1", "SCREW", "3", "0.1", "2024-01-01", "box"},
                                   {"L-S2", "SCREW", "9", "0.3", "2024-01-01", "Box"}};
    const Case cases[] = {
        // The first frames leave a bolt in the oldest lot, too few for the next: it takes the
        // uncosted lot; the tube of the second comes from two lots.
        {"shared lots", "{}", shared, {{"A1", "2", false}, {"A2", "1", false}, {"A3", "3", false}}},
        {"lots at their own costs",
         R"({"averagePartCost":false})",
         shared,
         {{"A1", "2", false}, {"A2", "1", false}, {"A3", "3", false}}},
        // A substituted line keeps its substitute; the screws split across lots of one age.
        {"substitutes", "{}", shared, {{"A1", "2", true}, {"A2", "2", false}, {"A3", "3", true}}},
        // One lot of bolts: the second assembly finds one free where it needs two.
        {"not enough stock",
         "{}",
         {{"L-T1", "TUBE", "5", "4", "2024-01-01", "shelf"}, {"L-B1", "BOLT", "5", "0.5", "2024-01-01", "bin"}},
         {{"A1", "2", false}, {"A2", "1", false}, {"A3", "1", false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QStringList> states[2];
        QStringList answers[2];
        for (int way = 0; way < 2; ++way) {
            ASSERT_NO_FATAL_FAILURE(seedCase(c));
            // A build after a refused reserve is refused for planned assemblies, in words of
            // its own: only the reserve is compared then.
            for (const bool build : {false, true}) {
                QString error;
                const int result = way == 0 ? oneByOne(build, error) : wholeJob(build, error);
                answers[way].append(result == CheckedWrite::Done ? QStringLiteral("done") : error);
                states[way].append(state());
                if (result != CheckedWrite::Done)
                    break;
            }
        }
        EXPECT_EQ(answers[1], answers[0]);
        ASSERT_EQ(states[1].size(), states[0].size());
        for (int step = 0; step < states[0].size(); ++step)
            EXPECT_EQ(states[1].at(step), states[0].at(step)) << (step == 0 ? "after reserving" : "after building");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, JobSets, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
