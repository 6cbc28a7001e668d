#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(MissingRoute, AnswersJson404WithHeaders)
{
    ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
    TestServer server;
    server.enableHttp();
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    LogCapture log;
    const HttpReply reply = server.get("/api/nothing");
    ASSERT_EQ(reply.status, 404) << reply.error.toStdString();
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("no endpoint GET /api/nothing"));
    EXPECT_EQ(reply.header("Cache-Control"), "no-store");
    EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(reply.header("Strict-Transport-Security"), "max-age=31536000");
    EXPECT_EQ(log.matching(QStringLiteral("GET /api/nothing -> 404")).size(), 1) << log.lines().join('\n').toStdString();

    HttpCall call;
    call.path = "/api/nothing";
    const HttpReply plain = server.sendHttp(call);
    ASSERT_EQ(plain.status, 404) << plain.error.toStdString();
    EXPECT_FALSE(plain.hasHeader("Strict-Transport-Security"));
}
