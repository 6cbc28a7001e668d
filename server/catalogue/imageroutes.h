#pragma once

#include <QString>

// The largest upload body: room for the base64 text of a picture of maxImageBytes and its
// thumbnail, (maxImageBytes / 3) * 4 + 262144, at most 2147483647.
qint64 imageUploadBodyBytes(int maxImageBytes);

// "products" for "productVariants" (variants go with their product's rights), else the
// owner table itself.
QString imagePermissionArea(const QString &ownerTable);

// The picture routes, in this order:
//   GET    /api/images?table=&key=   the pictures of one record, without data   (view)
//   POST   /api/images/icons         {"table", "keys"}: a thumbnail per record  (view the table)
//   GET    /api/images/<id>          one picture with its data                   (view)
//   POST   /api/images               add a picture                               (change)
//   PUT    /api/images/<id>          change its name and description             (change)
//   DELETE /api/images/<id>          delete it                                   (change)
// Rights are those of imagePermissionArea(owner table), except on the icons route.
// Registered by ApiServer::registerImageRoutes (server/catalogue/imageroutes.cpp).
