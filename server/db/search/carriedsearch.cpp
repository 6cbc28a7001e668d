// A search's kept count and first keys, brought up to date with the one row a write changed.

#include "server/db/search/carriedsearch.h"

#include "server/db/databaseconnection.h"
#include "server/db/search/searchtables.h"
#include "server/db/searchindex.h"
#include "server/db/tables.h"
#include "server/db/tableversions.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace searchindex;

namespace {

// The versioned set of table's columns whose first is key and which holds every one of needed.
const CVersionedColumns *CoveringSet(const QString &table, const QString &key, const QStringList &needed)
{
    for (const CVersionedColumns &set : VersionedColumnSets()) {
        if (set.Table != table || set.Columns.value(0) != key)
            continue;
        bool covers = true;
        for (const QString &column : needed)
            covers = covers && set.Columns.contains(column);
        if (covers)
            return &set;
    }
    return nullptr;
}

// Keys bound as one JSON array.
QString CarriedKeyList(const QStringList &keys)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

} // namespace

CCarriedSearch::CCarriedSearch(IDatabaseConnection &db, const QString &table, const QStringList &columns,
                               const QString &orderBy)
    : db(db), orderBy(orderBy)
{
    const CDatabaseSearchedTable *found = FindSearchedTable(table);
    // SQLite: the search's own statements read the keys as a JSON array with json_each().
    if (searchindex::IsPostgres(db) || !found || found->ListOrder.isEmpty()
        || orderBy.simplified() != found->ListOrder.simplified())
        return;
    // Every column a match or the order reads: the key, the searched columns, the list order's.
    CDatabaseSearchedTable ordered = *found;
    ordered.OrderBy = found->ListOrder;
    QStringList needed = IndexedColumns(ordered);
    QStringList related;
    for (const QString &column : columns) {
        if (found->Columns.contains(column))
            continue;
        const CDatabaseRelatedSearchColumn *relation = FindRelated(*found, column);
        const CDatabaseSearchedTable *other = relation ? FindSearchedTable(relation->Table) : nullptr;
        const CVersionedColumns *relatedSet =
            other ? CoveringSet(relation->Table, other->KeyColumn, {relation->Column}) : nullptr;
        if (!relatedSet)
            return;
        needed.append(relation->KeyColumn);
        related.append(relatedSet->Name);
    }
    const CVersionedColumns *own = CoveringSet(table, found->KeyColumn, needed);
    if (!own)
        return;
    related.removeDuplicates();
    sets = QStringList{own->Name} + related;
    this->columns = own->Columns;
    searched = found;
}

void CCarriedSearch::Start()
{
    versions.clear();
    if (searched && !ReadTableVersions(db, sets, versions))
        versions.clear();
}

bool CCarriedSearch::oneRowMatches(const QStringList &names, const QVariantList &values, const QString &filter,
                                   const QVariantList &binds, int &matches) const
{
    CDBQueryResult read;
    if (names.isEmpty()) {
        // The row as it is now (none: it was removed).
        read = db.Exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND (%3)")
                           .arg(searched->Table, searched->KeyColumn, filter.mid(7)),
                       QVariantList{values.value(0)} + binds);
    } else {
        // The row as it was, under the table's name, so the words' own conditions (and their
        // related rows' look-ups) read it as they read the table.
        QStringList named;
        QVariantList bound;
        for (qsizetype i = 0; i < names.size(); ++i) {
            named.append(QStringLiteral("? AS ") + names.at(i));
            const QVariant value = values.value(i);
            bound.append(value.isNull() ? QVariant(QMetaType::fromType<QString>()) : value);
        }
        read = db.Exec(QStringLiteral("SELECT COUNT(*) FROM (SELECT %1) AS %2%3")
                           .arg(named.join(QStringLiteral(", ")), searched->Table, filter),
                       bound + binds);
    }
    if (!read.Ok || read.Rows.size() != 1)
        return false;
    matches = read.Value(0, 0).toInt();
    return true;
}

bool CCarriedSearch::Carry(const CSearchNarrowing &narrowing, const QString &filter, const QVariantList &binds,
                           int &total)
{
    int keptTotal = 0;
    QString keysOrder;
    QStringList keys;
    QList<qint64> keptVersions;
    if (!searched || versions.size() != sets.size() || !filter.startsWith(QStringLiteral(" WHERE "))
        || !KeptSearchBefore(narrowing, keptTotal, keysOrder, keys, keptVersions)
        || keptVersions.size() != versions.size() || keptVersions.constFirst() == versions.constFirst())
        return false;
    // Only the own rows changed, and by one row.
    for (qsizetype i = 1; i < versions.size(); ++i) {
        if (keptVersions.at(i) != versions.at(i))
            return false;
    }
    QString rowKey;
    QVariantList before;
    if (!OneRowChange(db, sets.constFirst(), keptVersions.constFirst(), versions.constFirst(), rowKey, before)
        || (!before.isEmpty() && before.size() != columns.size()))
        return false;
    int matchedBefore = 0;
    int matchesNow = 0;
    if ((!before.isEmpty() && !oneRowMatches(columns, before, filter, binds, matchedBefore))
        || !oneRowMatches({}, {rowKey}, filter, binds, matchesNow))
        return false;
    total = keptTotal - matchedBefore + matchesNow;
    // The first keys lose the row (under its key now and before); the rest are still the first
    // matches but that row, in order. Where it matches now it goes back in where it sorts, when
    // that is before the last of them, or they were all the matches there are.
    const bool withKeys = keysOrder == orderBy;
    keys.removeAll(rowKey);
    if (!before.isEmpty())
        keys.removeAll(before.constFirst().toString());
    if (withKeys && matchesNow > 0) {
        const CDBQueryResult sorted = db.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (SELECT value FROM "
                                                             "json_each(?)) ORDER BY %3")
                                                  .arg(searched->KeyColumn, searched->Table, orderBy),
                                              {CarriedKeyList(keys + QStringList{rowKey})});
        if (!sorted.Ok || sorted.Rows.size() != keys.size() + 1)
            return false;
        const bool allMatches = keys.size() == keptTotal - matchedBefore;
        QStringList merged;
        for (const QVariantList &row : sorted.Rows)
            merged.append(row.value(0).toString());
        if (merged.constLast() != rowKey || allMatches)
            keys = merged;
    }
    KeepSearchCount(narrowing, total);
    if (withKeys && !keys.isEmpty())
        KeepSearchKeys(narrowing, orderBy, keys);
    return true;
}

void CCarriedSearch::Finish(const CSearchNarrowing &narrowing)
{
    QList<qint64> after;
    if (searched && !versions.isEmpty() && ReadTableVersions(db, sets, after) && after == versions)
        KeepSearchSetVersions(narrowing, versions);
}
