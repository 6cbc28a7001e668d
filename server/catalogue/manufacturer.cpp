#include "server/catalogue/manufacturer.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

const CDBFieldTable<CDBRecord_Manufacturer> &CDBRecord_Manufacturer::Fields()
{
    using R = CDBRecord_Manufacturer;
    static const CDBFieldTable<R> table(
        QStringLiteral("VL_Manufacturers"),
        {
            TextField(CatalogueKeys::Id, "ID", &R::ID).PrimaryKey().Name("ID", CatalogueLimits::Id),
            TextField(CatalogueKeys::Name, "Name", &R::Name).Required("Name", CatalogueLimits::Name),
            TextField(CatalogueKeys::Description, "Description", &R::Description)
                .MaxLength("Description", CatalogueLimits::Description),
            TextField(CatalogueKeys::Url, "URL", &R::URL).MaxLength("URL", 500),
            TextField(CatalogueKeys::DateAdded, "DateAdded", &R::DateAdded).InsertOnly(),
        });
    return table;
}
