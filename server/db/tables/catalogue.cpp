#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate PartsTableTemplate()
{
    return MakeTableTemplate("VL_Parts", {
                                             {"PartID", KeyText, -1, NotNull, Key},
                                             {"Name", Text, 200},
                                             {"Description", Text, 2048},
                                             {"PartNumber", Text, 200},
                                             {"DateAdded", Date, 0},
                                             {"CategoryID", Text, 200, Null},
                                             {"Unit", Text, 50, Null},
                                             {"WholeUnits", Whole, 0, Null},
                                             {"ManufacturerID", Text, 200, Null},
                                             {"AverageCost", Text, 50, Null},
                                             {"SplitLots", Whole, 0, Null},
                                             {"ReorderLevel", Text, 20, Null},
                                             {"SupplierID", Text, 200, Null},
                                             {"PackQuantity", Text, 20, Null},
                                             {"PackPrice", Text, 20, Null},
                                         });
}

CDatabaseTableTemplate ProductsTableTemplate()
{
    return MakeTableTemplate("VL_Products", {
                                                {"ID", KeyText, -1, NotNull, Key},
                                                {"Name", Text, 200},
                                                {"Description", Text, 2048},
                                                {"PartNumber", Text, 200},
                                                {"RetailPrice", Price, 0},
                                                {"VendorPrice", Price, 0},
                                                {"DateAdded", Date, 0},
                                                {"StockLevel", Text, 20, Null},
                                            });
}

CDatabaseTableTemplate CategoriesTableTemplate()
{
    return MakeTableTemplate("VL_Categories", {
                                                  {"CategoryID", Id, -1, NotNull, Key},
                                                  {"CategoryName", Text, 200},
                                                  {"CategoryValue", Text, 200},
                                                  {"CategoryDescription", Text, 2048},
                                                  {"CategoryDateAdded", Date, 0},
                                              });
}

CDatabaseTableTemplate ManufacturersTableTemplate()
{
    return MakeIdTable("VL_Manufacturers", {
                                               {"Name", Text, 200},
                                               {"Description", Text, 2048},
                                               {"DateAdded", Date, 0},
                                               {"URL", Text, 500, Null},
                                           });
}

CDatabaseTableTemplate ManufacturerPartNumbersTableTemplate()
{
    return MakeTableTemplate("VL_ManufacturerPartNumbers", {
                                                               {"ID", KeyText, -1, NotNull, Key},
                                                               {"Name", Text, 200},
                                                               {"Description", Text, 2048},
                                                               {"DateAdded", Date, 0},
                                                           });
}

namespace {

// Customers and suppliers share one layout.
CDatabaseTableTemplate BusinessPartnerTable(const char *name)
{
    return MakeIdTable(name, {
                                 {"Name", Text, 200},
                                 {"Description", Text, 2048},
                                 {"Phone", Text, 60},
                                 {"Email", Text, 200},
                                 {"URL", Text, 500},
                                 {"DateAdded", Date, 0},
                             });
}

CDatabaseTableTemplate AttributeTable(const char *name, const char *ownerColumn)
{
    return MakeIdTable(name, {
                                 {ownerColumn, Text, 200},
                                 {"GroupID", Text, 200},
                                 {"Name", Text, 200},
                                 {"Value", Text, 200},
                                 {"Description", Text, 2048},
                                 {"DateAdded", Date, 0},
                             });
}

CDatabaseTableTemplate AttributeGroupTable(const char *name)
{
    return MakeIdTable(name, {
                                 {"Name", Text, 200},
                                 {"Description", Text, 2048},
                                 {"DateAdded", Date, 0},
                             });
}

} // namespace

CDatabaseTableTemplate CustomersTableTemplate()
{
    return BusinessPartnerTable("VL_Customers");
}

CDatabaseTableTemplate SuppliersTableTemplate()
{
    return BusinessPartnerTable("VL_Suppliers");
}

CDatabaseTableTemplate AttributesTableTemplate()
{
    return MakeIdTable("VL_Attributes", {
                                            {"OwnerTable", Text, 100, Null},
                                            {"OwnerID", Text, 200, Null},
                                            {"CategoryID", Text, 200, Null},
                                            {"Name", Text, 200},
                                            {"Value", Text, 200},
                                            {"Description", Text, 2048},
                                            {"DateAdded", Date, 0},
                                        });
}

CDatabaseTableTemplate PartAttributesTableTemplate()
{
    return AttributeTable("VL_PartAttributes", "PartID");
}

CDatabaseTableTemplate ProductAttributesTableTemplate()
{
    return AttributeTable("VL_ProductAttributes", "ProductID");
}

CDatabaseTableTemplate PartAttributeGroupsTableTemplate()
{
    return AttributeGroupTable("VL_PartAttributeGroups");
}

CDatabaseTableTemplate ProductAttributeGroupsTableTemplate()
{
    return AttributeGroupTable("VL_ProductAttributeGroups");
}

CDatabaseTableTemplate AddressesTableTemplate()
{
    return MakeIdTable("VL_Addresses", {
                                           {"OwnerTable", Text, 100},
                                           {"OwnerID", Text, 200},
                                           {"Label", Text, 100},
                                           {"Line1", Text, 200},
                                           {"Line2", Text, 200},
                                           {"City", Text, 100},
                                           {"Region", Text, 100},
                                           {"PostalCode", Text, 40},
                                           {"Country", Text, 100},
                                           {"Notes", Text, 2048},
                                           {"DateAdded", Date, 0},
                                           {"FacilityName", Text, 200, Null},
                                       });
}

CDatabaseTableTemplate ContactsTableTemplate()
{
    return MakeIdTable("VL_Contacts", {
                                          {"OwnerTable", Text, 100},
                                          {"OwnerID", Text, 200},
                                          {"Name", Text, 200},
                                          {"Title", Text, 200},
                                          {"Email", Text, 200},
                                          {"Phone", Text, 60},
                                          {"Mobile", Text, 60},
                                          {"Notes", Text, 2048},
                                          {"DateAdded", Date, 0},
                                          {"Role", Text, 100, Null},
                                      });
}

CDatabaseTableTemplate ImagesTableTemplate()
{
    return MakeTableTemplate("VL_Images", {
                                              {"ImageID", KeyText, -1, NotNull, Key},
                                              {"OwnerTable", Text, 100},
                                              {"OwnerID", Text, 200},
                                              {"Name", Text, 200},
                                              {"Description", Text, 2048},
                                              {"MimeType", Text, 100},
                                              {"Width", Whole, 0},
                                              {"Height", Whole, 0},
                                              {"ByteCount", Whole, 0},
                                              {"Thumbnail", Binary, 0},
                                              {"Data", Binary, 0},
                                              {"DateAdded", Date, 0},
                                          });
}

CDatabaseTableTemplate FilesTableTemplate()
{
    return MakeTableTemplate("VL_Files", {
                                             {"FileID", KeyText, -1, NotNull, Key},
                                             {"OwnerTable", Text, 100},
                                             {"OwnerID", Text, 200},
                                             {"Name", Text, 200},
                                             {"Description", Text, 2048},
                                             {"MimeType", Text, 100},
                                             {"ByteCount", Whole, 0},
                                             {"UserName", Text, 200},
                                             {"Data", Binary, 0},
                                             {"DateAdded", Date, 0},
                                         });
}

CDatabaseTableTemplate ProductPartsTableTemplate()
{
    return MakeIdTable("VL_ProductParts", {
                                              {"ProductID", Text, 200},
                                              {"PartID", Text, 200},
                                              {"Quantity", Text, 20},
                                              {"Notes", Text, 2048},
                                              {"DateAdded", Date, 0},
                                          });
}

CDatabaseTableTemplate ProductComponentsTableTemplate()
{
    return MakeIdTable("VL_ProductComponents", {
                                                   {"ProductID", Text, 200},
                                                   {"ComponentID", Text, 200},
                                                   {"Quantity", Text, 20},
                                                   {"Notes", Text, 2048},
                                                   {"DateAdded", Date, 0},
                                                   {"VariantID", Text, 200, Null},
                                                   {"Variant", Text, 1000, Null},
                                               });
}

CDatabaseTableTemplate ProductSuppliersTableTemplate()
{
    return MakeIdTable("VL_ProductSuppliers", {
                                                  {"ProductID", Text, 200},
                                                  {"SupplierID", Text, 200},
                                                  {"SupplierPartNumber", Text, 200},
                                                  {"Price", Price, 0},
                                                  {"Notes", Text, 2048},
                                                  {"DateAdded", Date, 0},
                                              });
}

CDatabaseTableTemplate PartSuppliersTableTemplate()
{
    return MakeIdTable("VL_PartSuppliers", {
                                               {"PartID", Text, 200},
                                               {"SupplierID", Text, 200},
                                               {"SupplierPartNumber", Text, 200},
                                               {"PackQuantity", Text, 20},
                                               {"PackPrice", Text, 20},
                                               {"Notes", Text, 2048},
                                               {"DateAdded", Date, 0},
                                           });
}

CDatabaseTableTemplate ProductVariantsTableTemplate()
{
    return MakeIdTable("VL_ProductVariants", {
                                                 {"ProductID", Text, 200},
                                                 {"Attributes", Text, 1000},
                                                 {"VariantKey", Text, 1000},
                                                 {"PartNumber", Text, 200},
                                                 {"RetailPrice", Price, 0},
                                                 {"Notes", Text, 2048},
                                                 {"DateAdded", Date, 0},
                                                 {"StockLevel", Text, 20, Null},
                                             });
}
