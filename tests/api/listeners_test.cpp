/*
 * Checks how the API server opens, reports and closes its HTTPS and HTTP listeners. Most tests set
 * up a TestServer, start it, and then compare the returned error, the captured log lines and
 * whether a port can be bound again. The ListenWait tests look at waiting for an address the
 * machine does not have yet, once by calling listenRetrying with hooks of their own and once in a
 * child process with its own network namespace. Hooks set through setPlatformListenHooks are
 * shared by the whole process, so the tests that set them clear them again before their checks.
 */
#include "apifakes.h"

#include "server/api/listeners.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// An address of the documentation range that no PC here has; binding to it sends nothing.
const QHostAddress absentAddress(QStringLiteral("192.0.2.1"));

// Tries to bind the port on the loopback address; the probe closes when it goes out of scope, so
// the port is free again on return. Do not pass 0: Qt then picks any free port and the answer says
// nothing.
bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

// Port 0 lets the system choose, so a failure here means that IPv6 loopback itself is not
// available.
bool canListenOnIpv6Loopback()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

} // namespace

class Listeners : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString(); }
};

TEST_F(Listeners, StartStopAndTheirLines)
{
    TestServer server;
    auto owned = std::make_unique<FakeAccounts>();
    // The server takes ownership of the directory, so this plain pointer is kept to look into it.
    // It is valid as long as the server holds the directory.
    FakeAccounts *accounts = owned.get();
    server.api().setAccountDirectory(std::move(owned));
    server.config().sessionIdleMinutes = 0;
    server.enableHttp();

    LogCapture log;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    const quint16 port = server.httpsPort();
    EXPECT_NE(port, 0);
    EXPECT_NE(server.httpPort(), 0);
    // HTTPS comes first in the list and in the log line, whatever ports the system gave out.
    EXPECT_EQ(server.api().listenerUrls(), (QStringList{QStringLiteral("https://127.0.0.1:%1").arg(port),
                                                        QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort())}));
    EXPECT_TRUE(log.contains(QStringLiteral("JSON API listening on https://127.0.0.1:%1, http://127.0.0.1:%2")
                                 .arg(port)
                                 .arg(server.httpPort())));
    EXPECT_TRUE(log.contains(QStringLiteral("TLS backend: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("[Api] AuthToken is empty and there are no user accounts")));
    // HTTP is enabled but bound to the loopback address, where traffic does not leave the machine.
    EXPECT_FALSE(log.contains(QStringLiteral("plain HTTP is listening")));
    EXPECT_EQ(accounts->idleMs, 60000) << "an idle time below one minute counts as one minute";
    EXPECT_TRUE(server.api().startTime().isValid());
    EXPECT_EQ(server.api().requestLimits().maxBodyBytes, 28027560);
    EXPECT_EQ(server.api().requestLimits().requestsPerSecond, 300);
    EXPECT_EQ(server.api().requestLimits().keepAliveMs, 15000);

    // Starting again succeeds and keeps the running listener, which the unchanged port shows.
    ASSERT_TRUE(server.start(&error)) << "a second start does nothing";
    EXPECT_EQ(server.httpsPort(), port);

    ApiSession session;
    session.userName = QStringLiteral("maria");
    // A session put in by hand, to see that stop() drops the logins.
    accounts->sessions.insert("tok", session);
    log.clear();
    server.stop();
    // The second stop must do nothing: the line about stopping is expected once for both calls.
    server.stop();
    EXPECT_EQ(log.matching(QStringLiteral("JSON API stopped")).size(), 1);
    EXPECT_TRUE(accounts->sessions.isEmpty());
    EXPECT_FALSE(server.api().isStarted());
    EXPECT_TRUE(server.api().listenerUrls().isEmpty());
    EXPECT_TRUE(server.api().httpsHost().isEmpty());
    EXPECT_TRUE(server.api().tlsFingerprint().isEmpty());
    EXPECT_TRUE(portIsFree(port));
}

TEST_F(Listeners, NoListenerMeansNoApi)
{
    TestServer server;
    server.config().httpsEnabled = false;
    LogCapture log;
    QString error;
    // No listener is a valid configuration and not an error, so start() returns true; isStarted()
    // tells that nothing is running.
    EXPECT_TRUE(server.start(&error));
    EXPECT_FALSE(server.api().isStarted());
    EXPECT_TRUE(log.contains(QStringLiteral("JSON API disabled (no HTTPS or HTTP listener configured)")));
}

TEST_F(Listeners, AuthTokenSilencesTheOpenApiWarning)
{
    TestServer server;
    server.config().authToken = QStringLiteral("s3cret");
    LogCapture log;
    ASSERT_TRUE(server.start());
    EXPECT_FALSE(log.contains(QStringLiteral("[Api] AuthToken is empty")));
}

TEST_F(Listeners, RefusedStarts)
{
    // Holds a port for the whole test, so the cases that use it fail with an address in use.
    QTcpServer occupied;
    ASSERT_TRUE(occupied.listen(QHostAddress::LocalHost, 0));
    const QString busy = QString::number(occupied.serverPort());

    struct Case
    {
        const char *name;
        std::function<void(ServerConfig &)> set;
        QString error; // a prefix
    };
    // The expected texts stop where the system's own error message begins, as that differs between
    // platforms. The second case lets HTTPS come up before HTTP fails, so that a half-finished
    // start has something to undo.
    const Case cases[] = {
        {"HTTPS port in use",
         [&](ServerConfig &c) {
             c.httpsPort = occupied.serverPort();
             c.waitForAddressSeconds = 120; // a port in use is never waited for
         },
         QStringLiteral("cannot listen on HTTPS 127.0.0.1:%1: ").arg(busy)},
        {"HTTP port in use after HTTPS came up",
         [&](ServerConfig &c) {
             c.httpEnabled = true;
             c.httpPort = occupied.serverPort();
         },
         QStringLiteral("cannot listen on HTTP 127.0.0.1:%1: ").arg(busy)},
        {"no address", [](ServerConfig &c) { c.httpsAddress = QStringLiteral("server.local"); },
         QStringLiteral("invalid [Https] Address 'server.local'")},
        {"no HTTP address",
         [](ServerConfig &c) {
             c.httpEnabled = true;
             c.httpAddress = QStringLiteral("nowhere");
         },
         QStringLiteral("invalid [Http] Address 'nowhere'")},
        {"unknown TLS backend", [](ServerConfig &c) { c.tlsBackend = QStringLiteral("OpenSSL"); },
         QStringLiteral("TLS backend 'OpenSSL' is not available (available: ")},
        {"address not there, no waiting", [](ServerConfig &c) { c.httpsAddress = QStringLiteral("192.0.2.1"); },
         QStringLiteral("cannot listen on HTTPS 192.0.2.1:0: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        c.set(server.config());
        QElapsedTimer timer;
        timer.start();
        QString error;
        EXPECT_FALSE(server.start(&error));
        // Shows that none of these waits for an address, not even the case that allows 120
        // seconds.
        EXPECT_LT(timer.elapsed(), 1500);
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        EXPECT_FALSE(server.api().isStarted());
        EXPECT_TRUE(server.api().listenerUrls().isEmpty());
        // A port is known only if the HTTPS listener had come up. Without this check portIsFree
        // would be asked about port 0, which proves nothing.
        if (server.httpsPort() != 0) {
            EXPECT_TRUE(portIsFree(server.httpsPort())) << "the HTTPS listener that came up is closed again";
        }
    }
}

TEST_F(Listeners, PlainHttpOnANetworkAddressWarns)
{
    struct Case
    {
        const char *address;
        bool warns;
    } cases[] = {{"0.0.0.0", true}, {"localhost", false}, {"127.0.0.1", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        TestServer server;
        server.config().httpsEnabled = false;
        server.enableHttp();
        server.config().httpAddress = QString::fromLatin1(c.address);
        LogCapture log;
        ASSERT_TRUE(server.start());
        EXPECT_EQ(log.contains(
                      QStringLiteral("plain HTTP is listening on %1 - traffic and the API token are unencrypted")
                          .arg(QString::fromLatin1(c.address))),
                  c.warns);
        HttpCall call;
        call.path = "/api/none";
        // The warning does not keep the listener from working; an answer of 404 is enough to show
        // that requests are served.
        EXPECT_EQ(server.sendHttp(call).status, 404);
    }
}

TEST_F(Listeners, EveryAddressWordsListenOnIpv4AndIpv6)
{
    // Asked beforehand, since a machine without IPv6 can still run the IPv4 half of the test.
    const bool ipv6 = canListenOnIpv6Loopback();
    for (const char *word : {"*", "any", "::"}) {
        SCOPED_TRACE(word);
        TestServer server;
        server.config().httpsAddress = QString::fromLatin1(word);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // The host is given as the IPv4 form for all three words, while the URL keeps the word
        // from the configuration.
        EXPECT_EQ(server.api().httpsHost(), QStringLiteral("0.0.0.0"));
        EXPECT_EQ(server.api().listenerUrls().value(0),
                  QStringLiteral("https://%1:%2").arg(QString::fromLatin1(word)).arg(server.httpsPort()));
        EXPECT_EQ(server.get("/api/x").status, 404) << "IPv4";
        if (ipv6) {
            // A client of its own connects to the IPv6 loopback address, so the answer can only
            // come from the IPv6 side of the listener.
            HttpsClient client(server.httpsPort(), true, QHostAddress::LocalHostIPv6);
            client.setCaCertificates(testCerts().rootCertificates());
            const HttpReply reply = client.get("/api/x");
            EXPECT_EQ(reply.status, 404) << "IPv6: " << reply.error.toStdString();
        }
    }
}

TEST(ListenWait, RetriesUntilTheDeadlineOrAStop)
{
    QStringList lines;
    int keepAlives = 0;
    int stopAfter = -1; // number of stop questions answered false before true; -1: never
    int stopQuestions = 0;
    ListenWaitHooks hooks;
    hooks.log = [&](const QString &line) { lines.append(line); };
    hooks.keepAlive = [&] { ++keepAlives; };
    // While stopAfter is -1 the first half is false and no question is counted, so the count is
    // still 0 when the last part begins. With 2, the first and second questions get false and the
    // third gets true.
    hooks.stopRequested = [&] { return stopAfter >= 0 && stopQuestions++ >= stopAfter; };

    QTcpServer server;
    QString error;
    // A wait of 0 seconds means a single attempt, without a log line or added text. The last
    // argument is the pause between attempts in milliseconds.
    EXPECT_FALSE(listenRetrying(server, absentAddress, 0, 0, hooks, error, 50));
    EXPECT_EQ(error, server.errorString()) << "no wait: the socket's own text";
    EXPECT_TRUE(lines.isEmpty());

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(listenRetrying(server, absentAddress, 0, 1, hooks, error, 50));
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_LT(timer.elapsed(), 5000);
    // With 50 ms between attempts about twenty fit into the second; five leaves room for a slow
    // machine.
    EXPECT_GE(keepAlives, 5);
    // The line is written once for the whole wait and not for each attempt.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("this PC does not have the address 192.0.2.1 yet - the network may still be "
                                       "starting: waiting up to 1 s for it"));
    EXPECT_TRUE(
        error.endsWith(QStringLiteral(" - waited 1 s for it. Is 192.0.2.1 still an address of this PC? The "
                                      "server's settings program (Advanced) chooses another, or every address")))
        << error.toStdString();

    // A stop ends the wait, and the wait is never longer than an hour.
    lines.clear();
    keepAlives = 0;
    stopAfter = 2;
    timer.restart();
    EXPECT_FALSE(listenRetrying(server, absentAddress, 0, 999999, hooks, error, 50));
    EXPECT_LT(timer.elapsed(), 2000);
    // Each round asks about a stop before it calls keepAlive, so two refused questions give two
    // calls and the third ends the wait.
    EXPECT_EQ(keepAlives, 2);
    ASSERT_FALSE(lines.isEmpty());
    // The 999999 seconds asked for are cut to 3600.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("waiting up to 3600 s for it")));
    // Two rounds of 50 ms are less than a second, and the text gives whole seconds.
    EXPECT_TRUE(error.contains(QStringLiteral(" - waited 0 s for it.")));
}

TEST_F(Listeners, PlatformStopEndsTheServersWait)
{
    int keepAlives = 0;
    // The stop is answered with true from the first question, so the wait ends before its first
    // round.
    setPlatformListenHooks([&] { ++keepAlives; }, [] { return true; });
    TestServer server;
    server.config().httpsAddress = QStringLiteral("192.0.2.1");
    server.config().waitForAddressSeconds = 60;
    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    QString error;
    EXPECT_FALSE(server.start(&error));
    // Cleared right after the start, as the first hook refers to a local variable of this test and
    // must not outlive it.
    setPlatformListenHooks({}, {});
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot listen on HTTPS 192.0.2.1:0: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("waited 0 s for it")));
    EXPECT_EQ(log.lines(QtWarningMsg).filter(QStringLiteral("waiting up to 60 s")).size(), 1);
    // The stop is asked about before the first keep-alive, so none is sent although the line about
    // waiting was logged.
    EXPECT_EQ(keepAlives, 0);
}

// Runs inside a network namespace of its own (started by the test below), where the
// listen address is added to the loopback device only while the server waits for it.
TEST_F(Listeners, NamespaceChildListensOnceTheAddressAppears)
{
    if (qEnvironmentVariableIsEmpty("VELLART_NETNS_CHILD"))
        GTEST_SKIP() << "runs only inside the network namespace of AddressThatAppearsIsListenedOn";
    int keepAlives = 0;
    // The first keep-alive adds the address with the ip tool, so the attempt before it fails and
    // the one after it can succeed. The counter keeps a later call from adding it twice.
    setPlatformListenHooks(
        [&] {
            if (++keepAlives == 1)
                QProcess::execute(QStringLiteral("ip"),
                                  {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("192.0.2.1/32"),
                                   QStringLiteral("dev"), QStringLiteral("lo")});
        },
        [] { return false; });
    TestServer server;
    server.config().httpsAddress = QStringLiteral("192.0.2.1");
    server.config().waitForAddressSeconds = 30;
    LogCapture log;
    QString error;
    const bool started = server.start(&error);
    // Cleared before the fatal check below, which would otherwise leave the test with the hooks
    // still set.
    setPlatformListenHooks({}, {});
    ASSERT_TRUE(started) << error.toStdString();
    // One keep-alive means that the very next attempt found the address.
    EXPECT_EQ(keepAlives, 1);
    EXPECT_EQ(log.lines(QtWarningMsg).filter(QStringLiteral("this PC does not have the address 192.0.2.1 yet")).size(),
              1);
    EXPECT_EQ(log.lines(QtWarningMsg).filter(QStringLiteral("the address 192.0.2.1 is there now, after 2 s")).size(),
              1);

    HttpsClient client(server.httpsPort(), true, absentAddress);
    client.setCaCertificates(testCerts().rootCertificates());
    client.setPeerVerifyName(QStringLiteral("localhost"));
    const HttpReply reply = client.get("/api/x");
    EXPECT_EQ(reply.status, 404) << reply.error.toStdString();
}

TEST(ListenWait, AddressThatAppearsIsListenedOn)
{
    // The child is this same program, so this check keeps it from starting children of its own.
    if (!qEnvironmentVariableIsEmpty("VELLART_NETNS_CHILD"))
        GTEST_SKIP();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLART_NETNS_CHILD"), QStringLiteral("1"));
    // Only the child gets the variable; the environment of this process stays as it is.
    child.setProcessEnvironment(env);
    // A user and network namespace of our own: its loopback device is up, but has no
    // 192.0.2.1 until the waiting server's keep-alive hook adds it.
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("ip link set lo up || exit 77; exec \"$0\" "
                                "--gtest_filter=Listeners.NamespaceChildListensOnceTheAddressAppears"),
                 QCoreApplication::applicationFilePath()});
    // A failure to start means that the unshare tool is missing, which is a reason to skip. The
    // program's path is the argument after the script, so the shell sees it as $0, and exec puts
    // the test program in the shell's place: the exit code read below is then that of the tests.
    if (!child.waitForStarted(10000))
        GTEST_SKIP() << "unshare is not available";
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    // Tells a machine that cannot do this from a real failure: unshare reports its own errors by
    // name, 77 comes from the script when the loopback device cannot be brought up, and 127 is the
    // shell's code for a command not found.
    if (child.exitCode() != 0
        && (out.contains(QStringLiteral("unshare:")) || child.exitCode() == 77 || child.exitCode() == 127))
        GTEST_SKIP() << "no network namespace here: " << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is also 0 when the test was skipped or the filter matched nothing; gtest then
    // counts 0 passed tests, so this line proves that it ran.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

TEST_F(Listeners, DestroyingAStartedServerStopsIt)
{
    // Declared outside the server, because the directory that counts is destroyed with it and the
    // number is read afterwards.
    int drops = 0;
    class CountingAccounts : public FakeAccounts
    {
    public:
        explicit CountingAccounts(int &drops) : drops(drops) { }
        // Both arguments are expected to be empty: no single user is named and no token is kept,
        // so the call covers all sessions.
        void dropSessions(const QString &userName, const QByteArray &keepToken) override
        {
            EXPECT_TRUE(userName.isEmpty());
            EXPECT_TRUE(keepToken.isEmpty());
            ++drops;
        }
        int &drops;
    };
    auto server = std::make_unique<TestServer>();
    server->api().setAccountDirectory(std::make_unique<CountingAccounts>(drops));
    ASSERT_TRUE(server->start());
    // Read before the server is gone, to probe the port afterwards.
    const quint16 port = server->httpsPort();
    LogCapture log;
    // No stop() was called, so the line, the dropped sessions and the free port below come from
    // the destructor alone.
    server.reset();
    EXPECT_EQ(log.matching(QStringLiteral("JSON API stopped")).size(), 1);
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(portIsFree(port));
}
