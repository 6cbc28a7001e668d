// GET, PUT and POST /api/backup: the backup status, the schedule and a backup made now.
// Administrators only.

#include "server/api/apiserver.h"
#include "server/db/backupmanager.h"

#include <QHttpServer>

namespace {

// Serves the backup endpoint: GET reports the status, PUT changes the schedule and POST asks for a
// backup now. Each handler first passes backupAdministrator, which fills in the caller and makes
// sure there is a backup manager to call; PUT and POST also need the database. The manager's
// numeric result is then turned into an HTTP status, and a change that succeeded is audited before
// the fresh status is sent back.
const QString kBackupPath = QStringLiteral("/api/backup");

QString who(const ApiCaller &caller)
{
    return caller.userName.isEmpty() ? QStringLiteral("an administrator") : caller.userName;
}

} // namespace

void ApiServer::registerBackupRoutes()
{
    addRoute(kBackupPath, HttpMethod::Get, RouteAccess::administrators(),
             [this](const HttpRequest &request) { return getBackup(request); });
    addRoute(kBackupPath, HttpMethod::Put, RouteAccess::administrators(),
             [this](const HttpRequest &request) { return putBackup(request); });
    addRoute(kBackupPath, HttpMethod::Post, RouteAccess::administrators(),
             [this](const HttpRequest &request) { return postBackup(request); });
}

GuardAnswer ApiServer::backupAdministrator(const HttpRequest &request, ApiCaller &caller)
{
    if (GuardAnswer refused = authenticateCaller(request, caller))
        return refused;
    // Tested here as well as named at registration, so the handlers' guard holds by itself. It
    // comes before the 503 below, so a caller without the right gets 403 whether or not backups
    // exist.
    if (!caller.rights.isAdmin)
        return errorResponse(403, QStringLiteral("Only an administrator may see to the backups."));
    // The handlers use backups without a test of their own and rely on this one.
    if (!backups)
        return errorResponse(503, QStringLiteral("Backups are not available."));
    return std::nullopt;
}

QHttpServerResponse ApiServer::getBackup(const HttpRequest &request)
{
    ApiCaller caller;
    // The response type can only be moved, so a refusal is moved out of its optional.
    if (GuardAnswer refused = backupAdministrator(request, caller))
        return std::move(*refused);
    return QHttpServerResponse(backups->statusJson());
}

QHttpServerResponse ApiServer::putBackup(const HttpRequest &request)
{
    ApiCaller caller;
    if (GuardAnswer refused = backupAdministrator(request, caller))
        return std::move(*refused);
    QJsonObject body;
    if (GuardAnswer refused = readJsonBody(request, body, 0))
        return std::move(*refused);
    if (GuardAnswer refused = requireDatabase())
        return std::move(*refused);

    QString error;
    // The codes belong to this call alone: 2 is 503 here but 409 in postBackup.
    switch (backups->setSchedule(body, who(caller), error)) {
    case 0:
        break;
    case 1:
        return errorResponse(400, error);
    case 2:
        return errorResponse(503, error);
    default:
        return errorResponse(500, error);
    }

    // Read back after the change, so the audit line and the answer show the schedule as the
    // manager reports it, also for members the body left out. Example: 24 and 14 give "Every 24
    // hours; the newest 14 are kept."
    const QJsonObject status = backups->statusJson();
    const int periodHours = status.value(QStringLiteral("periodHours")).toInt();
    const QString period = periodHours < 1 ? QStringLiteral("No automatic backups")
                                           : QStringLiteral("Every %1 hours").arg(periodHours);
    writeAudit(request, caller, QStringLiteral("backup schedule changed"), QString(),
               period + QStringLiteral("; the newest %1 are kept.").arg(status.value(QStringLiteral("keep")).toInt()));
    return QHttpServerResponse(status);
}

QHttpServerResponse ApiServer::postBackup(const HttpRequest &request)
{
    ApiCaller caller;
    if (GuardAnswer refused = backupAdministrator(request, caller))
        return std::move(*refused);
    if (GuardAnswer refused = requireDatabase())
        return std::move(*refused);

    QString error;
    switch (backups->requestBackup(who(caller), error)) {
    case 0:
        break;
    case 2:
        return errorResponse(409, error);
    default:
        return errorResponse(500, error);
    }
    // Reached only on result 0, so a refused or failed request leaves no "backup made" entry.
    writeAudit(request, caller, QStringLiteral("backup made"), QString(), QStringLiteral("Asked for by hand."));
    return QHttpServerResponse(backups->statusJson(), QHttpServerResponder::StatusCode::Created);
}
