#include "server/catalogue/productsupplier.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

const CDBFieldTable<CDBRecord_ProductSupplier> &CDBRecord_ProductSupplier::Fields()
{
    using R = CDBRecord_ProductSupplier;
    static const CDBFieldTable<R> table(DescribedTable(QStringLiteral("VL_ProductSuppliers")),
                                        {
                                            Bind("ID", &R::ID),
                                            Bind("ownerTable", &R::OwnerTable),
                                            Bind("ProductID", &R::OwnerID),
                                            Bind("SupplierID", &R::SupplierID),
                                            Bind("SupplierPartNumber", &R::SupplierPartNumber),
                                            Bind("Price", &R::Price),
                                            Bind("Notes", &R::Notes),
                                            Bind("DateAdded", &R::DateAdded),
                                        });
    return table;
}

bool CDBRecord_ProductSupplier::Validate(QString &error) const
{
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, CatalogueKeys::SupplierId,
                                    QStringLiteral("Choose the supplier."), error)
           && ValidateValues(error);
}

bool CDBRecord_ProductSupplier::ValidateValues(QString &error) const
{
    return CheckOwnedValues(Fields(), Owner(), *this, error, {CatalogueKeys::SupplierId});
}
