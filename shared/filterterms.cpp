#include "shared/filterterms.h"

#include <algorithm>

namespace {

bool IsWildcard(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('?');
}

// The length in UTF-16 units of the character at at: 2 for a whole surrogate pair.
qsizetype CharacterLength(QStringView text, qsizetype at)
{
    return text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate() ? 2 : 1;
}

bool HasWildcard(QStringView term)
{
    for (const QChar c : term) {
        if (IsWildcard(c))
            return true;
    }
    return false;
}

} // namespace

QStringList SplitIdList(const QString &text)
{
    QStringList terms;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != QLatin1Char(';') && text.at(end) != QLatin1Char(','))
            ++end;
        const QStringView term = QStringView(text).mid(start, end - start).trimmed();
        if (!term.isEmpty())
            terms.append(term.toString());
        start = end + 1;
    }
    return terms;
}

bool FitsGlob(QStringView glob, QStringView text)
{
    qsizetype g = 0;
    qsizetype t = 0;
    // Just after the last "*" passed, and where in the text its run ends for now: on a
    // mismatch that run takes one more character and the rest of the glob is tried from
    // there. Earlier stars never need to take more, as the last one can take it instead.
    qsizetype afterStar = -1;
    qsizetype runEnd = 0;
    while (t < text.size()) {
        if (g < glob.size() && glob.at(g) == QLatin1Char('*')) {
            afterStar = ++g;
            runEnd = t;
            continue;
        }
        if (g < glob.size()) {
            const qsizetype length = CharacterLength(text, t);
            if (glob.at(g) == QLatin1Char('?')) {
                ++g;
                t += length;
                continue;
            }
            if (CharacterLength(glob, g) == length && glob.mid(g, length) == text.mid(t, length)) {
                g += length;
                t += length;
                continue;
            }
        }
        if (afterStar < 0)
            return false;
        runEnd += CharacterLength(text, runEnd);
        g = afterStar;
        t = runEnd;
    }
    while (g < glob.size() && glob.at(g) == QLatin1Char('*'))
        ++g;
    return g == glob.size();
}

bool FoldedTermFits(QStringView term, QStringView text)
{
    return HasWildcard(term) ? FitsGlob(term, text) : text.contains(term);
}

bool MatchesFilterTerm(const QString &term, const QString &text)
{
    return FoldedTermFits(term.toCaseFolded(), text.toCaseFolded());
}

bool MatchesFilterTerms(const QString &filter, const QString &text)
{
    return CFilterTerms(filter).Matches(text);
}

CFilterTerms::CFilterTerms(const QString &filter)
{
    for (const QString &term : SplitIdList(filter)) {
        QString folded = term.toCaseFolded();
        if (std::find(terms.cbegin(), terms.cend(), folded) == terms.cend())
            terms.push_back(std::move(folded));
    }
}

bool CFilterTerms::Matches(const QString &text) const
{
    if (terms.empty())
        return true;
    const QString folded = text.toCaseFolded();
    for (const QString &term : terms) {
        if (FoldedTermFits(term, folded))
            return true;
    }
    return false;
}
