#pragma once

#include "server/api/accountdirectory.h"
#include "server/db/databaseconnection.h"

#include <QHash>
#include <QList>

// A database connection whose state a test sets; it runs no statement.
class FakeDatabase : public IDatabaseConnection
{
public:
    bool open = true;
    bool canOpen = true;
    QString openError = QStringLiteral("connection refused");
    int ensureOpenCalls = 0;

    bool Open(QString &error) override
    {
        if (!canOpen) {
            error = openError;
            return false;
        }
        open = true;
        return true;
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    bool Ping() override { return open; }
    bool EnsureOpen(QString &error) override
    {
        ++ensureOpenCalls;
        return open || Open(error);
    }
    QString DriverName() const override { return QStringLiteral("QSQLITE"); }
    QString LimitQuery(const QString &sql, int) const override { return sql; }
    QString Description() const override { return QStringLiteral("fake"); }
    CDBQueryResult Exec(const QString &, const QVariantList &) override { return CDBQueryResult(); }
    CDBQueryResult ExecNamed(const QString &, const QVariantMap &) override { return CDBQueryResult(); }
    bool SupportsTransactions() const override { return false; }
    bool BeginTransaction(QString &) override { return false; }
    bool Commit(QString &) override { return false; }
    bool Rollback(QString &) override { return false; }
    QStringList Tables() const override { return {}; }
};

// Accounts a test fills: sessions by token, whether the tables exist, the user count.
class FakeAccounts : public IAccountDirectory
{
public:
    QHash<QByteArray, ApiSession> sessions;
    bool tablesExist = true;
    int users = 0; // -1: the count fails
    QList<AuditEntry> audit;
    bool auditFails = false;
    qint64 idleMs = 0;
    int tableChecks = 0;

    bool findSession(const QByteArray &token, IDatabaseConnection *, ApiSession &session) override
    {
        if (!sessions.contains(token))
            return false;
        session = sessions.value(token);
        return true;
    }
    void dropSessions(const QString &userName, const QByteArray &keepToken) override
    {
        for (auto it = sessions.begin(); it != sessions.end();) {
            if ((userName.isEmpty() || it->userName == userName) && it.key() != keepToken)
                it = sessions.erase(it);
            else
                ++it;
        }
    }
    void setSessionIdleMs(qint64 ms) override { idleMs = ms; }
    bool userTablesExist(IDatabaseConnection &) override
    {
        ++tableChecks;
        return tablesExist;
    }
    int countUsers(IDatabaseConnection &, QString &error) override
    {
        if (users < 0)
            error = QStringLiteral("disk I/O error");
        return users;
    }
    bool insertAudit(IDatabaseConnection &, const AuditEntry &entry, QString &error) override
    {
        if (auditFails) {
            error = QStringLiteral("no such table: VL_AuditLog");
            return false;
        }
        audit.append(entry);
        return true;
    }
};
