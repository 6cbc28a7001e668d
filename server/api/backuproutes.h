#pragma once

#include "server/api/httpresponse.h"
#include "server/api/routefamily.h"

class ApiServer;
class RouteContext;

// The backup routes, registered by ApiServer::registerBackupRoutes in this order, all for
// administrators while a backup manager is attached:
//   GET  /api/backup    how the backups stand
//   PUT  /api/backup    the schedule                  (needs the database)
//   POST /api/backup    a backup made now; 201        (needs the database)
// They sit in the api layer because the backup manager below them (server/db) may not know
// the API.
class BackupRoutes : public ApiRouteFamily
{
public:
    using ApiRouteFamily::ApiRouteFamily;

    HttpResponse getBackup(const RouteContext &context);
    HttpResponse putBackup(const RouteContext &context);
    HttpResponse postBackup(const RouteContext &context);
};
