/*
 * Posts to one guarded route and checks which guard stops a request, with what status, sentence
 * and headers, and that a request which passes them all reaches the handler. With the admin key
 * set, the cases follow the order of the guards: login, body size, content type, JSON, database.
 * Each case satisfies the guards before the one it is meant to fail. SetUp only adds the route;
 * each test calls start() itself, after it has set the configuration or the fakes it needs at
 * startup.
 */
#include "apifakes.h"

#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A test-only route that declares the guards every writing route declares; the registry's
// prologue runs them in its order.
void addGuardedRoute(TestServer &server)
{
    server.api().setTestRoutes([](ApiServer &api) {
        api.addRoute(QStringLiteral("/test/guarded"), HttpMethod::Post,
                     RouteAccess::right(QStringLiteral("parts"), PermissionVerb::Add).withBody().withDatabase(),
                     ApiServer::GuardedHandler([](const RouteContext &context) {
                         // Echoes the parsed body, so that a test can tell that the handler ran
                         // and was given the object that was sent.
                         return HttpResponse(QJsonObject{{QStringLiteral("received"), context.body}});
                     }));
    });
}

// Builds the POST for one case. A null QByteArray leaves its header out altogether, while an empty
// but non-null one would send the header without a value.
HttpCall guarded(const QByteArray &authorization, const QByteArray &contentType, const QByteArray &body)
{
    HttpCall call;
    call.method = "POST";
    call.path = "/test/guarded";
    if (!authorization.isNull())
        call.header("Authorization", authorization);
    if (!contentType.isNull())
        call.header("Content-Type", contentType);
    call.body = body;
    return call;
}

struct Case
{
    const char *name;
    QByteArray authorization;
    QByteArray contentType;
    QByteArray body;
    int status;
    QString message; // a prefix
};

void runCases(TestServer &server, const QList<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A connection of its own: a body over the limit is refused before it arrives, and
        // the connection is closed with that answer.
        auto client = server.httpsClient();
        const HttpReply reply = client->request(guarded(c.authorization, c.contentType, c.body));
        ASSERT_EQ(reply.status, c.status) << reply.error.toStdString() << reply.body.toStdString();
        // Only the start is compared because some sentences go on with text from elsewhere, such
        // as the JSON parser's reason after "invalid JSON at offset 1: ".
        EXPECT_TRUE(reply.errorMessage().startsWith(c.message)) << reply.errorMessage().toStdString();
        // Route answers get the common headers from the after-request handler.
        EXPECT_EQ(reply.header("Cache-Control"), "no-store");
        EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(reply.header("Strict-Transport-Security"), "max-age=31536000");
        // A 401 also has to name the scheme to use and tell the client whether logging in is
        // possible. The cases that expect it run without a database or an account directory, and
        // both flags are expected to be false.
        if (c.status == 401) {
            EXPECT_EQ(reply.header("WWW-Authenticate"), "Bearer realm=\"VellartServer\"");
            EXPECT_FALSE(reply.json().value(QStringLiteral("loginAvailable")).toBool());
            EXPECT_FALSE(reply.json().value(QStringLiteral("noLogins")).toBool());
        }
    }
}

} // namespace

class RouteGuards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
        addGuardedRoute(server);
    }

    // Kept apart from SetUp so that a test can change the configuration first. A failed start ends
    // only this helper, not the test that called it.
    void start()
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    TestServer server;
};

TEST_F(RouteGuards, WithTheAdminKey)
{
    server.config().authToken = QStringLiteral("s3cret");
    // Small enough for a short body to exceed it: {"a":"xyz1"} has 12 bytes, while the bodies of
    // the other cases have at most 3.
    server.config().maxBodyBytes = 10;
    start();
    const QByteArray json = "application/json";
    const QByteArray key = "Bearer s3cret";
    const QString notLoggedIn = QStringLiteral("You are not logged in.");
    // Any Authorization header that does not match gets this sentence, whether the token, its case
    // or the scheme is wrong; only a missing header gets the other one. No database is set in this
    // test, yet only the last case answers 503, which shows that the database guard comes after
    // the others.
    const QString notValid = QStringLiteral("The login has ended, or the token is not valid.");
    runCases(server, {
                         {"no Authorization", QByteArray(), json, "{}", 401, notLoggedIn},
                         {"a wrong token", "Bearer nope", json, "{}", 401, notValid},
                         {"the key in other case", "bearer S3CRET", json, "{}", 401, notValid},
                         {"basic", "Basic czNjcmV0", json, "{}", 401, notValid},
                         {"the key as a bare word", "s3cret", json, "{}", 401, notValid},
                         {"over MaxBodyBytes", key, json, R"({"a":"xyz1"})", 413,
                          QStringLiteral("request body larger than 10 bytes")},
                         {"no Content-Type", key, QByteArray(), "{}", 415,
                          QStringLiteral("Content-Type must be application/json")},
                         {"not JSON", key, json, "{", 400, QStringLiteral("invalid JSON at offset 1: ")},
                         {"an array", key, json, "[1]", 400, QStringLiteral("the request body must be a JSON object")},
                         {"no database", key, "application/json; charset=utf-8", "{}", 503,
                          QStringLiteral("no database is configured on this server")},
                     });
}

TEST_F(RouteGuards, WithoutTheAdminKey)
{
    FakeDatabase database;
    // The database is closed and cannot be opened on demand either, so the guard has no way to
    // recover during the request.
    database.open = false;
    database.canOpen = false;
    server.api().setDatabase(&database);
    start();
    LogCapture log;
    // Without a token and with the database down nobody gets past the guards.
    runCases(server, {{"database down", QByteArray(), "application/json", "{}", 503,
                       QStringLiteral("the database is unavailable")}});
    EXPECT_TRUE(log.contains(QStringLiteral("database unavailable: connection refused")));
    // Counting the line proves that the refused request was logged once, with its final status.
    EXPECT_EQ(log.matching(QStringLiteral("127.0.0.1 POST /test/guarded -> 503")).size(), 1);

    // With the database up and no users, a loopback caller sets the server up.
    database.canOpen = true;
    // The server takes ownership of the fake, so its user count is set before the move. Both this
    // and the change to canOpen happen while the server runs and count from the next request on.
    auto owned = std::make_unique<FakeAccounts>();
    owned->users = 0;
    server.api().setAccountDirectory(std::move(owned));
    const HttpReply reply = server.send(guarded(QByteArray(), "application/json", R"({"a":1})"));
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // The value 1 comes back out of the echoed body, so the request went through all guards to the
    // handler without any token.
    EXPECT_EQ(reply.json().value(QStringLiteral("received")).toObject().value(QStringLiteral("a")).toInt(), 1);
}

TEST_F(RouteGuards, AFailedUserCountGrantsNothing)
{
    FakeDatabase database;
    server.api().setDatabase(&database);
    auto owned = std::make_unique<FakeAccounts>();
    // A count of -1 stands for a failed query. It must not be treated like the 0 of the test
    // above, which lets a loopback caller in without a token; otherwise a database error would
    // open the server.
    owned->users = -1;
    server.api().setAccountDirectory(std::move(owned));
    start();
    runCases(server, {{"count fails", QByteArray(), "application/json", "{}", 503,
                       QStringLiteral("the database is unavailable")}});
}

TEST_F(RouteGuards, AnotherMethodIsAMissingRoute)
{
    start();
    HttpCall call;
    // The call keeps its default method, GET, while the route is registered for POST only. The
    // answer is 404 and not the 503 of a missing database, so the guards of the POST route do not
    // run for it.
    call.path = "/test/guarded";
    const HttpReply reply = server.send(call);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("no endpoint GET /test/guarded"));
}
