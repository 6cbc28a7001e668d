// How the real program takes connections: ones that go away before or during the TLS
// handshake do not stall the listener, and slow connections from one address are capped and
// timed out while others are served without delay.
#include "frontdoor/frontdoorfixture.h"

#include "server/api/socketsystem.h"
#include "support/testcerts.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace frontdoor {
namespace {

using testsupport::HttpReply;

// The first TLS record a Qt client sends (its ClientHello), caught by a listener of our own.
QByteArray capturedClientHello()
{
    QTcpServer catcher;
    if (!catcher.listen(QHostAddress::LocalHost, 0))
        return QByteArray();
    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), catcher.serverPort());
    QTcpSocket *peer = nullptr;
    QByteArray hello;
    // A TLS record: 5 bytes of header, the last two its length.
    auto whole = [&] { return hello.size() >= 5 && hello.size() >= 5 + ((uchar(hello[3]) << 8) | uchar(hello[4])); };
    FrontDoorTest::waitUntil(
        [&] {
            if (!peer && catcher.hasPendingConnections())
                peer = catcher.nextPendingConnection();
            if (peer)
                hello += peer->readAll();
            return whole();
        },
        5000);
    client.abort();
    return whole() ? hello.left(5 + ((uchar(hello[3]) << 8) | uchar(hello[4]))) : QByteArray();
}

class FrontDoorListener : public FrontDoorTest
{ };

TEST_F(FrontDoorListener, ConnectionsDroppedBeforeOrDuringTheHandshakeDoNotStallIt)
{
    const QByteArray hello = capturedClientHello();
    ASSERT_GT(hello.size(), 50) << "no ClientHello caught";
    const QByteArray halfHello = hello.left(hello.size() / 2);

    for (const bool sendHalfHello : {false, true}) {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // From four loopback addresses, 25 each: the stall, not the per-address cap, is tested.
        for (int i = 0; i < 100; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(11 + i % 4)), 0);
            sockets.back()->connectToHost(QHostAddress::LocalHost, port());
        }
        const bool connected = waitUntil(
            [&] {
                for (const auto &s : sockets)
                    if (s->state() != QAbstractSocket::ConnectedState)
                        return false;
                return true;
            },
            10000);
        EXPECT_TRUE(connected) << "not all 100 connected";
        if (sendHalfHello) {
            for (const auto &s : sockets)
                s->write(halfHello);
            waitUntil(
                [&] {
                    for (const auto &s : sockets)
                        if (s->bytesToWrite() > 0 && s->state() == QAbstractSocket::ConnectedState)
                            return false;
                    return true;
                },
                5000);
        }
        for (const auto &s : sockets)
            s->close();
        sockets.clear();

        // A new client is served at once.
        QElapsedTimer clock;
        clock.start();
        auto client = https(5000);
        const HttpReply reply = client->get("/api/health");
        const qint64 took = clock.elapsed();
        EXPECT_EQ(reply.status, 200) << (sendHalfHello ? "after half ClientHellos: " : "after bare connections: ")
                                     << reply.error.toStdString();
        EXPECT_LE(took, 1000) << (sendHalfHello ? "after half ClientHellos" : "after bare connections");
    }
}

// A TLS client on 127.0.0.1 begins its handshake right after 250 newer connections from the
// same address have each sent a ClientHello, which costs the server a signature to answer.
// The older connection's steps go first: its handshake ends and its request is answered while
// most of those ClientHellos still wait. Behind all of them, in a flood whose ClientHellos take
// longer to answer than the head deadline, no handshake of that address would ever end.
TEST_F(FrontDoorListener, AnOlderHandshakeGoesBeforeAFloodOfNewerOnesFromItsAddress)
{
    constexpr int kFlood = 250; // with the client, under the cap of 256 connections per address
    const QByteArray hello = capturedClientHello();
    ASSERT_GT(hello.size(), 50) << "no ClientHello caught";

    QSslSocket client;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(testsupport::testCerts().rootCertificates());
    client.setSslConfiguration(configuration);
    client.connectToHost(QStringLiteral("127.0.0.1"), port());
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }, 10000));

    // Bare sockets that this thread never reads: what the server wrote to them waits in the
    // kernel, where it is counted.
    struct Descriptors
    {
        std::vector<int> open;
        ~Descriptors()
        {
            for (const int fd : open)
                ::close(fd);
        }
    } flood;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port());
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kFlood; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        flood.open.push_back(fd);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target), 0) << "connection " << i;
    }
    const auto answered = [&flood] {
        return int(std::count_if(flood.open.begin(), flood.open.end(), [](int fd) { return unreadInKernel(fd) > 0; }));
    };
    for (const int fd : flood.open)
        ASSERT_EQ(::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL), hello.size());

    int answeredBefore = -1;
    QByteArray reply;
    QObject::connect(&client, &QSslSocket::encrypted, &client,
                     [&client] { client.write("GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n"); });
    QObject::connect(&client, &QIODevice::readyRead, &client, [&] {
        if (answeredBefore < 0)
            answeredBefore = answered();
        reply += client.readAll();
    });
    client.startClientEncryption();
    EXPECT_TRUE(waitUntil([&] { return reply.contains("\r\n\r\n"); }, 30000))
        << "no answer: " << client.errorString().toStdString();
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.left(200).toStdString();
    // The flood was there all the while: the server answered every ClientHello of it.
    EXPECT_TRUE(waitUntil([&] { return answered() == kFlood; }, 60000)) << answered() << " of " << kFlood;
    EXPECT_LT(answeredBefore, kFlood / 2)
        << "ClientHellos of newer connections answered before the older handshake ended";
    std::cout << "ClientHellos of newer connections answered before the older handshake ended: " << answeredBefore
              << " of " << kFlood << std::endl;
}

// 2,000 connections from 127.0.0.1 that each finish the handshake and then send one byte of
// a request head every 2 s. The server lets at most 256 of one address in, closes the rest at
// once and the admitted ones when their head is not in after 10 s; a client on 127.0.0.2,
// on a keep-alive connection it opened before, is answered within 50 ms all the while.
class FrontDoorSlowClients : public FrontDoorTest
{ };

TEST_F(FrontDoorSlowClients, SlowHeadsAreCappedAndTimedOutWhileOthersAreServed)
{
    constexpr int kSlow = 2000;
    constexpr int kPerAddressCap = 256;
    constexpr qint64 kHeadDeadlineMs = 10000;
    // A machine whose hard file limit cannot hold the clients cannot run this test.
    if (!raiseOpenFileLimit(kSlow + 1024))
        GTEST_SKIP() << "the hard limit on open files is below " << kSlow + 1024;

    // The probe runs on a thread of its own, so the work of this thread on 2,000 sockets does
    // not count in its times.
    std::atomic<bool> probeReady{false};
    std::atomic<bool> stopProbe{false};
    std::vector<qint64> probeMs;
    std::vector<qint64> quietMs;
    QString probeError;
    std::unique_ptr<QThread> probeThread(QThread::create([&] {
        auto probe = https(5000, QHostAddress(QStringLiteral("127.0.0.2")));
        if (!probe->connectToServer() || probe->get("/api/health").status != 200) {
            probeError = QStringLiteral("no keep-alive connection from 127.0.0.2: ") + probe->lastError();
            probeReady = true;
            return;
        }
        // The same probes before the slow clients come, to judge those beside them against.
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer took;
            took.start();
            probe->get("/api/health");
            quietMs.push_back(took.elapsed());
            QThread::msleep(50);
        }
        probeReady = true;
        QElapsedTimer since;
        since.start();
        while (!stopProbe) {
            QElapsedTimer took;
            took.start();
            const HttpReply reply = probe->get("/api/health");
            probeMs.push_back(took.elapsed());
            if (reply.status != 200 || !probe->isConnected()) {
                probeError = QStringLiteral("answer %1 at %2 ms: %3 %4")
                                 .arg(probeMs.size())
                                 .arg(since.elapsed())
                                 .arg(reply.status)
                                 .arg(reply.error);
                return;
            }
            // One request every 200 ms.
            waitUntil([&] { return stopProbe.load(); }, 200);
        }
    }));
    probeThread->start();
    ASSERT_TRUE(waitUntil([&] { return probeReady.load(); }, 10000));
    const MachineSlowdown slowdown;
    ASSERT_TRUE(probeError.isEmpty()) << probeError.toStdString();

    struct Slow
    {
        std::unique_ptr<QSslSocket> socket;
        qint64 encryptedAt = -1; // ms on the clock
        qint64 closedAt = -1;
        int sent = 0;
    };
    const QByteArray head =
        "GET /api/health HTTP/1.1\r\nHost: localhost\r\nX-Padding: " + QByteArray(100, 'p') + "\r\n\r\n";
    QElapsedTimer clock;
    clock.start();
    std::vector<Slow> slow(kSlow);
    std::deque<Slow *> toStart; // connected, TLS not begun
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(testsupport::testCerts().rootCertificates());
    for (Slow &c : slow) {
        c.socket = std::make_unique<QSslSocket>();
        QSslSocket *s = c.socket.get();
        s->setSslConfiguration(configuration);
        QObject::connect(s, &QSslSocket::encrypted, s, [&c, s, &clock, &head] {
            c.encryptedAt = clock.elapsed();
            s->write(head.mid(c.sent++, 1));
        });
        QObject::connect(s, &QAbstractSocket::stateChanged, s, [&c, &clock](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::UnconnectedState && c.closedAt < 0)
                c.closedAt = clock.elapsed();
        });
        QObject::connect(s, &QAbstractSocket::errorOccurred, s, [&c, &clock] {
            if (c.closedAt < 0)
                c.closedAt = clock.elapsed();
        });
        QObject::connect(s, &QAbstractSocket::connected, s, [&c, &toStart] { toStart.push_back(&c); });
        s->connectToHost(QStringLiteral("127.0.0.1"), port());
    }
    // The clients connect at once and begin TLS a few at a time, a batch each turn of this
    // thread's event loop, skipping those the server has refused. Begun all in one turn (a few
    // milliseconds of this thread's work each under the sanitizers, most of them for connections
    // the server had refused already), no ClientHello left before the last was begun: on a
    // loaded machine that took this thread past the head deadline, and the server closed every
    // connection with its handshake not begun. The server was not what was measured.
    constexpr int kBegunPerTurn = 16;
    QTimer starter;
    starter.setInterval(0);
    QObject::connect(&starter, &QTimer::timeout, [&toStart] {
        for (int begun = 0; begun < kBegunPerTurn && !toStart.empty(); toStart.pop_front()) {
            if (toStart.front()->closedAt >= 0)
                continue;
            toStart.front()->socket->startClientEncryption();
            ++begun;
        }
    });
    starter.start();
    // One byte every 2 s on every admitted connection; the head is never finished in time.
    QTimer trickle;
    trickle.setInterval(2000);
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (Slow &c : slow) {
            if (c.closedAt < 0 && c.encryptedAt >= 0 && c.sent < head.size())
                c.socket->write(head.mid(c.sent++, 1));
        }
    });
    trickle.start();

    int mostOpen = 0;
    auto allClosed = [&] {
        int open = 0;
        bool all = true;
        for (const Slow &c : slow) {
            if (c.closedAt < 0) {
                all = false;
                if (c.encryptedAt >= 0)
                    ++open;
            }
        }
        mostOpen = qMax(mostOpen, open);
        return all;
    };
    // Until every slow connection is closed, at most 60 s.
    const bool closed = waitUntil(allClosed, 60000);
    const qint64 end = clock.elapsed();
    stopProbe = true;
    ASSERT_TRUE(probeThread->wait(15000)) << "the probe did not stop";
    trickle.stop();
    starter.stop();

    EXPECT_TRUE(closed) << "slow connections still open after 60 s";
    EXPECT_LE(mostOpen, kPerAddressCap) << "connections from one address past their handshake at once";
    int admitted = 0;
    qint64 longestLife = 0;
    for (const Slow &c : slow) {
        if (c.encryptedAt < 0)
            continue;
        ++admitted;
        longestLife = qMax(longestLife, (c.closedAt >= 0 ? c.closedAt : end) - c.encryptedAt);
    }
    EXPECT_GT(admitted, 0);
    // The deadline runs from the accept, which is before the handshake ends.
    EXPECT_LE(longestLife, kHeadDeadlineMs + 3000) << "a slow head kept its connection open";
    EXPECT_TRUE(probeError.isEmpty()) << probeError.toStdString();
    ASSERT_FALSE(probeMs.empty());
    // A server that waited on a slow head would hold up the probes for seconds, again and
    // again; one answer delayed once by the machine's scheduler is not that. Both are judged
    // beside the same probes without the slow clients.
    const LatencyJudgement slowest = judgeLatency(quietMs, probeMs, 1, 250, slowdown.factor());
    EXPECT_TRUE(slowest.holds) << "slowest answer on 127.0.0.2: " << slowest.describe();
    if (probeMs.size() > 1) {
        const double secondSlowest = double(probeMs.size() - 1) / double(probeMs.size());
        const LatencyJudgement second = judgeLatency(quietMs, probeMs, secondSlowest, 50, slowdown.factor());
        EXPECT_TRUE(second.holds) << "second slowest answer on 127.0.0.2: " << second.describe();
    }
    std::cout << "slow clients past their handshake: " << admitted << " of " << kSlow << std::endl;
    std::cout << "probes on 127.0.0.2 beside the slow clients: " << slowest.describe() << std::endl;
}

} // namespace
} // namespace frontdoor
