/*
 * Requests paths and methods that have no route and checks that the 404 comes back as a JSON error
 * with the common headers and one line in the log. The fixture starts a fresh server for each
 * test, with plain HTTP switched on beside HTTPS. One test goes through send and expects
 * Strict-Transport-Security, the other through sendHttp and expects it to be absent.
 */
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace testsupport;

class MissingRoute : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so missing certificates show
        // up as their own error text and not as a failed request.
        ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
        server.enableHttp();
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    TestServer server;
};

TEST_F(MissingRoute, AnswersJson404WithTheCommonHeaders)
{
    struct Case
    {
        // A method the server has no name for is reported as OTHER, in the answer and in the log:
        // TRACE /api/x becomes "OTHER /api/x". The path is reported percent-decoded, so
        // some%20thing%2Fx reads "some thing/x".
        QByteArray method;
        QByteArray path;
        QString message;
        QString logged;
    } cases[] = {
        {"GET", "/api/nothing", QStringLiteral("no endpoint GET /api/nothing"),
         QStringLiteral("127.0.0.1 GET /api/nothing -> 404")},
        {"PATCH", "/api/parts", QStringLiteral("no endpoint PATCH /api/parts"),
         QStringLiteral("127.0.0.1 PATCH /api/parts -> 404")},
        {"TRACE", "/api/x", QStringLiteral("no endpoint OTHER /api/x"),
         QStringLiteral("127.0.0.1 OTHER /api/x -> 404")},
        {"GET", "/api/some%20thing%2Fx", QStringLiteral("no endpoint GET /api/some thing/x"),
         QStringLiteral("127.0.0.1 GET /api/some thing/x -> 404")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new capture for each case keeps the lines of earlier requests out of the comparison at
        // the end of the loop.
        LogCapture log;
        HttpCall call;
        call.method = c.method;
        call.path = c.path;
        const HttpReply reply = server.send(call);
        ASSERT_EQ(reply.status, 404) << reply.error.toStdString();
        EXPECT_EQ(reply.json().value(QStringLiteral("error")).toObject().value(QStringLiteral("status")).toInt(), 404);
        EXPECT_EQ(reply.errorMessage(), c.message);
        EXPECT_EQ(reply.header("Content-Type"), "application/json");
        EXPECT_EQ(reply.header("Cache-Control"), "no-store");
        EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(reply.header("Strict-Transport-Security"), "max-age=31536000");
        // Comparing the whole list proves that the request left exactly one such line, not merely
        // that the line is among others.
        EXPECT_EQ(log.matching(QStringLiteral(" -> ")), QStringList{c.logged});
    }
}

TEST_F(MissingRoute, PlainHttpHasNoStrictTransportSecurity)
{
    HttpCall call;
    call.path = "/api/nothing";
    const HttpReply reply = server.sendHttp(call);
    ASSERT_EQ(reply.status, 404) << reply.error.toStdString();
    EXPECT_EQ(reply.header("Cache-Control"), "no-store");
    EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(reply.hasHeader("Strict-Transport-Security"));
}
