#include "server/records/ownedhooks.h"

#include "server/catalogue/address.h"
#include "server/catalogue/component.h"
#include "server/catalogue/contact.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/productvariant.h"

// Addresses and contacts have no rules beyond their own checks.
COwnedHooks<CDBRecord_Address> OwnedHooksFor(const CDBRecord_Address *)
{
    return {};
}

COwnedHooks<CDBRecord_Contact> OwnedHooksFor(const CDBRecord_Contact *)
{
    return {};
}

COwnedHooks<CDBRecord_ProductPart> OwnedHooksFor(const CDBRecord_ProductPart *)
{
    return {};
}

COwnedHooks<CDBRecord_PartSupplier> OwnedHooksFor(const CDBRecord_PartSupplier *)
{
    return {};
}

COwnedHooks<CDBRecord_ProductSupplier> OwnedHooksFor(const CDBRecord_ProductSupplier *)
{
    return {};
}

COwnedHooks<CDBRecord_ProductVariant> OwnedHooksFor(const CDBRecord_ProductVariant *)
{
    return {};
}

COwnedHooks<CDBRecord_ProductComponent> OwnedHooksFor(const CDBRecord_ProductComponent *)
{
    return {};
}
