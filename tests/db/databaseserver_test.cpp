// The database as the real program meets it: opened at start, honoured Required flag, and
// the heartbeat that notices a lost database and reconnects.
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"

#include "support/pgtestdb.h"
#include "support/serverprocess.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace {

using testsupport::ServerProcess;

// The tests here start from these settings. HTTPS and discovery are off, and a heartbeat every
// second brings the lines about a lost or regained database soon enough for the log waits. One
// test appends a [Database] section to this text, so it has to end with a newline.
const QByteArray PlainServer = "[Https]\nEnabled=false\n[Discovery]\nEnabled=false\n[Server]\nHeartbeatSeconds=1\n";

// Expects exit code 0 twice: from the stop request and from the server process itself. An ASSERT
// returns from this helper only, so the calling test goes on even when the server did not exit.
void StopServer(ServerProcess &server)
{
    const auto stop = server.requestStop();
    EXPECT_EQ(stop.exitCode, 0) << stop.err.toStdString();
    ASSERT_TRUE(server.waitForExit());
    EXPECT_EQ(server.exitCode(), 0);
}

// Runs statements on the server's SQLite file from outside, as another program would.
bool RunOnFile(const QString &file, const QStringList &statements)
{
    // Only the file name is set. The driver stays at the default of CDatabaseSettings, which has
    // to be SQLite for this helper to reach the server's file.
    CDatabaseSettings settings;
    settings.DatabaseName = file;
    auto connection = CreateDatabaseConnection(settings);
    QString error;
    if (!connection->Open(error))
        return false;
    // The first failing statement ends the run. The caller learns only true or false, not whether
    // the open or a statement failed.
    for (const QString &statement : statements) {
        if (!connection->Exec(statement).Ok)
            return false;
    }
    return true;
}

TEST(DatabaseServer, RelativeSqliteNameIsCreatedBesideTheSettingsFile)
{
    ServerProcess server;
    // The settings file lies in a folder below the one the program runs in, so a name
    // taken from the working folder would land elsewhere.
    server.writeServerIni(PlainServer + "[Database]\nConfigFile=conf/VellartDB.ini\n");
    // The test makes no conf/data folder, so the server has to create it before SQLite can create
    // the file.
    testsupport::writeFile(server.filePath(QStringLiteral("conf/VellartDB.ini")),
                           "[Database]\nDriver=sqlite\nDatabaseName=data/stock.sqlite\n");
    ASSERT_TRUE(server.start());
    const QString file = server.filePath(QStringLiteral("conf/data/stock.sqlite"));
    // The log line carries the cleaned path, so the expected one is cleaned too; a leftover dot
    // part or doubled slash would spoil the comparison.
    ASSERT_TRUE(server.waitForLog(QStringLiteral("database connected: QSQLITE ") + QDir::cleanPath(file)))
        << server.allText().toStdString();
    ASSERT_TRUE(server.waitForLog(QStringLiteral("alive, uptime ")));
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_FALSE(QFileInfo::exists(server.filePath(QStringLiteral("data"))));
    EXPECT_TRUE(server.waitForLog(QStringLiteral(" s, database ok")));
    StopServer(server);
    // This line is written while the server shuts down, so it can be checked only after StopServer
    // has waited for the process to end.
    EXPECT_TRUE(server.logText().contains(QStringLiteral("] database closed\n"))) << server.logText().toStdString();
}

TEST(DatabaseServer, RequiredDatabaseThatCannotOpenStopsTheStart)
{
    // The driver word is put in upper case, so QNoSuch is reported as QNOSUCH. The list of drivers
    // comes from this test process and matches the server's message only while both find the same
    // Qt plugins.
    const QString unknown =
        QStringLiteral("database driver 'QNOSUCH' is not available (available: %1). Deploy Qt's sqldrivers plugin for "
                       "it and install the database's client library.")
            .arg(QSqlDatabase::drivers().join(QStringLiteral(", ")));
    // No case sets Required=false, so the default of true makes each failure end the start. The
    // unknown driver passes the reading of the settings and fails at the open; the other two are
    // refused while the file is read, which is why their messages begin with its path.
    const struct
    {
        const char *label;
        QByteArray databaseIni;
        QString message; // %1 = the database settings file
    } cases[] = {
        {"unknown driver", "[Database]\nDriver=QNoSuch\nDatabaseName=x\n", unknown},
        {"no database name", "[Database]\nDriver=sqlite\n", QStringLiteral("%1: DatabaseName must be set")},
        {"bad flag", "[Database]\nRequired=perhaps\n",
         QStringLiteral("%1: invalid Required 'perhaps' (expected true or false)")},
    };
    for (const auto &c : cases) {
        ServerProcess server;
        server.writeServerIni(PlainServer);
        server.writeDatabaseIni(c.databaseIni);
        // A true result means only that the process was launched. The failed start shows
        // afterwards, in exit code 1 and in the log.
        ASSERT_TRUE(server.start()) << c.label;
        ASSERT_TRUE(server.waitForExit()) << c.label;
        EXPECT_EQ(server.exitCode(), 1) << c.label;
        // Uses replace() because the driver message has no marker left: arg() would print a
        // warning about it, while replace() leaves the text alone. The copy is needed since the
        // case is const and replace() changes its string in place.
        const QString message =
            QString(c.message).replace(QStringLiteral("%1"), server.filePath(QStringLiteral("VellartDB.ini")));
        const QString all = server.allText();
        // The newline pins the end of the message, so extra text after it would fail the test as
        // well.
        EXPECT_TRUE(all.contains(QStringLiteral("[ERROR] start-up failed: ") + message + QLatin1Char('\n')))
            << c.label << "\n"
            << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("server started"))) << c.label;
    }
}

TEST(DatabaseServer, OptionalDatabaseIsRetriedByTheHeartbeat)
{
    ServerProcess server;
    server.writeServerIni(PlainServer);
    // The folder of the file cannot be made while a plain file stands in its place.
    const QString blocker = testsupport::writeFile(server.filePath(QStringLiteral("data")), "not a folder");
    // The name resolves to data/stock.sqlite beside the settings file, exactly where the blocking
    // file stands. With Required=false the failed open is only reported and the start goes on.
    server.writeDatabaseIni("[Database]\nRequired=false\nDatabaseName=data/stock.sqlite\n");
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.waitForLog(QStringLiteral("- continuing without it (Required=false); will retry")))
        << server.allText().toStdString();
    ASSERT_TRUE(server.waitForLog(QStringLiteral("server started")));
    ASSERT_TRUE(server.waitForLog(QStringLiteral("[WARN ] database still unavailable: cannot connect to QSQLITE ")))
        << server.allText().toStdString();
    ASSERT_TRUE(server.waitForLog(QStringLiteral(" s, database DOWN")));

    // Removing the file is all that changes. The server gets no signal, so the reconnect below has
    // to come from a later heartbeat trying again.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(server.waitForLog(QStringLiteral("[INFO ] database reconnected: QSQLITE ")))
        << server.allText().toStdString();
    // The database was down from the start, so no earlier heartbeat can have logged this text.
    ASSERT_TRUE(server.waitForLog(QStringLiteral(" s, database ok")));
    EXPECT_TRUE(QFileInfo(server.filePath(QStringLiteral("data/stock.sqlite"))).isFile());
    StopServer(server);
}

TEST(DatabaseServer, LostDatabaseIsReportedThenReconnected)
{
    ServerProcess server;
    server.writeServerIni(PlainServer);
    const QString file = server.filePath(QStringLiteral("stock.sqlite"));
    // Created before the server starts, because InitSql reads the table at the first open and
    // would fail without it.
    ASSERT_TRUE(RunOnFile(file, {QStringLiteral("CREATE TABLE Marker (X INTEGER)")}));
    // The ping and the first statement after an open both need the marker table, so
    // dropping it looks like a database that went away and cannot be opened again.
    server.writeDatabaseIni("[Database]\nRequired=false\nDatabaseName=stock.sqlite\n"
                            "PingSql=SELECT COUNT(*) FROM Marker\nInitSql=SELECT COUNT(*) FROM Marker\n");
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.waitForLog(QStringLiteral(" s, database ok"))) << server.allText().toStdString();

    ASSERT_TRUE(RunOnFile(file, {QStringLiteral("DROP TABLE Marker")}));
    // The reason names InitSql rather than PingSql: what is reported is the failure of the new
    // open that follows the failed ping.
    ASSERT_TRUE(server.waitForLog(QStringLiteral("[WARN ] database connection lost: InitSql \"SELECT COUNT(*) FROM "
                                                 "Marker\" failed: no such table: Marker")))
        << server.allText().toStdString();
    ASSERT_TRUE(server.waitForLog(QStringLiteral("[WARN ] database still unavailable: InitSql ")));
    ASSERT_TRUE(server.waitForLog(QStringLiteral(" s, database DOWN")));

    ASSERT_TRUE(RunOnFile(file, {QStringLiteral("CREATE TABLE Marker (X INTEGER)")}));
    // The test ends on this line and not on "database ok", which was already logged before the
    // table was dropped and would prove nothing here.
    ASSERT_TRUE(server.waitForLog(QStringLiteral("[INFO ] database reconnected: QSQLITE ") + file))
        << server.allText().toStdString();
    StopServer(server);
}

// The real program on each database: the first start builds every table, a restart finds
// them up to date.
class DatabaseServerSchema : public ::testing::TestWithParam<testsupport::DbBackend>
{ };

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseServerSchema, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(DatabaseServerSchema, SchemaIsBuiltOnceThenFoundUpToDate)
{
    VELLART_REQUIRE_BACKEND(GetParam());
    // Created outside the loop, so the second server run meets the tables the first one built.
    const auto database = testsupport::CTestDatabase::Create(GetParam());
    ASSERT_TRUE(database->Ready()) << database->Error().toStdString();
    for (const bool firstRun : {true, false}) {
        SCOPED_TRACE(firstRun);
        // A new process object for each pass keeps the logs apart; otherwise the checks for absent
        // lines could trip over text from the first run.
        ServerProcess server;
        server.writeServerIni(PlainServer);
        server.writeDatabaseIni(database->IniText());
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(server.waitForLog(QStringLiteral("server started"))) << server.allText().toStdString();
        const QString log = server.logText();
        EXPECT_TRUE(log.contains(QStringLiteral("database connected: %1 ").arg(testsupport::BackendDriver(GetParam()))))
            << log.toStdString();
        if (firstRun) {
            EXPECT_TRUE(log.contains(QStringLiteral("[INFO ] database schema step applied - ")));
            EXPECT_FALSE(log.contains(QStringLiteral("database schema is up to date")));
        } else {
            EXPECT_TRUE(log.contains(QStringLiteral("[INFO ] database schema is up to date\n")));
            EXPECT_FALSE(log.contains(QStringLiteral("database schema step applied")));
        }
        StopServer(server);
    }
    QString error;
    const auto connection = database->Connect(error);
    ASSERT_TRUE(connection) << error.toStdString();
    // The four numbers are rows, different table names, lowest and highest version. 69 rows for 69
    // names means one row per table, so the second start added none, and each stands at version 1.
    // A new table or a raised version changes the expected text.
    EXPECT_EQ(testsupport::QueryRows(*connection,
                                     QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT TableName), MIN(Version), "
                                                    "MAX(Version) FROM VL_Vellart_Schema_Version")),
              QStringLiteral("69|69|1|1"));
    // The password of a PostgreSQL database reaches the server through the environment only.
    if (GetParam() == testsupport::DbBackend::Postgres) {
        EXPECT_FALSE(database->IniText().contains(qEnvironmentVariable("VELLART_TEST_PG_PASSWORD").toUtf8()));
    }
}

} // namespace
