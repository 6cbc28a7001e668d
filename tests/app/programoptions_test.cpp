// The command line as a user meets it: the real program, its exact messages and exit codes.
#include "server/config/exitcode.h"
#include "support/serverprocess.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using testsupport::ServerProcess;

// One run of the program and what it must answer. Standard error is compared in full, so an empty
// errorText demands that nothing is written there. Standard output only has to contain outputText,
// so an empty one accepts any output.
struct OptionCase
{
    // Names the row in GoogleTest's messages, through PrintTo below.
    const char *label;
    QByteArray serverIni; // written as VellartServer.ini when not empty
    // "%1" stands for the folder here too.
    QStringList arguments;
    int exitCode;
    QString errorText;  // standard error, exactly ("%1" = the folder, "%2" = the settings file)
    QString outputText; // standard output must contain it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const OptionCase &c, std::ostream *out)
{
    *out << c.label;
}

// Holds no state; it ties the one test body to the two tables below, Refusals and Answers.
class ProgramOptions : public ::testing::TestWithParam<OptionCase>
{ };

// Writes the row's settings file if it has one, runs the program to its end and compares exit
// code, standard error and standard output. The paths in the expected texts are known only now,
// because each run has a folder of its own.
TEST_P(ProgramOptions, GiveTheirMessageAndExitCode)
{
    const OptionCase &c = GetParam();
    ServerProcess server;
    if (!c.serverIni.isEmpty())
        server.writeServerIni(c.serverIni);
    // The messages are expected to show the folder with its symbolic links resolved; a temporary
    // folder reached through a link would otherwise not match.
    const QString folder = QDir(server.folder()).canonicalPath();
    // The rows pass the settings file by its bare name, yet the messages have to show its full
    // path.
    const QString settings = QDir(folder).filePath(QStringLiteral("VellartServer.ini"));
    QStringList arguments;
    // The row is const and replace() changes the string in place, hence the copy.
    for (const QString &argument : c.arguments)
        arguments << QString(argument).replace(QStringLiteral("%1"), folder);
    const auto result = server.runProgram(arguments);
    // The exit code and the output mean something only once the program has ended.
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // replace() and not arg(), because many rows have no placeholder and arg() warns when it finds
    // none to fill.
    EXPECT_EQ(QString::fromLocal8Bit(result.err),
              QString(c.errorText).replace(QStringLiteral("%1"), folder).replace(QStringLiteral("%2"), settings));
    EXPECT_TRUE(QString::fromLocal8Bit(result.out).contains(c.outputText)) << result.out.toStdString();
}

// The marker is %3 because %1 and %2 belong to the folder and the settings file: they have to
// survive refused() and are filled in by the test.
const QString Refused = QStringLiteral("VellartServer: %3\nTry --help.\n");
// Puts the reason into the frame that the refusals share: "invalid port 'abc'" becomes
// "VellartServer: invalid port 'abc'", a line break and the hint to try --help.
QString refused(const char *message)
{
    return QString(Refused).replace(QStringLiteral("%3"), QString::fromUtf8(message));
}

// Switches HTTPS off, so that a row about something else is not refused for its missing
// certificate. Rows append their own sections to it.
const QByteArray NoHttps = "[Https]\nEnabled=false\n";

// A row has to get past the other checks to reach its own, which is why several pass --https-port
// 0: HTTPS is on by default and would be refused without a certificate. "-hv" counts as one long
// option named hv and not as -h and -v, and "-config" works like "--config". 65536 is one above
// the highest port. The placeholder token is recognized despite its blanks and mixed case. When
// the bad value comes from the settings file, the message names that file.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ProgramOptions,
    ::testing::Values(
        OptionCase{"positional", {}, {"foo", "bar"}, ExitCode::Refused, refused("unexpected argument 'foo'"), {}},
        OptionCase{"unknown option", {}, {"--bogus"}, ExitCode::Refused, refused("Unknown option 'bogus'."), {}},
        OptionCase{"help with unknown option",
                   {},
                   {"--help", "--bogus"},
                   ExitCode::Refused,
                   refused("Unknown option 'bogus'."),
                   {}},
        OptionCase{"two switches in one dash", {}, {"-hv"}, ExitCode::Refused, refused("Unknown option 'hv'."), {}},
        OptionCase{"missing value", {}, {"--name"}, ExitCode::Refused, refused("Missing value after '--name'."), {}},
        OptionCase{"config not found",
                   {},
                   {"--config", "missing.ini"},
                   ExitCode::Refused,
                   refused("config file not found: %1/missing.ini"),
                   {}},
        OptionCase{"bad mode",
                   {},
                   {"--mode", "fast"},
                   ExitCode::Refused,
                   refused("invalid --mode 'fast' (expected console, hidden or service)"),
                   {}},
        OptionCase{
            "two run modes", {}, {"--console", "--hidden"}, ExitCode::Refused, refused("choose only one run mode"), {}},
        OptionCase{"mode and switch",
                   {},
                   {"--mode", "console", "--service"},
                   ExitCode::Refused,
                   refused("choose only one run mode"),
                   {}},
        OptionCase{
            "port too high", {}, {"--https-port", "65536"}, ExitCode::Refused, refused("invalid port '65536'"), {}},
        OptionCase{"negative port", {}, {"--http-port", "-1"}, ExitCode::Refused, refused("invalid port '-1'"), {}},
        OptionCase{
            "port not a number", {}, {"--https-port", "abc"}, ExitCode::Refused, refused("invalid port 'abc'"), {}},
        OptionCase{"database settings not found",
                   {},
                   {"--https-port", "0", "--db-config", "db/none.ini"},
                   ExitCode::Refused,
                   refused("database config file not found: %1/db/none.ini"),
                   {}},
        OptionCase{"two actions",
                   {},
                   {"--stop", "--install-service"},
                   ExitCode::Refused,
                   refused("choose only one of --stop, --list-db-drivers, --add-admin, --list-admins, "
                           "--install-service, --uninstall-service"),
                   {}},
        OptionCase{"blank name",
                   {},
                   {"--name", "   ", "--https-port", "0"},
                   ExitCode::Refused,
                   refused("the instance name must not be empty"),
                   {}},
        OptionCase{"slash in name with stop",
                   {},
                   {"--name", "a/b", "--stop"},
                   ExitCode::Refused,
                   refused("the instance name must not contain '/' or '\\'"),
                   {}},
        OptionCase{"daemon mode",
                   {},
                   {"--mode", "Daemon", "--https-port", "0"},
                   ExitCode::Refused,
                   refused("daemon mode is for Linux; on Windows use service or hidden mode"),
                   {}},
        OptionCase{"daemon mode from the file",
                   "[Server]\nMode=daemon\n",
                   {"--config", "VellartServer.ini"},
                   ExitCode::Refused,
                   refused("daemon mode is for Linux; on Windows use service or hidden mode (Mode in %2)"),
                   {}},
        OptionCase{"https without certificate, no file",
                   {},
                   {},
                   ExitCode::Refused,
                   refused("HTTPS is enabled but no certificate is configured: set [Https] Pkcs12, or Certificate "
                           "and PrivateKey in VellartServer.ini (or disable it with --https-port 0)"),
                   {}},
        OptionCase{"https without certificate in the file",
                   "[Https]\nCertificate=a.crt\n",
                   {"-config", "VellartServer.ini"},
                   ExitCode::Refused,
                   refused("HTTPS is enabled but no certificate is configured: set [Https] Pkcs12, or Certificate "
                           "and PrivateKey in %2 (or disable it with --https-port 0)"),
                   {}},
        OptionCase{"placeholder token",
                   NoHttps + "[Api]\nAuthToken= change-ME \n",
                   {"--config", "VellartServer.ini"},
                   ExitCode::Refused,
                   refused("[Api] AuthToken in %2 is still the placeholder CHANGE-ME: set a token of your own "
                           "(e.g. openssl rand -hex 32), or leave it empty to run without authentication"),
                   {}},
        OptionCase{"bad settings value",
                   "[Https]\nPort=0\n",
                   {"--config", "VellartServer.ini"},
                   ExitCode::Refused,
                   refused("%2: Https/Port must be a number from 1 to 65535"),
                   {}}));

// Help and version answer before values are checked, so a port of 99999 or a missing config file
// does not matter to them; an unknown option does, as the "help with unknown option" row above
// shows. The token that keeps the server from starting lets --install-service go on to its own
// error. Rows with ExitCode::Failure spell out their text instead of using refused(), because a
// failed action ends without the hint to try --help.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProgramOptions,
    ::testing::Values(
        OptionCase{"help despite a bad port",
                   {},
                   {"--help", "--https-port", "99999"},
                   ExitCode::Success,
                   {},
                   "Vellart Inventory server.\nSettings come from the [Server] section of VellartServer.ini; "
                   "command-line options override them.\n"},
        OptionCase{"help lists the options",
                   {},
                   {"-h"},
                   ExitCode::Success,
                   {},
                   "  --add-admin <user name>  Make an administrator with this user name, then"},
        OptionCase{"version despite a positional argument",
                   {},
                   {"--version", "foo", "--config", "missing.ini"},
                   ExitCode::Success,
                   {},
                   "VellartServer 0.2.4 Beta (built "},
        OptionCase{"database drivers", {}, {"--list-db-drivers"}, ExitCode::Success, {}, "Database drivers available: "},
        OptionCase{"placeholder token does not stop the tools",
                   NoHttps + "[Api]\nAuthToken=CHANGE-ME\n",
                   {"--config", "VellartServer.ini", "--install-service", "--auto-start"},
                   ExitCode::Failure,
                   "VellartServer: cannot open the Service Control Manager: this system has none (Windows services "
                   "only) - run the server with --console or --hidden instead\n",
                   {}},
        OptionCase{"uninstall",
                   {},
                   {"--uninstall-service"},
                   ExitCode::Failure,
                   "VellartServer: cannot open the Service Control Manager: this system has none (Windows services "
                   "only) - run the server with --console or --hidden instead\n",
                   {}},
        OptionCase{"stop without an instance",
                   {},
                   {"--stop", "-name", "nobody-here"},
                   ExitCode::Failure,
                   "VellartServer: no running console/hidden instance named 'nobody-here' in this session "
                   "(a service is stopped with: sc stop nobody-here)\n",
                   {}}));

// Checks the whole line, where the version row above checks only its beginning. A new version
// number has to be entered in both places.
TEST(ProgramVersion, PrintsTheVersionLineWithTheBuildTime)
{
    ServerProcess server;
    const auto result = server.runProgram({QStringLiteral("--version")});
    EXPECT_EQ(result.exitCode, ExitCode::Success);
    // The build time differs from build to build, so only its shape is checked. The dots and
    // brackets are escaped to stand for themselves.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^VellartServer 0\.2\.4 Beta \(built \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\)\n$)"))
            .match(QString::fromLocal8Bit(result.out))
            .hasMatch())
        << result.out.toStdString();
    // The version is an answer and not an error, so it belongs on standard output alone.
    EXPECT_TRUE(result.err.isEmpty());
}

TEST(ProgramVersion, DriverListNamesSqlite)
{
    ServerProcess server;
    const auto result = server.runProgram({QStringLiteral("--list-db-drivers")});
    EXPECT_EQ(result.exitCode, ExitCode::Success);
    // The table above checks just the heading of the list. QSQLITE is Qt's name for its SQLite
    // driver; which others appear depends on the Qt installation, so none of them is named here.
    EXPECT_TRUE(result.out.contains("QSQLITE")) << result.out.toStdString();
    EXPECT_TRUE(result.out.endsWith('\n'));
}

// The usage line names the program as it was started, also under another name (a link).
TEST(ProgramHelp, UsageLineNamesTheProgramAsStarted)
{
    ServerProcess server;
    const QString link = server.filePath(QStringLiteral("vellart-linked"));
    // A symbolic link runs the same binary under another name, so the two cases differ only in how
    // the program was started.
    ASSERT_TRUE(QFile::link(testsupport::serverBinary(), link));
    const struct
    {
        QString program;
        const char *firstLine;
    } cases[] = {
        {testsupport::serverBinary(), "Usage: VellartServer [options]\n"},
        {link, "Usage: vellart-linked [options]\n"},
    };
    for (const auto &c : cases) {
        // The free function takes the program's path, which the link needs; the ServerProcess only
        // lends its folder.
        const auto result = testsupport::runProgram(c.program, {QStringLiteral("--help")}, server.folder());
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, ExitCode::Success);
        const QByteArray out = result.out;
        // Takes everything up to and including the first line break. Output without one gives -1 +
        // 1 = 0 characters and fails the comparison.
        EXPECT_EQ(out.left(out.indexOf('\n') + 1), QByteArray(c.firstLine)) << out.toStdString();
        // Searches the whole help text, so the placeholder may not stand in for the name further
        // down either.
        EXPECT_FALSE(out.contains("<executable_name>"));
    }
}

} // namespace
