/*
 * Runs one three-step status workflow on every backend from AllBackends and checks the result, the
 * stored status and the history table after each move. The fixture stores order o1 as Draft. Its
 * move helper reads the stored status, gives it to the workflow as the status to leave, and passes
 * writeHistory as the callback that records the step. Within a test the moves act on that one row,
 * so the outcome of each depends on those before it. FailingConnection makes one chosen statement
 * fail, and CDBTransaction puts a move inside a caller's transaction.
 */
#include "server/db/databaseconnection.h"
#include "server/db/sqlhelpers.h"
#include "server/db/statusworkflow.h"
#include "server/db/transaction.h"

#include "support/backendtest.h"
#include "support/failingconnection.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FailingConnection;

// An order that is drafted, sent and then either received or cancelled; a received order is
// never cancelled.
class StatusWorkflows : public testsupport::BackendDbTest
{
protected:
    StatusWorkflows() : BackendDbTest(false) { }
    void SetUp() override
    {
        BackendDbTest::SetUp();
        // A skip or fatal failure in the base class returns only from its own SetUp, so without
        // this check the statements below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("CREATE TABLE T_Orders (ID VARCHAR(20) PRIMARY KEY, Status VARCHAR(20))"));
        run(QStringLiteral("CREATE TABLE T_OrderHistory (OrderID VARCHAR(20), Previous VARCHAR(20), "
                           "Next VARCHAR(20))"));
        run(QStringLiteral("INSERT INTO T_Orders VALUES ('o1', 'Draft')"));
    }

    // Each step names its target, the statuses it may leave, and the sentence given when it is
    // refused. Received and Cancelled stand in no list of statuses to leave, so both are final.
    const CStatusWorkflow workflow{
        QStringLiteral("T_Orders"),
        QStringLiteral("ID"),
        QStringLiteral("Status"),
        {{QStringLiteral("Sent"), {QStringLiteral("Draft")}, QStringLiteral("Only a drafted order is sent.")},
         {QStringLiteral("Received"), {QStringLiteral("Sent")}, QStringLiteral("Only a sent order is received.")},
         {QStringLiteral("Cancelled"),
          {QStringLiteral("Draft"), QStringLiteral("Sent")},
          QStringLiteral("A received or cancelled order stays as it is.")}}};

    // The row is written for the literal 'o1', so this callback fits moves of that order alone. It
    // returns the statement's result, which lets the workflow see a failed insert.
    static int writeHistory(IDatabaseConnection &db, const QString &previous, const QString &next, QString &error)
    {
        return ExecStatement(db, QStringLiteral("INSERT INTO T_OrderHistory VALUES ('o1', ?, ?)"), {previous, next},
                             error);
    }

    // Moves o1 from the status it is stored in.
    int move(IDatabaseConnection &connection, const QString &next, QString &message)
    {
        return workflow.Move(connection, QStringLiteral("o1"), status(), next, writeHistory, message);
    }

    QString status() { return value(QStringLiteral("SELECT Status FROM T_Orders WHERE ID = 'o1'")); }
    QString history() { return value(QStringLiteral("SELECT COUNT(*) FROM T_OrderHistory")); }
};

INSTANTIATE_TEST_SUITE_P(Backends, StatusWorkflows, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(StatusWorkflows, StepsMoveOnlyFromTheirStatusesEachRefusedWithItsSentence)
{
    // The order of the cases matters: the first Sent leaves Draft and writes row 1, so the second
    // Sent is refused, and Received is then allowed and writes row 2. A target without a step gets
    // a sentence built from its name.
    const struct
    {
        const char *next;
        int result;
        const char *message;
        const char *stored;
        // The total after the case, not the rows it adds: a refusal repeats the count before it.
        const char *rows;
    } cases[] = {
        {"Received", CheckedWrite::Refused, "Only a sent order is received.", "Draft", "0"},
        {"Sent", CheckedWrite::Done, "", "Sent", "1"},
        {"Sent", CheckedWrite::Refused, "Only a drafted order is sent.", "Sent", "1"},
        {"Shipped", CheckedWrite::Refused, "There is no step to Shipped.", "Sent", "1"},
        {"Received", CheckedWrite::Done, "", "Received", "2"},
        {"Cancelled", CheckedWrite::Refused, "A received or cancelled order stays as it is.", "Received", "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.next);
        QString message;
        EXPECT_EQ(move(*db, QString::fromLatin1(c.next), message), c.result) << message.toStdString();
        if (c.result != CheckedWrite::Done) {
            EXPECT_EQ(message, QString::fromLatin1(c.message));
        }
        EXPECT_EQ(status(), QString::fromLatin1(c.stored));
        EXPECT_EQ(history(), QString::fromLatin1(c.rows));
    }
    EXPECT_EQ(value(QStringLiteral("SELECT Previous FROM T_OrderHistory WHERE Next = 'Received'")),
              QStringLiteral("Sent"));
}

TEST_P(StatusWorkflows, AFailedHistoryRowLeavesTheStatusAsItWas)
{
    FailingConnection faulty(*db);
    faulty.failOn(QStringLiteral("INSERT INTO T_OrderHistory"));
    QString message;
    // Draft may go to Sent, so this is an error of the write and not a refusal.
    EXPECT_EQ(move(faulty, QStringLiteral("Sent"), message), CheckedWrite::Error);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Draft"));
    EXPECT_EQ(history(), QStringLiteral("0"));

    // A failed status statement writes no history row either.
    faulty.heal();
    // The first failure left o1 in Draft, so the same move is allowed again and gets as far as its
    // statements.
    faulty.failOn(QStringLiteral("UPDATE T_Orders"));
    EXPECT_EQ(move(faulty, QStringLiteral("Sent"), message), CheckedWrite::Error);
    EXPECT_EQ(status(), QStringLiteral("Draft"));
    EXPECT_EQ(history(), QStringLiteral("0"));
}

TEST_P(StatusWorkflows, AMoveInsideACallersTransactionJoinsIt)
{
    QString message;
    {
        // The block ends this guard before the status is read below; its destructor does the
        // rollback.
        CDBTransaction outer(*db);
        ASSERT_TRUE(outer.Ok()) << outer.Error().toStdString();
        ASSERT_EQ(move(*db, QStringLiteral("Sent"), message), CheckedWrite::Done) << message.toStdString();
        // Left without a commit: the caller's rollback takes the move and its row with it.
    }
    EXPECT_EQ(status(), QStringLiteral("Draft"));
    EXPECT_EQ(history(), QStringLiteral("0"));

    CDBTransaction outer(*db);
    ASSERT_TRUE(outer.Ok()) << outer.Error().toStdString();
    ASSERT_EQ(move(*db, QStringLiteral("Cancelled"), message), CheckedWrite::Done) << message.toStdString();
    ASSERT_TRUE(outer.Commit()) << outer.Error().toStdString();
    EXPECT_EQ(status(), QStringLiteral("Cancelled"));
    // Only the cancellation's row counts: had the rolled-back move kept its own, there would be 2.
    EXPECT_EQ(history(), QStringLiteral("1"));
}

} // namespace
