// A plain HTTP request sent to the HTTPS port, as curl and a raw socket send it to the real
// program: a plain 400 that names the https:// address, then the end of the connection.
#include "frontdoor/frontdoorfixture.h"

#include <QStandardPaths>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace frontdoor {
namespace {

using testsupport::HttpReply;
using testsupport::ProcessResult;

class FrontDoorPlainHttp : public FrontDoorTest
{
protected:
    QByteArray expectedBody(const char *host) const
    {
        return QStringLiteral("{\"error\":{\"status\":400,\"message\":\"This port speaks HTTPS: use https://%1:%2/ "
                              "instead of http://.\"}}")
            .arg(QLatin1String(host))
            .arg(port())
            .toUtf8();
    }
};

QByteArray headerOf(const QByteArray &answer, const QByteArray &name)
{
    for (const QByteArray &line : answer.left(answer.indexOf("\r\n\r\n")).split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}

TEST_F(FrontDoorPlainHttp, CurlIsToldToUseHttps)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    const ProcessResult result =
        runClient(curl,
                  {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("10"), QStringLiteral("-w"),
                   QStringLiteral("\n%{http_code}"), QStringLiteral("http://127.0.0.1:%1/api/health").arg(port())},
                  15000);
    ASSERT_TRUE(result.finished && result.exitCode == 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_EQ(result.out, expectedBody("127.0.0.1") + "\n400");
    EXPECT_TRUE(server().waitForLog(QStringLiteral("127.0.0.1 GET /api/health 400"), 5000));
}

// Sent in pieces, so that the first bytes alone cannot tell; with and without a Host header.
TEST_F(FrontDoorPlainHttp, RawRequestsGetAPlainAnswerAndTheConnectionCloses)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> pieces;
        const char *host;
        bool headOnly;
    };
    const QByteArray hostLine = "Host: localhost:" + QByteArray::number(port()) + "\r\n";
    const Case cases[] = {
        {"Host header", {"G", "ET /api/status?x=1 HTTP/1.1\r\n" + hostLine + "\r\n"}, "localhost", false},
        {"no Host header", {"POST", " /api/login HTTP/1.0\r\nContent-Length: 2\r\n\r\n{}"}, "127.0.0.1", false},
        {"HEAD", {"HEAD /api/health HTTP/1.1\r\n" + hostLine + "\r\n"}, "localhost", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port());
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
        for (const QByteArray &piece : c.pieces) {
            socket.write(piece);
            ASSERT_TRUE(waitUntil([&] { return socket.bytesToWrite() == 0; }, 5000));
        }
        QByteArray answer;
        const bool closed = waitUntil(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            5000);
        answer += socket.readAll();
        EXPECT_TRUE(closed) << "the server kept the connection open";
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 Bad Request\r\n")) << answer.toStdString();
        EXPECT_EQ(headerOf(answer, "Content-Type"), "application/json");
        EXPECT_EQ(headerOf(answer, "Connection"), "close");
        EXPECT_EQ(headerOf(answer, "X-Content-Type-Options"), "nosniff");
        EXPECT_TRUE(headerOf(answer, "Strict-Transport-Security").isEmpty()) << "HSTS without TLS";
        const QByteArray body = expectedBody(c.host);
        EXPECT_EQ(headerOf(answer, "Content-Length").toInt(), body.size());
        EXPECT_EQ(answer.mid(answer.indexOf("\r\n\r\n") + 4), c.headOnly ? QByteArray() : body);
    }

    // TLS clients on the same port are served as before.
    auto client = https(5000);
    const HttpReply reply = client->get("/api/health");
    EXPECT_EQ(reply.status, 200) << reply.error.toStdString();
    EXPECT_FALSE(reply.header("Strict-Transport-Security").isEmpty());
}

} // namespace
} // namespace frontdoor
