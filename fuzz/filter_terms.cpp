// The filter terms' glob against two plain references: the bytes before the first newline
// are a term (or a filter), the rest a text, line breaks and all. Short inputs must answer as
// a backtracking matcher that tries every run a star can take; long ones, made by repeating
// the input, as a table of every prefix pair, and within a bounded time.
#include "fuzz/fuzzsupport.h"

#include "shared/filterterms.h"

#include <QElapsedTimer>

#include <vector>

namespace {

using CodePoints = std::vector<char32_t>;

// The characters of a folded text; a surrogate that is not half of a pair stands alone.
CodePoints Characters(const QString &text)
{
    const QString folded = text.toCaseFolded();
    CodePoints out;
    for (qsizetype at = 0; at < folded.size(); ++at) {
        const QChar c = folded.at(at);
        if (c.isHighSurrogate() && at + 1 < folded.size() && folded.at(at + 1).isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, folded.at(at + 1)));
            ++at;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

// Every way a star can go, tried in turn: exponential, so only for short inputs.
bool Backtracking(const char32_t *glob, size_t globSize, const char32_t *text, size_t textSize)
{
    if (globSize == 0)
        return textSize == 0;
    if (*glob == U'*')
        return Backtracking(glob + 1, globSize - 1, text, textSize)
               || (textSize > 0 && Backtracking(glob, globSize, text + 1, textSize - 1));
    if (textSize == 0 || (*glob != U'?' && *glob != *text))
        return false;
    return Backtracking(glob + 1, globSize - 1, text + 1, textSize - 1);
}

// Whether each prefix of the glob fits each prefix of the text, one row per glob character.
bool PrefixTable(const CodePoints &glob, const CodePoints &text)
{
    std::vector<bool> row(text.size() + 1, false);
    row[0] = true;
    for (const char32_t g : glob) {
        std::vector<bool> next(text.size() + 1, false);
        next[0] = g == U'*' && row[0];
        for (size_t t = 1; t <= text.size(); ++t) {
            if (g == U'*')
                next[t] = row[t] || next[t - 1];
            else
                next[t] = row[t - 1] && (g == U'?' || g == text[t - 1]);
        }
        row.swap(next);
    }
    return row[text.size()];
}

bool HasWildcard(const QString &term)
{
    return term.contains(QLatin1Char('*')) || term.contains(QLatin1Char('?'));
}

} // namespace

FUZZ_TARGET(filter_terms)(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(fuzzBytes(data, size));
    const qsizetype newline = input.indexOf(QLatin1Char('\n'));
    const QString term = newline < 0 ? input : input.left(newline);
    const QString text = newline < 0 ? QString() : input.mid(newline + 1);
    const QString foldedTerm = term.toCaseFolded();
    const QString foldedText = text.toCaseFolded();
    const CodePoints glob = Characters(term);
    const CodePoints characters = Characters(text);

    if (glob.size() <= 12 && characters.size() <= 24)
        FUZZ_CHECK(FitsGlob(foldedTerm, foldedText)
                       == Backtracking(glob.data(), glob.size(), characters.data(), characters.size()),
                   QStringLiteral("the glob %1 and the text %2").arg(term, text));

    // A filter lets a text pass when one of its terms does, or when it has none.
    const QStringList terms = SplitIdList(term);
    bool any = terms.isEmpty();
    for (const QString &one : terms)
        any = any || MatchesFilterTerm(one, text);
    FUZZ_CHECK(MatchesFilterTerms(term, text) == any, "a filter is the sum of its terms");
    FUZZ_CHECK(CFilterTerms(term).Matches(text) == any, "a filter read once answers as one read each time");
    if (!HasWildcard(term))
        FUZZ_CHECK(MatchesFilterTerm(term, text) == foldedText.contains(foldedTerm), "a plain term is contained");

    // Long: the text repeated to a few thousand characters, the glob's stars doubled.
    if (glob.empty() || glob.size() > 64 || characters.empty())
        return 0;
    QString longText;
    while (longText.size() < 3000)
        longText += foldedText;
    QString longGlob;
    for (const QChar c : foldedTerm)
        longGlob += c == QLatin1Char('*') ? QStringLiteral("**") : QString(c);
    QElapsedTimer timer;
    timer.start();
    const bool fits = FitsGlob(longGlob, longText);
    const qint64 elapsed = timer.elapsed();
    FUZZ_CHECK(fits == PrefixTable(Characters(longGlob), Characters(longText)), "a long glob answers as the table");
    // At most about 128 x 3000 steps: milliseconds, even with the sanitizers.
    FUZZ_CHECK(elapsed < 1000,
               QStringLiteral("%1 ms for a glob of %2 over %3").arg(elapsed).arg(longGlob.size()).arg(longText.size()));
    return 0;
}
