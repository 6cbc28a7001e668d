#include "server/catalogue/attributeroutes.h"

#include "server/api/apiserver.h"
#include "server/catalogue/attributegroup.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"

#include <QDateTime>
#include <QHash>
#include <QHttpServer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <QUuid>

Q_LOGGING_CATEGORY(lcAttributes, "vellart.attributes")

namespace {

const QString KeyName = QStringLiteral("name");
const QString KeyValue = QStringLiteral("value");
const QString KeyDescription = QStringLiteral("description");
const QString KeyGroupId = QStringLiteral("groupId");

const QString NotStored = QStringLiteral("The attribute could not be stored.");
const QString NotRead = QStringLiteral("The attribute could not be read.");

QString queryItem(const HttpRequest &request, const QString &key)
{
    return QUrlQuery(request.url()).queryItemValue(key, QUrl::FullyDecoded);
}

QHttpServerResponse jsonAnswer(const QJsonObject &object,
                               QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok)
{
    return QHttpServerResponse(object, status);
}

bool isAttributeOwnerTable(const QString &table)
{
    return CDBRecord_Attribute::OwnerTables().contains(table);
}

// Loads the attribute of a path for PUT and DELETE, once the caller may change its owner's
// attributes; an answer when it cannot be had.
GuardAnswer loadAttribute(ApiServer &api, const HttpRequest &request, const QString &id,
                          CDBRecord_Attribute &stored)
{
    if (GuardAnswer refused = api.requireDatabase())
        return refused;
    QString error;
    const int found = CDBAccess_Attributes::Get(*api.databaseConnection(), id, stored, error);
    if (found == 1)
        return errorResponse(404, QStringLiteral("There is no attribute %1.").arg(id));
    if (found != 0) {
        qCWarning(lcAttributes).noquote() << QStringLiteral("loading attribute %1 failed: %2").arg(id, error);
        return errorResponse(500, NotRead);
    }
    return api.authorize(request, stored.OwnerTable, PermissionVerb::Change);
}

// The attribute's group for a write: its name in groupName, or the answer that stops the
// write. A missing group refuses only a write that names it.
GuardAnswer lookUpGroup(IDatabaseConnection &db, const CDBRecord_Attribute &attribute, bool named,
                        QString &groupName)
{
    QString error;
    const int group = findAttributeGroup(db, attribute.OwnerTable, attribute.GroupID, groupName, error);
    if (group == 1) {
        if (!named)
            return std::nullopt;
        return errorResponse(
            400, QStringLiteral("There is no %1 %2.").arg(attributeGroupKind(attribute.OwnerTable), attribute.GroupID));
    }
    if (group != 0) {
        qCWarning(lcAttributes).noquote()
            << QStringLiteral("looking up attribute group %1 failed: %2").arg(attribute.GroupID, error);
        return errorResponse(500, NotStored);
    }
    return std::nullopt;
}

QHttpServerResponse getAttributes(ApiServer &api, const HttpRequest &request)
{
    const QString table = queryItem(request, QStringLiteral("table"));
    const QString key = queryItem(request, QStringLiteral("key"));
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    if (!isAttributeOwnerTable(table) || key.isEmpty())
        return errorResponse(400, QStringLiteral("Say whose attributes: ?table=parts (or products) &key=<its ID>."));
    if (GuardAnswer refused = api.authorize(request, table, PermissionVerb::Read))
        return std::move(*refused);
    if (GuardAnswer refused = api.requireDatabase())
        return std::move(*refused);
    IDatabaseConnection &db = *api.databaseConnection();

    QList<CDBRecord_Attribute> attributes;
    QString error;
    if (CDBAccess_Attributes::ListByOwner(db, table, key, attributes, error) != 0) {
        qCWarning(lcAttributes).noquote() << QStringLiteral("listing attributes failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The attributes could not be read."));
    }

    // Attributes of one group share one lookup.
    QHash<QString, QString> groupNames;
    QJsonArray list;
    for (const CDBRecord_Attribute &attribute : std::as_const(attributes)) {
        auto known = groupNames.constFind(attribute.GroupID);
        if (known == groupNames.constEnd()) {
            QString name;
            QString lookupError;
            if (findAttributeGroup(db, table, attribute.GroupID, name, lookupError) == 3) {
                qCWarning(lcAttributes).noquote()
                    << QStringLiteral("looking up attribute group %1 failed: %2").arg(attribute.GroupID, lookupError);
            }
            known = groupNames.insert(attribute.GroupID, name);
        }
        list.append(attributeJsonWithGroupName(attribute, *known));
    }
    return jsonAnswer(QJsonObject{{QStringLiteral("attributes"), list}});
}

QHttpServerResponse getAttributeNames(ApiServer &api, const HttpRequest &request)
{
    const QString table = queryItem(request, QStringLiteral("table"));
    const QString group = queryItem(request, QStringLiteral("group"));
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    if (!isAttributeOwnerTable(table))
        return errorResponse(400, QStringLiteral("Say whose attribute names: ?table=parts or ?table=products."));
    if (GuardAnswer refused = api.authorize(request, table, PermissionVerb::Read))
        return std::move(*refused);
    if (GuardAnswer refused = api.requireDatabase())
        return std::move(*refused);

    QStringList names;
    QString error;
    if (CDBAccess_Attributes::DistinctNames(*api.databaseConnection(), table, group, names, error) != 0) {
        qCWarning(lcAttributes).noquote() << QStringLiteral("listing attribute names failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The attribute names could not be read."));
    }
    return jsonAnswer(QJsonObject{{QStringLiteral("names"), QJsonArray::fromStringList(names)}});
}

QHttpServerResponse postAttribute(ApiServer &api, const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    QJsonObject body;
    if (GuardAnswer refused = api.readJsonBody(request, body, 0))
        return std::move(*refused);
    CDBRecord_Attribute attribute;
    QString error;
    if (!CDBRecord_Attribute::FromJson(body, attribute, error))
        return errorResponse(400, error);
    if (attribute.ID.isEmpty())
        attribute.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!attribute.Validate(error))
        return errorResponse(400, error);
    if (GuardAnswer refused = api.authorize(request, attribute.OwnerTable, PermissionVerb::Change))
        return std::move(*refused);
    if (GuardAnswer refused = api.requireDatabase())
        return std::move(*refused);
    IDatabaseConnection &db = *api.databaseConnection();

    const int owner = attributeOwnerExists(db, attribute.OwnerTable, attribute.OwnerID, error);
    if (owner == 1) {
        return errorResponse(404, QStringLiteral("There is no record %1 in %2 to give the attribute to.")
                                      .arg(attribute.OwnerID, attribute.OwnerTable));
    }
    if (owner != 0) {
        qCWarning(lcAttributes).noquote() << QStringLiteral("looking up the owner of an attribute failed: %1").arg(error);
        return errorResponse(500, NotStored);
    }

    QString groupName;
    if (GuardAnswer refused = lookUpGroup(db, attribute, true, groupName))
        return std::move(*refused);

    attribute.DateAdded = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const int inserted = CDBAccess_Attributes::Insert(db, attribute, error);
    if (inserted == 0)
        return jsonAnswer(attributeJsonWithGroupName(attribute, groupName), QHttpServerResponse::StatusCode::Created);
    if (inserted == 2)
        return errorResponse(409, QStringLiteral("There already is an attribute %1.").arg(attribute.ID));
    qCWarning(lcAttributes).noquote() << QStringLiteral("adding attribute %1 failed: %2").arg(attribute.ID, error);
    return errorResponse(500, NotStored);
}

QHttpServerResponse putAttribute(ApiServer &api, const QString &id, const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    QJsonObject body;
    if (GuardAnswer refused = api.readJsonBody(request, body, 0))
        return std::move(*refused);
    CDBRecord_Attribute attribute;
    if (GuardAnswer refused = loadAttribute(api, request, id, attribute))
        return std::move(*refused);
    IDatabaseConnection &db = *api.databaseConnection();

    const QList<QPair<QString, QString *>> fields{{KeyName, &attribute.Name},
                                                  {KeyValue, &attribute.Value},
                                                  {KeyDescription, &attribute.Description},
                                                  {KeyGroupId, &attribute.GroupID}};
    for (const auto &field : fields) {
        if (body.contains(field.first) && !body.value(field.first).isString())
            return errorResponse(400, QStringLiteral("name, value, description and groupId must be text."));
    }
    for (const auto &field : fields) {
        if (body.contains(field.first))
            *field.second = body.value(field.first).toString();
    }

    QString error;
    if (!attribute.ValidateValues(error))
        return errorResponse(400, error);

    // A group that went away meanwhile does not block a change that leaves the group alone.
    QString groupName;
    if (GuardAnswer refused = lookUpGroup(db, attribute, body.contains(KeyGroupId), groupName))
        return std::move(*refused);

    if (CDBAccess_Attributes::Update(db, attribute, error) != 0) {
        qCWarning(lcAttributes).noquote() << QStringLiteral("updating attribute %1 failed: %2").arg(id, error);
        return errorResponse(500, NotStored);
    }
    return jsonAnswer(attributeJsonWithGroupName(attribute, groupName));
}

QHttpServerResponse deleteAttribute(ApiServer &api, const QString &id, const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    CDBRecord_Attribute attribute;
    if (GuardAnswer refused = loadAttribute(api, request, id, attribute))
        return std::move(*refused);

    QString error;
    if (CDBAccess_Attributes::Delete(*api.databaseConnection(), id, error) != 0) {
        qCWarning(lcAttributes).noquote() << QStringLiteral("deleting attribute %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The attribute could not be deleted."));
    }
    return jsonAnswer(QJsonObject{{QStringLiteral("deleted"), id}});
}

} // namespace

int findAttributeGroup(IDatabaseConnection &db, const QString &ownerTable, const QString &groupId,
                       QString &groupName, QString &error)
{
    groupName.clear();
    if (groupId.isEmpty())
        return 0;
    const std::optional<CDBAttributeTables> tables = CDBAccess_Attributes::TablesFor(ownerTable);
    if (!tables)
        return 1;
    CDBNamedEntry group;
    const int found = CDBAccess_AttributeGroups::Get(db, tables->GroupTable, groupId, group, error);
    if (found == 0) {
        groupName = group.Name;
        return 0;
    }
    return found == 1 ? 1 : 3;
}

int attributeOwnerExists(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString &error)
{
    if (ownerTable == QLatin1String("parts"))
        return DBAccess::OwnerExists<CDBAccess_Parts>(db, ownerId, error);
    if (ownerTable == QLatin1String("products"))
        return DBAccess::OwnerExists<CDBAccess_Products>(db, ownerId, error);
    return 1;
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

void ApiServer::registerAttributeRoutes()
{
    using Method = HttpMethod;
    // The owner table that the request names decides the area.
    const QString owners = CDBRecord_Attribute::OwnerTables().join(QLatin1Char('|'));
    const RouteAccess read = RouteAccess::right(owners, PermissionVerb::Read);
    const RouteAccess change = RouteAccess::right(owners, PermissionVerb::Change);
    addRoute(QStringLiteral("/api/attributes"), Method::Get, read,
             [this](const HttpRequest &request) { return getAttributes(*this, request); });
    addRoute(QStringLiteral("/api/attribute-names"), Method::Get, read,
             [this](const HttpRequest &request) { return getAttributeNames(*this, request); });
    addRoute(QStringLiteral("/api/attributes"), Method::Post, change,
             [this](const HttpRequest &request) { return postAttribute(*this, request); });
    addRoute(QStringLiteral("/api/attributes/<arg>"), Method::Put, change,
             [this](const QString &id, const HttpRequest &request) { return putAttribute(*this, id, request); });
    addRoute(QStringLiteral("/api/attributes/<arg>"), Method::Delete, change,
             [this](const QString &id, const HttpRequest &request) {
                 return deleteAttribute(*this, id, request);
             });
}
