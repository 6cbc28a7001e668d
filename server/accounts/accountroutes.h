#pragma once

#include "server/accounts/userrecords.h"

#include <QString>
#include <QStringList>

class IDatabaseConnection;

// True at the first named group that exists and is an administrators' group; a group
// that is missing or cannot be read counts as none.
bool groupsIncludeAdmin(IDatabaseConnection &connection, const QStringList &groupNames);

// Audit details: "Administrators: may do everything.", "Rights on: a, b." or "No rights.".
QString groupRightsText(const CDBRecord_UserGroup &group);
// Audit details: "Groups: a, b" or "In no group", then "disabled", then "password reset",
// joined by "; " and ended with ".".
QString userSummaryText(const CDBRecord_User &user, bool passwordReset);

// The account routes, in this order:
//   GET    /api/session          who the caller is (any authenticated caller)
//   POST   /api/login            user name and password -> a session token (anybody)
//   POST   /api/logout           ends the caller's session
//   PUT    /api/password         the caller changes their own password (a logged-in user)
//   GET    /api/audit-log        newest entries first, ?limit=1..1000 (administrators)
//   GET    /api/users            POST /api/users      PUT, DELETE /api/users/<name>
//   GET    /api/groups           POST /api/groups     PUT, DELETE /api/groups/<name>
// Users and groups are for administrators only; no change may leave the server without
// an enabled administrator, unless the admin key or the local set-up caller makes it.
// Registered by ApiServer::registerAccountRoutes (server/accounts/accountroutes.cpp).
