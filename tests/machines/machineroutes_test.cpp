// The machine routes end to end: the real server over HTTPS on each backend, with the pick
// lists of attribute names, the machine time of a year, status changes with their history,
// and what each answers when the database fails.

#include "catalogue/mediafixtures.h"
#include "server/accounts/userrecords.h"
#include "server/accounts/userstore.h"
#include "server/db/results.h"
#include "server/db/tables.h"
#include "support/backendtest.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using testsupport::HttpReply;

namespace {

using Row = QHash<QString, QVariant>;

using testsupport::jsonText;

// Each test runs once per backend against two seeded machines. Rows go straight into the database
// through put(), requests go to the server through send(), and faulty makes the statements that
// contain a given text fail. A test can therefore compare what a route answers with what the
// tables hold.
class MachineRoutes : public testsupport::ServerDbTest
{
protected:
    void setUpMore() override
    {
        // The two rates decide the costs in the machine time test: M1 is charged at 40.00 an hour
        // and M2 has no rate. Both machines start Online, so asking for Online at the start is
        // refused as no change.
        machine("M1", "Alpha", "Lathe", "40.00");
        machine("M2", "beta", "Mill", "");
    }

    // The assertion sits in a void helper, so a failed insert ends only this helper and marks the
    // test failed. The test itself runs on with the row absent.
    void put(const CDatabaseTableTemplate &table, const Row &row)
    {
        QString error;
        ASSERT_TRUE(mediatest::insertFilledRow(*db, table, row, error)) << error.toStdString();
    }
    // The status is written with the row and not through the route, so a seeded machine has no
    // history. The history counts in the tests start from zero.
    void machine(const QString &id, const QString &name, const QString &model, const QString &rate)
    {
        put(MachinesTableTemplate(), {{"ID", id},
                                      {"Name", name},
                                      {"Model", model},
                                      {"HourlyRate", rate},
                                      {"Status", "Online"},
                                      {"DateAdded", "2020-01-01T00:00:00Z"}});
    }
    // The ID is placed in the path as it stands, so it must not need escaping. The admin key is
    // used unless a test passes another token.
    HttpReply setStatus(const QByteArray &machineId, const QJsonObject &body, const QByteArray &token = AdminKey)
    {
        return send("PUT", "/api/machines/" + machineId + "/status", jsonText(body), token);
    }
    // A user who may change machines, and no more; the session token.
    QByteArray machineUser(const QString &name)
    {
        // The rights name machines alone. A status change also writes a history row, and the curl
        // test shows that this needs no right of its own.
        CDBTableRights rights;
        rights.CanRead = true;
        rights.CanChange = true;
        return userWith(name, {CDBGroupPermission{QStringLiteral("machines"), rights}});
    }
    // The count is read from the table and not from the history route, so neither the route's
    // limit nor a fault in its answer can hide a row. It comes back as text, which is why the
    // tests compare it with "3" or "0".
    QString historyRows(const QString &machineId)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM VL_MachineStatusHistory WHERE MachineID = ?"), {machineId});
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, MachineRoutes, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(MachineRoutes, AttributeChoicesMergeNamesCaseBlindWithTheGroupsNames)
{
    const auto attribute = [this](const char *id, const char *machineId, const char *name, const char *value) {
        put(MachineAttributesTableTemplate(), {{"ID", id}, {"MachineID", machineId}, {"Name", name}, {"Value", value}});
    };
    // A1 to A3 are one name in three spellings. The answer holds it once as Coolant, with Yes and
    // yes folded into one value and Mist sorted before it.
    attribute("A1", "M1", " Coolant ", "Yes");
    attribute("A2", "M2", "COOLANT", " yes ");
    attribute("A3", "M2", "coolant", "Mist");
    attribute("A4", "M1", "Bed", "");
    // A name whose only value is empty is still offered, with an empty list of values.
    attribute("A5", "M1", "voltage", "400");
    put(MachineGroupsTableTemplate(), {{"ID", "G1"}, {"Name", "Presses"}});
    // The group's Voltage meets the machine's voltage, and the machine's spelling is the one
    // answered. Phase is known only to the group, so it comes with no values and without its
    // leading blank.
    put(MachineGroupAttributesTableTemplate(), {{"ID", "GA1"}, {"GroupID", "G1"}, {"Name", "Voltage"}});
    put(MachineGroupAttributesTableTemplate(), {{"ID", "GA2"}, {"GroupID", "G1"}, {"Name", " Phase"}});
    // These are the headings of the separate "groups" list. Having alpha before Zeta shows that
    // the order ignores case, since a plain character order would put the capital first.
    put(MachineAttributeGroupsTableTemplate(), {{"ID", "AG1"}, {"Name", "Zeta"}});
    put(MachineAttributeGroupsTableTemplate(), {{"ID", "AG2"}, {"Name", "alpha"}});

    const HttpReply reply = send("GET", "/api/machine-attribute-choices");
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    // The whole array is compared, so a duplicate name, a wrong order or an extra value fails the
    // test as well.
    const QJsonArray expected = {
        QJsonObject{{"name", "Bed"}, {"values", QJsonArray()}},
        QJsonObject{{"name", "Coolant"}, {"values", QJsonArray{"Mist", "Yes"}}},
        QJsonObject{{"name", "Phase"}, {"values", QJsonArray()}},
        QJsonObject{{"name", "voltage"}, {"values", QJsonArray{"400"}}},
    };
    EXPECT_EQ(reply.json().value("names").toArray(), expected);
    EXPECT_EQ(reply.json().value("groups").toArray(), QJsonArray({"alpha", "Zeta"}));

    // Without the groups the names still serve; without the names there is nothing to offer.
    testsupport::LogCapture log;
    // Two tables differ only in the order of their words: this one holds the groups list, and
    // VL_MachineGroupAttributes holds names that belong in the names list. Failing this one must
    // leave the names as they were.
    faulty->failOn(QStringLiteral("VL_MachineAttributeGroups"));
    const HttpReply noGroups = send("GET", "/api/machine-attribute-choices");
    ASSERT_EQ(noGroups.status, 200) << noGroups.body.constData();
    EXPECT_EQ(noGroups.json().value("names").toArray(), expected);
    EXPECT_EQ(noGroups.json().value("groups").toArray(), QJsonArray());
    EXPECT_TRUE(log.contains(QStringLiteral("reading the machine attribute groups failed: ")));
    // Losing the groups' share of the names is enough to fail the request. The route does not
    // answer with the machines' names alone, which would look complete and lack Phase.
    faulty->failOn(QStringLiteral("FROM VL_MachineGroupAttributes"));
    const HttpReply failed = send("GET", "/api/machine-attribute-choices");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The machines' attributes could not be read."));
    EXPECT_TRUE(log.contains(QStringLiteral("reading the machines' attribute names failed: ")));
}

TEST_P(MachineRoutes, MachineTimeOfAYearWithItsTotals)
{
    // The row's ID is built from its date, so each date may be used only once in this test. Hours
    // are texts, and an empty one counts as zero.
    const auto time = [this](const char *machineId, const char *setup, const char *run, const char *teardown,
                             const char *date) {
        put(JobMachinesTableTemplate(), {{"ID", QStringLiteral("JM-%1").arg(QLatin1String(date))},
                                         {"OwnerTable", "assemblies"},
                                         {"OwnerID", "AS1"},
                                         {"MachineID", machineId},
                                         {"SetupHours", setup},
                                         {"RunHours", run},
                                         {"TeardownHours", teardown},
                                         {"DateAdded", date}});
    };
    // The first two rows lie on the first second and the last millisecond of 2026, and both belong
    // to the year. Together they give M1 setup 1, run 2 + 0.25 = 2.25 and teardown 0.5, which is
    // 3.75 hours.
    time("M1", "1", "2", "0.5", "2026-01-01T00:00:00Z");
    time("M1", "", "0.25", "", "2026-12-31T23:59:59.999Z");
    time("M2", "0.5", "1", "0.5", "2026-06-01T08:00:00Z");
    // No machine has this ID. Its hours are still listed and still count in the year's total, so
    // removing a machine does not change the hours of a past year.
    time("M-GONE", "0.01", "", "", "2026-07-01T08:00:00Z");
    // These two rows lie just outside the year on either side. With 27 hours each, one that
    // slipped in would be plain in the totals; the second is read on purpose by the 2027 case
    // below.
    time("M1", "9", "9", "9", "2025-12-31T23:59:59Z");
    time("M2", "9", "9", "9", "2027-01-01T00:00:00Z");

    const HttpReply reply = send("GET", "/api/machine-time?year=2026");
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QJsonObject answer = reply.json();
    EXPECT_EQ(answer.value("year"), 2026);
    // Most hours first; a machine without a rate, or gone, has no cost.
    const QJsonArray rows = answer.value("rows").toArray();
    // The size is asserted before the rows are indexed, because the checks below reach for
    // rows[2].
    ASSERT_EQ(rows.size(), 3);
    // The cost is 3.75 hours at 40.00, which is 150.00. "jobs" is 2 because M1 has two rows in the
    // year, although both belong to the assembly AS1.
    EXPECT_EQ(rows[0].toObject(), (QJsonObject{{"machineId", "M1"},
                                               {"machineName", "Alpha"},
                                               {"model", "Lathe"},
                                               {"jobs", 2},
                                               {"setup", "1"},
                                               {"run", "2.25"},
                                               {"teardown", "0.5"},
                                               {"total", "3.75"},
                                               {"cost", "150.00"}}));
    EXPECT_EQ(rows[1].toObject().value("total"), "2");
    // A machine without a rate has an empty cost and not 0.00, so an unknown cost can be told from
    // a cost of nothing.
    EXPECT_EQ(rows[1].toObject().value("cost"), "");
    EXPECT_EQ(rows[2].toObject().value("machineId"), "M-GONE");
    // The total is 3.75 + 2 + 0.01 = 5.76 hours, so it includes the machines that have no cost.
    // The total cost below is M1's alone.
    EXPECT_EQ(answer.value("totalHours"), "5.76");
    EXPECT_EQ(answer.value("totalCost"), "150.00");

    struct Case
    {
        const char *query;
        int status;
        const char *totalHours;
    };
    // The pairs 1899 and 1900, and 9998 and 9999, mark both ends of the accepted range. An
    // accepted year without rows is answered with zero hours and not with an error.
    const Case cases[] = {
        {"", 400, ""},
        {"?year=", 400, ""},
        {"?year=abc", 400, ""},
        {"?year=1899", 400, ""},
        {"?year=9999", 400, ""},
        {"?year=2026.5", 400, ""},
        {"?year=1900", 200, "0"},
        {"?year=9998", 200, "0"},
        {"?year=2027", 200, "27"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        const HttpReply year = send("GET", QByteArray("/api/machine-time") + c.query);
        EXPECT_EQ(year.status, c.status) << year.body.constData();
        // Every refusal gives the same sentence, whether the year is absent, empty, not a whole
        // number or out of range. A refused request has no totals to check.
        if (c.status == 400) {
            EXPECT_EQ(year.errorMessage(), QStringLiteral("Say which year: ?year=2026."));
            continue;
        }
        EXPECT_EQ(year.json().value("totalHours"), c.totalHours);
        // The only machine of 2027 has no rate.
        EXPECT_EQ(year.json().value("totalCost"), "0.00");
    }

    testsupport::LogCapture log;
    faulty->failOn(QStringLiteral("FROM VL_JobMachines"));
    const HttpReply failed = send("GET", "/api/machine-time?year=2026");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The machine time could not be read."));
    EXPECT_TRUE(log.contains(QStringLiteral("the machine time of 2026 failed: ")));
}

TEST_P(MachineRoutes, StatusChangesFollowTheReasonRulesAndWriteTheirHistory)
{
    struct Case
    {
        QJsonObject body;
        int status;
        const char *answer; // the machine's status, or the refusal
    };
    // One character over the limit of 500 that the refusal names.
    const QString longReason(501, QLatin1Char('r'));
    // The cases run in this order on one machine, and each starts from the status the last one
    // left. The refusals leave M1 Online, and then it goes to Offline, Reserved and Online again.
    // A reason that is not a text counts as none: 42 is refused for Offline, while the array is
    // ignored for Online, which needs no reason.
    const Case cases[] = {
        {{}, 400, "A machine is Online, Offline or Reserved."},
        {{{"status", "Broken"}}, 400, "A machine is Online, Offline or Reserved."},
        {{{"status", 1}}, 400, "A machine is Online, Offline or Reserved."},
        {{{"status", "online"}}, 400, "The machine is online already."},
        {{{"status", "offline"}}, 400, "Say why the machine is offline."},
        {{{"status", "offline"}, {"reason", 42}}, 400, "Say why the machine is offline."},
        {{{"status", "Reserved"}, {"reason", "   "}}, 400, "Say what the machine is reserved for."},
        {{{"status", "Offline"}, {"reason", longReason}}, 400, "The reason is 501 characters; the limit is 500."},
        {{{"status", " OFFLINE "}, {"reason", " Belt broke "}}, 200, "Offline"},
        {{{"status", "reserved"}, {"reason", "Order 7"}}, 200, "Reserved"},
        {{{"status", "Online"}, {"reason", QJsonArray{"x"}}}, 200, "Online"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(jsonText(c.body).left(80).toStdString());
        const HttpReply reply = setStatus("M1", c.body);
        // This is an assertion and not an expectation, because a case with the wrong outcome would
        // leave the wrong starting status for those after it.
        ASSERT_EQ(reply.status, c.status) << reply.body.constData();
        if (c.status == 200) {
            EXPECT_EQ(reply.json().value("id"), "M1");
            EXPECT_EQ(reply.json().value("name"), "Alpha");
            EXPECT_EQ(reply.json().value("status"), c.answer);
        } else {
            EXPECT_EQ(reply.errorMessage(), c.answer);
        }
    }
    const HttpReply missing = setStatus("NOPE", {{"status", "Online"}});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("no machine with ID NOPE"));
    // Only the three changes were written.
    EXPECT_EQ(historyRows("M1"), "3");
    EXPECT_EQ(historyRows("NOPE"), "0");

    const HttpReply history = send("GET", "/api/machines/M1/status-history");
    ASSERT_EQ(history.status, 200) << history.body.constData();
    EXPECT_EQ(history.json().value("machineId"), "M1");
    EXPECT_EQ(history.json().value("status"), "Online");
    EXPECT_EQ(history.json().value("total"), 3);
    const QJsonArray rows = history.json().value("history").toArray();
    ASSERT_EQ(rows.size(), 3);
    // Each row's previous status is the status of the row below it, so the three form one unbroken
    // chain from the seeded Online. "Belt broke" was stored without its blanks, and the array sent
    // as a reason was stored as an empty text.
    const char *const expected[][3] = {{"Online", "Reserved", ""},
                                       {"Reserved", "Offline", "Order 7"},
                                       {"Offline", "Online", "Belt broke"}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject row = rows[i].toObject();
        EXPECT_EQ(row.value("machineId"), "M1");
        EXPECT_EQ(row.value("status"), expected[i][0]);
        EXPECT_EQ(row.value("previousStatus"), expected[i][1]);
        EXPECT_EQ(row.value("reason"), expected[i][2]);
        EXPECT_FALSE(row.value("id").toString().isEmpty());
        // The time is set by the server, so its exact value cannot be known here. The closing Z
        // marks it as UTC.
        EXPECT_TRUE(row.value("dateAdded").toString().endsWith(QLatin1Char('Z')));
    }
}

// curl, a client of its own, changes the status as a user who may change machines: the
// history names the user.
TEST_P(MachineRoutes, CurlChangesTheStatusAsAUser)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    // Without curl this test alone is skipped, and the rest of the suite still runs.
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    const QByteArray token = machineUser(QStringLiteral("mia"));
    QProcess process;
    // --json by itself would send a POST, so -X PUT is needed. --cacert makes curl check the
    // server's certificate against the test root. curl gives up after 20 seconds, before the 30
    // second wait below ends, so a hang is reported through its exit code and message.
    process.start(curl, {"-sS", "--max-time", "20", "--cacert", testsupport::testCerts().rootCa, "-X", "PUT", "-H",
                         "Authorization: Bearer " + QString::fromLatin1(token), "--json",
                         R"({"status": "Offline", "reason": "New spindle"})",
                         QStringLiteral("https://127.0.0.1:%1/api/machines/M2/status").arg(server->httpsPort())});
    // The server answers in this thread: the event loop runs while curl waits for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
    // curl exits with 0 for an HTTP error too, since --fail is not given. This line proves only
    // that the exchange took place; the body below proves the change.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_EQ(answer.value("id"), "M2");
    EXPECT_EQ(answer.value("status"), "Offline");
    // Name and reason are joined into one text, so one comparison checks both. A second history
    // row for M2 is not looked for here.
    EXPECT_EQ(value("SELECT UserName || '|' || Reason FROM VL_MachineStatusHistory WHERE MachineID = 'M2'"),
              "mia|New spindle");
}

TEST_P(MachineRoutes, HistoryIsNewestFirstWithTheLimitHeld)
{
    // 1002 old changes beside the real ones.
    run(QStringLiteral("INSERT INTO VL_MachineStatusHistory (ID, MachineID, Status, PreviousStatus, Reason, "
                       "UserName, DateAdded) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "1002) SELECT 'H' || (10000 + i), 'M1', 'Online', 'Offline', '', '', "
                       "'2021-01-01T00:00:00.000Z' FROM n"));
    // The rows made above leave M1's own status untouched, so it is still Online and may go
    // Offline. This change is the only one dated now, and it brings the total to 1003.
    ASSERT_EQ(setStatus("M1", {{"status", "Offline"}, {"reason", "Noise"}}).status, 200);
    struct Case
    {
        const char *query;
        int rows;
    };
    // A limit that is absent or not a number gives 100. A number is held between 1 and 1000, and
    // one too large for a 32-bit integer is still treated as large and not as unreadable.
    const Case cases[] = {
        {"", 100},        {"?limit=abc", 100}, {"?limit=", 100},      {"?limit=0", 1},
        {"?limit=-7", 1}, {"?limit=3", 3},     {"?limit=5000", 1000}, {"?limit=99999999999", 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        const HttpReply reply = send("GET", QByteArray("/api/machines/M1/status-history") + c.query);
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        const QJsonArray rows = reply.json().value("history").toArray();
        EXPECT_EQ(rows.size(), c.rows);
        // The total counts all the rows of the machine, whatever the limit cut off.
        EXPECT_EQ(reply.json().value("total"), 1003);
        EXPECT_EQ(reply.json().value("status"), "Offline");
        // The newest first, then the old ones by ID downwards.
        EXPECT_EQ(rows[0].toObject().value("reason"), "Noise");
        // The cases with a single row have no rows[1] or rows[2] to look at.
        if (c.rows > 2) {
            // The made rows share one date, so only the ID can order them. The last is 10000 +
            // 1002 = 11002, and as each of these IDs has five digits, the order as text is also
            // the order as numbers.
            EXPECT_EQ(rows[1].toObject().value("id"), "H11002");
            EXPECT_EQ(rows[2].toObject().value("id"), "H11001");
        }
    }

    // A machine that exists but never changed is answered with an empty history. Only an unknown
    // machine is a 404.
    const HttpReply none = send("GET", "/api/machines/M2/status-history");
    ASSERT_EQ(none.status, 200);
    EXPECT_EQ(none.json(),
              (QJsonObject{{"machineId", "M2"}, {"status", "Online"}, {"history", QJsonArray()}, {"total", 0}}));
    const HttpReply missing = send("GET", "/api/machines/NOPE/status-history");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("no machine with ID NOPE"));
}

TEST_P(MachineRoutes, FailuresAreLoggedAndAFailedChangeWritesNothing)
{
    testsupport::LogCapture log;
    // The status and its history row have to be written together. With the history insert failing,
    // the checks below find the machine still Online and no row left behind.
    faulty->failOn(QStringLiteral("INSERT INTO VL_MachineStatusHistory"));
    const HttpReply changed = setStatus("M1", {{"status", "Offline"}, {"reason", "Noise"}});
    EXPECT_EQ(changed.status, 500);
    EXPECT_EQ(changed.errorMessage(), QStringLiteral("The status could not be changed."));
    EXPECT_TRUE(log.contains(QStringLiteral("changing the status of machine M1 failed: writing the status history: ")))
        << log.lines().join('\n').toStdString();
    faulty->heal();
    EXPECT_EQ(value("SELECT Status FROM VL_Machines WHERE ID = 'M1'"), "Online");
    EXPECT_EQ(historyRows("M1"), "0");

    struct Case
    {
        const char *failing;
        const char *logged;
    };
    // Reading a history takes two steps, the machine and then its rows. The client gets the same
    // sentence for either failure, and the log line is what tells them apart.
    const Case cases[] = {
        {"FROM VL_Machines WHERE", "looking up machine M1 failed: "},
        {"FROM VL_MachineStatusHistory WHERE", "reading the status history of machine M1 failed: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing);
        faulty->failOn(QLatin1String(c.failing));
        const HttpReply history = send("GET", "/api/machines/M1/status-history");
        // The failure is lifted straight after the request, so it cannot reach the next case.
        faulty->heal();
        EXPECT_EQ(history.status, 500);
        EXPECT_EQ(history.errorMessage(), QStringLiteral("The history could not be read."));
        EXPECT_TRUE(log.contains(QLatin1String(c.logged)));
    }

    // Changed, but the machine cannot be read back: its second read fails.
    faulty->failOn(QStringLiteral("FROM VL_Machines WHERE"), 1, 1);
    // M1 is still Online because the failed change above was undone, so this change is a real one.
    // The first read finds the machine, the change is written, and the read for the answer fails.
    const HttpReply unread = setStatus("M1", {{"status", "Offline"}, {"reason", "Noise"}});
    faulty->heal();
    EXPECT_EQ(unread.status, 500);
    EXPECT_EQ(unread.errorMessage(), QStringLiteral("The status was changed, but the machine could not be read back."));
    // Unlike the first failure in this test, this 500 leaves the change in place. A client can
    // tell the two apart only by the message.
    EXPECT_EQ(value("SELECT Status FROM VL_Machines WHERE ID = 'M1'"), "Offline");
}

} // namespace
