/*
 * Answers the POST requests that make new records from existing ones, turning the result codes of
 * the cloning and job-making calls into HTTP answers. A handler takes the source's ID from the
 * path, hands it on with the current time, and leaves the database work to the function it calls.
 * Success becomes 201 with the new record as JSON. The clone handlers share one mapping of
 * failures to 404, 409 and 500, while making a job has its own because its sentences differ. The
 * registration at the end ties the paths to their rights and handlers.
 */
#include "server/production/cloneroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/catalogue/part.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/production/assembly.h"
#include "server/production/assemblytemplate.h"
#include "server/production/clone.h"
#include "server/production/job.h"
#include "server/production/jobtemplate.h"

#include <QJsonArray>

namespace {

using Right = QPair<QString, PermissionVerb>;

// The route's rights, asked in order by the registry before anything else is looked at.
RouteAccess rightsInOrder(const QList<Right> &rights)
{
    // The first right starts the chain and the others are joined behind it, so the list's order is
    // the order of asking. The list must not be empty, since first() needs an element.
    RouteAccess access = RouteAccess::right(rights.first().first, rights.first().second);
    for (const Right &right : rights.mid(1))
        access = access.andRight(right.first, right.second);
    return access;
}

// Read, then add, on one area.
QList<Right> readAndAdd(const QString &area)
{
    // Both rights are needed because the answer carries the source's data in the copy: with Add
    // alone a caller could read a record by cloning it.
    return {{area, PermissionVerb::Read}, {area, PermissionVerb::Add}};
}

// The answer of a clone that did not come about: 404, 409 with the engine's sentence, or
// 500 with the error logged. kind names the record ("assembly template").
HttpResponse cloneRecord(const QString &kind, const QString &id, const QString &error, int result)
{
    // NotFound comes without an error text, so the sentence is built here. Both values go into one
    // arg() call, which fills the markers in a single pass: an ID from the path that itself holds
    // "%2" stays as it is, where chained calls would substitute into it.
    if (result == CheckedWrite::NotFound)
        return errorResponse(404, QStringLiteral("no %1 with ID %2").arg(kind, id));
    if (result == CheckedWrite::Refused)
        return errorResponse(409, QStringLiteral("The %1 cannot be cloned: %2").arg(kind, error));
    // Whatever other code arrives ends here. The error may hold the database's own wording, so it
    // goes to the log and the caller gets a general sentence.
    qCWarning(lcApi).noquote() << QStringLiteral("cloning %1 %2 failed: %3").arg(kind, id, error);
    return errorResponse(500, QStringLiteral("The %1 could not be cloned.").arg(kind));
}

// A clone's answer: 201 with the copy, or what cloneRecord makes of the failure.
template <typename R>
HttpResponse cloneAnswer(const QString &kind, const QString &id, const QString &error, int result, const R &copy)
{
    // The copy is looked at only after Done, so what a failed call left in it does not reach the
    // caller.
    if (result != CheckedWrite::Done)
        return cloneRecord(kind, id, error, result);
    return HttpResponse(copy.ToJson(), HttpResponse::StatusCode::Created);
}

// The kind is spliced into the sentences for people: an ID 7 that does not exist is answered with
// "no part with ID 7".
HttpResponse postPartClone(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Part copy;
    QString error;
    const int result = ClonePart(context.database(), id, UtcNowSeconds(), copy, error);
    return cloneAnswer(QStringLiteral("part"), id, error, result, copy);
}

HttpResponse postAssemblyTemplateClone(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_AssemblyTemplate copy;
    QString error;
    const int result = CloneAssemblyTemplate(context.database(), id, UtcNowSeconds(), copy, error);
    return cloneAnswer(QStringLiteral("assembly template"), id, error, result, copy);
}

HttpResponse postAssemblyClone(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Assembly copy;
    QString error;
    const int result = CloneAssembly(context.database(), id, UtcNowSeconds(), copy, error);
    return cloneAnswer(QStringLiteral("assembly"), id, error, result, copy);
}

HttpResponse postJobClone(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Job copy;
    int assemblies = 0;
    QString error;
    const int result = CloneJob(context.database(), id, UtcNowSeconds(), copy, assemblies, error);
    // Success adds a count that the record's own JSON lacks, so only the failure half of the
    // shared answers is used here.
    if (result != CheckedWrite::Done)
        return cloneRecord(QStringLiteral("job"), id, error, result);
    QJsonObject answer = copy.ToJson();
    answer.insert(QStringLiteral("assemblies"), assemblies);
    return HttpResponse(answer, HttpResponse::StatusCode::Created);
}

HttpResponse postJobTemplateMakeJob(const RouteContext &context, const QJsonObject &body)
{
    const QString &id = context.argument();
    QString name;
    QString error;
    // The name is checked before the template is looked up, so a bad body gives 400 even when the
    // template does not exist.
    if (!JobNameFromBody(body, name, error))
        return errorResponse(400, error);
    CDBMadeJob made;
    // Done leaves the switch for the 201 below and the other cases return from inside it. The
    // default also catches codes not listed, so an unexpected result cannot pass for a made job.
    switch (CDBAccess_JobTemplates::MakeJob(context.database(), id, name, UtcNowSeconds(), made, error)) {
    case CheckedWrite::Done:
        break;
    case CheckedWrite::NotFound:
        return errorResponse(404, QStringLiteral("no job template with ID %1").arg(id));
    case CheckedWrite::Refused:
        return errorResponse(409, error);
    default:
        qCWarning(lcApi).noquote() << QStringLiteral("making a job from job template %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The job could not be made."));
    }
    return HttpResponse(QJsonObject{{QStringLiteral("job"), made.job.ToJson()},
                                    {QStringLiteral("assemblies"), QJsonArray::fromStringList(made.assemblyNames)},
                                    {QStringLiteral("message"), JobMadeMessage(made)}},
                        HttpResponse::StatusCode::Created);
}

} // namespace

// The routes of server/production/cloneroutes.h, in their order.
void ApiServer::registerCloneRoutes()
{
    using Method = HttpMethod;
    addRoute(QStringLiteral("/api/parts/<arg>/clone"), Method::Post,
             rightsInOrder(readAndAdd(RightsArea::Parts)).withDatabase(), postPartClone);
    addRoute(QStringLiteral("/api/assembly-templates/<arg>/clone"), Method::Post,
             rightsInOrder(readAndAdd(RightsArea::AssemblyTemplates)).withDatabase(), postAssemblyTemplateClone);
    addRoute(QStringLiteral("/api/assemblies/<arg>/clone"), Method::Post,
             rightsInOrder(readAndAdd(RightsArea::Assemblies)).withDatabase(), postAssemblyClone);
    // Cloning a job also writes assemblies, hence the third right, asked after the two on jobs.
    addRoute(QStringLiteral("/api/jobs/<arg>/clone"), Method::Post,
             rightsInOrder(readAndAdd(RightsArea::Jobs) + QList<Right>{{RightsArea::Assemblies, PermissionVerb::Add}})
                 .withDatabase(),
             postJobClone);
    // The body is read here, after the prologue has settled who calls and what they may do:
    // nobody has the server parse what they send before that.
    addRoute(QStringLiteral("/api/job-templates/<arg>/make-job"), Method::Post,
             rightsInOrder({{QStringLiteral("jobTemplates"), PermissionVerb::Read},
                            {RightsArea::AssemblyTemplates, PermissionVerb::Read},
                            {RightsArea::Jobs, PermissionVerb::Add},
                            {RightsArea::Assemblies, PermissionVerb::Add}})
                 .withDatabase(),
             [this](const RouteContext &context) {
                 // Starts as an empty object, so a request with nothing but white space skips the
                 // parser and simply names no job.
                 QJsonObject body;
                 if (!context.request.body().trimmed().isEmpty()) {
                     // An answer comes back only on refusal; it is sent as it stands and no job is
                     // attempted.
                     if (GuardAnswer refused = readJsonBody(context.request, body, 0))
                         return std::move(*refused);
                 }
                 return postJobTemplateMakeJob(context, body);
             });
}
