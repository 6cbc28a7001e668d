// The readers, writers and sentences of the cost estimate and the build statistics.
#include "server/machines/buildstats.h"
#include "server/machines/estimate.h"
#include "server/machines/machinetexts.h"
#include "server/production/assemblyoutput.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Spaces around a number are dropped and one decimal counts as tenths, so " 12.5 " is 1250 cents.
// A third decimal is refused rather than rounded, and a point needs a digit after it.
TEST(EstimateFigures, ParseCentsTakesBlankAsZeroAndRefusesAThirdDecimal)
{
    const struct
    {
        const char *text;
        bool ok;
        qint64 cents;
    } cases[] = {
        {"", true, 0},       {"   ", true, 0}, {" 12.5 ", true, 1250}, {"0.01", true, 1}, {"40", true, 4000},
        {"1.005", false, 0}, {"-1", false, 0}, {"abc", false, 0},      {"1,5", false, 0}, {"12.", false, 0},
    };
    for (const auto &c : cases) {
        // Starts at a value no case expects, which shows that a refused text also sets the cents
        // to 0 instead of leaving them alone.
        qint64 cents = -7;
        EXPECT_EQ(ParseCents(QString::fromUtf8(c.text), cents), c.ok) << c.text;
        EXPECT_EQ(cents, c.cents) << c.text;
    }
}

// Text that is not a whole number of at least 1 gives 1: "2.5" is not cut down to 2, and
// 99999999999, too large for an int, is not clamped to the largest one.
TEST(EstimateFigures, ParsePositiveCountFallsBackToOne)
{
    const struct
    {
        const char *text;
        int count;
    } cases[] = {
        {"3", 3}, {" 12 ", 12}, {"0", 1}, {"-2", 1}, {"2.5", 1}, {"", 1}, {"x", 1}, {"99999999999", 1}, {"9999", 9999},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParsePositiveCount(QString::fromUtf8(c.text)), c.count) << c.text;
}

// The text is read as a whole number of its smallest decimal, multiplied, and written without
// trailing zeros: "1.25" at 2 decimals is 125, times 3 is 375, hence "3.75". In the two large
// cases the number itself still fits 64 bits as 18 nines, and only the multiplication by 9999 goes
// past them. Blank, unreadable and overflowing input all give an empty text.
TEST(EstimateFigures, ScaleFixedTextRewritesAndNeverWraps)
{
    const struct
    {
        const char *text;
        int decimals;
        qint64 factor;
        const char *scaled;
    } cases[] = {
        {"1.25", 2, 3, "3.75"},
        {"2.50", 2, 1, "2.5"}, // rewritten even for one build
        {" 1.500 ", 3, 2, "3"},
        {"10.00", 2, 1000, "10000"},
        {"", 2, 5, ""},
        {"1.234", 2, 2, ""}, // a third decimal does not read at 2
        {"-1", 2, 2, ""},
        {"9999999999999999.99", 2, 9999, ""}, // past 64 bits: not known rather than wrapped
        {"999999999999999", 3, 9999, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ScaleFixedText(QString::fromUtf8(c.text), c.decimals, c.factor), QString::fromUtf8(c.scaled))
            << c.text << " x " << c.factor;
    }
}

TEST(EstimateFigures, PiecesTextCountsSixtyFourBits)
{
    EXPECT_EQ(PiecesText(1), "1 piece");
    EXPECT_EQ(PiecesText(0), "0 pieces");
    EXPECT_EQ(PiecesText(6), "6 pieces");
    // The cast has to come before the multiplication, since 9999000000 does not fit an int.
    EXPECT_EQ(PiecesText(qint64(1000000) * 9999), "9999000000 pieces");
}

// The quotient max / 2 would itself fit, yet the call refuses it, so a caller has to be ready for
// a refusal with very large totals and not only with a zero divisor.
TEST(EstimateFigures, HalfUpDivisionRefusesToWrap)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    qint64 result = -1;
    EXPECT_FALSE(DivideHalfUp(max, 2, result));
    EXPECT_FALSE(DivideHalfUp(10, 0, result));
    // Both refusals leave the result as it was, unlike ParseCents, which sets it to 0.
    EXPECT_EQ(result, -1);
    // 333.33 goes down to 333, while the exact halves below, 500.5 and 0.5, go up to 501 and 1.
    ASSERT_TRUE(DivideHalfUp(1000, 3, result));
    EXPECT_EQ(result, 333);
    ASSERT_TRUE(DivideHalfUp(1001, 2, result));
    EXPECT_EQ(result, 501);
    ASSERT_TRUE(DivideHalfUp(1, 2, result));
    EXPECT_EQ(result, 1);
}

// The quantity and material are those of one build; an empty material means that the part states
// none.
CDBMadePart Made(const char *id, const char *name, int quantity, const char *material)
{
    CDBMadePart made;
    made.partId = QString::fromUtf8(id);
    made.partName = QString::fromUtf8(name);
    made.quantity = quantity;
    made.material = QString::fromUtf8(material);
    return made;
}

// Each part's weight is its quantity times its material, or the quantity alone as soon as one part
// lacks a material. In the first case A weighs 2 x 0.5 = 1 and B 1 x 2 = 2. Of 23994 cents A gets
// 7998, over 4 pieces 1999.5, rounded up to 20.00; B gets 15996, over 2 pieces 79.98. B has no
// name, so its id stands in.
TEST(EstimateFigures, SharePerMadePartWeighsByMaterialWhenEveryPartStatesOne)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    const struct
    {
        const char *name;
        QList<CDBMadePart> made;
        int n;
        qint64 low, high;
        const char *shares; // partName:pieces:low:high per part
    } cases[] = {
        {"by material",
         {Made("A", "a", 2, "0.5"), Made("B", "", 1, "2")},
         2,
         23994,
         24000,
         "a:4:20.00:20.00;B:2:79.98:80.00"},
        {"by quantity when one lacks material",
         {Made("A", "a", 2, "0.5"), Made("B", "b", 1, "")},
         2,
         720,
         720,
         "a:4:1.20:1.20;b:2:1.20:1.20"},
        {"half up", {Made("A", "a", 1, "")}, 3, 1000, 1001, "a:3:3.33:3.34"},
        {"a total not known", {Made("A", "a", 1, "")}, 1, 1000, -1, "a:1::"},
        {"products past 64 bits", {Made("A", "a", 2, "0.5"), Made("B", "b", 1, "2")}, 1, max / 100, 10, "a:2::;b:1::"},
        {"pieces clamped", {Made("A", "a", 300000, "")}, 9999, 0, 0, "a:2000000000:0.00:0.00"},
        {"nothing made", {}, 2, 100, 100, ""},
    };
    // The later cases hold the limits. One unknown total, given as -1, blanks both prices, and so
    // does a low total too large to weigh, even beside a high of 10. The pieces are still reported
    // then. 300000 x 9999 pieces would be 2999700000 and are held at 2000000000.
    for (const auto &c : cases) {
        QStringList shares;
        for (const CPartShare &share : SharePerMadePart(c.made, c.n, c.low, c.high))
            shares.append(
                QStringList{share.partName, QString::number(share.pieces), share.perPieceLow, share.perPieceHigh}.join(
                    ':'));
        EXPECT_EQ(shares.join(';'), QString::fromUtf8(c.shares)) << c.name;
    }
}

// Sets only the low price; the high price and the pieces keep their defaults, which is why the
// JSON test below finds 0 pieces.
CPartShare Share(const char *name, const char *low)
{
    CPartShare share;
    share.partId = QStringLiteral("id-") + QString::fromUtf8(name);
    share.partName = QString::fromUtf8(name);
    share.perPieceLow = QString::fromUtf8(low);
    return share;
}

// Only the low price is written, and an empty one reads "not known". The name "%2" matters because
// chained QString::arg calls would take a marker inside an inserted name for one of their own.
TEST(EstimateTexts, JoinWithAndListsThePartsWithTheLastJoinedByAnd)
{
    EXPECT_EQ(JoinWithAnd({}), "");
    EXPECT_EQ(JoinWithAnd({Share("a", "1.20")}), "a 1.20");
    EXPECT_EQ(JoinWithAnd({Share("a", "1.20"), Share("b", "0.40")}), "a 1.20 and b 0.40");
    EXPECT_EQ(JoinWithAnd({Share("a", "1.20"), Share("b", ""), Share("c", "0.05")}), "a 1.20, b not known and c 0.05");
    // A name holding a place marker stays as it is.
    EXPECT_EQ(JoinWithAnd({Share("%2", "1.00"), Share("x", "2.00")}), "%2 1.00 and x 2.00");
}

// The price per piece is fixed at 1.50 and does not follow from the total, so the summaries below
// can show 4 pieces for 10.00 at 1.50 each. The flag for complete costs keeps its default, which
// the JSON test shows to be true.
CMachineOption Option(const char *model, int fitting, const char *totalLow, const char *hours = "3")
{
    CMachineOption option;
    option.machineModel = QString::fromUtf8(model);
    option.machines = fitting;
    option.fitting = fitting;
    option.totalLow = QString::fromUtf8(totalLow);
    option.hours = QString::fromUtf8(hours);
    option.perPieceLow = QStringLiteral("1.50");
    return option;
}

// Press is the cheapest readable total but comes last because no machine fits. Among those that
// fit, the number of machines does not count: Mill has two and still follows Saw at 0. Drill and
// Lathe tie at 9.00 and go by model without regard to case; a case-sensitive order would put Lathe
// first.
TEST(EstimateTexts, OptionsSortFittingFirstThenByCostThenModelKeepingTies)
{
    QList<CMachineOption> options{
        Option("Press", 0, "1.00"), Option("Lathe", 1, "9.00"), Option("drill", 1, "9.00"),
        Option("Mill", 2, "5.00"),  Option("Saw", 1, "bad"),    Option("saw", 1, ""),
    };
    // Marks one of the two equal entries, so the check after sorting shows that the whole option
    // moved and not just its model.
    options[4].note = QStringLiteral("first");
    SortMachineOptions(options);
    QStringList order;
    for (const CMachineOption &option : options)
        order.append(option.machineModel);
    // "bad" and empty totals count 0; Saw and saw compare equal and keep their order.
    EXPECT_EQ(order.join(','), "Saw,saw,Mill,drill,Lathe,Press");
    EXPECT_EQ(options[0].note, "first");
    EXPECT_EQ(CMachineOption::TotalLowCents(Option("x", 1, " 12.34 ")), 1234);
    // A third decimal makes the total unreadable, so it counts 0 and not 1.23; in the sort such an
    // option ranks as the cheapest.
    EXPECT_EQ(CMachineOption::TotalLowCents(Option("x", 1, "1.234")), 0);
}

// One row per wording of the summary. The wording depends on the builds, the pieces per build and
// the number of models; the other two fields switch the price list per part and the closing remark
// about unknown costs.
struct SummaryCase
{
    const char *name;
    int builds;         // n
    int piecesPerBuild; // p
    int models;         // w
    int perPartEntries;
    bool complete;
    const char *text;
};

// When a build makes one piece, builds are called pieces: 4 x 1 reads "4 pieces", while 2 x 3
// reads "2 builds (6 pieces)". The price per piece is left out only when the total is a single
// piece. With one model the sentence says what it costs, with more it names the cheapest.
TEST(EstimateTexts, SummaryFollowsBuildsPiecesAndModels)
{
    const SummaryCase cases[] = {
        {"one piece, one model", 1, 1, 1, 1, true, "1 machine model: one build on M1 costs about 10.00 and takes 3 h."},
        {"one piece, two models", 1, 1, 2, 1, true,
         "2 machine models: M1 is the cheapest at about 10.00 and takes 3 h."},
        {"pieces, one model", 4, 1, 1, 1, true,
         "1 machine model: 4 pieces on M1 cost about 10.00 (1.50 a piece) and take 3 h."},
        {"pieces, two models", 4, 1, 2, 1, false,
         "2 machine models: for 4 pieces M1 is the cheapest at about 10.00 (1.50 a piece) and takes 3 h"
         " (as far as the costs are known)."},
        {"one build of 3, one model", 1, 3, 1, 1, true,
         "1 machine model: one build (3 pieces) on M1 costs about 10.00 (1.50 a piece) and takes 3 h."},
        {"2 builds of 3, one model, two parts", 2, 3, 1, 2, false,
         "1 machine model: 2 builds (6 pieces) on M1 cost about 10.00 (a 1.20 and b 0.40 a piece) and take 3 h"
         " (as far as the costs are known)."},
        {"2 builds of 3, three models, two parts", 2, 3, 3, 2, true,
         "3 machine models: for 2 builds (6 pieces) M1 is the cheapest at about 10.00 (a 1.20 and b 0.40 a piece) "
         "and takes 3 h."},
        {"one build of a million", 1, 1000000, 2, 1, true,
         "2 machine models: for one build (1000000 pieces) M1 is the cheapest at about 10.00 (1.50 a piece) and takes "
         "3 h."},
    };
    for (const SummaryCase &c : cases) {
        CMachineOptions estimate;
        estimate.quantity = c.builds;
        estimate.piecesPerBuild = c.piecesPerBuild;
        // The bytes behind constData() live until the end of the whole statement, long enough for
        // Option() to copy them into a QString. The options all cost 10.00, and the text is
        // expected to name M1, the first in the list.
        for (int i = 1; i <= c.models; ++i)
            estimate.options.append(Option(QStringLiteral("M%1").arg(i).toUtf8().constData(), 1, "10.00"));
        estimate.options[0].complete = c.complete;
        // Two entries make the summary list a price per part. With a single one it uses the
        // option's own 1.50, and the 3.33 put in here must not appear.
        if (c.perPartEntries == 2)
            estimate.options[0].perPart = {Share("a", "1.20"), Share("b", "0.40")};
        else
            estimate.options[0].perPart = {Share("a", "3.33")};
        EXPECT_EQ(estimate.SummaryText(), QString::fromUtf8(c.text)) << c.name;
    }
}

// An empty list and a list where nothing fits are different answers: the first says the template
// has no models, the second still counts them.
TEST(EstimateTexts, SummaryWithoutModelsOrFittingMachines)
{
    CMachineOptions estimate;
    EXPECT_EQ(estimate.SummaryText(), "No machine model is put down for this template yet.");
    estimate.options = {Option("M1", 0, "1.00")};
    EXPECT_EQ(estimate.SummaryText(), "1 machine model, none of which can make it as things are.");
    estimate.options.append(Option("M2", 0, "1.00"));
    // No cost is stated when nothing fits, so incomplete costs must not add the remark "as far as
    // the costs are known".
    estimate.options[0].complete = false;
    EXPECT_EQ(estimate.SummaryText(), "2 machine models, none of which can make it as things are.");
}

// The pieces are quantity times pieces per build, 9999 x 1000000 = 9999000000, which is past an
// int and has to be multiplied in 64 bits.
TEST(EstimateTexts, JsonOfTheEstimateCountsPiecesInSixtyFourBits)
{
    CMachineOptions estimate;
    estimate.quantity = 9999;
    estimate.piecesPerBuild = 1000000;
    estimate.templateName = QStringLiteral("Frame");
    estimate.partsCost = QStringLiteral("0.00");
    estimate.requirements = {QStringLiteral("Bed = 2m"), QStringLiteral("Coolant")};
    CMachineOption option = Option("Lathe", 1, "10.00");
    option.waste = {COptionWaste{"Chips", "kg", "3", "Steel", "1.20"}};
    option.perPart = {Share("a", "0.01")};
    estimate.options = {option};
    const QJsonObject json = estimate.ToJson();
    // Has to be read with toInteger(): toInt() returns its default, 0, for a number that does not
    // fit an int.
    EXPECT_EQ(json["pieces"].toInteger(), qint64(9999000000));
    EXPECT_EQ(json["quantity"].toInt(), 9999);
    EXPECT_EQ(json["partsComplete"], true);
    EXPECT_EQ(json["requires"].toArray().size(), 2);
    EXPECT_EQ(json["requires"][1], "Coolant");
    EXPECT_EQ(json["summary"], estimate.SummaryText());
    const QJsonObject first = json["options"][0].toObject();
    EXPECT_EQ(first["machineModel"], "Lathe");
    EXPECT_EQ(first["fitting"], 1);
    EXPECT_EQ(first["complete"], true);
    EXPECT_EQ(first["waste"][0]["material"], "Steel");
    EXPECT_EQ(first["waste"][0]["cost"], "1.20");
    EXPECT_EQ(first["perPart"][0]["perPieceLow"], "0.01");
    EXPECT_EQ(first["perPart"][0]["pieces"], 0);
    // Pins the number of keys, so a field added to or dropped from the option's JSON fails here
    // until the count is changed with it.
    EXPECT_EQ(first.size(), 23);
}

// The template's current run and teardown hours stay blank on purpose for the tests: the text
// shows them as "-", and the JSON keeps the key with an empty string.
CTimeSuggestion Suggestion(int piecesPerBuild, qint64 pieces)
{
    CTimeSuggestion suggestion;
    suggestion.machineModel = QStringLiteral("Lathe");
    suggestion.builds = 3;
    suggestion.pieces = pieces;
    suggestion.piecesPerBuild = piecesPerBuild;
    suggestion.setupHours = QStringLiteral("1");
    suggestion.runHours = QStringLiteral("2.25");
    suggestion.teardownHours = QStringLiteral("0.5");
    suggestion.nowSetupHours = QStringLiteral("0.75");
    return suggestion;
}

// The pieces per build choose the words. At 1 the run time is per piece and the text reads "3
// builds (4 pieces)". Above 1 the run time is per build, the 3 become assemblies, and the number
// held in pieces is worded as builds. The JSON passes that number on unchanged under "pieces" in
// both cases, so runPer is what tells a reader its unit.
TEST(BuildTexts, SuggestionCallsABuildAPieceWhenItMakesOne)
{
    const struct
    {
        int piecesPerBuild;
        qint64 pieces;
        const char *runPer;
        const char *text;
    } cases[] = {
        {1, 4, "piece",
         "Lathe: 3 builds (4 pieces) took 1 h to set up, 2.25 h a piece and 0.5 h to tear down on average; the "
         "template "
         "says 0.75 / - / -."},
        {1, 1, "piece",
         "Lathe: 3 builds (1 piece) took 1 h to set up, 2.25 h a piece and 0.5 h to tear down on average; the template "
         "says 0.75 / - / -."},
        {2, 4, "build",
         "Lathe: 3 assemblies (4 builds) took 1 h to set up, 2.25 h a build and 0.5 h to tear down on average; the "
         "template says 0.75 / - / -."},
        {3, 1, "build",
         "Lathe: 3 assemblies (1 build) took 1 h to set up, 2.25 h a build and 0.5 h to tear down on average; the "
         "template says 0.75 / - / -."},
    };
    for (const auto &c : cases) {
        const CTimeSuggestion suggestion = Suggestion(c.piecesPerBuild, c.pieces);
        EXPECT_EQ(suggestion.Text(), QString::fromUtf8(c.text));
        const QJsonObject json = suggestion.ToJson();
        EXPECT_EQ(json["runPer"], c.runPer);
        EXPECT_EQ(json["text"], suggestion.Text());
        EXPECT_EQ(json["nowRunHours"], "");
        EXPECT_EQ(json["pieces"].toInteger(), c.pieces);
        EXPECT_EQ(json.size(), 12);
    }
}

// The number of builds comes from the length of the list, not from buildCount, which stays unset
// here. The steps change one object in turn, so each expectation builds on the values set before
// it.
TEST(BuildTexts, SummaryOfTheBuilds)
{
    CTemplateBuilds builds;
    EXPECT_EQ(builds.SummaryText(), "Nothing has been built from this template yet.");
    builds.builds.append(CTemplateBuild());
    EXPECT_EQ(builds.SummaryText(), "1 build; what they cost is not known.");
    builds.pieces = 1;
    builds.perPiece = QStringLiteral("12.50");
    EXPECT_EQ(builds.SummaryText(), "1 build made 1 piece at 12.50 a piece on average.");
    builds.plannedPerPiece = QStringLiteral("11.00");
    EXPECT_EQ(builds.SummaryText(), "1 build made 1 piece at 12.50 a piece on average; the plan said 11.00.");
    builds.builds.append(CTemplateBuild());
    builds.pieces = 5;
    EXPECT_EQ(builds.SummaryText(), "2 builds made 5 pieces at 12.50 a piece on average; the plan said 11.00.");
    // An empty price per piece decides the wording alone: the 5 pieces and the planned 11.00 are
    // still set but no longer mentioned.
    builds.perPiece.clear();
    EXPECT_EQ(builds.SummaryText(), "2 builds; what they cost is not known.");
}

// Fields left unset still appear as keys with empty text, as plannedHours shows, and the sizes 14
// and 7 pin the full set of keys.
TEST(BuildTexts, JsonOfABuildAndOfAComparison)
{
    CTemplateBuild build;
    build.id = QStringLiteral("A-1");
    build.quantity = 3;
    build.pieces = qint64(3) * 1000000;
    build.perPart = {Share("a", "1.20")};
    build.plannedCost = QStringLiteral("12.00");
    const QJsonObject json = build.ToJson();
    EXPECT_EQ(json.size(), 14);
    EXPECT_EQ(json["id"], "A-1");
    EXPECT_EQ(json["quantity"], 3);
    EXPECT_EQ(json["pieces"].toInteger(), 3000000);
    EXPECT_EQ(json["perPart"][0]["perPieceLow"], "1.20");
    EXPECT_EQ(json["plannedCost"], "12.00");
    EXPECT_EQ(json["plannedHours"], "");

    CWasteComparison comparison;
    comparison.wasteType = QStringLiteral("Offcuts");
    comparison.expected = QStringLiteral("3");
    comparison.actual = QStringLiteral("0");
    // The JSON passes this text on as it is, while the sentence is worked out from the expected
    // and actual amounts.
    comparison.difference = QStringLiteral("-3");
    const QJsonObject waste = comparison.ToJson();
    EXPECT_EQ(waste.size(), 7);
    EXPECT_EQ(waste["difference"], "-3");
    EXPECT_EQ(waste["text"], "Offcuts: 3 expected, none put down");
}

// Leaves the difference blank, so the "0.5 kg more" in the tests below can only come from
// comparing the two amounts.
CWasteComparison Waste(const char *type, const char *unit, const char *expected, const char *actual)
{
    CWasteComparison comparison;
    comparison.wasteTypeId = QStringLiteral("W-") + QString::fromUtf8(type);
    comparison.wasteType = QString::fromUtf8(type);
    comparison.unit = QString::fromUtf8(unit);
    comparison.expected = QString::fromUtf8(expected);
    comparison.actual = QString::fromUtf8(actual);
    return comparison;
}

TEST(BuildTexts, WasteComparisonSaysMoreLessOrAsExpected)
{
    const struct
    {
        CWasteComparison comparison;
        const char *text;
    } cases[] = {
        {Waste("Offcuts", "kg", "2", "2.5"), "Offcuts: 2 kg expected, 2.5 kg put down (0.5 kg more)"},
        {Waste("Offcuts", "kg", "3", "2.25"), "Offcuts: 3 kg expected, 2.25 kg put down (0.75 kg less)"},
        {Waste("Offcuts", "kg", "2", "2.000"), "Offcuts: 2 kg expected, 2.000 kg put down - as expected"},
        {Waste("Offcuts", "kg", "0", "1.5"), "Offcuts: none expected, 1.5 kg put down"},
        {Waste("Offcuts", "kg", "4", "0"), "Offcuts: 4 kg expected, none put down"},
        {Waste("Offcuts", "kg", "", "x"), "Offcuts: none expected, none put down"},
        {Waste("Sheets", "", "2", "3"), "Sheets: 2 expected, 3 put down (1 more)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WasteComparisonText(c.comparison), QString::fromUtf8(c.text));
        EXPECT_EQ(c.comparison.ToJson()["text"], QString::fromUtf8(c.text));
    }
    EXPECT_EQ(QuantityWithUnit(Waste("a", "", "", ""), "1.5"), "1.5");
    EXPECT_EQ(QuantityWithUnit(Waste("a", "m", "", ""), "1.5"), "1.5 m");
}

// The count here is buildCount and the list of builds stays empty, the reverse of SummaryText().
// Both a count above 0 and at least one waste entry are needed for a text.
TEST(BuildTexts, WasteOfTheBuildsJoinsEachType)
{
    CTemplateBuilds builds;
    builds.buildCount = 1;
    EXPECT_EQ(WasteOfBuildsText(builds), "");
    builds.waste = {Waste("Offcuts", "kg", "2", "2.5"), Waste("Sheets", "", "0", "1")};
    EXPECT_EQ(WasteOfBuildsText(builds),
              "Waste of the one build - Offcuts: 2 kg expected, 2.5 kg put down (0.5 kg more); Sheets: none expected, "
              "1 put down.");
    builds.buildCount = 6;
    EXPECT_EQ(WasteOfBuildsText(builds),
              "Waste of the 6 builds - Offcuts: 2 kg expected, 2.5 kg put down (0.5 kg more); Sheets: none expected, "
              "1 put down.");
    // The waste entries are still there, so this shows that a count of 0 is enough to give an
    // empty text.
    builds.buildCount = 0;
    EXPECT_EQ(WasteOfBuildsText(builds), "");
}

} // namespace
