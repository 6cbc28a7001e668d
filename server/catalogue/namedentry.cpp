/*
 * Binds the plain named layout to its default table, adding no fields.
 */
#include "server/catalogue/namedentry.h"

#include "server/db/recordaccess.h"
#include "server/db/validators.h"

CDBFieldTable<CDBNamedEntry> CDBNamedEntry::BindFields()
{
    return NamedFieldTable<R>(QStringLiteral("VL_ManufacturerPartNumbers"), {});
}
