// Filter terms: split at ";" and ",", a plain term contained anywhere, a term with "*" or
// "?" a glob over the whole text; letter case ignored. The glob must answer as the anchored
// regular expression it stands for, without that expression's backtracking cost.
#include "shared/filterterms.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The expression a term with wildcards stands for: "*" any run, "?" one character, the rest
// as it is, over the whole text, case ignored, line breaks included.
bool ExpressionMatches(const QString &term, const QString &text)
{
    QString pattern;
    for (const char32_t c : term.toUcs4()) {
        if (c == U'*')
            pattern += QStringLiteral(".*");
        else if (c == U'?')
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString::fromUcs4(&c, 1));
    }
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::DotMatchesEverythingOption);
    return expression.match(text).hasMatch();
}

TEST(FilterTerms, TermsMatchByContainingOrAsAGlobOverTheWholeText)
{
    const struct
    {
        const char16_t *filter;
        const char16_t *text;
        bool matches;
    } cases[] = {
        // A filter of no terms lets everything pass.
        {u"", u"anything", true},
        {u" ;, ,; ", u"anything", true},
        // Plain terms: anywhere, whatever the case.
        {u"bolt", u"Hex Bolt 8", true},
        {u"BOLT", u"hex bolt 8", true},
        {u"nut", u"Hex Bolt 8", false},
        {u"m8; m10", u"Screw M10x20", true},
        {u"m8, m10", u"Screw M8", true},
        {u"m8; m10", u"Screw M6", false},
        {u" bolt ", u"Hex Bolt 8", true},
        // Wildcards: the whole text.
        {u"bolt*", u"Hex Bolt 8", false},
        {u"*bolt*", u"Hex Bolt 8", true},
        {u"hex*8", u"Hex Bolt 8", true},
        {u"b?lt", u"Bolt", true},
        {u"b?lt", u"Bolts", false},
        {u"b?lt", u"Blt", false},
        {u"*", u"", true},
        {u"?", u"", false},
        {u"**", u"x", true},
        {u"a*b*c", u"aXbYc", true},
        {u"a*b*c", u"aXbYcZ", false},
        {u"*a*a*a*a*a*a*xb?", u"aaaaaaxbc", true},
        // A star in the text is a character like any other; a term's star is always a run.
        {u"*", u"*a", true},
        {u"a*", u"a*b", true},
        {u"a?c", u"a*c", true},
        // Line breaks are characters too.
        {u"a*b", u"a\nb", true},
        {u"a?b", u"a\nb", true},
        // Letters beyond ASCII, folded: the sharp s, final sigma, the Kelvin sign.
        {u"stra\u1e9ee", u"Stra\u00dfe", true},
        {u"*\u03c3", u"\u039f\u03a3", true},
        {u"k?", u"\u212aA", true},
        // A character beyond the first plane is one character for "?".
        {u"?", u"\U0001F600", true},
        {u"a??", u"a\U0001F600", false},
        {u"\U00010400*", u"\U00010428x", true},
        // Two such characters that share their first half are still two.
        {u"*\U0001F600", u"a\U0001F601", false},
        {u"\U0001F600?", u"\U0001F601b", false},
    };
    for (const auto &c : cases) {
        const QString filter = QString::fromUtf16(c.filter);
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(MatchesFilterTerms(filter, text), c.matches) << filter.toStdString() << " / " << text.toStdString();
        EXPECT_EQ(CFilterTerms(filter).Matches(text), c.matches) << filter.toStdString();
        // One term alone answers as the regular expression does.
        const QStringList terms = SplitIdList(filter);
        if (terms.size() == 1
            && (terms.first().contains(QLatin1Char('*')) || terms.first().contains(QLatin1Char('?')))) {
            EXPECT_EQ(ExpressionMatches(terms.first(), text), c.matches) << filter.toStdString();
        }
    }
}

TEST(FilterTerms, SplittingTrimsAndDropsEmptyTermsInOrder)
{
    const struct
    {
        const char *text;
        QStringList terms;
    } cases[] = {
        {"", {}},
        {" ;;, ", {}},
        {"a", {"a"}},
        {" m8 ; m10,,x y ", {"m8", "m10", "x y"}},
        {"a;a", {"a", "a"}},
        {"\tA\n,b", {"A", "b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitIdList(QString::fromUtf8(c.text)), c.terms) << c.text;
}

TEST(FilterTerms, AGlobAnswersAsTheAnchoredExpressionOnRandomTexts)
{
    // Few letters, so that matches are frequent; both cases, a line break, a star and a
    // question mark in the text, and a pair of surrogates.
    const QString letters = QString::fromUtf16(u"aAbB\n*?\U0001F600");
    QRandomGenerator random(4917);
    const auto randomText = [&](int length, bool wildcards) {
        QString text;
        for (int i = 0; i < length; ++i) {
            const int pick = int(random.bounded(wildcards ? 10 : 8));
            if (wildcards && pick >= 8)
                text += pick == 8 ? QLatin1Char('*') : QLatin1Char('?');
            else if (pick == 7)
                text += letters.mid(7, 2);
            else
                text += letters.at(pick);
        }
        return text;
    };
    int matched = 0;
    for (int round = 0; round < 20000; ++round) {
        const QString term = randomText(int(random.bounded(7)), true);
        const QString text = randomText(int(random.bounded(9)), false);
        const QString glob = term.toCaseFolded();
        const bool expected = ExpressionMatches(term, text);
        matched += expected ? 1 : 0;
        ASSERT_EQ(FitsGlob(glob, text.toCaseFolded()), expected)
            << term.toStdString() << " / " << text.toStdString() << " (round " << round << ")";
    }
    EXPECT_GT(matched, 1000); // the texts were not all misses
}

TEST(FilterTerms, ATermOfManyStarsTakesBoundedTimeOverALongText)
{
    // With a regular expression each such miss cost milliseconds of backtracking.
    const QString term = QStringLiteral("*a*a*a*a*a*a*xb?");
    const QString text = QString(199, QLatin1Char('a')) + QLatin1Char('x');
    ASSERT_EQ(text.size(), 200);
    QElapsedTimer timer;
    timer.start();
    constexpr int Calls = 2000;
    int matches = 0;
    for (int call = 0; call < Calls; ++call)
        matches += MatchesFilterTerm(term, text) ? 1 : 0;
    EXPECT_EQ(matches, 0);
    // About 16 x 200 steps a call: far below a second for all of them, even unoptimised.
    EXPECT_LT(timer.elapsed(), 2000) << "ms for " << Calls << " calls";
    EXPECT_TRUE(MatchesFilterTerm(term, QString(190, QLatin1Char('a')) + QStringLiteral("xbz")));
}

} // namespace
