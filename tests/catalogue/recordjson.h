#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records read from JSON for the tests of the catalogue types: a sample with some keys
// changed, and the check that gives the one message of the first failing rule.

// Compact JSON text: objects compare by it, and a failure prints it readably.
inline std::string Text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A text the way a failure prints it.
inline std::string Show(const QString &text)
{
    return text.toStdString();
}

// A text of count characters, for the length limits.
inline QString Chars(int count)
{
    return QString(count, QLatin1Char('x'));
}

// The message of a text over its length limit.
inline QString LengthText(const char *label, int length, int limit)
{
    return QStringLiteral("%1 is %2 characters; the limit is %3.").arg(QLatin1String(label)).arg(length).arg(limit);
}

// The JSON with the keys of changes set over it.
inline QJsonObject With(QJsonObject json, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json[it.key()] = it.value();
    return json;
}

// Reads JSON into a fresh record, failing the test when it does not read.
template <typename R>
R RecordFromJson(const QJsonObject &json)
{
    R record;
    QString error;
    EXPECT_TRUE(R::FromJson(json, record, error)) << error.toStdString();
    return record;
}

// The sample with changes over it, and the one message its full check gives.
struct ValidationCase
{
    const char *name;
    QJsonObject changes;
    QString expected; // empty: accepted
};

// Each case read from the sample and checked in full: accepted, or refused with exactly its
// message.
template <typename R>
void ExpectValidation(const QJsonObject &sample, const std::vector<ValidationCase> &cases)
{
    for (const ValidationCase &c : cases) {
        QString error;
        const bool accepted = RecordFromJson<R>(With(sample, c.changes)).Validate(error);
        EXPECT_EQ(accepted, c.expected.isEmpty()) << c.name;
        EXPECT_EQ(accepted ? QString() : error, c.expected) << c.name;
    }
}
