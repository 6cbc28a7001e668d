#pragma once

#include "server/accounts/accountdirectory.h"
#include "server/db/databaseconnection.h"
#include "support/failingconnection.h"

#include <QHash>
#include <QList>

// A database connection whose state a test sets; it runs no statement.
using FakeDatabase = testsupport::FailingConnection;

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

    // A session of user (as name and display name) with these rights on tables.
    void addSession(const QByteArray &token, const QString &user, const QHash<QString, CDBTableRights> &tables)
    {
        ApiSession session{token, user, user, {}};
        session.rights.tables = tables;
        sessions.insert(token, session);
    }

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
