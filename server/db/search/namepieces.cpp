// The counted pieces of a table's naming columns (see NamePieceTables in server/db/searchindex.h).

#include "server/db/databaseconnection.h"
#include "server/db/search/searchtables.h"
#include "server/db/search/shortpieces.h"
#include "server/db/searchindex.h"
#include "server/db/transaction.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <vector>

using namespace searchindex;

namespace {

// What HasNamePieceCounts found, by database and table: only the schema build makes them.
QMutex KnownLock;
QHash<QString, bool> Known;

void ForgetKnown(const IDatabaseConnection &connection)
{
    const QMutexLocker locker(&KnownLock);
    Known.removeIf([&](const QHash<QString, bool>::iterator it) {
        return it.key().startsWith(connection.Description() + QLatin1Char('\n'));
    });
}

// Whether row (an alias, "new" or "old") has a column beyond ASCII or with a NUL, where the
// database's LOWER() may fold otherwise than the application: more bytes than characters (SQLite's
// length() of text also ends at a NUL). A NULL column is plain: it holds no piece.
QString Other(const CDatabaseNamedColumns &named, bool postgres, const QString &row)
{
    QStringList columns;
    for (const QString &column : named.Columns) {
        const QString value = row.isEmpty() ? column : row + QLatin1Char('.') + column;
        columns.append((postgres ? QStringLiteral("COALESCE(octet_length(%1) <> char_length(%1), FALSE)")
                                 : QStringLiteral("COALESCE(length(CAST(%1 AS BLOB)) <> length(%1), 0)"))
                           .arg(value));
    }
    return QLatin1Char('(') + columns.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString Lowered(const CDatabaseNamedColumns &named, const QString &row)
{
    QStringList columns;
    for (const QString &column : named.Columns)
        columns.append(QStringLiteral("LOWER(%1%2)").arg(row.isEmpty() ? QString() : row + QLatin1Char('.'), column));
    return columns.join(QStringLiteral(", "));
}

QString TriggerName(const CDatabaseNamedColumns &named, const char *event)
{
    return NameGramsTableName(named.Table) + QLatin1Char('_') + QLatin1String(event);
}

// SQLite: a row's pieces, each once, from the connections' pieces function.
QString SqlitePieces(const CDatabaseNamedColumns &named, const QString &row)
{
    return QStringLiteral("SELECT value FROM json_each(%1(%2))").arg(SqlitePiecesFunction, Lowered(named, row));
}

// SQLite: the triggers, each with its statement.
QList<QPair<QString, QString>> SqliteTriggers(const CDatabaseNamedColumns &named)
{
    const QString grams = NameGramsTableName(named.Table);
    const QString others = NameOthersTableName(named.Table);
    const auto add = [&](const QString &row) {
        return QStringLiteral("INSERT INTO %1 (Gram, Rows) SELECT value, 1 FROM (%2) WHERE NOT %3 ON CONFLICT (Gram) "
                              "DO UPDATE SET Rows = Rows + 1; INSERT INTO %4 (RowKey) SELECT %5.%6 WHERE %3; ")
            .arg(grams, SqlitePieces(named, row), Other(named, false, row), others, row, named.KeyColumn);
    };
    const auto remove = [&](const QString &row) {
        return QStringLiteral("UPDATE %1 SET Rows = Rows - 1 WHERE NOT %2 AND Gram IN (%3); DELETE FROM %4 WHERE "
                              "RowKey = %5.%6; ")
            .arg(grams, Other(named, false, row), SqlitePieces(named, row), others, row, named.KeyColumn);
    };
    QStringList changed;
    for (const QString &column : QStringList{named.KeyColumn} + named.Columns)
        changed.append(QStringLiteral("old.%1 IS NOT new.%1").arg(column));
    changed.removeDuplicates();
    QStringList columns = QStringList{named.KeyColumn} + named.Columns;
    columns.removeDuplicates();
    return {
        {TriggerName(named, "Insert"), QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3END")
                                           .arg(TriggerName(named, "Insert"), named.Table, add(QStringLiteral("new")))},
        {TriggerName(named, "Update"),
         QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5%6END")
             .arg(TriggerName(named, "Update"), columns.join(QStringLiteral(", ")), named.Table,
                  changed.join(QStringLiteral(" OR ")), remove(QStringLiteral("old")), add(QStringLiteral("new")))},
        {TriggerName(named, "Delete"),
         QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3END")
             .arg(TriggerName(named, "Delete"), named.Table, remove(QStringLiteral("old")))},
    };
}

// PostgreSQL: the plain rows of source (a table, or a parenthesized select of the table's
// columns) as PostgresGramCounts reads them: the key and the lowered columns joined by blanks
// (a piece with the blank is never looked up: a word is trimmed).
QString PostgresRows(const CDatabaseNamedColumns &named, const QString &source)
{
    return QStringLiteral("(SELECT %1 AS RowKey, CONCAT_WS(' ', %2) AS SearchText FROM %3 AS S WHERE NOT %4)")
        .arg(named.KeyColumn, Lowered(named, QString()), source, Other(named, true, QString()));
}

// PostgreSQL: the trigger functions, each with its body.
QList<QPair<QString, QString>> PostgresFunctions(const CDatabaseNamedColumns &named)
{
    const QString grams = NameGramsTableName(named.Table);
    const QString others = NameOthersTableName(named.Table);
    QStringList columns = QStringList{named.KeyColumn} + named.Columns;
    columns.removeDuplicates();
    const QString listed = columns.join(QStringLiteral(", "));
    const auto add = [&](const QString &source) {
        return QStringLiteral("INSERT INTO %1 (Gram, Rows) %2 ORDER BY Gram ON CONFLICT (Gram) DO UPDATE SET Rows = "
                              "%1.Rows + EXCLUDED.Rows; INSERT INTO %3 (RowKey) SELECT %4 FROM %5 AS S WHERE %6")
            .arg(grams, PostgresGramCounts(PostgresRows(named, source)), others, named.KeyColumn, source,
                 Other(named, true, QString()));
    };
    const auto remove = [&](const QString &source) {
        return QStringLiteral("UPDATE %1 SET Rows = %1.Rows - C.N FROM (%2) AS C WHERE %1.Gram = C.Gram; DELETE FROM "
                              "%3 WHERE RowKey IN (SELECT %4 FROM %5 AS S)")
            .arg(grams, PostgresGramCounts(PostgresRows(named, source)), others, named.KeyColumn, source);
    };
    // An update changes the counts by the rows whose naming columns changed alone: the old rows
    // not among the new ones (as many times as they are) go, the new ones not among the old come.
    const QString gone = QStringLiteral("(SELECT %1 FROM SearchOld EXCEPT ALL SELECT %1 FROM SearchNew)").arg(listed);
    const QString came = QStringLiteral("(SELECT %1 FROM SearchNew EXCEPT ALL SELECT %1 FROM SearchOld)").arg(listed);
    const QString update =
        QStringLiteral("IF NOT EXISTS %1 THEN RETURN NULL; END IF; %2; DELETE FROM %3 WHERE RowKey IN (SELECT %4 FROM "
                       "%1 AS S); INSERT INTO %3 (RowKey) SELECT %4 FROM %5 AS S WHERE %6")
            .arg(gone, PostgresGramCountChange(grams, PostgresRows(named, gone), PostgresRows(named, came)), others,
                 named.KeyColumn, came, Other(named, true, QString()));
    // Held (a delete of several records), the text each plain row was counted with is queued;
    // ApplySearchDeletes takes the pieces of all of them off at once.
    const QString deleted =
        QStringLiteral("IF %1 THEN %2; DELETE FROM %3 WHERE RowKey IN (SELECT %4 FROM SearchOld AS S); ELSE %5; END IF")
            .arg(PostgresSearchDeletesHeld,
                 PostgresQueuePiecesSql(grams, PostgresRows(named, QStringLiteral("SearchOld"))), others,
                 named.KeyColumn, remove(QStringLiteral("SearchOld")));
    return {
        {TriggerName(named, "Insert"), add(QStringLiteral("SearchNew"))},
        {TriggerName(named, "Update"), update},
        {TriggerName(named, "Delete"), deleted},
    };
}

QStringList PostgresTriggerStatements(const CDatabaseNamedColumns &named)
{
    QStringList statements;
    const struct
    {
        const char *event;
        const char *transition;
    } events[] = {{"Insert", "NEW TABLE AS SearchNew"},
                  {"Update", "OLD TABLE AS SearchOld NEW TABLE AS SearchNew"},
                  {"Delete", "OLD TABLE AS SearchOld"}};
    const QList<QPair<QString, QString>> functions = PostgresFunctions(named);
    for (qsizetype i = 0; i < functions.size(); ++i) {
        const QString &name = functions.at(i).first;
        statements += {
            QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql %2 AS $$BEGIN %3; RETURN NULL; END$$")
                .arg(name, PostgresTriggerOptions, functions.at(i).second),
            QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 REFERENCING %4 FOR EACH STATEMENT EXECUTE FUNCTION %1()")
                .arg(name, QString::fromLatin1(events[i].event).toUpper(), named.Table,
                     QLatin1String(events[i].transition)),
        };
    }
    return statements;
}

QStringList DropStatements(const CDatabaseNamedColumns &named, bool postgres)
{
    QStringList statements;
    for (const char *event : {"Insert", "Update", "Delete"}) {
        const QString name = TriggerName(named, event);
        if (postgres)
            statements += {QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, named.Table),
                           QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(name)};
        else
            statements.append(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
    }
    statements += {QStringLiteral("DROP TABLE IF EXISTS %1").arg(NameGramsTableName(named.Table)),
                   QStringLiteral("DROP TABLE IF EXISTS %1").arg(NameOthersTableName(named.Table))};
    return statements;
}

// The tables, emptied, with the keys of the rows that are not plain; the counts are filled
// (FillCounts) before the triggers are made (TriggerStatements).
QStringList TableStatements(const CDatabaseNamedColumns &named, bool postgres)
{
    const QString grams = NameGramsTableName(named.Table);
    const QString others = NameOthersTableName(named.Table);
    return DropStatements(named, postgres)
           + QStringList{
               postgres ? QStringLiteral("CREATE TABLE %1 (Gram TEXT PRIMARY KEY, Rows BIGINT NOT NULL)").arg(grams)
                        : QStringLiteral("CREATE TABLE %1 (Gram TEXT PRIMARY KEY, Rows INTEGER NOT NULL) WITHOUT ROWID")
                              .arg(grams),
               postgres ? QStringLiteral("CREATE TABLE %1 (RowKey TEXT PRIMARY KEY)").arg(others)
                        : QStringLiteral("CREATE TABLE %1 (RowKey TEXT PRIMARY KEY) WITHOUT ROWID").arg(others),
               QStringLiteral("INSERT INTO %1 (RowKey) SELECT %2 FROM %3 AS S WHERE %4")
                   .arg(others, named.KeyColumn, named.Table,
                        Other(named, postgres, postgres ? QString() : QStringLiteral("S"))),
           }
           // What was queued for the counts goes with them: they are counted again from the rows.
           + (postgres ? QStringList{PostgresPiecesGoneTableSql(),
                                     QStringLiteral("DELETE FROM %1 WHERE Counts = '%2'").arg(PiecesGoneTable, grams)}
                       : QStringList());
}

QStringList TriggerStatements(const CDatabaseNamedColumns &named, bool postgres)
{
    if (postgres)
        return PostgresTriggerStatements(named);
    QStringList statements;
    for (const auto &trigger : SqliteTriggers(named))
        statements.append(trigger.second);
    return statements;
}

// Counts the pieces of the rows there are, as the triggers count a row's: one pass over the
// rows, counted here. The database's own GROUP BY sorted a row per piece of every row (forty
// million at a million parts), which took a minute.
bool FillCounts(IDatabaseConnection &connection, const CDatabaseNamedColumns &named, bool postgres, QString &error)
{
    QHash<QByteArray, qint64> counts;
    std::vector<QByteArray> pieces;
    const auto addPieces = [&pieces](const QByteArray &text) {
        for (qsizetype at = 0; at < text.size(); ++at) {
            pieces.push_back(text.mid(at, 1));
            if (at + 1 < text.size())
                pieces.push_back(text.mid(at, 2));
        }
    };
    // Plain rows only: ASCII, so a byte is a character and lowering it is LOWER()'s.
    const auto count = [&](const QVariantList &row) {
        pieces.clear();
        QByteArrayList texts;
        for (const QVariant &value : row) {
            if (!value.isNull())
                texts.append(value.toString().toLatin1().toLower());
        }
        // PostgreSQL counts the columns joined by blanks, as its triggers do.
        if (postgres) {
            addPieces(texts.join(' '));
        } else {
            for (const QByteArray &text : std::as_const(texts))
                addPieces(text);
        }
        std::sort(pieces.begin(), pieces.end());
        pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
        for (const QByteArray &piece : pieces)
            ++counts[piece];
        return true;
    };
    if (!connection.ExecEach(QStringLiteral("SELECT %1 FROM %2 AS S WHERE NOT %3")
                                 .arg(named.Columns.join(QStringLiteral(", ")), named.Table,
                                      Other(named, postgres, postgres ? QString() : QStringLiteral("S"))),
                             {}, count, error))
        return false;
    const QString insert =
        QStringLiteral("INSERT INTO %1 (Gram, Rows) VALUES (?, ?)").arg(NameGramsTableName(named.Table));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const CDBQueryResult result = connection.Exec(insert, {QString::fromLatin1(it.key()), it.value()});
        if (!result.Ok) {
            error = result.Error;
            return false;
        }
    }
    return true;
}

// Whether both tables of table's counts are there: 1 when they are, 0 when not, -1 when the
// database could not say (error).
int NamePieceTablesThere(IDatabaseConnection &db, const QString &table, QString &error)
{
    const QString grams = NameGramsTableName(table);
    const QString others = NameOthersTableName(table);
    const CDBQueryResult present =
        IsPostgres(db) ? db.Exec(QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NOT NULL AND to_regclass(?) IS "
                                                "NOT NULL THEN 1 ELSE 0 END"),
                                 {grams.toLower(), others.toLower()})
                       : db.Exec(QStringLiteral("SELECT CASE WHEN COUNT(*) = 2 THEN 1 ELSE 0 END FROM sqlite_master "
                                                "WHERE type = 'table' AND name IN (?, ?)"),
                                 {grams, others});
    if (!present.Ok) {
        error = present.Error;
        return -1;
    }
    return present.Value(0, 0).toInt() == 1 ? 1 : 0;
}

// Whether the tables are there with the triggers of now.
bool IsCurrent(IDatabaseConnection &connection, const CDatabaseNamedColumns &named, bool postgres, bool &current,
               QString &error)
{
    current = false;
    const int there = NamePieceTablesThere(connection, named.Table, error);
    if (there < 0)
        return false;
    if (there != 1)
        return true;
    const QList<QPair<QString, QString>> wanted = postgres ? PostgresFunctions(named) : SqliteTriggers(named);
    for (const auto &[name, text] : wanted) {
        const CDBQueryResult stored =
            postgres
                ? connection.Exec(QStringLiteral("SELECT prosrc FROM pg_proc WHERE proname = ?"), {name.toLower()})
                : connection.Exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                                  {name});
        if (!stored.Ok) {
            error = stored.Error;
            return false;
        }
        const QString body = postgres ? QStringLiteral("BEGIN %1; RETURN NULL; END").arg(text) : text;
        if (stored.Rows.isEmpty() || stored.Value(0, 0).toString() != body)
            return true;
    }
    current = true;
    return true;
}

} // namespace

const QList<CDatabaseNamedColumns> &NamePieceTables()
{
    // The promotion candidates match a part by these alone.
    static const QList<CDatabaseNamedColumns> tables = {
        {QStringLiteral("VL_Parts"),
         QStringLiteral("PartID"),
         {QStringLiteral("PartID"), QStringLiteral("Name"), QStringLiteral("PartNumber")}},
    };
    return tables;
}

QString NameGramsTableName(const QString &table)
{
    return table + QStringLiteral("_NameGrams");
}

QString NameOthersTableName(const QString &table)
{
    return table + QStringLiteral("_NameOthers");
}

bool HasNamePieceCounts(IDatabaseConnection &db, const QString &table)
{
    const QString key = db.Description() + QLatin1Char('\n') + table;
    {
        const QMutexLocker locker(&KnownLock);
        const auto known = Known.constFind(key);
        if (known != Known.constEnd())
            return known.value();
    }
    QString error;
    const int there = NamePieceTablesThere(db, table, error);
    if (there < 0)
        return false;
    const bool has = there == 1;
    const QMutexLocker locker(&KnownLock);
    Known.insert(key, has);
    return has;
}

bool BuildNamePieceCounts(IDatabaseConnection &connection, QString &error, QStringList *notes)
{
    const bool postgres = IsPostgres(connection);
    ForgetKnown(connection);
    for (const CDatabaseNamedColumns &named : NamePieceTables()) {
        bool current = false;
        if (!IsCurrent(connection, named, postgres, current, error)) {
            error = QStringLiteral("looking for the name piece counts of %1: %2").arg(named.Table, error);
            return false;
        }
        if (current)
            continue;
        CDBTransaction transaction(connection);
        bool done = transaction.Ok();
        if (done && postgres)
            done = connection.Exec(QStringLiteral("SET LOCAL client_min_messages = warning")).Ok;
        const auto run = [&](const QStringList &statements) {
            for (const QString &statement : statements) {
                if (!done)
                    break;
                const CDBQueryResult result = connection.Exec(statement);
                done = result.Ok;
                error = result.Error;
            }
        };
        run(TableStatements(named, postgres));
        done = done && FillCounts(connection, named, postgres, error);
        run(TriggerStatements(named, postgres));
        const CDBQueryResult count = connection.Exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(named.Table));
        if (!done || !count.Ok || !transaction.Commit()) {
            error = QStringLiteral("making the name piece counts of %1: %2")
                        .arg(named.Table, !error.isEmpty() ? error
                                          : count.Ok       ? transaction.Error()
                                                           : count.Error);
            return false;
        }
        const qint64 rows = count.Value(0, 0).toLongLong();
        if (notes && rows > 0)
            notes->append(QStringLiteral("name piece counts of %1 made, %2 rows counted").arg(named.Table).arg(rows));
    }
    return true;
}

QStringList DropNamePieceCounts(IDatabaseConnection &connection)
{
    ForgetKnown(connection);
    QStringList statements;
    for (const CDatabaseNamedColumns &named : NamePieceTables())
        statements += DropStatements(named, IsPostgres(connection));
    return statements;
}
