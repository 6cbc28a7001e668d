#pragma once

#include "server/accounts/userrecords.h"
#include "server/api/httprequest.h"

#include "server/api/httpresponse.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// What a route guard answers: nothing means the route goes on; otherwise the route
// answers exactly this response at once.
using GuardAnswer = std::optional<HttpResponse>;

// The caller of one request, filled by the guard prologue.
struct ApiCaller
{
    bool adminKey = false;   // carried the configured [Api] AuthToken
    bool localSetup = false; // loopback caller while there is no token and no user
    QByteArray token;
    QString userName;
    QString displayName;
    CDBUserRights rights;
};

// The action of a permission test, numbered as CDBUserRights::Allows numbers it.
enum class PermissionVerb : int { Read = 0, Add = 1, Change = 2, Delete = 3 };

// "view", "add to", "change" or "delete from".
QString permissionVerbWord(PermissionVerb verb);

// 403 "%1 may not %2 %3." unless the caller's rights allow verb on area.
GuardAnswer permissionRefusal(const ApiCaller &caller, const QString &area, PermissionVerb verb);
// The 403 message of the routes for administrators.
QString adminOnlyText();

// The client kind ("desktop", "phone" or "other") and the device name of a request.
void clientKindFromHeaders(const HttpRequest &request, QString &device, QString &kind);

QString noLoginYetText();

// What follows the scheme word "Bearer" (any case) and the spaces after it in an Authorization
// value, without the blanks and tabs around it; nothing for another scheme or none.
std::optional<QByteArrayView> bearerCredentials(const QByteArray &authorization);
std::optional<QByteArrayView> bearerCredentials(QByteArray &&) = delete; // would point into a temporary

// Compares the credentials of a "Bearer" Authorization value (see bearerCredentials) with
// the key, in constant time.
bool matchesAdminKey(const QByteArray &authorization, const QString &authToken);

// Whether a host as written in a Host header or an Origin names this PC: "localhost",
// 127.0.0.0/8 or ::1 ("[::1]"), any case, with or without a port.
bool isLoopbackHostHeader(const QByteArray &host);
bool isLoopbackOrigin(const QByteArray &origin);
// Whether a request may be served as the local set-up caller: its Host is absent or names
// this PC, and any Origin it carries names this PC too.
bool localSetupHostsAllowed(const HttpRequest &request);
QString localSetupRefusedText();
