/*
 * Builds the column layouts of the catalogue: parts, products, categories, business partners, and
 * the rows they own, such as attributes, addresses, images and supplier lists.
 * CatalogueDescriptions calls these builders and joins each layout to its list order, owner and
 * JSON fields. Those refer to columns by name, so a column renamed here must be renamed there too.
 * TakeColumnWidths then copies text widths into the field limits, so a width set here can also
 * decide what input is accepted.
 */
#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate PartsTableTemplate()
{
    // The widths reach the JSON checks: Unit is 50 wide here, so the "unit" field, declared with
    // ColumnWidth, ends up with a limit of 50. Removing such a column stops the program through
    // qFatal when the descriptions are built.
    return MakeTableTemplate("VL_Parts",
                             {TextKey("PartID"), NameAndDescription(), Text("PartNumber"), DateAdded(),
                              Text("CategoryID").Null(), Text("Unit", 50).Null(), Whole("WholeUnits").Null(),
                              Text("ManufacturerID").Null(), Text("AverageCost", 50).Null(), Whole("SplitLots").Null(),
                              Text("ReorderLevel", 20).Null(), Text("SupplierID").Null(),
                              Text("PackQuantity", 20).Null(), Text("PackPrice", 20).Null()});
}

CDatabaseTableTemplate ProductsTableTemplate()
{
    // Price columns have size 0, so their JSON fields must not take ColumnWidth as a limit:
    // TakeColumnWidths would stop the program.
    return MakeTableTemplate("VL_Products",
                             {TextKey("ID"), NameAndDescription(), Text("PartNumber"), Price("RetailPrice"),
                              Price("VendorPrice"), DateAdded(), Text("StockLevel", 20).Null()});
}

CDatabaseTableTemplate CategoriesTableTemplate()
{
    // CategoryValue has no JSON key; CategoryFields declares it with FieldBlank.
    return MakeTableTemplate("VL_Categories", {GeneratedKey("CategoryID"), Text("CategoryName"), Text("CategoryValue"),
                                               Text("CategoryDescription", LongText), Date("CategoryDateAdded")});
}

CDatabaseTableTemplate ManufacturersTableTemplate()
{
    return MakeIdTable("VL_Manufacturers", {NameAndDescription(), DateAdded(), Text("URL", 500).Null()});
}

CDatabaseTableTemplate ManufacturerPartNumbersTableTemplate()
{
    // The same four columns as NamedEntryTable, but with the key declared here as a TextKey; both
    // layouts are read through NamedEntryFields.
    return MakeTableTemplate("VL_ManufacturerPartNumbers", {TextKey("ID"), NameAndDescription(), DateAdded()});
}

namespace {

// Customers and suppliers share one layout.
CDatabaseTableTemplate BusinessPartnerTable(const char *name)
{
    return MakeIdTable(name, {NameAndDescription(), Text("Phone", 60), Text("Email"), Text("URL", 500), DateAdded()});
}

// Only the owner's column differs between the two attribute tables. Its name must match the one
// given to AttributeFields and to the owner in CatalogueDescriptions. GroupID takes no NULL mark:
// when a group is deleted, the column is set to ''.
CDatabaseTableTemplate AttributeTable(const char *name, const char *ownerColumn)
{
    return MakeIdTable(name,
                       {Text(ownerColumn), Text("GroupID"), Text("Name"), Text("Value"), Description(), DateAdded()});
}

} // namespace

// Stays outside the unnamed namespace because columncodes.h declares it for other table builders;
// internal linkage would not satisfy that declaration.
CDatabaseTableTemplate NamedEntryTable(const char *name)
{
    return MakeIdTable(name, {NameAndDescription(), DateAdded()});
}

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
    return MakeIdTable("VL_Attributes",
                       {Text("OwnerTable", 100).Null(), Text("OwnerID").Null(), Text("CategoryID").Null(), Text("Name"),
                        Text("Value"), Description(), DateAdded()});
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
    return NamedEntryTable("VL_PartAttributeGroups");
}

CDatabaseTableTemplate ProductAttributeGroupsTableTemplate()
{
    return NamedEntryTable("VL_ProductAttributeGroups");
}

CDatabaseTableTemplate AddressesTableTemplate()
{
    // FacilityName comes after the usual closing columns and allows NULL because older rows were
    // stored without it.
    return MakeIdTable("VL_Addresses", {Owner(100), Text("Label", 100), Text("Line1"), Text("Line2"), Text("City", 100),
                                        Text("Region", 100), Text("PostalCode", 40), Text("Country", 100),
                                        NotesAndDate(), Text("FacilityName").Null()});
}

CDatabaseTableTemplate ContactsTableTemplate()
{
    return MakeIdTable("VL_Contacts", {Owner(100), Text("Name"), Text("Title"), Text("Email"), Text("Phone", 60),
                                       Text("Mobile", 60), NotesAndDate(), Text("Role", 100).Null()});
}

CDatabaseTableTemplate ImagesTableTemplate()
{
    // The thumbnail has its own column so that it can be read without the full picture:
    // ImageFields marks Data, but not Thumbnail, as OnlyOnRequest.
    return MakeTableTemplate("VL_Images", {TextKey("ImageID"), Owner(100), NameAndDescription(), Text("MimeType", 100),
                                           Whole("Width"), Whole("Height"), Whole("ByteCount"), Binary("Thumbnail"),
                                           Binary("Data"), DateAdded()});
}

CDatabaseTableTemplate FilesTableTemplate()
{
    return MakeTableTemplate("VL_Files", {TextKey("FileID"), Owner(100), NameAndDescription(), Text("MimeType", 100),
                                          Whole("ByteCount"), Text("UserName"), Binary("Data"), DateAdded()});
}

CDatabaseTableTemplate ProductPartsTableTemplate()
{
    return MakeIdTable("VL_ProductParts", {Text("ProductID"), Text("PartID"), Text("Quantity", 20), NotesAndDate()});
}

CDatabaseTableTemplate ProductComponentsTableTemplate()
{
    // Null() applies to the whole Variant() group, so both VariantID and Variant may be NULL, as
    // they are in rows older than these columns.
    return MakeIdTable("VL_ProductComponents", {Text("ProductID"), Text("ComponentID"), Text("Quantity", 20),
                                                NotesAndDate(), Variant().Null()});
}

CDatabaseTableTemplate ProductSuppliersTableTemplate()
{
    return MakeIdTable("VL_ProductSuppliers", {Text("ProductID"), Text("SupplierID"), Text("SupplierPartNumber"),
                                               Price("Price"), NotesAndDate()});
}

CDatabaseTableTemplate PartSuppliersTableTemplate()
{
    return MakeIdTable("VL_PartSuppliers", {Text("PartID"), Text("SupplierID"), Text("SupplierPartNumber"),
                                            Text("PackQuantity", 20), Text("PackPrice", 20), NotesAndDate()});
}

CDatabaseTableTemplate ProductVariantsTableTemplate()
{
    // Attributes has the same VariantText width as the Variant column of product components, so a
    // variant's text of up to 1000 fits in both. VariantKey is computed, not read from JSON.
    return MakeIdTable("VL_ProductVariants",
                       {Text("ProductID"), Text("Attributes", VariantText), Text("VariantKey", VariantText),
                        Text("PartNumber"), Price("RetailPrice"), NotesAndDate(), Text("StockLevel", 20).Null()});
}
