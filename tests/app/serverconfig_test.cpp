/*
 * Checks how the server's settings are read from an INI file, how the words and paths in it are
 * understood, and how settings, names and the build time are turned into text. The ConfigFile
 * fixture writes INI text into a temporary folder and runs readConfigFile on it; the tests then
 * compare the fields of a ServerConfig or the error text. Tests without the fixture call the
 * parsing and naming helpers directly and need no file. A test that reads several texts in a row
 * puts a fresh ServerConfig in place between them, so that no value from one read can pass for a
 * result of the next.
 */
#include "server/config/serverconfig.h"
#include "support/testsupport.h"

#include <QDir>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives a test its own temporary folder, which QTemporaryDir removes again when the fixture goes,
// along with the config, path and error text that the reads fill in.
class ConfigFile : public ::testing::Test
{
protected:
    // Remembers the path in the fixture because error texts and the QSettings test need it after
    // the write. A second call writes to the same path, so one test can try many contents in turn.
    QString write(const QByteArray &content)
    {
        path = testsupport::writeFile(dir.filePath(QStringLiteral("VellartServer.ini")), content);
        return path;
    }
    // The result is that of readConfigFile; on false, error holds the sentence that the tests
    // compare.
    bool read(const QByteArray &content)
    {
        write(content);
        return config.readConfigFile(path, error);
    }
    // Builds the expected form of a relative path from the INI file: joined to the folder that
    // holds the file, not to the current directory of the test, and cleaned the way the resolved
    // paths are.
    QString inDir(const QString &name) const { return QDir::cleanPath(dir.filePath(name)); }

    QTemporaryDir dir;
    QString path;
    ServerConfig config;
    QString error;
};

// Pins the default of the settings an administrator may leave out. A changed default in
// ServerConfig has to be changed here too, since the values are written out rather than taken from
// a second object.
TEST_F(ConfigFile, EmptyFileKeepsEveryDefault)
{
    ASSERT_TRUE(read("")) << error.toStdString();
    const ServerConfig defaults;
    EXPECT_EQ(config.mode, RunMode::Console);
    EXPECT_EQ(config.name, QStringLiteral("VellartServer"));
    EXPECT_EQ(config.serverName, QString());
    EXPECT_EQ(config.displayName, QStringLiteral("Vellart Inventory Server"));
    EXPECT_EQ(config.description, QStringLiteral("Vellart Inventory background server."));
    EXPECT_FALSE(config.autoStart);
    EXPECT_EQ(config.heartbeatSeconds, 60);
    EXPECT_EQ(config.waitForAddressSeconds, 120);
    EXPECT_TRUE(config.httpsEnabled);
    EXPECT_EQ(config.httpsAddress, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(config.httpsPort, 8443);
    EXPECT_FALSE(config.httpEnabled);
    EXPECT_EQ(config.httpAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config.httpPort, 8080);
    EXPECT_EQ(config.sessionIdleMinutes, 480);
    // 1048576 is 1024 * 1024, so the body limit defaults to 1 MiB; the image and file limits below
    // are 5 and 20 times that.
    EXPECT_EQ(config.maxBodyBytes, 1048576);
    EXPECT_EQ(config.requestsPerSecond, 300);
    EXPECT_EQ(config.maxImageBytes, 5242880);
    EXPECT_EQ(config.maxFileBytes, 20971520);
    EXPECT_TRUE(config.discoveryEnabled);
    for (const QString &empty : {config.pidFile, config.logFile, config.workingDirectory, config.certificate,
                                 config.privateKey, config.privateKeyPassphrase, config.pkcs12, config.pkcs12Passphrase,
                                 config.tlsBackend, config.authToken, config.databaseConfigFile, config.backupFolder})
        EXPECT_TRUE(empty.isEmpty());
    // The path of the file is recorded even when the file sets nothing, so an empty config file
    // can be told from none at all.
    EXPECT_EQ(config.configFile, inDir(QStringLiteral("VellartServer.ini")));
}

// Gives the keys values that differ from the defaults, so that a key which is not read shows up as
// a failure. Several numbers sit on the edge of their range, such as 3600 for
// WaitForAddressSeconds, 1 for the HTTP port and 16384 for MaxFileBytes, and must still be
// accepted.
TEST_F(ConfigFile, ReadsEveryKey)
{
    ASSERT_TRUE(read("[Server]\n"
                     "Mode= Hidden \n"
                     "Name=  Branch  \n"
                     "ServerName=\"  Shop   floor \"\n"
                     "Description=Back room\n"
                     "AutoStart=ON\n"
                     "PidFile=run/server.pid\n"
                     "LogFile=logs\\server.log\n"
                     "WorkingDirectory=/var/tmp\n"
                     "HeartbeatSeconds=0\n"
                     "WaitForAddressSeconds=3600\n"
                     "[Https]\n"
                     "Enabled=no\n"
                     "Port=9443\n"
                     "Address= 10.0.0.5 \n"
                     "Certificate=certs/server.crt\n"
                     "PrivateKey=certs\\server.key\n"
                     "PrivateKeyPassphrase=p;a\\ss, word\n"
                     "Pkcs12=server.p12\n"
                     "Pkcs12Passphrase=\"quoted, pass\"\n"
                     "TlsBackend= openssl \n"
                     "[Http]\n"
                     "Enabled=yes\n"
                     "Port=1\n"
                     "Address=::1\n"
                     "[Api]\n"
                     "AuthToken= tok,en;x\\y \n"
                     "MaxBodyBytes=1024\n"
                     "MaxImageBytes=67108864\n"
                     "MaxFileBytes=16384\n"
                     "RequestsPerSecond=0\n"
                     "SessionIdleMinutes=10080\n"
                     "[Discovery]\n"
                     "Enabled=off\n"
                     "[Database]\n"
                     "ConfigFile= db/VellartDB.ini \n"
                     "[Backup]\n"
                     "Folder=/srv/backups/../backups\n"))
        << error.toStdString();
    EXPECT_EQ(config.mode, RunMode::Hidden);
    // The blanks around an unquoted value are dropped: "  Branch  " is read as "Branch".
    EXPECT_EQ(config.name, QStringLiteral("Branch"));
    // Quotes keep the outer blanks through the INI reader, so here it is the name's own clean-up
    // that trims the ends and turns the three blanks in the middle into one.
    EXPECT_EQ(config.serverName, QStringLiteral("Shop floor"));
    // No DisplayName is given in the text, so it is made from the cleaned server name, not from
    // the raw value.
    EXPECT_EQ(config.displayName, QStringLiteral("Vellart Inventory Server (Shop floor)"));
    EXPECT_EQ(config.description, QStringLiteral("Back room"));
    EXPECT_TRUE(config.autoStart);
    EXPECT_EQ(config.pidFile, inDir(QStringLiteral("run/server.pid")));
    // A backslash in an unquoted path counts as a folder separator, so logs\server.log and
    // logs/server.log name the same file.
    EXPECT_EQ(config.logFile, inDir(QStringLiteral("logs/server.log")));
    // An absolute path is not joined to the folder of the INI file.
    EXPECT_EQ(config.workingDirectory, QStringLiteral("/var/tmp"));
    EXPECT_EQ(config.heartbeatSeconds, 0);
    EXPECT_EQ(config.waitForAddressSeconds, 3600);
    EXPECT_FALSE(config.httpsEnabled);
    EXPECT_EQ(config.httpsPort, 9443);
    EXPECT_EQ(config.httpsAddress, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(config.certificate, inDir(QStringLiteral("certs/server.crt")));
    EXPECT_EQ(config.privateKey, inDir(QStringLiteral("certs/server.key")));
    // A passphrase has to arrive character for character. The semicolon, the backslash and the
    // blank after the comma all survive, although the INI reader gives commas and backslashes a
    // meaning of their own.
    EXPECT_EQ(config.privateKeyPassphrase, QStringLiteral("p;a\\ss, word"));
    EXPECT_EQ(config.pkcs12, inDir(QStringLiteral("server.p12")));
    // With quotes around it the value is one string; the quotes themselves are not part of the
    // passphrase.
    EXPECT_EQ(config.pkcs12Passphrase, QStringLiteral("quoted, pass"));
    EXPECT_EQ(config.tlsBackend, QStringLiteral("openssl"));
    EXPECT_TRUE(config.httpEnabled);
    EXPECT_EQ(config.httpPort, 1);
    EXPECT_EQ(config.httpAddress, QStringLiteral("::1"));
    // Only the blanks at the ends go; the comma, semicolon and backslash inside the token stay as
    // written.
    EXPECT_EQ(config.authToken, QStringLiteral("tok,en;x\\y"));
    EXPECT_EQ(config.maxBodyBytes, 1024);
    EXPECT_EQ(config.maxImageBytes, 67108864);
    EXPECT_EQ(config.maxFileBytes, 16384);
    EXPECT_EQ(config.requestsPerSecond, 0);
    EXPECT_EQ(config.sessionIdleMinutes, 10080);
    EXPECT_FALSE(config.discoveryEnabled);
    EXPECT_EQ(config.databaseConfigFile, inDir(QStringLiteral("db/VellartDB.ini")));
    // The path is absolute already but is still cleaned: /srv/backups/../backups becomes
    // /srv/backups.
    EXPECT_EQ(config.backupFolder, QStringLiteral("/srv/backups"));
}

TEST_F(ConfigFile, QuotedPathGoesThroughTheIniEscapes)
{
    // In quotes, "\t" is an escape for the INI reader; unquoted, the backslash is a separator.
    ASSERT_TRUE(read("[Server]\nLogFile=\"logs\\\\a.log\"\nPidFile=\"a\\tb\"\n")) << error.toStdString();
    // The C++ literal puts two backslashes in the file; the INI escape makes one of them, and that
    // one then becomes the separator.
    EXPECT_EQ(config.logFile, inDir(QStringLiteral("logs/a.log")));
    // The file holds a backslash and a t inside quotes, which the INI reader turns into a tab
    // character before the path is resolved, so no folder named "a" comes out of it.
    EXPECT_EQ(config.pidFile, inDir(QStringLiteral("a\tb")));
}

TEST_F(ConfigFile, DisplayNameDefaultsFromTheServerNameOnlyWhenAbsent)
{
    ASSERT_TRUE(read("[Server]\nServerName=Front desk\n"));
    EXPECT_EQ(config.displayName, QStringLiteral("Vellart Inventory Server (Front desk)"));
    // Without a fresh object the display name made by the first read would still be there when the
    // second one starts.
    config = ServerConfig();
    ASSERT_TRUE(read("[Server]\nServerName=Front desk\nDisplayName=Mine\n"));
    EXPECT_EQ(config.displayName, QStringLiteral("Mine"));
}

// Each row breaks a single key and expects the whole error text, so the wording shown to an
// administrator is part of what is tested. Numeric rows mostly lie one step outside the range:
// 3601 against 3600, 65536 against 65535, 1023 against 1024. An empty value is an error for a mode
// or a switch, not a request for the default.
TEST_F(ConfigFile, BadValuesGiveOneSentence)
{
    const struct
    {
        // A QByteArray rather than a plain literal, since one row builds its text at run time: 61
        // letters, one more than a server's name may have.
        QByteArray ini;
        // %1 stands for the path of the INI file and is filled in when the row is checked.
        const char *message;
    } cases[] = {
        {"[Server\n", "cannot read config file %1 (format error)"},
        {"[Server]\nMode=\n", "%1: invalid Mode '' (expected console, hidden, service or daemon)"},
        {"[Server]\nMode=fast\n", "%1: invalid Mode 'fast' (expected console, hidden, service or daemon)"},
        {"[Server]\nServerName=" + QByteArray(61, 'x') + "\n",
         "%1: ServerName: A server's name is at most 60 characters; this one has 61."},
        {"[Server]\nServerName=Shop;floor\n", "%1: ServerName: A server's name cannot have ; in it."},
        {"[Server]\nAutoStart=enabled\n", "%1: invalid AutoStart 'enabled' (expected true or false)"},
        {"[Server]\nHeartbeatSeconds=-1\n", "%1: HeartbeatSeconds must be a number >= 0"},
        {"[Server]\nHeartbeatSeconds=ten\n", "%1: HeartbeatSeconds must be a number >= 0"},
        {"[Server]\nWaitForAddressSeconds=3601\n", "%1: WaitForAddressSeconds must be a number from 0 to 3600"},
        {"[Server]\nWaitForAddressSeconds=-1\n", "%1: WaitForAddressSeconds must be a number from 0 to 3600"},
        {"[Https]\nEnabled=maybe\n", "%1: invalid Https/Enabled 'maybe' (expected true or false)"},
        {"[Https]\nPort=0\n", "%1: Https/Port must be a number from 1 to 65535"},
        {"[Http]\nPort=65536\n", "%1: Http/Port must be a number from 1 to 65535"},
        {"[Http]\nEnabled=\n", "%1: invalid Http/Enabled '' (expected true or false)"},
        {"[Api]\nMaxBodyBytes=1023\n", "%1: Api/MaxBodyBytes must be a number from 1024 to 268435456"},
        {"[Api]\nMaxImageBytes=67108865\n", "%1: Api/MaxImageBytes must be a number from 16384 to 67108864"},
        {"[Api]\nMaxFileBytes=16383\n", "%1: Api/MaxFileBytes must be a number from 16384 to 268435456"},
        {"[Api]\nRequestsPerSecond=1.5\n", "%1: Api/RequestsPerSecond must be a number from 0 to 100000"},
        {"[Api]\nSessionIdleMinutes=0\n", "%1: Api/SessionIdleMinutes must be a number from 1 to 10080"},
        {"[Discovery]\nEnabled=2\n", "%1: invalid Discovery/Enabled '2' (expected true or false)"},
    };
    for (const auto &c : cases) {
        // Config and error are both reset, so an error left over from the row before cannot
        // satisfy the comparison below.
        config = ServerConfig();
        error.clear();
        EXPECT_FALSE(read(c.ini)) << c.ini.toStdString();
        EXPECT_EQ(error, QString::fromUtf8(c.message).arg(path)) << c.ini.toStdString();
    }
}

// Shows what a failed read leaves behind: values read before the bad one are already stored, later
// ones are not. A caller must therefore look at the result before using the config.
TEST_F(ConfigFile, FirstBadValueStopsTheReading)
{
    EXPECT_FALSE(read("[Server]\nName=Early\n[Https]\nPort=0\n[Http]\nPort=9999\n"));
    EXPECT_EQ(config.name, QStringLiteral("Early"));
    // 9999 would be a valid port, but Https/Port=0 ends the read before the [Http] section is
    // reached, so the default stays.
    EXPECT_EQ(config.httpPort, 8080);
    // The path is recorded only by a read that succeeds, as EmptyFileKeepsEveryDefault shows for
    // the other case.
    EXPECT_TRUE(config.configFile.isEmpty());
}

TEST_F(ConfigFile, UnreadableFileIsAnAccessError)
{
    // A folder in place of the file is unreadable even for a privileged user.
    EXPECT_FALSE(config.readConfigFile(dir.path(), error));
    // The words in brackets tell this case from a file that opens but cannot be parsed, which
    // gives "format error".
    EXPECT_EQ(error, QStringLiteral("cannot read config file %1 (access error)").arg(dir.path()));
}

// QSettings splits an unquoted INI value at its commas into a list, so asking for a plain string
// would lose an address list. The helper has to join the parts again.
TEST_F(ConfigFile, SettingValueJoinsListsWithoutBlanks)
{
    write("[Https]\nAddress=a, b ,c\nQuoted=\"a, b\"\n");
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Https"));
    // The parts are trimmed before joining: "a, b ,c" gives "a,b,c".
    EXPECT_EQ(settingValueOr(settings, QStringLiteral("Address"), QString()), QStringLiteral("a,b,c"));
    // A quoted value is not split, so its blank after the comma stays.
    EXPECT_EQ(settingValueOr(settings, QStringLiteral("Quoted"), QString()), QStringLiteral("a, b"));
    EXPECT_EQ(settingValueOr(settings, QStringLiteral("Missing"), QStringLiteral("x")), QStringLiteral("x"));
}

// Both word parsers ignore case and outer blanks, and leave their target alone when the word is
// unknown.
TEST(ConfigWords, BoolWordsAndRunModes)
{
    const struct
    {
        const char *text;
        bool ok;
        bool value;
    } bools[] = {
        {"true", true, true},   {" YES ", true, true},     {"1", true, true},   {"On", true, true},
        {"false", true, false}, {"no", true, false},       {"0", true, false},  {"OFF", true, false},
        {"", false, false},     {"enabled", false, false}, {"2", false, false},
    };
    for (const auto &c : bools) {
        // Starts from the opposite of the expected value, so a parser that reports success without
        // storing anything fails. For a refused word such as "2" the value starts as true and must
        // still be true afterwards.
        bool value = !c.value;
        const bool before = value;
        EXPECT_EQ(parseBoolWord(QString::fromUtf8(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : before) << c.text;
    }
    const struct
    {
        const char *text;
        bool ok;
        RunMode mode;
    } modes[] = {
        {"console", true, RunMode::Console}, {" Hidden ", true, RunMode::Hidden},
        {"SERVICE", true, RunMode::Service}, {"Daemon", true, RunMode::Daemon},
        {"", false, RunMode::Hidden},        {"background", false, RunMode::Hidden},
    };
    for (const auto &c : modes) {
        ServerConfig config;
        // Hidden differs from the default Console, so a refused word that reset the mode to the
        // default would be noticed.
        config.mode = RunMode::Hidden;
        EXPECT_EQ(parseRunMode(QString::fromUtf8(c.text), config), c.ok) << c.text;
        EXPECT_EQ(config.mode, c.mode) << c.text;
        if (c.ok) {
            // The name is the lower-case word that the parser accepts, so name and parser can be
            // used as a round trip: " Hidden " is parsed, and its mode is written as "hidden".
            EXPECT_EQ(runModeName(c.mode), QString::fromUtf8(c.text).trimmed().toLower());
        }
    }
    // A number outside the enumeration yields an empty string.
    EXPECT_EQ(runModeName(static_cast<RunMode>(7)), QString());
}

TEST(ConfigPaths, ResolvedAgainstTheBaseFolderAndCleaned)
{
    // An empty path means "not set" and has to stay empty; joined to the base it would turn into
    // the base folder itself.
    EXPECT_EQ(resolveConfigPath(QString(), QStringLiteral("/base")), QString());
    EXPECT_EQ(resolveConfigPath(QStringLiteral("logs/../logs//a.log"), QStringLiteral("/base")),
              QStringLiteral("/base/logs/a.log"));
    // The slash at the end of the base must not lead to a double slash in the result.
    EXPECT_EQ(resolveConfigPath(QStringLiteral("logs\\a.log"), QStringLiteral("/base/")),
              QStringLiteral("/base/logs/a.log"));
    EXPECT_EQ(resolveConfigPath(QStringLiteral("/abs/./x"), QStringLiteral("/base")), QStringLiteral("/abs/x"));
}

// The summary goes into the program's start line, so its layout is fixed here in full, and secrets
// must stay out of it.
TEST(ConfigSummary, ListsTheEffectiveSettingsWithoutSecrets)
{
    ServerConfig config;
    // With no server name set, the summary shows a name made from that of the machine, so the
    // expected text has to be worked out at run time.
    const QString host = productDisplayName(QString(), QSysInfo::machineHostName());
    // Unset log, pid-file and working-dir parts are left out altogether, while config and
    // db-config say that they are not set. A listener that is switched off has no part either,
    // hence no http here.
    EXPECT_EQ(config.effectiveSettingsText(),
              QStringLiteral("mode=console, name=VellartServer, server-name=\"%1\", config=(none, defaults), "
                             "db-config=(none), https=0.0.0.0:8443, discovery=on")
                  .arg(host));

    config.mode = RunMode::Hidden;
    config.serverName = QStringLiteral("Shop");
    config.configFile = QStringLiteral("/etc/v.ini");
    config.logFile = QStringLiteral("/l.log");
    config.pidFile = QStringLiteral("/p.pid");
    config.workingDirectory = QStringLiteral("/w");
    config.databaseConfigFile = QStringLiteral("/db.ini");
    config.httpsEnabled = false;
    config.httpEnabled = true;
    config.discoveryEnabled = false;
    // The three secrets share the word "secret", so one search of the text at the end covers them
    // all.
    config.authToken = QStringLiteral("secret-token");
    config.privateKeyPassphrase = QStringLiteral("secret-key");
    config.pkcs12Passphrase = QStringLiteral("secret-p12");
    const QString text = config.effectiveSettingsText();
    EXPECT_EQ(text, QStringLiteral("mode=hidden, name=VellartServer, server-name=\"Shop\", config=/etc/v.ini, "
                                   "log=/l.log, pid-file=/p.pid, working-dir=/w, db-config=/db.ini, "
                                   "http=127.0.0.1:8080, discovery=off"));
    EXPECT_FALSE(text.contains(QStringLiteral("secret")));
}

TEST(ConfigNames, DisplayNamesAndBuildTime)
{
    // A name of blanks counts as no name, so no empty brackets are added.
    EXPECT_EQ(defaultServiceDisplayName(QStringLiteral("  ")), QStringLiteral("Vellart Inventory Server"));
    EXPECT_EQ(defaultServiceDisplayName(QStringLiteral(" a   b ")), QStringLiteral("Vellart Inventory Server (a b)"));
    ServerConfig config;
    config.serverName = QStringLiteral("Shop");
    EXPECT_EQ(serverDisplayName(config), QStringLiteral("Shop"));
    EXPECT_TRUE(buildDateTime().isValid());
    EXPECT_EQ(dateTimeText(), buildDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace
