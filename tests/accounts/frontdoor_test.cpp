/*
 * Tests which requests the API server lets in: the loopback rules for the Host and Origin headers,
 * and the limit on logins from one address. The first test calls the two header checks directly.
 * The others run a TestServer on an account database, once per backend, and send it calls over
 * HTTP or HTTPS. The fixture prepares the database before the server starts and gives the session
 * store a clock that the test moves, so no test sleeps through a wait. Results are read from the
 * reply's status, message and headers, from the user count in the database and from the session
 * store's failure counts.
 */
#include "accountstestdb.h"

#include "server/accounts/loginthrottle.h"
#include "server/accounts/passwords.h"
#include "server/accounts/userstore.h"
#include "server/api/apiserver.h"
#include "server/api/guards.h"
#include "support/testserver.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

using accountstest::TestDatabase;
using namespace testsupport;

namespace {

// Compared whole with the reply, so a change of wording in the server has to be made here too.
const QString refusedSetup = QStringLiteral(
    "Setting up this server without a login is open only to a browser or program on this PC that names it as "
    "localhost.");
// The text names the full window even when less of it is left; the exact remainder is in the
// Retry-After header.
const QString tooManyLogins = QStringLiteral("Too many logins from this address. Wait 10 seconds and try again.");

TEST(LocalSetupHosts, HostAndOriginNames)
{
    // Each value goes through both checks, so a row also shows that the one does not accept the
    // other's form: a Host has no scheme, an Origin needs one.
    struct Case
    {
        const char *value;
        bool host;   // as a Host header
        bool origin; // as an Origin header
    };
    // The accepted rows cover any letter case, an optional port, another address of the 127 block
    // and IPv6 with or without brackets. The refused ones include names that only begin with a
    // loopback name, a port with a letter in it, an unclosed bracket, a name inside brackets, a
    // scheme other than http or https, and an origin with a user part.
    const Case cases[] = {
        {"localhost", true, false},
        {"LOCALHOST:8443", true, false},
        {"127.0.0.1", true, false},
        {"127.0.0.1:80", true, false},
        {"127.9.8.7:1", true, false},
        {"[::1]", true, false},
        {"[::1]:8080", true, false},
        {"::1", true, false},
        {"http://localhost", false, true},
        {"https://LocalHost:8443", false, true},
        {"http://127.0.0.1:8080", false, true},
        {"http://[::1]:8080", false, true},
        {"rebind.attacker.example", false, false},
        {"rebind.attacker.example:80", false, false},
        {"localhost.attacker.example", false, false},
        {"127.0.0.1.attacker.example", false, false},
        {"localhost:80x", false, false},
        {"[::1", false, false},
        {"[localhost]", false, false},
        {"10.0.0.1", false, false},
        {"", false, false},
        {"null", false, false},
        {"http://rebind.attacker.example", false, false},
        {"http://localhost.attacker.example", false, false},
        {"file://localhost", false, false},
        {"http://user@localhost", false, false},
    };
    for (const Case &c : cases) {
        // Puts the value into the failure message, since the two expectations look alike for every
        // row.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(isLoopbackHostHeader(QByteArray(c.value)), c.host);
        EXPECT_EQ(isLoopbackOrigin(QByteArray(c.value)), c.origin);
    }
}

// One server on both listeners with the account tables and no admin key: the local set-up
// mode is open.
class FrontDoor : public ::testing::TestWithParam<DbBackend>
{
protected:
    void SetUp() override
    {
        // The order matters: the tables must exist before the server is given the connection, and
        // the empty key and the HTTP listener are settings made before start().
        VELLART_REQUIRE_BACKEND(GetParam());
        db.open(GetParam());
        // A fatal failure inside open() leaves only that function, so it has to be asked for here
        // before the connection is used.
        ASSERT_FALSE(HasFatalFailure());
        db.createAccountTables();
        server = std::make_unique<TestServer>();
        server->config().authToken.clear();
        server->enableHttp();
        server->api().setDatabase(db.connection.get());
        // The lambda reads the fixture's clockMs at each call, so a test moves the server's time
        // by assigning to that member.
        server->api().sessionStore().setClock([this] { return clockMs; });
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
    }

    // Ends the server while the database connection and the clock it uses still exist; left to the
    // destructors, clockMs would go first.
    void TearDown() override { server.reset(); }

    HttpReply send(bool tls, HttpCall call) { return tls ? server->send(call) : server->sendHttp(call); }

    int users()
    {
        const CDBQueryResult counted = db.connection->Exec(QStringLiteral("SELECT COUNT(*) FROM VL_Users"));
        EXPECT_TRUE(counted.Ok) << counted.Error.toStdString();
        // A failed count gives -1, which matches neither the 0 nor the 1 the tests expect, so an
        // error cannot pass for an empty table.
        return counted.Ok && !counted.Rows.isEmpty() ? counted.Rows.first().first().toInt() : -1;
    }

    // The stored text carries its own iteration count, so a test can choose a low one and still
    // log in with the real check.
    void addUser(const QString &name, const QString &password, int iterations)
    {
        CDBRecord_User user;
        user.UserName = name;
        user.DisplayName = name;
        user.PasswordHash = hashPassword(password, iterations);
        QString error;
        ASSERT_EQ(AddUser(*db.connection, user, error), DBResult::Done) << error.toStdString();
    }

    static HttpCall login(const QString &name, const QString &password)
    {
        // Only builds the call; the caller picks the client that sends it, and so the address it
        // comes from.
        HttpCall call;
        call.method = "POST";
        call.path = "/api/login";
        call.json(QJsonDocument(QJsonObject{{QStringLiteral("userName"), name}, {QStringLiteral("password"), password}})
                      .toJson(QJsonDocument::Compact));
        return call;
    }

    TestDatabase db;
    std::unique_ptr<TestServer> server;
    qint64 clockMs = 1700000000000;
};

TEST_P(FrontDoor, LocalSetupAnswersOnlyRequestsNamingThisPc)
{
    struct Case
    {
        const char *what;
        QByteArray host;   // empty: the client's own "localhost"
        QByteArray origin; // empty: none
        int status;
    };
    // One bad header is enough: the third and fourth rows have a loopback host and are still
    // refused for their origin, and the second has no origin at all.
    const Case refused[] = {
        {"foreign host with its own origin", "rebind.attacker.example", "http://rebind.attacker.example", 403},
        {"foreign host", "rebind.attacker.example:8080", "", 403},
        {"loopback host, foreign origin", "localhost", "http://rebind.attacker.example", 403},
        {"loopback host, null origin", "127.0.0.1", "null", 403},
    };
    // Both listeners must apply the same rule, so every row runs over each of them.
    for (const bool tls : {false, true}) {
        for (const Case &c : refused) {
            SCOPED_TRACE(std::string(c.what) + (tls ? " over HTTPS" : " over HTTP"));
            HttpCall make;
            make.method = "POST";
            make.path = "/api/users";
            make.json(R"({"userName": "mallory", "password": "a long enough password"})");
            make.header("Host", c.host);
            if (!c.origin.isEmpty())
                make.header("Origin", c.origin);
            const HttpReply reply = send(tls, make);
            EXPECT_EQ(reply.status, c.status) << reply.body.constData();
            EXPECT_EQ(reply.errorMessage(), refusedSetup);
            // The request is complete apart from its headers, so a count of zero shows that the
            // refusal came before the user was stored.
            EXPECT_EQ(users(), 0);

            // Merely asking for the session is refused too, not just requests that write.
            HttpCall session;
            session.path = "/api/session";
            session.header("Host", c.host);
            if (!c.origin.isEmpty())
                session.header("Origin", c.origin);
            EXPECT_EQ(send(tls, session).status, 403);
        }
    }

    // Host and origin need not agree with each other: the third row joins an IPv6 host on one port
    // with a localhost origin on another.
    const Case allowed[] = {
        {"localhost", "localhost", "", 200},
        {"127.0.0.1 with a port", "127.0.0.1:1234", "", 200},
        {"[::1] with a loopback origin", "[::1]:8443", "http://localhost:5173", 200},
        {"LOCALHOST with a 127.0.0.1 origin", "LOCALHOST", "https://127.0.0.1", 200},
    };
    for (const bool tls : {false, true}) {
        for (const Case &c : allowed) {
            SCOPED_TRACE(std::string(c.what) + (tls ? " over HTTPS" : " over HTTP"));
            HttpCall session;
            session.path = "/api/session";
            session.header("Host", c.host);
            if (!c.origin.isEmpty())
                session.header("Origin", c.origin);
            const HttpReply reply = send(tls, session);
            ASSERT_EQ(reply.status, 200) << reply.body.constData();
            EXPECT_TRUE(reply.json().value(QStringLiteral("open")).toBool());
        }
    }

    // The one successful creation comes last, because every refused row above expects an empty
    // user table.
    HttpCall make;
    make.method = "POST";
    make.path = "/api/users";
    make.json(R"({"userName": "boss", "password": "a long enough password"})");
    make.header("Host", "127.0.0.1");
    make.header("Origin", "http://localhost");
    const HttpReply made = send(false, make);
    EXPECT_EQ(made.status, 201) << made.body.constData();
    EXPECT_EQ(users(), 1);
}

TEST_P(FrontDoor, LoginsPerAddressAreLimited)
{
    // One real user, and wrong logins under names that do not exist: both cost a derivation.
    addUser(QStringLiteral("alice"), QStringLiteral("alice password"), 1000);
    const int limit = LoginAttemptLimit::defaultLimit;
    const QString address = QStringLiteral("127.0.0.1");
    // Kept apart because clockMs moves on, while the end of the window is reckoned from this
    // moment.
    const qint64 windowStart = clockMs;
    // The clock stands still in this loop, so all attempts fall at the window's start. Even turns
    // guess and odd turns are right; each right login clears the address's failure count, so the
    // guesses do not pile up into the other throttle's block.
    for (int i = 0; i < limit; ++i) {
        const HttpReply reply = i % 2 ? server->send(login(QStringLiteral("alice"), QStringLiteral("alice password")))
                                      : server->send(login(QStringLiteral("guess%1").arg(i), QStringLiteral("x")));
        ASSERT_EQ(reply.status, i % 2 ? 200 : 401) << i << ": " << reply.body.constData();
    }
    // Taken before the refused attempts, to be compared with the count after them.
    const int failures = server->api().sessionStore().addressThrottle().failures(address);

    // The right password is refused by the limit with a message of its own, not the wrong
    // passwords' one; the wait runs from the window's first login: 6.5 s left, said as 7.
    clockMs += 3500;
    const HttpReply refused = server->send(login(QStringLiteral("alice"), QStringLiteral("alice password")));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.errorMessage(), tooManyLogins);
    EXPECT_EQ(refused.header("Retry-After"), "7");
    const HttpReply refusedWrong = server->send(login(QStringLiteral("guess"), QStringLiteral("x")));
    EXPECT_EQ(refusedWrong.status, 429);
    EXPECT_EQ(refusedWrong.errorMessage(), tooManyLogins);
    // The refused attempts never reached the password check, which counts every wrong one.
    EXPECT_EQ(server->api().sessionStore().addressThrottle().failures(address), failures);

    // Another PC is not held up by that one.
    auto other = server->httpsClient();
    // Binding the client's end to a second loopback address makes the server see another peer
    // without a second machine.
    other->setLocalAddress(QHostAddress(QStringLiteral("127.0.0.2")));
    const HttpReply fromOther = other->request(login(QStringLiteral("alice"), QStringLiteral("alice password")));
    EXPECT_EQ(fromOther.status, 200) << fromOther.body.constData();

    // A client that waits what it was told gets in, and not a millisecond sooner.
    clockMs = windowStart + LoginAttemptLimit::defaultWindowMs - 1;
    const HttpReply lastRefused = server->send(login(QStringLiteral("alice"), QStringLiteral("alice password")));
    EXPECT_EQ(lastRefused.status, 429);
    EXPECT_EQ(lastRefused.header("Retry-After"), "1");
    clockMs += 1;
    EXPECT_EQ(server->send(login(QStringLiteral("alice"), QStringLiteral("alice password"))).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, FrontDoor, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
