#pragma once

#include "server/accounts/userrecords.h"
#include "server/db/databaseconnection.h"
#include "support/failingconnection.h"
#include "support/pgtestdb.h"
#include "support/seeding.h"
#include "support/testserver.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// A new database of its own on the backend of the parameter, thrown away after each test, and
// db open on it: with the server's whole schema, or empty for a fixture that makes its own
// tables (BackendDbTest(false)). A derived SetUp calls this one first and returns when
// IsSkipped() or HasFatalFailure().
class BackendDbTest : public ::testing::TestWithParam<DbBackend>
{
protected:
    explicit BackendDbTest(bool withSchema = true) : withSchema(withSchema) { }
    void SetUp() override;

    // Runs a statement that the test needs to succeed.
    void run(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, as text.
    QString value(const QString &sql, const QVariantList &values = {});

    // For a fixture of end-to-end tests, in its SetUp after this one's: the real API over HTTPS
    // on a port the OS picks, with AdminKey as its admin key, reaching the database through
    // faulty, so that a test can make a statement fail.
    void startServer();
    // A request to that server, as the admin unless another token is given; a null body sends
    // none.
    HttpReply send(const QByteArray &method, const QByteArray &path, const QByteArray &body = QByteArray(),
                   const QByteArray &token = AdminKey);
    HttpReply post(const QByteArray &path, const QJsonObject &body) { return send("POST", path, jsonText(body)); }
    HttpReply put(const QByteArray &path, const QJsonObject &body) { return send("PUT", path, jsonText(body)); }
    HttpReply get(const QByteArray &path) { return send("GET", path); }
    // A user of a group (name + " group" unless named) with exactly these rights, logged in to
    // that server; the session token.
    QByteArray userWith(const QString &name, const QList<CDBGroupPermission> &permissions,
                        const QString &groupName = QString());
    // Posts the records to that server in order, each of which must be added.
    void seed(const QList<SeedRecord> &records, const QByteArray &token = AdminKey);

    static const QByteArray AdminKey;

    std::unique_ptr<CTestDatabase> database;
    std::unique_ptr<IDatabaseConnection> db;
    // Declared in this order so that the server goes first, then the connections it was given.
    std::unique_ptr<FailingConnection> faulty;
    std::unique_ptr<TestServer> server;

private:
    bool withSchema;
};

// An end-to-end fixture: the server of startServer() on the test's database, with the
// records() posted to it in order as the admin and then setUpMore() run. A fixture says its
// own records and rows there instead of overriding SetUp.
class ServerDbTest : public BackendDbTest
{
protected:
    void SetUp() override;

    virtual QList<SeedRecord> records() const { return {}; }
    virtual void setUpMore() { }
};

} // namespace testsupport
