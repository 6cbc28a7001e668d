/*
 * Changes tables one step at a time and keeps, in a version table, which steps a table has had.
 * Creating a table goes through ApplySchemaSteps, which compares step versions with the recorded
 * one; adding or renaming a column writes no version row and goes by probing for the column
 * instead. RunRecorded joins a change and its version bookkeeping in one transaction, both for
 * steps and for table renames. The SQL comes from the dialect that matches the connection's
 * driver. The version table has to be there before another table's step can be recorded.
 */
#include "server/db/schema.h"

#include "server/db/databaseconnection.h"
#include "server/db/schemadialect.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabletemplate.h"
#include "server/db/transaction.h"

#include <functional>

const char *const SchemaVersionTableName = "VL_Vellart_Schema_Version";

namespace {

const QString NotConnected = QStringLiteral("the database is not connected");

QString VersionTable()
{
    return QString::fromLatin1(SchemaVersionTableName);
}

const CSchemaDialect &DialectOf(const IDatabaseConnection &connection)
{
    return SchemaDialectFor(connection.DriverName());
}

void AddNote(QStringList *notes, const QString &note)
{
    if (notes)
        notes->append(note);
}

// The result is not empty even when the driver gives no error text, so RunRecorded can take an
// empty inner for success. Both texts go in through one arg call, so a "%2" inside the SQL is not
// taken for a placeholder.
QString FailedStatement(const QString &sql, const QString &error)
{
    return QStringLiteral("\"%1\" failed: %2").arg(sql, error);
}

// Tells by running a probe statement: whatever makes it fail reads as "no such column". The
// callers run it before any transaction of their own, which matters on PostgreSQL, where a failed
// statement aborts the open transaction.
bool ColumnExists(IDatabaseConnection &connection, const QString &table, const QString &column)
{
    return connection.Exec(DialectOf(connection).ColumnProbe(table, column)).Ok;
}

// Runs statements one after another; the first failure gives its inner message.
bool RunStatements(IDatabaseConnection &connection, const QStringList &statements, QString &inner)
{
    for (const QString &sql : statements) {
        const CDBQueryResult result = connection.Exec(sql);
        if (!result.Ok) {
            inner = FailedStatement(sql, result.Error);
            return false;
        }
    }
    return true;
}

// Runs the statements, then record (an empty text, or what failed), in one transaction where
// the driver has them, so that a failed change leaves nothing behind. False when the
// transaction could not start (beginError set); otherwise true, with inner empty when all
// went through and else what failed.
bool RunRecorded(IDatabaseConnection &connection, const QStringList &statements, const std::function<QString()> &record,
                 QString &beginError, QString &inner)
{
    // A true return does not mean that the change was made; callers have to test inner as well.
    CDBTransaction transaction(connection);
    if (!transaction.Ok()) {
        beginError = transaction.Reason();
        return false;
    }
    // The record comes after the statements and before the commit, so that a version row is not
    // stored for a change that failed. For the version table's own create step the order is also
    // what gives the row a table to go into.
    if (RunStatements(connection, statements, inner))
        inner = record();
    if (inner.isEmpty() && !transaction.Commit())
        inner = QStringLiteral("commit failed: %1").arg(transaction.Reason());
    return true;
}

// The part of a listed table name after the last dot, without quoting characters.
QString BareTableName(const QString &listed)
{
    // For "public"."VL_Parts" this keeps the part after the dot, and the removals below leave
    // VL_Parts. With no dot lastIndexOf gives -1, so mid starts at 0 and keeps the whole name.
    QString name = listed.mid(listed.lastIndexOf(QLatin1Char('.')) + 1);
    name.remove(QLatin1Char('"'));
    name.remove(QLatin1Char('['));
    name.remove(QLatin1Char(']'));
    name.remove(QLatin1Char('`'));
    return name;
}

} // namespace

bool TableExists(IDatabaseConnection &connection, const QString &table)
{
    const QStringList tables = connection.Tables();
    for (const QString &listed : tables) {
        if (BareTableName(listed).compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int ReadTableVersion(IDatabaseConnection &connection, const QString &table, QString &error)
{
    if (!connection.IsOpen()) {
        error = NotConnected;
        return -1;
    }
    // On a new database this is the normal answer, not an error: it lets the version table's own
    // create step run, since its version is above 0.
    if (!TableExists(connection, VersionTable()))
        return 0;
    const CDBQueryResult result = connection.Exec(DialectOf(connection).ReadTableVersion(VersionTable()), {table});
    if (!result.Ok) {
        error = QStringLiteral("cannot read %1:%2 %3").arg(VersionTable(), table, result.Error);
        return -1;
    }
    // A null value converts to 0, the same answer as for a table with no recorded step.
    return result.Value(0, 0).toInt();
}

bool ApplySchemaSteps(IDatabaseConnection &connection, const QString &table, const QList<SchemaStep> &steps,
                      QString &error, QStringList *notes)
{
    if (!connection.IsOpen()) {
        error = NotConnected;
        return false;
    }
    // Read once, before the loop: the steps are compared with the version found at the start, and
    // they run in the order of the list, which is not sorted here.
    const int current = ReadTableVersion(connection, table, error);
    if (current < 0)
        return false;
    const CSchemaDialect &dialect = DialectOf(connection);
    for (const SchemaStep &step : steps) {
        // With version 2 recorded and steps 1, 2 and 3 given, 1 and 2 are passed over and 3 runs.
        if (step.Version <= current)
            continue;
        const QString version = QString::number(step.Version);
        // Called by RunRecorded inside the step's transaction. An empty text means that the row
        // was written; any other text keeps the step from being committed.
        const auto record = [&]() {
            const CDBQueryResult recorded = connection.Exec(dialect.InsertVersionRow(VersionTable()),
                                                            {table, step.Version, step.Description, UtcNowSeconds()});
            return recorded.Ok ? QString() : QStringLiteral("cannot record the step: %1").arg(recorded.Error);
        };
        QString beginError;
        QString inner;
        if (!RunRecorded(connection, step.Statements, record, beginError, inner)) {
            error = QStringLiteral("schema step %1: cannot start a transaction: %2").arg(version, beginError);
            return false;
        }
        if (!inner.isEmpty()) {
            // The steps before this one are committed with their version rows, so the next call
            // passes over them and tries again from here.
            error = QStringLiteral("schema step %1 (%2): %3").arg(version, step.Description, inner);
            return false;
        }
        AddNote(notes, QStringLiteral("%1: %2").arg(version, step.Description));
    }
    return true;
}

QString CreateTableSql(const CDatabaseTableTemplate &table, bool multiLine)
{
    return SqliteSchemaDialect().CreateTable(table, multiLine);
}

QString UniqueIndexSql(const CDatabaseTableTemplate &table)
{
    return SqliteSchemaDialect().CreateUniqueIndex(table);
}

bool AddMissingColumn(IDatabaseConnection &connection, const CDatabaseTableTemplate &table, const QString &column,
                      QString &error, QStringList *notes)
{
    if (!connection.IsOpen()) {
        error = NotConnected;
        return false;
    }
    // Not an error: the table's create step makes it with the columns of its template, this one
    // included.
    if (!TableExists(connection, table.Name))
        return true;
    if (ColumnExists(connection, table.Name, column))
        return true;
    // The definition comes from the same template that creates the table, so a new column has to
    // be put in the template as well as in the list of columns to add.
    const CDatabaseTableColumn *definition = table.FindColumn(column);
    if (!definition) {
        error = QStringLiteral("add column %1 to %2: the table has no such column").arg(column, table.Name);
        return false;
    }
    const QString sql = DialectOf(connection).AddColumn(table.Name, *definition);
    const CDBQueryResult result = connection.Exec(sql);
    if (!result.Ok) {
        error = QStringLiteral("add column %1 to %2: \"%3\" failed: %4").arg(column, table.Name, sql, result.Error);
        return false;
    }
    AddNote(notes, QStringLiteral("added column %1 to %2 table").arg(column, table.Name));
    return true;
}

bool AddMissingColumns(const QStringList &columns, IDatabaseConnection &connection, const CDatabaseTableTemplate &table,
                       QString &error, QStringList *notes)
{
    for (const QString &column : columns) {
        if (!AddMissingColumn(connection, table, column, error, notes))
            return false;
    }
    return true;
}

bool RenameColumn(IDatabaseConnection &connection, const CDatabaseTableTemplate &table, const QString &oldName,
                  const QString &newName, QString &error, QStringList *notes)
{
    if (!connection.IsOpen()) {
        error = NotConnected;
        return false;
    }
    if (!TableExists(connection, table.Name))
        return true;
    // The new name is looked for first. When both columns are there nothing is renamed and the old
    // one keeps its values, so a rename has to run before anything adds a column under the new
    // name.
    if (ColumnExists(connection, table.Name, newName))
        return true;
    if (!ColumnExists(connection, table.Name, oldName))
        return true;
    const QString sql = DialectOf(connection).RenameColumn(table.Name, oldName, newName);
    const CDBQueryResult result = connection.Exec(sql);
    if (!result.Ok) {
        error = QStringLiteral("rename column %1 of %2 to %3: \"%4\" failed: %5")
                    .arg(oldName, table.Name, newName, sql, result.Error);
        return false;
    }
    AddNote(notes, QStringLiteral("renamed column %1 of %2 table to %3").arg(oldName, table.Name, newName));
    return true;
}

bool RenameTable(IDatabaseConnection &connection, const QString &oldName, const CDatabaseTableTemplate &table,
                 QString &error, QStringList *notes)
{
    if (!connection.IsOpen()) {
        error = NotConnected;
        return false;
    }
    const QString &newName = table.Name;
    if (!TableExists(connection, oldName))
        return true;
    // With both tables there, neither is touched and no rows are merged.
    if (TableExists(connection, newName))
        return true;

    const CSchemaDialect &dialect = DialectOf(connection);
    QStringList statements{dialect.RenameTable(oldName, newName)};
    const QString uniqueIndex = dialect.CreateUniqueIndex(table);
    if (!uniqueIndex.isEmpty()) {
        // The index keeps its old name through the rename; make it again under the new one.
        statements.append(dialect.DropUniqueIndex(oldName));
        // The drop goes before the create, and both run in the rename's transaction.
        statements.append(uniqueIndex);
    }

    // Moves the version rows to the new name. If VL_Groups was recorded at version 1,
    // ReadTableVersion then gives 1 for VL_UserGroups and its create step at version 1 is passed
    // over; without the move it would read 0 and the step would run against the existing table.
    // With no version table there is nothing to move.
    const auto record = [&]() {
        if (!TableExists(connection, VersionTable()))
            return QString();
        const CDBQueryResult moved = connection.Exec(dialect.RenameVersionRows(VersionTable()), {newName, oldName});
        return moved.Ok ? QString() : QStringLiteral("cannot record the new name: %1").arg(moved.Error);
    };
    QString beginError;
    QString inner;
    if (!RunRecorded(connection, statements, record, beginError, inner)) {
        error = QStringLiteral("rename %1 to %2: cannot start a transaction: %3").arg(oldName, newName, beginError);
        return false;
    }
    if (!inner.isEmpty()) {
        error = QStringLiteral("rename %1 to %2: %3").arg(oldName, newName, inner);
        return false;
    }
    AddNote(notes, QStringLiteral("renamed %1 table to %2").arg(oldName, newName));
    return true;
}

bool CreateTableStep(IDatabaseConnection &connection, const CDatabaseTableTemplate &table, QString &error,
                     QStringList *notes)
{
    // Whether the step runs depends on the recorded version, not on whether the table is listed.
    const CSchemaDialect &dialect = DialectOf(connection);
    SchemaStep step;
    step.Version = table.Version;
    step.Description = QStringLiteral("create %1 table").arg(table.Name);
    step.Statements.append(dialect.CreateTable(table, false));
    // The index belongs to the same step as the table, so the version row stands for both. An
    // empty text means that the template asks for no such index.
    const QString uniqueIndex = dialect.CreateUniqueIndex(table);
    if (!uniqueIndex.isEmpty())
        step.Statements.append(uniqueIndex);
    return ApplySchemaSteps(connection, table.Name, {step}, error, notes);
}
