/*
 * Binds the supplier line to its table and checks it in two stages, so that a change can run
 * ValidateValues alone while a new line passes Validate first.
 */
#include "server/catalogue/productsupplier.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

CDBFieldTable<CDBRecord_ProductSupplier> CDBRecord_ProductSupplier::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_ProductSuppliers"),
                              {&R::SupplierID, &R::SupplierPartNumber, &R::Price, &R::Notes});
}

bool CDBRecord_ProductSupplier::Validate(QString &error) const
{
    // The && keeps the first sentence in error: values are looked at only once the identity has
    // passed.
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, CatalogueKeys::SupplierId,
                                    QStringLiteral("Choose the supplier."), error)
           && ValidateValues(error);
}

bool CDBRecord_ProductSupplier::ValidateValues(QString &error) const
{
    return CheckOwnedValues(Fields(), Owner(), *this, error, {CatalogueKeys::SupplierId});
}
