/*
 * Runs ServerSetup, its static checks and a few free helper functions against settings files in
 * temporary folders. A typical test writes an ini file, builds a ServerSetup on its folder, calls
 * load, then compares what it reports with literals or with what ServerConfig, the server's own
 * reader, takes from the same file. Tests of saving go on to compare the file's exact bytes or to
 * read it again with a new ServerConfig. The checks that need no files are tables of inputs and
 * expected messages, an empty message meaning accepted. Two tests set environment variables, which
 * the whole process shares.
 */
#include "setup/serversetup.h"

#include "server/config/serverconfig.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A ProgramData-like folder with the first server in Server/ and further ones in Servers/.
class ServerFolders : public ::testing::Test
{
protected:
    // A path and nothing more: the folder does not exist until a test writes into it, which the
    // test of a missing settings file relies on.
    QString primary() const { return dir.filePath(QStringLiteral("Server")); }
    QString further(const QString &folder) const { return dir.filePath(QStringLiteral("Servers/") + folder); }
    // Returns the path of the ini file, for tests that later read its bytes back or hand it to
    // ServerConfig.
    QString write(const QString &folder, const QByteArray &ini)
    {
        return testsupport::writeFile(folder + QStringLiteral("/VellartServer.ini"), ini);
    }
    // Opened without text mode, so \r\n stays visible and comparisons cover line endings too. A
    // file that cannot be opened gives an empty array, which makes a comparison with expected text
    // fail.
    QByteArray fileText(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // GoogleTest builds a new fixture object for each test, so no test sees another's files; the
    // folder is deleted with its content when the object goes.
    QTemporaryDir dir;
};

// An empty file loads successfully and yields the defaults; only a missing file is an error, as
// the next test shows.
TEST_F(ServerFolders, HttpsSettingsAndNames)
{
    const struct
    {
        const char *ini;
        const char *address;
        // Text that is no number gives the default 8443, but 70000 comes back as it stands:
        // reading does not check the range, which is left to saving.
        int port;
        // An unknown word such as maybe counts as off, while an empty value keeps the default,
        // which is on.
        bool discovery;
        // A missing Name gives the default service name, but a Name that is present and empty
        // stays empty. The two must not be merged, since the empty one does not count as the first
        // server.
        const char *service;
    } cases[] = {
        {"", "0.0.0.0", 8443, true, "VellartServer"},
        {"[Https]\nAddress=*\nPort=x\n[Discovery]\nEnabled=off\n", "0.0.0.0", 8443, false, "VellartServer"},
        {"[Https]\nAddress=ANY\nPort=70000\n[Discovery]\nEnabled=maybe\n", "0.0.0.0", 70000, false, "VellartServer"},
        {"[Https]\nAddress=\n[Discovery]\nEnabled=\n", "0.0.0.0", 8443, true, "VellartServer"},
        {"[Https]\nAddress= LocalHost \n[Discovery]\nEnabled= Yes\n", "127.0.0.1", 8443, true, "VellartServer"},
        {"[Server]\nName= Shop \n[Https]\nAddress=192.168.1.20\nPort=9000\n", "192.168.1.20", 9000, true, "Shop"},
        {"[Server]\nName=\n", "0.0.0.0", 8443, true, ""},
    };
    for (const auto &c : cases) {
        write(primary(), c.ini);
        ServerSetup setup(primary(), QString());
        QString error;
        ASSERT_TRUE(setup.load(error)) << error.toStdString();
        const auto https = setup.httpsSettings();
        EXPECT_EQ(https.address, QString::fromUtf8(c.address)) << c.ini;
        EXPECT_EQ(https.port, c.port) << c.ini;
        EXPECT_EQ(https.discovery, c.discovery) << c.ini;
        EXPECT_EQ(setup.serviceName(), QString::fromUtf8(c.service)) << c.ini;
        // Being the first server follows from the service name, not from the folder: each row uses
        // the primary folder, yet Shop and the empty name are expected to give false.
        EXPECT_EQ(setup.isFirstServer(), QString::fromUtf8(c.service) == QLatin1String("VellartServer")) << c.ini;
    }
}

TEST_F(ServerFolders, LoadWithoutSettingsNamesTheFolder)
{
    // The added /./ shows that the folder is tidied first: the message below has to name it
    // exactly as primary() does.
    ServerSetup setup(primary() + QStringLiteral("/./"), QString());
    QString error;
    EXPECT_FALSE(setup.load(error));
    EXPECT_EQ(error, QStringLiteral("There are no server settings in %1 (VellartServer.ini). Is the server installed "
                                    "on this PC?")
                         .arg(primary()));
    // A failed load leaves usable empty settings: no lines, and \r\n as the line ending although
    // there was no file to take one from.
    EXPECT_TRUE(setup.settings.lines.isEmpty());
    EXPECT_EQ(setup.settings.lineEnding, QStringLiteral("\r\n"));
}

TEST_F(ServerFolders, ServerNameIsReadFromDiskAsTheServerReadsIt)
{
    write(primary(), "[Server]\nServerName= \"  Front   Shop \" \n");
    // load is deliberately absent here: the server name is read from the file itself. The quotes
    // go, the ends are trimmed and inner runs of spaces shrink to one.
    ServerSetup setup(primary(), QString());
    EXPECT_EQ(setup.configuredServerName(), QStringLiteral("Front Shop"));
    EXPECT_EQ(setup.displayName(), QStringLiteral("Front Shop"));
    QString error;
    // The name is tidied in the same way before it is written, and the comma survives. The new
    // value must show both in the file and in the settings held in memory, which the next two
    // checks look at separately.
    ASSERT_TRUE(setup.setServerName(QStringLiteral("  North,  Yard "), error)) << error.toStdString();
    EXPECT_EQ(setup.configuredServerName(), QStringLiteral("North, Yard"));
    EXPECT_EQ(setup.settings.value(QStringLiteral("Server"), QStringLiteral("ServerName")),
              QStringLiteral("North, Yard"));
    EXPECT_FALSE(setup.setServerName(QStringLiteral("a;b"), error));
    EXPECT_EQ(error, QStringLiteral("A server's name cannot have ; in it."));
}

TEST_F(ServerFolders, InstancesPrimaryFirstThenByNameIgnoringCase)
{
    write(primary(), "[Server]\nServerName=Zulu\n");
    // The folder names f1 to f3 run against the order of the server names, so a list merely in
    // folder order would fail.
    write(further(QStringLiteral("f1")), "[Server]\nName=S1\nServerName=Zeta\n[Https]\nPort=8444\n");
    write(further(QStringLiteral("f2")), "[Server]\nName=S2\nServerName=alpha\n[Https]\nAddress=127.0.0.1\n");
    write(further(QStringLiteral("f3")), "[Server]\nName=S3\nServerName=Alpha\n");
    // f4 still has complete settings, so the marker file alone is what takes it off the list.
    write(further(QStringLiteral("f4")), "[Server]\nName=S4\nServerName=Gone\n");
    testsupport::writeFile(further(QStringLiteral("f4/server-removed.txt")), "x");
    // A folder without an ini file is neither an instance nor a removed server.
    QDir().mkpath(further(QStringLiteral("f5")));
    // A primary folder holding the marker is listed all the same.
    testsupport::writeFile(primary() + QStringLiteral("/server-removed.txt"), "x");

    // Four remain: the primary and f1 to f3. Zulu leads although it sorts last, because the
    // primary comes before the sorting by name.
    const auto list = ServerSetup::instances(primary());
    ASSERT_EQ(list.size(), 4);
    const QStringList expected{QStringLiteral("Zulu"), QStringLiteral("alpha"), QStringLiteral("Alpha"),
                               QStringLiteral("Zeta")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.at(i).serverName, expected.at(i));
    EXPECT_TRUE(list.at(0).primary);
    EXPECT_FALSE(list.at(1).primary);
    // alpha and Alpha are equal when case is ignored, and f2 is expected before f3. A comparison
    // that respects case would put the capital A first and fail here.
    EXPECT_EQ(list.at(1).serviceName, QStringLiteral("S2"));
    EXPECT_EQ(list.at(1).address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(list.at(3).port, 8444);
    EXPECT_EQ(list.at(1).dataDir, further(QStringLiteral("f2")));
    // Removed servers are given as bare folder names, not paths, and the primary is left out in
    // spite of its marker.
    EXPECT_EQ(ServerSetup::removedServerFolders(primary()), QStringList{QStringLiteral("f4")});
}

TEST_F(ServerFolders, PrimaryDataDirOfAFurtherServer)
{
    write(further(QStringLiteral("VellartServer-Workshop")), "[Server]\nName=VellartServer-Workshop\n");
    ServerSetup workshop(further(QStringLiteral("VellartServer-Workshop")), QString());
    QString error;
    ASSERT_TRUE(workshop.load(error));
    // The primary folder was never created in this test: its path is worked out from the further
    // server's own, as the Server folder beside Servers.
    EXPECT_EQ(workshop.primaryDataDir(), primary());
    EXPECT_EQ(ServerSetup::serversFolder(primary()), dir.filePath(QStringLiteral("Servers")));

    // In the Servers folder but named as the first server: it is the first server.
    write(further(QStringLiteral("Odd")), "[Server]\nName=vellartserver\n");
    // The name is compared without regard to case, and it outweighs the place of the folder.
    ServerSetup odd(further(QStringLiteral("Odd")), QString());
    ASSERT_TRUE(odd.load(error));
    EXPECT_EQ(odd.primaryDataDir(), further(QStringLiteral("Odd")));

    // Outside a Servers folder there is no sibling to point to, so even a server with another name
    // is its own primary.
    write(dir.filePath(QStringLiteral("elsewhere")), "[Server]\nName=Other\n");
    ServerSetup elsewhere(dir.filePath(QStringLiteral("elsewhere")), QString());
    ASSERT_TRUE(elsewhere.load(error));
    EXPECT_EQ(elsewhere.primaryDataDir(), dir.filePath(QStringLiteral("elsewhere")));
}

TEST_F(ServerFolders, WritersKeepTheRestOfTheFileAndRefuseControlCharacters)
{
    // Holds what a careless rewrite would lose: a comment, spaces around an equals sign, a key the
    // tool does not set here and a note after a value.
    const QString file = write(primary(), "; made by hand\r\n[Https]\r\nPort = 1\r\nCertificate=server.crt\r\n"
                                          "[Backup]\r\nFolder=/old ; note\r\n");
    ServerSetup setup(primary(), QString());
    QString error;
    ASSERT_TRUE(setup.load(error));
    // Another program changes the file after the load: its change survives the next write.
    testsupport::writeFile(file, fileText(file) + "[Extra]\r\nKept=yes\r\n");

    // Saving has to start from the file as it is now, not from what load read; otherwise the Extra
    // section would vanish.
    ASSERT_TRUE(setup.saveHttpsSettings({QStringLiteral("192.168.1.5"), 9443, false}, error)) << error.toStdString();
    // Port is replaced on its own line and loses its spaces. Address was missing, so it goes at
    // the end of the Https section, before Backup. Discovery did not exist and is added at the end
    // after a blank line. The rest stays byte for byte.
    EXPECT_EQ(fileText(file), QByteArray("; made by hand\r\n[Https]\r\nPort=9443\r\nCertificate=server.crt\r\n"
                                         "Address=192.168.1.5\r\n[Backup]\r\nFolder=/old ; note\r\n[Extra]\r\n"
                                         "Kept=yes\r\n\r\n[Discovery]\r\nEnabled=false\r\n"));
    EXPECT_EQ(setup.settings.value(QStringLiteral("Extra"), QStringLiteral("Kept")), QStringLiteral("yes"));

    // Every refusal below is compared with this copy: a refused value must leave the file
    // untouched, not partly written.
    const QByteArray before = fileText(file);
    // The last row shows why control characters are refused: written as it is, the line break
    // would end the Folder line and add an Https section with port 1.
    const struct
    {
        const char *folder;
        const char *error;
    } refused[] = {
        {"  ", "Choose the folder the backups are to go to."},
        {" Backups ", "Backups is not a whole path: choose a folder of this PC, or one on the network by its network "
                      "name."},
        {"/new\n[Https]\nPort=1", "A setting is one line of text without control characters: nothing was written."},
    };
    for (const auto &c : refused) {
        EXPECT_FALSE(setup.setBackupFolder(QString::fromUtf8(c.folder), error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_EQ(fileText(file), before);
    }
    EXPECT_FALSE(setup.saveHttpsSettings({QStringLiteral("not an address"), 9443, true}, error));
    EXPECT_EQ(error, QStringLiteral("not an address is not a network address."));
    EXPECT_FALSE(setup.saveHttpsSettings({QStringLiteral("::"), 0, true}, error));
    EXPECT_EQ(error, QStringLiteral("The port is a number from 1 to 65535."));
    EXPECT_EQ(fileText(file), before);

    // The ends are trimmed, backslashes become slashes and the closing one is dropped.
    ASSERT_TRUE(setup.setBackupFolder(QStringLiteral(" \\srv\\backups\\ "), error)) << error.toStdString();
    EXPECT_EQ(setup.settings.value(QStringLiteral("Backup"), QStringLiteral("Folder")), QStringLiteral("/srv/backups"));
    // The key stays with an empty value instead of being removed.
    ASSERT_TRUE(setup.keepBackupsHere(error));
    EXPECT_TRUE(fileText(file).contains("[Backup]\r\nFolder=\r\n"));
}

// A key written twice: the tool shows and changes the line the server reads, so that what it
// shows is what the server does. The server's settings reader keeps the last line of a key, its
// own line reader (the server name) the first.
TEST_F(ServerFolders, AKeyWrittenTwiceIsReadAndWrittenWhereTheServerReadsIt)
{
    const QString file = write(primary(), "[Server]\nName=VellartServer\nServerName=First\nServerName=Second\n"
                                          "[Https]\nPort=9001\nAddress=0.0.0.0\nPort=9002\n[Discovery]\nEnabled=false\n"
                                          "[Https]\nAddress=127.0.0.1\n[Discovery]\nEnabled=true\n");
    ServerSetup setup(primary(), QString());
    QString error;
    ASSERT_TRUE(setup.load(error)) << error.toStdString();
    // The server's own reader serves as the reference, so these checks compare the tool with the
    // server and not just with literals.
    ServerConfig before;
    ASSERT_TRUE(before.readConfigFile(file, error)) << error.toStdString();
    EXPECT_EQ(before.httpsPort, 9002);
    EXPECT_EQ(setup.httpsSettings().port, before.httpsPort);
    EXPECT_EQ(setup.httpsSettings().address, before.httpsAddress);
    EXPECT_EQ(setup.httpsSettings().discovery, before.discoveryEnabled);
    EXPECT_EQ(setup.configuredServerName(), before.serverName);

    // Changing the first Port line instead would have no effect, as the later 9002 would still win
    // when the server reads the file.
    ASSERT_TRUE(setup.saveHttpsSettings({QStringLiteral("0.0.0.0"), 9443, false}, error)) << error.toStdString();
    ASSERT_TRUE(setup.setServerName(QStringLiteral("Shop"), error)) << error.toStdString();
    ServerConfig after;
    ASSERT_TRUE(after.readConfigFile(file, error)) << error.toStdString();
    EXPECT_EQ(after.httpsPort, 9443);
    EXPECT_EQ(after.httpsAddress, QStringLiteral("0.0.0.0"));
    EXPECT_FALSE(after.discoveryEnabled);
    EXPECT_EQ(after.serverName, QStringLiteral("Shop"));
    EXPECT_EQ(setup.httpsSettings().port, 9443);
    // Only the lines read were changed.
    EXPECT_EQ(fileText(file), QByteArray("[Server]\nName=VellartServer\nServerName=Shop\nServerName=Second\n"
                                         "[Https]\nPort=9001\nAddress=0.0.0.0\nPort=9443\n[Discovery]\nEnabled=false\n"
                                         "[Https]\nAddress=0.0.0.0\n[Discovery]\nEnabled=false\n"));

    // The other instances are listed with the port their servers use.
    EXPECT_EQ(ServerSetup::instances(primary()).value(0).port, 9443);
}

// Letter case: the server's settings reader on this system takes a section or a key in another
// letter case for another one; its own line reader (the server name) takes them for the same.
// The tool shows what the server reads, and what it saves is what the server reads afterwards.
TEST_F(ServerFolders, LetterCaseIsReadAndWrittenAsTheServerReadsIt)
{
    // The first file is read as port 9001 and the second as the default 8443. In the third, only
    // Port counts among the three spellings, giving 9001, and discovery stays on because neither
    // line matches in both section and key. The name in the fourth is Lower.
    const char *files[] = {
        // A second section in lower case, after the one the server reads.
        "[Https]\nPort=9001\nAddress=192.168.1.20\n[https]\nPort=9002\nAddress=127.0.0.1\n",
        // Only that one: the server keeps its defaults.
        "[https]\nPort=9002\nAddress=127.0.0.1\n[discovery]\nEnabled=false\n",
        // Keys in other letter cases around the one it reads, in sections of other cases.
        "[Https]\nport=9002\nPort=9001\nPORT=9003\n[DISCOVERY]\nEnabled=false\n[Discovery]\nenabled=false\n",
        // The server name, read whatever the case: the first line of it counts.
        "[server]\nServerName=Lower\n[Server]\nName=VellartServer\nServerName=Upper\n[SERVER]\nName=Other\n",
    };
    for (const char *ini : files) {
        // A file of its own each: the settings reader keeps what it read of a path, and reads
        // it again only when its size or time changed.
        const QString folder = further(QString::number(qHash(QByteArray(ini))));
        const QString file = write(folder, ini);
        ServerSetup setup(folder, QString());
        QString error;
        ASSERT_TRUE(setup.load(error)) << error.toStdString();
        ServerConfig before;
        ASSERT_TRUE(before.readConfigFile(file, error)) << error.toStdString();
        EXPECT_EQ(setup.httpsSettings().port, before.httpsPort) << ini;
        EXPECT_EQ(setup.httpsSettings().address, before.httpsAddress) << ini;
        EXPECT_EQ(setup.httpsSettings().discovery, before.discoveryEnabled) << ini;
        EXPECT_EQ(setup.configuredServerName(), before.serverName) << ini;
        EXPECT_EQ(setup.serviceName(), before.name) << ini;

        // For the second file, changing the lines under [https] would not be enough: the server
        // would go on using 8443. The values must land in a section and key spelled as it reads
        // them.
        ASSERT_TRUE(setup.saveHttpsSettings({QStringLiteral("10.1.2.3"), 9443, false}, error)) << error.toStdString();
        // In the fourth file the line to change is the one under [server]; a new name under
        // [Server] would come second and be passed over.
        ASSERT_TRUE(setup.setServerName(QStringLiteral("Shop"), error)) << error.toStdString();
        ServerConfig after;
        ASSERT_TRUE(after.readConfigFile(file, error)) << error.toStdString();
        EXPECT_EQ(after.httpsPort, 9443) << ini;
        EXPECT_EQ(after.httpsAddress, QStringLiteral("10.1.2.3")) << ini;
        EXPECT_FALSE(after.discoveryEnabled) << ini;
        EXPECT_EQ(after.serverName, QStringLiteral("Shop")) << ini;
        EXPECT_EQ(setup.httpsSettings().port, 9443) << ini;
        EXPECT_EQ(setup.httpsSettings().address, QStringLiteral("10.1.2.3")) << ini;
    }
}

TEST_F(ServerFolders, AnUnwritableFileKeepsTheSettingsInMemory)
{
    // Root is not held back by permission bits, so the save would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    write(primary(), "[Https]\nPort=1\n");
    ServerSetup setup(primary(), QString());
    QString error;
    ASSERT_TRUE(setup.load(error));
    // Write permission is taken from the folder, not from the file. The save is expected to fail
    // all the same, so it must need to create something in the folder; overwriting the file in
    // place would still work.
    ASSERT_TRUE(QFile::setPermissions(primary(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The result is only kept here and checked after the permissions are back, since the temporary
    // folder cannot be emptied while this one is read-only.
    const bool saved = setup.saveHttpsSettings({QStringLiteral("0.0.0.0"), 9443, true}, error);
    QFile::setPermissions(primary(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(error.startsWith(setup.settingsPath() + QStringLiteral(" cannot be written: "))) << error.toStdString();
    // A failed save must not leave the new values in memory: the port is still the 1 on disk, not
    // 9443.
    EXPECT_EQ(setup.httpsSettings().port, 1);
}

TEST(ServerChecks, NewServer)
{
    // Ports 8443, 8444 and 8446 are taken, so the first free one counting up from 8443 is 8445,
    // the number the messages suggest. The gap shows that it is not simply the highest port plus
    // one.
    const QList<ServerSetup::Instance> servers{
        {QStringLiteral("VellartServer"), QStringLiteral("Main"), QString(), QStringLiteral("0.0.0.0"), 8443, true},
        {QStringLiteral("VellartServer-Lab"), QStringLiteral("Lab"), QString(), QStringLiteral("192.168.1.5"), 8444,
         false},
        {QStringLiteral("VellartServer-Yard"), QStringLiteral("Yard"), QString(), QStringLiteral("0.0.0.0"), 8446,
         false},
    };
    const struct
    {
        const char *name;
        const char *address;
        int port;
        const char *problem;
    } cases[] = {
        {"  ", "0.0.0.0", 9000, "Give the server a name: it is how it is told apart from the other on this PC."},
        {"a\\b", "0.0.0.0", 9000, "A server's name cannot have \\ in it."},
        {"Shop", "0.0.0.0", 0, "The port is a number from 1 to 65535."},
        {"Shop", "0.0.0.0", 65536, "The port is a number from 1 to 65535."},
        {" lab ", "0.0.0.0", 9000, "A server of this PC is called Lab already. Give this one another name."},
        {"Shop", "192.168.1.5", 8443,
         "The server Main uses port 8443 already. Give this one another port - 8445 is "
         "free."},
        {"Shop", "192.168.1.5", 8444,
         "The server Lab uses port 8444 already. Give this one another port - 8445 is "
         "free."},
        {"Shop", "*", 8444, "The server Lab uses port 8444 already. Give this one another port - 8445 is free."},
        {"Shop", "192.168.1.6", 8444, ""},
        {"  Shop   Two ", "127.0.0.1", 9000, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerSetup::checkNewServer(QString::fromUtf8(c.name), QString::fromUtf8(c.address), c.port, servers),
                  QString::fromUtf8(c.problem))
            << c.name << " " << c.port;
    // With no servers at all, the suggestion is the default port.
    EXPECT_EQ(ServerSetup::suggestedPort({}), 8443);
}

TEST(ServerChecks, Login)
{
    // The order of the checks decides the message: an empty password is reported as missing, not
    // as too short. pass123 has 7 characters, one too few, while the two with line breaks are long
    // enough and fail only for the break. Spaces are allowed, also at the ends.
    const struct
    {
        const char *user;
        const char *password;
        const char *repeated;
        const char *problem;
    } cases[] = {
        {"  ", "password1", "password1", "Choose a user name."},
        {"chief", "", "", "Choose a password."},
        {"chief", "pass123", "pass123", "The password must have at least 8 characters."},
        {"chief", "pass\nword1", "pass\nword1", "A password is one line."},
        {"chief", "pass\rword1", "pass\rword1", "A password is one line."},
        {"chief", "password1", "password2", "The two passwords are not the same."},
        {"chief", " pass word ", " pass word ", ""},
    };
    for (const auto &c : cases) {
        const QString problem = ServerSetup::checkLogin(QString::fromUtf8(c.user), QString::fromUtf8(c.password),
                                                        QString::fromUtf8(c.repeated));
        EXPECT_EQ(problem, QString::fromUtf8(c.problem)) << c.password;
    }
}

TEST(ServerChecks, ServiceNamesAndSlugs)
{
    // Only ASCII letters and digits stay, and each word gets a capital. A dropped accented letter
    // starts a new word, hence the capital D in CafSD, while an apostrophe does not, hence Shops.
    // The result stops at 24 characters: 10 + 10 + 4 in the long row.
    const struct
    {
        const char *name;
        // One literal below is split before its d because a hex escape takes in every hex digit
        // that follows; joined up, the d would become part of the escape.
        const char *slug;
    } slugs[] = {
        {"Workshop 2", "Workshop2"},
        {"my shop's server", "MyShopsServer"},
        {"2nd floor", "2ndFloor"},
        {"Caf\xC3\xA9 S\xC3\xBC"
         "d",
         "CafSD"},
        {"  shop   two ", "ShopTwo"},
        {"abcdefghij klmnopqrst uvwxyzabcd", "AbcdefghijKlmnopqrstUvwx"},
        {"\xC3\xA9\xC3\xA9", ""},
    };
    for (const auto &c : slugs)
        EXPECT_EQ(serviceNameSlug(QString::fromUtf8(c.name)), QString::fromUtf8(c.slug)) << c.name;
    EXPECT_EQ(newServiceName(QStringLiteral("Shop two"), {}), QStringLiteral("VellartServer-ShopTwo"));
    // Taken names are compared without case, and counting starts at 2, the unnumbered name being
    // the first.
    EXPECT_EQ(newServiceName(QStringLiteral("Shop two"), {QStringLiteral("vellartserver-shoptwo")}),
              QStringLiteral("VellartServer-ShopTwo2"));
    EXPECT_EQ(newServiceName(QStringLiteral("Shop two"),
                             {QStringLiteral("VellartServer-ShopTwo"), QStringLiteral("VellartServer-ShopTwo2")}),
              QStringLiteral("VellartServer-ShopTwo3"));
    // A name that leaves no slug gets a number in its place, again from 2, so the service name
    // never ends in a bare hyphen.
    EXPECT_EQ(newServiceName(QStringLiteral("\u00e9"), {}), QStringLiteral("VellartServer-2"));
    EXPECT_EQ(newServiceName(QStringLiteral("\u00e9"), {QStringLiteral("VellartServer-2")}),
              QStringLiteral("VellartServer-3"));
}

TEST(ServerChecks, SettingsBoolAndSuggestedUserName)
{
    // The second argument is the value for a blank setting. Each loop passes the opposite of what
    // it expects, so a pass cannot come from that fallback.
    for (const char *word : {"true", " YES ", "On", "1"})
        EXPECT_TRUE(parseSettingsBool(QString::fromUtf8(word), false)) << word;
    // Any word not known as on means off, even with a fallback of true; 2 is not taken as a
    // non-zero number.
    for (const char *word : {"false", "off", "2", "enabled"})
        EXPECT_FALSE(parseSettingsBool(QString::fromUtf8(word), true)) << word;
    EXPECT_TRUE(parseSettingsBool(QStringLiteral("  "), true));
    EXPECT_FALSE(parseSettingsBool(QString(), false));

    const QByteArray savedUserName = qgetenv("USERNAME");
    const QByteArray savedUser = qgetenv("USER");
    // USERNAME is emptied first so that the suggestion has to come from USER.
    qputenv("USERNAME", "");
    // The name is lowercased and loses the space and the exclamation mark, but keeps the dot,
    // hyphen, underscore and digits. Unlike in the slugs, the ü stays.
    qputenv("USER", "J\xC3\xBCrgen M\xC3\xBCller-2.x_y!");
    EXPECT_EQ(ServerSetup::suggestedUserName(), QStringLiteral("j\u00fcrgenm\u00fcller-2.x_y"));
    // Nothing usable is left of this one, so the fixed name admin takes over.
    qputenv("USER", "!!");
    EXPECT_EQ(ServerSetup::suggestedUserName(), QStringLiteral("admin"));
    qputenv("USERNAME", savedUserName);
    qputenv("USER", savedUser);
}

TEST(ServerChecks, NetworkChoicesEndWithAnUnlistedAddress)
{
    QTemporaryDir dir;
    testsupport::writeFile(dir.filePath(QStringLiteral("VellartServer.ini")), "[Https]\nAddress=10.9.8.7\n");
    ServerSetup setup(dir.path(), QString());
    QString error;
    ASSERT_TRUE(setup.load(error));
    const auto choices = setup.networkChoices();
    // The number of entries depends on the networks of the PC running the test, so only the fixed
    // ones are checked, from the front and from the back.
    ASSERT_GE(choices.size(), 3);
    EXPECT_EQ(choices.first(),
              qMakePair(QStringLiteral("Every network this PC is in (recommended)"), QStringLiteral("0.0.0.0")));
    EXPECT_EQ(choices.at(choices.size() - 2),
              qMakePair(QStringLiteral("Only this PC (no other device can connect)"), QStringLiteral("127.0.0.1")));
    // The saved address is not among the PC's own, so it is added last with itself as its label;
    // without that entry the list could not show the current setting.
    EXPECT_EQ(choices.last(), qMakePair(QStringLiteral("10.9.8.7"), QStringLiteral("10.9.8.7")));
}

} // namespace

namespace {

TEST(ServerChecks, DefaultFoldersAndTheInstancesService)
{
    const QByteArray saved = qgetenv("ProgramData");
    // The closing slash must not be doubled in the result. An empty variable, set further down,
    // falls back to /var/lib.
    qputenv("ProgramData", "/srv/data/");
    EXPECT_EQ(defaultDataDir(), QStringLiteral("/srv/data/VellartInventory/Server"));
    qputenv("ProgramData", "");
    EXPECT_EQ(defaultDataDir(), QStringLiteral("/var/lib/VellartInventory/Server"));
    qputenv("ProgramData", saved);
    EXPECT_EQ(defaultProgramPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/VellartServer"));

    QTemporaryDir dir;
    testsupport::writeFile(dir.filePath(QStringLiteral("VellartServer.ini")), "[Server]\nName=Lab\n");
    // The extra slashes must be gone from both paths of the service below, while the program path
    // is passed on as given.
    ServerSetup setup(dir.path() + QStringLiteral("//"), QStringLiteral("/opt/VellartServer"));
    QString error;
    ASSERT_TRUE(setup.load(error));
    // Taken after load, because the service name Lab comes from the settings file.
    const ServerMachine::Service service = setup.service();
    EXPECT_EQ(service.name, QStringLiteral("Lab"));
    EXPECT_EQ(service.program, QStringLiteral("/opt/VellartServer"));
    EXPECT_EQ(service.settingsPath, dir.filePath(QStringLiteral("VellartServer.ini")));
    EXPECT_EQ(service.dataDir, dir.path());
}

} // namespace
