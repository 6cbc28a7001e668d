#include "server/catalogue/product.h"

#include "server/catalogue/jsonkeys.h"
#include "server/catalogue/stocklevelrule.h"
#include "server/db/validators.h"

namespace {

const QString KeyRetailPrice = QStringLiteral("retailPrice");
const QString KeyVendorPrice = QStringLiteral("vendorPrice");
const QString KeyStockLevel = QStringLiteral("stockLevel");

} // namespace

const CDBFieldTable<CDBRecord_Product> &CDBRecord_Product::Fields()
{
    using R = CDBRecord_Product;
    static const CDBFieldTable<R> table(
        QStringLiteral("VL_Products"),
        {
            TextField(CatalogueKeys::Id, "ID", &R::ID).PrimaryKey().Name("ID", CatalogueLimits::Id),
            TextField(CatalogueKeys::Name, "Name", &R::Name).Required("Name", CatalogueLimits::Name),
            TextField(CatalogueKeys::Description, "Description", &R::Description)
                .MaxLength("Description", CatalogueLimits::Description),
            TextField(CatalogueKeys::PartNumber, "PartNumber", &R::PartNumber).MaxLength("Part number", 200),
            // Prices are checked as they stand: a blank around one is refused, not trimmed away.
            TextField(KeyRetailPrice, "RetailPrice", &R::RetailPrice),
            TextField(KeyVendorPrice, "VendorPrice", &R::VendorPrice),
            TextField(KeyStockLevel, "StockLevel", &R::StockLevel).Trimmed(),
            TextField(CatalogueKeys::DateAdded, "DateAdded", &R::DateAdded).InsertOnly(),
        });
    return table;
}

bool CDBRecord_Product::Validate(QString &error) const
{
    const QString stockLevelError = StockLevelError(StockLevel);
    if (!stockLevelError.isEmpty()) {
        error = stockLevelError;
        return false;
    }
    return Fields().CheckFields(*this, error) && CheckAmountText(RetailPrice, QStringLiteral("Retail price"), error)
           && CheckAmountText(VendorPrice, QStringLiteral("Vendor price"), error);
}
