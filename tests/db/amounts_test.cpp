/*
 * Checks the functions that turn decimal text into scaled 64-bit whole numbers and back, add and
 * subtract such text, and work out money in cents. Each test runs a table of cases or a short list
 * of calls; the tests share no state. Where a call fills a variable, that variable first gets a
 * value no right answer has, so the test also sees whether a refused input changed it.
 */
#include "server/db/amounts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct ParseCase
{
    const char *text;
    int scale;
    bool ok;
    // In units of the last decimal: 12.5 at scale 3 is 12500. It is not looked at when ok is
    // false.
    qint64 value;
};

// Integer digits and scale together stay within 18 (15 + 3, 18 + 0, 12 + 6), so each accepted
// value is below 10^18 and fits in 64 bits. More decimals than the scale are refused, not rounded.
TEST(FixedDecimal, ParseAcceptsAndRefusesByForm)
{
    const ParseCase cases[] = {
        {"12.5", 3, true, 12500},
        {"7", 3, true, 7000},
        {"0007.010", 3, true, 7010},
        {"0.001", 3, true, 1},
        {"123456789012345", 3, true, 123456789012345000LL}, // 15 integer digits at scale 3
        {"1234567890123456", 3, false, 0},                  // 16 are too many
        {"999999999999999999", 0, true, 999999999999999999LL},
        {"1000000000000000000", 0, false, 0},
        {"123456789012", 6, true, 123456789012000000LL},
        {"1234567890123", 6, false, 0},
        {"1.2345", 3, false, 0},
        {"", 3, false, 0},
        {".", 3, false, 0},
        {"12.", 3, false, 0},
        {".5", 3, false, 0},
        {"-1", 3, false, 0},
        {"+1", 3, false, 0},
        {"1e3", 3, false, 0},
        {"1.2.3", 3, false, 0},
        {" 1", 3, false, 0},
        {"1,5", 3, false, 0},
        {"\u0661", 0, false, 0}, // Arabic-Indic one: only ASCII digits count
    };
    for (const ParseCase &c : cases) {
        // No accepted text can give -42, because a sign is refused; it must still be there after a
        // refusal.
        qint64 value = -42;
        const bool ok = ParseFixedDecimal(QString::fromUtf8(c.text), c.scale, value);
        EXPECT_EQ(ok, c.ok) << c.text << " scale " << c.scale;
        EXPECT_EQ(value, c.ok ? c.value : -42) << c.text << " scale " << c.scale;
    }
}

// Small values need zeros put in front: 5 at scale 3 becomes 0.005. A fraction of zeros goes
// together with its point, so 12000 becomes 12.
TEST(FixedDecimal, FormatDropsTrailingZerosAndNegatives)
{
    const struct
    {
        qint64 value;
        int scale;
        const char *text;
    } cases[] = {
        {12500, 3, "12.5"}, {12000, 3, "12"}, {5, 3, "0.005"}, {0, 3, "0"},   {-7, 3, "0"},
        {1234, 0, "1234"},  {-1, 0, "0"},     {1, 2, "0.01"},  {100, 2, "1"}, {123456789, 6, "123.456789"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFixedDecimal(c.value, c.scale), QString::fromLatin1(c.text)) << c.value << "/" << c.scale;
}

TEST(FixedDecimal, AddAndSubtract)
{
    QString result = QStringLiteral("untouched");
    EXPECT_TRUE(AddFixedDecimal(QStringLiteral("1.5"), QStringLiteral("2.25"), 3, result));
    EXPECT_EQ(result, QStringLiteral("3.75"));

    // The sum of two maximal values is still exact.
    EXPECT_TRUE(AddFixedDecimal(QStringLiteral("999999999999999999"), QStringLiteral("999999999999999999"), 0, result));
    // This has 19 digits, one more than the parser takes as input, but is still below the 64-bit
    // limit of about 9.22 * 10^18.
    EXPECT_EQ(result, QStringLiteral("1999999999999999998"));

    // The first operand is good and the second is not: nothing may be written before both are
    // read.
    result = QStringLiteral("untouched");
    EXPECT_FALSE(AddFixedDecimal(QStringLiteral("1"), QStringLiteral("x"), 3, result));
    EXPECT_EQ(result, QStringLiteral("untouched"));

    EXPECT_TRUE(SubtractFixedDecimal(QStringLiteral("2"), QStringLiteral("2"), 3, result));
    EXPECT_EQ(result, QStringLiteral("0"));
    EXPECT_TRUE(SubtractFixedDecimal(QStringLiteral("10"), QStringLiteral("0.001"), 3, result));
    EXPECT_EQ(result, QStringLiteral("9.999"));

    // The first call would go below zero (1000 - 1500), and the second has four decimals at scale
    // 3. Both leave the result alone.
    result = QStringLiteral("untouched");
    EXPECT_FALSE(SubtractFixedDecimal(QStringLiteral("1"), QStringLiteral("1.5"), 3, result));
    EXPECT_FALSE(SubtractFixedDecimal(QStringLiteral("1.0001"), QStringLiteral("1"), 3, result));
    EXPECT_EQ(result, QStringLiteral("untouched"));
}

// Digits are counted as written, leading zeros included: 000001 fits in six, 0000001 does not,
// though both are 1. With no decimals allowed the point itself is refused.
TEST(FixedDecimal, TextChecks)
{
    const struct
    {
        const char *text;
        int maxInteger;
        int maxDecimals;
        bool ok;
    } cases[] = {
        {"123456.123", 6, 3, true}, {"1234567", 6, 3, false}, {"000001", 6, 0, true}, {"0000001", 6, 0, false},
        {"1.1234", 6, 3, false},    {"1.", 6, 3, false},      {".1", 6, 3, false},    {"", 6, 3, false},
        {"5", 6, 0, true},          {"5.0", 6, 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsFixedDecimalText(QString::fromLatin1(c.text), c.maxInteger, c.maxDecimals), c.ok) << c.text;

    // Decimals are fine here as long as they are zeros, and the length has no 64-bit limit: 23
    // digits pass.
    const struct
    {
        const char *text;
        bool whole;
    } wholeCases[] = {{"5", true}, {"5.000", true}, {"5.01", false}, {"5.", false},
                      {"", false}, {"-5", false},   {"0", true},     {"12345678901234567890123", true}};
    for (const auto &c : wholeCases)
        EXPECT_EQ(IsWholeNumberText(QString::fromLatin1(c.text)), c.whole) << c.text;
}

// What a stored count reads as: 0 for whatever is not a whole number within 64 bits.
TEST(FixedDecimal, StoredWholeNumbers)
{
    // Blanks around the number and a minus sign are accepted here, unlike in ParseFixedDecimal.
    // One above the largest 64-bit value reads as 0 and does not wrap round, and 5.0 reads as 0
    // although IsWholeNumberText takes such text.
    const struct
    {
        const char *text;
        qint64 value;
    } cases[] = {
        {"42", 42},
        {" 7 ", 7},
        {"007", 7},
        {"-3", -3},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", 0},
        {"", 0},
        {"2.5", 0},
        {"5.0", 0},
        {"12a", 0},
        {"0x10", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WholeNumberOrZero(QString::fromLatin1(c.text)), c.value) << c.text;
}

// Both decimals stay, unlike in FormatFixedDecimal, which makes 100 at scale 2 a plain 1.
TEST(Money, FormatCents)
{
    EXPECT_EQ(FormatCents(123456), QStringLiteral("1234.56"));
    EXPECT_EQ(FormatCents(5), QStringLiteral("0.05"));
    EXPECT_EQ(FormatCents(7), QStringLiteral("0.07"));
    EXPECT_EQ(FormatCents(100), QStringLiteral("1.00"));
    EXPECT_EQ(FormatCents(0), QStringLiteral("0.00"));
    EXPECT_EQ(FormatCents(-7), QStringLiteral("0.00"));
}

TEST(Money, LineValueRoundsHalfUp)
{
    const struct
    {
        const char *quantity;
        const char *unitCost;
        bool ok;
        qint64 cents;
    } cases[] = {
        {"2", "0.125", true, 25},
        {"3", "0.005", true, 2},                                   // 1.5 cents rounds up
        {"1", "0.004999", true, 0},                                // 0.4999 rounds down
        {"1", "0.005", true, 1},                                   // exactly half a cent
        {"0.001", "0.01", true, 0},                                // 0.001 cents
        {"1.5", "3.333333", true, 500},                            // 499.99995 cents
        {"10", "", true, 0},                                       // no unit cost yet
        {"999999.999", "9999999.999999", true, 999999998999900LL}, // the largest line stays exact
        {"", "1", false, 0},
        {"1.2345", "1", false, 0},
        {"1234567", "1", false, 0},
        {"1", "12345678", false, 0},
        {"1", "0.0000001", false, 0},
        {"1", "-1", false, 0},
    };
    for (const auto &c : cases) {
        // Unlike the parser, a refused line sets the result to 0, so 99 must be gone in each case.
        qint64 cents = 99;
        EXPECT_EQ(LineValueCents(QString::fromLatin1(c.quantity), QString::fromLatin1(c.unitCost), cents), c.ok)
            << c.quantity << " x " << c.unitCost;
        EXPECT_EQ(cents, c.cents) << c.quantity << " x " << c.unitCost;
    }
}

} // namespace
