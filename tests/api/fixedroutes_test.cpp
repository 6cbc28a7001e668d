/*
 * Runs an API server inside the test process and sends requests to its built-in routes: health,
 * device description, status, pairing, echo and database status. The fixture fills the
 * configuration and a fake account directory but leaves the server stopped, so a test first
 * adjusts the configuration and then calls start(). Requests carry no token, a session token or
 * the admin key, and the tests compare the status, message and JSON members that come back.
 */
#include "apifakes.h"

#include "server/api/apiserver.h"
#include "server/api/ssdp.h"
#include "server/config/serverconfig.h"
#include "server/db/databaseconnection.h"
#include "shared/setupcode.h"
#include "support/testcerts.h"
#include "support/testserver.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QByteArray adminKey = "admin-key-for-tests";
const QByteArray clerkToken = "clerk-session-token";
const QByteArray bossToken = "boss-session-token";

QStringList keysOf(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// An API server on loopback with an admin key and two logged-in users, a clerk without
// rights and an administrator.
class FixedRoutes : public ::testing::Test
{
protected:
    // Sets the server up without starting it. The certificate check is an ASSERT, and GoogleTest
    // skips the test body after a fatal failure in SetUp, so no test runs on without certificates.
    void SetUp() override
    {
        ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
        server.config().authToken = QString::fromLatin1(adminKey);
        server.config().name = QStringLiteral("Workshop");
        server.config().serverName = QStringLiteral("Shop & floor");
        // The server takes ownership of the fake below; the raw pointer kept in accounts only
        // looks into it and is good as long as the server keeps this directory.
        auto owned = std::make_unique<FakeAccounts>();
        accounts = owned.get();
        accounts->users = 2;
        ApiSession clerk;
        clerk.token = clerkToken;
        clerk.userName = QStringLiteral("clerk");
        accounts->sessions.insert(clerkToken, clerk);
        ApiSession boss;
        boss.token = bossToken;
        boss.userName = QStringLiteral("boss");
        boss.rights.isAdmin = true;
        accounts->sessions.insert(bossToken, boss);
        server.api().setAccountDirectory(std::move(owned));
    }

    // Kept apart from SetUp because some tests change the configuration first, and one stops the
    // server and starts it again with another setting.
    void start()
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    HttpReply get(const QByteArray &path, const QByteArray &token = QByteArray())
    {
        return server.send("GET", path, token);
    }

    QString certificateFingerprint() const { return sha256Hex(testCerts().certificate(testCerts().rsaCert).toDer()); }

    TestServer server;
    FakeAccounts *accounts = nullptr;
};

TEST_F(FixedRoutes, HealthNeedsNoLoginAndNoDatabase)
{
    start();
    const HttpReply reply = get("/api/health");
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    EXPECT_EQ(reply.json(), QJsonObject({{QStringLiteral("status"), QStringLiteral("ok")}}));
    EXPECT_EQ(reply.header("Cache-Control"), "no-store");

    // Only the registered methods answer.
    HttpCall post;
    post.method = "POST";
    post.path = "/api/health";
    post.json("{}");
    EXPECT_EQ(server.send(post).status, 404);
    // Echo is registered for POST; the admin key is sent so that a missing login cannot be what
    // refuses the GET.
    EXPECT_EQ(get("/api/echo", adminKey).status, 404);
}

TEST_F(FixedRoutes, DescriptionOnlyWithDiscovery)
{
    start();
    EXPECT_EQ(get("/upnp/description.xml").status, 404);
    server.stop();

    server.config().discoveryEnabled = true;
    start();
    const HttpReply reply = get("/upnp/description.xml");
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    EXPECT_EQ(reply.header("Content-Type"), "text/xml; charset=utf-8");
    // The device id is derived from the configured name and the friendly name from serverName, two
    // different settings; swapping them would break the comparison.
    const SsdpDeviceInfo info{QString(), deviceUuid(QStringLiteral("Workshop")), QStringLiteral("Shop & floor"),
                              QStringLiteral("0.2.4 Beta")};
    EXPECT_EQ(reply.body, deviceDescriptionXml(info));
    // The comparison above builds its expected text with deviceDescriptionXml() itself, so it
    // would not notice a missing escape; this literal does.
    EXPECT_TRUE(reply.body.contains("<friendlyName>Shop &amp; floor</friendlyName>"));
}

TEST_F(FixedRoutes, StatusShortForUsersDetailedForAdministrators)
{
    start();
    const QStringList shortKeys = sorted({"name", "serverName", "version", "built", "apiLevel", "host", "database"});
    // The detailed form holds the seven members of the short one plus five more; both lists are
    // sorted because keysOf() returns sorted keys.
    const QStringList detailedKeys =
        sorted(shortKeys + QStringList{"mode", "pid", "startedAt", "uptimeSeconds", "listeners"});

    const HttpReply clerk = get("/api/status", clerkToken);
    ASSERT_EQ(clerk.status, 200) << clerk.error.toStdString();
    const QJsonObject brief = clerk.json();
    EXPECT_EQ(keysOf(brief), shortKeys);
    EXPECT_EQ(brief.value("database").toObject(), QJsonObject({{QStringLiteral("connected"), false}}));
    EXPECT_EQ(brief.value("name").toString(), QStringLiteral("Workshop"));
    EXPECT_EQ(brief.value("serverName").toString(), QStringLiteral("Shop & floor"));
    // The version text and the API level are literals here, so they have to be raised together
    // with the server's own values.
    EXPECT_EQ(brief.value("version").toString(), QStringLiteral("0.2.4 Beta"));
    EXPECT_EQ(brief.value("built").toString(), dateTimeText());
    EXPECT_EQ(brief.value("apiLevel").toInt(), 27);
    EXPECT_EQ(brief.value("host").toString(), QSysInfo::machineHostName());

    for (const QByteArray &token : {adminKey, bossToken}) {
        const HttpReply admin = get("/api/status", token);
        ASSERT_EQ(admin.status, 200) << admin.error.toStdString();
        const QJsonObject full = admin.json();
        EXPECT_EQ(keysOf(full), detailedKeys) << token.constData();
        EXPECT_EQ(full.value("mode").toString(), QStringLiteral("console"));
        EXPECT_EQ(full.value("pid").toInteger(), QCoreApplication::applicationPid());
        EXPECT_EQ(full.value("listeners").toArray(),
                  QJsonArray({QStringLiteral("https://127.0.0.1:%1").arg(server.httpsPort())}));
        const QDateTime startedAt = QDateTime::fromString(full.value("startedAt").toString(), Qt::ISODateWithMs);
        EXPECT_TRUE(startedAt.isValid());
        EXPECT_LE(startedAt, QDateTime::currentDateTimeUtc());
        // The default of -1 makes a missing or non-numeric member fail, because 0 itself is a
        // valid uptime.
        EXPECT_GE(full.value("uptimeSeconds").toInteger(-1), 0);
        EXPECT_EQ(full.value("database").toObject(), QJsonObject({{QStringLiteral("configured"), false}}));
    }

    EXPECT_EQ(get("/api/status").status, 401);
    EXPECT_EQ(get("/api/status", "not-a-session").status, 401);
}

TEST_F(FixedRoutes, StatusDatabaseMembers)
{
    FakeDatabase database;
    server.api().setDatabase(&database);
    start();
    EXPECT_EQ(get("/api/status", clerkToken).json().value("database").toObject(),
              QJsonObject({{QStringLiteral("connected"), true}}));
    EXPECT_EQ(get("/api/status", adminKey).json().value("database").toObject(),
              QJsonObject({{QStringLiteral("configured"), true},
                           {QStringLiteral("driver"), QStringLiteral("QSQLITE")},
                           {QStringLiteral("connected"), true}}));
    // Flipped while the server runs: connected has to be read anew for the next request and not
    // kept from the start.
    database.open = false;
    EXPECT_EQ(get("/api/status", clerkToken).json().value("database").toObject(),
              QJsonObject({{QStringLiteral("connected"), false}}));
}

TEST_F(FixedRoutes, WithoutAccountsTheLocalCallerIsAdministrator)
{
    // With no admin key and no database there is nothing to log in with, and the fixture's two
    // fake users do not count, because user tables are looked for only in an open database. The
    // caller on loopback then passes as administrator.
    server.config().authToken.clear();
    start();
    const HttpReply reply = get("/api/status");
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    // The member listeners exists only in the detailed form, so its presence shows that the caller
    // got administrator rights.
    EXPECT_TRUE(reply.json().contains("listeners"));
}

TEST_F(FixedRoutes, PairingOnLoopbackOnlyServer)
{
    start();
    EXPECT_EQ(get("/api/pairing").status, 401);

    const HttpReply reply = get("/api/pairing", clerkToken);
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    const QJsonObject pairing = reply.json();
    EXPECT_EQ(pairing.value("name").toString(), QStringLiteral("Shop & floor"));
    EXPECT_EQ(pairing.value("host").toString(), QSysInfo::machineHostName());
    // toBool(true) turns a missing member into a failure, where a plain toBool() would read it as
    // the expected false.
    EXPECT_FALSE(pairing.value("available").toBool(true));
    EXPECT_EQ(pairing.value("reason").toString(),
              QStringLiteral("The server only listens at its own machine ([Https] Address=127.0.0.1), so no "
                             "other device can reach it."));
    EXPECT_EQ(pairing.value("fingerprint").toString(), certificateFingerprint());
    EXPECT_EQ(pairing.value("codes").toArray(), QJsonArray());
}

TEST_F(FixedRoutes, PairingOnEveryAddress)
{
    server.config().httpsAddress = QStringLiteral("0.0.0.0");
    start();
    const QJsonObject pairing = get("/api/pairing", adminKey).json();
    const QList<QHostAddress> addresses = usableAddresses();
    // The machine running the test may have no usable address; available is then false, codes is
    // empty and the loop does nothing, so the test holds there too.
    EXPECT_EQ(pairing.value("available").toBool(), !addresses.isEmpty());
    const QJsonArray codes = pairing.value("codes").toArray();
    ASSERT_EQ(codes.size(), addresses.size());
    // The codes follow the order of usableAddresses(): entry 1 must carry the URL of address 1 and
    // a setup code made from that URL and the fingerprint.
    for (int i = 0; i < codes.size(); ++i) {
        const QString url = QStringLiteral("https://%1:%2").arg(addresses.at(i).toString()).arg(server.httpsPort());
        EXPECT_EQ(codes.at(i).toObject().value("url").toString(), url);
        EXPECT_EQ(codes.at(i).toObject().value("code").toString(), setupCodeForAddress(url, certificateFingerprint()));
    }
}

TEST_F(FixedRoutes, PairingWithOnlyPlainHttp)
{
    server.config().httpsEnabled = false;
    server.enableHttp();
    start();
    // Written out instead of using get(), which goes through server.send(); with HTTPS off the
    // request has to take sendHttp().
    HttpCall call;
    call.path = "/api/pairing";
    call.bearer(adminKey);
    const HttpReply reply = server.sendHttp(call);
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    EXPECT_FALSE(reply.json().value("available").toBool(true));
    EXPECT_EQ(reply.json().value("reason").toString(),
              QStringLiteral("The server has no HTTPS listener, so there is no certificate an app could know it by."));
    EXPECT_EQ(reply.json().value("codes").toArray(), QJsonArray());
}

TEST_F(FixedRoutes, Echo)
{
    server.config().maxBodyBytes = 1024;
    start();
    // The frame {"a":""} takes 8 bytes, so 1016 letters bring the body to exactly 1024, the limit
    // set above; oneMore has 1017 letters and 1025 bytes.
    const QByteArray exactly = "{\"a\":\"" + QByteArray(1024 - 8, 'x') + "\"}";
    ASSERT_EQ(exactly.size(), 1024);
    const QByteArray oneMore = "{\"a\":\"" + QByteArray(1024 - 7, 'x') + "\"}";

    // The rows also fix the order of two checks: an oversized body sent as text/plain gets 413 and
    // not 415, so size comes before type.
    const struct
    {
        const char *what;
        QByteArray token;
        QByteArray contentType;
        QByteArray body;
        int status;
        QString message; // for an error; a prefix when it ends with "*"
    } cases[] = {
        {"an object comes back", clerkToken, "application/json", "{\"a\": 1}", 200, {}},
        {"a charset parameter passes", clerkToken, "Application/JSON; charset=utf-8", "{}", 200, {}},
        {"exactly the limit", adminKey, "application/json", exactly, 200, {}},
        {"no login", {}, "application/json", "{\"a\": 1}", 401, QStringLiteral("You are not logged in.")},
        {"one byte over the limit", clerkToken, "application/json", oneMore, 413,
         QStringLiteral("request body larger than 1024 bytes")},
        {"over the limit and the wrong type", clerkToken, "text/plain", oneMore, 413,
         QStringLiteral("request body larger than 1024 bytes")},
        {"wrong content type", clerkToken, "text/plain", "{\"a\": 1}", 415,
         QStringLiteral("Content-Type must be application/json")},
        {"no content type", clerkToken, {}, "{\"a\": 1}", 415, QStringLiteral("Content-Type must be application/json")},
        {"not JSON", clerkToken, "application/json", "{\"a\": ", 400, QStringLiteral("invalid JSON at offset *")},
        {"empty body", clerkToken, "application/json", "", 400, QStringLiteral("invalid JSON at offset *")},
        {"an array", clerkToken, "application/json", "[1, 2]", 400,
         QStringLiteral("the request body must be a JSON object")},
    };
    for (const auto &c : cases) {
        HttpCall call;
        call.method = "POST";
        call.path = "/api/echo";
        call.body = c.body;
        if (!c.contentType.isEmpty())
            call.header("Content-Type", c.contentType);
        if (!c.token.isEmpty())
            call.bearer(c.token);
        const HttpReply reply = server.send(call);
        ASSERT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData() << reply.error.toStdString();
        if (c.status == 200) {
            // Echo wraps the parsed object in received, so {"a": 1} comes back as {"received":
            // {"a": 1}}; spacing is lost in the parse and does not count.
            EXPECT_EQ(reply.json(),
                      QJsonObject({{QStringLiteral("received"), QJsonDocument::fromJson(c.body).object()}}))
                << c.what;
        } else if (c.message.endsWith(QLatin1Char('*'))) {
            // chopped(1) takes off the star; the rest must be a prefix, because the offset and the
            // parser's wording after it are not fixed here.
            EXPECT_TRUE(reply.errorMessage().startsWith(c.message.chopped(1))) << c.what;
        } else {
            EXPECT_EQ(reply.errorMessage(), c.message) << c.what;
        }
    }
}

TEST_F(FixedRoutes, DatabaseStatus)
{
    start();
    // No database is set yet, and the clerk still gets 403 and not 503: rights are checked before
    // the database.
    const HttpReply clerk = get("/api/db/status", clerkToken);
    EXPECT_EQ(clerk.status, 403);
    EXPECT_EQ(clerk.errorMessage(), QStringLiteral("Only an administrator may do that."));
    EXPECT_EQ(get("/api/db/status").status, 401);

    const HttpReply none = get("/api/db/status", adminKey);
    EXPECT_EQ(none.status, 503);
    EXPECT_EQ(none.errorMessage(), QStringLiteral("no database is configured on this server"));

    FakeDatabase down;
    down.open = false;
    // Both flags are needed: open describes the present state, while canOpen decides whether an
    // attempt to reopen succeeds.
    down.canOpen = false;
    server.api().setDatabase(&down);
    const HttpReply unavailable = get("/api/db/status", bossToken);
    EXPECT_EQ(unavailable.status, 503);
    EXPECT_EQ(unavailable.errorMessage(), QStringLiteral("the database is unavailable"));
    // The fake is a local and dies before the fixture's server, which was given only a pointer to
    // it, so the server is stopped and the pointer cleared first.
    server.stop();
    server.api().setDatabase(nullptr);
}

class FixedRoutesDatabase : public FixedRoutes, public ::testing::WithParamInterface<DbBackend>
{ };
INSTANTIATE_TEST_SUITE_P(Backends, FixedRoutesDatabase, ::testing::ValuesIn(AllBackends()), BackendTestName);

TEST_P(FixedRoutesDatabase, StatusListsTheTablesWithoutRegardToCase)
{
    VELLART_REQUIRE_BACKEND(GetParam());
    QString error;
    ASSERT_TRUE(server.useDatabase(GetParam(), &error, false)) << error.toStdString();
    // These names tell two sort orders apart. By character code ALPHA2 comes before Alpha, since L
    // is lower than l; without regard to case Alpha comes first, being the shorter of two names
    // that otherwise agree.
    for (const char *table : {"beta", "Alpha", "gamma", "ALPHA2"})
        ASSERT_TRUE(
            server.database()->Exec(QStringLiteral("CREATE TABLE %1 (x INTEGER)").arg(QLatin1String(table))).Ok);
    start();

    // PostgreSQL folds names written bare to lower case.
    const QJsonArray tables = GetParam() == DbBackend::Postgres
                                  ? QJsonArray({QStringLiteral("alpha"), QStringLiteral("alpha2"),
                                                QStringLiteral("beta"), QStringLiteral("gamma")})
                                  : QJsonArray({QStringLiteral("Alpha"), QStringLiteral("ALPHA2"),
                                                QStringLiteral("beta"), QStringLiteral("gamma")});
    const HttpReply ready = get("/api/db/status", adminKey);
    ASSERT_EQ(ready.status, 200) << ready.body.constData();
    EXPECT_EQ(ready.json(), QJsonObject({{QStringLiteral("driver"), BackendDriver(GetParam())},
                                         {QStringLiteral("connected"), true},
                                         {QStringLiteral("tables"), tables}}));
    server.stop();
}

} // namespace
