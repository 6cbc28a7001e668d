/*
 * Sends GET, PUT and POST requests for /api/backup to a running test server and checks the
 * replies, the backup files on disk and the audit entries. The shared fixture connects a database,
 * a backup manager and a fake account directory to the server before starting it, and each request
 * then names its caller by token. Replies are compared with what is really in the folders, and
 * copies are read with the separate sqlite3 program. The cases are split into three suites over
 * the same fixture, by whether the backend keeps its database in a file that can be copied.
 */
#include "api/apifakes.h"
#include "backup_fixture.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include "server/db/backupfiles.h"
#include "server/db/backupmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using testsupport::DbBackend;
using testsupport::HttpCall;
using testsupport::HttpReply;

// The first two are keys into the fake directory's sessions. The admin key has no session: it is
// matched through the server's authToken setting, so it covers the other way to get in.
const QByteArray kAdminToken = "session-of-ann";
const QByteArray kUserToken = "session-of-bob";
const QByteArray kAdminKey = "the-admin-key";

// The real API on loopback HTTPS with a live database on the backend of the parameter, a
// backup manager, an administrator session (ann), a session without that flag (bob) and the
// admin key.
class BackupRoutes : public ::testing::TestWithParam<DbBackend>
{
protected:
    // The order matters: the database must be chosen before its connection is fetched, and the
    // accounts and the manager are in place before start() lets requests in. The ASSERT lines end
    // SetUp at the first failure.
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        QString error;
        ASSERT_TRUE(server.useDatabase(GetParam(), &error)) << error.toStdString();
        db = server.database();
        const bool sqlite = GetParam() == DbBackend::Sqlite;
        // The rows are needed on SQLite alone, because the cases that call addRows() belong to the
        // suite that runs only there.
        if (sqlite)
            backuptest::CreateRows(*db);

        // Only the path is set here; the folder is not created. One case checks the permissions
        // the server gives it, another that a refused backup does not create it.
        folder = server.folder() + QStringLiteral("/backups");
        // Beside the database file; a database server has none, but the manager is told one all the same.
        fallback = (sqlite ? QFileInfo(server.testDatabase()->Name()).absolutePath() : server.folder() + "/data")
                   + QStringLiteral("/backups");
        manager.setDatabase(db);
        manager.setFolder(folder);
        manager.setFallbackFolder(fallback);

        auto fakeAccounts = std::make_unique<FakeAccounts>();
        // The plain pointer is taken before the unique_ptr is moved into the server below. The
        // server then owns the directory, while the tests go on reading its audit list through
        // this pointer.
        accounts = fakeAccounts.get();
        ApiSession ann{kAdminToken, QStringLiteral("ann"), QStringLiteral("Ann"), {}};
        ann.rights.isAdmin = true;
        ApiSession bob{kUserToken, QStringLiteral("bob"), QStringLiteral("Bob"), {}};
        // Bob has full rights on all tables but isAdmin is not set, so his refusals show that
        // table rights do not open the backup routes.
        bob.rights.tables.insert(QStringLiteral("*"), CDBTableRights{true, true, true, true});
        accounts->sessions.insert(kAdminToken, ann);
        accounts->sessions.insert(kUserToken, bob);
        accounts->users = 2;

        server.config().authToken = QString::fromLatin1(kAdminKey);
        server.api().setAccountDirectory(std::move(fakeAccounts));
        // The server gets just the address; the manager stays a member of the fixture, so a test
        // can change its folders while the server runs.
        server.api().setBackups(&manager);
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    void addRows(int count) { backuptest::AddRows(*db, count); }

    // An empty token stands for a caller who is not logged in.
    HttpReply call(const QByteArray &method, const QByteArray &token, const QByteArray &body = QByteArray())
    {
        return server.send(method, "/api/backup", token, body);
    }

    // Reads a copy from outside the server, with the sqlite3 command-line program, which must be
    // installed. A failed run returns a text that equals no expected value, so the comparison
    // fails and shows the cause.
    static QString sqlite3(const QString &file, const QString &sql)
    {
        const testsupport::ProcessResult run =
            testsupport::runProgram(QStringLiteral("sqlite3"), {file, sql}, QDir::tempPath());
        return run.exitCode == 0 ? QString::fromUtf8(run.out.trimmed()) : QStringLiteral("sqlite3 failed");
    }

    // Keeps the order of the reply, which the tests rely on for newest first. A reply without
    // "backups" gives an empty list.
    static QStringList names(const QJsonObject &status)
    {
        QStringList list;
        for (const QJsonValue &backup : status.value(QStringLiteral("backups")).toArray())
            list << backup.toObject().value(QStringLiteral("name")).toString();
        return list;
    }

    // Hidden files are included so that a leftover work file with a dot name shows up too. A
    // folder that does not exist gives an empty list.
    static QStringList filesIn(const QString &path)
    {
        return QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    testsupport::TestServer server;
    IDatabaseConnection *db = nullptr; // the server's
    BackupManager manager;
    FakeAccounts *accounts = nullptr;
    QString folder;
    QString fallback;
};

// A backup is a copy of SQLite's database file, and only SQLite has one: the cases that make
// copies run on SQLite alone. On PostgreSQL a backup is refused (BackupRoutesElsewhere).
using BackupRoutesOfAFile = BackupRoutes;
// The alias is the same C++ type, but GoogleTest registers suites by the name written in the
// macro. That is why each name can have its own backends and a TEST_P runs only on those of its
// suite.
INSTANTIATE_TEST_SUITE_P(Sqlite, BackupRoutesOfAFile, ::testing::Values(DbBackend::Sqlite),
                         testsupport::BackendTestName);
INSTANTIATE_TEST_SUITE_P(Backends, BackupRoutes, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);
using BackupRoutesElsewhere = BackupRoutes;
INSTANTIATE_TEST_SUITE_P(Postgres, BackupRoutesElsewhere, ::testing::Values(DbBackend::Postgres),
                         testsupport::BackendTestName);

TEST_P(BackupRoutesOfAFile, AdministratorMakesACheckedCopyOfTheRowsWrittenBefore)
{
    addRows(40);
    const HttpReply made = call("POST", kAdminToken);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    // The reply to POST carries the same list of backups as the reply to GET, so the new name is
    // read from it directly.
    const QStringList first = names(made.json());
    ASSERT_EQ(first.size(), 1);
    const QString file = folder + QLatin1Char('/') + first.at(0);
    // SQLite answers this check with the single word "ok" when it finds no damage.
    EXPECT_EQ(sqlite3(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(sqlite3(file, QStringLiteral("SELECT COUNT(*) FROM Rows")), QStringLiteral("40"));
    EXPECT_EQ(filesIn(folder), first) << "a work file is left behind";

    ASSERT_EQ(accounts->audit.size(), 1);
    EXPECT_EQ(accounts->audit.at(0).userName, QStringLiteral("ann"));
    EXPECT_EQ(accounts->audit.at(0).action, QStringLiteral("backup made"));
    EXPECT_EQ(accounts->audit.at(0).subject, QString());
    EXPECT_EQ(accounts->audit.at(0).details, QStringLiteral("Asked for by hand."));

    // At once again, by the admin key: a second name, listed first.
    addRows(2);
    const HttpReply again = call("POST", kAdminKey);
    ASSERT_EQ(again.status, 201) << again.body.toStdString();
    const QStringList both = names(again.json());
    ASSERT_EQ(both.size(), 2);
    // The earlier copy moves to second place and keeps its name; a backup made right after another
    // must not overwrite it.
    EXPECT_EQ(both.at(1), first.at(0));
    EXPECT_NE(both.at(0), first.at(0));
    // 40 rows from before the first copy plus the 2 added since: the second copy is taken afresh.
    EXPECT_EQ(sqlite3(folder + QLatin1Char('/') + both.at(0), QStringLiteral("SELECT COUNT(*) FROM Rows")),
              QStringLiteral("42"));
    EXPECT_EQ(filesIn(folder).size(), 2);

    const HttpReply status = call("GET", kAdminToken);
    ASSERT_EQ(status.status, 200);
    const QJsonObject json = status.json();
    EXPECT_EQ(names(json), both);
    EXPECT_TRUE(json.value(QStringLiteral("supported")).toBool());
    EXPECT_EQ(json.value(QStringLiteral("folder")).toString(), QDir::toNativeSeparators(folder));
    EXPECT_EQ(json.value(QStringLiteral("fallbackFolder")).toString(), QDir::toNativeSeparators(fallback));
    EXPECT_FALSE(json.value(QStringLiteral("usingFallback")).toBool());
    EXPECT_EQ(json.value(QStringLiteral("warning")).toString(), QString());
    // Nothing in the fixture sets a schedule, so 24 hours and 14 copies are the defaults.
    EXPECT_EQ(json.value(QStringLiteral("periodHours")).toInt(), 24);
    EXPECT_EQ(json.value(QStringLiteral("keep")).toInt(), 14);
}

// The database and its copies hold every record: no other account of the PC may read them.
TEST_P(BackupRoutesOfAFile, TheDatabaseAndItsBackupsAreTheServersOwn)
{
    addRows(3);
    const HttpReply made = call("POST", kAdminToken);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const QStringList made1 = names(made.json());
    ASSERT_EQ(made1.size(), 1);
    const QFileDevice::Permissions ownerRw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // QFileInfo also reports the rights of the current user as separate flags. Masking with these
    // nine leaves just owner, group and others, so the result can be compared exactly: 0600 for
    // the files.
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                              | QFileDevice::ReadOther | QFileDevice::WriteOther
                                              | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(folder + QLatin1Char('/') + made1.at(0)).permissions() & everyone, ownerRw);
    EXPECT_EQ(QFileInfo(server.testDatabase()->Name()).permissions() & everyone, ownerRw);
    // The backup folder was made by the server.
    EXPECT_EQ(QFileInfo(folder).permissions() & everyone, ownerRw | QFileDevice::ExeOwner);
}

// Runs on all backends, because storing the schedule needs no database file to copy.
TEST_P(BackupRoutes, ScheduleIsCheckedStoredAndAudited)
{
    struct Case
    {
        const char *body;
        int status;
        QString message;
    };
    // The numbers sit just outside the limits: 8785 is one above 8784, and 0 is one below the
    // least number to keep. The last body is valid JSON but an array, so it is refused as a whole.
    const Case refused[] = {
        {R"({"periodHours": 8785})", 400,
         QStringLiteral("The time between backups is 1 to 8784 hours, or 0 for no automatic backups.")},
        {R"({"keep": 0})", 400, QStringLiteral("The number of backups to keep is 1 to 1000.")},
        {R"({"keep": 2.5})", 400, QStringLiteral("\"keep\" must be a whole number.")},
        {R"([1])", 400, QStringLiteral("the request body must be a JSON object")},
    };
    for (const Case &c : refused) {
        const HttpReply reply = call("PUT", kAdminToken, c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(reply.errorMessage(), c.message) << c.body;
    }
    // A refused change leaves no audit entry, so the count below starts from zero.
    EXPECT_TRUE(accounts->audit.isEmpty());

    // An empty object stores the current values again.
    HttpReply reply = call("PUT", kAdminToken, "{}");
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    ASSERT_EQ(accounts->audit.size(), 1);
    EXPECT_EQ(accounts->audit.at(0).action, QStringLiteral("backup schedule changed"));
    EXPECT_EQ(accounts->audit.at(0).details, QStringLiteral("Every 24 hours; the newest 14 are kept."));

    reply = call("PUT", kAdminToken, R"({"periodHours": 0, "keep": 1})");
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QJsonObject status = reply.json();
    // For the period 0 is a valid value that turns automatic backups off, and so there is no next
    // backup to report. For "keep" the same 0 was refused above.
    EXPECT_EQ(status.value(QStringLiteral("periodHours")).toInt(), 0);
    EXPECT_EQ(status.value(QStringLiteral("keep")).toInt(), 1);
    EXPECT_EQ(status.value(QStringLiteral("nextBackup")).toString(), QString());
    EXPECT_EQ(accounts->audit.last().details, QStringLiteral("No automatic backups; the newest 1 are kept."));
    // Read back from the database, not from the answer.
    const QJsonObject stored = call("GET", kAdminToken).json();
    EXPECT_EQ(stored.value(QStringLiteral("periodHours")).toInt(), 0);
    EXPECT_EQ(stored.value(QStringLiteral("keep")).toInt(), 1);
}

TEST_P(BackupRoutesOfAFile, KeepingFewerPrunesAtOnce)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(call("POST", kAdminToken).status, 201);
    // Taken before the change, since the list starts with the newest. Of the three copies this one
    // must survive with "keep" at 1, both in the reply and on disk.
    const QString newest = ListBackups(folder).first().name;

    const HttpReply reply = call("PUT", kAdminToken, R"({"keep": 1})");
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(names(reply.json()), QStringList{newest});
    EXPECT_EQ(filesIn(folder), QStringList{newest});
}

TEST_P(BackupRoutes, OnlyAdministratorsGetIn)
{
    for (const QByteArray method : {"GET", "PUT", "POST"}) {
        // PUT gets a body that an administrator could send with success, so the 403 comes from the
        // missing right and not from a bad request.
        const HttpReply refused = call(method, kUserToken, method == "PUT" ? QByteArray("{}") : QByteArray());
        EXPECT_EQ(refused.status, 403) << method.constData();
        EXPECT_EQ(refused.errorMessage(), QStringLiteral("Only an administrator may see to the backups."))
            << method.constData();

        // No login gives 401, whereas a login without the right gives 403.
        const HttpReply anonymous = call(method, QByteArray());
        EXPECT_EQ(anonymous.status, 401) << method.constData();
        EXPECT_EQ(anonymous.errorMessage(), QStringLiteral("You are not logged in.")) << method.constData();
    }
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_TRUE(accounts->audit.isEmpty());

    // Done last, because from here on the server has no manager and even an administrator gets
    // 503.
    server.api().setBackups(nullptr);
    const HttpReply none = call("GET", kAdminToken);
    EXPECT_EQ(none.status, 503);
    EXPECT_EQ(none.errorMessage(), QStringLiteral("Backups are not available."));
}

TEST_P(BackupRoutesOfAFile, UnwritableFolderSwitchesToTheFolderBesideTheDatabase)
{
    // A plain file stands where a parent folder would have to be, so creating the folder fails
    // whatever rights the test runs with. Removing write permission would not stop root.
    const QString blocker = server.folder() + QStringLiteral("/blocker");
    ASSERT_FALSE(testsupport::writeFile(blocker, "x").isEmpty());
    const QString unwritable = blocker + QStringLiteral("/backups");
    manager.setFolder(unwritable);
    manager.setFallbackFolder(fallback);

    const HttpReply made = call("POST", kAdminToken);
    // The request still succeeds: the copy goes to the fallback folder, and the trouble is
    // reported in the status fields.
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const QJsonObject status = made.json();
    const QString problem =
        QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(unwritable));
    EXPECT_EQ(status.value(QStringLiteral("folderProblem")).toString(), problem);
    EXPECT_TRUE(status.value(QStringLiteral("usingFallback")).toBool());
    const QJsonArray backups = status.value(QStringLiteral("backups")).toArray();
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups.at(0).toObject().value(QStringLiteral("onServer")).toBool());
    EXPECT_EQ(filesIn(fallback), names(status));
    // Only the start of the warning is compared; what follows is left open. The three texts are
    // passed to one arg() call, so a percent sign in a path is not taken for a placeholder.
    EXPECT_TRUE(
        status.value(QStringLiteral("warning"))
            .toString()
            .startsWith(QStringLiteral("Backups cannot be written to %1. %2 Until that is put right they "
                                       "are kept on the server instead, in %3. ")
                            .arg(QDir::toNativeSeparators(unwritable), problem, QDir::toNativeSeparators(fallback))));

    // Without a fallback the backup fails, and nothing is left anywhere.
    manager.setFallbackFolder(QString());
    const HttpReply failed = call("POST", kAdminToken);
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The backup could not be made: the folder %1 could not be made")
                                         .arg(QDir::toNativeSeparators(unwritable)));
    // The one file is the copy from the first request; the failed one added nothing.
    EXPECT_EQ(filesIn(fallback).size(), 1);
}

TEST_P(BackupRoutesElsewhere, ADatabaseThatIsNoSqliteFileIsRefused)
{
    // QPSQL is the name of Qt's PostgreSQL driver. The same sentence must appear as the error of
    // POST and as the "reason" in the status.
    const QString sentence = QStringLiteral("This server's database (QPSQL) is not a file the server can copy: back "
                                            "it up with the database's own tools.");

    const HttpReply refused = call("POST", kAdminToken);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.errorMessage(), sentence);

    const HttpReply status = call("GET", kAdminToken);
    ASSERT_EQ(status.status, 200);
    EXPECT_FALSE(status.json().value(QStringLiteral("supported")).toBool());
    EXPECT_EQ(status.json().value(QStringLiteral("reason")).toString(), sentence);
    // The refusal comes before any work on disk, so not even the empty folder is made.
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_TRUE(accounts->audit.isEmpty());
}

} // namespace
