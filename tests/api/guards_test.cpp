/*
 * Drives the checks that run before the API's route handlers, without opening a socket: requests
 * are built in memory and passed to runPrologue() through the prologue() helper, which hands back
 * the refusal, or nothing when the request passes. FakeAccounts and FakeDatabase supply users,
 * sessions, failures and an audit list that the tests steer and read. Other tests call the
 * functions around these checks directly, such as reading the Authorization header, requiring a
 * database, writing the audit log and shaping error answers.
 */
#include "apifakes.h"

#include "server/api/apiserver.h"
#include "server/config/serverconfig.h"
#include "support/logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using testsupport::LogCapture;

namespace {

// None gives the server no database at all, NotReady one that is closed and cannot be opened,
// Ready one that is open. The first two lead to different refusals.
enum class Db { None, NotReady, Ready };

// A null authorization leaves the header out, while an empty one that is not null still sends it.
// The method and path are fixed, because prologue() is handed the access rule directly and does
// not look it up by path.
HttpRequest requestFrom(const char *remote, const QByteArray &authorization = QByteArray(), HttpHeaderList headers = {},
                        const QByteArray &body = QByteArray())
{
    if (!authorization.isNull())
        headers.prepend({QByteArrayLiteral("Authorization"), authorization});
    return HttpRequest::fromParts(HttpMethod::Get, QUrl(QStringLiteral("https://server/api/things")), headers, body,
                                  QHostAddress(QString::fromLatin1(remote)));
}

// The guard prologue of access on the request, as the registry runs it before a handler:
// the caller it found (or the one given, when it refuses first) and the body it read.
GuardAnswer prologue(ApiServer &api, const RouteAccess &access, const HttpRequest &request, ApiCaller &caller,
                     QJsonObject *body = nullptr)
{
    // The context lives only for this call, so the caller and the body are copied out of it before
    // it goes. A caller handed in with old values shows whether the prologue replaces them.
    RouteContext context(api, access, request, {});
    context.caller = caller;
    GuardAnswer answer = api.runPrologue(access, context);
    caller = context.caller;
    if (body)
        *body = context.body;
    return answer;
}

// For a route that asks for a login and nothing more. An empty answer means the request passed,
// which is why the tests read success as EXPECT_FALSE(loggedIn(...)).
GuardAnswer loggedIn(ApiServer &api, const HttpRequest &request, ApiCaller &caller)
{
    return prologue(api, RouteAccess::loggedIn(), request, caller);
}

// Dereferences the answer, so it may be called only after a refusal; an empty answer has no body
// to read.
QJsonObject bodyOf(const GuardAnswer &answer)
{
    return QJsonDocument::fromJson(answer->data()).object();
}

QString messageOf(const GuardAnswer &answer)
{
    return bodyOf(answer).value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
}

int statusOf(const GuardAnswer &answer)
{
    return answer ? static_cast<int>(answer->statusCode()) : 0;
}

// The member config must be declared before api, because members are built in the order of
// declaration and api is built from config. Tests set fields of config after that and expect them
// to take effect, so api has to read this very object and not a copy.
class Guards : public ::testing::Test
{
protected:
    Guards() : api(config)
    {
        auto owned = std::make_unique<FakeAccounts>();
        accounts = owned.get();
        api.setAccountDirectory(std::move(owned));
    }

    void useDatabase(Db state)
    {
        if (state == Db::None)
            return;
        database.open = state == Db::Ready;
        database.canOpen = state == Db::Ready;
        api.setDatabase(&database);
    }

    ServerConfig config;
    ApiServer api;
    FakeAccounts *accounts = nullptr;
    FakeDatabase database;
};

const QString notLoggedIn = QStringLiteral("You are not logged in.");
const QString tokenNotValid = QStringLiteral("The login has ended, or the token is not valid.");

struct AuthCase
{
    const char *name;
    const char *authToken;
    Db db;
    int users; // -1: the count fails, -2: no account tables
    const char *remote;
    QByteArray authorization; // null: no header
    int status;               // 0: passes
    QString message;
    bool loginAvailable;
    bool noLogins;
    bool setupNeeded;
};

} // namespace

TEST_F(Guards, AuthenticateFollowsTheTokenDatabaseAndUserTable)
{
    const QByteArray none;
    const QString noLogin = noLoginYetText();
    // With an admin key set, each refusal here is a 401, even when the database is down or the
    // count fails. Without one, the state of the database decides: down or uncountable gives 503,
    // and users present give a 401. With no users or no database, a loopback address passes, IPv4
    // mapped into IPv6 included, while another address gets a 401 with setupNeeded.
    const AuthCase cases[] = {
        {"token set, no database, no header", "s3cret", Db::None, 0, "127.0.0.1", none, 401, notLoggedIn, false, false,
         false},
        {"token set, database down, wrong token", "s3cret", Db::NotReady, 2, "127.0.0.1", "Bearer nope", 401,
         tokenNotValid, false, false, false},
        {"token set, no users", "s3cret", Db::Ready, 0, "127.0.0.1", none, 401, noLogin, false, true, false},
        {"token set, users", "s3cret", Db::Ready, 3, "127.0.0.1", none, 401, notLoggedIn, true, false, false},
        {"no token, users, loopback", "", Db::Ready, 3, "127.0.0.1", none, 401, notLoggedIn, true, false, false},
        {"no token, database down", "", Db::NotReady, 3, "127.0.0.1", none, 503,
         QStringLiteral("the database is unavailable"), false, false, false},
        {"no token, no users, other address", "", Db::Ready, 0, "192.0.2.7", none, 401, noLogin, false, true, true},
        {"no token, no database, other address", "", Db::None, 0, "192.0.2.7", none, 401, noLogin, false, false, true},
        {"no token, no database, IPv4 loopback", "", Db::None, 0, "127.0.0.1", none, 0, {}, false, false, false},
        {"no token, no database, IPv6 loopback", "", Db::None, 0, "::1", none, 0, {}, false, false, false},
        {"no token, no users, mapped loopback", "", Db::Ready, 0, "::ffff:127.0.0.1", none, 0, {}, false, false, false},
        {"no token, no account tables, loopback", "", Db::Ready, -2, "127.0.0.1", none, 0, {}, false, false, false},
        // A failed user count must not make a loopback caller an administrator.
        {"no token, user count fails, loopback", "", Db::Ready, -1, "127.0.0.1", none, 503,
         QStringLiteral("the database is unavailable"), false, false, false},
        {"token set, user count fails", "s3cret", Db::Ready, -1, "127.0.0.1", none, 401, notLoggedIn, false, false,
         false},
        // The admin key's case counts (the scheme word's does not; blanks around the key are
        // no part of it: TheAdminKeyAndATokenAreReadAlike).
        {"the key in other case", "s3cret", Db::None, 0, "127.0.0.1", "bearer S3CRET", 401, tokenNotValid, false, false,
         false},
        {"admin key without the blank", "s3cret", Db::None, 0, "127.0.0.1", "Bearers3cret", 401, tokenNotValid, false,
         false, false},
    };
    for (const AuthCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row, because an ApiServer remembers that it once found the account
        // tables and would carry that over to the next row.
        ServerConfig settings;
        settings.authToken = QString::fromLatin1(c.authToken);
        ApiServer server(settings);
        auto owned = std::make_unique<FakeAccounts>();
        // The value -2 is no count: it becomes missing tables with 0 users. The value -1 is handed
        // on unchanged and makes the fake's count fail.
        owned->tablesExist = c.users != -2;
        owned->users = c.users == -2 ? 0 : c.users;
        server.setAccountDirectory(std::move(owned));
        FakeDatabase db;
        if (c.db != Db::None) {
            db.open = db.canOpen = c.db == Db::Ready;
            server.setDatabase(&db);
        }
        ApiCaller caller;
        // A name from an earlier use. It must be gone when the local caller passes, or the request
        // would run under somebody else's name.
        caller.userName = QStringLiteral("left over");
        const GuardAnswer answer = loggedIn(server, requestFrom(c.remote, c.authorization), caller);
        ASSERT_EQ(statusOf(answer), c.status);
        if (c.status == 0) {
            // This is a pass without a login: full rights come from isAdmin while the table list
            // stays empty. localSetup is set instead of adminKey, and writeAudit() names the two
            // differently.
            EXPECT_TRUE(caller.localSetup);
            EXPECT_FALSE(caller.adminKey);
            EXPECT_TRUE(caller.rights.isAdmin);
            EXPECT_TRUE(caller.rights.tables.isEmpty());
            EXPECT_TRUE(caller.userName.isEmpty());
            continue;
        }
        EXPECT_EQ(messageOf(answer), c.message);
        EXPECT_FALSE(caller.rights.isAdmin);
        if (c.status != 401)
            continue;
        const QJsonObject body = bodyOf(answer);
        // Compared as QJsonValue, so a missing member, which is undefined and not false, fails.
        // setupNeeded is different: it is expected to be absent when it does not apply, so
        // contains() is the check.
        EXPECT_EQ(body.value(QStringLiteral("loginAvailable")), QJsonValue(c.loginAvailable));
        EXPECT_EQ(body.value(QStringLiteral("noLogins")), QJsonValue(c.noLogins));
        EXPECT_EQ(body.contains(QStringLiteral("setupNeeded")), c.setupNeeded);
        EXPECT_EQ(body.value(QStringLiteral("error")).toObject().value(QStringLiteral("status")).toInt(), 401);
        EXPECT_EQ(answer->hasHeader("WWW-Authenticate"), !c.setupNeeded);
        if (!c.setupNeeded) {
            EXPECT_EQ(answer->headers("WWW-Authenticate").value(0), QByteArray("Bearer realm=\"VellartServer\""));
        }
    }
}

TEST_F(Guards, AdminKeyAndSessionsPass)
{
    config.authToken = QStringLiteral("s3cret");
    useDatabase(Db::NotReady);
    ApiSession session;
    session.token = "tok123";
    session.userName = QStringLiteral("maria");
    session.displayName = QStringLiteral("Maria B.");
    session.rights.tables.insert(QStringLiteral("parts"), CDBTableRights{true, false, false, false});
    accounts->sessions.insert("tok123", session);

    ApiCaller caller;
    EXPECT_FALSE(loggedIn(api, requestFrom("192.0.2.7", "Bearer s3cret"), caller));
    EXPECT_TRUE(caller.adminKey);
    EXPECT_TRUE(caller.rights.isAdmin);

    // A session token is trimmed, and a session passes while the database is down.
    EXPECT_FALSE(loggedIn(api, requestFrom("192.0.2.7", "Bearer   tok123  "), caller));
    // The same caller object stood for the admin key a moment ago; the flag and the administrator
    // rights must not stick to the session's user.
    EXPECT_FALSE(caller.adminKey);
    EXPECT_EQ(caller.userName, QStringLiteral("maria"));
    EXPECT_EQ(caller.displayName, QStringLiteral("Maria B."));
    EXPECT_EQ(caller.token, QByteArray("tok123"));
    EXPECT_FALSE(caller.rights.isAdmin);

    // With no key set and the database down, the table above expects 503 for a request without a
    // header; a valid session still passes.
    config.authToken.clear();
    EXPECT_FALSE(loggedIn(api, requestFrom("192.0.2.7", "Bearer tok123"), caller));
    EXPECT_EQ(caller.userName, QStringLiteral("maria"));
}

// The admin key and a login's token are read alike: the blanks and tabs around them are no part
// of them, their case is.
TEST_F(Guards, TheAdminKeyAndATokenAreReadAlike)
{
    config.authToken = QStringLiteral("s3cret");
    useDatabase(Db::NotReady);
    ApiSession session;
    session.token = "tok123";
    session.userName = QStringLiteral("maria");
    accounts->sessions.insert("tok123", session);
    struct Case
    {
        const char *what;
        QByteArray before; // between "Bearer " and the credentials
        QByteArray after;  // behind them
        bool passes;
    };
    const Case cases[] = {
        {"as it is", "", "", true},
        {"a blank after it", "", " ", true},
        {"a tab after it", "", "\t", true},
        {"blanks and tabs around it", " \t", "\t  ", true},
        {"a blank inside it", "", " x", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ApiCaller caller;
        // The answer is empty on a pass, hence the negation. Key and token get the same blanks and
        // must fare alike: with a blank inside, the credentials read "s3cret x" or "tok123 x" and
        // match nothing.
        EXPECT_EQ(!loggedIn(api, requestFrom("192.0.2.7", "Bearer " + c.before + "s3cret" + c.after), caller),
                  c.passes);
        EXPECT_EQ(caller.adminKey, c.passes);
        EXPECT_EQ(!loggedIn(api, requestFrom("192.0.2.7", "Bearer " + c.before + "tok123" + c.after), caller),
                  c.passes);
        EXPECT_EQ(caller.userName, c.passes ? QStringLiteral("maria") : QString());
    }
    ApiCaller caller;
    EXPECT_TRUE(loggedIn(api, requestFrom("192.0.2.7", "Bearer S3CRET "), caller));
    EXPECT_TRUE(loggedIn(api, requestFrom("192.0.2.7", "Bearer TOK123\t"), caller));
}

TEST(AdminKey, ComparesTheWholeHeader)
{
    // The configured key is text and the header is bytes; they match as UTF-8, where the accented
    // letter is the two bytes C3 A9.
    EXPECT_TRUE(matchesAdminKey("Bearer k\xc3\xa9y", QString::fromUtf8("k\xc3\xa9y")));
    // An empty configured key means there is no admin key. It must match nothing, not even empty
    // credentials, or a bare "Bearer " would make its sender an administrator.
    EXPECT_FALSE(matchesAdminKey("Bearer key", QString()));
    EXPECT_FALSE(matchesAdminKey("Bearer ", QString()));
    // Too short, too long and wrong in the last byte: a comparison that stopped at the shorter
    // length would let the first two pass.
    EXPECT_FALSE(matchesAdminKey("Bearer ke", QStringLiteral("key")));
    EXPECT_FALSE(matchesAdminKey("Bearer keyy", QStringLiteral("key")));
    EXPECT_FALSE(matchesAdminKey("Bearer kez", QStringLiteral("key")));
}

// HTTP takes the scheme word in any case and one or more spaces after it, and nothing else
// between it and the credentials; the blanks and tabs around the credentials are no part of them.
TEST(BearerCredentials, SchemeWordAndTheSpacesAfterIt)
{
    struct Case
    {
        const char *what;
        QByteArray authorization;
        std::optional<QByteArray> credentials; // nothing: not the bearer scheme
    };
    // Three outcomes are kept apart: credentials, the right scheme with empty credentials, and no
    // bearer scheme at all. "Bearer " is the second and "Bearer" the third, the space making the
    // difference. Only the ends are trimmed, so the blank in "k ey=" stays.
    const Case cases[] = {
        {"one space", "Bearer key", QByteArray("key")},
        {"two spaces", "Bearer  key", QByteArray("key")},
        {"many spaces", "Bearer      key", QByteArray("key")},
        {"lower case", "bearer key", QByteArray("key")},
        {"upper case, two spaces", "BEARER  key", QByteArray("key")},
        {"mixed case", "bEaReR key", QByteArray("key")},
        {"a trailing blank dropped", "Bearer key ", QByteArray("key")},
        {"a trailing tab dropped", "Bearer key\t", QByteArray("key")},
        {"a tab after the space dropped", "Bearer \tkey", QByteArray("key")},
        {"key kept as sent", "Bearer  k ey=", QByteArray("k ey=")},
        {"no token after the space", "Bearer ", QByteArray()},
        {"no token after spaces", "Bearer   ", QByteArray()},
        {"scheme word alone", "Bearer", std::nullopt},
        {"a tab is not a space here", "Bearer\tkey", std::nullopt},
        {"no space", "Bearerkey", std::nullopt},
        {"a longer word", "Bearers key", std::nullopt},
        {"a colon", "Bearer: key", std::nullopt},
        {"a blank before the scheme", " Bearer key", std::nullopt},
        {"another scheme", "Basic key", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QByteArrayView> credentials = bearerCredentials(c.authorization);
        // Must be an ASSERT: if credentials came back where none are expected, the comparison
        // below would dereference an empty optional.
        ASSERT_EQ(credentials.has_value(), c.credentials.has_value());
        if (credentials) {
            EXPECT_EQ(credentials->toByteArray(), *c.credentials);
        }
    }
}

// The scheme word is case-insensitive; the key after it is compared as sent.
TEST(AdminKey, TakesTheSchemeWordInAnyCase)
{
    struct Case
    {
        QByteArray authorization;
        bool matches;
    };
    const Case cases[] = {
        {"bearer key", true},  {"BEARER key", true},   {"bEaReR key", true}, {"bearer KEY", false},
        {"bearer  key", true}, {"bearer key ", true},  {"bearerkey", false}, {"bearer", false},
        {"Basic key", false},  {"bearer: key", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchesAdminKey(c.authorization, QStringLiteral("key")), c.matches) << c.authorization.constData();
}

TEST_F(Guards, ARightRefusesWithTheUserAreaAndVerb)
{
    useDatabase(Db::Ready);
    accounts->users = 1;
    ApiSession session;
    session.token = "tok";
    session.userName = QStringLiteral("maria");
    // The user may read and change parts. The row under * gives delete, and it reaches an area
    // that has no row of its own, such as jobs.
    session.rights.tables.insert(QStringLiteral("parts"), CDBTableRights{true, false, true, false});
    session.rights.tables.insert(QStringLiteral("*"), CDBTableRights{false, false, false, true});
    accounts->sessions.insert("tok", session);
    const HttpRequest request = requestFrom("192.0.2.7", "Bearer tok");

    struct Case
    {
        PermissionVerb verb;
        const char *area;
        QString refusal; // empty: allowed
    } cases[] = {
        {PermissionVerb::Read, "parts", {}},
        {PermissionVerb::Change, "parts", {}},
        {PermissionVerb::Add, "parts", QStringLiteral("maria may not add to parts.")},
        {PermissionVerb::Read, "jobs", QStringLiteral("maria may not view jobs.")},
        {PermissionVerb::Change, "jobs", QStringLiteral("maria may not change jobs.")},
        {PermissionVerb::Delete, "jobs", {}}, // through "*"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.area);
        ApiCaller caller;
        const GuardAnswer answer =
            prologue(api, RouteAccess::right(QString::fromLatin1(c.area), c.verb), request, caller);
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(answer);
            continue;
        }
        ASSERT_EQ(statusOf(answer), 403);
        EXPECT_EQ(messageOf(answer), c.refusal);
        // The login was checked before the right, so the caller is known even when the answer is a
        // 403.
        EXPECT_EQ(caller.userName, QStringLiteral("maria"));
    }
    ApiCaller unknown;
    EXPECT_EQ(statusOf(prologue(api, RouteAccess::right(QStringLiteral("parts"), PermissionVerb::Read),
                                requestFrom("192.0.2.7", "Bearer other"), unknown)),
              401);
    EXPECT_EQ(permissionVerbWord(PermissionVerb::Delete), QStringLiteral("delete from"));
}

TEST_F(Guards, ReadJsonBodyChecksSizeTypeSyntaxAndShape)
{
    config.maxBodyBytes = 20;
    // The frame {"a":""} is 8 bytes, so ten digits make 18 and just fit a limit of 18, while
    // eleven make 19 and do not. Sixteen make 24, over the 20 that a limit of 0 falls back to. The
    // broken body is 5 bytes long and ends too early, so the parser reports its end, offset 5.
    struct Case
    {
        const char *name;
        QByteArray contentType; // null: no header
        QByteArray body;
        int limit;
        int status;
        QString message; // a prefix for 400 parse errors
    } cases[] = {
        {"exactly the limit", "application/json", R"({"a":"0123456789"})", 18, 0, {}},
        {"one byte over", "application/json", R"({"a":"01234567890"})", 18, 413,
         QStringLiteral("request body larger than 18 bytes")},
        {"over and not JSON either", "text/plain", R"({"a":"01234567890"})", 18, 413,
         QStringLiteral("request body larger than 18 bytes")},
        {"limit 0 is MaxBodyBytes", "application/json", R"({"a":"0123456789012345"})", 0, 413,
         QStringLiteral("request body larger than 20 bytes")},
        {"no Content-Type", QByteArray(), "{}", 0, 415, QStringLiteral("Content-Type must be application/json")},
        {"wrong Content-Type", "text/json", "{}", 0, 415, QStringLiteral("Content-Type must be application/json")},
        {"any case and a charset", "Application/JSON; charset=utf-8", "{}", 0, 0, {}},
        {"an array", "application/json", "[1,2]", 0, 400, QStringLiteral("the request body must be a JSON object")},
        {"empty", "application/json", "", 0, 400, QStringLiteral("invalid JSON at offset 0: ")},
        {"broken", "application/json", "{\"a\":", 0, 400, QStringLiteral("invalid JSON at offset 5: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpHeaderList headers;
        if (!c.contentType.isNull())
            headers.append({QByteArrayLiteral("Content-Type"), c.contentType});
        const HttpRequest request = requestFrom("127.0.0.1", QByteArray(), headers, c.body);
        QJsonObject body;
        ApiCaller caller;
        const GuardAnswer answer = prologue(api, RouteAccess::anybody().withBody(c.limit), request, caller, &body);
        ASSERT_EQ(statusOf(answer), c.status);
        if (c.status == 0) {
            EXPECT_EQ(QJsonDocument(body).toJson(QJsonDocument::Compact),
                      QJsonDocument::fromJson(c.body).toJson(QJsonDocument::Compact));
            continue;
        }
        // The wording after the offset is the JSON parser's own, so only the start is compared.
        if (c.status == 400 && c.message.startsWith(QStringLiteral("invalid JSON")))
            EXPECT_TRUE(messageOf(answer).startsWith(c.message)) << messageOf(answer).toStdString();
        else
            EXPECT_EQ(messageOf(answer), c.message);
    }
}

TEST_F(Guards, RequireDatabaseNamesWhatIsMissing)
{
    LogCapture log;
    GuardAnswer answer = api.requireDatabase();
    EXPECT_EQ(statusOf(answer), 503);
    EXPECT_EQ(messageOf(answer), QStringLiteral("no database is configured on this server"));

    useDatabase(Db::NotReady);
    answer = api.requireDatabase();
    EXPECT_EQ(statusOf(answer), 503);
    EXPECT_EQ(messageOf(answer), QStringLiteral("the database is unavailable"));
    // The client hears only that the database is unavailable; the cause, connection refused, goes
    // to the log.
    EXPECT_TRUE(log.contains(QStringLiteral("database unavailable: connection refused")));

    // A database that comes back is reopened on demand, then the pending schema build runs.
    database.canOpen = true;
    int initializerCalls = 0;
    bool schemaReady = false;
    // The initializer reports failure through its return value and the reason through error. It
    // captures the two locals by reference, so schemaReady can be switched between calls.
    api.setSchemaInitializer([&](QString &error) {
        ++initializerCalls;
        if (!schemaReady)
            error = QStringLiteral("no such table: VL_Parts");
        return schemaReady;
    });
    answer = api.requireDatabase();
    EXPECT_EQ(statusOf(answer), 503);
    EXPECT_EQ(messageOf(answer), QStringLiteral("the database is not ready"));
    EXPECT_TRUE(log.contains(QStringLiteral("database not ready: no such table: VL_Parts")));
    EXPECT_TRUE(database.open);

    schemaReady = true;
    EXPECT_FALSE(api.requireDatabase());
    // One failed and one successful call: a failed build is tried again at the next request and
    // not given up.
    EXPECT_EQ(initializerCalls, 2);
}

TEST_F(Guards, UserTablesAreAskedUntilFoundOnce)
{
    EXPECT_FALSE(api.accountsSetUp());
    EXPECT_FALSE(api.hasUsers());

    useDatabase(Db::NotReady);
    EXPECT_FALSE(api.accountsSetUp());
    // With the database closed the tables are not even asked for, so the "no" above is not a
    // finding that could be remembered.
    EXPECT_EQ(accounts->tableChecks, 0);

    database.open = true;
    accounts->tablesExist = false;
    // This "no" is not remembered either, so tables that appear later are found while the server
    // runs.
    EXPECT_FALSE(api.accountsSetUp());
    accounts->tablesExist = true;
    EXPECT_TRUE(api.accountsSetUp());
    // Once found, the tables are taken as there: the answer stays "yes" with the database closed,
    // and the number of checks does not move.
    const int checks = accounts->tableChecks;
    database.open = false;
    EXPECT_TRUE(api.accountsSetUp());
    EXPECT_EQ(accounts->tableChecks, checks);

    database.open = true;
    // Unlike the tables, the users are counted anew, so the change from 0 to 2 shows at the next
    // call.
    accounts->users = 0;
    EXPECT_FALSE(api.hasUsers());
    accounts->users = 2;
    EXPECT_TRUE(api.hasUsers());
    LogCapture log;
    // Makes the count fail. Taking that for "no users" would let loopback callers in as
    // administrators when no admin key is set.
    accounts->users = -1;
    EXPECT_TRUE(api.hasUsers()) << "a failed count must count as users being there";
    EXPECT_TRUE(log.contains(QStringLiteral("counting the users failed: disk I/O error")));
}

TEST_F(Guards, WriteAuditNamesTheActor)
{
    useDatabase(Db::Ready);
    // An IPv4 address mapped into IPv6; the audit entry is expected to hold the plain IPv4 form.
    const HttpRequest request = requestFrom("::ffff:192.0.2.9");
    // Three kinds of actor: the admin key and the local caller have no user name, so the entry
    // gets a word in parentheses for them.
    ApiCaller admin;
    admin.adminKey = true;
    ApiCaller local;
    local.localSetup = true;
    ApiCaller user;
    user.userName = QStringLiteral("maria");

    api.writeAudit(request, admin, QStringLiteral("user added"), QStringLiteral("otto"), QStringLiteral("group x"));
    api.writeAudit(request, local, QStringLiteral("a"), QString(), QString());
    api.writeAudit(request, user, QStringLiteral("b"), QString(), QString());
    ASSERT_EQ(accounts->audit.size(), 3);
    EXPECT_EQ(accounts->audit[0].userName, QStringLiteral("(admin key)"));
    EXPECT_EQ(accounts->audit[0].address, QStringLiteral("192.0.2.9"));
    EXPECT_EQ(accounts->audit[0].action, QStringLiteral("user added"));
    EXPECT_EQ(accounts->audit[0].subject, QStringLiteral("otto"));
    EXPECT_EQ(accounts->audit[0].details, QStringLiteral("group x"));
    EXPECT_TRUE(QDateTime::fromString(accounts->audit[0].dateAdded, Qt::ISODateWithMs).isValid());
    EXPECT_TRUE(accounts->audit[0].dateAdded.endsWith(QLatin1Char('Z')));
    EXPECT_EQ(accounts->audit[1].userName, QStringLiteral("(nobody)"));
    EXPECT_EQ(accounts->audit[2].userName, QStringLiteral("maria"));

    LogCapture log;
    // A failed write is reported in the log with the action, the actor and the cause, since the
    // audit list itself cannot show it.
    accounts->auditFails = true;
    api.writeAudit(request, user, QStringLiteral("b"), QString(), QString());
    EXPECT_TRUE(log.contains(QStringLiteral("writing the audit log failed (b by maria): no such table: VL_AuditLog")));

    database.open = false;
    // Switched back, so that the closed database alone is the reason why nothing is written.
    accounts->auditFails = false;
    api.writeAudit(request, user, QStringLiteral("c"), QString(), QString());
    EXPECT_EQ(accounts->audit.size(), 3);
}

TEST(ClientKind, ReadsKindAndDevice)
{
    // The kind is trimmed and lower-cased; tablet and a missing header both become other. A device
    // name that is missing or blank is replaced by "address:" and the sender's address, and a name
    // of 100 letters is cut to 80.
    struct Case
    {
        QByteArray client;
        QByteArray device;
        QString kind;
        QString deviceName;
    } cases[] = {
        {" Phone ", "Anna's phone", QStringLiteral("phone"), QStringLiteral("Anna's phone")},
        {"DESKTOP", QByteArray(), QStringLiteral("desktop"), QStringLiteral("address:192.0.2.4")},
        {"tablet", "  ", QStringLiteral("other"), QStringLiteral("address:192.0.2.4")},
        {QByteArray(), QByteArray(100, 'd'), QStringLiteral("other"), QString(80, QLatin1Char('d'))},
        {"phone", "B\xc3\xbcro", QStringLiteral("phone"), QString::fromUtf8("B\xc3\xbcro")},
    };
    for (const Case &c : cases) {
        HttpHeaderList headers;
        if (!c.client.isNull())
            headers.append({"x-vellart-client", c.client});
        if (!c.device.isNull())
            headers.append({"X-Vellart-Device", c.device});
        const HttpRequest request = requestFrom("192.0.2.4", QByteArray(), headers);
        QString device;
        QString kind;
        // The outputs come as device first and kind second; both are strings, so swapping them
        // would still compile.
        clientKindFromHeaders(request, device, kind);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(device, c.deviceName);
    }
}

TEST(ErrorAnswers, JsonShapeMethodNamesAndHeaders)
{
    const QJsonObject error = errorJson(404, QStringLiteral("gone"));
    // Qt writes the members of an object in sorted order, so message comes before status whatever
    // order they were inserted in.
    EXPECT_EQ(QJsonDocument(error).toJson(QJsonDocument::Compact),
              QByteArray(R"({"error":{"message":"gone","status":404}})"));
    const HttpResponse response = errorResponse(409, QStringLiteral("taken"));
    EXPECT_EQ(static_cast<int>(response.statusCode()), 409);
    EXPECT_EQ(response.mimeType(), QByteArray("application/json"));
    EXPECT_EQ(QJsonDocument::fromJson(response.data()).object(), errorJson(409, QStringLiteral("taken")));

    using M = HttpMethod;
    const QPair<M, const char *> names[] = {{M::Get, "GET"},      {M::Put, "PUT"},       {M::Delete, "DELETE"},
                                            {M::Post, "POST"},    {M::Head, "HEAD"},     {M::Options, "OPTIONS"},
                                            {M::Patch, "PATCH"},  {M::Connect, "OTHER"}, {M::Trace, "OTHER"},
                                            {M::Unknown, "OTHER"}};
    for (const auto &n : names)
        EXPECT_EQ(methodName(n.first), QString::fromLatin1(n.second));
    EXPECT_EQ(methodName(QByteArray("PATCH")), QStringLiteral("PATCH"));
    EXPECT_EQ(methodName(QByteArray("get")), QStringLiteral("OTHER"));

    HttpHeaderList plain;
    addSecurityHeaders(QStringLiteral("http"), plain);
    HttpHeaderList secure;
    addSecurityHeaders(QStringLiteral("https"), secure);
    // The lists are ordered, so the comparison fixes the order of the headers too. Browsers ignore
    // Strict-Transport-Security when it arrives over plain HTTP; it is expected for https only, as
    // the last entry.
    const HttpHeaderList expected{{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
    EXPECT_EQ(plain, expected);
    HttpHeaderList expectedSecure = expected;
    expectedSecure.append(qMakePair(QByteArray("Strict-Transport-Security"), QByteArray("max-age=31536000")));
    EXPECT_EQ(secure, expectedSecure);
}
