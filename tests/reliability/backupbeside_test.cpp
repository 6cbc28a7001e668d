// The real program while it makes a backup of a database whose copy takes a noticeable time:
// health requests and writes are answered meanwhile, a second backup is refused, and the copy
// is a state the database had when the copy began; a stop or a SIGKILL during it leaves the
// database whole and no file under a backup's name that is not a whole copy. On PostgreSQL,
// which has no file to copy, a backup is refused at once and the database stays as it was.
#include "db/backup_fixture.h"
#include "support/httpsclient.h"
#include "support/killedserver.h"
#include "support/pgtestdb.h"
#include "support/seeding.h"
#include "support/testcerts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using testsupport::apiCall;
using testsupport::DbBackend;
using testsupport::HttpReply;
using testsupport::QueryRows;

// About 150 MB of file: a copy and its check take a second or more.
constexpr int kBallastRows = 25000;

class BackupBesideTheThread : public KilledServerTest
{
protected:
    QByteArray apiSettings() const override { return "RequestsPerSecond=100000\n"; }

    bool sqlite() const { return GetParam() == DbBackend::Sqlite; }

    void startWithBallast()
    {
        startSeeded(
            [this](IDatabaseConnection &db) {
                if (sqlite())
                    backuptest::AddBallast(db, kBallastRows);
            },
            db);
    }

    // The folder beside the database file where the program puts its backups by default.
    QString folder() const { return QFileInfo(database->Name()).absolutePath() + QStringLiteral("/backups"); }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QStringList finished() const
    {
        return QDir(folder()).entryList({QStringLiteral("VellartBackup-*.sqlite")}, QDir::Files, QDir::Name);
    }
    // The bytes of the copy being written; -1 while there is none.
    qint64 copyBytes() const
    {
        const QFileInfoList parts =
            QDir(folder()).entryInfoList({QStringLiteral("VellartBackup-*.sqlite.part")}, QDir::Files, QDir::Name);
        return parts.isEmpty() ? -1 : parts.first().size();
    }
    bool copying() const { return copyBytes() >= 0; }

    static QString sqlite3(const QString &file, const QString &sql)
    {
        const testsupport::ProcessResult run =
            testsupport::runProgram(QStringLiteral("sqlite3"), {file, sql}, QDir::tempPath());
        return run.exitCode == 0 ? QString::fromUtf8(run.out.trimmed()) : QStringLiteral("sqlite3 failed");
    }

    // POST /api/backup by curl, answered whenever the backup has ended.
    void postByCurl(QProcess &curl)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("curl"));
        ASSERT_FALSE(program.isEmpty()) << "curl is not installed (scripts/install-deps.sh)";
        curl.start(program,
                   {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("600"), QStringLiteral("-o"),
                    QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                    QStringLiteral("--cacert"), testsupport::testCerts().rootCa, QStringLiteral("-X"),
                    QStringLiteral("POST"), QStringLiteral("-H"),
                    QStringLiteral("Authorization: Bearer %1").arg(QString::fromLatin1(adminKey)),
                    QStringLiteral("https://127.0.0.1:%1/api/backup").arg(port)});
        ASSERT_TRUE(curl.waitForStarted());
    }

    // On PostgreSQL: a backup is refused at once with the sentence of a database without a file.
    void expectRefused()
    {
        const HttpReply refused = client()->request(apiCall("POST", "/api/backup", adminKey));
        EXPECT_EQ(refused.status, 409) << refused.body.constData();
        EXPECT_EQ(refused.errorMessage(), QStringLiteral("This server's database (QPSQL) is not a file the server can "
                                                         "copy: back it up with the database's own tools."));
    }

    std::unique_ptr<IDatabaseConnection> db; // the test's own
};

// While the backup is made, a health request every 20 ms and a write after each are answered,
// each in a moment beside the backup's own time, and a second backup is refused; the copy holds
// the rows written before the backup began and none written after.
TEST_P(BackupBesideTheThread, HealthAndWritesAreAnsweredWhileTheCopyIsMadeOfTheStateItBeganWith)
{
    ASSERT_NO_FATAL_FAILURE(startWithBallast());
    if (!sqlite()) {
        ASSERT_NO_FATAL_FAILURE(expectRefused());
        return;
    }
    QElapsedTimer backupTime;
    backupTime.start();
    QProcess curl;
    ASSERT_NO_FATAL_FAILURE(postByCurl(curl));
    auto prober = client();
    auto writer = client();
    ASSERT_TRUE(prober->connectToServer()) << prober->lastError().toStdString();
    ASSERT_TRUE(writer->connectToServer()) << writer->lastError().toStdString();
    ASSERT_TRUE(server.waitUntil([&] { return copying() || curl.state() == QProcess::NotRunning; }, 60000));
    ASSERT_TRUE(copying()) << "the backup ended before it was seen";

    const HttpReply second = writer->request(apiCall("POST", "/api/backup", adminKey));
    EXPECT_EQ(second.status, 409) << second.body.constData();
    EXPECT_EQ(second.errorMessage(), QStringLiteral("A backup is being made now: ask again once it is done."));

    qint64 longestHealthMs = 0;
    int healthAnswers = 0;
    QStringList written;
    while (curl.state() != QProcess::NotRunning) {
        QElapsedTimer wait;
        wait.start();
        const HttpReply health = prober->get("/api/health");
        ASSERT_EQ(health.status, 200) << health.error.toStdString();
        longestHealthMs = std::max(longestHealthMs, wait.elapsed());
        ++healthAnswers;
        const QString name = QStringLiteral("Written during %1").arg(written.size(), 4, 10, QLatin1Char('0'));
        const HttpReply added =
            writer->request(apiCall("POST", "/api/categories", adminKey,
                                    testsupport::jsonText({{"categoryId", QStringLiteral("W-%1").arg(written.size())},
                                                           {"categoryName", name}})));
        ASSERT_EQ(added.status, 201) << added.body.constData() << added.error.toStdString();
        written.append(name);
        QThread::msleep(20);
        curl.waitForFinished(0);
    }
    const qint64 backupMs = backupTime.elapsed();
    ASSERT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().toStdString();
    EXPECT_EQ(curl.readAllStandardOutput(), QByteArray("201"));
    EXPECT_GE(healthAnswers, 3) << "the backup took " << backupMs << " ms";
    EXPECT_LT(longestHealthMs * 4, backupMs)
        << "a health request waited " << longestHealthMs << " ms, the backup took " << backupMs << " ms";

    const QStringList made = finished();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(files(), made) << "a work file is left behind";
    const QString copy = folder() + QLatin1Char('/') + made.at(0);
    EXPECT_EQ(sqlite3(copy, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(sqlite3(copy, QStringLiteral("SELECT COUNT(*) FROM Ballast")), QString::number(kBallastRows));
    // The writes in the copy are the first of those answered, in order: a state the database had.
    const QStringList inCopy =
        sqlite3(copy,
                QStringLiteral("SELECT CategoryName FROM VL_Categories WHERE CategoryName LIKE 'Written during %' "
                               "ORDER BY CategoryName"))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_LT(inCopy.size(), written.size()) << "the copy holds the writes answered after it began";
    EXPECT_EQ(inCopy, written.mid(0, inCopy.size()));
    // The database has them all.
    EXPECT_EQ(QueryRows(*db, QStringLiteral("SELECT COUNT(*) FROM VL_Categories WHERE CategoryName LIKE ?"),
                        {QStringLiteral("Written during %")}),
              QString::number(written.size()));
}

// A stop during a backup ends the program in a moment beside the time a whole backup takes,
// with no file of the cut copy; the log says the backup failed and why.
TEST_P(BackupBesideTheThread, AStopDuringABackupDoesNotWaitForItAndLeavesNoHalfCopy)
{
    ASSERT_NO_FATAL_FAILURE(startWithBallast());
    if (!sqlite()) {
        ASSERT_NO_FATAL_FAILURE(expectRefused());
        ASSERT_EQ(server.requestStop().exitCode, 0);
        ASSERT_TRUE(server.waitForExit());
        return;
    }
    auto asker = client();
    asker->setTimeoutMs(600000);
    QElapsedTimer whole;
    whole.start();
    const HttpReply first = asker->request(apiCall("POST", "/api/backup", adminKey));
    ASSERT_EQ(first.status, 201) << first.body.constData();
    const qint64 wholeMs = whole.elapsed();
    const QStringList before = files();
    ASSERT_EQ(before.size(), 1);

    ASSERT_TRUE(asker->sendHead(apiCall("POST", "/api/backup", adminKey)));
    ASSERT_TRUE(server.waitUntil([&] { return copying(); }, 60000)) << server.allText().toStdString();
    QElapsedTimer stopping;
    stopping.start();
    ASSERT_EQ(server.requestStop().exitCode, 0);
    ASSERT_TRUE(server.waitForExit(60000));
    const qint64 stopMs = stopping.elapsed();
    EXPECT_LT(stopMs * 2, wholeMs) << "the stop took " << stopMs << " ms, a whole backup " << wholeMs << " ms";
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(server.allText().contains(
        QStringLiteral("database backup (asked for by an administrator) failed: it was stopped with the server")))
        << server.allText().toStdString();
    EXPECT_EQ(QueryRows(*db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// A SIGKILL while the copy is written: no file under a backup's name, the database whole, and
// the program started again makes the next backup.
TEST_P(BackupBesideTheThread, AKillDuringABackupLeavesTheDatabaseWholeAndNoHalfCopyUnderABackupsName)
{
    ASSERT_NO_FATAL_FAILURE(startWithBallast());
    const HttpReply added = client()->request(
        apiCall("POST", "/api/categories", adminKey,
                testsupport::jsonText({{"categoryId", QStringLiteral("K-1")}, {"categoryName", "Before the kill"}})));
    ASSERT_EQ(added.status, 201) << added.body.constData();
    auto asker = client();
    if (sqlite()) {
        ASSERT_TRUE(asker->sendHead(apiCall("POST", "/api/backup", adminKey)));
        ASSERT_TRUE(server.waitUntil([&] { return copyBytes() > 0; }, 60000)) << server.allText().toStdString();
    } else {
        ASSERT_NO_FATAL_FAILURE(expectRefused());
    }
    server.sendSignal(SIGKILL);
    ASSERT_TRUE(server.waitForExit());
    EXPECT_TRUE(finished().isEmpty()) << finished().join(QLatin1Char(' ')).toStdString();

    if (sqlite()) {
        db->Close();
        EXPECT_EQ(sqlite3(database->Name(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        EXPECT_EQ(sqlite3(database->Name(), QStringLiteral("SELECT COUNT(*) FROM Ballast")),
                  QString::number(kBallastRows));
        QString error;
        db = database->Connect(error);
        ASSERT_TRUE(db) << error.toStdString();
    }
    EXPECT_EQ(QueryRows(*db, QStringLiteral("SELECT COUNT(*) FROM VL_Categories WHERE CategoryName = ?"),
                        {QStringLiteral("Before the kill")}),
              QStringLiteral("1"));

    startServer();
    ASSERT_FALSE(HasFatalFailure());
    if (sqlite()) {
        auto patient = client();
        patient->setTimeoutMs(600000);
        const HttpReply made = patient->request(apiCall("POST", "/api/backup", adminKey));
        ASSERT_EQ(made.status, 201) << made.body.constData();
        ASSERT_EQ(finished().size(), 1);
        EXPECT_EQ(sqlite3(folder() + QLatin1Char('/') + finished().at(0), QStringLiteral("PRAGMA integrity_check")),
                  QStringLiteral("ok"));
    } else {
        ASSERT_NO_FATAL_FAILURE(expectRefused());
    }
    ASSERT_EQ(server.requestStop().exitCode, 0);
    ASSERT_TRUE(server.waitForExit());
}

INSTANTIATE_TEST_SUITE_P(Backends, BackupBesideTheThread, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
