#include "server/db/tables.h"

const QList<CDatabaseSearchedTable> &SearchedTables()
{
    static const QList<CDatabaseSearchedTable> tables = {
        // Catalogue
        {"VL_Parts", "PartID", {"PartID", "Name", "Description", "PartNumber"}},
        {"VL_Products", "ID", {"ID", "Name", "Description", "PartNumber"}},
        {"VL_Categories", "CategoryID", {"CategoryID", "CategoryName", "CategoryDescription"}},
        {"VL_Manufacturers", "ID", {"ID", "Name", "Description", "URL"}},
        {"VL_ManufacturerPartNumbers", "ID", {"ID", "Name", "Description"}},
        {"VL_PartAttributeGroups", "ID", {"ID", "Name", "Description"}},
        {"VL_ProductAttributeGroups", "ID", {"ID", "Name", "Description"}},
        {"VL_MachineAttributeGroups", "ID", {"ID", "Name", "Description"}},

        // Sales and purchasing
        {"VL_Customers", "ID", {"ID", "Name", "Description", "Phone", "Email", "URL"}},
        {"VL_Suppliers", "ID", {"ID", "Name", "Description", "Phone", "Email", "URL"}},
    };
    return tables;
}
