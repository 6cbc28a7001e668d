#pragma once

#include "server/db/fieldtable.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

// Product stock is counted in whole pieces.
namespace ProductLotLimits {
constexpr int MaxQuantity = 999999;
constexpr int Location = 200;
constexpr int Notes = 2048;
// The note of a history row and the reason of a reservation keep this many characters.
constexpr int Note = 500;
} // namespace ProductLotLimits

// One row of VL_ProductInventory: pieces of one product, or of one variant of it, at up to
// four location fields.
struct CDBRecord_ProductInventory : CDBTableRecord<CDBRecord_ProductInventory>
{
    QString ID;
    QString ProductID;
    QString VariantID; // empty for none; a NULL column reads as empty
    QString Variant;   // the variant's attributes text, filled when lots are read; no column
    QString Location1;
    QString Location2;
    QString Location3;
    QString Location4;
    int Quantity = 0;
    int Reserved = 0;
    QString UnitCost;
    QString Notes;
    QString DateAdded;

    // Its Columns are the lot column list of every statement that reads or inserts whole lots.
    static CDBFieldTable<CDBRecord_ProductInventory> BindFields();

    // Locations, quantity, notes and unit cost; not the ID, product, variant or reserved.
    bool Validate(QString &error) const;
    // The fields, "free" and "location".
    QJsonObject ToJson() const;
    QString LocationText() const;
    QStringList Locations() const;
};

// One row of VL_ProductStockMovements: one change of a lot's quantity.
struct CDBRecord_ProductStockMovement
{
    QString ID;
    QString ProductID;
    QString InventoryID;
    QString Kind;
    QString QuantityChange; // "+3", "-3" or "0"
    int QuantityBefore = 0;
    int QuantityAfter = 0;
    QString UnitCost;
    QString Location;
    QString UserName;
    QString Note;
    QString DateAdded;

    static const CDBFieldTable<CDBRecord_ProductStockMovement> &Fields();
    QJsonObject ToJson() const { return Fields().ToJson(*this); }
    static CDBRecord_ProductStockMovement ReadRow(const CDBQueryResult &result, int row)
    {
        return Fields().ReadRow(result, row);
    }
};

// The words of the Kind column that product lots write besides those of part lots.
namespace ProductMovementKind {
inline const QString Received = QStringLiteral("received");
inline const QString Used = QStringLiteral("used");
inline const QString Adjusted = QStringLiteral("adjusted");
inline const QString Removed = QStringLiteral("removed");
inline const QString Shipped = QStringLiteral("shipped");
} // namespace ProductMovementKind

// "+" and the number when after is above before, else the plain difference ("-3", "0").
QString QuantityChangeText(int before, int after);

// The name of one product and variant in every map of product quantities: the product ID
// alone, or the product ID, U+001F and the variant ID.
QString MakeProductVariantKey(const QString &productId, const QString &variantId);
// Splits at the first U+001F; without one the variant ID is empty.
void SplitProductVariantKey(const QString &key, QString &productId, QString &variantId);
using ProductVariantQuantities = QMap<QString, int>;
