#pragma once

#include "server/catalogue/address.h"
#include "server/catalogue/component.h"
#include "server/catalogue/contact.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/production/assemblyoutput.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"

#include <QString>
#include <QStringList>

// One owned record collection as a type: R its record class, A its data access.
template <typename R, typename A>
struct COwnedCollection
{
    using Record = R;
    using Access = A;
};

// What the routes and the registry of collections know of one owned collection besides its
// types. Its table, and so its owners, come from its data access's table description.
struct COwnedCollectionTexts
{
    QString Path;         // "/api/addresses"
    QString JsonKey;      // the key of the list answer
    QString SingularName; // one record in messages and log lines
};

// Calls visit(COwnedCollection<R, A>{}, texts) for every owned record collection, in the
// order their routes are registered. The route registrar and the registry of collections
// both walk this one list. Job-template lines join between the product components and the
// made parts of templates, the machine, order and job types after the template parts, as
// their areas are built.
template <typename Visit>
void forEachOwnedCollection(Visit &&visit)
{
    visit(COwnedCollection<CDBRecord_Address, CDBAccess_Addresses>{},
          COwnedCollectionTexts{QStringLiteral("/api/addresses"), QStringLiteral("addresses"),
                                QStringLiteral("address")});
    visit(COwnedCollection<CDBRecord_Contact, CDBAccess_Contacts>{},
          COwnedCollectionTexts{QStringLiteral("/api/contacts"), QStringLiteral("contacts"),
                                QStringLiteral("contact")});
    visit(COwnedCollection<CDBRecord_ProductPart, CDBAccess_ProductParts>{},
          COwnedCollectionTexts{QStringLiteral("/api/product-parts"), QStringLiteral("productParts"),
                                QStringLiteral("product part")});
    visit(COwnedCollection<CDBRecord_PartSupplier, CDBAccess_PartSuppliers>{},
          COwnedCollectionTexts{QStringLiteral("/api/part-suppliers"), QStringLiteral("partSuppliers"),
                                QStringLiteral("supplier of a part")});
    visit(COwnedCollection<CDBRecord_ProductSupplier, CDBAccess_ProductSuppliers>{},
          COwnedCollectionTexts{QStringLiteral("/api/product-suppliers"), QStringLiteral("productSuppliers"),
                                QStringLiteral("supplier of a product")});
    visit(COwnedCollection<CDBRecord_ProductVariant, CDBAccess_ProductVariants>{},
          COwnedCollectionTexts{QStringLiteral("/api/product-variants"), QStringLiteral("productVariants"),
                                QStringLiteral("variant of a product")});
    visit(COwnedCollection<CDBRecord_ProductComponent, CDBAccess_ProductComponents>{},
          COwnedCollectionTexts{QStringLiteral("/api/product-components"), QStringLiteral("productComponents"),
                                QStringLiteral("product in a product")});
    visit(COwnedCollection<CDBRecord_AssemblyOutput, CDBAccess_AssemblyOutputs>{},
          COwnedCollectionTexts{QStringLiteral("/api/assembly-template-outputs"),
                                QStringLiteral("assemblyTemplateOutputs"), QStringLiteral("made part")});
    visit(COwnedCollection<CDBRecord_AssemblySubstitute, CDBAccess_AssemblySubstitutes>{},
          COwnedCollectionTexts{QStringLiteral("/api/assembly-template-substitutes"),
                                QStringLiteral("assemblyTemplateSubstitutes"), QStringLiteral("substitute")});
    visit(COwnedCollection<CDBRecord_AssemblyTemplatePart, CDBAccess_AssemblyTemplateParts>{},
          COwnedCollectionTexts{QStringLiteral("/api/assembly-template-parts"), QStringLiteral("assemblyTemplateParts"),
                                QStringLiteral("template part")});
}
