#include "server/api/backuproutes.h"

#include "server/api/apiserver.h"
#include "server/api/outcome.h"
#include "server/db/backupmanager.h"

namespace {

const QString kBackupPath = QStringLiteral("/api/backup");

QString who(const ApiCaller &caller)
{
    return caller.userName.isEmpty() ? QStringLiteral("an administrator") : caller.userName;
}

} // namespace

void ApiServer::registerBackupRoutes()
{
    // The manager's texts are written for the caller, and it logs its own failures.
    const RouteAccess access = RouteAccess::administrators()
                                   .refusingWith(QStringLiteral("Only an administrator may see to the backups."))
                                   .checking([this](const ApiCaller &) -> GuardAnswer {
                                       if (!backups)
                                           return errorResponse(503, QStringLiteral("Backups are not available."));
                                       return std::nullopt;
                                   });
    addRoute(kBackupPath, HttpMethod::Get, access,
             [this](const RouteContext &context) { return BackupRoutes(*this).getBackup(context); });
    addRoute(kBackupPath, HttpMethod::Put, access.withBody().withDatabase(),
             [this](const RouteContext &context) { return BackupRoutes(*this).putBackup(context); });
    addRoute(kBackupPath, HttpMethod::Post, access.withDatabase(),
             [this](const RouteContext &context) { return BackupRoutes(*this).postBackup(context); });
}

HttpResponse BackupRoutes::getBackup(const RouteContext &)
{
    return HttpResponse(api.backupManager()->statusJson());
}

HttpResponse BackupRoutes::putBackup(const RouteContext &context)
{
    BackupManager &backups = *api.backupManager();
    QString error;
    const Outcome stored = backupScheduleOutcome(backups.setSchedule(context.body, who(context.caller), error));
    if (GuardAnswer refused = answerOutcome(stored, error,
                                            OutcomeAnswers()
                                                .onErrorText(Outcome::Refused, 400)
                                                .onErrorText(Outcome::Unavailable, 503)
                                                .onErrorText(Outcome::Failed, 500)))
        return std::move(*refused);

    const QJsonObject status = backups.statusJson();
    const int periodHours = status.value(QStringLiteral("periodHours")).toInt();
    const QString period =
        periodHours < 1 ? QStringLiteral("No automatic backups") : QStringLiteral("Every %1 hours").arg(periodHours);
    api.writeAudit(context.request, context.caller, QStringLiteral("backup schedule changed"), QString(),
                   period
                       + QStringLiteral("; the newest %1 are kept.").arg(status.value(QStringLiteral("keep")).toInt()));
    return HttpResponse(status);
}

HttpResponse BackupRoutes::postBackup(const RouteContext &context)
{
    BackupManager &backups = *api.backupManager();
    QString error;
    const Outcome made = backupRequestOutcome(backups.requestBackup(who(context.caller), error));
    if (GuardAnswer refused =
            answerOutcome(made, error,
                          OutcomeAnswers().onErrorText(Outcome::Refused, 409).onErrorText(Outcome::Failed, 500)))
        return std::move(*refused);
    api.writeAudit(context.request, context.caller, QStringLiteral("backup made"), QString(),
                   QStringLiteral("Asked for by hand."));
    return HttpResponse(backups.statusJson(), HttpResponse::StatusCode::Created);
}
