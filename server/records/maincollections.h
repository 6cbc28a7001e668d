#pragma once

#include "server/records/recordtypes.h"

#include <QString>

// One main record collection as a type: R its record class, A its data access.
template <typename R, typename A>
struct CMainCollection
{
    using Record = R;
    using Access = A;
};

// Calls visit(CMainCollection<R, A>{}, path, jsonKey, singularName) for every main record
// collection, in the order their routes are registered. The route registrar and the route
// table in docs/routes.md both walk this one list, so neither can miss a collection.
template <typename Visit>
void forEachMainCollection(Visit &&visit)
{
    using PartGroups = CDBAccess_AttributeGroupsOf<CDBRecord_PartAttributeGroup>;
    using ProductGroups = CDBAccess_AttributeGroupsOf<CDBRecord_ProductAttributeGroup>;
    using MachineGroups = CDBAccess_AttributeGroupsOf<CDBRecord_MachineAttributeGroup>;

    visit(CMainCollection<CDBRecord_Part, CDBAccess_Parts>{}, QStringLiteral("/api/parts"), QStringLiteral("parts"),
          QStringLiteral("part"));
    visit(CMainCollection<CDBRecord_Category, CDBAccess_Categories>{}, QStringLiteral("/api/categories"),
          QStringLiteral("categories"), QStringLiteral("category"));
    visit(CMainCollection<CDBRecord_PartAttributeGroup, PartGroups>{}, QStringLiteral("/api/part-attribute-groups"),
          QStringLiteral("partAttributeGroups"), QStringLiteral("part attribute group"));
    visit(CMainCollection<CDBRecord_ProductAttributeGroup, ProductGroups>{},
          QStringLiteral("/api/product-attribute-groups"), QStringLiteral("productAttributeGroups"),
          QStringLiteral("product attribute group"));
    visit(CMainCollection<CDBRecord_MachineAttributeGroup, MachineGroups>{},
          QStringLiteral("/api/machine-attribute-groups"), QStringLiteral("machineAttributeGroups"),
          QStringLiteral("machine attribute group"));
    visit(CMainCollection<CDBRecord_ManufacturerPartNumber, CDBAccess_ManufacturerPartNumbers>{},
          QStringLiteral("/api/manufacturer-part-numbers"), QStringLiteral("manufacturerPartNumbers"),
          QStringLiteral("manufacturer part number"));
    visit(CMainCollection<CDBRecord_Manufacturer, CDBAccess_Manufacturers>{}, QStringLiteral("/api/manufacturers"),
          QStringLiteral("manufacturers"), QStringLiteral("manufacturer"));
    visit(CMainCollection<CDBRecord_Customer, CDBAccess_Customers>{}, QStringLiteral("/api/customers"),
          QStringLiteral("customers"), QStringLiteral("customer"));
    visit(CMainCollection<CDBRecord_Supplier, CDBAccess_Suppliers>{}, QStringLiteral("/api/suppliers"),
          QStringLiteral("suppliers"), QStringLiteral("supplier"));
    // Machine groups, machines, the orders and waste types come between suppliers and the
    // production types, in that order, as their areas are built; job templates before assemblies.
    visit(CMainCollection<CDBRecord_AssemblyTemplate, CDBAccess_AssemblyTemplates>{},
          QStringLiteral("/api/assembly-templates"), QStringLiteral("assemblyTemplates"),
          QStringLiteral("assembly template"));
    visit(CMainCollection<CDBRecord_Job, CDBAccess_Jobs>{}, QStringLiteral("/api/jobs"), QStringLiteral("jobs"),
          QStringLiteral("job"));
    visit(CMainCollection<CDBRecord_Assembly, CDBAccess_Assemblies>{}, QStringLiteral("/api/assemblies"),
          QStringLiteral("assemblies"), QStringLiteral("assembly"));
    visit(CMainCollection<CDBRecord_Product, CDBAccess_Products>{}, QStringLiteral("/api/products"),
          QStringLiteral("products"), QStringLiteral("product"));
}
