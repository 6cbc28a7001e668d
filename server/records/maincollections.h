#pragma once

#include "server/db/tabledescription.h"
#include "server/records/collectiontexts.h"
#include "server/records/recordtypes.h"

#include <QString>

#include <tuple>

// One main record collection as a type: R its record class, A its data access.
template <typename R, typename A>
struct CMainCollection
{
    using Record = R;
    using Access = A;
};

// One line of the registry of main collections: the collection's types and its texts.
template <typename R, typename A>
struct CMainCollectionEntry
{
    using Collection = CMainCollection<R, A>;
    CCollectionTexts Texts;
};

// Every main record collection, in the order their routes are registered. The type of the
// tuple lists the collections (CMainCollectionEntries), its values give their texts: the
// route registrar, the route table in docs/routes.md and the typed tests all take their
// collections from this one list, so none can miss one.
inline auto MainCollectionEntries()
{
    using PartGroups = CDBAccess_AttributeGroupsOf<CDBRecord_PartAttributeGroup>;
    using ProductGroups = CDBAccess_AttributeGroupsOf<CDBRecord_ProductAttributeGroup>;
    using MachineGroups = CDBAccess_AttributeGroupsOf<CDBRecord_MachineAttributeGroup>;

    return std::make_tuple(CMainCollectionEntry<CDBRecord_Part, CDBAccess_Parts>{{QStringLiteral("parts"),
                                                                                  QStringLiteral("part")}},
                           CMainCollectionEntry<CDBRecord_Category, CDBAccess_Categories>{
                               {QStringLiteral("categories"), QStringLiteral("category")}},
                           CMainCollectionEntry<CDBRecord_PartAttributeGroup, PartGroups>{
                               {QStringLiteral("partAttributeGroups"), QStringLiteral("part attribute group")}},
                           CMainCollectionEntry<CDBRecord_ProductAttributeGroup, ProductGroups>{
                               {QStringLiteral("productAttributeGroups"), QStringLiteral("product attribute group")}},
                           CMainCollectionEntry<CDBRecord_MachineAttributeGroup, MachineGroups>{
                               {QStringLiteral("machineAttributeGroups"), QStringLiteral("machine attribute group")}},
                           CMainCollectionEntry<CDBRecord_ManufacturerPartNumber, CDBAccess_ManufacturerPartNumbers>{
                               {QStringLiteral("manufacturerPartNumbers"), QStringLiteral("manufacturer part number")}},
                           CMainCollectionEntry<CDBRecord_Manufacturer, CDBAccess_Manufacturers>{
                               {QStringLiteral("manufacturers"), QStringLiteral("manufacturer")}},
                           CMainCollectionEntry<CDBRecord_Customer, CDBAccess_Customers>{
                               {QStringLiteral("customers"), QStringLiteral("customer")}},
                           CMainCollectionEntry<CDBRecord_Supplier, CDBAccess_Suppliers>{
                               {QStringLiteral("suppliers"), QStringLiteral("supplier")}},
                           CMainCollectionEntry<CDBRecord_MachineGroup, CDBAccess_MachineGroups>{
                               {QStringLiteral("machineGroups"), QStringLiteral("machine group")}},
                           CMainCollectionEntry<CDBRecord_Machine, CDBAccess_Machines>{
                               {QStringLiteral("machines"), QStringLiteral("machine")}},
                           CMainCollectionEntry<CDBRecord_CustomerOrder, CDBAccess_CustomerOrders>{
                               {QStringLiteral("customerOrders"), QStringLiteral("customer order")}},
                           CMainCollectionEntry<CDBRecord_PurchaseOrder, CDBAccess_PurchaseOrders>{
                               {QStringLiteral("purchaseOrders"), QStringLiteral("purchase order")}},
                           CMainCollectionEntry<CDBRecord_WasteType, CDBAccess_WasteTypes>{
                               {QStringLiteral("wasteTypes"), QStringLiteral("waste type")}},
                           CMainCollectionEntry<CDBRecord_AssemblyTemplate, CDBAccess_AssemblyTemplates>{
                               {TableKey::AssemblyTemplates, QStringLiteral("assembly template")}},
                           CMainCollectionEntry<CDBRecord_Job, CDBAccess_Jobs>{{TableKey::Jobs, QStringLiteral("job")}},
                           CMainCollectionEntry<CDBRecord_JobTemplate, CDBAccess_JobTemplates>{
                               {QStringLiteral("jobTemplates"), QStringLiteral("job template")}},
                           CMainCollectionEntry<CDBRecord_Assembly, CDBAccess_Assemblies>{
                               {TableKey::Assemblies, QStringLiteral("assembly")}},
                           CMainCollectionEntry<CDBRecord_Product, CDBAccess_Products>{
                               {QStringLiteral("products"), QStringLiteral("product")}});
}

// The main collections as one type: std::tuple<CMainCollectionEntry<R, A>...>.
using CMainCollectionEntries = decltype(MainCollectionEntries());

// Calls visit(CMainCollection<R, A>{}, path, jsonKey, singularName) for every main record
// collection of the registry, in its order.
template <typename Visit>
void forEachMainCollection(Visit &&visit)
{
    forEachCollectionEntry(MainCollectionEntries(), [&visit](auto collection, const CCollectionTexts &texts) {
        visit(collection, texts.Path, texts.JsonKey, texts.SingularName);
    });
}
