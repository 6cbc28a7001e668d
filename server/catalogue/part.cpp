#include "server/catalogue/part.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/amounts.h"
#include "server/db/validators.h"

#include <limits>

namespace {

const QString KeyPartId = QStringLiteral("partId");
const QString KeyCategoryId = QStringLiteral("categoryId");
const QString KeyManufacturerId = QStringLiteral("manufacturerId");
const QString KeyUnit = QStringLiteral("unit");
const QString KeyWholeUnits = QStringLiteral("wholeUnits");
const QString KeySplitLots = QStringLiteral("splitLots");
const QString KeyAverageCost = QStringLiteral("averageCost");
const QString KeyReorderLevel = QStringLiteral("reorderLevel");
const QString KeySupplierId = QStringLiteral("supplierId");
const QString KeyPackQuantity = QStringLiteral("packQuantity");
const QString KeyPackPrice = QStringLiteral("packPrice");
const QString KeyPackUnitCost = QStringLiteral("packUnitCost");

// Quantities and reorder levels: up to 6 integer digits and 3 decimals.
constexpr int QuantityDigits = 6;
constexpr int QuantityDecimals = 3;

} // namespace

bool CDBRecord_Part::FromJson(const QJsonObject &json, CDBRecord_Part &out, QString &error)
{
    CDBRecord_Part read;
    if (!ReadOptionalString(json, KeyPartId, read.PartID, error)
        || !ReadOptionalString(json, CatalogueKeys::Name, read.Name, error)
        || !ReadOptionalString(json, CatalogueKeys::Description, read.Description, error)
        || !ReadOptionalString(json, CatalogueKeys::PartNumber, read.PartNumber, error)
        || !ReadOptionalString(json, KeyCategoryId, read.CategoryID, error)
        || !ReadOptionalString(json, KeyManufacturerId, read.ManufacturerID, error)
        || !ReadOptionalString(json, KeyUnit, read.Unit, error)
        || !ReadOptionalBool(json, KeyWholeUnits, read.WholeUnits, error)
        || !ReadOptionalBool(json, KeySplitLots, read.SplitLots, error)
        || !ReadOptionalString(json, KeyReorderLevel, read.ReorderLevel, error)
        || !ReadOptionalString(json, KeySupplierId, read.SupplierID, error)
        || !ReadOptionalString(json, KeyPackQuantity, read.PackQuantity, error)
        || !ReadOptionalString(json, KeyPackPrice, read.PackPrice, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    read.ReorderLevel = read.ReorderLevel.trimmed();
    read.PackQuantity = read.PackQuantity.trimmed();
    read.PackPrice = read.PackPrice.trimmed();
    out = read;
    return true;
}

QJsonObject CDBRecord_Part::ToJson() const
{
    return QJsonObject{
        {KeyPartId, PartID},
        {CatalogueKeys::Name, Name},
        {CatalogueKeys::Description, Description},
        {CatalogueKeys::PartNumber, PartNumber},
        {KeyCategoryId, CategoryID},
        {KeyManufacturerId, ManufacturerID},
        {KeyUnit, Unit},
        {KeyWholeUnits, WholeUnits},
        {KeySplitLots, SplitLots},
        {KeyAverageCost, AverageCost},
        {KeyReorderLevel, ReorderLevel},
        {KeySupplierId, SupplierID},
        {KeyPackQuantity, PackQuantity},
        {KeyPackPrice, PackPrice},
        {KeyPackUnitCost, PackUnitCost()},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBRecord_Part::Validate(QString &error) const
{
    const QString reorderLevel = ReorderLevel.trimmed();
    if (!reorderLevel.isEmpty() && !IsFixedDecimalText(reorderLevel, QuantityDigits, QuantityDecimals)) {
        error = QStringLiteral("Reorder level must be a number such as 50 or 2.5 (at most 6 digits, and at most 3 "
                               "decimals), or left empty.");
        return false;
    }

    const QString packQuantity = PackQuantity.trimmed();
    if (!CheckPackQuantity(packQuantity, error) || !CheckWholePacks(packQuantity, WholeUnits, error))
        return false;

    return CheckAmountText(PackPrice.trimmed(), QStringLiteral("Price per pack"), error)
        && CheckNameText(PartID, QStringLiteral("Part ID"), CatalogueLimits::Id, error)
        && CheckRequired(Name, QStringLiteral("Name"), error)
        && CheckMaxLength(Name, QStringLiteral("Name"), CatalogueLimits::Name, error)
        && CheckMaxLength(Description, QStringLiteral("Description"), CatalogueLimits::Description, error)
        && CheckMaxLength(PartNumber, QStringLiteral("Part number"), 200, error)
        && CheckMaxLength(CategoryID, QStringLiteral("Category ID"), CatalogueLimits::Id, error)
        && CheckMaxLength(Unit, QStringLiteral("Unit"), 50, error)
        && CheckMaxLength(ManufacturerID, QStringLiteral("Manufacturer ID"), CatalogueLimits::Id, error);
}

bool CheckPackQuantity(const QString &packQuantity, QString &error)
{
    if (packQuantity.isEmpty())
        return true;
    qint64 thousandths = 0;
    if (IsFixedDecimalText(packQuantity, QuantityDigits, QuantityDecimals)
        && ParseFixedDecimal(packQuantity, QuantityDecimals, thousandths) && thousandths > 0)
        return true;
    error = QStringLiteral("Quantity per pack must be a number above 0 such as 100 or 2.5 (at most 6 digits, "
                           "and at most 3 decimals), or left empty.");
    return false;
}

bool CheckWholePacks(const QString &packQuantity, bool wholeUnits, QString &error)
{
    if (!wholeUnits || packQuantity.isEmpty() || IsWholeNumberText(packQuantity))
        return true;
    error = QStringLiteral("The part is counted in whole units, so a pack is a whole number of it.");
    return false;
}

QString CDBRecord_Part::PackUnitCost() const
{
    const QString quantityText = PackQuantity.trimmed();
    const QString priceText = PackPrice.trimmed();
    if (quantityText.isEmpty() || priceText.isEmpty())
        return QString();

    qint64 quantity = 0; // thousandths
    qint64 price = 0;    // cents
    if (!ParseFixedDecimal(quantityText, 3, quantity) || quantity <= 0)
        return QString();
    if (!ParseFixedDecimal(priceText, 2, price) || price < 0)
        return QString();

    // Cents over thousandths, times 10^7, comes out in millionths of the price.
    constexpr qint64 Scale = 10000000;
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    if (price > Max / Scale)
        return QString();
    const qint64 scaled = price * Scale;
    if (scaled > Max - quantity / 2)
        return QString();
    return FormatFixedDecimal((scaled + quantity / 2) / quantity, 6);
}

CDBRecord_Part CDBRecord_Part::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_Part part;
    part.PartID = RowText(result, row, 0);
    part.Name = RowText(result, row, 1);
    part.Description = RowText(result, row, 2);
    part.PartNumber = RowText(result, row, 3);
    part.DateAdded = RowText(result, row, 4);
    part.CategoryID = RowText(result, row, 5);
    part.Unit = RowText(result, row, 6);
    part.WholeUnits = RowFlag(result, row, 7, true);
    part.ManufacturerID = RowText(result, row, 8);
    part.AverageCost = RowText(result, row, 9);
    part.SplitLots = RowFlag(result, row, 10, true);
    part.ReorderLevel = RowText(result, row, 11);
    part.SupplierID = RowText(result, row, 12);
    part.PackQuantity = RowText(result, row, 13);
    part.PackPrice = RowText(result, row, 14);
    return part;
}

QVariantList CDBTable_Parts::InsertValues(const CDBRecord_Part &part)
{
    // The average cost is the production code's to keep; a new part starts without one.
    return {BindText(part.PartID),
            BindText(part.Name),
            BindText(part.Description),
            BindText(part.PartNumber),
            BindText(part.DateAdded),
            BindText(part.CategoryID),
            BindText(part.Unit),
            part.WholeUnits ? 1 : 0,
            BindText(part.ManufacturerID),
            QStringLiteral(""),
            part.SplitLots ? 1 : 0,
            BindText(part.ReorderLevel),
            BindText(part.SupplierID),
            BindText(part.PackQuantity.trimmed()),
            BindText(part.PackPrice.trimmed())};
}

QVariantList CDBTable_Parts::UpdateValues(const CDBRecord_Part &part)
{
    return {BindText(part.Name),
            BindText(part.Description),
            BindText(part.PartNumber),
            BindText(part.CategoryID),
            BindText(part.Unit),
            part.WholeUnits ? 1 : 0,
            BindText(part.ManufacturerID),
            part.SplitLots ? 1 : 0,
            BindText(part.ReorderLevel),
            BindText(part.SupplierID),
            BindText(part.PackQuantity.trimmed()),
            BindText(part.PackPrice.trimmed()),
            BindText(part.PartID)};
}

int CDBAccess_Parts::ClearCategory(IDatabaseConnection &db, const QString &categoryId, QString &error)
{
    return ExecStatement(db, QStringLiteral("UPDATE VL_Parts SET CategoryID = '' WHERE CategoryID = ?"),
                         {BindText(categoryId)}, error);
}

int CDBAccess_Parts::ClearManufacturer(IDatabaseConnection &db, const QString &manufacturerId, QString &error)
{
    return ExecStatement(db, QStringLiteral("UPDATE VL_Parts SET ManufacturerID = '' WHERE ManufacturerID = ?"),
                         {BindText(manufacturerId)}, error);
}
