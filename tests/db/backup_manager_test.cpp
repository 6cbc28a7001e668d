/*
 * Drives a BackupManager over a live SQLite database: backups on request and by schedule, pruning,
 * the fallback folder, remembered failures and a stop halfway. A test first gives the manager its
 * database and folders, then asks for a backup or calls check, and lets the event loop run until
 * the shared BackupRun has ended. After that it compares the status object with the files on disk
 * and the number of rows in each copy. Backups normally run beside the test's thread, so files may
 * be looked at only after the run has ended, except where a test wants to catch it halfway.
 */
#include "backup_fixture.h"
#include "support/logcapture.h"
#include "support/seeding.h"

#include "server/db/backupfiles.h"
#include "server/db/backupmanager.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

using testsupport::jsonObject;

using backuptest::waitFor;

// A time in the past, in UTC and in the form backup names carry: at 14:00:00 on 1 May 2024, 7200
// seconds ago is 20240501-120000. Files named this way look to the manager like backups of that
// age.
QString stampAgo(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// A backup asked for by ann, to its end: what it came to (a BackupRequestResult), with its
// sentence.
int backUp(BackupManager &manager, QString &error)
{
    std::shared_ptr<const BackupRun> run;
    const int begun = manager.requestBackup(QStringLiteral("ann"), run, error);
    // Nothing was begun, so there is no run to wait for, and the request has already filled in the
    // error.
    if (begun != BackupRequestResult::Begun)
        return begun;
    // Waiting runs the event loop. A backup that was made within the request has already ended,
    // and the wait returns at once.
    if (!waitFor([&] { return run->ended; }, 120000)) {
        error = QStringLiteral("the backup did not end");
        // Set apart from the results the tests expect, so a timeout cannot pass for one of them.
        return -1;
    }
    return backupRunResult(*run, error);
}

// A manager over the live database with its folder and the fallback folder beside it.
class BackupManagerTest : public backuptest::LiveDatabase
{
protected:
    // The base comes first: it makes the temporary folder that the paths are built on and opens
    // the database. Neither backup folder is created here; the manager has to do that.
    void SetUp() override
    {
        LiveDatabase::SetUp();
        folder = path(QStringLiteral("backups"));
        fallback = path(QStringLiteral("db-backups"));
    }

    // Not part of SetUp, because several tests need another folder, another database or no
    // fallback. The fixture keeps ownership of the connection.
    void wire(const QString &backupFolder)
    {
        manager.setDatabase(db.get());
        manager.setFolder(backupFolder);
        manager.setFallbackFolder(fallback);
    }

    QString folder;
    QString fallback;
    // Belongs to the derived class and is therefore destroyed before the database connection in
    // the base, which it points to.
    BackupManager manager;
};

// Some states rule backups out for good (no database, another driver, no folder) and are reported
// as not supported, with the reason. A closed SQLite database only rules them out for now.
TEST_F(BackupManagerTest, RefusesWhatCannotBeBackedUp)
{
    CDatabaseSettings other;
    other.Driver = QStringLiteral("QPSQL");
    auto postgres = CreateDatabaseConnection(other);
    struct Case
    {
        const char *what;
        IDatabaseConnection *connection;
        QString folder;
        QString reason;
    };
    const Case cases[] = {
        {"no database", nullptr, path(QStringLiteral("b")), QStringLiteral("This server runs without a database.")},
        {"another driver", postgres.get(), path(QStringLiteral("b")),
         QStringLiteral("This server's database (QPSQL) is not a file the server can copy: back it up with the "
                        "database's own tools.")},
        {"no folder", db.get(), QString(),
         QStringLiteral("The server has no folder for backups: set [Backup] Folder in VellartServer.ini.")},
    };
    for (const Case &c : cases) {
        // A new manager for each case, so that no reason or failure carries over.
        BackupManager refusing;
        refusing.setDatabase(c.connection);
        refusing.setFolder(c.folder);
        QString error;
        EXPECT_EQ(backUp(refusing, error), BackupRequestResult::NotPossible) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;

        // The status gives the same sentence as the refused request. Not being supported is no
        // warning, and no next backup is announced.
        const QJsonObject status = refusing.statusJson();
        EXPECT_FALSE(status.value(QStringLiteral("supported")).toBool()) << c.what;
        EXPECT_EQ(status.value(QStringLiteral("reason")).toString(), c.reason) << c.what;
        EXPECT_TRUE(status.value(QStringLiteral("backups")).toArray().isEmpty()) << c.what;
        EXPECT_EQ(status.value(QStringLiteral("nextBackup")).toString(), QString()) << c.what;
        EXPECT_EQ(refusing.warningText(), QString()) << c.what;
        refusing.check(); // reaches no backup
    }
    // Two of the cases named this folder; a refusal must come before anything is created.
    EXPECT_FALSE(QDir(path(QStringLiteral("b"))).exists());

    // An SQLite database that is closed cannot be copied now, but backups are supported.
    wire(folder);
    db->Close();
    QString error;
    EXPECT_EQ(backUp(manager, error), BackupRequestResult::NotPossible);
    EXPECT_EQ(error, QStringLiteral("The database is not available."));
    // Even an empty change is refused, because the schedule is kept in the database.
    EXPECT_EQ(manager.setSchedule(jsonObject("{}"), QStringLiteral("ann"), error),
              BackupScheduleResult::DatabaseUnavailable);
    EXPECT_EQ(error, QStringLiteral("The database is not available."));
    EXPECT_TRUE(manager.statusJson().value(QStringLiteral("supported")).toBool());
}

// The fallback is shown only when it is a different folder from the main one. A slash at the end,
// a detour through .. and a difference in case alone all count as the same folder. Without a main
// folder there is no fallback either.
TEST_F(BackupManagerTest, FallbackIsDroppedWhenItIsTheFolder)
{
    struct Case
    {
        QString folder;
        QString fallback;
        // What the status reports, with the platform's separators; empty when the fallback was
        // dropped.
        QString kept;
    };
    const Case cases[] = {
        {folder, fallback, QDir::toNativeSeparators(fallback)},
        {folder, folder + QStringLiteral("/"), QString()},
        {folder, folder + QStringLiteral("/../backups"), QString()},
        {folder, folder.toUpper(), QString()},
        {folder, QStringLiteral("  "), QString()},
        {QString(), fallback, QString()},
    };
    for (const Case &c : cases) {
        BackupManager m;
        m.setDatabase(db.get());
        m.setFolder(c.folder);
        m.setFallbackFolder(c.fallback);
        EXPECT_EQ(m.statusJson().value(QStringLiteral("fallbackFolder")).toString(), c.kept)
            << c.fallback.toStdString();
    }
}

// Four backups with 4, 5, 6 and 7 rows are made while only two are kept, so the copies with 7 and
// 6 rows must remain. They may fall within the same second, in which case the counter in the name
// decides which is newer.
TEST_F(BackupManagerTest, RequestedBackupsAreListedAndPrunedToKeep)
{
    wire(folder);
    addRows(3);
    QString error;
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"keep": 2})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored)
        << error.toStdString();
    // Three rows exist already, and each round adds one before its backup, so the row count tells
    // which backup a file is.
    for (int i = 0; i < 4; ++i) {
        addRows(1);
        ASSERT_EQ(backUp(manager, error), BackupRequestResult::Made) << error.toStdString();
    }
    QJsonObject status = manager.statusJson();
    EXPECT_TRUE(status.value(QStringLiteral("supported")).toBool());
    EXPECT_EQ(status.value(QStringLiteral("keep")).toInt(), 2);
    // The change named only keep, so the period stays at its default.
    EXPECT_EQ(status.value(QStringLiteral("periodHours")).toInt(), 24);
    const QJsonArray backups = status.value(QStringLiteral("backups")).toArray();
    ASSERT_EQ(backups.size(), 2);
    const QList<BackupEntry> entries = ListBackups(folder);
    ASSERT_EQ(entries.size(), 2);
    // The newest two of the four stay: they hold the most rows.
    EXPECT_EQ(rowsInCopy(entries.at(0).path), 7);
    EXPECT_EQ(rowsInCopy(entries.at(1).path), 6);
    EXPECT_EQ(backups.at(0).toObject().value(QStringLiteral("name")).toString(), entries.at(0).name);
    // False for a backup in the main folder; the fallback test sees true.
    EXPECT_FALSE(backups.at(0).toObject().value(QStringLiteral("onServer")).toBool());
    // Read as a 64-bit number, since file sizes can exceed the range of an int.
    EXPECT_EQ(status.value(QStringLiteral("totalBytes")).toInteger(), entries.at(0).size + entries.at(1).size);
    EXPECT_EQ(status.value(QStringLiteral("lastBackup")).toString(), entries.at(0).time.toString(Qt::ISODate));
    EXPECT_EQ(status.value(QStringLiteral("warning")).toString(), QString());
    // The next backup is counted from the newest one: 24 hours or 86400 seconds later.
    EXPECT_EQ(status.value(QStringLiteral("nextBackup")).toString(),
              entries.at(0).time.addSecs(24 * 3600).toString(Qt::ISODate));
    // The live database lies one folder above the backups, and pruning must not reach it.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("live.sqlite"))));

    // Lowering keep prunes at once.
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"keep": 1})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    EXPECT_EQ(ListBackups(folder).size(), 1);
    // Changing keep a second time has not touched the period.
    EXPECT_EQ(manager.statusJson().value(QStringLiteral("periodHours")).toInt(), 24);
}

// A change is taken as a whole or not at all, and the message names the first thing wrong with it.
TEST_F(BackupManagerTest, BadScheduleIsRefusedAndNothingStored)
{
    wire(folder);
    QString error;
    // Both values differ from the defaults of 24 and 14, so falling back to the defaults would be
    // noticed as well as storing a bad value.
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"periodHours": 6, "keep": 3})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    struct Case
    {
        const char *body;
        QString message;
    };
    // 8785 is one above the limit, and 0 is allowed for the period but not for keep. The last case
    // has a good period beside a keep that is text: the period must not be stored either.
    const Case cases[] = {
        {R"({"periodHours": 8785})",
         QStringLiteral("The time between backups is 1 to 8784 hours, or 0 for no automatic backups.")},
        {R"({"keep": 0})", QStringLiteral("The number of backups to keep is 1 to 1000.")},
        {R"({"keep": 2.5})", QStringLiteral("\"keep\" must be a whole number.")},
        {R"({"periodHours": 1, "keep": "5"})", QStringLiteral("\"keep\" must be a whole number.")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(manager.setSchedule(jsonObject(c.body), QStringLiteral("ann"), error), BackupScheduleResult::BadInput)
            << c.body;
        EXPECT_EQ(error, c.message) << c.body;
    }
    const QJsonObject status = manager.statusJson();
    EXPECT_EQ(status.value(QStringLiteral("periodHours")).toInt(), 6);
    EXPECT_EQ(status.value(QStringLiteral("keep")).toInt(), 3);

    // A stored schedule that cannot be read is reported as such.
    exec(QStringLiteral("DROP TABLE VL_Settings"));
    // Dropping the table takes the stored schedule away. The empty change has nothing wrong in
    // itself, so the failure comes from reading.
    EXPECT_EQ(manager.setSchedule(jsonObject("{}"), QStringLiteral("ann"), error), BackupScheduleResult::DatabaseError);
    EXPECT_EQ(error, QStringLiteral("The backup schedule could not be read."));
}

// The main folder cannot be made, because its parent is a file. The request still counts as made,
// as the copy goes to the fallback folder, and the status has to tell both halves of that.
TEST_F(BackupManagerTest, UnwritableFolderSendsBackupsBesideTheDatabase)
{
    const QString unmakeable = unmakeableFolder();
    wire(unmakeable);
    // The event loop does not run between start and stop, so nothing that waits for a timer can
    // happen. The single backup expected below is the one asked for.
    manager.start();
    manager.stop();

    QString error;
    ASSERT_EQ(backUp(manager, error), BackupRequestResult::Made) << error.toStdString();
    const QList<BackupEntry> made = ListBackups(fallback);
    ASSERT_EQ(made.size(), 1);

    const QString problem =
        QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(unmakeable));
    const QJsonObject status = manager.statusJson();
    EXPECT_EQ(status.value(QStringLiteral("folderProblem")).toString(), problem);
    EXPECT_TRUE(status.value(QStringLiteral("usingFallback")).toBool());
    EXPECT_EQ(status.value(QStringLiteral("fallbackFolder")).toString(), QDir::toNativeSeparators(fallback));
    const QJsonArray backups = status.value(QStringLiteral("backups")).toArray();
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups.at(0).toObject().value(QStringLiteral("name")).toString(), made.at(0).name);
    EXPECT_TRUE(backups.at(0).toObject().value(QStringLiteral("onServer")).toBool());
    // The cause stays visible as the last error, but there is no time of failure, because a backup
    // does exist.
    EXPECT_EQ(status.value(QStringLiteral("lastError")).toString(),
              QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(unmakeable)));
    EXPECT_EQ(status.value(QStringLiteral("lastFailure")).toString(), QString());
    // Only the beginning is compared; the text goes on with the time of the newest backup, which
    // changes from run to run.
    const QString warning = status.value(QStringLiteral("warning")).toString();
    EXPECT_TRUE(
        warning.startsWith(QStringLiteral("Backups cannot be written to %1. %2 Until that is put right they "
                                          "are kept on the server instead, in %3. The newest backup is from ")
                               .arg(QDir::toNativeSeparators(unmakeable), problem, QDir::toNativeSeparators(fallback))))
        << warning.toStdString();
    EXPECT_EQ(manager.warningText(), warning);
}

// No fallback is set, so the backup fails outright. The manager keeps the cause and the time, and
// holds back scheduled backups for a while, but not those asked for by hand.
TEST_F(BackupManagerTest, FailedBackupIsRememberedAndDelaysTheNext)
{
    const QString unmakeable = unmakeableFolder();
    manager.setDatabase(db.get());
    manager.setFolder(unmakeable);
    QString error;
    // The status gives whole seconds: a failure at 12:00:00.700 reads as 12:00:00. Going back one
    // second keeps the comparison true.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_EQ(backUp(manager, error), 3);
    const QString cause = QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(unmakeable));
    // The requester gets a full sentence, while the status keeps the bare cause.
    EXPECT_EQ(error, QStringLiteral("The backup could not be made: ") + cause);

    const QJsonObject status = manager.statusJson();
    EXPECT_EQ(status.value(QStringLiteral("lastError")).toString(), cause);
    const QDateTime failure =
        QDateTime::fromString(status.value(QStringLiteral("lastFailure")).toString(), Qt::ISODate);
    // The next check adds the pause to this time, which makes sense only if the text could be read
    // as one.
    ASSERT_TRUE(failure.isValid());
    EXPECT_GE(failure, before);
    // No backup at all: the next one is owed now, but not before the retry pause.
    EXPECT_EQ(status.value(QStringLiteral("nextBackup")).toString(), failure.addSecs(900).toString(Qt::ISODate));
    EXPECT_TRUE(
        status.value(QStringLiteral("warning")).toString().startsWith(QStringLiteral("Backups cannot be made: ")));

    // The scheduled check does not try again within the pause.
    manager.setFolder(folder);
    // The folder is a good one now, so only the pause can hold the check back. If a backup were
    // begun here all the same, the request below would be refused, as only one runs at a time.
    manager.check();
    EXPECT_TRUE(ListBackups(folder).isEmpty());

    // A backup made by hand clears the failure.
    ASSERT_EQ(backUp(manager, error), BackupRequestResult::Made) << error.toStdString();
    const QJsonObject after = manager.statusJson();
    EXPECT_EQ(after.value(QStringLiteral("lastError")).toString(), QString());
    EXPECT_EQ(after.value(QStringLiteral("lastFailure")).toString(), QString());
}

// Nobody asks for a backup here: the manager's own checks have to notice that one is owed, make it
// once and then stay quiet.
TEST_F(BackupManagerTest, ScheduledBackupRunsByItselfWhenDue)
{
    wire(folder);
    QString error;
    // Keeping five leaves room for both files, so pruning cannot upset the count.
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"periodHours": 1, "keep": 5})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    // The newest backup is two hours old: one is owed.
    const QString old = QStringLiteral("VellartBackup-%1.sqlite").arg(stampAgo(2 * 3600));
    // The file holds one byte and is no database. That is enough, because its age is read from its
    // name.
    touch(folder + QLatin1Char('/') + old);
    addRows(4);

    // Short times, set before start, so that the checks come round while the test waits.
    manager.setCheckTimes(10, 30);
    manager.start();
    // Work files are not listed, so a count of two means that the new copy has its final name.
    ASSERT_TRUE(waitFor([&] { return ListBackups(folder).size() == 2; }));
    const QList<BackupEntry> entries = ListBackups(folder);
    EXPECT_NE(entries.at(0).name, old);
    EXPECT_EQ(rowsInCopy(entries.at(0).path), 4);

    // Once made, the next checks find nothing owed.
    int checks = 0;
    // Five ticks of 30 ms keep the event loop running for about 150 ms, in which further checks
    // can come round. A second backup would raise the count to three.
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, &counter, [&] { ++checks; });
    counter.start(30);
    ASSERT_TRUE(waitFor([&] { return checks >= 5; }));
    manager.stop();
    EXPECT_EQ(ListBackups(folder).size(), 2);
}

// Three states are checked one after the other with direct calls to check: a backup that is recent
// enough, a schedule switched off, and no backup at all under a daily schedule.
TEST_F(BackupManagerTest, NoScheduledBackupWhenNotDueOrSwitchedOff)
{
    wire(folder);
    QString error;
    // A backup from half an hour ago with one owed every hour: nothing to do.
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"periodHours": 1})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    // 1800 seconds old against a period of 3600: half the time is still to go.
    touch(folder + QStringLiteral("/VellartBackup-%1.sqlite").arg(stampAgo(1800)));
    manager.check();
    EXPECT_EQ(ListBackups(folder).size(), 1);

    // Switched off: no backup even with none at all, and none is announced.
    QFile::remove(ListBackups(folder).at(0).path);
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"periodHours": 0})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    manager.check();
    EXPECT_TRUE(ListBackups(folder).isEmpty());
    // Having no backup is not worth a warning while automatic backups are switched off.
    const QJsonObject status = manager.statusJson();
    EXPECT_EQ(status.value(QStringLiteral("nextBackup")).toString(), QString());
    EXPECT_EQ(status.value(QStringLiteral("warning")).toString(), QString());
    // No change in this test named keep, so it still has its default.
    EXPECT_EQ(status.value(QStringLiteral("keep")).toInt(), 14);

    // With the defaults and no backup yet, the first check makes one.
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"periodHours": 24})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    manager.check();
    // The check has begun the backup by the time it returns, so waiting until none is running is
    // enough.
    ASSERT_TRUE(waitFor([&] { return !manager.backupRunning(); }));
    EXPECT_EQ(ListBackups(folder).size(), 1);
}

// The copy and its check run beside the thread: the thread writes meanwhile, a second backup
// is refused while the first is made, and the copy is the state the first began with (the rows
// written before it and a first part of those written during it, none after a gap).
TEST_F(BackupManagerTest, ABackupIsMadeBesideTheThreadFromTheStateItBeganWith)
{
    // 15000 rows of about 6 kB make roughly 90 MB, which leaves time to write during the copy. The
    // macro is needed because a failed ASSERT inside the helper leaves only the helper, not this
    // test.
    ASSERT_NO_FATAL_FAILURE(backuptest::AddBallast(*db, 15000));
    wire(folder);
    addRows(10);
    std::shared_ptr<const BackupRun> run;
    QString error;
    ASSERT_EQ(manager.requestBackup(QStringLiteral("ann"), run, error), BackupRequestResult::Begun)
        << error.toStdString();
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->ended) << "made on the thread";
    EXPECT_TRUE(manager.backupRunning());

    std::shared_ptr<const BackupRun> second;
    EXPECT_EQ(manager.requestBackup(QStringLiteral("bob"), second, error), BackupRequestResult::NotPossible);
    EXPECT_EQ(error, QStringLiteral("A backup is being made now: ask again once it is done."));
    // The refused request leaves its run pointer empty, so a caller must look at the result before
    // using it.
    EXPECT_FALSE(second);
    EXPECT_EQ(backupRequestOutcome(BackupRequestResult::NotPossible), Outcome::Refused);

    // Writes on the same connection the backup was asked on, and lets the event loop run for up to
    // 5 ms each time, until the run has ended.
    int written = 0;
    while (!run->ended) {
        addRows(1);
        ++written;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_TRUE(run->made) << run->error.toStdString();
    EXPECT_FALSE(manager.backupRunning());
    EXPECT_GE(written, 3) << "too few writes landed during the backup to judge it";

    const QList<BackupEntry> made = ListBackups(folder);
    ASSERT_EQ(made.size(), 1);
    // Nothing but the finished copy may be in the folder, neither a work file nor a log.
    EXPECT_EQ(filesIn(folder), QStringList{made.at(0).name});
    const int copied = rowsInCopy(made.at(0).path);
    EXPECT_GE(copied, 10);
    // With 40 rows written meanwhile, for example, the copy may hold from 10 to 49 rows but not
    // all 50, since the last ones came after its state was fixed.
    EXPECT_LT(copied, 10 + written) << "the copy holds writes answered after it began";
    // Rows are numbered in the order written: a state of the database holds the first ones.
    CDatabaseSettings settings;
    settings.DatabaseName = made.at(0).path;
    auto copy = CreateDatabaseConnection(settings);
    ASSERT_TRUE(copy->Open(error)) << error.toStdString();
    // IDs count up from 1 and no row is deleted, so the highest ID equals the row count only if
    // none is missing in between. A copy with 12 rows and a highest ID of 14 would have lost two
    // from the middle.
    EXPECT_EQ(copy->Exec(QStringLiteral("SELECT MAX(ID) FROM Rows")).Value(0, 0).toInt(), copied);
    EXPECT_EQ(copy->Exec(QStringLiteral("SELECT COUNT(*) FROM Ballast")).Value(0, 0).toInt(), 15000);
    copy->Close();

    // Once it has ended the next one is made.
    EXPECT_EQ(backUp(manager, error), BackupRequestResult::Made) << error.toStdString();
    // Two files are far below the default number to keep, so nothing was pruned.
    EXPECT_EQ(ListBackups(folder).size(), 2);
}

// A stop while a backup is made cuts it short, in a moment beside the time the backup takes:
// no file is left of it, and it ends as failed with its log line.
TEST_F(BackupManagerTest, AStopCutsABackupShortAndLeavesNothingOfIt)
{
    // The copy has to be large enough to be caught halfway.
    ASSERT_NO_FATAL_FAILURE(backuptest::AddBallast(*db, 15000));
    wire(folder);
    QString error;
    // A whole backup is timed first and serves as the measure for the stop, which makes the test
    // independent of how fast the machine is.
    QElapsedTimer whole;
    whole.start();
    ASSERT_EQ(backUp(manager, error), BackupRequestResult::Made) << error.toStdString();
    const qint64 wholeMs = whole.elapsed();
    const QStringList before = filesIn(folder);
    ASSERT_EQ(before.size(), 1);

    // Capturing starts after the first backup, so the log lines belong to the run that is stopped.
    testsupport::LogCapture log;
    std::shared_ptr<const BackupRun> run;
    ASSERT_EQ(manager.requestBackup(QStringLiteral("ann"), run, error), BackupRequestResult::Begun);
    // Stopped while the copy is being written.
    ASSERT_TRUE(waitFor([&] { return filesIn(folder).size() == 2 || run->ended; }, 60000));
    // The second file in the folder must be the work file of a run still going on. If the backup
    // had already ended, the rest would test nothing.
    ASSERT_FALSE(run->ended) << "the backup ended before it could be stopped";
    QElapsedTimer stopping;
    stopping.start();
    manager.stop();
    const qint64 stopMs = stopping.elapsed();
    // The stop has to take less than a quarter of a whole backup: under 500 ms if that took 2000.
    EXPECT_LT(stopMs * 4, wholeMs) << "the stop took " << stopMs << " ms, a whole backup " << wholeMs << " ms";
    // Read straight after stop, without running the event loop: stop itself waits for the run and
    // settles its result.
    EXPECT_TRUE(run->ended);
    EXPECT_FALSE(run->made);
    EXPECT_EQ(run->error, QString::fromLatin1(BackupStoppedError));
    EXPECT_FALSE(manager.backupRunning());
    // The list covers files of any name, so a leftover work file would show, and the earlier
    // backup must still be there.
    EXPECT_EQ(filesIn(folder), before);
    // Exactly one line, so the failure is logged, but not twice.
    EXPECT_EQ(log.matching(QStringLiteral("database backup (asked for by ann) failed: it was stopped with the server"))
                  .size(),
              1)
        << log.lines().join(QLatin1Char('\n')).toStdString();
    // The stop is kept as the last error, like any other cause of failure.
    EXPECT_EQ(manager.statusJson().value(QStringLiteral("lastError")).toString(),
              QString::fromLatin1(BackupStoppedError));
}

// Without the write-ahead log a reader beside the thread would hold the writes back: the
// backup is made on the thread, to its end, as the request begins it.
TEST_F(BackupManagerTest, WithoutTheLogTheBackupIsMadeOnTheThread)
{
    CDatabaseSettings settings;
    settings.DatabaseName = path(QStringLiteral("rollback.sqlite"));
    // The fixture's own database cannot serve here, so the test makes a second one beside it with
    // the log switched off.
    settings.WriteAheadLog = false;
    auto rollback = CreateDatabaseConnection(settings);
    QString error;
    ASSERT_TRUE(rollback->Open(error)) << error.toStdString();
    backuptest::CreateRows(*rollback);
    backuptest::AddRows(*rollback, 5);
    manager.setDatabase(rollback.get());
    manager.setFolder(folder);
    std::shared_ptr<const BackupRun> run;
    ASSERT_EQ(manager.requestBackup(QStringLiteral("ann"), run, error), BackupRequestResult::Begun);
    // No event has been processed since the request, so an ended run shows that the copy was made
    // within the call.
    EXPECT_TRUE(run->ended);
    EXPECT_TRUE(run->made) << run->error.toStdString();
    EXPECT_FALSE(manager.backupRunning());
    const QList<BackupEntry> made = ListBackups(folder);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(rowsInCopy(made.at(0).path), 5);
    // The second connection is local and goes away at the end of this test, before the fixture's
    // manager does. The manager must let go of it first.
    manager.setDatabase(nullptr);
}

} // namespace
