/*
 * Serves the routes that list the assemblies a job could take, add assemblies to a job, and add
 * parts to an assembly template. Both adding handlers read the chosen IDs through a field table,
 * hand them to the operation with the current time, and turn its result into an HTTP answer. The
 * listing first checks that the job exists and then lets JobCandidatesWork collect the candidates
 * page by page, writing the JSON once they are all read. registerAdditionRoutes ties each handler
 * to its path, rights and declared input.
 */
#include "server/production/additionroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
#include "server/api/commandroute.h"
#include "server/api/outcome.h"
#include "server/db/fieldtable.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/production/additions.h"
#include "server/production/assembly.h"
#include "shared/jsontext.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QUrlQuery>

namespace {

// Used both to read the query and to declare it at registration, so the two cannot drift apart.
const QString KeyFilter = QStringLiteral("filter");
const QString KeyAdded = QStringLiteral("added");
const QString AdditionKeyMessage = QStringLiteral("message");
// The general text of both adding routes; a missing target and a refusal get their own answers.
const QString NothingChanged = QStringLiteral("That could not be done; nothing was changed.");
// A filter is typed by a person: longer ones are cut, so that matching stays bounded.
constexpr int MaxFilterCharacters = 500;

// The IDs a body chooses, in its order, as they were sent: an element that is no text reads
// as '', and the operation judges them all.
struct ChosenBody
{
    QStringList Ids;
};

// The table is built on the first call and then kept. It serves the reading of the body and the
// list of keys declared at registration, so a key changed here changes in both.
const CDBFieldTable<ChosenBody> &PartsFields()
{
    static const CDBFieldTable<ChosenBody> table({BodyTexts(QStringLiteral("parts"), &ChosenBody::Ids).Loosely()});
    return table;
}

// Fills the same ChosenBody as PartsFields, from another key.
const CDBFieldTable<ChosenBody> &AssembliesFields()
{
    static const CDBFieldTable<ChosenBody> table({BodyTexts(QStringLiteral("assemblies"), &ChosenBody::Ids).Loosely()});
    return table;
}

// Moves the response out of the guard. The guard has to hold one, so callers come here only from
// inside the if that tested it.
HttpResponse additionAnswered(GuardAnswer &&answer)
{
    return std::move(*answer);
}

// The assemblies that may join a job, read over a snapshot a page at a time (BodySlices): a
// shop of thousands of free assemblies holds the one thread no longer than a slice. Written as
// text in the order of the object's keys, as the object was written: every candidate fits, and
// the apps show both counts.
class JobCandidatesWork
{
public:
    // The parameter filter has been moved from by the time read is built, hence this->filter. It
    // also relies on filter being declared before read, since members are initialised in the order
    // of their declaration.
    JobCandidatesWork(IDatabaseConnection &db, QString jobId, QString filter)
        : db(db), jobId(std::move(jobId)), filter(std::move(filter)), read(this->filter)
    { }

    // Reads pages within the given milliseconds, until the time is used or the candidates are all
    // read. A failed page ends the step with false and its text in error.
    bool Step(int ms, QString &error)
    {
        return RunUnitsFor(
            ms,
            [this, ms, &error] {
                // Each page is timed and the result reported to pages, which sets the size of the
                // next one; a failed page is not reported.
                QElapsedTimer took;
                took.start();
                if (!read.Next(db, pages.Size(), error))
                    return false;
                pages.Took(took.elapsed(), ms);
                return true;
            },
            [this] { return Done(); });
    }
    bool Done() const { return read.Done(); }

    // Meant for the time after Done() holds; earlier, the list would lack the pages still to be
    // read.
    HttpResponse Answer()
    {
        const QList<CDBJobCandidate> candidates = read.Take();
        CJsonText json;
        // Space for the text is set aside in advance to spare repeated growing: 1000 candidates
        // reserve 160256. It is no limit, and longer names still fit.
        json.reserve(candidates.size() * 160 + 256);
        json.beginObject();
        json.key(QLatin1StringView("candidates"));
        json.beginArray();
        for (const CDBJobCandidate &candidate : candidates) {
            // QJsonObject keeps its keys sorted, and the text follows that order by hand: a new
            // field belongs at its alphabetical place, here and in the outer object.
            json.beginObject();
            json.stringField("id", candidate.id);
            json.stringField("name", candidate.name);
            json.stringField("partName", candidate.partName);
            // Kept in the answer but always empty, as only assemblies that fit are listed.
            json.stringField("problem", QString());
            json.stringField("quantity", candidate.quantity);
            json.stringField("status", candidate.status);
            json.endObject();
        }
        json.endArray();
        json.stringField("filter", filter);
        json.key(QLatin1StringView("fitting"));
        json.integer(candidates.size());
        json.stringField("jobId", jobId);
        json.key(QLatin1StringView("total"));
        json.integer(candidates.size());
        json.endObject();
        return HttpResponse(QByteArrayLiteral("application/json"), json.take());
    }

private:
    IDatabaseConnection &db;
    const QString jobId;
    const QString filter;
    CJobCandidatesRead read;
    // Assemblies a page: from a few dozen, as many as a slice's time takes.
    CGrowingBatch pages{100, 5000, 25};
};

// The job is looked up in the request's turn (one row); its candidates in slices.
HttpResponse getJobCandidates(const RouteContext &context)
{
    const QString &jobId = context.argument();
    // The cut text is used for the matching and is also what the answer repeats: of a filter of
    // 600 characters, both see the first 500.
    const QString filter = context.query(KeyFilter).left(MaxFilterCharacters);
    // One set of answers serves the job check and the sliced reading, so failures of either are
    // logged and worded alike.
    const OutcomeAnswers answers = OutcomeAnswers(lcApi, QStringLiteral("finding assemblies for job %1").arg(jobId),
                                                  QStringLiteral("The assemblies could not be read."))
                                       .on(Outcome::NotFound, 404, QStringLiteral("no job with ID %1").arg(jobId));
    QString error;
    // Checked before any slice is read, so that an unknown job gives 404 and not an empty list of
    // candidates.
    if (GuardAnswer refused =
            answerOutcome(checkedWriteOutcome(CheckJobExists(context.database(), jobId, error)), error, answers))
        return additionAnswered(std::move(refused));
    // The job ID and filter are taken by value in the work's constructor, so the slices do not
    // depend on this function's locals.
    return snapshotSlices<BodySlices<JobCandidatesWork>>(
        context, answers, [](JobCandidatesWork &work) { return work.Answer(); }, jobId, filter);
}

HttpResponse postJobAddAssemblies(const RouteContext &context)
{
    const QString &jobId = context.argument();
    ChosenBody body;
    QString error;
    // A body that cannot be read is answered with 400 and the reader's own text, before the
    // database is used.
    if (!AssembliesFields().ReadChecked(context.body, body, error))
        return errorResponse(400, error);
    QStringList names;
    const int result = AddAssembliesToJob(context.database(), jobId, body.Ids, context.caller.userName,
                                          UtcNowMilliseconds(), names, error);
    // A refusal becomes 409 with the operation's text, which can say why; an unknown job becomes
    // 404. When no answer results, the assemblies were added and names can be reported.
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
    // Unlike the adding of assemblies, this operation is not given the caller's name.
    const int result = AddPartsToTemplate(context.database(), templateId, body.Ids, UtcNowMilliseconds(), added, error);
    if (GuardAnswer refused = answerOutcome(
            checkedWriteOutcome(result), error,
            OutcomeAnswers(lcApi, QStringLiteral("adding parts to template %1").arg(templateId), NothingChanged)
                .on(Outcome::NotFound, 404, QStringLiteral("no assembly template with ID %1").arg(templateId))
                .onErrorText(Outcome::Refused, 409)))
        return additionAnswered(std::move(refused));
    // Parts added and parts that existed are listed separately, and the message is made from both.
    return HttpResponse(QJsonObject{{QStringLiteral("templateId"), templateId},
                                    {KeyAdded, QJsonArray::fromStringList(added.added)},
                                    {QStringLiteral("existed"), QJsonArray::fromStringList(added.existed)},
                                    {AdditionKeyMessage, AddedToTemplateMessage(added)}});
}

} // namespace

// What a handler takes from its context has to be declared here: the database, the body with its
// keys, or the query. The <arg> in a path is what context.argument() returns.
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
    // The template is what changes here, so it needs the right to change; the parts are only read.
    api.addRoute(QStringLiteral("/api/assembly-templates/<arg>/add-parts"), HttpMethod::Post,
                 RouteAccess::right(RightsArea::AssemblyTemplates, PermissionVerb::Change)
                     .andRight(RightsArea::Parts, PermissionVerb::Read)
                     .withBody()
                     .readingBody(bodyKeysOf(PartsFields()))
                     .withDatabase(),
                 postTemplateAddParts);
}
