#include "server/catalogue/namedentry.h"

#include "server/db/recordaccess.h"
#include "server/db/validators.h"

const CDBFieldTable<CDBNamedEntry> &CDBNamedEntry::Fields()
{
    using R = CDBNamedEntry;
    static const CDBFieldTable<R> table(DescribedTable(QStringLiteral("VL_ManufacturerPartNumbers")),
                                        {
                                            Bind("ID", &R::ID),
                                            Bind("Name", &R::Name),
                                            Bind("Description", &R::Description),
                                            Bind("DateAdded", &R::DateAdded),
                                        });
    return table;
}
