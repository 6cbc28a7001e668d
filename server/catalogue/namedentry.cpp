#include "server/catalogue/namedentry.h"

#include "server/db/recordaccess.h"
#include "server/db/validators.h"

const CDBFieldTable<CDBNamedEntry> &CDBNamedEntry::Fields()
{
    using R = CDBNamedEntry;
    static const CDBFieldTable<R> table = NamedFieldTable<R>(QStringLiteral("VL_ManufacturerPartNumbers"), &R::ID, {});
    return table;
}
