#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The filters people type to narrow a list: terms split at ";" and ",", each matched without
// regard to letter case. A term without "*" or "?" matches where the text contains it; one
// with them must match the whole text, "*" standing for any run of characters (also none)
// and "?" for exactly one, line breaks included.

// The terms of a text: split at every ";" and ",", each trimmed, the empty ones dropped.
QStringList SplitIdList(const QString &text);

// Whether a glob matches the whole text; both already folded to one case
// (QString::toCaseFolded). "*" any run, "?" one character (a surrogate pair counts as one).
// It walks both once, going back only to just after the last "*" it passed, so it takes at
// most about glob length x text length steps, whatever the glob.
bool FitsGlob(QStringView glob, QStringView text);

// Whether a folded term matches a folded text: contained in it, or for a term with "*" or
// "?" as a glob over the whole text.
bool FoldedTermFits(QStringView term, QStringView text);

// Whether one term as typed matches the text.
bool MatchesFilterTerm(const QString &term, const QString &text);

// Whether the text passes the filter: one of its terms matches; a filter without terms lets
// every text pass.
bool MatchesFilterTerms(const QString &filter, const QString &text);

// A filter split and folded once, for matching many texts.
class CFilterTerms
{
public:
    explicit CFilterTerms(const QString &filter);

    bool IsEmpty() const { return terms.empty(); }
    bool Matches(const QString &text) const;

private:
    std::vector<QString> terms; // folded
};
