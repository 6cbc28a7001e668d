// Runs of the real program: start, log, heartbeat, one instance per name, stop and reload.
#include "support/serverprocess.h"
#include "support/testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using testsupport::ServerProcess;

const QByteArray PlainServer = "[Https]\nEnabled=false\n[Discovery]\nEnabled=false\n";
const QString LinePrefix = QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");

QRegularExpression logLine(const QString &level, const QString &messagePattern)
{
    return QRegularExpression(LinePrefix + QStringLiteral("\\[%1\\] %2$").arg(QRegularExpression::escape(level), messagePattern));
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

void stopAndExpectCleanExit(ServerProcess &server)
{
    const auto stop = server.requestStop();
    EXPECT_EQ(stop.exitCode, 0) << stop.err.toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(stop.out),
              QStringLiteral("stop requested for instance '%1'\n").arg(server.instanceName()));
    ASSERT_TRUE(server.waitForExit());
    EXPECT_EQ(server.exitCode(), 0);
}

TEST(ServerRun, ConsoleRunLogsStartHeartbeatAndStopsOnRequest)
{
    ServerProcess server;
    server.writeServerIni(PlainServer + "[Server]\nHeartbeatSeconds=1\n");
    server.setLogToFile(false);
    ASSERT_TRUE(server.start());
    const qint64 pid = server.pid();
    ASSERT_TRUE(server.waitForLog(logLine(QStringLiteral("INFO "), QStringLiteral(R"(alive, uptime \d+ s)"))))
        << server.allText().toStdString();
    stopAndExpectCleanExit(server);

    const QString console = server.standardError();
    EXPECT_TRUE(server.standardOutput().isEmpty());
    const QStringList order = {
        QStringLiteral("] VellartServer 0.2.4 Beta (built "),
        QStringLiteral("] no VellartDB.ini found - running without a database"),
        QStringLiteral("] server started"),
        QStringLiteral("] alive, uptime "),
        QStringLiteral("] stop requested"),
        QStringLiteral("] server stopped after "),
        QStringLiteral("] VellartServer exiting with code 0"),
    };
    int at = -1;
    for (const QString &part : order) {
        const int next = console.indexOf(part, at + 1);
        EXPECT_GT(next, at) << part.toStdString() << "\n" << console.toStdString();
        at = qMax(at, next);
    }
    const QRegularExpression start(LinePrefix + QStringLiteral(
        R"(\[INFO \] VellartServer 0\.2\.4 Beta \(built \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\) starting \(mode=console, )"
        R"(name=%1, server-name="[^"]*", config=.*/VellartServer\.ini, db-config=\(none\), discovery=off, pid %2\)$)")
                                       .arg(QRegularExpression::escape(server.instanceName()))
                                       .arg(pid),
                                   QRegularExpression::MultilineOption);
    EXPECT_TRUE(start.match(console).hasMatch()) << console.toStdString();
}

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
    EXPECT_TRUE(server.logText().endsWith(QStringLiteral("] VellartServer exiting with code 0\n")));
}

TEST(ServerRun, SecondInstanceOfTheSameNameIsRefused)
{
    ServerProcess first;
    first.writeServerIni(PlainServer);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForLog(QStringLiteral("] server started")));

    ServerProcess second;
    second.writeServerIni(PlainServer);
    second.setInstanceName(first.instanceName());
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.exitCode(), 3);
    const QString refusal = QStringLiteral("an instance named '%1' is already running (stop it with --stop)")
                                .arg(first.instanceName());
    EXPECT_TRUE(second.logText().contains(QStringLiteral("[ERROR] ") + refusal)) << second.logText().toStdString();
    EXPECT_FALSE(second.logText().contains(QStringLiteral("server started")));

    // Another name runs beside it.
    ServerProcess other;
    other.writeServerIni(PlainServer);
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(other.waitForLog(QStringLiteral("] server started")));
    stopAndExpectCleanExit(other);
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
        server.sendSignal(signalNumber);
        ASSERT_TRUE(server.waitForExit()) << signalNumber;
        EXPECT_EQ(server.exitCode(), 0) << signalNumber;
        const QString log = server.logText();
        EXPECT_EQ(linesWith(log, QStringLiteral("] stop requested")).size(), 1) << log.toStdString();
        EXPECT_EQ(linesWith(log, QStringLiteral("] server stopped after ")).size(), 1);
        EXPECT_TRUE(log.endsWith(QStringLiteral("] VellartServer exiting with code 0\n")));
    }
}

TEST(ServerRun, HangupReopensAMovedLogFile)
{
    ServerProcess server;
    server.writeServerIni(PlainServer);
    ASSERT_TRUE(server.start({QStringLiteral("--hidden")}));
    ASSERT_TRUE(server.waitForLog(QStringLiteral("] server started")));
    const QString moved = server.logFilePath() + QStringLiteral(".1");
    ASSERT_TRUE(QFile::rename(server.logFilePath(), moved));

    server.sendSignal(SIGHUP);
    ASSERT_TRUE(server.waitUntil([&] { return QFile::exists(server.logFilePath()); }));
    stopAndExpectCleanExit(server);

    QFile old(moved);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QString before = QString::fromUtf8(old.readAll());
    EXPECT_TRUE(before.endsWith(QStringLiteral("] reload requested: reopening log file\n"))) << before.toStdString();
    const QString after = server.logText();
    EXPECT_FALSE(after.contains(QStringLiteral("starting (")));
    EXPECT_TRUE(after.contains(QStringLiteral("] stop requested"))) << after.toStdString();
    EXPECT_TRUE(after.endsWith(QStringLiteral("] VellartServer exiting with code 0\n")));
}

TEST(ServerRun, UnopenableLogFileStopsHiddenButNotConsoleRuns)
{
    for (const bool hidden : {true, false}) {
        ServerProcess server;
        server.writeServerIni(PlainServer);
        server.setLogToFile(false);
        testsupport::writeFile(server.filePath(QStringLiteral("blocker")), "a file where a folder should be");
        const QString wanted = server.filePath(QStringLiteral("blocker/server.log"));
        QStringList arguments = {QStringLiteral("--log-file"), wanted};
        if (hidden)
            arguments << QStringLiteral("--hidden");
        ASSERT_TRUE(server.start(arguments));
        const QString reason = QStringLiteral("cannot open log file %1: ").arg(wanted);
        if (hidden) {
            ASSERT_TRUE(server.waitForExit());
            EXPECT_EQ(server.exitCode(), 1);
            EXPECT_TRUE(server.standardError().startsWith(QStringLiteral("VellartServer: cannot open the log file: ") + reason))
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

TEST(ServerRun, WorkingDirectoryThatCannotBeEnteredStopsTheRun)
{
    ServerProcess server;
    server.writeServerIni(PlainServer);
    const QString missing = server.filePath(QStringLiteral("no/such/folder"));
    ASSERT_TRUE(server.start({QStringLiteral("--working-dir"), missing}));
    ASSERT_TRUE(server.waitForExit());
    EXPECT_EQ(server.exitCode(), 1);
    EXPECT_TRUE(server.logText().contains(QStringLiteral("[ERROR] cannot change to working directory %1\n").arg(missing)))
        << server.logText().toStdString();
    EXPECT_FALSE(server.logText().contains(QStringLiteral("starting (")));
}

TEST(ServerRun, ServiceModeStartedByHandFails)
{
    ServerProcess server;
    server.writeServerIni(PlainServer);
    ASSERT_TRUE(server.start({QStringLiteral("--service")}));
    ASSERT_TRUE(server.waitForExit());
    EXPECT_EQ(server.exitCode(), 1);
    const QString message = QStringLiteral("--service is used by the Service Control Manager. Install with "
                                           "--install-service, then start with: sc start %1")
                                .arg(server.instanceName());
    EXPECT_EQ(server.standardError(), QStringLiteral("VellartServer: %1\n").arg(message));
    const QString log = server.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("[ERROR] ") + message)) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("] VellartServer exiting with code -1\n")));
}

} // namespace
