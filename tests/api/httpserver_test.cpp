#include "server/api/apiserver.h"
#include "server/api/httpserver.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// A socket that reads what the server writes, byte for byte, running the event loop while it
// waits (the server answers in this thread); plain, or over TLS trusting the test root.
class RawClient
{
public:
    // from: the loopback address it connects from (another one stands for another client).
    explicit RawClient(quint16 port, const QHostAddress &from = QHostAddress(), bool tls = false)
    {
        if (!from.isNull())
            socket.bind(from);
        if (tls) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setCaCertificates(testCerts().rootCertificates());
            socket.setSslConfiguration(configuration);
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            waitFor([this] { return socket.isEncrypted(); }, 5000);
            return;
        }
        socket.connectToHost(QHostAddress::LocalHost, port);
        waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }

    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    void abort() { socket.abort(); }
    // Waits until what came contains text; false at the deadline.
    bool waitForText(const QByteArray &text, int ms = 5000)
    {
        return waitFor([&] { return received.contains(text); }, ms);
    }
    bool waitForAnswers(int count, int ms = 5000)
    {
        return waitFor([&] { return answers().size() >= count; }, ms);
    }
    bool waitForClosed(int ms = 5000)
    {
        return waitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }
    // The status lines so far.
    QStringList answers() const
    {
        QStringList lines;
        static const QRegularExpression statusLine(QStringLiteral("HTTP/1\\.1 (\\d{3})[^\\r]*\\r\\n"));
        auto it = statusLine.globalMatch(QString::fromLatin1(received));
        while (it.hasNext())
            lines.append(it.next().captured(1));
        return lines;
    }

    QByteArray received;

private:
    bool waitFor(const std::function<bool()> &done, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            received += socket.readAll();
        }
        return true;
    }

    QSslSocket socket; // plain unless asked for TLS
};

QByteArray headerOf(const QByteArray &answer, const QByteArray &name)
{
    for (const QByteArray &line : answer.left(answer.indexOf("\r\n\r\n")).split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}

// A body far larger than what the system's socket buffers take on loopback.
const QByteArray &bigBody()
{
    static const QByteArray body = [] {
        QByteArray b(16 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < b.size(); ++i)
            b[i] = char('a' + i % 23);
        return b;
    }();
    return body;
}

class HttpLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.config().httpsEnabled = false;
        server.enableHttp();
        server.config().authToken = QStringLiteral("secret-key");
        server.config().maxBodyBytes = 1000;
        server.api().setTestRoutes([this](ApiServer &api) {
            api.addRoute(QStringLiteral("/test/echo"), HttpMethod::Post, RouteAccess::anybody(),
                         ApiServer::GuardedHandler([this](const RouteContext &context) {
                             ++handled;
                             return HttpResponse(QByteArray("text/plain"), context.request.body());
                         }));
            api.addRoute(QStringLiteral("/test/upload"), HttpMethod::Post, RouteAccess::anybody().withRawBody(100000),
                         ApiServer::GuardedHandler([this](const RouteContext &context) {
                             ++handled;
                             return HttpResponse(QJsonObject{{QStringLiteral("size"), context.request.body().size()}});
                         }));
            api.addRoute(QStringLiteral("/test/big"), HttpMethod::Get, RouteAccess::anybody(),
                         ApiServer::GuardedHandler([](const RouteContext &) {
                             return HttpResponse(QByteArray("application/octet-stream"), bigBody());
                         }));
            api.addRoute(QStringLiteral("/test/<arg>"), HttpMethod::Get, RouteAccess::anybody(),
                         ApiServer::GuardedHandler([](const RouteContext &context) {
                             return HttpResponse(QJsonObject{{QStringLiteral("name"), context.argument()}});
                         }));
        });
    }

    void start(std::function<void(RequestLimits &)> adjust = {})
    {
        if (adjust)
            server.api().setLimitAdjuster(std::move(adjust));
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    TestServer server;
    int handled = 0;
};

} // namespace

TEST_F(HttpLayer, AnswersPipelinedRequestsInOrder)
{
    start();
    RawClient client(server.httpPort());
    client.send("GET /test/one HTTP/1.1\r\nHost: x\r\n\r\n"
                "POST /test/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                "GET /test/three HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(client.waitForAnswers(3)) << client.received.toStdString();
    EXPECT_EQ(client.answers(), (QStringList{"200", "200", "200"}));
    const qsizetype one = client.received.indexOf("\"one\"");
    const qsizetype abc = client.received.indexOf("abc");
    const qsizetype three = client.received.indexOf("\"three\"");
    EXPECT_TRUE(one >= 0 && one < abc && abc < three) << client.received.toStdString();
    EXPECT_TRUE(client.connected());
}

TEST_F(HttpLayer, EveryAnswerHasADateAndClosesWhenAsked)
{
    start();
    struct Case
    {
        const char *name;
        QByteArray request;
        bool closes;
        QByteArray connection; // the answer's Connection header
    };
    const Case cases[] = {
        {"HTTP/1.1", "GET /test/a HTTP/1.1\r\nHost: x\r\n\r\n", false, ""},
        {"Connection: close", "GET /test/a HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", true, "close"},
        {"HTTP/1.0", "GET /test/a HTTP/1.0\r\n\r\n", true, "close"},
        // An HTTP/1.0 client keeps the connection only when the answer says so.
        {"HTTP/1.0 keep-alive", "GET /test/a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false, "keep-alive"},
        {"HTTP/1.0 Keep-Alive", "GET /test/a HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", false, "keep-alive"},
    };
    static const QRegularExpression imfFixdate(
        QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       "\\d{4} \\d\\d:\\d\\d:\\d\\d GMT$"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.httpPort());
        client.send(c.request);
        ASSERT_TRUE(client.waitForAnswers(1));
        ASSERT_TRUE(client.waitForText("}"));
        EXPECT_TRUE(imfFixdate.match(QString::fromLatin1(headerOf(client.received, "Date"))).hasMatch())
            << client.received.toStdString();
        EXPECT_EQ(headerOf(client.received, "Connection") == "close", c.closes);
        EXPECT_EQ(headerOf(client.received, "Connection"), c.connection);
        EXPECT_EQ(client.waitForClosed(c.closes ? 5000 : 300), c.closes);
    }
}

TEST_F(HttpLayer, HeadAnswersWithoutABody)
{
    start();
    RawClient client(server.httpPort());
    client.send("GET /test/abc HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(client.waitForText("}"));
    const QByteArray getLength = headerOf(client.received, "Content-Length");
    client.received.clear();
    client.send("HEAD /test/abc HTTP/1.1\r\nHost: x\r\n\r\nHEAD /api/nothing HTTP/1.1\r\nHost: x\r\n\r\nGET /test/z "
                "HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(client.waitForAnswers(3));
    ASSERT_TRUE(client.waitForText("\"z\""));
    EXPECT_EQ(client.answers(), (QStringList{"200", "404", "200"}));
    EXPECT_EQ(headerOf(client.received, "Content-Length"), getLength);
    // The first body that came is the GET's.
    EXPECT_EQ(client.received.count('{'), 1) << client.received.toStdString();
}

TEST_F(HttpLayer, RefusalsAreAnsweredAndLogged)
{
    start();
    struct Case
    {
        const char *name;
        QByteArray request;
        QByteArray status;
        QString message;
        QString logged;
        bool closes;
    };
    const Case cases[] = {
        {"a blank before the colon", "POST /test/echo HTTP/1.1\r\nHost: x\r\nContent-Length : 3\r\n\r\nabc", "400",
         QStringLiteral("malformed request"), QStringLiteral("127.0.0.1 POST /test/echo -> 400"), true},
        {"a folded line", "GET /test/a HTTP/1.1\r\nHost: x\r\nX: a\r\n b\r\n\r\n", "400",
         QStringLiteral("malformed request"), QStringLiteral("127.0.0.1 GET /test/a -> 400"), true},
        {"a head too long", "GET /test/a HTTP/1.1\r\nHost: x\r\nX: " + QByteArray(90000, 'a') + "\r\n\r\n", "431",
         QStringLiteral("request head larger than 81920 bytes"), QStringLiteral("127.0.0.1 OTHER  -> 431"), true},
        {"an unknown method", "BREW /test/a HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nxx", "501",
         QStringLiteral("method not supported"), QStringLiteral("127.0.0.1 OTHER /test/a -> 501"), false},
        {"another expectation", "POST /test/echo HTTP/1.1\r\nHost: x\r\nExpect: tea\r\nContent-Length: 2\r\n\r\n",
         "417", QString(), QStringLiteral("127.0.0.1 POST /test/echo -> 417"), true},
        {"a body past the route's limit", "POST /test/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1001\r\n\r\n", "413",
         QStringLiteral("request body larger than 1000 bytes"), QStringLiteral("127.0.0.1 POST /test/echo -> 413"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RawClient client(server.httpPort());
        client.send(c.request);
        ASSERT_TRUE(client.waitForAnswers(1));
        ASSERT_TRUE(client.waitForText("}}"));
        EXPECT_EQ(client.answers().value(0), c.status);
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(client.received.contains("\"message\":\"" + c.message.toUtf8() + '"'))
                << client.received.toStdString();
        }
        EXPECT_EQ(headerOf(client.received, "Cache-Control"), "no-store");
        EXPECT_EQ(log.matching(QStringLiteral(" -> ")), QStringList{c.logged});
        EXPECT_EQ(client.waitForClosed(c.closes ? 5000 : 300), c.closes);
    }
    EXPECT_EQ(handled, 0);
}

TEST_F(HttpLayer, ContinueComesBeforeTheBodyOnlyForAHeadThatPasses)
{
    start();
    RawClient client(server.httpPort());
    client.send("POST /test/upload HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer secret-key\r\nExpect: 100-continue\r\n"
                "Content-Length: 5000\r\n\r\n");
    ASSERT_TRUE(client.waitForText("HTTP/1.1 100 Continue\r\n\r\n")) << client.received.toStdString();
    client.send(QByteArray(5000, 'x'));
    ASSERT_TRUE(client.waitForText("{\"size\":5000}")) << client.received.toStdString();

    // A stranger's large upload is refused before its body, without "100 Continue".
    LogCapture log;
    RawClient stranger(server.httpPort());
    stranger.send("POST /test/upload HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5000\r\n\r\n");
    ASSERT_TRUE(stranger.waitForText("}}"));
    EXPECT_EQ(stranger.answers(), QStringList{"401"});
    EXPECT_TRUE(stranger.received.contains(R"({"error":{"message":"You are not logged in.","status":401}})"))
        << stranger.received.toStdString();
    EXPECT_TRUE(stranger.waitForClosed());
    EXPECT_EQ(log.matching(QStringLiteral(" -> ")), QStringList{QStringLiteral("127.0.0.1 POST /test/upload -> 401")});
    EXPECT_EQ(handled, 1);
}

TEST_F(HttpLayer, SlowRequestsAreCutOff)
{
    start([](RequestLimits &limits) {
        limits.headTimeoutMs = 300;
        limits.bodyTimeoutMs = 300;
    });
    // A head that does not finish in time.
    RawClient slowHead(server.httpPort());
    slowHead.send("GET /test/a HTTP/1.1\r\nHost: x\r\n");
    ASSERT_TRUE(slowHead.waitForClosed());
    EXPECT_EQ(slowHead.answers(), QStringList{"408"});
    EXPECT_TRUE(slowHead.received.contains("the request took too long"));

    // A body that does not come.
    RawClient slowBody(server.httpPort());
    slowBody.send("POST /test/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nab");
    ASSERT_TRUE(slowBody.waitForClosed());
    EXPECT_EQ(slowBody.answers(), QStringList{"408"});

    // A connection that never says anything is closed without an answer.
    RawClient silent(server.httpPort());
    ASSERT_TRUE(silent.waitForClosed());
    EXPECT_TRUE(silent.received.isEmpty());
    EXPECT_EQ(handled, 0);
}

// At a full address a newcomer takes the place of the address's own connection that has made
// the least progress; only when every one of them is busy is it closed at once.
TEST_F(HttpLayer, AFullAddressMakesRoomFromItsOwnConnections)
{
    start([](RequestLimits &limits) { limits.maxConnectionsPerAddress = 2; });
    RawClient first(server.httpPort());
    RawClient second(server.httpPort());
    RawClient third(server.httpPort());
    third.send("GET /test/t HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(third.waitForText("\"t\"")) << "the newcomer was not served";
    EXPECT_TRUE(first.waitForClosed()) << "the oldest unfinished head stayed";
    EXPECT_TRUE(second.connected());

    // Two bodies with a login on their way are not cut for a newcomer.
    const QByteArray body = "POST /test/echo HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer secret-key\r\n"
                            "Content-Length: 4\r\n\r\nab";
    second.send(body);
    third.send(body);
    ASSERT_TRUE(waitUntil([&] { return server.api().http()->smallBodyBytesHeld() == 4; }, 5000));
    RawClient fourth(server.httpPort());
    EXPECT_TRUE(fourth.waitForClosed()) << "a busy connection was cut for the newcomer";
    second.send("cd");
    third.send("cd");
    EXPECT_TRUE(second.waitForText("abcd"));
    EXPECT_TRUE(third.waitForText("abcd"));
}

// Body bytes are counted as they come, to their holder: heads alone hold nothing, one
// address holds at most its share, and all bodies together stay under the ceiling.
TEST_F(HttpLayer, BufferedBodiesAreCountedAsTheyArrive)
{
    start([](RequestLimits &limits) {
        limits.maxBufferedBodyBytes = 400000;
        limits.maxBodyBytes = 100000;
        limits.defaultBodyBytes = 200000; // the uploads count to their address here
    });
    const HttpServer *http = server.api().http();
    ASSERT_EQ(http->limits().bodyShare(), 100000);
    const QByteArray head = "POST /test/upload HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n";
    auto from = [](int last) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(last)); };
    auto held = [&](qint64 bytes) {
        QDeadlineTimer deadline(5000);
        while (http->bodyBytesHeld() != bytes && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return http->bodyBytesHeld() == bytes;
    };

    // Eight heads announcing 800,000 bytes, one byte each after them.
    std::vector<std::unique_ptr<RawClient>> holding;
    for (int i = 0; i < 8; ++i) {
        holding.push_back(std::make_unique<RawClient>(server.httpPort(), from(20 + i)));
        holding.back()->send(head + "x");
    }
    ASSERT_TRUE(held(8)) << http->bodyBytesHeld();
    RawClient whole(server.httpPort(), from(40));
    whole.send(head + QByteArray(100000, 'w'));
    EXPECT_TRUE(whole.waitForText("{\"size\":100000}")) << whole.received.left(300).toStdString();

    // A second body from an address that holds one already waits for its share. When the first
    // one's rest comes, the two hold the whole share and wait for each other: the later one is
    // refused, told when to come back, and the earlier one goes through.
    RawClient again(server.httpPort(), from(20));
    again.send(head + QByteArray(100000, 'a'));
    EXPECT_FALSE(again.waitForText("}}", 500)) << again.received.left(300).toStdString();
    holding[0]->send(QByteArray(99999, 'x'));
    ASSERT_TRUE(again.waitForText("}}"));
    EXPECT_EQ(again.answers(), QStringList{"503"});
    EXPECT_TRUE(again.received.contains("the server is busy - try again in a moment"));
    EXPECT_EQ(headerOf(again.received, "Retry-After"), "1");
    EXPECT_TRUE(again.waitForClosed());
    EXPECT_TRUE(holding[0]->waitForText("{\"size\":100000}")) << holding[0]->received.left(300).toStdString();
    ASSERT_TRUE(held(7)) << http->bodyBytesHeld();

    // Three bodies nearly whole: a fourth one does not fit beside them and waits.
    for (int i = 1; i <= 3; ++i)
        holding[size_t(i)]->send(QByteArray(99998, 'y'));
    ASSERT_TRUE(held(7 + 3 * 99998)) << http->bodyBytesHeld();
    RawClient over(server.httpPort(), from(41));
    over.send(head + QByteArray(100000, 'o'));
    EXPECT_FALSE(over.waitForText("}}", 500)) << over.received.left(300).toStdString();
    // A body that begins later does not pass it, even where its own bytes would fit; a small
    // one does, in its own room, which does not count to the ceiling.
    RawClient later(server.httpPort(), from(42));
    later.send("POST /test/upload HTTP/1.1\r\nHost: x\r\nContent-Length: 10000\r\n\r\n" + QByteArray(10000, 'l'));
    EXPECT_FALSE(later.waitForText("}}", 300)) << later.received.left(300).toStdString();
    RawClient tiny(server.httpPort(), from(42));
    tiny.send("POST /test/upload HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n0123456789");
    EXPECT_TRUE(tiny.waitForText("{\"size\":10}")) << tiny.received.left(300).toStdString();
    EXPECT_FALSE(later.waitForText("}}", 10)) << later.received.left(300).toStdString();

    // One of them ends: what it held goes to the waiting bodies, the earlier first.
    holding[1]->send("z");
    ASSERT_TRUE(holding[1]->waitForText("{\"size\":100000}"));
    EXPECT_TRUE(over.waitForText("{\"size\":100000}")) << over.received.left(300).toStdString();
    EXPECT_TRUE(later.waitForText("{\"size\":10000}")) << later.received.left(300).toStdString();
    holding.clear();
    EXPECT_TRUE(held(0)) << http->bodyBytesHeld();
    EXPECT_EQ(http->smallBodyBytesHeld(), 0);
}

// Two bodies of one holder that each hold part of its share and wait for the rest could never
// end: the later one is refused with 503 and when to come back, and gives back what it held at
// once, so the earlier one goes through; the client that comes back then goes through too.
TEST_F(HttpLayer, BodiesThatOnlyWaitForEachOtherLetTheEarlierOneThrough)
{
    start([](RequestLimits &limits) {
        limits.maxBufferedBodyBytes = 400000;
        limits.maxBodyBytes = 100000;
        limits.defaultBodyBytes = 200000;
    });
    const HttpServer *http = server.api().http();
    const QByteArray head = "POST /test/upload HTTP/1.1\r\nHost: x\r\nContent-Length: 80000\r\n\r\n";
    const QHostAddress address(QStringLiteral("127.0.0.50"));
    auto held = [&](qint64 bytes) {
        QDeadlineTimer deadline(5000);
        while (http->bodyBytesHeld() != bytes && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return http->bodyBytesHeld() == bytes;
    };
    RawClient first(server.httpPort(), address);
    first.send(head + QByteArray(60000, 'f'));
    ASSERT_TRUE(held(60000)) << http->bodyBytesHeld();
    // The second takes what is left of the share and waits for the rest.
    RawClient second(server.httpPort(), address);
    second.send(head + QByteArray(60000, 's'));
    EXPECT_FALSE(second.waitForText("}}", 300)) << second.received.left(300).toStdString();
    EXPECT_GT(http->bodyBytesHeld(), 60000);
    first.send(QByteArray(20000, 'f'));

    ASSERT_TRUE(second.waitForText("}}"));
    EXPECT_EQ(second.answers(), QStringList{"503"});
    EXPECT_TRUE(second.received.contains("the server is busy - try again in a moment"));
    EXPECT_EQ(headerOf(second.received, "Retry-After"), "1");
    EXPECT_TRUE(second.waitForClosed());
    EXPECT_TRUE(first.waitForText("{\"size\":80000}")) << first.received.left(300).toStdString();

    RawClient retried(server.httpPort(), address);
    retried.send(head + QByteArray(80000, 'r'));
    EXPECT_TRUE(retried.waitForText("{\"size\":80000}")) << retried.received.left(300).toStdString();
    EXPECT_TRUE(held(0)) << http->bodyBytesHeld();
}

// Bodies of requests without a login are bounded on their heads and hold a small part of the
// budget together, an address a quarter of that; a body with a login that begins after one of
// them waits for that part does not wait behind it.
TEST_F(HttpLayer, BodiesWithoutALoginHoldASmallPartOfTheBudget)
{
    server.config().maxBodyBytes = 200000; // the echo route's limit
    start([](RequestLimits &limits) {
        limits.maxBufferedBodyBytes = 400000;
        limits.anonymousBodyBytes = 10000;
    });
    const HttpServer *http = server.api().http();
    ASSERT_EQ(http->limits().anonymousBodyRoom(), 50000);
    ASSERT_EQ(http->limits().anonymousBodyShare(), 12500);
    const auto head = [](qint64 length, const QByteArray &authorization = QByteArray()) {
        return "POST /test/echo HTTP/1.1\r\nHost: x\r\n"
               + (authorization.isEmpty() ? QByteArray() : "Authorization: " + authorization + "\r\n")
               + "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    };
    auto from = [](int last) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(last)); };
    auto heldWithoutALogin = [&](qint64 bytes) {
        QDeadlineTimer deadline(5000);
        while (http->anonymousBodyBytesHeld() != bytes && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return http->anonymousBodyBytesHeld() == bytes;
    };

    // Past the bound: refused on the head, with or without a length; with a login, read.
    RawClient over(server.httpPort());
    over.send(head(10001));
    ASSERT_TRUE(over.waitForText("}}"));
    EXPECT_EQ(over.answers(), QStringList{"413"});
    EXPECT_TRUE(over.received.contains("request body larger than 10000 bytes")) << over.received.toStdString();
    EXPECT_TRUE(over.waitForClosed());
    RawClient chunks(server.httpPort());
    chunks.send("POST /test/echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2711\r\n"
                + QByteArray(100, 'c'));
    ASSERT_TRUE(chunks.waitForText("}}"));
    EXPECT_EQ(chunks.answers(), QStringList{"413"});
    RawClient keyed(server.httpPort());
    keyed.send(head(10001, "Bearer secret-key") + QByteArray(10001, 'k'));
    EXPECT_TRUE(keyed.waitForText(QByteArray(10001, 'k'))) << keyed.received.left(300).toStdString();

    // Five addresses hold nearly 10,000 bytes each: together nearly the whole part.
    std::vector<std::unique_ptr<RawClient>> holding;
    for (int i = 0; i < 5; ++i) {
        holding.push_back(std::make_unique<RawClient>(server.httpPort(), from(60 + i)));
        holding.back()->send(head(10000) + QByteArray(9999, 'h'));
        ASSERT_TRUE(heldWithoutALogin(9999 * (i + 1))) << i << ": " << http->anonymousBodyBytesHeld();
    }
    // One more waits for that part, and a second body of one address for its quarter.
    RawClient waiting(server.httpPort(), from(70));
    waiting.send(head(10000) + QByteArray(10000, 'w'));
    RawClient second(server.httpPort(), from(60));
    second.send(head(10000) + QByteArray(10000, 's'));
    EXPECT_FALSE(waiting.waitForText("HTTP/1.1", 300)) << waiting.received.left(300).toStdString();
    EXPECT_FALSE(second.waitForText("HTTP/1.1", 10)) << second.received.left(300).toStdString();
    // A login is a few hundred bytes: it does not wait behind them, small bodies have room
    // of their own.
    RawClient login(server.httpPort(), from(71));
    login.send(head(300) + QByteArray(300, 'm'));
    EXPECT_TRUE(login.waitForText(QByteArray(300, 'm'))) << login.received.left(300).toStdString();
    EXPECT_EQ(http->anonymousBodyBytesHeld(), 5 * 9999);
    EXPECT_FALSE(waiting.waitForText("HTTP/1.1", 10)) << waiting.received.left(300).toStdString();

    // A larger body with a login that begins later goes through beside them.
    RawClient loggedIn(server.httpPort(), from(70));
    loggedIn.send(head(100000, "Bearer secret-key") + QByteArray(100000, 'l'));
    EXPECT_TRUE(loggedIn.waitForText(QByteArray(100000, 'l'))) << loggedIn.received.left(300).toStdString();
    EXPECT_EQ(http->anonymousBodyBytesHeld(), 5 * 9999);

    // One of them ends: the body that waited first goes on.
    holding[1]->send("z");
    ASSERT_TRUE(holding[1]->waitForText("hz")) << holding[1]->received.left(300).toStdString();
    EXPECT_TRUE(waiting.waitForText(QByteArray(10000, 'w'))) << waiting.received.left(300).toStdString();
    holding[0]->send("z");
    EXPECT_TRUE(second.waitForText(QByteArray(10000, 's'))) << second.received.left(300).toStdString();
    holding.clear();
    EXPECT_TRUE(heldWithoutALogin(0)) << http->anonymousBodyBytesHeld();
}

// Bodies without a login that each hold part of their room and wait for the rest could never
// end: the latest of them is refused with 503 and gives back what it held, and the others go
// through.
TEST_F(HttpLayer, BodiesWithoutALoginThatOnlyWaitForEachOtherLetTheEarlierOnesThrough)
{
    server.config().maxBodyBytes = 200000;
    start([](RequestLimits &limits) {
        limits.maxBufferedBodyBytes = 400000;
        limits.anonymousBodyBytes = 20000;
    });
    const HttpServer *http = server.api().http();
    ASSERT_EQ(http->limits().anonymousBodyRoom(), 50000);
    const QByteArray head = "POST /test/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 20000\r\n\r\n";
    auto heldWithoutALogin = [&](qint64 bytes) {
        QDeadlineTimer deadline(5000);
        while (http->anonymousBodyBytesHeld() != bytes && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return http->anonymousBodyBytesHeld() == bytes;
    };
    // Three hold 15,000 bytes each and the fourth the last 5,000 of the room.
    std::vector<std::unique_ptr<RawClient>> bodies;
    for (int i = 0; i < 4; ++i) {
        bodies.push_back(
            std::make_unique<RawClient>(server.httpPort(), QHostAddress(QStringLiteral("127.0.0.%1").arg(80 + i))));
        bodies.back()->send(head + QByteArray(i < 3 ? 15000 : 5000, char('a' + i)));
        ASSERT_TRUE(heldWithoutALogin(15000 * qMin(i + 1, 3) + (i == 3 ? 5000 : 0))) << i;
    }
    // Each sends its rest, which none has room for.
    for (int i = 0; i < 4; ++i)
        bodies[size_t(i)]->send(QByteArray(i < 3 ? 5000 : 15000, char('a' + i)));
    ASSERT_TRUE(bodies[3]->waitForText("}}")) << bodies[3]->received.left(300).toStdString();
    EXPECT_EQ(bodies[3]->answers(), QStringList{"503"});
    EXPECT_EQ(headerOf(bodies[3]->received, "Retry-After"), "1");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bodies[size_t(i)]->waitForText(QByteArray(20000, char('a' + i)))) << i;
    bodies.clear();
    EXPECT_TRUE(heldWithoutALogin(0)) << http->anonymousBodyBytesHeld();
}

// The body deadline is a rate: a body that keeps coming, slowly, is read to its end however
// long it takes; one that stops is cut when its window ends.
TEST_F(HttpLayer, ABodyThatKeepsMovingIsNotCut)
{
    start([](RequestLimits &limits) {
        limits.bodyTimeoutMs = 300;
        limits.bodyMinBytesPerWindow = 1;
    });
    RawClient slow(server.httpPort());
    slow.send("POST /test/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n");
    QElapsedTimer clock;
    clock.start();
    for (char c = 'a'; c < 'k'; ++c) {
        slow.send(QByteArray(1, c));
        // A byte every 100 ms: 1 s in all, more than three windows.
        if (c < 'j') {
            ASSERT_FALSE(slow.waitForText("HTTP/1.1", 100))
                << "answered before the body ended: " << slow.received.toStdString();
        }
    }
    ASSERT_TRUE(slow.waitForText("abcdefghij")) << slow.received.toStdString();
    EXPECT_EQ(slow.answers(), QStringList{"200"});
    EXPECT_GE(clock.elapsed(), 900);

    RawClient stopped(server.httpPort());
    stopped.send("POST /test/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nab");
    ASSERT_TRUE(stopped.waitForClosed(2000));
    EXPECT_EQ(stopped.answers(), QStringList{"408"});
}

// Over the request rate a client hears when to come back, and its connection stays.
TEST_F(HttpLayer, TooManyRequestsSaysWhenAndKeepsTheConnection)
{
    server.config().requestsPerSecond = 2;
    start();
    RawClient client(server.httpPort());
    client.send("GET /test/a HTTP/1.1\r\nHost: x\r\n\r\nGET /test/b HTTP/1.1\r\nHost: x\r\n\r\n"
                "POST /test/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                "GET /test/d HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(client.waitForAnswers(4)) << client.received.toStdString();
    EXPECT_EQ(client.answers(), (QStringList{"200", "200", "429", "429"}));
    EXPECT_EQ(headerOf(client.received.mid(client.received.indexOf("HTTP/1.1 429")), "Retry-After"), "1");
    EXPECT_FALSE(client.received.contains("abc")) << "the refused body was answered";
    EXPECT_FALSE(client.waitForClosed(300));
    EXPECT_EQ(handled, 0);
}

// A keep-alive connection whose next request came while the thread was busy elsewhere past
// its idle time is answered, not closed as idle: also over TLS with a request larger than one
// read takes (16 KiB, less than a TLS record), which no read before the judgement makes whole.
TEST_F(HttpLayer, ARequestThatCameWhileTheThreadWasBusyIsAnswered)
{
    server.config().httpsEnabled = true;
    std::function<void()> whileBusy;
    server.api().setTestRoutes([&whileBusy](ApiServer &api) {
        api.addRoute(QStringLiteral("/test/busy"), HttpMethod::Get, RouteAccess::anybody(),
                     ApiServer::GuardedHandler([&whileBusy](const RouteContext &) {
                         // Holds the one thread past the idle time of the other connection,
                         // whose next request comes meanwhile.
                         whileBusy();
                         QThread::msleep(600);
                         return HttpResponse(HttpResponse::StatusCode::Ok);
                     }));
        api.addRoute(QStringLiteral("/test/upload"), HttpMethod::Post, RouteAccess::anybody().withRawBody(100000),
                     ApiServer::GuardedHandler([](const RouteContext &context) {
                         return HttpResponse(QJsonObject{{QStringLiteral("size"), context.request.body().size()}});
                     }));
        api.addRoute(QStringLiteral("/test/<arg>"), HttpMethod::Get, RouteAccess::anybody(),
                     ApiServer::GuardedHandler([](const RouteContext &context) {
                         return HttpResponse(QJsonObject{{QStringLiteral("name"), context.argument()}});
                     }));
    });
    start([](RequestLimits &limits) { limits.keepAliveMs = 300; });
    struct Case
    {
        const char *name;
        bool tls;
        QByteArray next;
        QByteArray answer;
    };
    const Case cases[] = {
        {"plain HTTP", false, "GET /test/second HTTP/1.1\r\nHost: x\r\n\r\n", "\"second\""},
        {"a large upload over TLS", true,
         "POST /test/upload HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer secret-key\r\nContent-Length: 60000\r\n\r\n"
             + QByteArray(60000, 'u'),
         "{\"size\":60000}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient waiting(c.tls ? server.httpsPort() : server.httpPort(), QHostAddress(), c.tls);
        waiting.send("GET /test/first HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(waiting.waitForText("\"first\""));
        whileBusy = [&waiting, &c] { waiting.send(c.next); };
        RawClient busy(server.httpPort());
        busy.send("GET /test/busy HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(busy.waitForAnswers(1));
        EXPECT_TRUE(waiting.waitForText(c.answer, 2000)) << waiting.received.toStdString();
        EXPECT_TRUE(waiting.connected());
    }
}

// Bytes written just before the thread went busy (a TLS session ticket written as the
// handshake ends, an earlier answer) wait in the server, not in its client: the client is not
// cut off for taking nothing while the thread could send nothing.
TEST_F(HttpLayer, AClientIsNotJudgedOnTimeTheThreadWasBusy)
{
    server.config().httpsEnabled = true;
    server.api().setTestRoutes([](ApiServer &api) {
        api.addRoute(QStringLiteral("/test/busy"), HttpMethod::Get, RouteAccess::anybody(),
                     ApiServer::GuardedHandler([](const RouteContext &) {
                         QThread::msleep(700);
                         return HttpResponse(HttpResponse::StatusCode::Ok);
                     }));
        api.addRoute(QStringLiteral("/test/<arg>"), HttpMethod::Get, RouteAccess::anybody(),
                     ApiServer::GuardedHandler([](const RouteContext &context) {
                         return HttpResponse(QJsonObject{{QStringLiteral("name"), context.argument()}});
                     }));
    });
    start([](RequestLimits &limits) {
        limits.answerFloorBytesPerSecond = 64 * 1024;
        limits.answerFloorWindowMs = 200;
    });
    const QByteArray busy = "GET /test/busy HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case
    {
        const char *name;
        bool tls;
        QByteArray requests;
        int answers;
    };
    const Case cases[] = {
        {"a long request right after the handshake", true, busy, 1},
        {"a long request after an answer, pipelined", false, "GET /test/first HTTP/1.1\r\nHost: x\r\n\r\n" + busy, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<HttpsClient> client = c.tls ? server.httpsClient() : server.httpClient();
        ASSERT_TRUE(client->connectToServer()) << client->lastError().toStdString();
        ASSERT_TRUE(client->sendRaw(c.requests));
        for (int i = 0; i < c.answers; ++i)
            EXPECT_EQ(client->readReply().status, 200) << client->lastError().toStdString();
        EXPECT_TRUE(client->isConnected());
    }
}

// With every place taken, a new connection makes room: the one that has made the least
// progress goes (the oldest unfinished head, then an idle one), never one that is busy.
TEST_F(HttpLayer, AFullServerMakesRoomByTheLeastProgress)
{
    start([](RequestLimits &limits) { limits.maxConnections = 3; });
    RawClient oldHead(server.httpPort(), QHostAddress(QStringLiteral("127.0.0.21")));
    oldHead.send("GET /test/a HTTP/1.1\r\n");
    RawClient body(server.httpPort(), QHostAddress(QStringLiteral("127.0.0.22")));
    body.send("POST /test/echo HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer secret-key\r\nContent-Length: 4\r\n\r\nab");
    RawClient idle(server.httpPort(), QHostAddress(QStringLiteral("127.0.0.23")));
    idle.send("GET /test/i HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(idle.waitForText("\"i\""));
    // The server's clock counts milliseconds: the next answer comes in a later one.
    QThread::msleep(5);

    RawClient first(server.httpPort(), QHostAddress(QStringLiteral("127.0.0.24")));
    first.send("GET /test/f HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(first.waitForText("\"f\"")) << "the fourth connection was not served";
    EXPECT_TRUE(oldHead.waitForClosed()) << "the unfinished head stayed";
    EXPECT_TRUE(idle.connected());

    RawClient second(server.httpPort(), QHostAddress(QStringLiteral("127.0.0.25")));
    second.send("GET /test/s HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(second.waitForText("\"s\""));
    // Of the two idle ones, the one idle longer goes.
    EXPECT_TRUE(idle.waitForClosed());
    EXPECT_TRUE(first.connected());
    body.send("cd");
    EXPECT_TRUE(body.waitForText("abcd")) << "the body in progress was cut";
}

// The connection that gives its place: of the address that holds the most, the least progress,
// then the oldest; a busy one never.
TEST(RoomGiver, TheAddressThatHoldsTheMostTheLeastProgressFirst)
{
    using P = ConnectionProgress;
    struct Case
    {
        const char *what;
        QList<RoomCandidate> candidates;
        qsizetype chosen;
    };
    const Case cases[] = {
        {"nothing open", {}, -1},
        {"every one busy", {{1, P::Busy, 0, 1}, {300, P::Busy, 0, 2}}, -1},
        {"a lone idle user beside a flooding address's bodies",
         {{1, P::Idle, 0, 1}, {210, P::AnonymousBody, 4095, 5}, {210, P::AnonymousBody, 4095, 6}},
         1},
        {"a lone client's unfinished head beside a flood of idle ones",
         {{1, P::Handshake, 0, 1}, {200, P::Idle, 0, 5}},
         1},
        {"the busiest address whose connections are all busy is passed over",
         {{300, P::Busy, 0, 1}, {20, P::Idle, 0, 9}, {1, P::Handshake, 0, 2}},
         1},
        {"closing, then handshake, then head, then anonymous body, then idle",
         {{5, P::Idle, 0, 1},
          {5, P::AnonymousBody, 10, 2},
          {5, P::Head, 0, 3},
          {5, P::Handshake, 0, 4},
          {5, P::Closing, 0, 5}},
         4},
        {"a handshake before a head", {{5, P::Idle, 0, 1}, {5, P::Head, 0, 2}, {5, P::Handshake, 0, 3}}, 2},
        {"a head before an anonymous body", {{5, P::AnonymousBody, 0, 1}, {5, P::Head, 0, 2}}, 1},
        {"the anonymous body that brought least", {{5, P::AnonymousBody, 4095, 1}, {5, P::AnonymousBody, 300, 2}}, 1},
        {"equal bodies: the older", {{5, P::AnonymousBody, 300, 7}, {5, P::AnonymousBody, 300, 2}}, 1},
        {"the oldest unfinished handshake",
         {{256, P::Handshake, 0, 30}, {256, P::Handshake, 0, 10}, {256, P::Head, 0, 1}},
         1},
        {"the idle one idle longest", {{2, P::Idle, 0, 40}, {2, P::Idle, 0, 20}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chooseRoomGiver(c.candidates), c.chosen);
    }
}

// A client that closes its connection and opens the next at once is not refused for the
// connection the server has not seen closed yet.
TEST_F(HttpLayer, ThePerAddressCountFollowsClosedConnectionsAtOnce)
{
    start([](RequestLimits &limits) { limits.maxConnectionsPerAddress = 2; });
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        RawClient a(server.httpPort());
        RawClient b(server.httpPort());
        a.send("GET /test/a HTTP/1.0\r\n\r\n");
        b.send("GET /test/b HTTP/1.0\r\n\r\n");
        ASSERT_TRUE(a.waitForText("\"a\""));
        ASSERT_TRUE(b.waitForText("\"b\""));
    }
    EXPECT_LE(server.api().http()->connectionCount(), 2);
}

TEST(Router, TriesRoutesInOrderWithArgumentsOfOneSegment)
{
    ServerConfig config;
    ApiServer api(config);
    const ApiServer::GuardedHandler ok = [](const RouteContext &) {
        return HttpResponse(HttpResponse::StatusCode::Ok);
    };
    api.addRoute(QStringLiteral("/r/<arg>"), HttpMethod::Get, RouteAccess::anybody(), ok);
    api.addRoute(QStringLiteral("/r/fixed"), HttpMethod::Get, RouteAccess::anybody(), ok);
    api.addRoute(QStringLiteral("/r/fixed"), HttpMethod::Post, RouteAccess::anybody().withRawBody(5000), ok);
    api.addRoute(QStringLiteral("/r/<arg>/x/<arg>"), HttpMethod::Get, RouteAccess::anybody(), ok);
    struct Case
    {
        HttpMethod method;
        QByteArray target;
        int route;
        QStringList arguments;
    };
    const Case cases[] = {
        {HttpMethod::Get, "/r/fixed", 0, {"fixed"}}, // the first rule that matches answers
        {HttpMethod::Head, "/r/fixed", 0, {"fixed"}},
        {HttpMethod::Post, "/r/fixed", 2, {}},
        {HttpMethod::Put, "/r/fixed", -1, {}},
        {HttpMethod::Get, "/r/a%20b", 0, {"a b"}},
        {HttpMethod::Get, "/r/%25", 0, {"%"}},
        {HttpMethod::Get, "/r/a%2Fb", -1, {}}, // decoded to two segments, as Qt's router saw it
        {HttpMethod::Get, "/r/a/x/b?q=1", 3, {"a", "b"}},
        {HttpMethod::Get, "/r/", -1, {}},
        {HttpMethod::Get, "/r/a/", -1, {}},
        {HttpMethod::Get, "/R/a", -1, {}},
        {HttpMethod::Unknown, "/r/a", -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const RouteMatch match = api.matchRoute(c.method, QUrl::fromEncoded(c.target).path());
        EXPECT_EQ(match.route, c.route);
        for (int i = 0; i < c.arguments.size(); ++i) {
            EXPECT_EQ(match.arguments[i], c.arguments.at(i));
        }
        if (c.route >= 0) {
            EXPECT_EQ(match.argumentCount, c.arguments.size());
        }
    }
    EXPECT_EQ(api.matchRoute(HttpMethod::Post, QStringLiteral("/r/fixed")).bodyLimit, 5000);
    EXPECT_EQ(api.routes().at(2).bodyLimit, 5000);
}

// A large answer goes out in pieces as its client takes them. A client that takes nothing
// while the server's ceiling of unsent bytes is full holds up the others only until the
// floor rate cuts it; the other client then gets its answer whole.
TEST_F(HttpLayer, LargeAnswersStreamUnderACeilingAndStalledClientsAreCut)
{
    start([](RequestLimits &limits) {
        limits.maxUnsentAnswerBytes = 64 * 1024;
        limits.answerFloorBytesPerSecond = 256 * 1024;
        limits.answerFloorWindowMs = 400;
    });
    QTcpSocket stalled;
    stalled.setReadBufferSize(1024); // takes nothing once its buffer is full
    stalled.connectToHost(QHostAddress::LocalHost, server.httpPort());
    ASSERT_TRUE(waitUntil([&] { return stalled.state() == QAbstractSocket::ConnectedState; }, 5000));
    stalled.write("GET /test/big HTTP/1.1\r\nHost: x\r\n\r\n");
    // Its answer fills the system's buffers and then the server's ceiling.
    ASSERT_TRUE(waitUntil([&] { return server.api().http()->unsentBytes() > 0; }, 5000));

    RawClient reader(server.httpPort());
    reader.send("GET /test/big HTTP/1.1\r\nHost: x\r\n\r\nGET /test/after HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(reader.waitForText("{\"name\":\"after\"}", 30000)) << reader.received.size();
    const qsizetype bodyAt = reader.received.indexOf("\r\n\r\n") + 4;
    EXPECT_EQ(headerOf(reader.received, "Content-Length"), QByteArray::number(bigBody().size()));
    EXPECT_TRUE(reader.received.mid(bodyAt, bigBody().size()) == bigBody());
    EXPECT_EQ(reader.answers(), (QStringList{"200", "200"}));

    // The server has let go of the stalled connection (its client, not reading, does not
    // see that yet).
    EXPECT_TRUE(waitUntil([&] { return server.api().http()->connectionCount() == 1; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return server.api().http()->unsentBytes() == 0; }, 5000));
}

// A connection that has ended is deleted by the event loop later. A server stopped before
// that must still end it while the server is whole: the connection reaches back into the
// server as it goes. The held deletions make the moment certain.
TEST_F(HttpLayer, StoppingEndsTheConnectionsThatWaitForTheirDeletion)
{
    class HoldDeletions : public QObject
    {
    public:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::DeferredDelete || !owner || watched->parent() != owner)
                return false;
            ++held;
            return true;
        }
        const QObject *owner = nullptr;
        int held = 0;
    } hold;
    start();
    hold.owner = server.api().http();
    QCoreApplication::instance()->installEventFilter(&hold);
    RawClient client(server.httpPort());
    client.send("GET /test/a HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(client.waitForText("\"a\""));
    EXPECT_TRUE(client.waitForClosed());
    EXPECT_TRUE(waitUntil([&] { return server.api().http()->connectionCount() == 0; }, 5000));
    EXPECT_GT(hold.held, 0);
    server.stop(); // the sanitizers see a connection that outlives the server's own part
    QCoreApplication::instance()->removeEventFilter(&hold);
}

// An answer made in slices: other requests are answered between its slices, a write waits until
// its last slice is made (so the answer reads one state), and a client that leaves midway stops
// the slices.
TEST_F(HttpLayer, SlicedAnswersLetReadsInBetweenAndHoldWritesBack)
{
    struct Slices : SlicedAnswer
    {
        Slices(QStringList &events, std::function<void()> &afterFirst, std::function<void()> &afterThird)
            : events(events), afterFirst(afterFirst), afterThird(afterThird)
        { }
        bool next() override
        {
            QThread::msleep(40);
            events.append(QStringLiteral("slice %1").arg(++made));
            seen.append(events.constLast());
            if (made == 1 && afterFirst)
                afterFirst();
            if (made == 3 && afterThird)
                afterThird();
            return made == 5;
        }
        HttpResponse take() override
        {
            events.append(QStringLiteral("taken"));
            return HttpResponse(QByteArray("text/plain"), seen.join(QLatin1Char(',')).toLatin1());
        }
        QStringList &events;
        std::function<void()> &afterFirst;
        std::function<void()> &afterThird;
        QStringList seen;
        int made = 0;
    };
    QStringList events;
    std::function<void()> afterFirst;
    std::function<void()> afterThird;
    server.api().setTestRoutes([&](ApiServer &api) {
        api.addRoute(QStringLiteral("/test/sliced"), HttpMethod::Get, RouteAccess::anybody(),
                     ApiServer::GuardedHandler([&](const RouteContext &) {
                         return HttpResponse::sliced(std::make_shared<Slices>(events, afterFirst, afterThird));
                     }));
        api.addRoute(QStringLiteral("/test/write"), HttpMethod::Post, RouteAccess::anybody(),
                     ApiServer::GuardedHandler([&](const RouteContext &) {
                         events.append(QStringLiteral("write"));
                         return HttpResponse(QJsonObject{{QStringLiteral("written"), true}});
                     }));
        api.addRoute(QStringLiteral("/test/<arg>"), HttpMethod::Get, RouteAccess::anybody(),
                     ApiServer::GuardedHandler([&](const RouteContext &context) {
                         events.append(QStringLiteral("read"));
                         return HttpResponse(QJsonObject{{QStringLiteral("name"), context.argument()}});
                     }));
    });
    start();
    RawClient writer(server.httpPort());
    RawClient reader(server.httpPort());
    afterFirst = [&] {
        writer.send("POST /test/write HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
        reader.send("GET /test/other HTTP/1.1\r\nHost: x\r\n\r\n");
    };
    RawClient slicedClient(server.httpPort());
    slicedClient.send("GET /test/sliced HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(slicedClient.waitForText("slice 5"));
    ASSERT_TRUE(writer.waitForText("\"written\""));
    ASSERT_TRUE(reader.waitForText("\"other\""));
    EXPECT_EQ(slicedClient.answers(), QStringList{"200"});
    EXPECT_TRUE(slicedClient.received.endsWith("\r\n\r\nslice 1,slice 2,slice 3,slice 4,slice 5"))
        << slicedClient.received.constData();
    EXPECT_EQ(headerOf(slicedClient.received, "Content-Length"), "39");
    const qsizetype read = events.indexOf(QStringLiteral("read"));
    EXPECT_GT(read, events.indexOf(QStringLiteral("slice 1"))) << events.join(' ').toStdString();
    EXPECT_LT(read, events.indexOf(QStringLiteral("slice 5"))) << events.join(' ').toStdString();
    EXPECT_GT(events.indexOf(QStringLiteral("write")), events.indexOf(QStringLiteral("taken")))
        << events.join(' ').toStdString();

    // A sliced answer asked for while a write waits begins after that write: answers made back
    // to back would otherwise hold it for good.
    events.clear();
    RawClient second(server.httpPort());
    afterFirst = [&] {
        afterFirst = nullptr;
        writer.send("POST /test/write HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    };
    afterThird = [&] {
        afterThird = nullptr;
        second.send("GET /test/sliced HTTP/1.1\r\nHost: x\r\n\r\n");
    };
    RawClient first(server.httpPort());
    first.send("GET /test/sliced HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(first.waitForText("slice 5"));
    ASSERT_TRUE(second.waitForText("slice 5"));
    const qsizetype written = events.indexOf(QStringLiteral("write"));
    EXPECT_GT(written, events.indexOf(QStringLiteral("taken"))) << events.join(' ').toStdString();
    EXPECT_LT(written, events.lastIndexOf(QStringLiteral("slice 1"))) << events.join(' ').toStdString();

    // A client that leaves: its slices stop, nothing is taken, and a write goes through.
    events.clear();
    afterFirst = nullptr;
    {
        RawClient leaving(server.httpPort());
        leaving.send("GET /test/sliced HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("slice 1")); }, 5000));
        leaving.abort();
    }
    RawClient after(server.httpPort());
    after.send("POST /test/write HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(after.waitForText("\"written\""));
    EXPECT_FALSE(events.contains(QStringLiteral("taken"))) << events.join(' ').toStdString();
    EXPECT_FALSE(events.contains(QStringLiteral("slice 5"))) << events.join(' ').toStdString();
}

// An answer made in slices that reads a state of its own holds no write back: a write that comes
// after its first slice is answered before its last. Beside an answer that holds writes, a write
// waits for that one alone, not for the other.
TEST_F(HttpLayer, SlicedAnswersOfAStateOfTheirOwnLetWritesInBetween)
{
    struct Slices : SlicedAnswer
    {
        Slices(QStringList &events, QString name, bool holds, int count, std::function<void()> &afterFirst)
            : events(events), name(std::move(name)), holds(holds), count(count), afterFirst(afterFirst)
        { }
        bool next() override
        {
            QThread::msleep(30);
            events.append(QStringLiteral("%1 %2").arg(name).arg(++made));
            if (made == 1 && afterFirst)
                std::exchange(afterFirst, nullptr)();
            return made == count;
        }
        HttpResponse take() override
        {
            events.append(name + QStringLiteral(" taken"));
            return HttpResponse(QByteArray("text/plain"), name.toLatin1());
        }
        bool holdsWrites() const override { return holds; }
        QStringList &events;
        QString name;
        bool holds;
        int count;
        std::function<void()> &afterFirst;
        int made = 0;
    };
    QStringList events;
    std::function<void()> afterFirst;
    server.api().setTestRoutes([&](ApiServer &api) {
        api.addRoute(QStringLiteral("/test/own"), HttpMethod::Get, RouteAccess::anybody(),
                     ApiServer::GuardedHandler([&](const RouteContext &) {
                         return HttpResponse::sliced(
                             std::make_shared<Slices>(events, QStringLiteral("own"), false, 8, afterFirst));
                     }));
        api.addRoute(QStringLiteral("/test/holding"), HttpMethod::Get, RouteAccess::anybody(),
                     ApiServer::GuardedHandler([&](const RouteContext &) {
                         return HttpResponse::sliced(
                             std::make_shared<Slices>(events, QStringLiteral("holding"), true, 2, afterFirst));
                     }));
        api.addRoute(QStringLiteral("/test/write"), HttpMethod::Post, RouteAccess::anybody(),
                     ApiServer::GuardedHandler([&](const RouteContext &) {
                         events.append(QStringLiteral("write"));
                         return HttpResponse(QJsonObject{{QStringLiteral("written"), true}});
                     }));
    });
    start();
    const QByteArray write = "POST /test/write HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
    RawClient writer(server.httpPort());
    afterFirst = [&] { writer.send(write); };
    RawClient own(server.httpPort());
    own.send("GET /test/own HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(writer.waitForText("\"written\""));
    ASSERT_TRUE(own.waitForText("\r\n\r\nown", 10000));
    EXPECT_LT(events.indexOf(QStringLiteral("write")), events.indexOf(QStringLiteral("own 8")))
        << events.join(' ').toStdString();

    // Both at once: the write waits for the holding answer's last slice, and comes before the
    // other's.
    events.clear();
    RawClient holding(server.httpPort());
    afterFirst = [&] {
        holding.send("GET /test/holding HTTP/1.1\r\nHost: x\r\n\r\n");
        afterFirst = [&] { writer.send(write); };
    };
    own.send("GET /test/own HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(holding.waitForText("\r\n\r\nholding", 10000));
    ASSERT_TRUE(writer.waitForAnswers(2, 10000));
    ASSERT_TRUE(own.waitForAnswers(2, 10000));
    const qsizetype written = events.indexOf(QStringLiteral("write"));
    EXPECT_GT(written, events.indexOf(QStringLiteral("holding taken"))) << events.join(' ').toStdString();
    EXPECT_LT(written, events.indexOf(QStringLiteral("own 8"))) << events.join(' ').toStdString();
}
