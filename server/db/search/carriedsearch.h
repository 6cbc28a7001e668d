#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class IDatabaseConnection;
struct CSearchNarrowing;
struct CDatabaseSearchedTable;

// A search's kept count and first keys carried over a write of one row. A write gives the index
// a new version, which ends every count kept for the old one; where the rows and related rows a
// search reads are each a set of versioned columns (server/db/tableversions.h), a count kept
// beside the sets' versions is brought up to date with the one row a write changed instead of
// counted again over every row.
class CCarriedSearch
{
public:
    // The sets of a search of columns of table listed in orderBy, when there are such sets (a
    // table's own whose columns hold its key first, its searched columns, the key columns of its
    // related rows and the columns of its list order, and for each related column one of its
    // table's that holds that table's key first and the column).
    CCarriedSearch(IDatabaseConnection &db, const QString &table, const QStringList &columns, const QString &orderBy);

    // Reads the sets' versions; call before the count is taken or made.
    void Start();
    // When the count kept for this search before the sets' last change is there and that change
    // was one row of the table's own: that count and the first keys kept beside it, brought up to
    // date with the row (filter: " WHERE " and the words' own conditions, bound: binds), kept for
    // narrowing's version, and total set. False otherwise (nothing kept).
    bool Carry(const CSearchNarrowing &narrowing, const QString &filter, const QVariantList &binds, int &total);
    // The count kept for narrowing's version is kept beside the versions Start read, when they
    // have not changed since.
    void Finish(const CSearchNarrowing &narrowing);

private:
    bool oneRowMatches(const QStringList &columns, const QVariantList &values, const QString &filter,
                       const QVariantList &binds, int &matches) const;

    IDatabaseConnection &db;
    const CDatabaseSearchedTable *searched = nullptr;
    QString orderBy;
    QStringList sets;       // the own set first
    QStringList columns;    // the own set's columns
    QList<qint64> versions; // of the sets, when read
};

namespace searchindex {

// The count, order and first keys kept for a search (by its CountKey, at any version) and the
// versions of the sets kept beside them (empty: none); false when none is kept.
bool KeptSearchBefore(const CSearchNarrowing &narrowing, int &total, QString &keysOrder, QStringList &keys,
                      QList<qint64> &setVersions);
// Keeps the sets' versions beside the count kept for narrowing's version (nothing when none is).
void KeepSearchSetVersions(const CSearchNarrowing &narrowing, const QList<qint64> &setVersions);

} // namespace searchindex
