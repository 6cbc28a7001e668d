#include "server/catalogue/product.h"

#include "server/catalogue/stocklevelrule.h"
#include "server/db/validators.h"

const CDBFieldTable<CDBRecord_Product> &CDBRecord_Product::Fields()
{
    using R = CDBRecord_Product;
    static const CDBFieldTable<R> table = NamedFieldTable<R>(QStringLiteral("VL_Products"), &R::ID,
                                                             {
                                                                 Bind("PartNumber", &R::PartNumber),
                                                                 Bind("RetailPrice", &R::RetailPrice),
                                                                 Bind("VendorPrice", &R::VendorPrice),
                                                                 Bind("StockLevel", &R::StockLevel),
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
