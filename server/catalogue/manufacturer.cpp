#include "server/catalogue/manufacturer.h"

#include "server/db/validators.h"

const CDBFieldTable<CDBRecord_Manufacturer> &CDBRecord_Manufacturer::Fields()
{
    using R = CDBRecord_Manufacturer;
    static const CDBFieldTable<R> table(DescribedTable(QStringLiteral("VL_Manufacturers")),
                                        {
                                            Bind("ID", &R::ID),
                                            Bind("Name", &R::Name),
                                            Bind("Description", &R::Description),
                                            Bind("URL", &R::URL),
                                            Bind("DateAdded", &R::DateAdded),
                                        });
    return table;
}
