/*
 * Tries passwords around both ends of the permitted length, 8 to 200 UTF-16 units, and compares
 * the answer and, for a refusal, the sentence left in message.
 */
#include "shared/passwordrules.h"

#include <gtest/gtest.h>

namespace {

struct RuleCase
{
    const char *label;
    QString password;
    bool allowed;
    const char *message;
};

TEST(PasswordRules, LengthLimits)
{
    const QString astral = QString::fromUtf8("\xF0\x9F\x94\x91"); // two UTF-16 units
    // Four two-unit characters make 8 and pass; three and a letter make 7 and fail. Blanks count
    // as well: 3 + 3 + 2 is 8.
    const RuleCase cases[] = {
        {"empty", QString(), false, "The password must have at least 8 characters."},
        {"seven", QStringLiteral("abcdefg"), false, "The password must have at least 8 characters."},
        {"eight", QStringLiteral("abcdefgh"), true, ""},
        {"spaces count", QStringLiteral("   abc  "), true, ""},
        {"astral counts twice", astral.repeated(4), true, ""},
        {"astral seven units", astral.repeated(3) + QStringLiteral("a"), false,
         "The password must have at least 8 characters."},
        {"two hundred", QString(200, QLatin1Char('x')), true, ""},
        {"two hundred one", QString(201, QLatin1Char('x')), false,
         "The password is too long; the limit is 200 characters."},
    };
    for (const auto &c : cases) {
        // Filled beforehand, so a refusal that sets no message fails.
        QString message = QStringLiteral("untouched");
        EXPECT_EQ(checkPasswordRules(c.password, message), c.allowed) << c.label;
        if (!c.allowed) {
            EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.label;
        }
    }
}

} // namespace
