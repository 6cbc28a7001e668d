#include "server/catalogue/namedentry.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/recordaccess.h"
#include "server/db/validators.h"

const CDBFieldTable<CDBNamedEntry> &CDBNamedEntry::Fields()
{
    using R = CDBNamedEntry;
    static const CDBFieldTable<R> table(
        QStringLiteral("VL_ManufacturerPartNumbers"),
        {
            TextField(CatalogueKeys::Id, "ID", &R::ID).PrimaryKey().Name("ID", CatalogueLimits::Id),
            TextField(CatalogueKeys::Name, "Name", &R::Name).Required("Name", CatalogueLimits::Name),
            TextField(CatalogueKeys::Description, "Description", &R::Description)
                .MaxLength("Description", CatalogueLimits::Description),
            TextField(CatalogueKeys::DateAdded, "DateAdded", &R::DateAdded).InsertOnly(),
        });
    return table;
}
