/*
 * Runs names through trimming, checking and the choice of a display name, and compares the
 * resulting texts. The check answers with an empty string for a name it accepts and with a
 * sentence for one it refuses.
 */
#include "shared/servername.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerName, TrimmingDropsOnePairOfQuotesAndFoldsWhiteSpace)
{
    // A single quote is no pair and stays. Where two quoted words stand side by side, only the
    // outermost quotes go.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"\"  Shop   floor \"", "Shop floor"},
        {"  Shop\t\tfloor  ", "Shop floor"},
        {"\"", "\""},
        {"\"\"", ""},
        {"\"a\" \"b\"", "a\" \"b"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trimmedServerName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ServerName, CheckGivesTheSentenceOfTheFirstProblem)
{
    // Length counts after trimming: 60 letters with two blanks on either side pass. With two
    // problems in a name, the one nearer its start decides, as the last two rows show by swapping
    // the semicolon and the control character.
    const struct
    {
        QString name;
        QString problem;
    } cases[] = {
        {QString(), QString()},
        {QString(60, QLatin1Char('a')), QString()},
        {QStringLiteral("  ") + QString(60, QLatin1Char('a')) + QStringLiteral("  "), QString()},
        {QString(61, QLatin1Char('a')), QStringLiteral("A server's name is at most 60 characters; this one has 61.")},
        {QStringLiteral("Shop;floor"), QStringLiteral("A server's name cannot have ; in it.")},
        {QStringLiteral("Shop\"floor"), QStringLiteral("A server's name cannot have \" in it.")},
        {QStringLiteral("Shop\\floor"), QStringLiteral("A server's name cannot have \\ in it.")},
        {QStringLiteral("Shop\nfloor"), QString()}, // a line break is white space: it becomes a blank
        {QStringLiteral("Shop") + QChar(0x07) + QStringLiteral(";"),
         QStringLiteral("A server's name is one line of text.")},
        {QStringLiteral(";") + QChar(0x07), QStringLiteral("A server's name cannot have ; in it.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkServerName(c.name), c.problem) << c.name.toStdString();
}

TEST(ServerName, DisplayNameFallsBackToHostThenProduct)
{
    EXPECT_EQ(productDisplayName(QStringLiteral("  Shop   floor "), QStringLiteral("pc1")),
              QStringLiteral("Shop floor"));
    // A name of blanks counts as none, and the host is trimmed as well.
    EXPECT_EQ(productDisplayName(QStringLiteral("   "), QStringLiteral(" pc1 ")), QStringLiteral("pc1"));
    EXPECT_EQ(productDisplayName(QString(), QString()), QStringLiteral("Vellart Inventory Server"));
}

} // namespace
