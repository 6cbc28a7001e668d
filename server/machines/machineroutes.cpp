/*
 * Answers the HTTP requests for machine attribute names, machine time by year, and a machine's
 * status and its history. registerMachineRoutes ties each path to its rights, inputs and handler;
 * the handlers read the request, call the database classes and turn the outcome into JSON or an
 * error reply. Details of a failed read or write go to the log, while the client gets a general
 * sentence. The machine time alone is worked out in slices, with its answer built by a callback at
 * the end.
 */
#include "server/machines/machineroutes.h"

#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
#include "server/api/commandroute.h"
#include "server/api/outcome.h"
#include "server/catalogue/attributegroup.h"
#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/machines/jobmachineload.h"
#include "server/machines/machine.h"
#include "server/machines/machinematching.h"
#include "server/machines/machinerules.h"
#include "server/machines/machinestatus.h"
#include "server/production/hours.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace {

// The pick lists name no more attribute groups than this.
constexpr int MaxAttributeGroups = 1000;
// A history asked for without a readable limit.
constexpr int DefaultHistoryLimit = 100;
// Both this and the default limit are also written out as numbers in the input note of the
// status-history route, so change them together.
constexpr int MaxHistoryLimit = 1000;
// The years the machine time is kept for; 9999 has no next year to end it.
constexpr int FirstYear = 1900;
constexpr int LastYear = 9998;

// Shared by the route's declared inputs and the handler that reads them, so the two names cannot
// drift apart.
const QString YearItem = QStringLiteral("year");
const QString LimitItem = QStringLiteral("limit");

// One wording for both handlers that look a machine up by its ID.
QString noMachineText(const QString &id)
{
    return QStringLiteral("no machine with ID %1").arg(id);
}

// Used whether the lookup or the listing fails: the client sees the same sentence, and the log
// tells the two apart.
QString historyNotReadText()
{
    return QStringLiteral("The history could not be read.");
}

} // namespace

const CDBFieldTable<CMachineStatusBody> &MachineStatusBodyFields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and does not hang on the order in which files set up their globals.
    static const CDBFieldTable<CMachineStatusBody> table({
        BodyText(QStringLiteral("status"), &CMachineStatusBody::Status).Loosely(),
        BodyText(QStringLiteral("reason"), &CMachineStatusBody::Reason).Loosely(),
    });
    return table;
}

namespace {

// The status body's keys, with the words a status takes.
QList<RouteInput> machineStatusInputs()
{
    const QStringList &words = MachineStatuses();
    const QList<RouteInput> keys = noting(bodyKeysOf(MachineStatusBodyFields()), QStringLiteral("status"),
                                          QStringLiteral("one of %1, in any case; a new machine is %2")
                                              .arg(words.join(QStringLiteral(", ")), DefaultMachineStatus()));
    // Relies on the order of MachineStatuses: its second and third words must be the ones that
    // need a reason, and the list must have at least three. Reordering it would make this note
    // name the wrong statuses.
    return noting(keys, QStringLiteral("reason"),
                  QStringLiteral("why; needed for %1 and %2").arg(words.at(1), words.at(2)));
}

HttpResponse getMachineAttributeChoices(const RouteContext &context)
{
    IDatabaseConnection &db = context.database();
    QList<CMachineAttributeChoice> choices;
    QString error;
    // The names are the point of the answer, so failing to read them ends the request with a 500,
    // unlike the groups below.
    if (!MachineAttributeChoices(db, choices, error)) {
        qCWarning(lcMachines).noquote() << QStringLiteral("reading the machines' attribute names failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The machines' attributes could not be read."));
    }
    QJsonArray names;
    for (const CMachineAttributeChoice &choice : std::as_const(choices))
        names.append(choice.ToJson());
    // The groups only add to the pick lists: without them the names still serve.
    QList<CDBRecord_MachineAttributeGroup> groups;
    // A failure here is only logged, and the request goes on to a normal answer.
    if (CDBAccess_AttributeGroupsOf<CDBRecord_MachineAttributeGroup>::List(db, groups, error, MaxAttributeGroups)
        != DBResult::Done)
        qCWarning(lcMachines).noquote() << QStringLiteral("reading the machine attribute groups failed: %1").arg(error);
    QJsonArray groupNames;
    for (const CDBRecord_MachineAttributeGroup &group : std::as_const(groups))
        groupNames.append(group.Name);
    return HttpResponse(QJsonObject{{QStringLiteral("names"), names}, {QStringLiteral("groups"), groupNames}});
}

// The answer of the machine time of a year, once added up.
HttpResponse machineTimeAnswer(CMachineLoadOfYear &load, int year)
{
    // Cost is totalled in whole cents and turned into text once, at the end, so no rounding creeps
    // in between rows.
    qint64 totalCents = 0;
    const QList<MachineLoadRow> rows = load.TakeRows(totalCents);
    QJsonArray array;
    // Starts at "0" so that a year without rows answers zero hours and not an empty text; each
    // row's total is then added to the running text.
    QString totalHours = QStringLiteral("0");
    for (const MachineLoadRow &row : rows) {
        array.append(MachineLoadToJson(row));
        totalHours = TotalHoursText(totalHours, row.total, QString());
    }
    return HttpResponse(QJsonObject{{QStringLiteral("year"), year},
                                    {QStringLiteral("rows"), array},
                                    {QStringLiteral("totalHours"), totalHours},
                                    {QStringLiteral("totalCost"), FormatCents(totalCents)}});
}

// The machine time of a busy year takes longer to add up than a request should hold the
// server's one thread: it is made in slices from a state of its own, and other requests are
// answered between them.
HttpResponse getMachineTime(const RouteContext &context)
{
    bool ok = false;
    // A missing year is an empty text, which does not parse, so it gets the same 400 as "abc". Of
    // the numbers, 1899 and 9999 are the nearest ones refused.
    const int year = context.query(YearItem).toInt(&ok, 10);
    if (!ok || year < FirstYear || year > LastYear)
        return errorResponse(400, QStringLiteral("Say which year: ?year=2026."));
    // The callback takes year by value because it runs once the load is added up, when this
    // function's own variables may be gone.
    return snapshotSlices<BodySlices<CMachineLoadOfYear>>(
        context,
        OutcomeAnswers(lcMachines, QStringLiteral("the machine time of %1").arg(year),
                       QStringLiteral("The machine time could not be read.")),
        [year](CMachineLoadOfYear &load) { return machineTimeAnswer(load, year); }, year);
}

HttpResponse putMachineStatus(const RouteContext &context)
{
    const QString &id = context.argument();
    const QString now = UtcNowMilliseconds();
    CMachineStatusBody body;
    QString error;
    // Loose texts: nothing in a JSON object is refused here.
    MachineStatusBodyFields().ReadChecked(context.body, body, error);
    IDatabaseConnection &db = context.database();
    // The status and reason go on as they were sent. SetStatus judges them, and its refusal comes
    // back as the text in error.
    const Outcome changed = checkedWriteOutcome(
        CDBAccess_Machines::SetStatus(db, id, body.Status, body.Reason, context.caller.userName, now, error));
    // Holds a reply only when the change did not go through: 404 for an unknown machine, 400 with
    // the text from error for a refusal, and the general sentence for a failure. When it is empty
    // the handler carries on.
    if (GuardAnswer refused =
            answerOutcome(changed, error,
                          OutcomeAnswers(lcMachines, QStringLiteral("changing the status of machine %1").arg(id),
                                         QStringLiteral("The status could not be changed."))
                              .on(Outcome::NotFound, 404, noMachineText(id))
                              .onErrorText(Outcome::Refused, 400)))
        return std::move(*refused);
    CDBRecord_Machine machine;
    // The change is already made here, so a failed read must not sound like a failed change, or
    // the client might send it again. A machine that is gone by now also ends in this 500.
    if (CDBAccess_Machines::Get(db, id, machine, error) != DBResult::Done) {
        qCWarning(lcMachines).noquote()
            << QStringLiteral("reading machine %1 after its status change failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The status was changed, but the machine could not be read back."));
    }
    return HttpResponse(machine.ToJson());
}

HttpResponse getMachineStatusHistory(const RouteContext &context)
{
    const QString &id = context.argument();
    IDatabaseConnection &db = context.database();
    CDBRecord_Machine machine;
    QString error;
    // Looked up first so that an unknown ID gets a 404 and not an empty history; the answer also
    // needs the machine's present status.
    const Outcome found = dbOutcome(CDBAccess_Machines::Get(db, id, machine, error));
    if (GuardAnswer refused = answerOutcome(found, error,
                                            OutcomeAnswers(lcMachines, QStringLiteral("looking up machine %1").arg(id),
                                                           historyNotReadText())
                                                .on(Outcome::NotFound, 404, noMachineText(id))))
        return std::move(*refused);
    bool ok = false;
    const qint64 asked = context.query(LimitItem).toLongLong(&ok, 10);
    // Bounded as a 64-bit number before it becomes an int, so 5000000000 gives 1000 and does not
    // overflow. 0 and -5 give 1; a missing limit, "abc" or a number too long for 64 bits gives
    // 100.
    const int limit = ok ? int(qBound(qint64(1), asked, qint64(MaxHistoryLimit))) : DefaultHistoryLimit;
    QList<CDBRecord_MachineStatusChange> changes;
    int total = 0;
    if (!CDBAccess_MachineStatusHistory::ListByMachine(db, id, limit, changes, total, error)) {
        qCWarning(lcMachines).noquote()
            << QStringLiteral("reading the status history of machine %1 failed: %2").arg(id, error);
        return errorResponse(500, historyNotReadText());
    }
    QJsonArray history;
    for (const CDBRecord_MachineStatusChange &change : std::as_const(changes))
        history.append(change.ToJson());
    return HttpResponse(QJsonObject{{QStringLiteral("machineId"), id},
                                    {QStringLiteral("status"), machine.Status},
                                    {QStringLiteral("history"), history},
                                    {QStringLiteral("total"), total}});
}

} // namespace

// The routes of server/machines/machineroutes.h, in their order.
void ApiServer::registerMachineRoutes()
{
    // A constant base for the reading routes: each chain starts from it afresh, so the assemblies'
    // right asked for machine time does not carry over to the status history.
    const RouteAccess view = RouteAccess::right(RightsArea::Machines, PermissionVerb::Read);
    addRoute(QStringLiteral("/api/machine-attribute-choices"), HttpMethod::Get, view.withDatabase(),
             getMachineAttributeChoices);
    // The time is put down for assemblies: their right after the machines'.
    addRoute(QStringLiteral("/api/machine-time"), HttpMethod::Get,
             view.andRight(RightsArea::Assemblies, PermissionVerb::Read)
                 .readingQuery({{YearItem, QStringLiteral("whole number"), QStringLiteral("the year; required")}})
                 .withDatabase(),
             getMachineTime);
    // Asks for the right to change machines and not the read right in view. The <arg> part of the
    // path is the machine ID the handler gets from context.argument().
    addRoute(QStringLiteral("/api/machines/<arg>/status"), HttpMethod::Put,
             RouteAccess::right(RightsArea::Machines, PermissionVerb::Change)
                 .withBody()
                 .readingBody(machineStatusInputs())
                 .withDatabase(),
             putMachineStatus);
    addRoute(QStringLiteral("/api/machines/<arg>/status-history"), HttpMethod::Get,
             view.readingQuery({{LimitItem, QStringLiteral("whole number"),
                                 QStringLiteral("the most rows, 1 to 1000 (100 when it is no number)")}})
                 .withDatabase(),
             getMachineStatusHistory);
}
