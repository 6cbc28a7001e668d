#pragma once

#include "server/db/databaseconnection.h"
#include "support/httpsclient.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace recordstest {

// Passes every statement to a real connection, but fails those that contain a chosen text
// (all of them, or only the first few), as a broken or busy database would.
class FailingConnection : public IDatabaseConnection
{
public:
    explicit FailingConnection(IDatabaseConnection &inner) : inner(inner) {}

    // Statements containing text fail, after the first skip of them have run; times < 0
    // means every one of them.
    void failOn(const QString &text, int times = -1, int skip = 0)
    {
        failText = text;
        failTimes = times;
        failures = 0;
        skipped = skip;
    }
    void heal() { failText.clear(); }
    int failureCount() const { return failures; }
    static QString injectedError() { return QStringLiteral("disk I/O error (injected)"); }

    bool Open(QString &error) override { return inner.Open(error); }
    void Close() override { inner.Close(); }
    bool IsOpen() const override { return inner.IsOpen(); }
    bool Ping() override { return inner.Ping(); }
    bool EnsureOpen(QString &error) override { return inner.EnsureOpen(error); }
    QString DriverName() const override { return inner.DriverName(); }
    QString LimitQuery(const QString &sql, int limit) const override { return inner.LimitQuery(sql, limit); }
    QString Description() const override { return inner.Description(); }
    CDBQueryResult Exec(const QString &sql, const QVariantList &values = {}) override;
    CDBQueryResult ExecNamed(const QString &sql, const QVariantMap &values) override
    {
        return inner.ExecNamed(sql, values);
    }
    bool SupportsTransactions() const override { return inner.SupportsTransactions(); }
    bool BeginTransaction(QString &error) override { return inner.BeginTransaction(error); }
    bool Commit(QString &error) override { return inner.Commit(error); }
    bool Rollback(QString &error) override { return inner.Rollback(error); }
    QStringList Tables() const override { return inner.Tables(); }

private:
    IDatabaseConnection &inner;
    QString failText;
    int failTimes = -1;
    int failures = 0;
    int skipped = 0;
};

// A fresh SQLite file with the whole schema, thrown away after each test.
class RecordsDbTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // Runs a statement that the test needs to succeed.
    void run(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, as text.
    QString value(const QString &sql, const QVariantList &values = {});

    QTemporaryDir folder;
    std::unique_ptr<IDatabaseConnection> db;
};

// The real API over HTTPS on a port the OS picks, on its own SQLite file reached through a
// FailingConnection. Users and their rights are made through the account routes with the
// admin key; tests act as those users.
class RecordRoutesTest : public RecordsDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A user in a group of its own with these rights ({"table": ..., "read": true, ...});
    // returns the user's session token.
    QByteArray userWith(const QString &name, const QJsonArray &permissions);
    // A user who may read, add, change and delete in every area.
    QByteArray clerk();

    // A null body sends none; any other is sent as JSON.
    testsupport::HttpReply send(const QByteArray &method, const QByteArray &path, const QByteArray &token,
                                const QByteArray &body = QByteArray());
    testsupport::HttpReply get(const QByteArray &path, const QByteArray &token)
    {
        return send("GET", path, token);
    }

    static QJsonObject rights(const QString &area, bool read, bool add = false, bool change = false,
                              bool remove = false);

    std::unique_ptr<FailingConnection> faulty;
    std::unique_ptr<testsupport::TestServer> server;
};

// The values of one key of every object of an array, in order.
QStringList valuesOf(const QJsonArray &array, const QString &key);

} // namespace recordstest
