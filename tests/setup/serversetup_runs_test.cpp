/*
 * Checks how ServerSetup runs the server program and the installation script: which arguments and
 * input they get, and how their output, exit code, crash or silence becomes a result and a
 * sentence. The fixture writes shell scripts in place of both; they note their arguments in files,
 * which the tests read back. ServerSetup gets the path of the fake program, and the script lies in
 * the same folder. Short time limits keep a hanging program from holding up the run. Further tests
 * cover the uninstall arguments and the cleaning of messages without running anything.
 */
#include "setup/serversetup.h"

#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fake server programs and installation scripts: small shell scripts written by the test, in a
// program folder of their own, with the instance's data folder beside it.
class FakePrograms : public ::testing::Test
{
protected:
    // The name in the settings is the default one, which makes this the first server of the PC;
    // adding and removing further servers depends on that.
    void SetUp() override
    {
        programFolder = dir.filePath(QStringLiteral("bin"));
        data = dir.filePath(QStringLiteral("Server"));
        testsupport::writeFile(data + QStringLiteral("/VellartServer.ini"), "[Server]\nName=VellartServer\n");
    }
    // A program whose body is the shell text; it records its arguments, one a line, and its
    // standard input, in the folder it runs in.
    QString program(const QByteArray &body)
    {
        // Each call replaces the program under the same path, so a ServerSetup made earlier runs
        // the new body. The notes go to the working folder of the run, which shows where the
        // program was started. cat ends only when standard input is closed, so a caller that
        // leaves it open runs into the time limit.
        const QString path = testsupport::writeFile(programFolder + QStringLiteral("/VellartServer"),
                                                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done "
                                                    "> arguments.txt\ncat > input.txt\n"
                                                        + body);
        // Without the right to execute, the program could not be started and the tests would see a
        // start failure instead of the body's result.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // The script gets no first line naming a shell and no right to execute here, so it has to be
    // handed to a shell. Its notes go beside the folder named in the environment variable, which
    // must therefore be set for each run.
    void script(const QByteArray &body)
    {
        testsupport::writeFile(programFolder + QLatin1Char('/') + setupScriptName(),
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$VELLART_SETUP_DATA_DIR/../script-"
                               "arguments.txt\"\n"
                                   + body);
    }
    // A missing file and an empty one both come back empty, so a comparison with expected text
    // fails in either case instead of stopping the test.
    QByteArray file(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::unique_ptr<ServerSetup> setupFor(const QString &folder)
    {
        auto setup = std::make_unique<ServerSetup>(folder, programFolder + QStringLiteral("/VellartServer"));
        QString error;
        EXPECT_TRUE(setup->load(error)) << error.toStdString();
        // Set after loading and before the first run. Three seconds are ample for these small
        // scripts; tests of a hang lower the limit again.
        setup->limits.programFinishMs = 3000;
        setup->limits.versionMs = 3000;
        setup->limits.scriptFinishMs = 3000;
        return setup;
    }

    QTemporaryDir dir;
    QString programFolder;
    QString data;
};

TEST_F(FakePrograms, LoginGetsTheExactArgumentsAndThePasswordTwice)
{
    program("echo ' Jürgen is an administrator now. Log in with that name and password from an app. '\n");
    auto setup = setupFor(data);
    QString message;
    // The blanks around the name are dropped, but the password is passed on as typed, blank
    // included.
    ASSERT_TRUE(setup->createLogin(QStringLiteral("  J\u00fcrgen "), QStringLiteral("p\u00e4ss w\u00f6rd"), message))
        << message.toStdString();
    EXPECT_EQ(message,
              QStringLiteral("J\u00fcrgen is an administrator now. Log in with that name and password from an app."));
    // The password must not be among the arguments, because other users of a machine can often see
    // those in the process list.
    EXPECT_EQ(file(data + QStringLiteral("/arguments.txt")),
              ("--config\n" + setup->settingsPath().toUtf8() + "\n--add-admin\nJ\xC3\xBCrgen\n"));
    // It goes through standard input as UTF-8, once for the password and once for its repetition,
    // each with its line end.
    EXPECT_EQ(file(data + QStringLiteral("/input.txt")),
              QByteArray("p\xC3\xA4ss w\xC3\xB6rd\np\xC3\xA4ss w\xC3\xB6rd\n"));
}

TEST_F(FakePrograms, FailuresInTheServerProgramsWords)
{
    // What the program wrote to standard error is shown without the program name, with a capital
    // first letter and without the help hint. When it wrote nothing there, login and list each
    // have a sentence of their own. The crash prints a success message first, and that must not be
    // believed.
    const struct
    {
        QByteArray body;
        bool ran;
        const char *login;
        const char *list;
    } cases[] = {
        {"exit 1\n", true, "The login was not made.", "The server program could not read its users."},
        {"echo 'VellartServer: there already is a user bob. Nothing was changed.' >&2\nexit 1\n", true,
         "There already is a user bob. Nothing was changed.", "There already is a user bob. Nothing was changed."},
        {"echo 'VellartServer: unknown option --x\nTry --help.' >&2\nexit 2\n", true, "Unknown option --x",
         "Unknown option --x"},
        // A crash is a failure, whatever it printed before.
        {"echo 'bob is an administrator now.'\nkill -SEGV $$\n", true, "The login was not made.",
         "The server program could not read its users."},
    };
    for (const auto &c : cases) {
        program(c.body);
        auto setup = setupFor(data);
        QString message;
        EXPECT_FALSE(setup->createLogin(QStringLiteral("bob"), QStringLiteral("password1"), message));
        EXPECT_EQ(message, QString::fromUtf8(c.login)) << c.body.constData();
        // The old entry shows that a failed call empties the list, so a caller cannot mistake
        // earlier names for a fresh answer.
        QStringList names{QStringLiteral("stale")};
        EXPECT_FALSE(setup->listAdmins(names, message));
        EXPECT_EQ(message, QString::fromUtf8(c.list)) << c.body.constData();
        EXPECT_TRUE(names.isEmpty());
    }
    QString output;
    QString error;
    int exitCode = 0;
    program("kill -KILL $$\n");
    // The call reports that the program ran, although it was killed; the crash shows only in the
    // exit code of -1. A caller has to look at both.
    EXPECT_TRUE(setupFor(data)->runServerProgram({}, QByteArray(), output, error, exitCode));
    EXPECT_EQ(exitCode, -1);
}

TEST_F(FakePrograms, AHangIsKilledAtTheLimit)
{
    // exec puts sleep in the place of the shell, so killing the process ends the sleep too and
    // leaves no child holding the output open. The file proves that the program had really
    // started.
    program("touch started\nexec sleep 30\n");
    auto setup = setupFor(data);
    setup->limits.programFinishMs = 300;
    QElapsedTimer clock;
    clock.start();
    QString message;
    EXPECT_FALSE(setup->createLogin(QStringLiteral("bob"), QStringLiteral("password1"), message));
    EXPECT_EQ(message, QStringLiteral("The server program did not answer."));
    // Generous for a slow machine, yet far below the 30 seconds of the sleep, so it still shows
    // that the wait was cut short.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/started")));

    // The program disappears after loading, so its presence has to be checked at each run. A
    // missing program gives a login error with its path, but just an empty version.
    QFile::remove(programFolder + QStringLiteral("/VellartServer"));
    EXPECT_FALSE(setup->createLogin(QStringLiteral("bob"), QStringLiteral("password1"), message));
    EXPECT_EQ(message, QStringLiteral("The server program was not found (%1).").arg(setup->program));
    EXPECT_TRUE(setup->programVersion().isEmpty());
}

TEST_F(FakePrograms, AdminListAndVersion)
{
    EXPECT_EQ(parseAdminList(QStringLiteral("\nchief\n   \n  boss  \r\n\n")), QStringList({"chief", "boss"}));
    // The version is what follows the program name up to the bracket, or to the end of the line
    // without one. A name alone gives an empty version.
    const struct
    {
        const char *output;
        const char *version;
    } versions[] = {
        {"VellartServer 0.2.4 Beta (built 2024-01-01 10:00:00)\n", "0.2.4 Beta"},
        {"VellartServer 1.0 final\n", "1.0 final"},
        {"VellartServer\n", ""},
        {"", ""},
    };
    for (const auto &c : versions)
        EXPECT_EQ(parseProgramVersion(QString::fromUtf8(c.output)), QString::fromUtf8(c.version)) << c.output;

    program("printf 'chief\\n\\n  boss \\n'\n");
    auto setup = setupFor(data);
    QStringList names;
    QString error;
    ASSERT_TRUE(setup->listAdmins(names, error)) << error.toStdString();
    EXPECT_EQ(names, QStringList({"chief", "boss"}));
    EXPECT_EQ(file(data + QStringLiteral("/arguments.txt")),
              "--config\n" + setup->settingsPath().toUtf8() + "\n--list-admins\n");

    // The version run gets no folder of its own: it runs, and leaves its notes, where this one does.
    const QString before = QDir::currentPath();
    // The version run inherits the folder of this process, so the test moves into the temporary
    // one to keep the notes out of the source or build folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    program("echo 'VellartServer 3.1 (built now)'\n");
    EXPECT_EQ(setup->programVersion(), QStringLiteral("3.1"));
    EXPECT_EQ(file(dir.filePath(QStringLiteral("arguments.txt"))), QByteArray("--version\n"));
    program("exec sleep 30\n");
    setup->limits.versionMs = 300;
    EXPECT_TRUE(setup->programVersion().isEmpty());
    // The working folder belongs to the whole process, so it must be put back before other tests
    // run and before the temporary folder is removed.
    QDir::setCurrent(before);
}

TEST_F(FakePrograms, ScriptArgumentsAndReasons)
{
    program("exit 0\n");
    auto setup = setupFor(data);
    QString newDir;
    QString error;

    // The program is there but the script is not, so the failure is reported as an incomplete
    // installation before anything can be run.
    EXPECT_FALSE(setup->addInstance(QStringLiteral("Shop"), QStringLiteral("0.0.0.0"), 9443, newDir, error));
    EXPECT_EQ(error, QStringLiteral("The installation is not complete (%1 is missing): install the server again.")
                         .arg(programFolder + QStringLiteral("/setup-server.sh")));

    // The reason is the last line that is not blank, trimmed.
    script("echo 'working'\necho '  the disk is full  '\necho\necho '   '\nexit 3\n");
    EXPECT_FALSE(setup->addInstance(QStringLiteral("  -Shop   Two "), QStringLiteral("0.0.0.0"), 9443, newDir, error));
    EXPECT_EQ(error, QStringLiteral("Adding the server did not work: the disk is full"));
    // For the server name the blanks are trimmed and runs of them reduced to one; the instance
    // name keeps only the letters: "-Shop   Two" becomes "-Shop Two" and ShopTwo. Name and option
    // are separate arguments, so the leading hyphen stays part of the value.
    EXPECT_EQ(file(dir.filePath(QStringLiteral("script-arguments.txt"))),
              QByteArray("-Install\n-Instance\nVellartServer-ShopTwo\n-ServerName\n-Shop Two\n-Address\n0.0.0.0\n"
                         "-HttpsPort\n9443\n"));

    // A folder kept from a server taken away is not used again.
    QDir().mkpath(dir.filePath(QStringLiteral("Servers/vellartserver-shoptwo")));
    script("exit 0\n");
    // Exit code 0 is not enough: the new server counts as added only when its settings file is
    // there. newDir is filled in even so, and the message uses it.
    EXPECT_FALSE(setup->addInstance(QStringLiteral("Shop Two"), QStringLiteral("127.0.0.1"), 9443, newDir, error));
    EXPECT_EQ(newDir, dir.filePath(QStringLiteral("Servers/VellartServer-ShopTwo2")));
    EXPECT_EQ(error, QStringLiteral("The server was not added: its settings are not in %1.").arg(newDir));

    EXPECT_FALSE(setup->removeInstance(error));
    EXPECT_EQ(error, QStringLiteral("This is the first server of this PC: it goes when Vellart Inventory Server is "
                                    "uninstalled."));

    testsupport::writeFile(dir.filePath(QStringLiteral("Servers/Lab/VellartServer.ini")),
                           "[Server]\nName=VellartServer-Lab\n");
    auto lab = setupFor(dir.filePath(QStringLiteral("Servers/Lab")));
    script("exit 1\n");
    EXPECT_FALSE(lab->removeInstance(error));
    EXPECT_EQ(error, QStringLiteral("Taking the server away did not work: no reason was given."));
    // This server's data folder lies two levels down, but the notes are still expected directly in
    // the temporary folder. So the variable given to the script names a folder one level below
    // that, not the Lab folder.
    EXPECT_EQ(file(dir.filePath(QStringLiteral("script-arguments.txt"))),
              QByteArray("-RemoveInstance\n-Instance\nVellartServer-Lab\n"));

    script("sleep 30\n");
    // Running out of time gives "could not be run", which differs from the sentence for a script
    // that ended with an error. Repair has the same limit and its own wording.
    lab->limits.scriptFinishMs = 300;
    EXPECT_FALSE(lab->removeInstance(error));
    EXPECT_EQ(error, QStringLiteral("Taking the server away could not be run."));
    EXPECT_FALSE(lab->repair(error));
    EXPECT_EQ(error, QStringLiteral("The repair could not be run."));
    script("echo 'no service here'\nexit 1\n");
    EXPECT_FALSE(lab->repair(error));
    EXPECT_EQ(error, QStringLiteral("The repair did not work: no service here"));
    // Repair uses the install action again, but names the existing data folder and instance and
    // passes no server name, address or port, so those are left to the settings already there.
    EXPECT_EQ(file(dir.filePath(QStringLiteral("script-arguments.txt"))),
              "-Install\n-DataDir\n" + lab->dataDir.toUtf8() + "\n-Instance\nVellartServer-Lab\n");
}

TEST_F(FakePrograms, InstallerTestsAndUninstall)
{
    program("exit 0\n");
    auto setup = setupFor(data);
    QString error;
    EXPECT_FALSE(setup->installedByInstaller());
    // Without an installer a missing service is no problem to report; a server started by hand has
    // none.
    EXPECT_TRUE(setup->serviceProblem(QString()).isEmpty());
    EXPECT_FALSE(setup->uninstall(true, error));
    EXPECT_EQ(error,
              QStringLiteral("This server was not put here by its installer, so there is nothing to uninstall."));

    // An empty file with the uninstaller's name beside the program is enough, since only its
    // presence is tested. The same object notices it at once, so the answer is not kept from
    // before.
    testsupport::writeFile(programFolder + QStringLiteral("/Uninstall Vellart Inventory Server.exe"), "");
    EXPECT_TRUE(setup->installedByInstaller());
    EXPECT_FALSE(setup->uninstall(true, error));
    EXPECT_EQ(error, QStringLiteral("Uninstalling is not available on this system. Nothing was removed."));
    EXPECT_EQ(setup->serviceProblem(QString()),
              QStringLiteral(
                  "The server is installed, but Windows does not know it as a service, so it cannot start."));
    // The same program, spelt another way (Windows paths ignore letter case).
    EXPECT_TRUE(setup->serviceProblem(programFolder + QStringLiteral("/./VELLARTSERVER")).isEmpty());
    // The sentence names the folder of the old program and not the file, because the folder is
    // what tells one installation from another.
    EXPECT_EQ(setup->serviceProblem(QStringLiteral("/old/place/VellartServer")),
              QStringLiteral("Windows would start the server from /old/place - an installation that is not there any "
                             "more - so it cannot start."));

    // With false and 0 the optional parts are left out completely, so the script gets neither
    // -RemoveData nor -WaitForProcess.
    EXPECT_EQ(uninstallArguments(QStringLiteral("/tmp/VellartInventoryServer-uninstall.ps1"), false, 0,
                                 QStringLiteral("/opt/v"), QStringLiteral("/data/Server")),
              QStringList({"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File",
                           "/tmp/VellartInventoryServer-uninstall.ps1", "-UninstallProgram", "-InstallDir", "/opt/v",
                           "-DataDir", "/data/Server"}));
    // The first twelve entries are the fixed ones checked above, up to the data folder, so mid(12)
    // leaves just the optional part.
    EXPECT_EQ(
        uninstallArguments(QStringLiteral("c.ps1"), true, 42, QStringLiteral("/opt/v"), QStringLiteral("/d")).mid(12),
        QStringList({"-RemoveData", "-WaitForProcess", "42"}));
}

TEST(ServerRunsText, CleanServerError)
{
    // The program name is removed only in its exact spelling: the lower-case one stays and merely
    // gets a capital first letter. Only the first line is kept.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"  VellartServer: the two passwords are not the same.\n", "The two passwords are not the same."},
        {"VellartServer: unknown option\nTry --help.", "Unknown option"},
        {"vellartserver: x", "Vellartserver: x"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanServerError(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Blank lines at the end are skipped and the last line with text is trimmed. Output without
    // text gives a fixed phrase, so a sentence built from it never ends after its colon.
    EXPECT_EQ(scriptFailureReason(QStringLiteral("a\n b \n\n  \n")), QStringLiteral("b"));
    EXPECT_EQ(scriptFailureReason(QString()), QStringLiteral("no reason was given."));
}

} // namespace
