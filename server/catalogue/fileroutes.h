#pragma once

#include "server/api/apiserver.h"

// The attached-file routes, in this order:
//   GET    /api/files?table=&key=   the files of one record, without content,
//                                   with the size limit as maxBytes and maxSize  (view)
//   GET    /api/files/<id>          one file with its content                    (view)
//   POST   /api/files               add a file                                   (change)
//   PUT    /api/files/<id>          change its name and description              (change)
//   DELETE /api/files/<id>          delete it                                    (change)
// Rights are those of the owner table itself.
// Registered by ApiServer::registerFileRoutes (server/catalogue/fileroutes.cpp).
