#pragma once

#include "server/catalogue/address.h"
#include "server/catalogue/component.h"
#include "server/catalogue/contact.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/machines/machineattribute.h"
#include "server/production/assemblyoutput.h"
#include "server/production/jobattribute.h"
#include "server/production/jobmachine.h"
#include "server/production/jobtemplate.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"
#include "server/records/collectiontexts.h"
#include "server/sales/customerorder.h"
#include "server/sales/purchaseorder.h"

#include <QString>
#include <QStringList>

#include <tuple>

// One owned record collection as a type: R its record class, A its data access.
template <typename R, typename A>
struct COwnedCollection
{
    using Record = R;
    using Access = A;
};

// An owned collection's texts; its table, and so its owners, come from its data access's
// table description.
using COwnedCollectionTexts = CCollectionTexts;

// One line of the registry of owned collections: the collection's types and its texts.
template <typename R, typename A>
struct COwnedCollectionEntry
{
    using Collection = COwnedCollection<R, A>;
    COwnedCollectionTexts Texts;
};

// Every owned record collection, in the order their routes are registered. The type of the
// tuple lists the collections (COwnedCollectionEntries), its values give their texts: the
// route registrar, the registry of collections and the typed tests all take them from this
// one list.
inline auto OwnedCollectionEntries()
{
    return std::make_tuple(
        COwnedCollectionEntry<CDBRecord_Address, CDBAccess_Addresses>{
            {QStringLiteral("addresses"), QStringLiteral("address")}},
        COwnedCollectionEntry<CDBRecord_Contact, CDBAccess_Contacts>{
            {QStringLiteral("contacts"), QStringLiteral("contact")}},
        COwnedCollectionEntry<CDBRecord_ProductPart, CDBAccess_ProductParts>{
            {QStringLiteral("productParts"), QStringLiteral("product part")}},
        COwnedCollectionEntry<CDBRecord_PartSupplier, CDBAccess_PartSuppliers>{
            {QStringLiteral("partSuppliers"), QStringLiteral("supplier of a part")}},
        COwnedCollectionEntry<CDBRecord_ProductSupplier, CDBAccess_ProductSuppliers>{
            {QStringLiteral("productSuppliers"), QStringLiteral("supplier of a product")}},
        COwnedCollectionEntry<CDBRecord_ProductVariant, CDBAccess_ProductVariants>{
            {QStringLiteral("productVariants"), QStringLiteral("variant of a product")}},
        COwnedCollectionEntry<CDBRecord_ProductComponent, CDBAccess_ProductComponents>{
            {QStringLiteral("productComponents"), QStringLiteral("product in a product")}},
        COwnedCollectionEntry<CDBRecord_JobTemplateLine, CDBAccess_JobTemplateLines>{
            {QStringLiteral("jobTemplateLines"), QStringLiteral("assembly of a job template")}},
        COwnedCollectionEntry<CDBRecord_AssemblyOutput, CDBAccess_AssemblyOutputs>{
            {QStringLiteral("assemblyTemplateOutputs"), QStringLiteral("made part")}},
        COwnedCollectionEntry<CDBRecord_AssemblySubstitute, CDBAccess_AssemblySubstitutes>{
            {QStringLiteral("assemblyTemplateSubstitutes"), QStringLiteral("substitute")}},
        COwnedCollectionEntry<CDBRecord_AssemblyTemplatePart, CDBAccess_AssemblyTemplateParts>{
            {QStringLiteral("assemblyTemplateParts"), QStringLiteral("template part")}},
        COwnedCollectionEntry<CDBRecord_MachineGroupAttribute, CDBAccess_MachineGroupAttributes>{
            {QStringLiteral("machineGroupAttributes"), QStringLiteral("group attribute")}},
        COwnedCollectionEntry<CDBRecord_MachineAttribute, CDBAccess_MachineAttributes>{
            {QStringLiteral("machineAttributes"), QStringLiteral("machine attribute")}},
        COwnedCollectionEntry<CDBRecord_CustomerOrderLine, CDBAccess_CustomerOrderLines>{
            {QStringLiteral("customerOrderLines"), QStringLiteral("order line")}},
        COwnedCollectionEntry<CDBRecord_PurchaseOrderLine, CDBAccess_PurchaseOrderLines>{
            {QStringLiteral("purchaseOrderLines"), QStringLiteral("order line")}},
        COwnedCollectionEntry<CDBRecord_PurchaseOrderProductLine, CDBAccess_PurchaseOrderProductLines>{
            {QStringLiteral("purchaseOrderProductLines"), QStringLiteral("order line")}},
        COwnedCollectionEntry<CDBRecord_JobAttributeOf<1>, CDBAccess_JobAttributesOf<1>>{
            {QStringLiteral("jobRequiredAttributes"), QStringLiteral("required attribute")}},
        COwnedCollectionEntry<CDBRecord_JobAttributeOf<0>, CDBAccess_JobAttributesOf<0>>{
            {QStringLiteral("jobPreferredAttributes"), QStringLiteral("preferred attribute")}},
        COwnedCollectionEntry<CDBRecord_MachineRequirement, CDBAccess_MachineRequirements>{
            {QStringLiteral("machineRequirements"), QStringLiteral("required machine attribute")}},
        COwnedCollectionEntry<CDBRecord_TemplateMachine, CDBAccess_TemplateMachines>{
            {QStringLiteral("templateMachines"), QStringLiteral("machine model of a template")}},
        COwnedCollectionEntry<CDBRecord_TemplateWaste, CDBAccess_TemplateWaste>{
            {QStringLiteral("templateWaste"), QStringLiteral("expected waste of a template")}},
        COwnedCollectionEntry<CDBRecord_JobMachine, CDBAccess_JobMachines>{
            {QStringLiteral("jobMachines"), QStringLiteral("machine of an assembly")}},
        COwnedCollectionEntry<CDBRecord_JobWaste, CDBAccess_JobWaste>{
            {QStringLiteral("jobWaste"), QStringLiteral("waste")}});
}

// The owned collections as one type: std::tuple<COwnedCollectionEntry<R, A>...>.
using COwnedCollectionEntries = decltype(OwnedCollectionEntries());

// Calls visit(COwnedCollection<R, A>{}, texts) for every owned record collection of the
// registry, in its order.
template <typename Visit>
void forEachOwnedCollection(Visit &&visit)
{
    forEachCollectionEntry(OwnedCollectionEntries(), visit);
}
