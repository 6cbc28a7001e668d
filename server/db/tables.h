#pragma once

#include "server/db/tabletemplate.h"

// One builder per table, named after the table without its "VL_" prefix. Each returns a
// fresh definition; none touches a database.

// Accounts, settings and schema versions
CDatabaseTableTemplate SchemaVersionTableTemplate();
CDatabaseTableTemplate UsersTableTemplate();
CDatabaseTableTemplate UserGroupsTableTemplate();
CDatabaseTableTemplate UsersToGroupsTableTemplate();
CDatabaseTableTemplate UserGroupPermissionsTableTemplate();
CDatabaseTableTemplate SettingsTableTemplate();
CDatabaseTableTemplate AuditLogTableTemplate();

// Catalogue
CDatabaseTableTemplate PartsTableTemplate();
CDatabaseTableTemplate ProductsTableTemplate();
CDatabaseTableTemplate CategoriesTableTemplate();
CDatabaseTableTemplate ManufacturersTableTemplate();
CDatabaseTableTemplate ManufacturerPartNumbersTableTemplate();
CDatabaseTableTemplate CustomersTableTemplate();
CDatabaseTableTemplate SuppliersTableTemplate();
CDatabaseTableTemplate AttributesTableTemplate(); // the legacy table, never created
CDatabaseTableTemplate PartAttributesTableTemplate();
CDatabaseTableTemplate ProductAttributesTableTemplate();
CDatabaseTableTemplate PartAttributeGroupsTableTemplate();
CDatabaseTableTemplate ProductAttributeGroupsTableTemplate();
CDatabaseTableTemplate AddressesTableTemplate();
CDatabaseTableTemplate ContactsTableTemplate();
CDatabaseTableTemplate ImagesTableTemplate();
CDatabaseTableTemplate FilesTableTemplate();
CDatabaseTableTemplate ProductPartsTableTemplate();
CDatabaseTableTemplate ProductComponentsTableTemplate();
CDatabaseTableTemplate ProductSuppliersTableTemplate();
CDatabaseTableTemplate PartSuppliersTableTemplate();
CDatabaseTableTemplate ProductVariantsTableTemplate();

// Stock
CDatabaseTableTemplate PartInventoryTableTemplate();
CDatabaseTableTemplate StockMovementsTableTemplate();
CDatabaseTableTemplate StockReservationsTableTemplate();
CDatabaseTableTemplate ProductInventoryTableTemplate();
CDatabaseTableTemplate ProductStockMovementsTableTemplate();
CDatabaseTableTemplate ProductReservationsTableTemplate();
CDatabaseTableTemplate ProductMakesTableTemplate();
CDatabaseTableTemplate ProductMakePartsTableTemplate();

// Production
CDatabaseTableTemplate AssemblyTemplatesTableTemplate();
CDatabaseTableTemplate AssemblyTemplatePartsTableTemplate();
CDatabaseTableTemplate AssemblyTemplateOutputsTableTemplate();
CDatabaseTableTemplate AssemblyTemplateSubstitutesTableTemplate();
CDatabaseTableTemplate AssemblyOutputsTableTemplate();
CDatabaseTableTemplate AssembliesTableTemplate();
CDatabaseTableTemplate AssemblyPartsTableTemplate();
CDatabaseTableTemplate JobsTableTemplate();
CDatabaseTableTemplate JobTemplatesTableTemplate();
CDatabaseTableTemplate JobTemplateLinesTableTemplate();

// Machines, machine time, waste and the schedule
CDatabaseTableTemplate MachinesTableTemplate();
CDatabaseTableTemplate MachineGroupsTableTemplate();
CDatabaseTableTemplate MachineAttributesTableTemplate();
CDatabaseTableTemplate MachineGroupAttributesTableTemplate();
CDatabaseTableTemplate MachineAttributeGroupsTableTemplate();
CDatabaseTableTemplate MachineStatusHistoryTableTemplate();
CDatabaseTableTemplate JobMachinesTableTemplate();
CDatabaseTableTemplate JobWasteTableTemplate();
CDatabaseTableTemplate WasteTypesTableTemplate();
CDatabaseTableTemplate JobAttributesTableTemplate();
CDatabaseTableTemplate MachineRequirementsTableTemplate();
CDatabaseTableTemplate TemplateMachinesTableTemplate();
CDatabaseTableTemplate TemplateWasteTableTemplate();
CDatabaseTableTemplate ScheduleTableTemplate();

// Sales and purchasing
CDatabaseTableTemplate CustomerOrdersTableTemplate();
CDatabaseTableTemplate CustomerOrderLinesTableTemplate();
CDatabaseTableTemplate CustomerShipmentsTableTemplate();
CDatabaseTableTemplate CustomerShipmentLinesTableTemplate();
CDatabaseTableTemplate CustomerReturnsTableTemplate();
CDatabaseTableTemplate CustomerReturnLinesTableTemplate();
CDatabaseTableTemplate PurchaseOrdersTableTemplate();
CDatabaseTableTemplate PurchaseOrderLinesTableTemplate();
CDatabaseTableTemplate PurchaseReceiptsTableTemplate();
CDatabaseTableTemplate PurchaseReceiptLinesTableTemplate();

// Secondary indexes: the sort keys of the lists and the columns rows are looked up or
// counted by. They change no answer, only how fast it comes, so they stand outside the
// versioned build sequence and are made after it on every start (existing ones are kept).
// A subsystem that adds a table adds its indexes to this one list. An index whose columns
// change needs a new name: one that exists under the old name is kept as it is, unless the
// old name is listed as retired (server/db/tables/indexes.cpp), which drops it.
struct CDatabaseIndex
{
    QString Name;
    QString Table;
    QString Columns; // the indexed columns and expressions, as SQL text
};

const QList<CDatabaseIndex> &SecondaryIndexes();
// The statement that makes the index when it is missing.
QString CreateIndexSql(const CDatabaseIndex &index);

class IDatabaseConnection;
// Drops the retired indexes and makes every missing index of SecondaryIndexes(); stops at the
// first failure (error names the index). Needs the tables of the build sequence.
bool CreateSecondaryIndexes(IDatabaseConnection &connection, QString &error);

// Searched tables: the columns a search looks its words up in, and the key column that names
// a row. Each table here gets a search index from the schema build (server/db/searchindex.h)
// that the database keeps in step itself. A record type that is searched declares its
// columns here; its searches then go through the index. A search whose table or columns are
// not here reads the table as before. OrderBy is the order its searches list their rows in
// (the record type's own ORDER BY text, expressions over the table's columns ending with one
// that tells every row apart): the index keeps those values beside each row's text, so a page
// is chosen from the index without reading the table. A search in another order reads the
// matches and sorts them.
// A searched column may belong to another searched table whose row this one names by a key
// (Related): the search names it by a subquery, and the index narrows it through that table's
// own index, so the related row's changes need no write here.
struct CDatabaseRelatedSearchColumn
{
    QString Expression; // the search's own column text: a subquery of the related row's column
    QString KeyColumn;  // this table's column holding the related row's key
    QString Table;      // the related searched table, matched on its key column
    QString Column;     // the related table's searched column
};

struct CDatabaseSearchedTable
{
    QString Table;
    QString KeyColumn;
    QStringList Columns;
    QString OrderBy;
    QList<CDatabaseRelatedSearchColumn> Related = {};
    // The list order, whether or not the index keeps it.
    QString ListOrder = {};
};

const QList<CDatabaseSearchedTable> &SearchedTables();
