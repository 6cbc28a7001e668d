/*
 * Runs parameterised SQL through a connection and turns each outcome into a DBResult code, a bool
 * or a number, copying the error text on failure. Work over many keys meets in ForKeyLists, which
 * sends one statement or several by driver; ExecOverKeyTable builds on it, and the sorted, write
 * and count variants build on that. The ID helpers look a row up first and write in a second
 * statement; nothing here opens a transaction. The remaining code paces long work by measured
 * time, with CDateWindows sizing its windows through a CGrowingBatch.
 */
#include "server/db/sqlhelpers.h"

#include "server/db/databaseconnection.h"
#include "server/db/results.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QUuid>

#include <algorithm>

int QueryInt(IDatabaseConnection &connection, const QString &sql, const QVariantList &values, QString &error)
{
    const CDBQueryResult result = connection.Exec(sql, values);
    if (!result.Ok) {
        error = result.Error;
        return -1;
    }
    // A NULL or non-numeric value becomes 0. Since -1 stands for failure, sql should be one that
    // cannot yield a negative number, such as a count.
    return result.Value(0, 0).toInt();
}

int CountRowsWhere(IDatabaseConnection &connection, const QString &table, const QString &condition,
                   const QVariantList &values, QString &error)
{
    // Both texts go into one arg call, so a "%1" inside condition is left as it is; chained calls
    // would replace it.
    return QueryInt(connection, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition), values,
                    error);
}

namespace {

// Runs run(list, bound) over the keys until it answers false: on SQLite and PostgreSQL once,
// list a statement giving every key from one JSON array bound as the first value, which each
// plans as look-ups by key; on others once per group of at most KeyGroupSize keys, list what
// groupList makes of that many keys bound in order. more is cleared to stop after a group.
bool ForKeyLists(IDatabaseConnection &connection, const QStringList &keys,
                 const std::function<QString(qsizetype count)> &groupList, const bool &more,
                 const std::function<bool(const QString &list, const QVariantList &bound)> &run)
{
    if (keys.isEmpty())
        return true;
    const QString driver = connection.DriverName();
    const bool sqlite = driver == QLatin1String("QSQLITE");
    if (sqlite || driver == QLatin1String("QPSQL")) {
        const QString list = sqlite ? QStringLiteral("SELECT value FROM json_each(?)")
                                    : QStringLiteral("SELECT json_array_elements_text(CAST(? AS json))");
        // JSON quoting keeps keys with commas or quotes intact, and the array keeps the keys'
        // order and repeats.
        const QByteArray array = QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact);
        return run(list, {QString::fromUtf8(array)});
    }
    // 250 keys run as groups of 100, 100 and 50. more refers to the caller's own flag, which its
    // row callback clears during run, so it is tested again before each group.
    for (qsizetype first = 0; more && first < keys.size(); first += KeyGroupSize) {
        const qsizetype count = qMin<qsizetype>(KeyGroupSize, keys.size() - first);
        QVariantList bound;
        bound.reserve(count);
        for (qsizetype i = first; i < first + count; ++i)
            bound.append(BindText(keys.at(i)));
        if (!run(groupList(count), bound))
            return false;
    }
    return true;
}

} // namespace

bool ExecWithKeyList(IDatabaseConnection &connection, const QString &sql, const QStringList &keys,
                     const std::function<bool(const QVariantList &row)> &visit, QString &error)
{
    bool more = true;
    // Stores visit's answer as well as returning it: the return value stops the current statement,
    // the stored flag stops the groups after it.
    const auto counting = [&visit, &more](const QVariantList &row) { return more = visit(row); };
    return ForKeyLists(
        connection, keys,
        [](qsizetype count) { return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", ")); }, more,
        [&](const QString &list, const QVariantList &bound) {
            // sql should hold "%1" once: arg fills every occurrence, but bound has values for only
            // one list.
            return connection.ExecEach(sql.arg(list), bound, counting, error);
        });
}

bool ExecOverKeyTable(IDatabaseConnection &connection, const QString &sql, const QStringList &keys,
                      const QVariantList &values, const std::function<bool(const QVariantList &row)> &visit,
                      QString &error)
{
    bool more = true;
    const auto counting = [&visit, &more](const QVariantList &row) { return more = visit(row); };
    return ForKeyLists(
        connection, keys,
        [](qsizetype count) {
            // Three keys give "SELECT ? UNION ALL SELECT ? UNION ALL SELECT ?". UNION ALL keeps
            // repeats, so a key given twice is two rows of K here, as in the JSON form.
            return QStringList(count, QStringLiteral("SELECT ?")).join(QStringLiteral(" UNION ALL "));
        },
        more,
        [&](const QString &list, const QVariantList &bound) {
            // The keys are bound before values because the WITH clause stands before sql in the
            // text. Where groups are used, values are bound again for each, and K holds only that
            // group's keys, so an ORDER BY or a total in sql covers one group and not the whole
            // list.
            return connection.ExecEach(QStringLiteral("WITH K(Key) AS (%1) %2").arg(list, sql), bound + values,
                                       counting, error);
        });
}

bool ExecOverSortedKeys(IDatabaseConnection &connection, const QString &sql, QStringList keys,
                        const std::function<bool(const QVariantList &row)> &visit, QString &error)
{
    // keys is a copy, so the caller's list keeps its order. Sorting orders the look-ups only; a
    // visit that needs rows in order still needs an ORDER BY.
    std::sort(keys.begin(), keys.end());
    return ExecOverKeyTable(connection, sql, keys, {}, visit, error);
}

bool WriteOverKeys(IDatabaseConnection &connection, const QString &sql, const QStringList &keys,
                   const QVariantList &values, QString &error)
{
    // Answering true keeps later groups running. Groups before a failing one have already been
    // written, so all-or-nothing needs the caller's transaction.
    return ExecOverKeyTable(
        connection, sql, keys, values, [](const QVariantList &) { return true; }, error);
}

bool CountForEachKey(IDatabaseConnection &connection, const QString &countSql, const QStringList &keys,
                     const QVariantList &values, QHash<QString, int> &counts, QString &error)
{
    // Entries of other keys already in counts stay. After a failure these zeros may stand beside
    // real counts, so counts is meaningful only when true is returned.
    for (const QString &key : keys)
        counts.insert(key, 0);
    return ExecOverKeyTable(
        connection, QStringLiteral("SELECT K.Key, (%1) FROM K").arg(countSql), keys, values,
        [&counts](const QVariantList &row) {
            counts.insert(row.value(0).toString(), row.value(1).toInt());
            return true;
        },
        error);
}

bool RunUnitsFor(int ms, const std::function<bool()> &unit, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    // With ms 50 and units of 20, the second begins at 20 (20 + 20 < 50) and a third does not at
    // 40 (40 + 20 >= 50). True means done or out of time, so the caller asks done itself.
    qint64 longest = 0;
    for (;;) {
        const qint64 began = clock.elapsed();
        if (!unit())
            return false;
        const qint64 now = clock.elapsed();
        longest = qMax(longest, now - began);
        // A unit that may take as long as the longest so far begins only where it would still
        // end within ms: a read of 30 ms begun at 24 held a write behind the step for 55.
        if (done() || now + longest >= ms)
            return true;
    }
}

// A least above most is lowered to most. size is set in the body because it is declared, and so
// initialised, before the two limits it depends on.
CGrowingBatch::CGrowingBatch(int first, int most, int least) : most(qMax(1, most)), least(qBound(1, least, this->most))
{
    size = qBound(this->least, first, this->most);
}

void CGrowingBatch::Took(qint64 tookMs, int askedMs)
{
    // With 100 asked, 49 doubles, 50 to 100 changes nothing and 101 halves. Comparing with most /
    // 2 first keeps the doubling from passing most or overflowing: 448 of at most 512 goes to 512.
    // As least is 1 or more, size never reaches 0.
    if (tookMs * 2 < askedMs)
        size = size > most / 2 ? most : size * 2;
    else if (tookMs > askedMs)
        size = qMax(size / 2, least);
}

namespace {
constexpr int FirstWindowDays = 7;
constexpr int WidestWindowDays = 512;
} // namespace

CDateWindows::CDateWindows(const QString &from, const QString &to)
    : fromText(from), toText(to), at(from), days(FirstWindowDays, WidestWindowDays)
{ }

void CDateWindows::Restart()
{
    // The window size starts over too, since the times measured on one table say little about
    // another. The limits must match the constructor's.
    at = fromText;
    days = CGrowingBatch(FirstWindowDays, WidestWindowDays);
    done = false;
}

bool CDateWindows::Step(int ms, const std::function<bool(const QString &from, const QString &to)> &read)
{
    if (done)
        return true;
    // A day past the year 9999 has no date text that sorts after it: the window runs to the end.
    const QDate next = QDate::fromString(at, Qt::ISODate).addDays(days.Size());
    // Stays empty when at is not a valid date, which also makes this window run to the end.
    // Zero-padded parts make text order equal date order.
    QString until;
    if (next.isValid() && next.year() <= 9999)
        until = QStringLiteral("%1-%2-%3")
                    .arg(next.year(), 4, 10, QLatin1Char('0'))
                    .arg(next.month(), 2, 10, QLatin1Char('0'))
                    .arg(next.day(), 2, 10, QLatin1Char('0'));
    // Clips the last window: from 2025-03-01, seven days reach 2025-03-08, but a toText of
    // 2025-03-05 ends it there.
    if (until.isEmpty() || (!toText.isEmpty() && until >= toText))
        until = toText;
    QElapsedTimer clock;
    clock.start();
    // A failure returns before at moves, so the next Step asks for the same window again.
    if (!read(at, until))
        return false;
    const qint64 took = clock.elapsed();
    if (until.isEmpty() || until == toText)
        done = true;
    at = until;
    days.Took(took, ms);
    return true;
}

int ExecStatement(IDatabaseConnection &connection, const QString &sql, const QVariantList &values, QString &error)
{
    const CDBQueryResult result = connection.Exec(sql, values);
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    return DBResult::Done;
}

bool ExecInOrder(IDatabaseConnection &connection, const QStringList &statements, QString &error)
{
    for (const QString &statement : statements) {
        const CDBQueryResult result = connection.Exec(statement);
        if (!result.Ok) {
            error = result.Error;
            return false;
        }
    }
    return true;
}

int ExecWrite(IDatabaseConnection &connection, const QString &sql, const QVariantList &values, QString &error)
{
    return ExecStatement(connection, sql, values, error);
}

QString BindText(const QString &text)
{
    // A null QString binds as SQL NULL; most columns are NOT NULL.
    if (text.isNull())
        return QStringLiteral("");
    return text;
}

QByteArray BindBytes(const QByteArray &bytes)
{
    // A null QByteArray would bind as SQL NULL, as a null QString does.
    return bytes.isNull() ? QByteArray("") : bytes;
}

int ExistsById(IDatabaseConnection &connection, const char *table, const QString &id, QString &error)
{
    const CDBQueryResult result =
        connection.Exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(QLatin1String(table)), {id});
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    return result.Value(0, 0).toInt() < 1 ? DBResult::NotFound : DBResult::Done;
}

int DeleteById(IDatabaseConnection &connection, const char *table, const QString &id, QString &error)
{
    // The look-up is what tells NotFound apart: ExecWrite answers Done even when the DELETE
    // matches no row.
    const int exists = ExistsById(connection, table, id, error);
    if (exists != DBResult::Done)
        return exists;
    return ExecWrite(connection, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(QLatin1String(table)), {id}, error);
}

int InsertRow(IDatabaseConnection &connection, const char *table, const char *columns, const QString &id,
              const QVariantList &values, QString &error)
{
    // id serves this look-up only; values must carry the ID again, in the order of columns.
    const int exists = ExistsById(connection, table, id, error);
    if (exists == DBResult::Error)
        return DBResult::Error;
    if (exists == DBResult::Done)
        return DBResult::Exists;
    QStringList placeholders;
    placeholders.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        placeholders.append(QStringLiteral("?"));
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(QLatin1String(table), QLatin1String(columns), placeholders.join(QStringLiteral(", ")));
    return ExecWrite(connection, sql, values, error);
}

QString UtcNowSeconds()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QString UtcNowMilliseconds()
{
    // Keep the two formats out of one sorted column: "30.123Z" sorts before "30Z" because "."
    // comes before "Z".
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString NewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
