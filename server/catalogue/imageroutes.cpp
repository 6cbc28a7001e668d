#include "server/catalogue/imageroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/app/serverconfig.h"
#include "server/catalogue/base64field.h"
#include "server/catalogue/image.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productvariant.h"
#include "server/db/sqlhelpers.h"

#include <QDateTime>
#include <QHttpServer>
#include <QJsonArray>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

const QString KeyTable = QStringLiteral("table");
const QString KeyKey = QStringLiteral("key");
const QString KeyKeys = QStringLiteral("keys");
const QString KeyName = QStringLiteral("name");
const QString KeyDescription = QStringLiteral("description");

QString noSuchImage(const QString &id)
{
    return QStringLiteral("There is no image %1.").arg(id);
}

QHttpServerResponse created(const QJsonObject &json)
{
    return QHttpServerResponse(json, QHttpServerResponder::StatusCode::Created);
}

// Loads a picture for a route that names it in the path, once the caller may see or change
// it by the rights of imagePermissionArea: 503 without a database, 404 when there is none,
// 500 (after the warning) when it cannot be read.
GuardAnswer loadImage(ApiServer &api, const HttpRequest &request, const QString &id, bool withData,
                      PermissionVerb verb, CDBRecord_Image &image)
{
    if (GuardAnswer refused = api.requireDatabase())
        return refused;
    QString error;
    switch (CDBAccess_Images::Get(*api.databaseConnection(), id, withData, image, error)) {
    case 0:
        return api.authorize(request, imagePermissionArea(image.OwnerTable), verb);
    case 1:
        return errorResponse(404, noSuchImage(id));
    default:
        qCWarning(lcApi).noquote() << QStringLiteral("loading image %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The image could not be read."));
    }
}

} // namespace

qint64 imageUploadBodyBytes(int maxImageBytes)
{
    return std::min<qint64>(qint64(maxImageBytes / 3) * 4 + 262144, std::numeric_limits<int>::max());
}

QString imagePermissionArea(const QString &ownerTable)
{
    if (ownerTable == QLatin1String("productVariants"))
        return QStringLiteral("products");
    return ownerTable;
}

int imageOwnerExists(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString &error)
{
    if (ownerTable == QLatin1String("parts"))
        return DBAccess::OwnerExists<CDBAccess_Parts>(db, ownerId, error);
    if (ownerTable == QLatin1String("products"))
        return DBAccess::OwnerExists<CDBAccess_Products>(db, ownerId, error);
    if (ownerTable == QLatin1String("productVariants"))
        return DBAccess::OwnerExists<CDBAccess_ProductVariants>(db, ownerId, error);
    // Assembly templates have no data access of their own yet: their key is looked up directly.
    if (ownerTable == QLatin1String("assemblyTemplates"))
        return DBAccess::OwnerLookUpResult(ExistsById(db, "VL_AssemblyTemplates", ownerId, error));
    return 1;
}

void ApiServer::registerImageRoutes()
{
    using Method = HttpMethod;
    const QString collection = ImageRoutes::path();
    const QString one = collection + QStringLiteral("/<arg>");
    // The owner table that the request (or the stored picture) names decides the area; a
    // variant's pictures are its product's.
    QStringList areas;
    for (const QString &table : CDBRecord_Image::OwnerTables()) {
        if (!areas.contains(imagePermissionArea(table)))
            areas.append(imagePermissionArea(table));
    }
    const RouteAccess read = RouteAccess::right(areas.join(QLatin1Char('|')), PermissionVerb::Read);
    const RouteAccess change = RouteAccess::right(areas.join(QLatin1Char('|')), PermissionVerb::Change);
    const RouteAccess readIcons =
        RouteAccess::right(CDBRecord_Image::IconOwnerTables().join(QLatin1Char('|')), PermissionVerb::Read);

    addRoute(collection, Method::Get, read,
             [this](const HttpRequest &request) { return ImageRoutes(*this, config).getImages(request); });
    addRoute(collection + QStringLiteral("/icons"), Method::Post, readIcons, [this](const HttpRequest &request) {
        return ImageRoutes(*this, config).postImageIcons(request);
    });
    addRoute(one, Method::Get, read, [this](const QString &id, const HttpRequest &request) {
        return ImageRoutes(*this, config).getImage(id, request);
    });
    addRoute(collection, Method::Post, change,
             [this](const HttpRequest &request) { return ImageRoutes(*this, config).postImage(request); });
    addRoute(one, Method::Put, change, [this](const QString &id, const HttpRequest &request) {
        return ImageRoutes(*this, config).putImage(id, request);
    });
    addRoute(one, Method::Delete, change, [this](const QString &id, const HttpRequest &request) {
        return ImageRoutes(*this, config).deleteImage(id, request);
    });
}

QHttpServerResponse ImageRoutes::getImages(const HttpRequest &request)
{
    const QUrlQuery query = request.query();
    const QString table = query.queryItemValue(KeyTable, QUrl::FullyDecoded);
    const QString key = query.queryItemValue(KeyKey, QUrl::FullyDecoded);
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    if (!CDBRecord_Image::OwnerTables().contains(table) || key.isEmpty())
        return errorResponse(400, QStringLiteral("Say whose images: ?table=parts (or products, productVariants, "
                                                 "assemblyTemplates) &key=<its ID>."));
    if (GuardAnswer refused = api.authorize(request, imagePermissionArea(table), PermissionVerb::Read))
        return std::move(*refused);
    if (GuardAnswer refused = api.requireDatabase())
        return std::move(*refused);

    QList<CDBRecord_Image> images;
    QString error;
    if (CDBAccess_Images::ListByOwner(*api.databaseConnection(), table, key, images, error, MaxListed) != 0) {
        qCWarning(lcApi).noquote() << QStringLiteral("listing images failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The images could not be read."));
    }
    QJsonArray list;
    for (const CDBRecord_Image &image : images)
        list.append(image.ToJson(false));
    return QHttpServerResponse(QJsonObject{{QStringLiteral("images"), list}});
}

QHttpServerResponse ImageRoutes::postImageIcons(const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    QJsonObject body;
    if (GuardAnswer refused = api.readJsonBody(request, body, 0))
        return std::move(*refused);
    const QString table = body.value(KeyTable).toString();
    if (!CDBRecord_Image::IconOwnerTables().contains(table) || !body.value(KeyKeys).isArray())
        return errorResponse(400, QStringLiteral("Say whose icons: { \"table\": \"parts\" (or products, "
                                                 "assemblyTemplates, assemblies), \"keys\": [ IDs ] }."));
    if (GuardAnswer refused = api.authorize(request, table, PermissionVerb::Read))
        return std::move(*refused);
    if (GuardAnswer refused = api.requireDatabase())
        return std::move(*refused);

    QStringList keys;
    QSet<QString> taken;
    for (const QJsonValue &element : body.value(KeyKeys).toArray()) {
        const QString key = element.toString();
        if (!element.isString() || key.isEmpty() || taken.contains(key))
            continue;
        taken.insert(key);
        keys.append(key);
    }
    if (keys.size() > MaxIconKeys)
        return errorResponse(400, QStringLiteral("At most %1 records at a time.").arg(MaxIconKeys));

    QHash<QString, QByteArray> thumbnails;
    QString error;
    if (CDBAccess_Images::ThumbnailsOfOwners(*api.databaseConnection(), table, keys, thumbnails, error) != 0) {
        qCWarning(lcApi).noquote() << QStringLiteral("reading the icons of %1 failed: %2").arg(table, error);
        return errorResponse(500, QStringLiteral("The pictures could not be read."));
    }
    QJsonObject icons;
    for (auto it = thumbnails.cbegin(); it != thumbnails.cend(); ++it)
        icons.insert(it.key(), EncodeBase64(it.value()));
    return QHttpServerResponse(QJsonObject{{QStringLiteral("icons"), icons}});
}

QHttpServerResponse ImageRoutes::getImage(const QString &id, const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    CDBRecord_Image image;
    if (GuardAnswer refused = loadImage(api, request, id, true, PermissionVerb::Read, image))
        return std::move(*refused);
    return QHttpServerResponse(image.ToJson(true));
}

QHttpServerResponse ImageRoutes::postImage(const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    QJsonObject body;
    if (GuardAnswer refused = api.readJsonBody(request, body, int(imageUploadBodyBytes(config.maxImageBytes))))
        return std::move(*refused);
    CDBRecord_Image image;
    QString error;
    if (!CDBRecord_Image::FromJson(body, image, error))
        return errorResponse(400, error);
    if (image.ImageID.isEmpty())
        image.ImageID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!image.Validate(error, config.maxImageBytes))
        return errorResponse(400, error);
    if (GuardAnswer refused = api.authorize(request, imagePermissionArea(image.OwnerTable), PermissionVerb::Change))
        return std::move(*refused);
    if (GuardAnswer refused = api.requireDatabase())
        return std::move(*refused);

    IDatabaseConnection &db = *api.databaseConnection();
    switch (imageOwnerExists(db, image.OwnerTable, image.OwnerID, error)) {
    case 0:
        break;
    case 1:
        return errorResponse(404, QStringLiteral("There is no record %1 in %2 to attach the image to.")
                                      .arg(image.OwnerID, image.OwnerTable));
    default:
        qCWarning(lcApi).noquote() << QStringLiteral("looking up the owner of an image failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The image could not be stored."));
    }

    image.ByteCount = static_cast<int>(image.Data.size());
    image.DateAdded = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    switch (CDBAccess_Images::Insert(db, image, error)) {
    case 0:
        qCInfo(lcApi).noquote() << QStringLiteral("image %1 (%2 KB) added to %3 %4")
                                       .arg(image.ImageID, QString::number(image.ByteCount / 1024), image.OwnerTable,
                                            image.OwnerID);
        return created(image.ToJson(false));
    case 2:
        return errorResponse(409, QStringLiteral("There already is an image %1.").arg(image.ImageID));
    default:
        qCWarning(lcApi).noquote() << QStringLiteral("adding image %1 failed: %2").arg(image.ImageID, error);
        return errorResponse(500, QStringLiteral("The image could not be stored."));
    }
}

QHttpServerResponse ImageRoutes::putImage(const QString &id, const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    QJsonObject body;
    if (GuardAnswer refused = api.readJsonBody(request, body, 0))
        return std::move(*refused);
    CDBRecord_Image image;
    if (GuardAnswer refused = loadImage(api, request, id, false, PermissionVerb::Change, image))
        return std::move(*refused);

    for (const QString &key : {KeyName, KeyDescription}) {
        if (body.contains(key) && !body.value(key).isString())
            return errorResponse(400, QStringLiteral("name and description must be text."));
    }
    if (body.contains(KeyName))
        image.Name = body.value(KeyName).toString();
    if (body.contains(KeyDescription))
        image.Description = body.value(KeyDescription).toString();
    QString error;
    if (!image.ValidateValues(error))
        return errorResponse(400, error);
    if (CDBAccess_Images::Update(*api.databaseConnection(), image, error) != 0) {
        qCWarning(lcApi).noquote() << QStringLiteral("updating image %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The image could not be stored."));
    }
    return QHttpServerResponse(image.ToJson(false));
}

QHttpServerResponse ImageRoutes::deleteImage(const QString &id, const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    CDBRecord_Image image;
    if (GuardAnswer refused = loadImage(api, request, id, false, PermissionVerb::Change, image))
        return std::move(*refused);
    QString error;
    if (CDBAccess_Images::Delete(*api.databaseConnection(), id, error) != 0) {
        qCWarning(lcApi).noquote() << QStringLiteral("deleting image %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The image could not be deleted."));
    }
    qCInfo(lcApi).noquote() << QStringLiteral("image %1 deleted from %2 %3").arg(id, image.OwnerTable, image.OwnerID);
    return QHttpServerResponse(QJsonObject{{QStringLiteral("deleted"), id}});
}
