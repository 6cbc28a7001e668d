// The cost estimate of a template over rows the tests write straight into the tables.
#include "estimatefixture.h"

#include "server/machines/estimate.h"

#include <QJsonObject>

namespace {

using MachineOptionsData = machinetest::MachineEstimateData;

// What one machine model must show for two builds of T-1. Amounts are compared as text, so "0.50"
// and "0.5" are different results, and an empty string stands for a figure that is not given.
struct OptionCase
{
    const char *model;
    int machines;
    int fitting;
    // Setup and teardown count once however many builds there are, while run time counts for each
    // build: the drill takes 2 x 2.5 + 0.25 = 5.25 h.
    const char *setup, *run, *teardown, *hours;
    // The range of hourly rates and what the hours cost at each end: 3 h on a lathe cost 3 x 39.99
    // = 119.97 up to 3 x 40.00 = 120.00.
    const char *rateLow, *rateHigh, *costLow, *costHigh;
    // A total is machine time, parts and waste together: 119.97 + 6.00 + 4.50 = 130.47 for the
    // lathe. Half of that is 65.235, which is rounded up to 65.24 a piece.
    const char *wasteCost, *totalLow, *totalHigh, *perPieceLow, *perPieceHigh;
    // Both are empty when no machine fits, as for Mill and Press.
    const char *machineId, *machineName;
    // This stays true for Mill and Press, although no machine there can do the work and the total
    // has no machine time in it. It is false for Saw and Lathe, whose notes name missing figures.
    bool complete;
    const char *note;
};

// The order of the options is part of what is tested, and checks further down pick models by their
// position in it.
TEST_P(MachineOptionsData, OptionsPerModelInTheirOrder)
{
    const CMachineOptions options = estimate("T-1", 2);
    EXPECT_EQ(options.templateName, "Frame build");
    EXPECT_EQ(options.partName, "Frame");
    EXPECT_EQ(options.quantity, 2);
    EXPECT_EQ(options.piecesPerBuild, 1);
    EXPECT_EQ(options.partsCost, "6.00"); // 2 bars at 1.50, twice
    EXPECT_TRUE(options.partsComplete);
    EXPECT_EQ(options.requirements, QStringList({"Bed", "Coolant = Yes"}));

    // Fitting models first by total, then the others; the two at 10.50 by model.
    const OptionCase cases[] = {
        {"Saw",
         1,
         1,
         "",
         "",
         "",
         "0",
         "",
         "",
         "",
         "",
         "4.50",
         "10.50",
         "10.50",
         "5.25",
         "5.25",
         "M-EPS",
         "Epsilon",
         false,
         "No time is said for this model. No hourly rate is said for this model's machines: their time is not in "
         "the total."},
        // Equal costs: the first in name order (Eta before Zeta).
        {"drill", 2,      2,       "",      "5",     "0.25",  "5.25",  "10.00", "10.00", "52.50",
         "52.50", "4.50", "63.00", "63.00", "31.50", "31.50", "M-ETA", "Eta",   true,    ""},
        {"Lathe",  3,
         3,        "0.50",
         "2.5",    "",
         "3",      "39.99",
         "40.00",  "119.97",
         "120.00", "4.50",
         "130.47", "130.50",
         "65.24",  "65.25",
         "M-BETA", "beta",
         false,    "Not every machine of this model has an hourly rate. What Oil costs is not known."},
        {"Mill",  1,       0,      "1",
         "",      "",      "1",    "",
         "",      "",      "",     "4.50",
         "10.50", "10.50", "5.25", "5.25",
         "",      "",      true,   "No machine of the model Mill has Coolant = Yes, which this template requires."},
        {"Press", 0,      0,       "1",     "2",    "1",    "4", "", "",   "",
         "",      "4.50", "10.50", "10.50", "5.25", "5.25", "",  "", true, "There is no machine of this model."},
    };
    // This must stop the test on a mismatch, because the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(options.options.size(), int(std::size(cases)));
    for (int i = 0; i < options.options.size(); ++i) {
        const CMachineOption &o = options.options.at(i);
        const OptionCase &c = cases[i];
        SCOPED_TRACE(c.model);
        EXPECT_EQ(o.machineModel, c.model);
        EXPECT_EQ(o.machines, c.machines);
        EXPECT_EQ(o.fitting, c.fitting);
        EXPECT_EQ(o.setupHours, c.setup);
        EXPECT_EQ(o.runHours, c.run);
        EXPECT_EQ(o.teardownHours, c.teardown);
        EXPECT_EQ(o.hours, c.hours);
        EXPECT_EQ(o.rateLow, c.rateLow);
        EXPECT_EQ(o.rateHigh, c.rateHigh);
        EXPECT_EQ(o.machineCostLow, c.costLow);
        EXPECT_EQ(o.machineCostHigh, c.costHigh);
        EXPECT_EQ(o.wasteCost, c.wasteCost);
        EXPECT_EQ(o.partsCost, "6.00");
        EXPECT_EQ(o.totalLow, c.totalLow);
        EXPECT_EQ(o.totalHigh, c.totalHigh);
        EXPECT_EQ(o.perPieceLow, c.perPieceLow);
        EXPECT_EQ(o.perPieceHigh, c.perPieceHigh);
        EXPECT_EQ(o.machineId, c.machineId);
        EXPECT_EQ(o.machineName, c.machineName);
        EXPECT_EQ(o.complete, c.complete);
        EXPECT_EQ(o.note, c.note);
        // The template makes only one kind of part, so that part's price must equal the option's
        // price per piece.
        ASSERT_EQ(o.perPart.size(), 1);
        EXPECT_EQ(o.perPart[0].partName, "Frame");
        EXPECT_EQ(o.perPart[0].pieces, 2);
        EXPECT_EQ(o.perPart[0].perPieceLow, c.perPieceLow);
    }

    // Waste: the oil only on lathes (the same material name noted once); a missing type by its ID.
    const auto wasteOf = [](const CMachineOption &option) {
        // Puts all waste items into one string, fields parted by | and items by ;, so one
        // comparison covers values, number and order.
        QStringList items;
        for (const COptionWaste &w : option.waste)
            items.append(QStringList{w.wasteType, w.unit, w.quantity, w.material, w.cost}.join('|'));
        return items.join(';');
    };
    // Quantities are for two builds: 2 x 1.500 kg of chips at 1.50 cost 4.50. An empty last field
    // is a cost that is not known, as for the oil.
    EXPECT_EQ(wasteOf(options.options[2]), "Chips|kg|3|Steel bar|4.50;Coolant oil|l|1|Oil|;Coolant oil|l|0.5|Oil|;"
                                           "WT-GONE||4||");
    // The item without a material has no cost either, yet Saw's note says nothing about it.
    EXPECT_EQ(wasteOf(options.options[0]), "Chips|kg|3|Steel bar|4.50;WT-GONE||4||");
    // Saw comes to 10.50 from parts and waste alone, 6.00 + 4.50. It has neither times nor a rate,
    // hence the 0 h and the words in brackets.
    EXPECT_EQ(options.SummaryText(), "5 machine models: for 2 pieces Saw is the cheapest at about 10.50 (5.25 a piece) "
                                     "and takes 0 h (as far as the costs are known).");
}

// For a single build the setup time and the waste quantity keep their stored text, trailing zeros
// included, while the run time is written anew in its shortest form.
TEST_P(MachineOptionsData, OneBuildShowsWasteAsStoredAndRunHoursRewritten)
{
    const CMachineOptions options = estimate("T-1", 1);
    const CMachineOption &lathe = options.options[2];
    ASSERT_EQ(lathe.machineModel, "Lathe");
    EXPECT_EQ(lathe.setupHours, "0.50");
    EXPECT_EQ(lathe.runHours, "1.25");
    // 0.50 to set up and 1.25 to run.
    EXPECT_EQ(lathe.hours, "1.75");
    EXPECT_EQ(lathe.waste[0].quantity, "1.500");
    EXPECT_EQ(lathe.waste[0].cost, "2.25");
    const CMachineOption &drill = options.options[1];
    ASSERT_EQ(drill.machineModel, "drill");
    EXPECT_EQ(drill.runHours, "2.5"); // stored as 2.50
}

TEST_P(MachineOptionsData, BuildsOutsideTheBoundsAreRefusedBeforeAnyRead)
{
    for (const int n : {0, -1, 10000}) {
        CMachineOptions options;
        // A value left from an earlier call must be gone even when the call is refused.
        options.templateName = QStringLiteral("stale");
        QString error;
        // Even a template that is not there: nothing is read.
        EXPECT_EQ(MachineOptionsOfTemplate(*db, "NO-SUCH", n, options, error), 2) << n;
        EXPECT_EQ(error, "How many pieces must be a whole number from 1 to 9999.");
        EXPECT_EQ(options.templateName, "");
    }
    CMachineOptions options;
    QString error;
    // The result is 2 for a number of builds out of bounds, 1 for a template that is not there and
    // 0 for success. The same missing template gave 2 above, so the bounds are checked first.
    EXPECT_EQ(MachineOptionsOfTemplate(*db, "NO-SUCH", 1, options, error), 1);
    EXPECT_EQ(MachineOptionsOfTemplate(*db, "T-1", 9999, options, error), 0) << error.toStdString();
    // 9999 builds with parts for 3.00 each.
    EXPECT_EQ(options.partsCost, "29997.00");
    EXPECT_EQ(options.ToJson()["pieces"].toInteger(), 9999);
}

// Without models there is nothing to choose from, but the parts are still priced: 3 builds x 1 bar
// x 1.50 = 4.50.
TEST_P(MachineOptionsData, TemplateWithoutMachineModels)
{
    templateOf("T-2", "Bare", "FRAME");
    put(AssemblyTemplatePartsTableTemplate(),
        {{"ID", "TP-2"}, {"TemplateID", "T-2"}, {"PartID", "STEEL"}, {"Quantity", "1"}});
    const CMachineOptions options = estimate("T-2", 3);
    EXPECT_TRUE(options.options.isEmpty());
    EXPECT_EQ(options.partsCost, "4.50");
    EXPECT_EQ(options.SummaryText(), "No machine model is put down for this template yet.");
}

TEST_P(MachineOptionsData, SeveralPiecesPerBuildShareTheCostByMaterial)
{
    part("A", "a");
    part("B", "b");
    templateOf("T-3", "Pair", "A");
    // The last two values are the pieces a build makes and the material in one piece, which serves
    // as the weight when the cost is shared.
    output("T-3", "A", "2", "0.5");
    output("T-3", "B", "1", "2");
    templateMachine("T-3", "Lathe", "6", "", "");
    const CMachineOptions options = estimate("T-3", 2);
    EXPECT_EQ(options.piecesPerBuild, 3);
    ASSERT_EQ(options.options.size(), 1);
    const CMachineOption &lathe = options.options[0];
    EXPECT_EQ(lathe.totalLow, "239.94"); // 6 h at 39.99
    // The plain average over all six pieces, 239.94 / 6, whatever their material.
    EXPECT_EQ(lathe.perPieceLow, "39.99");
    ASSERT_EQ(lathe.perPart.size(), 2);
    // Weights 2 x 0.5 and 1 x 2: a third of the cost goes to the four a's.
    EXPECT_EQ(lathe.perPart[0].pieces, 4);
    // A third of 239.94 is 79.98, and over four pieces that is 19.995, rounded up to 20.00.
    EXPECT_EQ(lathe.perPart[0].perPieceLow, "20.00");
    EXPECT_EQ(lathe.perPart[1].pieces, 2);
    // The other two thirds, 159.96, over two pieces. At the higher rate it is 160.00 over two, so
    // 80.00.
    EXPECT_EQ(lathe.perPart[1].perPieceLow, "79.98");
    EXPECT_EQ(lathe.perPart[1].perPieceHigh, "80.00");
    // With two kinds of part the summary names a price for each instead of the average.
    EXPECT_EQ(options.SummaryText(), "1 machine model: 2 builds (6 pieces) on Lathe cost about 239.94 (a 20.00 and b "
                                     "79.98 a piece) and take 6 h.");
}

TEST_P(MachineOptionsData, PartsWhoseCostForTheBuildsPassesSixtyFourBitsAreNotKnown)
{
    // About 10^15 cents of parts a build: known for one build, past 64 bits for 9999.
    part("GOLD", "Gold");
    put(PartInventoryTableTemplate(), {{"InventoryID", "L-GOLD"},
                                       {"PartID", "GOLD"},
                                       {"Quantity", "1"},
                                       {"UnitCost", "9999999.99"},
                                       {"DateAdded", "2026-01-01T00:00:00Z"}});
    templateOf("T-7", "Gilded", "FRAME");
    put(AssemblyTemplatePartsTableTemplate(),
        {{"ID", "TP-7"}, {"TemplateID", "T-7"}, {"PartID", "GOLD"}, {"Quantity", "999999"}});
    templateMachine("T-7", "Press", "1", "", "");

    CMachineOptions options = estimate("T-7", 1);
    // 999999 x 9999999.99, exact to the cent. No machine of the model exists, so the total below
    // is the parts alone.
    EXPECT_EQ(options.partsCost, "9999989990000.01");
    EXPECT_TRUE(options.partsComplete);
    EXPECT_EQ(options.options[0].totalLow, "9999989990000.01");

    // 999998999000001 cents x 9999 is about 9.999 x 10^18, above the signed 64-bit limit of about
    // 9.22 x 10^18. The parts cost becomes empty, and so does each total and price that would
    // include it.
    options = estimate("T-7", 9999);
    EXPECT_EQ(options.partsCost, "");
    EXPECT_FALSE(options.partsComplete);
    const CMachineOption &press = options.options[0];
    EXPECT_EQ(press.partsCost, "");
    EXPECT_EQ(press.totalLow, "");
    EXPECT_EQ(press.totalHigh, "");
    EXPECT_EQ(press.perPieceLow, "");
    // A missing machine alone leaves an option complete, as Press shows in the first test; here it
    // is the unknown parts cost that makes it false.
    EXPECT_FALSE(press.complete);
    EXPECT_EQ(press.note, "The cost of some of the parts is not known. There is no machine of this model.");
}

TEST_P(MachineOptionsData, CostsPastSixtyFourBitsAreNotKnownRatherThanWrapped)
{
    // Ten integer digits of rate on nearly 100 million hours: past 64 bits, so the machine
    // counts as one without a usable rate.
    machine("M-HUGE", "Huge", "Lathe", "9999999999.99", true);
    templateOf("T-4", "Long run", "FRAME");
    templateMachine("T-4", "Lathe", "", "9999.99", "");
    // Two waste items each near 5 x 10^18 cents for 9999 builds: their sum does not fit.
    part("GOLD", "Gold");
    put(PartInventoryTableTemplate(), {{"InventoryID", "L-GOLD"},
                                       {"PartID", "GOLD"},
                                       {"Quantity", "1"},
                                       {"UnitCost", "9999999.99"},
                                       {"DateAdded", "2026-01-01T00:00:00Z"}});
    // Both items name GOLD as their material, so the second is priced too, although its waste type
    // does not exist.
    templateWaste("T-4", "WT-CHIP", "GOLD", "500000");
    templateWaste("T-4", "WT-GONE", "GOLD", "500000");

    const CMachineOptions options = estimate("T-4", 9999);
    ASSERT_EQ(options.options.size(), 1);
    const CMachineOption &lathe = options.options[0];
    // 9999 x 9999.99 h.
    EXPECT_EQ(lathe.runHours, "99989900.01");
    // The range leaves out M-HUGE, whose cost would not fit, and keeps the rates of the other
    // lathes.
    EXPECT_EQ(lathe.rateLow, "39.99");
    EXPECT_EQ(lathe.rateHigh, "40.00");
    EXPECT_EQ(lathe.machineCostHigh, "3999596000.40");
    EXPECT_EQ(lathe.note, "Not every machine of this model has an hourly rate.");
    // 500000 x 9999 x 9999999.99. One item still fits into 64 bits, but two come to about 9.999 x
    // 10^18 cents and do not.
    EXPECT_EQ(lathe.waste[0].cost, "49994999950005000.00");
    EXPECT_FALSE(lathe.complete);
    EXPECT_EQ(lathe.wasteCost, "");
    // The machine cost is known here, but a total without the waste would be too low, so it is
    // left empty.
    EXPECT_EQ(lathe.totalLow, "");
    EXPECT_EQ(lathe.totalHigh, "");
    EXPECT_EQ(lathe.perPieceLow, "");
    EXPECT_EQ(lathe.perPart[0].perPieceLow, "");
}

// Runs each of these tests once for every backend in the list, so the expected texts must be the
// same on all of them.
INSTANTIATE_TEST_SUITE_P(Backends, MachineOptionsData, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
