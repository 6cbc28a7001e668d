#include "accountstestdb.h"

#include "server/accounts/auditlog.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using accountstest::AccountsDbTest;

namespace {

class AuditLog : public AccountsDbTest
{
protected:
    void SetUp() override
    {
        AccountsDbTest::SetUp();
        if (!Stopped())
            db.create({CDBAccess_AuditLog::TableTemplate()});
    }

    void insert(const QString &action, const QString &date, const QString &details = QString())
    {
        QString error;
        ASSERT_TRUE(CDBAccess_AuditLog::Insert(*db.connection, QStringLiteral("admin"), QStringLiteral("127.0.0.1"),
                                               action, QStringLiteral("subject"), details, date, error))
            << error.toStdString();
    }
};
ACCOUNTS_ON_EVERY_BACKEND(AuditLog);

using AuditLogFailures = AccountsDbTest;
ACCOUNTS_ON_EVERY_BACKEND(AuditLogFailures);

TEST_P(AuditLog, TextsAreTrimmedAndCutNeverRefused)
{
    QString error;
    ASSERT_TRUE(CDBAccess_AuditLog::Insert(*db.connection, QString(201, QLatin1Char('u')), QString(),
                                           QStringLiteral("   user added  "), QString(250, QLatin1Char('s')),
                                           QString(1500, QLatin1Char('d')), QStringLiteral("2024-05-06T07:08:09.010Z"),
                                           error));
    QList<CDBRecord_AuditEntry> entries;
    int total = -1;
    ASSERT_TRUE(CDBAccess_AuditLog::ReadPage(*db.connection, 10, entries, total, error));
    ASSERT_EQ(entries.size(), 1);
    const CDBRecord_AuditEntry &entry = entries[0];
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(entry.ID)
                    .hasMatch());
    EXPECT_EQ(entry.UserName.size(), 200);
    EXPECT_EQ(entry.Address, QString());
    EXPECT_EQ(entry.Action, QStringLiteral("user added"));
    EXPECT_EQ(entry.Subject.size(), 200);
    EXPECT_EQ(entry.Details, QString(1000, QLatin1Char('d')));
    EXPECT_EQ(entry.DateAdded, QStringLiteral("2024-05-06T07:08:09.010Z"));
    EXPECT_EQ(db.dump(QStringLiteral("VL_AuditLog")).count(QStringLiteral("<null>")), 0);

    const QJsonObject json = entry.ToJson();
    EXPECT_EQ(json.value(QStringLiteral("action")).toString(), QStringLiteral("user added"));
    EXPECT_EQ(json.value(QStringLiteral("id")).toString(), entry.ID);
    EXPECT_EQ(json.keys().size(), 7);
}

TEST_P(AuditLog, PagesComeNewestFirstWithTheFullTotal)
{
    QList<CDBRecord_AuditEntry> entries;
    int total = -1;
    QString error;
    ASSERT_TRUE(CDBAccess_AuditLog::ReadPage(*db.connection, 10, entries, total, error));
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_EQ(total, 0);

    insert(QStringLiteral("oldest"), QStringLiteral("2024-01-01T00:00:00.000Z"));
    insert(QStringLiteral("same time"), QStringLiteral("2024-01-02T00:00:00.000Z"));
    insert(QStringLiteral("same time"), QStringLiteral("2024-01-02T00:00:00.000Z"));
    insert(QStringLiteral("newest"), QStringLiteral("2024-01-03T00:00:00.000Z"));

    struct Case
    {
        int limit;
        int rows;
    };
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{2, 2}, Case{5000, 4}}) {
        ASSERT_TRUE(CDBAccess_AuditLog::ReadPage(*db.connection, c.limit, entries, total, error));
        EXPECT_EQ(entries.size(), c.rows) << c.limit;
        EXPECT_EQ(total, 4) << c.limit;
    }
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].Action, QStringLiteral("newest"));
    EXPECT_GT(entries[1].ID, entries[2].ID) << "same time: descending ID";
    EXPECT_EQ(entries[3].Action, QStringLiteral("oldest"));
}

TEST_P(AuditLog, LimitIsAppliedByTheDatabase)
{
    QString error;
    ASSERT_TRUE(db.connection->BeginTransaction(error)) << error.toStdString();
    for (int i = 1; i <= 1200; ++i) {
        ASSERT_TRUE(db.connection
                        ->Exec(QStringLiteral("INSERT INTO VL_AuditLog VALUES (?, 'u', 'a', 'x', 's', 'd', "
                                              "'2024-01-01T00:00:00.000Z')"),
                               {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))})
                        .Ok);
    }
    ASSERT_TRUE(db.connection->Commit(error)) << error.toStdString();
    QList<CDBRecord_AuditEntry> entries;
    int total = 0;
    ASSERT_TRUE(CDBAccess_AuditLog::ReadPage(*db.connection, 5000, entries, total, error));
    EXPECT_EQ(total, 1200);
    ASSERT_EQ(entries.size(), 1000);
    EXPECT_EQ(entries.first().ID, QStringLiteral("01200"));
}

TEST_P(AuditLogFailures, MissingTableIsReported)
{
    QString error;
    EXPECT_FALSE(CDBAccess_AuditLog::Insert(*db.connection, QStringLiteral("a"), QStringLiteral("b"),
                                            QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                                            QStringLiteral("f"), error));
    EXPECT_FALSE(error.isEmpty());
    QList<CDBRecord_AuditEntry> entries{CDBRecord_AuditEntry{}};
    int total = 9;
    error.clear();
    EXPECT_FALSE(CDBAccess_AuditLog::ReadPage(*db.connection, 5, entries, total, error));
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_EQ(total, 0);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
