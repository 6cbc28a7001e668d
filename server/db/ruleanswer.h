#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// What a rule of an owned record answers in place of the route that called it: an error
// (a status and a sentence, sent as the error JSON) or, from a hook that made the write
// itself, a status and a body. The rules stay free of HTTP types so that they can be tested
// and shared without a server.
struct CRuleAnswer
{
    int Status = 200;
    QString Message;  // the sentence of an error answer
    QJsonObject Body; // the body of a success answer

    static CRuleAnswer Error(int status, const QString &message) { return {status, message, QJsonObject()}; }
    static CRuleAnswer Success(int status, const QJsonObject &body) { return {status, QString(), body}; }
    bool IsError() const { return Status >= 400; }
};

// Empty: the route goes on with its own next step.
using CRuleResponse = std::optional<CRuleAnswer>;

// Whether the caller may view an area (a collection's JSON key or a fixed area name). Rules
// that add fields of another area to a row ask it first.
using CMayView = std::function<bool(const QString &area)>;
