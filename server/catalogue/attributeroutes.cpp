#include "server/catalogue/attributeroutes.h"

#include "server/api/apiserver.h"
#include "server/api/outcome.h"
#include "server/catalogue/attachmentroutes.h"
#include "server/catalogue/attributegroup.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/db/results.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <QUuid>

Q_LOGGING_CATEGORY(lcAttributes, "vellart.attributes")

namespace {

const QString KeyGroupId = QStringLiteral("groupId");

const QString NotStored = QStringLiteral("The attribute could not be stored.");
const QString NotRead = QStringLiteral("The attribute could not be read.");

QString queryItem(const HttpRequest &request, const QString &key)
{
    return QUrlQuery(request.url()).queryItemValue(key, QUrl::FullyDecoded);
}

HttpResponse jsonAnswer(const QJsonObject &object, HttpResponse::StatusCode status = HttpResponse::StatusCode::Ok)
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
    return context.permit(stored.OwnerTable);
}

// The attribute's group for a write: its name in groupName, or the answer that stops the
// write. A missing group refuses only a write that names it.
GuardAnswer lookUpGroup(IDatabaseConnection &db, const CDBRecord_Attribute &attribute, bool named, QString &groupName)
{
    QString error;
    const Outcome group = dbOutcome(findAttributeGroup(db, attribute.OwnerTable, attribute.GroupID, groupName, error));
    if (group == Outcome::NotFound && !named)
        return std::nullopt;
    return answerOutcome(
        group, error,
        OutcomeAnswers(lcAttributes, QStringLiteral("looking up attribute group %1").arg(attribute.GroupID), NotStored)
            .on(Outcome::NotFound, 400,
                QStringLiteral("There is no %1 %2.").arg(attributeGroupKind(attribute.OwnerTable), attribute.GroupID)));
}

// What a change of an attribute may set, each only when the body names it, and then only as
// a text (null refused).
const CDBFieldTable<CDBRecord_Attribute> &AttributeChangeFields()
{
    using R = CDBRecord_Attribute;
    static const QString refusal = QStringLiteral("name, value, description and groupId must be text.");
    static const CDBFieldTable<R> table({
        BodyText(QStringLiteral("name"), &R::Name).Refusing(refusal),
        BodyText(QStringLiteral("value"), &R::Value).Refusing(refusal),
        BodyText(QStringLiteral("description"), &R::Description).Refusing(refusal),
        BodyText(KeyGroupId, &R::GroupID).Refusing(refusal),
    });
    return table;
}

HttpResponse getAttributes(const RouteContext &context)
{
    const QString table = queryItem(context.request, QStringLiteral("table"));
    const QString key = queryItem(context.request, QStringLiteral("key"));
    if (!isAttributeOwnerTable(table) || key.isEmpty())
        return errorResponse(400, QStringLiteral("Say whose attributes: ?table=parts (or products) &key=<its ID>."));
    if (GuardAnswer refused = context.permit(table))
        return std::move(*refused);
    if (GuardAnswer refused = context.api.requireDatabase())
        return std::move(*refused);
    IDatabaseConnection &db = context.database();

    QList<CDBRecord_Attribute> attributes;
    QString error;
    const Outcome listed = dbOutcome(CDBAccess_Attributes::ListByOwner(db, table, key, attributes, error));
    if (GuardAnswer failed = answerOutcome(listed, error,
                                           OutcomeAnswers(lcAttributes, QStringLiteral("listing attributes"),
                                                          QStringLiteral("The attributes could not be read."))))
        return std::move(*failed);

    // Attributes of one group share one lookup.
    QHash<QString, QString> groupNames;
    QJsonArray list;
    for (const CDBRecord_Attribute &attribute : std::as_const(attributes)) {
        auto known = groupNames.constFind(attribute.GroupID);
        if (known == groupNames.constEnd()) {
            QString name;
            QString lookupError;
            if (findAttributeGroup(db, table, attribute.GroupID, name, lookupError) == DBResult::Error) {
                qCWarning(lcAttributes).noquote()
                    << QStringLiteral("looking up attribute group %1 failed: %2").arg(attribute.GroupID, lookupError);
            }
            known = groupNames.insert(attribute.GroupID, name);
        }
        list.append(attributeJsonWithGroupName(attribute, *known));
    }
    return jsonAnswer(QJsonObject{{QStringLiteral("attributes"), list}});
}

HttpResponse getAttributeNames(const RouteContext &context)
{
    const QString table = queryItem(context.request, QStringLiteral("table"));
    const QString group = queryItem(context.request, QStringLiteral("group"));
    if (!isAttributeOwnerTable(table))
        return errorResponse(400, QStringLiteral("Say whose attribute names: ?table=parts or ?table=products."));
    if (GuardAnswer refused = context.permit(table))
        return std::move(*refused);
    if (GuardAnswer refused = context.api.requireDatabase())
        return std::move(*refused);

    QStringList names;
    QString error;
    const Outcome listed =
        dbOutcome(CDBAccess_Attributes::DistinctNames(context.database(), table, group, names, error));
    if (GuardAnswer failed = answerOutcome(listed, error,
                                           OutcomeAnswers(lcAttributes, QStringLiteral("listing attribute names"),
                                                          QStringLiteral("The attribute names could not be read."))))
        return std::move(*failed);
    return jsonAnswer(QJsonObject{{QStringLiteral("names"), QJsonArray::fromStringList(names)}});
}

HttpResponse postAttribute(const RouteContext &context)
{
    CDBRecord_Attribute attribute;
    QString error;
    if (!CDBRecord_Attribute::FromJson(context.body, attribute, error))
        return errorResponse(400, error);
    if (attribute.ID.isEmpty())
        attribute.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!attribute.Validate(error))
        return errorResponse(400, error);
    if (GuardAnswer refused = context.permit(attribute.OwnerTable))
        return std::move(*refused);
    if (GuardAnswer refused = context.api.requireDatabase())
        return std::move(*refused);
    IDatabaseConnection &db = context.database();

    if (GuardAnswer refused =
            requireOwner(context, lcAttributes, QStringLiteral("an attribute"), NotStored, attribute.OwnerTable,
                         attribute.OwnerID, QStringLiteral("There is no record %1 in %2 to give the attribute to.")))
        return std::move(*refused);

    QString groupName;
    if (GuardAnswer refused = lookUpGroup(db, attribute, true, groupName))
        return std::move(*refused);

    attribute.DateAdded = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const Outcome inserted = dbOutcome(CDBAccess_Attributes::Insert(db, attribute, error));
    if (GuardAnswer refused = answerOutcome(
            inserted, error,
            OutcomeAnswers(lcAttributes, QStringLiteral("adding attribute %1").arg(attribute.ID), NotStored)
                .on(Outcome::Exists, 409, QStringLiteral("There already is an attribute %1.").arg(attribute.ID))))
        return std::move(*refused);
    return jsonAnswer(attributeJsonWithGroupName(attribute, groupName), HttpResponse::StatusCode::Created);
}

HttpResponse putAttribute(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Attribute attribute;
    if (GuardAnswer refused = loadAttribute(context, attribute))
        return std::move(*refused);
    IDatabaseConnection &db = context.database();

    QStringList changed;
    QString error;
    if (!AttributeChangeFields().ReadChanges(context.body, attribute, error, &changed)
        || !attribute.ValidateValues(error))
        return errorResponse(400, error);

    // A group that went away meanwhile does not block a change that leaves the group alone.
    QString groupName;
    if (GuardAnswer refused = lookUpGroup(db, attribute, changed.contains(KeyGroupId), groupName))
        return std::move(*refused);

    const Outcome updated = dbOutcome(CDBAccess_Attributes::Update(db, attribute, error));
    if (GuardAnswer failed =
            answerOutcome(updated, error,
                          OutcomeAnswers(lcAttributes, QStringLiteral("updating attribute %1").arg(id), NotStored)))
        return std::move(*failed);
    return jsonAnswer(attributeJsonWithGroupName(attribute, groupName));
}

HttpResponse deleteAttribute(const RouteContext &context)
{
    const QString &id = context.argument();
    CDBRecord_Attribute attribute;
    if (GuardAnswer refused = loadAttribute(context, attribute))
        return std::move(*refused);

    QString error;
    const Outcome deleted = dbOutcome(CDBAccess_Attributes::Delete(context.database(), id, error));
    if (GuardAnswer failed = answerOutcome(deleted, error,
                                           OutcomeAnswers(lcAttributes, QStringLiteral("deleting attribute %1").arg(id),
                                                          QStringLiteral("The attribute could not be deleted."))))
        return std::move(*failed);
    return jsonAnswer(QJsonObject{{QStringLiteral("deleted"), id}});
}

} // namespace

int findAttributeGroup(IDatabaseConnection &db, const QString &ownerTable, const QString &groupId, QString &groupName,
                       QString &error)
{
    groupName.clear();
    if (groupId.isEmpty())
        return DBResult::Done;
    const std::optional<CDBAttributeTables> tables = CDBAccess_Attributes::TablesFor(ownerTable);
    if (!tables)
        return DBResult::NotFound;
    CDBNamedEntry group;
    const int found = CDBAccess_AttributeGroups::Get(db, tables->GroupTable, groupId, group, error);
    if (found == DBResult::Done) {
        groupName = group.Name;
        return DBResult::Done;
    }
    return found == DBResult::NotFound ? DBResult::NotFound : DBResult::Error;
}

QString attributeGroupKind(const QString &ownerTable)
{
    return ownerTable == QLatin1String("products") ? QStringLiteral("product attribute group")
                                                   : QStringLiteral("part attribute group");
}

QJsonObject attributeJsonWithGroupName(const CDBRecord_Attribute &attribute, const QString &groupName)
{
    QJsonObject json = attribute.ToJson();
    json.insert(QStringLiteral("groupName"), groupName);
    return json;
}

// The attribute routes, in this order:
//   GET    /api/attributes?table=parts|products&key=<owner ID>   the attributes of one owner
//   GET    /api/attribute-names?table=parts|products[&group=<ID>] the names in use
//   POST   /api/attributes                                       add an attribute
//   PUT    /api/attributes/<id>                                  change name, value, description, group
//   DELETE /api/attributes/<id>                                  delete an attribute
// An attribute is guarded by its owner's collection: viewing needs its read right; adding,
// changing and deleting all need its change right.
void ApiServer::registerAttributeRoutes()
{
    using Method = HttpMethod;
    // The owner table that the request names decides the area. A stored attribute is
    // looked up (404) before its owner's rights are asked.
    const QString owners = CDBRecord_Attribute::OwnerTables().join(QLatin1Char('|'));
    const RouteAccess read = RouteAccess::right(owners, PermissionVerb::Read);
    const RouteAccess change = RouteAccess::right(owners, PermissionVerb::Change);
    addRoute(QStringLiteral("/api/attributes"), Method::Get, read, getAttributes);
    addRoute(QStringLiteral("/api/attribute-names"), Method::Get, read, getAttributeNames);
    addRoute(QStringLiteral("/api/attributes"), Method::Post, change.withBody(), postAttribute);
    addRoute(QStringLiteral("/api/attributes/<arg>"), Method::Put, change.withBody().withDatabase(), putAttribute);
    addRoute(QStringLiteral("/api/attributes/<arg>"), Method::Delete, change.withDatabase(), deleteAttribute);
}
