// Runs of the real program: start, log, heartbeat, one instance per name, stop and reload,
// the API over HTTPS, listeners that cannot open, and backups made by the running program.
#include "server/config/exitcode.h"
#include "server/db/backupfiles.h"
#include "server/db/backupschedule.h"
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/schemabuild.h"
#include "support/httpsclient.h"
#include "support/serverprocess.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

using testsupport::ServerProcess;

// Leaves the program without any listener, as plain HTTP is off by default. The text ends with a
// line end, so a test can append another section.
const QByteArray PlainServer = "[Https]\nEnabled=false\n[Discovery]\nEnabled=false\n";
// Date, time with milliseconds and one blank, as every log line begins. The leading ^ ties it to a
// line start, so a search through many lines needs the multiline option.
const QString LinePrefix = QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");

// The level is taken literally but the message is a pattern, so a caller escapes fixed text
// itself. Levels are padded to five characters, hence "INFO " with a blank. Passing both values to
// one arg call keeps a percent sign in the level from being filled in again.
QRegularExpression logLine(const QString &level, const QString &messagePattern)
{
    return QRegularExpression(LinePrefix
                              + QStringLiteral("\\[%1\\] %2$").arg(QRegularExpression::escape(level), messagePattern));
}

// Lines of the text that hold the part, in order.
QStringList linesWith(const QString &text, const QString &part)
{
    QStringList found;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.contains(part))
            found << line;
    return found;
}

// Each part is found in the text after the one before it.
void expectInOrder(const QString &text, const QStringList &parts)
{
    // One before the start, so that the first search begins at position 0.
    int at = -1;
    for (const QString &part : parts) {
        const int next = text.indexOf(part, at + 1);
        EXPECT_GT(next, at) << "missing or out of order: " << part.toStdString() << "\n" << text.toStdString();
        // A missing part gives -1; qMax then keeps the old position, so the parts after it are
        // still checked against the last one found and one gap does not hide another.
        at = qMax(at, next);
    }
}

// Ends a run through the program's own stop request and checks both sides: the request's exit code
// and output, and the exit of the server itself. An ASSERT that fails here leaves only this
// helper; the calling test goes on to its next line.
void stopAndExpectCleanExit(ServerProcess &server)
{
    const auto stop = server.requestStop();
    EXPECT_EQ(stop.exitCode, ExitCode::Success) << stop.err.toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(stop.out),
              QStringLiteral("stop requested for instance '%1'\n").arg(server.instanceName()));
    // The request may return before the server has finished stopping, so the exit code and the
    // complete log are to be had only after this wait.
    ASSERT_TRUE(server.waitForExit());
    EXPECT_EQ(server.exitCode(), ExitCode::Success);
}

// Without a log file the console gets everything, and that is standard error; standard output must
// stay empty.
TEST(ServerRun, ConsoleRunLogsStartHeartbeatAndStopsOnRequest)
{
    ServerProcess server;
    server.writeServerIni(PlainServer + "[Server]\nHeartbeatSeconds=1\n");
    server.setLogToFile(false);
    ASSERT_TRUE(server.start());
    // Taken while the process runs, because the start line is compared with it after the process
    // has ended.
    const qint64 pid = server.pid();
    ASSERT_TRUE(server.waitForLog(logLine(QStringLiteral("INFO "), QStringLiteral(R"(alive, uptime \d+ s)"))))
        << server.allText().toStdString();
    stopAndExpectCleanExit(server);

    const QString console = server.standardError();
    EXPECT_TRUE(server.standardOutput().isEmpty());
    expectInOrder(console, {
                               QStringLiteral("] VellartServer 0.2.4 Beta (built "),
                               QStringLiteral("] no VellartDB.ini found - running without a database"),
                               QStringLiteral("] server started"),
                               QStringLiteral("] alive, uptime "),
                               QStringLiteral("] stop requested"),
                               QStringLiteral("] server stopped after "),
                               QStringLiteral("] VellartServer exiting with code 0"),
                           });
    // The start line has to carry the settings that are in effect, the build time and the process
    // id. The instance name is escaped since it goes into a pattern, and the multiline option is
    // needed because ^ and $ must match at one line within the whole console text.
    const QRegularExpression start(
        LinePrefix
            + QStringLiteral(
                  R"(\[INFO \] VellartServer 0\.2\.4 Beta \(built \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\) starting \(mode=console, )"
                  R"(name=%1, server-name="[^"]*", config=.*/VellartServer\.ini, db-config=\(none\), discovery=off, pid %2\)$)")
                  .arg(QRegularExpression::escape(server.instanceName()))
                  .arg(pid),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(start.match(console).hasMatch()) << console.toStdString();
}

// A hidden run has no use for a console, so both output streams stay empty and the log file alone
// tells what happened.
TEST(ServerRun, HiddenRunWritesOnlyTheLogFile)
{
    ServerProcess server;
    server.writeServerIni(PlainServer);
    ASSERT_TRUE(server.start({QStringLiteral("--hidden")}));
    ASSERT_TRUE(server.waitForLog(QStringLiteral("] server started"))) << server.allText().toStdString();
    stopAndExpectCleanExit(server);
    EXPECT_TRUE(server.standardError().isEmpty()) << server.standardError().toStdString();
    EXPECT_TRUE(server.standardOutput().isEmpty());
    EXPECT_TRUE(server.logText().contains(QStringLiteral("starting (mode=hidden, ")));
    // endsWith also shows that nothing is logged after the exit line.
    EXPECT_TRUE(server.logText().endsWith(QStringLiteral("] VellartServer exiting with code 0\n")));
}

// The instance name alone decides what counts as the same instance. The test follows one name
// through its life: held, refused to a second process, unaffected by a process of another name,
// and free again after the holder has ended.
TEST(ServerRun, SecondInstanceOfTheSameNameIsRefused)
{
    ServerProcess first;
    first.writeServerIni(PlainServer);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForLog(QStringLiteral("] server started")));

    ServerProcess second;
    second.writeServerIni(PlainServer);
    // Only the name is shared, so a refusal cannot be put down to a listener: neither process
    // opens one.
    second.setInstanceName(first.instanceName());
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.exitCode(), ExitCode::AlreadyRunning);
    const QString refusal =
        QStringLiteral("an instance named '%1' is already running (stop it with --stop)").arg(first.instanceName());
    EXPECT_TRUE(second.logText().contains(QStringLiteral("[ERROR] ") + refusal)) << second.logText().toStdString();
    // The refusal has to come before the start-up, not after it.
    EXPECT_FALSE(second.logText().contains(QStringLiteral("server started")));

    // Another name runs beside it.
    ServerProcess other;
    other.writeServerIni(PlainServer);
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(other.waitForLog(QStringLiteral("] server started")));
    stopAndExpectCleanExit(other);
    // Neither the refused start nor the stop of the other instance may reach the first one.
    EXPECT_TRUE(first.isRunning());
    stopAndExpectCleanExit(first);

    // Once the first has ended, its name is free again.
    ServerProcess again;
    again.writeServerIni(PlainServer);
    again.setInstanceName(first.instanceName());
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(again.waitForLog(QStringLiteral("] server started"))) << again.allText().toStdString();
    stopAndExpectCleanExit(again);
}

TEST(ServerRun, SignalsStopTheServerCleanly)
{
    for (int signalNumber : {SIGINT, SIGTERM}) {
        ServerProcess server;
        server.writeServerIni(PlainServer);
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(server.waitForLog(QStringLiteral("] server started")));
        // Sent only after "server started" is in the log, so that the signal meets a server that
        // is fully up.
        server.sendSignal(signalNumber);
        ASSERT_TRUE(server.waitForExit()) << signalNumber;
        EXPECT_EQ(server.exitCode(), ExitCode::Success) << signalNumber;
        const QString log = server.logText();
        // One signal gives one stop: a second line would mean the stop ran twice.
        EXPECT_EQ(linesWith(log, QStringLiteral("] stop requested")).size(), 1) << log.toStdString();
        EXPECT_EQ(linesWith(log, QStringLiteral("] server stopped after ")).size(), 1);
        EXPECT_TRUE(log.endsWith(QStringLiteral("] VellartServer exiting with code 0\n")));
    }
}

// Follows the usual way of log rotation: move the file away, then send SIGHUP so that the program
// opens a new one under the old name.
TEST(ServerRun, HangupReopensAMovedLogFile)
{
    ServerProcess server;
    server.writeServerIni(PlainServer);
    ASSERT_TRUE(server.start({QStringLiteral("--hidden")}));
    ASSERT_TRUE(server.waitForLog(QStringLiteral("] server started")));
    const QString moved = server.logFilePath() + QStringLiteral(".1");
    // The running program still has the file open, so until the signal is handled its lines go to
    // the moved file.
    ASSERT_TRUE(QFile::rename(server.logFilePath(), moved));

    server.sendSignal(SIGHUP);
    // The signal is handled some time after it is sent. Once the new file exists the log has been
    // switched; asking for the stop earlier could put its lines into the old file.
    ASSERT_TRUE(server.waitUntil([&] { return QFile::exists(server.logFilePath()); }));
    stopAndExpectCleanExit(server);

    QFile old(moved);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QString before = QString::fromUtf8(old.readAll());
    EXPECT_TRUE(before.endsWith(QStringLiteral("] reload requested: reopening log file\n"))) << before.toStdString();
    const QString after = server.logText();
    // A reload is not a restart, so the start line is not written again.
    EXPECT_FALSE(after.contains(QStringLiteral("starting (")));
    EXPECT_TRUE(after.contains(QStringLiteral("] stop requested"))) << after.toStdString();
    EXPECT_TRUE(after.endsWith(QStringLiteral("] VellartServer exiting with code 0\n")));
}

// A hidden run would have nowhere to report to without its log file, so it must end; a console run
// still has standard error and carries on.
TEST(ServerRun, UnopenableLogFileStopsHiddenButNotConsoleRuns)
{
    for (const bool hidden : {true, false}) {
        ServerProcess server;
        server.writeServerIni(PlainServer);
        server.setLogToFile(false);
        // An ordinary file stands where the log path needs a folder, so opening blocker/server.log
        // fails, and does so for a privileged user as well.
        testsupport::writeFile(server.filePath(QStringLiteral("blocker")), "a file where a folder should be");
        const QString wanted = server.filePath(QStringLiteral("blocker/server.log"));
        QStringList arguments = {QStringLiteral("--log-file"), wanted};
        if (hidden)
            arguments << QStringLiteral("--hidden");
        ASSERT_TRUE(server.start(arguments));
        const QString reason = QStringLiteral("cannot open log file %1: ").arg(wanted);
        if (hidden) {
            // This run ends by itself, so there is no stop to request; the continue below skips
            // the part for a server that is up.
            ASSERT_TRUE(server.waitForExit());
            EXPECT_EQ(server.exitCode(), ExitCode::Failure);
            EXPECT_TRUE(
                server.standardError().startsWith(QStringLiteral("VellartServer: cannot open the log file: ") + reason))
                << server.standardError().toStdString();
            EXPECT_FALSE(server.standardError().contains(QStringLiteral("server started")));
            continue;
        }
        ASSERT_TRUE(server.waitForLog(QStringLiteral("] server started"))) << server.allText().toStdString();
        const QString console = server.standardError();
        EXPECT_TRUE(logLine(QStringLiteral("ERROR"), QRegularExpression::escape(reason) + QStringLiteral(".+"))
                        .match(console.section(QLatin1Char('\n'), 0, 0))
                        .hasMatch())
            << console.toStdString();
        EXPECT_TRUE(console.contains(QStringLiteral("\nVellartServer: cannot open the log file: ") + reason));
        stopAndExpectCleanExit(server);
    }
}

// The error is found in the log file, so the log is opened before the directory is changed, and
// the start line comes only after the change has worked.
TEST(ServerRun, WorkingDirectoryThatCannotBeEnteredStopsTheRun)
{
    ServerProcess server;
    server.writeServerIni(PlainServer);
    const QString missing = server.filePath(QStringLiteral("no/such/folder"));
    ASSERT_TRUE(server.start({QStringLiteral("--working-dir"), missing}));
    ASSERT_TRUE(server.waitForExit());
    EXPECT_EQ(server.exitCode(), ExitCode::Failure);
    EXPECT_TRUE(
        server.logText().contains(QStringLiteral("[ERROR] cannot change to working directory %1\n").arg(missing)))
        << server.logText().toStdString();
    EXPECT_FALSE(server.logText().contains(QStringLiteral("starting (")));
}

TEST(ServerRun, ServiceModeStartedByHandFails)
{
    ServerProcess server;
    server.writeServerIni(PlainServer);
    ASSERT_TRUE(server.start({QStringLiteral("--service")}));
    ASSERT_TRUE(server.waitForExit());
    EXPECT_EQ(server.exitCode(), ExitCode::Failure);
    const QString message = QStringLiteral("--service is used by the Service Control Manager. Install with "
                                           "--install-service, then start with: sc start %1")
                                .arg(server.instanceName());
    // The whole of standard error is compared, so this one message is all that a person at the
    // console gets to see.
    EXPECT_EQ(server.standardError(), QStringLiteral("VellartServer: %1\n").arg(message));
    const QString log = server.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("[ERROR] ") + message)) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("] VellartServer exiting with code -1\n")));
}

// ---- the API, the database and backups in a running program ---------------------------------

QByteArray httpsSection(quint16 port)
{
    const testsupport::TestCerts &certs = testsupport::testCerts();
    return "[Https]\nAddress=127.0.0.1\nPort=" + QByteArray::number(port) + "\nCertificate=" + certs.rsaChain.toUtf8()
           + "\nPrivateKey=" + certs.rsaKey.toUtf8() + "\n";
}

// The relative name is resolved against the server's own folder, so runs with this text do not
// share a database.
const QByteArray SqliteDatabase = "[Database]\nDriver=sqlite\nDatabaseName=data/stock.sqlite\n";

// Goes through one full run: database, schema, TLS, one request, a heartbeat and the stop, in the
// order the log must show. Closing takes the reverse order, the API before the database, so no
// request is left without one.
TEST(ServerRun, HttpsRunWithADatabaseServesHealthAndLogsEachStepInOrder)
{
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();
    const quint16 port = testsupport::freeTcpPort();
    // A port of 0 means that no free one was found, and the INI reader would refuse it.
    ASSERT_NE(port, 0);

    ServerProcess server;
    server.writeServerIni(httpsSection(port) + "[Discovery]\nEnabled=false\n[Server]\nHeartbeatSeconds=1\n");
    // The database file does not exist yet, so the program has to create it together with its
    // schema.
    server.writeDatabaseIni(SqliteDatabase + "InitializeSchema=true\n");
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.waitForLog(QStringLiteral("] server started"), 30000)) << server.allText().toStdString();

    testsupport::HttpsClient client(port);
    // The client trusts only what it is given here; the server's chain must lead up to this root.
    client.setCaCertificates(certs.rootCertificates());
    client.setPeerVerifyName(QStringLiteral("localhost"));
    const testsupport::HttpReply reply = client.get("/api/health");
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    EXPECT_EQ(reply.json().value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(reply.header("Cache-Control"), "no-store");
    EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(reply.header("Strict-Transport-Security"), "max-age=31536000");
    // Read before close, while the session is still there. The server may settle on TLS 1.2 or 1.3
    // but nothing older.
    const QSsl::SslProtocol protocol = client.sessionProtocol();
    EXPECT_TRUE(protocol == QSsl::TlsV1_2 || protocol == QSsl::TlsV1_3) << int(protocol);
    client.close();

    // With a database the heartbeat line gets an ending after the seconds; waiting for it makes
    // sure that one beat is logged before the stop.
    ASSERT_TRUE(server.waitForLog(QStringLiteral(" s, database ok\n"))) << server.allText().toStdString();
    stopAndExpectCleanExit(server);

    const QString log = server.logText();
    const QString database = QDir::cleanPath(server.filePath(QStringLiteral("data/stock.sqlite")));
    // With no folder configured, backups go into a folder beside the database file.
    const QString backups = QDir::cleanPath(server.filePath(QStringLiteral("data/backups")));
    expectInOrder(log, {
                           QStringLiteral("] database backups go to %1\n").arg(backups),
                           QStringLiteral("] database connected: QSQLITE %1\n").arg(database),
                           QStringLiteral("] database schema step applied - "),
                           QStringLiteral("] TLS backend: "),
                           QStringLiteral("] TLS certificate: "),
                           QStringLiteral("] JSON API listening on https://127.0.0.1:%1\n").arg(port),
                           QStringLiteral("] server started\n"),
                           QStringLiteral(" s, database ok\n"),
                           QStringLiteral("] stop requested\n"),
                           QStringLiteral("] JSON API stopped\n"),
                           QStringLiteral("] database closed\n"),
                           QStringLiteral("] server stopped after "),
                           QStringLiteral("] VellartServer exiting with code 0\n"),
                       });
    EXPECT_TRUE(log.contains(QStringLiteral("] 127.0.0.1 GET /api/health -> 200\n"))) << log.toStdString();
    EXPECT_EQ(linesWith(log, QStringLiteral("] database closed")).size(), 1);
    EXPECT_EQ(linesWith(log, QStringLiteral("] server stopped after ")).size(), 1);
    EXPECT_TRUE(QFileInfo(database).isFile());
}

// A start that fails half-way must undo what it has opened and must not write the lines of an
// orderly stop. The second row has HTTPS already open when plain HTTP fails.
TEST(ServerRun, ListenerThatCannotOpenFailsTheStartWithoutTheStopLines)
{
    const testsupport::TestCerts &certs = testsupport::testCerts();
    ASSERT_TRUE(certs.ok) << certs.error.toStdString();

    // A port that this test holds, and the text the system gives for a second listen on it.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 taken = holder.serverPort();
    QTcpServer second;
    // This listen is meant to fail: it yields the system's own wording for a port in use, which
    // the program's error must contain and which differs between platforms.
    ASSERT_FALSE(second.listen(QHostAddress::LocalHost, taken));
    const QString inUse = second.errorString();

    const quint16 freePort = testsupport::freeTcpPort();
    // Needed for the second row, where HTTPS must succeed for HTTP to be the one that fails.
    ASSERT_NE(freePort, 0);
    const struct
    {
        const char *what;
        QByteArray listeners;
        QString error;
    } cases[] = {
        {"HTTPS port taken", httpsSection(taken),
         QStringLiteral("cannot listen on HTTPS 127.0.0.1:%1: %2").arg(taken).arg(inUse)},
        {"HTTP port taken after HTTPS came up",
         httpsSection(freePort) + "[Http]\nEnabled=true\nAddress=127.0.0.1\nPort=" + QByteArray::number(taken) + "\n",
         QStringLiteral("cannot listen on HTTP 127.0.0.1:%1: %2").arg(taken).arg(inUse)},
    };
    for (const auto &c : cases) {
        ServerProcess server;
        server.writeServerIni(c.listeners + "[Discovery]\nEnabled=false\n");
        server.writeDatabaseIni(SqliteDatabase);
        ASSERT_TRUE(server.start()) << c.what;
        ASSERT_TRUE(server.waitForExit()) << c.what;
        EXPECT_EQ(server.exitCode(), ExitCode::Failure) << c.what;
        const QString log = server.logText();
        expectInOrder(log, {
                               QStringLiteral("] database connected: QSQLITE "),
                               QStringLiteral("[ERROR] start-up failed: %1\n").arg(c.error),
                               QStringLiteral("] VellartServer exiting with code 1\n"),
                           });
        EXPECT_TRUE(log.endsWith(QStringLiteral("] VellartServer exiting with code 1\n"))) << c.what;
        for (const char *absent :
             {"] JSON API listening on ", "] server started", "] database closed", "] server stopped after "}) {
            // "JSON API listening" must be missing even in the row where HTTPS came up, so that
            // line is held back until all listeners are open.
            EXPECT_FALSE(log.contains(QLatin1String(absent))) << c.what << ": " << absent << "\n" << log.toStdString();
        }
    }
    // The listener that came up before the failing one was closed with it.
    QTcpServer again;
    // Only an attempt to take the port shows that it is free again; a listener left open would
    // make this fail.
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, freePort)) << again.errorString().toStdString();
}

// A database file with the whole schema and the given backup schedule in its settings.
bool makeScheduledDatabase(const QString &file, const BackupSettings &schedule, QString &error)
{
    // Prepares the file before the server runs, since the schedule is stored in the database and
    // not in an INI file.
    CDatabaseSettings settings;
    settings.DatabaseName = file;
    const auto connection = CreateDatabaseConnection(settings);
    // The order matters and the chain stops at the first failure: SQLite does not create a missing
    // folder, and the settings need their table from the schema. If the folder cannot be made,
    // error stays as it was.
    return QDir().mkpath(QFileInfo(file).absolutePath()) && connection->Open(error)
           && PrepareDatabaseSchema(*connection, error)
           && WriteBackupSettings(*connection, schedule, QDateTime::currentDateTimeUtc().toString(Qt::ISODate), error);
}

// Uses the program's own prefix, time format and extension, so that the planted file is listed as
// a real backup. The time goes through UTC, which keeps the local time zone from shifting the
// backup's age.
QString backupNameAt(const QDateTime &time)
{
    return QLatin1String(BackupFilePrefix) + time.toUTC().toString(QLatin1String(BackupTimeFormat))
           + QLatin1String(BackupFileExtension);
}

// Keeps the order of ListBackups, in which the newest backup comes first.
QStringList backupNames(const QString &folder)
{
    QStringList names;
    for (const BackupEntry &entry : ListBackups(folder))
        names << entry.name;
    return names;
}

// The program's backup timer is its own (first check 15 s after the start, then every
// minute); the schedule comes from the settings store, and each case's newest backup
// decides whether the first check finds one due.
TEST(ServerRun, ScheduledBackupIsMadeByTheRunningProgramWhenDue)
{
    // Taken once, so that the ages in all rows count from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct
    {
        const char *what;
        // The period in hours, where 0 switches the schedule off, and then the number of backups
        // to keep. {1, 1} with a newest backup of two hours is due; {1, 14} with one of 600
        // seconds is not, and stays so during the run.
        BackupSettings schedule;
        qint64 newestAgeSeconds; // < 0: no backup yet
        bool made;
    } cases[] = {
        {"the newest backup is older than the period", {1, 1}, 2 * 3600, true},
        {"no backup yet", {24, 14}, -1, true},
        {"the newest backup is younger than the period", {1, 14}, 600, false},
        {"automatic backups switched off", {0, 14}, -1, false},
    };
    // All servers are started before the first is waited for, so the waits for their first checks
    // overlap instead of adding up. The pointers let a server move into the list without the
    // process object itself being moved.
    std::vector<std::unique_ptr<ServerProcess>> servers;
    std::vector<QStringList> before; // the backups of each case at its start
    for (const auto &c : cases) {
        auto server = std::make_unique<ServerProcess>();
        QString error;
        const QString database = server->filePath(QStringLiteral("data/stock.sqlite"));
        ASSERT_TRUE(makeScheduledDatabase(database, c.schedule, error)) << c.what << ": " << error.toStdString();
        if (c.newestAgeSeconds >= 0) {
            // The file is written just now and is no database, so its age can come only from the
            // time in its name.
            testsupport::writeFile(server->filePath(QStringLiteral("data/backups/")
                                                    + backupNameAt(now.addSecs(-c.newestAgeSeconds))),
                                   "an older backup");
        }
        // Listed before the start, so that whatever the program adds or removes shows up against
        // it.
        before.push_back(backupNames(server->filePath(QStringLiteral("data/backups"))));
        server->writeServerIni(PlainServer + "[Server]\nHeartbeatSeconds=1\n");
        server->writeDatabaseIni(SqliteDatabase);
        ASSERT_TRUE(server->start()) << c.what;
        servers.push_back(std::move(server));
    }

    // Past the first check: a heartbeat at 17 s of uptime or later.
    const QRegularExpression pastFirstCheck(
        QStringLiteral(R"(\] alive, uptime (1[7-9]|[2-9]\d|\d{3,}) s, database ok$)"));
    // The seconds may be 17 to 19, 20 to 99, or have three digits and more. That is two seconds
    // past the first check at 15 s, so a backup that was due would have been logged by then.
    for (size_t i = 0; i < servers.size(); ++i) {
        ServerProcess &server = *servers[i];
        const auto &c = cases[i];
        const QString folder = server.filePath(QStringLiteral("data/backups"));
        if (c.made) {
            ASSERT_TRUE(server.waitForLog(QStringLiteral("] database backup (scheduled): "), 45000))
                << c.what << "\n"
                << server.allText().toStdString();
        } else {
            // A missing backup proves something only after the check has run, so this row waits
            // for a late heartbeat rather than for a fixed time.
            ASSERT_TRUE(server.waitForLog(pastFirstCheck, 45000)) << c.what << "\n" << server.allText().toStdString();
        }
        // Stops the server before the folder and the log are examined, so that neither can change
        // meanwhile.
        stopAndExpectCleanExit(server);
        const QString log = server.logText();
        const QList<BackupEntry> after = ListBackups(folder);
        if (!c.made) {
            EXPECT_EQ(backupNames(folder), before[i]) << c.what;
            EXPECT_FALSE(log.contains(QStringLiteral("] database backup ("))) << c.what << "\n" << log.toStdString();
            continue;
        }
        // One new backup; the schedule's keep decides how many older ones stay.
        ASSERT_FALSE(after.isEmpty()) << c.what;
        const BackupEntry &made = after.first();
        EXPECT_FALSE(before[i].contains(made.name)) << c.what;
        // In the first row one old backup plus the new one makes 2, and keep 1 leaves 1; in the
        // second, 0 + 1 stays below 14 and leaves 1.
        EXPECT_EQ(after.size(), qMin(before[i].size() + 1, c.schedule.keep)) << c.what;
        QString error;
        // Opens the copy itself and does not rely on the log line, so a truncated or broken file
        // would be noticed.
        EXPECT_TRUE(CheckBackupCopy(made.path, error)) << c.what << ": " << error.toStdString();
        // The count of removed files is mentioned only when there are any: 2 - 1 gives "; 1 older
        // removed" in the first row, and the second row gets no such ending.
        const QString pruned = before[i].size() + 1 > c.schedule.keep
                                   ? QStringLiteral("; %1 older removed").arg(before[i].size() + 1 - c.schedule.keep)
                                   : QString();
        EXPECT_TRUE(log.contains(QStringLiteral("] database backup (scheduled): %1, %2 bytes%3\n")
                                     .arg(QDir::toNativeSeparators(made.path))
                                     .arg(made.size)
                                     .arg(pruned)))
            << c.what << "\n"
            << log.toStdString();
        EXPECT_EQ(linesWith(log, QStringLiteral("] database backup (")).size(), 1) << c.what;
        // A backup in progress has the .part ending, so nothing with that name may remain once it
        // is complete.
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty()) << c.what;
    }
}

} // namespace
