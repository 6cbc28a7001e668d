/*
 * Turns the outcome of an operation into an HTTP refusal. A route fills an OutcomeAnswers table,
 * indexed by the outcome's number, through chained calls; answerOutcome then looks up the entry,
 * and returns nothing for Done so that the route goes on.
 */
#include "server/api/outcome.h"

#include "server/api/apiserver.h"
#include "server/db/results.h"

// Failed is filled in here because answerOutcome falls back to it.
OutcomeAnswers::OutcomeAnswers(LogCategory category, const QString &doing, const QString &sentence, int status)
    : category(category), doing(doing)
{
    on(Outcome::Failed, status, sentence);
}

OutcomeAnswers &OutcomeAnswers::on(Outcome outcome, int status, const QString &sentence)
{
    Answer &answer = answers[size_t(outcome)];
    answer.named = true;
    answer.errorText = false;
    answer.status = status;
    answer.sentence = sentence;
    return *this;
}

OutcomeAnswers &OutcomeAnswers::onErrorText(Outcome outcome, int status)
{
    Answer &answer = answers[size_t(outcome)];
    answer.named = true;
    answer.errorText = true;
    answer.status = status;
    answer.sentence.clear();
    return *this;
}

// Does not mark the entry as named: without on or onErrorText for the same outcome, the keys go
// unused.
OutcomeAnswers &OutcomeAnswers::withKeys(Outcome outcome, const QJsonObject &keys)
{
    answers[size_t(outcome)].keys = keys;
    return *this;
}

GuardAnswer answerOutcome(Outcome outcome, const QString &error, const OutcomeAnswers &answers)
{
    if (outcome == Outcome::Done)
        return std::nullopt;
    const OutcomeAnswers::Answer *answer = &answers.answers[size_t(outcome)];
    // An outcome the route did not name becomes Failed in full, so it is logged as a failure too.
    if (!answer->named) {
        outcome = Outcome::Failed;
        answer = &answers.answers[size_t(Outcome::Failed)];
    }
    Q_ASSERT_X(answer->named, "answerOutcome", "a route must say how it answers a failure");
    if (outcome == Outcome::Failed && answers.category)
        qCWarning(answers.category).noquote() << QStringLiteral("%1 failed: %2").arg(answers.doing, error);
    const QString &sentence = answer->errorText ? error : answer->sentence;
    if (answer->keys.isEmpty())
        return errorResponse(answer->status, sentence);
    QJsonObject body = errorJson(answer->status, sentence);
    // A key that errorJson also sets is overwritten by the route's value.
    for (auto key = answer->keys.constBegin(); key != answer->keys.constEnd(); ++key)
        body.insert(key.key(), key.value());
    return HttpResponse(body, static_cast<HttpResponse::StatusCode>(answer->status));
}
