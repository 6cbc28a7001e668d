// The one mapping from a call's outcome to a route's answer.
#include "server/api/apiserver.h"
#include "server/api/outcome.h"
#include "server/db/backupmanager.h"
#include "server/db/results.h"
#include "server/stock/partlot.h"
#include "server/stock/stockcounts.h"

#include "support/logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

Q_LOGGING_CATEGORY(lcOutcomeTest, "vellart.outcometest")

struct Answer
{
    int status;
    QString message;
};

// Reads the status and the message back out of a finished answer. It dereferences the answer, so
// callers first assert has_value(). A body that is not the expected JSON yields an empty message,
// which then fails the caller's comparison.
Answer answerOf(const GuardAnswer &answer)
{
    const QJsonObject error =
        QJsonDocument::fromJson(answer->data()).object().value(QStringLiteral("error")).toObject();
    return {static_cast<int>(answer->statusCode()), error.value(QStringLiteral("message")).toString()};
}

} // namespace

TEST(Outcome, DataLayerCodesByName)
{
    EXPECT_EQ(dbOutcome(DBResult::Done), Outcome::Done);
    EXPECT_EQ(dbOutcome(DBResult::NotFound), Outcome::NotFound);
    EXPECT_EQ(dbOutcome(DBResult::Exists), Outcome::Exists);
    EXPECT_EQ(dbOutcome(DBResult::Error), Outcome::Failed);
    // A code no callee gives is no success either.
    EXPECT_EQ(dbOutcome(-1), Outcome::Failed);
    // Numbers outside the named codes, below and above, fall to Failed, so a new code that nobody
    // has mapped cannot pass as a success.
    EXPECT_EQ(dbOutcome(7), Outcome::Failed);
}

// The same number means different things in different code sets: each set's one conversion
// reads it by its own names.
TEST(Outcome, EachCodeSetConvertsItsOwnNames)
{
    // Each row pairs a conversion with one named code of its set. Different names can end in the
    // same outcome: NotPossible of a backup request and BadInput of a backup schedule are both
    // Refused. DatabaseUnavailable is the one row that gives Unavailable, apart from the plain
    // Failed of DatabaseError.
    const struct
    {
        const char *set;
        Outcome (*convert)(int);
        // A plain int, as the conversions take it: the number alone does not tell which set it
        // belongs to, so only the convert function of the row gives it a meaning.
        int code;
        Outcome expected;
    } cases[] = {
        {"checked write", checkedWriteOutcome, CheckedWrite::Done, Outcome::Done},
        {"checked write", checkedWriteOutcome, CheckedWrite::NotFound, Outcome::NotFound},
        {"checked write", checkedWriteOutcome, CheckedWrite::Refused, Outcome::Refused},
        {"checked write", checkedWriteOutcome, CheckedWrite::Error, Outcome::Failed},
        {"stock writer", stockOutcome, StockWrite::Done, Outcome::Done},
        {"stock writer", stockOutcome, StockWrite::NotFound, Outcome::NotFound},
        {"stock writer", stockOutcome, StockWrite::Exists, Outcome::Exists},
        {"stock writer", stockOutcome, StockWrite::Refused, Outcome::Refused},
        {"stock writer", stockOutcome, StockWrite::Error, Outcome::Failed},
        {"stock count", stockCountOutcome, StockCountPost::Done, Outcome::Done},
        {"stock count", stockCountOutcome, StockCountPost::Refused, Outcome::Refused},
        {"stock count", stockCountOutcome, StockCountPost::Failed, Outcome::Failed},
        {"backup request", backupRequestOutcome, BackupRequestResult::Made, Outcome::Done},
        {"backup request", backupRequestOutcome, BackupRequestResult::NotPossible, Outcome::Refused},
        {"backup request", backupRequestOutcome, BackupRequestResult::Failed, Outcome::Failed},
        {"backup schedule", backupScheduleOutcome, BackupScheduleResult::Stored, Outcome::Done},
        {"backup schedule", backupScheduleOutcome, BackupScheduleResult::BadInput, Outcome::Refused},
        {"backup schedule", backupScheduleOutcome, BackupScheduleResult::DatabaseUnavailable, Outcome::Unavailable},
        {"backup schedule", backupScheduleOutcome, BackupScheduleResult::DatabaseError, Outcome::Failed},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.convert(c.code), c.expected) << c.set << " " << c.code;
        // A code no callee of the set gives is no success either.
        EXPECT_EQ(c.convert(-1), Outcome::Failed) << c.set;
        // These two checks do not depend on the row's code, so they run again for each row of a
        // set. A set that gains a code numbered 9 needs another number here.
        EXPECT_EQ(c.convert(9), Outcome::Failed) << c.set;
    }
}

TEST(Outcome, EachRouteAnswersWithItsOwnStatusesAndSentences)
{
    // One set of answers serves all cases below. The constructor takes the log category, what was
    // being done, and the sentence for failures; on() gives an outcome a fixed status and
    // sentence, while onErrorText() gives it a status and passes on the callee's own text.
    const OutcomeAnswers answers =
        OutcomeAnswers(lcOutcomeTest, QStringLiteral("adding part P1"), QStringLiteral("the record could not be saved"))
            .on(Outcome::Exists, 409, QStringLiteral("a part with ID P1 already exists"))
            .on(Outcome::NotFound, 400, QStringLiteral("There is no group G."))
            .onErrorText(Outcome::Refused, 422);
    struct Case
    {
        Outcome outcome;
        int status;
        QString message;
        // Whether the case must leave the "adding part P1 failed" line in the log. Only the
        // outcomes that fall back to the general 500 do; the ones the route names are ordinary
        // answers.
        bool logged;
    };
    const Case cases[] = {
        {Outcome::Exists, 409, QStringLiteral("a part with ID P1 already exists"), false},
        {Outcome::NotFound, 400, QStringLiteral("There is no group G."), false},
        {Outcome::Refused, 422, QStringLiteral("the text of the callee"), false},
        {Outcome::Failed, 500, QStringLiteral("the record could not be saved"), true},
        // An outcome the route does not name is a failure, as a code other than 0 always was.
        {Outcome::Unavailable, 500, QStringLiteral("the record could not be saved"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.outcome));
        LogCapture log;
        // The same callee text goes in with every case, so a leak would show: Exists must answer
        // "a part with ID P1 already exists", and only Refused may answer "the text of the
        // callee".
        const GuardAnswer answer = answerOutcome(c.outcome, QStringLiteral("the text of the callee"), answers);
        ASSERT_TRUE(answer.has_value());
        const Answer got = answerOf(answer);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.message, c.message);
        // The callee's error goes to the log with what was being done, never to the caller
        // unless the route says it was written for the caller.
        EXPECT_EQ(log.matching(QStringLiteral("adding part P1 failed: the text of the callee")).size(),
                  c.logged ? 1 : 0);
    }
    LogCapture log;
    // Done produces no answer at all. An empty result therefore means that nothing went wrong, and
    // there is nothing to log either.
    EXPECT_FALSE(answerOutcome(Outcome::Done, QString(), answers).has_value());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(Outcome, AFailureWithoutWhatWasBeingDoneIsNotLogged)
{
    LogCapture log;
    // The default OutcomeAnswers has no log category and no description of the work. Failed would
    // otherwise be logged, as in the test above; here the callee's text goes to the caller through
    // onErrorText, and the log stays empty.
    const GuardAnswer answer = answerOutcome(Outcome::Failed, QStringLiteral("the backup folder is full"),
                                             OutcomeAnswers().onErrorText(Outcome::Failed, 500));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answerOf(answer).status, 500);
    EXPECT_EQ(answerOf(answer).message, QStringLiteral("the backup folder is full"));
    EXPECT_TRUE(log.lines().isEmpty());
}

// A refusal that carries what caused it: the keys stand beside "error"; the other outcomes of
// the same route answer the plain error object.
TEST(Outcome, ARefusalCarriesItsKeysBesideTheError)
{
    // Kept in a variable so that the array sent in can be compared as a whole with the one read
    // back from the body.
    const QJsonArray because{QStringLiteral("1 picture will be deleted.")};
    const OutcomeAnswers answers =
        OutcomeAnswers()
            .on(Outcome::Refused, 409, QStringLiteral("Nothing was deleted."))
            .withKeys(Outcome::Refused, QJsonObject{{QStringLiteral("consequences"), because}})
            .on(Outcome::Failed, 500, QStringLiteral("failed"));
    const GuardAnswer refused = answerOutcome(Outcome::Refused, QString(), answers);
    ASSERT_TRUE(refused.has_value());
    // The body is parsed here once more because answerOf hands back only the status and the
    // message, not the keys beside "error".
    const QJsonObject body = QJsonDocument::fromJson(refused->data()).object();
    EXPECT_EQ(answerOf(refused).status, 409);
    EXPECT_EQ(answerOf(refused).message, QStringLiteral("Nothing was deleted."));
    EXPECT_EQ(body.value(QStringLiteral("consequences")).toArray(), because);
    // QJsonObject returns its keys sorted, so "consequences" comes first whatever the order of
    // insertion. The exact list also proves that nothing else was added.
    EXPECT_EQ(body.keys(), (QStringList{"consequences", "error"}));

    const GuardAnswer failed = answerOutcome(Outcome::Failed, QString(), answers);
    ASSERT_TRUE(failed.has_value());
    // The extra keys belong to the outcome given to withKeys. Failed comes from the same answers
    // object and must not carry the consequences of a refusal that did not happen.
    EXPECT_EQ(QJsonDocument::fromJson(failed->data()).object().keys(), QStringList{"error"});
}
