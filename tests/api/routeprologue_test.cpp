// The guards a route declares run in the registry, in one order, before its handler.
#include "server/api/commandroute.h"

#include "support/testcerts.h"
#include "support/testserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// SetUp makes this the server's authToken and the cases send it as their bearer token, so a call
// that carries it reaches the routes as an admin-key caller.
const QByteArray AdminKey = "prologue-admin-key";

// Starts one server per test with four POST routes that differ in the guards they declare. The
// route callbacks capture the fixture, so a test steers them through refuse and reads back
// executed while the server runs.
class RoutePrologue : public ::testing::Test
{
protected:
    // Settings and routes are handed over before start(). A fatal failure here keeps googletest
    // from running the test body, so no test sends calls to a server that did not start.
    void SetUp() override
    {
        ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
        server.config().authToken = QString::fromLatin1(AdminKey);
        // Kept above the 16 bytes that /test/open allows itself, so that a body between the two
        // limits tells which one was applied.
        server.config().maxBodyBytes = 64;
        server.api().setTestRoutes([this](ApiServer &api) {
            const RouteAccess access = RouteAccess::right(QStringLiteral("parts"), PermissionVerb::Add)
                                           .checking([this](const ApiCaller &caller) -> GuardAnswer {
                                               // Read anew for each request, so a test can switch
                                               // the refusal on and off without registering the
                                               // route again. Returning nullopt lets the next guard
                                               // have its turn.
                                               if (refuse && caller.adminKey)
                                                   return errorResponse(409, QStringLiteral("refused by the route"));
                                               return std::nullopt;
                                           })
                                           .withBody()
                                           .withDatabase();
            api.addRoute(QStringLiteral("/test/prologue/<arg>"), HttpMethod::Post, access,
                         ApiServer::GuardedHandler([](const RouteContext &) {
                             // The cases for this route all expect a refusal, so an answer from
                             // this handler shows up as a wrong status.
                             return HttpResponse(QJsonObject{{QStringLiteral("reached"), true}});
                         }));
            api.addRoute(QStringLiteral("/test/open/<arg>/<arg>"), HttpMethod::Post,
                         RouteAccess::anybody().withBody(16),
                         ApiServer::GuardedHandler([](const RouteContext &context) {
                             // Sends back what the handler was given, so the test can compare it
                             // from the client's side. Anonymous needs both signs: no user name
                             // and no admin key.
                             return HttpResponse(
                                 QJsonObject{{QStringLiteral("arguments"),
                                              QJsonArray::fromStringList(context.arguments)},
                                             {QStringLiteral("body"), context.body},
                                             {QStringLiteral("anonymous"),
                                              context.caller.userName.isEmpty() && !context.caller.adminKey}});
                         }));
            api.addRoute(QStringLiteral("/test/optional"), HttpMethod::Post,
                         RouteAccess::anybody().withBodyUnlessBlank(),
                         ApiServer::GuardedHandler([](const RouteContext &context) {
                             // Echoes the parsed body; for a blank request this is the empty
                             // object.
                             return HttpResponse(QJsonObject{{QStringLiteral("body"), context.body}});
                         }));
            // A command: its body step refuses {"bad": true}; its execute step notes that it ran.
            CommandRoute<QJsonObject> command;
            // A missing "bad" reads as false, so {} passes this step and goes on to the database
            // step. The accepted body becomes the work that the later steps share.
            command.body = [](const RouteContext &context, QJsonObject &work) -> GuardAnswer {
                if (context.body.value(QStringLiteral("bad")).toBool())
                    return errorResponse(400, QStringLiteral("refused by the body step"));
                work = context.body;
                return std::nullopt;
            };
            // Leaves a mark on the fixture, since the reply alone would not prove that a refused
            // command did no work.
            command.execute = [this](const RouteContext &, QJsonObject &, QString &) {
                executed = true;
                return Outcome::Done;
            };
            command.answers = [](const RouteContext &, const QJsonObject &) { return OutcomeAnswers(); };
            command.done = [](const RouteContext &, QJsonObject &work) { return HttpResponse(work); };
            // The access declares a right and a body but no database, yet a command without one is
            // expected to answer 503: that step comes with the command itself.
            addCommand(api, QStringLiteral("/test/command"), HttpMethod::Post,
                       RouteAccess::right(QStringLiteral("parts"), PermissionVerb::Add).withBody(), command);
        });
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    // It is given no database, which the 503 cases rely on.
    TestServer server;
    // Makes the check of /test/prologue answer 409 to an admin-key caller.
    bool refuse = false;
    // Starts false for each test, because googletest builds a new fixture object every time.
    bool executed = false;
};

} // namespace

// Cases fail more than one guard at once, so the status names the one that ran first. With the
// route refusing, text/plain and the broken body "{", the answer must be 409 and not 415; with
// text/plain and no database it must be 415 and not 503.
TEST_F(RoutePrologue, StepsRunInOrderAndTheFirstRefusalAnswers)
{
    struct Case
    {
        const char *name;
        bool refuse;
        // Empty means that no bearer token is sent, which makes the caller anonymous.
        QByteArray token;
        QByteArray contentType;
        QByteArray body;
        int status;
        QString message;
    };
    const QByteArray json = "application/json";
    const Case cases[] = {
        {"the caller before the route's own check", true, QByteArray(), json, "{}", 401,
         QStringLiteral("You are not logged in.")},
        {"the route's own check before the body", true, AdminKey, "text/plain", "{", 409,
         QStringLiteral("refused by the route")},
        {"the body before the database", false, AdminKey, "text/plain", "{}", 415,
         QStringLiteral("Content-Type must be application/json")},
        {"the database last", false, AdminKey, json, "{}", 503,
         QStringLiteral("no database is configured on this server")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before the call is sent, because the route's check reads it while the
        // request is handled.
        refuse = c.refuse;
        HttpCall call;
        call.method = "POST";
        call.path = "/test/prologue/x";
        if (!c.token.isEmpty())
            call.bearer(c.token);
        call.header("Content-Type", c.contentType);
        call.body = c.body;
        const HttpReply reply = server.send(call);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        EXPECT_EQ(reply.errorMessage(), c.message);
    }
}

// Uses the route open to anybody, so the call carries no token and the handler must see an
// anonymous caller.
TEST_F(RoutePrologue, TheHandlerGetsThePathArgumentsAndTheBody)
{
    HttpCall call;
    call.method = "POST";
    call.path = "/test/open/first/second";
    call.json(R"({"a":1})");
    const HttpReply reply = server.send(call);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // The two <arg> parts must arrive in the order they have in the path.
    EXPECT_EQ(reply.json().value(QStringLiteral("arguments")).toArray(),
              (QJsonArray{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(reply.json().value(QStringLiteral("body")).toObject(), (QJsonObject{{QStringLiteral("a"), 1}}));
    EXPECT_TRUE(reply.json().value(QStringLiteral("anonymous")).toBool());

    // The route's own limit, not [Api] MaxBodyBytes.
    call.json(R"({"a":"a longer text"})");
    // This body is 21 bytes: over the route's 16 but under the server's 64, so the 413 can only
    // come from the route's limit. The first body, of 7 bytes, fitted both.
    EXPECT_EQ(server.send(call).status, 413);
}

// Blank means empty or whitespace only, and then even a text/plain content type is accepted. As
// soon as there is anything else, the usual rules hold: 415 for the wrong type, 400 for broken
// JSON.
TEST_F(RoutePrologue, AnOptionalBodyOfBlanksIsNotRead)
{
    struct Case
    {
        const char *name;
        QByteArray contentType;
        QByteArray body;
        int status;
    };
    const Case cases[] = {
        {"nothing", QByteArray(), QByteArray(), 200},
        {"blanks without a content type", "text/plain", " \r\n\t ", 200},
        {"an object", "application/json", R"({"a":1})", 200},
        {"a body that is not JSON", "application/json", "{", 400},
        {"JSON without its content type", "text/plain", "{}", 415},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpCall call;
        call.method = "POST";
        call.path = "/test/optional";
        if (!c.contentType.isEmpty())
            call.header("Content-Type", c.contentType);
        call.body = c.body;
        const HttpReply reply = server.send(call);
        // Stops at a wrong status, since comparing the body of an unexpected answer would only add
        // noise.
        ASSERT_EQ(reply.status, c.status) << reply.body.toStdString();
        if (c.status == 200) {
            // Blank cases must reach the handler as an empty object; the one other case with
            // status 200 sends {"a":1}.
            const QJsonObject expected =
                c.body.trimmed().isEmpty() ? QJsonObject() : QJsonObject{{QStringLiteral("a"), 1}};
            EXPECT_EQ(reply.json().value(QStringLiteral("body")).toObject(), expected);
        }
    }
}

// As with the plain route, requests carry several reasons to be refused. A bad body without a
// token gives 401, the same body with the token gives 400 although there is no database either,
// and a good body gets as far as the 503.
TEST_F(RoutePrologue, ACommandRunsAccessBodyAndDatabaseBeforeItsWork)
{
    const struct
    {
        const char *name;
        QByteArray token;
        QByteArray body;
        int status;
        QString message;
    } cases[] = {
        {"access before the body step", QByteArray(), "{\"bad\":true}", 401, QStringLiteral("You are not logged in.")},
        {"the body step before the database", AdminKey, "{\"bad\":true}", 400,
         QStringLiteral("refused by the body step")},
        {"the database before the work", AdminKey, "{}", 503,
         QStringLiteral("no database is configured on this server")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HttpCall call;
        call.method = "POST";
        call.path = "/test/command";
        if (!c.token.isEmpty())
            call.bearer(c.token);
        call.header("Content-Type", "application/json");
        call.body = c.body;
        const HttpReply reply = server.send(call);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        EXPECT_EQ(reply.errorMessage(), c.message);
    }
    // Checked once after the loop: nothing resets the flag, so a run in any of the cases would
    // still be seen here.
    EXPECT_FALSE(executed);
}
