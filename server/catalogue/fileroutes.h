#pragma once

#include "server/api/httprequest.h"
#include "server/api/httpresponse.h"
#include <QString>

class IDatabaseConnection;
class RouteContext;
struct ServerConfig;

// The attached-file routes, registered by ApiServer::registerFileRoutes in this order:
//   GET    /api/files?table=&key=   the files of one record, without content,
//                                   with the size limit as maxBytes and maxSize  (view)
//   GET    /api/files/<id>          one file with its content                    (view)
//   POST   /api/files               add a file                                   (change)
//   PUT    /api/files/<id>          change its name and description              (change)
//   DELETE /api/files/<id>          delete it                                    (change)
// Rights are those of the owner table itself.
class FileRoutes
{
public:
    explicit FileRoutes(const ServerConfig &config) : config(config) { }

    HttpResponse getFiles(const RouteContext &context);
    HttpResponse getFile(const RouteContext &context);
    HttpResponse postFile(const RouteContext &context);
    HttpResponse putFile(const RouteContext &context);
    HttpResponse deleteFile(const RouteContext &context);

    // The collection path, where files are uploaded.
    static QString path() { return QStringLiteral("/api/files"); }
    // Files per list.
    static constexpr int MaxListed = 1000;
    // The longest user name stored with a file.
    static constexpr int MaxUserName = 200;

private:
    const ServerConfig &config;
};

// The largest upload body: base64BodyBytes(maxFileBytes), at most 2147483647.
qint64 fileUploadBodyBytes(int maxFileBytes);
