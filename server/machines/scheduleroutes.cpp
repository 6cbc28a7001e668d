/*
 * Answers the HTTP requests on the machine schedule: the whole list, and the view of one assembly
 * or job together with the writes that change it. The /job routes are command routes sharing one
 * work object: a body step reads the owner and asks the right, an execute step does the database
 * work and leaves the finished view in that object, an answers step words what went wrong, and a
 * done step hands the view out. The list is made instead in timed slices over a snapshot and
 * written straight as text. Registration at the end ties paths, methods and rights to these
 * functions.
 */
#include "server/machines/scheduleroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
#include "server/api/commandroute.h"
#include "server/api/guards.h"
#include "server/catalogue/attachmentroutes.h"
#include "server/db/fieldtable.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/validators.h"
#include "server/db/writeunit.h"
#include "server/machines/plannedwork.h"
#include "server/machines/schedule.h"
#include "server/production/job.h"
#include "shared/jsontext.h"

#include <QElapsedTimer>
#include <QJsonArray>

namespace {

// Longest value a body member may have: an ID column holds 200 characters, a time 30.
constexpr int MaxScheduleValue = 200;

bool IsOwnerTable(const QString &table)
{
    // The check for query and body alike: any other table name is turned down with a 400 before a
    // right is asked or the database is used.
    return table == TableKey::Assemblies || table == TableKey::Jobs;
}

QString NotScheduledText()
{
    return QStringLiteral("The assembly could not be scheduled.");
}

QString NotReadText()
{
    return QStringLiteral("The schedule could not be read.");
}

// For "assemblies" it gives "There is no such assembly.", for "jobs" "There is no such job.".
QString NoSuchOwnerText(const QString &ownerTable)
{
    return QStringLiteral("There is no such %1.").arg(ScheduleKindWord(ownerTable));
}

QString SayWhichText()
{
    return QStringLiteral("Say which assembly: \"ownerTable\" (assemblies or jobs) and \"ownerId\".");
}

// Has the parameters TestedBy calls its checks with; label and limit stay unnamed because the
// message is about both owner members at once, whichever of them is wrong.
bool OwnerTableNamed(const QString &value, const QString &, int, QString &error)
{
    if (IsOwnerTable(value))
        return true;
    error = SayWhichText();
    return false;
}

// A text the schedule stores: no character a column cannot keep, and no longer than it.
bool StorableScheduleText(const QString &value, const QString &label, int limit, QString &error)
{
    if (!CheckStorableText(value, label, error))
        return false;
    // The limit itself still fits: with 200, a text of 200 UTF-16 units passes and one of 201 is
    // refused.
    if (value.size() <= limit)
        return true;
    // The label is filled in before the number, so a label must not hold a "%2" of its own; the
    // ones used here are fixed member names.
    error = QStringLiteral("%1 is longer than %2 characters.").arg(label).arg(limit);
    return false;
}

bool OwnerIdGiven(const QString &value, const QString &label, int limit, QString &error)
{
    // Tested before the storable check, so that a missing ID gets the message naming both owner
    // members and not one about its characters or length. The other two IDs and times may be
    // empty, so they go to StorableScheduleText directly.
    if (value.isEmpty()) {
        error = SayWhichText();
        return false;
    }
    return StorableScheduleText(value, label, limit, error);
}

// A value of another kind reads as the empty text, as the route always took it.
const CDBFieldTable<CScheduleOwnerRequest> &ScheduleOwnerBodyFields()
{
    using R = CScheduleOwnerRequest;
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid. ScheduleJobBodyKeys describes the body from this same table, so a member added
    // here is both read and described.
    static const CDBFieldTable<R> table({
        BodyText(QStringLiteral("ownerTable"), &R::ownerTable).Loosely().TestedBy(&OwnerTableNamed),
        BodyText(QStringLiteral("ownerId"), &R::ownerId)
            .Loosely()
            .TestedBy(&OwnerIdGiven, QStringLiteral("\"ownerId\""), MaxScheduleValue),
        BodyText(QStringLiteral("machineId"), &R::machineId)
            .Loosely()
            .TestedBy(&StorableScheduleText, QStringLiteral("\"machineId\""), MaxScheduleValue),
        BodyText(QStringLiteral("startsAt"), &R::startsAt)
            .Loosely()
            .TestedBy(&StorableScheduleText, QStringLiteral("\"startsAt\""), MaxScheduleValue),
    });
    return table;
}

} // namespace

// The request is filled even when the answer is false, so a caller must go by the result.
// machineId and startsAt end up empty, whatever the request held before.
bool ReadScheduleOwner(const QString &table, const QString &key, CScheduleOwnerRequest &request, QString &error)
{
    request = CScheduleOwnerRequest();
    request.ownerTable = table;
    request.ownerId = key;
    if (IsOwnerTable(request.ownerTable) && !request.ownerId.isEmpty())
        return true;
    error = QStringLiteral("Say which assembly: ?table=assemblies (or jobs) &key=<its ID>.");
    return false;
}

bool ReadScheduleOwnerBody(const QJsonObject &body, CScheduleOwnerRequest &request, QString &error)
{
    // Cleared first, so nothing of an earlier use of the request is left over when a member is
    // missing from the body.
    request = CScheduleOwnerRequest();
    return ScheduleOwnerBodyFields().ReadChecked(body, request, error);
}

namespace {

// The schedule view of one assembly or job.
HttpResponse scheduleOwnerResponse(const RouteContext &context, const QString &ownerTable, const QString &ownerId)
{
    // Used by GET and, after a successful write, by PUT and DELETE, so all three answer the same
    // shape. Errors are turned into complete responses here, not passed on to the caller.
    IDatabaseConnection &db = context.database();
    bool scheduled = false;
    CDBRecord_ScheduleEntry entry;
    QString problem;
    QList<ScheduleMachineOption> options;
    QString error;
    switch (CDBAccess_Schedule::LoadForOwner(db, ownerTable, ownerId, UtcNowSeconds(), scheduled, entry, problem,
                                             options, error)) {
    case CheckedWrite::Done:
        break;
    case CheckedWrite::NotFound:
        return errorResponse(404, NoSuchOwnerText(ownerTable));
    case CheckedWrite::Refused:
        return errorResponse(400, error);
    // The database's own text goes to the log only; the client gets the fixed sentence. A refusal
    // above differs: its text is written for the reader and is sent.
    default:
        qCWarning(lcApi).noquote()
            << QStringLiteral("reading the schedule of %1 %2 failed: %3").arg(ownerTable, ownerId, error);
        return errorResponse(500, NotReadText());
    }
    QJsonArray machines;
    // as_const keeps the loop from detaching, and so copying, the shared list.
    for (const ScheduleMachineOption &option : std::as_const(options))
        machines.append(option.ToJson());
    // Machines the template plans with but that are not put down yet are offered only when nothing
    // already stands against scheduling the owner. They are an extra: if reading them fails, that
    // is logged and the view is still answered.
    if (problem.isEmpty()) {
        QList<ScheduleMachineOption> planned;
        if (!PlannedMachinesNotPutDown(db, ownerTable, ownerId, UtcNowSeconds(), scheduled ? entry.ID : QString(),
                                       planned, error))
            qCWarning(lcApi).noquote() << QStringLiteral("reading the machines the template of %1 %2 plans with "
                                                         "failed: %3")
                                              .arg(ownerTable, ownerId, error);
        for (const ScheduleMachineOption &option : std::as_const(planned)) {
            QJsonObject json = option.ToJson();
            // Tells these options from the ones above, which carry no such member.
            json.insert(QStringLiteral("planned"), true);
            machines.append(json);
        }
    }
    // "jobId" holds the owner's ID for an assembly too; "ownerTable" says which kind it is.
    // "entry" is an empty object, not a missing member, when nothing is scheduled.
    return HttpResponse(QJsonObject{{QStringLiteral("ownerTable"), ownerTable},
                                    {QStringLiteral("jobId"), ownerId},
                                    {QStringLiteral("scheduled"), scheduled},
                                    {QStringLiteral("entry"), scheduled ? entry.ToJson() : QJsonObject()},
                                    {QStringLiteral("problem"), problem},
                                    {QStringLiteral("machines"), machines}});
}

// A /job route's request: its table and key, and once the route's work is done, the view of
// them that it answers.
struct ScheduleJobWork
{
    // Filled by the route's body step, before execute runs.
    CScheduleOwnerRequest request;
    // Empty until execute has set it, which it must do before it returns Done.
    std::optional<HttpResponse> view;
    QString jobName; // of a job that cannot be scheduled as a whole
    // How far a PUT has come. It is moved on before each part starts, so that after a failure the
    // answers step can tell which part it was.
    enum Step { Job, PutDown, Schedule } step = Job;
};

// The table and key of the query, then the owner's right (the machines' is declared with the
// route).
GuardAnswer readScheduleOwnerQuery(const RouteContext &context, ScheduleJobWork &work)
{
    QString error;
    if (!ReadScheduleOwner(context.query(OwnerTableItem), context.query(OwnerKeyItem), work.request, error))
        return errorResponse(400, error);
    // The table picks the right to ask for, so this can come only after the name was found to be
    // one of the two.
    return context.permit(work.request.ownerTable);
}

HttpResponse scheduleJobView(const RouteContext &, ScheduleJobWork &work)
{
    // Takes the view without testing for it: each execute step here sets it before returning Done.
    // It is moved out, so this is good for one call per request.
    return std::move(*work.view);
}

CommandRoute<ScheduleJobWork> getScheduleJobCommand()
{
    CommandRoute<ScheduleJobWork> route;
    route.body = readScheduleOwnerQuery;
    route.execute = [](const RouteContext &context, ScheduleJobWork &work, QString &) {
        work.view = scheduleOwnerResponse(context, work.request.ownerTable, work.request.ownerId);
        // Done even when the view is itself a 400, 404 or 500: the response already carries its
        // status, so the answers step has nothing to add.
        return Outcome::Done;
    };
    route.answers = [](const RouteContext &, const ScheduleJobWork &) {
        return OutcomeAnswers(lcApi, QStringLiteral("reading the schedule"), NotReadText());
    };
    route.done = scheduleJobView;
    return route;
}

// Putting the planned machine down and scheduling are one unit: a refusal or failure of
// either leaves neither the machine row (with its cost) nor the entry. A job is never
// scheduled as a whole.
Outcome scheduleJob(const RouteContext &context, ScheduleJobWork &work, QString &error)
{
    IDatabaseConnection &db = context.database();
    const CScheduleOwnerRequest &request = work.request;
    // This branch never succeeds. The job is loaded just to name it in the refusal; an unknown ID
    // comes out as not found instead. The step is still Job here, which selects the matching texts
    // in the answers.
    if (request.ownerTable == TableKey::Jobs) {
        CDBRecord_Job job;
        const int found = CDBAccess_Jobs::Get(db, request.ownerId, job, error);
        if (found != DBResult::Done)
            return dbOutcome(found);
        work.jobName = job.Name;
        return Outcome::Refused;
    }
    // From here on the request is about an assembly, and a failure is worded as one of putting the
    // machine down.
    work.step = ScheduleJobWork::PutDown;
    CDBRecord_ScheduleEntry entry;
    const int result = RunAsOneUnit(db, error, [&]() -> int {
        bool added = false;
        // Comes before the scheduling, so that the machine is there when ScheduleAssembly checks
        // the run on it. Any code but Done ends the unit at once and nothing is scheduled.
        const int putDown = PutDownMachineWithPlannedTimes(db, request.ownerTable, request.ownerId, request.machineId,
                                                           UtcNowSeconds(), added, error);
        if (putDown != CheckedWrite::Done)
            return putDown;
        // Set inside the unit, on the work object that outlives it, so the step is still readable
        // after the unit has been undone.
        work.step = ScheduleJobWork::Schedule;
        return CDBAccess_Schedule::ScheduleAssembly(db, request.ownerTable, request.ownerId, request.machineId,
                                                    request.startsAt, context.caller.userName, UtcNowSeconds(), entry,
                                                    error);
    });
    if (result != CheckedWrite::Done)
        return checkedWriteOutcome(result);
    const QString who = context.caller.userName.isEmpty() ? QStringLiteral("somebody") : context.caller.userName;
    qCInfo(lcApi).noquote() << QStringLiteral("%1 scheduled on %2 from %3 by %4")
                                   .arg(entry.JobName, entry.MachineName, entry.StartsAt, who);
    // Read after the unit has ended, so the view shows the new entry with its worked out end and
    // names.
    work.view = scheduleOwnerResponse(context, request.ownerTable, request.ownerId);
    return Outcome::Done;
}

CommandRoute<ScheduleJobWork> putScheduleJobCommand()
{
    CommandRoute<ScheduleJobWork> route;
    route.body = [](const RouteContext &context, ScheduleJobWork &work) -> GuardAnswer {
        QString error;
        if (!ReadScheduleOwnerBody(context.body, work.request, error))
            return errorResponse(400, error);
        // Asked after the body was read, because the table is in it: a malformed body gets 400
        // even from a caller who lacks the right.
        return context.permit(work.request.ownerTable);
    };
    route.execute = scheduleJob;
    route.answers = [](const RouteContext &, const ScheduleJobWork &work) {
        const CScheduleOwnerRequest &request = work.request;
        // Only a request for the jobs table ends with the step at Job; an assembly has moved on to
        // PutDown before its first database call.
        switch (work.step) {
        case ScheduleJobWork::Job:
            return OutcomeAnswers(lcApi, QStringLiteral("loading job %1").arg(request.ownerId), NotScheduledText())
                .on(Outcome::Refused, 409, JobScheduleRefusalText(work.jobName))
                .on(Outcome::NotFound, 404, QStringLiteral("There is no such job."));
        case ScheduleJobWork::PutDown:
        case ScheduleJobWork::Schedule:
            break;
        }
        const QString doing = work.step == ScheduleJobWork::PutDown
                                  ? QStringLiteral("putting the planned machine down for %1 %2")
                                  : QStringLiteral("scheduling %1 %2");
        // A refusal is answered with the error text the refusing call left, such as why the
        // machine cannot take the run; other failures get the fixed sentence.
        return OutcomeAnswers(lcApi, doing.arg(request.ownerTable, request.ownerId), NotScheduledText())
            .on(Outcome::NotFound, 404, NoSuchOwnerText(request.ownerTable))
            .onErrorText(Outcome::Refused, 409);
    };
    route.done = scheduleJobView;
    return route;
}

CommandRoute<ScheduleJobWork> deleteScheduleJobCommand()
{
    CommandRoute<ScheduleJobWork> route;
    route.body = readScheduleOwnerQuery;
    route.execute = [](const RouteContext &context, ScheduleJobWork &work, QString &error) {
        // Unschedule's 1, no entry, becomes NotFound and is answered below with 409 and not 404:
        // the request names an owner, but there is nothing to take off.
        const Outcome outcome = dbOutcome(
            CDBAccess_Schedule::Unschedule(context.database(), work.request.ownerTable, work.request.ownerId, error));
        // The view is read only after a success; otherwise it stays empty and the answers step
        // supplies the response.
        if (outcome == Outcome::Done)
            work.view = scheduleOwnerResponse(context, work.request.ownerTable, work.request.ownerId);
        return outcome;
    };
    route.answers = [](const RouteContext &, const ScheduleJobWork &work) {
        return OutcomeAnswers(
                   lcApi,
                   QStringLiteral("taking %1 %2 off the schedule").arg(work.request.ownerTable, work.request.ownerId),
                   QStringLiteral("The assembly could not be taken off the schedule."))
            .on(Outcome::NotFound, 409, QStringLiteral("It is not scheduled."));
    };
    route.done = scheduleJobView;
    return route;
}

// The body of PUT /api/schedule/job, with what its owner and start take.
QList<RouteInput> ScheduleJobBodyKeys()
{
    // Each noting call adds to one key and returns the list, so the second starts from the result
    // of the first.
    const QList<RouteInput> keys =
        noting(bodyKeysOf(ScheduleOwnerBodyFields()), QStringLiteral("ownerTable"),
               QStringLiteral("\"assemblies\"; a job (\"jobs\") is refused (409): its assemblies are scheduled "
                              "one by one"));
    return noting(keys, QStringLiteral("startsAt"),
                  QStringLiteral("an ISO 8601 date and time such as 2027-03-01T08:00:00Z (the seconds may "
                                 "have a fraction); \"Z\" or an offset such as +01:00 is honoured, a time "
                                 "with neither is read in the server machine's time zone; answered in UTC, ending "
                                 "in Z; left out or empty: the machine's first free time from now"));
}

// One name each for declaring the query item and for reading it, so the two cannot drift apart.
const QString FromItem = QStringLiteral("from");
const QString MachineItem = QStringLiteral("machine");

// The schedule, made over a snapshot a page of entries at a time (BodySlices): a schedule of
// thousands of runs holds the one thread no longer than a slice. The snapshot reads only.
class ScheduleListWork
{
public:
    ScheduleListWork(IDatabaseConnection &db, const QString &machine, const QString &from)
        : db(db), making(machine, from)
    { }

    // Runs units of work for about ms milliseconds or until the list is complete, and can be
    // called again to go on. False, with the error text, as soon as one read fails.
    bool Step(int ms, QString &error)
    {
        return RunUnitsFor(
            ms,
            [this, ms, &error] {
                // Asked before Next, since Next may move the work on from facts to pages and the
                // answer would then be about the following read.
                const bool paging = making.Paging();
                QElapsedTimer took;
                took.start();
                if (!making.Next(db, pages.Size(), error))
                    return false;
                // Only page reads teach the batch its size. The time of a facts read does not
                // depend on the count and would distort it.
                if (paging)
                    pages.Took(took.elapsed(), ms);
                return true;
            },
            [this] { return Done(); });
    }
    bool Done() const { return making.Done(); }

    // Written as text: building a JSON object for each of thousands of entries cost more than
    // reading them.
    HttpResponse Answer()
    {
        // To be called once, when Done is true, as Take hands the entries over.
        const QList<CDBRecord_ScheduleEntry> entries = making.Take();
        CJsonText json;
        // About what an entry takes as text: the answer is written once, not grown and copied.
        json.reserve(entries.size() * 320 + 256);
        json.beginObject();
        json.key(QLatin1StringView("entries"));
        json.beginArray();
        for (const CDBRecord_ScheduleEntry &entry : entries)
            entry.WriteJson(json);
        json.endArray();
        json.key(QLatin1StringView("summary"));
        // Counted from the very list written above, so the summary and the entries agree.
        json.string(ScheduleSummaryText(entries));
        json.endObject();
        return HttpResponse(QByteArrayLiteral("application/json"), json.take());
    }

private:
    // Only a reference: the connection must outlive this work, across all its slices.
    IDatabaseConnection &db;
    CScheduleListMaking making;
    // Entries a page: from a few dozen, as many as a slice's time takes.
    CGrowingBatch pages{50, 2000, 25};
};

HttpResponse getSchedule(const RouteContext &context)
{
    // The last two arguments go to the ScheduleListWork constructor, machine before from. Both are
    // texts, so swapping them would still compile but filter by the wrong values.
    return snapshotSlices<BodySlices<ScheduleListWork>>(
        context, OutcomeAnswers(lcApi, QStringLiteral("reading the schedule"), NotReadText()),
        [](ScheduleListWork &work) { return work.Answer(); }, context.query(MachineItem), context.query(FromItem));
}

} // namespace

// The routes of server/machines/scheduleroutes.h, in their order.
void ApiServer::registerScheduleRoutes()
{
    // The declaration can name only both tables together, since the request decides which one is
    // meant; the body step then asks for the right on that one.
    const QString owners = TableKey::Assemblies + QLatin1Char('|') + TableKey::Jobs;
    const QString job = QStringLiteral("/api/schedule/job");
    // The entries name assemblies and jobs: their right after the machines'.
    addRoute(QStringLiteral("/api/schedule"), HttpMethod::Get,
             RouteAccess::right(RightsArea::Machines, PermissionVerb::Read)
                 .andRight(RightsArea::Assemblies, PermissionVerb::Read)
                 .readingQuery({{FromItem, QStringLiteral("text"), QStringLiteral("the entries from that time on")},
                                {MachineItem, QStringLiteral("text"), QStringLiteral("one machine's ID")}})
                 .withDatabase(),
             getSchedule);
    addCommand(*this, job, HttpMethod::Get,
               RouteAccess::right(owners, PermissionVerb::Read)
                   .andRight(RightsArea::Machines, PermissionVerb::Read)
                   .readingQuery(ownerQueryItems()),
               getScheduleJobCommand());
    // Takes its owner from the body, so it declares body keys where GET and DELETE on the same
    // path declare the query's table and key.
    addCommand(*this, job, HttpMethod::Put,
               RouteAccess::right(owners, PermissionVerb::Change)
                   .andRight(RightsArea::Machines, PermissionVerb::Read)
                   .withBody()
                   .readingBody(ScheduleJobBodyKeys()),
               putScheduleJobCommand());
    addCommand(*this, job, HttpMethod::Delete,
               RouteAccess::right(owners, PermissionVerb::Change)
                   .andRight(RightsArea::Machines, PermissionVerb::Read)
                   .readingQuery(ownerQueryItems()),
               deleteScheduleJobCommand());
}
