#include "server/db/tables.h"

#include "server/db/databaseconnection.h"
#include "server/db/partialindexes.h"

namespace {

// The sort key of the lists ordered by name; the key column breaks ties.
QString NameOrder(const char *key = "ID")
{
    return QStringLiteral("LOWER(Name), Name, ") + QLatin1String(key);
}

const QString OwnerColumns = QStringLiteral("OwnerTable, OwnerID");

// The indexes of one table, each named after it: the suffix "Name" of "VL_Parts" names
// "VL_Parts_Name".
struct TableIndexes
{
    const char *Table;
    QList<QPair<QString, QString>> Indexes; // suffix and indexed columns
};

QList<CDatabaseIndex> IndexesOf(std::initializer_list<TableIndexes> tables)
{
    QList<CDatabaseIndex> indexes;
    for (const TableIndexes &table : tables) {
        const QString name = QString::fromLatin1(table.Table);
        for (const auto &[suffix, columns] : table.Indexes)
            indexes.append({name + QLatin1Char('_') + suffix, name, columns});
    }
    return indexes;
}

// The places of a table of lots: each column's distinct values, one index step apart.
QList<QPair<QString, QString>> LocationIndexes()
{
    QList<QPair<QString, QString>> indexes;
    for (const QString &column : {QStringLiteral("Location1"), QStringLiteral("Location2"), QStringLiteral("Location3"),
                                  QStringLiteral("Location4")})
        indexes.append({column, column});
    return indexes;
}

} // namespace

const char *const LevelledPartsCondition = "ReorderLevel IS NOT NULL AND ReorderLevel <> ''";

const QList<CDatabaseIndex> &SecondaryIndexes()
{
    // Each entry serves an ORDER BY of a list (so a page reads its first rows in index order
    // instead of sorting the table) or the column a WHERE looks rows up or counts them by.
    // A table that links two records is looked up by both at once: its first index holds the
    // pair, since SQLite without statistics may otherwise pick the index of the side with the
    // many rows (a supplier's thousands of lines instead of a part's one or two). The lots and
    // the supplier lines of parts also hold the figures a part list reads of them, so those
    // reads never leave the index.
    static const QList<CDatabaseIndex> indexes = IndexesOf({
        // Accounts
        {"VL_UsersToGroups", {{"Group", "GroupName"}}},
        {"VL_AuditLog", {{"Date", "DateAdded, ID"}}},

        // Catalogue
        {"VL_Parts",
         {{"Name", NameOrder("PartID")},
          {"Category", "CategoryID"},
          {"Manufacturer", "ManufacturerID"},
          {"Supplier", "SupplierID"}}},
        {"VL_Products", {{"Name", NameOrder()}}},
        {"VL_Categories", {{"Name", "LOWER(CategoryName), CategoryName, CategoryID"}}},
        {"VL_Manufacturers", {{"Name", NameOrder()}}},
        {"VL_ManufacturerPartNumbers", {{"Name", NameOrder()}}},
        {"VL_Customers", {{"Name", NameOrder()}}},
        {"VL_Suppliers", {{"Name", NameOrder()}}},
        {"VL_PartAttributeGroups", {{"Name", NameOrder()}}},
        {"VL_ProductAttributeGroups", {{"Name", NameOrder()}}},
        {"VL_PartAttributes", {{"Part", "PartID"}, {"Group", "GroupID"}}},
        {"VL_ProductAttributes", {{"Product", "ProductID"}, {"Group", "GroupID"}}},
        {"VL_Addresses", {{"Owner", OwnerColumns}}},
        {"VL_Contacts", {{"Owner", OwnerColumns}}},
        {"VL_Images", {{"Owner", OwnerColumns}}},
        {"VL_Files", {{"Owner", OwnerColumns}}},
        {"VL_ProductParts", {{"Product", "ProductID, PartID"}, {"Part", "PartID"}}},
        {"VL_ProductComponents", {{"Product", "ProductID, ComponentID"}, {"Component", "ComponentID"}}},
        {"VL_ProductSuppliers", {{"Product", "ProductID, SupplierID"}, {"Supplier", "SupplierID"}}},
        {"VL_PartSuppliers", {{"PartPack", "PartID, SupplierID, PackQuantity, PackPrice"}, {"Supplier", "SupplierID"}}},
        {"VL_ProductVariants", {{"Product", "ProductID"}}},

        // Stock
        // Also the free stock of a set of parts (make list, what a product needs, promotion
        // candidates): without Reserved each lot cost a read of its row, scattered over the
        // table, on the first request after a start.
        {"VL_PartInventory", {{"PartFigures", "PartID, Quantity, UnitCost, Reserved"}}},
        // The lot list's order: its page, and a search's page that walks it.
        {"VL_PartInventory",
         {{"List", "LOWER(PartID), LOWER(Location1), LOWER(Location2), LOWER(Location3), LOWER(Location4), DateAdded, "
                   "InventoryID"}}},
        {"VL_StockMovements", {{"Part", "PartID"}, {"Lot", "InventoryID"}}},
        {"VL_StockReservations", {{"Part", "PartID"}, {"Lot", "InventoryID"}, {"Owner", OwnerColumns}}},
        {"VL_ProductInventory", {{"Product", "ProductID"}}},
        // The count sheet reads the product lots in this order.
        {"VL_ProductInventory", {{"Date", "DateAdded, ID"}}},
        {"VL_PartInventory", LocationIndexes()},
        {"VL_ProductInventory", LocationIndexes()},
        {"VL_ProductStockMovements", {{"Product", "ProductID"}}},
        {"VL_ProductReservations", {{"Product", "ProductID"}, {"Lot", "InventoryID"}, {"Owner", OwnerColumns}}},
        {"VL_ProductMakes", {{"Product", "ProductID"}}},
        {"VL_ProductMakeParts", {{"Lot", "LotID"}}},

        // Production
        {"VL_AssemblyTemplates", {{"Name", NameOrder()}, {"Part", "PartID"}}},
        {"VL_AssemblyTemplateParts", {{"Template", "TemplateID"}, {"Part", "PartID"}}},
        {"VL_AssemblyTemplateOutputs", {{"Template", "TemplateID"}, {"Part", "PartID"}}},
        {"VL_AssemblyTemplateSubstitutes", {{"Template", "TemplateID"}}},
        {"VL_AssemblyOutputs", {{"Assembly", "AssemblyID"}}},
        {"VL_Assemblies", {{"Name", NameOrder()}, {"Template", "TemplateID"}, {"Job", "JobID"}, {"Part", "PartID"}}},
        // A build writes each line's cost by assembly and part: by the part's index alone it
        // walked every line of that part in every job.
        {"VL_AssemblyParts", {{"AssemblyPart", "AssemblyID, PartID"}, {"Part", "PartID"}}},
        {"VL_Jobs", {{"Name", NameOrder()}}},
        {"VL_JobTemplates", {{"Name", NameOrder()}}},
        {"VL_JobTemplateLines", {{"JobTemplate", "JobTemplateID"}, {"Template", "TemplateID"}}},

        // Machines, machine time, waste and the schedule
        {"VL_Machines", {{"Name", NameOrder()}, {"Group", "GroupID"}}},
        {"VL_MachineGroups", {{"Name", NameOrder()}}},
        {"VL_MachineAttributeGroups", {{"Name", NameOrder()}}},
        {"VL_MachineAttributes", {{"Machine", "MachineID"}}},
        {"VL_MachineGroupAttributes", {{"Group", "GroupID"}}},
        {"VL_MachineStatusHistory", {{"Machine", "MachineID, DateAdded, ID"}}},
        {"VL_JobMachines", {{"Owner", OwnerColumns}, {"Date", "DateAdded"}}},
        // A deleted machine's or waste type's rows go by these.
        {"VL_JobMachines", {{"Machine", "MachineID"}}},
        {"VL_JobWaste", {{"Owner", OwnerColumns}, {"Date", "DateAdded"}, {"WasteType", "WasteTypeID"}}},
        // A deleted part is cleared out of the waste that named it.
        {"VL_JobWaste", {{"Part", "PartID"}}},
        {"VL_WasteTypes", {{"Name", "LOWER(MachineModel), LOWER(Name), Name, ID"}}},
        // The types of the same name that a new or changed type may clash with.
        {"VL_WasteTypes", {{"FoldedName", "LOWER(Name)"}}},
        {"VL_JobAttributes", {{"Assembly", "AssemblyID, Kind"}}},
        {"VL_MachineRequirements", {{"Owner", OwnerColumns}}},
        {"VL_TemplateMachines", {{"Template", "TemplateID"}}},
        {"VL_TemplateWaste", {{"Template", "TemplateID"}}},
        {"VL_Schedule", {{"Owner", OwnerColumns}, {"Machine", "MachineID, StartsAt"}}},

        // Sales and purchasing
        {"VL_CustomerOrders", {{"Date", "DateAdded DESC, LOWER(Name), ID"}, {"Customer", "CustomerID"}}},
        {"VL_CustomerOrderLines", {{"Order", "OrderID"}, {"Product", "ProductID"}}},
        {"VL_CustomerShipments", {{"Order", "OrderID"}}},
        {"VL_CustomerShipmentLines", {{"Shipment", "ShipmentID"}, {"Order", "OrderID"}, {"Date", "DateAdded"}}},
        {"VL_CustomerReturns", {{"Order", "OrderID"}}},
        {"VL_CustomerReturnLines", {{"Return", "ReturnID"}, {"Order", "OrderID"}, {"Date", "DateAdded"}}},
        {"VL_PurchaseOrders", {{"Date", "DateAdded DESC, LOWER(Name), ID"}, {"Supplier", "SupplierID"}}},
        {"VL_PurchaseOrderLines", {{"Order", "OrderID"}, {"Part", "PartID"}, {"Product", "ProductID"}}},
        {"VL_PurchaseReceipts", {{"Order", "OrderID"}}},
        {"VL_PurchaseReceiptLines", {{"Receipt", "ReceiptID"}, {"Order", "OrderID"}}},
    });
    return indexes;
}

QString CreateIndexSql(const CDatabaseIndex &index)
{
    // Bare names and LOWER() read the same on SQLite and PostgreSQL (which folds the bare
    // names as the schema's own statements do there).
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(index.Name, index.Table, index.Columns);
}

const QList<CDatabasePartialIndex> &PartialIndexes()
{
    static const QList<CDatabasePartialIndex> indexes = {
        // The reorder list reads the parts that have a level, a tenth of a million or fewer:
        // this finds them without reading every part.
        {{QStringLiteral("VL_Parts_Levelled"), QStringLiteral("VL_Parts"), QStringLiteral("PartID")},
         QString::fromLatin1(LevelledPartsCondition)},
        // The same parts with every column the list reads of them: its pages read this alone
        // instead of each part's row of the table, which a snapshot's reader reads anew from
        // the file after every write (on PostgreSQL the round trips of a page cost more).
        {{QStringLiteral("VL_Parts_LevelledFigures"), QStringLiteral("VL_Parts"),
          QStringLiteral("PartID, Name, PartNumber, Unit, ReorderLevel, WholeUnits, SupplierID, AverageCost, "
                         "PackQuantity, PackPrice")},
         QString::fromLatin1(LevelledPartsCondition),
         true},
    };
    return indexes;
}

QString CreatePartialIndexSql(const CDatabasePartialIndex &index)
{
    return CreateIndexSql(index.Index) + QStringLiteral(" WHERE ") + index.Where;
}

namespace {

// The indexes that SecondaryIndexes() once listed and no longer does (one that a new name
// replaced): a database made before keeps none of them.
const QStringList &RetiredIndexes()
{
    static const QStringList names = {
        // Became VL_PartInventory_PartFigures, which holds its columns and more.
        QStringLiteral("VL_PartInventory_PartCost"),
    };
    return names;
}

} // namespace

bool CreateSecondaryIndexes(IDatabaseConnection &connection, QString &error)
{
    for (const QString &name : RetiredIndexes()) {
        const CDBQueryResult result = connection.Exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
        if (!result.Ok) {
            error = QStringLiteral("dropping the index %1: %2").arg(name, result.Error);
            return false;
        }
    }
    QList<QPair<QString, QString>> statements; // name and statement
    for (const CDatabaseIndex &index : SecondaryIndexes())
        statements.append({index.Name, CreateIndexSql(index)});
    const bool sqlite = connection.DriverName() == QLatin1String("QSQLITE");
    for (const CDatabasePartialIndex &index : PartialIndexes()) {
        if (sqlite || !index.SqliteOnly)
            statements.append({index.Index.Name, CreatePartialIndexSql(index)});
    }
    for (const auto &[name, sql] : std::as_const(statements)) {
        const CDBQueryResult result = connection.Exec(sql);
        if (!result.Ok) {
            error = QStringLiteral("creating the index %1: %2").arg(name, result.Error);
            return false;
        }
    }
    return true;
}
