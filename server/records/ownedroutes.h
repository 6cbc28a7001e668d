#pragma once

// The routes of the owned record types: records that belong to an owner record (an address
// to a customer, a part line to its product) and have no rights of their own. Registered by
// ApiServer::registerOwnedRoutes once per type on its path (such as "/api/addresses"):
//   GET    <path>?table=<owner table>&key=<owner ID>   the owner's records    (view the owner table)
//   POST   <path>                                     adds one; 201          (change the owner table)
//   PUT    <path>/<id>                                changes one; 200       (change the stored owner table)
//   DELETE <path>/<id>                                deletes one; 200       (change the stored owner table)
// The owner table always decides the right: the one the request names on a list and an add,
// the stored one on a change and a delete. What sets a type apart comes from its hooks
// (server/records/ownedhooks.h).
//
// The types, in the order ApiServer::registerContactRoutes registers them
// (server/records/ownedcollections.h):
//   /api/addresses            addresses           manufacturers|customers|suppliers
//   /api/contacts             contacts            manufacturers|customers|suppliers
//   /api/product-parts        productParts        products
//   /api/part-suppliers       partSuppliers       parts
//   /api/product-suppliers    productSuppliers    products
//   /api/product-variants     productVariants     products
//   /api/product-components   productComponents   products
//   /api/job-template-lines   jobTemplateLines    jobTemplates
//   /api/assembly-template-outputs      assemblyTemplateOutputs      assemblyTemplates
//   /api/assembly-template-substitutes  assemblyTemplateSubstitutes  assemblyTemplates
//   /api/assembly-template-parts        assemblyTemplateParts        assemblyTemplates
//   /api/machine-group-attributes  machineGroupAttributes  machineGroups
//   /api/machine-attributes   machineAttributes   machines
//   /api/customer-order-lines           customerOrderLines           customerOrders
//   /api/purchase-order-lines           purchaseOrderLines           purchaseOrders
//                                       (part lines; any line loads and deletes)
//   /api/purchase-order-product-lines   purchaseOrderProductLines    purchaseOrders
//   /api/job-required-attributes   jobRequiredAttributes   assemblies|jobs
//   /api/job-preferred-attributes  jobPreferredAttributes  assemblies|jobs
//   /api/machine-requirements  machineRequirements  parts|assemblyTemplates
//   /api/template-machines    templateMachines    assemblyTemplates
//   /api/template-waste       templateWaste       assemblyTemplates
//   /api/job-machines         jobMachines         assemblies|jobs
//   /api/job-waste            jobWaste            assemblies|jobs
// then GET /api/waste-report, GET /api/products/<id>/used-in and GET /api/parts/<id>/used-in.

#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
#include "server/api/commandroute.h"
#include "server/api/guards.h"
#include "server/api/outcome.h"
#include "server/catalogue/attachmentroutes.h"
#include "server/db/databaseconnection.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/records/collections.h"
#include "server/records/ownedhooks.h"
#include "server/records/recordlog.h"
#include "shared/jsontext.h"

#include "server/api/httpresponse.h"
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QUrlQuery>

#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

// The four fields that every owned record has, whatever its members are called: ID,
// OwnerTable, OwnerID, DateAdded, or the same in lower camel case.
template <typename R, typename = void>
struct COwnedIdentity
{
    static QString &id(R &record) { return record.ID; }
    static QString &ownerTable(R &record) { return record.OwnerTable; }
    static QString &ownerId(R &record) { return record.OwnerID; }
    static QString &dateAdded(R &record) { return record.DateAdded; }
};

template <typename R>
struct COwnedIdentity<R, std::void_t<decltype(&R::id), decltype(&R::ownerTable)>>
{
    static QString &id(R &record) { return record.id; }
    static QString &ownerTable(R &record) { return record.ownerTable; }
    static QString &ownerId(R &record) { return record.ownerId; }
    static QString &dateAdded(R &record) { return record.dateAdded; }
};

// Whether an owned type's access counts an owner's records (CDBOwnedAccess does).
template <typename A, typename = void>
struct CountsByOwner : std::false_type
{ };
template <typename A>
struct CountsByOwner<A, std::void_t<decltype(&A::CountByOwner)>> : std::true_type
{ };

// The answer a rule gave in place of the route's own: the error JSON, or its status and body.
HttpResponse ruleResponse(const CRuleAnswer &answer);
// Whether the caller may view an area, for the decorations that add another area's fields.
CMayView mayViewOf(const ApiCaller &caller);
// The keys of body over json.
QJsonObject bodyOver(QJsonObject json, const QJsonObject &body);
// A record's JSON with the stored values of the four keys that no change alters, over it.
QJsonObject withKeptKeys(QJsonObject json, const QString &id, const QString &ownerTable, const QString &ownerId,
                         const QString &dateAdded);
// "Say whose they are: ?table=a|b&key=<its ID>."
QString sayWhoseText(const QStringList &ownerTables);

// The owner a list names.
struct OwnedListOwner
{
    QString table;
    QString key;
};

// The records of one owner, as a list reads them.
template <typename R>
struct OwnedListWork : OwnedListOwner
{
    QList<R> records;
    bool inSlices = false; // too many to write in one turn: read again over a state of its own
};

// A new owned record, whatever its type: its keys, how far the add came and what a rule
// answered.
struct OwnedAddState
{
    QString id;
    QString ownerTable;
    QString ownerId;
    enum Step { Owner, Rules, Insert } step = Owner;
    CRuleResponse ruled; // what a rule answered
};

// A new owned record: read and checked before the database is asked, then its owner looked
// up, the type's rules asked (a rule may answer in place of the route) and the record stored.
template <typename R>
struct OwnedAddWork : OwnedAddState
{
    R record;
};

// The steps of the owned routes that do not need the record class, compiled once for all
// types (ownedroutes.cpp); the templates below keep what reads, checks or stores an R.

// A list's owner from ?table=&key=, one of ownerTables, and the right on it.
GuardAnswer readOwnedListOwner(const RouteContext &context, const QStringList &ownerTables, OwnedListOwner &owner);
OutcomeAnswers ownedListAnswers(const QString &singularName, const OwnedListOwner &owner);
OutcomeAnswers ownedAddAnswers(const QString &singularName, const OwnedAddState &work);
// What a rule answered in the add's place: Done for an answer, Refused with its message for an
// error.
Outcome ownedRuled(OwnedAddState &work, CRuleResponse answer, QString &error);
// The answers of loading, changing and deleting the owned record of an ID.
OutcomeAnswers ownedLoadAnswers(const QString &singularName, const QString &id);
OutcomeAnswers ownedChangeAnswers(const QString &singularName, const QString &id);
OutcomeAnswers ownedDeleteAnswers(const QString &singularName, const QString &id);
// "The <singular name> could not be stored."
QString ownedNotStoredText(const QString &singularName);

// The handlers of one owned type's routes, R its record class and A its data access, with
// the rules of the type; the guards each route declares are in addTo.
template <typename R, typename A>
class OwnedRoutes
{
public:
    OwnedRoutes(const QString &jsonKey, const QString &singularName, COwnedHooks<R> hooks)
        : jsonKey(jsonKey), singularName(singularName), hooks(std::move(hooks))
    { }

    // The type's routes and their steps share one copy of it, with the type's hooks.
    using Shared = std::shared_ptr<const OwnedRoutes>;

    // The four routes on path and path/<arg>, in the order list, add, change, delete.
    static void addTo(ApiServer &api, const QString &path, const Shared &routes);
    // The same with a copy of these routes.
    void addTo(ApiServer &api, const QString &path) const
    {
        addTo(api, path, std::make_shared<const OwnedRoutes>(*this));
    }

    static CommandRoute<OwnedListWork<R>> listCommand(const Shared &routes);
    static CommandRoute<OwnedAddWork<R>> addCommand(const Shared &routes);

    // The answer of an owner's list, its rows written a batch at a time (its records read in its
    // first unit, or given), then DecorateList's keys. The list of an owner with more rows than
    // RowsAtOnce is made so in slices from a state of its own; a shorter one at once.
    class ListWriter
    {
    public:
        static constexpr int RowsAtOnce = 500;

        ListWriter(IDatabaseConnection &db, Shared routes, OwnedListOwner owner, CMayView mayView,
                   std::optional<QList<R>> given = std::nullopt);
        bool Step(int ms, QString &error)
        {
            return RunUnitsFor(
                ms, [this, ms, &error] { return Unit(ms, error); }, [this] { return Done(); });
        }
        bool Done() const { return done; }
        HttpResponse Answer();

    private:
        bool Unit(int ms, QString &error);

        IDatabaseConnection &db;
        Shared routes;
        OwnedListOwner owner;
        CMayView mayView;
        bool atOnce; // the records were given: all are written in one unit
        bool read;
        bool done = false;
        QList<R> records;
        qsizetype written = 0;
        CGrowingBatch batch{50, 2000, 10};
        CJsonText json;  // the rows of a type with WriteRows
        QJsonArray rows; // the others'
        QJsonObject answer;
    };
    HttpResponse changeRecord(const RouteContext &context) const;
    HttpResponse deleteRecord(const RouteContext &context) const;

private:
    using Identity = COwnedIdentity<R>;

    // One record as its list shows it and its add and change answer it.
    QJsonObject rowJson(IDatabaseConnection &db, const R &record, const CMayView &mayView) const
    {
        return hooks.DecorateRow ? hooks.DecorateRow(db, record, mayView) : record.ToJson();
    }
    // The add's work once the database is ready: the owner, the rules, the insert.
    Outcome addRecord(const RouteContext &context, OwnedAddWork<R> &work, QString &error) const;
    // The stored record of the path's ID when the caller may change its owner's records;
    // otherwise the answer: there is none, it cannot be read, or the right is missing.
    GuardAnswer loadPermitted(const RouteContext &context, R &stored) const;
    // The route's right on the owner table, then "change" on the type's further area for the
    // record (asked only by the routes that write).
    GuardAnswer permitFor(const RouteContext &context, const QString &ownerTable, const R &record) const;

    QString jsonKey;
    QString singularName;
    COwnedHooks<R> hooks;
};

template <typename R, typename A>
void OwnedRoutes<R, A>::addTo(ApiServer &api, const QString &path, const Shared &routes)
{
    using Method = HttpMethod;
    // Each handler asks the right on the owner table at its own step: after the owner check
    // of a list, after the body of an add, after the stored record of a change or delete.
    const QString owners = R::OwnerTables().join(QLatin1Char('|'));
    const RouteAccess view =
        RouteAccess::right(owners, PermissionVerb::Read).rightAskedByHandler().readingQuery(ownerQueryItems());
    RouteAccess change = RouteAccess::right(owners, PermissionVerb::Change).rightAskedByHandler();
    if (!routes->hooks.FurtherArea.isEmpty())
        change = change.andRightWhen(routes->hooks.FurtherArea, PermissionVerb::Change, routes->hooks.FurtherAreaWhen);
    QList<RouteInput> keys = recordBodyKeys<R>();
    if (!routes->hooks.OwnerTableNote.isEmpty())
        keys = noting(keys, QStringLiteral("ownerTable"), routes->hooks.OwnerTableNote);
    const QString one = path + QStringLiteral("/<arg>");

    // Through RouteStep: its handler helpers are compiled once, not for every type.
    using Handler = RouteStep<HttpResponse(const RouteContext &)>;
    ::addCommand(api, path, Method::Get, view, listCommand(routes));
    ::addCommand(api, path, Method::Post, change.withBody().readingBody(keys), addCommand(routes));
    api.addRoute(one, Method::Put, change.withBody().readingBody(keys).withDatabase(),
                 ApiServer::GuardedHandler(
                     Handler([routes](const RouteContext &context) { return routes->changeRecord(context); })));
    api.addRoute(one, Method::Delete, change.withDatabase(),
                 ApiServer::GuardedHandler(
                     Handler([routes](const RouteContext &context) { return routes->deleteRecord(context); })));
}

// GET <path>?table=&key=: the records of one owner, in the type's order.
template <typename R, typename A>
CommandRoute<OwnedListWork<R>> OwnedRoutes<R, A>::listCommand(const Shared &routes)
{
    using Work = OwnedListWork<R>;
    CommandRoute<Work> route;
    route.body = [](const RouteContext &context, Work &work) -> GuardAnswer {
        return readOwnedListOwner(context, R::OwnerTables(), work);
    };
    route.execute = [](const RouteContext &context, Work &work, QString &error) {
        IDatabaseConnection &db = context.database();
        // An access of its own make (a list read from other tables) lists at once.
        if constexpr (CountsByOwner<A>::value) {
            int rows = 0;
            const Outcome counted = dbOutcome(A::CountByOwner(db, work.table, work.key, rows, error));
            if (counted != Outcome::Done)
                return counted;
            if (rows > ListWriter::RowsAtOnce) {
                work.inSlices = true;
                return Outcome::Done;
            }
        }
        return dbOutcome(A::ListByOwner(db, work.table, work.key, work.records, error));
    };
    const QString name = routes->singularName;
    route.answers = [name](const RouteContext &, const Work &work) { return ownedListAnswers(name, work); };
    route.done = [routes, name](const RouteContext &context, Work &work) {
        const CMayView mayView = mayViewOf(context.caller);
        const OwnedListOwner &owner = work;
        if (work.inSlices)
            return snapshotSlices<BodySlices<ListWriter>>(
                context, ownedListAnswers(name, owner), [](ListWriter &writer) { return writer.Answer(); }, routes,
                owner, mayView);
        ListWriter writer(context.database(), routes, owner, mayView, std::move(work.records));
        QString unread; // the records are given: nothing is read
        writer.Step(std::numeric_limits<int>::max(), unread);
        return writer.Answer();
    };
    return route;
}

template <typename R, typename A>
OwnedRoutes<R, A>::ListWriter::ListWriter(IDatabaseConnection &db, Shared routes, OwnedListOwner owner,
                                          CMayView mayView, std::optional<QList<R>> given)
    : db(db), routes(std::move(routes)), owner(std::move(owner)), mayView(std::move(mayView)),
      atOnce(given.has_value()), read(atOnce)
{
    if (given)
        records = std::move(*given);
    if (this->routes->hooks.WriteRows) {
        // The answer's one key and its rows, as QJsonDocument writes such an object.
        json.beginObject();
        const QByteArray key = this->routes->jsonKey.toLatin1();
        json.key(QLatin1StringView(key));
        json.beginArray();
    }
}

template <typename R, typename A>
bool OwnedRoutes<R, A>::ListWriter::Unit(int ms, QString &error)
{
    if (!read) {
        read = true;
        if (A::ListByOwner(db, owner.table, owner.key, records, error) != DBResult::Done)
            return false;
    } else {
        const qsizetype size = atOnce ? records.size() : qMin<qsizetype>(batch.Size(), records.size() - written);
        QElapsedTimer clock;
        clock.start();
        const QList<R> some = records.mid(written, size);
        const COwnedHooks<R> &hooks = routes->hooks;
        if (hooks.WriteRows) {
            hooks.WriteRows(db, some, mayView, json);
        } else if (hooks.DecorateRows) {
            for (const QJsonValue &row : hooks.DecorateRows(db, some, mayView))
                rows.append(row);
        } else {
            for (const R &record : some)
                rows.append(routes->rowJson(db, record, mayView));
        }
        written += size;
        if (!atOnce)
            batch.Took(clock.elapsed(), ms);
    }
    if (written < records.size())
        return true;
    if (routes->hooks.WriteRows) {
        json.endArray();
        json.endObject();
    } else {
        answer = QJsonObject{{routes->jsonKey, rows}};
        if (routes->hooks.DecorateList)
            routes->hooks.DecorateList(db, owner.table, owner.key, answer, mayView);
    }
    done = true;
    return true;
}

template <typename R, typename A>
HttpResponse OwnedRoutes<R, A>::ListWriter::Answer()
{
    if (routes->hooks.WriteRows)
        return HttpResponse(QByteArrayLiteral("application/json"), json.take());
    return HttpResponse(answer);
}

// POST <path>: one new record for an owner that exists; the server makes the ID when none is
// sent and always sets the date added.
template <typename R, typename A>
CommandRoute<OwnedAddWork<R>> OwnedRoutes<R, A>::addCommand(const Shared &routes)
{
    using Work = OwnedAddWork<R>;
    CommandRoute<Work> route;
    route.body = [routes](const RouteContext &context, Work &work) -> GuardAnswer {
        R &record = work.record;
        QString error;
        if (!R::FromJson(context.body, record, error))
            return errorResponse(400, error);
        // The ID is the server's to make when none is sent, as the type's fields declare.
        R::Fields().MakeEmptyKeys(record);
        const QString &id = Identity::id(record);
        // The full check refuses an owner table that the type does not accept, so the right
        // below is only ever asked on one of its owner tables.
        if (!record.Validate(error))
            return errorResponse(400, error);
        work.id = id;
        work.ownerTable = Identity::ownerTable(record);
        work.ownerId = Identity::ownerId(record);
        return routes->permitFor(context, work.ownerTable, record);
    };
    route.execute = [routes](const RouteContext &context, Work &work, QString &error) {
        return routes->addRecord(context, work, error);
    };
    const QString name = routes->singularName;
    route.answers = [name](const RouteContext &, const Work &work) { return ownedAddAnswers(name, work); };
    route.done = [routes](const RouteContext &context, Work &work) {
        if (work.ruled)
            return ruleResponse(*work.ruled);
        return HttpResponse(routes->rowJson(context.database(), work.record, mayViewOf(context.caller)),
                            HttpResponse::StatusCode::Created);
    };
    return route;
}

template <typename R, typename A>
Outcome OwnedRoutes<R, A>::addRecord(const RouteContext &context, OwnedAddWork<R> &work, QString &error) const
{
    using Work = OwnedAddWork<R>;
    IDatabaseConnection &db = context.database();
    R &record = work.record;
    const Outcome owner = dbOutcome(findOwner(db, work.ownerTable, work.ownerId, error));
    if (owner != Outcome::Done)
        return owner;

    // A rule's answer stands in for the route's own: its error, or the body of a write it made.
    work.step = Work::Rules;
    if (hooks.Validate) {
        if (CRuleResponse refused = hooks.Validate(db, record, true))
            return ownedRuled(work, std::move(refused), error);
    }
    Identity::dateAdded(record) = UtcNowSeconds();
    if (hooks.AddOnly) {
        if (CRuleResponse refused = hooks.AddOnly(db, record))
            return ownedRuled(work, std::move(refused), error);
    }

    const QString &userName = context.caller.userName;
    if (hooks.AddWrite)
        return ownedRuled(work, *hooks.AddWrite(db, record, userName), error);

    work.step = Work::Insert;
    const Outcome inserted = dbOutcome(A::Insert(db, record, error));
    if (inserted != Outcome::Done)
        return inserted;
    // The insert stands whatever the side effect makes of it: it logs its own failures.
    if (hooks.SideEffect)
        hooks.SideEffect(db, record, true, userName);
    return Outcome::Done;
}

template <typename R, typename A>
GuardAnswer OwnedRoutes<R, A>::loadPermitted(const RouteContext &context, R &stored) const
{
    const QString &id = context.argument();
    QString error;
    const Outcome found = dbOutcome(A::Get(context.database(), id, stored, error));
    if (GuardAnswer refused = answerOutcome(found, error, ownedLoadAnswers(singularName, id)))
        return refused;
    // The stored owner decides the right, never the body.
    return permitFor(context, Identity::ownerTable(stored), stored);
}

template <typename R, typename A>
GuardAnswer OwnedRoutes<R, A>::permitFor(const RouteContext &context, const QString &ownerTable, const R &record) const
{
    if (GuardAnswer refused = context.permit(ownerTable))
        return refused;
    if (hooks.AsksFurtherArea && hooks.AsksFurtherArea(record))
        return context.permitWhen(hooks.FurtherArea);
    return std::nullopt;
}

// PUT <path>/<id>: the keys of the body over the stored record; the record stays with its
// owner, its ID and its date added.
template <typename R, typename A>
HttpResponse OwnedRoutes<R, A>::changeRecord(const RouteContext &context) const
{
    const QString &id = context.argument();
    IDatabaseConnection &db = context.database();
    R stored;
    if (GuardAnswer refused = loadPermitted(context, stored))
        return std::move(*refused);

    const QJsonObject merged =
        withKeptKeys(bodyOver(stored.ToJson(), context.body), Identity::id(stored), Identity::ownerTable(stored),
                     Identity::ownerId(stored), Identity::dateAdded(stored));
    R changed;
    QString error;
    if (!R::FromJson(merged, changed, error) || !changed.ValidateValues(error))
        return errorResponse(400, error);
    if (hooks.ReadChangeBody)
        hooks.ReadChangeBody(changed, context.body);
    if (hooks.Validate) {
        if (CRuleResponse refused = hooks.Validate(db, changed, false))
            return ruleResponse(*refused);
    }
    if (hooks.ChangeWrite) {
        if (CRuleResponse answered =
                hooks.ChangeWrite(db, stored, changed, mayViewOf(context.caller), context.caller.userName))
            return ruleResponse(*answered);
    }

    // A row gone since it was loaded is a failure too: the change answers no 404 here.
    const Outcome updated = dbOutcome(A::Update(db, changed, error));
    if (GuardAnswer failed = answerOutcome(updated, error, ownedChangeAnswers(singularName, id)))
        return std::move(*failed);
    // The answer shows the row as stored; as written when it cannot be read back.
    R reread;
    if (A::Get(db, id, reread, error) == DBResult::Done)
        changed = reread;
    if (hooks.SideEffect)
        hooks.SideEffect(db, changed, false, context.caller.userName);
    return HttpResponse(rowJson(db, changed, mayViewOf(context.caller)));
}

// DELETE <path>/<id>: after the type's check, by its own delete where it has one.
template <typename R, typename A>
HttpResponse OwnedRoutes<R, A>::deleteRecord(const RouteContext &context) const
{
    const QString &id = context.argument();
    IDatabaseConnection &db = context.database();
    R stored;
    if (GuardAnswer refused = loadPermitted(context, stored))
        return std::move(*refused);
    if (hooks.DeleteCheck) {
        if (CRuleResponse refused = hooks.DeleteCheck(db, stored))
            return ruleResponse(*refused);
    }
    if (hooks.DeleteWrite) {
        if (CRuleResponse answered = hooks.DeleteWrite(db, stored, context.caller.userName))
            return ruleResponse(*answered);
    }

    QString error;
    const Outcome deleted = dbOutcome(A::Delete(db, id, error));
    if (GuardAnswer failed = answerOutcome(deleted, error, ownedDeleteAnswers(singularName, id)))
        return std::move(*failed);
    return HttpResponse(QJsonObject{{QStringLiteral("deleted"), id}});
}
