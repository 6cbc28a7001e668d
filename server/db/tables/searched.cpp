#include "server/db/tables.h"

const QList<CDatabaseSearchedTable> &SearchedTables()
{
    static const QList<CDatabaseSearchedTable> tables = {
        // Catalogue
        {"VL_Parts", "PartID", {"PartID", "Name", "Description", "PartNumber"}, "LOWER(Name), Name, PartID"},
        {"VL_Products", "ID", {"ID", "Name", "Description", "PartNumber"}, "LOWER(Name), Name, ID"},
        {"VL_Categories",
         "CategoryID",
         {"CategoryID", "CategoryName", "CategoryDescription"},
         "LOWER(CategoryName), CategoryName, CategoryID"},
        {"VL_Manufacturers", "ID", {"ID", "Name", "Description", "URL"}, "LOWER(Name), Name, ID"},
        {"VL_ManufacturerPartNumbers", "ID", {"ID", "Name", "Description"}, "LOWER(Name), Name, ID"},
        {"VL_PartAttributeGroups", "ID", {"ID", "Name", "Description"}, "LOWER(Name), Name, ID"},
        {"VL_ProductAttributeGroups", "ID", {"ID", "Name", "Description"}, "LOWER(Name), Name, ID"},
        {"VL_MachineAttributeGroups", "ID", {"ID", "Name", "Description"}, "LOWER(Name), Name, ID"},

        // Sales and purchasing
        {"VL_Customers", "ID", {"ID", "Name", "Description", "Phone", "Email", "URL"}, "LOWER(Name), Name, ID"},
        {"VL_Suppliers", "ID", {"ID", "Name", "Description", "Phone", "Email", "URL"}, "LOWER(Name), Name, ID"},

        // Stock. A lot is found by its part's name too, through the parts' own index: a copy of
        // the name here would go stale when the part is renamed. No order is kept: matches through
        // the part's name come from the other index, so a page always sorts its matches.
        {"VL_PartInventory",
         "InventoryID",
         {"InventoryID", "PartID", "Location1", "Location2", "Location3", "Location4", "Notes"},
         "",
         {{"(SELECT P.Name FROM VL_Parts P WHERE P.PartID = VL_PartInventory.PartID)", "PartID", "VL_Parts", "Name"}}},
    };
    return tables;
}
