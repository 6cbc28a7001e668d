#include "backendtest.h"

namespace testsupport {

const QByteArray BackendDbTest::AdminKey = "test-admin-key";

void BackendDbTest::SetUp()
{
    OpenTestDatabase(GetParam(), database, db, withSchema);
}

void BackendDbTest::run(const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = db->Exec(sql, values);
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
    server->api().setDatabase(faulty.get());
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
}

HttpReply BackendDbTest::send(const QByteArray &method, const QByteArray &path, const QByteArray &body,
                              const QByteArray &token)
{
    return server->send(method, path, token, body);
}

void BackendDbTest::seed(std::initializer_list<SeedRecord> records, const QByteArray &token)
{
    postRecords(*server, token, records);
}

} // namespace testsupport
