// The connection places of the real program under floods that would keep them all: who gives
// room to a newcomer when every place is taken, or every place of one address.
#include "frontdoor/bodyflood.h"
#include "frontdoor/frontdoorfixture.h"

#include "support/pgtestdb.h"
#include "support/testcerts.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <vector>

namespace frontdoor {
namespace {

using testsupport::HttpReply;

QHostAddress loopback(int last)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(last));
}

// The real program on a database of each kind, with a user "chief" to log in as.
class FrontDoorPlaces : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    void SetUp() override
    {
#ifdef VELLART_SANITIZED
        GTEST_SKIP() << "a latency bound under a flood means nothing in the sanitized build";
#endif
        VELLART_REQUIRE_BACKEND(GetParam());
        // More than every place of the program, on both ends of the loopback; it inherits the limit.
        if (!raiseOpenFileLimit(8192))
            GTEST_SKIP() << "the hard limit on open files is too low";
        database = testsupport::CTestDatabase::Create(GetParam());
        ASSERT_TRUE(database->Ready()) << database->Error().toStdString();
        port = testsupport::freeTcpPort();
        ASSERT_NE(port, 0);
        const QString error =
            startProgram(process,
                         httpsSettings(port)
                             + "[Http]\nEnabled=false\n[Discovery]\nEnabled=false\n[Api]\nRequestsPerSecond=0\n",
                         database->IniText(true), true);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    std::unique_ptr<testsupport::CTestDatabase> database;
    testsupport::ServerProcess process;
    quint16 port = 0;
};

// What a user saw in rounds of a login on a new connection and a request on a connection it keeps.
struct UserRounds
{
    std::vector<qint64> loginMs; // of the answered logins
    std::vector<qint64> keptMs;  // of the answered requests on the kept connection
    int logins = 0;
    int loginsAnswered = 0;
    int keptAsked = 0;
    int keptAnswered = 0;
    QStringList failures;
};

// Five addresses with 210 connections each send POST /api/login without a login, Content-Length
// 4096, 4,095 bytes at once and the last one 9.3 s later (just inside the body's first window),
// over and over on the same connection: more connections than the program has places. A user
// from another address still logs in, 10 of 10 times within the bound of a quiet machine (judged
// beside the same logins without the flood, in this run), and the connection that user keeps,
// idle between its requests, is never the one that gives room: every request on it is answered.
TEST_P(FrontDoorPlaces, AnonymousTricklesLeaveALoneUserItsPlaces)
{
    constexpr int kAddresses = 5;
    constexpr int kPerAddress = 210;
    constexpr int kRounds = 10;
    // A connection the program closes is opened again, so every place stays taken.
    constexpr AnnouncedBodyFlood::Shape kTrickles{4096, 4096, 0, 100, 9300};
    // Nearly every place is held by a trickle (the rest are the user's and those the flood is
    // opening again).
    constexpr int kHeld = 960;
    // 0: rounds without the flood; 1: the flood may begin; 2: it holds the places; 3: done.
    std::atomic<int> stage{0};
    UserRounds quiet;
    UserRounds flooded;
    const quint16 to = port;
    std::unique_ptr<QThread> user(QThread::create([&] {
        auto kept = httpsTo(to, 5000);
        kept->setLocalAddress(loopback(90));
        const HttpReply loggedIn =
            kept->request(testsupport::apiCall("POST", "/api/login", QByteArray(),
                                               R"({"userName":"chief","password":"front-door-1"})"));
        const QByteArray token = loggedIn.json().value(QStringLiteral("token")).toString().toLatin1();
        if (loggedIn.status != 200) {
            quiet.failures << QStringLiteral("first login: %1 %2").arg(loggedIn.status).arg(loggedIn.error);
            stage = 3;
            return;
        }
        const auto keptRequest = [&](UserRounds &rounds) {
            ++rounds.keptAsked;
            // The same connection: one the server cut would be opened again by the client.
            if (!kept->isConnected()) {
                rounds.failures << QStringLiteral("the kept connection was closed");
                return;
            }
            QElapsedTimer took;
            took.start();
            const HttpReply reply = kept->request(testsupport::apiCall("GET", "/api/session", token));
            if (reply.status == 200) {
                ++rounds.keptAnswered;
                rounds.keptMs.push_back(took.elapsed());
            } else {
                rounds.failures << QStringLiteral("kept: %1 %2").arg(reply.status).arg(reply.error);
                kept->close();
            }
        };
        // Logins from an address of each stage's own, within the limit of logins per address.
        const auto rounds = [&](UserRounds &into, int from) {
            for (int i = 0; i < kRounds; ++i) {
                ++into.logins;
                QElapsedTimer took;
                took.start();
                auto client = httpsTo(to, 5000);
                client->setLocalAddress(loopback(from));
                const HttpReply login =
                    client->request(testsupport::apiCall("POST", "/api/login", QByteArray(),
                                                         R"({"userName":"chief","password":"front-door-1"})"));
                if (login.status == 200) {
                    ++into.loginsAnswered;
                    into.loginMs.push_back(took.elapsed());
                } else {
                    into.failures << QStringLiteral("login: %1 %2").arg(login.status).arg(login.error);
                }
                keptRequest(into);
                QThread::msleep(200);
            }
        };
        rounds(quiet, 91);
        stage = 1;
        // The kept connection goes on being used, now and then, while the flood takes the places.
        while (stage == 1) {
            QThread::msleep(1000);
            keptRequest(flooded);
        }
        if (stage == 2)
            rounds(flooded, 92);
        stage = 3;
    }));
    user->start();
    FrontDoorTest::waitUntil([&] { return stage >= 1; }, 60000);

    AnnouncedBodyFlood flood(port, kAddresses, kPerAddress, 100, kTrickles);
    QElapsedTimer clock;
    clock.start();
    const bool held = FrontDoorTest::waitUntil([&] { return flood.holdingLastByte() >= kHeld; }, 60000);
    const qint64 fillMs = clock.elapsed();
    const int holding = flood.holdingLastByte();
    const MachineSlowdown slowdown;
    int expected = 1;
    stage.compare_exchange_strong(expected, held ? 2 : 3);
    FrontDoorTest::waitUntil([&] { return stage == 3; }, 120000);
    user->wait();
    const int closed = flood.closedByServer();
    const int heads = flood.headsSent();
    flood.stop();

    const LatencyJudgement logins = judgeLatency(quiet.loginMs, flooded.loginMs, 1, 1000, slowdown.factor());
    const LatencyJudgement kept = judgeLatency(quiet.keptMs, flooded.keptMs, 1, 1000, slowdown.factor());
    std::cout << kAddresses << " x " << kPerAddress << " trickled anonymous 4096-byte logins (" << holding
              << " holding their last byte after " << fillMs << " ms, " << heads << " heads, " << closed
              << " connections closed by the program): logins " << flooded.loginsAnswered << " of " << flooded.logins
              << ", " << logins.describe() << "; kept connection " << flooded.keptAnswered << " of "
              << flooded.keptAsked << ", " << kept.describe() << std::endl;
    ASSERT_TRUE(quiet.failures.isEmpty()) << quiet.failures.join(QStringLiteral("; ")).toStdString();
    ASSERT_TRUE(held) << "the flood did not take the places: " << holding << " bodies held";
    EXPECT_EQ(flooded.loginsAnswered, kRounds) << flooded.failures.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(flooded.keptAnswered, flooded.keptAsked) << flooded.failures.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(logins.holds) << "logins: " << logins.describe();
    EXPECT_TRUE(kept.holds) << "kept connection: " << kept.describe();
}

INSTANTIATE_TEST_SUITE_P(Backends, FrontDoorPlaces, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

// The first record a TLS client sends, its ClientHello, as a client of this machine writes it.
QByteArray clientHello()
{
    QTcpServer catcher;
    if (!catcher.listen(QHostAddress::LocalHost, 0))
        return {};
    QSslSocket client;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(testsupport::testCerts().rootCertificates());
    client.setSslConfiguration(configuration);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), catcher.serverPort());
    QTcpSocket *accepted = nullptr;
    QByteArray got;
    const auto recordBytes = [&got] { return 5 + ((uchar(got.at(3)) << 8) | uchar(got.at(4))); };
    FrontDoorTest::waitUntil(
        [&] {
            if (!accepted && catcher.hasPendingConnections())
                accepted = catcher.nextPendingConnection();
            if (accepted)
                got += accepted->readAll();
            return got.size() >= 5 && got.size() >= recordBytes();
        },
        5000);
    client.abort();
    return got.size() >= 5 && got.size() >= recordBytes() ? got.left(recordBytes()) : QByteArray();
}

// New connections from one address at a steady rate, each sending the same ClientHello and
// nothing more (no cryptography on this side): it costs the server a handshake's first step and
// a place until the head's deadline. Runs on the thread that made it, while its event loop runs.
class HelloFlood
{
public:
    HelloFlood(quint16 port, const QHostAddress &source, const QByteArray &hello, int perSecond)
        : port(port), source(source), hello(hello), perSecond(perSecond)
    {
        clock.start();
        QObject::connect(&ticker, &QTimer::timeout, [this] { tick(); });
        ticker.start(10);
    }

    ~HelloFlood()
    {
        ticker.stop();
        for (const QPointer<QTcpSocket> &socket : std::as_const(sockets)) {
            if (socket) {
                socket->disconnect();
                socket->abort();
                delete socket;
            }
        }
    }

    int sent() const { return hellos; }
    // Connections open now, and those the server has closed.
    int open() const { return opened - closes; }
    int closed() const { return closes; }

private:
    void tick()
    {
        const qint64 due = perSecond * clock.elapsed() / 1000;
        while (opened < due) {
            auto *socket = new QTcpSocket;
            sockets.append(socket);
            ++opened;
            socket->bind(source);
            QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket] {
                socket->write(hello);
                ++hellos;
            });
            // What the server answers is not read on: a real flood would not decrypt it.
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
            QObject::connect(socket, &QAbstractSocket::stateChanged, socket,
                             [this, socket](QAbstractSocket::SocketState state) {
                                 if (state != QAbstractSocket::UnconnectedState)
                                     return;
                                 ++closes;
                                 socket->disconnect();
                                 socket->deleteLater();
                             });
            socket->connectToHost(QHostAddress::LocalHost, port);
        }
        sockets.removeAll(nullptr);
    }

    quint16 port;
    QHostAddress source;
    QByteArray hello;
    qint64 perSecond;
    QElapsedTimer clock;
    QTimer ticker;
    QList<QPointer<QTcpSocket>> sockets;
    int opened = 0;
    int hellos = 0;
    int closes = 0;
};

class FrontDoorFullAddress : public FrontDoorTest
{ };

// One address opens 200 connections a second that each send a ClientHello and nothing more,
// which keeps every place of that address taken. A real client from that same address (people
// behind one NAT) still gets at least 18 of 20 answers, each on a new connection, as it got all
// of them before the flood: the newcomer takes the place of the address's oldest unfinished
// handshake.
TEST_F(FrontDoorFullAddress, UnfinishedHellosOfAnAddressGiveWayToItsRealClient)
{
    constexpr int kPerSecond = 200;
    constexpr int kProbes = 20;
    constexpr int kPlaces = 256; // of one address
    const QHostAddress shared = loopback(120);
#ifdef VELLART_SANITIZED
    GTEST_SKIP() << "a handshake flood keeps the sanitized program busy with the instrumentation, not the door";
#endif
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    const QByteArray hello = clientHello();
    ASSERT_FALSE(hello.isEmpty()) << "no ClientHello was caught";

    // Each probe a new connection from the shared address, by curl.
    const auto probe = [&](std::vector<qint64> &answeredMs, QStringList &failures) {
        for (int i = 0; i < kProbes; ++i) {
            QElapsedTimer took;
            took.start();
            const testsupport::ProcessResult run =
                runClient(curl,
                          {QStringLiteral("--no-progress-meter"), QStringLiteral("--max-time"), QStringLiteral("5"),
                           QStringLiteral("--cacert"), rootCaPath(), QStringLiteral("--interface"), shared.toString(),
                           QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                           QStringLiteral("%{http_code}"),
                           QStringLiteral("https://127.0.0.1:%1/api/health").arg(port())},
                          15000);
            if (run.out == "200")
                answeredMs.push_back(took.elapsed());
            else
                failures << QString::fromLatin1(run.out + ' ' + run.err.trimmed());
            waitUntil([] { return false; }, 100);
        }
    };
    std::vector<qint64> quietMs;
    QStringList quietFailures;
    probe(quietMs, quietFailures);

    HelloFlood flood(port(), shared, hello, kPerSecond);
    // Until the address's places are all taken, and the flood goes on past them.
    const bool full = waitUntil([&] { return flood.sent() >= kPlaces + kPerSecond / 2; }, 30000);
    const int openAtStart = flood.open();
    std::vector<qint64> floodedMs;
    QStringList floodedFailures;
    probe(floodedMs, floodedFailures);
    const int sent = flood.sent();
    const int closed = flood.closed();

    std::sort(floodedMs.begin(), floodedMs.end());
    std::cout << "one address's " << kPerSecond << " ClientHellos a second (" << sent << " sent, " << openAtStart
              << " open before the probes, " << closed << " closed by the program): its real client got "
              << floodedMs.size() << " of " << kProbes << " answers, before the flood " << quietMs.size()
              << "; slowest " << (floodedMs.empty() ? 0 : floodedMs.back()) << " ms" << std::endl;
    ASSERT_EQ(int(quietMs.size()), kProbes) << quietFailures.join(QStringLiteral("; ")).toStdString();
    ASSERT_TRUE(full) << flood.sent() << " hellos sent";
    EXPECT_GE(openAtStart, kPlaces) << "the flood did not hold the address's places";
    EXPECT_GE(int(floodedMs.size()), kProbes - 2) << floodedFailures.join(QStringLiteral("; ")).toStdString();
}

} // namespace
} // namespace frontdoor
