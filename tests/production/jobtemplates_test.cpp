// Job templates and their lines, making a job from one, and the clones of parts, templates,
// assemblies and jobs, through the real API over HTTPS on each backend: the names they are
// given, the rows they copy and those they leave, their refusals, and that a refusal or a
// failure part-way leaves nothing.

#include "server/accounts/userrecords.h"
#include "server/accounts/userstore.h"
#include "server/api/guards.h"
#include "server/db/results.h"
#include "server/production/assembly.h"
#include "server/production/requirement.h"
#include "support/backendtest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <gtest/gtest.h>

namespace {

using testsupport::HttpReply;

// An element that is not a string comes out as an empty text, and an answer without the array as
// an empty list, so either one fails a comparison with the expected names.
QStringList textsOf(const QJsonArray &array)
{
    QStringList texts;
    for (const QJsonValue &element : array)
        texts.append(element.toString());
    return texts;
}

// The seed holds templates but no job, no assembly and no job template line. The tests count on
// that: each adds the lines it needs with addLine, and a count of 0 after a refusal means nothing
// was written.
class JobTemplates : public testsupport::ServerDbTest
{
protected:
    QList<testsupport::SeedRecord> records() const override
    {
        using namespace testsupport;
        // T1 needs 2 shafts for each gearbox, and the alloy shaft may stand in for them. JT1
        // starts without lines. T9 is fine for one piece (999999 shafts), but two would need
        // 1999998, so it serves as the line that can be added and yet fails when a job is made.
        return {
            part("GEAR", "Gearbox"),
            part("SHAFT", "Shaft"),
            part("ALLOY", "Alloy shaft"),
            part("BIG", "Casting"),
            assemblyTemplate("T1", "Gearbox", "GEAR"),
            templatePart("T1", "SHAFT", "2"),
            templateRow("/api/assembly-template-substitutes", "T1", "SHAFT", "substituteId", "ALLOY"),
            // Two of it need more than a quantity can say: its needs are refused.
            assemblyTemplate("T9", "Zed casting", "BIG"),
            templatePart("T9", "SHAFT", "999999"),
            {"/api/job-templates", {{"id", "JT1"}, {"name", "Gearbox"}, {"notes", "Every week"}}},
        };
    }
    // A requirement of the template, which every assembly made of it gets as its own.
    void setUpMore() override
    {
        // Written straight into the table. OwnerTable and OwnerID together tie it to T1. The tests
        // look for it again as a Required job attribute, Spindle = CNC, on each assembly made by
        // T1.
        CDBRecord_MachineRequirement requirement;
        requirement.ID = QStringLiteral("MR1");
        requirement.OwnerTable = QStringLiteral("assemblyTemplates");
        requirement.OwnerID = QStringLiteral("T1");
        requirement.Name = QStringLiteral("Spindle");
        requirement.Value = QStringLiteral("CNC");
        requirement.DateAdded = QStringLiteral("2024-01-01T00:00:00Z");
        testsupport::insertRecord<CDBAccess_MachineRequirements>(*db, requirement);
    }

    // quantity is how many pieces one assembly is of, count how many such assemblies the job gets:
    // "2" and "3" make three assemblies of two pieces. Both go as texts just as given, so blanks,
    // "+5" or "007" reach the server's own check.
    HttpReply addLine(const char *jobTemplate, const char *assemblyTemplate, const char *quantity, const char *count)
    {
        return post("/api/job-template-lines", {{"ownerTable", "jobTemplates"},
                                                {"ownerId", jobTemplate},
                                                {"templateId", assemblyTemplate},
                                                {"quantity", quantity},
                                                {"count", count}});
    }
    // The body is sent as it stands, so a test can send none at all or a name of its own. The
    // default, an empty object, asks for no name and leaves the naming to the server.
    HttpReply makeJob(const QByteArray &jobTemplate, const QByteArray &body = "{}")
    {
        return send("POST", "/api/job-templates/" + jobTemplate + "/make-job", body);
    }
    // Counts in the database itself, past the API, so rows that no answer mentions are seen too.
    // The table's name becomes part of the SQL text: pass only names written in the test.
    int count(const QString &table) { return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }

    // A user whose groups give exactly these rights; the session token.
    QByteArray userWith(const QString &name, const QList<QPair<QString, PermissionVerb>> &rights)
    {
        // Gathers the rights by area first, so that an area named twice gives one permission: jobs
        // with Read and jobs with Add become a single jobs entry with both.
        QMap<QString, CDBTableRights> areas;
        for (const auto &right : rights) {
            CDBTableRights &table = areas[right.first];
            // Or-ed with what is there already, or the second right of an area would wipe out the
            // first. Only Read and Add are carried over: another verb would make an entry that
            // grants nothing, so extend this before a test asks for one.
            table.CanRead = table.CanRead || right.second == PermissionVerb::Read;
            table.CanAdd = table.CanAdd || right.second == PermissionVerb::Add;
        }
        QList<CDBGroupPermission> permissions;
        for (auto area = areas.constBegin(); area != areas.constEnd(); ++area)
            permissions.append(CDBGroupPermission{area.key(), area.value()});
        // The class's name is needed here: this overload hides the base's, and a plain call would
        // look only at the one taking pairs and not compile.
        return BackendDbTest::userWith(name, permissions);
    }
};

TEST_P(JobTemplates, JobTemplatesAndTheirLinesAreAddedListedAndChanged)
{
    const HttpReply changed = put("/api/job-templates/JT1", {{"name", "Gearbox"}, {"notes", "Mondays"}});
    ASSERT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(changed.json().value("notes").toString(), QStringLiteral("Mondays"));
    // The search looks in the notes as well as the name, and without regard to case: "monday" is
    // found in "Mondays", which only the change above put there.
    EXPECT_EQ(get("/api/job-templates?search=monday").json().value("total").toInt(), 1);

    // The blanks around the quantity are trimmed and an empty count is taken as 1, so the line
    // answers 2 and 1, and 2 pieces in all.
    const HttpReply added = addLine("JT1", "T1", " 2 ", "");
    ASSERT_EQ(added.status, 201) << added.body.constData();
    const QJsonObject line = added.json();
    EXPECT_EQ(line.value("quantity").toString(), QStringLiteral("2"));
    EXPECT_EQ(line.value("count").toString(), QStringLiteral("1"));
    EXPECT_EQ(line.value("templateName").toString(), QStringLiteral("Gearbox"));
    EXPECT_EQ(line.value("partName").toString(), QStringLiteral("Gearbox"));
    EXPECT_EQ(line.value("pieces").toString(), QStringLiteral("2"));
    const QByteArray linePath = "/api/job-template-lines/" + line.value("id").toString().toUtf8();
    // Only the count is sent. The quantity keeps its 2, which the pieces show: 2 x 7 = 14.
    const HttpReply more = put(linePath, {{"count", "7"}});
    ASSERT_EQ(more.status, 200) << more.body.constData();
    EXPECT_EQ(more.json().value("pieces").toString(), QStringLiteral("14"));

    struct Refusal
    {
        const char *templateId;
        const char *quantity;
        const char *count;
        int status;
        QString message;
    };
    // The first case leans on the change above: its message quotes the count of 7 now stored for
    // T1. The cases of a bad quantity or count use T9, which has no line here yet, so the refusal
    // can come only from the field and not from the template being there already.
    const Refusal refusals[] = {
        {"T1", "1", "1", 409,
         "This job template has Gearbox already (7 assemblies). Change how many assemblies of it there are instead."},
        {"NOPE", "1", "1", 400, "There is no assembly template NOPE."},
        {"", "1", "1", 400, "Choose the assembly template the assemblies are made by."},
        {"T9", "", "1", 400, "Say how many pieces each assembly is of."},
        {"T9", "2.5", "1", 400, "Quantity - how many to make - must be a whole number, 1 or more (at most 6 digits)."},
        {"T9", "1", "101", 400, "How many assemblies there are is a whole number from 1 to 100."},
        {"T9", "1", "+5", 400, "How many assemblies there are is a whole number from 1 to 100."},
    };
    for (const Refusal &refusal : refusals) {
        const HttpReply reply = addLine("JT1", refusal.templateId, refusal.quantity, refusal.count);
        EXPECT_EQ(reply.status, refusal.status) << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), refusal.message);
    }
    // A change goes through the same range as an addition: 0 is below the lowest count of 1.
    const HttpReply changedBadly = put(linePath, {{"count", "0"}});
    EXPECT_EQ(changedBadly.status, 400);
    // Digits alone are asked for, so leading zeros pass where "+5" did not, and the text is kept
    // as typed: the list below gives back "007". That T9 can be added at all shows that none of
    // its refusals above left a line.
    ASSERT_EQ(addLine("JT1", "T9", "1", "007").status, 201);
    // By the assembly templates' names.
    const QJsonArray listed =
        get("/api/job-template-lines?table=jobTemplates&key=JT1").json().value("jobTemplateLines").toArray();
    // Two lines, T1's and T9's. Gearbox sorts before Zed casting.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.at(0).toObject().value("templateName").toString(), QStringLiteral("Gearbox"));
    EXPECT_EQ(listed.at(1).toObject().value("count").toString(), QStringLiteral("007"));
}

TEST_P(JobTemplates, MakingAJobNamesItAndItsAssembliesAndWritesTheirNeedsAndRequirements)
{
    // Three assemblies of two pieces each. The numbers differ so that the count and the quantity
    // cannot be mistaken for each other in the checks below.
    ASSERT_EQ(addLine("JT1", "T1", "2", "3").status, 201);
    const HttpReply made = makeJob("JT1", QByteArray());
    ASSERT_EQ(made.status, 201) << made.body.constData();
    const QJsonObject job = made.json().value("job").toObject();
    // The first ten characters of the time stamp are the date. It is taken from the job itself and
    // not from the test's clock, so the expected name holds even if midnight passes between the
    // two.
    const QString day = job.value("dateAdded").toString().left(10);
    EXPECT_EQ(job.value("name").toString(), QStringLiteral("Gearbox ") + day);
    EXPECT_EQ(job.value("notes").toString(), QStringLiteral("Every week"));
    const QStringList names = {"Gearbox (1 of 3)", "Gearbox (2 of 3)", "Gearbox (3 of 3)"};
    EXPECT_EQ(textsOf(made.json().value("assemblies").toArray()), names);
    EXPECT_EQ(made.json().value("message").toString(),
              QStringLiteral("The job Gearbox %1 was made, with 3 assemblies: %2.").arg(day, names.join(", ")));

    const QString jobId = job.value("id").toString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_Assemblies WHERE JobID = ? AND Status = 'Planned' AND Quantity = '2' "
                    "AND TemplateID = 'T1' AND PartID = 'GEAR'",
                    {jobId}),
              QStringLiteral("3"));
    // Two shafts for each of two builds, and the template's requirement as required.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_AssemblyParts P JOIN VL_Assemblies A ON A.ID = P.AssemblyID WHERE "
                    "A.JobID = ? AND P.PartID = 'SHAFT' AND P.Quantity = '4'",
                    {jobId}),
              QStringLiteral("3"));
    // One row for each assembly, not one for the job: the requirement is copied to all three.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobAttributes J JOIN VL_Assemblies A ON A.ID = J.AssemblyID WHERE "
                    "A.JobID = ? AND J.Kind = 'Required' AND J.Name = 'Spindle' AND J.Value = 'CNC'",
                    {jobId}),
              QStringLiteral("3"));

    // Again the same day, and with a job of that name in lower case: numbered.
    EXPECT_EQ(makeJob("JT1").json().value("job").toObject().value("name").toString(),
              QStringLiteral("Gearbox %1 (2)").arg(day));
    // Only the first job's name is lowered. A comparison that minded case would find the plain
    // name free and give it again. Ignoring case, the plain name and (2) are both taken, so the
    // next is (3).
    run(QStringLiteral("UPDATE VL_Jobs SET Name = LOWER(Name) WHERE ID = ?"), {jobId});
    EXPECT_EQ(makeJob("JT1").json().value("job").toObject().value("name").toString(),
              QStringLiteral("Gearbox %1 (3)").arg(day));
    // A name asked for is taken trimmed, even when a job has it; blanks ask for none.
    EXPECT_EQ(makeJob("JT1", R"({"name":" Rush "})").json().value("job").toObject().value("name").toString(),
              QStringLiteral("Rush"));
    EXPECT_EQ(makeJob("JT1", R"({"name":"Rush"})").json().value("job").toObject().value("name").toString(),
              QStringLiteral("Rush"));
    // A name of blanks falls back to the made-up one. The plain name, (2) and (3) are taken, and
    // the two jobs called Rush do not count, which gives (4).
    EXPECT_EQ(makeJob("JT1", R"({"name":"  "})").json().value("job").toObject().value("name").toString(),
              QStringLiteral("Gearbox %1 (4)").arg(day));
}

TEST_P(JobTemplates, AJobIsMadeOfAtMost500AssembliesAndARefusalLeavesNothing)
{
    ASSERT_EQ(post("/api/job-templates", {{"id", "JT2"}, {"name", "Big week"}}).status, 201);
    // A line holds at most 100 assemblies and a job template takes an assembly template only once,
    // so reaching 500 needs five templates with a line each.
    for (int i = 1; i <= 5; ++i) {
        const QByteArray id = "TB" + QByteArray::number(i);
        ASSERT_EQ(post("/api/assembly-templates",
                       {{"id", QString::fromLatin1(id)}, {"name", "Batch " + QString::number(i)}, {"partId", "SHAFT"}})
                      .status,
                  201);
        ASSERT_EQ(addLine("JT2", id.constData(), "1", "100").status, 201);
    }
    // The one that goes over the limit: 5 x 100 + 1 = 501.
    ASSERT_EQ(addLine("JT2", "T1", "1", "1").status, 201);
    const HttpReply tooMany = makeJob("JT2");
    EXPECT_EQ(tooMany.status, 409);
    EXPECT_EQ(tooMany.errorMessage(),
              QStringLiteral("501 assemblies are more than a job is made with at once (500). Nothing was made."));
    // Neither count can be below 0, so a sum of 0 means both tables are empty.
    EXPECT_EQ(count("VL_Jobs") + count("VL_Assemblies"), 0);

    // Back to exactly 500, the highest number allowed, which must still be made.
    run(QStringLiteral("DELETE FROM VL_JobTemplateLines WHERE JobTemplateID = 'JT2' AND TemplateID = 'T1'"));
    const HttpReply made = makeJob("JT2");
    ASSERT_EQ(made.status, 201) << made.body.constData();
    EXPECT_EQ(made.json().value("assemblies").toArray().size(), 500);
    // The message spells out the first 12 names and only counts the rest, 500 - 12 = 488, while
    // the list in the answer holds all 500.
    EXPECT_TRUE(made.json().value("message").toString().endsWith(QStringLiteral(" and 488 more.")));
    EXPECT_EQ(count("VL_Assemblies"), 500);

    // The third assembly's needs are refused: neither the job nor the first two remain.
    ASSERT_EQ(addLine("JT1", "T1", "1", "2").status, 201);
    // The empty count means one assembly. Its two pieces need 2 x 999999 shafts, more than a
    // quantity can say, and this is found only when the job is made: adding the line is accepted.
    ASSERT_EQ(addLine("JT1", "T9", "2", "").status, 201);
    const HttpReply refused = makeJob("JT1");
    EXPECT_EQ(refused.status, 409) << refused.body.constData();
    EXPECT_TRUE(refused.errorMessage().startsWith(QStringLiteral("Zed casting: ")));
    EXPECT_TRUE(refused.errorMessage().endsWith(QStringLiteral(" Nothing was made.")));
    // The one job and the 500 assemblies are those made from JT2 above, so the refused job added
    // to neither.
    EXPECT_EQ(count("VL_Jobs"), 1);
    EXPECT_EQ(count("VL_Assemblies"), 500);
    // The two gearboxes made before the refusal would have had a Spindle row each. None is left,
    // and the 500 from JT2 have none, as their templates carry no requirement.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobAttributes"), QStringLiteral("0"));

    // A bad line is named before anything is made; no lines at all say so.
    run(QStringLiteral("UPDATE VL_JobTemplateLines SET Quantity = '', AssemblyCount = '' WHERE TemplateID = 'T9'"));
    // The empty count is read as 1 but the empty quantity has no such default, hence "1 of
    // nothing". The row is emptied by SQL because the API refuses a line without a quantity.
    EXPECT_EQ(makeJob("JT1").errorMessage(),
              QStringLiteral("The line for Zed casting does not say how many assemblies of how many pieces (it says 1 "
                             "of nothing): put it right in Gearbox. Nothing was made."));
    ASSERT_EQ(post("/api/job-templates", {{"id", "JT3"}, {"name", "Empty"}}).status, 201);
    EXPECT_EQ(makeJob("JT3").errorMessage(),
              QStringLiteral("Empty says no assemblies yet: add the assemblies a job of it has first. Nothing was "
                             "made."));
    const HttpReply missing = makeJob("NOPE");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("no job template with ID NOPE"));
    // Still only the job from JT2: the bad line, the empty template and the unknown one made none.
    EXPECT_EQ(count("VL_Jobs"), 1);
}

TEST_P(JobTemplates, MakeJobAsksEveryRightBeforeItReadsTheBody)
{
    ASSERT_EQ(addLine("JT1", "T1", "1", "1").status, 201);
    // Without a token the body is never looked at.
    for (const QByteArray &body : {QByteArray("not json"), QByteArray(R"({"name":5})")}) {
        // The empty last argument sends no session token. Either body would be answered 400 if it
        // were read first, so 401 shows that the user is asked for before the body.
        EXPECT_EQ(send("POST", "/api/job-templates/JT1/make-job", body, QByteArray()).status, 401);
    }
    using Right = QPair<QString, PermissionVerb>;
    // Making a job reads both kinds of template and adds both jobs and assemblies, so it takes
    // these four rights together.
    const QList<Right> all = {{"jobTemplates", PermissionVerb::Read},
                              {"assemblyTemplates", PermissionVerb::Read},
                              {"jobs", PermissionVerb::Add},
                              {"assemblies", PermissionVerb::Add}};
    // Takes one right away at a time, with a user for each, so that every one of the four is shown
    // to be needed by itself.
    for (int missing = 0; missing < all.size(); ++missing) {
        QList<Right> some = all;
        some.removeAt(missing);
        const QByteArray token = userWith(QStringLiteral("lacks%1").arg(missing), some);
        // The body is no JSON on purpose: were it read before the rights, the answer would be 400
        // and not 403.
        EXPECT_EQ(send("POST", "/api/job-templates/JT1/make-job", "not json", token).status, 403) << missing;
    }
    // Has the four rights and no others, so the 201 answers below show that they are enough.
    const QByteArray allowed = userWith(QStringLiteral("maker"), all);
    // A body of white space counts as none, and a missing name is fine, but a name that is there
    // must be a text: null is refused just like 5. An empty message here means that the text is
    // not compared.
    const struct
    {
        QByteArray body;
        int status;
        QString message;
    } bodies[] = {
        {"not json", 400, QString()},
        {R"({"name":5})", 400, "The job's name is a text."},
        {R"({"name":null})", 400, "The job's name is a text."},
        {" \r\n ", 201, QString()},
        {R"({"name":"Mine"})", 201, QString()},
    };
    for (const auto &body : bodies) {
        const HttpReply reply = send("POST", "/api/job-templates/JT1/make-job", body.body, allowed);
        EXPECT_EQ(reply.status, body.status) << body.body.constData() << ": " << reply.body.constData();
        if (!body.message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage(), body.message);
        }
    }
    // From the two bodies answered 201. The three refused ones made no job.
    EXPECT_EQ(count("VL_Jobs"), 2);
}

TEST_P(JobTemplates, ClonesTakeACopyMarkAndTheirChildRowsButNoHistory)
{
    // The part with an attribute, a supplier line and a requirement.
    ASSERT_EQ(post("/api/suppliers", {{"id", "S1"}, {"name", "Steel Ltd"}}).status, 201);
    ASSERT_EQ(post("/api/part-suppliers", {{"ownerTable", "parts"}, {"ownerId", "SHAFT"}, {"supplierId", "S1"}}).status,
              201);
    // Gives the source a part number, so that the copies' empty one below shows it was left out
    // and not merely absent.
    ASSERT_EQ(put("/api/parts/SHAFT", {{"name", "Shaft"}, {"partNumber", "SH-1"}}).status, 200);
    CDBRecord_MachineRequirement requirement;
    requirement.ID = QStringLiteral("MR2");
    requirement.OwnerTable = QStringLiteral("parts");
    requirement.OwnerID = QStringLiteral("SHAFT");
    requirement.Name = QStringLiteral("Chuck");
    requirement.DateAdded = QStringLiteral("2024-01-01T00:00:00Z");
    QString error;
    ASSERT_EQ(CDBAccess_MachineRequirements::Insert(*db, requirement, error), DBResult::Done) << error.toStdString();
    // The first copy gets the bare mark and the numbers start at 2 with the next one.
    const QStringList expected = {"Shaft (copy)", "Shaft (copy 2)"};
    QString copyId;
    for (const QString &name : expected) {
        // The clone takes nothing from the body: one that is no JSON still answers 201.
        const HttpReply cloned = send("POST", "/api/parts/SHAFT/clone", "not json");
        ASSERT_EQ(cloned.status, 201) << cloned.body.constData();
        EXPECT_EQ(cloned.json().value("name").toString(), name);
        EXPECT_EQ(cloned.json().value("partNumber").toString(), QString());
        // Ends as the ID of the last copy, "Shaft (copy 2)", whose child rows are counted next and
        // which is then cloned itself.
        copyId = cloned.json().value("partId").toString();
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_PartSuppliers WHERE PartID = ?", {copyId}), QStringLiteral("1"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_MachineRequirements WHERE OwnerID = ?", {copyId}), QStringLiteral("1"));
    // The mark of a copy is not marked again.
    EXPECT_EQ(send("POST", "/api/parts/" + copyId.toUtf8() + "/clone").json().value("name").toString(),
              QStringLiteral("Shaft (copy 3)"));

    // The template with its lines, substitutes and requirements.
    const HttpReply tpl = send("POST", "/api/assembly-templates/T1/clone");
    ASSERT_EQ(tpl.status, 201) << tpl.body.constData();
    const QString tplId = tpl.json().value("id").toString();
    EXPECT_EQ(tpl.json().value("name").toString(), QStringLiteral("Gearbox (copy)"));
    // The seed gave T1 one line and one substitute, so one row of each is a full copy, neither
    // missing nor doubled.
    for (const char *table :
         {"VL_AssemblyTemplateParts", "VL_AssemblyTemplateSubstitutes", "VL_AssemblyTemplateOutputs"}) {
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TemplateID = ?").arg(QLatin1String(table)),
                        {tplId}),
                  QStringLiteral("1"))
            << table;
    }
    // T1's Spindle requirement, now owned by the copy's ID.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_MachineRequirements WHERE OwnerID = ?", {tplId}), QStringLiteral("1"));

    // A built assembly that took the substitute is cloned planned, with fresh needs and its
    // substitution, into no job.
    ASSERT_EQ(addLine("JT1", "T1", "3", "2").status, 201);
    const HttpReply made = makeJob("JT1");
    ASSERT_EQ(made.status, 201) << made.body.constData();
    const QString jobId = made.json().value("job").toObject().value("id").toString();
    // Found by name, which is unique here because this is the only job made so far in this test.
    const QString assemblyId = value("SELECT ID FROM VL_Assemblies WHERE Name = 'Gearbox (1 of 2)'");
    // Needs an assembly that is still planned in this test's order: the substitution comes first
    // and only then is the assembly marked as built by SQL.
    ASSERT_EQ(CDBAccess_Assemblies::Substitute(*db, assemblyId, QStringLiteral("SHAFT"), QStringLiteral("ALLOY"),
                                               error),
              CheckedWrite::Done)
        << error.toStdString();
    run(QStringLiteral("UPDATE VL_Assemblies SET Status = 'Built', TotalCost = '12.00', BuiltLotID = 'L1', DateBuilt "
                       "= '2024-02-02T00:00:00Z' WHERE ID = ?"),
        {assemblyId});
    // A row of what the built assembly made, written by hand to go with the state above: 3 pieces
    // at 4.00 are its total of 12.00. Without it, the later count of 0 for the copy would prove
    // nothing.
    run(QStringLiteral("INSERT INTO VL_AssemblyOutputs (ID, AssemblyID, PartID, Quantity, Material, LotID, "
                       "ProductLotID, UnitCost) VALUES ('O1', ?, 'GEAR', '3', '', 'L1', '', '4.00')"),
        {assemblyId});
    const HttpReply assembly = send("POST", "/api/assemblies/" + assemblyId.toUtf8() + "/clone");
    ASSERT_EQ(assembly.status, 201) << assembly.body.constData();
    const QJsonObject copy = assembly.json();
    // "(1 of 2)" is not a copy mark, so it stays and the mark is added behind it.
    EXPECT_EQ(copy.value("name").toString(), QStringLiteral("Gearbox (1 of 2) (copy)"));
    EXPECT_EQ(copy.value("status").toString(), QStringLiteral("Planned"));
    // Joined into one text, which is empty only if all four are: a single check that no job, cost,
    // lot or build date came along.
    EXPECT_EQ(copy.value("jobId").toString() + copy.value("totalCost").toString() + copy.value("builtLotId").toString()
                  + copy.value("dateBuilt").toString(),
              QString());
    EXPECT_EQ(value("SELECT PartID || ':' || Quantity || ':' || SubstitutesFor FROM VL_AssemblyParts WHERE "
                    "AssemblyID = ?",
                    {copy.value("id").toString()}),
              QStringLiteral("ALLOY:6:SHAFT"));
    // The Spindle requirement that the source got from T1.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_JobAttributes WHERE AssemblyID = ?", {copy.value("id").toString()}),
              QStringLiteral("1"));
    // What the source made is its history, not the copy's.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_AssemblyOutputs WHERE AssemblyID = ?", {copy.value("id").toString()}),
              QStringLiteral("0"));

    // The job with its assemblies under their own names.
    const HttpReply job = send("POST", "/api/jobs/" + jobId.toUtf8() + "/clone");
    ASSERT_EQ(job.status, 201) << job.body.constData();
    // Two and not three: the clone of the single assembly above belongs to no job, so the job
    // still has only its own. One of the two is built, and the next check finds both copies
    // planned.
    EXPECT_EQ(job.json().value("assemblies").toInt(), 2);
    EXPECT_TRUE(job.json().value("name").toString().endsWith(QStringLiteral(" (copy)")));
    // In LIKE the underscore stands for exactly one character, and nothing may follow the closing
    // bracket: (1 of 2) and (2 of 2) match, a name ending in "(copy)" would not.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_Assemblies WHERE JobID = ? AND Status = 'Planned' AND Name LIKE "
                    "'Gearbox (_ of 2)'",
                    {job.json().value("id").toString()}),
              QStringLiteral("2"));
}

TEST_P(JobTemplates, CloneRefusalsAndFailuresStoreNothing)
{
    const struct
    {
        QByteArray path;
        QString kind;
    } kinds[] = {{"/api/parts/NOPE/clone", "part"},
                 {"/api/assembly-templates/NOPE/clone", "assembly template"},
                 {"/api/assemblies/NOPE/clone", "assembly"},
                 {"/api/jobs/NOPE/clone", "job"}};
    for (const auto &kind : kinds) {
        const HttpReply reply = send("POST", kind.path);
        EXPECT_EQ(reply.status, 404) << kind.path.constData();
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("no %1 with ID NOPE").arg(kind.kind));
    }
    // The number to come back to: it is compared after the refusal and again after the failure
    // part-way.
    const int parts = count("VL_Parts");
    // A source whose stored unit no longer passes the part's check.
    run(QStringLiteral("UPDATE VL_Parts SET Unit = ? WHERE PartID = 'SHAFT'"), {QString(60, QLatin1Char('u'))});
    // The long unit was put there by SQL, and the clone checks the copied values again before it
    // stores them. The fault lies in the stored part and not in the request, and the answer is
    // 409.
    const HttpReply refused = send("POST", "/api/parts/SHAFT/clone");
    EXPECT_EQ(refused.status, 409);
    EXPECT_TRUE(refused.errorMessage().startsWith(QStringLiteral("The part cannot be cloned: ")))
        << refused.body.constData();
    EXPECT_EQ(count("VL_Parts"), parts);

    // A failure after the part's row is written takes it back.
    ASSERT_EQ(post("/api/suppliers", {{"id", "S1"}, {"name", "Steel Ltd"}}).status, 201);
    ASSERT_EQ(post("/api/part-suppliers", {{"ownerTable", "parts"}, {"ownerId", "GEAR"}, {"supplierId", "S1"}}).status,
              201);
    // GEAR has a supplier line just so that its clone reaches this statement: for a part without
    // one there would be no such row to copy and nothing would fail.
    faulty->failOn(QStringLiteral("INSERT INTO VL_PartSuppliers"));
    const HttpReply failed = send("POST", "/api/parts/GEAR/clone");
    // Healed before the checks, as the requests that follow use the same database.
    faulty->heal();
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The part could not be cloned."));
    // The part's row had been written when the supplier row failed, so an unchanged count shows
    // that both belong to one transaction.
    EXPECT_EQ(count("VL_Parts"), parts);

    // A job clone asks the add right on assemblies too.
    ASSERT_EQ(post("/api/jobs", {{"id", "J1"}, {"name", "Week 1"}}).status, 201);
    const QByteArray jobsOnly =
        userWith(QStringLiteral("jobs only"), {{"jobs", PermissionVerb::Read}, {"jobs", PermissionVerb::Add}});
    // Reading and adding jobs is not enough, even though J1 has no assembly to copy: the right is
    // asked whatever the job holds.
    EXPECT_EQ(send("POST", "/api/jobs/J1/clone", QByteArray(), jobsOnly).status, 403);
    EXPECT_EQ(count("VL_Jobs"), 1);
}

// Runs every test above once for each backend in the list, with the backend's name in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, JobTemplates, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
