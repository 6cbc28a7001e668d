/*
 * Carries the account questions of the API over to the session store and to the functions on the
 * user tables and the audit log. It keeps no state but a reference to the store, which it does not
 * own, so the store must outlive it.
 */
#include "server/accounts/storedaccounts.h"

#include "server/accounts/auditlog.h"
#include "server/accounts/sessionstore.h"
#include "server/accounts/userstore.h"

StoredAccountDirectory::StoredAccountDirectory(SessionStore &sessions) : sessions(sessions) { }

bool StoredAccountDirectory::findSession(const QByteArray &token, IDatabaseConnection *database, ApiSession &session)
{
    const std::optional<LoginSession> found = sessions.find(token, database);
    if (!found)
        return false;
    // Reached only for a live session; on false the caller's session is left as it was. The times
    // and the change count stay behind in the store.
    session.token = found->token;
    session.userName = found->userName;
    session.displayName = found->displayName;
    session.rights = found->rights;
    return true;
}

void StoredAccountDirectory::dropSessions(const QString &userName, const QByteArray &keepToken)
{
    sessions.dropSessions(userName, keepToken);
}

void StoredAccountDirectory::setSessionIdleMs(qint64 idleMs)
{
    // Existing sessions are measured against the new time too, because the store compares with its
    // current value at each check.
    sessions.setIdleMs(idleMs);
}

bool StoredAccountDirectory::userTablesExist(IDatabaseConnection &database)
{
    return UserTablesExist(database);
}

int StoredAccountDirectory::countUsers(IDatabaseConnection &database, QString &error)
{
    return CountUsers(database, error);
}

bool StoredAccountDirectory::insertAudit(IDatabaseConnection &database, const AuditEntry &entry, QString &error)
{
    return CDBAccess_AuditLog::Insert(database, entry.userName, entry.address, entry.action, entry.subject,
                                      entry.details, entry.dateAdded, error);
}
