// The production records and their data access on a throwaway database of each backend: the
// loop check of template structure, what a build makes and how its cost is weighed, the main
// output line that goes with a template, the output repair of the schema build, the engine's
// transaction names and statement steps, and the costing setting.

#include "server/catalogue/part.h"
#include "server/db/results.h"
#include "server/db/settingsstore.h"
#include "server/db/transaction.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"
#include "server/production/costing.h"
#include "server/production/engine.h"
#include "server/production/templatepart.h"
#include "support/backendtest.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <optional>

namespace {

using testsupport::FailingConnection;

// Shared by addLine, addOutput and outputsOf, so that lines are written and listed under one and
// the same owner.
const QString Owner = QStringLiteral("assemblyTemplates");
// One fixed time for the rows and settings written here, so that no result depends on the clock.
const QString Added = QStringLiteral("2024-05-01T08:00:00Z");

// The material stays text because reading it is part of what the weighing tests check. Name and
// material default to empty, so a row states just what its case is about; the main flag keeps its
// default.
CDBMadePart MadeOf(const char *partId, int quantity, const char *material = "", const char *name = "")
{
    CDBMadePart made;
    made.partId = QLatin1String(partId);
    made.partName = QLatin1String(name);
    made.quantity = quantity;
    made.material = QLatin1String(material);
    return made;
}

TEST(MadeParts, CostWeightsGoByMaterialOnlyWhenEveryPartStatesOne)
{
    struct Row
    {
        QList<CDBMadePart> made;
        QList<qint64> weights;
        bool allMaterial;
    };
    // With a readable material on every part, a weight is pieces times material in thousandths: 3
    // x 500 = 1500 and 1 x 2000 = 2000. One part without it turns the whole list back to plain
    // pieces, here 3 and 1, since the two scales cannot be mixed in one split. For 7 pieces of
    // 0.001 both ways give 7, so there the flag alone tells them apart.
    const Row rows[] = {
        {{MadeOf("A", 3, "0.5"), MadeOf("B", 1, "2")}, {1500, 2000}, true},
        {{MadeOf("A", 3, "0.5"), MadeOf("B", 1, "")}, {3, 1}, false},
        {{MadeOf("A", 2, " 1.25 "), MadeOf("B", 4, "0")}, {2, 4}, false}, // 0 states nothing
        {{MadeOf("A", 2, "0.0001"), MadeOf("B", 4, "1")}, {2, 4}, false}, // four decimals do not read
        {{MadeOf("A", 2, "abc")}, {2}, false},
        {{MadeOf("A", 7, "0.001")}, {7}, true},
        {{}, {}, false},
    };
    for (const Row &row : rows) {
        // Starts as the opposite of what is expected, so a call that leaves the flag unwritten
        // fails on every row, the empty list included.
        bool allMaterial = !row.allMaterial;
        EXPECT_EQ(MadePartCostWeights(row.made, allMaterial), row.weights);
        EXPECT_EQ(allMaterial, row.allMaterial);
    }
}

TEST(MadeParts, TextCountsThePiecesOfTheBuildsByName)
{
    const QList<CDBMadePart> made = {MadeOf("P-1", 2, "", "Bracket"), MadeOf("P-7", 1)};
    // Pieces per build times builds: 2 x 3 = 6 and 1 x 3 = 3. The second part has no name, so its
    // ID stands in.
    EXPECT_EQ(MadePartsText(made, 3), QStringLiteral("6 Bracket, 3 P-7"));
    EXPECT_EQ(MadePartsText(made, 1), QStringLiteral("2 Bracket, 1 P-7"));
    // Zero or fewer builds read as one, so the text still says what a single build makes instead
    // of showing zero or negative pieces.
    EXPECT_EQ(MadePartsText(made, 0), QStringLiteral("2 Bracket, 1 P-7"));
    EXPECT_EQ(MadePartsText(made, -4), QStringLiteral("2 Bracket, 1 P-7"));
    EXPECT_EQ(MadePartsText({}, 5), QString());
}

TEST(MadeParts, QuantityPerBuildIsAWholeNumberUpTo99999)
{
    // The length of the text is limited as well as its value: nine characters with leading zeros
    // read as 7, ten read as 0. Blanks around the number are dropped, while a sign, a fraction or
    // a value over 99999 gives 0, which stands for "not readable".
    const std::pair<const char *, int> rows[] = {{"1", 1},         {" 12 ", 12},      {"99999", 99999}, {"100000", 0},
                                                 {"0", 0},         {"2.5", 0},        {"-3", 0},        {"", 0},
                                                 {"000000007", 7}, {"0000000007", 0}, {"+4", 0}};
    for (const auto &[text, pieces] : rows) {
        CDBRecord_AssemblyOutput line;
        line.Quantity = QLatin1String(text);
        EXPECT_EQ(OutputQuantityPerBuild(line), pieces) << text;
    }
}

TEST(ProductionRecords, BuildQuantityAndTemplateJson)
{
    // Six digits are the limit and leading zeros count towards it, so "000001" passes while
    // "0000001" below is refused, though both mean 1.
    for (const char *good : {"1", "12", "999999", "000001"}) {
        int value = 0;
        QString error;
        EXPECT_TRUE(CheckBuildQuantity(QLatin1String(good), value, error)) << good;
    }
    // Blanks are not trimmed by this check, so " 3" is refused; a caller has to trim first, as
    // CDBRecord_Assembly::FromJson is shown to do with " 12 " further down.
    for (const char *bad : {"0", "-1", "1.5", "1.0", "+5", "1000000", "0000001", " 3", ""}) {
        // The 7 is there to be kept: a refused text must not change the caller's value.
        int value = 7;
        QString error;
        EXPECT_FALSE(CheckBuildQuantity(QLatin1String(bad), value, error)) << bad;
        EXPECT_EQ(error, QStringLiteral("Quantity - how many to make - must be a whole number, 1 or more (at most 6 "
                                        "digits)."));
        EXPECT_EQ(value, 7);
    }

    // The product stays only with the box ticked; the variant is trimmed and cut.
    CDBRecord_AssemblyTemplate tpl;
    QString error;
    // Trimming has to come before cutting. Two blanks and 1200 letters give 1000 letters that way;
    // cutting to 1000 first and trimming afterwards would leave 998.
    ASSERT_TRUE(CDBRecord_AssemblyTemplate::FromJson(
        QJsonObject{{"productId", "PR-1"}, {"variant", QStringLiteral("  ") + QString(1200, QLatin1Char('x'))}}, tpl,
        error));
    // The JSON does not name the box, and a missing one reads as ticked.
    EXPECT_TRUE(tpl.IntoProductStock);
    EXPECT_EQ(tpl.Variant, QString(1000, QLatin1Char('x')));
    // Reads into the record filled above, so this also shows that the earlier product does not
    // linger once the box is unticked.
    ASSERT_TRUE(CDBRecord_AssemblyTemplate::FromJson(QJsonObject{{"productId", "PR-1"}, {"intoProductStock", false}},
                                                     tpl, error));
    EXPECT_EQ(tpl.ToJson().value("productId").toString(), QString());
    EXPECT_FALSE(tpl.ToJson().value("intoProductStock").toBool());
    // Text is not turned into a truth value: a wrong type is refused with a message that names the
    // key.
    EXPECT_FALSE(CDBRecord_AssemblyTemplate::FromJson(QJsonObject{{"intoProductStock", "yes"}}, tpl, error));
    EXPECT_EQ(error, QStringLiteral("\"intoProductStock\" must be true or false."));

    // A whole-unit part takes whole quantities only.
    CDBRecord_AssemblyTemplatePart line;
    // The value decides, not the way it is written: "3.000" is whole and passes, while "3.5"
    // passes only where the part may be split.
    for (const auto &[quantity, whole, passes] :
         {std::tuple{"3", true, true}, {"3.000", true, true}, {"3.5", true, false}, {"3.5", false, true}}) {
        line.Quantity = QLatin1String(quantity);
        EXPECT_EQ(CheckWholeUnits(line, whole, error), passes) << quantity;
    }
}

TEST(ProductionRecords, AssemblyIsStoredPlannedWithoutWhatTheEngineSets)
{
    CDBRecord_Assembly assembly;
    QString error;
    // The lot in the JSON is ignored, as a client could otherwise claim a built product without a
    // build. The key still appears in the output of ToJson, so a reader can count on it being
    // present.
    ASSERT_TRUE(CDBRecord_Assembly::FromJson(
        QJsonObject{{"id", "A-1"}, {"quantity", " 12 "}, {"status", "Built"}, {"builtProductLotId", "L"}}, assembly,
        error));
    EXPECT_EQ(assembly.Quantity, QStringLiteral("12"));
    EXPECT_EQ(assembly.BuiltProductLotID, QString());
    EXPECT_TRUE(assembly.ToJson().contains("builtProductLotId"));
    // A bare number is refused: quantities travel as strings in this JSON.
    EXPECT_FALSE(CDBRecord_Assembly::FromJson(QJsonObject{{"quantity", 12}}, assembly, error));
    EXPECT_EQ(error, QStringLiteral("\"quantity\" must be a string."));
}

// Adds short writers for parts, templates and their lines to the database, run and value that come
// from the base class. Tests write through these helpers where an ordinary record will do, and
// send raw SQL with run where they need a state that the data access would not leave, such as a
// template without its main output line.
class ProductionData : public testsupport::BackendDbTest
{
protected:
    // Needed only where a test looks at names. Many tests use part IDs that have no part row,
    // which the template and line tables accept.
    void addPart(const QString &id, const QString &name)
    {
        CDBRecord_Part part;
        part.PartID = id;
        part.Name = name;
        part.DateAdded = Added;
        testsupport::insertRecord<CDBAccess_Parts>(*db, part);
    }

    // A template making made from the inputs.
    void addTemplate(const QString &id, const QString &made, const QStringList &inputs = {})
    {
        CDBRecord_AssemblyTemplate tpl;
        tpl.ID = id;
        tpl.Name = id;
        tpl.PartID = made;
        tpl.DateAdded = Added;
        QString error;
        // Insert also writes the template's main output line with quantity 1, so tests do not add
        // it themselves. A fatal assertion in a helper leaves the helper alone: the input lines
        // are then skipped and the calling test goes on.
        ASSERT_EQ(CDBAccess_AssemblyTemplates::Insert(*db, tpl, error), DBResult::Done) << error.toStdString();
        for (const QString &input : inputs)
            addLine(id, input);
    }

    void addLine(const QString &templateId, const QString &partId, const QString &quantity = QStringLiteral("1"))
    {
        CDBRecord_AssemblyTemplatePart line;
        // The ID is built from template and part, so a template can be given a part once through
        // this helper; a second call with the same pair would repeat the ID.
        line.ID = templateId + QLatin1Char('-') + partId;
        line.OwnerTable = Owner;
        line.OwnerID = templateId;
        line.PartID = partId;
        line.Quantity = quantity;
        line.DateAdded = Added;
        testsupport::insertRecord<CDBAccess_AssemblyTemplateParts>(*db, line);
    }

    // Quantity and material are stored as given, without a check, which lets a test put in a count
    // that the readers cannot use, such as "100000".
    void addOutput(const QString &templateId, const QString &partId, const QString &quantity,
                   const QString &material = QString())
    {
        CDBRecord_AssemblyOutput line;
        line.ID = templateId + QStringLiteral("-out-") + partId;
        line.OwnerTable = Owner;
        line.OwnerID = templateId;
        line.PartID = partId;
        line.Quantity = quantity;
        line.Material = material;
        line.DateAdded = Added;
        testsupport::insertRecord<CDBAccess_AssemblyOutputs>(*db, line);
    }

    // Gives each line as part, "x" and quantity, for example "P-9x2". The lists compared in these
    // tests hold one line at most, so no order is relied on.
    QStringList outputsOf(const QString &templateId)
    {
        QList<CDBRecord_AssemblyOutput> lines;
        QString error;
        EXPECT_EQ(CDBAccess_AssemblyOutputs::ListByOwner(*db, Owner, templateId, lines, error), DBResult::Done)
            << error.toStdString();
        QStringList parts;
        for (const CDBRecord_AssemblyOutput &line : lines)
            parts.append(line.PartID + QLatin1Char('x') + line.Quantity);
        return parts;
    }

    // Counts the whole table, whichever template the rows belong to. The table name is put into
    // the text because a bound value cannot stand for a table name in SQL.
    int rowsOf(const QString &table) { return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }
};

TEST_P(ProductionData, CheckNoCycleFindsTheShortestChainThroughMainPartsAndOutputs)
{
    // X is made from Y and Y from M; W is made only as a by-product of a template of Z, from M.
    addTemplate(QStringLiteral("TX"), QStringLiteral("X"), {QStringLiteral("Y")});
    addTemplate(QStringLiteral("TY"), QStringLiteral("Y"), {QStringLiteral("M"), QStringLiteral("Q")});
    addTemplate(QStringLiteral("TZ"), QStringLiteral("Z"), {QStringLiteral("M")});
    addOutput(QStringLiteral("TZ"), QStringLiteral("W"), QStringLiteral("2"));
    // A substitute is no input.
    run(QStringLiteral("INSERT INTO VL_AssemblyTemplateSubstitutes (ID, TemplateID, PartID, SubstituteID, Notes, "
                       "DateAdded) VALUES ('S1', 'TX', 'Y', 'M2', '', '')"));

    struct Row
    {
        const char *made;
        const char *candidate;
        int result;
        QStringList path;
    };
    // Each row asks whether a template that makes the first part may take the second as an input.
    // For M and X the search goes from X to its input Y and from Y to its input M, which closes
    // the chain M, X, Y, M. W has no template of its own, yet TZ puts it out and takes M, hence M,
    // W, M. A part used to make itself is a loop without any template being read.
    const Row rows[] = {
        {"M", "M", TemplateCycle::Loop, {"M", "M"}},
        {"M", "Y", TemplateCycle::Loop, {"M", "Y", "M"}},
        {"M", "X", TemplateCycle::Loop, {"M", "X", "Y", "M"}},
        {"M", "W", TemplateCycle::Loop, {"M", "W", "M"}},
        {"m", "X", TemplateCycle::None, {}}, // compared exactly
        {"Q", "X", TemplateCycle::Loop, {"Q", "X", "Y", "Q"}},
        {"M2", "X", TemplateCycle::None, {}},
        {"X", "M", TemplateCycle::None, {}},
        {"M", "Nothing", TemplateCycle::None, {}},
    };
    for (const Row &row : rows) {
        // Starts with a leftover entry, so the rows without a loop also prove that the path is
        // emptied and not just left alone.
        QStringList path{QStringLiteral("stale")};
        QString error;
        EXPECT_EQ(CDBAccess_AssemblyTemplates::CheckNoCycle(*db, QLatin1String(row.made), QLatin1String(row.candidate),
                                                            path, error),
                  row.result)
            << row.made << " " << row.candidate << " " << error.toStdString();
        EXPECT_EQ(path, row.path) << row.made << " " << row.candidate;
    }

    FailingConnection failing(*db);
    // Tied to the wording of the statement that reads the inputs: if that SQL changes its
    // beginning, this text has to follow, or the failure is not set off. A failed read has its own
    // result, so that it cannot pass for "no loop".
    failing.failOn(QStringLiteral("SELECT DISTINCT L.PartID"));
    QStringList path;
    QString error;
    EXPECT_EQ(CDBAccess_AssemblyTemplates::CheckNoCycle(failing, QStringLiteral("M"), QStringLiteral("X"), path, error),
              TemplateCycle::Error);
    EXPECT_EQ(error, FailingConnection::injectedError());
}

TEST_P(ProductionData, MadePartsComeFromTheOutputLinesMainPartFirst)
{
    // Neither name nor ID would sort the main part first, so its place at the head of the list
    // does not come from either. The two by-products are added in the reverse of the expected
    // order, and a plain byte order of names would put "Beta" before "alpha".
    addPart(QStringLiteral("P-main"), QStringLiteral("Zeta frame"));
    addPart(QStringLiteral("P-b"), QStringLiteral("alpha offcut"));
    addPart(QStringLiteral("P-c"), QStringLiteral("Beta shavings"));
    addTemplate(QStringLiteral("T1"), QStringLiteral("P-main"));
    // One more than the highest readable count, 99999. OutputQuantityPerBuild answers 0 for it,
    // and the list of made parts turns that into one piece.
    addOutput(QStringLiteral("T1"), QStringLiteral("P-c"), QStringLiteral("100000"), QStringLiteral("0.5"));
    addOutput(QStringLiteral("T1"), QStringLiteral("P-b"), QStringLiteral("3"));

    QList<CDBMadePart> made;
    QString error;
    ASSERT_TRUE(CDBAccess_AssemblyTemplates::GetMadeParts(*db, QStringLiteral("T1"), made, error))
        << error.toStdString();
    // The main part's line is the template's own, one per build; an unreadable count counts one.
    ASSERT_EQ(made.size(), 3);
    // For two builds: 1 x 2 frames, 3 x 2 offcuts and 1 x 2 shavings, the last from the unreadable
    // count.
    EXPECT_EQ(MadePartsText(made, 2), QStringLiteral("2 Zeta frame, 6 alpha offcut, 2 Beta shavings"));
    EXPECT_TRUE(made.at(0).main);
    EXPECT_FALSE(made.at(1).main);
    EXPECT_EQ(made.at(2).material, QStringLiteral("0.5"));

    // Without lines the main part alone; a missing template makes nothing.
    run(QStringLiteral("DELETE FROM VL_AssemblyTemplateOutputs WHERE TemplateID = 'T1'"));
    ASSERT_TRUE(CDBAccess_AssemblyTemplates::GetMadeParts(*db, QStringLiteral("T1"), made, error));
    EXPECT_EQ(MadePartsText(made, 1), QStringLiteral("1 Zeta frame"));
    // A template that is not there is a success with an empty list, not an error, so a caller has
    // to look at the list. The list still holds the frame from the call before and must be
    // emptied.
    ASSERT_TRUE(CDBAccess_AssemblyTemplates::GetMadeParts(*db, QStringLiteral("T-none"), made, error));
    EXPECT_TRUE(made.isEmpty());

    // Lines without the main part make only what they say.
    addOutput(QStringLiteral("T1"), QStringLiteral("P-b"), QStringLiteral("2"));
    ASSERT_TRUE(CDBAccess_AssemblyTemplates::GetMadeParts(*db, QStringLiteral("T1"), made, error));
    EXPECT_EQ(MadePartsText(made, 1), QStringLiteral("2 alpha offcut"));

    FailingConnection failing(*db);
    failing.failOn(QStringLiteral("VL_AssemblyTemplateOutputs"));
    EXPECT_FALSE(CDBAccess_AssemblyTemplates::GetMadeParts(failing, QStringLiteral("T1"), made, error));
    EXPECT_EQ(error, FailingConnection::injectedError());
}

TEST_P(ProductionData, ATemplateIsWrittenWithItsMainLineOrNotAtAll)
{
    addTemplate(QStringLiteral("T1"), QStringLiteral("P-1"));
    EXPECT_EQ(outputsOf(QStringLiteral("T1")), QStringList({"P-1x1"}));

    // The line cannot be written: no template is left that makes nothing.
    FailingConnection failing(*db);
    // Makes the second of the two writes fail, after the template row itself has been accepted, so
    // the row can only disappear by a rollback.
    failing.failOn(QStringLiteral("INSERT INTO VL_AssemblyTemplateOutputs"));
    CDBRecord_AssemblyTemplate tpl;
    tpl.ID = QStringLiteral("T2");
    tpl.Name = QStringLiteral("Two");
    tpl.PartID = QStringLiteral("P-2");
    tpl.DateAdded = Added;
    QString error;
    EXPECT_EQ(CDBAccess_AssemblyTemplates::Insert(failing, tpl, error), DBResult::Error);
    // Searched for within the message, which may say more than the cause alone.
    EXPECT_TRUE(error.contains(FailingConnection::injectedError())) << error.toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("VL_AssemblyTemplates")), 1);

    // Inside a caller's transaction it joins that one: nothing of it stays when the caller's
    // work is rolled back, and no second BEGIN is sent.
    failing.heal();
    // Drops the calls noted during the failed Insert above, so that the count below covers the
    // next block alone.
    failing.transactionCalls.clear();
    {
        // Leaves its scope without a commit, and that rolls it back. Insert reports Done inside
        // it, so Done means written, not yet kept: that is up to whoever opened the transaction.
        CDBTransaction outer(failing);
        ASSERT_TRUE(outer.Ok());
        EXPECT_EQ(CDBAccess_AssemblyTemplates::Insert(failing, tpl, error), DBResult::Done) << error.toStdString();
    }
    EXPECT_EQ(failing.transactionCalls.count(QStringLiteral("begin")), 1);
    // What remains is T1 with its one line; T2 and its line went together.
    EXPECT_EQ(rowsOf(QStringLiteral("VL_AssemblyTemplates")), 1);
    EXPECT_EQ(rowsOf(QStringLiteral("VL_AssemblyTemplateOutputs")), 1);

    // A deleted template takes every output line with it, not its part lines.
    addOutput(QStringLiteral("T1"), QStringLiteral("P-9"), QStringLiteral("4"));
    addLine(QStringLiteral("T1"), QStringLiteral("P-5"));
    // T1 has two output lines by now, its main one and P-9, and both must go. The part line of P-5
    // is still counted afterwards, so removing part lines is left to the caller.
    EXPECT_EQ(CDBAccess_AssemblyTemplates::Delete(*db, QStringLiteral("T1"), error), DBResult::Done);
    EXPECT_EQ(rowsOf(QStringLiteral("VL_AssemblyTemplateOutputs")), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("VL_AssemblyTemplateParts")), 1);
    EXPECT_EQ(CDBAccess_AssemblyTemplates::Delete(*db, QStringLiteral("T1"), error), DBResult::NotFound);
}

TEST_P(ProductionData, AddMainOutputsGivesTemplatesWithoutLinesTheirLineOnce)
{
    // Written by SQL because Insert would add the main line by itself. T1 lacks its line, T2 has
    // no main part to make a line of, and T3 gets a line for a part other than its own.
    run(QStringLiteral("INSERT INTO VL_AssemblyTemplates (ID, Name, Description, PartID, DateAdded) VALUES "
                       "('T1', 'One', '', 'P-1', ''), ('T2', 'Two', '', '', ''), ('T3', 'Three', '', 'P-3', '')"));
    addOutput(QStringLiteral("T3"), QStringLiteral("P-9"), QStringLiteral("2"));
    // Starts at -1 so that a count that was never written cannot be mistaken for zero.
    int count = -1;
    QString error;
    ASSERT_TRUE(CDBAccess_AssemblyOutputs::AddMainOutputs(*db, Added, count, error)) << error.toStdString();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(outputsOf(QStringLiteral("T1")), QStringList({"P-1x1"}));
    EXPECT_EQ(outputsOf(QStringLiteral("T2")), QStringList());
    // Having any line is enough to be left alone: T3 does not get one for P-3, as its lines may
    // leave out the main part on purpose.
    EXPECT_EQ(outputsOf(QStringLiteral("T3")), QStringList({"P-9x2"}));
    // A second run finds T1 already served and adds nothing, so the repair can be repeated without
    // doubling lines.
    ASSERT_TRUE(CDBAccess_AssemblyOutputs::AddMainOutputs(*db, Added, count, error));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rowsOf(QStringLiteral("VL_AssemblyTemplateOutputs")), 2);
}

TEST_P(ProductionData, PlannedOutputsCountWhatUnbuiltAssembliesWillMake)
{
    addTemplate(QStringLiteral("T1"), QStringLiteral("P-1"));
    addOutput(QStringLiteral("T1"), QStringLiteral("P-2"), QStringLiteral("3"));
    // Outside any job (a null JobID).
    testsupport::SeedRows rows(*db, QStringLiteral(""));
    // The five rows differ in what decides whether and how they count: status, quantity and
    // template. An empty status counts as planned, a built assembly and a quantity of 0 add
    // nothing, and A5 has lost its template.
    rows.assembly("A1", "A1", "T1", "P-own", "2", "Planned", QString());
    rows.assembly("A2", "A2", "T1", "P-own", "1", "", QString());
    rows.assembly("A3", "A3", "T1", "P-own", "5", "Built", QString());
    rows.assembly("A4", "A4", "T1", "P-own", "0", "Planned", QString());
    rows.assembly("A5", "A5", "T-gone", "P-own", "4", "Reserved", QString());
    QHash<QString, qint64> planned;
    QString error;
    ASSERT_TRUE(CDBAccess_Assemblies::PlannedOutputs(*db, planned, error)) << error.toStdString();
    // Figures are in thousandths. A1 and A2 make 2 + 1 = 3 builds of T1: 3 x 1 gives 3000 of P-1
    // and 3 x 3 gives 9000 of P-2. P-own gets 4000 from A5 alone, since the template of A1 and A2
    // says what they make.
    EXPECT_EQ(planned.value(QStringLiteral("P-1")), 3000);
    EXPECT_EQ(planned.value(QStringLiteral("P-2")), 9000);
    EXPECT_EQ(planned.value(QStringLiteral("P-own")), 4000);
    EXPECT_EQ(planned.size(), 3);
}

// Alike assemblies (template, part and quantity) are read as one row with their count: each
// still counts, a built one still does not.
TEST_P(ProductionData, PlannedOutputsCountEveryOneOfAlikeAssemblies)
{
    addTemplate(QStringLiteral("T1"), QStringLiteral("P-1"));
    addOutput(QStringLiteral("T1"), QStringLiteral("P-2"), QStringLiteral("3"));
    testsupport::SeedRows rows(*db, QStringLiteral(""));
    // Three rows of 2.5 with the same template and part: if the group were taken for a single
    // assembly, P-1 would come to 2500 instead of 7500.
    for (const char *id : {"A1", "A2", "A3"})
        rows.assembly(id, id, "T1", "P-own", "2.5", "Planned", QString());
    rows.assembly("A4", "A4", "T1", "P-own", "2.5", "Built", QString());
    rows.assembly("A5", "A5", "T-gone", "P-own", "4", "Reserved", QString());
    rows.assembly("A6", "A6", "T-gone", "P-own", "4", "", QString());
    // "4.0" is a different text but the same amount, and it has to count with the two written as
    // "4", whether or not they are grouped together.
    rows.assembly("A7", "A7", "T-gone", "P-own", "4.0", "", QString());
    QHash<QString, qint64> planned;
    QString error;
    ASSERT_TRUE(CDBAccess_Assemblies::PlannedOutputs(*db, planned, error)) << error.toStdString();
    // 3 x 2.5 = 7.5 builds give 7500 of P-1 and, at three each, 22500 of P-2. The three assemblies
    // without a template add 3 x 4 = 12 of their own part, which is 12000.
    EXPECT_EQ(planned, (QHash<QString, qint64>{{"P-1", 7500}, {"P-2", 22500}, {"P-own", 12000}}));
}

// What planned assemblies make of parts named alone is what the whole count gives of them: an
// assembly of a template with outputs counts for those outputs only (not for its own part), one
// of a template without any (or gone) for its own part, a built one for none; parts named that
// nothing makes are not in it.
TEST_P(ProductionData, PlannedOutputsOfNamedPartsAreThoseOfTheWholeCount)
{
    addTemplate(QStringLiteral("T1"), QStringLiteral("P-1"));
    addOutput(QStringLiteral("T1"), QStringLiteral("P-2"), QStringLiteral("3"));
    addTemplate(QStringLiteral("T2"), QStringLiteral("P-9"));
    testsupport::SeedRows rows(*db, QStringLiteral(""));
    rows.assembly("A1", "A1", "T1", "P-own", "2", "Planned", QString());
    rows.assembly("A2", "A2", "T1", "P-1", "1", "", QString());
    rows.assembly("A3", "A3", "T1", "P-own", "5", "Built", QString());
    rows.assembly("A4", "A4", "T-gone", "P-own", "4", "Reserved", QString());
    rows.assembly("A5", "A5", "T-gone", "P-2", "1", "Planned", QString());
    rows.assembly("A6", "A6", "T2", "P-own", "2", "Planned", QString());
    rows.assembly("A7", "A7", "T2", "P-2", "1.5", "Planned", QString());
    rows.assembly("A8", "A8", "T2", "P-2", "1.5", "Planned", QString());
    QHash<QString, qint64> whole;
    QString error;
    ASSERT_TRUE(CDBAccess_Assemblies::PlannedOutputs(*db, whole, error)) << error.toStdString();
    // P-2 comes from two sides: 9000 as an output of the three builds of T1, and 1000 as the own
    // part of A5, whose template is gone. P-9 is 2 + 1.5 + 1.5 = 5 builds of T2. A2 names P-1 as
    // its own part, and that is not added to the 3000 a second time.
    ASSERT_EQ(whole, (QHash<QString, qint64>{{"P-1", 3000}, {"P-2", 10000}, {"P-own", 4000}, {"P-9", 5000}}));
    const QList<QStringList> cases = {
        {"P-1"}, {"P-2"}, {"P-own"}, {"P-9"}, {"P-none"}, {"P-2", "P-own", "P-none"}, {"P-9", "P-1", "P-2", "P-own"},
    };
    for (const QStringList &named : cases) {
        QHash<QString, qint64> expected;
        for (const QString &part : named) {
            // A part that nothing makes must be absent from the answer, not present with 0, so it
            // is not put into the expected figures either.
            if (whole.contains(part))
                expected.insert(part, whole.value(part));
        }
        // The leftover entry must be gone afterwards: the call replaces the contents and does not
        // add to them.
        QHash<QString, qint64> planned{{"stale", 1}};
        ASSERT_TRUE(CDBAccess_Assemblies::PlannedOutputsOf(*db, named, planned, error)) << error.toStdString();
        EXPECT_EQ(planned, expected) << named.join(QLatin1Char(',')).toStdString();
    }
    // Read a page of assemblies at a time, alike ones split over pages: the same figures.
    for (int size : {1, 2, 3, 7, 8, 100}) {
        // Keeps its place and its sums between calls of Next, so one object serves one full count;
        // the figures are compared once Done says that everything is read.
        CPlannedOutputsPages pages;
        int read = 0;
        // The bound of 20 turns a reader that never finishes into a failed check instead of a test
        // that hangs. The check of Done after the loop tells the two ways out apart.
        while (!pages.Done() && read++ < 20)
            ASSERT_TRUE(pages.Next(*db, size, error)) << error.toStdString();
        EXPECT_TRUE(pages.Done()) << size;
        EXPECT_EQ(pages.Outputs(), whole) << size;
    }
}

TEST_P(ProductionData, NeedsKeepTheSubstitutionsTheTemplateStillAllows)
{
    // P-b gets no part row on purpose: the listing further down has to cope with a part that is
    // gone.
    addPart(QStringLiteral("P-a"), QStringLiteral("Axle"));
    addTemplate(QStringLiteral("T1"), QStringLiteral("P-main"), {QStringLiteral("P-a"), QStringLiteral("P-b")});
    run(QStringLiteral("UPDATE VL_AssemblyTemplateParts SET Quantity = '0.5' WHERE PartID = 'P-a'"));
    run(QStringLiteral("INSERT INTO VL_AssemblyTemplateSubstitutes (ID, TemplateID, PartID, SubstituteID, Notes, "
                       "DateAdded) VALUES ('S1', 'T1', 'P-a', 'P-x', '', ''), ('S2', 'T1', 'P-b', 'P-y', '', '')"));
    // The assembly is stored without a part of its own; InitNeeds takes it over from the template,
    // as the check of P-main below shows.
    testsupport::SeedRows(*db, QStringLiteral("")).assembly("A1", "A", "T1", "", "3", "", QString());
    QString error;
    ASSERT_EQ(CDBAccess_Assemblies::InitNeeds(*db, QStringLiteral("A1"), error), CheckedWrite::Done)
        << error.toStdString();
    // Reads the stored needs back as part, quantity, the part it substitutes and, in brackets, the
    // cost. The double blank in the expected texts is an empty SubstitutesFor. Sorting by part
    // keeps the comparison independent of the order in which the rows were written.
    const auto needs = [this] {
        const CDBQueryResult rows = db->Exec(QStringLiteral(
            "SELECT PartID, Quantity, SubstitutesFor, Cost FROM VL_AssemblyParts WHERE AssemblyID = 'A1' ORDER BY 1"));
        QStringList lines;
        for (const QVariantList &row : rows.Rows)
            lines.append(QStringLiteral("%1 %2 %3 [%4]")
                             .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString()));
        return lines;
    };
    // Three builds at 0.5 and at 1 each give 1.5 and 3.
    EXPECT_EQ(needs(), QStringList({"P-a 1.5  []", "P-b 3  []"}));
    EXPECT_EQ(value(QStringLiteral("SELECT PartID FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("P-main"));

    // Both substituted; the template then stops allowing one and makes the other a line.
    run(QStringLiteral("UPDATE VL_AssemblyParts SET SubstitutesFor = PartID, PartID = CASE PartID WHEN 'P-a' THEN "
                       "'P-x' ELSE 'P-y' END WHERE AssemblyID = 'A1'"));
    ASSERT_EQ(CDBAccess_Assemblies::SetQuantity(*db, QStringLiteral("A1"), QStringLiteral(" 2 "), error),
              CheckedWrite::Done)
        << error.toStdString();
    // The needs are worked out anew for two builds, 0.5 x 2 = 1 and 1 x 2 = 2, yet keep the parts
    // chosen in place of P-a and P-b. The blanks around the quantity were dropped.
    EXPECT_EQ(needs(), QStringList({"P-x 1 P-a []", "P-y 2 P-b []"}));
    run(QStringLiteral("DELETE FROM VL_AssemblyTemplateSubstitutes WHERE ID = 'S1'"));
    addLine(QStringLiteral("T1"), QStringLiteral("P-y"));
    ASSERT_EQ(CDBAccess_Assemblies::SetQuantity(*db, QStringLiteral("A1"), QStringLiteral("2"), error),
              CheckedWrite::Done);
    // P-x is no longer allowed, so its need goes back to P-a. P-y is still an allowed substitute
    // but has become a line of its own; P-b therefore returns too, and P-y is needed once, for its
    // own line.
    EXPECT_EQ(needs(), QStringList({"P-a 1  []", "P-b 2  []", "P-y 2  []"}));

    // The lines with their parts' data; a part that is gone lists with the flags' defaults.
    QList<CDBAssemblyPartLine> lines;
    ASSERT_TRUE(CDBAccess_Assemblies::ListPartLines(*db, "VL_AssemblyParts", "AssemblyID", true, QStringLiteral("A1"),
                                                    lines, error));
    ASSERT_EQ(lines.size(), 3);
    // Where the nameless parts sort is the database's own.
    QHash<QString, CDBAssemblyPartLine> byPart;
    for (const CDBAssemblyPartLine &line : lines)
        byPart.insert(line.partId, line);
    EXPECT_EQ(byPart.value(QStringLiteral("P-a")).partName, QStringLiteral("Axle"));
    const CDBAssemblyPartLine gone = byPart.value(QStringLiteral("P-b"));
    EXPECT_EQ(gone.partName, QString());
    // Without a part row both flags are true, the stricter reading: whole quantities are asked
    // for.
    EXPECT_TRUE(gone.splitLots && gone.wholeUnits);
    const QJsonObject json = AssemblyNeedsToJson(gone);
    EXPECT_EQ(json.value("needed").toString(), QStringLiteral("2"));
    EXPECT_EQ(json.value("reserved").toString(), QStringLiteral("0"));
    // The key is left out for this line, not sent with an empty value.
    EXPECT_FALSE(json.contains("storedCost"));

    // Planned only; a missing template refuses unless it may be gone.
    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Built' WHERE ID = 'A1'"));
    EXPECT_EQ(CDBAccess_Assemblies::SetQuantity(*db, QStringLiteral("A1"), QStringLiteral("5"), error),
              CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("The quantity cannot be changed any more: the assembly is built."));
    EXPECT_EQ(CDBAccess_Assemblies::SetQuantity(*db, QStringLiteral("A-none"), QStringLiteral("5"), error),
              CheckedWrite::NotFound);
    CDBRecord_Assembly orphan;
    // Borrows the ID of an assembly that has stored needs, so that a write by mistake would show
    // up in them.
    orphan.ID = QStringLiteral("A1");
    orphan.TemplateID = QStringLiteral("T-gone");
    // The flag decides what a missing template means: Done without touching anything, or a
    // refusal. Seven builds would have changed the quantities, so the last check proves that
    // neither call wrote, nor did the refused change of quantity before them.
    EXPECT_EQ(CDBAccess_Assemblies::WriteNeeds(*db, orphan, 7, true, error), CheckedWrite::Done);
    EXPECT_EQ(CDBAccess_Assemblies::WriteNeeds(*db, orphan, 7, false, error), CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("The assembly's template is not there any more."));
    EXPECT_EQ(needs(), QStringList({"P-a 1  []", "P-b 2  []", "P-y 2  []"}));
}

TEST_P(ProductionData, EngineStepsAndTransactionNames)
{
    QString error;
    // The table does not exist, so the statement fails on every backend. The message begins with
    // the name of the step; what follows is the database's own wording and differs between
    // backends, so just its presence is checked.
    EXPECT_FALSE(
        ExecStep(*db, QStringLiteral("UPDATE VL_NoSuchTable SET A = ?"), {1}, "marking the assembly built", error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("marking the assembly built: "))) << error.toStdString();
    EXPECT_GT(error.size(), QStringLiteral("marking the assembly built: ").size());

    // Without transactions the slot stays empty and the commit has nothing to do.
    FailingConnection failing(*db);
    failing.transactions = false;
    // An empty slot is how callers carry on without a transaction: beginning and committing both
    // report success and the work in between is written directly.
    std::optional<CDBTransaction> slot;
    EXPECT_TRUE(CDBTransaction::BeginIfSupported(failing, slot, error));
    EXPECT_FALSE(slot.has_value());
    EXPECT_TRUE(CDBTransaction::CommitIfActive(slot, error));

    // A committed guard cannot be committed again; a refusal leaves no trace of a row.
    failing.transactions = true;
    ASSERT_TRUE(CDBTransaction::BeginIfSupported(failing, slot, error)) << error.toStdString();
    ASSERT_TRUE(slot.has_value());
    // The slot stays filled after the commit. That is why the second call fails: it meets a
    // finished transaction, not an empty slot, which would have counted as nothing to do.
    EXPECT_TRUE(CDBTransaction::CommitIfActive(slot, error)) << error.toStdString();
    EXPECT_FALSE(CDBTransaction::CommitIfActive(slot, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("completing the transaction: "))) << error.toStdString();

    // The job row really is written inside the operation, and the step is checked to have
    // succeeded. Returning Refused undoes it all the same, so an operation may find out late that
    // it has to refuse, after some of its writes.
    const int result = RunEngineOperation(*db, error, [this, &error] {
        EXPECT_TRUE(ExecStep(*db,
                             QStringLiteral("INSERT INTO VL_Jobs (ID, Name, Notes, DateAdded) VALUES (?, ?, ?, ?)"),
                             {QStringLiteral("J1"), QStringLiteral("Job"), QStringLiteral(""), Added}, "adding the job",
                             error));
        return int(CheckedWrite::Refused);
    });
    EXPECT_EQ(result, CheckedWrite::Refused);
    EXPECT_EQ(rowsOf(QStringLiteral("VL_Jobs")), 0);

    failing.failBegin = true;
    EXPECT_FALSE(CDBTransaction::BeginIfSupported(failing, slot, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("starting the transaction: "))) << error.toStdString();
}

TEST_P(ProductionData, CostingSettingReadsItsDefaultsAndRefusesWholeValues)
{
    CDBAssemblyCosting costing;
    QString error;
    // Nothing has been stored yet, and that is no error: all three choices come out true.
    ASSERT_TRUE(LoadAssemblyCosting(*db, costing, error)) << error.toStdString();
    EXPECT_EQ(AssemblyCostingToJson(costing),
              QJsonObject({{"averagePartCost", true}, {"averageIntoPart", true}, {"chooseLots", true}}));

    // The third choice, averageIntoPart, has no column because no stored value below names it; it
    // is expected to stay true throughout.
    struct Row
    {
        const char *stored;
        bool averagePartCost;
        bool chooseLots;
    };
    // One value of the wrong type spoils the whole setting: chooseLots given as 1 also discards
    // the false next to it, so a half-read setting is never used. A key that is not known, such as
    // "other", does no harm. Text that is not a JSON object gives the defaults.
    const Row rows[] = {
        {R"({"averagePartCost":false})", false, true},
        {R"({"averagePartCost":false,"chooseLots":1})", true, true}, // the whole value is refused
        {R"(not json)", true, true},
        {R"([false])", true, true},
        {R"({"chooseLots":false,"other":3})", true, false},
    };
    // The same costing object is used for every row, so loading has to reset what it does not
    // find: the first row leaves averagePartCost false and the second expects true again.
    for (const Row &row : rows) {
        ASSERT_EQ(WriteSetting(*db, QStringLiteral("AssemblyCosting"), QLatin1String(row.stored), Added, error),
                  SettingResult::Stored);
        ASSERT_TRUE(LoadAssemblyCosting(*db, costing, error)) << row.stored;
        EXPECT_EQ(costing.averagePartCost, row.averagePartCost) << row.stored;
        EXPECT_TRUE(costing.averageIntoPart) << row.stored;
        EXPECT_EQ(costing.chooseLots, row.chooseLots) << row.stored;
    }

    costing = CDBAssemblyCosting();
    // A JSON null is not a missing key; it is refused as a wrong type. The valid false before it
    // must not be taken over, which is why the object is set back to its defaults first.
    EXPECT_FALSE(
        AssemblyCostingFromJson(QJsonObject{{"averagePartCost", false}, {"chooseLots", QJsonValue()}}, costing, error));
    EXPECT_EQ(error, QStringLiteral("\"chooseLots\" must be true or false."));
    EXPECT_TRUE(costing.averagePartCost); // nothing taken
    // A key that is not given keeps its present value, so the JSON may name just what changes.
    ASSERT_TRUE(AssemblyCostingFromJson(QJsonObject{{"averageIntoPart", false}}, costing, error));
    ASSERT_TRUE(SaveAssemblyCosting(*db, costing, Added, error)) << error.toStdString();
    // All three choices are stored, not just the changed one. The text can be compared as a whole
    // because QJsonObject keeps its keys sorted.
    EXPECT_EQ(value(QStringLiteral("SELECT Value FROM VL_Settings WHERE Name = 'AssemblyCosting'")),
              QStringLiteral(R"({"averageIntoPart":false,"averagePartCost":true,"chooseLots":true})"));

    // A read that fails is reported and not covered by the defaults, unlike a stored value that
    // cannot be read, so a database fault does not quietly change how costs are worked out.
    FailingConnection failing(*db);
    failing.failOn(QStringLiteral("VL_Settings"));
    EXPECT_FALSE(LoadAssemblyCosting(failing, costing, error));
    EXPECT_EQ(error, FailingConnection::injectedError());
}

// Runs every TEST_P above once for each backend in the list; the plain TEST cases need no database
// and run once.
INSTANTIATE_TEST_SUITE_P(Backends, ProductionData, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
