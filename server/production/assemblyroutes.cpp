/*
 * Answers the HTTP requests on assemblies beyond their plain records: cost views, lot choices, the
 * steps substitute, reserve, release and build, and the costing setting. A handler takes the ID
 * from the path, calls the access class and turns its result code into a status and a sentence.
 * The four steps end in assemblyStepAnswer, which on success reads the assembly again and sends
 * the same view as the parts route. The read helpers return a GuardAnswer that is empty when they
 * worked, so a handler goes on only if it tests false. registerAssemblyRoutes ties each handler to
 * its path, rights and body keys.
 */
#include "server/production/assemblyroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/commandroute.h"
#include "server/api/guards.h"
#include "server/api/outcome.h"
#include "server/db/fieldtable.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/production/additionroutes.h"
#include "server/production/assembly.h"
#include "server/production/assemblytemplate.h"
#include "server/production/costing.h"
#include "server/production/costviews.h"
#include "server/stock/lotfields.h"

#include <QJsonArray>

namespace {

// The record of the path's ID, read through Access, or the answer: 404 naming its kind, or
// unreadable after a warning.
template <typename Access>
GuardAnswer readPathRecord(IDatabaseConnection &db, const QString &id, const QString &kind, const QString &unreadable,
                           typename Access::Record &record)
{
    // The database text in error is passed on with the log wording, while the client's sentence is
    // given separately in unreadable. When the result is empty, record has been filled.
    QString error;
    const int found = Access::Get(db, id, record, error);
    return answerOutcome(dbOutcome(found), error,
                         OutcomeAnswers(lcApi, QStringLiteral("loading %1 %2").arg(kind, id), unreadable)
                             .on(Outcome::NotFound, 404, QStringLiteral("no %1 with ID %2").arg(kind, id)));
}

// What the answers of readCostedPathRecord say: the record's kind and the sentence when it
// cannot be read, what working out its cost is called in the log and the sentence when that
// fails.
struct CostedRecordTexts
{
    QString kind;
    QString unreadable;
    QString costing;
    QString uncosted;
};

// The record of the path's ID and then its cost summary, as cost(record, summary, error)
// works it out, or the answer of the step that failed.
template <typename Access, typename Cost>
GuardAnswer readCostedPathRecord(IDatabaseConnection &db, const QString &id, const CostedRecordTexts &texts,
                                 typename Access::Record &record, CDBCostSummary &summary, Cost cost)
{
    // The record comes first, so an unknown ID is answered with 404 before any costing starts, and
    // cost can use the record without loading it again.
    if (GuardAnswer failed = readPathRecord<Access>(db, id, texts.kind, texts.unreadable, record))
        return failed;
    QString error;
    const bool costed = cost(record, summary, error);
    // By now the record exists, so there is no case for a missing one: any failure of cost is
    // answered with the uncosted sentence.
    return answerOutcome(costed ? Outcome::Done : Outcome::Failed, error,
                         OutcomeAnswers(lcApi, texts.costing, texts.uncosted));
}

// The body of a substitution: the template's part and the part that stands in for it (or the
// part itself, to go back), each read whatever it holds.
struct SubstituteBody
{
    QString PartId;
    QString SubstituteId;
};

// Built on the first call and shared from then on. The handler reads the body with it and the
// route declares its keys from it, so a field added here reaches both.
const CDBFieldTable<SubstituteBody> &SubstituteFields()
{
    static const CDBFieldTable<SubstituteBody> table({
        BodyText("partId", &SubstituteBody::PartId).Loosely(),
        BodyText("substituteId", &SubstituteBody::SubstituteId).Loosely(),
    });
    return table;
}

HttpResponse getTemplateCost(const RouteContext &context)
{
    const QString &id = context.argument();
    IDatabaseConnection &db = context.database();
    CDBRecord_AssemblyTemplate tpl;
    CDBCostSummary summary;
    const CostedRecordTexts texts{QStringLiteral("assembly template"),
                                  QStringLiteral("The template could not be read."),
                                  QStringLiteral("working out the cost of assembly template %1").arg(id),
                                  QStringLiteral("The cost could not be worked out.")};
    // The callback ignores the record it is given, since a template's cost is worked out from its
    // ID; the record is still needed below for its part.
    if (GuardAnswer failed = readCostedPathRecord<CDBAccess_AssemblyTemplates>(
            db, id, texts, tpl, summary,
            [&db, &id](const CDBRecord_AssemblyTemplate &, CDBCostSummary &out, QString &error) {
                return CDBAccess_AssemblyTemplates::GetCostSummary(db, id, out, error);
            }))
        return std::move(*failed);
    QJsonObject answer{{QStringLiteral("templateId"), id}, {QStringLiteral("partId"), tpl.PartID}};
    // Asks for what a single build makes. The empty last argument stands where assemblyView passes
    // the ID of a built assembly; a template has none.
    AddMadePartsToJson(db, answer, tpl.PartID, tpl.ID, 1, QString());
    CostSummaryToJson(answer, summary);
    return HttpResponse(answer);
}

HttpResponse getAssemblyLots(const RouteContext &context)
{
    const QString &id = context.argument();
    QList<CDBLotChoice> choices;
    QString error;
    // A refusal carries its own sentence to the client as 409, as the steps do, while a failed
    // read is answered with the general sentence set here.
    if (GuardAnswer failed = answerOutcome(
            checkedWriteOutcome(CDBAccess_Assemblies::ListLotChoices(context.database(), id, choices, error)), error,
            OutcomeAnswers(lcApi, QStringLiteral("reading the lots for assembly %1").arg(id),
                           QStringLiteral("The lots could not be read."))
                .on(Outcome::NotFound, 404, QStringLiteral("no assembly with ID %1").arg(id))
                .onErrorText(Outcome::Refused, 409)))
        return std::move(*failed);
    QJsonArray parts;
    for (const CDBLotChoice &choice : std::as_const(choices))
        parts.append(LotChoicesToJson(choice));
    return HttpResponse(QJsonObject{{QStringLiteral("assemblyId"), id}, {QStringLiteral("parts"), parts}});
}

// Both the answer to a GET and the closing answer of a successful step, so a field added here
// shows up in all of them. It reads everything from the database and takes nothing from the
// request but the ID.
HttpResponse assemblyView(const RouteContext &context)
{
    const QString &id = context.argument();
    IDatabaseConnection &db = context.database();
    CDBRecord_Assembly assembly;
    CDBCostSummary summary;
    const CostedRecordTexts texts{QStringLiteral("assembly"), QStringLiteral("The assembly could not be read."),
                                  QStringLiteral("reading what assembly %1 needs").arg(id),
                                  QStringLiteral("The assembly's parts could not be read.")};
    if (GuardAnswer failed = readCostedPathRecord<CDBAccess_Assemblies>(
            db, id, texts, assembly, summary,
            [&db](const CDBRecord_Assembly &read, CDBCostSummary &out, QString &error) {
                return CDBAccess_Assemblies::GetCostSummary(db, read, out, error);
            }))
        return std::move(*failed);
    QString error;
    CDBAssemblyCosting costing;
    LoadAssemblyCosting(db, costing, error);
    QJsonObject answer = assembly.ToJson();
    // Not a field of the record: it comes from the costing setting, which is one for all
    // assemblies, and is added to each view.
    answer.insert(QStringLiteral("chooseLots"), costing.chooseLots);
    bool whole = false;
    // Quantity is text and may not hold a whole number: "3" gives 3 builds, while "2.5" or an
    // empty text fails to convert and is passed on as 0.
    const int builds = assembly.Quantity.toInt(&whole, 10);
    // The assembly's ID goes along only once it is built; before that the empty text is passed, as
    // for a template.
    AddMadePartsToJson(db, answer, assembly.PartID, assembly.TemplateID, whole ? builds : 0,
                       assembly.Status == AssemblyStatusBuilt() ? assembly.ID : QString());
    CostSummaryToJson(answer, summary);
    return HttpResponse(answer);
}

// The shared end of the four steps. For a refusal, error is a sentence meant for people and is
// sent as it is; in the default case it may be technical, so it goes to the log behind warning and
// the client gets a fixed sentence.
HttpResponse assemblyStepAnswer(const RouteContext &context, int result, const QString &error, const QString &warning)
{
    switch (result) {
    case CheckedWrite::Done:
        // Reads the assembly anew, so the answer shows the status and lines as the step left them.
        return assemblyView(context);
    case CheckedWrite::NotFound:
        return errorResponse(404, QStringLiteral("no assembly with ID %1").arg(context.argument()));
    case CheckedWrite::Refused:
        return errorResponse(409, error);
    default:
        qCWarning(lcApi).noquote() << QStringLiteral("%1: %2").arg(warning, error);
        // The sentence promises that nothing was changed, so a step that comes through here must
        // undo its partial writes before it returns an error.
        return errorResponse(500, QStringLiteral("That could not be done; nothing was changed."));
    }
}

HttpResponse getAssemblyParts(const RouteContext &context)
{
    return assemblyView(context);
}

// The body's values are not judged here. Whatever was read, an empty ID included, goes to
// Substitute, and a refusal from there comes back as 409.
HttpResponse postSubstitute(const RouteContext &context)
{
    const QString &id = context.argument();
    SubstituteBody body;
    QString error;
    SubstituteFields().ReadChecked(context.body, body, error); // loose: refuses nothing
    const int result = CDBAccess_Assemblies::Substitute(context.database(), id, body.PartId, body.SubstituteId, error);
    return assemblyStepAnswer(context, result, error,
                              QStringLiteral("substituting a part of assembly %1 failed").arg(id));
}

HttpResponse postReserve(const RouteContext &context)
{
    const QString &id = context.argument();
    QString error;
    // An empty list of chosen lots leaves the pick to the server, oldest lot first. The caller's
    // name and one time, taken once here, are stored with every reservation of this request.
    const int result = CDBAccess_Assemblies::Reserve(context.database(), id, context.caller.userName,
                                                     UtcNowMilliseconds(), error, ChosenLotsFromJson(context.body));
    return assemblyStepAnswer(context, result, error, QStringLiteral("reserve of assembly %1 failed").arg(id));
}

// Needs nothing but the ID: a release gives back whatever the assembly holds, so there is no body
// to read.
HttpResponse postRelease(const RouteContext &context)
{
    const QString &id = context.argument();
    QString error;
    const int result = CDBAccess_Assemblies::Release(context.database(), id, error);
    return assemblyStepAnswer(context, result, error, QStringLiteral("release of assembly %1 failed").arg(id));
}

HttpResponse postBuild(const RouteContext &context)
{
    const QString &id = context.argument();
    // The locations are for the lots that the build makes, not for the lots it uses up.
    const QStringList locations = ReadLotLocations(context.body);
    QString error;
    const int result = CDBAccess_Assemblies::Build(context.database(), id, locations, context.caller.userName,
                                                   UtcNowMilliseconds(), error);
    return assemblyStepAnswer(context, result, error, QStringLiteral("build of assembly %1 failed").arg(id));
}

HttpResponse getCosting(const RouteContext &context)
{
    CDBAssemblyCosting costing;
    QString error;
    // An unreadable setting shows the defaults.
    if (!LoadAssemblyCosting(context.database(), costing, error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("reading the assembly costing failed: %1").arg(error);
        // Reset as a whole, because a failed read may have filled some of the flags. The client
        // then gets an ordinary answer, and the warning in the log is the sign that the stored
        // setting was not read.
        costing = CDBAssemblyCosting();
    }
    return HttpResponse(AssemblyCostingToJson(costing));
}

// Changes the flags that the body names and keeps the rest, which is why the stored setting is
// read first. With all three stored as true, a body of {"chooseLots": false} stores true, true and
// false.
HttpResponse putCosting(const RouteContext &context)
{
    CDBAssemblyCosting costing;
    QString error;
    // Unlike in getCosting, a failed read ends the request: going on with the defaults would
    // overwrite the stored values of the flags the body leaves out.
    if (!LoadAssemblyCosting(context.database(), costing, error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("reading the assembly costing failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The setting could not be read."));
    }
    // Lays the body's flags over the ones just loaded. A body it cannot accept is answered with
    // 400 before anything is stored.
    if (!AssemblyCostingFromJson(context.body, costing, error))
        return errorResponse(400, error);
    if (!SaveAssemblyCosting(context.database(), costing, UtcNowSeconds(), error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("storing the assembly costing failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The setting could not be stored."));
    }
    // These wordings describe the setting as it now stands, not what was altered, so a request
    // that changes nothing still writes a full entry.
    const QString parts =
        costing.averagePartCost ? QStringLiteral("average cost") : QStringLiteral("the cost of the lots pulled");
    const QString madePart = costing.averageIntoPart ? QStringLiteral("averaged into the part")
                                                     : QStringLiteral("not averaged into the part");
    const QString lots =
        costing.chooseLots ? QStringLiteral("may be chosen by hand") : QStringLiteral("are picked by the server");
    // Written after the save has worked, so the audit does not record a change that failed to be
    // stored.
    context.api.writeAudit(context.request, context.caller, QStringLiteral("assembly costing changed"), QString(),
                           QStringLiteral("Parts at %1; the made part %2; lots %3.").arg(parts, madePart, lots));
    // A caller without a user name is logged as the administrator, so the line names somebody in
    // either case.
    qCInfo(lcApi).noquote() << QStringLiteral("assembly costing changed by %1: parts at %2, made part %3")
                                   .arg(context.caller.userName.isEmpty() ? QStringLiteral("the administrator")
                                                                          : context.caller.userName,
                                        parts, madePart);
    // Sends back the complete setting, including the flags the request left out.
    return HttpResponse(AssemblyCostingToJson(costing));
}

// The costing body's keys, with what each setting does.
QList<RouteInput> costingInputs()
{
    const QString kept = QStringLiteral(" (left out: unchanged; true at first)");
    // The keys come from the table of the costing itself and the calls below add the notes to them
    // by name, so a key renamed there must be renamed here too.
    QList<RouteInput> keys = bodyKeysOf(AssemblyCostingKeys());
    keys = noting(keys, QStringLiteral("averagePartCost"),
                  QStringLiteral("true: used parts cost their average over all costed lots; false: the unit cost of "
                                 "the lots taken")
                      + kept);
    keys = noting(keys, QStringLiteral("averageIntoPart"),
                  QStringLiteral("true: a made or re-priced lot brings its part's average cost up to date") + kept);
    return noting(keys, QStringLiteral("chooseLots"),
                  QStringLiteral("true: a reserve may choose the lots by hand (`lots` of POST "
                                 "`/api/assemblies/<arg>/reserve`); false: such a reserve is refused, the server "
                                 "takes the oldest lot first")
                      + kept);
}

} // namespace

// The routes of server/production/assemblyroutes.h, in their order.
void ApiServer::registerAssemblyRoutes()
{
    // Costs are read under the right to the templates alone; no stock right is asked for, although
    // the answer also tells what is free.
    addRoute(QStringLiteral("/api/assembly-templates/<arg>/cost"), HttpMethod::Get,
             RouteAccess::right(RightsArea::AssemblyTemplates, PermissionVerb::Read).withDatabase(), getTemplateCost);
    addRoute(QStringLiteral("/api/assemblies/<arg>/parts"), HttpMethod::Get,
             RouteAccess::right(RightsArea::Assemblies, PermissionVerb::Read).withDatabase(), getAssemblyParts);
    // The lots are stock: their right too, before the database.
    addRoute(QStringLiteral("/api/assemblies/<arg>/lots"), HttpMethod::Get,
             RouteAccess::right(RightsArea::Assemblies, PermissionVerb::Read)
                 .andRight(RightsArea::PartInventory, PermissionVerb::Read)
                 .withDatabase(),
             getAssemblyLots);
    // Switching a line to a substitute asks for the right to change assemblies but, unlike the
    // three steps after it, not for the right to change stock.
    addRoute(QStringLiteral("/api/assemblies/<arg>/substitute"), HttpMethod::Post,
             RouteAccess::right(RightsArea::Assemblies, PermissionVerb::Change)
                 .withBody()
                 .readingBody(bodyKeysOf(SubstituteFields()))
                 .withDatabase(),
             postSubstitute);
    // Reserving and releasing set stock aside and give it back: its right too.
    const RouteAccess step = RouteAccess::right(RightsArea::Assemblies, PermissionVerb::Change)
                                 .andRight(RightsArea::PartInventory, PermissionVerb::Change);
    // The three stock steps start from the same rights in step and add their own body rules to it,
    // so a change to step affects reserve, release and build together. For a reserve the body may
    // be blank, which means that no lots are chosen by hand.
    addRoute(QStringLiteral("/api/assemblies/<arg>/reserve"), HttpMethod::Post,
             step.withBodyUnlessBlank().readingBody(bodyKeysOf(ChosenLotsKeys())).withDatabase(), postReserve);
    addRoute(QStringLiteral("/api/assemblies/<arg>/release"), HttpMethod::Post, step.withDatabase(), postRelease);
    // A build must come with a body, even though its keys only say where the made lots go.
    addRoute(QStringLiteral("/api/assemblies/<arg>/build"), HttpMethod::Post,
             step.withBody().readingBody(bodyKeysOf(LotLocationKeys())).withDatabase(), postBuild);
    const QString costing = QStringLiteral("/api/assembly-costing");
    // Reading the setting needs a login and no special right, while changing it through the same
    // path is for administrators.
    addRoute(costing, HttpMethod::Get, RouteAccess::loggedIn().withDatabase(), getCosting);
    // Who may change it is settled before the body and the database are looked at.
    addRoute(costing, HttpMethod::Put,
             RouteAccess::administrators()
                 .refusingWith(QStringLiteral("Only an administrator may change how assemblies are costed."))
                 .withBody()
                 .readingBody(costingInputs())
                 .withDatabase(),
             putCosting);
    // The addition routes hang on this call: they are registered along with the assembly routes
    // and not by a separate step.
    registerAdditionRoutes(*this);
}
