#pragma once

#include "server/api/guards.h"
#include "server/db/results.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

#include <array>

// A logging category as Q_LOGGING_CATEGORY declares it.
using LogCategory = const QLoggingCategory &(*)();

// How one route answers the outcomes of one call: a status and a sentence per outcome it
// expects. Every outcome it does not name counts as Failed, as a code other than 0 always did.
class OutcomeAnswers
{
public:
    OutcomeAnswers() = default;
    // Failed answered status with sentence, after the warning "<doing> failed: <error>".
    OutcomeAnswers(LogCategory category, const QString &doing, const QString &sentence, int status = 500);

    OutcomeAnswers &on(Outcome outcome, int status, const QString &sentence);
    // The callee's error text is the sentence: it was written for the caller.
    OutcomeAnswers &onErrorText(Outcome outcome, int status);
    // The answer of outcome also carries these keys beside "error": what caused a refusal,
    // for the caller to show.
    OutcomeAnswers &withKeys(Outcome outcome, const QJsonObject &keys);

private:
    friend GuardAnswer answerOutcome(Outcome outcome, const QString &error, const OutcomeAnswers &answers);

    struct Answer
    {
        bool named = false;
        bool errorText = false;
        int status = 500;
        QString sentence;
        QJsonObject keys;
    };
    std::array<Answer, 6> answers;
    LogCategory category = nullptr;
    QString doing;
};

// Nothing for Done: the route goes on. Otherwise the route's answer to the outcome; a failure
// is logged first when the answers name what was being done.
GuardAnswer answerOutcome(Outcome outcome, const QString &error, const OutcomeAnswers &answers);
