#include "server/production/cloneroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/catalogue/part.h"
#include "server/db/results.h"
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
    RouteAccess access = RouteAccess::right(rights.first().first, rights.first().second);
    for (const Right &right : rights.mid(1))
        access = access.andRight(right.first, right.second);
    return access;
}

// Read, then add, on one area.
QList<Right> readAndAdd(const QString &area)
{
    return {{area, PermissionVerb::Read}, {area, PermissionVerb::Add}};
}

// A clone's answer: 201 with the copy, or what cloneRecord makes of the failure.
template <typename R>
HttpResponse cloneAnswer(const QString &kind, const QString &id, const QString &error, int result, const R &copy)
{
    if (result != CheckedWrite::Done)
        return CloneRoutes::cloneRecord(kind, id, error, result);
    return HttpResponse(copy.ToJson(), HttpResponse::StatusCode::Created);
}

} // namespace

void ApiServer::registerCloneRoutes()
{
    using Method = HttpMethod;
    const QString assemblies = QStringLiteral("assemblies");
    addRoute(QStringLiteral("/api/parts/<arg>/clone"), Method::Post,
             rightsInOrder(readAndAdd(QStringLiteral("parts"))).withDatabase(), &CloneRoutes::postPartClone);
    addRoute(QStringLiteral("/api/assembly-templates/<arg>/clone"), Method::Post,
             rightsInOrder(readAndAdd(QStringLiteral("assemblyTemplates"))).withDatabase(),
             &CloneRoutes::postAssemblyTemplateClone);
    addRoute(QStringLiteral("/api/assemblies/<arg>/clone"), Method::Post,
             rightsInOrder(readAndAdd(assemblies)).withDatabase(), &CloneRoutes::postAssemblyClone);
    addRoute(QStringLiteral("/api/jobs/<arg>/clone"), Method::Post,
             rightsInOrder(readAndAdd(QStringLiteral("jobs")) + QList<Right>{{assemblies, PermissionVerb::Add}})
                 .withDatabase(),
             &CloneRoutes::postJobClone);
    // The body is read here, after the prologue has settled who calls and what they may do:
    // nobody has the server parse what they send before that.
    addRoute(QStringLiteral("/api/job-templates/<arg>/make-job"), Method::Post,
             rightsInOrder({{QStringLiteral("jobTemplates"), PermissionVerb::Read},
                            {QStringLiteral("assemblyTemplates"), PermissionVerb::Read},
                            {QStringLiteral("jobs"), PermissionVerb::Add},
                            {assemblies, PermissionVerb::Add}})
                 .withDatabase(),
             [this](const RouteContext &context) {
                 QJsonObject body;
                 if (!context.request.body().trimmed().isEmpty()) {
                     if (GuardAnswer refused = readJsonBody(context.request, body, 0))
                         return std::move(*refused);
                 }
                 return CloneRoutes::postJobTemplateMakeJob(context, body);
             });
}

HttpResponse CloneRoutes::cloneRecord(const QString &kind, const QString &id, const QString &error, int result)
{
    if (result == CheckedWrite::NotFound)
        return errorResponse(404, QStringLiteral("no %1 with ID %2").arg(kind, id));
    if (result == CheckedWrite::Refused)
        return errorResponse(409, QStringLiteral("The %1 cannot be cloned: %2").arg(kind, error));
    qCWarning(lcApi).noquote() << QStringLiteral("cloning %1 %2 failed: %3").arg(kind, id, error);
    return errorResponse(500, QStringLiteral("The %1 could not be cloned.").arg(kind));
}

HttpResponse CloneRoutes::postPartClone(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Part copy;
    QString error;
    const int result = ClonePart(context.database(), id, utcNowText(), copy, error);
    return cloneAnswer(QStringLiteral("part"), id, error, result, copy);
}

HttpResponse CloneRoutes::postAssemblyTemplateClone(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_AssemblyTemplate copy;
    QString error;
    const int result = CloneAssemblyTemplate(context.database(), id, utcNowText(), copy, error);
    return cloneAnswer(QStringLiteral("assembly template"), id, error, result, copy);
}

HttpResponse CloneRoutes::postAssemblyClone(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Assembly copy;
    QString error;
    const int result = CloneAssembly(context.database(), id, utcNowText(), copy, error);
    return cloneAnswer(QStringLiteral("assembly"), id, error, result, copy);
}

HttpResponse CloneRoutes::postJobClone(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Job copy;
    int assemblies = 0;
    QString error;
    const int result = CloneJob(context.database(), id, utcNowText(), copy, assemblies, error);
    if (result != CheckedWrite::Done)
        return cloneRecord(QStringLiteral("job"), id, error, result);
    QJsonObject answer = copy.ToJson();
    answer.insert(QStringLiteral("assemblies"), assemblies);
    return HttpResponse(answer, HttpResponse::StatusCode::Created);
}

HttpResponse CloneRoutes::postJobTemplateMakeJob(const RouteContext &context, const QJsonObject &body)
{
    const QString &id = context.argument();
    QString name;
    QString error;
    if (!JobNameFromBody(body, name, error))
        return errorResponse(400, error);
    CDBMadeJob made;
    switch (CDBAccess_JobTemplates::MakeJob(context.database(), id, name, utcNowText(), made, error)) {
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
