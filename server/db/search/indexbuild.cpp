// Making the search indexes in the schema build, and dropping them for a bulk load.

#include "server/db/searchindex.h"

#include "server/db/databaseconnection.h"
#include "server/db/search/searchtables.h"
#include "server/db/search/shortpieces.h"
#include "server/db/search/wordindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tables.h"
#include "server/db/transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace searchindex;

namespace {

QStringList PostgresIndexStatements(const CDatabaseSearchedTable &searched)
{
    // Run in the build's transaction: its "does not exist, skipping" notices, which would reach
    // the log as stray lines, end with it.
    QStringList statements = {QStringLiteral("SET LOCAL client_min_messages = warning")};
    for (const QString &column : searched.Columns)
        statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2 ON %3 USING gin (LOWER(%2) gin_trgm_ops)")
                              .arg(IndexName(searched.Table), column, searched.Table));
    statements += searched.OrderBy.isEmpty() ? PostgresVersionStatements(searched) : PostgresTextStatements(searched);
    if (searched.OrderBy.isEmpty() && CountsRelatedPieces(searched))
        statements += PostgresRelatedGramStatements(searched);
    return statements;
}

// PostgreSQL: pg_trgm is there, or made now. False with the reason when the user may not.
bool TrigramsAvailable(IDatabaseConnection &connection, QString &reason)
{
    const CDBQueryResult present =
        connection.Exec(QStringLiteral("SELECT COUNT(*) FROM pg_extension WHERE extname = 'pg_trgm'"));
    if (!present.Ok) {
        reason = present.Error;
        return false;
    }
    if (present.Value(0, 0).toInt() > 0)
        return true;
    const CDBQueryResult made = connection.Exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
    if (!made.Ok)
        reason = made.Error;
    return made.Ok;
}

// An index made before its triggers were written as they are now keeps its tables and rows
// and gets the triggers of now: on SQLite each trigger whose statement differs from the one
// the build writes is made again; on PostgreSQL, when any trigger function's body differs,
// every trigger of the table is dropped and made again (the statements of the build that
// drop and make triggers and their functions, in their order).
bool RefreshTriggers(IDatabaseConnection &connection, const CDatabaseSearchedTable &searched, QString &error)
{
    const bool postgres = IsPostgres(connection);
    const QStringList statements = postgres ? PostgresIndexStatements(searched) : SqliteIndexStatements(searched);
    static const QRegularExpression sqliteTrigger(QStringLiteral("^CREATE TRIGGER (\\w+) "));
    static const QRegularExpression postgresFunction(
        QStringLiteral("^CREATE FUNCTION (\\w+)\\(\\) RETURNS trigger LANGUAGE plpgsql ((?:SET \\w+ = \\w+ )*)AS "
                       "\\$\\$(.*)\\$\\$$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression setting(QStringLiteral("SET (\\w+) = (\\w+) "));
    QStringList renew;
    bool stale = false;
    for (const QString &statement : statements) {
        const QRegularExpressionMatch found = (postgres ? postgresFunction : sqliteTrigger).match(statement);
        if (!found.hasMatch())
            continue;
        // PostgreSQL: the body and the settings the function runs with ("name=value").
        const CDBQueryResult stored =
            postgres ? connection.Exec(QStringLiteral("SELECT prosrc, COALESCE(array_to_string(proconfig, ','), '') "
                                                      "FROM pg_proc WHERE proname = ?"),
                                       {found.captured(1).toLower()})
                     : connection.Exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND "
                                                      "name = ?"),
                                       {found.captured(1)});
        if (!stored.Ok) {
            error = QStringLiteral("looking at the search triggers of %1: %2").arg(searched.Table, stored.Error);
            return false;
        }
        const QString now = stored.Rows.isEmpty() ? QString() : stored.Value(0, 0).toString();
        // As proconfig holds them: "name=value", in the order of the statement, joined by commas.
        QStringList settings;
        if (postgres) {
            for (auto it = setting.globalMatch(found.captured(2)); it.hasNext();) {
                const QRegularExpressionMatch one = it.next();
                settings.append(one.captured(1) + QLatin1Char('=') + one.captured(2));
            }
        }
        if (postgres ? now == found.captured(3) && !stored.Rows.isEmpty()
                           && stored.Value(0, 1).toString() == settings.join(QLatin1Char(','))
                     : now == statement)
            continue;
        stale = true;
        if (!postgres)
            renew += {QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(found.captured(1)), statement};
    }
    if (!stale)
        return true;
    if (!postgres) {
        // The tables a trigger of now writes that an index made before may not have.
        for (const QString &statement : statements) {
            if (statement.startsWith(QLatin1String("CREATE TABLE IF NOT EXISTS ")))
                renew.prepend(statement);
        }
    } else {
        // The tables a trigger of now writes that an index made before may not have (the queues
        // of a delete of several records), first.
        for (const QString &statement : statements) {
            if (statement.startsWith(QLatin1String("SET LOCAL "))
                || statement.startsWith(QLatin1String("CREATE TABLE IF NOT EXISTS ")))
                renew.append(statement);
        }
        for (const QString &statement : statements) {
            if (statement.startsWith(QLatin1String("DROP TRIGGER "))
                || statement.startsWith(QLatin1String("DROP FUNCTION "))
                || statement.startsWith(QLatin1String("CREATE FUNCTION "))
                || statement.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION "))
                || statement.startsWith(QLatin1String("CREATE TRIGGER ")))
                renew.append(statement);
        }
    }
    CDBTransaction transaction(connection);
    bool done = transaction.Ok();
    done = done && ExecInOrder(connection, renew, error);
    done = done && transaction.Commit();
    if (!done)
        error = QStringLiteral("renewing the search triggers of %1: %2")
                    .arg(searched.Table, error.isEmpty() ? transaction.Error() : error);
    return done;
}

} // namespace

bool BuildSearchIndexes(IDatabaseConnection &connection, QString &error, QStringList *notes)
{
    const bool postgres = IsPostgres(connection);
    ForgetRelations(connection);
    // What a server stopped in the middle of a delete of several records left queued, before the
    // triggers are made again and before any search.
    if (!ApplySearchDeletes(connection, error))
        return false;
    if (!BuildNamePieceCounts(connection, error, notes))
        return false;
    bool checkedTrigrams = false;
    for (const CDatabaseSearchedTable &searched : SearchedTables()) {
        // Looked for, not versioned: an index is no change of the data, and a PostgreSQL
        // database that could not have one gets it on a later start when it can.
        const QString index = IndexName(searched.Table);
        const QString order = OrderTableName(searched.Table);
        // SQLite: an index made before its RowIDs followed the list order (no order table), or
        // one whose rows lost that order, is made again.
        // PostgreSQL: the first column's index and the order table, which holds the version of
        // the rows (one made before there was a text table, or before a table without a list
        // order kept a version, had none), and the piece counts and blocks where it keeps them
        // (one made before it kept blocks had none).
        CDBQueryResult present =
            postgres
                ? connection.Exec(QStringLiteral("SELECT CASE WHEN (SELECT COUNT(*) FROM pg_indexes WHERE "
                                                 "indexname = ?) > 0 AND to_regclass(?) IS NOT NULL AND (? = 1 OR "
                                                 "to_regclass(?) IS NOT NULL) AND (? = 1 OR (to_regclass(?) IS NOT "
                                                 "NULL AND to_regclass(?) IS NOT NULL)) THEN 1 ELSE 0 END"),
                                  {QString(index + QLatin1Char('_') + searched.Columns.constFirst()).toLower(),
                                   order.toLower(), PostgresCountsPieces(searched) ? 0 : 1,
                                   GramsTableName(searched.Table).toLower(), PostgresKeepsBlocks(searched) ? 0 : 1,
                                   BlockGramsTableName(searched.Table).toLower(),
                                   RowsTableName(searched.Table).toLower()})
                : connection.Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"), {order});
        // One made before it kept a version of its rows is made again too. A table without a
        // list order keeps none (InOrder 0) and is not made again for that. So is one whose
        // triggers fold by LOWER(), which left letters beyond ASCII as they were: made again,
        // its text is folded anew, once.
        if (present.Ok && !postgres && present.Value(0, 0).toInt() > 0)
            present = connection.Exec(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name = 'Version') = 1 AND "
                               "(%2 OR (SELECT COUNT(*) FROM %1 WHERE InOrder = 0) = 0) AND (SELECT COUNT(*) FROM "
                               "sqlite_master WHERE type = 'trigger' AND name = ? AND instr(sql, ?) = 0) = 0 AND "
                               // An index with triggers has its table of letter counts too.
                               "((SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?) = 0 OR "
                               "(SELECT COUNT(*) FROM sqlite_master WHERE name = ?) = 1) AND "
                               // One that counts its related columns' pieces has all their triggers.
                               "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value "
                               "FROM json_each(?))) = ? AND "
                               // And, where it keeps them, its pieces' first lead values, its blocks
                               // and its search rows.
                               "(? = 0 OR ((SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'First') = 1 AND "
                               "(SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?)) = 2))")
                    .arg(order, searched.OrderBy.isEmpty() ? QStringLiteral("1") : QStringLiteral("0")),
                {QString(index + QStringLiteral("_Insert")), QString(SqliteCaseFoldFunction + QLatin1Char('(')),
                 QString(index + QStringLiteral("_Insert")), GramsTableName(searched.Table),
                 QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(RelatedGramTriggers(searched)))
                                       .toJson(QJsonDocument::Compact)),
                 CountsRelatedPieces(searched) ? RelatedGramTriggers(searched).size() : 0,
                 CountsRelatedPieces(searched) && !LeadTerm(searched).isEmpty() ? 1 : 0, GramsTableName(searched.Table),
                 BlockGramsTableName(searched.Table), RowsTableName(searched.Table)});
        if (!present.Ok) {
            error = QStringLiteral("looking for the search index of %1: %2").arg(searched.Table, present.Error);
            return false;
        }
        if (present.Value(0, 0).toInt() > 0) {
            // The mask counts before the triggers are compared: theirs are among them.
            if (!KeepMaskCounts(connection, searched, error) || !RefreshTriggers(connection, searched, error)
                || !RenewBlocks(connection, searched, error))
                return false;
            continue;
        }
        if (postgres && !checkedTrigrams) {
            checkedTrigrams = true;
            QString reason;
            if (!TrigramsAvailable(connection, reason)) {
                if (notes)
                    notes->append(QStringLiteral("no search indexes: the extension pg_trgm cannot be created (%1); "
                                                 "searches read the whole tables")
                                      .arg(reason.trimmed()));
                return true;
            }
        }
        const QStringList statements = postgres ? PostgresIndexStatements(searched)
                                                : SqliteDropStatements(searched) + SqliteIndexStatements(searched);
        CDBTransaction transaction(connection);
        if (!transaction.Ok()) {
            error = QStringLiteral("making the search index of %1: %2").arg(searched.Table, transaction.Error());
            return false;
        }
        for (const QString &statement : statements) {
            const CDBQueryResult result = connection.Exec(statement);
            if (!result.Ok) {
                error = QStringLiteral("making the search index of %1: %2").arg(searched.Table, result.Error);
                return false;
            }
        }
        if (!postgres && CountsRelatedPieces(searched) && !FillRelatedGrams(connection, searched, error)) {
            error = QStringLiteral("making the search index of %1: %2").arg(searched.Table, error);
            return false;
        }
        const CDBQueryResult count = connection.Exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(searched.Table));
        if (!count.Ok || !transaction.Commit()) {
            error = QStringLiteral("making the search index of %1: %2")
                        .arg(searched.Table, count.Ok ? transaction.Error() : count.Error);
            return false;
        }
        // A new database's empty tables need no word; the first start after an upgrade says
        // what it indexed.
        const qint64 rows = count.Value(0, 0).toLongLong();
        if (notes && rows > 0)
            notes->append(QStringLiteral("search index of %1 made, %2 rows indexed").arg(searched.Table).arg(rows));
    }
    return true;
}

bool DropSearchIndexes(IDatabaseConnection &connection, QString &error)
{
    const bool postgres = IsPostgres(connection);
    CDBTransaction transaction(connection);
    if (!transaction.Ok()) {
        error = QStringLiteral("dropping the search indexes: %1").arg(transaction.Error());
        return false;
    }
    QStringList statements;
    // As in the build: the "does not exist, skipping" notices end with the transaction.
    if (postgres)
        statements.append(QStringLiteral("SET LOCAL client_min_messages = warning"));
    for (const CDatabaseSearchedTable &searched : SearchedTables()) {
        if (!postgres) {
            statements += SqliteDropStatements(searched);
            continue;
        }
        const QString &table = searched.Table;
        const QString grams = GramsTableName(table);
        for (const QString &column : searched.Columns)
            statements.append(QStringLiteral("DROP INDEX IF EXISTS %1_%2").arg(IndexName(table), column));
        for (const char *event : {"Insert", "Update", "Delete"}) {
            const QString name = QLatin1String(event);
            // Each trigger with the table it is on (empty: the searched table's own, whose
            // function has a name of its own); the piece counts' functions are named as theirs.
            QList<QPair<QString, QString>> triggers = {
                {IndexName(table) + QLatin1Char('_') + name, QString()},
                {grams + QStringLiteral("_Row") + name, table},
            };
            for (qsizetype i = 0; i < searched.Related.size(); ++i)
                triggers.append({grams + QStringLiteral("_Related%1").arg(i + 1) + name, searched.Related.at(i).Table});
            for (const auto &[trigger, on] : std::as_const(triggers)) {
                const QString function = on.isEmpty() ? KeepFunctionName(searched, name) : trigger;
                statements += {
                    QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(trigger, on.isEmpty() ? table : on),
                    QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(function),
                };
            }
        }
        for (const QString &dropped : {TextTableName(table), OrderTableName(table), grams, BlocksTableName(table),
                                       BlockGramsTableName(table), RowsTableName(table), GoneTableName(table)})
            statements.append(QStringLiteral("DROP TABLE IF EXISTS %1").arg(dropped));
    }
    statements += DropNamePieceCounts(connection);
    // What was queued for the counts goes with them.
    if (postgres)
        statements += {QStringLiteral("DROP TABLE IF EXISTS %1").arg(PiecesGoneTable),
                       QStringLiteral("DROP TABLE IF EXISTS %1").arg(RelatedGoneTable)};
    // After the tables whose masks it made.
    if (postgres)
        statements.append(QStringLiteral("DROP FUNCTION IF EXISTS %1(text)").arg(SearchMaskFunction));
    for (const QString &statement : std::as_const(statements)) {
        const CDBQueryResult result = connection.Exec(statement);
        if (!result.Ok) {
            error = QStringLiteral("dropping the search indexes: %1").arg(result.Error);
            return false;
        }
    }
    ForgetRelations(connection);
    if (!transaction.Commit()) {
        error = QStringLiteral("dropping the search indexes: %1").arg(transaction.Error());
        return false;
    }
    return true;
}
