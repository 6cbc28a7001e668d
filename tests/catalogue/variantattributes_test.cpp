// The attributes text of a variant: parsing, the stored form, the key and the list text.

#include "recordjson.h"

#include "server/catalogue/productvariant.h"
#include "server/catalogue/variantattributes.h"

#include <gtest/gtest.h>

namespace {

// The placeholder takes the offending piece with the blanks around it removed: " =Red " is quoted
// as "=Red".
const QString NoAttribute = QStringLiteral("\"%1\" is no attribute: write a name and its value, like Colour=Red.");
// For a name that is too long, the placeholder takes its first 30 characters. For a value that is
// too long, it takes the name in front of it, so the long value itself is not repeated.
const QString TooLong = QStringLiteral("%1 is too long: a name has at most 100 characters and a value 200.");
const QString Twice = QStringLiteral("%1 is there twice: a variant has one value of it.");
// The one answer to a text with no pieces left, whether it was empty, all blanks or only
// separators.
const QString SayWhat = QStringLiteral("Say what makes this variant: its attributes, like Colour=Red, Size=M.");

// The expected result of parsing one text. An empty error marks a text that must parse; then
// canonical and key are compared, otherwise only the error is.
struct ParseCase
{
    const char *name;
    QString text;
    QString canonical; // empty when the parse fails
    QString key;
    QString error;
};

} // namespace

TEST(VariantAttributes, ParseWriteBackAndKey)
{
    // One text at each limit and one a character above it, so that the limits of 100 and 200 are
    // tested from both sides.
    const QString name100(100, QLatin1Char('n'));
    const QString name101(101, QLatin1Char('n'));
    const QString value200(200, QLatin1Char('v'));
    const QString value201(201, QLatin1Char('v'));
    // The canonical form keeps the order and the letter case as typed; the key lowers the case and
    // sorts whole items. That is why "size2=l" comes before "size=m" in a key: the names agree up
    // to "size", and then '2' has a lower code than '='. "Fit: slim=yes" is split at the "=", so
    // its name is "Fit: slim".
    const ParseCase cases[] = {
        {"blanks around", "Colour = Red , Size = M", "Colour=Red, Size=M", "colour=red;size=m", {}},
        {"empty pieces dropped", "Colour=Red,,Size=M", "Colour=Red, Size=M", "colour=red;size=m", {}},
        {"semicolon and line break", "Colour=Red;\r\nSize=M", "Colour=Red, Size=M", "colour=red;size=m", {}},
        {"colons", "Colour : Red ;size= M", "Colour=Red, size=M", "colour=red;size=m", {}},
        {"order and case do not change the key", "Size=M, Colour=Red", "Size=M, Colour=Red", "colour=red;size=m", {}},
        {"upper-case value", "colour=RED; size=m", "colour=RED, size=m", "colour=red;size=m", {}},
        {"a colon in the value", "Ratio=1:2", "Ratio=1:2", "ratio=1:2", {}},
        {"= is looked for first", "Fit: slim=yes", "Fit: slim=yes", "fit: slim=yes", {}},
        {"items sorted by code unit", "size=m, size2=l", "size=m, size2=l", "size2=l;size=m", {}},
        {"longest name and value", name100 + "=" + value200, name100 + "=" + value200, name100 + "=" + value200, {}},
        {"no separator", "Colour", {}, {}, NoAttribute.arg("Colour")},
        {"no name", " =Red ", {}, {}, NoAttribute.arg("=Red")},
        {"no value", "Size=M, Colour=", {}, {}, NoAttribute.arg("Colour=")},
        {"name too long", name101 + "=x", {}, {}, TooLong.arg(name101.left(30))},
        {"value too long names the name", "Colour=" + value201, {}, {}, TooLong.arg("Colour")},
        {"a name twice", "colour=red, COLOUR=blue", {}, {}, Twice.arg("colour")},
        {"empty", "", {}, {}, SayWhat},
        {"blanks only", "   ", {}, {}, SayWhat},
        {"separators only", ",;", {}, {}, SayWhat},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        VariantAttributePairs pairs;
        QString error;
        const bool parsed = ParseVariantAttributes(c.text, pairs, error);
        // This has to stop the test: after a wrong outcome, the checks below would compare pairs
        // or errors that mean nothing.
        ASSERT_EQ(parsed, c.error.isEmpty()) << Show(error);
        if (!parsed) {
            EXPECT_EQ(Show(error), Show(c.error));
            continue;
        }
        EXPECT_EQ(Show(VariantAttributesText(pairs)), Show(c.canonical));
        EXPECT_EQ(Show(VariantKey(pairs)), Show(c.key));
        // The stored form reads back to the same pairs.
        VariantAttributePairs again;
        // Writing and reading again must lose nothing, or a variant would change by merely being
        // saved.
        ASSERT_TRUE(ParseVariantAttributes(VariantAttributesText(pairs), again, error));
        EXPECT_EQ(again, pairs);
    }
}

// When the attributes do not parse, ComputeKey still gives a key. "a=1, A=2" repeats a name, so it
// is lowered as a whole to "a=1, a=2" and neither sorted nor joined with semicolons.
TEST(VariantAttributes, ComputeKeyOfUnparsableTextIsItsTrimmedLowerCase)
{
    const struct
    {
        QString attributes;
        QString key;
    } cases[] = {
        {"  Blue  ", "blue"},     {"Colour=Blue", "colour=blue"}, {"Size=M, Colour=Red", "colour=red;size=m"}, {"", ""},
        {"a=1, A=2", "a=1, a=2"}, // a name twice does not parse
    };
    for (const auto &c : cases) {
        CDBRecord_ProductVariant variant;
        variant.attributes = c.attributes;
        // Only the attributes are set on the record, so the key is shown to need no other field.
        EXPECT_EQ(Show(variant.ComputeKey()), Show(c.key)) << Show(c.attributes);
    }
}

// The tail counts what is left after the first eight: 9 variants give "and 1 more", and exactly 8
// give no tail.
TEST(VariantAttributes, ListTextNamesEightThenHowManyMore)
{
    const struct
    {
        int count;
        QString text;
    } cases[] = {
        {0, ""},
        {1, "V1"},
        {8, "V1; V2; V3; V4; V5; V6; V7; V8"},
        {9, "V1; V2; V3; V4; V5; V6; V7; V8; and 1 more"},
        {10, "V1; V2; V3; V4; V5; V6; V7; V8; and 2 more"},
    };
    for (const auto &c : cases) {
        QList<CDBRecord_ProductVariant> variants;
        for (int i = 1; i <= c.count; ++i) {
            CDBRecord_ProductVariant variant;
            // "V1" has no separator and would not parse as attributes, so this also shows that the
            // list takes the stored text as it is.
            variant.attributes = QStringLiteral("V%1").arg(i);
            variants.append(variant);
        }
        EXPECT_EQ(Show(VariantListText(variants)), Show(c.text)) << c.count;
    }
    EXPECT_EQ(VariantImageOwnerTable(), QStringLiteral("productVariants"));
}
