#include "server/api/requestlimits.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace testsupport;
using Verdict = HttpRequestFramer::Verdict;

namespace {

struct Fed
{
    Verdict verdict = Verdict::Pass;
    QList<HttpRequestFramer::Head> heads;
};

// Feeds the stream in pieces of the given size (0: all at once).
Fed feed(HttpRequestFramer &framer, const QByteArray &stream, qsizetype piece = 0, bool admit = true)
{
    Fed fed;
    const qsizetype step = piece > 0 ? piece : qMax<qsizetype>(stream.size(), 1);
    for (qsizetype at = 0; at < stream.size() && fed.verdict == Verdict::Pass; at += step) {
        fed.verdict = framer.feed(QByteArrayView(stream).sliced(at, qMin(step, stream.size() - at)),
                                  [&](const HttpRequestFramer::Head &head) {
                                      fed.heads.append(head);
                                      return admit;
                                  });
    }
    return fed;
}

} // namespace

TEST(RequestFramer, FollowsHeadsAndBodiesInAnyPieces)
{
    const QByteArray stream = "GET /api/a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n"
                              "POST /api/b HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello"
                              "PUT /api/c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "3;ext=1\r\nabc\r\n2\r\nde\r\n0\r\nX-Trailer: t\r\n\r\n"
                              "\r\nDELETE /api/d HTTP/1.1\nContent-Length: 0\n\n";
    for (qsizetype piece : {0, 1, 7}) {
        SCOPED_TRACE(piece);
        HttpRequestFramer framer(5);
        const Fed fed = feed(framer, stream, piece);
        EXPECT_EQ(fed.verdict, Verdict::Pass);
        ASSERT_EQ(fed.heads.size(), 4);
        EXPECT_EQ(fed.heads[0].method, "GET");
        EXPECT_EQ(fed.heads[0].target, "/api/a?x=1");
        EXPECT_EQ(fed.heads[1].contentLength, 5);
        EXPECT_TRUE(fed.heads[2].chunked);
        EXPECT_EQ(fed.heads[3].method, "DELETE");
    }
}

TEST(RequestFramer, StopsAtTheFirstBreach)
{
    struct Case
    {
        const char *name;
        QByteArray stream;
        Verdict verdict;
    };
    const Case cases[] = {
        {"length at the limit", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123456789", Verdict::Pass},
        {"length over the limit, before any body", "POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n", Verdict::BodyTooLarge},
        {"chunks over the limit", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n5\r\n", Verdict::BodyTooLarge},
        {"chunks at the limit", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n4\r\n0123\r\n0\r\n\r\n", Verdict::Pass},
        {"letters in the length", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", Verdict::Malformed},
        {"two different lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", Verdict::Malformed},
        {"a coding without chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", Verdict::Malformed},
        {"a bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", Verdict::Malformed},
        {"chunk data too long", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", Verdict::Malformed},
        {"a header line without a colon", "GET / HTTP/1.1\r\nnonsense\r\n\r\n", Verdict::Malformed},
        {"an endless head", "GET / HTTP/1.1\r\nX: " + QByteArray(HttpRequestFramer::maxHeadBytes, 'a'), Verdict::Malformed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequestFramer framer(10);
        EXPECT_EQ(feed(framer, c.stream, 3).verdict, c.verdict);
    }
    HttpRequestFramer refusing(10);
    EXPECT_EQ(feed(refusing, "GET / HTTP/1.1\r\n\r\n", 0, false).verdict, Verdict::Refused);
}

TEST(RequestRate, CountsPerAddressAndSecond)
{
    RequestRateCounter counter(2);
    const QString a = QStringLiteral("192.0.2.1");
    const QString b = QStringLiteral("192.0.2.2");
    EXPECT_TRUE(counter.admit(a, 1000));
    EXPECT_TRUE(counter.admit(a, 1500));
    EXPECT_FALSE(counter.admit(a, 1999));
    EXPECT_TRUE(counter.admit(b, 1999));
    EXPECT_TRUE(counter.admit(a, 2000));

    RequestRateCounter unlimited(0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(unlimited.admit(a, 0));
}

TEST(RequestLimitValues, FollowTheSettings)
{
    ServerConfig config;
    EXPECT_EQ(requestLimitsFor(config).maxBodyBytes, 28027560);
    config.maxFileBytes = 0;
    EXPECT_EQ(requestLimitsFor(config).maxBodyBytes, 5242880 / 3 * 4 + 262144);
    config.maxImageBytes = 0;
    EXPECT_EQ(requestLimitsFor(config).maxBodyBytes, 1048576);
    config.maxBodyBytes = 10;
    EXPECT_EQ(requestLimitsFor(config).maxBodyBytes, 262144);
    config.requestsPerSecond = 0;
    EXPECT_EQ(requestLimitsFor(config).requestsPerSecond, 0);
    config.requestsPerSecond = -5;
    EXPECT_EQ(requestLimitsFor(config).requestsPerSecond, 0);
}

class Limits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
        // Routes other than the uploads take bodies of up to MaxBodyBytes.
        server.config().maxBodyBytes = 262144;
        server.config().maxImageBytes = 0;
        server.config().maxFileBytes = 0;
        server.api().setTestRoutes([this](ApiServer &api) {
            api.addRoute(QStringLiteral("/test/size"), HttpMethod::Post, RouteAccess::anybody(),
                       ApiServer::RouteHandler([this](const HttpRequest &request) {
                           ++handled;
                           return QHttpServerResponse(QJsonObject{{QStringLiteral("size"), request.body().size()}});
                       }));
        });
    }

    void start()
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    TestServer server;
    int handled = 0;
};

TEST_F(Limits, OversizedBodyIsRefusedBeforeItArrives)
{
    start();
    const qint64 limit = 262144;
    ASSERT_EQ(server.api().requestLimits().maxBodyBytes, limit);

    struct Case
    {
        const char *name;
        HttpCall call;
        QByteArray firstPart;
    };
    HttpCall byLength;
    byLength.method = "POST";
    byLength.path = "/test/size";
    byLength.header("Content-Type", "application/json").header("Content-Length", QByteArray::number(limit + 1));
    HttpCall byChunks;
    byChunks.method = "POST";
    byChunks.path = "/test/size";
    byChunks.header("Transfer-Encoding", "chunked");
    const Case cases[] = {
        {"Content-Length", byLength, QByteArray(1000, 'x')},
        {"chunked", byChunks, QByteArray::number(limit + 1, 16) + "\r\n" + QByteArray(1000, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto client = server.httpsClient();
        // Only a small part of the body is sent: the answer must come without the rest.
        ASSERT_TRUE(client->sendHead(c.call, c.firstPart)) << client->lastError().toStdString();
        const HttpReply reply = client->readReply();
        ASSERT_EQ(reply.status, 413) << reply.error.toStdString();
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("request body larger than 262144 bytes"));
        EXPECT_EQ(reply.header("Content-Type"), "application/json");
        EXPECT_EQ(reply.header("Connection"), "close");
        EXPECT_EQ(reply.header("Cache-Control"), "no-store");
        EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(reply.header("Strict-Transport-Security"), "max-age=31536000");
        EXPECT_TRUE(client->waitForClosed(5000));
        EXPECT_EQ(log.matching(QStringLiteral("127.0.0.1 POST /test/size -> 413")).size(), 1);
    }
    EXPECT_EQ(handled, 0);

    // A body of exactly the limit, sent in pieces, reaches the route.
    auto client = server.httpsClient();
    HttpCall full = byLength;
    full.headers.last().second = QByteArray::number(limit);
    const QByteArray body(limit, 'y');
    ASSERT_TRUE(client->sendHead(full, body.left(100)));
    ASSERT_TRUE(client->sendRaw(body.mid(100, 200000)));
    ASSERT_TRUE(client->sendRaw(body.mid(200100)));
    const HttpReply reply = client->readReply();
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    EXPECT_EQ(reply.json().value(QStringLiteral("size")).toInt(), limit);
    EXPECT_EQ(handled, 1);
}

TEST_F(Limits, KeepAliveConnectionsStayInStep)
{
    start();
    auto client = server.httpsClient();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HttpCall call;
        call.method = "POST";
        call.path = "/test/size";
        const QByteArray body(1000 + round * 5000, 'z');
        call.header("Content-Length", QByteArray::number(body.size()));
        ASSERT_TRUE(client->sendHead(call, body.left(10)));
        ASSERT_TRUE(client->sendRaw(body.mid(10)));
        const HttpReply reply = client->readReply();
        ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
        EXPECT_EQ(reply.json().value(QStringLiteral("size")).toInt(), body.size());
        EXPECT_TRUE(client->isConnected());
    }
    // Two requests in one write.
    ASSERT_TRUE(client->sendRaw("GET /api/a HTTP/1.1\r\nHost: h\r\n\r\nPOST /test/size HTTP/1.1\r\nHost: h\r\n"
                                "Content-Length: 3\r\n\r\nabc"));
    EXPECT_EQ(client->readReply().status, 404);
    const HttpReply second = client->readReply();
    EXPECT_EQ(second.status, 200) << second.error.toStdString();
    EXPECT_EQ(second.json().value(QStringLiteral("size")).toInt(), 3);
}

TEST_F(Limits, TooManyRequestsPerSecond)
{
    server.config().requestsPerSecond = 2;
    start();
    LogCapture log;
    auto client = server.httpsClient();
    EXPECT_EQ(client->get("/api/one").status, 404);
    EXPECT_EQ(client->get("/api/two").status, 404);
    const HttpReply third = client->get("/api/three");
    ASSERT_EQ(third.status, 429) << third.error.toStdString();
    EXPECT_EQ(third.errorMessage(), QStringLiteral("too many requests - try again in a moment"));
    EXPECT_EQ(third.header("Cache-Control"), "no-store");
    EXPECT_TRUE(client->waitForClosed(5000));
    EXPECT_EQ(log.matching(QStringLiteral("127.0.0.1 GET /api/three -> 429")).size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST(IdleConnections, AreClosedAfterTheKeepAliveTime)
{
    RequestLimits limits;
    limits.keepAliveMs = 200;
    LimitedTcpServer listener(std::make_shared<RequestLimiter>(limits));
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&listener, &QTcpServer::pendingConnectionAvailable, &listener,
                     [&listener] { listener.nextPendingConnection(); });

    HttpsClient client(listener.serverPort(), false);
    ASSERT_TRUE(client.connectToServer());
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(client.sendRaw("GET / HTTP/1.1\r\n")); // activity restarts the clock
    EXPECT_TRUE(client.waitForClosed(5000));
    EXPECT_GE(timer.elapsed(), 150);
}
