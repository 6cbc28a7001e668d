/*
 * Checks the transaction guard from two sides: on a FailingConnection, whose transactionCalls list
 * shows which begin, commit and rollback calls were made, and on the real backends, where row
 * counts show what stayed. A guard that ends without a commit undoes its work. One opened while
 * another is active joins that transaction, and if it ends uncommitted the outer Commit fails and
 * everything is rolled back. AddPair plays an operation with a guard of its own, called alone and
 * inside another.
 */
#include "server/db/databaseconnection.h"
#include "server/db/sqlhelpers.h"
#include "server/db/transaction.h"

#include "support/backendtest.h"
#include "support/failingconnection.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FailingConnection;

TEST(TransactionGuard, Lifecycle)
{
    const struct
    {
        const char *name;
        bool failBegin;
        bool failCommit;
        bool commit;
        // Read only when commit is set; the first case never calls Commit.
        bool commitResult;
        // The calls expected over the guard's whole life, its destructor included, in order.
        QStringList calls;
        QString error;
    } cases[] = {
        {"left without commit", false, false, false, false, {"begin", "rollback"}, {}},
        {"committed", false, false, true, true, {"begin", "commit"}, {}},
        {"begin failed", true, false, true, false, {"begin"}, QStringLiteral("starting the transaction: begin refused")},
        {"commit failed",
         false,
         true,
         true,
         false,
         {"begin", "commit", "rollback"},
         QStringLiteral("completing the transaction: commit refused")},
    };
    for (const auto &c : cases) {
        FailingConnection connection;
        // Both flags must be set before the guard is built, because its constructor already begins
        // the transaction.
        connection.failBegin = c.failBegin;
        connection.failCommit = c.failCommit;
        {
            CDBTransaction guard(connection);
            EXPECT_EQ(guard.Ok(), !c.failBegin) << c.name;
            EXPECT_FALSE(guard.Joined()) << c.name;
            if (c.commit) {
                // After a failed begin this returns false without reaching the connection: the
                // expected list holds "begin" and nothing after it.
                EXPECT_EQ(guard.Commit(), c.commitResult) << c.name;
                EXPECT_FALSE(guard.Commit()) << c.name; // once is all
            }
            // Read after the second Commit, so it also shows that the repeated call leaves the
            // error alone: a guard that committed still has an empty one.
            EXPECT_EQ(guard.Error(), c.error) << c.name;
        }
        EXPECT_EQ(connection.transactionCalls, c.calls) << c.name;
    }
}

TEST(TransactionGuard, DriverWithoutTransactionsRunsStatementsOneByOne)
{
    FailingConnection connection;
    connection.transactions = false;
    {
        // Without transactions both guards report success all the same, so callers need no second
        // path for such a driver. The price is that statements already run cannot be undone.
        CDBTransaction outer(connection);
        EXPECT_TRUE(outer.Ok());
        CDBTransaction inner(connection);
        EXPECT_TRUE(inner.Ok());
        EXPECT_TRUE(inner.Commit());
        EXPECT_TRUE(outer.Commit());
        EXPECT_TRUE(outer.Error().isEmpty());
    }
    {
        CDBTransaction left(connection); // nothing to roll back
    }
    EXPECT_TRUE(connection.transactionCalls.isEmpty());
}

TEST(TransactionGuard, NestedGuardsShareOneTransaction)
{
    const struct
    {
        const char *name;
        bool innerCommits;
        bool outerCommit;
        QStringList calls;
        QString error;
    } cases[] = {
        {"inner committed", true, true, {"begin", "commit"}, {}},
        {"inner failed",
         false,
         false,
         {"begin", "rollback"},
         QStringLiteral("completing the transaction: a step of the work failed, so all of it was rolled back")},
    };
    for (const auto &c : cases) {
        FailingConnection connection;
        CDBTransaction outer(connection);
        {
            // The inner guard ends before the outer Commit. When innerCommits is false, its
            // destructor is what marks the shared transaction as failed.
            CDBTransaction inner(connection);
            EXPECT_TRUE(inner.Ok()) << c.name;
            EXPECT_TRUE(inner.Joined()) << c.name;
            if (c.innerCommits) {
                EXPECT_TRUE(inner.Commit()) << c.name;
            }
        }
        EXPECT_EQ(connection.transactionCalls, QStringList{"begin"}) << c.name; // the inner one neither begins nor ends
        EXPECT_EQ(outer.Commit(), c.outerCommit) << c.name;
        EXPECT_EQ(outer.Error(), c.error) << c.name;
        // The outer guard is still alive here, so the "rollback" in the failed case comes from the
        // refused Commit itself and not from the destructor.
        EXPECT_EQ(connection.transactionCalls, c.calls) << c.name;

        // The next one starts afresh.
        CDBTransaction next(connection);
        // The outer guard is still in scope, but its transaction is over, so this one begins its
        // own instead of joining.
        EXPECT_FALSE(next.Joined()) << c.name;
        EXPECT_TRUE(next.Commit()) << c.name;
    }
}

class Transactions : public testsupport::BackendDbTest
{
protected:
    Transactions() : BackendDbTest(false) { }
    void SetUp() override
    {
        BackendDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table has no key, so a row left over from a failed attempt would not block the next
        // insert; it would show in the count.
        run(QStringLiteral("CREATE TABLE T (ID TEXT, Name TEXT)"));
    }

    // Counts on the connection the guards use, so rows not yet committed are included: 1 inside an
    // open guard, 0 once it has rolled back.
    int Count()
    {
        QString error;
        return QueryInt(*db, QStringLiteral("SELECT COUNT(*) FROM T"), {}, error);
    }

    int Insert(const char *id)
    {
        QString error;
        return ExecWrite(*db, QStringLiteral("INSERT INTO T VALUES (?, 'x')"), {QString::fromLatin1(id)}, error);
    }

    // An operation of its own: two rows, or none when failSecond makes its second statement fail.
    bool AddPair(bool failSecond, bool returnEarly = false)
    {
        // Every return below except the last leaves this guard uncommitted. Called alone, that
        // removes p1; called inside another guard, it dooms the outer transaction as well.
        CDBTransaction transaction(*db);
        if (!transaction.Ok() || Insert("p1") != 0)
            return false;
        if (returnEarly)
            return false;
        QString error;
        // The table Missing is never created, so the second statement fails when p1 is already
        // written, which gives the rollback something to undo.
        const QString second = failSecond ? QStringLiteral("INSERT INTO Missing VALUES ('p2')")
                                          : QStringLiteral("INSERT INTO T VALUES ('p2', 'x')");
        if (ExecWrite(*db, second, {}, error) != 0)
            return false;
        return transaction.Commit();
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, Transactions, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(Transactions, OnlyCommittedWorkStays)
{
    {
        CDBTransaction guard(*db);
        ASSERT_TRUE(guard.Ok()) << guard.Error().toStdString();
        ASSERT_EQ(Insert("a"), DBResult::Done);
        EXPECT_EQ(Count(), 1);
    }
    EXPECT_EQ(Count(), 0);

    EXPECT_FALSE(AddPair(false, true)); // an early return
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(AddPair(true)); // a failed statement
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(AddPair(false));
    EXPECT_EQ(Count(), 2);
}

TEST_P(Transactions, OperationCalledInsideAnotherJoinsIt)
{
    CDBTransaction outer(*db);
    ASSERT_TRUE(outer.Ok()) << outer.Error().toStdString();
    ASSERT_EQ(Insert("a"), DBResult::Done);
    // True here means only that the inner part is done: its two rows beside "a" make 3, but they
    // last only if the outer guard commits.
    EXPECT_TRUE(AddPair(false));
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(outer.Commit()) << outer.Error().toStdString();
    EXPECT_EQ(Count(), 3);
}

TEST_P(Transactions, InnerFailureRollsEverythingBack)
{
    for (const bool early : {false, true}) {
        {
            CDBTransaction outer(*db);
            ASSERT_TRUE(outer.Ok()) << outer.Error().toStdString();
            ASSERT_EQ(Insert("a"), DBResult::Done);
            // The first pass, with early false, fails at the second statement; the second pass
            // returns after p1 with no statement having failed. Both must doom the outer guard, so
            // it cannot rely on failed statements alone.
            EXPECT_FALSE(AddPair(!early, early));
            // Whatever the caller does next, the outer transaction cannot commit.
            EXPECT_FALSE(outer.Commit());
            EXPECT_EQ(outer.Error(),
                      QStringLiteral(
                          "completing the transaction: a step of the work failed, so all of it was rolled back"));
        }
        // The row "a" is gone too, although its own insert succeeded.
        EXPECT_EQ(Count(), 0) << early;
    }

    // The connection is ready for the next one.
    EXPECT_TRUE(AddPair(false));
    EXPECT_EQ(Count(), 2);
}

TEST_P(Transactions, ClosedConnectionBeginsNothing)
{
    db->Close();
    // Without a connection the driver's features are unknown: the statements fail on their own.
    CDBTransaction guard(*db);
    EXPECT_TRUE(guard.Ok());
    QString error;
    EXPECT_EQ(ExecWrite(*db, QStringLiteral("INSERT INTO T VALUES ('a', 'x')"), {}, error), 3);
    EXPECT_EQ(error, QStringLiteral("the database is not connected"));
    // The guard does not learn of the failed write above, so a true Commit is no proof that the
    // statements worked: callers must check each result, as AddPair does.
    EXPECT_TRUE(guard.Commit());
}

} // namespace
