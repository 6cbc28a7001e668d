/*
 * Pins down the backup schedule: how its settings are read, checked and stored, when a backup is
 * owed, and the two texts that tell of backup age and trouble. Each test walks a table of cases
 * and streams the case's input or name, so that a failure tells which row broke. Times are
 * measured from a fixed UTC moment passed in as now, so results do not hang on the clock. Only the
 * store test needs a database; it uses the fixture's connection and closes it as its last step.
 */
#include "backup_fixture.h"
#include "support/seeding.h"

#include "server/db/backupschedule.h"
#include "server/db/settingsstore.h"

#include <QJsonDocument>

namespace {

using testsupport::jsonObject;

class BackupScheduleStore : public backuptest::LiveDatabase
{ };

TEST(BackupSettingsJson, RequestValuesAreReadThenChecked)
{
    // The two numbers are what the settings hold afterwards, for refused bodies as well as
    // accepted ones.
    struct Case
    {
        const char *body;
        int periodHours;
        int keep;
        QString error; // empty: accepted
    };
    const QString periodRange =
        QStringLiteral("The time between backups is 1 to 8784 hours, or 0 for no automatic backups.");
    const QString keepRange = QStringLiteral("The number of backups to keep is 1 to 1000.");
    const Case cases[] = {
        {R"({})", 6, 9, {}},
        {R"({"periodHours": 0})", 0, 9, {}},
        {R"({"periodHours": 8784, "keep": 1000})", 8784, 1000, {}},
        {R"({"keep": 1})", 6, 1, {}},
        {R"({"periodHours": 8785})", 8785, 9, periodRange},
        {R"({"periodHours": 9000, "keep": 0})", 9000, 0, periodRange},
        {R"({"keep": 0})", 6, 0, keepRange},
        {R"({"keep": 1001})", 6, 1001, keepRange},
        {R"({"keep": 2.5})", 6, 9, QStringLiteral("\"keep\" must be a whole number.")},
        {R"({"keep": "5"})", 6, 9, QStringLiteral("\"keep\" must be a whole number.")},
        {R"({"periodHours": -1, "keep": "x"})", 6, 9, QStringLiteral("\"periodHours\" must be a whole number.")},
    };
    for (const Case &c : cases) {
        // Set anew for each body, so a member the body leaves out shows up as unchanged: {"keep":
        // 1} ends as 6 and 1.
        BackupSettings settings{6, 9};
        QString error;
        // The check runs only after a successful read, so a type error keeps its own text. A
        // number out of range is still stored before it is refused: 8785 ends up in periodHours,
        // while a mistyped member leaves both values at 6 and 9.
        const bool ok =
            ReadBackupSettingsJson(jsonObject(c.body), settings, error) && CheckBackupSettings(settings, error);
        EXPECT_EQ(ok, c.error.isEmpty()) << c.body;
        EXPECT_EQ(error, c.error) << c.body;
        EXPECT_EQ(settings.periodHours, c.periodHours) << c.body;
        EXPECT_EQ(settings.keep, c.keep) << c.body;
    }

    // Reading JSON already turns down -1 as not a whole number, so the lower bound of the check is
    // reached only by calling it directly.
    QString error;
    EXPECT_FALSE(CheckBackupSettings(BackupSettings{-1, 5}, error));
    EXPECT_EQ(error, periodRange);
}

TEST_F(BackupScheduleStore, StoredScheduleReadsBackOrFallsBackToDefaults)
{
    // Neither 1 is a default, so finding 24 and 14 shows that the read filled them in when nothing
    // was stored.
    BackupSettings settings{1, 1};
    QString error;
    ASSERT_TRUE(ReadBackupSettings(*db, settings, error));
    EXPECT_EQ(settings.periodHours, 24);
    EXPECT_EQ(settings.keep, 14);

    ASSERT_TRUE(WriteBackupSettings(*db, BackupSettings{5, 3}, QStringLiteral("2024-05-01T12:00:00Z"), error));
    QString stored;
    ASSERT_EQ(ReadSetting(*db, QStringLiteral("databaseBackup"), stored, error), SettingResult::Found);
    // QJsonObject keeps its keys sorted, which is why "keep" comes first and the exact text can be
    // compared.
    EXPECT_EQ(stored, QStringLiteral(R"({"keep":3,"periodHours":5})"));
    ASSERT_TRUE(ReadBackupSettings(*db, settings, error));
    EXPECT_EQ(settings.periodHours, 5);
    EXPECT_EQ(settings.keep, 3);

    struct Case
    {
        const char *stored;
        int periodHours;
        int keep;
    };
    // A missing member takes its own default, but one bad value discards both: a period of 5 with
    // keep 0 reads as 24 and 14, not 5 and 14.
    const Case cases[] = {
        {R"({"periodHours":0})", 0, 14},
        {R"({"keep":2})", 24, 2},
        {R"({"periodHours":9000,"keep":3})", 24, 14},
        {R"({"periodHours":5,"keep":0})", 24, 14},
        {R"({"periodHours":"5","keep":3})", 24, 14},
        {R"([5,3])", 24, 14},
        {"not json", 24, 14},
        {"", 24, 14},
    };
    for (const Case &c : cases) {
        // The text is written straight to the setting, so that even text which is not JSON reaches
        // the reader.
        ASSERT_EQ(WriteSetting(*db, QStringLiteral("databaseBackup"), QString::fromUtf8(c.stored),
                               QStringLiteral("2024-05-01T12:00:00Z"), error),
                  0);
        settings = BackupSettings{1, 1};
        // Unusable text still counts as a successful read with defaults; the closed connection
        // below is what makes a read fail.
        EXPECT_TRUE(ReadBackupSettings(*db, settings, error)) << c.stored;
        EXPECT_EQ(settings.periodHours, c.periodHours) << c.stored;
        EXPECT_EQ(settings.keep, c.keep) << c.stored;
    }

    db->Close();
    error.clear();
    EXPECT_FALSE(ReadBackupSettings(*db, settings, error));
    EXPECT_EQ(error, QStringLiteral("the database is not connected"));
    EXPECT_FALSE(WriteBackupSettings(*db, BackupSettings{}, QStringLiteral("x"), error));
}

TEST(IsBackupDue, OwedOncePeriodHasPassed)
{
    const QDateTime now(QDate(2024, 5, 2), QTime(12, 0, 0), Qt::UTC);
    struct Case
    {
        int periodHours;
        QDateTime newest;
        bool due;
    };
    // The limit belongs to the owed side: exactly 24 hours is due, one second less is not. A null
    // time means no backup exists, which is due unless the period is 0. A newest backup dated
    // ahead of now is not due.
    const Case cases[] = {
        {0, {}, false},
        {0, now.addDays(-400), false},
        {24, {}, true},
        {24, now.addSecs(-24 * 3600), true},
        {24, now.addSecs(-24 * 3600 + 1), false},
        {1, now.addSecs(-3600), true},
        {24, now.addSecs(60), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsBackupDue(BackupSettings{c.periodHours, 14}, c.newest, now), c.due)
            << c.periodHours << " " << c.newest.toString(Qt::ISODate).toStdString();
}

TEST(BackupAgeText, AgeThenLocalTime)
{
    const QDateTime now(QDate(2024, 5, 10), QTime(12, 0, 0), Qt::UTC);
    struct Case
    {
        qint64 seconds;
        const char *age;
    };
    // Ages are cut down to whole units: 172799 seconds is 47 hours, one more gives 2 days, and a
    // second short of ten days is still 9. The negative case lies two hours ahead of now.
    const Case cases[] = {
        {0, "less than an hour ago"},     {3599, "less than an hour ago"}, {3600, "1 hours ago"},
        {172799, "47 hours ago"},         {172800, "2 days ago"},          {10 * 86400 - 1, "9 days ago"},
        {-7200, "less than an hour ago"},
    };
    for (const Case &c : cases) {
        const QDateTime time = now.addSecs(-c.seconds);
        // Worked out in the zone of the machine running the test, so the expected text holds in
        // whatever zone that is.
        const QString local = time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        EXPECT_EQ(BackupAgeText(time, now), QStringLiteral("%1 (%2)").arg(QLatin1String(c.age), local)) << c.seconds;
    }
    EXPECT_EQ(BackupAgeText(QDateTime(), now), QStringLiteral("never"));
}

TEST(BackupWarningText, SaysWhatIsWrongOrNothing)
{
    const QDateTime now(QDate(2024, 5, 10), QTime(12, 0, 0), Qt::UTC);
    const QDateTime recent = now.addSecs(-600);
    const QString recentText = QStringLiteral("The newest backup is from %1.").arg(BackupAgeText(recent, now));
    const QString none = QStringLiteral("There is no backup yet.");
    const QString problem = QStringLiteral("The folder /x could not be made.");

    struct Case
    {
        const char *what;
        int periodHours;
        BackupState state;
        QString warning;
    };
    // The warning waits for two periods and one hour: 2 * 24 + 1 = 49. Exactly 49 hours stays
    // silent, one second more warns.
    const QDateTime at49h = now.addSecs(-49 * 3600);
    const QDateTime past49h = now.addSecs(-49 * 3600 - 1);
    // A missing backup alone gives no text; it is mentioned only after another problem. A folder
    // problem outranks the last failure, so the "x" in that case does not appear.
    const Case cases[] = {
        {"all well", 24, {QStringLiteral("/b"), {}, QStringLiteral("/f"), recent, {}}, {}},
        {"no backup and nothing wrong", 24, {QStringLiteral("/b"), {}, {}, {}, {}}, {}},
        {"two periods and an hour", 24, {QStringLiteral("/b"), {}, {}, at49h, {}}, {}},
        {"overdue",
         24,
         {QStringLiteral("/b"), {}, {}, past49h, {}},
         QStringLiteral("No backup has been made for a while, though one is owed every 24 hours. "
                        "The newest backup is from %1.")
             .arg(BackupAgeText(past49h, now))},
        {"no automatic backups", 0, {QStringLiteral("/b"), {}, {}, now.addDays(-300), {}}, {}},
        {"last failure",
         24,
         {QStringLiteral("/b"), {}, {}, {}, QStringLiteral("disk full")},
         QStringLiteral("The last backup failed: disk full. ") + none},
        {"folder problem without fallback",
         24,
         {QStringLiteral("/b"), problem, {}, recent, QStringLiteral("x")},
         QStringLiteral("Backups cannot be made: ") + problem + QLatin1Char(' ') + recentText},
        {"folder problem with fallback",
         24,
         {QStringLiteral("/b"), problem, QStringLiteral("/srv/db/backups"), {}, {}},
         QStringLiteral("Backups cannot be written to /b. ") + problem
             + QStringLiteral(" Until that is put right they are kept on the server instead, in /srv/db/backups. ")
             + none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupWarningText(BackupSettings{c.periodHours, 14}, c.state, now), c.warning) << c.what;
}

} // namespace
