// The headers a route sets reach the client, whatever their name; the layer keeps the
// framing its own and leaves out a header that would break the head.
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Serves one route whose answer mixes ordinary, repeated, replaced, framing and malformed headers.
// One test reads it through the test client, the other through curl, so both judge the same
// answer.
class ResponseHeaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
        // The route is handed over before start() and is open to anybody, so the requests below
        // need no token.
        server.api().setTestRoutes([](ApiServer &api) {
            api.addRoute(QStringLiteral("/test/headers"), HttpMethod::Get, RouteAccess::anybody(),
                         ApiServer::GuardedHandler([](const RouteContext &) {
                             HttpResponse answer(QJsonObject{{QStringLiteral("items"), 3}});
                             answer.addHeader("X-Total-Count", "42");
                             answer.addHeader("Link", "</a>; rel=\"next\"");
                             // addHeader appends, so a second Link stands beside the first, in the
                             // order they were added.
                             answer.addHeader("Link", "</b>; rel=\"last\"");
                             answer.addHeader("X-Replaced", "first");
                             // setHeader replaces, and it matches names without regard to case:
                             // "x-replaced" removes the value stored under "X-Replaced".
                             answer.setHeader("x-replaced", "second");
                             // The layer frames the answer: these never reach the wire.
                             answer.addHeader("Content-Length", "999");
                             // Written out as it is, the line break would end this header and
                             // start a second one named X-Injected.
                             answer.addHeader("X-Split", "a\r\nX-Injected: 1");
                             // HTTP does not allow a space in a header name.
                             answer.addHeader("Bad Name", "x");
                             return answer;
                         }));
        });
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    TestServer server;
};

} // namespace

TEST_F(ResponseHeaders, EveryHeaderARouteSetsReachesTheClient)
{
    LogCapture log;
    const HttpReply reply = server.send("GET", "/test/headers");
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    EXPECT_EQ(reply.header("X-Total-Count"), "42");
    QList<QByteArray> links;
    QList<QByteArray> replaced;
    // The loop walks the raw header list and counts, because a second Content-Length or a leftover
    // "first" would only show up as an extra entry.
    int lengths = 0;
    for (const auto &h : reply.headers) {
        if (h.first.compare("Link", Qt::CaseInsensitive) == 0)
            links.append(h.second);
        if (h.first.compare("X-Replaced", Qt::CaseInsensitive) == 0)
            replaced.append(h.second);
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            ++lengths;
    }
    EXPECT_EQ(links, (QList<QByteArray>{"</a>; rel=\"next\"", "</b>; rel=\"last\""}));
    EXPECT_EQ(replaced, (QList<QByteArray>{"second"}));
    EXPECT_EQ(lengths, 1);
    // The length must be that of the real body, 11 bytes for {"items":3}, and not the 999 the
    // route asked for.
    EXPECT_EQ(reply.header("Content-Length"), QByteArray::number(reply.body.size()));
    EXPECT_FALSE(reply.hasHeader("X-Split"));
    EXPECT_FALSE(reply.hasHeader("X-Injected"));
    EXPECT_EQ(reply.json().value(QStringLiteral("items")).toInt(), 3);
    // The layer's own headers are still there.
    EXPECT_EQ(reply.header("Cache-Control"), "no-store");
    EXPECT_EQ(reply.header("Strict-Transport-Security"), "max-age=31536000");
    // One line each for X-Split and Bad Name. The count is also what covers Bad Name, which has no
    // check of its own above. The route's Content-Length is replaced without such a line.
    EXPECT_EQ(log.matching(QStringLiteral("was left out")).size(), 2);
}

// curl reads the header like any client would.
TEST_F(ResponseHeaders, CurlSeesTheTotalCount)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    QProcess process;
    // With "-D -" curl writes the head to standard output in front of the body, so one buffer
    // holds the whole answer. "--cacert" makes it verify the server against the test root. Its
    // limit of 20 seconds is shorter than the 30 seconds waited below, so a stuck request ends
    // with curl's own exit code and error text.
    process.start(curl, {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("20"),
                         QStringLiteral("--cacert"), testCerts().rootCa, QStringLiteral("-D"), QStringLiteral("-"),
                         QStringLiteral("https://127.0.0.1:%1/test/headers").arg(server.httpsPort())});
    // The server answers in this thread: the event loop runs while curl waits for it.
    ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith("HTTP/1.1 200 OK\r\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\r\nX-Total-Count: 42\r\n")) << out.toStdString();
    EXPECT_FALSE(out.contains("X-Injected")) << out.toStdString();
    // The blank line, then the body, then nothing more: the head ended where it should.
    EXPECT_TRUE(out.endsWith("\r\n\r\n{\"items\":3}")) << out.toStdString();
}
