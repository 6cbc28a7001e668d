#include "server/accounts/consoleusertools.h"

#include "server/app/entry.h"

// Until the accounts are part of this server, the user tools only say so.

int addAdminFromConsole(const ServerConfig &, const QString &)
{
    printError(QStringLiteral("this server cannot keep users yet: --add-admin is not available."));
    return 1;
}

int listAdmins(const ServerConfig &)
{
    printError(QStringLiteral("this server cannot keep users yet: --list-admins is not available."));
    return 1;
}
