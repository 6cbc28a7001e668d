#pragma once

#include "server/db/tabledescription.h"

#include <QString>

// The areas a group's rights name where a route asks a right by a fixed area: one spelling
// each, for the routes, their further and conditional rights, and the route table. A record
// type's own routes ask the area of its collection key, as its registry names it: the areas
// of assemblies, their templates and jobs are those tables' keys.
namespace RightsArea {
inline constexpr QLatin1String Assemblies = TableKey::Assemblies;
inline constexpr QLatin1String AssemblyTemplates = TableKey::AssemblyTemplates;
inline constexpr QLatin1String CustomerOrders("customerOrders");
inline constexpr QLatin1String Jobs = TableKey::Jobs;
inline constexpr QLatin1String Machines("machines");
inline constexpr QLatin1String PartInventory("partInventory");
inline constexpr QLatin1String Parts("parts");
inline constexpr QLatin1String Products("products");
inline constexpr QLatin1String PurchaseOrders("purchaseOrders");
inline constexpr QLatin1String Suppliers("suppliers");
inline constexpr QLatin1String WasteTypes("wasteTypes");
} // namespace RightsArea
