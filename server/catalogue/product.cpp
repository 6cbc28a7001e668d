#include "server/catalogue/product.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"
#include "server/stock/stocklevel.h"

namespace {

const QString KeyRetailPrice = QStringLiteral("retailPrice");
const QString KeyVendorPrice = QStringLiteral("vendorPrice");
const QString KeyStockLevel = QStringLiteral("stockLevel");

} // namespace

bool CDBRecord_Product::FromJson(const QJsonObject &json, CDBRecord_Product &out, QString &error)
{
    CDBRecord_Product read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.ID, error)
        || !ReadOptionalString(json, CatalogueKeys::Name, read.Name, error)
        || !ReadOptionalString(json, CatalogueKeys::Description, read.Description, error)
        || !ReadOptionalString(json, CatalogueKeys::PartNumber, read.PartNumber, error)
        || !ReadOptionalString(json, KeyRetailPrice, read.RetailPrice, error)
        || !ReadOptionalString(json, KeyVendorPrice, read.VendorPrice, error)
        || !ReadOptionalString(json, KeyStockLevel, read.StockLevel, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    read.StockLevel = read.StockLevel.trimmed();
    out = read;
    return true;
}

QJsonObject CDBRecord_Product::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, ID},
        {CatalogueKeys::Name, Name},
        {CatalogueKeys::Description, Description},
        {CatalogueKeys::PartNumber, PartNumber},
        {KeyRetailPrice, RetailPrice},
        {KeyVendorPrice, VendorPrice},
        {KeyStockLevel, StockLevel},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBRecord_Product::Validate(QString &error) const
{
    const QString stockLevelError = StockLevelError(StockLevel);
    if (!stockLevelError.isEmpty()) {
        error = stockLevelError;
        return false;
    }
    // Prices are checked as they stand: a blank around one is refused, not trimmed away.
    return CheckNameText(ID, QStringLiteral("ID"), CatalogueLimits::Id, error)
        && CheckRequired(Name, QStringLiteral("Name"), error)
        && CheckMaxLength(Name, QStringLiteral("Name"), CatalogueLimits::Name, error)
        && CheckMaxLength(Description, QStringLiteral("Description"), CatalogueLimits::Description, error)
        && CheckMaxLength(PartNumber, QStringLiteral("Part number"), 200, error)
        && CheckAmountText(RetailPrice, QStringLiteral("Retail price"), error)
        && CheckAmountText(VendorPrice, QStringLiteral("Vendor price"), error);
}

CDBRecord_Product CDBRecord_Product::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_Product product;
    product.ID = RowText(result, row, 0);
    product.Name = RowText(result, row, 1);
    product.Description = RowText(result, row, 2);
    product.PartNumber = RowText(result, row, 3);
    product.RetailPrice = RowText(result, row, 4);
    product.VendorPrice = RowText(result, row, 5);
    product.DateAdded = RowText(result, row, 6);
    product.StockLevel = RowText(result, row, 7);
    return product;
}

QVariantList CDBTable_Products::InsertValues(const CDBRecord_Product &product)
{
    return {BindText(product.ID),          BindText(product.Name),        BindText(product.Description),
            BindText(product.PartNumber),  BindText(product.RetailPrice), BindText(product.VendorPrice),
            BindText(product.DateAdded),   BindText(product.StockLevel)};
}

QVariantList CDBTable_Products::UpdateValues(const CDBRecord_Product &product)
{
    return {BindText(product.Name),        BindText(product.Description), BindText(product.PartNumber),
            BindText(product.RetailPrice), BindText(product.VendorPrice), BindText(product.StockLevel),
            BindText(product.ID)};
}
