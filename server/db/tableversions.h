#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class IDatabaseConnection;

// Answers worked out over whole tables (the make list, what making a product takes, the
// count sheet's totals), kept until one of the tables they read is written.
//
// "VL_TableVersions" holds one version for each table of VersionedTables(): a random number
// that triggers on the table change whenever it is written (SQLite: every row; PostgreSQL:
// the first statement of each transaction that writes it, so a bulk write changes one row
// once). Random, not counted: a rolled-back write takes its version back with it, and no
// later write can come back to a version an answer was kept under. Triggers, not the
// server's own writes, so no write path (nor another program) can leave a kept answer stale.

// The tables whose versions are kept.
const QStringList &VersionedTables();

// A version of some columns of a table: changed when a row is added or removed, or one of the
// columns changes, and left by writes of the table's other columns (a part's average cost
// changes at every stock movement; its name, number and unit seldom do). An answer that reads
// only these columns of the table is kept through the other writes.
struct CVersionedColumns
{
    QString Name; // its name among the versions, as a table's
    QString Table;
    QStringList Columns;
};
const QList<CVersionedColumns> &VersionedColumnSets();
// The parts' keys, names, numbers and units (what lists of parts show of them).
extern const QString PartNamesVersion;
// The part lots' keys, parts and quantities in stock and reserved (what free stock is worked
// out of): left by a change of a lot's places or notes.
extern const QString PartStockVersion;
// The part lots' keys and what a lot search reads and lists them by (their parts, places, notes
// and dates): left by stock movements.
extern const QString PartLotTextsVersion;
// The parts' keys and what a part search reads and lists them by (their names, descriptions and
// numbers): left by stock movements, which rewrite a part's average cost.
extern const QString PartTextsVersion;

// The schema step: the versions table, a row for each table and the triggers that change it.
// A table done before keeps its version.
bool BuildTableVersions(IDatabaseConnection &connection, QString &error);

// The versions of tables (each one of VersionedTables() or the name of one of
// VersionedColumnSets()), in the order named; false when they cannot be read, or (PostgreSQL)
// this transaction wrote one of them.
bool ReadTableVersions(IDatabaseConnection &db, const QStringList &tables, QList<qint64> &versions);

// One row's change of a column set: the row's key (its first column) now, or before when it was
// removed, and its columns before the change, as the set names them (empty: the row was added).
struct CRowChange
{
    QString RowKey;
    QVariantList Before;
};

// The changes of the column set named set from version from to version to, in the order made,
// when each was one row's and they are among the last changes of all sets written down (192).
// False otherwise (none, or one of them was of several rows).
bool RowChanges(IDatabaseConnection &db, const QString &set, qint64 from, qint64 to, QList<CRowChange> &changes);
// The same when it was one change: its row's key and columns before.
bool OneRowChange(IDatabaseConnection &db, const QString &set, qint64 from, qint64 to, QString &rowKey,
                  QVariantList &before);

// One answer kept for the tables it reads: read the versions first (the constructor), take
// what was kept under them, else work the answer out and keep it. Nothing is kept or taken
// when the versions cannot be read, or (PostgreSQL) inside a transaction that wrote one of
// the tables: its version stays until it ends. An answer is kept only when the versions
// did not change while it was worked out (a write on another connection in between). It is
// kept the first time it is worked out: the request after a write is the one that waits.
class CKeptAnswer
{
public:
    // key: what the answer is of (a route and its arguments); tables: every table the answer
    // reads, each one of VersionedTables() or the name of one of VersionedColumnSets().
    CKeptAnswer(IDatabaseConnection &db, const QString &key, const QStringList &tables);

    // The answer kept under the versions read; invalid when there is none.
    QVariant Kept() const;
    // The versions read, of the tables in the order of their names (as ReadTableVersions reads
    // them); false when they could not be read.
    bool Versions(QList<qint64> &read) const;
    // Keeps answer (about bytes in memory) under the versions read.
    void Keep(const QVariant &answer, qsizetype bytes);
    // The answer kept before the last change of the column set named set (one of tables),
    // when that change was one row's and nothing else the answer reads changed since: a caller
    // that can bring it up to date with that row alone keeps it again. rowKey: the row's key
    // (its first column) now, or before when it was removed; before: its columns before the
    // change, as the set names them (empty: the row was added). False when there is none.
    bool KeptBeforeOneRow(const QString &set, QVariant &answer, QString &rowKey, QVariantList &before) const;
    // The same when the changes since were several rows' (see RowChanges), in the order made.
    bool KeptBeforeRows(const QString &set, QVariant &answer, QList<CRowChange> &changes) const;

private:
    bool readVersion(qint64 &version, QList<qint64> *each) const;

    IDatabaseConnection &db;
    QString key;
    QStringList tables;
    bool keepable = false;
    qint64 version = 0;
    QList<qint64> versions; // of each table, by name
};

// An answer kept as a std::shared_ptr<const T> under key and tables, brought up to date where it
// can be rather than read whole: the one kept under the versions read; else, when the changes of
// the column set named set (one of tables) since were each one row's (see KeptBeforeRows), the one
// kept before them carried over those rows, carry(before, changes); else read(). What carry or
// read gives is kept, about bytes(answer) in memory; null (nothing kept) when that failed.
template <typename T, typename Carry, typename Read>
std::shared_ptr<const T> KeptOrCarried(IDatabaseConnection &db, const QString &key, const QStringList &tables,
                                       const QString &set, Carry carry, Read read, qsizetype (*bytes)(const T &))
{
    using Kept = std::shared_ptr<const T>;
    CKeptAnswer kept(db, key, tables);
    Kept answer = kept.Kept().value<Kept>();
    if (answer)
        return answer;
    QVariant before;
    QList<CRowChange> changes;
    if (kept.KeptBeforeRows(set, before, changes) && before.value<Kept>())
        answer = carry(*before.value<Kept>(), changes);
    else
        answer = read();
    if (answer)
        kept.Keep(QVariant::fromValue(answer), bytes(*answer));
    return answer;
}
