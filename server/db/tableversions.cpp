#include "server/db/tableversions.h"

#include "server/db/databaseconnection.h"
#include "server/db/transaction.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>

#include <algorithm>

namespace {

const QString VersionsTable = QStringLiteral("VL_TableVersions");
const QString ChangeFunction = QStringLiteral("VL_TableVersions_Change");

bool IsPostgres(const IDatabaseConnection &connection)
{
    return connection.DriverName() == QLatin1String("QPSQL");
}

// Databases (by description) known to have the versions table. Only a present table is
// remembered: one that is missing may be made by a later schema build.
QMutex KnownLock;
QHash<QString, bool> KnownPresent;

// Kept answers by database and key. Bounded in number and bytes: the oldest used goes first.
struct KeptEntry
{
    qint64 Version = 0;
    QVariant Answer;
    qsizetype Bytes = 0;
    quint64 LastUse = 0;
};
constexpr int MaxKeptAnswers = 64;
constexpr qsizetype MaxKeptBytes = 16 * 1024 * 1024;
constexpr qsizetype MaxAnswerBytes = 4 * 1024 * 1024;
QMutex KeptLock;
QHash<QString, KeptEntry> KeptByKey;
qsizetype KeptBytes = 0;
quint64 KeptUses = 0;

bool HasVersionsTable(IDatabaseConnection &db)
{
    const QString key = db.Description();
    {
        const QMutexLocker locker(&KnownLock);
        if (KnownPresent.contains(key))
            return true;
    }
    // Looked up, not tried: a failed statement would end the caller's PostgreSQL transaction.
    const CDBQueryResult present =
        IsPostgres(db) ? db.Exec(QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NULL THEN 0 ELSE 1 END"),
                                 {VersionsTable.toLower()})
                       : db.Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"), {VersionsTable});
    if (!present.Ok || present.Value(0, 0).toInt() == 0)
        return false;
    const QMutexLocker locker(&KnownLock);
    KnownPresent.insert(key, true);
    return true;
}

// "old.A <differs> new.A OR ...", over the columns of a set.
QString ColumnsChanged(const CVersionedColumns &set, const QString &differs)
{
    QStringList changed;
    for (const QString &column : set.Columns)
        changed.append(QStringLiteral("old.%1 %2 new.%1").arg(column, differs));
    return changed.join(QStringLiteral(" OR "));
}

// PostgreSQL: the names of the triggers that change the versions (as pg_trigger holds them).
QStringList PostgresTriggerNames()
{
    QStringList names;
    for (qsizetype i = 0; i < VersionedTables().size(); ++i)
        names.append(ChangeFunction.toLower());
    for (const CVersionedColumns &set : VersionedColumnSets()) {
        names.append(QStringLiteral("%1_%2").arg(VersionsTable, set.Name).toLower());
        names.append(QStringLiteral("%1_%2_Update").arg(VersionsTable, set.Name).toLower());
    }
    return names;
}

QStringList SqliteStatements()
{
    QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName TEXT PRIMARY KEY, Version INTEGER NOT NULL)")
            .arg(VersionsTable),
    };
    for (const QString &table : VersionedTables()) {
        statements.append(QStringLiteral("INSERT OR IGNORE INTO %1 (TableName, Version) VALUES ('%2', random())")
                              .arg(VersionsTable, table));
        for (const char *event : {"INSERT", "UPDATE", "DELETE"}) {
            statements.append(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_%2_%3 AFTER %3 ON %2 BEGIN UPDATE %1 "
                                             "SET Version = random() WHERE TableName = '%2'; END")
                                  .arg(VersionsTable, table, QLatin1String(event)));
        }
    }
    for (const CVersionedColumns &set : VersionedColumnSets()) {
        statements.append(QStringLiteral("INSERT OR IGNORE INTO %1 (TableName, Version) VALUES ('%2', random())")
                              .arg(VersionsTable, set.Name));
        const QString change =
            QStringLiteral("UPDATE %1 SET Version = random() WHERE TableName = '%2';").arg(VersionsTable, set.Name);
        for (const char *event : {"INSERT", "DELETE"}) {
            statements.append(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_%2_%3 AFTER %3 ON %4 BEGIN %5 END")
                                  .arg(VersionsTable, set.Name, QLatin1String(event), set.Table, change));
        }
        statements.append(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_%2_UPDATE AFTER UPDATE OF %3 ON %4 WHEN %5 "
                                         "BEGIN %6 END")
                              .arg(VersionsTable, set.Name, set.Columns.join(QStringLiteral(", ")), set.Table,
                                   ColumnsChanged(set, QStringLiteral("IS NOT")), change));
    }
    return statements;
}

// PostgreSQL: statement triggers change a table's version once per transaction (ChangedIn),
// so a bulk write does not update the one row at every statement; a reader in that
// transaction keeps nothing (see CKeptAnswer).
QStringList PostgresStatements()
{
    QStringList statements = {
        // Run in the step's transaction: its "does not exist, skipping" notices end with it.
        QStringLiteral("SET LOCAL client_min_messages = warning"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName TEXT PRIMARY KEY, Version BIGINT NOT NULL, "
                       "ChangedIn BIGINT)")
            .arg(VersionsTable),
        QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN UPDATE %2 SET "
                       "Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE "
                       "TableName = TG_ARGV[0] AND ChangedIn IS DISTINCT FROM txid_current(); RETURN NULL; END$$")
            .arg(ChangeFunction, VersionsTable),
    };
    for (const QString &table : VersionedTables()) {
        statements += {
            QStringLiteral("INSERT INTO %1 (TableName, Version) VALUES ('%2', CAST(random() * 9007199254740991 AS "
                           "BIGINT)) ON CONFLICT (TableName) DO NOTHING")
                .arg(VersionsTable, table),
            QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(ChangeFunction, table),
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %2 FOR EACH STATEMENT "
                           "EXECUTE FUNCTION %1('%2')")
                .arg(ChangeFunction, table),
        };
    }
    // A set of columns: a statement trigger for rows added and removed, and a row trigger for
    // changes whose condition is weighed without calling the function, so a write of the
    // table's other columns costs nothing more.
    for (const CVersionedColumns &set : VersionedColumnSets()) {
        const QString trigger = QStringLiteral("%1_%2").arg(VersionsTable, set.Name);
        statements += {
            QStringLiteral("INSERT INTO %1 (TableName, Version) VALUES ('%2', CAST(random() * 9007199254740991 AS "
                           "BIGINT)) ON CONFLICT (TableName) DO NOTHING")
                .arg(VersionsTable, set.Name),
            QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(trigger, set.Table),
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR DELETE OR TRUNCATE ON %2 FOR EACH STATEMENT EXECUTE "
                           "FUNCTION %3('%4')")
                .arg(trigger, set.Table, ChangeFunction, set.Name),
            QStringLiteral("DROP TRIGGER IF EXISTS %1_Update ON %2").arg(trigger, set.Table),
            QStringLiteral("CREATE TRIGGER %1_Update AFTER UPDATE OF %2 ON %3 FOR EACH ROW WHEN (%4) EXECUTE FUNCTION "
                           "%5('%6')")
                .arg(trigger, set.Columns.join(QStringLiteral(", ")), set.Table,
                     ColumnsChanged(set, QStringLiteral("IS DISTINCT FROM")), ChangeFunction, set.Name),
        };
    }
    return statements;
}

void Forget(const QString &key)
{
    const auto found = KeptByKey.find(key);
    if (found == KeptByKey.end())
        return;
    KeptBytes -= found->Bytes;
    KeptByKey.erase(found);
}

} // namespace

const QStringList &VersionedTables()
{
    // What the make list, making and the count sheet read.
    static const QStringList tables = {
        QStringLiteral("VL_Parts"),
        QStringLiteral("VL_PartInventory"),
        QStringLiteral("VL_Products"),
        QStringLiteral("VL_ProductVariants"),
        QStringLiteral("VL_ProductInventory"),
        QStringLiteral("VL_ProductParts"),
        QStringLiteral("VL_ProductComponents"),
        QStringLiteral("VL_Assemblies"),
        QStringLiteral("VL_AssemblyTemplates"),
        QStringLiteral("VL_AssemblyTemplateOutputs"),
        QStringLiteral("VL_PurchaseOrders"),
        QStringLiteral("VL_PurchaseOrderLines"),
    };
    return tables;
}

const QString PartNamesVersion = QStringLiteral("VL_Parts_Names");

const QList<CVersionedColumns> &VersionedColumnSets()
{
    static const QList<CVersionedColumns> sets = {
        {PartNamesVersion,
         QStringLiteral("VL_Parts"),
         {QStringLiteral("PartID"), QStringLiteral("Name"), QStringLiteral("PartNumber"), QStringLiteral("Unit"),
          QStringLiteral("WholeUnits")}},
    };
    return sets;
}

bool BuildTableVersions(IDatabaseConnection &connection, QString &error)
{
    const bool postgres = IsPostgres(connection);
    if (postgres) {
        // Every table's trigger there: nothing to do (the step runs at every start).
        QStringList names = PostgresTriggerNames();
        const qsizetype triggers = names.size();
        names.removeDuplicates();
        const CDBQueryResult present = connection.Exec(
            QStringLiteral(
                "SELECT COUNT(*) FROM pg_trigger WHERE tgname IN (SELECT json_array_elements_text(CAST(? AS json)))"),
            {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact))});
        if (!present.Ok) {
            error = QStringLiteral("looking for the table versions: %1").arg(present.Error);
            return false;
        }
        if (present.Value(0, 0).toInt() == triggers
            && connection.Exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(VersionsTable)).Value(0, 0).toInt()
                   == VersionedTables().size() + VersionedColumnSets().size())
            return true;
    }
    CDBTransaction transaction(connection);
    if (!transaction.Ok()) {
        error = QStringLiteral("keeping the table versions: %1").arg(transaction.Error());
        return false;
    }
    for (const QString &statement : postgres ? PostgresStatements() : SqliteStatements()) {
        const CDBQueryResult result = connection.Exec(statement);
        if (!result.Ok) {
            error = QStringLiteral("keeping the table versions: %1").arg(result.Error);
            return false;
        }
    }
    if (!transaction.Commit()) {
        error = QStringLiteral("keeping the table versions: %1").arg(transaction.Error());
        return false;
    }
    return true;
}

CKeptAnswer::CKeptAnswer(IDatabaseConnection &db, const QString &key, const QStringList &tables)
    : db(db), key(db.Description() + QLatin1Char('\n') + key), tables(tables)
{
    keepable = readVersion(version);
}

bool CKeptAnswer::readVersion(qint64 &read) const
{
    read = 0;
    if (tables.isEmpty() || !HasVersionsTable(db))
        return false;
    QStringList marks;
    QVariantList names;
    for (const QString &table : tables) {
        // A table without triggers has a version that never changes.
        if (!VersionedTables().contains(table)
            && std::none_of(VersionedColumnSets().cbegin(), VersionedColumnSets().cend(),
                            [&table](const CVersionedColumns &set) { return set.Name == table; }))
            return false;
        marks.append(QStringLiteral("?"));
        names.append(table);
    }
    const QString changedHere =
        IsPostgres(db) ? QStringLiteral("CASE WHEN ChangedIn = txid_current_if_assigned() THEN 1 ELSE 0 END")
                       : QStringLiteral("0");
    const CDBQueryResult versions =
        db.Exec(QStringLiteral("SELECT Version, %1 FROM %2 WHERE TableName IN (%3) ORDER BY TableName")
                    .arg(changedHere, VersionsTable, marks.join(QStringLiteral(", "))),
                names);
    if (!versions.Ok || versions.Rows.size() != tables.size())
        return false;
    quint64 combined = 0;
    for (int row = 0; row < versions.Rows.size(); ++row) {
        // A version this transaction wrote is not yet everyone's, and stays while it writes more.
        if (versions.Value(row, 1).toInt() != 0)
            return false;
        combined = combined * 1000003u ^ quint64(versions.Value(row, 0).toLongLong());
    }
    read = qint64(combined);
    return true;
}

QVariant CKeptAnswer::Kept() const
{
    if (!keepable)
        return QVariant();
    const QMutexLocker locker(&KeptLock);
    const auto found = KeptByKey.find(key);
    if (found == KeptByKey.end() || found->Version != version)
        return QVariant();
    found->LastUse = ++KeptUses;
    return found->Answer;
}

void CKeptAnswer::Keep(const QVariant &answer, qsizetype bytes)
{
    qint64 after = 0;
    if (!keepable || bytes > MaxAnswerBytes || !readVersion(after) || after != version)
        return;
    const QMutexLocker locker(&KeptLock);
    Forget(key);
    while (!KeptByKey.isEmpty() && (KeptByKey.size() >= MaxKeptAnswers || KeptBytes + bytes > MaxKeptBytes)) {
        auto oldest = KeptByKey.begin();
        for (auto it = KeptByKey.begin(); it != KeptByKey.end(); ++it) {
            if (it->LastUse < oldest->LastUse)
                oldest = it;
        }
        KeptBytes -= oldest->Bytes;
        KeptByKey.erase(oldest);
    }
    KeptByKey.insert(key, {version, answer, bytes, ++KeptUses});
    KeptBytes += bytes;
}
