// The machine schedule: its time forms and texts as tables, the planned work of an assembly,
// and the schedule routes end to end on each backend (scheduling with and without a start,
// every refusal, the put-down machine and the entry written together or not at all, the
// list, the view, taking off, and the order of the guards).

#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/machines/plannedwork.h"
#include "server/machines/schedule.h"
#include "server/machines/scheduleroutes.h"
#include "server/production/jobmachine.h"
#include "shared/jsontext.h"

#include "support/backendtest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>

using testsupport::HttpReply;

namespace {

const QString ScheduleAdded = QStringLiteral("2024-05-01T08:00:00Z");

QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// A start without a zone is local time: the tests fix the zone, two hours east of UTC in May.
class FixedZone
{
public:
    FixedZone() : old(qgetenv("TZ"))
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    ~FixedZone()
    {
        if (old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", old);
        tzset();
    }

private:
    QByteArray old;
};

TEST(ScheduleTimes, TextsAreReadAndWrittenInUtc)
{
    FixedZone zone;
    struct Case
    {
        const char *text;
        const char *stored; // empty: invalid
    } cases[] = {
        {"2024-05-06T09:00:00+02:00", "2024-05-06T07:00:00Z"},
        {" 2024-05-06T07:03:12Z ", "2024-05-06T07:03:12Z"},
        {"2024-05-06T07:03:12.750Z", "2024-05-06T07:03:12Z"},
        {"2024-05-06T09:00:00", "2024-05-06T07:00:00Z"}, // local time
        {"tomorrow", ""},
        {"", ""},
        {"2024-13-06T09:00:00Z", ""},
    };
    for (const Case &c : cases) {
        const QDateTime time = ParseScheduleTime(QString::fromLatin1(c.text));
        EXPECT_EQ(FormatScheduleTime(time), QString::fromLatin1(c.stored)) << c.text;
    }
    EXPECT_EQ(ScheduleTimeText(utc("2024-05-06T07:15:00Z")), QStringLiteral("2024-05-06 07:15 UTC"));
}

// A list reads the stored form without QDateTime: the same start and end as reading and
// writing it with QDateTime, for the stored form, its edges and every other text.
TEST(ScheduleTimes, AStoredStartAndItsEndAreTheTextsQDateTimeGives)
{
    FixedZone zone;
    const char *starts[] = {
        "2024-05-06T07:00:00Z",
        "2024-02-29T23:30:00Z",
        "2023-02-29T08:00:00Z",
        "2000-02-29T00:00:00Z",
        "1900-02-29T00:00:00Z",
        "2024-12-31T23:59:59Z",
        "1969-12-31T23:30:00Z",
        "0001-01-01T00:00:00Z",
        "0000-06-01T00:00:00Z",
        "9999-12-31T22:59:59Z",
        "9999-12-31T23:59:59Z",
        "2024-04-31T08:00:00Z",
        "2024-05-06T24:00:00Z",
        "2024-05-06T07:60:00Z",
        "2024-05-06T07:00:60Z",
        "2024-13-06T09:00:00Z",
        "2024-00-06T09:00:00Z",
        "2024-05-00T09:00:00Z",
        "2024-05-06T09:00:00+02:00",
        " 2024-05-06T07:03:12Z",
        "2024-05-06T07:03:12.750Z",
        "2024-05-06T09:00:00",
        "2024-05-06 07:00:00Z",
        "2024-05-06T07:00:00z",
        "2O24-05-06T07:00:00Z",
        "",
        "tomorrow",
    };
    const char *hours[] = {"1", "0.25", "", "0", "-1", "100000", "1.125", "99999999.99"};
    for (const char *start : starts) {
        for (const char *length : hours) {
            const QString stored = QString::fromLatin1(start);
            const QString hoursText = QString::fromLatin1(length);
            const QDateTime time = ParseScheduleTime(stored);
            QString readStart;
            QString readEnd;
            ScheduleStartAndEnd(stored, hoursText, readStart, readEnd);
            EXPECT_EQ(readStart, FormatScheduleTime(time)) << start << " " << length;
            EXPECT_EQ(readEnd, FormatScheduleTime(time.addSecs(HoursToSeconds(hoursText)))) << start << " " << length;
            qint64 seconds = 0;
            if (StoredScheduleSeconds(stored, seconds)) {
                EXPECT_TRUE(time.isValid()) << start;
                EXPECT_EQ(seconds, time.toSecsSinceEpoch()) << start;
                EXPECT_EQ(stored, FormatScheduleTime(time)) << start;
            }
        }
    }
    qint64 seconds = 0;
    EXPECT_TRUE(StoredScheduleSeconds(QStringLiteral("1970-01-01T00:00:00Z"), seconds));
    EXPECT_EQ(seconds, 0);
    EXPECT_FALSE(StoredScheduleSeconds(QStringLiteral("2024-05-06T09:00:00+02:00"), seconds));
}

TEST(ScheduleTimes, HoursBecomeSeconds)
{
    const QList<QPair<QString, qint64>> cases = {
        {QStringLiteral("1.5"), 5400}, {QStringLiteral("0.25"), 900},
        {QStringLiteral(" 2 "), 7200}, {QString(), 0},
        {QStringLiteral("1.125"), 0},  {QStringLiteral("-1"), 0},
        {QStringLiteral("abc"), 0},    {QStringLiteral("99999999999999999999"), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HoursToSeconds(c.first), c.second) << c.first.toStdString();
}

CDBRecord_ScheduleEntry entryOf(const char *id, const char *start, const char *hours, const char *machine = "M1")
{
    CDBRecord_ScheduleEntry entry;
    entry.ID = QString::fromLatin1(id);
    entry.MachineID = QString::fromLatin1(machine);
    entry.Hours = QString::fromLatin1(hours);
    entry.StartsAt = FormatScheduleTime(utc(start));
    entry.EndsAt = FormatScheduleTime(utc(start).addSecs(HoursToSeconds(entry.Hours)));
    return entry;
}

TEST(ScheduleTimes, TheNextFreeStartRoundsUpToAQuarterAndJumpsPastRuns)
{
    const QList<CDBRecord_ScheduleEntry> busy = {entryOf("E1", "2024-05-06T08:00:00Z", "2"),
                                                 entryOf("E2", "2024-05-06T10:30:00Z", "1"),
                                                 entryOf("E3", "2024-05-06T11:30:00Z", "0.125")};
    const QList<CDBRecord_ScheduleEntry> odd = {entryOf("E4", "2024-05-06T08:07:30Z", "2")};
    struct Case
    {
        const QList<CDBRecord_ScheduleEntry> *entries;
        const char *from;
        qint64 seconds;
        const char *own;
        const char *start;
    } cases[] = {
        {&busy, "2024-05-06T07:03:12Z", 9000, "", "2024-05-06T11:30:00Z"},
        {&odd, "2024-05-06T07:03:12Z", 9000, "", "2024-05-06T10:07:30Z"}, // no rounding after a jump
        {&busy, "2024-05-06T07:30:00Z", 3600, "", "2024-05-06T11:30:00Z"},
        {&busy, "2024-05-06T06:50:00Z", 3600, "", "2024-05-06T07:00:00Z"}, // touching is free
        {&busy, "2024-05-06T07:15:00Z", 900, "", "2024-05-06T07:15:00Z"},
        {&busy, "2024-05-06T10:01:00Z", 900, "", "2024-05-06T10:15:00Z"},
        {&busy, "2024-05-06T07:30:00Z", 3600, "E1", "2024-05-06T07:30:00Z"}, // its own entry is no clash
    };
    for (const Case &c : cases) {
        const QDateTime start = NextFreeStart(*c.entries, utc(c.from), c.seconds, QString::fromLatin1(c.own));
        EXPECT_EQ(FormatScheduleTime(start), QString::fromLatin1(c.start)) << c.from << " " << c.seconds;
    }
    EXPECT_EQ(FirstClashingEntry(busy, utc("2024-05-06T10:00:00Z"), utc("2024-05-06T10:30:00Z"), QString()), nullptr);
    const CDBRecord_ScheduleEntry *clash =
        FirstClashingEntry(busy, utc("2024-05-06T09:59:59Z"), utc("2024-05-06T10:30:01Z"), QString());
    ASSERT_NE(clash, nullptr);
    EXPECT_EQ(clash->ID, QStringLiteral("E1"));
}

// The list writes its entries as text: the same bytes as their JSON objects, whatever they hold.
TEST(ScheduleTexts, AnEntryIsWrittenAsItsJsonObject)
{
    const QString awkward[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("\"quoted\" \\ back/slash"),
        QStringLiteral("tab\tnew\nline\x01"),
        QStringLiteral("Pr\u00e4ge \u20ac \U0001F527"),
        QString(QChar(0xD800)) + QStringLiteral("lone"),
    };
    for (const QString &text : awkward) {
        CDBRecord_ScheduleEntry entry = entryOf("E1", "2024-05-06T08:00:00Z", "1.5");
        entry.OwnerTable = QStringLiteral("assemblies");
        entry.OwnerID = text;
        entry.UserName = text;
        entry.DateAdded = text;
        entry.JobName = text;
        entry.JobStatus = text;
        entry.MachineName = text;
        entry.Problem = text;
        CJsonText json;
        entry.WriteJson(json);
        EXPECT_EQ(json.take(), QJsonDocument(entry.ToJson()).toJson(QJsonDocument::Compact)) << text.toStdString();
    }
}

TEST(ScheduleTexts, SummaryAndJobSentence)
{
    EXPECT_EQ(ScheduleSummaryText({}), QStringLiteral("Nothing is scheduled."));
    QList<CDBRecord_ScheduleEntry> entries = {entryOf("E1", "2024-05-06T08:00:00Z", "1"),
                                              entryOf("E2", "2024-05-06T09:00:00Z", "1")};
    EXPECT_EQ(ScheduleSummaryText(entries), QStringLiteral("2 assemblies are scheduled on 1 machine."));
    entries.append(entryOf("E3", "2024-05-06T09:00:00Z", "1", "M2"));
    entries[1].Problem = QStringLiteral("x");
    EXPECT_EQ(ScheduleSummaryText(entries),
              QStringLiteral("3 assemblies are scheduled on 2 machines; 1 cannot run as planned."));
    EXPECT_EQ(ScheduleSummaryText(entries.mid(0, 1)), QStringLiteral("1 assembly is scheduled on 1 machine."));
    EXPECT_TRUE(JobScheduleRefusalText(QString()).startsWith(QStringLiteral("This is a job, and a job")));
}

TEST(ScheduleRequests, QueryAndBodyAreReadStrictly)
{
    CScheduleOwnerRequest request;
    QString error;
    EXPECT_TRUE(ReadScheduleOwner(QStringLiteral("assemblies"), QStringLiteral("A 1"), request, error));
    EXPECT_EQ(request.ownerId, QStringLiteral("A 1"));
    const std::pair<const char *, const char *> refusedQueries[] = {{"Assemblies", "A1"},
                                                                    {"assemblies", ""},
                                                                    {"", "A1"},
                                                                    {"", ""}};
    for (const auto &[table, key] : refusedQueries) {
        EXPECT_FALSE(ReadScheduleOwner(QString::fromLatin1(table), QString::fromLatin1(key), request, error))
            << table << " " << key;
        EXPECT_EQ(error, QStringLiteral("Say which assembly: ?table=assemblies (or jobs) &key=<its ID>."));
    }
    // A value of another kind reads as the empty text.
    EXPECT_TRUE(ReadScheduleOwnerBody({{"ownerTable", "jobs"}, {"ownerId", "J1"}, {"machineId", 5}}, request, error));
    EXPECT_EQ(request.ownerId, QStringLiteral("J1"));
    EXPECT_TRUE(request.machineId.isEmpty());
    const QString sayWhich = QStringLiteral("Say which assembly: \"ownerTable\" (assemblies or jobs) and \"ownerId\".");
    const struct
    {
        QJsonObject body;
        QString error;
    } refused[] = {
        {{{"ownerTable", "assemblies"}, {"ownerId", 7}}, sayWhich},
        {{{"ownerTable", "Jobs"}, {"ownerId", QStringLiteral("A") + QChar(0)}}, sayWhich},
        {{{"ownerTable", "assemblies"}, {"ownerId", QStringLiteral("A") + QChar(0)}},
         QStringLiteral("\"ownerId\" must not contain the NUL character (U+0000).")},
        {{{"ownerTable", "assemblies"}, {"ownerId", "A1"}, {"machineId", QString(201, QLatin1Char('m'))}},
         QStringLiteral("\"machineId\" is longer than 200 characters.")},
        {{{"ownerTable", "assemblies"}, {"ownerId", "A1"}, {"startsAt", QString(201, QLatin1Char('x'))}},
         QStringLiteral("\"startsAt\" is longer than 200 characters.")},
    };
    for (const auto &entry : refused) {
        EXPECT_FALSE(ReadScheduleOwnerBody(entry.body, request, error))
            << testsupport::jsonText(entry.body).toStdString();
        EXPECT_EQ(error, entry.error);
    }
}

using testsupport::jsonText;

class Schedule : public testsupport::ServerDbTest
{
protected:
    void machine(const QString &id, const QString &name, const QString &model = QString(),
                 const QString &status = QStringLiteral("Online"))
    {
        seedRows().machine(id, name, BindText(model), status, "10");
    }
    void machineAttribute(const QString &machineId, const QString &name, const QString &value)
    {
        run(QStringLiteral("INSERT INTO VL_MachineAttributes (ID, MachineID, Name, Value, Description, DateAdded) "
                           "VALUES (?, ?, ?, ?, '', ?)"),
            {QStringLiteral("ma%1").arg(++rows), machineId, name, value, ScheduleAdded});
    }
    void assembly(const QString &id, const QString &name, const QString &templateId = QString(),
                  const QString &quantity = QStringLiteral("1"), const QString &status = QStringLiteral("Planned"),
                  const QString &jobId = QString())
    {
        seedRows().assembly(id, name, BindText(templateId), "", quantity, status, BindText(jobId));
    }
    void job(const QString &id, const QString &name) { seedRows().job(id, name); }
    testsupport::SeedRows seedRows() { return testsupport::SeedRows(*db, ScheduleAdded); }
    void requires(const QString &assemblyId, const QString &name, const QString &value)
    {
        run(QStringLiteral("INSERT INTO VL_JobAttributes (ID, AssemblyID, Kind, Name, Value, DateAdded) VALUES (?, "
                           "?, 'Required', ?, ?, ?)"),
            {QStringLiteral("ja%1").arg(++rows), assemblyId, name, value, ScheduleAdded});
    }
    void putDown(const QString &assemblyId, const QString &machineId, const QString &setup, const QString &run_,
                 const QString &teardown)
    {
        run(QStringLiteral("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, "
                           "SetupHours, RunHours, TeardownHours) VALUES (?, 'assemblies', ?, ?, '', ?, ?, ?, ?)"),
            {QStringLiteral("jm%1").arg(++rows), assemblyId, machineId, ScheduleAdded, BindText(setup), BindText(run_),
             BindText(teardown)});
    }
    void templateModel(const QString &templateId, const QString &model, const QString &setup, const QString &run_,
                       const QString &teardown)
    {
        run(QStringLiteral("INSERT INTO VL_TemplateMachines (ID, TemplateID, MachineModel, SetupHours, RunHours, "
                           "TeardownHours, Notes, DateAdded) VALUES (?, ?, ?, ?, ?, ?, '', ?)"),
            {QStringLiteral("tm%1").arg(++rows), templateId, model, BindText(setup), BindText(run_), BindText(teardown),
             ScheduleAdded});
    }
    void templateWaste(const QString &templateId, const QString &typeId, const QString &quantity, const QString &date)
    {
        run(QStringLiteral("INSERT INTO VL_TemplateWaste (ID, TemplateID, WasteTypeID, PartID, Quantity, Notes, "
                           "DateAdded) VALUES (?, ?, ?, '', ?, '', ?)"),
            {QStringLiteral("tw%1").arg(++rows), templateId, typeId, quantity, date});
    }
    void entry(const QString &id, const QString &ownerTable, const QString &ownerId, const QString &machineId,
               const QString &startsAt, const QString &hours)
    {
        run(QStringLiteral("INSERT INTO VL_Schedule (ID, OwnerTable, OwnerID, MachineID, StartsAt, Hours, UserName, "
                           "DateAdded) VALUES (?, ?, ?, ?, ?, ?, '', ?)"),
            {id, ownerTable, ownerId, machineId, startsAt, hours, ScheduleAdded});
    }
    int count(const QString &table, const QString &where = QStringLiteral("1 = 1"))
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    HttpReply put(const QJsonObject &body, const QByteArray &token = AdminKey)
    {
        return server->send("PUT", "/api/schedule/job", token, jsonText(body));
    }
    HttpReply send(const QByteArray &method, const QByteArray &path) { return server->send(method, path, AdminKey); }
    HttpReply scheduleAt(const QString &assemblyId, const QString &machineId, const QString &start)
    {
        return put(
            {{"ownerTable", "assemblies"}, {"ownerId", assemblyId}, {"machineId", machineId}, {"startsAt", start}});
    }

    int rows = 0;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, Schedule, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(Schedule, PlannedWorkScalesRunHoursAndTakesTheFirstWasteOfAType)
{
    machine(QStringLiteral("M1"), QStringLiteral("b press"), QStringLiteral(" Press "));
    machine(QStringLiteral("M2"), QStringLiteral("A press"), QStringLiteral("press"));
    machine(QStringLiteral("M3"), QStringLiteral("Lathe"), QStringLiteral("Lathe"));
    templateModel(QStringLiteral("T1"), QStringLiteral("PRESS"), QStringLiteral("0.50"), QStringLiteral("1.25"),
                  QStringLiteral("0.25"));
    templateWaste(QStringLiteral("T1"), QStringLiteral("W1"), QStringLiteral("0.5"), QStringLiteral("2024-01-02"));
    templateWaste(QStringLiteral("T1"), QStringLiteral("W1"), QStringLiteral("9"), QStringLiteral("2024-01-03"));
    struct Case
    {
        const char *quantity;
        const char *run;
        const char *waste;
    } cases[] = {
        {"3", "3.75", "1.5"}, {"0", "1.25", "0.5"}, {"-2", "1.25", "0.5"}, {"2.5", "1.25", "0.5"}, {"", "1.25", "0.5"}};
    for (const Case &c : cases) {
        const QString id = QStringLiteral("A%1").arg(++rows);
        assembly(id, id, QStringLiteral("T1"), QString::fromLatin1(c.quantity));
        CPlannedWork plan;
        QString error;
        ASSERT_TRUE(PlannedWorkOfAssembly(*db, id, plan, error)) << error.toStdString();
        ASSERT_EQ(plan.machines.size(), 2) << c.quantity;
        EXPECT_EQ(plan.machines.at(0).machineId, QStringLiteral("M2"));
        EXPECT_EQ(plan.machines.at(1).machineId, QStringLiteral("M1"));
        EXPECT_EQ(plan.machines.at(0).setupHours, QStringLiteral("0.50"));
        EXPECT_EQ(plan.machines.at(0).runHours, QString::fromLatin1(c.run)) << c.quantity;
        EXPECT_EQ(plan.machines.at(0).teardownHours, QStringLiteral("0.25"));
        ASSERT_EQ(plan.waste.size(), 1);
        EXPECT_EQ(plan.waste.at(0).quantity.toStdString(), c.waste) << c.quantity;
    }
    // Past 9999.99 hours the run is no hours text.
    templateModel(QStringLiteral("T2"), QStringLiteral("Lathe"), QString(), QStringLiteral("10.00"), QString());
    assembly(QStringLiteral("BIG"), QStringLiteral("Big"), QStringLiteral("T2"), QStringLiteral("1000"));
    CPlannedWork plan;
    QString error;
    ASSERT_TRUE(PlannedWorkOfOwner(*db, QStringLiteral("assemblies"), QStringLiteral("BIG"), plan, error));
    ASSERT_EQ(plan.machines.size(), 1);
    EXPECT_TRUE(plan.machines.at(0).runHours.isEmpty());
    ASSERT_TRUE(PlannedWorkOfOwner(*db, QStringLiteral("jobs"), QStringLiteral("BIG"), plan, error));
    EXPECT_TRUE(plan.machines.isEmpty());
}

TEST_P(Schedule, APlannedMachineIsPutDownOnlyWhenItFitsAndHasTime)
{
    machine(QStringLiteral("M1"), QStringLiteral("Press 1"), QStringLiteral("Press"));
    machine(QStringLiteral("M2"), QStringLiteral("Press 2"), QStringLiteral("Press"));
    templateModel(QStringLiteral("T1"), QStringLiteral("Press"), QStringLiteral("0.5"), QString(), QString());
    templateModel(QStringLiteral("T0"), QStringLiteral("Press"), QStringLiteral("0"), QString(), QString());
    assembly(QStringLiteral("A1"), QStringLiteral("Run 1"), QStringLiteral("T1"));
    assembly(QStringLiteral("A0"), QStringLiteral("Run 0"), QStringLiteral("T0"));
    requires(QStringLiteral("A1"), QStringLiteral("Bed"), QStringLiteral("Large"));
    machineAttribute(QStringLiteral("M1"), QStringLiteral("Bed"), QStringLiteral("Large"));
    const QString assemblies = QStringLiteral("assemblies");
    bool added = false;
    QString error;
    EXPECT_EQ(PutDownMachineWithPlannedTimes(*db, QStringLiteral("jobs"), QStringLiteral("J"), QStringLiteral("M1"),
                                             ScheduleAdded, added, error),
              CheckedWrite::Refused);
    EXPECT_EQ(PutDownMachineWithPlannedTimes(*db, assemblies, QStringLiteral("A1"), QStringLiteral("M2"), ScheduleAdded,
                                             added, error),
              CheckedWrite::Refused);
    EXPECT_FALSE(added);
    EXPECT_TRUE(error.contains(QStringLiteral("Bed"))) << error.toStdString();
    EXPECT_EQ(PutDownMachineWithPlannedTimes(*db, assemblies, QStringLiteral("A0"), QStringLiteral("M1"), ScheduleAdded,
                                             added, error),
              CheckedWrite::Done);
    EXPECT_FALSE(added);
    EXPECT_EQ(PutDownMachineWithPlannedTimes(*db, assemblies, QStringLiteral("A1"), QStringLiteral("M1"), ScheduleAdded,
                                             added, error),
              CheckedWrite::Done)
        << error.toStdString();
    EXPECT_TRUE(added);
    CDBRecord_JobMachine row;
    ASSERT_EQ(CDBAccess_JobMachines::FindByOwnerAndMachine(*db, assemblies, QStringLiteral("A1"), QStringLiteral("M1"),
                                                           row, error),
              DBResult::Done);
    EXPECT_EQ(row.SetupHours, QStringLiteral("0.5"));
    EXPECT_TRUE(row.RunHours.isEmpty());
    EXPECT_EQ(PutDownMachineWithPlannedTimes(*db, assemblies, QStringLiteral("A1"), QStringLiteral("M1"), ScheduleAdded,
                                             added, error),
              CheckedWrite::Done);
    EXPECT_FALSE(added);
    EXPECT_EQ(count(QStringLiteral("VL_JobMachines")), 1);
}

TEST_P(Schedule, AMachinePutDownForABuiltAssemblyCostsItAtOnce)
{
    machine(QStringLiteral("M1"), QStringLiteral("Press 1"), QStringLiteral("Press"));
    templateModel(QStringLiteral("T1"), QStringLiteral("Press"), QStringLiteral("0.5"), QString(), QString());
    assembly(QStringLiteral("A1"), QStringLiteral("Run 1"), QStringLiteral("T1"), QStringLiteral("1"),
             QStringLiteral("Built"));
    bool added = false;
    QString error;
    ASSERT_EQ(PutDownMachineWithPlannedTimes(*db, QStringLiteral("assemblies"), QStringLiteral("A1"),
                                             QStringLiteral("M1"), ScheduleAdded, added, error),
              CheckedWrite::Done)
        << error.toStdString();
    EXPECT_TRUE(added);
    // Half an hour at 10 an hour.
    EXPECT_EQ(value(QStringLiteral("SELECT TotalCost FROM VL_Assemblies WHERE ID = 'A1'")), QStringLiteral("5.00"));
}

TEST_P(Schedule, AnAssemblyIsScheduledAtTheFirstFreeQuarterOrItsStart)
{
    machine(QStringLiteral("M1"), QStringLiteral("Press"));
    assembly(QStringLiteral("A1"), QStringLiteral("Run 1"));
    assembly(QStringLiteral("A2"), QStringLiteral("Run 2"));
    putDown(QStringLiteral("A1"), QStringLiteral("M1"), QStringLiteral("0.5"), QStringLiteral("1.5"),
            QStringLiteral("0.5"));
    putDown(QStringLiteral("A2"), QStringLiteral("M1"), QStringLiteral("1"), QString(), QString());
    const QString assemblies = QStringLiteral("assemblies");
    CDBRecord_ScheduleEntry made;
    QString error;
    ASSERT_EQ(CDBAccess_Schedule::ScheduleAssembly(*db, assemblies, QStringLiteral("A1"), QStringLiteral("M1"),
                                                   QString(), QStringLiteral(" ann "),
                                                   QStringLiteral("2024-05-06T07:03:12Z"), made, error),
              CheckedWrite::Done)
        << error.toStdString();
    EXPECT_EQ(made.StartsAt, QStringLiteral("2024-05-06T07:15:00Z"));
    EXPECT_EQ(made.EndsAt, QStringLiteral("2024-05-06T09:45:00Z"));
    EXPECT_EQ(made.UserName, QStringLiteral("ann"));
    EXPECT_EQ(made.JobName, QStringLiteral("Run 1"));
    // The next assembly goes after it, and one that touches it is no clash.
    ASSERT_EQ(CDBAccess_Schedule::ScheduleAssembly(*db, assemblies, QStringLiteral("A2"), QStringLiteral("M1"),
                                                   QString(), QString(), QStringLiteral("2024-05-06T07:15:00Z"), made,
                                                   error),
              CheckedWrite::Done);
    EXPECT_EQ(made.StartsAt, QStringLiteral("2024-05-06T09:45:00Z"));
    // A start with an offset is stored in UTC, as given (not moved to a quarter hour).
    EXPECT_EQ(CDBAccess_Schedule::ScheduleAssembly(*db, assemblies, QStringLiteral("A2"), QStringLiteral("M1"),
                                                   QStringLiteral("2024-05-06T13:05:00+02:00"), QString(),
                                                   ScheduleAdded, made, error),
              CheckedWrite::Done)
        << error.toStdString();
    EXPECT_EQ(made.StartsAt, QStringLiteral("2024-05-06T11:05:00Z"));
    // Moving over its own entry leaves one entry.
    EXPECT_EQ(CDBAccess_Schedule::ScheduleAssembly(*db, assemblies, QStringLiteral("A1"), QStringLiteral("M1"),
                                                   QStringLiteral("2024-05-06T08:00:00Z"), QString(), ScheduleAdded,
                                                   made, error),
              CheckedWrite::Done)
        << error.toStdString();
    EXPECT_EQ(count(QStringLiteral("VL_Schedule"), QStringLiteral("OwnerID = 'A1'")), 1);
    EXPECT_EQ(CDBAccess_Schedule::ScheduleAssembly(*db, assemblies, QStringLiteral("A1"), QStringLiteral("M1"),
                                                   QStringLiteral("2024-05-06T10:00:00Z"), QString(), ScheduleAdded,
                                                   made, error),
              CheckedWrite::Refused);
    EXPECT_EQ(error, QStringLiteral("Press is busy then: Run 2 runs on it from 2024-05-06 11:05 UTC to 2024-05-06 "
                                    "12:05 UTC. Two assemblies cannot run on a machine at once."));
    EXPECT_EQ(value(QStringLiteral("SELECT StartsAt FROM VL_Schedule WHERE OwnerID = 'A1'")),
              QStringLiteral("2024-05-06T08:00:00Z"));
    EXPECT_EQ(CDBAccess_Schedule::Unschedule(*db, assemblies, QStringLiteral("A1"), error), DBResult::Done);
    EXPECT_EQ(CDBAccess_Schedule::Unschedule(*db, assemblies, QStringLiteral("A1"), error), DBResult::NotFound);
}

TEST_P(Schedule, EveryRefusalHasItsSentenceAndStatus)
{
    machine(QStringLiteral("M1"), QStringLiteral("Press"));
    machine(QStringLiteral("OFF"), QStringLiteral("Old press"), QString(), QStringLiteral("Offline"));
    machine(QStringLiteral("M2"), QStringLiteral("Small press"));
    machine(QStringLiteral("M3"), QStringLiteral("Idle press"));
    job(QStringLiteral("J1"), QStringLiteral("Order 7"));
    assembly(QStringLiteral("A1"), QStringLiteral("Run 1"));
    assembly(QStringLiteral("B1"), QStringLiteral("Done run"), QString(), QStringLiteral("1"), QStringLiteral("Built"));
    putDown(QStringLiteral("A1"), QStringLiteral("M1"), QStringLiteral("1"), QString(), QString());
    putDown(QStringLiteral("A1"), QStringLiteral("OFF"), QStringLiteral("1"), QString(), QString());
    putDown(QStringLiteral("A1"), QStringLiteral("M2"), QStringLiteral("1"), QString(), QString());
    putDown(QStringLiteral("A1"), QStringLiteral("M3"), QStringLiteral("0"), QString(), QString());
    requires(QStringLiteral("A1"), QStringLiteral("Bed"), QStringLiteral("Large"));
    machineAttribute(QStringLiteral("M1"), QStringLiteral("Bed"), QStringLiteral("Large"));
    machineAttribute(QStringLiteral("OFF"), QStringLiteral("Bed"), QStringLiteral("Large"));
    struct Case
    {
        const char *ownerTable;
        const char *ownerId;
        const char *machineId;
        const char *startsAt;
        int status;
        QString message; // empty: only the status is checked
    } cases[] = {
        {"jobs", "J1", "M1", "", 409, JobScheduleRefusalText(QStringLiteral("Order 7"))},
        {"jobs", "NOJ", "M1", "", 404, QStringLiteral("There is no such job.")},
        {"assemblies", "NOA", "M1", "", 404, QStringLiteral("There is no such assembly.")},
        {"Assemblies", "A1", "M1", "", 400, QString()},
        {"assemblies", "B1", "M1", "", 409,
         QStringLiteral("Done run is built already: there is nothing left to schedule.")},
        {"assemblies", "A1", "", "", 409, QStringLiteral("Say which machine it is to run on.")},
        {"assemblies", "A1", "GONE", "", 409, QStringLiteral("There is no machine GONE.")},
        {"assemblies", "A1", "OFF", "", 409,
         QStringLiteral("Old press is offline: it takes no work until it is online again.")},
        {"assemblies", "A1", "M3", "", 409,
         QStringLiteral("Nobody has said how long Idle press runs for this assembly: put its setup, run and teardown "
                        "time down first.")},
        {"assemblies", "A1", "M2", "", 409, QString()}, // the misfit sentence
        {"assemblies", "A1", "M1", " soon ", 409, QStringLiteral("\"soon\" is no date and time to start at.")},
    };
    for (const Case &c : cases) {
        const HttpReply reply = put({{"ownerTable", c.ownerTable},
                                     {"ownerId", c.ownerId},
                                     {"machineId", c.machineId},
                                     {"startsAt", c.startsAt}});
        EXPECT_EQ(reply.status, c.status) << c.ownerId << " " << c.machineId << ": " << reply.body.constData();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage(), c.message) << c.machineId;
        }
    }
    EXPECT_EQ(count(QStringLiteral("VL_Schedule")), 0);
    // Not put down at all, and no plan that puts it down.
    machine(QStringLiteral("M4"), QStringLiteral("Far press"));
    const HttpReply reply = put({{"ownerTable", "assemblies"}, {"ownerId", "A1"}, {"machineId", "M4"}});
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.errorMessage(),
              QStringLiteral("Far press is not put down for this assembly: add it to its Machines first, with how "
                             "long it runs."));
}

TEST_P(Schedule, APlannedMachineIsPutDownWithItsEntryOrNeither)
{
    machine(QStringLiteral("M1"), QStringLiteral("Press 1"), QStringLiteral("Press"));
    machine(QStringLiteral("M2"), QStringLiteral("Press 2"), QStringLiteral("Press"));
    templateModel(QStringLiteral("T1"), QStringLiteral("Press"), QStringLiteral("0.5"), QStringLiteral("1"),
                  QStringLiteral("0.5"));
    assembly(QStringLiteral("A1"), QStringLiteral("Run 1"), QStringLiteral("T1"), QStringLiteral("2"));
    assembly(QStringLiteral("X"), QStringLiteral("Other"));
    entry(QStringLiteral("E1"), QStringLiteral("assemblies"), QStringLiteral("X"), QStringLiteral("M2"),
          QStringLiteral("2024-05-06T08:00:00Z"), QStringLiteral("5"));

    // The view offers both planned machines with their scaled hours.
    HttpReply view = send("GET", "/api/schedule/job?table=assemblies&key=A1");
    ASSERT_EQ(view.status, 200) << view.body.constData();
    QJsonArray machines = view.json().value(QStringLiteral("machines")).toArray();
    ASSERT_EQ(machines.size(), 2);
    EXPECT_TRUE(machines.at(0).toObject().value(QStringLiteral("planned")).toBool());
    EXPECT_EQ(machines.at(0).toObject().value(QStringLiteral("hours")).toString(), QStringLiteral("3"));
    EXPECT_FALSE(machines.at(0).toObject().value(QStringLiteral("nextFree")).toString().isEmpty());

    // A clash refuses, and the machine it would have put down stays off too.
    HttpReply reply = scheduleAt(QStringLiteral("A1"), QStringLiteral("M2"), QStringLiteral("2024-05-06T09:00:00Z"));
    EXPECT_EQ(reply.status, 409) << reply.body.constData();
    EXPECT_EQ(count(QStringLiteral("VL_JobMachines")), 0);
    EXPECT_EQ(count(QStringLiteral("VL_Schedule")), 1);

    reply = scheduleAt(QStringLiteral("A1"), QStringLiteral("M1"), QStringLiteral("2024-05-06T09:00:00Z"));
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QJsonObject answer = reply.json();
    EXPECT_TRUE(answer.value(QStringLiteral("scheduled")).toBool());
    const QJsonObject made = answer.value(QStringLiteral("entry")).toObject();
    EXPECT_EQ(made.value(QStringLiteral("hours")).toString(), QStringLiteral("3"));
    EXPECT_EQ(made.value(QStringLiteral("endsAt")).toString(), QStringLiteral("2024-05-06T12:00:00Z"));
    EXPECT_EQ(made.value(QStringLiteral("machineName")).toString(), QStringLiteral("Press 1"));
    EXPECT_EQ(count(QStringLiteral("VL_JobMachines")), 1);
    machines = answer.value(QStringLiteral("machines")).toArray();
    ASSERT_EQ(machines.size(), 2);
    EXPECT_FALSE(machines.at(0).toObject().contains(QStringLiteral("planned")));
    EXPECT_TRUE(machines.at(1).toObject().value(QStringLiteral("planned")).toBool());

    // The list, filtered by machine and by time, with its summary.
    QJsonObject list = send("GET", "/api/schedule").json();
    EXPECT_EQ(list.value(QStringLiteral("summary")).toString(),
              QStringLiteral("2 assemblies are scheduled on 2 machines; 1 cannot run as planned."));
    EXPECT_EQ(list.value(QStringLiteral("entries")).toArray().at(0).toObject().value(QStringLiteral("machineId")),
              QStringLiteral("M1"));
    list = send("GET", "/api/schedule?machine=M2").json();
    EXPECT_EQ(list.value(QStringLiteral("entries")).toArray().size(), 1);
    list = send("GET", "/api/schedule?from=2024-05-06T13:00:00Z").json();
    EXPECT_EQ(list.value(QStringLiteral("entries")).toArray().size(), 1); // X ends at 13:00 exactly
    list = send("GET", "/api/schedule?from=2024-05-06T13:00:01Z").json();
    EXPECT_EQ(list.value(QStringLiteral("summary")).toString(), QStringLiteral("Nothing is scheduled."));

    // Taking off.
    reply = send("DELETE", "/api/schedule/job?table=assemblies&key=A1");
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_FALSE(reply.json().value(QStringLiteral("scheduled")).toBool());
    reply = send("DELETE", "/api/schedule/job?table=assemblies&key=A1");
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("It is not scheduled."));
}

TEST_P(Schedule, EntriesShowTheirProblemsAndJobsTheirSentence)
{
    machine(QStringLiteral("M1"), QStringLiteral("Press"));
    job(QStringLiteral("J1"), QStringLiteral("Order 7"));
    assembly(QStringLiteral("A1"), QStringLiteral("Run 1"), QString(), QStringLiteral("1"), QStringLiteral("Planned"),
             QStringLiteral("J1"));
    putDown(QStringLiteral("A1"), QStringLiteral("M1"), QStringLiteral("1"), QString(), QString());
    entry(QStringLiteral("E1"), QStringLiteral("assemblies"), QStringLiteral("A1"), QStringLiteral("M1"),
          QStringLiteral("2024-05-06T09:00:00+02:00"), QStringLiteral("1"));
    entry(QStringLiteral("E2"), QStringLiteral("jobs"), QStringLiteral("J1"), QStringLiteral("M1"),
          QStringLiteral("2024-05-07T08:00:00Z"), QStringLiteral("1"));
    run(QStringLiteral("UPDATE VL_Machines SET Status = 'Offline' WHERE ID = 'M1'"));
    const QJsonArray entries = send("GET", "/api/schedule").json().value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 2);
    const QJsonObject first = entries.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("startsAt")).toString(), QStringLiteral("2024-05-06T07:00:00Z"));
    EXPECT_EQ(first.value(QStringLiteral("problem")).toString(),
              QStringLiteral("Press is offline: it takes no work until it is online again."));
    const QJsonObject second = entries.at(1).toObject();
    EXPECT_EQ(second.value(QStringLiteral("jobStatus")).toString(), QStringLiteral("Not built"));
    EXPECT_EQ(second.value(QStringLiteral("problem")).toString(),
              JobScheduleRefusalText(QStringLiteral("Order 7")) + QStringLiteral(" Take this entry off the schedule."));

    // The list reads its facts at once; each entry described alone reads the same.
    entry(QStringLiteral("E3"), QStringLiteral("assemblies"), QStringLiteral("GONE"), QStringLiteral("M1"),
          QStringLiteral("2024-05-08T08:00:00Z"), QStringLiteral("1"));
    entry(QStringLiteral("E4"), QStringLiteral("assemblies"), QStringLiteral("A1"), QStringLiteral("NOM"),
          QStringLiteral("2024-05-08T08:00:00Z"), QStringLiteral("1"));
    run(QStringLiteral("UPDATE VL_Machines SET Status = '' WHERE ID = 'M1'"));
    requires(QStringLiteral("A1"), QStringLiteral("Bed"), QStringLiteral("Large"));
    QList<CDBRecord_ScheduleEntry> listed;
    QString error;
    ASSERT_TRUE(CDBAccess_Schedule::ListEntries(*db, QString(), QString(), listed, error)) << error.toStdString();
    ASSERT_EQ(listed.size(), 4);
    for (const CDBRecord_ScheduleEntry &one : listed) {
        CDBRecord_ScheduleEntry alone = one;
        ASSERT_TRUE(CDBAccess_Schedule::DescribeEntry(*db, alone, error)) << error.toStdString();
        EXPECT_EQ(one.ToJson(), alone.ToJson()) << one.ID.toStdString();
    }
    // By machine name: the missing machine (its ID) first, without a problem.
    EXPECT_EQ(listed.at(0).ID, QStringLiteral("E4"));
    EXPECT_TRUE(listed.at(0).Problem.isEmpty());
    EXPECT_TRUE(listed.at(1).Problem.contains(QStringLiteral("Bed"))) << listed.at(1).Problem.toStdString();

    const HttpReply view = send("GET", "/api/schedule/job?table=jobs&key=J1");
    ASSERT_EQ(view.status, 200) << view.body.constData();
    EXPECT_TRUE(view.json().value(QStringLiteral("scheduled")).toBool());
    EXPECT_EQ(view.json().value(QStringLiteral("problem")).toString(),
              JobScheduleRefusalText(QStringLiteral("Order 7")));
    EXPECT_TRUE(view.json().value(QStringLiteral("machines")).toArray().isEmpty());
    QMap<QString, CDBRecord_ScheduleEntry> ofJob;
    ASSERT_TRUE(CDBAccess_Schedule::ListForJob(*db, QStringLiteral("J1"), ofJob, error));
    EXPECT_EQ(ofJob.keys(), QStringList{QStringLiteral("A1")});
    // The job's entries are described from their facts read at once, as each alone.
    for (const CDBRecord_ScheduleEntry &one : std::as_const(ofJob)) {
        CDBRecord_ScheduleEntry alone = one;
        ASSERT_TRUE(CDBAccess_Schedule::DescribeEntry(*db, alone, error)) << error.toStdString();
        EXPECT_EQ(one.ToJson(), alone.ToJson()) << one.ID.toStdString();
    }
}

namespace {

// The schedule as the plain statements give it: the entries in start order, each described
// alone, those that end before from left out, then ordered by machine name (case aside) and
// start.
QJsonObject PlainSchedule(IDatabaseConnection &db, const QString &machineId, const QString &from)
{
    QList<CDBRecord_ScheduleEntry> entries;
    QString error;
    const bool listed = machineId.isEmpty() ? CDBAccess_Schedule::List(db, QString(), {}, entries, error)
                                            : CDBAccess_Schedule::List(db, QStringLiteral("MachineID = ?"), {machineId},
                                                                       entries, error);
    EXPECT_TRUE(listed) << error.toStdString();
    const QDateTime since = ParseScheduleTime(from);
    if (since.isValid())
        entries.removeIf(
            [&since](const CDBRecord_ScheduleEntry &entry) { return ParseScheduleTime(entry.EndsAt) < since; });
    for (CDBRecord_ScheduleEntry &entry : entries)
        EXPECT_TRUE(CDBAccess_Schedule::DescribeEntry(db, entry, error)) << error.toStdString();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CDBRecord_ScheduleEntry &a, const CDBRecord_ScheduleEntry &b) {
                         const int byName = a.MachineName.compare(b.MachineName, Qt::CaseInsensitive);
                         return byName != 0 ? byName < 0 : a.StartsAt < b.StartsAt;
                     });
    QJsonArray array;
    for (const CDBRecord_ScheduleEntry &entry : std::as_const(entries))
        array.append(entry.ToJson());
    return QJsonObject{{QStringLiteral("entries"), array}, {QStringLiteral("summary"), ScheduleSummaryText(entries)}};
}

} // namespace

// The list reads each kind of fact once for all entries; every kind of entry is told as the
// plain statements tell it alone: each problem, owners and machines that are gone, jobs of
// each status, another owner table, starts not in the stored form, names that differ only in
// case, a machine put down twice, and the machine and from selections.
TEST_P(Schedule, TheListAnswersWhatEachEntryDescribedAloneGives)
{
    machine(QStringLiteral("M1"), QStringLiteral("Press"));
    machine(QStringLiteral("M2"), QStringLiteral("press"), QString(), QStringLiteral("Offline"));
    machine(QStringLiteral("M3"), QStringLiteral("Alpha"), QString(), QStringLiteral(""));
    machine(QStringLiteral("M4"), QStringLiteral(""));
    machineAttribute(QStringLiteral("M1"), QStringLiteral("Bed"), QStringLiteral("Large"));
    machineAttribute(QStringLiteral("M3"), QStringLiteral("Bed"), QStringLiteral("Small"));
    job(QStringLiteral("J1"), QStringLiteral("Order 7"));
    job(QStringLiteral("J2"), QStringLiteral("Empty order"));
    job(QStringLiteral("J3"), QStringLiteral("Done order"));
    struct Row
    {
        const char *assembly;
        const char *machine;
        const char *status;
        const char *job;
        const char *hours;    // put down with these run hours; nullptr: not put down
        const char *requires; // a required Bed value
    };
    const Row rows[] = {
        {"A1", "M1", "Planned", "J1", "1", "Large"}, // fits
        {"A2", "M1", "Planned", "", "1", "Small"},   // misfit
        {"A3", "M1", "Built", "J3", "1", ""},        // built: no problem
        {"A4", "M1", "Planned", "", "", ""},         // no hours
        {"A5", "M1", "Planned", "", nullptr, ""},    // not put down
        {"A6", "M2", "Planned", "", "2", ""},        // offline
        {"A7", "NOM", "Planned", "", "1", ""},       // machine gone
        {"A8", "M3", "Planned", "", "1.5", "Large"}, // default status, misfit
        {"A9", "M4", "Planned", "", "0.25", ""},     // machine without a name
        {"A10", "M3", "Built", "J3", "1", ""},
    };
    for (const Row &row : rows) {
        assembly(QString::fromLatin1(row.assembly), QStringLiteral("Run %1").arg(row.assembly), QString(),
                 QStringLiteral("1"), QString::fromLatin1(row.status), QString::fromLatin1(row.job));
        if (row.hours)
            putDown(QString::fromLatin1(row.assembly), QString::fromLatin1(row.machine), QString(),
                    QString::fromLatin1(row.hours), QString());
        if (*row.requires)
            requires(QString::fromLatin1(row.assembly), QStringLiteral("Bed"), QString::fromLatin1(row.requires));
    }
    // Put down on another machine only: still not put down for the one it is scheduled on.
    putDown(QStringLiteral("A5"), QStringLiteral("M2"), QString(), QStringLiteral("1"), QString());
    // A machine put down twice for one assembly (the write rules refuse it) gives one entry.
    putDown(QStringLiteral("A1"), QStringLiteral("M1"), QString(), QStringLiteral("1"), QString());
    const char *const entries[][5] = {
        {"E01", "assemblies", "A1", "M1", "2024-05-06T08:00:00Z"},
        {"E02", "assemblies", "A2", "M1", "2024-05-06T09:00:00+02:00"}, // stored with an offset
        {"E03", "assemblies", "A3", "M1", "2024-05-06T08:00:00Z"},      // same start: by ID
        {"E04", "assemblies", "A4", "M1", "2024-05-07T23:30:00Z"},
        {"E05", "assemblies", "A5", "M1", "2024-05-08T08:00:00.500Z"},
        {"E06", "assemblies", "A6", "M2", "2024-05-06T08:00:00Z"},
        {"E07", "assemblies", "A7", "NOM", "2024-05-06T10:00:00Z"},
        {"E08", "assemblies", "A8", "M3", "2024-05-09T08:00:00Z"},
        {"E09", "assemblies", "A9", "M4", "2024-05-09T08:00:00Z"},
        {"E10", "assemblies", "GONE", "M1", "2024-05-10T08:00:00Z"},
        {"E11", "jobs", "J1", "M1", "2024-05-11T08:00:00Z"},
        {"E12", "jobs", "J2", "M2", "2024-05-11T08:00:00Z"},
        {"E13", "jobs", "J3", "M3", "2024-05-11T08:00:00Z"},
        {"E14", "jobs", "NOJ", "M3", "2024-05-12T08:00:00Z"},
        {"E15", "other", "J1", "M1", "2024-05-12T08:00:00Z"},
        {"E16", "assemblies", "A10", "M3", "not a time"},
    };
    for (const auto &e : entries)
        entry(QString::fromLatin1(e[0]), QString::fromLatin1(e[1]), QString::fromLatin1(e[2]),
              QString::fromLatin1(e[3]), QString::fromLatin1(e[4]), QStringLiteral("1.5"));

    const struct
    {
        const char *machine;
        const char *from;
    } selections[] = {{"", ""},
                      {"M1", ""},
                      {"M2", ""},
                      {"NOM", ""},
                      {"NONE", ""},
                      {"", "2024-05-08T00:00:00Z"},
                      {"M1", "2024-05-06T09:30:00Z"},
                      {"", "not a time"}};
    for (const auto &selection : selections) {
        const QString machineId = QString::fromLatin1(selection.machine);
        const QString from = QString::fromLatin1(selection.from);
        QUrlQuery query;
        if (!machineId.isEmpty())
            query.addQueryItem(QStringLiteral("machine"), machineId);
        if (!from.isEmpty())
            query.addQueryItem(QStringLiteral("from"), from);
        const QByteArray path = "/api/schedule?" + query.toString(QUrl::FullyEncoded).toUtf8();
        const HttpReply reply = send("GET", path);
        ASSERT_EQ(reply.status, 200) << path.constData() << reply.body.constData();
        EXPECT_EQ(reply.json(), PlainSchedule(*db, machineId, from)) << path.constData() << reply.body.constData();
    }
    // Every entry once, with its problems (a sample of the texts the plain statements agree on).
    const QJsonObject whole = send("GET", "/api/schedule").json();
    EXPECT_EQ(whole.value(QStringLiteral("entries")).toArray().size(), 16);

    // A job's entries, read at once, are each what DescribeEntry gives alone.
    QString error;
    for (const QString &jobId : {QStringLiteral("J1"), QStringLiteral("J2"), QStringLiteral("J3")}) {
        QMap<QString, CDBRecord_ScheduleEntry> ofJob;
        ASSERT_TRUE(CDBAccess_Schedule::ListForJob(*db, jobId, ofJob, error)) << error.toStdString();
        QList<CDBRecord_ScheduleEntry> plain;
        ASSERT_TRUE(CDBAccess_Schedule::List(
            *db,
            QStringLiteral("OwnerTable = 'assemblies' AND OwnerID IN (SELECT ID FROM VL_Assemblies WHERE JobID = ?)"),
            {jobId}, plain, error));
        ASSERT_EQ(ofJob.size(), plain.size()) << jobId.toStdString();
        for (CDBRecord_ScheduleEntry &alone : plain) {
            ASSERT_TRUE(CDBAccess_Schedule::DescribeEntry(*db, alone, error)) << error.toStdString();
            EXPECT_EQ(ofJob.value(alone.OwnerID).ToJson(), alone.ToJson()) << alone.ID.toStdString();
        }
    }
}

TEST_P(Schedule, TheCallerIsKnownBeforeTheRequestIsRead)
{
    for (const QByteArray &path : {QByteArray("/api/schedule/job?table=Assemblies&key=A1"),
                                   QByteArray("/api/schedule/job?table=assemblies&key=")}) {
        EXPECT_EQ(server->send("GET", path).status, 401) << path.constData();
        EXPECT_EQ(server->send("DELETE", path).status, 401) << path.constData();
        EXPECT_EQ(send("GET", path).status, 400) << path.constData();
    }
    EXPECT_EQ(server->send("PUT", "/api/schedule/job", QByteArray(), "{\"ownerTable\":1}").status, 401);
    EXPECT_EQ(put({{"ownerTable", "assemblies"}}).status, 400);
    EXPECT_EQ(send("GET", "/api/schedule/job?table=assemblies&key=NOA").status, 404);
}
