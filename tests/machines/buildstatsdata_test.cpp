// The times the builds of a template suggest, over rows the tests write straight into the tables.
#include "estimatefixture.h"

#include "server/machines/buildstats.h"

#include <QJsonObject>

namespace {

using BuildTimesData = machinetest::MachineEstimateData;

TEST_P(BuildTimesData, BuildsSuggestTimesFromThreeAssembliesOnAModel)
{
    templateOf("T-5", "Panel", "FRAME");
    templateMachine("T-5", "Lathe", "0.75", "", "0.5");
    templateMachine("T-5", "Mill", "1", "1", "1");
    templateMachine("T-5", "drill", "1", "3", "0.5");
    machine("M-NOMODEL", "Nomodel", "", "1.00", false);
    assembly("A-1", "T-5", "1", "Built");
    assembly("A-2", "T-5", " 1 ", "Built");
    assembly("A-3", "T-5", "2", "Built");
    assembly("A-4", "T-5", "5", "Built");
    assembly("A-5", "T-5", "7", "Planned");
    // Two rows of one assembly: counted once, both rows' hours summed.
    jobMachine("A-1", "M-ALPHA", "0.5", "1.5", "0.25");
    jobMachine("A-1", "M-BETA", "0.5", "1.5", "0.25");
    jobMachine("A-2", "M-ALPHA", "1.00", "3.00", "0.50");
    jobMachine("A-3", "M-GAMMA", "1", "3", "0.5");
    // Left out: no hours, a machine that is gone, a machine without a model, not built.
    jobMachine("A-4", "M-ALPHA", "", "0", "");
    jobMachine("A-4", "M-GONE", "5", "5", "5");
    jobMachine("A-4", "M-NOMODEL", "5", "5", "5");
    jobMachine("A-5", "M-ALPHA", "9", "9", "9");
    // Mill: only two assemblies.
    jobMachine("A-1", "M-DELTA", "2", "2", "2");
    jobMachine("A-2", "M-DELTA", "2", "2", "2");
    // drill: three, but the template says the same already (run per build: 12 / 4).
    jobMachine("A-1", "M-ETA", "1", "3", "0.5");
    jobMachine("A-2", "M-ETA", "1", "3", "0.5");
    jobMachine("A-3", "M-ZETA", "1", "6", "0.5");

    QList<CTimeSuggestion> suggestions;
    QString error;
    ASSERT_TRUE(BuildTimeSuggestions(*db, "T-5", suggestions, error)) << error.toStdString();
    ASSERT_EQ(suggestions.size(), 1);
    const CTimeSuggestion &s = suggestions[0];
    EXPECT_EQ(s.machineModel, "Lathe");
    EXPECT_EQ(s.builds, 3);
    EXPECT_EQ(s.pieces, 4);
    EXPECT_EQ(s.piecesPerBuild, 1);
    EXPECT_EQ(s.setupHours, "1");
    EXPECT_EQ(s.runHours, "2.25"); // (900 + 2) / 4 hundredths
    EXPECT_EQ(s.teardownHours, "0.5");
    EXPECT_EQ(s.nowSetupHours, "0.75");
    EXPECT_EQ(s.nowRunHours, "");
    EXPECT_EQ(s.nowTeardownHours, "0.5");
    EXPECT_EQ(s.Text(), "Lathe: 3 builds (4 pieces) took 1 h to set up, 2.25 h a piece and 0.5 h to tear down on "
                        "average; the template says 0.75 / - / 0.5.");
}

TEST_P(BuildTimesData, FewerThanThreeBuiltAssembliesSuggestNothing)
{
    templateOf("T-6", "Rare", "FRAME");
    output("T-6", "FRAME", "2", "");
    templateMachine("T-6", "Lathe", "", "", "");
    assembly("B-1", "T-6", "1", "Built");
    assembly("B-2", "T-6", "1", "Built");
    jobMachine("B-1", "M-ALPHA", "1", "1", "1");
    jobMachine("B-2", "M-ALPHA", "1", "1", "1");
    QList<CTimeSuggestion> suggestions;
    QString error;
    ASSERT_TRUE(BuildTimeSuggestions(*db, "T-6", suggestions, error)) << error.toStdString();
    EXPECT_TRUE(suggestions.isEmpty());

    // A third built assembly makes one: two pieces a build, so run time is per build.
    assembly("B-3", "T-6", "2", "Built");
    jobMachine("B-3", "M-GAMMA", "1", "2", "1");
    ASSERT_TRUE(BuildTimeSuggestions(*db, "T-6", suggestions, error)) << error.toStdString();
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_EQ(suggestions[0].piecesPerBuild, 2);
    EXPECT_EQ(suggestions[0].runHours, "1"); // 4 h over 4 builds
    EXPECT_EQ(suggestions[0].ToJson()["runPer"], "build");
    EXPECT_EQ(suggestions[0].Text(), "Lathe: 3 assemblies (4 builds) took 1 h to set up, 1 h a build and 1 h to tear "
                                     "down on average; the template says - / - / -.");
}

INSTANTIATE_TEST_SUITE_P(Backends, BuildTimesData, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
