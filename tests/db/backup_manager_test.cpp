#include "backup_fixture.h"
#include "support/seeding.h"

#include "server/db/backupfiles.h"
#include "server/db/backupmanager.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using testsupport::jsonObject;

using backuptest::waitFor;

QString stampAgo(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// A manager over the live database with its folder and the fallback folder beside it.
class BackupManagerTest : public backuptest::LiveDatabase
{
protected:
    void SetUp() override
    {
        LiveDatabase::SetUp();
        folder = path(QStringLiteral("backups"));
        fallback = path(QStringLiteral("db-backups"));
    }

    void wire(const QString &backupFolder)
    {
        manager.setDatabase(db.get());
        manager.setFolder(backupFolder);
        manager.setFallbackFolder(fallback);
    }

    QString folder;
    QString fallback;
    BackupManager manager;
};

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
        BackupManager refusing;
        refusing.setDatabase(c.connection);
        refusing.setFolder(c.folder);
        QString error;
        EXPECT_EQ(refusing.requestBackup(QStringLiteral("ann"), error), BackupRequestResult::NotPossible) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;

        const QJsonObject status = refusing.statusJson();
        EXPECT_FALSE(status.value(QStringLiteral("supported")).toBool()) << c.what;
        EXPECT_EQ(status.value(QStringLiteral("reason")).toString(), c.reason) << c.what;
        EXPECT_TRUE(status.value(QStringLiteral("backups")).toArray().isEmpty()) << c.what;
        EXPECT_EQ(status.value(QStringLiteral("nextBackup")).toString(), QString()) << c.what;
        EXPECT_EQ(refusing.warningText(), QString()) << c.what;
        refusing.check(); // reaches no backup
    }
    EXPECT_FALSE(QDir(path(QStringLiteral("b"))).exists());

    // An SQLite database that is closed cannot be copied now, but backups are supported.
    wire(folder);
    db->Close();
    QString error;
    EXPECT_EQ(manager.requestBackup(QStringLiteral("ann"), error), BackupRequestResult::NotPossible);
    EXPECT_EQ(error, QStringLiteral("The database is not available."));
    EXPECT_EQ(manager.setSchedule(jsonObject("{}"), QStringLiteral("ann"), error),
              BackupScheduleResult::DatabaseUnavailable);
    EXPECT_EQ(error, QStringLiteral("The database is not available."));
    EXPECT_TRUE(manager.statusJson().value(QStringLiteral("supported")).toBool());
}

TEST_F(BackupManagerTest, FallbackIsDroppedWhenItIsTheFolder)
{
    struct Case
    {
        QString folder;
        QString fallback;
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

TEST_F(BackupManagerTest, RequestedBackupsAreListedAndPrunedToKeep)
{
    wire(folder);
    addRows(3);
    QString error;
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"keep": 2})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored)
        << error.toStdString();
    for (int i = 0; i < 4; ++i) {
        addRows(1);
        ASSERT_EQ(manager.requestBackup(QStringLiteral("ann"), error), BackupRequestResult::Made)
            << error.toStdString();
    }
    QJsonObject status = manager.statusJson();
    EXPECT_TRUE(status.value(QStringLiteral("supported")).toBool());
    EXPECT_EQ(status.value(QStringLiteral("keep")).toInt(), 2);
    EXPECT_EQ(status.value(QStringLiteral("periodHours")).toInt(), 24);
    const QJsonArray backups = status.value(QStringLiteral("backups")).toArray();
    ASSERT_EQ(backups.size(), 2);
    const QList<BackupEntry> entries = ListBackups(folder);
    ASSERT_EQ(entries.size(), 2);
    // The newest two of the four stay: they hold the most rows.
    EXPECT_EQ(rowsInCopy(entries.at(0).path), 7);
    EXPECT_EQ(rowsInCopy(entries.at(1).path), 6);
    EXPECT_EQ(backups.at(0).toObject().value(QStringLiteral("name")).toString(), entries.at(0).name);
    EXPECT_FALSE(backups.at(0).toObject().value(QStringLiteral("onServer")).toBool());
    EXPECT_EQ(status.value(QStringLiteral("totalBytes")).toInteger(), entries.at(0).size + entries.at(1).size);
    EXPECT_EQ(status.value(QStringLiteral("lastBackup")).toString(), entries.at(0).time.toString(Qt::ISODate));
    EXPECT_EQ(status.value(QStringLiteral("warning")).toString(), QString());
    EXPECT_EQ(status.value(QStringLiteral("nextBackup")).toString(),
              entries.at(0).time.addSecs(24 * 3600).toString(Qt::ISODate));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("live.sqlite"))));

    // Lowering keep prunes at once.
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"keep": 1})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    EXPECT_EQ(ListBackups(folder).size(), 1);
    EXPECT_EQ(manager.statusJson().value(QStringLiteral("periodHours")).toInt(), 24);
}

TEST_F(BackupManagerTest, BadScheduleIsRefusedAndNothingStored)
{
    wire(folder);
    QString error;
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"periodHours": 6, "keep": 3})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    struct Case
    {
        const char *body;
        QString message;
    };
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
    EXPECT_EQ(manager.setSchedule(jsonObject("{}"), QStringLiteral("ann"), error), BackupScheduleResult::DatabaseError);
    EXPECT_EQ(error, QStringLiteral("The backup schedule could not be read."));
}

TEST_F(BackupManagerTest, UnwritableFolderSendsBackupsBesideTheDatabase)
{
    const QString unmakeable = unmakeableFolder();
    wire(unmakeable);
    manager.start();
    manager.stop();

    QString error;
    ASSERT_EQ(manager.requestBackup(QStringLiteral("ann"), error), BackupRequestResult::Made) << error.toStdString();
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
    EXPECT_EQ(status.value(QStringLiteral("lastError")).toString(),
              QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(unmakeable)));
    EXPECT_EQ(status.value(QStringLiteral("lastFailure")).toString(), QString());
    const QString warning = status.value(QStringLiteral("warning")).toString();
    EXPECT_TRUE(
        warning.startsWith(QStringLiteral("Backups cannot be written to %1. %2 Until that is put right they "
                                          "are kept on the server instead, in %3. The newest backup is from ")
                               .arg(QDir::toNativeSeparators(unmakeable), problem, QDir::toNativeSeparators(fallback))))
        << warning.toStdString();
    EXPECT_EQ(manager.warningText(), warning);
}

TEST_F(BackupManagerTest, FailedBackupIsRememberedAndDelaysTheNext)
{
    const QString unmakeable = unmakeableFolder();
    manager.setDatabase(db.get());
    manager.setFolder(unmakeable);
    QString error;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_EQ(manager.requestBackup(QStringLiteral("ann"), error), 3);
    const QString cause = QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(unmakeable));
    EXPECT_EQ(error, QStringLiteral("The backup could not be made: ") + cause);

    const QJsonObject status = manager.statusJson();
    EXPECT_EQ(status.value(QStringLiteral("lastError")).toString(), cause);
    const QDateTime failure =
        QDateTime::fromString(status.value(QStringLiteral("lastFailure")).toString(), Qt::ISODate);
    ASSERT_TRUE(failure.isValid());
    EXPECT_GE(failure, before);
    // No backup at all: the next one is owed now, but not before the retry pause.
    EXPECT_EQ(status.value(QStringLiteral("nextBackup")).toString(), failure.addSecs(900).toString(Qt::ISODate));
    EXPECT_TRUE(
        status.value(QStringLiteral("warning")).toString().startsWith(QStringLiteral("Backups cannot be made: ")));

    // The scheduled check does not try again within the pause.
    manager.setFolder(folder);
    manager.check();
    EXPECT_TRUE(ListBackups(folder).isEmpty());

    // A backup made by hand clears the failure.
    ASSERT_EQ(manager.requestBackup(QStringLiteral("ann"), error), BackupRequestResult::Made) << error.toStdString();
    const QJsonObject after = manager.statusJson();
    EXPECT_EQ(after.value(QStringLiteral("lastError")).toString(), QString());
    EXPECT_EQ(after.value(QStringLiteral("lastFailure")).toString(), QString());
}

TEST_F(BackupManagerTest, ScheduledBackupRunsByItselfWhenDue)
{
    wire(folder);
    QString error;
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"periodHours": 1, "keep": 5})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    // The newest backup is two hours old: one is owed.
    const QString old = QStringLiteral("VellartBackup-%1.sqlite").arg(stampAgo(2 * 3600));
    touch(folder + QLatin1Char('/') + old);
    addRows(4);

    manager.setCheckTimes(10, 30);
    manager.start();
    ASSERT_TRUE(waitFor([&] { return ListBackups(folder).size() == 2; }));
    const QList<BackupEntry> entries = ListBackups(folder);
    EXPECT_NE(entries.at(0).name, old);
    EXPECT_EQ(rowsInCopy(entries.at(0).path), 4);

    // Once made, the next checks find nothing owed.
    int checks = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, &counter, [&] { ++checks; });
    counter.start(30);
    ASSERT_TRUE(waitFor([&] { return checks >= 5; }));
    manager.stop();
    EXPECT_EQ(ListBackups(folder).size(), 2);
}

TEST_F(BackupManagerTest, NoScheduledBackupWhenNotDueOrSwitchedOff)
{
    wire(folder);
    QString error;
    // A backup from half an hour ago with one owed every hour: nothing to do.
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"periodHours": 1})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    touch(folder + QStringLiteral("/VellartBackup-%1.sqlite").arg(stampAgo(1800)));
    manager.check();
    EXPECT_EQ(ListBackups(folder).size(), 1);

    // Switched off: no backup even with none at all, and none is announced.
    QFile::remove(ListBackups(folder).at(0).path);
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"periodHours": 0})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    manager.check();
    EXPECT_TRUE(ListBackups(folder).isEmpty());
    const QJsonObject status = manager.statusJson();
    EXPECT_EQ(status.value(QStringLiteral("nextBackup")).toString(), QString());
    EXPECT_EQ(status.value(QStringLiteral("warning")).toString(), QString());
    EXPECT_EQ(status.value(QStringLiteral("keep")).toInt(), 14);

    // With the defaults and no backup yet, the first check makes one.
    ASSERT_EQ(manager.setSchedule(jsonObject(R"({"periodHours": 24})"), QStringLiteral("ann"), error),
              BackupScheduleResult::Stored);
    manager.check();
    EXPECT_EQ(ListBackups(folder).size(), 1);
}

} // namespace
