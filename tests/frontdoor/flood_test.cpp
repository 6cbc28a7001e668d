// Floods of requests without a login against the real program: what they add to its log, and
// what they leave of its time to a logged-in client. Large uploads of one login at once.
#include "frontdoor/bodyflood.h"
#include "frontdoor/frontdoorfixture.h"

#include "support/testcerts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>
#include <QStandardPaths>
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

// Connections from several loopback addresses that send the same head over and over, a few
// pipelined at a time, and read what comes back; a connection the server closes is opened again.
// Runs on the thread that made it, while that thread's event loop runs.
class HeadFlood
{
public:
    HeadFlood(quint16 port, const QByteArray &head, int addresses, int perAddress, int firstAddress = 40)
        : port(port), head(head)
    {
        configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(testsupport::testCerts().rootCertificates());
        for (int a = 0; a < addresses; ++a) {
            for (int c = 0; c < perAddress; ++c)
                connections.push_back(
                    std::make_unique<Connection>(QHostAddress(QStringLiteral("127.0.0.%1").arg(firstAddress + a))));
        }
        for (auto &connection : connections)
            open(*connection);
    }

    ~HeadFlood() { stop(); }

    void stop()
    {
        stopped = true;
        for (auto &connection : connections) {
            if (connection->socket) {
                connection->socket->disconnect();
                connection->socket->abort();
            }
        }
    }

    // Answers read so far, and connections the server has closed.
    qint64 answered() const { return answers; }
    int reopened() const { return reopens; }
    // Stops sending once this many requests went out.
    void limitTo(qint64 requests) { limit = requests; }

private:
    static constexpr int depth = 2; // requests sent ahead of their answers

    struct Connection
    {
        explicit Connection(const QHostAddress &source) : source(source) { }
        QHostAddress source;
        std::unique_ptr<QSslSocket> socket;
        QByteArray received;
        int waiting = 0; // requests sent whose answer has not come
    };

    void open(Connection &c)
    {
        c.socket = std::make_unique<QSslSocket>();
        c.received.clear();
        c.waiting = 0;
        QSslSocket *s = c.socket.get();
        s->setSslConfiguration(configuration);
        s->bind(c.source);
        QObject::connect(s, &QSslSocket::encrypted, s, [this, &c] { send(c); });
        QObject::connect(s, &QIODevice::readyRead, s, [this, &c] { read(c); });
        QObject::connect(s, &QAbstractSocket::disconnected, s, [this, &c] { reopen(c); });
        QObject::connect(s, &QAbstractSocket::errorOccurred, s, [this, &c](QAbstractSocket::SocketError) {
            if (c.socket && c.socket->state() == QAbstractSocket::UnconnectedState)
                reopen(c);
        });
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }

    void reopen(Connection &c)
    {
        if (stopped)
            return;
        ++reopens;
        // Requests the closed connection still waited for went unanswered: they go out again,
        // so that a limited flood still comes to its count.
        sent -= c.waiting;
        QSslSocket *old = c.socket.release();
        old->disconnect();
        old->deleteLater();
        open(c);
    }

    void send(Connection &c)
    {
        while (!stopped && c.waiting < depth && (limit < 0 || sent < limit)) {
            c.socket->write(head);
            ++c.waiting;
            ++sent;
        }
    }

    void read(Connection &c)
    {
        c.received += c.socket->readAll();
        // Every answer starts with its status line; the flood's answers hold no such text.
        for (qsizetype at = c.received.indexOf("HTTP/1.1 ", 1); at > 0; at = c.received.indexOf("HTTP/1.1 ", 1)) {
            c.received.remove(0, at);
            ++answers;
            --c.waiting;
        }
        // The last answer is counted once the next begins, or once its body is in.
        if (c.received.startsWith("HTTP/1.1 ") && c.received.endsWith("}}")) {
            c.received.clear();
            ++answers;
            --c.waiting;
        }
        send(c);
    }

    quint16 port;
    QByteArray head;
    QSslConfiguration configuration;
    std::vector<std::unique_ptr<Connection>> connections;
    qint64 answers = 0;
    qint64 sent = 0;
    qint64 limit = -1;
    int reopens = 0;
    bool stopped = false;
};

class FrontDoorFloods : public FrontDoorTest
{
protected:
    static QByteArray longTargetHead(int targetChars)
    {
        return "GET /api/" + QByteArray(targetChars, 'a') + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    }

    static qint64 logBytes() { return QFileInfo(server().logFilePath()).size(); }

    // Rounds of a login on a new connection, then a small POST of that login on a connection it
    // keeps, and how long each took; on a thread of their own so the work of a flood on this
    // thread does not count in them. Probes with and without a load come from addresses of
    // their own, so the two sets do not meet the limit of logins per address.
    static void probeLogins(int rounds, const QHostAddress &source, std::vector<qint64> &logins,
                            std::vector<qint64> &posts)
    {
        QString failure;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            // A request waits 10 s at most, and the rounds stop after 60 s: a server that holds
            // them up fails without taking minutes to.
            QElapsedTimer window;
            window.start();
            auto keep = https(10000, source);
            for (int i = 0; i < rounds && window.elapsed() < 60000; ++i) {
                QElapsedTimer took;
                took.start();
                auto client = https(10000, source);
                const HttpReply login =
                    client->request(testsupport::apiCall("POST", "/api/login", QByteArray(),
                                                         R"({"userName":"chief","password":"front-door-1"})"));
                logins.push_back(took.elapsed());
                const QByteArray token = login.json().value(QStringLiteral("token")).toString().toLatin1();
                if (login.status != 200 && failure.isEmpty())
                    failure = QStringLiteral("login: %1 %2").arg(login.status).arg(login.error);
                took.restart();
                const HttpReply echo = keep->request(
                    testsupport::apiCall("POST", "/api/echo", token, R"({"round":)" + QByteArray::number(i) + "}"));
                posts.push_back(took.elapsed());
                if (echo.status != 200 && failure.isEmpty())
                    failure = QStringLiteral("small POST: %1 %2").arg(echo.status).arg(echo.error);
                QThread::msleep(200);
            }
        }));
        thread->start();
        waitUntil([&] { return thread->isFinished(); }, 300000);
        thread->wait();
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
};

// A flood of requests without a login whose targets are 70 KB long adds little to the log: each
// line carries a few hundred characters of the target with its length, and past a few a minute
// from one address the refusals are counted, not written one by one.
TEST_F(FrontDoorFloods, LongTargetsWithoutALoginAddLittleToTheLog)
{
#ifdef VELLART_SANITIZED
    // The sanitized program reads 70 KB heads several times slower: a fifth of the flood, held
    // to a fifth of the bound, makes the same point in the suite's time.
    constexpr qint64 kRequests = 2000;
#else
    constexpr qint64 kRequests = 10000;
#endif
    constexpr qint64 kLogBound = kRequests * 500;
    const qint64 before = logBytes();
    HeadFlood flood(port(), longTargetHead(70000), 4, 8);
    flood.limitTo(kRequests);
    QElapsedTimer clock;
    clock.start();
    const bool done = waitUntil([&] { return flood.answered() >= kRequests; }, 240000);
    flood.stop();
    const qint64 ms = clock.elapsed();
    // The counted refusals are summed up once their minute ends; the lines already written are
    // what the flood cost.
    server().waitUntil([] { return false; }, 300);
    const qint64 added = logBytes() - before;
    std::cout << flood.answered() << " requests with 70 KB targets in " << ms << " ms added " << added
              << " bytes to the log" << std::endl;
    EXPECT_TRUE(done) << flood.answered() << " answered";
    EXPECT_LT(added, kLogBound);
    // The lines that were written name the target's length.
    const QString log = server().logText();
    EXPECT_TRUE(log.contains(QStringLiteral("\u2026 (70005 characters) -> 404"))) << log.right(2000).toStdString();
}

// Under 8 addresses with 64 connections each that pipeline requests with 70 KB heads without a
// login, a logged-in client on another address keeps its pace: the 90th percentile of its
// answers stays within 100 ms (judged beside the same probes without the flood, in this run).
TEST_F(FrontDoorFloods, LargeHeadsFromManyAddressesLeaveALoggedInClientItsPace)
{
    constexpr int kAddresses = 8;
    constexpr int kPerAddress = 64;
#ifdef VELLART_SANITIZED
    GTEST_SKIP() << "a latency bound under a flood means nothing in the sanitized build";
#endif
    if (!raiseOpenFileLimit(kAddresses * kPerAddress + 1024))
        GTEST_SKIP() << "the hard limit on open files is too low";
    auto login = https(5000);
    const HttpReply loggedIn = login->request(
        testsupport::apiCall("POST", "/api/login", QByteArray(), R"({"userName":"chief","password":"front-door-1"})"));
    ASSERT_EQ(loggedIn.status, 200) << loggedIn.body.toStdString();
    const QByteArray token = loggedIn.json().value(QStringLiteral("token")).toString().toLatin1();

    // The logged-in client's requests, one every 50 ms on a keep-alive connection of its own,
    // on a thread of its own so the flood's work on this thread does not count in them.
    const auto probe = [&](int count, const std::function<bool()> &keepOn) {
        std::vector<qint64> ms;
        QString failure;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            auto client = https(10000, QHostAddress(QStringLiteral("127.0.0.99")));
            for (int i = 0; i < count && keepOn(); ++i) {
                QElapsedTimer took;
                took.start();
                const HttpReply reply = client->request(testsupport::apiCall("GET", "/api/session", token));
                ms.push_back(took.elapsed());
                if (reply.status != 200 && failure.isEmpty())
                    failure = QStringLiteral("%1 %2").arg(reply.status).arg(reply.error);
                QThread::msleep(50);
            }
        }));
        thread->start();
        waitUntil([&] { return thread->isFinished(); }, 120000);
        thread->wait();
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return ms;
    };
    const std::vector<qint64> quiet = probe(40, [] { return true; });

    HeadFlood flood(port(), longTargetHead(70000), kAddresses, kPerAddress);
    // Until the flood runs at full strength.
    waitUntil([&] { return flood.answered() >= kAddresses * kPerAddress; }, 30000);
    const qint64 before = flood.answered();
    const MachineSlowdown slowdown;
    QElapsedTimer clock;
    clock.start();
    const std::vector<qint64> flooded = probe(60, [] { return true; });
    const qint64 floodAnswers = flood.answered() - before;
    const qint64 floodMs = clock.elapsed();
    flood.stop();

    const LatencyJudgement judged = judgeLatency(quiet, flooded, 0.9, 100, slowdown.factor());
    std::cout << "logged-in client beside " << kAddresses << " x " << kPerAddress << " connections of 70 KB heads ("
              << floodAnswers << " flood answers in " << floodMs << " ms): " << judged.describe() << std::endl;
    EXPECT_GT(floodAnswers, 0) << "the flood did not run";
    EXPECT_TRUE(judged.holds) << judged.describe();
}

// Two uploads of one login at once that together pass its share of the body budget: both are
// stored, the second one either after waiting for the first or after one Retry-After. (With the
// default settings two 12 MiB files pass it; this program's larger image limit makes the share
// larger, so the files here are 14 MiB.)
TEST_F(FrontDoorFloods, TwoLargeUploadsOfOneLoginAtOnceAreBothStored)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    constexpr int kFileBytes = 14 * 1024 * 1024;
    auto client = https(30000);
    QStringList bodies;
    for (int i = 0; i < 2; ++i) {
        const QByteArray partId = "UPLOAD-TWICE-" + QByteArray::number(i);
        const HttpReply part = client->request(
            testsupport::apiCall("POST", "/api/parts", adminKey(), R"({"partId":")" + partId + R"(","name":"Twice"})"));
        ASSERT_EQ(part.status, 201) << part.body.toStdString();
        QByteArray content(kFileBytes, char('a' + i));
        bodies << testsupport::writeFile(server().filePath(QStringLiteral("upload%1.json").arg(i)),
                                         R"({"ownerTable":"parts","ownerId":")" + partId
                                             + R"(","name":"big.bin","mimeType":"application/octet-stream","data":")"
                                             + content.toBase64() + R"("})");
    }
    // The share is a quarter of the budget, 4 times the largest body: the base64 of the largest image.
    ASSERT_GT(QFileInfo(bodies[0]).size() * 2, (qint64(kMaxImageBytes) + 2) / 3 * 4 + 1024)
        << "the two bodies must pass one login's share together";

    struct Upload
    {
        std::unique_ptr<QProcess> process;
        QByteArray out;
        QByteArray err;
    };
    std::vector<Upload> uploads(2);
    for (int i = 0; i < 2; ++i) {
        uploads[size_t(i)].process = std::make_unique<QProcess>();
        // curl comes back once after a 503, as its Retry-After says.
        uploads[size_t(i)].process->start(
            curl, {QStringLiteral("--no-progress-meter"), QStringLiteral("--max-time"), QStringLiteral("60"),
                   QStringLiteral("--retry"), QStringLiteral("1"), QStringLiteral("--cacert"), rootCaPath(),
                   QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + QString::fromLatin1(adminKey()),
                   QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                   QStringLiteral("--data-binary"), QLatin1Char('@') + bodies[i], QStringLiteral("-o"),
                   server().filePath(QStringLiteral("stored%1.json").arg(i)), QStringLiteral("-w"),
                   QStringLiteral("%{http_code}"), QStringLiteral("https://127.0.0.1:%1/api/files").arg(port())});
    }
    const bool finished = waitUntil(
        [&] {
            for (Upload &u : uploads) {
                u.out += u.process->readAllStandardOutput();
                u.err += u.process->readAllStandardError();
            }
            return std::all_of(uploads.begin(), uploads.end(),
                               [](const Upload &u) { return u.process->state() == QProcess::NotRunning; });
        },
        90000);
    ASSERT_TRUE(finished);
    int retried = 0;
    for (Upload &u : uploads) {
        u.out += u.process->readAllStandardOutput();
        u.err += u.process->readAllStandardError();
        EXPECT_EQ(u.out, "201") << u.err.toStdString();
        retried += u.err.contains("Will retry") ? 1 : 0;
    }
    EXPECT_LE(retried, 1);
    std::cout << "two 14 MiB uploads of one login at once: " << retried << " of them came back after a 503"
              << std::endl;
}

// 8 addresses with 60 connections each announce 1,000,000-byte bodies to the login route
// without a login and trickle them just fast enough. Beside them, another client's login and a
// logged-in user's small POST are each answered within 1 s (beside the same probes without
// the flood, in this run); the flood's heads are refused 413 at once.
TEST_F(FrontDoorFloods, AnonymousBodiesLeaveLoginsAndSmallBodiesTheirPace)
{
    constexpr int kAddresses = 8;
    constexpr int kPerAddress = 60;
#ifdef VELLART_SANITIZED
    GTEST_SKIP() << "a latency bound under a flood means nothing in the sanitized build";
#endif
    if (!raiseOpenFileLimit(kAddresses * kPerAddress + 1024))
        GTEST_SKIP() << "the hard limit on open files is too low";

    std::vector<qint64> quietLogins;
    std::vector<qint64> quietPosts;
    probeLogins(6, QHostAddress(QStringLiteral("127.0.0.96")), quietLogins, quietPosts);

    AnnouncedBodyFlood flood(port(), kAddresses, kPerAddress);
    // Until every connection has sent its head and the flood has offered more than the body
    // budget (128 MiB here) or its time is up.
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return flood.headsSent() >= kAddresses * kPerAddress && flood.bodyBytesSent() > 200000000; },
              20000);
    const MachineSlowdown slowdown;
    std::vector<qint64> logins;
    std::vector<qint64> posts;
    probeLogins(6, QHostAddress(QStringLiteral("127.0.0.95")), logins, posts);
    const qint64 floodMs = clock.elapsed();
    const int heads = flood.headsSent();
    const qint64 offered = flood.bodyBytesSent();
    const QStringList answers = flood.statusLines();
    flood.stop();

    const LatencyJudgement judgedLogins = judgeLatency(quietLogins, logins, 1, 1000, slowdown.factor());
    const LatencyJudgement judgedPosts = judgeLatency(quietPosts, posts, 1, 1000, slowdown.factor());
    std::cout << kAddresses << " x " << kPerAddress << " anonymous 1,000,000-byte login bodies (" << heads << " heads, "
              << offered << " body bytes offered, " << answers.size() << " answered, in " << floodMs
              << " ms); another client's login: " << judgedLogins.describe()
              << "; a logged-in small POST: " << judgedPosts.describe() << std::endl;
    EXPECT_GE(heads, kAddresses * kPerAddress) << "the flood did not run";
    EXPECT_TRUE(judgedLogins.holds) << "login: " << judgedLogins.describe();
    EXPECT_TRUE(judgedPosts.holds) << "small POST: " << judgedPosts.describe();
    // The heads are refused as announcing too much for a request without a login.
    for (const QString &answer : answers)
        EXPECT_EQ(answer, QStringLiteral("HTTP/1.1 413 Payload Too Large")) << answer.toStdString();
}

// 8 addresses with 60 connections each send 65,536-byte bodies to the login route without a
// login, the most such a request may send, and hold back each one's last byte for 9.3 s (just
// inside the body's first window), over and over: together twice the room of bodies without a
// login, so half of them wait for it all the time. A user's own login, a few hundred bytes,
// does not wait behind them: it answers within the bound of a quiet machine (judged beside the
// same logins without the flood, in this run), as does a small POST with that login.
TEST_F(FrontDoorFloods, BodiesHeldToTheirLastByteLeaveLoginsTheirPace)
{
    constexpr int kAddresses = 8;
    constexpr int kPerAddress = 60;
    constexpr AnnouncedBodyFlood::Shape kHeldBodies{65536, 65536, 0, 100, 9300};
#ifdef VELLART_SANITIZED
    GTEST_SKIP() << "a latency bound under a flood means nothing in the sanitized build";
#endif
    if (!raiseOpenFileLimit(kAddresses * kPerAddress + 1024))
        GTEST_SKIP() << "the hard limit on open files is too low";

    std::vector<qint64> quietLogins;
    std::vector<qint64> quietPosts;
    probeLogins(6, QHostAddress(QStringLiteral("127.0.0.94")), quietLogins, quietPosts);

    AnnouncedBodyFlood flood(port(), kAddresses, kPerAddress, 70, kHeldBodies);
    // Until the bodies that found room hold back their last bytes and the others wait for it.
    QElapsedTimer clock;
    clock.start();
    const bool holding = waitUntil(
        [&] {
            return flood.headsSent() >= kAddresses * kPerAddress
                   && flood.bodyBytesSent() >= kAddresses * kPerAddress * (kHeldBodies.announced - 1)
                   && flood.holdingLastByte() >= kAddresses * kPerAddress;
        },
        20000);
    const qint64 rss = serverRssBytes();
    const MachineSlowdown slowdown;
    std::vector<qint64> logins;
    std::vector<qint64> posts;
    probeLogins(6, QHostAddress(QStringLiteral("127.0.0.93")), logins, posts);
    // The flood goes on until its first bodies have ended, so it is seen to hold them whole.
    waitUntil([&] { return clock.elapsed() > kHeldBodies.lastByteAfterMs + 2000; }, 15000);
    const qint64 floodMs = clock.elapsed();
    const int heads = flood.headsSent();
    const QStringList answers = flood.statusLines();
    flood.stop();

    const LatencyJudgement judgedLogins = judgeLatency(quietLogins, logins, 1, 1000, slowdown.factor());
    const LatencyJudgement judgedPosts = judgeLatency(quietPosts, posts, 1, 1000, slowdown.factor());
    std::cout << kAddresses << " x " << kPerAddress << " anonymous 65,536-byte login bodies, each last byte held "
              << kHeldBodies.lastByteAfterMs << " ms (" << heads << " heads, " << answers.size() << " answered, in "
              << floodMs << " ms; program " << rss / (1024 * 1024)
              << " MB); another client's login: " << judgedLogins.describe()
              << "; a logged-in small POST: " << judgedPosts.describe() << std::endl;
    EXPECT_TRUE(holding) << flood.holdingLastByte() << " bodies held back their last byte";
    EXPECT_TRUE(judgedLogins.holds) << "login: " << judgedLogins.describe();
    EXPECT_TRUE(judgedPosts.holds) << "small POST: " << judgedPosts.describe();
    // The bodies that came whole were read whole (and are not JSON).
    EXPECT_FALSE(answers.isEmpty());
    for (const QString &answer : answers)
        EXPECT_EQ(answer, QStringLiteral("HTTP/1.1 400 Bad Request")) << answer.toStdString();
}

} // namespace
} // namespace frontdoor
