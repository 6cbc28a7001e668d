#include "server/machines/jobroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/commandroute.h"
#include "server/db/fieldtable.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/machines/schedule.h"
#include "server/production/build.h"
#include "server/production/costviews.h"
#include "server/production/job.h"
#include "server/stock/lotfields.h"
#include "shared/jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString noJobText(const QString &id)
{
    return QStringLiteral("no job with ID %1").arg(id);
}

// The view's assemblies as JSON text, each the object JobAssembliesToJson gives with its place on
// the schedule (the texts empty when it has none); counts those on the schedule. Written as
// they are read: a job of thousands of assemblies made as JSON objects first cost more than
// reading them.
void WriteAssemblies(CJsonText &json, const QList<CDBJobAssemblyLine> &lines,
                     const QMap<QString, CDBRecord_ScheduleEntry> &schedule, int &scheduled)
{
    const CDBRecord_ScheduleEntry none;
    json.beginArray();
    for (const CDBJobAssemblyLine &line : lines) {
        const auto entry = schedule.constFind(line.id);
        const bool onSchedule = entry != schedule.cend();
        const CDBRecord_ScheduleEntry &on = onSchedule ? entry.value() : none;
        scheduled += onSchedule ? 1 : 0;
        // The keys in the sorted order of a JSON object.
        json.beginObject();
        json.booleanField("complete", line.complete);
        json.stringField("cost", line.cost);
        json.stringField("endsAt", on.EndsAt);
        json.booleanField("estimated", line.estimated);
        json.stringField("id", line.id);
        json.stringField("machineId", on.MachineID);
        json.stringField("machineName", on.MachineName);
        json.stringField("name", line.name);
        json.stringField("partId", line.partId);
        json.stringField("partName", line.partName);
        json.stringField("quantity", line.quantity);
        json.stringField("scheduleProblem", on.Problem);
        json.booleanField("scheduled", onSchedule);
        json.stringField("startsAt", on.StartsAt);
        json.stringField("status", line.status);
        json.endObject();
    }
    json.endArray();
}

// The job view of the path's job, or the answer when it cannot be made.
HttpResponse JobView(const RouteContext &context)
{
    const QString &id = context.argument();
    IDatabaseConnection &db = context.database();
    CDBRecord_Job job;
    QString error;
    const int found = CDBAccess_Jobs::Get(db, id, job, error);
    if (found == DBResult::NotFound)
        return errorResponse(404, noJobText(id));
    if (found != DBResult::Done) {
        qCWarning(lcApi).noquote() << QStringLiteral("loading job %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The job could not be read."));
    }
    CDBJobCostSummary summary;
    if (!CDBAccess_Jobs::GetCostSummary(db, id, summary, error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("reading the assemblies of job %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The job's assemblies could not be read."));
    }
    // An unreadable schedule leaves the assemblies unscheduled: the rest of the view stands.
    QMap<QString, CDBRecord_ScheduleEntry> schedule;
    if (!CDBAccess_Schedule::ListForJob(db, id, schedule, error)) {
        qCWarning(lcApi).noquote()
            << QStringLiteral("reading the schedule of the assemblies of job %1 failed: %2").arg(id, error);
        schedule.clear();
    }
    CJsonText assemblies;
    assemblies.reserve(summary.assemblies.size() * 320 + 16);
    int scheduled = 0;
    WriteAssemblies(assemblies, summary.assemblies, schedule, scheduled);
    QJsonArray lines;
    for (const CDBAssemblyPartLine &line : std::as_const(summary.lines))
        lines.append(AssemblyNeedsToJson(line));

    QJsonObject answer = job.ToJson();
    answer.insert(QStringLiteral("status"), JobStateOf(summary));
    answer.insert(QStringLiteral("planned"), summary.planned);
    answer.insert(QStringLiteral("reserved"), summary.reserved);
    answer.insert(QStringLiteral("built"), summary.built);
    // Written in its place below.
    answer.insert(QStringLiteral("assemblies"), QJsonArray());
    answer.insert(QStringLiteral("lines"), lines);
    answer.insert(QStringLiteral("totalCost"), summary.totalCost);
    answer.insert(QStringLiteral("complete"), summary.complete);
    answer.insert(QStringLiteral("estimated"), summary.estimated);
    answer.insert(QStringLiteral("scheduledAssemblies"), scheduled);

    bool hasEntry = false;
    CDBRecord_ScheduleEntry own;
    QString problem;
    QList<ScheduleMachineOption> options;
    if (CDBAccess_Schedule::LoadForOwner(db, TableKey::Jobs, id, UtcNowSeconds(), hasEntry, own, problem, options,
                                         error)
        == DBResult::Error)
        qCWarning(lcApi).noquote() << QStringLiteral("reading the schedule of job %1 failed: %2").arg(id, error);
    answer.insert(QStringLiteral("ownSchedule"), hasEntry ? own.ToJson() : QJsonObject());
    // The rest of the view is a few members: written as an object, the assemblies' text in the
    // place of its empty array. A text member holds no unescaped quote, so the key with its
    // empty array is there once, at the top level.
    QByteArray body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    const QByteArray empty = QByteArrayLiteral("\"assemblies\":[]");
    const qsizetype at = body.indexOf(empty);
    body.replace(at + empty.size() - 2, 2, assemblies.take());
    return HttpResponse(QByteArrayLiteral("application/json"), std::move(body));
}

HttpResponse getJobAssemblies(const RouteContext &context)
{
    return JobView(context);
}

// 404 when the path's job is not there; a failed look-up lets the step go on, which
// reports its own failures.
bool jobIsMissing(const RouteContext &context)
{
    CDBRecord_Job job;
    QString error;
    return CDBAccess_Jobs::Get(context.database(), context.argument(), job, error) == DBResult::NotFound;
}

// The answer of a step that ran: the job view after Done, else its refusal or failure
// (the warning names the step's path word).
HttpResponse stepAnswer(const RouteContext &context, const QString &word, int result, const QString &error)
{
    if (result == CheckedWrite::Done)
        return JobView(context);
    // The engine names no missing job (the look-up before it did): both of its refusals are one.
    if (result == CheckedWrite::NotFound || result == CheckedWrite::Refused)
        return errorResponse(409, error);
    qCWarning(lcApi).noquote() << QStringLiteral("%1 of job %2 failed: %3").arg(word, context.argument(), error);
    return errorResponse(500, QStringLiteral("That could not be done; nothing was changed."));
}

HttpResponse postJobReserve(const RouteContext &context)
{
    if (jobIsMissing(context))
        return errorResponse(404, noJobText(context.argument()));
    QString error;
    const int result = CDBAccess_Jobs::Reserve(context.database(), context.argument(), context.caller.userName,
                                               UtcNowMilliseconds(), error);
    return stepAnswer(context, QStringLiteral("reserve"), result, error);
}

HttpResponse postJobRelease(const RouteContext &context)
{
    if (jobIsMissing(context))
        return errorResponse(404, noJobText(context.argument()));
    QString error;
    const int result = CDBAccess_Jobs::Release(context.database(), context.argument(), error);
    return stepAnswer(context, QStringLiteral("release"), result, error);
}

HttpResponse postJobBuild(const RouteContext &context)
{
    if (jobIsMissing(context))
        return errorResponse(404, noJobText(context.argument()));
    QString error;
    const int result = CDBAccess_Jobs::Build(context.database(), context.argument(), ReadLotLocations(context.body),
                                             context.caller.userName, UtcNowMilliseconds(), error);
    return stepAnswer(context, QStringLiteral("build"), result, error);
}

} // namespace

// The routes of server/machines/jobroutes.h, in their order.
void ApiServer::registerJobRoutes()
{
    ApiServer &api = *this;
    using Method = HttpMethod;
    const QString jobs = QStringLiteral("/api/jobs/<arg>/");
    api.addRoute(jobs + QStringLiteral("assemblies"), Method::Get,
                 RouteAccess::right(RightsArea::Jobs, PermissionVerb::Read)
                     .andRight(RightsArea::Assemblies, PermissionVerb::Read)
                     .withDatabase(),
                 getJobAssemblies);
    // The steps set stock aside, give it back or use it up: its right too. A job's right
    // beyond reading is not asked: the steps change its assemblies, not the job.
    const RouteAccess step = RouteAccess::right(RightsArea::Assemblies, PermissionVerb::Change)
                                 .andRight(RightsArea::PartInventory, PermissionVerb::Change);
    api.addRoute(jobs + QStringLiteral("reserve"), Method::Post, step.withDatabase(), postJobReserve);
    api.addRoute(jobs + QStringLiteral("release"), Method::Post, step.withDatabase(), postJobRelease);
    api.addRoute(jobs + QStringLiteral("build"), Method::Post,
                 step.withBody().readingBody(bodyKeysOf(LotLocationKeys())).withDatabase(), postJobBuild);
}
