#pragma once

#include <QString>

// The largest upload body: room for the base64 text of a picture of maxImageBytes and its
// thumbnail, (maxImageBytes / 3) * 4 + 262144, at most 2147483647.
qint64 imageUploadBodyBytes(int maxImageBytes);

// "products" for "productVariants" (variants go with their product's rights), else the
// owner table itself.
QString imagePermissionArea(const QString &ownerTable);
