#pragma once

// The account routes, registered by ApiServer::registerAccountRoutes in this order:
//   GET    /api/session          who the caller is (any authenticated caller)
//   POST   /api/login            user name and password -> a session token (anybody)
//   POST   /api/logout           ends the caller's session
//   PUT    /api/password         the caller changes their own password (a logged-in user)
//   GET    /api/audit-log        newest entries first, ?limit=1..1000 (administrators)
//   GET    /api/users            POST /api/users      PUT, DELETE /api/users/<name>
//   GET    /api/groups           POST /api/groups     PUT, DELETE /api/groups/<name>
// Users and groups are for administrators only; no change may leave the server without
// an enabled administrator, unless the admin key or the local set-up caller makes it.

#include "server/accounts/userrecords.h"

#include "server/api/httpresponse.h"
#include <QString>
#include <QStringList>

class ApiServer;
class IDatabaseConnection;
class RouteContext;
class SessionStore;

// The handlers of the routes above; the registrar declares each route's guards.
class AccountRoutes
{
public:
    explicit AccountRoutes(ApiServer &api);

    HttpResponse getSession(const RouteContext &context);
    HttpResponse postLogin(const RouteContext &context);
    HttpResponse postLogout(const RouteContext &context);
    HttpResponse putPassword(const RouteContext &context);
    HttpResponse getAuditLog(const RouteContext &context);
    HttpResponse getUsers(const RouteContext &context);
    HttpResponse postUser(const RouteContext &context);
    HttpResponse putUser(const RouteContext &context);
    HttpResponse deleteUser(const RouteContext &context);
    HttpResponse getGroups(const RouteContext &context);
    HttpResponse postGroup(const RouteContext &context);
    HttpResponse putGroup(const RouteContext &context);
    HttpResponse deleteGroup(const RouteContext &context);

private:
    ApiServer &api;
    SessionStore &sessions;
    IDatabaseConnection *database; // ready once the route's database step has passed
};

// The group that the first user and --add-admin join.
QString administratorsGroupName();
QString administratorsGroupDescription();

// True at the first named group that exists and is an administrators' group; a group
// that is missing or cannot be read counts as none.
bool groupsIncludeAdmin(IDatabaseConnection &connection, const QStringList &groupNames);

// Audit details: "Administrators: may do everything.", "Rights on: a, b." or "No rights.".
QString groupRightsText(const CDBRecord_UserGroup &group);
// Audit details: "Groups: a, b" or "In no group", then "disabled", then "password reset",
// joined by "; " and ended with ".".
QString userSummaryText(const CDBRecord_User &user, bool passwordReset);
