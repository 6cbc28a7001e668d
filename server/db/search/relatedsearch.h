#pragma once

#include <QList>
#include <QStringList>
#include <QVariantList>

class IDatabaseConnection;
struct CDatabaseRelatedSearchColumn;
struct CDatabaseSearchedTable;
struct CSearchNarrowing;

// The narrowing of a search that names related columns (a lot found by its part's name), and
// of short words through the piece counts.
namespace searchindex {

// SQLite: word by word, the rows whose own index or related row's index holds the word.
void RelatedNarrowing(const CDatabaseSearchedTable &searched, const QStringList &columns,
                      const QList<const CDatabaseRelatedSearchColumn *> &related, const QStringList &words,
                      CSearchNarrowing &out);
// Whether every own and related column is named, for words of one or two characters each.
bool ShortRelatedWords(const CDatabaseSearchedTable &searched, const QStringList &columns, const QStringList &words);
// The count and walk of such words through the piece counts (countBinds: ExactCount's values).
void ShortWordsNarrowing(IDatabaseConnection &db, const CDatabaseSearchedTable &searched, const QStringList &words,
                         bool blocksKept, CSearchNarrowing &out, QVariantList &countBinds);

} // namespace searchindex
