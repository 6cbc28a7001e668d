#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CDatabaseTableTemplate;
class IDatabaseConnection;

// Name of the table that records which schema steps each table has had.
extern const char *const SchemaVersionTableName;

// One versioned change of one table; its statements run unchanged, with no bound values.
struct SchemaStep
{
    int Version = 1;
    QString Description;
    QStringList Statements;
};

// The schema operations below look before they act and do nothing when their change is
// there already, so the whole build runs at every start. Each overwrites error only when it
// fails, and appends one line per change it made to notes (when given).

// True when the connection lists the table (schema prefix, quoting and case ignored).
bool TableExists(IDatabaseConnection &connection, const QString &table);

// The highest version recorded for the table, 0 when none; -1 with error on failure.
int ReadTableVersion(IDatabaseConnection &connection, const QString &table, QString &error);

// Runs, each in a transaction of its own where the driver has them, the steps whose version
// is above the table's recorded one, and records each.
bool ApplySchemaSteps(IDatabaseConnection &connection, const QString &table, const QList<SchemaStep> &steps,
                      QString &error, QStringList *notes);

// Statement texts of the default (SQLite) dialect.
QString CreateTableSql(const CDatabaseTableTemplate &table, bool multiLine);
QString UniqueIndexSql(const CDatabaseTableTemplate &table);

bool AddMissingColumn(IDatabaseConnection &connection, const CDatabaseTableTemplate &table, const QString &column,
                      QString &error, QStringList *notes);
// Stops at the first failure; columns added before it stay.
bool AddMissingColumns(const QStringList &columns, IDatabaseConnection &connection, const CDatabaseTableTemplate &table,
                       QString &error, QStringList *notes);
bool RenameColumn(IDatabaseConnection &connection, const CDatabaseTableTemplate &table, const QString &oldName,
                  const QString &newName, QString &error, QStringList *notes);
// table is the template under the new name; the old table's version rows move with it.
bool RenameTable(IDatabaseConnection &connection, const QString &oldName, const CDatabaseTableTemplate &table,
                 QString &error, QStringList *notes);

// The one step that creates the table at version 1 ("create %1 table").
bool CreateTableStep(IDatabaseConnection &connection, const CDatabaseTableTemplate &table, QString &error,
                     QStringList *notes);
