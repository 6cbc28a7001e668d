/*
 * Answers the HTTP routes under /api/assembly-templates/<arg>/ that reload requirements, price
 * machines, plan an assembly, apply build times and report past builds. Each handler takes the
 * template ID from the path, reads its query or body where it has one, hands the work to a
 * database or machine function, and turns the result code into a status and a JSON answer. The
 * text of a failed read or write goes to the log while the caller gets a fixed sentence; a
 * refusal's own sentence is passed on. The two field tables serve both the reading of bodies and
 * the registration of their routes.
 */
#include "server/machines/planroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/commandroute.h"
#include "server/db/fieldtable.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/machines/buildstats.h"
#include "server/machines/estimate.h"
#include "server/machines/machinechoice.h"
#include "server/machines/templatebuilds.h"
#include "server/production/requirement.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace {

// The one list of keys a plan-assembly body may carry. ReadPlanAssemblyBody parses by it and
// registerPlanRoutes declares the route's keys from it, so a key added here reaches both.
const CDBFieldTable<CPlanAssemblyBody> &PlanAssemblyFields()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid and the table doesn't depend on the order in which globals are set up.
    static const CDBFieldTable<CPlanAssemblyBody> table({
        BodyText(QStringLiteral("name"), &CPlanAssemblyBody::Name).Loosely().Trimmed(),
        BodyText(QStringLiteral("quantity"), &CPlanAssemblyBody::Quantity).TakingNumbers().Trimmed(),
        BodyText(QStringLiteral("machineModel"), &CPlanAssemblyBody::MachineModel).Loosely().Trimmed(),
    });
    return table;
}

// The same arrangement for the apply-times body. Its model isn't trimmed here, unlike the one in a
// plan-assembly body, so surrounding spaces reach ApplyBuildTimes.
const CDBFieldTable<CApplyTimesBody> &ApplyTimesFields()
{
    static const CDBFieldTable<CApplyTimesBody> table({
        BodyText(QStringLiteral("machineModel"), &CApplyTimesBody::MachineModel).Loosely(),
    });
    return table;
}

// The shared 404 of the handlers, so that a missing template reads the same on each route.
HttpResponse NoTemplate(const QString &id)
{
    return errorResponse(404, QStringLiteral("no assembly template with ID %1").arg(id));
}

// How many requirements a reload added, as the message begins.
QString AddedText(int added)
{
    // Zero and one have sentences of their own because the plural form fits neither: 0 gives
    // "already has everything", 1 gives "1 attribute was added", 3 gives "3 attributes were
    // added".
    if (added == 0)
        return QStringLiteral("The template already has everything its parts require.");
    if (added == 1)
        return QStringLiteral("1 attribute was added from the parts.");
    return QStringLiteral("%1 attributes were added from the parts.").arg(added);
}

} // namespace

// Parses by the shared field table; when it returns false, error holds the sentence that
// postPlanAssembly sends with its 400.
bool ReadPlanAssemblyBody(const QJsonObject &json, CPlanAssemblyBody &body, QString &error)
{
    return PlanAssemblyFields().ReadChecked(json, body, error);
}

// Like ReadPlanAssemblyBody, for postApplyTimes.
bool ReadApplyTimesBody(const QJsonObject &json, CApplyTimesBody &body, QString &error)
{
    return ApplyTimesFields().ReadChecked(json, body, error);
}

namespace {

// The reload itself decides the status; the later look at what no part asks for can only add to
// the message. Conflicts are not failures: they come back as notes beside the number of attributes
// added.
HttpResponse postReloadMachineAttributes(const RouteContext &context)
{
    const QString &id = context.argument();
    IDatabaseConnection &db = context.database();
    int added = 0;
    QStringList conflicts;
    QString error;
    const int result = CDBAccess_MachineRequirements::ReloadFromParts(db, id, UtcNowSeconds(), added, conflicts, error);
    if (result == DBResult::NotFound)
        return NoTemplate(id);
    // NotFound was answered above, so what is left here is a failure of the database work.
    if (result != DBResult::Done) {
        qCWarning(lcApi).noquote()
            << QStringLiteral("reloading the machine attributes of template %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The attributes could not be reloaded from the parts."));
    }
    // The message grows in order: what was added, then what was left alone, then what no part asks
    // for. The added parts begin with a space, as they follow a finished sentence.
    QString message = AddedText(added);
    if (!conflicts.isEmpty())
        message += QStringLiteral(" Left as it is: %1").arg(conflicts.join(QLatin1Char(' ')));
    // What no part asks for is a hint beside the reload: without it the answer still stands.
    QStringList notAsked;
    if (!CDBAccess_MachineRequirements::ListNotAskedByParts(db, id, notAsked, error)) {
        qCWarning(lcApi).noquote()
            << QStringLiteral("reading what the parts of template %1 ask failed: %2").arg(id, error);
        // A failed read may have filled part of the list, and a partial list would name attributes
        // as if the reading had been complete.
        notAsked.clear();
    }
    // One name gives "No part asks for Width: it is there only if ...", two give "Width, Depth:
    // they are there ...". Both texts are filled by one arg call, so a percent sign in an
    // attribute name isn't taken for a placeholder.
    if (!notAsked.isEmpty()) {
        message += QStringLiteral(" No part asks for %1: %2 there only if the template itself needs it.")
                       .arg(notAsked.join(QStringLiteral(", ")),
                            notAsked.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
    }
    return HttpResponse(QJsonObject{
        {QStringLiteral("added"), added},
        {QStringLiteral("notes"), QJsonArray::fromStringList(conflicts)},
        {QStringLiteral("notAsked"), QJsonArray::fromStringList(notAsked)},
        {QStringLiteral("message"), message},
    });
}

// Shared by the handler and by the query declaration in registerPlanRoutes, so the two can't drift
// apart.
const QString QuantityItem = QStringLiteral("quantity");

// An absent quantity means one build. One that is present but unreadable must not quietly become
// 1, so it is turned into 0, which lies outside the range of 1 to 9999 and is left to
// MachineOptionsOfTemplate to refuse in its own words.
HttpResponse getMachineOptions(const RouteContext &context)
{
    const QString &id = context.argument();
    int n = 1;
    if (context.hasQuery(QuantityItem)) {
        bool ok = false;
        // Base 10 is fixed: " 12 " reads as 12 and "012" as 12 too, while "1.5", "abc" and an
        // empty text leave ok false.
        n = context.query(QuantityItem).trimmed().toInt(&ok, 10);
        if (!ok)
            n = 0;
    }
    CMachineOptions options;
    QString error;
    switch (MachineOptionsOfTemplate(context.database(), id, n, options, error)) {
    case CheckedWrite::Done:
        return HttpResponse(options.ToJson());
    case CheckedWrite::NotFound:
        return NoTemplate(id);
    case CheckedWrite::Refused: // the number of builds, in a sentence for people
        return errorResponse(400, error);
    default:
        qCWarning(lcApi).noquote()
            << QStringLiteral("working out the machine options of template %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The machine options could not be worked out."));
    }
}

// Creates an assembly from the template in the path. The quantity stays text all the way into the
// request, so its checking and the sentence about a bad one belong to PlanAssemblyFromTemplate,
// which answers through Refused.
HttpResponse postPlanAssembly(const RouteContext &context)
{
    CPlanAssemblyBody body;
    QString error;
    if (!ReadPlanAssemblyBody(context.body, body, error))
        return errorResponse(400, error);
    CAssemblyPlanRequest request;
    request.templateId = context.argument();
    request.name = body.Name;
    request.quantity = body.Quantity;
    request.machineModel = body.MachineModel;
    CAssemblyPlan plan;
    switch (PlanAssemblyFromTemplate(context.database(), request, UtcNowSeconds(), plan, error)) {
    case CheckedWrite::Done:
        break;
    case CheckedWrite::NotFound:
        return NoTemplate(request.templateId);
    case CheckedWrite::Refused:
        return errorResponse(400, error);
    default:
        qCWarning(lcApi).noquote() << error;
        return errorResponse(500, QStringLiteral("The assembly could not be planned."));
    }
    // The answer is the assembly's own JSON with the machine and the message put in beside its
    // keys, not nested under one.
    QJsonObject answer = plan.assembly.ToJson();
    answer.insert(QStringLiteral("machineId"), plan.machineId);
    answer.insert(QStringLiteral("machineName"), plan.machineName);
    answer.insert(QStringLiteral("message"), plan.message);
    return HttpResponse(answer, HttpResponse::StatusCode::Created);
}

// Writes the times that past builds suggest into the template. A refusal is a 409 here and not a
// 400: the body could be read, but the request can't be carried out as things stand.
HttpResponse postApplyTimes(const RouteContext &context)
{
    const QString &id = context.argument();
    CApplyTimesBody body;
    QString error;
    if (!ReadApplyTimesBody(context.body, body, error))
        return errorResponse(400, error);
    CTimeSuggestion applied;
    switch (ApplyBuildTimes(context.database(), id, body.MachineModel, applied, error)) {
    case CheckedWrite::Done:
        break;
    case CheckedWrite::NotFound:
        return NoTemplate(id);
    case CheckedWrite::Refused:
        return errorResponse(409, error);
    default:
        qCWarning(lcApi).noquote() << QStringLiteral("updating the times of template %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The template's times could not be updated."));
    }
    // Placeholders are filled by number, not by place: %5, the unit, stands before %3 in the
    // sentence but is the fifth argument. With piecesPerBuild 1 it reads "2 h a piece", with 4 it
    // reads "2 h a build".
    const QString message =
        QStringLiteral("The template now says %1 h to set up, %2 h a %5 and %3 h to tear down for %4.")
            .arg(applied.setupHours, applied.runHours, applied.teardownHours, applied.machineModel,
                 applied.piecesPerBuild <= 1 ? QStringLiteral("piece") : QStringLiteral("build"));
    return HttpResponse(
        QJsonObject{{QStringLiteral("message"), message}, {QStringLiteral("suggestion"), applied.ToJson()}});
}

// The builds decide the status; the suggestions are read afterwards and may fail without failing
// the answer.
HttpResponse getTemplateBuilds(const RouteContext &context)
{
    const QString &id = context.argument();
    IDatabaseConnection &db = context.database();
    CTemplateBuilds builds;
    QString error;
    const int result = BuildsOfTemplate(db, id, builds, error);
    if (result == DBResult::NotFound)
        return NoTemplate(id);
    if (result != DBResult::Done) {
        qCWarning(lcApi).noquote()
            << QStringLiteral("reading what was built from template %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("What was built from the template could not be read."));
    }
    // The suggestions are a hint beside the builds: without them the view still stands.
    QList<CTimeSuggestion> suggestions;
    if (!BuildTimeSuggestions(db, id, suggestions, error)) {
        qCWarning(lcApi).noquote()
            << QStringLiteral("working out what the builds of template %1 suggest failed: %2").arg(id, error);
        // Emptied so that the answer carries either the whole list of suggestions or none, not the
        // part read before the failure.
        suggestions.clear();
    }
    return HttpResponse(QJsonObject{
        {QStringLiteral("builds"), JsonArrayOf(builds.builds)},
        {QStringLiteral("pieces"), builds.pieces},
        {QStringLiteral("perPiece"), builds.perPiece},
        {QStringLiteral("plannedPerPiece"), builds.plannedPerPiece},
        {QStringLiteral("suggestions"), JsonArrayOf(suggestions)},
        {QStringLiteral("waste"), JsonArrayOf(builds.waste)},
        {QStringLiteral("wasteSummary"), WasteOfBuildsText(builds)},
        {QStringLiteral("summary"), builds.SummaryText()},
    });
}

} // namespace

// The routes of server/machines/planroutes.h, in their order.
void ApiServer::registerPlanRoutes()
{
    // <arg> is the path segment that the handlers get from context.argument().
    const QString base = QStringLiteral("/api/assembly-templates/<arg>/");
    addRoute(base + QStringLiteral("reload-machine-attributes"), HttpMethod::Post,
             RouteAccess::right(RightsArea::AssemblyTemplates, PermissionVerb::Change).withDatabase(),
             postReloadMachineAttributes);
    addRoute(base + QStringLiteral("machine-options"), HttpMethod::Get,
             RouteAccess::right(RightsArea::AssemblyTemplates, PermissionVerb::Read)
                 .readingQuery(
                     {{QuantityItem, QStringLiteral("whole number"), QStringLiteral("how many; 1 when absent")}})
                 .withDatabase(),
             getMachineOptions);
    // Needs two rights, as the route creates an assembly but also reads the template. The accepted
    // keys come from the table the body is parsed with.
    addRoute(base + QStringLiteral("plan-assembly"), HttpMethod::Post,
             RouteAccess::right(RightsArea::Assemblies, PermissionVerb::Add)
                 .andRight(RightsArea::AssemblyTemplates, PermissionVerb::Read)
                 .withBody()
                 .readingBody(bodyKeysOf(PlanAssemblyFields()))
                 .withDatabase(),
             postPlanAssembly);
    addRoute(base + QStringLiteral("apply-times"), HttpMethod::Post,
             RouteAccess::right(RightsArea::AssemblyTemplates, PermissionVerb::Change)
                 .withBody()
                 .readingBody(bodyKeysOf(ApplyTimesFields()))
                 .withDatabase(),
             postApplyTimes);
    addRoute(base + QStringLiteral("builds"), HttpMethod::Get,
             RouteAccess::right(RightsArea::AssemblyTemplates, PermissionVerb::Read).withDatabase(), getTemplateBuilds);
}
