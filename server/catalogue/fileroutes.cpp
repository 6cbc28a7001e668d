#include "server/catalogue/fileroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/app/serverconfig.h"
#include "server/catalogue/attachedfile.h"
#include "server/catalogue/base64field.h"
#include "server/catalogue/customer.h"
#include "server/catalogue/manufacturer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"

#include <QDateTime>
#include <QHttpServer>
#include <QJsonArray>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

const QString KeyTable = QStringLiteral("table");
const QString KeyKey = QStringLiteral("key");
const QString KeyName = QStringLiteral("name");
const QString KeyDescription = QStringLiteral("description");

QHttpServerResponse couldNotRead()
{
    return errorResponse(500, QStringLiteral("The file could not be read."));
}

QHttpServerResponse couldNotStore()
{
    return errorResponse(500, QStringLiteral("The file could not be stored."));
}

void warnLoadFailed(const QString &id, const QString &error)
{
    qCWarning(lcApi).noquote() << QStringLiteral("loading file %1 failed: %2").arg(id, error);
}

// Loads a file without its content for a route that names it in the path, once the caller
// may see or change it by the rights on its owner: 503 without a database, 404 when there is
// none, 500 (after the warning) when it cannot be read.
GuardAnswer loadFile(ApiServer &api, const HttpRequest &request, const QString &id, PermissionVerb verb,
                     CDBRecord_File &file)
{
    if (GuardAnswer refused = api.requireDatabase())
        return refused;
    QString error;
    switch (CDBAccess_Files::Get(*api.databaseConnection(), id, false, file, error)) {
    case 0:
        return api.authorize(request, file.OwnerTable, verb);
    case 1:
        return errorResponse(404, QStringLiteral("There is no file %1.").arg(id));
    default:
        warnLoadFailed(id, error);
        return couldNotRead();
    }
}

} // namespace

qint64 fileUploadBodyBytes(int maxFileBytes)
{
    return std::min<qint64>(base64BodyBytes(maxFileBytes), std::numeric_limits<int>::max());
}

int fileOwnerExists(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QString &error)
{
    if (ownerTable == QLatin1String("parts"))
        return DBAccess::OwnerExists<CDBAccess_Parts>(db, ownerId, error);
    if (ownerTable == QLatin1String("products"))
        return DBAccess::OwnerExists<CDBAccess_Products>(db, ownerId, error);
    if (ownerTable == QLatin1String("customers"))
        return DBAccess::OwnerExists<CDBAccess_Customers>(db, ownerId, error);
    if (ownerTable == QLatin1String("manufacturers"))
        return DBAccess::OwnerExists<CDBAccess_Manufacturers>(db, ownerId, error);
    return 1;
}

void ApiServer::registerFileRoutes()
{
    using Method = HttpMethod;
    const QString collection = FileRoutes::path();
    const QString one = collection + QStringLiteral("/<arg>");
    // The owner table that the request (or the stored file) names decides the area.
    const QString owners = CDBRecord_File::OwnerTables().join(QLatin1Char('|'));
    const RouteAccess read = RouteAccess::right(owners, PermissionVerb::Read);
    const RouteAccess change = RouteAccess::right(owners, PermissionVerb::Change);

    addRoute(collection, Method::Get, read,
             [this](const HttpRequest &request) { return FileRoutes(*this, config).getFiles(request); });
    addRoute(one, Method::Get, read, [this](const QString &id, const HttpRequest &request) {
        return FileRoutes(*this, config).getFile(id, request);
    });
    addRoute(collection, Method::Post, change,
             [this](const HttpRequest &request) { return FileRoutes(*this, config).postFile(request); });
    addRoute(one, Method::Put, change, [this](const QString &id, const HttpRequest &request) {
        return FileRoutes(*this, config).putFile(id, request);
    });
    addRoute(one, Method::Delete, change, [this](const QString &id, const HttpRequest &request) {
        return FileRoutes(*this, config).deleteFile(id, request);
    });
}

QHttpServerResponse FileRoutes::getFiles(const HttpRequest &request)
{
    const QUrlQuery query = request.query();
    const QString table = query.queryItemValue(KeyTable, QUrl::FullyDecoded);
    const QString key = query.queryItemValue(KeyKey, QUrl::FullyDecoded);
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    if (!CDBRecord_File::OwnerTables().contains(table) || key.isEmpty())
        return errorResponse(400, QStringLiteral("Say whose files: ?table=parts (or products, customers, "
                                                 "manufacturers) &key=<its ID>."));
    if (GuardAnswer refused = api.authorize(request, table, PermissionVerb::Read))
        return std::move(*refused);
    if (GuardAnswer refused = api.requireDatabase())
        return std::move(*refused);

    QList<CDBRecord_File> files;
    QString error;
    if (CDBAccess_Files::ListByOwner(*api.databaseConnection(), table, key, files, error, MaxListed) != 0) {
        qCWarning(lcApi).noquote() << QStringLiteral("listing files failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The files could not be read."));
    }
    QJsonArray list;
    for (const CDBRecord_File &file : files)
        list.append(file.ToJson(false));
    return QHttpServerResponse(QJsonObject{{QStringLiteral("files"), list},
                                           {QStringLiteral("maxBytes"), config.maxFileBytes},
                                           {QStringLiteral("maxSize"), ByteSizeText(config.maxFileBytes)}});
}

QHttpServerResponse FileRoutes::getFile(const QString &id, const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    CDBRecord_File file;
    if (GuardAnswer refused = loadFile(api, request, id, PermissionVerb::Read, file))
        return std::move(*refused);
    // The content is read only for a caller who may see it.
    QString error;
    if (CDBAccess_Files::Get(*api.databaseConnection(), id, true, file, error) != 0) {
        warnLoadFailed(id, error);
        return couldNotRead();
    }
    return QHttpServerResponse(file.ToJson(true));
}

QHttpServerResponse FileRoutes::postFile(const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    QJsonObject body;
    if (GuardAnswer refused = api.readJsonBody(request, body, int(fileUploadBodyBytes(config.maxFileBytes))))
        return std::move(*refused);
    CDBRecord_File file;
    QString error;
    if (!CDBRecord_File::FromJson(body, file, error))
        return errorResponse(400, error);
    if (file.FileID.isEmpty())
        file.FileID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    file.Name = file.Name.trimmed();
    file.Description = file.Description.trimmed();
    if (file.MimeType.trimmed().isEmpty())
        file.MimeType = DefaultFileMimeType();
    if (!file.Validate(error, config.maxFileBytes))
        return errorResponse(file.Data.size() > config.maxFileBytes ? 413 : 400, error);
    ApiCaller caller;
    if (GuardAnswer refused = api.checkPermission(request, file.OwnerTable, PermissionVerb::Change, caller))
        return std::move(*refused);
    if (GuardAnswer refused = api.requireDatabase())
        return std::move(*refused);

    IDatabaseConnection &db = *api.databaseConnection();
    switch (fileOwnerExists(db, file.OwnerTable, file.OwnerID, error)) {
    case 0:
        break;
    case 1:
        return errorResponse(404, QStringLiteral("There is no record %1 in %2 to keep the file with.")
                                      .arg(file.OwnerID, file.OwnerTable));
    default:
        qCWarning(lcApi).noquote() << QStringLiteral("looking up the owner of a file failed: %1").arg(error);
        return couldNotStore();
    }

    file.ByteCount = static_cast<int>(file.Data.size());
    file.UserName = caller.userName.left(MaxUserName);
    file.DateAdded = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    switch (CDBAccess_Files::Insert(db, file, error)) {
    case 0:
        qCInfo(lcApi).noquote() << QStringLiteral("file %1 (%2) added to %3 %4")
                                       .arg(file.FileID, ByteSizeText(file.ByteCount), file.OwnerTable, file.OwnerID);
        return QHttpServerResponse(file.ToJson(false), QHttpServerResponder::StatusCode::Created);
    case 2:
        return errorResponse(409, QStringLiteral("There already is a file %1.").arg(file.FileID));
    default:
        qCWarning(lcApi).noquote() << QStringLiteral("adding file %1 failed: %2").arg(file.FileID, error);
        return couldNotStore();
    }
}

QHttpServerResponse FileRoutes::putFile(const QString &id, const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    QJsonObject body;
    if (GuardAnswer refused = api.readJsonBody(request, body, 0))
        return std::move(*refused);
    CDBRecord_File file;
    if (GuardAnswer refused = loadFile(api, request, id, PermissionVerb::Change, file))
        return std::move(*refused);

    for (const QString &key : {KeyName, KeyDescription}) {
        if (body.contains(key) && !body.value(key).isString())
            return errorResponse(400, QStringLiteral("name and description must be text."));
    }
    if (body.contains(KeyName))
        file.Name = body.value(KeyName).toString().trimmed();
    if (body.contains(KeyDescription))
        file.Description = body.value(KeyDescription).toString().trimmed();
    QString error;
    if (!file.ValidateValues(error))
        return errorResponse(400, error);
    if (CDBAccess_Files::Update(*api.databaseConnection(), file, error) != 0) {
        qCWarning(lcApi).noquote() << QStringLiteral("updating file %1 failed: %2").arg(id, error);
        return couldNotStore();
    }
    return QHttpServerResponse(file.ToJson(false));
}

QHttpServerResponse FileRoutes::deleteFile(const QString &id, const HttpRequest &request)
{
    if (GuardAnswer refused = api.requireLogin(request))
        return std::move(*refused);
    CDBRecord_File file;
    if (GuardAnswer refused = loadFile(api, request, id, PermissionVerb::Change, file))
        return std::move(*refused);
    QString error;
    if (CDBAccess_Files::Delete(*api.databaseConnection(), id, error) != 0) {
        qCWarning(lcApi).noquote() << QStringLiteral("deleting file %1 failed: %2").arg(id, error);
        return errorResponse(500, QStringLiteral("The file could not be deleted."));
    }
    qCInfo(lcApi).noquote() << QStringLiteral("file %1 deleted from %2 %3").arg(id, file.OwnerTable, file.OwnerID);
    return QHttpServerResponse(QJsonObject{{QStringLiteral("deleted"), id}});
}
