#include "recordserver.h"

#include "server/api/apiserver.h"

#include <QJsonDocument>

namespace recordstest {

namespace {
const QByteArray AdminKey = "records-test-admin-key";
}

void RecordsDbTest::SetUp()
{
    VELLART_REQUIRE_BACKEND(GetParam());
    database = testsupport::CTestDatabase::CreateWithSchema(GetParam());
    ASSERT_TRUE(database->Ready()) << database->Error().toStdString();
    QString error;
    db = database->Connect(error);
    ASSERT_TRUE(db) << error.toStdString();
}

void RecordsDbTest::run(const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = db->Exec(sql, values);
    ASSERT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
}

QString RecordsDbTest::value(const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = db->Exec(sql, values);
    EXPECT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
    return result.Value(0, 0).toString();
}

void RecordRoutesTest::SetUp()
{
    RecordsDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    faulty = std::make_unique<FailingConnection>(*db);
    server = std::make_unique<testsupport::TestServer>();
    server->config().authToken = QString::fromLatin1(AdminKey);
    server->api().setDatabase(faulty.get());
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();

    // The first user becomes an administrator; the users of the tests come after it.
    const testsupport::HttpReply owner = send("POST", "/api/users", AdminKey,
                                              R"({"userName": "owner", "password": "owner password 1"})");
    ASSERT_EQ(owner.status, 201) << owner.body.constData();
}

void RecordRoutesTest::TearDown()
{
    // The server goes before the connection it was given.
    server.reset();
    faulty.reset();
}

QJsonObject RecordRoutesTest::rights(const QString &area, bool read, bool add, bool change, bool remove)
{
    return QJsonObject{{QStringLiteral("table"), area},
                       {QStringLiteral("read"), read},
                       {QStringLiteral("add"), add},
                       {QStringLiteral("change"), change},
                       {QStringLiteral("delete"), remove}};
}

QByteArray RecordRoutesTest::userWith(const QString &name, const QJsonArray &permissions)
{
    const QString group = name + QStringLiteral(" group");
    const QJsonObject groupBody{{QStringLiteral("groupName"), group}, {QStringLiteral("permissions"), permissions}};
    const testsupport::HttpReply madeGroup =
        send("POST", "/api/groups", AdminKey, QJsonDocument(groupBody).toJson(QJsonDocument::Compact));
    EXPECT_EQ(madeGroup.status, 201) << madeGroup.body.constData();

    const QString password = name + QStringLiteral(" password 1");
    const QJsonObject userBody{{QStringLiteral("userName"), name},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("groups"), QJsonArray{group}}};
    const testsupport::HttpReply madeUser =
        send("POST", "/api/users", AdminKey, QJsonDocument(userBody).toJson(QJsonDocument::Compact));
    EXPECT_EQ(madeUser.status, 201) << madeUser.body.constData();

    const QJsonObject loginBody{{QStringLiteral("userName"), name}, {QStringLiteral("password"), password}};
    const testsupport::HttpReply loggedIn =
        send("POST", "/api/login", QByteArray(), QJsonDocument(loginBody).toJson(QJsonDocument::Compact));
    EXPECT_EQ(loggedIn.status, 200) << loggedIn.body.constData();
    return loggedIn.json().value(QStringLiteral("token")).toString().toLatin1();
}

QByteArray RecordRoutesTest::clerk()
{
    return userWith(QStringLiteral("clerk"), QJsonArray{rights(QStringLiteral("*"), true, true, true, true)});
}

testsupport::HttpReply RecordRoutesTest::send(const QByteArray &method, const QByteArray &path,
                                              const QByteArray &token, const QByteArray &body)
{
    testsupport::HttpCall call;
    call.method = method;
    call.path = path;
    if (!token.isEmpty())
        call.bearer(token);
    if (!body.isNull())
        call.json(body);
    return server->send(call);
}

QStringList valuesOf(const QJsonArray &array, const QString &key)
{
    QStringList values;
    for (const QJsonValue &element : array)
        values.append(element.toObject().value(key).toString());
    return values;
}

} // namespace recordstest
