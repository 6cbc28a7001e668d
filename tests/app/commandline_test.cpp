// How the command line, the settings file and the defaults combine.
#include "server/app/commandline.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A program folder and a settings folder of their own, and the current folder elsewhere.
class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder may be reached through a symbolic link, while the current folder is
        // reported with links resolved. Without the canonical form, the path comparisons could
        // fail on the same folder.
        root = QDir(dir.path()).canonicalPath();
        QDir(root).mkpath(QStringLiteral("program"));
        QDir(root).mkpath(QStringLiteral("settings"));
        QDir(root).mkpath(QStringLiteral("current"));
        previousCurrent = QDir::currentPath();
        QDir::setCurrent(path(QStringLiteral("current")));
    }
    // The current folder belongs to the whole process, so it is put back for later tests. This
    // runs before dir is destroyed, so the temporary folder is no longer in use when it is
    // removed.
    void TearDown() override { QDir::setCurrent(previousCurrent); }

    QString path(const QString &relative) const { return QDir::cleanPath(root + QLatin1Char('/') + relative); }
    QString write(const QString &relative, const QByteArray &content)
    {
        return testsupport::writeFile(path(relative), content);
    }
    // Puts the program path in front, as in a real argument list, and starts from a fresh config
    // and message, so that a test can parse several times without one result leaking into the
    // next.
    int parse(QStringList arguments)
    {
        arguments.prepend(path(QStringLiteral("program/VellartServer")));
        config = ServerConfig();
        message.clear();
        return parseCommandLine(config, arguments, path(QStringLiteral("program/VellartServer")), message);
    }

    QTemporaryDir dir;
    QString root;
    QString previousCurrent;
    ServerConfig config;
    QString message;
};

TEST_F(CommandLine, OptionsOverrideOnlyWhatTheyName)
{
    // HTTPS is on and needs a certificate setting. Naming server.p12 is enough for parsing, as the
    // test never creates that file.
    const QString ini = write(QStringLiteral("settings/VellartServer.ini"),
                              "[Server]\nMode=hidden\nName=FromFile\nLogFile=logs/file.log\n"
                              "[Https]\nPort=9443\nPkcs12=server.p12\n[Http]\nEnabled=false\nPort=8181\n");
    ASSERT_EQ(parse({QStringLiteral("--config"), ini}), ParseOk) << message.toStdString();
    EXPECT_EQ(config.mode, RunMode::Hidden);
    EXPECT_EQ(config.name, QStringLiteral("FromFile"));
    // A relative path in the settings file counts from that file's folder; the same option on the
    // command line counts from the current folder, as the second half shows.
    EXPECT_EQ(config.logFile, path(QStringLiteral("settings/logs/file.log")));
    EXPECT_TRUE(config.httpsEnabled);
    EXPECT_EQ(config.httpsPort, 9443);
    EXPECT_FALSE(config.httpEnabled);
    // Only command line overrides are collected for the service; values from the settings file are
    // not.
    EXPECT_TRUE(config.serviceArguments.isEmpty());

    ASSERT_EQ(parse({QStringLiteral("--config"), ini, QStringLiteral("--console"), QStringLiteral("--name"),
                     QStringLiteral("  Other "), QStringLiteral("--log-file"), QStringLiteral("cmd.log"),
                     QStringLiteral("--https-port"), QStringLiteral("0"), QStringLiteral("--http-port"),
                     QStringLiteral("8080")}),
              ParseOk)
        << message.toStdString();
    EXPECT_EQ(config.mode, RunMode::Console);
    // The spaces around the name are trimmed.
    EXPECT_EQ(config.name, QStringLiteral("Other"));
    EXPECT_EQ(config.logFile, path(QStringLiteral("current/cmd.log")));
    EXPECT_FALSE(config.httpsEnabled);
    EXPECT_EQ(config.httpsPort, 9443); // port 0 only switches the listener off
    // Giving a nonzero port also switches the listener on, although the file says Enabled=false.
    EXPECT_TRUE(config.httpEnabled);
    EXPECT_EQ(config.httpPort, 8080);
}

TEST_F(CommandLine, ServiceArgumentsRepeatTheOverridesInOrder)
{
    ASSERT_EQ(parse({QStringLiteral("--https-port"), QStringLiteral("9443"), QStringLiteral("--working-dir"),
                     QStringLiteral("work"), QStringLiteral("--http-port"), QStringLiteral("0"),
                     QStringLiteral("--log-file"), QStringLiteral("logs/a.log"), QStringLiteral("--https-port"),
                     QStringLiteral("9443")}),
              ParseRefused); // HTTPS on without a certificate; the overrides are collected all the same
    // The order is fixed and not the one typed: log file, working folder, HTTPS port, HTTP port.
    // The repeated --https-port appears once, and relative paths are made absolute, so the
    // arguments mean the same from any current folder.
    EXPECT_EQ(config.serviceArguments,
              QStringList({QStringLiteral("--log-file"), path(QStringLiteral("current/logs/a.log")),
                           QStringLiteral("--working-dir"), path(QStringLiteral("current/work")),
                           QStringLiteral("--https-port"), QStringLiteral("9443"), QStringLiteral("--http-port"),
                           QStringLiteral("0")}));
}

TEST_F(CommandLine, SettingsFileBesideTheProgramUnlessOneIsNamed)
{
    write(QStringLiteral("program/VellartServer.ini"), "[Server]\nName=Beside\n[Https]\nEnabled=false\n");
    ASSERT_EQ(parse({}), ParseOk) << message.toStdString();
    EXPECT_EQ(config.name, QStringLiteral("Beside"));
    EXPECT_EQ(config.configFile, path(QStringLiteral("program/VellartServer.ini")));

    // A relative --config is taken from the current folder, never from the program's.
    EXPECT_EQ(parse({QStringLiteral("--config"), QStringLiteral("VellartServer.ini")}), ParseRefused);
    EXPECT_EQ(message,
              QStringLiteral("config file not found: %1").arg(path(QStringLiteral("current/VellartServer.ini"))));

    write(QStringLiteral("current/VellartServer.ini"), "[Server]\nName=Current\n[Https]\nEnabled=false\n");
    // A single dash is accepted for the long option as well.
    ASSERT_EQ(parse({QStringLiteral("-config"), QStringLiteral("VellartServer.ini")}), ParseOk);
    EXPECT_EQ(config.name, QStringLiteral("Current"));
}

TEST_F(CommandLine, NoSettingsFileKeepsTheDefaults)
{
    // Port 0 is needed because HTTPS is on by default and would be refused without a certificate.
    // A missing settings file is no error as long as none was named.
    ASSERT_EQ(parse({QStringLiteral("--https-port"), QStringLiteral("0")}), ParseOk) << message.toStdString();
    EXPECT_TRUE(config.configFile.isEmpty());
    EXPECT_TRUE(config.databaseConfigFile.isEmpty());
    EXPECT_EQ(config.name, QStringLiteral("VellartServer"));
    EXPECT_EQ(config.action, CommandAction::None);
}

TEST_F(CommandLine, DatabaseSettingsBesideTheSettingsFileWinOverTheProgramFolder)
{
    const QString ini = write(QStringLiteral("settings/VellartServer.ini"), "[Https]\nEnabled=false\n");
    // The files can stay empty, since the parser is only expected to find them. Each step below
    // adds a stronger candidate while the weaker ones stay in place: the program folder, then the
    // settings folder, then --db-config.
    const QString besideProgram = write(QStringLiteral("program/VellartDB.ini"), "");
    ASSERT_EQ(parse({QStringLiteral("--config"), ini}), ParseOk);
    EXPECT_EQ(config.databaseConfigFile, besideProgram);

    const QString besideSettings = write(QStringLiteral("settings/VellartDB.ini"), "");
    ASSERT_EQ(parse({QStringLiteral("--config"), ini}), ParseOk);
    EXPECT_EQ(config.databaseConfigFile, besideSettings);

    const QString named = write(QStringLiteral("current/other.ini"), "");
    ASSERT_EQ(parse({QStringLiteral("--config"), ini, QStringLiteral("--db-config"), QStringLiteral("other.ini")}),
              ParseOk);
    EXPECT_EQ(config.databaseConfigFile, named);

    // VellartDB.ini still lies in both folders, yet a named file that is missing is refused
    // instead of falling back to them. The backslash in the setting becomes a folder separator,
    // and the path counts from the settings file.
    const QString fromFile = write(QStringLiteral("settings/VellartServer.ini"),
                                   "[Https]\nEnabled=false\n[Database]\nConfigFile=db\\main.ini\n");
    EXPECT_EQ(parse({QStringLiteral("--config"), fromFile}), ParseRefused);
    EXPECT_EQ(message,
              QStringLiteral("database config file not found: %1").arg(path(QStringLiteral("settings/db/main.ini"))));
}

TEST_F(CommandLine, ActionsAndTheirChecks)
{
    const QString ini = write(QStringLiteral("settings/VellartServer.ini"), "[Api]\nAuthToken=Change-Me\n");
    // The start checks apply to running only.
    ASSERT_EQ(parse({QStringLiteral("--config"), ini, QStringLiteral("--list-admins")}), ParseOk);
    EXPECT_EQ(config.action, CommandAction::ListAdmins);
    ASSERT_EQ(parse({QStringLiteral("--config"), ini, QStringLiteral("--add-admin"), QStringLiteral(" bob ")}),
              ParseOk);
    EXPECT_EQ(config.action, CommandAction::AddAdmin);
    // Unlike --name, the user name is passed on with its spaces.
    EXPECT_EQ(config.addAdminUser, QStringLiteral(" bob "));
    // Switching HTTPS off removes the certificate objection, so the refusal must come from the
    // token.
    ASSERT_EQ(parse({QStringLiteral("--config"), ini, QStringLiteral("--https-port"), QStringLiteral("0")}),
              ParseRefused);
    EXPECT_TRUE(message.startsWith(QStringLiteral("[Api] AuthToken in %1 is still the placeholder").arg(ini)));

    ASSERT_EQ(parse({QStringLiteral("--https-port"), QStringLiteral("0"), QStringLiteral("--auto-start")}), ParseOk);
    EXPECT_TRUE(config.autoStart);
    // --auto-start is a flag for a normal run and not an action, so the start checks still apply
    // and HTTPS has to be off here.
    EXPECT_EQ(config.action, CommandAction::None);

    const struct
    {
        const char *option;
        CommandAction action;
    } actions[] = {
        {"--stop", CommandAction::Stop},
        {"--list-db-drivers", CommandAction::ListDbDrivers},
        {"--install-service", CommandAction::InstallService},
        {"--uninstall-service", CommandAction::UninstallService},
    };
    for (const auto &a : actions) {
        // No settings file and no port options are given. Parsing succeeds only because these
        // actions skip the certificate check that a plain start would fail.
        ASSERT_EQ(parse({QString::fromUtf8(a.option)}), ParseOk) << a.option;
        EXPECT_EQ(config.action, a.action) << a.option;
    }
}

} // namespace
