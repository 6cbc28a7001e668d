// What no single client can take from the others in the real program: the body budget
// (upload heads that send nothing, from a user without rights and from one with them), the
// connection places (many addresses trickling heads), and the answers of the HTTP details
// (Host rules, HTTP/1.0, the admin key compared as sent, the TLS alert of a failed handshake).
#include "frontdoor/frontdoorfixture.h"

#include "support/testcerts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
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

using testsupport::HttpCall;
using testsupport::HttpReply;

// The largest file upload body of the default settings.
constexpr qint64 kUploadLength = 28027560;

class FrontDoorBudgets : public FrontDoorTest
{
protected:
    // A user made with the admin key, logged in; its token.
    static QByteArray loggedInUser(const QByteArray &name, const QByteArray &groups = "[]")
    {
        auto client = https();
        const QByteArray password = name + " password 1";
        const HttpReply made = client->request(testsupport::apiCall("POST", "/api/users", adminKey(),
                                                                    "{\"userName\":\"" + name + "\",\"password\":\""
                                                                        + password + "\",\"groups\":" + groups + "}"));
        if (made.status != 201 && made.status != 409)
            return QByteArray();
        const HttpReply login =
            client->request(testsupport::apiCall("POST", "/api/login", QByteArray(),
                                                 "{\"userName\":\"" + name + "\",\"password\":\"" + password + "\"}"));
        return login.json().value(QStringLiteral("token")).toString().toLatin1();
    }

    // How long another client's login takes, and its status. The logins without a load to judge
    // against come from an address of their own, so they do not count to the others' login limit.
    static std::pair<int, qint64> timedLogin(const QHostAddress &source = QHostAddress())
    {
        QElapsedTimer clock;
        clock.start();
        auto client = https(5000, source);
        const HttpReply reply =
            client->request(testsupport::apiCall("POST", "/api/login", QByteArray(),
                                                 R"({"userName":"chief","password":"front-door-1"})"));
        return {reply.status, clock.elapsed()};
    }

    struct Held
    {
        std::unique_ptr<QSslSocket> socket;
        QByteArray answer;
        qint64 closedAt = -1;
    };

    // Connections that each send an upload head (and firstBytes of its body), then nothing.
    static std::vector<Held> holdUploadHeads(int count, const QByteArray &authorization, const QByteArray &firstBytes)
    {
        std::vector<Held> held(static_cast<size_t>(count));
        for (Held &h : held) {
            h.socket = openTls(5000);
            if (!h.socket)
                return {};
            h.socket->write("POST /api/files HTTP/1.1\r\nHost: localhost\r\nAuthorization: " + authorization
                            + "\r\nContent-Type: application/json\r\nContent-Length: "
                            + QByteArray::number(kUploadLength) + "\r\n\r\n" + firstBytes);
        }
        return held;
    }
};

TEST_F(FrontDoorBudgets, UploadHeadsWithoutRightsAreRefusedAndOthersLogIn)
{
    const QByteArray token = loggedInUser("norights");
    ASSERT_FALSE(token.isEmpty());
    const auto [quietStatus, quietMs] = timedLogin(QHostAddress(QStringLiteral("127.0.0.98")));
    EXPECT_EQ(quietStatus, 200);
    const MachineSlowdown slowdown;
    std::vector<Held> held = holdUploadHeads(4, "Bearer " + token, QByteArray());
    ASSERT_EQ(held.size(), 4u);

    const auto [status, ms] = timedLogin();
    EXPECT_EQ(status, 200);
    const LatencyJudgement judged = judgeLatency({quietMs}, {ms}, 1, 1000, slowdown.factor());
    EXPECT_TRUE(judged.holds) << "another client's login: " << judged.describe();
    std::cout << "login beside four held upload heads without rights: " << judged.describe() << std::endl;

    // Refused on the head, before any body: the user may not change files at all.
    const bool answered = waitUntil(
        [&] {
            bool all = true;
            for (Held &h : held) {
                h.answer += h.socket->readAll();
                all = all && h.answer.contains("}}") && h.socket->state() != QAbstractSocket::ConnectedState;
            }
            return all;
        },
        5000);
    EXPECT_TRUE(answered) << "not all four refused and closed";
    for (const Held &h : held) {
        EXPECT_TRUE(h.answer.startsWith("HTTP/1.1 403 ")) << h.answer.left(300).toStdString();
        EXPECT_TRUE(h.answer.contains("may not change")) << h.answer.left(400).toStdString();
    }
}

// A caller who may upload holds what actually came, not what its heads announced, and a
// body that stops moving is cut when its window ends.
TEST_F(FrontDoorBudgets, UploadHeadsThatStopMovingHoldNothingAndAreCut)
{
    // The same logins without the held heads, to judge them against.
    std::vector<qint64> quiet;
    for (int i = 0; i < 5; ++i) {
        const auto [status, ms] = timedLogin(QHostAddress(QStringLiteral("127.0.0.97")));
        EXPECT_EQ(status, 200) << "login " << i;
        quiet.push_back(ms);
        waitUntil([] { return false; }, 100);
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<Held> held = holdUploadHeads(4, "Bearer " + adminKey(), "{\"table\":\"parts\",");
    ASSERT_EQ(held.size(), 4u);
    for (Held &h : held) {
        QSslSocket *s = h.socket.get();
        Held *record = &h;
        QObject::connect(s, &QAbstractSocket::stateChanged, s, [record, &clock](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::UnconnectedState && record->closedAt < 0)
                record->closedAt = clock.elapsed();
        });
    }
    // Every other client's login is answered at once while the four wait.
    const MachineSlowdown slowdown;
    std::vector<qint64> logins;
    for (int i = 0; i < 5; ++i) {
        const auto [status, ms] = timedLogin();
        EXPECT_EQ(status, 200) << "login " << i;
        logins.push_back(ms);
        waitUntil([] { return false; }, 500);
    }
    const LatencyJudgement judged = judgeLatency(quiet, logins, 1, 1000, slowdown.factor());
    EXPECT_TRUE(judged.holds) << "slowest login: " << judged.describe();
    std::cout << "slowest of five logins beside four held upload heads: " << judged.describe() << std::endl;

    // Cut once they stop moving: at the end of the first 10 s window.
    const bool cut = waitUntil(
        [&] {
            bool all = true;
            for (Held &h : held) {
                h.answer += h.socket->readAll();
                all = all && h.closedAt >= 0;
            }
            return all;
        },
        20000);
    EXPECT_TRUE(cut) << "heads still open after " << clock.elapsed() << " ms";
    for (const Held &h : held) {
        std::cout << "held upload head cut after " << h.closedAt << " ms" << std::endl;
        EXPECT_TRUE(h.answer.startsWith("HTTP/1.1 408 ")) << h.answer.left(300).toStdString();
        EXPECT_GE(h.closedAt, 9000);
        EXPECT_LE(h.closedAt, 14000);
    }
}

// 17 addresses that trickle their heads on more connections than the server has places, and
// open a new one once a second for each that was closed, fill every place for as long as they
// like; a client from another address is still answered, by a new connection each time. The
// server of this test has 256 places (its descriptors are limited to 320, 64 of which it keeps
// for itself), so 17 x 16 trickling clients put it under the pressure 17 x 64 put the default
// 1,024 places under, with a quarter of the handshakes: few enough for a busy machine's test
// process to keep the places taken.
TEST_F(FrontDoorBudgets, TricklingAddressesLeaveRoomForOthers)
{
    constexpr int kPlaces = 256;
    constexpr int kDescriptors = kPlaces + 64;
    constexpr int kAddresses = 17;
    constexpr int kPerAddress = 16;
    static_assert(kAddresses * kPerAddress > kPlaces, "the trickling clients must fill more than every place");
    // Probes count while nearly every place is held by the trickling clients.
    constexpr int kHeld = kPlaces * 7 / 8;
#ifdef VELLART_SANITIZED
    // Several times slower, the instrumented server spends the whole test on the handshakes
    // of the flood: what it shows is the instrumentation, not the door.
    GTEST_SKIP() << "a latency bound under a handshake flood means nothing in the sanitized build";
#endif
    if (!raiseOpenFileLimit(kAddresses * kPerAddress + 1024))
        GTEST_SKIP() << "the hard limit on open files is too low";

    testsupport::ServerProcess own;
    own.setLauncher({QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("ulimit -n %1 && exec \"$0\" \"$@\"").arg(kDescriptors)});
    const quint16 ownPort = testsupport::freeTcpPort();
    const QString error =
        startProgram(own,
                     httpsSettings(ownPort)
                         + "[Http]\nEnabled=false\n[Discovery]\nEnabled=false\n[Api]\nRequestsPerSecond=0\n",
                     "[Database]\nDriver=sqlite\nDatabaseName=data/stock.sqlite\nInitializeSchema=true\n", true);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QFile limits(QStringLiteral("/proc/%1/limits").arg(own.pid()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QByteArray limitsText = limits.readAll();
    EXPECT_TRUE(limitsText.simplified().contains("Max open files " + QByteArray::number(kDescriptors) + " "
                                                 + QByteArray::number(kDescriptors) + " files"))
        << limitsText.toStdString();

    // The probe: a new connection from another address for each health request.
    const auto probeOnce = [ownPort] {
        QElapsedTimer took;
        took.start();
        auto probe = httpsTo(ownPort, 5000);
        probe->setLocalAddress(QHostAddress(QStringLiteral("127.0.0.99")));
        const HttpReply reply = probe->get("/api/health");
        const qint64 ms = took.elapsed();
        probe->close();
        return std::make_pair(reply, ms);
    };
    // The same probes before the flood, to judge those under it against.
    std::vector<qint64> quietMs;
    std::unique_ptr<QThread> quietProber(QThread::create([&] {
        for (int i = 0; i < 30; ++i) {
            const auto [reply, ms] = probeOnce();
            quietMs.push_back(reply.status == 200 ? ms : 1000000);
            QThread::msleep(50);
        }
    }));
    quietProber->start();
    waitUntil([&] { return quietProber->isFinished(); }, 60000);
    ASSERT_TRUE(quietProber->wait(30000));

    const QByteArray head =
        "GET /api/health HTTP/1.1\r\nHost: localhost\r\nX-Padding: " + QByteArray(100, 'p') + "\r\n\r\n";
    struct Trickle
    {
        std::unique_ptr<QSslSocket> socket;
        int sent = 0;
        bool open = false;
    };
    std::vector<Trickle> trickles(size_t(kAddresses * kPerAddress));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(testsupport::testCerts().rootCertificates());
    int encrypted = 0;
    int reconnects = 0;
    auto start = [&](size_t i) {
        Trickle &t = trickles[i];
        t.socket = std::make_unique<QSslSocket>();
        t.sent = 0;
        t.open = false;
        QSslSocket *s = t.socket.get();
        s->setSslConfiguration(configuration);
        s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(30 + int(i) % kAddresses)));
        QObject::connect(s, &QSslSocket::encrypted, s, [&t, s, &head, &encrypted] {
            t.open = true;
            ++encrypted;
            s->write(head.mid(t.sent++, 1));
        });
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), ownPort);
    };
    for (size_t i = 0; i < trickles.size(); ++i)
        start(i);
    QTimer trickle;
    trickle.setInterval(1000);
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (size_t i = 0; i < trickles.size(); ++i) {
            Trickle &t = trickles[i];
            if (t.socket->state() == QAbstractSocket::UnconnectedState) {
                start(i);
                ++reconnects;
            } else if (t.open && t.socket->state() == QAbstractSocket::ConnectedState && t.sent < head.size()) {
                t.socket->write(head.mid(t.sent++, 1));
            }
        }
    });
    trickle.start();
    auto openTrickles = [&] {
        return int(std::count_if(trickles.begin(), trickles.end(), [](const Trickle &t) {
            return t.open && t.socket->state() == QAbstractSocket::ConnectedState;
        }));
    };
    // Until the places are taken.
    waitUntil([&] { return openTrickles() >= kHeld; }, 30000);

    // Probes on a thread of their own, so the work of this thread does not count in them;
    // only those made while the trickling clients hold the places count.
    std::atomic<int> openNow{openTrickles()};
    std::vector<qint64> probeMs;
    std::atomic<bool> done{false};
    int failures = 0;
    int probes = 0;
    const MachineSlowdown slowdown;
    QString firstFailure;
    std::unique_ptr<QThread> prober(QThread::create([&] {
        // 60 that count, or as many as come in 60 s: the places are not held while the server
        // cuts the heads that did not end in time and their clients open new connections, which
        // takes longer on a busy machine.
        QElapsedTimer window;
        window.start();
        while (probeMs.size() < 60 && window.elapsed() < 60000) {
            const bool held = openNow >= kHeld;
            const auto [reply, ms] = probeOnce();
            ++probes;
            QThread::msleep(50);
            if (!held || openNow < kHeld)
                continue;
            probeMs.push_back(reply.status == 200 ? ms : 1000000);
            if (reply.status != 200) {
                ++failures;
                if (firstFailure.isEmpty())
                    firstFailure = QStringLiteral("%1 %2").arg(reply.status).arg(reply.error);
            }
        }
        done = true;
    }));
    prober->start();
    waitUntil(
        [&] {
            openNow = openTrickles();
            return done.load();
        },
        90000);
    ASSERT_TRUE(prober->wait(30000));
    trickle.stop();
    trickles.clear();

    // 95 of 100 within 100 ms, beside what the same probes took without the flood.
    const LatencyJudgement judged = judgeLatency(quietMs, probeMs, 0.95, 100, slowdown.factor());
    std::cout << "trickling handshakes: " << encrypted << " (" << reconnects << " of them reconnects)"
              << "; probes while they held the places: " << probeMs.size() << " of " << probes << ", "
              << judged.describe() << std::endl;
    EXPECT_GE(encrypted, kPlaces) << "the trickling clients did not take the places";
    EXPECT_GE(probeMs.size(), 20u) << "too few probes while the places were held";
    EXPECT_EQ(failures, 0) << firstFailure.toStdString();
    EXPECT_TRUE(judged.holds) << judged.describe();
}

TEST_F(FrontDoorBudgets, HostHttp10AndAdminKeyAnswerAsSaid)
{
    const QByteArray token = loggedInUser("reader");
    ASSERT_FALSE(token.isEmpty());
    const QByteArray key = adminKey();
    const struct
    {
        const char *what;
        QByteArray request;
        int status;
        bool closes;
    } cases[] = {
        {"HTTP/1.1 without Host", "GET /api/health HTTP/1.1\r\n\r\n", 400, true},
        {"HTTP/1.1 with two Host headers", "GET /api/health HTTP/1.1\r\nHost: localhost\r\nHost: localhost\r\n\r\n",
         400, true},
        {"HTTP/1.1 with two different Host headers",
         "GET /api/health HTTP/1.1\r\nHost: localhost\r\nHost: elsewhere\r\n\r\n", 400, true},
        {"HTTP/1.0 without Host", "GET /api/health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, false},
        {"chunked HTTP/1.0",
         "POST /api/echo HTTP/1.0\r\nAuthorization: Bearer " + key
             + "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         400, true},
        {"the admin key", "GET /api/users HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + key + "\r\n\r\n",
         200, false},
        // The blanks and tabs after the credentials are no part of them, for the key as for a token.
        {"the admin key and a blank",
         "GET /api/users HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + key + " \r\n\r\n", 200, false},
        {"the admin key and a tab",
         "GET /api/users HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + key + "\t\r\n\r\n", 200, false},
        {"a session token and a tab",
         "GET /api/session HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + token + "\t\r\n\r\n", 200, false},
        {"the admin key in other case",
         "GET /api/users HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + key.toUpper() + " \r\n\r\n", 401,
         false},
        {"a session token between blanks",
         "GET /api/session HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer  " + token + "  \r\n\r\n", 200, false},
    };
    for (const auto &c : cases) {
        auto client = https(5000);
        ASSERT_TRUE(client->sendRaw(c.request)) << c.what << ": " << client->lastError().toStdString();
        const HttpReply reply = client->readReply();
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.error.toStdString() << reply.body.toStdString();
        if (c.status == 400 && QByteArray(c.what).contains("Host")) {
            EXPECT_EQ(reply.errorMessage(),
                      QStringLiteral("an HTTP/1.1 request names its host in exactly one Host header"))
                << c.what;
        }
        if (QByteArray(c.what).startsWith("HTTP/1.0 without")) {
            EXPECT_EQ(reply.header("Connection"), "keep-alive") << c.what;
        }
        EXPECT_EQ(client->waitForClosed(c.closes ? 3000 : 200), c.closes) << c.what;
    }
}

// A handshake that fails is answered with a TLS alert record before the connection ends, so
// the client can tell why.
TEST_F(FrontDoorBudgets, AFailedHandshakeIsAnsweredWithAnAlert)
{
    // A handshake record whose message is no ClientHello.
    const QByteArray bogus = QByteArray::fromHex("16030100050100000100");
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port());
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
    socket.write(bogus);
    QByteArray answer;
    const bool closed = waitUntil(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    answer += socket.readAll();
    EXPECT_TRUE(closed);
    // An alert record: type 21, a TLS version, length 2, level fatal (2).
    ASSERT_GE(answer.size(), 7) << answer.toHex().toStdString();
    EXPECT_EQ(answer.at(0), '\x15') << answer.toHex().toStdString();
    EXPECT_EQ(answer.at(1), '\x03');
    EXPECT_EQ(answer.mid(3, 3), QByteArray::fromHex("000202")) << answer.toHex().toStdString();
}

} // namespace
} // namespace frontdoor
