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
    };
    return tables;
}
