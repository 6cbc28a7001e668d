// The field tables of the record types against the table definitions the schema builds:
// every column a record reads or writes is there, with the declared limit as its size.

#include "server/catalogue/address.h"
#include "server/catalogue/attributegroup.h"
#include "server/catalogue/category.h"
#include "server/catalogue/contact.h"
#include "server/catalogue/customer.h"
#include "server/catalogue/manufacturer.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productsupplier.h"
#include "server/db/tables.h"

#include <gtest/gtest.h>

namespace {

template <typename R>
void ExpectAgrees(const CDBFieldTable<R> &fields, const CDatabaseTableTemplate &table)
{
    SCOPED_TRACE(fields.Table.toStdString());
    EXPECT_EQ(fields.Table, table.Name);
    ASSERT_FALSE(fields.KeyColumn.isEmpty());
    for (const CDBField<R> &field : fields.Fields) {
        if (field.Column.isEmpty())
            continue;
        SCOPED_TRACE(field.Column.toStdString());
        const CDatabaseTableColumn *column = table.FindColumn(field.Column);
        ASSERT_NE(column, nullptr);
        if (field.Has(DBFieldUse::Key)) {
            EXPECT_EQ(column->KeyPosition, 0);
        }
        if (field.Flag || field.Number) {
            EXPECT_EQ(column->Type, CDBColumnWholeNumber);
        }
        if (field.Limit > 0 && column->Type == CDBColumnSizedText) {
            EXPECT_EQ(column->Size, field.Limit);
        }
    }
}

TEST(FieldTables, AgreeWithTheSchema)
{
    ExpectAgrees(CDBRecord_Part::Fields(), PartsTableTemplate());
    ExpectAgrees(CDBRecord_Product::Fields(), ProductsTableTemplate());
    ExpectAgrees(CDBRecord_Category::Fields(), CategoriesTableTemplate());
    ExpectAgrees(CDBRecord_Manufacturer::Fields(), ManufacturersTableTemplate());
    ExpectAgrees(CDBTable_ManufacturerPartNumbers::Fields(), ManufacturerPartNumbersTableTemplate());
    ExpectAgrees(CDBTable_Customers::Fields(), CustomersTableTemplate());
    ExpectAgrees(CDBTable_Suppliers::Fields(), SuppliersTableTemplate());
    ExpectAgrees(CDBTable_AttributeGroups<CDBRecord_PartAttributeGroup>::Fields(), PartAttributeGroupsTableTemplate());
    ExpectAgrees(CDBTable_AttributeGroups<CDBRecord_ProductAttributeGroup>::Fields(),
                 ProductAttributeGroupsTableTemplate());
    ExpectAgrees(CDBRecord_Address::Fields(), AddressesTableTemplate());
    ExpectAgrees(CDBRecord_Contact::Fields(), ContactsTableTemplate());
    ExpectAgrees(CDBRecord_ProductSupplier::Fields(), ProductSuppliersTableTemplate());
}

} // namespace
