#pragma once

#include "server/db/validators.h"

#include <QString>

// JSON keys that several catalogue records share; each record's own keys stay beside it.
namespace CatalogueKeys {
inline const QString Id = QStringLiteral("id");
inline const QString Name = QStringLiteral("name");
inline const QString Description = QStringLiteral("description");
inline const QString PartNumber = QStringLiteral("partNumber");
inline const QString Url = QStringLiteral("url");
inline const QString DateAdded = QStringLiteral("dateAdded");
inline const QString OwnerTable = QStringLiteral("ownerTable");
inline const QString OwnerId = QStringLiteral("ownerId");
inline const QString PartId = QStringLiteral("partId");
inline const QString SupplierId = QStringLiteral("supplierId");
inline const QString ManufacturerId = QStringLiteral("manufacturerId");
inline const QString Quantity = QStringLiteral("quantity");
inline const QString Notes = QStringLiteral("notes");
// Worked out from a pack's quantity and price, by the part and by each of its suppliers.
inline const QString PackUnitCost = QStringLiteral("packUnitCost");
} // namespace CatalogueKeys

// The limits the catalogue's texts share.
namespace CatalogueLimits {
constexpr int Id = 200;
constexpr int Name = 200;
constexpr int Description = 2048;
constexpr int QuantityDigits = PartQuantityDigits;
constexpr int QuantityDecimals = PartQuantityDecimals;
} // namespace CatalogueLimits
