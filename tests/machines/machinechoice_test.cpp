// The machine an assembly being planned goes on, on every backend: the cheapest known rate of
// the model among the machines that meet what the assembly requires, ties and unknown rates,
// no candidate at all, and a read that fails.
#include "estimatefixture.h"

#include "server/machines/machinechoice.h"
#include "support/failingconnection.h"

#include <vector>

using testsupport::FailingConnection;

namespace {

// Adds to the shared estimate data a way to reduce the machines to the few that one case needs.
class MachineChoice : public machinetest::MachineEstimateData
{
protected:
    // A machine as a case describes it. An empty or unreadable rate is stored as given, so that
    // the choice itself has to deal with it.
    struct Machine
    {
        const char *name;
        const char *model;
        const char *rate;
        bool coolant;
    };

    // Only these machines, and assembly A-1 of T-1 requiring coolant = yes when asked.
    void only(const std::vector<Machine> &machines, bool requiresCoolant)
    {
        // The three tables are emptied first, so that no machine or requirement from the shared
        // data or from the case before can take part in the choice.
        run(QStringLiteral("DELETE FROM VL_MachineAttributes"));
        run(QStringLiteral("DELETE FROM VL_Machines"));
        run(QStringLiteral("DELETE FROM VL_JobAttributes"));
        for (const Machine &entry : machines) {
            const QString name = QLatin1String(entry.name);
            // The ID is made from the name, so a test can work out the expected ID from the chosen
            // name.
            machine(QStringLiteral("ID ") + name, name, QLatin1String(entry.model), QLatin1String(entry.rate),
                    entry.coolant);
        }
        if (requiresCoolant) {
            put(JobAttributesTableTemplate(), {{"ID", nextId("JA")},
                                               {"AssemblyID", "A-1"},
                                               {"Kind", "Required"},
                                               {"Name", "Coolant"},
                                               {"Value", "yes"},
                                               {"DateAdded", nextDate()}});
        }
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, MachineChoice, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(MachineChoice, TheCheapestKnownRateOfTheModelAmongTheFittingMachines)
{
    // A fatal failure inside a helper only leaves the helper. This wrapper stops the test as well,
    // so that it does not go on with half of its data.
    ASSERT_NO_FATAL_FAILURE(
        assembly(QStringLiteral("A-1"), QStringLiteral("T-1"), QStringLiteral("1"), QStringLiteral("Planned")));
    // The cheaper machine that must lose is what gives several cases their point: "Presses" at
    // 1.00 and the machine without a model at 0 lose to " PRESS " at 20.00, and the one without
    // coolant at 10.00 loses to the one at 30.00. "12.345" has a third decimal and so counts as no
    // rate, which leaves 60 as the only known one.
    const struct
    {
        const char *what;
        std::vector<Machine> machines;
        bool requiresCoolant;
        const char *model;
        const char *chosen; // the name; empty for none
    } cases[] = {
        {"equal rates: the first by name",
         {{"Press C", "Press", "35.00", true}, {"Press A", "Press", "40.00", true}, {"Press B", "Press", "35.00", true}},
         false,
         "Press",
         "Press B"},
        {"a known rate replaces an unknown first choice",
         {{"Press A", "Press", "", true}, {"Press B", "Press", "50.00", true}},
         false,
         "Press",
         "Press B"},
        {"no rate known: the first by name",
         {{"Press B", "Press", "", true}, {"Press A", "Press", "", true}},
         false,
         "Press",
         "Press A"},
        {"a rate that does not read is no rate",
         {{"Press A", "Press", "cheap", true}, {"Press B", "Press", "12.345", true}, {"Press C", "Press", "60", true}},
         false,
         "Press",
         "Press C"},
        {"the model matched trimmed and case-blind, never in part",
         {{"Press A", " PRESS ", "20.00", true}, {"Press B", "Presses", "1.00", true}, {"Press C", "", "0", true}},
         false,
         "press",
         "Press A"},
        {"only machines that meet what the assembly requires",
         {{"Press A", "Press", "10.00", false}, {"Press B", "Press", "30.00", true}},
         true,
         "Press",
         "Press B"},
        {"no candidate is not an error",
         {{"Press A", "Press", "10.00", false}, {"Lathe B", "Lathe", "30.00", true}},
         true,
         "Press",
         ""},
        {"no model matches a machine without one", {{"Press A", "", "10.00", true}}, false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(only(c.machines, c.requiresCoolant));
        // With no candidate both texts have to be cleared, or a caller would plan the assembly on
        // a machine from an earlier call.
        QString id = QStringLiteral("stale");
        QString name = QStringLiteral("stale");
        QString error;
        // True means that the reads worked, not that a machine was found. A caller learns of
        // "none" from the empty ID.
        EXPECT_TRUE(ChooseMachineForAssembly(*db, QStringLiteral("A-1"), QLatin1String(c.model), id, name, error))
            << error.toStdString();
        EXPECT_EQ(name, QLatin1String(c.chosen));
        EXPECT_EQ(id, name.isEmpty() ? QString() : QStringLiteral("ID ") + name);
    }
}

TEST_P(MachineChoice, AReadThatFailsIsAFailureWithItsText)
{
    // The requirement is needed here: it gives the choice a reason to read the attributes of both
    // the assembly and the machines.
    ASSERT_NO_FATAL_FAILURE(only({{"Press A", "Press", "10.00", true}}, true));
    // Each text picks one of the three reads to break. The last is matched by its column list, so
    // rewording that query means changing it here too.
    for (const char *failing : {"VL_JobAttributes", "VL_MachineAttributes", "SELECT ID, Name, Model, HourlyRate"}) {
        SCOPED_TRACE(failing);
        FailingConnection faulty(*db);
        faulty.failOn(QLatin1String(failing));
        QString id;
        QString name;
        QString error;
        EXPECT_FALSE(ChooseMachineForAssembly(faulty, QStringLiteral("A-1"), QStringLiteral("Press"), id, name, error));
        // Makes sure the broken read was really reached, and that the refusal did not come from
        // something else.
        EXPECT_TRUE(faulty.failed());
        EXPECT_TRUE(error.contains(FailingConnection::injectedError())) << error.toStdString();
        EXPECT_TRUE(id.isEmpty() && name.isEmpty());
    }
}
