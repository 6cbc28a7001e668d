#pragma once

#include "server/accounts/userrecords.h"

#include <QByteArray>
#include <QString>

class IDatabaseConnection;

// A live login session as the request guards see it.
struct ApiSession
{
    QByteArray token;
    QString userName;
    QString displayName;
    CDBUserRights rights;
};

// One row of the audit log, before the store trims and stamps it.
struct AuditEntry
{
    QString userName;
    QString address;
    QString action;
    QString subject;
    QString details;
    QString dateAdded;
};

// What ApiServer needs of the accounts: sessions, the user tables and the audit log.
// The accounts area implements it over its session store and tables; until then
// NullAccountDirectory stands in and knows no session and no user.
class IAccountDirectory
{
public:
    virtual ~IAccountDirectory() = default;

    // The live session of a token (its last use refreshed); false when there is none.
    // database is null when no open database is at hand.
    virtual bool findSession(const QByteArray &token, IDatabaseConnection *database, ApiSession &session) = 0;
    // Ends every session of userName (of everybody when empty) except keepToken's.
    virtual void dropSessions(const QString &userName, const QByteArray &keepToken) = 0;
    virtual void setSessionIdleMs(qint64 idleMs) = 0;

    // Whether the four account tables exist in the database; a failure answers false.
    virtual bool userTablesExist(IDatabaseConnection &database) = 0;
    // The number of users; -1 with the error text on a database error.
    virtual int countUsers(IDatabaseConnection &database, QString &error) = 0;

    virtual bool insertAudit(IDatabaseConnection &database, const AuditEntry &entry, QString &error) = 0;
};

class NullAccountDirectory final : public IAccountDirectory
{
public:
    bool findSession(const QByteArray &, IDatabaseConnection *, ApiSession &) override { return false; }
    void dropSessions(const QString &, const QByteArray &) override { }
    void setSessionIdleMs(qint64 idleMs) override { sessionIdleMs = idleMs; }
    bool userTablesExist(IDatabaseConnection &) override { return false; }
    int countUsers(IDatabaseConnection &, QString &) override { return 0; }
    bool insertAudit(IDatabaseConnection &, const AuditEntry &, QString &) override { return true; }

    qint64 sessionIdleMs = 28800000;
};
