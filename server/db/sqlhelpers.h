#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class IDatabaseConnection;

// Generic statements of the data layer. They answer DBResult codes (the error is written
// only with Error). Table names and column lists are fixed texts of the calling code, never
// request input.

// The first value of the first row as int (0 without a row); -1 on failure.
int QueryInt(IDatabaseConnection &connection, const QString &sql, const QVariantList &values, QString &error);
// The number of rows of table that match condition (its "?" bound to values in order); -1
// with the error text on failure. Table and condition are fixed texts of the calling code.
int CountRowsWhere(IDatabaseConnection &connection, const QString &table, const QString &condition,
                   const QVariantList &values, QString &error);
// Done or Error; rows a query returns are dropped.
int ExecStatement(IDatabaseConnection &connection, const QString &sql, const QVariantList &values, QString &error);
int ExecWrite(IDatabaseConnection &connection, const QString &sql, const QVariantList &values, QString &error);
// Runs statements (no bound values) one after the other and stops at the first that fails.
// False with its error text; the caller's transaction decides what is kept.
bool ExecInOrder(IDatabaseConnection &connection, const QStringList &statements, QString &error);

// Runs sql ("... IN (%1)") for the keys, handing every row to visit (which returns false to
// stop). On SQLite and PostgreSQL once, "%1" replaced by a statement listing the keys bound as
// one JSON array; on others once per group of at most KeyGroupSize keys, "%1" replaced by that
// many "?" bound in order. Nothing runs for no keys. False with the error text of the first
// failure.
constexpr int KeyGroupSize = 100;
bool ExecWithKeyList(IDatabaseConnection &connection, const QString &sql, const QStringList &keys,
                     const std::function<bool(const QVariantList &row)> &visit, QString &error);

// Runs sql once over many keys: "WITH K(Key) AS (<the keys>) " is put before it, so sql reads
// them as the rows of K, one column Key (as "SELECT K.Key, (SELECT COUNT(*) FROM T WHERE T.A =
// K.Key) FROM K": one statement instead of one per key, each key still found through T's
// index). values are bound to sql's own "?" in order. On SQLite and PostgreSQL the keys are
// bound as one JSON array, all in one statement; on others KeyGroupSize keys a statement. Every
// row goes to visit (false stops). Nothing runs for no keys. False with the error text of the
// first failure.
bool ExecOverKeyTable(IDatabaseConnection &connection, const QString &sql, const QStringList &keys,
                      const QVariantList &values, const std::function<bool(const QVariantList &row)> &visit,
                      QString &error);
// ExecOverKeyTable with no values for keys without repeats, sorted first: a join of K on an indexed
// column ("SELECT T.A, T.B FROM K JOIN T ON T.A = K.Key") then walks the index from one end to
// the other instead of looking the keys up at random (on PostgreSQL "IN (the keys)" also puts
// them in a hash first): a read of thousands of keys there takes about 60% of the time.
bool ExecOverSortedKeys(IDatabaseConnection &connection, const QString &sql, QStringList keys,
                        const std::function<bool(const QVariantList &row)> &visit, QString &error);
// ExecOverKeyTable for a write ("DELETE FROM T WHERE T.A IN (SELECT Key FROM K)"): one statement for
// all the keys on SQLite and PostgreSQL.
bool WriteOverKeys(IDatabaseConnection &connection, const QString &sql, const QStringList &keys,
                   const QVariantList &values, QString &error);
// For each of keys, the count countSql gives for it: a statement of one row and one value that
// names the key as K.Key ("SELECT COUNT(*) FROM T WHERE T.A = K.Key"), its "?" bound to values.
// counts gets every key (0 where nothing is counted). False with the error text on failure.
bool CountForEachKey(IDatabaseConnection &connection, const QString &countSql, const QStringList &keys,
                     const QVariantList &values, QHash<QString, int> &counts, QString &error);

// Runs unit (a step of work, false on a failure) once, then again until done() or until
// another, as long as the longest so far, would end past ms since the call: a long piece of
// work a slice of time at a time. False with unit's.
bool RunUnitsFor(int ms, const std::function<bool()> &unit, const std::function<bool()> &done);

// How much the next read of a long piece of work takes (rows, keys, days): it doubles while a
// read takes less than half the time asked and halves while it takes more, from least to most.
// A read's own cost (its statements' parse and plan, a round trip to a database server) would
// keep reads of a fixed size many and small; a read of the time asked keeps a step that size.
// Where that cost alone may take longer than asked (a slow database), least keeps the reads
// from shrinking to nothing.
class CGrowingBatch
{
public:
    CGrowingBatch(int first, int most, int least = 1);
    int Size() const { return size; }
    // A read of Size() took tookMs where askedMs were asked.
    void Took(qint64 tookMs, int askedMs);

private:
    int size;
    int most;
    int least;
};

// A range of stored dates, from one day ("YYYY-MM-DD") up to, not including, another (or with
// no end), read a window of days at a time: a report over a long range can stop between two
// windows. The windows follow each other in text order, with no gap and no overlap, so their
// reads together find what one read of the range finds. Each window doubles while its read
// takes less than half the time asked and halves while it takes more (a read's own round trip
// to a database server would keep windows of a fixed size many and small).
class CDateWindows
{
public:
    // to empty: no end. The first window is a week.
    CDateWindows(const QString &from, const QString &to);
    // Reads the next window as read(from, to) (to empty: no end) and sizes the one after by the
    // time it took against ms. False with read's failure.
    bool Step(int ms, const std::function<bool(const QString &from, const QString &to)> &read);
    bool Done() const { return done; }
    // The range again from its start, for another table.
    void Restart();

private:
    QString fromText;
    QString toText;
    QString at;
    CGrowingBatch days;
    bool done = false;
};

// An empty, non-null text for a null one, so unset texts are stored as '' and not NULL.
QString BindText(const QString &text);

// The current UTC time as ISO 8601 with seconds and a trailing Z, such as
// 2025-03-01T10:20:30Z: how dates added and schema times are kept.
QString UtcNowSeconds();
// The same with milliseconds, such as 2025-03-01T10:20:30.123Z: what history rows and
// workflow steps carry, so changes within one second keep their order.
QString UtcNowMilliseconds();
// The same for bytes: an empty, non-null array for a null one.
QByteArray BindBytes(const QByteArray &bytes);

int ExistsById(IDatabaseConnection &connection, const char *table, const QString &id, QString &error);
int DeleteById(IDatabaseConnection &connection, const char *table, const QString &id, QString &error);
// Exists when a row with that ID is there already.
int InsertRow(IDatabaseConnection &connection, const char *table, const char *columns, const QString &id,
              const QVariantList &values, QString &error);

// A new row's ID: a random UUID without braces.
QString NewId();
