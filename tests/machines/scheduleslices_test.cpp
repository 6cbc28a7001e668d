// The schedule of many runs is made in slices from a state of its own: a health request and a
// write sent behind it are answered between its slices, its bytes are those of the schedule read
// whole, and the write does not tear it (it shows the state it began with). Over HTTPS, on each
// database.
#include "server/api/httpresponse.h"
#include "server/machines/schedule.h"
#include "shared/jsontext.h"
#include "support/askedbehind.h"
#include "support/backendtest.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <tuple>

using namespace testsupport;

namespace {

constexpr int RunsOnM1 = 500;
constexpr int RunsOnM2 = 150;

class ScheduleSlices : public ServerDbTest
{
protected:
    void setUpMore() override
    {
        const bool postgres = db->DriverName() == QLatin1String("QPSQL");
        const auto numbers = [postgres](int count) { return numbersSql(postgres, count); };
        const auto padded = [postgres](const char *prefix) { return paddedIdSql(postgres, QLatin1String(prefix)); };
        // The hour of a run: two runs start at each hour (ties in start order), on a day of June.
        const auto start = [postgres](int runs) {
            const QString hour = QStringLiteral("((I - 1) / 2) % %1").arg(runs);
            const QString day = postgres ? QStringLiteral("LPAD((1 + %1 / 24)::text, 2, '0')").arg(hour)
                                         : QStringLiteral("SUBSTR('0' || (1 + %1 / 24), -2)").arg(hour);
            const QString atHour = postgres ? QStringLiteral("LPAD((%1 % 24)::text, 2, '0')").arg(hour)
                                            : QStringLiteral("SUBSTR('0' || (%1 % 24), -2)").arg(hour);
            return QStringLiteral("'2024-06-' || %1 || 'T' || %2 || ':00:00Z'").arg(day, atHour);
        };
        SeedRows rows(*db, QStringLiteral("2024-01-01T00:00:00Z"));
        rows.machine("M1", "Lathe", "", "Online", "10");
        rows.machine("M2", "Mill", "", "Online", "10");
        rows.job("JB-1", "Old job");
        for (const auto &[prefix, machine, runs] :
             {std::tuple{"AS-", "M1", RunsOnM1}, std::tuple{"BS-", "M2", RunsOnM2}}) {
            run(QStringLiteral("INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, "
                               "BuiltLotID, Notes, DateAdded, DateBuilt) SELECT %1, 'Frame ' || (I * 7919 % 300), "
                               "'', '', '1', CASE WHEN I % 7 = 0 THEN 'Built' ELSE 'Planned' END, '', '', '', "
                               "'2024-01-01T00:00:00Z', '' FROM (%2) AS S")
                    .arg(padded(prefix), numbers(runs)));
            // Every third put down on its machine for an hour; the rest not, so they show a problem.
            run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                               "SetupHours, RunHours, TeardownHours) SELECT 'JM-' || %1, 'assemblies', %1, '%2', '', "
                               "'2024-01-01T00:00:00Z', '0', '1', '0' FROM (%3) AS S WHERE I % 3 = 0")
                    .arg(padded(prefix), QLatin1String(machine), numbers(runs)));
            run(QStringLiteral(
                    "INSERT INTO VL_Schedule (ID, OwnerTable, OwnerID, MachineID, StartsAt, Hours, UserName, "
                    "DateAdded) SELECT 'S-' || %1, 'assemblies', %1, '%2', %3, '1', 'mia', "
                    "'2024-01-01T00:00:00Z' FROM (%4) AS S")
                    .arg(padded(prefix), QLatin1String(machine), start(runs), numbers(runs)));
        }
        run(QStringLiteral("INSERT INTO VL_Schedule (ID, OwnerTable, OwnerID, MachineID, StartsAt, Hours, UserName, "
                           "DateAdded) VALUES ('S-JOB', 'jobs', 'JB-1', 'M2', '2024-06-03T10:00:00Z', '2', 'mia', "
                           "'2024-01-01T00:00:00Z')"));
    }

public:
    // The schedule read whole in one go, written as the route writes it.
    QByteArray wholeSchedule(const QString &machine, const QString &from)
    {
        QList<CDBRecord_ScheduleEntry> entries;
        QString error;
        EXPECT_TRUE(CDBAccess_Schedule::ListEntries(*db, machine, from, entries, error)) << error.toStdString();
        CJsonText json;
        json.beginObject();
        json.key(QLatin1StringView("entries"));
        json.beginArray();
        for (const CDBRecord_ScheduleEntry &entry : std::as_const(entries))
            entry.WriteJson(json);
        json.endArray();
        json.key(QLatin1StringView("summary"));
        json.string(ScheduleSummaryText(entries));
        json.endObject();
        return json.take();
    }

protected:
    // The reads of its pages slow, as slowReadsOf makes them.
    void slowReads(int reads, int ms)
    {
        slowReadsOf(*faulty, QStringLiteral("LEFT JOIN VL_JobMachines jm ON s.OwnerTable"), reads, ms, slow, events);
    }

    bool slow = false;
    QStringList events;
};

INSTANTIATE_TEST_SUITE_P(Backends, ScheduleSlices, ::testing::ValuesIn(AllBackends()), BackendTestName);

struct ScheduleAsked
{
    const char *path;
    QString machine;
    QString from;
};

// Each schedule asked is the schedule read whole (every machine, one machine, from a time on).
// Then, asked with its reads slow: a health request and a write sent behind it are answered
// while it still reads (between its slices), the health request well before the schedule; the
// schedule is byte for byte what it was before the write, and the one asked after shows it.
TEST_P(ScheduleSlices, HealthAndAWriteBehindALongScheduleAreAnsweredBetweenItsSlicesAndDoNotTearIt)
{
    const QList<ScheduleAsked> schedules = {
        {"/api/schedule", QString(), QString()},
        {"/api/schedule?machine=M1", QStringLiteral("M1"), QString()},
        {"/api/schedule?from=2024-06-05T10:30:00Z", QString(), QStringLiteral("2024-06-05T10:30:00Z")},
    };
    for (const ScheduleAsked &each : schedules) {
        SCOPED_TRACE(each.path);
        const HttpReply whole = get(each.path);
        ASSERT_EQ(whole.status, 200) << whole.body.left(300).constData();
        EXPECT_EQ(whole.body, wholeSchedule(each.machine, each.from));
        EXPECT_TRUE(whole.body.contains("\"S-AS-0001\"") == each.from.isEmpty());
    }

    const QByteArray path = "/api/schedule";
    const HttpReply before = get(path);
    ASSERT_EQ(before.status, 200);
    events.clear();
    slowReads(8, SlicedAnswer::sliceMs + 5);
    slow = true;
    // The write: every run on the lathe put down for it now cannot run as planned.
    const AskedBehind asked =
        askWithHealthAndWriteBehind(*server, *faulty, slow, events, apiCall("GET", path, AdminKey),
                                    apiCall("PUT", "/api/machines/M1/status", AdminKey,
                                            R"({"status": "Offline", "reason": "New spindle"})"));
    ASSERT_EQ(asked.answer.status, 200) << asked.answer.body.left(300).constData();
    EXPECT_EQ(asked.answer.body, before.body);
    expectAnsweredBetweenItsSlices(asked, events);

    const HttpReply after = get(path);
    ASSERT_EQ(after.status, 200);
    EXPECT_NE(after.body, before.body);
    EXPECT_EQ(after.body, wholeSchedule(QString(), QString()));
}

// A page that cannot be read in its slice answers the route's error and no half schedule.
TEST_P(ScheduleSlices, APageWhoseReadFailsAnswersAnErrorAndNoHalfSchedule)
{
    faulty->failOn(QStringLiteral("LEFT JOIN VL_JobMachines jm ON s.OwnerTable"), 1, 1);
    const HttpReply failed = get("/api/schedule");
    EXPECT_EQ(faulty->failureCount(), 1);
    faulty->heal();
    EXPECT_EQ(failed.status, 500) << failed.body.left(300).constData();
    EXPECT_FALSE(failed.body.contains("S-AS-0001")) << failed.body.left(300).constData();
    EXPECT_EQ(get("/api/schedule").body, wholeSchedule(QString(), QString()));
}

} // namespace
