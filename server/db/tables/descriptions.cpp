#include "server/db/tabledescription.h"

#include <QtGlobal>

namespace {

// A table as the builder declares it, with nothing more.
CDBTableDescription Plain(CDatabaseTableTemplate (*columns)())
{
    return {columns(), QString(), {}};
}

// A main record table: its list order and searched columns.
CDBTableDescription Searched(CDatabaseTableTemplate (*columns)(), const char *order, const QStringList &searched,
                             const QList<CDBReference> &references = {})
{
    CDBTableDescription table{columns(), QString::fromLatin1(order), searched};
    table.References = references;
    return table;
}

// An owned record table: its owner's list order and owner.
CDBTableDescription Owned(CDatabaseTableTemplate (*columns)(), const char *order, const CDBOwnerColumns &owner,
                          const QList<CDBReference> &references = {})
{
    CDBTableDescription table{columns(), QString::fromLatin1(order), {}};
    table.Owner = owner;
    table.References = references;
    return table;
}

// The owner of a type that only products own, by its ProductID column.
CDBOwnerColumns OfProduct(const char *refusal)
{
    return {{QStringLiteral("products")}, QString(), QStringLiteral("ProductID"), QString::fromUtf8(refusal)};
}

QList<CDBTableDescription> MakeDescriptions()
{
    const QStringList namedEntry = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description")};
    const QStringList partner = {QStringLiteral("ID"),    QStringLiteral("Name"),  QStringLiteral("Description"),
                                 QStringLiteral("Phone"), QStringLiteral("Email"), QStringLiteral("URL")};
    const CDBOwnerColumns ofPartners{{QStringLiteral("manufacturers"), QStringLiteral("customers"),
                                      QStringLiteral("suppliers")},
                                     QStringLiteral("OwnerTable"),
                                     QStringLiteral("OwnerID"),
                                     QString()};

    QList<CDBTableDescription> tables = {
        // Catalogue. The searched tables stand in the order their search indexes are built.
        Searched(PartsTableTemplate, "LOWER(Name), Name, PartID",
                 {QStringLiteral("PartID"), QStringLiteral("Name"), QStringLiteral("Description"),
                  QStringLiteral("PartNumber")},
                 {{QStringLiteral("CategoryID"), QStringLiteral("categories")},
                  {QStringLiteral("ManufacturerID"), QStringLiteral("manufacturers")},
                  // The part's own rule looks it up and keeps the part's list of suppliers.
                  {QStringLiteral("SupplierID"), QStringLiteral("suppliers"), false}}),
        Searched(ProductsTableTemplate, "LOWER(Name), Name, ID",
                 {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description"),
                  QStringLiteral("PartNumber")}),
        Searched(CategoriesTableTemplate, "LOWER(CategoryName), CategoryName, CategoryID",
                 {QStringLiteral("CategoryID"), QStringLiteral("CategoryName"), QStringLiteral("CategoryDescription")}),
        Searched(ManufacturersTableTemplate, "LOWER(Name), Name, ID",
                 {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("URL")}),
        Searched(ManufacturerPartNumbersTableTemplate, "LOWER(Name), Name, ID", namedEntry),
        Searched(PartAttributeGroupsTableTemplate, "LOWER(Name), Name, ID", namedEntry),
        Searched(ProductAttributeGroupsTableTemplate, "LOWER(Name), Name, ID", namedEntry),
        Searched(MachineAttributeGroupsTableTemplate, "LOWER(Name), Name, ID", namedEntry),
        Searched(CustomersTableTemplate, "LOWER(Name), Name, ID", partner),
        Searched(SuppliersTableTemplate, "LOWER(Name), Name, ID", partner),
        // Only the build reads the legacy table, to move its rows.
        Plain(AttributesTableTemplate),
        Owned(PartAttributesTableTemplate, "LOWER(Name), Name, ID",
              {{QStringLiteral("parts")},
               QString(),
               QStringLiteral("PartID"),
               QStringLiteral("An attribute belongs to a part or a product (ownerTable: \"parts\" or \"products\").")},
              {{QStringLiteral("GroupID"), QStringLiteral("partAttributeGroups"), false}}),
        Owned(ProductAttributesTableTemplate, "LOWER(Name), Name, ID",
              {{QStringLiteral("products")},
               QString(),
               QStringLiteral("ProductID"),
               QStringLiteral("An attribute belongs to a part or a product (ownerTable: \"parts\" or \"products\").")},
              {{QStringLiteral("GroupID"), QStringLiteral("productAttributeGroups"), false}}),
        Owned(AddressesTableTemplate, "LOWER(Label), LOWER(FacilityName), LOWER(City), LOWER(Line1), ID",
              {ofPartners.Tables, ofPartners.TableColumn, ofPartners.IdColumn,
               QStringLiteral("An address belongs to a manufacturer, a customer or a supplier (ownerTable: "
                              "\"manufacturers\", \"customers\" or \"suppliers\").")}),
        Owned(ContactsTableTemplate, "LOWER(Name), Name, ID",
              {ofPartners.Tables, ofPartners.TableColumn, ofPartners.IdColumn,
               QStringLiteral("A contact belongs to a manufacturer, a customer or a supplier (ownerTable: "
                              "\"manufacturers\", \"customers\" or \"suppliers\").")}),
        Owned(ImagesTableTemplate, "DateAdded, ImageID",
              {{QStringLiteral("parts"), QStringLiteral("products"), QStringLiteral("productVariants"),
                QStringLiteral("assemblyTemplates")},
               QStringLiteral("OwnerTable"),
               QStringLiteral("OwnerID"),
               QStringLiteral("An image belongs to a part, a product, a variant of a product or an assembly template "
                              "(ownerTable \"parts\", \"products\", \"productVariants\" or \"assemblyTemplates\").")}),
        Owned(FilesTableTemplate, "LOWER(Name), Name, FileID",
              {{QStringLiteral("parts"), QStringLiteral("products"), QStringLiteral("customers"),
                QStringLiteral("manufacturers")},
               QStringLiteral("OwnerTable"),
               QStringLiteral("OwnerID"),
               QStringLiteral("A file belongs to a part, a product, a customer or a manufacturer (ownerTable "
                              "\"parts\", \"products\", \"customers\" or \"manufacturers\").")}),
        Owned(ProductPartsTableTemplate,
              "LOWER((SELECT P.Name FROM VL_Parts P WHERE P.PartID = VL_ProductParts.PartID)), LOWER(PartID), ID",
              OfProduct("A part list belongs to a product (ownerTable: \"products\")."),
              {{QStringLiteral("PartID"), QStringLiteral("parts"), false}}),
        Owned(ProductComponentsTableTemplate,
              "LOWER((SELECT P.Name FROM VL_Products P WHERE P.ID = VL_ProductComponents.ComponentID)), "
              "LOWER(ComponentID), ID",
              OfProduct("A list of products belongs to a product (ownerTable: \"products\")."),
              {{QStringLiteral("ComponentID"), QStringLiteral("products"), false},
               {QStringLiteral("VariantID"), QStringLiteral("productVariants"), false}}),
        Owned(ProductSuppliersTableTemplate,
              "LOWER((SELECT S.Name FROM VL_Suppliers S WHERE S.ID = VL_ProductSuppliers.SupplierID)), "
              "LOWER(SupplierID), ID",
              OfProduct("A list of suppliers belongs to a product (ownerTable: \"products\")."),
              {{QStringLiteral("SupplierID"), QStringLiteral("suppliers"), false}}),
        Owned(PartSuppliersTableTemplate,
              "LOWER(COALESCE((SELECT S.Name FROM VL_Suppliers S WHERE S.ID = VL_PartSuppliers.SupplierID), "
              "SupplierID)), COALESCE((SELECT S.Name FROM VL_Suppliers S WHERE S.ID = VL_PartSuppliers.SupplierID), "
              "SupplierID), ID",
              {{QStringLiteral("parts")},
               QString(),
               QStringLiteral("PartID"),
               QStringLiteral("A supplier of this kind belongs to a part.")},
              {{QStringLiteral("SupplierID"), QStringLiteral("suppliers"), false}}),
        Owned(ProductVariantsTableTemplate, "LOWER(Attributes), Attributes, ID",
              OfProduct("A variant belongs to a product (ownerTable: \"products\").")),

        // Stock. A lot is found by its part's name too, through the parts' own index: a copy of
        // the name here would go stale when the part is renamed. Its index keeps no order:
        // matches through the part's name come from the other index, so a page always sorts them.
        [] {
            CDBTableDescription lots =
                Searched(PartInventoryTableTemplate,
                         "LOWER(PartID), LOWER(Location1), LOWER(Location2), LOWER(Location3), LOWER(Location4), "
                         "DateAdded, InventoryID",
                         {QStringLiteral("InventoryID"), QStringLiteral("PartID"), QStringLiteral("Location1"),
                          QStringLiteral("Location2"), QStringLiteral("Location3"), QStringLiteral("Location4"),
                          QStringLiteral("Notes")},
                         {{QStringLiteral("PartID"), QStringLiteral("parts"), false}});
            lots.Related = {{QStringLiteral("(SELECT P.Name FROM VL_Parts P WHERE P.PartID = VL_PartInventory.PartID)"),
                             QStringLiteral("PartID"), QStringLiteral("VL_Parts"), QStringLiteral("Name")}};
            lots.IndexKeepsOrder = false;
            return lots;
        }(),
        Plain(StockMovementsTableTemplate),
        Plain(StockReservationsTableTemplate),
        Plain(ProductInventoryTableTemplate),
        Plain(ProductStockMovementsTableTemplate),
        Plain(ProductReservationsTableTemplate),
        Plain(ProductMakesTableTemplate),
        Plain(ProductMakePartsTableTemplate),

        // Accounts, settings and schema versions
        Plain(SchemaVersionTableTemplate),
        Plain(UsersTableTemplate),
        Plain(UserGroupsTableTemplate),
        Plain(UsersToGroupsTableTemplate),
        Plain(UserGroupPermissionsTableTemplate),
        Plain(SettingsTableTemplate),
        Plain(AuditLogTableTemplate),

        // Production
        Plain(AssemblyTemplatesTableTemplate),
        Plain(AssemblyTemplatePartsTableTemplate),
        Plain(AssemblyTemplateOutputsTableTemplate),
        Plain(AssemblyTemplateSubstitutesTableTemplate),
        Plain(AssemblyOutputsTableTemplate),
        Plain(AssembliesTableTemplate),
        Plain(AssemblyPartsTableTemplate),
        Plain(JobsTableTemplate),
        Plain(JobTemplatesTableTemplate),
        Plain(JobTemplateLinesTableTemplate),

        // Machines, machine time, waste and the schedule
        Plain(MachinesTableTemplate),
        Plain(MachineGroupsTableTemplate),
        Plain(MachineAttributesTableTemplate),
        Plain(MachineGroupAttributesTableTemplate),
        Plain(MachineStatusHistoryTableTemplate),
        Plain(JobMachinesTableTemplate),
        Plain(JobWasteTableTemplate),
        Plain(WasteTypesTableTemplate),
        Plain(JobAttributesTableTemplate),
        Plain(MachineRequirementsTableTemplate),
        Plain(TemplateMachinesTableTemplate),
        Plain(TemplateWasteTableTemplate),
        Plain(ScheduleTableTemplate),

        // Sales and purchasing
        Plain(CustomerOrdersTableTemplate),
        Plain(CustomerOrderLinesTableTemplate),
        Plain(CustomerShipmentsTableTemplate),
        Plain(CustomerShipmentLinesTableTemplate),
        Plain(CustomerReturnsTableTemplate),
        Plain(CustomerReturnLinesTableTemplate),
        Plain(PurchaseOrdersTableTemplate),
        Plain(PurchaseOrderLinesTableTemplate),
        Plain(PurchaseReceiptsTableTemplate),
        Plain(PurchaseReceiptLinesTableTemplate),
    };
    return tables;
}

} // namespace

QString CDBTableDescription::KeyColumn() const
{
    for (const CDatabaseTableColumn &column : Table.Columns) {
        if (column.KeyPosition == 0)
            return column.Name;
    }
    return QString();
}

QStringList CDBTableDescription::SearchedExpressions() const
{
    QStringList expressions = SearchColumns;
    for (const CDatabaseRelatedSearchColumn &related : Related)
        expressions.append(related.Expression);
    return expressions;
}

const CDBReference *CDBTableDescription::FindReference(const QString &column) const
{
    for (const CDBReference &reference : References) {
        if (reference.Column == column)
            return &reference;
    }
    return nullptr;
}

const QList<CDBTableDescription> &TableDescriptions()
{
    static const QList<CDBTableDescription> tables = MakeDescriptions();
    return tables;
}

const CDBTableDescription *FindTableDescription(const QString &table)
{
    for (const CDBTableDescription &description : TableDescriptions()) {
        if (description.Name() == table)
            return &description;
    }
    return nullptr;
}

const CDBTableDescription &DescribedTable(const QString &table)
{
    const CDBTableDescription *description = FindTableDescription(table);
    if (!description)
        qFatal("no description of table %s", qPrintable(table));
    return *description;
}
