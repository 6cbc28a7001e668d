// The counts and first keys of searches, kept for the version of the rows they were made at.

#include "server/db/search/carriedsearch.h"
#include "server/db/searchindex.h"

#include <QHash>
#include <QMutex>
#include <algorithm>

namespace {

// Counts of searches, kept by database, table and words for the index version they were made
// at: paging through a search, or several callers searching the same words, counts once until
// the table changes.
struct KeptCount
{
    qint64 Version = 0;
    int Total = 0;
    quint64 LastUse = 0;
    // The keys of the first matches in KeysOrder, where a page was read by walking the list.
    QStringList FirstKeys;
    QString KeysOrder;
    // The versions of the search's column sets these were made at (see CCarriedSearch).
    QList<qint64> SetVersions;
};
constexpr int KeptCounts = 256;
QMutex KeptCountsLock;
QHash<QString, KeptCount> KeptCountsByKey;
quint64 KeptCountUses = 0;

} // namespace

bool KeptSearchCount(const CSearchNarrowing &narrowing, int &total)
{
    if (narrowing.CountKey.isEmpty())
        return false;
    const QMutexLocker locker(&KeptCountsLock);
    const auto found = KeptCountsByKey.find(narrowing.CountKey);
    if (found == KeptCountsByKey.end() || found->Version != narrowing.Version)
        return false;
    found->LastUse = ++KeptCountUses;
    total = found->Total;
    return true;
}

void KeepSearchCount(const CSearchNarrowing &narrowing, int total)
{
    if (narrowing.CountKey.isEmpty())
        return;
    const QMutexLocker locker(&KeptCountsLock);
    if (KeptCountsByKey.size() >= KeptCounts && !KeptCountsByKey.contains(narrowing.CountKey)) {
        KeptCountsByKey.erase(
            std::min_element(KeptCountsByKey.begin(), KeptCountsByKey.end(),
                             [](const KeptCount &a, const KeptCount &b) { return a.LastUse < b.LastUse; }));
    }
    KeptCount kept;
    kept.Version = narrowing.Version;
    kept.Total = total;
    kept.LastUse = ++KeptCountUses;
    KeptCountsByKey.insert(narrowing.CountKey, kept);
}

bool KeptSearchKeys(const CSearchNarrowing &narrowing, const QString &orderBy, int count, QStringList &keys)
{
    if (narrowing.CountKey.isEmpty())
        return false;
    const QMutexLocker locker(&KeptCountsLock);
    const auto found = KeptCountsByKey.constFind(narrowing.CountKey);
    if (found == KeptCountsByKey.constEnd() || found->Version != narrowing.Version || found->KeysOrder != orderBy
        || (found->FirstKeys.size() < count && found->FirstKeys.size() < found->Total))
        return false;
    keys = found->FirstKeys.mid(0, count);
    return true;
}

void KeepSearchKeys(const CSearchNarrowing &narrowing, const QString &orderBy, const QStringList &keys)
{
    if (narrowing.CountKey.isEmpty())
        return;
    const QMutexLocker locker(&KeptCountsLock);
    const auto found = KeptCountsByKey.find(narrowing.CountKey);
    if (found == KeptCountsByKey.end() || found->Version != narrowing.Version)
        return;
    if (found->KeysOrder == orderBy && found->FirstKeys.size() >= keys.size())
        return;
    found->FirstKeys = keys;
    found->KeysOrder = orderBy;
}

namespace searchindex {

bool KeptSearchBefore(const CSearchNarrowing &narrowing, int &total, QString &keysOrder, QStringList &keys,
                      QList<qint64> &setVersions)
{
    if (narrowing.CountKey.isEmpty())
        return false;
    const QMutexLocker locker(&KeptCountsLock);
    const auto found = KeptCountsByKey.constFind(narrowing.CountKey);
    if (found == KeptCountsByKey.constEnd())
        return false;
    total = found->Total;
    keysOrder = found->KeysOrder;
    keys = found->FirstKeys;
    setVersions = found->SetVersions;
    return true;
}

void KeepSearchSetVersions(const CSearchNarrowing &narrowing, const QList<qint64> &setVersions)
{
    if (narrowing.CountKey.isEmpty())
        return;
    const QMutexLocker locker(&KeptCountsLock);
    const auto found = KeptCountsByKey.find(narrowing.CountKey);
    if (found != KeptCountsByKey.end() && found->Version == narrowing.Version)
        found->SetVersions = setVersions;
}

} // namespace searchindex
