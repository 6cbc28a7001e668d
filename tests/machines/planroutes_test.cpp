// The planning routes of an assembly template end to end: the real server over HTTPS on each
// backend, with the template, parts, machines and template machines of the estimate's rows.
// Reloading requirements from the parts, the machine options for N builds, planning an
// assembly with a machine put down for it, and what a refused or failed plan leaves behind.

#include "estimatefixture.h"

#include "server/db/amounts.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using testsupport::HttpCall;
using testsupport::HttpReply;

namespace {

using testsupport::jsonText;

// A decimal text in units of 10^-scale; -1 when it does not read.
qint64 scaled(const QString &text, int scale)
{
    qint64 value = -1;
    // The answer of the parse decides, not the content of value, so a text that fails halfway
    // still gives -1. At scale 2 the text 2.50 gives 250, which lets the tests compare amounts as
    // whole numbers rather than as stored text.
    return ParseFixedDecimal(text.trimmed(), scale, value) ? value : -1;
}

// A value that is no array, such as a missing key, gives an empty list, so an isEmpty() check on
// the result also passes when the key is absent. An element that is not a string still counts, as
// an empty text.
QStringList textsOf(const QJsonValue &array)
{
    QStringList texts;
    for (const QJsonValue &element : array.toArray())
        texts.append(element.toString());
    return texts;
}

// The fixture for the routes that change a template or plan from it. The base class brings the
// rows, the server and the fault switch; this class adds short calls to T-1 as the administrator
// and a count of what a plan stored. GoogleTest makes a new fixture for each test and backend, so
// plans pile up within a test but not from one test to the next.
class PlanRoutes : public machinetest::MachineEstimateData
{
protected:
    void SetUp() override
    {
        MachineEstimateData::SetUp();
        // A skip or a fatal failure in the base SetUp() ends just that function and control comes
        // back here. Without this check the server would be started on a half-made fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A failed ASSERT inside startServer() returns from that function alone; the macro passes
        // the failure on, and GoogleTest then leaves the test body out.
        ASSERT_NO_FATAL_FAILURE(startServer());
    }

    HttpReply post(const QByteArray &path, const QJsonObject &body)
    {
        return server->send("POST", path, AdminKey, jsonText(body));
    }
    HttpReply plan(const QJsonObject &body) { return post("/api/assembly-templates/T-1/plan-assembly", body); }
    // The route takes no body: the template in the path is all it needs. The default suits most
    // calls here, and another ID serves to ask for a template that does not exist.
    HttpReply reload(const QByteArray &templateId = "T-1")
    {
        return server->send("POST", "/api/assembly-templates/" + templateId + "/reload-machine-attributes", AdminKey,
                            QByteArray());
    }
    // Name and value are handed on untrimmed, so a test can check how the reload treats blanks and
    // letter case. A null value becomes an empty text, which stands for a requirement with a name
    // and no value, as Spindle has below.
    void partRequirement(const QString &partId, const QString &name, const QString &value)
    {
        put(MachineRequirementsTableTemplate(), {{"ID", nextId("PR")},
                                                 {"OwnerTable", "parts"},
                                                 {"OwnerID", partId},
                                                 {"Name", name},
                                                 {"Value", value.isNull() ? QStringLiteral("") : value},
                                                 {"DateAdded", nextDate()}});
    }
    // What is stored of the assemblies and what hangs on them.
    QString stored()
    {
        // The counts run over whole tables, not over one assembly, so a row left behind without
        // its assembly shows as well. One text for all four means that a failing comparison prints
        // the complete state at once.
        return QStringLiteral("%1 assemblies, %2 needs, %3 attributes, %4 machines")
            .arg(value(QStringLiteral("SELECT COUNT(*) FROM VL_Assemblies")),
                 value(QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyParts")),
                 value(QStringLiteral("SELECT COUNT(*) FROM VL_JobAttributes")),
                 value(QStringLiteral("SELECT COUNT(*) FROM VL_JobMachines")));
    }
};

// This must keep the exact wording of stored(). It holds for PlanRoutes, whose data starts without
// assemblies, but not for TemplateBuildRoutes below, which stores built assemblies in its SetUp().
const QString NothingStored = QStringLiteral("0 assemblies, 0 needs, 0 attributes, 0 machines");

} // namespace

// Each TEST_P of PlanRoutes runs once for each backend listed here; without an instantiation the
// tests would be defined but not run.
INSTANTIATE_TEST_SUITE_P(Backends, PlanRoutes, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

// Finding no machine does not refuse a plan: all five cases answer 201, and the message tells why
// no machine was put down. The cases share one database, so the checks go by the ID from the reply
// and the total is counted at the end.
TEST_P(PlanRoutes, APlannedAssemblyHasItsNeedsRequirementsAndTheCheapestFittingMachine)
{
    const struct
    {
        // Quantities are sent as a number, a text and a text with blanks, and all of them are
        // taken. The model " LATHE " must find Lathe despite blanks and capitals.
        QJsonObject body;
        const char *quantity;
        // Empty means that no machine is expected, and it switches off the checks of the machine
        // row below. With a model of Lathe, beta wins over Alpha by 0.01 an hour, and Gamma is
        // passed over because it has no rate to compare.
        const char *machineId;
        const char *message;
    } cases[] = {
        // Lathes: Alpha 40.00, beta 39.99 and Gamma without a rate, all with coolant.
        {{{"name", " Run 1 "}, {"quantity", 2}, {"machineModel", " LATHE "}},
         "2",
         "M-BETA",
         "Run 1 is planned, with beta put down for it at the template's times."},
        {{{"name", "Run 2"}, {"quantity", " 2 "}}, "2", "", "Run 2 is planned."},
        {{{"name", "Run 3"}, {"quantity", "1"}, {"machineModel", "Mill"}},
         "1",
         "",
         "Run 3 is planned. No machine was put down for it: no machine of the model Mill has what it requires."},
        {{{"name", "Run 4"}, {"quantity", 3}, {"machineModel", "Saw"}},
         "3",
         "",
         "Run 4 is planned. No machine was put down for it: the template says no time for the model Saw."},
        {{{"name", "Run 5"}, {"quantity", 1}, {"machineModel", "Anvil"}},
         "1",
         "",
         "Run 5 is planned. No machine was put down for it: no machine of the model Anvil has what it requires."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const HttpReply reply = plan(c.body);
        // The test stops here on a refusal, since the queries below need the ID of a stored
        // assembly.
        ASSERT_EQ(reply.status, 201) << reply.body.constData();
        const QJsonObject answer = reply.json();
        const QString id = answer.value("id").toString();
        EXPECT_FALSE(id.isEmpty());
        EXPECT_EQ(answer.value("name").toString(), c.body.value("name").toString().trimmed());
        EXPECT_EQ(answer.value("quantity").toString(), QLatin1String(c.quantity));
        EXPECT_EQ(answer.value("status").toString(), QStringLiteral("Planned"));
        EXPECT_EQ(answer.value("templateId").toString(), QStringLiteral("T-1"));
        EXPECT_EQ(answer.value("partId").toString(), QStringLiteral("FRAME"));
        EXPECT_EQ(answer.value("message").toString(), QLatin1String(c.message));
        EXPECT_EQ(answer.value("machineId").toString(), QLatin1String(c.machineId));
        // A missing key reads as a null QString, which equals an empty one, so for the cases
        // without a machine this accepts both an empty name and none at all.
        EXPECT_EQ(answer.value("machineName").toString(), *c.machineId ? QStringLiteral("beta") : QString());

        // Two bars a build, and what the template requires of a machine.
        EXPECT_EQ(value(QStringLiteral("SELECT PartID FROM VL_AssemblyParts WHERE AssemblyID = ?"), {id}),
                  QStringLiteral("STEEL"));
        // Two bars a build are 2000 thousandths: a quantity of 2 must have stored 4.000, read as
        // 4000. A stored text that does not parse gives -1 and fails the comparison.
        EXPECT_EQ(scaled(value(QStringLiteral("SELECT Quantity FROM VL_AssemblyParts WHERE AssemblyID = ?"), {id}), 3),
                  2000 * QString(QLatin1String(c.quantity)).toLongLong());
        // Bed is required without a value, and it must be stored as an empty text: in SQL, Value =
        // '' does not match a NULL, so a NULL would bring the count down to 1.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_JobAttributes WHERE AssemblyID = ? AND Kind = "
                                       "'Required' AND ((Name = 'Coolant' AND Value = 'Yes') OR (Name = 'Bed' AND "
                                       "Value = ''))"),
                        {id}),
                  QStringLiteral("2"));
        const QString machines = value(QStringLiteral("SELECT COUNT(*) FROM VL_JobMachines WHERE OwnerTable = "
                                                      "'assemblies' AND OwnerID = ?"),
                                       {id});
        // For the cases without a machine this shows that the message is true of the database too:
        // no row was written with an empty machine ID.
        EXPECT_EQ(machines, *c.machineId ? QStringLiteral("1") : QStringLiteral("0"));
        if (*c.machineId) {
            // The template's Lathe times: 0.50 to set up and 1.25 a build.
            EXPECT_EQ(value(QStringLiteral("SELECT MachineID FROM VL_JobMachines WHERE OwnerID = ?"), {id}),
                      QLatin1String(c.machineId));
            // Setup is done once whatever the number of builds, so the template's 0.50 is stored
            // unchanged, as 50 hundredths.
            EXPECT_EQ(scaled(value(QStringLiteral("SELECT SetupHours FROM VL_JobMachines WHERE OwnerID = ?"), {id}), 2),
                      50);
            // Run time grows with the builds: 1.25 times 2 is 2.50, or 250 hundredths. The number
            // is fixed for a quantity of 2, so a new case that gets a machine for another quantity
            // would need its own expected value.
            EXPECT_EQ(scaled(value(QStringLiteral("SELECT RunHours FROM VL_JobMachines WHERE OwnerID = ?"), {id}), 2),
                      250);
        }
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_Assemblies")), QStringLiteral("5"));
}

// curl, a client of its own, plans with the number of builds as a JSON number.
TEST_P(PlanRoutes, CurlPlansAnAssemblyWithItsMachine)
{
    // findExecutable() searches the PATH and gives an empty text when it finds nothing; the test
    // is then skipped, not failed.
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    QProcess process;
    // curl gives up after 20 seconds, before the wait of 30 seconds below does, so a server that
    // hangs shows as an exit code with curl's own words. The -sS options hide the progress display
    // but keep errors, and --json makes the request a POST with the JSON content type. The test
    // root certificate lets curl check the server's certificate as usual.
    process.start(
        curl,
        {"-sS", "--max-time", "20", "--cacert", testsupport::testCerts().rootCa, "-H",
         "Authorization: Bearer " + QString::fromLatin1(AdminKey), "--json",
         R"({"name": "Rush", "quantity": 3, "machineModel": "lathe"})",
         QStringLiteral("https://127.0.0.1:%1/api/assembly-templates/T-1/plan-assembly").arg(server->httpsPort())});
    // The server answers in this thread: the event loop runs while curl waits for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
    // An exit code of 0 says that the exchange worked, not that the plan was accepted: without a
    // fail option curl also ends with 0 on an HTTP error status. The fields checked below show the
    // difference.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_EQ(answer.value("quantity").toString(), QStringLiteral("3"));
    EXPECT_EQ(answer.value("machineName").toString(), QStringLiteral("beta"));
    EXPECT_EQ(answer.value("message").toString(),
              QStringLiteral("Rush is planned, with beta put down for it at the template's times."));
    // One plan gives one assembly, one need for the steel, the two attributes Bed and Coolant, and
    // the row for beta.
    EXPECT_EQ(stored(), QStringLiteral("1 assemblies, 1 needs, 2 attributes, 1 machines"));
}

TEST_P(PlanRoutes, ARefusedPlanLeavesNothingStored)
{
    // A missing quantity, a fraction and a boolean get the same sentence. The quantity 999999 has
    // six digits and passes that check, but 2 times 999999 is 1999998 bars, which the need cannot
    // hold.
    const struct
    {
        QByteArray templateId;
        QJsonObject body;
        int status;
        const char *message;
    } cases[] = {
        {"T-1",
         {{"name", "Run"}, {"machineModel", "Lathe"}},
         400,
         "Quantity - how many to make - must be a whole number, 1 or more (at most 6 digits)."},
        {"T-1",
         {{"name", "Run"}, {"quantity", 2.5}},
         400,
         "Quantity - how many to make - must be a whole number, 1 or more (at most 6 digits)."},
        {"T-1",
         {{"name", "Run"}, {"quantity", true}},
         400,
         "Quantity - how many to make - must be a whole number, 1 or more (at most 6 digits)."},
        // Refused by the needs once the assembly is written: two bars a build are too many.
        {"T-1",
         {{"name", "Run"}, {"quantity", 999999}, {"machineModel", "Lathe"}},
         400,
         "999999 of them would need more of part STEEL than a quantity can say (2 each)."},
        {"T-1", {{"name", "  "}, {"quantity", 1}}, 400, "Name is required."},
        {"T-9", {{"name", "Run"}, {"quantity", 1}}, 404, "no assembly template with ID T-9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const HttpReply reply = post("/api/assembly-templates/" + c.templateId + "/plan-assembly", c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), QLatin1String(c.message)) << reply.body.constData();
        // Counted after each case, so a leftover is reported under the trace of the case that
        // caused it. For the 999999 case it proves a rollback, as the assembly had already been
        // written when the plan was refused.
        EXPECT_EQ(stored(), NothingStored);
    }
}

// Each case breaks one statement of the plan, from reading the template to putting the machine
// down. The client gets the same sentence for all of them, so the log is what tells the steps
// apart.
TEST_P(PlanRoutes, APlanThatFailsAtAnyStepIsLoggedAndLeavesNoAssembly)
{
    const struct
    {
        // A piece of the SQL text; the statement that contains it is made to fail. If a query in
        // the server is reworded, this text has to follow, or the fault no longer strikes.
        const char *failing;
        // Some texts stop before the assembly's ID, because it is made during the plan and cannot
        // be known here.
        const char *logged;
    } cases[] = {
        {"FROM VL_AssemblyTemplates", "reading template T-1 failed:"},
        {"INSERT INTO VL_Assemblies", "planning an assembly from template T-1 failed:"},
        {"INSERT INTO VL_AssemblyParts", "planning assembly "},
        {"INSERT INTO VL_JobAttributes", "what its template requires of a machine failed:"},
        {"SELECT ID, Name, Model, HourlyRate FROM VL_Machines", "choosing a machine for assembly "},
        {"INSERT INTO VL_JobMachines", "putting M-BETA down for assembly "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        // A new capture for each case, so a line logged by an earlier one cannot satisfy the
        // check.
        testsupport::LogCapture log;
        faulty->failOn(QLatin1String(c.failing));
        // The model has to be one that gets a machine. Without it the plan would finish before the
        // last two statements are reached, and their faults would not show.
        const HttpReply reply = plan({{"name", "Run"}, {"quantity", 2}, {"machineModel", "Lathe"}});
        // Lifted as soon as the reply is in, so that the fault covers the request alone and not
        // the counting in stored().
        faulty->heal();
        EXPECT_EQ(reply.status, 500) << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("The assembly could not be planned."));
        EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << log.lines().join('\n').toStdString();
        EXPECT_EQ(stored(), NothingStored);
    }
    // A commit that fails undoes the whole plan too.
    faulty->failCommit = true;
    EXPECT_EQ(plan({{"name", "Run"}, {"quantity", 2}, {"machineModel", "Lathe"}}).status, 500);
    // This fault is a flag of its own, put back by hand before the tables are counted.
    faulty->failCommit = false;
    EXPECT_EQ(stored(), NothingStored);
}

// A caller without a valid session gets 401 even when the body is broken or of the wrong type, so
// the answer tells nothing about how the body was judged. The same bodies sent with the
// administrator's key get 400 and 415.
TEST_P(PlanRoutes, TheCallerIsKnownBeforeTheBodyIsRead)
{
    const struct
    {
        const char *what;
        // An empty token stands for a request without an Authorization header, which differs from
        // the case of a header with a wrong token.
        QByteArray token;
        QByteArray contentType;
        QByteArray body;
        int status;
    } cases[] = {
        {"no token, no JSON", "", "application/json", "{not json", 401},
        {"no token, another type", "", "text/plain", "{}", 401},
        {"a wrong token, no JSON", "not-a-session", "application/json", "[1]", 401},
        {"known, no JSON", AdminKey, "application/json", "{not json", 400},
        {"known, another type", AdminKey, "text/plain", "{}", 415},
    };
    for (const char *route : {"plan-assembly", "apply-times"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(route) + ": " + c.what);
            // The call is put together by hand because post() sends the administrator's key and
            // well-formed JSON, and these cases need neither.
            HttpCall call;
            call.method = "POST";
            call.path = QByteArray("/api/assembly-templates/T-1/") + route;
            call.header("Content-Type", c.contentType);
            call.body = c.body;
            if (!c.token.isEmpty())
                call.bearer(c.token);
            EXPECT_EQ(server->send(call).status, c.status);
        }
    }
    // Both routes are covered, ten requests in all, and not one of them may have got as far as
    // planning.
    EXPECT_EQ(stored(), NothingStored);
}

TEST_P(PlanRoutes, ReloadingAddsWhatThePartsAskAndSaysWhatItLeft)
{
    // Steel bar asks coolant = no against the template's Yes, and Voltage twice.
    partRequirement(QStringLiteral("STEEL"), QStringLiteral(" coolant"), QStringLiteral("No"));
    // The blanks around 230 must be gone from the template's copy, which is checked in the table
    // below.
    partRequirement(QStringLiteral("STEEL"), QStringLiteral("Voltage"), QStringLiteral(" 230 "));
    // Names are compared without regard to case, so this asks for the same attribute as the row
    // before, with another value. The row put in first is the one that is taken over.
    partRequirement(QStringLiteral("STEEL"), QStringLiteral("voltage"), QStringLiteral("110"));
    // FRAME is the part that the template makes, not one it uses up: what is required for it
    // counts just like what is required for the steel.
    partRequirement(QStringLiteral("FRAME"), QStringLiteral("Spindle"), QString());
    // The second Voltage finds the first once it is added, and conflicts with it.
    const QStringList conflicts = {QStringLiteral("Coolant: Steel bar asks No, the template has Yes."),
                                   QStringLiteral("Voltage: Steel bar asks 110, the template has 230.")};
    const QString conflict = conflicts.join(QLatin1Char(' '));
    const QString notAsked = QStringLiteral(" No part asks for Bed: it is there only if the template itself needs it.");

    HttpReply reply = reload();
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    QJsonObject answer = reply.json();
    // Of the four requirements of the parts, Voltage 230 and Spindle are new and get added;
    // coolant No and voltage 110 meet another value and become notes.
    EXPECT_EQ(answer.value("added").toInt(), 2);
    EXPECT_EQ(textsOf(answer.value("notes")), conflicts) << reply.body.constData();
    // Coolant is missing from this list because a part does ask for it, if with another value. It
    // is the name that counts here, not the value.
    EXPECT_EQ(textsOf(answer.value("notAsked")), QStringList({"Bed"}));
    EXPECT_EQ(answer.value("message").toString(),
              QStringLiteral("2 attributes were added from the parts. Left as it is: ") + conflict + notAsked);
    EXPECT_EQ(value(QStringLiteral("SELECT Value FROM VL_MachineRequirements WHERE OwnerTable = 'assemblyTemplates' "
                                   "AND Name = 'Voltage'")),
              QStringLiteral("230"));

    // Again: nothing new, the same conflict, the same requirement nobody asks for.
    reply = reload();
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    answer = reply.json();
    // Spindle and Voltage are in the template now and are not added a second time, so a reload can
    // be repeated without making duplicates. The conflicts are told again because nothing settled
    // them.
    EXPECT_EQ(answer.value("added").toInt(), 0);
    EXPECT_EQ(answer.value("message").toString(),
              QStringLiteral("The template already has everything its parts require. Left as it is: ") + conflict
                  + notAsked);

    // One more, and two the parts do not ask for.
    run(QStringLiteral("DELETE FROM VL_MachineRequirements WHERE OwnerTable = 'parts' AND Name <> 'Spindle'"));
    // The part still asks for Spindle, so the next reload has exactly one attribute to add. The
    // parts no longer ask for Coolant and Voltage, which join Bed among those not asked for.
    run(QStringLiteral("DELETE FROM VL_MachineRequirements WHERE OwnerTable = 'assemblyTemplates' AND Name = "
                       "'Spindle'"));
    reply = reload();
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    answer = reply.json();
    EXPECT_EQ(answer.value("added").toInt(), 1);
    EXPECT_TRUE(textsOf(answer.value("notes")).isEmpty());
    // The wording follows the counts: one attribute "was" added, and several not asked for are
    // spoken of as "they". An attribute with a value is shown as Voltage = 230, one without as its
    // bare name.
    EXPECT_EQ(answer.value("message").toString(),
              QStringLiteral("1 attribute was added from the parts. No part asks for Bed, Coolant = Yes, Voltage = "
                             "230: they are there only if the template itself needs it."));
}

TEST_P(PlanRoutes, AReloadThatFailsAddsNothing)
{
    // Two attributes to add are needed, so that the fault can strike after one of them has been
    // written.
    partRequirement(QStringLiteral("STEEL"), QStringLiteral("Voltage"), QStringLiteral("230"));
    partRequirement(QStringLiteral("FRAME"), QStringLiteral("Spindle"), QString());
    const QString before = value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineRequirements"));
    const struct
    {
        const char *failing;
        // How many matching statements pass before the fault strikes. With 1 the first insert
        // succeeds and the second fails, so the unchanged count below shows that the first was
        // undone.
        int skip;
    } cases[] = {{"INSERT INTO VL_MachineRequirements", 1}, {"FROM VL_AssemblyTemplates", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        testsupport::LogCapture log;
        faulty->failOn(QLatin1String(c.failing), -1, c.skip);
        const HttpReply reply = reload();
        faulty->heal();
        EXPECT_EQ(reply.status, 500) << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("The attributes could not be reloaded from the parts."));
        EXPECT_TRUE(log.contains(QStringLiteral("reloading the machine attributes of template T-1 failed:")));
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineRequirements")), before);
    }
    const HttpReply missing = reload("T-9");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("no assembly template with ID T-9"));

    // What no part asks for is only a hint: the reload stands without it.
    testsupport::LogCapture log;
    // The template is read more than once in a reload. Skip 0 above broke the first read and the
    // whole reload; here the first passes and the next, made for the hint, fails after the
    // additions are worked out.
    faulty->failOn(QStringLiteral("FROM VL_AssemblyTemplates"), -1, 1);
    const HttpReply reply = reload();
    faulty->heal();
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    // Both attributes are added now, which also shows that the failed reloads above left neither
    // behind. The sentence about Bed is missing, and the log below tells why.
    EXPECT_EQ(reply.json().value("message").toString(), QStringLiteral("2 attributes were added from the parts."));
    EXPECT_TRUE(textsOf(reply.json().value("notAsked")).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("reading what the parts of template T-1 ask failed:")))
        << log.lines().join('\n').toStdString();
}

TEST_P(PlanRoutes, MachineOptionsForNBuilds)
{
    const struct
    {
        // No quantity at all counts as 1, but an empty one is refused. The encoded blanks around 3
        // are dropped, and the largest number taken is 9999, lower than the six digits that
        // planning allows.
        QByteArray target;
        int status;
        // The builds that the answer must be for; 0 fills the refused cases, where it is not read.
        // At one piece a build, 3 gives 3 pieces and 9.00 of parts.
        int quantity;
    } cases[] = {
        {"/api/assembly-templates/T-1/machine-options", 200, 1},
        {"/api/assembly-templates/T-1/machine-options?quantity=%203%20", 200, 3},
        {"/api/assembly-templates/T-1/machine-options?quantity=9999", 200, 9999},
        {"/api/assembly-templates/T-1/machine-options?quantity=three", 400, 0},
        {"/api/assembly-templates/T-1/machine-options?quantity=", 400, 0},
        {"/api/assembly-templates/T-1/machine-options?quantity=10000", 400, 0},
        // The number is judged before the template is looked for.
        {"/api/assembly-templates/T-9/machine-options?quantity=0", 400, 0},
        {"/api/assembly-templates/T-9/machine-options?quantity=2", 404, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.constData());
        const HttpReply reply = server->send("GET", c.target, AdminKey);
        ASSERT_EQ(reply.status, c.status) << reply.body.constData();
        const QJsonObject answer = reply.json();
        if (c.status != 200) {
            EXPECT_FALSE(reply.errorMessage().isEmpty());
            // A refusal has a message and no options, so the remaining checks do not apply to it.
            continue;
        }
        EXPECT_EQ(answer.value("templateName").toString(), QStringLiteral("Frame build"));
        EXPECT_EQ(answer.value("partName").toString(), QStringLiteral("Frame"));
        EXPECT_EQ(answer.value("quantity").toInt(), c.quantity);
        EXPECT_EQ(answer.value("piecesPerBuild").toInt(), 1);
        EXPECT_EQ(answer.value("pieces").toInt(), c.quantity);
        // Two bars of 1.50 a build.
        EXPECT_EQ(answer.value("partsCost").toString(), QString::number(3 * c.quantity) + QStringLiteral(".00"));
        EXPECT_TRUE(answer.value("partsComplete").toBool());
        EXPECT_EQ(textsOf(answer.value("requires")), QStringList({"Bed", "Coolant = Yes"}));
        const QJsonArray options = answer.value("options").toArray();
        // An ASSERT, because first() below must not be called on an empty array.
        ASSERT_EQ(options.size(), 5);
        // The cheapest fitting model first, and the summary names it.
        const QJsonObject best = options.first().toObject();
        // A model without a fitting machine may be listed, but it must not come first.
        EXPECT_GT(best.value("fitting").toInt(), 0);
        EXPECT_TRUE(answer.value("summary").toString().contains(best.value("machineModel").toString()))
            << answer.value("summary").toString().toStdString();
    }
}

namespace {

// Three Lathe builds of T-5 (one piece a build) and of T-6 (two pieces a build), and two on the
// Mill of T-5: 1 h to set up, 9 h of running over 4 builds and 0.5 h to tear down, on average.
class TemplateBuildRoutes : public PlanRoutes
{
protected:
    // Both templates get the same machines and builds, so that the pieces a build yields are the
    // difference between them. The rows go in after the server has started, and the requests read
    // them from the database.
    void SetUp() override
    {
        PlanRoutes::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *id : {"T-5", "T-6"}) {
            const QString t = QLatin1String(id);
            templateOf(t, t == QLatin1String("T-5") ? QStringLiteral("Panel") : QStringLiteral("Pair"), "FRAME");
            // The Lathe starts with a setup of 0.75, no run time and a teardown of 0.5. The builds
            // bear out the teardown alone, so a suggestion is due.
            templateMachine(t, "Lathe", "0.75", "", "0.5");
            // The builds took 2 hours for each of the Mill's three times, not 1, so the times do
            // differ. What holds a suggestion back is that there are just two builds.
            templateMachine(t, "Mill", "1", "1", "1");
            built(t + "-A1", t, "1", "30.00", "2026-03-01T10:00:00Z");
            // The blanks around the quantity must not keep this build from counting as 1. The
            // total costs of the three are 30, 20 and 40, or 90.00 for 4 builds.
            built(t + "-A2", t, " 1 ", "20.00", "2026-03-02T10:00:00Z");
            built(t + "-A3", t, "2", "40.00", "2026-03-03T10:00:00Z");
            // The first build ran on two lathes, whose hours are added up before averaging: 0.5 +
            // 0.5 is 1 h of setup, like the other two builds. Averaged by row instead, setup would
            // be 3 / 4 = 0.75, just what the template says already.
            jobMachine(t + "-A1", "M-ALPHA", "0.5", "1.5", "0.25");
            jobMachine(t + "-A1", "M-BETA", "0.5", "1.5", "0.25");
            jobMachine(t + "-A2", "M-ALPHA", "1.00", "3.00", "0.50");
            jobMachine(t + "-A3", "M-GAMMA", "1", "3", "0.5");
            jobMachine(t + "-A1", "M-DELTA", "2", "2", "2");
            jobMachine(t + "-A2", "M-DELTA", "2", "2", "2");
        }
        // T-6 yields 2 pieces a build, so its 4 builds are 8 pieces. Its run time stays 9 / 4 =
        // 2.25 because it is said for a build.
        output("T-6", "FRAME", "2", "");
    }

    void built(const QString &id, const QString &templateId, const QString &quantity, const QString &totalCost,
               const QString &dateBuilt)
    {
        put(AssembliesTableTemplate(), {{"ID", id},
                                        {"Name", "Run " + id},
                                        {"TemplateID", templateId},
                                        {"PartID", "FRAME"},
                                        {"Quantity", quantity},
                                        {"Status", "Built"},
                                        {"TotalCost", totalCost},
                                        {"DateBuilt", dateBuilt}});
    }
    HttpReply builds(const QByteArray &templateId)
    {
        return server->send("GET", "/api/assembly-templates/" + templateId + "/builds", AdminKey);
    }
    HttpReply apply(const QByteArray &templateId, const QJsonObject &body)
    {
        return post("/api/assembly-templates/" + templateId + "/apply-times", body);
    }
    // Gives setup, run and teardown as stored, joined like 1/2.25/0.5. The texts are compared as
    // they are, so 1.00 in place of 1 would count as a change.
    QString lathe(const char *templateId)
    {
        // The text starts with a blank because it is joined directly to the column name in each of
        // the three queries.
        const QString where =
            QStringLiteral(" FROM VL_TemplateMachines WHERE TemplateID = ? AND MachineModel = 'Lathe'");
        const QString id = QLatin1String(templateId);
        return QStringList({value("SELECT SetupHours" + where, {id}), value("SELECT RunHours" + where, {id}),
                            value("SELECT TeardownHours" + where, {id})})
            .join(QLatin1Char('/'));
    }
};

} // namespace

// The derived fixture needs its own instantiation. It runs the tests written for
// TemplateBuildRoutes, not those of PlanRoutes a second time.
INSTANTIATE_TEST_SUITE_P(Backends, TemplateBuildRoutes, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(TemplateBuildRoutes, TheBuildsOfATemplateWithWhatTheySuggest)
{
    HttpReply reply = builds("T-5");
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    QJsonObject answer = reply.json();
    QStringList ids;
    for (const QJsonValue &build : answer.value("builds").toArray())
        ids.append(build.toObject().value("id").toString());
    // The newest build comes first, the reverse of the order in which SetUp() stores them.
    EXPECT_EQ(ids, QStringList({"T-5-A3", "T-5-A2", "T-5-A1"}));
    EXPECT_EQ(answer.value("pieces").toInt(), 4);
    // 90.00 of total cost over 4 pieces. The build of two counts twice here; an average over the
    // three builds would give 30.00.
    EXPECT_EQ(answer.value("perPiece").toString(), QStringLiteral("22.50"));
    EXPECT_TRUE(answer.value("waste").toArray().isEmpty());
    EXPECT_FALSE(answer.value("summary").toString().isEmpty());
    const QJsonArray suggestions = answer.value("suggestions").toArray();
    // The Lathe has its three builds; the Mill has two and stays out.
    ASSERT_EQ(suggestions.size(), 1) << reply.body.constData();
    const QJsonObject suggestion = suggestions.first().toObject();
    EXPECT_EQ(suggestion.value("machineModel").toString(), QStringLiteral("Lathe"));
    EXPECT_EQ(suggestion.value("runHours").toString(), QStringLiteral("2.25"));

    // Never built: an empty view with its sentence.
    reply = builds("T-1");
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    answer = reply.json();
    EXPECT_TRUE(answer.value("builds").toArray().isEmpty());
    EXPECT_TRUE(answer.value("suggestions").toArray().isEmpty());
    EXPECT_EQ(answer.value("pieces").toInt(), 0);
    // With no pieces there is nothing to divide by, so the cost for a piece is left empty and not
    // given as 0.00.
    EXPECT_EQ(answer.value("perPiece").toString(), QString());
    EXPECT_EQ(answer.value("plannedPerPiece").toString(), QString());
    EXPECT_EQ(answer.value("summary").toString(), QStringLiteral("Nothing has been built from this template yet."));
    EXPECT_EQ(answer.value("wasteSummary").toString(), QString());

    reply = builds("T-9");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("no assembly template with ID T-9"));
}

// The suggestions are an extra: if they cannot be worked out, the builds are still shown and the
// failure goes to the log. A read that the view itself depends on fails the request instead.
TEST_P(TemplateBuildRoutes, ABuildsViewWithoutSuggestionsStandsAndAFailedReadDoesNot)
{
    testsupport::LogCapture log;
    // The piece of SQL is long enough to hit the query behind the suggestions and leave the one
    // that lists the builds alone.
    faulty->failOn(QStringLiteral("SELECT ID, Quantity FROM VL_Assemblies WHERE TemplateID"));
    HttpReply reply = builds("T-5");
    faulty->heal();
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_EQ(reply.json().value("builds").toArray().size(), 3);
    EXPECT_TRUE(reply.json().value("suggestions").toArray().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("working out what the builds of template T-5 suggest failed:")));

    faulty->failOn(QStringLiteral("FROM VL_JobMachines"));
    reply = builds("T-5");
    faulty->heal();
    // The hours on the machines belong to the view, so the request fails as a whole and does not
    // show builds with a part missing.
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("What was built from the template could not be read."));
    EXPECT_TRUE(log.contains(QStringLiteral("reading what was built from template T-5 failed:")));
}

// The cases build on each other and must keep their order: the first changes the Lathe row of T-5,
// and the second is refused because of it.
TEST_P(TemplateBuildRoutes, SuggestedTimesAreAppliedOnceAndOnlyFromThreeBuilds)
{
    // The place is filled with the model as the caller wrote it, without its blanks: "lathe" stays
    // small here, while the sentence of a success uses the template's own "Lathe". A model that is
    // not a text, such as 7, becomes "that model".
    const QString noOther = QStringLiteral("The builds suggest no other times for %1: there are fewer than 3 of them "
                                           "on that model, or the template says the same already.");
    const struct
    {
        QByteArray templateId;
        QJsonObject body;
        int status;
        QString message;
        // Null for the unknown template, which has no row to look at. For refused cases the text
        // is the row as it was before the request.
        const char *lathe; // the T-5 or T-6 Lathe row after it
    } cases[] = {
        {"T-5",
         {{"machineModel", " lathe "}},
         200,
         "The template now says 1 h to set up, 2.25 h a piece and 0.5 h to tear down for Lathe.",
         "1/2.25/0.5"},
        // Said already now.
        {"T-5", {{"machineModel", " lathe "}}, 409, noOther.arg("lathe"), "1/2.25/0.5"},
        // Two builds only.
        {"T-5", {{"machineModel", "Mill"}}, 409, noOther.arg("Mill"), "1/2.25/0.5"},
        {"T-5", {{"machineModel", 7}}, 409, noOther.arg("that model"), "1/2.25/0.5"},
        // Two pieces a build: the run time is said a build.
        {"T-6",
         {{"machineModel", "Lathe"}},
         200,
         "The template now says 1 h to set up, 2.25 h a build and 0.5 h to tear down for Lathe.",
         "1/2.25/0.5"},
        {"T-9", {{"machineModel", "Lathe"}}, 404, "no assembly template with ID T-9", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const HttpReply reply = apply(c.templateId, c.body);
        ASSERT_EQ(reply.status, c.status) << reply.body.constData();
        if (c.status == 200) {
            EXPECT_EQ(reply.json().value("message").toString(), c.message) << reply.body.constData();
            // The suggestion that was applied comes back with the template's spelling of the
            // model, not the caller's.
            EXPECT_EQ(reply.json().value("suggestion").toObject().value("machineModel").toString(),
                      QStringLiteral("Lathe"));
        } else {
            EXPECT_EQ(reply.errorMessage(), c.message);
        }
        if (c.lathe) {
            EXPECT_EQ(lathe(c.templateId.constData()), QLatin1String(c.lathe));
        }
    }
    EXPECT_EQ(lathe("T-5"), QStringLiteral("1/2.25/0.5"));

    // A failed write is logged and leaves the row as it was.
    testsupport::LogCapture log;
    // The builds must suggest something new again, or the request would end with 409 before it
    // reaches the update that is meant to fail.
    run(QStringLiteral("UPDATE VL_TemplateMachines SET SetupHours = '0.75' WHERE TemplateID = 'T-5'"));
    faulty->failOn(QStringLiteral("UPDATE VL_TemplateMachines"));
    const HttpReply failed = apply("T-5", {{"machineModel", "Lathe"}});
    faulty->heal();
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The template's times could not be updated."));
    EXPECT_TRUE(log.contains(QStringLiteral("updating the times of template T-5 failed:")));
    // The setup is still the 0.75 put in above and not the suggested 1, so the failed update
    // changed nothing.
    EXPECT_EQ(lathe("T-5"), QStringLiteral("0.75/2.25/0.5"));
}
