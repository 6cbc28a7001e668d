// A plain HTTP request sent to the HTTPS port, as curl and a raw socket send it to the real
// program: a plain 400 that names the https:// address, then the end of the connection.
#include "frontdoor/frontdoorfixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace frontdoor {
namespace {

using testsupport::HttpReply;
using testsupport::ProcessResult;

// Adds the expected error object to the shared fixture. Both tests parse the answer and compare
// whole JSON objects, so key order and white space do not matter, but an extra or missing field
// fails.
class FrontDoorPlainHttp : public FrontDoorTest
{
protected:
    // The error object, as every error answer has it.
    QJsonObject expectedError(const char *host) const
    {
        const QString message = QStringLiteral("This port speaks HTTPS: use https://%1:%2/ instead of http://.")
                                    .arg(QLatin1String(host))
                                    .arg(port());
        return QJsonObject{{QStringLiteral("error"),
                            QJsonObject{{QStringLiteral("status"), 400}, {QStringLiteral("message"), message}}}};
    }
};

// Gives the value of the first header with this name, compared without regard to case. An absent
// header and one with an empty value both come back empty, so a check for isEmpty() covers both.
QByteArray headerOf(const QByteArray &answer, const QByteArray &name)
{
    // The cut at the blank line keeps text in the body from being taken for a header. Splitting at
    // LF leaves a CR at the end of each line, which trimmed() takes off below.
    for (const QByteArray &line : answer.left(answer.indexOf("\r\n\r\n")).split('\n')) {
        // The colon is part of the comparison, so that a name does not match a longer one that
        // begins with it.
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
    // The -w option adds a line feed and the status after the body. curl gives up after 10 s,
    // before the 15 s allowed for the process, so a server that hangs shows up as curl's own error
    // text.
    const ProcessResult result =
        runClient(curl,
                  {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("10"), QStringLiteral("-w"),
                   QStringLiteral("\n%{http_code}"), QStringLiteral("http://127.0.0.1:%1/api/health").arg(port())},
                  15000);
    // Without --fail, curl exits with 0 on a 400 too; another exit code means that the transfer
    // itself failed.
    ASSERT_TRUE(result.finished && result.exitCode == 0) << result.out.toStdString() << result.err.toStdString();
    const QList<QByteArray> lines = result.out.split('\n');
    // The body must be a single line of JSON, followed by the status line. This has to be an
    // ASSERT because both entries are indexed below.
    ASSERT_EQ(lines.size(), 2) << result.out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object(), expectedError("127.0.0.1")) << result.out.toStdString();
    EXPECT_EQ(lines[1], "400");
    EXPECT_TRUE(server().waitForLog(QStringLiteral("127.0.0.1 GET /api/health -> 400"), 5000))
        << server().allText().right(3000).toStdString();
}

// Sent in pieces, so that the first bytes alone cannot tell; with and without a Host header.
TEST_F(FrontDoorPlainHttp, RawRequestsGetAPlainAnswerAndTheConnectionCloses)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> pieces;
        const char *host;
        // The answer must then have a Content-Length but no body.
        bool headOnly;
        // The path is expected without its query: /api/status?x=1 is logged as /api/status.
        const char *logLine;
    };
    // The header already has the port, and the address in the answer must still show it just once.
    const QByteArray hostLine = "Host: localhost:" + QByteArray::number(port()) + "\r\n";
    const Case cases[] = {
        {"Host header",
         {"G", "ET /api/status?x=1 HTTP/1.1\r\n" + hostLine + "\r\n"},
         "localhost",
         false,
         "127.0.0.1 GET /api/status -> 400"},
        {"no Host header",
         {"POST", " /api/login HTTP/1.0\r\nContent-Length: 2\r\n\r\n{}"},
         "127.0.0.1",
         false,
         "127.0.0.1 POST /api/login -> 400"},
        {"HEAD",
         {"HEAD /api/health HTTP/1.1\r\n" + hostLine + "\r\n"},
         "localhost",
         true,
         "127.0.0.1 HEAD /api/health -> 400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port());
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
        for (const QByteArray &piece : c.pieces) {
            socket.write(piece);
            // Emptying the socket's buffer before the next piece keeps Qt from joining the pieces
            // into one write.
            ASSERT_TRUE(waitUntil([&] { return socket.bytesToWrite() == 0; }, 5000));
        }
        QByteArray answer;
        // The wait ends on the disconnect and not on a complete answer, since the close is itself
        // under test. Reading inside the condition gathers an answer that arrives in parts.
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
        const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
        EXPECT_GT(headerOf(answer, "Content-Length").toInt(), 0);
        // A HEAD answer states the length a body would have, so the length is compared with the
        // bytes received only for the other methods.
        if (c.headOnly) {
            EXPECT_TRUE(body.isEmpty()) << body.toStdString();
        } else {
            EXPECT_EQ(headerOf(answer, "Content-Length").toInt(), body.size());
            EXPECT_EQ(QJsonDocument::fromJson(body).object(), expectedError(c.host)) << body.toStdString();
        }
        EXPECT_TRUE(server().waitForLog(QLatin1String(c.logLine), 5000));
    }

    // TLS clients on the same port are served as before.
    auto client = https(5000);
    const HttpReply reply = client->get("/api/health");
    EXPECT_EQ(reply.status, 200) << reply.error.toStdString();
    // The header is there over TLS, so its absence above belongs to the plain answer alone.
    EXPECT_FALSE(reply.header("Strict-Transport-Security").isEmpty());
}

} // namespace
} // namespace frontdoor
