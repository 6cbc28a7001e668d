#include "server/catalogue/productsupplier.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

namespace {

const QString KeySupplierId = QStringLiteral("supplierId");
const QString ProductsTable = QStringLiteral("products");

} // namespace

const CDBFieldTable<CDBRecord_ProductSupplier> &CDBRecord_ProductSupplier::Fields()
{
    using R = CDBRecord_ProductSupplier;
    static const CDBFieldTable<R> table(
        QStringLiteral("VL_ProductSuppliers"),
        {
            TextField(CatalogueKeys::Id, "ID", &R::ID).PrimaryKey().Name("ID", CatalogueLimits::Id),
            TextField(CatalogueKeys::OwnerTable, "", &R::OwnerTable).ReadsAs(ProductsTable),
            TextField(CatalogueKeys::OwnerId, "ProductID", &R::OwnerID)
                .InsertOnly()
                .Name("Owner ID", CatalogueLimits::Id),
            TextField(KeySupplierId, "SupplierID", &R::SupplierID).InsertOnly().Name("Supplier", CatalogueLimits::Id),
            TextField("supplierPartNumber", "SupplierPartNumber", &R::SupplierPartNumber)
                .Trimmed()
                .MaxLength("Supplier's number", 200),
            TextField("price", "Price", &R::Price).Trimmed().Amount("Price"),
            TextField("notes", "Notes", &R::Notes).MaxLength("Notes", CatalogueLimits::Description),
            TextField(CatalogueKeys::DateAdded, "DateAdded", &R::DateAdded).InsertOnly(),
        });
    return table;
}

const CDBOwnerColumns &CDBRecord_ProductSupplier::Owner()
{
    static const CDBOwnerColumns &owner = DescribedTable(Fields().Table).Owner;
    return owner;
}

bool CDBRecord_ProductSupplier::Validate(QString &error) const
{
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, KeySupplierId, QStringLiteral("Choose the supplier."),
                                    error)
           && ValidateValues(error);
}

bool CDBRecord_ProductSupplier::ValidateValues(QString &error) const
{
    return CheckOwnedValues(Fields(), Owner(), *this, error, {KeySupplierId});
}
