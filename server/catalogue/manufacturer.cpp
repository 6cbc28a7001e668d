/*
 * Lays out a manufacturer as the shared named fields plus its URL.
 */
#include "server/catalogue/manufacturer.h"

#include "server/db/validators.h"

CDBFieldTable<CDBRecord_Manufacturer> CDBRecord_Manufacturer::BindFields()
{
    return NamedFieldTable<R>(QStringLiteral("VL_Manufacturers"), {&R::URL});
}
