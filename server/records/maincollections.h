#pragma once

#include "server/records/recordtypes.h"

#include <QString>

#include <tuple>
#include <type_traits>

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
    QString Path;         // "/api/parts"
    QString JsonKey;      // "parts"
    QString SingularName; // "part"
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

    return std::make_tuple(
        CMainCollectionEntry<CDBRecord_Part, CDBAccess_Parts>{QStringLiteral("/api/parts"), QStringLiteral("parts"),
                                                              QStringLiteral("part")},
        CMainCollectionEntry<CDBRecord_Category, CDBAccess_Categories>{QStringLiteral("/api/categories"),
                                                                       QStringLiteral("categories"),
                                                                       QStringLiteral("category")},
        CMainCollectionEntry<CDBRecord_PartAttributeGroup, PartGroups>{QStringLiteral("/api/part-attribute-groups"),
                                                                       QStringLiteral("partAttributeGroups"),
                                                                       QStringLiteral("part attribute group")},
        CMainCollectionEntry<CDBRecord_ProductAttributeGroup, ProductGroups>{
            QStringLiteral("/api/product-attribute-groups"), QStringLiteral("productAttributeGroups"),
            QStringLiteral("product attribute group")},
        CMainCollectionEntry<CDBRecord_MachineAttributeGroup, MachineGroups>{
            QStringLiteral("/api/machine-attribute-groups"), QStringLiteral("machineAttributeGroups"),
            QStringLiteral("machine attribute group")},
        CMainCollectionEntry<CDBRecord_ManufacturerPartNumber, CDBAccess_ManufacturerPartNumbers>{
            QStringLiteral("/api/manufacturer-part-numbers"), QStringLiteral("manufacturerPartNumbers"),
            QStringLiteral("manufacturer part number")},
        CMainCollectionEntry<CDBRecord_Manufacturer, CDBAccess_Manufacturers>{QStringLiteral("/api/manufacturers"),
                                                                              QStringLiteral("manufacturers"),
                                                                              QStringLiteral("manufacturer")},
        CMainCollectionEntry<CDBRecord_Customer, CDBAccess_Customers>{QStringLiteral("/api/customers"),
                                                                      QStringLiteral("customers"),
                                                                      QStringLiteral("customer")},
        CMainCollectionEntry<CDBRecord_Supplier, CDBAccess_Suppliers>{QStringLiteral("/api/suppliers"),
                                                                      QStringLiteral("suppliers"),
                                                                      QStringLiteral("supplier")},
        CMainCollectionEntry<CDBRecord_MachineGroup, CDBAccess_MachineGroups>{QStringLiteral("/api/machine-groups"),
                                                                              QStringLiteral("machineGroups"),
                                                                              QStringLiteral("machine group")},
        CMainCollectionEntry<CDBRecord_Machine, CDBAccess_Machines>{QStringLiteral("/api/machines"),
                                                                    QStringLiteral("machines"),
                                                                    QStringLiteral("machine")},
        // The orders come between machines and waste types, as their area is built.
        CMainCollectionEntry<CDBRecord_WasteType, CDBAccess_WasteTypes>{QStringLiteral("/api/waste-types"),
                                                                        QStringLiteral("wasteTypes"),
                                                                        QStringLiteral("waste type")},
        CMainCollectionEntry<CDBRecord_AssemblyTemplate, CDBAccess_AssemblyTemplates>{
            QStringLiteral("/api/assembly-templates"), QStringLiteral("assemblyTemplates"),
            QStringLiteral("assembly template")},
        CMainCollectionEntry<CDBRecord_Job, CDBAccess_Jobs>{QStringLiteral("/api/jobs"), QStringLiteral("jobs"),
                                                            QStringLiteral("job")},
        CMainCollectionEntry<CDBRecord_JobTemplate, CDBAccess_JobTemplates>{QStringLiteral("/api/job-templates"),
                                                                            QStringLiteral("jobTemplates"),
                                                                            QStringLiteral("job template")},
        CMainCollectionEntry<CDBRecord_Assembly, CDBAccess_Assemblies>{QStringLiteral("/api/assemblies"),
                                                                       QStringLiteral("assemblies"),
                                                                       QStringLiteral("assembly")},
        CMainCollectionEntry<CDBRecord_Product, CDBAccess_Products>{QStringLiteral("/api/products"),
                                                                    QStringLiteral("products"),
                                                                    QStringLiteral("product")});
}

// The main collections as one type: std::tuple<CMainCollectionEntry<R, A>...>.
using CMainCollectionEntries = decltype(MainCollectionEntries());

// Calls visit(CMainCollection<R, A>{}, path, jsonKey, singularName) for every main record
// collection of the registry, in its order.
template <typename Visit>
void forEachMainCollection(Visit &&visit)
{
    std::apply(
        [&visit](const auto &...entry) {
            (visit(typename std::decay_t<decltype(entry)>::Collection{}, entry.Path, entry.JsonKey, entry.SingularName),
             ...);
        },
        MainCollectionEntries());
}
