#pragma once

#include <QString>

// The areas a group's rights name where a route asks a right by a fixed area: one spelling
// each, for the routes, their further and conditional rights, and the route table. A record
// type's own routes ask the area of its collection key, as its registry names it.
namespace RightsArea {
inline const QString Assemblies = QStringLiteral("assemblies");
inline const QString AssemblyTemplates = QStringLiteral("assemblyTemplates");
inline const QString CustomerOrders = QStringLiteral("customerOrders");
inline const QString Jobs = QStringLiteral("jobs");
inline const QString Machines = QStringLiteral("machines");
inline const QString PartInventory = QStringLiteral("partInventory");
inline const QString Parts = QStringLiteral("parts");
inline const QString Products = QStringLiteral("products");
inline const QString PurchaseOrders = QStringLiteral("purchaseOrders");
inline const QString Suppliers = QStringLiteral("suppliers");
inline const QString WasteTypes = QStringLiteral("wasteTypes");
} // namespace RightsArea
