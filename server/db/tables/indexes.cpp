#include "server/db/tables.h"

#include "server/db/databaseconnection.h"

namespace {

// The sort key of the lists ordered by name; the key column breaks ties.
QString NameOrder(const char *key = "ID")
{
    return QStringLiteral("LOWER(Name), Name, ") + QLatin1String(key);
}

const QString OwnerColumns = QStringLiteral("OwnerTable, OwnerID");

} // namespace

const QList<CDatabaseIndex> &SecondaryIndexes()
{
    // Each entry serves an ORDER BY of a list (so a page reads its first rows in index order
    // instead of sorting the table) or the column a WHERE looks rows up or counts them by.
    // A table that links two records is looked up by both at once: its first index holds the
    // pair, since SQLite without statistics may otherwise pick the index of the side with the
    // many rows (a supplier's thousands of lines instead of a part's one or two). The lots and
    // the supplier lines of parts also hold the figures a part list reads of them, so those
    // reads never leave the index.
    static const QList<CDatabaseIndex> indexes = {
        // Accounts
        {"VL_UsersToGroups_Group", "VL_UsersToGroups", "GroupName"},
        {"VL_AuditLog_Date", "VL_AuditLog", "DateAdded, ID"},

        // Catalogue
        {"VL_Parts_Name", "VL_Parts", NameOrder("PartID")},
        {"VL_Parts_Category", "VL_Parts", "CategoryID"},
        {"VL_Parts_Manufacturer", "VL_Parts", "ManufacturerID"},
        {"VL_Parts_Supplier", "VL_Parts", "SupplierID"},
        {"VL_Products_Name", "VL_Products", NameOrder()},
        {"VL_Categories_Name", "VL_Categories", "LOWER(CategoryName), CategoryName, CategoryID"},
        {"VL_Manufacturers_Name", "VL_Manufacturers", NameOrder()},
        {"VL_ManufacturerPartNumbers_Name", "VL_ManufacturerPartNumbers", NameOrder()},
        {"VL_Customers_Name", "VL_Customers", NameOrder()},
        {"VL_Suppliers_Name", "VL_Suppliers", NameOrder()},
        {"VL_PartAttributeGroups_Name", "VL_PartAttributeGroups", NameOrder()},
        {"VL_ProductAttributeGroups_Name", "VL_ProductAttributeGroups", NameOrder()},
        {"VL_PartAttributes_Part", "VL_PartAttributes", "PartID"},
        {"VL_PartAttributes_Group", "VL_PartAttributes", "GroupID"},
        {"VL_ProductAttributes_Product", "VL_ProductAttributes", "ProductID"},
        {"VL_ProductAttributes_Group", "VL_ProductAttributes", "GroupID"},
        {"VL_Addresses_Owner", "VL_Addresses", OwnerColumns},
        {"VL_Contacts_Owner", "VL_Contacts", OwnerColumns},
        {"VL_Images_Owner", "VL_Images", OwnerColumns},
        {"VL_Files_Owner", "VL_Files", OwnerColumns},
        {"VL_ProductParts_Product", "VL_ProductParts", "ProductID, PartID"},
        {"VL_ProductParts_Part", "VL_ProductParts", "PartID"},
        {"VL_ProductComponents_Product", "VL_ProductComponents", "ProductID, ComponentID"},
        {"VL_ProductComponents_Component", "VL_ProductComponents", "ComponentID"},
        {"VL_ProductSuppliers_Product", "VL_ProductSuppliers", "ProductID, SupplierID"},
        {"VL_ProductSuppliers_Supplier", "VL_ProductSuppliers", "SupplierID"},
        {"VL_PartSuppliers_PartPack", "VL_PartSuppliers", "PartID, SupplierID, PackQuantity, PackPrice"},
        {"VL_PartSuppliers_Supplier", "VL_PartSuppliers", "SupplierID"},
        {"VL_ProductVariants_Product", "VL_ProductVariants", "ProductID"},

        // Stock
        {"VL_PartInventory_PartCost", "VL_PartInventory", "PartID, Quantity, UnitCost"},
        // The lot list's order: its page, and a search's page that walks it.
        {"VL_PartInventory_List", "VL_PartInventory",
         "LOWER(PartID), LOWER(Location1), LOWER(Location2), LOWER(Location3), LOWER(Location4), DateAdded, "
         "InventoryID"},
        {"VL_StockMovements_Part", "VL_StockMovements", "PartID"},
        {"VL_StockMovements_Lot", "VL_StockMovements", "InventoryID"},
        {"VL_StockReservations_Part", "VL_StockReservations", "PartID"},
        {"VL_StockReservations_Lot", "VL_StockReservations", "InventoryID"},
        {"VL_StockReservations_Owner", "VL_StockReservations", OwnerColumns},
        {"VL_ProductInventory_Product", "VL_ProductInventory", "ProductID"},
        // The count sheet reads the product lots in this order.
        {"VL_ProductInventory_Date", "VL_ProductInventory", "DateAdded, ID"},
        // The places of the stock: each column's distinct values, one index step apart.
        {"VL_PartInventory_Location1", "VL_PartInventory", "Location1"},
        {"VL_PartInventory_Location2", "VL_PartInventory", "Location2"},
        {"VL_PartInventory_Location3", "VL_PartInventory", "Location3"},
        {"VL_PartInventory_Location4", "VL_PartInventory", "Location4"},
        {"VL_ProductInventory_Location1", "VL_ProductInventory", "Location1"},
        {"VL_ProductInventory_Location2", "VL_ProductInventory", "Location2"},
        {"VL_ProductInventory_Location3", "VL_ProductInventory", "Location3"},
        {"VL_ProductInventory_Location4", "VL_ProductInventory", "Location4"},
        {"VL_ProductStockMovements_Product", "VL_ProductStockMovements", "ProductID"},
        {"VL_ProductReservations_Product", "VL_ProductReservations", "ProductID"},
        {"VL_ProductReservations_Lot", "VL_ProductReservations", "InventoryID"},
        {"VL_ProductReservations_Owner", "VL_ProductReservations", OwnerColumns},
        {"VL_ProductMakes_Product", "VL_ProductMakes", "ProductID"},
        {"VL_ProductMakeParts_Lot", "VL_ProductMakeParts", "LotID"},

        // Production
        {"VL_AssemblyTemplates_Name", "VL_AssemblyTemplates", NameOrder()},
        {"VL_AssemblyTemplates_Part", "VL_AssemblyTemplates", "PartID"},
        {"VL_AssemblyTemplateParts_Template", "VL_AssemblyTemplateParts", "TemplateID"},
        {"VL_AssemblyTemplateParts_Part", "VL_AssemblyTemplateParts", "PartID"},
        {"VL_AssemblyTemplateOutputs_Template", "VL_AssemblyTemplateOutputs", "TemplateID"},
        {"VL_AssemblyTemplateOutputs_Part", "VL_AssemblyTemplateOutputs", "PartID"},
        {"VL_AssemblyTemplateSubstitutes_Template", "VL_AssemblyTemplateSubstitutes", "TemplateID"},
        {"VL_AssemblyOutputs_Assembly", "VL_AssemblyOutputs", "AssemblyID"},
        {"VL_Assemblies_Name", "VL_Assemblies", NameOrder()},
        {"VL_Assemblies_Template", "VL_Assemblies", "TemplateID"},
        {"VL_Assemblies_Job", "VL_Assemblies", "JobID"},
        {"VL_Assemblies_Part", "VL_Assemblies", "PartID"},
        {"VL_AssemblyParts_Assembly", "VL_AssemblyParts", "AssemblyID"},
        {"VL_AssemblyParts_Part", "VL_AssemblyParts", "PartID"},
        {"VL_Jobs_Name", "VL_Jobs", NameOrder()},
        {"VL_JobTemplates_Name", "VL_JobTemplates", NameOrder()},
        {"VL_JobTemplateLines_JobTemplate", "VL_JobTemplateLines", "JobTemplateID"},
        {"VL_JobTemplateLines_Template", "VL_JobTemplateLines", "TemplateID"},

        // Machines, machine time, waste and the schedule
        {"VL_Machines_Name", "VL_Machines", NameOrder()},
        {"VL_Machines_Group", "VL_Machines", "GroupID"},
        {"VL_MachineGroups_Name", "VL_MachineGroups", NameOrder()},
        {"VL_MachineAttributeGroups_Name", "VL_MachineAttributeGroups", NameOrder()},
        {"VL_MachineAttributes_Machine", "VL_MachineAttributes", "MachineID"},
        {"VL_MachineGroupAttributes_Group", "VL_MachineGroupAttributes", "GroupID"},
        {"VL_MachineStatusHistory_Machine", "VL_MachineStatusHistory", "MachineID, DateAdded, ID"},
        {"VL_JobMachines_Owner", "VL_JobMachines", OwnerColumns},
        {"VL_JobMachines_Date", "VL_JobMachines", "DateAdded"},
        // A deleted machine's or waste type's rows go by these.
        {"VL_JobMachines_Machine", "VL_JobMachines", "MachineID"},
        {"VL_JobWaste_Owner", "VL_JobWaste", OwnerColumns},
        {"VL_JobWaste_Date", "VL_JobWaste", "DateAdded"},
        {"VL_JobWaste_WasteType", "VL_JobWaste", "WasteTypeID"},
        // A deleted part is cleared out of the waste that named it.
        {"VL_JobWaste_Part", "VL_JobWaste", "PartID"},
        {"VL_WasteTypes_Name", "VL_WasteTypes", "LOWER(MachineModel), LOWER(Name), Name, ID"},
        // The types of the same name that a new or changed type may clash with.
        {"VL_WasteTypes_FoldedName", "VL_WasteTypes", "LOWER(Name)"},
        {"VL_JobAttributes_Assembly", "VL_JobAttributes", "AssemblyID, Kind"},
        {"VL_MachineRequirements_Owner", "VL_MachineRequirements", OwnerColumns},
        {"VL_TemplateMachines_Template", "VL_TemplateMachines", "TemplateID"},
        {"VL_TemplateWaste_Template", "VL_TemplateWaste", "TemplateID"},
        {"VL_Schedule_Owner", "VL_Schedule", OwnerColumns},
        {"VL_Schedule_Machine", "VL_Schedule", "MachineID, StartsAt"},

        // Sales and purchasing
        {"VL_CustomerOrders_Date", "VL_CustomerOrders", "DateAdded DESC, LOWER(Name), ID"},
        {"VL_CustomerOrders_Customer", "VL_CustomerOrders", "CustomerID"},
        {"VL_CustomerOrderLines_Order", "VL_CustomerOrderLines", "OrderID"},
        {"VL_CustomerOrderLines_Product", "VL_CustomerOrderLines", "ProductID"},
        {"VL_CustomerShipments_Order", "VL_CustomerShipments", "OrderID"},
        {"VL_CustomerShipmentLines_Shipment", "VL_CustomerShipmentLines", "ShipmentID"},
        {"VL_CustomerShipmentLines_Order", "VL_CustomerShipmentLines", "OrderID"},
        {"VL_CustomerShipmentLines_Date", "VL_CustomerShipmentLines", "DateAdded"},
        {"VL_CustomerReturns_Order", "VL_CustomerReturns", "OrderID"},
        {"VL_CustomerReturnLines_Return", "VL_CustomerReturnLines", "ReturnID"},
        {"VL_CustomerReturnLines_Order", "VL_CustomerReturnLines", "OrderID"},
        {"VL_CustomerReturnLines_Date", "VL_CustomerReturnLines", "DateAdded"},
        {"VL_PurchaseOrders_Date", "VL_PurchaseOrders", "DateAdded DESC, LOWER(Name), ID"},
        {"VL_PurchaseOrders_Supplier", "VL_PurchaseOrders", "SupplierID"},
        {"VL_PurchaseOrderLines_Order", "VL_PurchaseOrderLines", "OrderID"},
        {"VL_PurchaseOrderLines_Part", "VL_PurchaseOrderLines", "PartID"},
        {"VL_PurchaseOrderLines_Product", "VL_PurchaseOrderLines", "ProductID"},
        {"VL_PurchaseReceipts_Order", "VL_PurchaseReceipts", "OrderID"},
        {"VL_PurchaseReceiptLines_Receipt", "VL_PurchaseReceiptLines", "ReceiptID"},
        {"VL_PurchaseReceiptLines_Order", "VL_PurchaseReceiptLines", "OrderID"},
    };
    return indexes;
}

QString CreateIndexSql(const CDatabaseIndex &index)
{
    // Bare names and LOWER() read the same on SQLite and PostgreSQL (which folds the bare
    // names as the schema's own statements do there).
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(index.Name, index.Table, index.Columns);
}

bool CreateSecondaryIndexes(IDatabaseConnection &connection, QString &error)
{
    for (const CDatabaseIndex &index : SecondaryIndexes()) {
        const CDBQueryResult result = connection.Exec(CreateIndexSql(index));
        if (!result.Ok) {
            error = QStringLiteral("creating the index %1: %2").arg(index.Name, result.Error);
            return false;
        }
    }
    return true;
}
