#pragma once

#include "server/api/httprequest.h"
#include "server/api/httpresponse.h"
#include <QString>

class IDatabaseConnection;
class RouteContext;
struct ServerConfig;

// The picture routes, registered by ApiServer::registerImageRoutes in this order:
//   GET    /api/images?table=&key=   the pictures of one record, without data   (view)
//   POST   /api/images/icons         {"table", "keys"}: a thumbnail per record  (view the table)
//   GET    /api/images/<id>          one picture with its data                   (view)
//   POST   /api/images               add a picture                               (change)
//   PUT    /api/images/<id>          change its name and description             (change)
//   DELETE /api/images/<id>          delete it                                   (change)
// Rights are those of imagePermissionArea(owner table), except on the icons route.
class ImageRoutes
{
public:
    explicit ImageRoutes(const ServerConfig &config) : config(config) { }

    HttpResponse getImages(const RouteContext &context);
    HttpResponse postImageIcons(const RouteContext &context);
    HttpResponse getImage(const RouteContext &context);
    HttpResponse postImage(const RouteContext &context);
    HttpResponse putImage(const RouteContext &context);
    HttpResponse deleteImage(const RouteContext &context);

    // The collection path, where pictures are uploaded.
    static QString path() { return QStringLiteral("/api/images"); }
    // Records per icons request.
    static constexpr int MaxIconKeys = 500;
    // Pictures per list.
    static constexpr int MaxListed = 1000;

private:
    const ServerConfig &config;
};

// The largest upload body: room for the base64 text of a picture of maxImageBytes and its
// thumbnail, (maxImageBytes / 3) * 4 + 262144, at most 2147483647.
qint64 imageUploadBodyBytes(int maxImageBytes);

// "products" for "productVariants" (variants go with their product's rights), else the
// owner table itself.
QString imagePermissionArea(const QString &ownerTable);
