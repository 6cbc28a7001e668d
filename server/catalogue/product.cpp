/*
 * Ties the product record to the columns of VL_Products and checks a product's values, stock level
 * and prices included.
 */
#include "server/catalogue/product.h"

#include "server/catalogue/stocklevelrule.h"
#include "server/db/validators.h"

CDBFieldTable<CDBRecord_Product> CDBRecord_Product::BindFields()
{
    return NamedFieldTable<R>(QStringLiteral("VL_Products"),
                              {&R::PartNumber, &R::RetailPrice, &R::VendorPrice, &R::StockLevel});
}

bool CDBRecord_Product::Validate(QString &error) const
{
    const QString stockLevelError = StockLevelError(StockLevel);
    if (!stockLevelError.isEmpty()) {
        error = stockLevelError;
        return false;
    }
    // The checks run left to right and stop at the first failure, so error keeps that one message.
    return Fields().CheckFields(*this, error) && CheckAmountText(RetailPrice, QStringLiteral("Retail price"), error)
           && CheckAmountText(VendorPrice, QStringLiteral("Vendor price"), error);
}
