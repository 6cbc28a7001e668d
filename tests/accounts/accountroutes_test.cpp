/*
 * Drives the account routes (login, logout, session, password, users, groups, audit log) over
 * HTTPS against a server running in the test process. SetUp gives each test a new Instance; seed()
 * then makes the administrator boss, the group stock and the plain user clerk, and leaves both
 * tokens in the fixture. A test that needs an admin key, injected database faults or missing
 * tables calls reset() with those flags before seed(), since reset() throws the accounts away.
 * Many tests are tables of Case rows sent in order to one server, so a row meets whatever the rows
 * before it left behind.
 */
#include "accountstestdb.h"

#include "server/accounts/auditlog.h"
#include "server/accounts/userstore.h"
#include "server/api/apiserver.h"
#include "server/db/backupmanager.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using accountstest::FaultyConnection;
using accountstest::TestDatabase;
using testsupport::DbBackend;
using namespace testsupport;

namespace {

// The passwords are joined into JSON text without escaping, so they must hold no quote or
// backslash. They also have to meet the minimum of eight characters.
const QByteArray bossPassword = "boss password 1";
const QByteArray clerkPassword = "clerk password 1";
// Must contain lower-case letters: the test of the scheme word sends it in upper case and expects
// a refusal.
const QByteArray adminKey = "the-admin-key-of-this-test";
const QString onlyAdmin = QStringLiteral("Only an administrator may do that.");

// One server over HTTPS on a port the OS picks, with its own database holding the account
// tables. The database is declared first so it outlives the server.
struct Instance
{
    TestDatabase db;
    // Null unless the instance was made with throughFaults. It wraps db's connection and the
    // server uses it, so it has to stand between the two: it is destroyed after the server and
    // before the database.
    std::unique_ptr<FaultyConnection> faulty;
    TestServer server;

    // A constructor cannot use the ASSERT_ macros, which return from the function. Failures here
    // are recorded with EXPECT_, or found through HasFatalFailure(), and reset() looks again
    // afterwards.
    Instance(DbBackend backend, bool withAdminKey, bool throughFaults, bool withTables)
    {
        db.open(backend);
        // A fatal failure inside open() leaves open() but not this constructor; going on would
        // work with a database that was not opened properly.
        if (::testing::Test::HasFatalFailure())
            return;
        if (withTables)
            db.createAccountTables();
        if (withAdminKey)
            server.config().authToken = QString::fromLatin1(adminKey);
        IDatabaseConnection *connection = db.connection.get();
        if (throughFaults) {
            // Only the server goes through the wrapper. The tests' own reads use db.connection
            // directly, so they neither meet an armed fault nor use it up.
            faulty = std::make_unique<FaultyConnection>(*db.connection);
            connection = faulty.get();
        }
        server.api().setDatabase(connection);
        QString error;
        EXPECT_TRUE(server.start(&error)) << error.toStdString();
    }
};

// Holds one server at a time. The helpers work on the current instance, and a token belongs to the
// server that issued it, so tokens from before a reset() are of no use after it.
class AccountRoutes : public ::testing::TestWithParam<DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        reset();
    }

    void reset(bool withAdminKey = false, bool throughFaults = false, bool withTables = true)
    {
        // The old server and its database go first. The assignment alone would build the new
        // instance while the old one still ran, since the right side is evaluated before the old
        // object is destroyed.
        instance.reset();
        instance = std::make_unique<Instance>(GetParam(), withAdminKey, throughFaults, withTables);
        // Brings a failure in Instance's constructor to the test. In SetUp a fatal failure keeps
        // the test body from running; called from a test, this ASSERT_ leaves just reset().
        ASSERT_FALSE(HasFatalFailure());
    }

    TestDatabase &db() { return instance->db; }
    // Valid only after a reset() with throughFaults; otherwise the pointer behind it is null.
    FaultyConnection &faulty() { return *instance->faulty; }
    ApiServer &api() { return instance->server.api(); }

    // A null body sends none; any other is sent as JSON.
    HttpReply send(const QByteArray &method, const QByteArray &path, const QByteArray &token = QByteArray(),
                   const QByteArray &body = QByteArray())
    {
        return instance->server.send(method, path, token, body);
    }

    // For logins that must succeed: a refusal is recorded, and the test goes on with an empty
    // token. Each call opens a session of its own beside the earlier ones of the same user.
    QByteArray login(const QByteArray &name, const QByteArray &password)
    {
        const HttpReply reply = send("POST", "/api/login", QByteArray(),
                                     "{\"userName\": \"" + name + "\", \"password\": \"" + password + "\"}");
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json().value(QStringLiteral("token")).toString().toLatin1();
    }

    // boss, the first user (an administrator through "Administrators"), made by the local
    // set-up caller or the admin key; the group stock (parts: read and add) and clerk in it.
    void seed()
    {
        // With an admin key configured, boss is made with that key; without one, the empty token
        // makes this the local caller who sets the server up.
        const QByteArray setup = instance->server.config().authToken.isEmpty() ? QByteArray() : adminKey;
        ASSERT_EQ(send("POST", "/api/users", setup,
                       "{\"userName\": \"boss\", \"displayName\": \"The Boss\", \"password\": \"" + bossPassword
                           + "\"}")
                      .status,
                  201);
        // Once boss exists, a call without a token is answered with 401, so the rest of the set-up
        // is sent with boss's token.
        bossToken = login("boss", bossPassword);
        // The group has to come before clerk, since a user who names an unknown group is refused
        // with 400.
        ASSERT_EQ(send("POST", "/api/groups", bossToken,
                       R"({"groupName": "stock", "permissions": [{"table": "parts", "read": true, "add": true}]})")
                      .status,
                  201);
        ASSERT_EQ(send("POST", "/api/users", bossToken,
                       "{\"userName\": \"clerk\", \"password\": \"" + clerkPassword + "\", \"groups\": [\"stock\"]}")
                      .status,
                  201);
        clerkToken = login("clerk", clerkPassword);
    }

    // Up to 1000 entries, the most the route gives at once, newest first. Where there is an admin
    // key it is used for reading, so the log can still be read after boss was deleted and the boss
    // token ended.
    QJsonArray auditEntries()
    {
        const bool keyed = !instance->server.config().authToken.isEmpty();
        const HttpReply reply = send("GET", "/api/audit-log?limit=1000", keyed ? adminKey : bossToken);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json().value(QStringLiteral("entries")).toArray();
    }
    // Returns the first match in a list that runs from new to old, so the latest of several
    // entries alike. Without a match the object is empty, and the callers' comparisons with its
    // fields fail.
    QJsonObject auditEntry(const QString &action, const QString &subject)
    {
        for (const QJsonValue &entry : auditEntries()) {
            const QJsonObject object = entry.toObject();
            if (object.value(QStringLiteral("action")).toString() == action
                && object.value(QStringLiteral("subject")).toString() == subject)
                return object;
        }
        return QJsonObject();
    }

    // Asks the database directly, past the server. FindUserName gives 0 when the name is there;
    // any other result counts as absent.
    bool userExists(const QString &name)
    {
        QString stored, error;
        return FindUserName(*db().connection, name, stored, error) == 0;
    }

    // For the tests that set the session store's clock to it; it outlives the server.
    qint64 clockMs = 1700000000000;
    std::unique_ptr<Instance> instance;
    QByteArray bossToken;
    QByteArray clerkToken;
};

// A request, the caller who sends it, and what must come back.
struct Case
{
    const char *what;
    QByteArray method;
    QByteArray path;
    QByteArray body; // null: none
    int status;
    QString message; // the error's message; empty for a success
};

ACCOUNTS_ON_EVERY_BACKEND(AccountRoutes);

// Makes a JSON array comparable with a QStringList, order included. A value that is no array gives
// an empty list.
QStringList names(const QJsonValue &array)
{
    QStringList list;
    for (const QJsonValue &value : array.toArray())
        list.append(value.toString());
    return list;
}

} // namespace

// The first user must end up as an administrator whatever groups are there. Without groups,
// Administrators is created; with Owners, which has the flag already, nothing is created; an
// Administrators group without the flag gets it and keeps the rest.
TEST_P(AccountRoutes, FirstUserBecomesAnAdministrator)
{
    struct Setup
    {
        const char *what;
        CDBRecord_UserGroup existing; // stored first when it has a name
        QByteArray groups;
        QStringList expectedGroups;
        bool administratorsMade; // a group "Administrators" exists afterwards
    };
    CDBRecord_UserGroup owners;
    owners.GroupName = QStringLiteral("Owners");
    owners.IsAdmin = true;
    CDBRecord_UserGroup oldAdministrators;
    oldAdministrators.GroupName = QStringLiteral("Administrators");
    oldAdministrators.Description = QStringLiteral("Kept as it was");
    oldAdministrators.Permissions = {{QStringLiteral("parts"), CDBTableRights{true, false, false, false}}};
    const Setup setups[] = {
        {"no groups", CDBRecord_UserGroup(), "[]", {QStringLiteral("Administrators")}, true},
        {"an administrators' group of its own", owners, "[\"Owners\"]", {QStringLiteral("Owners")}, false},
        {"Administrators without the flag",
         oldAdministrators,
         "[\"Administrators\"]",
         {QStringLiteral("Administrators")},
         true},
    };
    for (const Setup &s : setups) {
        SCOPED_TRACE(s.what);
        // Each start needs a database without users, since only the first user is treated this
        // way.
        reset();
        QString error;
        if (!s.existing.GroupName.isEmpty()) {
            // Stored straight in the database, so that the server meets a group that was there
            // before any user.
            ASSERT_EQ(AddGroup(*db().connection, s.existing, error), DBResult::Done) << error.toStdString();
        }

        // The loopback caller of a server without users and without an admin key sets it up.
        const HttpReply made =
            send("POST", "/api/users", QByteArray(),
                 "{\"userName\": \"boss\", \"password\": \"" + bossPassword + "\", \"groups\": " + s.groups + "}");
        ASSERT_EQ(made.status, 201) << made.body.constData();
        // The whole list is compared: in the Owners row a membership in Administrators added on
        // top would fail here.
        EXPECT_EQ(names(made.json().value(QStringLiteral("groups"))), s.expectedGroups);
        EXPECT_FALSE(made.json().contains(QStringLiteral("password")));

        CDBRecord_UserGroup administrators;
        const int found = GetGroup(*db().connection, QStringLiteral("Administrators"), administrators, error);
        // GetGroup gives 0 for found and 1 for not there, so any other result fails in each of the
        // rows.
        EXPECT_EQ(found, s.administratorsMade ? 0 : 1);
        if (found == 0) {
            EXPECT_TRUE(administrators.IsAdmin);
            const QString description = s.existing.GroupName.isEmpty()
                                            ? QStringLiteral("May do everything, and manage users and groups.")
                                            : s.existing.Description;
            EXPECT_EQ(administrators.Description, description);
            // The old group keeps its one permission and a newly made one has none: an
            // administrator's rights come from the flag, not from entries per table.
            EXPECT_EQ(administrators.Permissions.size(), s.existing.Permissions.size());
        }

        const QByteArray token = login("boss", bossPassword);
        const HttpReply session = send("GET", "/api/session", token);
        EXPECT_TRUE(session.json().value(QStringLiteral("admin")).toBool());

        // The second user is nobody's administrator.
        const HttpReply second =
            send("POST", "/api/users", token, "{\"userName\": \"second\", \"password\": \"second password\"}");
        ASSERT_EQ(second.status, 201) << second.body.constData();
        EXPECT_TRUE(second.json().value(QStringLiteral("groups")).toArray().isEmpty());
    }
}

TEST_P(AccountRoutes, LoginAnswersTheSessionAndAToken)
{
    seed();
    LogCapture log;
    // The name is sent with blanks around it and in capitals. It must still find clerk, and the
    // log line and the answer must use the stored spelling.
    const HttpReply reply = send("POST", "/api/login", QByteArray(),
                                 "{\"userName\": \"  CLERK \", \"password\": \"" + clerkPassword + "\"}");
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QJsonObject answer = reply.json();
    const QString token = answer.value(QStringLiteral("token")).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch()) << token.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("user clerk logged in")));

    // The group was given read and add alone; the answer must still state all four rights, the
    // missing ones as false.
    const QJsonObject parts{{QStringLiteral("read"), true},
                            {QStringLiteral("add"), true},
                            {QStringLiteral("change"), false},
                            {QStringLiteral("delete"), false}};
    EXPECT_EQ(answer.value(QStringLiteral("userName")).toString(), QStringLiteral("clerk"));
    EXPECT_EQ(answer.value(QStringLiteral("displayName")).toString(), QString());
    // Compared as QJsonValue, because toBool() would read a missing field as false as well and let
    // it pass.
    EXPECT_EQ(answer.value(QStringLiteral("admin")), QJsonValue(false));
    EXPECT_EQ(answer.value(QStringLiteral("tables")).toObject(), QJsonObject({{QStringLiteral("parts"), parts}}));
    EXPECT_EQ(answer.value(QStringLiteral("adminKey")), QJsonValue(false));
    EXPECT_EQ(answer.value(QStringLiteral("open")), QJsonValue(false));
    EXPECT_EQ(answer.value(QStringLiteral("accountsAvailable")), QJsonValue(true));
    // 28800 seconds are eight hours.
    EXPECT_EQ(answer.value(QStringLiteral("idleSeconds")).toInt(), 28800);
    EXPECT_FALSE(answer.contains(QStringLiteral("backupWarning")));
    const QJsonObject server = answer.value(QStringLiteral("server")).toObject();
    // Version and API level are pinned here, so raising either in the server means changing these
    // lines too.
    EXPECT_EQ(server.value(QStringLiteral("version")).toString(), QStringLiteral("0.2.4 Beta"));
    EXPECT_EQ(server.value(QStringLiteral("apiLevel")).toInt(), 27);
    for (const char *key : {"name", "host", "built"})
        EXPECT_TRUE(server.value(QLatin1String(key)).isString()) << key;
    const QJsonObject currency = answer.value(QStringLiteral("currency")).toObject();
    for (const char *key : {"code", "name", "symbol", "symbolFirst", "space", "label"})
        EXPECT_TRUE(currency.contains(QLatin1String(key))) << key;

    // The session route answers the same, without the token.
    const HttpReply session = send("GET", "/api/session", token.toLatin1());
    ASSERT_EQ(session.status, 200);
    // Comparing the whole object, less the token, also covers fields the checks above do not name:
    // one that is added to just one of the two routes fails here.
    QJsonObject expected = answer;
    expected.remove(QStringLiteral("token"));
    EXPECT_EQ(session.json(), expected);
}

// Before the first user, the loopback caller may set the server up; without the account
// tables nobody can log in.
TEST_P(AccountRoutes, SetUpCallerAndMissingAccountTables)
{
    // Without the tables the session route still answers 200 and calls the caller an
    // administrator; accountsAvailable is what tells the two starts apart.
    for (bool withTables : {true, false}) {
        SCOPED_TRACE(withTables ? "tables" : "no tables");
        reset(false, false, withTables);
        const HttpReply session = send("GET", "/api/session");
        ASSERT_EQ(session.status, 200) << session.body.constData();
        EXPECT_EQ(session.json().value(QStringLiteral("open")), QJsonValue(true));
        EXPECT_EQ(session.json().value(QStringLiteral("admin")), QJsonValue(true));
        EXPECT_EQ(session.json().value(QStringLiteral("accountsAvailable")), QJsonValue(withTables));
        // The 503 answers below belong to missing tables; with tables, the same requests would be
        // judged by their content.
        if (withTables)
            continue;
        const QString notSetUp = QStringLiteral("User accounts are not set up in this database. Set "
                                                "InitializeSchema=true in VellartDB.ini and restart the server.");
        for (const QByteArray &path : {QByteArray("/api/login"), QByteArray("/api/users")}) {
            const HttpReply reply =
                send("POST", path, QByteArray(), R"({"userName": "boss", "password": "boss password"})");
            EXPECT_EQ(reply.status, 503) << path.constData();
            EXPECT_EQ(reply.errorMessage(), notSetUp) << path.constData();
        }
    }
}

// Fixes status and wording of each refusal. An unknown user and a wrong password must read exactly
// alike, so the answer does not tell which names exist. Just one wrong password is sent per name,
// well below the five that block a name, so no row turns into a 429.
TEST_P(AccountRoutes, LoginRefusals)
{
    seed();
    ASSERT_EQ(send("POST", "/api/users", bossToken,
                   R"({"userName": "gone", "password": "gone password", "disabled": true})")
                  .status,
              201);
    // The row for the disabled account sends its right password: 403 and the plain reason go to a
    // caller who knows it.
    const Case cases[] = {
        {"blank user name", "POST", "/api/login", R"({"userName": "   ", "password": "x"})", 400,
         QStringLiteral("User name and password are required.")},
        {"empty password", "POST", "/api/login", R"({"userName": "clerk", "password": ""})", 400,
         QStringLiteral("User name and password are required.")},
        {"password of another type", "POST", "/api/login", R"({"userName": "clerk", "password": 12345678})", 400,
         QStringLiteral("User name and password are required.")},
        {"wrong password", "POST", "/api/login", R"({"userName": "clerk", "password": "not the one"})", 401,
         QStringLiteral("The user name or the password is wrong.")},
        {"unknown user", "POST", "/api/login", R"({"userName": "nobody", "password": "not the one"})", 401,
         QStringLiteral("The user name or the password is wrong.")},
        {"disabled account", "POST", "/api/login", R"({"userName": "gone", "password": "gone password"})", 403,
         QStringLiteral("This account is disabled.")},
        {"not an object", "POST", "/api/login", "[1, 2]", 400,
         QStringLiteral("the request body must be a JSON object")},
    };
    for (const Case &c : cases) {
        const HttpReply reply = send(c.method, c.path, QByteArray(), c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.what;
    }
}

TEST_P(AccountRoutes, LoginWithoutAnyUserTellsHowToMakeTheFirst)
{
    const HttpReply reply = send("POST", "/api/login", QByteArray(), R"({"userName": "boss", "password": "anything"})");
    EXPECT_EQ(reply.status, 401);
    // The expected text comes from the server's own function, so a new wording needs no change
    // here. The two flags are compared as QJsonValue, so a missing one fails.
    EXPECT_EQ(reply.errorMessage(), noLoginYetText());
    EXPECT_EQ(reply.json().value(QStringLiteral("noLogins")), QJsonValue(true));
    EXPECT_EQ(reply.json().value(QStringLiteral("loginAvailable")), QJsonValue(false));
}

TEST_P(AccountRoutes, FiveWrongPasswordsBlockTheName)
{
    // Set before seed(), so that sessions and failures are all timed by clockMs. It moves only
    // when the test moves it, which lets half a minute pass without waiting.
    api().sessionStore().setClock([this] { return clockMs; });
    seed();
    const QByteArray wrong = R"({"userName": "clerk", "password": "not the one"})";
    // The fifth wrong password still gets 401: the block meets the next request, not the one that
    // fills the count.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(send("POST", "/api/login", QByteArray(), wrong).status, 401) << i;
    const qint64 lastFailure = clockMs;
    // The right password under another spelling of the name: during the block neither the password
    // nor the change of case may get through.
    const QByteArray right = "{\"userName\": \"Clerk\", \"password\": \"" + clerkPassword + "\"}";

    // The block runs half a minute from the last wrong password: 17.7 s left, said as 18.
    clockMs += 12300;
    const HttpReply blocked = send("POST", "/api/login", QByteArray(), right);
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(blocked.errorMessage(), QStringLiteral("Too many wrong passwords. Wait half a minute and try again."));
    // 30000 - 12300 = 17700 ms. Rounded down to 17, the header would send the client back 700 ms
    // too early.
    EXPECT_EQ(blocked.header("Retry-After"), "18");
    // Another name from the same address is not blocked by that.
    login("boss", bossPassword);

    // A client that waits what it was told gets in, and not a millisecond sooner.
    clockMs = lastFailure + 29999;
    // One millisecond is left and is rounded up to 1, not told as 0. The time is counted from
    // lastFailure, so this also shows that the refused try at 12.3 seconds did not start the half
    // minute anew.
    const HttpReply lastBlocked = send("POST", "/api/login", QByteArray(), right);
    EXPECT_EQ(lastBlocked.status, 429);
    EXPECT_EQ(lastBlocked.header("Retry-After"), "1");
    // Now exactly 30000 ms have passed: the block covers the time before that moment, not the
    // moment itself.
    clockMs += 1;
    login("Clerk", clerkPassword);
}

TEST_P(AccountRoutes, LogoutEndsOnlyThatToken)
{
    seed();
    // A second session of the same user, which must outlast the logout of the first.
    const QByteArray second = login("clerk", clerkPassword);
    const HttpReply out = send("POST", "/api/logout", clerkToken);
    ASSERT_EQ(out.status, 200);
    EXPECT_EQ(out.json(), QJsonObject({{QStringLiteral("loggedOut"), true}}));

    const HttpReply ended = send("GET", "/api/session", clerkToken);
    EXPECT_EQ(ended.status, 401);
    EXPECT_EQ(ended.errorMessage(), QStringLiteral("The login has ended, or the token is not valid."));
    // Logging out with an ended token is refused like any other request with it, rather than
    // answered as done.
    EXPECT_EQ(send("POST", "/api/logout", clerkToken).status, 401);
    EXPECT_EQ(send("GET", "/api/session", second).status, 200);
}

TEST_P(AccountRoutes, ChangingThePasswordEndsTheOtherSessions)
{
    seed();
    const QByteArray other = login("clerk", clerkPassword);
    // The rows run in order on one session. The first shows that the old password is checked
    // before the new one is measured: it gives 403, although "short" alone would give 400. The
    // first two must change nothing, since the following rows still send the old password.
    const Case cases[] = {
        {"wrong old password, even with a bad new one", "PUT", "/api/password",
         "{\"oldPassword\": \"not the one\", \"newPassword\": \"short\"}", 403,
         QStringLiteral("The current password is wrong.")},
        {"new password too short", "PUT", "/api/password",
         "{\"oldPassword\": \"" + clerkPassword + "\", \"newPassword\": \"short\"}", 400,
         QStringLiteral("The password must have at least 8 characters.")},
        {"changed", "PUT", "/api/password",
         "{\"oldPassword\": \"" + clerkPassword + "\", \"newPassword\": \"a new clerk password\"}", 200, QString()},
    };
    for (const Case &c : cases) {
        const HttpReply reply = send(c.method, c.path, clerkToken, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.what;
    }

    // The session that made the change goes on; the user's other one ends, and the old password
    // opens no new one.
    EXPECT_EQ(send("GET", "/api/session", other).status, 401);
    EXPECT_EQ(send("GET", "/api/session", clerkToken).status, 200);
    EXPECT_EQ(send("POST", "/api/login", QByteArray(),
                   "{\"userName\": \"clerk\", \"password\": \"" + clerkPassword + "\"}")
                  .status,
              401);
    login("clerk", "a new clerk password");

    // The entry names clerk twice, as the one who acted and as the subject, since users change
    // their own password here.
    const QJsonObject entry = auditEntry(QStringLiteral("password changed"), QStringLiteral("clerk"));
    EXPECT_EQ(entry.value(QStringLiteral("userName")).toString(), QStringLiteral("clerk"));
    EXPECT_EQ(entry.value(QStringLiteral("details")).toString(),
              QStringLiteral("Their own; their other sessions were ended."));
}

// A stolen token must not allow unlimited guessing of the password it belongs to.
TEST_P(AccountRoutes, WrongCurrentPasswordsCountLikeFailedLogins)
{
    // The store's clock is replaced so that the remaining seconds below come out exact.
    api().sessionStore().setClock([this] { return clockMs; });
    seed();
    const QByteArray wrong = R"({"oldPassword": "not the one", "newPassword": "a new clerk password"})";
    // Each wrong try gets 403, not 401: the session is valid and stays so, only the password in
    // the body is wrong.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(send("PUT", "/api/password", clerkToken, wrong).status, 403) << i;
    const QByteArray right = "{\"oldPassword\": \"" + clerkPassword + "\", \"newPassword\": \"a new clerk password\"}";
    // The sixth try carries the right password and is refused all the same, so the block is looked
    // at before the password counts for anything.
    const HttpReply blocked = send("PUT", "/api/password", clerkToken, right);
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(blocked.errorMessage(), QStringLiteral("Too many wrong passwords. Wait half a minute and try again."));
    clockMs += 10000;
    // 10 of the 30 seconds have passed, so 20 are left.
    EXPECT_EQ(send("PUT", "/api/password", clerkToken, right).header("Retry-After"), "20");
    // The login for the same name is blocked as well: both routes count failures together, so
    // tries cannot be spread over them.
    EXPECT_EQ(send("POST", "/api/login", QByteArray(),
                   "{\"userName\": \"clerk\", \"password\": \"" + clerkPassword + "\"}")
                  .status,
              429);
}

TEST_P(AccountRoutes, PasswordRouteFailures)
{
    // Needs both switches: the admin key for a caller who is no user, and the faulty connection
    // for the failures further down. The instance made by SetUp is given up for it.
    reset(true, true);
    seed();
    // The key is accepted but has no user behind it, so the answer is 400 with a reason, not a
    // refusal of the login.
    const HttpReply byKey = send("PUT", "/api/password", adminKey, R"({"oldPassword": "a", "newPassword": "b"})");
    EXPECT_EQ(byKey.status, 400);
    EXPECT_EQ(byKey.errorMessage(), QStringLiteral("Only a logged-in user has a password to change."));

    // A failed read of the user is the server's fault, not a wrong password.
    LogCapture log;
    faulty().failAt(QStringLiteral("SELECT UserName, DisplayName, PasswordHash"));
    const HttpReply failed = send("PUT", "/api/password", clerkToken,
                                  "{\"oldPassword\": \"" + clerkPassword + "\", \"newPassword\": \"a new password\"}");
    // Shows that the armed statement was really reached. If the server's SQL is reworded, this
    // line tells a fault that was never met from a failure that was handled wrongly.
    EXPECT_TRUE(faulty().failed());
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("The password could not be changed."));
    EXPECT_TRUE(log.contains(QStringLiteral("changing the password of clerk failed: injected failure")));
    // The old password must still open a session after the failed change.
    login("clerk", clerkPassword);

    // This time the user is read and the old password accepted, and the storing fails. The caller
    // gets the same sentence, and again the old password has to remain in force.
    faulty().failAt(QStringLiteral("UPDATE VL_Users SET PasswordHash"));
    const HttpReply notStored =
        send("PUT", "/api/password", clerkToken,
             "{\"oldPassword\": \"" + clerkPassword + "\", \"newPassword\": \"a new password\"}");
    EXPECT_EQ(notStored.status, 500);
    EXPECT_EQ(notStored.errorMessage(), QStringLiteral("The password could not be changed."));
    login("clerk", clerkPassword);
}

TEST_P(AccountRoutes, ChangesOfGroupsReachTheNextRequest)
{
    seed();
    // Asks anew with the same token each time. A change can show up only if the rights are looked
    // up after the login, not kept from it.
    const auto partsRights = [this] {
        const HttpReply session = send("GET", "/api/session", clerkToken);
        EXPECT_EQ(session.status, 200) << session.body.constData();
        return session.json().value(QStringLiteral("tables")).toObject().value(QStringLiteral("parts")).toObject();
    };
    EXPECT_TRUE(partsRights().value(QStringLiteral("add")).toBool());

    // The permissions sent replace the old ones rather than adding to them: "add" is not named
    // here and must be gone, while "change" is new.
    ASSERT_EQ(send("PUT", "/api/groups/stock", bossToken,
                   R"({"permissions": [{"table": "parts", "read": true, "change": true}]})")
                  .status,
              200);
    EXPECT_FALSE(partsRights().value(QStringLiteral("add")).toBool());
    EXPECT_TRUE(partsRights().value(QStringLiteral("change")).toBool());

    // An empty list takes clerk out of stock. The session stays valid, since partsRights expects a
    // 200, but parts no longer appears among the tables.
    ASSERT_EQ(send("PUT", "/api/users/clerk", bossToken, R"({"groups": []})").status, 200);
    EXPECT_TRUE(partsRights().isEmpty());

    // Disabling a user ends their sessions.
    ASSERT_EQ(send("PUT", "/api/users/clerk", bossToken, R"({"groups": ["stock"], "disabled": true})").status, 200);
    // A valid password is of no help to a disabled user, and neither is a token from before.
    EXPECT_EQ(send("GET", "/api/session", clerkToken).status, 401);
}

TEST_P(AccountRoutes, TheLastAdministratorStays)
{
    seed();
    // The two sentences differ by what is being changed: one names the user, the other the group
    // that holds the only administrators.
    const QString lastUser = QStringLiteral("boss is the only administrator: this would leave nobody to manage users.");
    const QString lastGroup =
        QStringLiteral("The only administrators are in Administrators: this would leave nobody to manage users.");
    // Six ways to leave nobody in charge, each answered with 409. Nothing may be stored by them:
    // boss has to be an administrator still for the next row to reach its own check. A body
    // without "groups" means no groups, so changing just the display name would take boss out of
    // Administrators; the last row names the group and goes through.
    const Case cases[] = {
        {"delete oneself", "DELETE", "/api/users/boss", QByteArray(), 409, lastUser},
        {"disable oneself", "PUT", "/api/users/boss", R"({"disabled": true, "groups": ["Administrators"]})", 409,
         lastUser},
        {"leave the group by omission", "PUT", "/api/users/boss", R"({"displayName": "B"})", 409, lastUser},
        {"move to a plain group", "PUT", "/api/users/boss", R"({"groups": ["stock"]})", 409, lastUser},
        {"clear the flag", "PUT", "/api/groups/Administrators", R"({"admin": false})", 409, lastGroup},
        {"delete the group", "DELETE", "/api/groups/Administrators", QByteArray(), 409, lastGroup},
        {"rename only", "PUT", "/api/users/boss", R"({"displayName": "Chief", "groups": ["Administrators"]})", 200,
         QString()},
    };
    for (const Case &c : cases) {
        const HttpReply reply = send(c.method, c.path, bossToken, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.what;
    }
    CDBUserRights rights;
    QString error;
    // Read straight from the database, so the result does not rest on what the server reports
    // about itself.
    ASSERT_EQ(GetUserRights(*db().connection, QStringLiteral("boss"), rights, error), DBResult::Done);
    EXPECT_TRUE(rights.isAdmin);

    // With a second enabled administrator the first may go, and their own session ends.
    ASSERT_EQ(send("PUT", "/api/groups/stock", bossToken, R"({"admin": true})").status, 200);
    // The flag on stock has made its member clerk an administrator, which is what allows this
    // deletion.
    const HttpReply gone = send("DELETE", "/api/users/boss", bossToken);
    EXPECT_EQ(gone.status, 200);
    EXPECT_EQ(gone.json(), QJsonObject({{QStringLiteral("deleted"), QStringLiteral("boss")}}));
    EXPECT_EQ(send("GET", "/api/session", bossToken).status, 401);
}

TEST_P(AccountRoutes, TheAdminKeyMayRemoveTheLastAdministrator)
{
    // The key works without any user, so the rule about the last administrator, which answers boss
    // with 409, does not apply to its caller.
    reset(true);
    seed();
    const HttpReply session = send("GET", "/api/session", adminKey);
    ASSERT_EQ(session.status, 200);
    EXPECT_EQ(session.json().value(QStringLiteral("admin")), QJsonValue(true));
    EXPECT_EQ(session.json().value(QStringLiteral("adminKey")), QJsonValue(true));
    // The key is nobody's account: the answer has no user name and lists no tables, and "admin"
    // alone says what the caller may do.
    EXPECT_EQ(session.json().value(QStringLiteral("tables")).toObject(), QJsonObject());
    EXPECT_EQ(session.json().value(QStringLiteral("userName")).toString(), QString());

    // There is no session to end, yet the logout is answered with 200, and the key goes on working
    // in the lines below.
    EXPECT_EQ(send("POST", "/api/logout", adminKey).status, 200);
    EXPECT_EQ(send("PUT", "/api/groups/Administrators", adminKey, R"({"admin": false})").status, 200);
    EXPECT_EQ(send("PUT", "/api/groups/Administrators", adminKey, R"({"admin": true})").status, 200);
    EXPECT_EQ(send("DELETE", "/api/users/boss", adminKey).status, 200);
    EXPECT_FALSE(userExists(QStringLiteral("boss")));
    // With no user behind the key, the log puts "(admin key)" in the place of the user name.
    EXPECT_EQ(auditEntry(QStringLiteral("user deleted"), QStringLiteral("boss")).value(QStringLiteral("userName")),
              QJsonValue(QStringLiteral("(admin key)")));
}

// Not knowing how many administrators there are must not let a change remove the last one.
TEST_P(AccountRoutes, AFailedAdministratorCountRefusesTheChange)
{
    reset(false, true);
    seed();
    // None of these changes touches boss, so each would be allowed if the counting worked. They
    // are refused because the server cannot tell, and the answer is 500 since the failure is its
    // own.
    const Case cases[] = {
        {"delete a user", "DELETE", "/api/users/clerk", QByteArray(), 500,
         QStringLiteral("The user could not be deleted.")},
        {"disable a user", "PUT", "/api/users/clerk", R"({"disabled": true})", 500,
         QStringLiteral("The user could not be stored.")},
        {"change a group", "PUT", "/api/groups/stock", R"({"description": "changed"})", 500,
         QStringLiteral("The group could not be stored.")},
        {"delete a group", "DELETE", "/api/groups/stock", QByteArray(), 500,
         QStringLiteral("The group could not be deleted.")},
    };
    for (const Case &c : cases) {
        // Each row is sent twice. The second time needs clerk and stock to be there still, which
        // holds because the first attempt must not have stored anything.
        for (int occurrence : {1, 2}) { // the count of all, then the count of the others
            // The three tables as text. Comparing them before and after also finds a change left
            // half done, such as memberships removed while the user stayed.
            const QString before = db().dump(QStringLiteral("VL_Users")) + db().dump(QStringLiteral("VL_UserGroups"))
                                   + db().dump(QStringLiteral("VL_UsersToGroups"));
            // With occurrence 2 the first count succeeds and the second fails, so both places
            // where the server asks are covered.
            faulty().failAt(QStringLiteral("SELECT COUNT(DISTINCT U.UserName)"), occurrence);
            const HttpReply reply = send(c.method, c.path, bossToken, c.body);
            // A count that was never asked for would leave the fault unmet, and the row would
            // prove nothing.
            EXPECT_TRUE(faulty().failed()) << c.what << " " << occurrence;
            EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
            EXPECT_EQ(reply.errorMessage(), c.message) << c.what;
            EXPECT_EQ(db().dump(QStringLiteral("VL_Users")) + db().dump(QStringLiteral("VL_UserGroups"))
                          + db().dump(QStringLiteral("VL_UsersToGroups")),
                      before)
                << c.what;
        }
    }
}

TEST_P(AccountRoutes, AuditLogPages)
{
    seed();
    const int written = 1100;
    QString error;
    // One transaction for all 1100 rows spares a commit for each of them. They go straight into
    // the database, past the server.
    ASSERT_TRUE(db().connection->BeginTransaction(error));
    for (int i = 0; i < written; ++i) {
        // Each entry is one millisecond later than the one before, from 0 to 1099 ms into 2020.
        // That makes all of them older than the three the server wrote during seed().
        const QString when = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(i).toString(Qt::ISODateWithMs);
        ASSERT_TRUE(CDBAccess_AuditLog::Insert(*db().connection, QStringLiteral("tester"), QStringLiteral("here"),
                                               QStringLiteral("tested"), QString::number(i), QString(), when, error));
    }
    ASSERT_TRUE(db().connection->Commit(error));
    const int total = written + 3; // boss and clerk added, stock added

    struct PageCase
    {
        QByteArray query;
        int entries;
    };
    // No limit and one that is no number both mean 100. 0 and -5 are raised to 1, and 5000 is cut
    // to 1000; the 1103 stored entries are enough for that upper bound to show.
    const PageCase cases[] = {{"", 100},        {"?limit=abc", 100}, {"?limit=0", 1},
                              {"?limit=-5", 1}, {"?limit=3", 3},     {"?limit=5000", 1000}};
    for (const PageCase &c : cases) {
        const HttpReply reply = send("GET", "/api/audit-log" + c.query, bossToken);
        ASSERT_EQ(reply.status, 200) << c.query.constData();
        const QJsonArray entries = reply.json().value(QStringLiteral("entries")).toArray();
        EXPECT_EQ(entries.size(), c.entries) << c.query.constData();
        // The total counts the whole log, whatever the page holds, so it is 1103 in each row.
        EXPECT_EQ(reply.json().value(QStringLiteral("total")).toInt(), total) << c.query.constData();
        // Dates in ISO form sort as text in the order of time. Equal neighbours are allowed, since
        // entries the server writes quickly can share a timestamp.
        for (int i = 1; i < entries.size(); ++i)
            ASSERT_GE(entries[i - 1].toObject().value(QStringLiteral("dateAdded")).toString(),
                      entries[i].toObject().value(QStringLiteral("dateAdded")).toString());
    }
    const QJsonArray newest =
        send("GET", "/api/audit-log?limit=1", bossToken).json().value(QStringLiteral("entries")).toArray();
    // Adding clerk was the last thing seed() did. The tester's rows were inserted later but carry
    // older dates, so this also shows that the order goes by date and not by insertion.
    EXPECT_EQ(newest.first().toObject().value(QStringLiteral("subject")).toString(), QStringLiteral("clerk"));
}

TEST_P(AccountRoutes, OnlyAdministratorsManageAccounts)
{
    seed();
    // clerk is logged in but belongs to no administrators' group. Several rows would make clerk an
    // administrator or remove boss if they went through, so a row that is let through by mistake
    // can also upset those after it.
    const Case cases[] = {
        {"audit log", "GET", "/api/audit-log", QByteArray(), 403, onlyAdmin},
        {"list users", "GET", "/api/users", QByteArray(), 403, onlyAdmin},
        {"add a user", "POST", "/api/users", R"({"userName": "x", "password": "x password"})", 403, onlyAdmin},
        {"change a user", "PUT", "/api/users/clerk", R"({"groups": ["Administrators"]})", 403, onlyAdmin},
        {"delete a user", "DELETE", "/api/users/boss", QByteArray(), 403, onlyAdmin},
        {"list groups", "GET", "/api/groups", QByteArray(), 403, onlyAdmin},
        {"add a group", "POST", "/api/groups", R"({"groupName": "mine", "admin": true})", 403, onlyAdmin},
        {"change a group", "PUT", "/api/groups/stock", R"({"admin": true})", 403, onlyAdmin},
        {"delete a group", "DELETE", "/api/groups/Administrators", QByteArray(), 403, onlyAdmin},
        // The refusal comes before the body is read.
        {"bad body", "POST", "/api/groups", "not json", 403, onlyAdmin},
    };
    // Four tables this time, the permissions included. The comparison after the loop finds a
    // change that was stored although the answer said 403.
    const QString before = db().dump(QStringLiteral("VL_Users")) + db().dump(QStringLiteral("VL_UserGroups"))
                           + db().dump(QStringLiteral("VL_UsersToGroups"))
                           + db().dump(QStringLiteral("VL_UserGroupPermissions"));
    for (const Case &c : cases) {
        const HttpReply reply = send(c.method, c.path, clerkToken, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.what;
    }
    EXPECT_EQ(db().dump(QStringLiteral("VL_Users")) + db().dump(QStringLiteral("VL_UserGroups"))
                  + db().dump(QStringLiteral("VL_UsersToGroups"))
                  + db().dump(QStringLiteral("VL_UserGroupPermissions")),
              before);

    // Without a token the caller is unknown, which is 401 and another sentence. The local caller
    // has no special standing here, because users exist.
    const HttpReply anonymous = send("GET", "/api/users");
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(anonymous.errorMessage(), QStringLiteral("You are not logged in."));
}

TEST_P(AccountRoutes, UserAndGroupAnswers)
{
    seed();
    // The rows are sent as boss, and none of them may store anything, so each meets the data of
    // seed(). The password 12345678 has exactly the eight characters required, which lets its rows
    // get past that check to the reason they are about. The last row has a null body, so nothing
    // is sent as JSON and the answer is 415.
    const Case cases[] = {
        {"group there already", "POST", "/api/groups", R"({"groupName": "stock"})", 409,
         QStringLiteral("There already is a group stock.")},
        {"group name refused", "POST", "/api/groups", R"({"groupName": "a/b"})", 400,
         QStringLiteral("Group name must not contain any of / \\ ? # %")},
        {"user there in another case", "POST", "/api/users", R"({"userName": "Clerk", "password": "12345678"})", 409,
         QStringLiteral("There already is a user Clerk.")},
        {"unknown group on adding", "POST", "/api/users",
         R"({"userName": "new", "password": "12345678", "groups": ["nobody"]})", 400,
         QStringLiteral("There is no group nobody.")},
        {"no password", "POST", "/api/users", R"({"userName": "new"})", 400,
         QStringLiteral("The password must have at least 8 characters.")},
        {"missing user", "PUT", "/api/users/ghost", "{}", 404, QStringLiteral("There is no user ghost.")},
        {"unknown group on changing", "PUT", "/api/users/clerk", R"({"groups": ["nobody"]})", 400,
         QStringLiteral("There is no group nobody.")},
        {"short new password", "PUT", "/api/users/clerk", R"({"password": "short"})", 400,
         QStringLiteral("The password must have at least 8 characters.")},
        {"delete missing user", "DELETE", "/api/users/ghost", QByteArray(), 404,
         QStringLiteral("There is no user ghost.")},
        {"missing group", "PUT", "/api/groups/ghost", "{}", 404, QStringLiteral("There is no group ghost.")},
        {"delete missing group", "DELETE", "/api/groups/ghost", QByteArray(), 404,
         QStringLiteral("There is no group ghost.")},
        {"wrong content type is checked after the administrator", "PUT", "/api/groups/stock", QByteArray(), 415,
         QStringLiteral("Content-Type must be application/json")},
    };
    for (const Case &c : cases) {
        const HttpReply reply = send(c.method, c.path, bossToken, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
        EXPECT_EQ(reply.errorMessage(), c.message) << c.what;
    }

    // The path names the group, whatever the body says.
    const HttpReply renamed = send("PUT", "/api/groups/stock", bossToken,
                                   R"({"groupName": "other", "description": "Shelves", "permissions": [
                                       {"table": "parts", "read": true}, {"table": "orders", "add": true}]})");
    ASSERT_EQ(renamed.status, 200) << renamed.body.constData();
    EXPECT_EQ(renamed.json().value(QStringLiteral("groupName")).toString(), QStringLiteral("stock"));
    EXPECT_EQ(renamed.json().value(QStringLiteral("description")).toString(), QStringLiteral("Shelves"));
    // The rows above failed on stock, so this is its only change in the log. The tables are named
    // in the order in which they were sent.
    EXPECT_EQ(auditEntry(QStringLiteral("group changed"), QStringLiteral("stock")).value(QStringLiteral("details")),
              QJsonValue(QStringLiteral("Rights on: parts, orders.")));

    const QJsonArray groups = send("GET", "/api/groups", bossToken).json().value(QStringLiteral("groups")).toArray();
    // Just the two groups from seed(): the refused rows must not have added one. The lines below
    // rely on Administrators coming first.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].toObject().value(QStringLiteral("groupName")).toString(), QStringLiteral("Administrators"));
    EXPECT_EQ(names(groups[0].toObject().value(QStringLiteral("members"))), QStringList{QStringLiteral("boss")});
    EXPECT_EQ(names(groups[1].toObject().value(QStringLiteral("members"))), QStringList{QStringLiteral("clerk")});

    // A reset password ends the user's sessions; the audit names what changed.
    const HttpReply reset =
        send("PUT", "/api/users/clerk", bossToken, R"({"disabled": true, "password": "a reset password"})");
    ASSERT_EQ(reset.status, 200) << reset.body.constData();
    EXPECT_EQ(reset.json().value(QStringLiteral("disabled")), QJsonValue(true));
    EXPECT_EQ(send("GET", "/api/session", clerkToken).status, 401);
    // The body had no "groups", so clerk left stock as well. The entry has to tell that along with
    // the two changes that were asked for.
    EXPECT_EQ(auditEntry(QStringLiteral("user changed"), QStringLiteral("clerk")).value(QStringLiteral("details")),
              QJsonValue(QStringLiteral("In no group; disabled; password reset.")));
    // The older entry keeps the groups clerk had when added; later changes do not rewrite it.
    EXPECT_EQ(auditEntry(QStringLiteral("user added"), QStringLiteral("clerk")).value(QStringLiteral("details")),
              QJsonValue(QStringLiteral("Groups: stock.")));

    const QJsonArray users = send("GET", "/api/users", bossToken).json().value(QStringLiteral("users")).toArray();
    // clerk is disabled by now and still listed. Neither entry may carry the password's hash, not
    // even to an administrator.
    ASSERT_EQ(users.size(), 2);
    for (const QJsonValue &user : users)
        EXPECT_FALSE(user.toObject().contains(QStringLiteral("passwordHash")));
    EXPECT_EQ(send("DELETE", "/api/groups/stock", bossToken).json(),
              QJsonObject({{QStringLiteral("deleted"), QStringLiteral("stock")}}));
}

TEST_P(AccountRoutes, BackupWarningIsShownToAdministratorsOnly)
{
    seed();
    // A backup folder that is a file cannot take backups.
    const QString notAFolder = db().dir.filePath(QStringLiteral("not-a-folder"));
    // An empty file is enough: it takes the name, so no folder can be made there.
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Belongs to this test alone, while the server lives in the fixture and outlives it; the last
    // line of the test takes it away from the server again.
    BackupManager backups;
    backups.setDatabase(db().connection.get());
    backups.setFolder(notAFolder);
    api().setBackups(&backups);

    const HttpReply admin = send("GET", "/api/session", bossToken);
    // The expectation depends on the backend: with SQLite the warning must be there, with another
    // one it must be absent although the folder is just as unusable.
    if (GetParam() == DbBackend::Sqlite) {
        EXPECT_TRUE(admin.json()
                        .value(QStringLiteral("backupWarning"))
                        .toString()
                        .startsWith(QStringLiteral("Backups cannot be made")))
            << admin.body.constData();
    } else {
        // The server copies only SQLite's file: there are no backups to warn of.
        EXPECT_EQ(admin.status, 200);
        EXPECT_FALSE(admin.json().contains(QStringLiteral("backupWarning"))) << admin.body.constData();
    }
    // Taken while the same fault lasts: with SQLite boss was warned just before, and clerk's
    // answer must still not have the field at all.
    const HttpReply clerk = send("GET", "/api/session", clerkToken);
    EXPECT_EQ(clerk.status, 200);
    EXPECT_FALSE(clerk.json().contains(QStringLiteral("backupWarning")));
    // The server would otherwise keep a pointer to an object destroyed when the test returns.
    // Between setBackups() and this line stand only EXPECT_ checks, because an ASSERT_ would
    // return before it.
    api().setBackups(nullptr);
}

// HTTP makes the scheme word of Authorization case-insensitive and lets one or more spaces
// follow it, and some clients write it in lower case: a session and the admin key are taken
// with "bearer", "BEARER" or any other case and after any number of spaces, through curl as
// through the test's own client; nothing else about the header loosens.
TEST_P(AccountRoutes, TheSchemeWordMayComeInAnyCase)
{
    // Needs an admin key, since the key is looked for in the same header as a session's token and
    // both have to accept each spelling.
    reset(true);
    seed();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    // Gives the status and the body. curl prints the body, then a line break and the status code,
    // so the output is split at its last line break: {"a":1}, a break and 200 give 200 and
    // {"a":1}. Breaks inside the body stay in it.
    const auto viaCurl = [&](const QByteArray &authorization, const QByteArray &path) {
        QProcess process;
        // curl gives up after 20 seconds and the wait below after 30, so a request that hangs ends
        // with curl's own message rather than with a bare timeout.
        process.start(
            curl,
            {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("20"), QStringLiteral("--cacert"),
             testCerts().rootCa, QStringLiteral("-w"), QStringLiteral("\n%{http_code}"), QStringLiteral("-H"),
             QStringLiteral("Authorization: ") + QString::fromLatin1(authorization),
             QStringLiteral("https://127.0.0.1:%1%2").arg(instance->server.httpsPort()).arg(QString::fromLatin1(path))});
        // The server answers in this thread: the event loop runs while curl waits for it.
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
        // Without --fail curl also exits with 0 on a 401, so anything else means that the request
        // itself did not work, for instance the certificate check.
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QByteArray out = process.readAllStandardOutput();
        return std::make_pair(out.mid(out.lastIndexOf('\n') + 1).toInt(), out.left(out.lastIndexOf('\n')));
    };
    struct SchemeCase
    {
        const char *what;
        QByteArray authorization;
        QByteArray path;
        int status;
        QString userName; // of the session answer; empty for another path or a refusal
    };
    // Only spaces may stand between the scheme and the credential: after a tab, or with nothing
    // between them, the header is refused. Behind the credential both blanks and tabs are dropped,
    // as HTTP does not count white space around a header's value. The credential itself must match
    // in its own case, which is why the two upper-cased rows expect 401.
    const SchemeCase cases[] = {
        {"session, lower case", "bearer " + clerkToken, "/api/session", 200, QStringLiteral("clerk")},
        {"session, upper case", "BEARER " + clerkToken, "/api/session", 200, QStringLiteral("clerk")},
        {"session, mixed case", "bEaReR " + bossToken, "/api/session", 200, QStringLiteral("boss")},
        {"session between blanks, lower case", "bearer   " + clerkToken + "  ", "/api/session", 200,
         QStringLiteral("clerk")},
        {"admin key, lower case", "bearer " + adminKey, "/api/users", 200, QString()},
        {"admin key, upper case", "BEARER " + adminKey, "/api/users", 200, QString()},
        {"admin key after two spaces", "bearer  " + adminKey, "/api/users", 200, QString()},
        {"admin key after many spaces, upper case", "BEARER     " + adminKey, "/api/users", 200, QString()},
        // As before: the key's and the token's case counts, another scheme is none.
        {"admin key in other case", "bearer " + adminKey.toUpper(), "/api/users", 401, QString()},
        {"admin key with a trailing blank", "bearer " + adminKey + " ", "/api/users", 200, QString()},
        {"admin key with a trailing tab", "bearer " + adminKey + "\t", "/api/users", 200, QString()},
        {"session with a trailing tab", "bearer " + clerkToken + "\t", "/api/session", 200, QStringLiteral("clerk")},
        {"token in other case", "bearer " + clerkToken.toUpper(), "/api/session", 401, QString()},
        {"no blank after the scheme", "bearer" + clerkToken, "/api/session", 401, QString()},
        {"a tab after the scheme", "bearer\t" + clerkToken, "/api/session", 401, QString()},
        {"admin key after a tab", "Bearer\t" + adminKey, "/api/users", 401, QString()},
        {"another scheme", "Basic " + clerkToken, "/api/session", 401, QString()},
    };
    for (const SchemeCase &c : cases) {
        SCOPED_TRACE(c.what);
        const auto [status, body] = viaCurl(c.authorization, c.path);
        EXPECT_EQ(status, c.status) << body.constData();
        if (!c.userName.isEmpty()) {
            EXPECT_EQ(QJsonDocument::fromJson(body).object().value(QStringLiteral("userName")).toString(), c.userName);
        }
        // A header that is there but not accepted gets the sentence about an ended login, not "You
        // are not logged in.", whether the scheme, the gap or the token is at fault.
        if (c.status == 401) {
            EXPECT_EQ(QJsonDocument::fromJson(body)
                          .object()
                          .value(QStringLiteral("error"))
                          .toObject()
                          .value(QStringLiteral("message")),
                      QStringLiteral("The login has ended, or the token is not valid."))
                << body.constData();
        }
    }
    // A lower-case scheme logs out the session it names, and only that one.
    HttpCall logout;
    // Put together by hand, because the fixture's send() takes just a token and leaves no say over
    // the scheme word.
    logout.method = "POST";
    logout.path = "/api/logout";
    logout.header("Authorization", "bearer " + clerkToken);
    EXPECT_EQ(instance->server.send(logout).status, 200);
    // The logout has to reach the session itself: the token is refused through curl as well, while
    // boss, logged in beside it, is not affected.
    EXPECT_EQ(viaCurl("bearer " + clerkToken, "/api/session").first, 401);
    EXPECT_EQ(viaCurl("bearer " + bossToken, "/api/session").first, 200);
}

// A body larger than a request without a login may bring: refused on its head, and a client
// whose login has ended hears that, so it logs in again rather than giving up on its body.
TEST_P(AccountRoutes, ALargeBodyWithoutALoginIsRefusedOnItsHead)
{
    reset(true);
    seed();
    // 100 KiB of name in well-formed JSON, so that the two refusals below come from the size and
    // the missing login, not from a body that cannot be read.
    const QByteArray body = "{\"groupName\": \"" + QByteArray(100 * 1024, 'x') + "\"}";
    struct LargeCase
    {
        const char *what;
        QByteArray token;
        int status;
    };
    // The second token has 32 digits where a real one has 64, so no session can match it. Both
    // bodies are equally large; the different status shows that a token that is no longer valid is
    // reported ahead of the size.
    const LargeCase cases[] = {
        {"no login", QByteArray(), 413},
        {"a login that has ended", "0123456789abcdef0123456789abcdef", 401},
    };
    for (const LargeCase &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReply reply = send("POST", "/api/groups", c.token, body);
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
    }
    // With a login the same body reaches the route, which judges it by its own rules.
    EXPECT_NE(send("POST", "/api/groups", bossToken, body).status, 413);
}
