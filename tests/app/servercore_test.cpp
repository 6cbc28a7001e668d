/*
 * Runs the server's core inside the test process and judges it mostly by the lines it writes to a
 * log file. The Core fixture installs the log before a test and shuts it down afterwards; the test
 * builds a ServerCore from a quiet config, calls its steps and then reads the log text back. The
 * order of lines shows the order of the steps, and the number of times a line occurs shows that a
 * step ran once. The heartbeat interval is checked apart from this, as plain arithmetic.
 */
#include "server/app/log.h"
#include "server/app/servercore.h"
#include "server/config/serverconfig.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace {

// The timer takes an int of milliseconds, so large second counts must be capped, not overflow.
// 2147483 s gives 2147483000 ms, which still fits under 2147483647; one second more does not and
// becomes the maximum. Negative input gives 0.
TEST(Heartbeat, IntervalIsClampedToWhatATimerHolds)
{
    const int max = std::numeric_limits<int>::max();
    const struct
    {
        int seconds;
        int ms;
    } cases[] = {
        {0, 0}, {1, 1000}, {60, 60000}, {2147483, 2147483000}, {2147484, max}, {max, max}, {-5, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(heartbeatIntervalMs(c.seconds), c.ms) << c.seconds;
}

class Core : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // The log must be in place before a ServerCore is built, since the tests read its lines
        // from this file. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(Log::install(LogOptions{false, dir.filePath(QStringLiteral("server.log"))}, error));
    }
    void TearDown() override { Log::shutdown(); }
    // Reads the file afresh at every call, so a test can poll it. A file that cannot be opened
    // gives an empty text.
    QString log() const
    {
        QFile file(dir.filePath(QStringLiteral("server.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QTemporaryDir dir;
    ServerConfig config = quietConfig();

    // Plain HTTP on a loopback port the system picks, no discovery: the core's own steps
    // are what these tests look at.
    static ServerConfig quietConfig()
    {
        ServerConfig c;
        c.httpsEnabled = false;
        c.httpEnabled = true;
        c.httpAddress = QStringLiteral("127.0.0.1");
        // Port 0 lets the system choose a free port. The INI reader refuses 0, so this works only
        // because the config is filled in directly.
        c.httpPort = 0;
        c.discoveryEnabled = false;
        return c;
    }
};

TEST_F(Core, StartsAndStopsOnceAndLogsEachStep)
{
    // Zero keeps the timer quiet, so the single "alive" line counted below can come only from the
    // direct call to heartbeat.
    config.heartbeatSeconds = 0;
    {
        ServerCore core(config);
        QString error;
        EXPECT_TRUE(core.start(error));
        // A second start reports success again but must not log or open anything a second time;
        // the second stop is treated the same way.
        EXPECT_TRUE(core.start(error));
        core.heartbeat();
        core.stop();
        core.stop();
    } // the destructor stops nothing more
    const QString text = log();
    EXPECT_EQ(text.count(QStringLiteral("] no VellartDB.ini found - running without a database\n")), 1);
    EXPECT_EQ(text.count(QStringLiteral("] server started\n")), 1);
    EXPECT_EQ(text.count(QStringLiteral("] alive, uptime 0 s\n")), 1);
    EXPECT_EQ(text.count(QStringLiteral("] server stopped after 0 s\n")), 1);
}

// With a database, the make list is worked out and kept before the listeners open, so that the
// first request after a restart does not read the catalogue and the stock.
TEST_F(Core, WorksTheMakeListOutBeforeItListens)
{
    QFile settings(dir.filePath(QStringLiteral("VellartDB.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Database]\nDriver=sqlite\nDatabaseName=%1\nInitializeSchema=true\nRequired=true\n")
                       .arg(dir.filePath(QStringLiteral("server.sqlite")))
                       .toUtf8());
    settings.close();
    config.databaseConfigFile = settings.fileName();
    config.heartbeatSeconds = 0;
    {
        ServerCore core(config);
        QString error;
        ASSERT_TRUE(core.start(error)) << error.toStdString();
        core.stop();
    }
    const QString text = log();
    const qsizetype made = text.indexOf(QRegularExpression(QStringLiteral(R"(\] make list worked out in \d+ ms\n)")));
    const qsizetype listening = text.indexOf(QStringLiteral("] JSON API listening on "));
    // indexOf gives -1 for a missing line, which would also pass as "less than" below, so presence
    // is checked first.
    EXPECT_GE(made, 0) << text.toStdString();
    EXPECT_LT(made, listening) << text.toStdString();
}

TEST_F(Core, HeartbeatLinesComeFromItsTimer)
{
    config.heartbeatSeconds = 1;
    ServerCore core(config);
    QString error;
    ASSERT_TRUE(core.start(error));
    // The first beat is due after one second; ten seconds leave room for a slow machine and still
    // end the loop if no beat comes.
    QDeadlineTimer deadline(10000);
    // No event loop is running here, so the timer can fire only while this loop processes events.
    while (!log().contains(QStringLiteral("] alive, uptime ")) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // No database: nothing follows the seconds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(\] alive, uptime \d+ s\n)")).match(log()).hasMatch())
        << log().toStdString();
}

TEST_F(Core, ReloadReopensTheLog)
{
    ServerCore core(config);
    const QString path = dir.filePath(QStringLiteral("server.log"));
    // The rename moves the file while the log still has it open, so lines go on into the .old file
    // until reload opens the path anew.
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".old")));
    core.reload();
    qInfo("after reload");
    // Says that the new file holds exactly one line: the text equals its own first line plus a
    // line end.
    EXPECT_EQ(log(), log().section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n'));
    EXPECT_TRUE(log().endsWith(QStringLiteral("] after reload\n")));
    QFile old(path + QStringLiteral(".old"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().endsWith("] reload requested: reopening log file\n"));
}

} // namespace
