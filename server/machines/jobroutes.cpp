#include "server/machines/jobroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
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

#include <optional>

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

// The view of a job, made over a snapshot a few assemblies at a time (BodySlices): the view of
// a job of thousands of assemblies holds the one thread no longer than a slice, and the answer of
// a step, made after its write committed, leaves the write's turn to the write alone. The
// snapshot reads only: the view changes nothing.
class JobViewWork
{
public:
    JobViewWork(IDatabaseConnection &db, QString id) : db(db), id(std::move(id)) { }

    bool Step(int ms, QString &error)
    {
        return RunUnitsFor(
            ms, [this, &error] { return unit(error); }, [this] { return Done(); });
    }
    bool Done() const { return stage == Stage::Done; }
    // Its answer, once done.
    HttpResponse Answer() { return std::move(*answer); }

private:
    enum class Stage { Job, Schedule, OwnSchedule, Views, Body, Done };
    // The views of this many assemblies a unit: a few ms in an optimised build.
    static constexpr int AssembliesAUnit = 32;

    IDatabaseConnection &db;
    const QString id;
    Stage stage = Stage::Job;
    CDBRecord_Job job;
    std::unique_ptr<CJobCostSummaryMaking> making = NewJobCostSummaryMaking(id);
    QMap<QString, CDBRecord_ScheduleEntry> schedule;
    bool hasEntry = false;
    CDBRecord_ScheduleEntry own;
    std::optional<HttpResponse> answer;

    // A refusal or failure is the answer: true, for it is not the work's own failure.
    bool end(HttpResponse response)
    {
        answer.emplace(std::move(response));
        stage = Stage::Done;
        return true;
    }

    bool unit(QString &error)
    {
        switch (stage) {
        case Stage::Job:
            return readJob(error);
        case Stage::Schedule:
            readSchedule();
            return true;
        case Stage::OwnSchedule:
            readOwnSchedule();
            return true;
        case Stage::Views:
            // A unit reads one kind of the assemblies' rows, or makes the views of a few.
            if (!making->Next(db, AssembliesAUnit, error))
                return assembliesUnread(error);
            if (making->Done())
                stage = Stage::Body;
            return true;
        case Stage::Body:
            return end(body());
        case Stage::Done:
            break;
        }
        return true;
    }

    bool assembliesUnread(const QString &error)
    {
        qCWarning(lcApi).noquote() << QStringLiteral("reading the assemblies of job %1 failed: %2").arg(id, error);
        return end(errorResponse(500, QStringLiteral("The job's assemblies could not be read.")));
    }

    bool readJob(QString &error)
    {
        const int found = CDBAccess_Jobs::Get(db, id, job, error);
        if (found == DBResult::NotFound)
            return end(errorResponse(404, noJobText(id)));
        if (found != DBResult::Done) {
            qCWarning(lcApi).noquote() << QStringLiteral("loading job %1 failed: %2").arg(id, error);
            return end(errorResponse(500, QStringLiteral("The job could not be read.")));
        }
        stage = Stage::Schedule;
        return true;
    }

    // An unreadable schedule leaves the assemblies unscheduled: the rest of the view stands.
    void readSchedule()
    {
        QString error;
        if (!CDBAccess_Schedule::ListForJob(db, id, schedule, error)) {
            qCWarning(lcApi).noquote()
                << QStringLiteral("reading the schedule of the assemblies of job %1 failed: %2").arg(id, error);
            schedule.clear();
        }
        stage = Stage::OwnSchedule;
    }

    void readOwnSchedule()
    {
        QString error;
        QString problem;
        QList<ScheduleMachineOption> options;
        if (CDBAccess_Schedule::LoadForOwner(db, TableKey::Jobs, id, UtcNowSeconds(), hasEntry, own, problem, options,
                                             error)
            == DBResult::Error)
            qCWarning(lcApi).noquote() << QStringLiteral("reading the schedule of job %1 failed: %2").arg(id, error);
        stage = Stage::Views;
    }

    HttpResponse body()
    {
        const CDBJobCostSummary summary = making->Take();
        CJsonText assemblies;
        assemblies.reserve(summary.assemblies.size() * 320 + 16);
        int scheduled = 0;
        WriteAssemblies(assemblies, summary.assemblies, schedule, scheduled);
        QJsonArray lines;
        for (const CDBAssemblyPartLine &line : std::as_const(summary.lines))
            lines.append(AssemblyNeedsToJson(line));

        QJsonObject view = job.ToJson();
        view.insert(QStringLiteral("status"), JobStateOf(summary));
        view.insert(QStringLiteral("planned"), summary.planned);
        view.insert(QStringLiteral("reserved"), summary.reserved);
        view.insert(QStringLiteral("built"), summary.built);
        // Written in its place below.
        view.insert(QStringLiteral("assemblies"), QJsonArray());
        view.insert(QStringLiteral("lines"), lines);
        view.insert(QStringLiteral("totalCost"), summary.totalCost);
        view.insert(QStringLiteral("complete"), summary.complete);
        view.insert(QStringLiteral("estimated"), summary.estimated);
        view.insert(QStringLiteral("scheduledAssemblies"), scheduled);
        view.insert(QStringLiteral("ownSchedule"), hasEntry ? own.ToJson() : QJsonObject());
        // The rest of the view is a few members: written as an object, the assemblies' text in
        // the place of its empty array. A text member holds no unescaped quote, so the key with
        // its empty array is there once, at the top level.
        QByteArray text = QJsonDocument(view).toJson(QJsonDocument::Compact);
        const QByteArray empty = QByteArrayLiteral("\"assemblies\":[]");
        const qsizetype at = text.indexOf(empty);
        text.replace(at + empty.size() - 2, 2, assemblies.take());
        return HttpResponse(QByteArrayLiteral("application/json"), std::move(text));
    }
};

// The job view of the path's job, or the answer when it cannot be made, in slices from a
// snapshot taken when its turn comes (after the step that answers it committed).
HttpResponse JobView(const RouteContext &context)
{
    return snapshotSlices<BodySlices<JobViewWork>>(
        context,
        OutcomeAnswers(lcApi, QStringLiteral("reading job %1").arg(context.argument()),
                       QStringLiteral("The job could not be read.")),
        [](JobViewWork &work) { return work.Answer(); }, context.argument());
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
