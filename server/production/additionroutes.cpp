#include "server/production/additionroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/commandroute.h"
#include "server/api/outcome.h"
#include "server/db/fieldtable.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/production/additions.h"
#include "server/production/assembly.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace {

const QString KeyFilter = QStringLiteral("filter");
const QString KeyAdded = QStringLiteral("added");
const QString AdditionKeyMessage = QStringLiteral("message");
const QString NothingChanged = QStringLiteral("That could not be done; nothing was changed.");
// A filter is typed by a person: longer ones are cut, so that matching stays bounded.
constexpr int MaxFilterCharacters = 500;

// The IDs a body chooses, in its order, as they were sent: an element that is no text reads
// as '', and the operation judges them all.
struct ChosenBody
{
    QStringList Ids;
};

const CDBFieldTable<ChosenBody> &PartsFields()
{
    static const CDBFieldTable<ChosenBody> table({BodyTexts(QStringLiteral("parts"), &ChosenBody::Ids).Loosely()});
    return table;
}

const CDBFieldTable<ChosenBody> &AssembliesFields()
{
    static const CDBFieldTable<ChosenBody> table({BodyTexts(QStringLiteral("assemblies"), &ChosenBody::Ids).Loosely()});
    return table;
}

HttpResponse additionAnswered(GuardAnswer &&answer)
{
    return std::move(*answer);
}

HttpResponse getJobCandidates(const RouteContext &context)
{
    const QString &jobId = context.argument();
    const QString filter = context.query(KeyFilter).left(MaxFilterCharacters);
    QList<CDBJobCandidate> candidates;
    QString error;
    const int result = CDBAccess_Assemblies::ListJobCandidates(context.database(), jobId, filter, candidates, error);
    if (GuardAnswer refused =
            answerOutcome(checkedWriteOutcome(result), error,
                          OutcomeAnswers(lcApi, QStringLiteral("finding assemblies for job %1").arg(jobId),
                                         QStringLiteral("The assemblies could not be read."))
                              .on(Outcome::NotFound, 404, QStringLiteral("no job with ID %1").arg(jobId))))
        return additionAnswered(std::move(refused));
    QJsonArray rows;
    for (const CDBJobCandidate &candidate : candidates) {
        rows.append(QJsonObject{{QStringLiteral("id"), candidate.id},
                                {QStringLiteral("name"), candidate.name},
                                {QStringLiteral("partName"), candidate.partName},
                                {QStringLiteral("quantity"), candidate.quantity},
                                {QStringLiteral("status"), candidate.status},
                                {QStringLiteral("problem"), QString()}});
    }
    // Every candidate fits: the apps show both counts.
    const qint64 count = rows.size();
    return HttpResponse(QJsonObject{{QStringLiteral("jobId"), jobId},
                                    {KeyFilter, filter},
                                    {QStringLiteral("candidates"), rows},
                                    {QStringLiteral("total"), count},
                                    {QStringLiteral("fitting"), count}});
}

HttpResponse postJobAddAssemblies(const RouteContext &context)
{
    const QString &jobId = context.argument();
    ChosenBody body;
    QString error;
    if (!AssembliesFields().ReadChecked(context.body, body, error))
        return errorResponse(400, error);
    QStringList names;
    const int result = AddAssembliesToJob(context.database(), jobId, body.Ids, context.caller.userName,
                                          UtcNowMilliseconds(), names, error);
    if (GuardAnswer refused =
            answerOutcome(checkedWriteOutcome(result), error,
                          OutcomeAnswers(lcApi, QStringLiteral("adding assemblies to job %1").arg(jobId),
                                         NothingChanged)
                              .on(Outcome::NotFound, 404, QStringLiteral("no job with ID %1").arg(jobId))
                              .onErrorText(Outcome::Refused, 409)))
        return additionAnswered(std::move(refused));
    return HttpResponse(QJsonObject{{QStringLiteral("jobId"), jobId},
                                    {KeyAdded, QJsonArray::fromStringList(names)},
                                    {AdditionKeyMessage, AddedToJobMessage(names)}});
}

HttpResponse postTemplateAddParts(const RouteContext &context)
{
    const QString &templateId = context.argument();
    ChosenBody body;
    QString error;
    if (!PartsFields().ReadChecked(context.body, body, error))
        return errorResponse(400, error);
    CDBAddPartsResult added;
    const int result = AddPartsToTemplate(context.database(), templateId, body.Ids, UtcNowMilliseconds(), added, error);
    if (GuardAnswer refused = answerOutcome(
            checkedWriteOutcome(result), error,
            OutcomeAnswers(lcApi, QStringLiteral("adding parts to template %1").arg(templateId), NothingChanged)
                .on(Outcome::NotFound, 404, QStringLiteral("no assembly template with ID %1").arg(templateId))
                .onErrorText(Outcome::Refused, 409)))
        return additionAnswered(std::move(refused));
    return HttpResponse(QJsonObject{{QStringLiteral("templateId"), templateId},
                                    {KeyAdded, QJsonArray::fromStringList(added.added)},
                                    {QStringLiteral("existed"), QJsonArray::fromStringList(added.existed)},
                                    {AdditionKeyMessage, AddedToTemplateMessage(added)}});
}

} // namespace

void registerAdditionRoutes(ApiServer &api)
{
    api.addRoute(QStringLiteral("/api/jobs/<arg>/candidates"), HttpMethod::Get,
                 RouteAccess::right(RightsArea::Jobs, PermissionVerb::Read)
                     .andRight(RightsArea::Assemblies, PermissionVerb::Read)
                     .readingQuery(
                         {{KeyFilter, QStringLiteral("text"), QStringLiteral("a pattern of the assemblies' names")}})
                     .withDatabase(),
                 getJobCandidates);
    // Moving assemblies changes them, not the job: the job is only read.
    api.addRoute(QStringLiteral("/api/jobs/<arg>/add-assemblies"), HttpMethod::Post,
                 RouteAccess::right(RightsArea::Assemblies, PermissionVerb::Change)
                     .andRight(RightsArea::Jobs, PermissionVerb::Read)
                     .withBody()
                     .readingBody(bodyKeysOf(AssembliesFields()))
                     .withDatabase(),
                 postJobAddAssemblies);
    api.addRoute(QStringLiteral("/api/assembly-templates/<arg>/add-parts"), HttpMethod::Post,
                 RouteAccess::right(RightsArea::AssemblyTemplates, PermissionVerb::Change)
                     .andRight(RightsArea::Parts, PermissionVerb::Read)
                     .withBody()
                     .readingBody(bodyKeysOf(PartsFields()))
                     .withDatabase(),
                 postTemplateAddParts);
}
