#include "server/catalogue/manufacturer.h"

#include "server/db/validators.h"

const CDBFieldTable<CDBRecord_Manufacturer> &CDBRecord_Manufacturer::Fields()
{
    using R = CDBRecord_Manufacturer;
    static const CDBFieldTable<R> table = NamedFieldTable<R>(QStringLiteral("VL_Manufacturers"), &R::ID,
                                                             {
                                                                 Bind("URL", &R::URL),
                                                             });
    return table;
}
