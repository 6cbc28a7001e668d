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
// The last changes of the sets of columns in order (Step): each one's set, the versions before
// and after it and, where it was one row's change, that row's key and its columns before (null:
// the row was added). Only the last MaxLoggedChanges of all sets are kept: a trigger that wrote
// more (a step counted per set, its oldest looked for) made each row of a bulk delete dearer.
const QString ChangesTable = QStringLiteral("VL_TableChangeLog");
// Where each set's last change alone was written down.
const QString OneChangeTable = QStringLiteral("VL_TableChanges");
constexpr int MaxLoggedChanges = 192;

// A set's functions (PostgreSQL): one for a changed row, one for rows added or removed.
QString SetRowFunction(const CVersionedColumns &set)
{
    return QStringLiteral("%1_%2_Row").arg(VersionsTable, set.Name);
}

QString SetRowsFunction(const CVersionedColumns &set)
{
    return QStringLiteral("%1_%2_Rows").arg(VersionsTable, set.Name);
}

// "json_array(row.A, row.B, ...)" (SQLite) or "json_build_array(...)" (PostgreSQL), over a set's
// columns.
QString RowValues(const CVersionedColumns &set, const QString &row, bool postgres)
{
    QStringList values;
    for (const QString &column : set.Columns)
        values.append(row + QLatin1Char('.') + column);
    return (postgres ? QStringLiteral("CAST(json_build_array(%1) AS TEXT)") : QStringLiteral("json_array(%1)"))
        .arg(values.join(QStringLiteral(", ")));
}

bool IsPostgresConnection(const IDatabaseConnection &connection)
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
    QList<qint64> Versions; // of each table, by name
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
        IsPostgresConnection(db)
            ? db.Exec(QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NULL THEN 0 ELSE 1 END"),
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
    statements.append(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Step INTEGER PRIMARY KEY, TableName TEXT NOT "
                                     "NULL, FromVersion INTEGER, ToVersion INTEGER, RowKey TEXT, OldRow TEXT)")
                          .arg(ChangesTable));
    for (const CVersionedColumns &set : VersionedColumnSets()) {
        statements.append(QStringLiteral("INSERT OR IGNORE INTO %1 (TableName, Version) VALUES ('%2', random())")
                              .arg(VersionsTable, set.Name));
        // Each row's change is written down with the versions around it, a statement that
        // changes several rows as that many changes, one after the other. Inside a trigger
        // last_insert_rowid() is the step the trigger wrote.
        const auto change = [&set](const QString &key, const QString &oldRow) {
            return QStringLiteral("INSERT INTO %1 (TableName, FromVersion, ToVersion, RowKey, OldRow) SELECT '%3', "
                                  "Version, random(), %4, %5 FROM %2 WHERE TableName = '%3'; UPDATE %2 SET Version = "
                                  "(SELECT ToVersion FROM %1 WHERE Step = last_insert_rowid()) WHERE TableName = '%3'; "
                                  "DELETE FROM %1 WHERE Step <= last_insert_rowid() - %6;")
                .arg(ChangesTable, VersionsTable, set.Name, key, oldRow)
                .arg(MaxLoggedChanges);
        };
        const QString newKey = QStringLiteral("new.") + set.Columns.constFirst();
        const QString oldValues = RowValues(set, QStringLiteral("old"), false);
        // The triggers of before: none wrote a change down, then each wrote the last one alone.
        for (const char *event : {"INSERT", "DELETE", "UPDATE", "Added", "Removed", "Changed"})
            statements.append(
                QStringLiteral("DROP TRIGGER IF EXISTS %1_%2_%3").arg(VersionsTable, set.Name, QLatin1String(event)));
        statements += {
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_%2_RowAdded AFTER INSERT ON %3 BEGIN %4 END")
                .arg(VersionsTable, set.Name, set.Table, change(newKey, QStringLiteral("NULL"))),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_%2_RowRemoved AFTER DELETE ON %3 BEGIN %4 END")
                .arg(VersionsTable, set.Name, set.Table,
                     change(QStringLiteral("old.") + set.Columns.constFirst(), oldValues)),
            QStringLiteral(
                "CREATE TRIGGER IF NOT EXISTS %1_%2_RowChanged AFTER UPDATE OF %3 ON %4 WHEN %5 BEGIN %6 END")
                .arg(VersionsTable, set.Name, set.Columns.join(QStringLiteral(", ")), set.Table,
                     ColumnsChanged(set, QStringLiteral("IS NOT")), change(newKey, oldValues)),
        };
    }
    statements.append(QStringLiteral("DROP TABLE IF EXISTS %1").arg(OneChangeTable));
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
    statements.append(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Step BIGINT GENERATED ALWAYS AS IDENTITY "
                                     "PRIMARY KEY, TableName TEXT NOT NULL, FromVersion BIGINT, ToVersion BIGINT, "
                                     "RowKey TEXT, OldRow TEXT)")
                          .arg(ChangesTable));
    // A set of columns: a statement trigger for rows added and removed, and a row trigger for
    // changes whose condition is weighed without calling the function, so a write of the
    // table's other columns costs nothing more. The first changed row of a transaction is
    // written down with the versions around it, after the versions' row is locked (a writer
    // waiting for another's commit then reads the version that one left); any further change
    // in the same transaction, and rows added or removed, leave it one row's change no more.
    // A trigger takes out only its own set's old steps: those of another set may be another
    // writer's, and waiting for it while holding this set's version could deadlock.
    for (const CVersionedColumns &set : VersionedColumnSets()) {
        const QString trigger = QStringLiteral("%1_%2").arg(VersionsTable, set.Name);
        // The change this transaction made, when it was written down.
        const QString unknown = QStringLiteral("UPDATE %1 SET RowKey = NULL WHERE TableName = '%2' AND ToVersion = "
                                               "(SELECT Version FROM %3 WHERE TableName = '%2')")
                                    .arg(ChangesTable, set.Name, VersionsTable);
        statements += {
            QStringLiteral("INSERT INTO %1 (TableName, Version) VALUES ('%2', CAST(random() * 9007199254740991 AS "
                           "BIGINT)) ON CONFLICT (TableName) DO NOTHING")
                .arg(VersionsTable, set.Name),
            QStringLiteral(
                "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$DECLARE WasVersion "
                "BIGINT; Repeated BOOLEAN; NewVersion BIGINT; NewStep BIGINT; BEGIN SELECT Version, "
                "ChangedIn IS NOT DISTINCT FROM txid_current() INTO WasVersion, Repeated FROM %2 WHERE "
                "TableName = '%3' FOR UPDATE; IF Repeated THEN %4; RETURN NULL; END IF; NewVersion := "
                "CAST(random() * 9007199254740991 AS BIGINT); UPDATE %2 SET Version = NewVersion, "
                "ChangedIn = txid_current() WHERE TableName = '%3'; INSERT INTO %5 (TableName, FromVersion, "
                "ToVersion, RowKey, OldRow) VALUES ('%3', WasVersion, NewVersion, NEW.%6, %7) RETURNING "
                "Step INTO NewStep; DELETE FROM %5 WHERE TableName = '%3' AND Step <= NewStep - %8; RETURN NULL; "
                "END$$")
                .arg(SetRowFunction(set), VersionsTable, set.Name, unknown, ChangesTable, set.Columns.constFirst(),
                     RowValues(set, QStringLiteral("OLD"), true))
                .arg(MaxLoggedChanges),
            QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN UPDATE %2 SET "
                           "Version = CAST(random() * 9007199254740991 AS BIGINT), ChangedIn = txid_current() WHERE "
                           "TableName = '%3' AND ChangedIn IS DISTINCT FROM txid_current(); %4; RETURN NULL; END$$")
                .arg(SetRowsFunction(set), VersionsTable, set.Name, unknown),
            QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(trigger, set.Table),
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR DELETE OR TRUNCATE ON %2 FOR EACH STATEMENT EXECUTE "
                           "FUNCTION %3()")
                .arg(trigger, set.Table, SetRowsFunction(set)),
            QStringLiteral("DROP TRIGGER IF EXISTS %1_Update ON %2").arg(trigger, set.Table),
            QStringLiteral("CREATE TRIGGER %1_Update AFTER UPDATE OF %2 ON %3 FOR EACH ROW WHEN (%4) EXECUTE FUNCTION "
                           "%5()")
                .arg(trigger, set.Columns.join(QStringLiteral(", ")), set.Table,
                     ColumnsChanged(set, QStringLiteral("IS DISTINCT FROM")), SetRowFunction(set)),
        };
    }
    statements.append(QStringLiteral("DROP TABLE IF EXISTS %1").arg(OneChangeTable));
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
    // What the make list, making, the count sheet and the reorder list read.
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
        // What the reorder list reads besides.
        QStringLiteral("VL_Suppliers"),
        QStringLiteral("VL_PartSuppliers"),
    };
    return tables;
}

const QString PartNamesVersion = QStringLiteral("VL_Parts_Names");
const QString PartStockVersion = QStringLiteral("VL_PartInventory_Stock");
const QString PartLotTextsVersion = QStringLiteral("VL_PartInventory_Texts");
const QString PartTextsVersion = QStringLiteral("VL_Parts_Texts");

const QList<CVersionedColumns> &VersionedColumnSets()
{
    static const QList<CVersionedColumns> sets = {
        {PartNamesVersion,
         QStringLiteral("VL_Parts"),
         {QStringLiteral("PartID"), QStringLiteral("Name"), QStringLiteral("PartNumber"), QStringLiteral("Unit"),
          QStringLiteral("WholeUnits")}},
        {PartStockVersion,
         QStringLiteral("VL_PartInventory"),
         {QStringLiteral("InventoryID"), QStringLiteral("PartID"), QStringLiteral("Quantity"),
          QStringLiteral("Reserved")}},
        {PartLotTextsVersion,
         QStringLiteral("VL_PartInventory"),
         {QStringLiteral("InventoryID"), QStringLiteral("PartID"), QStringLiteral("Location1"),
          QStringLiteral("Location2"), QStringLiteral("Location3"), QStringLiteral("Location4"),
          QStringLiteral("Notes"), QStringLiteral("DateAdded")}},
        {PartTextsVersion,
         QStringLiteral("VL_Parts"),
         {QStringLiteral("PartID"), QStringLiteral("Name"), QStringLiteral("Description"),
          QStringLiteral("PartNumber")}},
    };
    return sets;
}

bool BuildTableVersions(IDatabaseConnection &connection, QString &error)
{
    const bool postgres = IsPostgresConnection(connection);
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
                   == VersionedTables().size() + VersionedColumnSets().size()
            && connection
                       .Exec(QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NULL THEN 0 ELSE 1 END"),
                             {ChangesTable.toLower()})
                       .Value(0, 0)
                       .toInt()
                   == 1)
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
    keepable = readVersion(version, &versions);
}

bool ReadTableVersions(IDatabaseConnection &db, const QStringList &tables, QList<qint64> &read)
{
    read.clear();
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
        IsPostgresConnection(db) ? QStringLiteral("CASE WHEN ChangedIn = txid_current_if_assigned() THEN 1 ELSE 0 END")
                                 : QStringLiteral("0");
    const CDBQueryResult versions =
        db.Exec(QStringLiteral("SELECT Version, %1, TableName FROM %2 WHERE TableName IN (%3)")
                    .arg(changedHere, VersionsTable, marks.join(QStringLiteral(", "))),
                names);
    if (!versions.Ok || versions.Rows.size() != tables.size())
        return false;
    QHash<QString, qint64> byName;
    for (int row = 0; row < versions.Rows.size(); ++row) {
        // A version this transaction wrote is not yet everyone's, and stays while it writes more.
        if (versions.Value(row, 1).toInt() != 0)
            return false;
        byName.insert(versions.Value(row, 2).toString(), versions.Value(row, 0).toLongLong());
    }
    for (const QString &table : tables)
        read.append(byName.value(table));
    return true;
}

bool RowChanges(IDatabaseConnection &db, const QString &set, qint64 from, qint64 to, QList<CRowChange> &changes)
{
    changes.clear();
    const CDBQueryResult logged =
        db.Exec(QStringLiteral(
                    "SELECT FromVersion, ToVersion, RowKey, OldRow FROM %1 WHERE TableName = ? ORDER BY Step")
                    .arg(ChangesTable),
                {set});
    if (!logged.Ok || from == to)
        return false;
    // The steps from the one that left version from, each starting where the one before ended.
    qsizetype first = -1;
    for (qsizetype row = logged.Rows.size() - 1; row >= 0 && first < 0; --row) {
        if (logged.Value(int(row), 0).toLongLong() == from)
            first = row;
    }
    if (first < 0)
        return false;
    qint64 at = from;
    for (qsizetype row = first; row < logged.Rows.size() && at != to; ++row) {
        const QVariantList &step = logged.Rows.at(row);
        if (step.value(0).toLongLong() != at || step.value(2).isNull())
            return false;
        CRowChange change;
        change.RowKey = step.value(2).toString();
        if (!step.value(3).isNull())
            change.Before = QJsonDocument::fromJson(step.value(3).toString().toUtf8()).array().toVariantList();
        changes.append(change);
        at = step.value(1).toLongLong();
    }
    if (at != to) {
        changes.clear();
        return false;
    }
    return true;
}

bool OneRowChange(IDatabaseConnection &db, const QString &set, qint64 from, qint64 to, QString &rowKey,
                  QVariantList &before)
{
    rowKey.clear();
    before.clear();
    QList<CRowChange> changes;
    if (!RowChanges(db, set, from, to, changes) || changes.size() != 1)
        return false;
    rowKey = changes.constFirst().RowKey;
    before = changes.constFirst().Before;
    return true;
}

bool CKeptAnswer::readVersion(qint64 &read, QList<qint64> *each) const
{
    read = 0;
    QStringList sorted = tables;
    std::sort(sorted.begin(), sorted.end());
    QList<qint64> versions;
    if (!ReadTableVersions(db, sorted, versions))
        return false;
    quint64 combined = 0;
    for (const qint64 each : std::as_const(versions))
        combined = combined * 1000003u ^ quint64(each);
    if (each)
        *each = versions;
    read = qint64(combined);
    return true;
}

bool CKeptAnswer::KeptBeforeRows(const QString &set, QVariant &answer, QList<CRowChange> &changes) const
{
    answer = QVariant();
    changes.clear();
    QStringList names = tables;
    std::sort(names.begin(), names.end());
    const qsizetype at = names.indexOf(set);
    if (!keepable || at < 0 || versions.size() != names.size())
        return false;
    qint64 from = 0;
    {
        const QMutexLocker locker(&KeptLock);
        const auto found = KeptByKey.constFind(key);
        if (found == KeptByKey.constEnd() || found->Versions.size() != versions.size())
            return false;
        for (qsizetype i = 0; i < versions.size(); ++i) {
            if ((i == at) != (found->Versions.at(i) != versions.at(i)))
                return false;
        }
        from = found->Versions.at(at);
        answer = found->Answer;
    }
    if (!RowChanges(db, set, from, versions.at(at), changes)) {
        answer = QVariant();
        return false;
    }
    return true;
}

bool CKeptAnswer::KeptBeforeOneRow(const QString &set, QVariant &answer, QString &rowKey, QVariantList &before) const
{
    rowKey.clear();
    before.clear();
    QList<CRowChange> changes;
    if (!KeptBeforeRows(set, answer, changes) || changes.size() != 1) {
        answer = QVariant();
        return false;
    }
    rowKey = changes.constFirst().RowKey;
    before = changes.constFirst().Before;
    return true;
}

bool CKeptAnswer::Versions(QList<qint64> &read) const
{
    read = keepable ? versions : QList<qint64>();
    return keepable;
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
    if (!keepable || bytes > MaxAnswerBytes || !readVersion(after, nullptr) || after != version)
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
    KeptByKey.insert(key, {version, versions, answer, bytes, ++KeptUses});
    KeptBytes += bytes;
}
