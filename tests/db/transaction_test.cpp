#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/sqlhelpers.h"
#include "server/db/transaction.h"

#include "support/pgtestdb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records the transaction calls and fails the ones it is told to.
class FakeConnection : public IDatabaseConnection
{
public:
    bool Open(QString &) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool Ping() override { return true; }
    bool EnsureOpen(QString &) override { return true; }
    QString DriverName() const override { return QStringLiteral("QFAKE"); }
    QString LimitQuery(const QString &sql, int) const override { return sql; }
    QString Description() const override { return QStringLiteral("fake"); }
    CDBQueryResult Exec(const QString &, const QVariantList &) override { return {}; }
    CDBQueryResult ExecNamed(const QString &, const QVariantMap &) override { return {}; }
    bool SupportsTransactions() const override { return transactions; }
    bool BeginTransaction(QString &error) override { return Step("begin", failBegin, error); }
    bool Commit(QString &error) override { return Step("commit", failCommit, error); }
    bool Rollback(QString &error) override { return Step("rollback", false, error); }
    QStringList Tables() const override { return {}; }

    bool transactions = true;
    bool failBegin = false;
    bool failCommit = false;
    QStringList calls;

private:
    bool Step(const char *name, bool fail, QString &error)
    {
        calls.append(QString::fromLatin1(name));
        if (fail)
            error = QStringLiteral("%1 refused").arg(QString::fromLatin1(name));
        return !fail;
    }
};

TEST(TransactionGuard, Lifecycle)
{
    const QString refusedBegin = QStringLiteral("begin refused");
    const struct
    {
        const char *name;
        bool failBegin;
        bool failCommit;
        bool commit;
        bool commitResult;
        QStringList calls;
        QString error;
    } cases[] = {
        {"left without commit", false, false, false, false, {"begin", "rollback"}, {}},
        {"committed", false, false, true, true, {"begin", "commit"}, {}},
        {"begin failed", true, false, true, false, {"begin"}, refusedBegin},
        {"commit failed", false, true, true, false, {"begin", "commit", "rollback"}, QStringLiteral("commit refused")},
    };
    for (const auto &c : cases) {
        FakeConnection connection;
        connection.failBegin = c.failBegin;
        connection.failCommit = c.failCommit;
        {
            CDBTransaction guard(connection);
            EXPECT_EQ(guard.Active, !c.failBegin) << c.name;
            if (c.commit) {
                EXPECT_EQ(guard.Commit(), c.commitResult) << c.name;
                EXPECT_EQ(guard.Committed, c.commitResult) << c.name;
                EXPECT_FALSE(guard.Active) << c.name;
                EXPECT_FALSE(guard.Commit()) << c.name; // once is all
            }
            EXPECT_EQ(guard.Error, c.error) << c.name;
        }
        EXPECT_EQ(connection.calls, c.calls) << c.name;
    }
}

TEST(TransactionGuard, BeginIfSupportedAndCommitIfActive)
{
    FakeConnection without;
    without.transactions = false;
    std::optional<CDBTransaction> slot;
    QString error;
    EXPECT_TRUE(CDBTransaction::BeginIfSupported(without, slot, error));
    EXPECT_FALSE(slot.has_value());
    EXPECT_TRUE(CDBTransaction::CommitIfActive(slot, error));
    EXPECT_TRUE(without.calls.isEmpty());

    FakeConnection with;
    EXPECT_TRUE(CDBTransaction::BeginIfSupported(with, slot, error));
    ASSERT_TRUE(slot.has_value());
    // A second begin ends the first guard, which rolls back.
    EXPECT_TRUE(CDBTransaction::BeginIfSupported(with, slot, error));
    EXPECT_EQ(with.calls, (QStringList{"begin", "rollback", "begin"}));
    EXPECT_TRUE(CDBTransaction::CommitIfActive(slot, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(CDBTransaction::CommitIfActive(slot, error));
    EXPECT_EQ(error, QStringLiteral("completing the transaction: "));

    FakeConnection refusing;
    refusing.failBegin = true;
    std::optional<CDBTransaction> other;
    EXPECT_FALSE(CDBTransaction::BeginIfSupported(refusing, other, error));
    EXPECT_EQ(error, QStringLiteral("starting the transaction: begin refused"));

    FakeConnection failingCommit;
    failingCommit.failCommit = true;
    std::optional<CDBTransaction> third;
    EXPECT_TRUE(CDBTransaction::BeginIfSupported(failingCommit, third, error));
    EXPECT_FALSE(CDBTransaction::CommitIfActive(third, error));
    EXPECT_EQ(error, QStringLiteral("completing the transaction: commit refused"));
    EXPECT_EQ(failingCommit.calls, (QStringList{"begin", "commit", "rollback"}));
}

class Transactions : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        database = testsupport::CTestDatabase::Create(GetParam());
        ASSERT_TRUE(database->Ready()) << database->Error().toStdString();
        QString error;
        connection = database->Connect(error);
        ASSERT_TRUE(connection) << error.toStdString();
        ASSERT_TRUE(connection->Exec(QStringLiteral("CREATE TABLE T (ID TEXT, Name TEXT)")).Ok);
    }

    int Count()
    {
        QString error;
        return QueryInt(*connection, QStringLiteral("SELECT COUNT(*) FROM T"), {}, error);
    }

    std::unique_ptr<testsupport::CTestDatabase> database;
    std::unique_ptr<IDatabaseConnection> connection;
};

INSTANTIATE_TEST_SUITE_P(Backends, Transactions, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(Transactions, UncommittedWorkIsRolledBack)
{
    QString error;
    {
        CDBTransaction guard(*connection);
        ASSERT_TRUE(guard.Active) << guard.Error.toStdString();
        ASSERT_EQ(ExecWrite(*connection, QStringLiteral("INSERT INTO T VALUES ('a', 'x')"), {}, error), 0);
        EXPECT_EQ(Count(), 1);
    }
    EXPECT_EQ(Count(), 0);

    {
        CDBTransaction guard(*connection);
        ASSERT_EQ(ExecWrite(*connection, QStringLiteral("INSERT INTO T VALUES ('b', 'y')"), {}, error), 0);
        EXPECT_TRUE(guard.Commit());
    }
    EXPECT_EQ(Count(), 1);

    // A nested begin fails and cannot end the outer transaction: the inner guard neither
    // commits nor rolls back the outer work.
    {
        CDBTransaction outer(*connection);
        ASSERT_EQ(ExecWrite(*connection, QStringLiteral("INSERT INTO T VALUES ('c', 'z')"), {}, error), 0);
        {
            CDBTransaction inner(*connection);
            EXPECT_FALSE(inner.Active);
            EXPECT_FALSE(inner.Error.isEmpty());
            EXPECT_FALSE(inner.Commit());
        }
        EXPECT_EQ(Count(), 2);
        EXPECT_TRUE(outer.Commit()) << outer.Error.toStdString();
    }
    EXPECT_EQ(Count(), 2);

    // After the outer one ended, a new one begins.
    CDBTransaction next(*connection);
    EXPECT_TRUE(next.Active) << next.Error.toStdString();
}

TEST_P(Transactions, ClosedConnectionCannotBegin)
{
    connection->Close();
    std::optional<CDBTransaction> slot;
    QString error;
    // Without a connection the driver's features are unknown: no transaction is begun.
    EXPECT_TRUE(CDBTransaction::BeginIfSupported(*connection, slot, error));
    EXPECT_FALSE(slot.has_value());

    CDBTransaction guard(*connection);
    EXPECT_FALSE(guard.Active);
    EXPECT_EQ(guard.Error, QStringLiteral("the database is not connected"));
    EXPECT_FALSE(guard.Commit());
    EXPECT_FALSE(guard.Committed);
    EXPECT_EQ(guard.Error, QStringLiteral("the database is not connected"));
}

} // namespace
