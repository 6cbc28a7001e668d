#pragma once

// Throwaway SQLite databases for the schema and settings tests, and a connection wrapper
// that fails chosen statements or hides transaction support.

#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace schematest {

// Texts compared as std::string, so a failure prints them readably.
inline std::string Str(const QString &text)
{
    return text.toStdString();
}

inline std::string Str(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}


// Passes everything to the real connection, except that a statement containing FailWhen
// fails with FailError, and SupportsTransactions can be switched off.
class CInjectingConnection : public IDatabaseConnection
{
public:
    explicit CInjectingConnection(IDatabaseConnection &inner) : Inner(inner) {}

    bool Open(QString &error) override { return Inner.Open(error); }
    void Close() override { Inner.Close(); }
    bool IsOpen() const override { return Inner.IsOpen(); }
    bool Ping() override { return Inner.Ping(); }
    bool EnsureOpen(QString &error) override { return Inner.EnsureOpen(error); }
    QString DriverName() const override { return Inner.DriverName(); }
    QString LimitQuery(const QString &sql, int limit) const override { return Inner.LimitQuery(sql, limit); }
    QString Description() const override { return Inner.Description(); }
    CDBQueryResult Exec(const QString &sql, const QVariantList &values) override
    {
        Statements.append(sql);
        if (!FailWhen.isEmpty() && sql.contains(FailWhen)) {
            CDBQueryResult failed;
            failed.Error = FailError;
            return failed;
        }
        return Inner.Exec(sql, values);
    }
    CDBQueryResult ExecNamed(const QString &sql, const QVariantMap &values) override
    {
        return Inner.ExecNamed(sql, values);
    }
    bool SupportsTransactions() const override { return Transactions && Inner.SupportsTransactions(); }
    bool BeginTransaction(QString &error) override { return Inner.BeginTransaction(error); }
    bool Commit(QString &error) override { return Inner.Commit(error); }
    bool Rollback(QString &error) override { return Inner.Rollback(error); }
    QStringList Tables() const override { return Inner.Tables(); }

    IDatabaseConnection &Inner;
    QString FailWhen;
    QString FailError = QStringLiteral("injected failure");
    bool Transactions = true;
    QStringList Statements;
};

// An open connection to a new SQLite file in a folder of its own.
class TempDatabase
{
public:
    TempDatabase()
    {
        CDatabaseSettings settings;
        settings.Driver = QStringLiteral("QSQLITE");
        settings.DatabaseName = Dir.filePath(QStringLiteral("test.sqlite"));
        Connection = CreateDatabaseConnection(settings);
        QString error;
        Opened = Connection->Open(error);
        EXPECT_TRUE(Opened) << error.toStdString();
    }

    IDatabaseConnection &Db() { return *Connection; }

    // Runs each statement; a failure fails the test with the statement.
    void Run(const QStringList &statements)
    {
        for (const QString &sql : statements) {
            const CDBQueryResult result = Connection->Exec(sql, {});
            EXPECT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
        }
    }

    // The rows of a query, each row's values joined by "|", rows joined by ";".
    QString Rows(const QString &sql)
    {
        const CDBQueryResult result = Connection->Exec(sql, {});
        EXPECT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
        QStringList rows;
        for (const QVariantList &row : result.Rows) {
            QStringList values;
            for (const QVariant &value : row)
                values.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
            rows.append(values.join(QLatin1Char('|')));
        }
        return rows.join(QLatin1Char(';'));
    }

    // The user tables in the order they were made.
    QStringList TablesInOrder()
    {
        return Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"))
            .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }

    QTemporaryDir Dir;
    std::unique_ptr<IDatabaseConnection> Connection;
    bool Opened = false;
};

} // namespace schematest
