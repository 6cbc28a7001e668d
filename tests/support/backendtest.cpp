/*
 * Opens a database for each test and, for end-to-end tests, runs the API server on it. SQL helpers
 * use db directly, while the server goes through faulty, which wraps the same connection, so a
 * failure set up there does not touch the helpers. startServer() needs SetUp() to have opened db,
 * and the request helpers, userWith() and seed() need startServer().
 */
#include "backendtest.h"

#include "server/accounts/userstore.h"
#include "server/db/results.h"
#include "support/storedpasswords.h"

namespace testsupport {

const QByteArray BackendDbTest::AdminKey = "test-admin-key";

void BackendDbTest::SetUp()
{
    OpenTestDatabase(GetParam(), database, db, withSchema);
}

void BackendDbTest::run(const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = db->Exec(sql, values);
    // A failure here ends run() but not its caller, which goes on unless it checks for a fatal
    // failure itself.
    ASSERT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
}

QString BackendDbTest::value(const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = db->Exec(sql, values);
    EXPECT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
    return result.Value(0, 0).toString();
}

void BackendDbTest::startServer()
{
    faulty = std::make_unique<FailingConnection>(*db);
    server = std::make_unique<TestServer>();
    server->config().authToken = QString::fromLatin1(AdminKey);
    // The suites send many requests a second from one address, more the faster the machine
    // and the database: the limit per address has tests of its own.
    server->config().requestsPerSecond = 0;
    // The server gets a plain pointer, so faulty must outlive it. The settings and the database
    // are in place before start(), so the first request already finds them.
    server->api().setDatabase(faulty.get());
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
}

HttpReply BackendDbTest::send(const QByteArray &method, const QByteArray &path, const QByteArray &body,
                              const QByteArray &token)
{
    return server->send(method, path, token, body);
}

QByteArray BackendDbTest::userWith(const QString &name, const QList<CDBGroupPermission> &permissions,
                                   const QString &groupName)
{
    // Stored at a small iteration count, so that the login is quick: the hash's full strength
    // has tests of its own.
    const QString password = QStringLiteral("production password 1");
    CDBRecord_UserGroup group;
    group.GroupName = groupName.isEmpty() ? name + QStringLiteral(" group") : groupName;
    group.Permissions = permissions;
    QString error;
    EXPECT_EQ(AddGroup(*db, group, error), DBResult::Done) << error.toStdString();
    CDBRecord_User user;
    user.UserName = name;
    user.DisplayName = name;
    user.PasswordHash = quickPasswordHash(password);
    user.Groups = QStringList{group.GroupName};
    EXPECT_EQ(AddUser(*db, user, error), DBResult::Done) << error.toStdString();
    // The group and the user are stored directly in db, but the login goes through the server,
    // with an empty token in place of the default admin key.
    const HttpReply login =
        send("POST", "/api/login",
             jsonText({{QStringLiteral("userName"), name}, {QStringLiteral("password"), password}}), QByteArray());
    EXPECT_EQ(login.status, 200) << login.body.constData();
    return login.json().value(QStringLiteral("token")).toString().toLatin1();
}

void BackendDbTest::seed(const QList<SeedRecord> &records, const QByteArray &token)
{
    postRecords(*server, token, records);
}

void ServerDbTest::SetUp()
{
    BackendDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(startServer());
    // Seeding posts to the running server, so it comes after the start. setUpMore() is last and
    // can count on the records being there.
    ASSERT_NO_FATAL_FAILURE(seed(records()));
    setUpMore();
}

} // namespace testsupport
