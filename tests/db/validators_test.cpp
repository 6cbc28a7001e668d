/*
 * Calls the validators directly, mostly with tables of accepted and refused values; no database is
 * involved. They share one contract: true leaves the error argument alone, false fills it with the
 * text for the user. To prove the first half, the tests of the Check functions start the error at
 * kUntouched and expect it back after an accepted value. The two JSON readers also have an output
 * value, which a refusal must leave as it was.
 */
#include "server/db/validators.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Differs from an empty string, so a validator that clears the error on success is caught as well.
const QString kUntouched = QStringLiteral("untouched");

// UTF-16 units as they are, halves of surrogate pairs included.
QString Units(const char16_t *units)
{
    // Nothing is decoded, so a lone surrogate survives. The constructor stops at the first zero
    // unit, which is why the NUL cases further down are built from QChar(0) instead.
    return QString(reinterpret_cast<const QChar *>(units));
}

struct NameCase
{
    QString value;
    int limit;
    QString message; // empty: accepted
};

TEST(CheckNameText, FirstFailingRuleDecides)
{
    // This sentence also answers control characters: tab, newline, U+007F and U+0085.
    const QString forbidden = QStringLiteral("ID must not contain any of / \\ ? # %");
    // Some values break two rules to fix their order. 300 spaces exceed the limit of 200 but are
    // reported as missing, and 249 letters with a space after them get the length message, not the
    // one about spaces. A no-break space at the end counts as a space, while spaces inside a name
    // are fine.
    const NameCase cases[] = {
        {QStringLiteral("P-100.a@b"), 200, {}},
        {QStringLiteral("Teil Nr 5"), 200, {}},
        {QStringLiteral("Ωμέγα 部品"), 200, {}},
        {QString(), 200, QStringLiteral("ID is required.")},
        {QString(300, QLatin1Char(' ')), 200, QStringLiteral("ID is required.")},
        {QString(249, QLatin1Char('x')) + QLatin1Char(' '), 200,
         QStringLiteral("ID is 250 characters; the limit is 200.")},
        {QStringLiteral(" x"), 200, QStringLiteral("ID must not start or end with a space.")},
        {QStringLiteral("x\u00A0"), 200, QStringLiteral("ID must not start or end with a space.")},
        {QStringLiteral("a\tb"), 200, forbidden},
        {QStringLiteral("a\nb"), 200, forbidden},
        {QStringLiteral("a\u007Fb"), 200, forbidden},
        {QStringLiteral("a\u0085b"), 200, forbidden},
        {QStringLiteral("a/b"), 200, forbidden},
        {QStringLiteral("a\\b"), 200, forbidden},
        {QStringLiteral("a?b"), 200, forbidden},
        {QStringLiteral("a#b"), 200, forbidden},
        {QStringLiteral("a%b"), 200, forbidden},
        // A character outside the Basic Multilingual Plane counts as two units.
        {QStringLiteral("ab\U0001F600"), 3, QStringLiteral("ID is 4 characters; the limit is 3.")},
        {QStringLiteral("ab\U0001F600"), 4, {}},
        // A URL drops such a path segment: the record could not be named again.
        {QStringLiteral("."), 200, QStringLiteral("ID must not be \".\" or \"..\".")},
        {QStringLiteral(".."), 200, QStringLiteral("ID must not be \".\" or \"..\".")},
        {QStringLiteral("..."), 200, {}},
        {Units(u"a\xD800"
               u"b"),
         200, QStringLiteral("ID must not contain half of a UTF-16 surrogate pair.")},
    };
    for (const NameCase &c : cases) {
        QString error = kUntouched;
        const bool ok = CheckNameText(c.value, QStringLiteral("ID"), c.limit, error);
        EXPECT_EQ(ok, c.message.isEmpty()) << c.value.toStdString();
        EXPECT_EQ(error, c.message.isEmpty() ? kUntouched : c.message) << c.value.toStdString();
    }
}

// Invisible and direction-changing characters make two names look alike or a name read
// backwards; letters of every kind and emoji stay allowed.
TEST(CheckNameText, FormatCharactersAreRefused)
{
    const QString refused = QStringLiteral("User name must not contain invisible or direction-changing characters");
    struct Case
    {
        QString value;
        bool accepted;
    };
    // Filled at run time because the refused characters come in ranges: 5, 5 and 4 from the loops
    // and two single ones make 16 refused names, followed by four accepted.
    QList<Case> cases;
    // Zero-width characters and the left-to-right and right-to-left marks.
    for (char16_t u = 0x200b; u <= 0x200f; ++u)
        cases.append({QStringLiteral("ann") + QChar(u) + QStringLiteral("e"), false});
    // Embeddings and overrides of the text direction, with the character that ends them.
    for (char16_t u = 0x202a; u <= 0x202e; ++u)
        cases.append({QStringLiteral("ann") + QChar(u) + QStringLiteral("e"), false});
    // The direction isolates and the character that ends them.
    for (char16_t u = 0x2066; u <= 0x2069; ++u)
        cases.append({QStringLiteral("ann") + QChar(u) + QStringLiteral("e"), false});
    // Placed at the front, so a check of the inner characters alone would miss it.
    cases.append({QString(QChar(0xfeff)) + QStringLiteral("anne"), false});
    // This one lies outside the Basic Multilingual Plane and takes two UTF-16 units; a check of
    // single units would see only surrogates.
    cases.append({QStringLiteral("anne") + QString::fromUcs4(U"\U000E0041"), false}); // a tag character
    cases.append({QStringLiteral("Anne-Émilie Åström"), true});
    cases.append({QStringLiteral("Jürgen Çelik"), true});
    // The skin tone follows its emoji without a joiner. U+200D, which ties other emoji sequences
    // together, is in the first refused range.
    cases.append({QString::fromUcs4(U"party \U0001F389 team \U0001F44D\U0001F3FD"), true});
    // Hebrew runs right to left by its letters alone, without any of the refused control
    // characters.
    cases.append({QStringLiteral("שלום עליכם"), true});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        QString error = kUntouched;
        EXPECT_EQ(CheckNameText(c.value, QStringLiteral("User name"), 200, error), c.accepted);
        EXPECT_EQ(error, c.accepted ? kUntouched : refused);
        // The bare predicate must agree with the name check on every case.
        EXPECT_EQ(HasFormatCharacter(c.value), !c.accepted);
    }
}

TEST(SimpleValidators, LengthRequiredAndAmount)
{
    QString error = kUntouched;
    // The limit itself is allowed: 0 characters fit a limit of 0, and 3 fit a limit of 3.
    EXPECT_TRUE(CheckMaxLength(QString(), QStringLiteral("Notes"), 0, error));
    EXPECT_TRUE(CheckMaxLength(QStringLiteral("abc"), QStringLiteral("Notes"), 3, error));
    EXPECT_EQ(error, kUntouched);
    EXPECT_FALSE(CheckMaxLength(QStringLiteral("abcd"), QStringLiteral("Notes"), 3, error));
    EXPECT_EQ(error, QStringLiteral("Notes is 4 characters; the limit is 3."));

    error = kUntouched;
    // Blanks around a text do not matter here; only a text of nothing but whitespace, tabs
    // included, counts as missing.
    EXPECT_TRUE(CheckRequired(QStringLiteral(" a "), QStringLiteral("Name"), error));
    EXPECT_EQ(error, kUntouched);
    EXPECT_FALSE(CheckRequired(QStringLiteral(" \t "), QStringLiteral("Name"), error));
    EXPECT_EQ(error, QStringLiteral("Name is required."));

    // Empty passes, so a required amount needs CheckRequired as well. Ten digits before the point
    // are accepted and eleven refused. A point needs digits on both sides, at most two after it;
    // signs, blanks and commas are refused.
    const struct
    {
        const char *value;
        bool ok;
    } amounts[] = {
        {"", true},
        {"12", true},
        {"0.5", true},
        {"12.50", true},
        {"1234567890.12", true},
        {"12345678901", false},
        {"12.345", false},
        {"12.", false},
        {".5", false},
        {"-1", false},
        {"+1", false},
        {" 12", false},
        {"1,5", false},
        {"1.2.3", false},
        {".", false},
    };
    for (const auto &c : amounts) {
        error = kUntouched;
        EXPECT_EQ(CheckAmountText(QString::fromLatin1(c.value), QStringLiteral("Price per pack"), error), c.ok)
            << c.value;
        EXPECT_EQ(error, c.ok ? kUntouched
                              : QStringLiteral("Price per pack must be an amount such as 12.50 (digits, with at "
                                               "most two decimals)."))
            << c.value;
    }
}

TEST(CheckEmailAddress, OneAtSignNoBlank)
{
    // Empty and all-blank texts pass, and spaces around an address are ignored. Exactly one @ is
    // needed, with something on each side of it.
    const struct
    {
        const char *value;
        bool ok;
    } cases[] = {
        {"", true},      {"   ", true},    {"a@b", true},     {"  name@example.com ", true},
        {"a\t@b", true}, {"a@@b", false},  {"a@b@c", false},  {"@b", false},
        {"a@", false},   {"a b@c", false}, {"nobody", false},
    };
    for (const auto &c : cases) {
        QString error = kUntouched;
        EXPECT_EQ(CheckEmailAddress(QString::fromLatin1(c.value), error), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(error, kUntouched);
        } else {
            // Only the fixed start and end are compared; the part in the parentheses is left open.
            EXPECT_TRUE(error.startsWith(QStringLiteral("The e-mail address does not look like one (")));
            EXPECT_TRUE(error.endsWith(QStringLiteral(").")));
        }
    }
}

TEST(OptionalMembers, BoolReader)
{
    // Covers the three outcomes: a boolean is read, a missing or null member changes nothing, and
    // any other type is refused. Neither 1 nor the text "true" is converted.
    const QJsonObject body{{QStringLiteral("yes"), true},
                           {QStringLiteral("no"), false},
                           {QStringLiteral("nothing"), QJsonValue::Null},
                           {QStringLiteral("one"), 1},
                           {QStringLiteral("word"), QStringLiteral("true")},
                           {QStringLiteral("list"), QJsonArray{true}}};
    QString error;
    bool value = false;
    EXPECT_TRUE(ReadOptionalBool(body, QStringLiteral("yes"), value, error));
    EXPECT_TRUE(value);
    // The value is still true from "yes", so a reader that reset it to false for a missing or null
    // member would fail below.
    EXPECT_TRUE(ReadOptionalBool(body, QStringLiteral("missing"), value, error));
    EXPECT_TRUE(ReadOptionalBool(body, QStringLiteral("nothing"), value, error));
    EXPECT_TRUE(value);
    EXPECT_TRUE(ReadOptionalBool(body, QStringLiteral("no"), value, error));
    EXPECT_FALSE(value);
    EXPECT_TRUE(error.isEmpty());

    for (const char *key : {"one", "word", "list"}) {
        // Set to true again for each key, so that a refusal which wrote false would show.
        value = true;
        EXPECT_FALSE(ReadOptionalBool(body, QString::fromLatin1(key), value, error));
        EXPECT_TRUE(value);
        EXPECT_EQ(error, QStringLiteral("\"%1\" must be true or false.").arg(QString::fromLatin1(key)));
    }
}

TEST(OptionalMembers, StringReaderNeverGivesNull)
{
    const QJsonObject body{{QStringLiteral("name"), QStringLiteral("Bolt")},
                           {QStringLiteral("empty"), QStringLiteral("")},
                           {QStringLiteral("nothing"), QJsonValue::Null},
                           {QStringLiteral("count"), 3}};
    QString error;
    QString value = QStringLiteral("previous");
    EXPECT_TRUE(ReadOptionalString(body, QStringLiteral("name"), value, error));
    EXPECT_EQ(value, QStringLiteral("Bolt"));

    // Unlike the boolean reader, this one replaces the previous value when the member is missing
    // or null: the result is an empty string.
    for (const char *key : {"empty", "nothing", "missing"}) {
        value = QStringLiteral("previous");
        EXPECT_TRUE(ReadOptionalString(body, QString::fromLatin1(key), value, error)) << key;
        EXPECT_TRUE(value.isEmpty()) << key;
        // isEmpty is true for a null QString as well, so only this line tells the two apart.
        EXPECT_FALSE(value.isNull()) << key;
    }

    value = QStringLiteral("previous");
    EXPECT_FALSE(ReadOptionalString(body, QStringLiteral("count"), value, error));
    EXPECT_EQ(value, QStringLiteral("previous"));
    EXPECT_EQ(error, QStringLiteral("\"count\" must be a string."));
}

// What the databases cannot store as sent: a NUL, and a surrogate that is not followed or
// preceded by its other half.
TEST(CheckStorableText, NulAndHalfSurrogatesAreRefused)
{
    const QString nul = QStringLiteral("\"notes\" must not contain the NUL character (U+0000).");
    const QString half = QStringLiteral("\"notes\" must not contain half of a UTF-16 surrogate pair.");
    // The refused halves stand in the middle, at the end and at the start. In the last two cases a
    // partner is present but does not help: one pair is in the wrong order, and in the other the
    // first half is followed by a second high half before the complete pair.
    const struct
    {
        QString value;
        QString message; // empty: accepted
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("tab\tand line\nand \U0001F600"), {}},
        {QString(QChar(0)), nul},
        {QStringLiteral("5") + QChar(0), nul},
        {Units(u"x\xD800y"), half},
        {Units(u"x\xD800"), half},
        {Units(u"\xDC00y"), half},
        {Units(u"\xDE00\xD83D"), half},
        {Units(u"\xD83D\xD83D\xDE00"), half},
    };
    for (const auto &c : cases) {
        QString error = kUntouched;
        // The name goes into the message as given, so the quotes are part of the argument.
        EXPECT_EQ(CheckStorableText(c.value, QStringLiteral("\"notes\""), error), c.message.isEmpty());
        EXPECT_EQ(error, c.message.isEmpty() ? kUntouched : c.message);
    }
    QString value = QStringLiteral("previous");
    QString error;
    // The string reader applies the same check and puts the key in quotes itself, hence the
    // identical message; the refused text does not reach the output value.
    EXPECT_FALSE(ReadOptionalString(QJsonObject{{QStringLiteral("notes"), QStringLiteral("a") + QChar(0)}},
                                    QStringLiteral("notes"), value, error));
    EXPECT_EQ(value, QStringLiteral("previous"));
    EXPECT_EQ(error, nul);
}

} // namespace
