// What the builds of a template took against its plan, and writing the times they suggest into
// the template, over rows the tests write straight into the tables.
#include "estimatefixture.h"

#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/machines/templatebuilds.h"
#include "server/production/assemblyoutput.h"
#include "server/production/jobcosts.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"

#include <functional>

namespace {

// Rows are written straight into the tables, so nothing settles, checks or costs them on the way
// in. A test can thus store an unreadable quantity or a waste row without a cost, and anything a
// settled row would carry has to be set by hand with an UPDATE.
class TemplateBuildsData : public machinetest::MachineEstimateData
{
public:
    // Public, for the set-ups of the table's rows.
    void builtAssembly(const QString &id, const QString &quantity, const QString &totalCost, const QString &dateBuilt,
                       const QString &jobId = QString(), const QString &status = QStringLiteral("Built"))
    {
        // The assembly is always a run of template T-1 for the part FRAME. Quantity and cost are
        // stored as the text given, which lets tests use " 10.00 " with blanks, "x", or an empty
        // cost for a build whose cost is not known.
        put(AssembliesTableTemplate(), {{"ID", id},
                                        {"Name", "Run " + id},
                                        {"TemplateID", "T-1"},
                                        {"PartID", "FRAME"},
                                        {"Quantity", quantity},
                                        {"Status", status},
                                        {"TotalCost", totalCost},
                                        {"DateBuilt", dateBuilt},
                                        {"JobID", jobId}});
    }
    void made(const QString &assemblyId, const QString &partId, const QString &quantity, const QString &unitCost)
    {
        // The ID comes from nextId, so one assembly can have several made parts. An empty unit
        // cost stands for a part made without a known cost.
        put(AssemblyOutputsTableTemplate(), {{"ID", nextId("AO")},
                                             {"AssemblyID", assemblyId},
                                             {"PartID", partId},
                                             {"Quantity", quantity},
                                             {"UnitCost", unitCost}});
    }
    // The owner is a row of "assemblies" or of "jobs". A job's time belongs to no single build: it
    // reaches an assembly of the job only as a share by quantity. Teardown stays empty, so the
    // hours of a row are setup plus run.
    void machineTime(const QString &ownerTable, const QString &ownerId, const QString &machineId, const QString &setup,
                     const QString &run)
    {
        put(JobMachinesTableTemplate(), {{"ID", nextId("JM")},
                                         {"OwnerTable", ownerTable},
                                         {"OwnerID", ownerId},
                                         {"MachineID", machineId},
                                         {"SetupHours", setup},
                                         {"RunHours", run},
                                         {"TeardownHours", ""},
                                         {"DateAdded", nextDate()}});
    }
    void waste(const QString &ownerTable, const QString &ownerId, const QString &typeId, const QString &quantity)
    {
        // Neither Cost nor Taken is written. The row counts in the quantities put down, but adds
        // nothing to a waste cost until a test sets Cost itself.
        put(JobWasteTableTemplate(), {{"ID", nextId("JW")},
                                      {"OwnerTable", ownerTable},
                                      {"OwnerID", ownerId},
                                      {"WasteTypeID", typeId},
                                      {"Quantity", quantity},
                                      {"DateAdded", nextDate()}});
    }

protected:
    // Reads the builds and hands them back by value. ASSERT macros work only in functions
    // returning void, so a failed read is reported with EXPECT and the test goes on with whatever
    // out holds.
    CTemplateBuilds builds(const QString &templateId = QStringLiteral("T-1"))
    {
        CTemplateBuilds out;
        QString error;
        EXPECT_EQ(BuildsOfTemplate(*db, templateId, out, error), DBResult::Done) << error.toStdString();
        return out;
    }
    // The estimate's total of n builds on the model, in cents.
    qint64 plannedCents(int n, const QString &model)
    {
        // Minus one marks that no option had the model: the check after the loop then fails with
        // the model's name, instead of the test comparing against a plan of zero.
        qint64 cents = -1;
        for (const CMachineOption &option : estimate("T-1", n).options) {
            if (option.machineModel == model) {
                EXPECT_TRUE(ParseFixedDecimal(option.totalLow, 2, cents));
            }
        }
        EXPECT_GE(cents, 0) << model.toStdString();
        return cents;
    }
};

// Three built assemblies take three ways to their figures: machines of their own, a share of the
// job's, and neither. Two planned ones must stay out of the list.
TEST_P(TemplateBuildsData, BuildsShowCostsJobSharesAndWasteAgainstThePlan)
{
    // Newest first: A-1, then A-3 of a job, then A-2 whose cost is not known.
    builtAssembly("A-1", "2", " 10.00 ", "2026-03-03T10:00:00Z");
    made("A-1", "FRAME", "2", "5.005");
    // Delta is stored before Alpha, yet the names are expected as "Alpha, Delta", so the list does
    // not follow the order of entry. The cost is 3 h at 40.00 plus 1 h at 25.00, which makes
    // 145.00.
    machineTime("assemblies", "A-1", "M-DELTA", "1", "");
    machineTime("assemblies", "A-1", "M-ALPHA", "0.5", "2.5");
    waste("assemblies", "A-1", "WT-CHIP", "8");

    put(JobsTableTemplate(), {{"ID", "J-1"}, {"Name", "Job"}});
    builtAssembly("A-3", "1", "7.50", "2026-03-02T10:00:00Z", "J-1");
    // A-4 is only planned and never listed, but its quantity still counts in the job's sum: 1 + 3
    // = 4, which leaves A-3 one quarter.
    builtAssembly("A-4", "3", "", "", "J-1", "Planned");
    made("A-3", "FRAME", "3", "");
    // A-3 has no machine of its own: it takes a quarter of the job's (1 build of 4).
    machineTime("jobs", "J-1", "M-ZETA", "0.5", "1.5");
    // M-GONE adds hours but no cost. The job has 2 h on Zeta and 1 h here, so A-3 gets 3 / 4 =
    // 0.75 h, but only 20.00 / 4 = 5.00 of cost. Its name falls back to the ID.
    machineTime("jobs", "J-1", "M-GONE", "1", "");
    wasteType("WT-DUST", "alloy dust", "g", "");
    waste("assemblies", "A-3", "WT-DUST", "0.2");
    waste("jobs", "J-1", "WT-CHIP", "100"); // a job's waste is not one build's

    builtAssembly("A-2", "2", "", "2026-03-01T10:00:00Z");
    // The newest date of all, on a planned assembly: if the status were not looked at, this row
    // would come first and shift the others.
    builtAssembly("A-9", "5", "1.00", "2026-03-09T10:00:00Z", "", "Planned");

    const CTemplateBuilds out = builds();
    // The loop below indexes the list by position, so a wrong size has to end the test here.
    ASSERT_EQ(out.builds.size(), 3);
    struct Expected
    {
        const char *id;
        int quantity;
        qint64 pieces;
        const char *machines;
        const char *hours;
        const char *machineCost;
        const char *perPiece;
        const char *plannedHours;
        int partShares;
    };
    // The cost per piece divides by the pieces made, not by the builds: A-3 is one build of 3
    // pieces, so 7.50 / 3 = 2.50. A-2 has no total cost and so no cost per piece.
    const Expected rows[] = {
        // Alpha 3 h at 40.00 and Delta 1 h at 25.00; the first machine of a template model (Lathe) plans.
        {"A-1", 2, 2, "Alpha, Delta", "4", "145.00", "5.00", "3", 1},
        // The job's 3 h times 1 of 4 builds; Zeta 2 h at 10.00 a quarter; planned on the drill.
        {"A-3", 1, 3, "M-GONE, Zeta", "0.75", "5.00", "2.50", "2.75", 1},
        // No made parts: its builds times the pieces of one build; no machine, no plan.
        {"A-2", 2, 2, "", "0", "0.00", "", "", 0},
    };
    for (int i = 0; i < 3; ++i) {
        const CTemplateBuild &build = out.builds[i];
        const Expected &want = rows[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(build.id, want.id);
        EXPECT_EQ(build.name, QStringLiteral("Run ") + want.id);
        EXPECT_EQ(build.quantity, want.quantity);
        EXPECT_EQ(build.pieces, want.pieces);
        EXPECT_EQ(build.machines, want.machines);
        EXPECT_EQ(build.hours, want.hours);
        EXPECT_EQ(build.machineCost, want.machineCost);
        // The waste rows were stored without a cost, so the sum is a plain 0.00 for these builds,
        // although A-1 and A-3 did put waste down.
        EXPECT_EQ(build.wasteCost, "0.00");
        EXPECT_EQ(build.perPiece, want.perPiece);
        EXPECT_EQ(build.plannedHours, want.plannedHours);
        EXPECT_EQ(build.perPart.size(), want.partShares);
    }
    // Stored as " 10.00 ": the blanks around the amount are gone from what is shown.
    EXPECT_EQ(out.builds[0].totalCost, "10.00");
    EXPECT_EQ(out.builds[0].dateBuilt, "2026-03-03T10:00:00Z");
    // The made part's unit cost to the cent, half up; none without a unit cost.
    EXPECT_EQ(out.builds[0].perPart[0].perPieceLow, "5.01");
    EXPECT_EQ(out.builds[0].perPart[0].perPieceHigh, "5.01");
    EXPECT_EQ(out.builds[0].perPart[0].partName, "Frame");
    EXPECT_EQ(out.builds[1].perPart[0].perPieceLow, "");
    EXPECT_TRUE(out.builds[2].plannedCost.isEmpty());

    // The plan depends on the number of builds, so each build is held against an estimate of its
    // own quantity: 2 for A-1 and 1 for A-3.
    const qint64 lathe = plannedCents(2, "Lathe");
    const qint64 drill = plannedCents(1, "drill");
    EXPECT_EQ(out.builds[0].plannedCost, FormatCents(lathe));
    EXPECT_EQ(out.builds[1].plannedCost, FormatCents(drill));
    // Only the two costed builds count: 17.50 over 5 pieces; the uncosted one has no plan and
    // does not stop the planned figure.
    EXPECT_EQ(out.pieces, 5);
    EXPECT_EQ(out.perPiece, "3.50");
    // Adding 2 before the whole-number division by 5 rounds to the nearest cent. A remainder of 3
    // cents becomes 5 and goes up, one of 2 becomes 4 and is dropped.
    EXPECT_EQ(out.plannedPerPiece, FormatCents((lathe + drill + 2) / 5));
    // The same number as the pieces above, but a different sum: this one adds the builds of the
    // three assemblies, 2 + 1 + 2, with the uncosted A-2 included, while the pieces are 2 + 3 from
    // the two costed ones.
    EXPECT_EQ(out.buildCount, 5);

    // Each build of T-1 expects 1.5 kg of chips, 0.75 l of oil and 2 of a type that is gone.
    struct Waste
    {
        const char *type;
        const char *unit;
        const char *expected;
        const char *actual;
        const char *difference;
    };
    // What is expected grows with the 5 builds: 5 x 1.5 = 7.5 kg, 5 x 0.75 = 3.75 l and 5 x 2 =
    // 10. The job's 100 kg of chips must not show in the 8. "alloy dust" before "Chips" shows that
    // the order ignores case, and the type that is gone shows its ID and no unit.
    const Waste waste[] = {
        {"alloy dust", "g", "0", "0.2", "0.2"},
        {"Chips", "kg", "7.5", "8", "0.5"},
        {"Coolant oil", "l", "3.75", "0", "-3.75"},
        {"WT-GONE", "", "10", "0", "-10"},
    };
    ASSERT_EQ(out.waste.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(waste[i].type);
        EXPECT_EQ(out.waste[i].wasteType, waste[i].type);
        EXPECT_EQ(out.waste[i].unit, waste[i].unit);
        EXPECT_EQ(out.waste[i].expected, waste[i].expected);
        EXPECT_EQ(out.waste[i].actual, waste[i].actual);
        EXPECT_EQ(out.waste[i].difference, waste[i].difference);
    }
    // The text names a difference only where waste was both expected and put down. With one side
    // missing it says "none expected" or "none put down" instead, and without a unit the number
    // stands alone.
    EXPECT_EQ(WasteOfBuildsText(out),
              "Waste of the 5 builds - alloy dust: none expected, 0.2 g put down; Chips: 7.5 kg "
              "expected, 8 kg put down (0.5 kg more); Coolant oil: 3.75 l expected, none put "
              "down; WT-GONE: 10 expected, none put down.");
}

// The builds read each kind of row once for all of them: each build shows the costs and made
// parts that its assembly's own statements give, also with settled waste and material of
// unknown cost on the builds and their job.
TEST_P(TemplateBuildsData, EachBuildShowsWhatItsOwnStatementsGive)
{
    put(JobsTableTemplate(), {{"ID", "J-1"}, {"Name", "Job"}});
    builtAssembly("A-1", "2", "10.00", "2026-03-03T10:00:00Z", "J-1");
    builtAssembly("A-2", "1", "4.00", "2026-03-03T10:00:00Z", "J-1"); // the same date: by ID
    builtAssembly("A-3", "3", "", "2026-03-01T10:00:00Z");
    builtAssembly("A-4", "1", "", "", "J-1", "Planned");
    made("A-1", "FRAME", "2", "5.005");
    // The part GONE gets no row in the parts table, so its share has to be listed under its ID.
    made("A-1", "GONE", "1", "1");
    made("A-2", "FRAME", "1", "");
    machineTime("assemblies", "A-1", "M-ALPHA", "0.5", "2.5");
    machineTime("assemblies", "A-3", "M-GONE", "1", "");
    machineTime("jobs", "J-1", "M-ZETA", "0.5", "1.5");
    waste("assemblies", "A-1", "WT-CHIP", "8");
    waste("assemblies", "A-2", "WT-CHIP", "1");
    waste("jobs", "J-1", "WT-CHIP", "100");
    // Gives A-1's own waste and the job's waste a cost of 3.00 each, as put() stored none. Both
    // are of the same type, and both count here because nothing was settled.
    run(QStringLiteral("UPDATE VL_JobWaste SET Cost = '3.00' WHERE OwnerID IN ('A-1', 'J-1')"));
    // A-2's waste now says that it took material while its cost stays empty: the case of a cost
    // that is not fully known.
    run(QStringLiteral("UPDATE VL_JobWaste SET Taken = '1' WHERE OwnerID = 'A-2'"));

    const CTemplateBuilds out = builds();
    ASSERT_EQ(out.builds.size(), 3);
    EXPECT_EQ(out.builds[0].id, "A-1");
    EXPECT_EQ(out.builds[1].id, "A-2");
    QString error;
    for (const CTemplateBuild &build : out.builds) {
        SCOPED_TRACE(build.id.toStdString());
        // The single-assembly calls below are the yardstick: the list must show for each build the
        // figure they work out from that assembly alone.
        qint64 cents = -1;
        bool counted = false;
        ASSERT_TRUE(CDBAccess_JobMachines::AssemblyMachineCost(*db, build.id, cents, counted, error));
        // Machine time that cannot be summed is shown as an empty text, not as 0.00, so the two
        // cannot be mixed up.
        EXPECT_EQ(build.machineCost, counted ? FormatCents(cents) : QString());
        bool complete = false;
        ASSERT_TRUE(CDBAccess_JobWaste::AssemblyWasteCost(*db, build.id, cents, complete, error));
        // Compared whatever complete says: the known part of an incomplete waste cost is still
        // shown.
        EXPECT_EQ(build.wasteCost, FormatCents(cents));
        QList<CDBMadePart> made;
        ASSERT_TRUE(CDBAccess_AssemblyOutputs::ListBuilt(*db, build.id, made, error));
        QStringList parts;
        for (const CDBMadePart &part : std::as_const(made))
            parts.append(part.partName.isEmpty() ? part.partId : part.partName);
        QStringList shown;
        for (const CPartShare &share : build.perPart)
            shown.append(share.partName);
        // The lists are compared as a whole, so the order of the made parts counts as well as
        // their names.
        EXPECT_EQ(shown, parts);
    }
    // 3.00 of its own, and 2 of the job's 4 builds (A-4 is not built) of its 3.00; A-2 a
    // quarter of them.
    EXPECT_EQ(out.builds[0].wasteCost, "4.50");
    EXPECT_EQ(out.builds[1].wasteCost, "0.75");
    EXPECT_EQ(out.builds[0].perPart.size(), 2);
}

// The builds read every job's machines, costs and quantities at once: the same as reading
// each job alone, for jobs with and without rows of their own, a sum that does not count, and
// an assembly in no job.
TEST_P(TemplateBuildsData, EveryJobReadAtOnceIsWhatItsOwnStatementsGive)
{
    // Each job stands for one case: J-1 has readable costs, J-2 waste without a cost, and J-3
    // machine time too large to count.
    for (const char *job : {"J-1", "J-2", "J-3"})
        put(JobsTableTemplate(), {{"ID", job}, {"Name", job}});
    builtAssembly("A-1", "2", "10.00", "2026-03-03T10:00:00Z", "J-1");
    // The quantity "x" is no number. The text must still come through among the job's quantities,
    // and the shares must treat it as the job's own statement does.
    builtAssembly("A-2", "x", "4.00", "2026-03-02T10:00:00Z", "J-1");
    // Not built, so it does not bring the job in by itself, but its quantity belongs to J-1's sum
    // all the same.
    builtAssembly("A-3", "1", "", "2026-03-01T10:00:00Z", "J-1", "Planned");
    builtAssembly("A-4", "3", "", "2026-03-01T10:00:00Z", "J-2");
    builtAssembly("A-5", "5", "", "2026-03-01T10:00:00Z", "J-3");
    builtAssembly("A-6", "1", "", "2026-03-01T10:00:00Z");
    machineTime("jobs", "J-1", "M-ZETA", "0.5", "1.5");
    machineTime("jobs", "J-1", "M-ALPHA", "1", "");
    machineTime("jobs", "J-2", "M-GONE", "2", "");
    // With the rate set further down this passes 64 bits: about 10^11 hours at about 10^10 cents
    // is 10^21, while a qint64 ends near 9.2 x 10^18.
    machineTime("jobs", "J-3", "M-ALPHA", "99999999999", "");
    // Time of an assembly of J-2, not of the job. It must not turn up among the job's machine
    // rows.
    machineTime("assemblies", "A-4", "M-ALPHA", "1", "1");
    waste("jobs", "J-1", "WT-CHIP", "100");
    waste("jobs", "J-2", "WT-CHIP", "1");
    waste("jobs", "J-2", "WT-CHIP", "2");
    run(QStringLiteral("UPDATE VL_JobWaste SET Cost = '3.00' WHERE OwnerID = 'J-1'"));
    run(QStringLiteral("UPDATE VL_JobWaste SET Taken = '1' WHERE OwnerID = 'J-2'"));
    run(QStringLiteral("UPDATE VL_Machines SET HourlyRate = '99999999' WHERE ID = 'M-ALPHA'"));

    QHash<QString, DBAccess::CDBJobCosts> jobs;
    QString error;
    // The inner SELECT names the jobs to read. It gives J-1 twice, for A-1 and A-2, and an empty
    // ID for A-6, which is in no job. The result must hold each job once and nothing under the
    // empty ID.
    ASSERT_TRUE(
        DBAccess::CostsOfJobs(*db,
                              QStringLiteral("SELECT JobID FROM VL_Assemblies WHERE TemplateID = ? AND Status = ?"),
                              {QStringLiteral("T-1"), QStringLiteral("Built")}, jobs, error))
        << error.toStdString();
    QStringList ids = jobs.keys();
    // A QHash keeps its keys in no fixed order, so they are sorted before the comparison.
    ids.sort();
    ASSERT_EQ(ids, (QStringList{"J-1", "J-2", "J-3"}));
    for (const QString &id : std::as_const(ids)) {
        SCOPED_TRACE(id.toStdString());
        // value() returns a copy. Binding it to a const reference keeps that copy alive to the end
        // of the loop's round.
        const DBAccess::CDBJobCosts &read = jobs.value(id);
        CDBJobCostShares alone;
        ASSERT_TRUE(DBAccess::LoadJobCostShares(*db, id, alone, error)) << error.toStdString();
        EXPECT_EQ(read.shares.jobId, alone.jobId);
        EXPECT_EQ(read.shares.machineCents, alone.machineCents);
        EXPECT_EQ(read.shares.machineCounted, alone.machineCounted);
        EXPECT_EQ(read.shares.wasteCents, alone.wasteCents);
        EXPECT_EQ(read.shares.wasteComplete, alone.wasteComplete);
        EXPECT_EQ(read.shares.quantities, alone.quantities);
        EXPECT_EQ(read.shares.quantitySum, alone.quantitySum);
        EXPECT_EQ(read.shares.sumOverflows, alone.sumOverflows);
        QList<CDBRecord_JobMachine> rows;
        ASSERT_EQ(CDBAccess_JobMachines::ListByOwner(*db, QStringLiteral("jobs"), id, rows, error), DBResult::Done);
        QStringList machinesAlone;
        // ID, machine and hours are joined to one text per row, and the lists stay unsorted: the
        // read of many jobs has to keep the row order of the read of one.
        for (const CDBRecord_JobMachine &row : std::as_const(rows))
            machinesAlone.append(row.ID + QLatin1Char(' ') + row.MachineID + QLatin1Char(' ') + row.TotalHours());
        QStringList machinesRead;
        for (const CDBRecord_JobMachine &row : read.machineRows)
            machinesRead.append(row.ID + QLatin1Char(' ') + row.MachineID + QLatin1Char(' ') + row.TotalHours());
        EXPECT_EQ(machinesRead, machinesAlone);
        // There is no filter on the status: planned assemblies count in the sum a share is taken
        // from, just as built ones do.
        const CDBQueryResult quantities =
            db->Exec(QStringLiteral("SELECT Quantity FROM VL_Assemblies WHERE JobID = ?"), {id});
        QStringList quantitiesAlone;
        for (int row = 0; row < quantities.Rows.size(); ++row)
            quantitiesAlone.append(quantities.Value(row, 0).toString());
        QStringList quantitiesRead = read.quantityTexts;
        // The SELECT sets no order, so both lists are sorted and only their contents are compared.
        quantitiesAlone.sort();
        quantitiesRead.sort();
        EXPECT_EQ(quantitiesRead, quantitiesAlone);
    }
    // The job's machine time did not count (past 64 bits) and the waste of J-2 took material
    // of no cost: both as the job's own statements say.
    EXPECT_FALSE(jobs.value("J-3").shares.machineCounted);
    EXPECT_FALSE(jobs.value("J-2").shares.wasteComplete);
    EXPECT_EQ(jobs.value("J-1").machineRows.size(), 2);
    // In cents: the 3.00 written to the job's only waste row.
    EXPECT_EQ(jobs.value("J-1").shares.wasteCents, 300);
}

// The planned figure is shown only when every build with a readable cost has a plan. Otherwise
// planned and actual would be averages over different builds.
TEST_P(TemplateBuildsData, PlannedCostPerPieceNeedsAPlanForEveryCostedBuild)
{
    struct Case
    {
        const char *name;
        std::function<void(TemplateBuildsData &)> builds;
        const char *perPiece;
        bool planned;
        qint64 buildCount;
    };
    // In the third case (4.00 + 2.00) / 2 = 3.00, but B-2 ran on no machine and has no plan. In
    // the fourth 100.00 / 10000 = 0.01, with too many builds to estimate. In the last, 4.001 is no
    // amount in cents, so B-2 drops out of the cost per piece but still counts as a build.
    const Case cases[] = {
        {"nothing built", [](TemplateBuildsData &) {}, "", false, 0},
        {"a costed build on a model of the template",
         [](TemplateBuildsData &t) {
             t.builtAssembly("B-1", "1", "4.00", "2026-04-01T00:00:00Z");
             t.machineTime("assemblies", "B-1", "M-ALPHA", "1", "1");
         },
         "4.00", true, 1},
        {"a costed build on no model of the template",
         [](TemplateBuildsData &t) {
             t.builtAssembly("B-1", "1", "4.00", "2026-04-01T00:00:00Z");
             t.builtAssembly("B-2", "1", "2.00", "2026-04-02T00:00:00Z");
             t.machineTime("assemblies", "B-1", "M-ALPHA", "1", "1");
         },
         "3.00", false, 2},
        {"a costed build of more builds than are estimated",
         [](TemplateBuildsData &t) {
             t.builtAssembly("B-1", "10000", "100.00", "2026-04-01T00:00:00Z");
             t.machineTime("assemblies", "B-1", "M-ALPHA", "1", "1");
         },
         "0.01", false, 10000},
        {"an unreadable cost beside a planned one",
         [](TemplateBuildsData &t) {
             t.builtAssembly("B-1", "1", "4.00", "2026-04-01T00:00:00Z");
             t.builtAssembly("B-2", "1", "4.001", "2026-04-02T00:00:00Z");
             t.machineTime("assemblies", "B-1", "M-ALPHA", "1", "1");
         },
         "4.00", true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the IDs B-1 and B-2, so the assemblies and their machine time have to go
        // before the next set-up.
        run(QStringLiteral("DELETE FROM VL_Assemblies"));
        run(QStringLiteral("DELETE FROM VL_JobMachines"));
        c.builds(*this);
        const CTemplateBuilds out = builds();
        EXPECT_EQ(out.perPiece, c.perPiece);
        EXPECT_EQ(!out.plannedPerPiece.isEmpty(), c.planned);
        EXPECT_EQ(out.buildCount, c.buildCount);
        // T-1 expects waste, but without builds there is nothing to compare.
        EXPECT_EQ(out.waste.isEmpty(), c.buildCount == 0);
    }

    CTemplateBuilds out;
    QString error;
    // A template that does not exist is reported as such and not as one with no builds, which is a
    // plain Done.
    EXPECT_EQ(BuildsOfTemplate(*db, "T-MISSING", out, error), DBResult::NotFound);
}

TEST_P(TemplateBuildsData, EachNumberOfBuildsIsEstimatedOnceAndAFailedReadFailsTheWhole)
{
    // B-1 and B-2 are of 2 builds and B-3 is of 3, so three assemblies need only two estimates.
    for (const char *id : {"B-1", "B-2", "B-3"}) {
        builtAssembly(id, QLatin1String(id) == QLatin1String("B-3") ? "3" : "2", "4.00", "2026-04-01T00:00:00Z");
        machineTime("assemblies", id, "M-ALPHA", "1", "1");
    }
    waste("assemblies", "B-1", "WT-CHIP", "1");
    // The template is read once for the builds and once by each estimate: of 2 and of 3 builds.
    const QString templateRead = QStringLiteral("SELECT Name, PartID FROM VL_AssemblyTemplates");
    // No failure is set on this connection: it passes statements on and keeps their texts to be
    // counted.
    testsupport::FailingConnection counted(*db);
    CTemplateBuilds out;
    QString error;
    ASSERT_EQ(BuildsOfTemplate(counted, "T-1", out, error), DBResult::Done) << error.toStdString();
    // One read for the list plus one for each estimate, of 2 and of 3 builds. Four would mean that
    // B-2 was estimated again.
    EXPECT_EQ(counted.count(templateRead), 3);
    EXPECT_EQ(out.builds.size(), 3);
    // What the builds made, their machines and their own costs: one statement each for all of them.
    const auto reading = [&counted](const char *text) { return counted.sqlTexts().filter(QLatin1String(text)).size(); };
    EXPECT_EQ(reading("FROM VL_AssemblyOutputs O"), 1);
    EXPECT_EQ(reading("FROM VL_JobMachines"), 2);
    // With WHERE straight after the table name, statements that give the table an alias stay out
    // of this count.
    EXPECT_EQ(reading("FROM VL_JobWaste WHERE"), 1);

    // The text picks the statement to fail, and skip says how many matching ones pass first. A
    // skip of 1 for the template read spares the first one, so that a later read is the one that
    // fails.
    struct Case
    {
        QString failing;
        int skip;
    };
    const Case cases[] = {
        {"FROM VL_Assemblies WHERE TemplateID", 0},
        {"FROM VL_Machines ORDER BY", 0},
        {"FROM VL_TemplateMachines", 0},
        {"FROM VL_AssemblyOutputs O", 0},
        {"FROM VL_JobMachines", 1},
        {templateRead, 1},
        {"FROM VL_TemplateWaste", 0},
        {"FROM VL_JobWaste W", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing.toStdString());
        testsupport::FailingConnection faulty(*db);
        faulty.failOn(c.failing, 1, c.skip);
        // Cleared so that the message of the round before cannot satisfy the check below.
        error.clear();
        EXPECT_EQ(BuildsOfTemplate(faulty, "T-1", out, error), DBResult::Error);
        EXPECT_TRUE(error.contains(testsupport::FailingConnection::injectedError())) << error.toStdString();
        // Shows that the chosen statement really ran and that nothing ran it again after it
        // failed.
        EXPECT_EQ(faulty.failureCount(), 1);
    }
}

// Adds a second template, T-9, whose three models each stand for one outcome: Lathe has enough
// builds to suggest times, Mill has too few, and Saw has times that do not fit. The template's own
// times all start at 1, so a changed row is easy to see.
class ApplyBuildTimesData : public TemplateBuildsData
{
protected:
    void SetUp() override
    {
        TemplateBuildsData::SetUp();
        // A skip or a fatal failure in the base SetUp leaves only that function. Without this
        // check the rows below would be written to a database that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        templateOf("T-9", "Bracket", "FRAME");
        templateMachine("T-9", "Lathe", "1", "1", "1");
        templateMachine("T-9", "Mill", "1", "1", "1");
        templateMachine("T-9", "Saw", "1", "1", "1");
        for (const char *id : {"C-1", "C-2", "C-3"})
            assembly(id, "T-9", "2", "Built");
        // Lathe on three assemblies: setups 0.5, 1 and 1.5, runs of 6 builds together 9 h.
        jobMachine("C-1", "M-ALPHA", "0.5", "3", "");
        // The three rows name three different machines, yet count together: what groups the times
        // is the model, not the machine.
        jobMachine("C-2", "M-BETA", "1", "3", "");
        jobMachine("C-3", "M-GAMMA", "1.5", "3", "");
        // Mill on two only.
        jobMachine("C-1", "M-DELTA", "2", "2", "2");
        jobMachine("C-2", "M-DELTA", "2", "2", "2");
        // Saw: longer than the template's columns can say.
        for (const char *id : {"C-1", "C-2", "C-3"})
            jobMachine(id, "M-EPS", "12345.5", "1", "1");
    }

    // The template's machine rows as "model setup/run/teardown", so one comparison shows a change
    // to any of the times, also on models that were not asked for.
    QStringList rowsOfTemplate()
    {
        QList<CDBRecord_TemplateMachine> rows;
        QString error;
        EXPECT_EQ(CDBAccess_TemplateMachines::ListByOwner(*db, "assemblyTemplates", "T-9", rows, error), 0);
        QStringList texts;
        for (const CDBRecord_TemplateMachine &row : rows)
            texts
                << QStringLiteral("%1 %2/%3/%4").arg(row.MachineModel, row.SetupHours, row.RunHours, row.TeardownHours);
        return texts;
    }
};

// Refusals come first and are checked against the same starting rows, then one write succeeds.
TEST_P(ApplyBuildTimesData, SuggestedTimesAreWrittenOnlyWhenThereAreSomeThatFit)
{
    const QStringList before = rowsOfTemplate();
    struct Case
    {
        const char *templateId;
        const char *model;
        int result;
        const char *error;
    };
    // A blank model reads "that model" in the message, and Press, on which T-9 has no machine,
    // gets the same refusal as one with too few builds. The lower-case "saw" reaches the refusal
    // for times that are too long, so it was matched to Saw.
    const Case refused[] = {
        {"T-9", "Mill", CheckedWrite::Refused,
         "The builds suggest no other times for Mill: there are fewer than 3 of them on that model, or the template "
         "says the same already."},
        {"T-9", "  ", CheckedWrite::Refused,
         "The builds suggest no other times for that model: there are fewer than 3 of them on that model, or the "
         "template says the same already."},
        {"T-9", "Press", CheckedWrite::Refused,
         "The builds suggest no other times for Press: there are fewer than 3 of them on that model, or the template "
         "says the same already."},
        {"T-9", "saw", CheckedWrite::Refused, "The times the builds took are longer than a template can say."},
        {"T-MISSING", "Lathe", CheckedWrite::NotFound, ""},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.model);
        CTimeSuggestion out;
        // A value no result would give: finding 0 afterwards proves that a refusal also resets
        // what the caller passed in.
        out.builds = 99;
        QString error;
        EXPECT_EQ(ApplyBuildTimes(*db, c.templateId, c.model, out, error), c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out.builds, 0);
        EXPECT_EQ(rowsOfTemplate(), before);
    }

    CTimeSuggestion out;
    QString error;
    // Blanks and case of the given model do not matter, and the result carries the template's own
    // spelling, Lathe.
    ASSERT_EQ(ApplyBuildTimes(*db, "T-9", " LATHE ", out, error), CheckedWrite::Done) << error.toStdString();
    EXPECT_EQ(out.machineModel, "Lathe");
    EXPECT_EQ(out.builds, 3);
    EXPECT_EQ(out.nowSetupHours, "1");
    // The setup is 1, the middle of 0.5, 1 and 1.5. The run is 9 h over 6 builds, so 1.5 per
    // build. The builds gave no teardown, which turns the template's 1 into 0. Mill and Saw stay
    // as they were.
    EXPECT_EQ(rowsOfTemplate(), QStringList({"Lathe 1/1.5/0", "Mill 1/1/1", "Saw 1/1/1"}));
    // Once written, the builds suggest nothing more for the model.
    EXPECT_EQ(ApplyBuildTimes(*db, "T-9", "Lathe", out, error), CheckedWrite::Refused);
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateBuildsData, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);
// The derived fixture is a test suite of its own and needs its own instantiation. It runs only the
// tests declared on it, not those of its base.
INSTANTIATE_TEST_SUITE_P(Backends, ApplyBuildTimesData, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
