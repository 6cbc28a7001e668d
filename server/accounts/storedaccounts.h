#pragma once

#include "server/accounts/accountdirectory.h"

class SessionStore;

// The accounts as ApiServer's guards see them: the login sessions of the server's session
// store, and the user tables and audit log of the database.
class StoredAccountDirectory final : public IAccountDirectory
{
public:
    explicit StoredAccountDirectory(SessionStore &sessions);

    bool findSession(const QByteArray &token, IDatabaseConnection *database, ApiSession &session) override;
    void dropSessions(const QString &userName, const QByteArray &keepToken) override;
    void setSessionIdleMs(qint64 idleMs) override;
    bool userTablesExist(IDatabaseConnection &database) override;
    int countUsers(IDatabaseConnection &database, QString &error) override;
    bool insertAudit(IDatabaseConnection &database, const AuditEntry &entry, QString &error) override;

private:
    SessionStore &sessions;
};
