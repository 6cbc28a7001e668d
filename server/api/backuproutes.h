#pragma once

#include "server/api/apiserver.h"

// The backup routes, in this order, all for administrators while a backup manager is
// attached:
//   GET  /api/backup    how the backups stand
//   PUT  /api/backup    the schedule                  (needs the database)
//   POST /api/backup    a backup made now; 201        (needs the database; made beside the
//                                                     thread and answered once it has ended)
// They sit in the api layer because the backup manager below them (server/db) may not know
// the API.
// Registered by ApiServer::registerBackupRoutes (server/api/backuproutes.cpp).
