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
// Whether every own and related column is named, for words without a NUL.
bool PieceCountedWords(const CDatabaseSearchedTable &searched, const QStringList &columns, const QStringList &words);
// The count and walk of such words through the piece counts (countBinds: ExactCount's values);
// false, out as it was, where a word of three or more characters is left to the word index: a
// trigram look-up of at most trigramRowsAtMost rows (0: never), or no pieces or blocks to read.
bool ShortWordsNarrowing(IDatabaseConnection &db, const CDatabaseSearchedTable &searched, const QStringList &words,
                         bool blocksKept, qint64 trigramRowsAtMost, CSearchNarrowing &out, QVariantList &countBinds);
// SQLite: the narrowing of such a search: through the piece counts where the words' trigram
// look-up would read many rows, else through the word indexes (RelatedNarrowing).
void RelatedWordsNarrowing(IDatabaseConnection &db, const CDatabaseSearchedTable &searched, const QStringList &columns,
                           const QList<const CDatabaseRelatedSearchColumn *> &related, const QStringList &words,
                           CSearchNarrowing &out);

} // namespace searchindex
