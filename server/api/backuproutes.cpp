/*
 * Answers GET, PUT and POST on one path, for administrators only: the state of the backups, a
 * change of their schedule, and a backup asked for by hand. The three routes share one access
 * whose caller check refuses with 503 while there is no backup manager, which is why the handlers
 * use the manager pointer without testing it. A backup that has begun is answered later, through a
 * sliced answer that waits for its run to end; one that could not begin is answered at once. Both
 * ways meet in answerBackup, so the same result gives the same status code and audit line.
 */
#include "server/api/backuproutes.h"

#include "server/api/apiserver.h"
#include "server/api/httpresponse.h"
#include "server/api/outcome.h"
#include "server/db/backupmanager.h"
#include "server/db/backupschedule.h"

namespace {

const QString BackupPath = QStringLiteral("/api/backup");

// The name handed to the manager as the one who asked; a caller without a user name still gets a
// readable text.
QString who(const ApiCaller &caller)
{
    return caller.userName.isEmpty() ? QStringLiteral("an administrator") : caller.userName;
}

HttpResponse getBackup(const RouteContext &context)
{
    return HttpResponse(context.api.backupManager()->statusJson());
}

HttpResponse putBackup(const RouteContext &context)
{
    BackupManager &backups = *context.api.backupManager();
    QString error;
    // The body goes to the manager as it came; what is wrong with its values comes back as Refused
    // and becomes a 400 with the manager's text.
    const Outcome stored = backupScheduleOutcome(backups.setSchedule(context.body, who(context.caller), error));
    if (GuardAnswer refused = answerOutcome(stored, error,
                                            OutcomeAnswers()
                                                .onErrorText(Outcome::Refused, 400)
                                                .onErrorText(Outcome::Unavailable, 503)
                                                .onErrorText(Outcome::Failed, 500)))
        return std::move(*refused);

    // Read after the change, so the audit line and the answer show what the manager now holds, not
    // what the body asked for.
    const QJsonObject status = backups.statusJson();
    const int periodHours = status.value(QStringLiteral("periodHours")).toInt();
    // With periodHours 24 and keep 7 the audit line reads "Every 24 hours; the newest 7 are
    // kept."; with 0, or without the key, it starts with "No automatic backups".
    const QString period =
        periodHours < 1 ? QStringLiteral("No automatic backups") : QStringLiteral("Every %1 hours").arg(periodHours);
    context.api.writeAudit(
        context.request, context.caller, QStringLiteral("backup schedule changed"), QString(),
        period + QStringLiteral("; the newest %1 are kept.").arg(status.value(QStringLiteral("keep")).toInt()));
    return HttpResponse(status);
}

// The answer of a requested backup, once it has come to result (a BackupRequestResult).
HttpResponse answerBackup(ApiServer &api, const HttpRequest &request, const ApiCaller &caller, int result,
                          const QString &error)
{
    const Outcome made = backupRequestOutcome(result);
    if (GuardAnswer refused =
            answerOutcome(made, error,
                          OutcomeAnswers().onErrorText(Outcome::Refused, 409).onErrorText(Outcome::Failed, 500)))
        return std::move(*refused);
    // Reached only once the refusals above are past, so a refused or failed backup leaves no audit
    // line here.
    api.writeAudit(request, caller, QStringLiteral("backup made"), QString(), QStringLiteral("Asked for by hand."));
    // Asked for again because a sliced answer comes here long after the route's caller check ran.
    BackupManager *backups = api.backupManager();
    if (!backups)
        return errorResponse(503, QStringLiteral("Backups are not available."));
    return HttpResponse(backups->statusJson(), HttpResponse::StatusCode::Created);
}

// The answer of a backup made beside the thread, given once it has ended; the thread answers
// the others meanwhile, writes too (the copy reads a state of its own).
class BackupAnswer : public SlicedAnswer
{
public:
    // Request and caller are copies, since the answer outlives the handler's context; the server
    // is only referred to and must outlive the answer.
    BackupAnswer(ApiServer &api, HttpRequest request, ApiCaller caller, std::shared_ptr<const BackupRun> run)
        : api(api), request(std::move(request)), caller(std::move(caller)), run(std::move(run))
    { }
    bool next() override { return run->ended; }
    // Turns the ended run into a result and error text, so it counts only once next has returned
    // true.
    HttpResponse take() override
    {
        QString error;
        const int result = backupRunResult(*run, error);
        return answerBackup(api, request, caller, result, error);
    }
    bool holdsWrites() const override { return false; }

private:
    ApiServer &api;
    HttpRequest request;
    ApiCaller caller;
    std::shared_ptr<const BackupRun> run;
};

HttpResponse postBackup(const RouteContext &context)
{
    BackupManager &backups = *context.api.backupManager();
    QString error;
    std::shared_ptr<const BackupRun> run;
    const int begun = backups.requestBackup(who(context.caller), run, error);
    // Without a begun backup there is no run to wait for, so the result is already final.
    if (begun != BackupRequestResult::Begun)
        return answerBackup(context.api, context.request, context.caller, begun, error);
    return HttpResponse::sliced(std::make_shared<BackupAnswer>(context.api, context.request, context.caller, run));
}

} // namespace

// The routes of server/api/backuproutes.h, in their order.
void ApiServer::registerBackupRoutes()
{
    // The manager's texts are written for the caller, and it logs its own failures.
    const RouteAccess access = RouteAccess::administrators()
                                   .refusingWith(QStringLiteral("Only an administrator may see to the backups."))
                                   .checking([this](const ApiCaller &) -> GuardAnswer {
                                       // The member is read at each request, not at registration.
                                       // The check comes before the body and database steps, so
                                       // its 503 wins over their refusals.
                                       if (!backups)
                                           return errorResponse(503, QStringLiteral("Backups are not available."));
                                       return std::nullopt;
                                   });
    // Asks for no database, so the status can be read while the database is not ready.
    addRoute(BackupPath, HttpMethod::Get, access, getBackup);
    addRoute(BackupPath, HttpMethod::Put,
             access.withBody()
                 .readingBody({{QLatin1String(BackupPeriodHoursKey), QStringLiteral("whole number"),
                                QStringLiteral("hours between automatic backups; 0 for none")},
                               {QLatin1String(BackupKeepKey), QStringLiteral("whole number"),
                                QStringLiteral("how many backups are kept")}})
                 .withDatabase(),
             putBackup);
    addRoute(BackupPath, HttpMethod::Post, access.withDatabase(), postBackup);
}
