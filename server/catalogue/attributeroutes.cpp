/*
 * Serves the HTTP routes for the attributes of parts and products. The two listings and the add
 * are CommandRoutes whose body, execute, answers and done steps share one work struct: body fills
 * it from the request, execute works on the database, and the last two turn the result into a
 * response. PUT and DELETE are plain handlers that both start with loadAttribute. Each path passes
 * the owner table to context.permit before it lists or writes anything. Groups are resolved
 * through findAttributeGroup, and attributeJsonWithGroupName puts the name found into the answers.
 */
#include "server/catalogue/attributeroutes.h"

#include "server/api/apiserver.h"
#include "server/api/commandroute.h"
#include "server/api/outcome.h"
#include "server/catalogue/attachmentroutes.h"
#include "server/catalogue/attributegroup.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"

#include <QHash>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <QUuid>

Q_LOGGING_CATEGORY(lcAttributes, "vellart.attributes")

namespace {

// Names the body key in AttributeChangeFields and is also what putAttribute searches for in the
// changed keys, so both uses must stay the same text.
const QString RouteKeyGroupId = QStringLiteral("groupId");

const QString NotStored = QStringLiteral("The attribute could not be stored.");
const QString NotRead = QStringLiteral("The attribute could not be read.");

// Read by readAttributeQuery and declared again when the route is registered; one constant keeps
// the two in step.
const QString GroupItem = QStringLiteral("group");

HttpResponse attributeJsonAnswer(const QJsonObject &object,
                                 HttpResponse::StatusCode status = HttpResponse::StatusCode::Ok)
{
    return HttpResponse(object, status);
}

bool isAttributeOwnerTable(const QString &table)
{
    return CDBRecord_Attribute::OwnerTables().contains(table);
}

// Loads the attribute of a path for PUT and DELETE, once the caller may change its owner's
// attributes; an answer when it cannot be had.
GuardAnswer loadAttribute(const RouteContext &context, CDBRecord_Attribute &stored)
{
    const QString &id = context.argument();
    QString error;
    const Outcome found = dbOutcome(CDBAccess_Attributes::Get(context.database(), id, stored, error));
    if (GuardAnswer refused =
            answerOutcome(found, error,
                          OutcomeAnswers(lcAttributes, QStringLiteral("loading attribute %1").arg(id), NotRead)
                              .on(Outcome::NotFound, 404, QStringLiteral("There is no attribute %1.").arg(id))))
        return refused;
    // The right is asked for the owner table stored in the record, not for one the caller names,
    // so this cannot move ahead of the load.
    return context.permit(stored.OwnerTable);
}

// How a look-up of an attribute's group is answered: a missing group refuses the write (400).
OutcomeAnswers groupAnswers(const CDBRecord_Attribute &attribute)
{
    // The kind follows the owner table: group g7 on an attribute of products answers "There is no
    // product attribute group g7."
    return OutcomeAnswers(lcAttributes, QStringLiteral("looking up attribute group %1").arg(attribute.GroupID),
                          NotStored)
        .on(Outcome::NotFound, 400,
            QStringLiteral("There is no %1 %2.").arg(attributeGroupKind(attribute.OwnerTable), attribute.GroupID));
}

// The attribute's group for a write: its name in groupName, or the answer that stops the
// write. A missing group refuses only a write that names it.
GuardAnswer lookUpGroup(IDatabaseConnection &db, const CDBRecord_Attribute &attribute, bool named, QString &groupName)
{
    QString error;
    const Outcome group = dbOutcome(findAttributeGroup(db, attribute.OwnerTable, attribute.GroupID, groupName, error));
    // Example: the stored group g7 has been deleted and the body holds only "value". Then named is
    // false, groupName stays empty because findAttributeGroup cleared it, and the write goes on. A
    // database error still stops the write, named or not.
    if (group == Outcome::NotFound && !named)
        return std::nullopt;
    return answerOutcome(group, error, groupAnswers(attribute));
}

// What a change of an attribute may set, each only when the body names it, and then only as
// a text (null refused).
const CDBFieldTable<CDBRecord_Attribute> &AttributeChangeFields()
{
    using R = CDBRecord_Attribute;
    static const QString refusal = QStringLiteral("name, value, description and groupId must be text.");
    // Built once, on the first call, and handed out by reference. The ID and the owner are not
    // listed, so a PUT cannot rename an attribute or move it to another owner. Route registration
    // takes its body keys from this same table, so a field added here is declared there too.
    static const CDBFieldTable<R> table({
        BodyText(QStringLiteral("name"), &R::Name).Refusing(refusal),
        BodyText(QStringLiteral("value"), &R::Value).Refusing(refusal),
        BodyText(QStringLiteral("description"), &R::Description).Refusing(refusal),
        BodyText(RouteKeyGroupId, &R::GroupID).Refusing(refusal),
    });
    return table;
}

// The owner a list query names: ?table=<parts or products> (and &key= when keyed).
GuardAnswer readAttributeQuery(const RouteContext &context, bool keyed, QString &table, QString &key)
{
    table = context.query(OwnerTableItem);
    // The key parameter has two meanings: the owner's ID when keyed, otherwise the group to filter
    // by. An empty group is accepted, while an empty owner ID is refused below.
    key = context.query(keyed ? OwnerKeyItem : GroupItem);
    if (keyed && (!isAttributeOwnerTable(table) || key.isEmpty()))
        return errorResponse(400, QStringLiteral("Say whose attributes: ?table=parts (or products) &key=<its ID>."));
    if (!keyed && !isAttributeOwnerTable(table))
        return errorResponse(400, QStringLiteral("Say whose attribute names: ?table=parts or ?table=products."));
    // Reached only with a table from OwnerTables, so the right is asked for a known collection.
    return context.permit(table);
}

// The attributes of one owner, each with its group's name.
struct AttributeListWork
{
    QString table;
    QString key;
    QList<CDBRecord_Attribute> attributes;
    // Built by execute from the attributes, so that done only has to wrap it.
    QJsonArray list;
};

CommandRoute<AttributeListWork> attributeListCommand()
{
    CommandRoute<AttributeListWork> route;
    // Runs before execute, which relies on the table and key that are checked and stored here.
    route.body = [](const RouteContext &context, AttributeListWork &work) {
        return readAttributeQuery(context, true, work.table, work.key);
    };
    route.execute = [](const RouteContext &context, AttributeListWork &work, QString &error) {
        IDatabaseConnection &db = context.database();
        const Outcome listed =
            dbOutcome(CDBAccess_Attributes::ListByOwner(db, work.table, work.key, work.attributes, error));
        if (listed != Outcome::Done)
            return listed;
        // Attributes of one group share one lookup.
        QHash<QString, QString> groupNames;
        // std::as_const keeps the loop from detaching, and so copying, the shared Qt list.
        for (const CDBRecord_Attribute &attribute : std::as_const(work.attributes)) {
            auto known = groupNames.constFind(attribute.GroupID);
            if (known == groupNames.constEnd()) {
                QString name;
                QString lookupError;
                // A missing group or a failed look-up leaves the name empty instead of failing the
                // whole list; only the database error is logged. The empty name is remembered as
                // well, so a failing group is tried and logged once per request. Attributes with
                // groups g1, g1, g2, g1 cost two look-ups.
                if (findAttributeGroup(db, work.table, attribute.GroupID, name, lookupError) == DBResult::Error) {
                    qCWarning(lcAttributes).noquote() << QStringLiteral("looking up attribute group %1 failed: %2")
                                                             .arg(attribute.GroupID, lookupError);
                }
                // A later insert may invalidate this iterator, which does no harm because each
                // turn of the loop finds its own.
                known = groupNames.insert(attribute.GroupID, name);
            }
            work.list.append(attributeJsonWithGroupName(attribute, *known));
        }
        return Outcome::Done;
    };
    route.answers = [](const RouteContext &, const AttributeListWork &) {
        return OutcomeAnswers(lcAttributes, QStringLiteral("listing attributes"),
                              QStringLiteral("The attributes could not be read."));
    };
    route.done = [](const RouteContext &, AttributeListWork &work) {
        return attributeJsonAnswer(QJsonObject{{QStringLiteral("attributes"), work.list}});
    };
    return route;
}

// The attribute names in use among one owner table's attributes, of one group or all.
struct AttributeNamesWork
{
    QString table;
    QString group;
    QStringList names;
};

CommandRoute<AttributeNamesWork> attributeNamesCommand()
{
    CommandRoute<AttributeNamesWork> route;
    route.body = [](const RouteContext &context, AttributeNamesWork &work) {
        // Passing false makes the table the only required item; the group may be left out.
        return readAttributeQuery(context, false, work.table, work.group);
    };
    route.execute = [](const RouteContext &context, AttributeNamesWork &work, QString &error) {
        return dbOutcome(
            CDBAccess_Attributes::DistinctNames(context.database(), work.table, work.group, work.names, error));
    };
    route.answers = [](const RouteContext &, const AttributeNamesWork &) {
        return OutcomeAnswers(lcAttributes, QStringLiteral("listing attribute names"),
                              QStringLiteral("The attribute names could not be read."));
    };
    route.done = [](const RouteContext &, AttributeNamesWork &work) {
        return attributeJsonAnswer(QJsonObject{{QStringLiteral("names"), QJsonArray::fromStringList(work.names)}});
    };
    return route;
}

// A new attribute: read and checked before the database is asked, then its owner and its
// group looked up, and the attribute stored.
struct AddAttributeWork
{
    CDBRecord_Attribute attribute;
    QString groupName;
    // Remembers how far addAttribute got. NotFound can come from the owner or from the group, and
    // the outcome alone does not tell the answers step which of them is missing.
    enum Step { Owner, Group, Insert } step = Owner;
};

// Runs the three steps in order and returns at the first that is not Done, so nothing is inserted
// unless both the owner and the group were found. An attribute without a group passes the second
// step, since findAttributeGroup reports an empty group ID as Done.
Outcome addAttribute(const RouteContext &context, AddAttributeWork &work, QString &error)
{
    IDatabaseConnection &db = context.database();
    CDBRecord_Attribute &attribute = work.attribute;
    const Outcome owner = lookUpOwner(context, attribute.OwnerTable, attribute.OwnerID, error);
    if (owner != Outcome::Done)
        return owner;
    // Set before the look-up it describes; set afterwards, a missing group would be answered as a
    // missing owner.
    work.step = AddAttributeWork::Group;
    const Outcome group =
        dbOutcome(findAttributeGroup(db, attribute.OwnerTable, attribute.GroupID, work.groupName, error));
    if (group != Outcome::Done)
        return group;
    work.step = AddAttributeWork::Insert;
    // Replaces whatever the record held here, so the stored date is the server's and not the
    // caller's.
    attribute.DateAdded = UtcNowSeconds();
    return dbOutcome(CDBAccess_Attributes::Insert(db, attribute, error));
}

CommandRoute<AddAttributeWork> addAttributeCommand()
{
    CommandRoute<AddAttributeWork> route;
    route.body = [](const RouteContext &context, AddAttributeWork &work) -> GuardAnswer {
        CDBRecord_Attribute &attribute = work.attribute;
        QString error;
        if (!CDBRecord_Attribute::FromJson(context.body, attribute, error))
            return errorResponse(400, error);
        // The caller may choose the ID; an empty one gets a fresh UUID. This comes before Validate
        // so that the check sees the record as it will be stored.
        if (attribute.ID.isEmpty())
            attribute.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!attribute.Validate(error))
            return errorResponse(400, error);
        // The owner table comes from the body, so the right can only be asked once that has been
        // read and validated.
        return context.permit(attribute.OwnerTable);
    };
    route.execute = addAttribute;
    route.answers = [](const RouteContext &, const AddAttributeWork &work) {
        const CDBRecord_Attribute &attribute = work.attribute;
        // Picks the answers by the step that ended the work. Insert leaves the switch for the
        // general answers below, where an ID already in use becomes a 409.
        switch (work.step) {
        case AddAttributeWork::Owner:
            return ownerAnswers(lcAttributes, QStringLiteral("an attribute"), NotStored, attribute.OwnerTable,
                                attribute.OwnerID,
                                QStringLiteral("There is no record %1 in %2 to give the attribute to."));
        case AddAttributeWork::Group:
            return groupAnswers(attribute);
        case AddAttributeWork::Insert:
            break;
        }
        return OutcomeAnswers(lcAttributes, QStringLiteral("adding attribute %1").arg(attribute.ID), NotStored)
            .on(Outcome::Exists, 409, QStringLiteral("There already is an attribute %1.").arg(attribute.ID));
    };
    route.done = [](const RouteContext &, AddAttributeWork &work) {
        // The group's name was filled in during the Group step, so no second look-up is needed.
        return attributeJsonAnswer(attributeJsonWithGroupName(work.attribute, work.groupName),
                                   HttpResponse::StatusCode::Created);
    };
    return route;
}

// Loads the whole stored record, lays the body's changes over it and writes it back, so a field
// the body does not name keeps its stored value. Every check comes before the update, so a refused
// request changes nothing.
HttpResponse putAttribute(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Attribute attribute;
    if (GuardAnswer refused = loadAttribute(context, attribute))
        return std::move(*refused);
    IDatabaseConnection &db = context.database();

    QStringList changed;
    QString error;
    // ReadChanges goes first so that ValidateValues judges the merged record. If it fails, the
    // check is skipped and error keeps the reason of the first failure.
    if (!AttributeChangeFields().ReadChanges(context.body, attribute, error, &changed)
        || !attribute.ValidateValues(error))
        return errorResponse(400, error);

    // A group that went away meanwhile does not block a change that leaves the group alone.
    QString groupName;
    // The changed keys decide how strict this is: with groupId among them a missing group answers
    // 400, without it the change goes on with an empty group name.
    if (GuardAnswer refused = lookUpGroup(db, attribute, changed.contains(RouteKeyGroupId), groupName))
        return std::move(*refused);

    const Outcome updated = dbOutcome(CDBAccess_Attributes::Update(db, attribute, error));
    if (GuardAnswer failed =
            answerOutcome(updated, error,
                          OutcomeAnswers(lcAttributes, QStringLiteral("updating attribute %1").arg(id), NotStored)))
        return std::move(*failed);
    // Answers from the record in memory, which is not read again after the update.
    return attributeJsonAnswer(attributeJsonWithGroupName(attribute, groupName));
}

HttpResponse deleteAttribute(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Attribute attribute;
    // The loaded record is not used further; the load is here for its 404 and for the check of the
    // owner's change right.
    if (GuardAnswer refused = loadAttribute(context, attribute))
        return std::move(*refused);

    QString error;
    const Outcome deleted = dbOutcome(CDBAccess_Attributes::Delete(context.database(), id, error));
    if (GuardAnswer failed = answerOutcome(deleted, error,
                                           OutcomeAnswers(lcAttributes, QStringLiteral("deleting attribute %1").arg(id),
                                                          QStringLiteral("The attribute could not be deleted."))))
        return std::move(*failed);
    return attributeJsonAnswer(QJsonObject{{QStringLiteral("deleted"), id}});
}

} // namespace

// Resolves a group ID to its name in the group table that belongs to the owner table. The add, the
// change and the listing all go through it, and each decides for itself how serious a missing
// group is.
int findAttributeGroup(IDatabaseConnection &db, const QString &ownerTable, const QString &groupId, QString &groupName,
                       QString &error)
{
    // Cleared first so that every exit without a found group leaves an empty name, which
    // lookUpGroup and the list pass on as it is.
    groupName.clear();
    // Having no group is a valid state, not a failed look-up.
    if (groupId.isEmpty())
        return DBResult::Done;
    // Parts and products are told apart here. A table without attributes ends as NotFound, not as
    // a database error.
    const std::optional<CDBAttributeTables> tables = CDBAccess_Attributes::TablesFor(ownerTable);
    if (!tables)
        return DBResult::NotFound;
    CDBNamedEntry group;
    const int found = CDBAccess_AttributeGroups::Get(db, tables->GroupTable, groupId, group, error);
    if (found == DBResult::Done) {
        groupName = group.Name;
        return DBResult::Done;
    }
    // Folds any other code into Error, so callers have three results to handle.
    return found == DBResult::NotFound ? DBResult::NotFound : DBResult::Error;
}

QString attributeGroupKind(const QString &ownerTable)
{
    // Any table other than products gets the part wording, so the table should have been checked
    // beforehand.
    return ownerTable == QLatin1String("products") ? QStringLiteral("product attribute group")
                                                   : QStringLiteral("part attribute group");
}

QJsonObject attributeJsonWithGroupName(const CDBRecord_Attribute &attribute, const QString &groupName)
{
    QJsonObject json = attribute.ToJson();
    // The key is present even when the name is empty, so a reader of the JSON need not test for
    // it.
    json.insert(QStringLiteral("groupName"), groupName);
    return json;
}

// The routes of server/catalogue/attributeroutes.h, in their order.
void ApiServer::registerAttributeRoutes()
{
    using Method = HttpMethod;
    // The owner table that the request names decides the area. A stored attribute is
    // looked up (404) before its owner's rights are asked.
    const QString owners = CDBRecord_Attribute::OwnerTables().join(QLatin1Char('|'));
    // Names all owner tables as alternatives, because the one that counts is known only from the
    // query, the body or the stored record. The handlers settle it with context.permit.
    const RouteAccess read = RouteAccess::right(owners, PermissionVerb::Read);
    const RouteAccess change = RouteAccess::right(owners, PermissionVerb::Change);
    addCommand(*this, QStringLiteral("/api/attributes"), Method::Get, read.readingQuery(ownerQueryItems()),
               attributeListCommand());
    // Takes only the first owner item, which must remain the table, since this route reads no
    // owner key.
    addCommand(*this, QStringLiteral("/api/attribute-names"), Method::Get,
               read.readingQuery({ownerQueryItems().first(),
                                  {GroupItem, QStringLiteral("text"), QStringLiteral("the names of one group only")}}),
               attributeNamesCommand());
    addCommand(*this, QStringLiteral("/api/attributes"), Method::Post,
               change.withBody().readingBody(bodyKeysOf(CDBRecord_Attribute::Fields())), addAttributeCommand());
    // PUT and DELETE call context.database() in plain handlers, so they ask for the database here.
    // The declared body keys are the four changeable ones, where POST declares those of the whole
    // record.
    addRoute(QStringLiteral("/api/attributes/<arg>"), Method::Put,
             change.withBody().readingBody(bodyKeysOf(AttributeChangeFields())).withDatabase(), putAttribute);
    addRoute(QStringLiteral("/api/attributes/<arg>"), Method::Delete, change.withDatabase(), deleteAttribute);
}
