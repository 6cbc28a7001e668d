/*
 * Drives the real server program through the setup classes. ServerSetup holds a data folder's
 * settings and describes its service; LinuxServerMachine starts, stops and queries the service so
 * described, and HTTPS requests show whether the server really answers. The RealServer tests run
 * once per database backend on a folder that SetUp prepares, and TearDown stops what they started.
 * The plain tests after them make their own folders, for settings the server refuses and for
 * servers added beside a first one.
 */
#include "setup/linuxservermachine.h"
#include "setup/serversetup.h"

#include "server/config/serverconfig.h"
#include "support/httpsclient.h"
#include "support/serverprocess.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::DbBackend;
using State = ServerMachine::ServiceState;

// The real server program, driven as the setup tool drives it: its settings in a folder of its
// own, runs with --config, started and stopped as the instance's service.
class RealServer : public ::testing::TestWithParam<DbBackend>
{
protected:
    // The order counts: port, database and instance name are settled first, then the settings file
    // that uses them is written, and only then does the setup load it.
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        ASSERT_TRUE(certs.ok) << certs.error.toStdString();
        port = testsupport::freeTcpPort();
        ASSERT_NE(port, 0);
        QString error;
        ASSERT_TRUE(folder.useDatabase(GetParam(), &error)) << error.toStdString();
        // An instance name of its own, so parallel runs never meet.
        instance = QStringLiteral("SetupTest-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QString::fromStdString(testsupport::BackendName(GetParam())));
        // The server listens on this PC only and has discovery off, so a test run is not announced
        // to other devices. The log is named relative to the data folder.
        folder.writeServerIni(
            "[Server]\nName=" + instance.toUtf8() + "\nLogFile=logs/server.log\n[Https]\nAddress=127.0.0.1\nPort="
            + QByteArray::number(port) + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey="
            + certs.rsaKey.toUtf8() + "\n[Discovery]\nEnabled=false\n[Database]\nConfigFile=VellartDB.ini\n");
        setup = std::make_unique<ServerSetup>(folder.folder(), testsupport::serverBinary());
        ASSERT_TRUE(setup->load(error)) << error.toStdString();
    }

    void TearDown() override
    {
        // Never leave a server behind.
        if (setup) {
            // The result is not looked at: a test may have stopped the server already, and
            // stopping a stopped one succeeds. The setup is null when SetUp ended early, since
            // TearDown runs even then.
            QString error;
            machine.stopService(setup->service(), error);
        }
    }

    // A new client for each call, so no connection from before a stop or start is reused. The
    // server's certificate is checked against the test root and the name localhost, so a status of
    // 200 also vouches for the certificate in the settings.
    testsupport::HttpReply request(const QByteArray &method, const QByteArray &path, const QByteArray &body = {})
    {
        testsupport::HttpsClient client(port);
        client.setCaCertificates(certs.rootCertificates());
        client.setPeerVerifyName(QStringLiteral("localhost"));
        return client.request(testsupport::apiCall(method, path, QByteArray(), body));
    }

    const testsupport::TestCerts &certs = testsupport::testCerts();
    testsupport::ServerProcess folder;
    quint16 port = 0;
    QString instance;
    // Null until SetUp has written the settings, which TearDown relies on. Declared after the
    // folder, so it is gone before the folder is.
    std::unique_ptr<ServerSetup> setup;
    LinuxServerMachine machine{LinuxServerMachine::Limits{30000, 100, 30000}};
};

INSTANTIATE_TEST_SUITE_P(Backends, RealServer, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(RealServer, LoginMadeHereWorksOverHttps)
{
    const QString name = QStringLiteral("J\u00fcrgen");
    const QString password = QStringLiteral("p\u00e4ssw\u00f6rd \u00df1");
    QString message;
    // The name goes in with a leading space, and the message and the list of administrators must
    // show it without. The umlauts and the sharp s must survive the way through the server program
    // and the database to the login at the end.
    ASSERT_TRUE(setup->createLogin(QStringLiteral(" ") + name, password, message)) << message.toStdString();
    EXPECT_EQ(message,
              QStringLiteral("%1 is an administrator now. Log in with that name and password from an app.").arg(name));
    // The name is taken now, so the second try must fail with a text fit to show to the user,
    // which starts with a capital letter.
    EXPECT_FALSE(setup->createLogin(name, password, message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(message.at(0).isUpper()) << message.toStdString();

    QStringList admins;
    ASSERT_TRUE(setup->listAdmins(admins, message)) << message.toStdString();
    // Exactly one entry: the refused second try has added nothing.
    EXPECT_EQ(admins, QStringList{name});
    EXPECT_EQ(setup->programVersion(), QLatin1String(VellartVersionText));

    QString error;
    // The login was made while the server was stopped; it is started only now and must find it in
    // the database.
    ASSERT_TRUE(machine.startService(setup->service(), error)) << error.toStdString();
    const QJsonObject login{{QStringLiteral("userName"), name}, {QStringLiteral("password"), password}};
    const testsupport::HttpReply reply = request("POST", "/api/login", QJsonDocument(login).toJson());
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString() << reply.body.constData();
    EXPECT_FALSE(reply.json().value(QStringLiteral("token")).toString().isEmpty());
    EXPECT_EQ(reply.json().value(QStringLiteral("userName")).toString(), name);
}

TEST_P(RealServer, StartAndStopAsTheInstancesService)
{
    const ServerMachine::Service service = setup->service();
    // A service that has never been started counts as stopped, not as an error.
    EXPECT_EQ(machine.serviceState(service), State::Stopped);
    QString error;
    ASSERT_TRUE(machine.startService(service, error)) << error.toStdString();
    EXPECT_EQ(machine.serviceState(service), State::Running);
    EXPECT_EQ(request("GET", "/api/health").status, 200);
    // A second start finds it running.
    EXPECT_TRUE(machine.startService(service, error)) << error.toStdString();

    ASSERT_TRUE(machine.stopService(service, error)) << error.toStdString();
    EXPECT_EQ(machine.serviceState(service), State::Stopped);
    // The service state alone could be wrong, so the port must have stopped answering too.
    EXPECT_NE(request("GET", "/api/health").status, 200);
    // Stopping a stopped service succeeds, which TearDown depends on. An ordered stop must not
    // look like a failed start in the log either.
    EXPECT_TRUE(machine.stopService(service, error)) << error.toStdString();
    EXPECT_TRUE(setup->lastStartFailure().isEmpty());
}

// A second data folder whose settings took the same instance name (as every folder of the run
// script once did): while this folder's server runs, the other folder's service is not taken
// for it, and is neither stopped nor started from there.
TEST_P(RealServer, AServerOfAnotherFolderUnderTheSameNameIsNotThisOnes)
{
    QString error;
    ASSERT_TRUE(machine.startService(setup->service(), error)) << error.toStdString();
    ASSERT_EQ(request("GET", "/api/health").status, 200);

    QTemporaryDir second;
    // Only the name is shared with the running server; folder and port differ. This second server
    // is never brought up, so few settings are enough.
    testsupport::writeFile(second.filePath(QStringLiteral("VellartServer.ini")),
                           "[Server]\nName=" + instance.toUtf8() + "\n[Https]\nAddress=127.0.0.1\nPort="
                               + QByteArray::number(testsupport::freeTcpPort()) + "\n");
    ServerSetup other(second.path(), testsupport::serverBinary());
    ASSERT_TRUE(other.load(error)) << error.toStdString();
    const ServerMachine::Service service = other.service();
    // Without equal names the refusals below would prove nothing.
    ASSERT_EQ(service.name, setup->serviceName());
    EXPECT_EQ(machine.serviceState(service), State::OtherInstance);
    EXPECT_FALSE(machine.stopService(service, error));
    EXPECT_EQ(error, QStringLiteral("The server that runs under this server's name belongs to another data folder, "
                                    "and is not stopped from here."));
    EXPECT_FALSE(machine.startService(service, error));
    EXPECT_EQ(error, ServerMachine::serviceStateText(State::OtherInstance));
    // Neither refused call may have touched the running server.
    EXPECT_EQ(request("GET", "/api/health").status, 200);
    // Its own folder's server, named through a link to its settings, is its own.
    ASSERT_TRUE(QFile::link(setup->settingsPath(), second.filePath(QStringLiteral("linked.ini"))));
    // Only the path in the description changes. The result must be Running, so the file behind the
    // path decides whose server it is, not how the path is spelt.
    ServerMachine::Service linked = setup->service();
    linked.settingsPath = second.filePath(QStringLiteral("linked.ini"));
    EXPECT_EQ(machine.serviceState(linked), State::Running);
}

// Set to an address this PC does not have, the server waits for it: the start gives up waiting
// without holding the program's events up meanwhile and says the server is still starting, not
// that it did not start; the setup says before any start why it cannot; the stop ends it.
TEST_P(RealServer, AStartWaitingForAnAddressLetsEventsThroughAndStops)
{
    // The address comes from a range reserved for documentation, so no PC is expected to have it.
    // Everything else stays as SetUp wrote it.
    folder.writeServerIni("[Server]\nName=" + instance.toUtf8()
                          + "\nLogFile=logs/server.log\n[Https]\nAddress=192.0.2.7\nPort=" + QByteArray::number(port)
                          + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8()
                          + "\n[Discovery]\nEnabled=false\n[Database]\nConfigFile=VellartDB.ini\n");
    QString error;
    // The setup still holds the settings loaded in SetUp and must read the new ones.
    ASSERT_TRUE(setup->load(error)) << error.toStdString();
    EXPECT_TRUE(setup->addressProblem().startsWith(QStringLiteral("This PC does not have the address 192.0.2.7,")))
        << setup->addressProblem().toStdString();

    // Only the first limit differs from the fixture's machine, 2000 in place of 30000, so that
    // this start gives up soon.
    LinuxServerMachine waiting(LinuxServerMachine::Limits{2000, 100, 30000});
    int ticks = 0;
    QTimer timer;
    // The timer fires only if events are handled while startService waits, so the ticks counted
    // show that the call does not block them.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);
    EXPECT_FALSE(waiting.startService(setup->service(), error));
    timer.stop();
    EXPECT_EQ(error, QStringLiteral("The server is still starting."));
    // A start that blocked would leave the count at 0. Five is far below what a 100 ms timer can
    // reach in the wait, which leaves room for a slow PC.
    EXPECT_GE(ticks, 5) << "the program's events waited for the start";
    // Another machine object is asked than the one that started the server, so the state has to
    // come from the running service and not from the object's memory.
    EXPECT_EQ(machine.serviceState(setup->service()), State::Starting);
    ASSERT_TRUE(machine.stopService(setup->service(), error)) << error.toStdString();
    EXPECT_EQ(machine.serviceState(setup->service()), State::Stopped);
}

TEST_P(RealServer, AFailedStartIsToldFromTheLog)
{
    // Holds the server's port for the whole test, so that the server can read its settings and
    // open its log but not listen.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, port));
    QString error;
    EXPECT_FALSE(machine.startService(setup->service(), error));
    EXPECT_EQ(error, QStringLiteral("The server did not start. Its log says why."));
    EXPECT_EQ(machine.serviceState(setup->service()), State::Stopped);
    // The machine only points to the log; the reason itself is read from it by the setup.
    const QString failure = setup->lastStartFailure();
    // Only the beginning is compared, because the system's own error text follows it.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("cannot listen on HTTPS 127.0.0.1:%1: ").arg(port)))
        << failure.toStdString();
    EXPECT_EQ(startFailureText(failure), QStringLiteral("It did not start the last time. Its log says: ") + failure);
}

// What the server says before it has a log - its settings refused - is shown, not sent to a
// log that has nothing.
TEST(LinuxService, AStartRefusedBeforeTheLogShowsWhatTheServerSaid)
{
    QTemporaryDir dir;
    const QByteArray name = "SetupTest-refused-" + QByteArray::number(QCoreApplication::applicationPid());
    // The port is not a number, which the server refuses while it reads its settings.
    testsupport::writeFile(dir.filePath(QStringLiteral("VellartServer.ini")),
                           "[Server]\nName=" + name + "\nLogFile=logs/server.log\n[Https]\nPort=many\n");
    ServerSetup setup(dir.path(), testsupport::serverBinary());
    QString error;
    // The setup has to load these settings all the same, or there would be no service to start and
    // no refusal to show.
    ASSERT_TRUE(setup.load(error)) << error.toStdString();
    LinuxServerMachine machine(LinuxServerMachine::Limits{30000, 100, 30000});
    EXPECT_FALSE(machine.startService(setup.service(), error));
    // Unlike a start that fails later, this one carries the server's own words in the error, after
    // the colon.
    EXPECT_TRUE(error.startsWith(QStringLiteral("The server did not start: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Https/Port must be a number from 1 to 65535"))) << error.toStdString();
    EXPECT_EQ(machine.serviceState(setup.service()), State::Stopped);
}

// A first server whose folder is not called "Server": a server added beside it is found to
// belong to it, and is taken away from its own window's setup.
TEST(SetupScript, AServerBesideAFirstFolderOfAnotherNameIsRemoved)
{
    QTemporaryDir dir;
    const QString primaryDir = dir.filePath(QStringLiteral("Main"));
    // The folder's name differs from the usual one, so the added server cannot find its first
    // server by a fixed folder name.
    testsupport::writeFile(primaryDir + QStringLiteral("/VellartServer.ini"), "[Server]\nName=VellartServer\n");
    ServerSetup primary(primaryDir, testsupport::serverBinary());
    QString error;
    ASSERT_TRUE(primary.load(error)) << error.toStdString();
    QString newDir;
    ASSERT_TRUE(primary.addInstance(QStringLiteral("Shop"), QStringLiteral("127.0.0.1"), 8600, newDir, error))
        << error.toStdString();

    // Set up from the new folder alone, as the added server's own window would; the first folder
    // has to be found from there.
    ServerSetup added(newDir, testsupport::serverBinary());
    ASSERT_TRUE(added.load(error)) << error.toStdString();
    EXPECT_EQ(added.primaryDataDir(), primaryDir);
    EXPECT_EQ(ServerSetup::instances(added.primaryDataDir()).size(), 2);
    // Removal leaves the folder in place with a marker file in it, and the list of servers falls
    // from two to one.
    ASSERT_TRUE(added.removeInstance(error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(newDir + QStringLiteral("/server-removed.txt")));
    EXPECT_EQ(ServerSetup::instances(primaryDir).size(), 1);
}

// The installation script beside the server program makes a further server that starts on its
// port, and takes it away again, keeping its folder.
TEST(SetupScript, AddsAServerThatStartsAndRemovesIt)
{
    QTemporaryDir dir;
    const QString primaryDir = dir.filePath(QStringLiteral("Server"));
    testsupport::writeFile(primaryDir + QStringLiteral("/VellartServer.ini"), "[Server]\nName=VellartServer\n");
    ServerSetup primary(primaryDir, testsupport::serverBinary());
    QString error;
    ASSERT_TRUE(primary.load(error)) << error.toStdString();

    const quint16 port = testsupport::freeTcpPort();
    ASSERT_NE(port, 0);
    // A name that is awkward on a command line: the leading dash could be taken for an option, and
    // the comma and spaces could split it. The process number keeps runs apart.
    const QString name = QStringLiteral("-Test, Shop %1").arg(QCoreApplication::applicationPid());
    QString newDir;
    ASSERT_TRUE(primary.addInstance(name, QStringLiteral("127.0.0.1"), int(port), newDir, error))
        << error.toStdString();
    // Only the letters and digits of the name go into the folder's name: "-Test, Shop 123" becomes
    // VellartServer-TestShop123. The settings keep the name in full, as checked below.
    EXPECT_EQ(QFileInfo(newDir).fileName(),
              QStringLiteral("VellartServer-TestShop%1").arg(QCoreApplication::applicationPid()));

    ServerSetup added(newDir, testsupport::serverBinary());
    ASSERT_TRUE(added.load(error)) << error.toStdString();
    EXPECT_EQ(added.configuredServerName(), name);
    EXPECT_EQ(added.primaryDataDir(), primaryDir);
    // Reached from this PC only, it is found by no other device.
    EXPECT_FALSE(added.httpsSettings().discovery);
    ASSERT_TRUE(added.saveHttpsSettings({QStringLiteral("127.0.0.1"), int(port), false}, error)) << error.toStdString();
    const auto listed = ServerSetup::instances(primaryDir);
    // The first server is listed first, so the added one is at index 1.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.at(1).serverName, name);
    EXPECT_EQ(listed.at(1).port, int(port));

    LinuxServerMachine machine(LinuxServerMachine::Limits{30000, 100, 30000});
    ASSERT_TRUE(machine.startService(added.service(), error))
        << error.toStdString() << added.lastStartFailure().toStdString();
    // The client trusts this certificate and no other, so the 200 below shows that the setup hands
    // out the one the added server really uses.
    const QByteArray pem = added.certificatePem(error);
    ASSERT_FALSE(pem.isEmpty()) << error.toStdString();
    testsupport::HttpsClient client(port);
    client.setCaCertificates(QSslCertificate::fromData(pem));
    client.setPeerVerifyName(QStringLiteral("localhost"));
    EXPECT_EQ(client.get("/api/health").status, 200);
    // The connection is closed before the removal, which has to stop the server.
    client.close();

    // The server is still running here. No stop is asked for, so the Stopped state afterwards is
    // the work of the removal itself.
    ASSERT_TRUE(added.removeInstance(error)) << error.toStdString();
    EXPECT_EQ(machine.serviceState(added.service()), State::Stopped);
    EXPECT_TRUE(QFile::exists(newDir + QStringLiteral("/server-removed.txt")));
    // The database must outlive the removal, since the folder is kept for its data.
    EXPECT_TRUE(QFile::exists(newDir + QStringLiteral("/vellart.sqlite")));
    EXPECT_EQ(ServerSetup::instances(primaryDir).size(), 1);
    // Removed servers are listed by folder name, without the path.
    EXPECT_EQ(ServerSetup::removedServerFolders(primaryDir), QStringList{QFileInfo(newDir).fileName()});

    // On this system a repair is refused with a reason that can be shown as it is.
    EXPECT_FALSE(added.repair(error));
    EXPECT_EQ(error, QStringLiteral("The repair did not work: Repairing is not available on this system."));
}

} // namespace
