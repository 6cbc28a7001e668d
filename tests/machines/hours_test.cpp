// The hour helpers on their own: what machine time every part of the server checks, adds up
// and prices the same way.

#include "server/production/hours.h"
#include "server/production/jobmachine.h"
#include "server/production/requirement.h"

#include <gtest/gtest.h>

TEST(Hours, TextsReadAsHundredthsAndValidHours)
{
    struct Row
    {
        const char *hours;
        qint64 hundredths;
        bool valid;
    };
    // A blank text is valid and counts 0, while an unreadable one also counts 0 but is not valid,
    // so the number alone can't tell them apart. "10000" shows the two helpers differ: it still
    // reads as 1000000 hundredths, and the limit of four digits is kept by IsValidHours.
    const Row rows[] = {
        {"", 0, true},
        {"   ", 0, true},
        {"1.5", 150, true},
        {" 1.5 ", 150, true},
        {"0.25", 25, true},
        {"2", 200, true},
        {"9999.99", 999999, true},
        {"1.234", 0, false}, // a third decimal counts 0 everywhere
        {"10000", 1000000, false},
        {"-1", 0, false},
        {"1.", 0, false},
        {".5", 0, false},
        {"1,5", 0, false},
        {"abc", 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.hours);
        EXPECT_EQ(HoursToHundredths(QString::fromLatin1(row.hours)), row.hundredths);
        EXPECT_EQ(IsValidHours(QString::fromLatin1(row.hours)), row.valid);
    }
}

TEST(Hours, ThreeTimesAddUpWithoutTrailingZeros)
{
    struct Row
    {
        const char *setup, *run, *teardown, *total;
    };
    // A time that does not read adds 0 and does not spoil the sum: "1.234", "2" and "x" give "2".
    // The total may pass the limit for a single time, as 3 x 9999.99 = 29999.97 does.
    const Row rows[] = {
        {"0.5", "1.25", "", "1.75"},
        {"0.5", "0.5", "", "1"},
        {"1.5", "0.25", "", "1.75"},
        {"1", "2", "", "3"},
        {"", "", "", "0"},
        {"1.234", "2", "x", "2"},
        {"9999.99", "9999.99", "9999.99", "29999.97"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.total);
        EXPECT_EQ(TotalHoursText(QString::fromLatin1(row.setup), QString::fromLatin1(row.run),
                                 QString::fromLatin1(row.teardown)),
                  QString::fromLatin1(row.total));
    }
}

TEST(Hours, CostRoundsHalfUpAndNeverWraps)
{
    struct Row
    {
        const char *hours, *rate;
        bool priced;
        qint64 cents;
    };
    // Hundredths of an hour times cents, plus 50, divided by 100: 1 x 49 + 50 = 99 gives 0 cents,
    // 1 x 50 + 50 = 100 gives 1. At the 64-bit edge, 92233720368547757 x 100 + 50 still fits; one
    // hundredth more makes a product that fits but overflows with the 50 added.
    const Row rows[] = {
        {"1.25", "10.00", true, 1250},
        {"0.01", "0.49", true, 0},
        {"0.01", "0.50", true, 1},
        {"", "10", true, 0},
        {"bad", "10", true, 0},
        {"2", " 12.5 ", true, 2500},
        {"9999.99", "9999999999.99", true, 9999989999990000},
        {"1", "", false, 0},
        {"1", "  ", false, 0},
        {"1", "-5", false, 0},
        {"1", "1.234", false, 0},
        {"1", "ten", false, 0},
        // Hours of any length are read; a cost past 64 bits is refused, not wrapped: in the
        // product, and in the half cent added for rounding.
        {"9999999999999999", "9999999999999999", false, 0},
        {"922337203685477.57", "1", true, 92233720368547757},
        {"922337203685477.58", "1", false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.hours) + " at " + row.rate);
        // No row prices at -7, so finding it afterwards proves that a refused price leaves the
        // caller's variable untouched.
        qint64 cents = -7;
        EXPECT_EQ(HoursCostCents(QString::fromLatin1(row.hours), QString::fromLatin1(row.rate), cents), row.priced);
        EXPECT_EQ(cents, row.priced ? row.cents : -7);
    }
}

TEST(SameText, ComparesTrimmedAndLowerCased)
{
    EXPECT_TRUE(SameText(QStringLiteral(" Lathe 200"), QStringLiteral("LATHE 200  ")));
    EXPECT_TRUE(SameText(QString(), QStringLiteral("   ")));
    EXPECT_TRUE(SameText(QStringLiteral("Ärger"), QStringLiteral("ärger")));
    // Trimming works on the ends only; two spaces inside a name make it a different text.
    EXPECT_FALSE(SameText(QStringLiteral("Lathe 200"), QStringLiteral("Lathe  200")));
    EXPECT_FALSE(SameText(QStringLiteral("a"), QStringLiteral("b")));
}
