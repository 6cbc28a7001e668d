// Answers written as text must be the bytes QJsonDocument writes for the same values.
#include "shared/jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The reference side of the comparisons: the compact form, without blanks or line breaks between
// the values.
QByteArray QtText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Writes an object with the one key k. The key comes before its value, and the text is taken only
// once the object is closed.
QByteArray OneString(const QString &text)
{
    CJsonText json;
    json.beginObject();
    json.key(QLatin1StringView("k"));
    json.string(text);
    json.endObject();
    return json.take();
}

TEST(JsonText, StringsAreEscapedAsQtEscapesThem)
{
    // A null and an empty string must both come out as an empty JSON string. Lone or swapped
    // surrogates have no UTF-8 form, so there the writer has to do exactly what Qt does.
    const QString samples[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("plain"),
        QStringLiteral("quote \" backslash \\ slash / tab \t newline \n return \r"),
        QString::fromUtf16(u"\u00e9t\u00e9 \u20ac 5 \U0001F600 \u007f"),
        QString::fromUtf16(u"a run of ASCII, then \u00e9, then \U0001F600 and ASCII again \u007f\u0080"),
        QString::fromUtf16(u"lone \xd800 high, lone \xdc00 low, swapped \xdc00\xd800"),
    };
    for (const QString &sample : samples)
        EXPECT_EQ(OneString(sample), QtText(QJsonObject{{QStringLiteral("k"), sample}})) << sample.toStdString();

    // Every character of the first plane, one string each, and all of them in one.
    QString all;
    // The last value tried is 0xfffe: with <= the 16-bit counter would wrap to 0 and the loop
    // would never end.
    for (char16_t c = 0; c < 0xffff; ++c) {
        const QString one(QChar{c});
        all.append(one);
        ASSERT_EQ(OneString(one), QtText(QJsonObject{{QStringLiteral("k"), one}})) << int(c);
    }
    // Joined, 0xdbff stands right before 0xdc00, so these two form a valid pair here, though each
    // was alone in the loop.
    EXPECT_EQ(OneString(all), QtText(QJsonObject{{QStringLiteral("k"), all}}));
}

TEST(JsonText, NestedValuesAreSeparatedAsQtSeparatesThem)
{
    CJsonText json;
    json.beginObject();
    json.key(QLatin1StringView("a"));
    json.beginArray();
    json.endArray();
    json.key(QLatin1StringView("b"));
    json.beginArray();
    for (int i = 0; i < 3; ++i) {
        json.beginObject();
        json.key(QLatin1StringView("n"));
        // Gives -1, 0 and 1, so a sign and a zero are covered.
        json.integer(i - 1);
        json.key(QLatin1StringView("t"));
        json.boolean(i % 2 == 0);
        json.endObject();
    }
    json.beginObject();
    json.endObject();
    json.endArray();
    json.key(QLatin1StringView("c"));
    // 2147483648, one more than 32 bits hold with a sign. The qint64 makes the addition 64 bits
    // wide; in plain int it would overflow.
    json.integer(std::numeric_limits<qint32>::max() + qint64(1));
    json.endObject();

    // QJsonObject keeps its keys sorted, so the calls above give them in that order too: a, b, c,
    // and n before t.
    const QJsonObject same{
        {QStringLiteral("a"), QJsonArray()},
        {QStringLiteral("b"),
         QJsonArray{QJsonObject{{QStringLiteral("n"), -1}, {QStringLiteral("t"), true}},
                    QJsonObject{{QStringLiteral("n"), 0}, {QStringLiteral("t"), false}},
                    QJsonObject{{QStringLiteral("n"), 1}, {QStringLiteral("t"), true}}, QJsonObject()}},
        {QStringLiteral("c"), std::numeric_limits<qint32>::max() + qint64(1)},
    };
    EXPECT_EQ(json.take(), QtText(same));
}

} // namespace
