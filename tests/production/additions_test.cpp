// Parts added to a template and assemblies put into a job in numbers, and the assemblies a
// job may take, through the real API over HTTPS on each backend: all or nothing, the chosen
// IDs as the operations count them, the limit, the sentences and lists, and the filter terms.

#include "server/db/results.h"
#include "server/production/additions.h"
#include "support/backendtest.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using testsupport::HttpReply;

QStringList texts(const QJsonValue &array)
{
    // A value that is no array gives an empty list, and an element that is no string an empty
    // text, so a wrong answer fails the comparison and not the reading.
    QStringList values;
    for (const QJsonValue &element : array.toArray())
        values.append(element.toString());
    return values;
}

QStringList valuesOf(const QJsonValue &array, const char *key)
{
    QStringList values;
    for (const QJsonValue &element : array.toArray())
        values.append(element.toObject().value(QLatin1String(key)).toString());
    return values;
}

// A body choosing these IDs under key.
QByteArray chosen(const char *key, const QStringList &ids)
{
    // chosen("parts", {"BOLT"}) gives {"parts":["BOLT"]}. Blanks and repeats are sent as they are:
    // cleaning them up is left to the server.
    return QJsonDocument(QJsonObject{{QLatin1String(key), QJsonArray::fromStringList(ids)}})
        .toJson(QJsonDocument::Compact);
}

// count IDs that name nothing, after first.
QStringList manyIds(const QString &first, int count)
{
    // first is one of the count: manyIds("BOLT", 501) is BOLT and NONE-1 to NONE-500. With a real
    // part in front, a refusal has to come from the number and not from that ID.
    QStringList ids{first};
    for (int i = 1; i < count; ++i)
        ids.append(QStringLiteral("NONE-%1").arg(i));
    return ids;
}

TEST(AdditionMessages, SentencesNameWhatWasAddedAndWhatWasThere)
{
    // The wording turns on the counts: "one of each" from two added parts on, the name when a
    // single part was there already, and "all of those parts" when several were. Two empty lists
    // fall under that last sentence too.
    const struct
    {
        QStringList added;
        QStringList existed;
        const char *sentence;
    } templates[] = {
        {{"Bolt"}, {}, "1 part was added to the template: Bolt."},
        {{"Bolt", "P-7"}, {}, "2 parts were added to the template, one of each: Bolt, P-7."},
        {{"Bolt", "Nut"},
         {"Wheel"},
         "2 parts were added to the template, one of each: Bolt, Nut. It had Wheel already."},
        {{"Bolt"}, {"Wheel", "Rim"}, "1 part was added to the template: Bolt. It had Wheel, Rim already."},
        {{}, {"Wheel"}, "The template has Wheel already. Nothing was added."},
        {{}, {"Wheel", "Rim"}, "The template has all of those parts already. Nothing was added."},
        {{}, {}, "The template has all of those parts already. Nothing was added."},
    };
    for (const auto &c : templates)
        EXPECT_EQ(AddedToTemplateMessage({c.added, c.existed}), QLatin1String(c.sentence)) << c.sentence;
    const struct
    {
        QStringList names;
        const char *sentence;
    } jobs[] = {
        {{}, "No assembly was added to the job."},
        {{"Alpha"}, "1 assembly was added to the job: Alpha."},
        {{"Alpha", "Beta", "Gamma"}, "3 assemblies were added to the job: Alpha, Beta, Gamma."},
    };
    for (const auto &c : jobs)
        EXPECT_EQ(AddedToJobMessage(c.names), QLatin1String(c.sentence)) << c.sentence;
}

// Starts a real server on the backend's database and gives it a small production: parts, three
// templates and three jobs. The tests talk to it over HTTPS and then read the tables directly, so
// they see what was stored and not just what was answered.
class Additions : public testsupport::BackendDbTest
{
protected:
    void SetUp() override
    {
        BackendDbTest::SetUp();
        // A skip or a fatal failure in the base class ends only the base's SetUp. Without this
        // check the server would be started on a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startServer());
        // NONAME has no name to show, so the sentences name it by its ID.
        const char *parts[][2] = {{"FRAME", "Bike frame"}, {"TUBE", "Steel tube"}, {"BOLT", "Bolt"},
                                  {"WHEEL", "Wheel"},      {"NONAME", ""},         {"SHAVINGS", "Shavings"},
                                  {"RIM", "Rim"}};
        for (const auto &part : parts)
            run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded) VALUES (?, ?, "
                               "'', '', '2026-01-01T00:00:00Z')"),
                {QLatin1String(part[0]), QLatin1String(part[1])});
        // T1 makes frames, and shavings beside them; T2 makes steel tube from frames and T3
        // rims from shavings, so T1 may take neither tube nor rims.
        ASSERT_NO_FATAL_FAILURE(seed({testsupport::assemblyTemplate("T1", "Frame welding", "FRAME"),
                                      testsupport::assemblyTemplate("T2", "Tube drawing", "TUBE"),
                                      testsupport::assemblyTemplate("T3", "Rim rolling", "RIM")}));
        // These two lines close the loops the tests try. T1 makes FRAME, T2 makes TUBE from it, so
        // TUBE in T1 would need itself. RIM is made from SHAVINGS, which T1 makes as a second
        // output.
        run(QStringLiteral("INSERT INTO VL_AssemblyTemplateParts (ID, TemplateID, PartID, Quantity, Notes, DateAdded) "
                           "VALUES ('T2-FRAME', 'T2', 'FRAME', '1', '', ''), ('T3-SHAVINGS', 'T3', 'SHAVINGS', "
                           "'1', '', '')"));
        run(QStringLiteral("INSERT INTO VL_AssemblyTemplateOutputs (ID, TemplateID, PartID, Quantity, Material, Notes, "
                           "DateAdded) VALUES ('T1-SHAVINGS', 'T1', 'SHAVINGS', '1', '', '', '')"));
        // J1 and j1 differ in letter case alone. An assembly in j1 must count as one in another
        // job when J1 asks for it.
        run(QStringLiteral("INSERT INTO VL_Jobs (ID, Name, Notes, DateAdded) VALUES ('J1', 'Week 12', '', ''), "
                           "('J2', 'Week 13', '', ''), ('j1', 'Lower', '', '')"));
    }

    // An assembly as stored: planned unless status says otherwise, in job when it is given.
    void assembly(const char *id, const char *name, const char *partId, const char *job = "",
                  const char *status = "Planned")
    {
        // Each assembly comes from T1 and is for 2 pieces, the quantity that the candidate list
        // shows later.
        testsupport::SeedRows(*db, QStringLiteral("2026-01-01T00:00:00Z"))
            .assembly(QLatin1String(id), QLatin1String(name), "T1", QLatin1String(partId), "2", QLatin1String(status),
                      QLatin1String(job));
    }

    QString jobOf(const char *assemblyId)
    {
        return value(QStringLiteral("SELECT JobID FROM VL_Assemblies WHERE ID = ?"), {QLatin1String(assemblyId)});
    }

    QString linesOf(const char *templateId)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyTemplateParts WHERE TemplateID = ?"),
                     {QLatin1String(templateId)});
    }
};

TEST_P(Additions, PartsAreAddedToATemplateAllOrNothing)
{
    // What BOLT asks of a machine goes to the template with its line.
    run(QStringLiteral("INSERT INTO VL_MachineRequirements (ID, OwnerTable, OwnerID, Name, Value, DateAdded) VALUES "
                       "('R1', 'parts', 'BOLT', 'Torque', '20 Nm', ''), ('R2', 'parts', 'WHEEL', 'Truing', '', '')"));
    // Counts the requirements copied to T1, not the ones of the parts themselves. BOLT and WHEEL
    // bring one each and NONAME none.
    const auto requirements = [this] {
        return value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineRequirements WHERE OwnerTable = "
                                    "'assemblyTemplates' AND OwnerID = 'T1'"));
    };
    struct Case
    {
        const char *what;
        QByteArray body;
        int status;
        QString message;
        QStringList added;
        QStringList existed;
        const char *lines; // of T1 afterwards
    };
    // The number in the sentence is the count of IDs sent, and the limit stands in brackets.
    const QString tooMany =
        QStringLiteral("501 parts are more than a template takes at once (500). Nothing was added.");
    // The cases run in this order on one template, and each builds on what the ones before left:
    // the refusals keep it at 0 lines, then come 2, then 3. The 500 IDs are sent with two repeats
    // that have blanks around them, 502 in all. Trimmed and counted once they are exactly 500, so
    // the refusal is about GHOST and not about the limit.
    const Case cases[] = {
        {"nothing chosen", chosen("parts", {}), 409, "No part was chosen. Nothing was added.", {}, {}, "0"},
        {"blanks only", chosen("parts", {" ", ""}), 409, "No part was chosen. Nothing was added.", {}, {}, "0"},
        {"no list", R"({"parts":"BOLT"})", 409, "No part was chosen. Nothing was added.", {}, {}, "0"},
        {"501 IDs", chosen("parts", manyIds("BOLT", 501)), 409, tooMany, {}, {}, "0"},
        // The 500th is taken: the call reads the parts, and the first is not there.
        {"500 IDs and blanks around repeats",
         chosen("parts", manyIds("GHOST", 500) + QStringList{" GHOST", "NONE-1 "}),
         409,
         "There is no part GHOST any more. Nothing was added.",
         {},
         {},
         "0"},
        // A refusal on the last ID leaves the ones before it unwritten.
        {"a part that is gone",
         chosen("parts", {"BOLT", "WHEEL", "GHOST"}),
         409,
         "There is no part GHOST any more. Nothing was added.",
         {},
         {},
         "0"},
        {"letter case makes another ID",
         chosen("parts", {"BOLT", "bolt"}),
         409,
         "There is no part bolt any more. Nothing was added.",
         {},
         {},
         "0"},
        {"the made part",
         chosen("parts", {"BOLT", "FRAME"}),
         409,
         "Bike frame is what the template makes: it cannot be made of itself. Nothing was added.",
         {},
         {},
         "0"},
        {"a loop",
         chosen("parts", {"BOLT", "TUBE"}),
         409,
         "Bike frame would be made from itself: Bike frame > Steel tube > Bike frame. Nothing was added.",
         {},
         {},
         "0"},
        {"a loop through what the template makes beside its part",
         chosen("parts", {"BOLT", "RIM"}),
         409,
         "Shavings would be made from itself: Shavings > Rim > Shavings. Nothing was added.",
         {},
         {},
         "0"},
        {"two, one of them twice",
         chosen("parts", {" BOLT", "BOLT ", "NONAME"}),
         200,
         "2 parts were added to the template, one of each: Bolt, NONAME.",
         {"Bolt", "NONAME"},
         {},
         "2"},
        {"one new of three",
         chosen("parts", {"BOLT", "WHEEL", "NONAME"}),
         200,
         "1 part was added to the template: Wheel. It had Bolt, NONAME already.",
         {"Wheel"},
         {"Bolt", "NONAME"},
         "3"},
        {"one there already",
         chosen("parts", {"NONAME"}),
         200,
         "The template has NONAME already. Nothing was added.",
         {},
         {"NONAME"},
         "3"},
        {"all there already",
         chosen("parts", {"WHEEL", "BOLT"}),
         200,
         "The template has all of those parts already. Nothing was added.",
         {},
         {"Wheel", "Bolt"},
         "3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReply reply = send("POST", "/api/assembly-templates/T1/add-parts", c.body);
        // Stops at the first wrong status, since the later cases rest on the lines this one should
        // have left.
        ASSERT_EQ(reply.status, c.status) << reply.body.constData();
        if (c.status == 200) {
            EXPECT_EQ(reply.json().value("templateId").toString(), QStringLiteral("T1"));
            EXPECT_EQ(reply.json().value("message").toString(), c.message);
            EXPECT_EQ(texts(reply.json().value("added")), c.added);
            EXPECT_EQ(texts(reply.json().value("existed")), c.existed);
        } else {
            EXPECT_EQ(reply.errorMessage(), c.message);
        }
        // Checked after refusals as well. In most of them BOLT comes first and could be added, so
        // a single line here would mean that part of a refused request was written.
        EXPECT_EQ(linesOf("T1"), QLatin1String(c.lines));
        // Both requirements came with their parts' lines, and only then.
        EXPECT_EQ(requirements(), QLatin1String(c.lines) == QLatin1String("3")   ? QStringLiteral("2")
                                  : QLatin1String(c.lines) == QLatin1String("2") ? QStringLiteral("1")
                                                                                 : QStringLiteral("0"));
    }
    // A new line: one of the part, a new ID, the time of the request.
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity || '|' || Notes FROM VL_AssemblyTemplateParts WHERE TemplateID = "
                                   "'T1' AND PartID = 'WHEEL'")),
              QStringLiteral("1|"));
    // The ID is a lower-case UUID. WHEEL is in no seeded line, so the query finds only the one
    // that the request wrote.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(value(QStringLiteral("SELECT ID FROM VL_AssemblyTemplateParts WHERE PartID = 'WHEEL'")))
                    .hasMatch());
    // The time is in UTC to the millisecond, unlike the empty dates of the seeded lines.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                    .match(value(QStringLiteral("SELECT DateAdded FROM VL_AssemblyTemplateParts WHERE PartID = "
                                                "'WHEEL'")))
                    .hasMatch());
    // An unknown template is 404, while a part that cannot be added is 409: the first is about the
    // address, the second about the choice.
    const HttpReply missing = send("POST", "/api/assembly-templates/NOPE/add-parts", chosen("parts", {"BOLT"}));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("no assembly template with ID NOPE"));
}

TEST_P(Additions, AFailingStatementAddsNoPart)
{
    // BOLT asks nothing of a machine; WHEEL's requirement cannot be written.
    run(QStringLiteral("INSERT INTO VL_MachineRequirements (ID, OwnerTable, OwnerID, Name, Value, DateAdded) VALUES "
                       "('R1', 'parts', 'WHEEL', 'Truing', '', '')"));
    // BOLT comes first and has no requirement, so its line can be written before WHEEL's
    // requirement fails. Only undoing the whole request brings the count back to 0.
    faulty->failOn(QStringLiteral("INSERT INTO VL_MachineRequirements"));
    const HttpReply reply = send("POST", "/api/assembly-templates/T1/add-parts", chosen("parts", {"BOLT", "WHEEL"}));
    EXPECT_EQ(reply.status, 500) << reply.body.constData();
    // The answer is a general sentence and does not show the text of the database error.
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("That could not be done; nothing was changed."));
    // Makes sure that the planned fault was really met and the 500 has no other cause.
    EXPECT_TRUE(faulty->failed());
    EXPECT_EQ(linesOf("T1"), QStringLiteral("0"));
}

TEST_P(Additions, AssembliesArePutIntoAJobAllOrNothing)
{
    // Three free assemblies, then one for each reason to refuse: built, in J2, and in j1, which is
    // not J1.
    assembly("A1", "Alpha", "FRAME");
    assembly("A2", "Beta", "FRAME");
    assembly("A3", "Gamma", "FRAME");
    assembly("AB", "Built one", "FRAME", "", "Built");
    assembly("AJ2", "Elsewhere", "FRAME", "J2");
    assembly("AJ1", "Lower case job", "FRAME", "j1");
    struct Case
    {
        const char *what;
        QByteArray body;
        int status;
        QString message;
        QStringList added;
        // The three jobs joined by bars: "||" is none in a job, "J1|J1|" is A1 and A2 in it and A3
        // not.
        const char *jobs; // of A1, A2 and A3 afterwards
    };
    // The cases share the database and go from refusals to additions. Wherever a refused list
    // begins with A1 or A3, that assembly could have joined, so its unchanged job shows that
    // nothing was written. Unlike a part the template has already, an assembly that is in the job
    // already refuses the whole request: A3 stays out because A1 comes with it.
    const Case cases[] = {
        {"nothing chosen", chosen("assemblies", {}), 409, "No assembly was chosen. Nothing was added.", {}, "||"},
        {"501 IDs",
         chosen("assemblies", manyIds("A1", 501)),
         409,
         "501 assemblies are more than one import takes (500). Nothing was added.",
         {},
         "||"},
        {"500 IDs are taken",
         chosen("assemblies", manyIds("GHOST", 500)),
         409,
         "There is no assembly GHOST. Nothing was added.",
         {},
         "||"},
        {"built",
         chosen("assemblies", {"A1", "A2", "AB"}),
         409,
         "Built one is built: it stays where it was built. Nothing was added.",
         {},
         "||"},
        {"in another job",
         chosen("assemblies", {"A1", "AJ2"}),
         409,
         "Elsewhere is in another job: change its Job field to move it. Nothing was added.",
         {},
         "||"},
        {"in a job whose ID differs in case",
         chosen("assemblies", {"A1", "AJ1"}),
         409,
         "Lower case job is in another job: change its Job field to move it. Nothing was added.",
         {},
         "||"},
        {"gone", chosen("assemblies", {"A1", "GHOST"}), 409, "There is no assembly GHOST. Nothing was added.", {}, "||"},
        {"two, one of them twice",
         chosen("assemblies", {" A1", "A1 ", "A2"}),
         200,
         "2 assemblies were added to the job: Alpha, Beta.",
         {"Alpha", "Beta"},
         "J1|J1|"},
        {"in this job",
         chosen("assemblies", {"A3", "A1"}),
         409,
         "Alpha is in this job already. Nothing was added.",
         {},
         "J1|J1|"},
        {"one", chosen("assemblies", {"A3"}), 200, "1 assembly was added to the job: Gamma.", {"Gamma"}, "J1|J1|J1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReply reply = send("POST", "/api/jobs/J1/add-assemblies", c.body);
        ASSERT_EQ(reply.status, c.status) << reply.body.constData();
        if (c.status == 200) {
            EXPECT_EQ(reply.json().value("jobId").toString(), QStringLiteral("J1"));
            EXPECT_EQ(reply.json().value("message").toString(), c.message);
            EXPECT_EQ(texts(reply.json().value("added")), c.added);
        } else {
            EXPECT_EQ(reply.errorMessage(), c.message);
        }
        // Read from the table after each case, refused or not.
        EXPECT_EQ(QStringList({jobOf("A1"), jobOf("A2"), jobOf("A3")}).join(QLatin1Char('|')), QLatin1String(c.jobs));
    }
    // The built assembly and the one in J2 were each named in a refused request, and neither has
    // moved.
    EXPECT_EQ(jobOf("AB"), QString());
    EXPECT_EQ(jobOf("AJ2"), QStringLiteral("J2"));
    const HttpReply missing = send("POST", "/api/jobs/NOPE/add-assemblies", chosen("assemblies", {"A1"}));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("no job with ID NOPE"));
}

TEST_P(Additions, AnAssemblyJoiningAJobHasItsWasteSettledOrNothingIsAdded)
{
    run(QStringLiteral("INSERT INTO VL_WasteTypes (ID, MachineModel, Name, Unit, Description, DateAdded, "
                       "MachineModels) VALUES ('WT', '', 'Offcut', 'kg', '', '', ''), ('WD', '', 'Dust', 'g', '', "
                       "'', '')"));
    // Three bolts in one lot are all the stock there is.
    testsupport::insertPartLots(*db, {{"L1", "BOLT", "3", "1.00", "2026-01-01T00:00:00Z"}});
    assembly("A4", "Delta", "FRAME");
    assembly("A5", "Epsilon", "FRAME");
    // Delta's offcut took 2 bolts; the job has an offcut entry of its own, which stands for
    // Delta's once Delta is in the job, so those bolts go back. Epsilon's dust wants 6 bolts
    // that were never taken.
    run(QStringLiteral(
        "INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, DateAdded, "
        "PartID, Cost, Taken) VALUES ('W4', 'assemblies', 'A4', 'WT', '2', '', '', 'BOLT', '2.00', '2'), "
        "('WJ', 'jobs', 'J1', 'WT', '1', '', '', '', '4.00', ''), ('W5', 'assemblies', 'A5', 'WD', "
        "'6', '', '', 'BOLT', '', '')"));
    // What a move may touch, in one text: the jobs of both assemblies, the bolts left in the lot,
    // and the bolts each waste entry holds as taken.
    const auto state = [this] {
        return QStringList({jobOf("A4"), jobOf("A5"),
                            value(QStringLiteral("SELECT Quantity FROM VL_PartInventory "
                                                 "WHERE InventoryID = 'L1'")),
                            value(QStringLiteral("SELECT Taken FROM VL_JobWaste WHERE ID = 'W4'")),
                            value(QStringLiteral("SELECT Taken FROM VL_JobWaste WHERE ID = 'W5'"))})
            .join(QLatin1Char('|'));
    };
    const QString before = state();
    // Delta's 2 come back first, yet 5 bolts are not the 6 Epsilon wants: the refusal takes
    // Delta's move and its bolts back too.
    const HttpReply refused = send("POST", "/api/jobs/J1/add-assemblies", chosen("assemblies", {"A4", "A5"}));
    // The order in the request matters: Delta goes first and raises the stock from 3 to 5, and
    // Epsilon then fails on 6. The refusal thus comes when changes are already made, which is the
    // case worth testing.
    ASSERT_EQ(refused.status, 409) << refused.body.constData();
    // The stock's own sentence stands in the middle, with the name of the assembly before it and
    // the refusal of the whole request after it.
    EXPECT_EQ(refused.errorMessage(),
              QStringLiteral("Epsilon: Not enough stock of Bolt: 6 wanted, 5 free. Nothing was changed. "
                             "Nothing was added."))
        << refused.errorMessage().toStdString();
    EXPECT_EQ(state(), before);
    // Pins the state down as well. Two equal texts alone would also pass if the seeding had gone
    // wrong.
    EXPECT_EQ(before, QStringLiteral("||3|2|"));

    const HttpReply added = send("POST", "/api/jobs/J1/add-assemblies", chosen("assemblies", {"A4"}));
    ASSERT_EQ(added.status, 200) << added.body.constData();
    EXPECT_EQ(added.json().value("message").toString(), QStringLiteral("1 assembly was added to the job: Delta."));
    // Delta is in J1 and the lot has 3 + 2 = 5 bolts. W4 no longer holds any as taken, or they
    // would be counted both in the lot and in the waste. Epsilon was not asked for and is as
    // before.
    EXPECT_EQ(state(), QStringLiteral("J1||5||"));
}

TEST_P(Additions, CandidatesAreTheFreeAssembliesThatPassTheFilter)
{
    // Gives the list a part that exists without a name. It has to show as it is stored, unlike
    // GHOST-PART, which is in no table and shows its ID.
    run(QStringLiteral("UPDATE VL_Parts SET Name = '' WHERE PartID = 'WHEEL'"));
    assembly("C1", "Hex Bolt 8", "BOLT");
    assembly("C2", "Bolt", "BOLT");
    assembly("C3", "Bolts", "WHEEL");
    assembly("C4", "Screw M10x20", "GHOST-PART");
    assembly("ZX-9", "Spacer", "BOLT");
    // Reserved is still free to join, so this one belongs in the list. The three below do not: one
    // is built and two are in a job, be it J1 itself or another.
    assembly("C5", "screw m8", "BOLT", "", "Reserved");
    assembly("CB", "Built bolt", "BOLT", "", "Built");
    assembly("CJ1", "Bolt in J1", "BOLT", "J1");
    assembly("CJ2", "Bolt in J2", "BOLT", "J2");
    const auto candidates = [this](const QByteArray &query) { return send("GET", "/api/jobs/J1/candidates" + query); };
    struct Case
    {
        QByteArray query;
        QStringList names;
    };
    // Sorted by name without regard to letter case: "Screw M10x20" comes before "screw m8" because
    // 1 sorts before 8.
    const QStringList everyOne{"Bolt", "Bolts", "Hex Bolt 8", "Screw M10x20", "screw m8", "Spacer"};
    // Semicolons and commas part the terms, and an assembly passes when one of them fits. A blank
    // inside a term belongs to it: "BOLT 8" finds one name where "bolt" finds three. A term
    // without wildcards may stand anywhere in the name. With * or ? it has to fit the whole, so
    // "bolt*" leaves out "Hex Bolt 8" and "b?lt" leaves out "Bolts". Separators alone make no term
    // and filter nothing.
    const Case cases[] = {
        {"", everyOne},
        {"?filter=", everyOne},
        {"?filter=%20;%2C%20,", everyOne},
        {"?filter=bolt", {"Bolt", "Bolts", "Hex Bolt 8"}},
        {"?filter=BOLT%208", {"Hex Bolt 8"}},
        {"?filter=bolt*", {"Bolt", "Bolts"}},
        {"?filter=%2Abolt%2A", {"Bolt", "Bolts", "Hex Bolt 8"}},
        {"?filter=b?lt", {"Bolt"}},
        {"?filter=m8;%20m10", {"Screw M10x20", "screw m8"}},
        {"?filter=m8,nothing", {"screw m8"}},
        {"?filter=nothing", {}},
        // The ID passes where the name does not.
        {"?filter=zx-*", {"Spacer"}},
        {"?filter=*a*a*a*a*a*a*xb%3F", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.constData());
        const HttpReply reply = candidates(c.query);
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        const QJsonObject answer = reply.json();
        EXPECT_EQ(answer.value("jobId").toString(), QStringLiteral("J1"));
        // The answer repeats the filter decoded. For the empty query indexOf gives -1, so mid
        // starts at 0 and the text stays empty.
        EXPECT_EQ(answer.value("filter").toString(),
                  QUrl::fromPercentEncoding(c.query.mid(c.query.indexOf('=') + 1)).left(c.query.isEmpty() ? 0 : 500));
        EXPECT_EQ(valuesOf(answer.value("candidates"), "name"), c.names);
        // All the lists here are short, so the number that fits and the total are both the length
        // of the list.
        EXPECT_EQ(answer.value("total").toInt(), c.names.size());
        EXPECT_EQ(answer.value("fitting").toInt(), c.names.size());
    }

    // Each candidate with its made part by name: stored as it is, or the ID of a part gone.
    const QJsonArray all = candidates("").json().value("candidates").toArray();
    ASSERT_EQ(all.size(), 6);
    const QStringList keys{"id", "name", "partName", "quantity", "status", "problem"};
    QStringList rows;
    for (const QJsonValue &row : all) {
        // A missing key would read as an empty text below, which is also what an empty problem
        // looks like. Counting the keys tells the two apart.
        EXPECT_EQ(row.toObject().keys().size(), keys.size());
        QStringList fields;
        for (const QString &key : keys)
            fields.append(row.toObject().value(key).toString());
        rows.append(fields.join(QLatin1Char('|')));
    }
    // The brackets around the list are needed: the preprocessor does not see braces and would take
    // each comma as the start of another macro argument.
    EXPECT_EQ(rows, (QStringList{"C2|Bolt|Bolt|2|Planned|", "C3|Bolts||2|Planned|", "C1|Hex Bolt 8|Bolt|2|Planned|",
                                 "C4|Screw M10x20|GHOST-PART|2|Planned|", "C5|screw m8|Bolt|2|Reserved|",
                                 "ZX-9|Spacer|Bolt|2|Planned|"}));

    // A filter is cut to 500 characters, and the answer shows what was used.
    const QByteArray longFilter = "*" + QByteArray(600, 'x');
    const HttpReply cut = candidates("?filter=" + longFilter);
    ASSERT_EQ(cut.status, 200);
    EXPECT_EQ(cut.json().value("filter").toString(), QString::fromLatin1(longFilter.left(500)));
    EXPECT_EQ(cut.json().value("total").toInt(), 0);

    const HttpReply missing = send("GET", "/api/jobs/NOPE/candidates");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("no job with ID NOPE"));
}

// curl, trusting the test root, finds candidates with a filter it encodes itself and puts
// them into the job.
TEST_P(Additions, CurlFindsCandidatesAndPutsThemIntoTheJob)
{
    // The other tests use the fixture's own client. Here a separate program checks the certificate
    // and encodes the filter, so the API is seen as a script would use it.
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    // The first name fits "*bolt*", the second "m8", and the third neither, so it has to stay out
    // of the job to the end.
    assembly("C1", "Hex Bolt 8", "BOLT");
    assembly("C2", "Screw M8", "BOLT");
    assembly("C3", "Washer", "BOLT");
    const QString base = QStringLiteral("https://127.0.0.1:%1/api/jobs/J1/").arg(server->httpsPort());
    const auto runCurl = [&](const QStringList &arguments) {
        QProcess process;
        process.start(curl,
                      QStringList{"-sS", "--max-time", "20", "--cacert", testsupport::testCerts().rootCa, "-H",
                                  "Authorization: Bearer " + QString::fromLatin1(AdminKey), "-w", "\n%{http_code}"}
                          + arguments);
        // QProcess learns of the end of the program through events, so its state is polled here.
        // The 25 seconds are more than the 20 curl allows itself: a request that hangs ends with
        // curl's own error text.
        EXPECT_TRUE(testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 25000));
        // curl also exits with 0 on an HTTP error, since it is not told to fail on one. This
        // checks the connection and the certificate, and the status is returned for the caller to
        // check.
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        const QByteArray out = process.readAllStandardOutput();
        // The -w option puts a line break and the status after the body. Cutting at the last line
        // break parts them even if the JSON has line breaks of its own.
        return std::make_pair(out.mid(out.lastIndexOf('\n') + 1).toInt(),
                              QJsonDocument::fromJson(out.left(out.lastIndexOf('\n'))).object());
    };
    // With --get the encoded data goes into the query of a GET and not into a body. The semicolon
    // has to arrive as part of the filter, which the echoed text below confirms.
    const auto [found, candidates] = runCurl({"--get", "--data-urlencode", "filter=*bolt*;m8", base + "candidates"});
    ASSERT_EQ(found, 200);
    EXPECT_EQ(candidates.value("filter").toString(), QStringLiteral("*bolt*;m8"));
    const QStringList ids = valuesOf(candidates.value("candidates"), "id");
    EXPECT_EQ(ids, (QStringList{"C1", "C2"}));
    // The IDs are taken from the answer just read, so the two calls work together as they stand.
    // --data makes this a POST, and the header replaces the form type curl would send otherwise.
    const auto [status, added] = runCurl({"-H", "Content-Type: application/json", "--data",
                                          QString::fromUtf8(chosen("assemblies", ids)), base + "add-assemblies"});
    ASSERT_EQ(status, 200);
    EXPECT_EQ(added.value("message").toString(),
              QStringLiteral("2 assemblies were added to the job: Hex Bolt 8, Screw M8."));
    EXPECT_EQ(QStringList({jobOf("C1"), jobOf("C2"), jobOf("C3")}), (QStringList{"J1", "J1", ""}));
}

// Within the unnamed namespace, as the fixture is, and with its exact name: each TEST_P above runs
// once for every backend.
INSTANTIATE_TEST_SUITE_P(Backends, Additions, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
