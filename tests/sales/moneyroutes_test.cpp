/*
 * Tests the currency endpoint of the HTTP API against a running server: who may read or change the
 * currency, what a choice leaves in the settings, session and audit log, and what is answered
 * before any choice. The fixture starts a server for the database backend given as the test
 * parameter, then stores a group and a clerk through whom the tests make their unprivileged
 * requests. Changes go in over HTTP, while the stored value is read straight from the database, so
 * a reply and its lasting effect are checked separately. A last test runs without the fixture and
 * selects no database.
 */
#include "server/accounts/userstore.h"
#include "server/db/results.h"
#include "server/db/settingsstore.h"
#include "server/sales/currency.h"
#include "support/storedpasswords.h"
#include "support/testserver.h"

#include <QJsonArray>
#include <QLocale>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Serves both as the server's configured authToken and as the credential sent with administrator
// requests, so the two must stay equal.
const QByteArray adminKey = "money-routes-admin-key";

// The real API on its own database, with the admin key and a clerk who may do everything in
// every area but is no administrator.
class MoneyRoutes : public ::testing::TestWithParam<DbBackend>
{
protected:
    // The steps build on each other: the group is posted to the started server, the clerk's record
    // names that group, and the login needs the stored clerk. A fatal assertion here keeps the
    // test body from running with a half-built fixture.
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        server.config().authToken = QString::fromLatin1(adminKey);
        QString error;
        ASSERT_TRUE(server.useDatabase(GetParam(), &error)) << error.toStdString();
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        ASSERT_EQ(server
                      .send("POST", "/api/groups", adminKey,
                            R"({"groupName": "all", "permissions": [{"table": "*", "read": true, "add": true,
                           "change": true, "delete": true}]})")
                      .status,
                  201);
        // A clerk of that group, no administrator, stored directly at a small hash strength so
        // that the login is quick: the user routes have tests of their own.
        CDBRecord_User user;
        user.UserName = user.DisplayName = QStringLiteral("clerk");
        user.PasswordHash = quickPasswordHash(QStringLiteral("clerk password 1"));
        user.Groups = QStringList{QStringLiteral("all")};
        ASSERT_EQ(AddUser(*server.database(), user, error), DBResult::Done) << error.toStdString();
        const HttpReply login =
            server.send("POST", "/api/login", QByteArray(), R"({"userName": "clerk", "password": "clerk password 1"})");
        ASSERT_EQ(login.status, 200) << login.body.constData();
        // From here on the clerk is represented by this session token, which the tests pass where
        // administrator requests pass adminKey.
        clerk = login.json().value(QStringLiteral("token")).toString().toLatin1();
    }

    // Bypasses the API, so a test sees what was really written and not what a route reports. The
    // result is empty as long as ReadSetting puts nothing into value.
    QString storedSetting()
    {
        QString value;
        QString error;
        ReadSetting(*server.database(), QStringLiteral("currency"), value, error);
        return value;
    }

    // Counts the entries whose action matches exactly. A reply without an entries array also gives
    // 0, because Qt turns the missing value into an empty array.
    int auditEntries(const QString &action)
    {
        const HttpReply reply = server.send("GET", "/api/audit-log", adminKey);
        int count = 0;
        for (const QJsonValue &entry : reply.json().value(QStringLiteral("entries")).toArray())
            count += entry.toObject().value(QStringLiteral("action")).toString() == action ? 1 : 0;
        return count;
    }

    TestServer server;
    QByteArray clerk;
};

TEST_P(MoneyRoutes, ReadsTheLocaleCurrencyUntilOneIsChosen)
{
    const HttpReply reply = server.send("GET", "/api/currency", clerk);
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QJsonObject json = reply.json();
    EXPECT_EQ(json.value(QStringLiteral("code")).toString(), LocaleCurrencyCode(QLocale::system()));
    // The default of true makes a missing or non-boolean field fail the check, which a plain
    // toBool() would let pass as false.
    EXPECT_FALSE(json.value(QStringLiteral("chosen")).toBool(true));
    const QJsonArray currencies = json.value(QStringLiteral("currencies")).toArray();
    // Fatal, because the lines below index into the array. The 42 includes the entry for no
    // currency sign, which comes first.
    ASSERT_EQ(currencies.size(), 42);
    EXPECT_EQ(currencies.first().toObject().value(QStringLiteral("label")).toString(),
              QStringLiteral("No currency sign - plain numbers"));
    EXPECT_EQ(currencies.at(1).toObject().value(QStringLiteral("code")).toString(), QStringLiteral("ARS"));
}

TEST_P(MoneyRoutes, AnAdministratorChoosesTheCurrencyAndTheSessionShowsIt)
{
    // The blanks and lower case are deliberate: " eur " has to come back, and be stored, as "EUR".
    const HttpReply reply = server.send("PUT", "/api/currency", adminKey, R"({"code": " eur "})");
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_EQ(reply.json().value(QStringLiteral("code")).toString(), QStringLiteral("EUR"));
    EXPECT_TRUE(reply.json().value(QStringLiteral("chosen")).toBool());
    EXPECT_EQ(reply.json().value(QStringLiteral("currencies")).toArray().size(), 42);
    EXPECT_EQ(storedSetting(), QStringLiteral("EUR"));

    const HttpReply read = server.send("GET", "/api/currency", clerk);
    EXPECT_EQ(read.json().value(QStringLiteral("code")).toString(), QStringLiteral("EUR"));
    EXPECT_TRUE(read.json().value(QStringLiteral("chosen")).toBool());

    // The session reply carries the currency as an object of its own, so the clerk's existing
    // login must show the new choice without logging in again.
    const QJsonObject session = server.send("GET", "/api/session", clerk).json();
    const QJsonObject currency = session.value(QStringLiteral("currency")).toObject();
    EXPECT_EQ(currency.value(QStringLiteral("code")).toString(), QStringLiteral("EUR"));
    EXPECT_EQ(currency.value(QStringLiteral("label")).toString(), QString::fromUtf8("Euro (EUR, \u20AC)"));

    const HttpReply audit = server.send("GET", "/api/audit-log", adminKey);
    // Without this flag the test would pass when no entry matches, since the checks inside the
    // loop would never run. The log is read before the second change below, so only the EUR choice
    // is expected in it.
    bool found = false;
    for (const QJsonValue &value : audit.json().value(QStringLiteral("entries")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("action")).toString() != QLatin1String("currency changed"))
            continue;
        found = true;
        EXPECT_EQ(entry.value(QStringLiteral("subject")).toString(), QStringLiteral("EUR"));
        EXPECT_EQ(entry.value(QStringLiteral("details")).toString(), QString::fromUtf8("Euro (EUR, \u20AC)."));
    }
    EXPECT_TRUE(found) << audit.body.constData();

    // No currency sign at all is a choice too.
    const HttpReply none = server.send("PUT", "/api/currency", adminKey, R"({"code": "XXX"})");
    ASSERT_EQ(none.status, 200);
    EXPECT_EQ(none.json().value(QStringLiteral("label")).toString(),
              QStringLiteral("No currency sign - plain numbers"));
}

TEST_P(MoneyRoutes, RefusedChangesWriteNothing)
{
    // One refused request per row: asClerk picks the credential, and name labels a failed check.
    // The clerk's row sends a valid code, so its 403 can only come from who is asking. A missing
    // code and the number 978 are both quoted as empty text, while the 25 letters A to Y are
    // quoted back only up to T, the 20th.
    struct Case
    {
        const char *name;
        bool asClerk;
        QByteArray body;
        int status;
        QString message;
    } cases[] = {
        {"not an administrator", true, R"({"code": "EUR"})", 403,
         QStringLiteral("Only an administrator may change the currency.")},
        {"no code", false, "{}", 400, QStringLiteral("\"\" is no currency this server knows. Choose one of the list.")},
        {"code not text", false, R"({"code": 978})", 400,
         QStringLiteral("\"\" is no currency this server knows. Choose one of the list.")},
        {"unknown, cut to 20", false, R"({"code": "ABCDEFGHIJKLMNOPQRSTUVWXY"})", 400,
         QStringLiteral("\"ABCDEFGHIJKLMNOPQRST\" is no currency this server knows. Choose one of the list.")},
    };
    for (const Case &c : cases) {
        const HttpReply reply = server.send("PUT", "/api/currency", c.asClerk ? clerk : adminKey, c.body);
        // Non-fatal checks let the remaining rows run after one fails.
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.errorMessage(), c.message) << c.name;
    }
    // Checked once after all the rows, so a write by any of them would show. An empty QString
    // equals a null one, so either passes.
    EXPECT_EQ(storedSetting(), QString());
    EXPECT_EQ(auditEntries(QStringLiteral("currency changed")), 0);
}

// Runs each MoneyRoutes test once for every backend that AllBackends returns, with BackendTestName
// supplying the name suffix.
INSTANTIATE_TEST_SUITE_P(Backends, MoneyRoutes, ::testing::ValuesIn(AllBackends()), BackendTestName);

// No useDatabase call comes before the start, and no clerk is set up, so the request carries the
// configured key. The route must still answer 200 with the system locale's currency, marked as not
// chosen.
TEST(MoneyRoutesWithoutDatabase, AnswerTheLocaleCurrency)
{
    TestServer server;
    server.config().authToken = QString::fromLatin1(adminKey);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    HttpCall call;
    call.method = "GET";
    call.path = "/api/currency";
    call.bearer(adminKey);
    const HttpReply reply = server.send(call);
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_EQ(reply.json().value(QStringLiteral("code")).toString(), LocaleCurrencyCode(QLocale::system()));
    EXPECT_FALSE(reply.json().value(QStringLiteral("chosen")).toBool(true));
}

} // namespace
