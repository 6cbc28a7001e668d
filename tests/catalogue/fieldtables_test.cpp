// The field tables of the record types against the descriptions of their tables: every
// column a record reads or writes is there, with the declared limit as its size; and every
// description against its own columns.

#include "server/catalogue/attachedfile.h"
#include "server/catalogue/attribute.h"
#include "server/catalogue/image.h"
#include "server/db/tabledescription.h"
#include "server/machines/machinestatus.h"
#include "server/machines/schedule.h"
#include "server/production/assembly.h"
#include "server/production/jobattribute.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "server/records/collections.h"
#include "server/records/maincollections.h"
#include "server/records/ownedcollections.h"
#include "server/sales/customerorder.h"
#include "server/sales/purchaseorder.h"
#include "server/stock/partlot.h"
#include "server/stock/productlots.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stockreservations.h"

#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

template <typename R>
void ExpectAgrees(const CDBFieldTable<R> &fields)
{
    SCOPED_TRACE(fields.Table.toStdString());
    const CDBTableDescription *described = FindTableDescription(fields.Table);
    ASSERT_NE(described, nullptr);
    const CDatabaseTableTemplate &table = described->Table;
    ASSERT_FALSE(fields.KeyColumn.isEmpty());
    EXPECT_EQ(fields.KeyColumn, described->KeyColumn());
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
    // Where the description declares the fields, the field table is exactly those fields.
    if (!described->Fields.isEmpty()) {
        ASSERT_EQ(fields.Fields.size(), described->Fields.size());
        for (qsizetype i = 0; i < fields.Fields.size(); ++i) {
            const CDBField<R> &field = fields.Fields.at(i);
            const CDBFieldSpec &spec = described->Fields.at(i);
            SCOPED_TRACE(spec.BoundName().toStdString());
            EXPECT_EQ(field.Key, spec.Key);
            EXPECT_EQ(field.Column, spec.Column);
            EXPECT_EQ(field.Use, spec.Use);
            EXPECT_EQ(field.Check, spec.Check);
            EXPECT_EQ(field.Label, spec.Label);
            EXPECT_EQ(field.Limit, spec.Limit);
            EXPECT_EQ(field.RowValue, spec.RowValue);
            EXPECT_EQ(field.FlagWhenNull, spec.FlagWhenNull);
        }
    }
    // A reference the record routes look up is read from a text field of the record.
    for (const CDBReference &reference : described->References) {
        if (!reference.CheckedOnWrite)
            continue;
        const CDBField<R> *field = fields.FindColumn(reference.Column);
        ASSERT_NE(field, nullptr) << reference.Column.toStdString();
        EXPECT_NE(field->Text, nullptr) << reference.Column.toStdString();
    }
}

// Every registered collection's field table, then those of the types with routes of their
// own; the tables seen, by name.
QSet<QString> CheckEveryFieldTable()
{
    QSet<QString> seen;
    const auto check = [&seen](const auto &fields) {
        ExpectAgrees(fields);
        seen.insert(fields.Table);
    };
    forEachMainCollection([&check](auto collection, const QString &, const QString &, const QString &) {
        check(decltype(collection)::Access::Described::Fields());
    });
    forEachOwnedCollection([&check](auto collection, const COwnedCollectionTexts &) {
        check(decltype(collection)::Access::Described::Fields());
    });
    check(CDBTable_PartAttributes::Fields());
    check(CDBTable_ProductAttributes::Fields());
    check(CDBTable_Images::Fields());
    check(CDBTable_Files::Fields());
    check(CDBTable_PartInventory::Fields());
    check(CDBRecord_ProductInventory::Fields());
    check(CDBRecord_ProductStockMovement::Fields());
    check(CDBRecord_StockMovement::Fields());
    check(CDBRecord_StockReservation::Fields());
    // The machines' rows that production reads and writes before their routes exist.
    check(CDBRecord_MachineRequirement::Fields());
    check(CDBRecord_TemplateMachine::Fields());
    check(CDBRecord_TemplateWaste::Fields());
    check(CDBRecord_JobAttribute::Fields());
    check(CDBRecord_MachineStatusChange::Fields());
    check(CDBRecord_JobMachine::Fields());
    check(CDBRecord_JobWaste::Fields());
    check(CDBRecord_CustomerOrderLine::Fields());
    check(CDBRecord_PurchaseOrderLine::Fields());
    check(CDBTable_Assemblies::Fields());
    check(CDBRecord_ScheduleEntry::Fields());
    return seen;
}

TEST(FieldTables, EveryFieldTableAgreesWithItsTableDescription)
{
    const QSet<QString> seen = CheckEveryFieldTable();
    // Every registered collection with a record type came through its field table.
    for (const CCollection &collection : Collections()) {
        if (collection.Read) {
            EXPECT_TRUE(seen.contains(collection.Table)) << collection.JsonKey.toStdString();
        }
    }
    // And every description that declares what only a record type reads (fields, an order,
    // searched columns, references looked up on a write) has a field table that agrees with
    // it. References and owners alone are the deletion's as well.
    for (const CDBTableDescription &table : TableDescriptions()) {
        const bool checked = std::any_of(table.References.cbegin(), table.References.cend(),
                                         [](const CDBReference &reference) { return reference.CheckedOnWrite; });
        if (table.Fields.isEmpty() && table.ListOrder.isEmpty() && table.SearchColumns.isEmpty() && !checked)
            continue;
        EXPECT_TRUE(seen.contains(table.Name())) << table.Name().toStdString();
    }
}

TEST(TableDescriptions, EachTableOnceAndEveryNamedColumnIsOneOfIts)
{
    QSet<QString> names;
    for (const CDBTableDescription &table : TableDescriptions()) {
        SCOPED_TRACE(table.Name().toStdString());
        EXPECT_FALSE(names.contains(table.Name()));
        names.insert(table.Name());
        EXPECT_EQ(FindTableDescription(table.Name()), &table);
        QStringList named = table.SearchColumns;
        for (const CDatabaseRelatedSearchColumn &related : table.Related) {
            named.append(related.KeyColumn);
            EXPECT_NE(FindTableDescription(related.Table), nullptr) << related.Table.toStdString();
        }
        for (const CDBReference &reference : table.References)
            named.append(reference.Column);
        if (table.Owner.Owned()) {
            named.append(table.Owner.IdColumn);
            if (!table.Owner.Single())
                named.append(table.Owner.TableColumn);
            EXPECT_FALSE(table.Owner.Refusal.isEmpty());
        }
        for (const QString &column : named)
            EXPECT_NE(table.Table.FindColumn(column), nullptr) << column.toStdString();
    }
}

// A text's limit is its column's width, written once with the column: every field checked
// for its length within its column has the column's width as its limit, and the limits people
// see are those the fields always had.
TEST(TableDescriptions, EveryLengthLimitIsItsColumnsWidth)
{
    for (const CDBTableDescription &table : TableDescriptions()) {
        for (const CDBFieldSpec &field : table.Fields) {
            SCOPED_TRACE((table.Name() + QLatin1Char('.') + field.BoundName()).toStdString());
            EXPECT_GE(field.Limit, 0);
            if (field.Column.isEmpty() || field.Limit == 0
                || (field.Check != CDBFieldCheck::Name && field.Check != CDBFieldCheck::Required
                    && field.Check != CDBFieldCheck::MaxLength))
                continue;
            const CDatabaseTableColumn *column = table.Table.FindColumn(field.Column);
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(field.Limit, column->Size);
        }
    }
    const struct
    {
        const char *table;
        const char *field; // the column, or the JSON key of a field without one
        int limit;
    } cases[] = {
        {"VL_Parts", "PartID", 200},
        {"VL_Parts", "Name", 200},
        {"VL_Parts", "Description", 2048},
        {"VL_Parts", "Unit", 50},
        {"VL_Categories", "CategoryID", 200},
        {"VL_Manufacturers", "URL", 500},
        {"VL_Customers", "Phone", 60},
        {"VL_Addresses", "PostalCode", 40},
        {"VL_Addresses", "Label", 100},
        {"VL_ProductVariants", "Attributes", 1000},
        {"VL_PartInventory", "Location4", 200},
        {"VL_Machines", "Status", 20},
        {"VL_Assemblies", "ID", 200},
        {"VL_MachineAttributes", "group", 200},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(std::string(each.table) + "." + each.field);
        const CDBTableDescription &table = DescribedTable(QString::fromLatin1(each.table));
        const auto field = std::find_if(table.Fields.cbegin(), table.Fields.cend(), [&](const CDBFieldSpec &spec) {
            return spec.BoundName() == QLatin1String(each.field);
        });
        ASSERT_NE(field, table.Fields.cend());
        EXPECT_EQ(field->Limit, each.limit);
    }
}

// Every reference and owner names a collection of the registry, or one whose area is not
// built yet (no record type, so no read).
TEST(TableDescriptions, ReferencesAndOwnersNameRegisteredCollections)
{
    for (const CDBTableDescription &table : TableDescriptions()) {
        SCOPED_TRACE(table.Name().toStdString());
        for (const CDBReference &reference : table.References) {
            const CCollection *collection = FindCollection(reference.Collection);
            ASSERT_NE(collection, nullptr) << reference.Collection.toStdString();
            // A reference that names its collection's table names the registry's.
            if (!reference.Table.isEmpty()) {
                EXPECT_EQ(reference.Table, collection->Table) << reference.Column.toStdString();
            }
        }
        for (const QString &owner : table.Owner.Tables)
            EXPECT_NE(FindCollection(owner), nullptr) << owner.toStdString();
    }
}

// What the descriptions say of icons, of letting go of a record and of the attributes' two
// tables, read by the code that held it before.
TEST(TableDescriptions, IconsDetachingAndTheAttributesUnion)
{
    const CDBTableDescription &images = DescribedTable(QStringLiteral("VL_Images"));
    EXPECT_EQ(images.IconCollections(), (QStringList{"parts", "products", "assemblyTemplates", "assemblies"}));
    EXPECT_EQ(CDBRecord_Image::IconOwnerTables(), images.IconCollections());
    for (const CDBIconOwner &owner : images.IconOwners) {
        SCOPED_TRACE(owner.Collection.toStdString());
        if (owner.Own()) {
            EXPECT_NE(FindCollection(owner.Collection), nullptr);
            EXPECT_TRUE(images.Owner.Accepts(owner.Collection));
            continue;
        }
        // The record named through the reference is one that pictures belong to.
        const CDBTableDescription *table = FindTableDescription(owner.Table);
        ASSERT_NE(table, nullptr);
        EXPECT_NE(table->Table.FindColumn(owner.Through.Column), nullptr);
        EXPECT_TRUE(images.Owner.Accepts(owner.Through.Collection));
    }

    const struct
    {
        const char *table;
        const char *column;
        const char *statement;
    } detached[] = {
        {"VL_Parts", "CategoryID", "UPDATE VL_Parts SET CategoryID = '' WHERE CategoryID = ?"},
        {"VL_Parts", "ManufacturerID", "UPDATE VL_Parts SET ManufacturerID = '' WHERE ManufacturerID = ?"},
        {"VL_PartAttributes", "GroupID", "UPDATE VL_PartAttributes SET GroupID = '' WHERE GroupID = ?"},
        {"VL_ProductAttributes", "GroupID", "UPDATE VL_ProductAttributes SET GroupID = '' WHERE GroupID = ?"},
    };
    for (const auto &c : detached) {
        const CDBTableDescription &table = DescribedTable(QString::fromLatin1(c.table));
        EXPECT_EQ(table.DetachStatement(QString::fromLatin1(c.column)), QString::fromLatin1(c.statement));
        EXPECT_EQ(table.FindReference(QString::fromLatin1(c.column))->OnDelete, CDBOnDelete::Detach);
    }
    EXPECT_FALSE(DescribedTable(QStringLiteral("VL_Parts")).FindReference(QStringLiteral("SupplierID"))->Detachable);

    const CDBTableUnion &attributes = DescribedUnion(QStringLiteral("attributes"));
    EXPECT_EQ(&CDBRecord_Attribute::Owner(), &attributes.Owner);
    EXPECT_EQ(attributes.Owner.Tables, (QStringList{"parts", "products"}));
    EXPECT_TRUE(attributes.Owner.Single());
    EXPECT_EQ(attributes.Owner.IdColumn, QStringLiteral("PartID"));
    EXPECT_EQ(attributes.Owner.Refusal,
              QStringLiteral("An attribute belongs to a part or a product (ownerTable: \"parts\" or \"products\")."));
    ASSERT_NE(attributes.TableOf(QStringLiteral("products")), nullptr);
    EXPECT_EQ(attributes.TableOf(QStringLiteral("products"))->Name(), QStringLiteral("VL_ProductAttributes"));
    EXPECT_EQ(attributes.TableOf(QStringLiteral("Parts")), nullptr);
    EXPECT_EQ(AttributeGroupKeyFor(QStringLiteral("products")), QStringLiteral("productAttributeGroups"));
    EXPECT_EQ(AttributeGroupKeyFor(QStringLiteral("suppliers")), QString());

    // Where each owner's attributes and their groups are kept.
    const struct
    {
        const char *owner;
        const char *attributes; // empty: the owner has none
        const char *ownerColumn;
        const char *groups;
    } kept[] = {
        {"parts", "VL_PartAttributes", "PartID", "VL_PartAttributeGroups"},
        {"products", "VL_ProductAttributes", "ProductID", "VL_ProductAttributeGroups"},
        {"Parts", "", "", ""},
        {"machines", "", "", ""},
    };
    for (const auto &c : kept) {
        const std::optional<CDBAttributeTables> tables = CDBAccess_Attributes::TablesFor(QString::fromLatin1(c.owner));
        ASSERT_EQ(tables.has_value(), *c.attributes != 0) << c.owner;
        if (!tables)
            continue;
        EXPECT_EQ(tables->AttributeTable, QString::fromLatin1(c.attributes)) << c.owner;
        EXPECT_EQ(tables->OwnerColumn, QString::fromLatin1(c.ownerColumn)) << c.owner;
        EXPECT_EQ(tables->GroupTable, QString::fromLatin1(c.groups)) << c.owner;
    }
}

} // namespace
