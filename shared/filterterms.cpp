#include "shared/filterterms.h"

#include <algorithm>

namespace {

bool IsWildcard(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('?');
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
    // On the bare UTF-16 units: a filtered search runs this over every candidate's texts.
    const char16_t *const gs = glob.utf16();
    const char16_t *const ts = text.utf16();
    const qsizetype gn = glob.size();
    const qsizetype tn = text.size();
    // The length in units of the character at at: 2 for a whole surrogate pair.
    const auto lengthAt = [](const char16_t *s, qsizetype n, qsizetype at) -> qsizetype {
        return (s[at] & 0xfc00) == 0xd800 && at + 1 < n && (s[at + 1] & 0xfc00) == 0xdc00 ? 2 : 1;
    };
    qsizetype g = 0;
    qsizetype t = 0;
    // Just after the last "*" passed, and where in the text its run ends for now: on a
    // mismatch that run takes one more character and the rest of the glob is tried from
    // there. Earlier stars never need to take more, as the last one can take it instead.
    qsizetype afterStar = -1;
    qsizetype runEnd = 0;
    while (t < tn) {
        if (g < gn && gs[g] == u'*') {
            afterStar = ++g;
            runEnd = t;
            continue;
        }
        if (g < gn) {
            const qsizetype length = lengthAt(ts, tn, t);
            if (gs[g] == u'?') {
                ++g;
                t += length;
                continue;
            }
            if (lengthAt(gs, gn, g) == length && gs[g] == ts[t] && (length == 1 || gs[g + 1] == ts[t + 1])) {
                g += length;
                t += length;
                continue;
            }
        }
        if (afterStar < 0)
            return false;
        runEnd += lengthAt(ts, tn, runEnd);
        g = afterStar;
        t = runEnd;
    }
    while (g < gn && gs[g] == u'*')
        ++g;
    return g == gn;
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
        const QString folded = term.toCaseFolded();
        const auto same = [&folded](const Term &kept) { return kept.folded == folded; };
        if (std::none_of(terms.cbegin(), terms.cend(), same))
            terms.push_back({folded, HasWildcard(folded)});
    }
}

bool CFilterTerms::Matches(const QString &text) const
{
    if (terms.empty())
        return true;
    const QString folded = text.toCaseFolded();
    for (const Term &term : terms) {
        if (term.glob ? FitsGlob(term.folded, folded) : folded.contains(term.folded))
            return true;
    }
    return false;
}
