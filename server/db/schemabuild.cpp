/*
 * Holds the whole schema build as one ordered list of steps and runs it from top to bottom. Small
 * factory functions make the entries, BuildSequence lists them, and RunStep turns an entry into a
 * call to the schema operations, a data move, or the building of search indexes and table
 * versions. No progress is stored for the list as a whole: a step finds out for itself whether its
 * change is still needed. The order of the list is therefore part of its meaning, and a new entry
 * has to be placed with care.
 */
#include "server/db/schemabuild.h"

#include "server/db/databaseconnection.h"
#include "server/db/schema.h"
#include "server/db/schemadatamoves.h"
#include "server/db/schemadialect.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/tables.h"
#include "server/db/tableversions.h"

#include <QList>

namespace {

// The kinds down to RenameColumn work on the table named in the step. The ones after it are made
// by Move, carry no table or names, and know their own tables.
enum class StepKind {
    Create,
    AddColumns,
    RenameTable,
    RenameColumn,
    MainSupplierLines,
    MainOutputLines,
    SuppliersOfOrders,
    LegacyAttributes,
    BatchOwnerWords,
    SearchIndexes,
    TableVersions,
};

// A step names its table; the table's description gives its columns.
struct BuildStep
{
    // RunStep chooses by this which of the other fields it reads, so a step should be made by the
    // factory functions below, which fill in what its kind needs.
    StepKind Kind;
    QString Table;
    QStringList Names; // columns to add, or the old and the new name of a rename
};

BuildStep Create(const char *table)
{
    // Needs no names: the columns come from the table's description.
    return {StepKind::Create, QString::fromLatin1(table), {}};
}

BuildStep AddColumns(const char *table, const QStringList &columns)
{
    return {StepKind::AddColumns, QString::fromLatin1(table), columns};
}

BuildStep RenameTableTo(const QString &oldName, const char *table)
{
    // Table holds the new name, because the description is looked up by it and RenameTable takes
    // its target from that template. Names holds just the old name.
    return {StepKind::RenameTable, QString::fromLatin1(table), {oldName}};
}

BuildStep RenameColumnOf(const char *table, const QString &oldName, const QString &newName)
{
    // The old name goes first and the new one second; RunStep reads them by these positions. The
    // table goes by its present name, so a rename of the table itself has to stand earlier, as it
    // does for VL_JobTemplateLines.
    return {StepKind::RenameColumn, QString::fromLatin1(table), {oldName, newName}};
}

BuildStep Move(StepKind kind)
{
    return {kind, QString(), {}};
}

// The order matters: a rename stands before the create step of the new name (which then
// finds the moved version rows), columns are added before a table's create step (which on a
// new database makes the table whole), and each data move stands after the tables it uses.
const QList<BuildStep> &BuildSequence()
{
    // Built at the first call and kept. The version table comes first because the other create
    // steps record themselves in it. A column rename stands before the step that adds the new
    // name: VL_PartInventory has Location renamed to Location1 before Location1 is added, as
    // otherwise RenameColumn would find Location1 there and leave the values in Location.
    // VL_Attributes has no create step; it gets its columns only where an older database still has
    // it, ready for the LegacyAttributes move. A few tables have columns added after their create
    // step, which on a new database finds them there already.
    static const QList<BuildStep> steps = {
        Create("VL_Vellart_Schema_Version"),
        AddColumns("VL_Attributes", {"OwnerTable", "OwnerID", "CategoryID"}),
        Create("VL_Categories"),
        Create("VL_ManufacturerPartNumbers"),
        AddColumns("VL_Manufacturers", {"URL"}),
        Create("VL_Manufacturers"),
        AddColumns("VL_Parts", {"CategoryID", "Unit", "WholeUnits", "ManufacturerID", "AverageCost", "SplitLots",
                                "ReorderLevel", "SupplierID", "PackQuantity", "PackPrice"}),
        Create("VL_Parts"),
        AddColumns("VL_Products", {"StockLevel"}),
        Create("VL_Products"),
        Create("VL_Users"),
        RenameTableTo("VL_Groups", "VL_UserGroups"),
        RenameTableTo("VL_GroupPermissions", "VL_UserGroupPermissions"),
        Create("VL_UserGroups"),
        Create("VL_UsersToGroups"),
        Create("VL_UserGroupPermissions"),
        Create("VL_Images"),
        Create("VL_Files"),
        Create("VL_StockMovements"),
        AddColumns("VL_ProductComponents", {"VariantID", "Variant"}),
        Create("VL_ProductComponents"),
        Create("VL_ProductSuppliers"),
        Create("VL_PartSuppliers"),
        Move(StepKind::MainSupplierLines),
        Create("VL_ProductParts"),
        RenameTableTo("VL_AssemblyBatches", "VL_Jobs"),
        RenameTableTo("VL_AssemblyBatchTemplates", "VL_JobTemplates"),
        RenameTableTo("VL_AssemblyBatchTemplateLines", "VL_JobTemplateLines"),
        RenameColumnOf("VL_JobTemplateLines", "BatchTemplateID", "JobTemplateID"),
        RenameColumnOf("VL_Assemblies", "BatchID", "JobID"),
        AddColumns("VL_Assemblies", {"JobID", "BuiltProductLotID"}),
        AddColumns("VL_AssemblyTemplates", {"ProductID", "VariantID", "Variant"}),
        AddColumns("VL_AssemblyParts", {"SubstitutesFor"}),
        Create("VL_AssemblyTemplateSubstitutes"),
        Create("VL_AssemblyTemplates"),
        Create("VL_AssemblyTemplateParts"),
        Create("VL_Assemblies"),
        Create("VL_Jobs"),
        Create("VL_AssemblyParts"),
        Create("VL_StockReservations"),
        Create("VL_AssemblyTemplateOutputs"),
        Create("VL_AssemblyOutputs"),
        Move(StepKind::MainOutputLines),
        Create("VL_JobTemplates"),
        Create("VL_JobTemplateLines"),
        AddColumns("VL_Machines", {"HourlyRate"}),
        Create("VL_MachineGroups"),
        Create("VL_MachineGroupAttributes"),
        Create("VL_Machines"),
        Create("VL_MachineAttributes"),
        AddColumns("VL_MachineAttributes", {"GroupID"}),
        Create("VL_MachineAttributeGroups"),
        Create("VL_MachineStatusHistory"),
        AddColumns("VL_WasteTypes", {"MachineModels"}),
        AddColumns("VL_JobWaste", {"PartID", "Cost", "Taken"}),
        AddColumns("VL_JobMachines", {"SetupHours", "RunHours", "TeardownHours"}),
        Create("VL_AuditLog"),
        AddColumns("VL_ProductInventory", {"VariantID"}),
        AddColumns("VL_ProductVariants", {"StockLevel"}),
        Create("VL_ProductVariants"),
        Create("VL_ProductInventory"),
        Create("VL_ProductStockMovements"),
        Create("VL_ProductReservations"),
        Create("VL_ProductMakes"),
        Create("VL_ProductMakeParts"),
        Create("VL_Schedule"),
        Create("VL_JobAttributes"),
        Create("VL_MachineRequirements"),
        Create("VL_TemplateMachines"),
        Create("VL_TemplateWaste"),
        Create("VL_WasteTypes"),
        Create("VL_JobMachines"),
        Create("VL_JobWaste"),
        Create("VL_Customers"),
        Create("VL_Suppliers"),
        AddColumns("VL_CustomerOrderLines", {"Shipped", "VariantID", "Variant"}),
        AddColumns("VL_CustomerShipmentLines", {"Variant"}),
        Create("VL_CustomerOrders"),
        Create("VL_CustomerOrderLines"),
        Create("VL_CustomerShipments"),
        Create("VL_CustomerShipmentLines"),
        Create("VL_CustomerReturns"),
        Create("VL_CustomerReturnLines"),
        Create("VL_PurchaseReceipts"),
        Create("VL_PurchaseReceiptLines"),
        Create("VL_PurchaseOrders"),
        Create("VL_PurchaseOrderLines"),
        AddColumns("VL_PurchaseOrderLines", {"ProductID", "VariantID", "Variant"}),
        Move(StepKind::SuppliersOfOrders),
        AddColumns("VL_Addresses", {"FacilityName"}),
        Create("VL_Addresses"),
        AddColumns("VL_Contacts", {"Role"}),
        Create("VL_Contacts"),
        RenameColumnOf("VL_PartInventory", "Location", "Location1"),
        AddColumns("VL_PartInventory", {"Location1", "Location2", "Location3", "Location4", "Reserved"}),
        Create("VL_PartInventory"),
        Create("VL_Settings"),
        Create("VL_PartAttributeGroups"),
        Create("VL_PartAttributes"),
        Create("VL_ProductAttributeGroups"),
        Create("VL_ProductAttributes"),
        Move(StepKind::LegacyAttributes),
        Move(StepKind::BatchOwnerWords),
        // After every table it indexes.
        Move(StepKind::SearchIndexes),
        // After every table it versions.
        Move(StepKind::TableVersions),
    };
    return steps;
}

using Repair = bool (*)(IDatabaseConnection &, const QString &, int &, QString &);

// A repair with a count of its own: its failure and its count get the step's words.
bool RunRepair(Repair repair, IDatabaseConnection &connection, const char *failure, const char *message, QString &error,
               QStringList *messages)
{
    // The repair writes its error into a text of its own, so that the caller's error is set once,
    // with the step's words around it. Both failure and message must hold a "%1", for the reason
    // and for the count.
    int count = 0;
    QString repairError;
    if (!repair(connection, UtcNowSeconds(), count, repairError)) {
        error = QString::fromLatin1(failure).arg(repairError);
        return false;
    }
    // A repair that found nothing to do adds no line, so a start on an up-to-date database stays
    // quiet. With a count of 3 the "%1" of message becomes 3.
    if (count > 0 && messages)
        messages->append(QString::fromLatin1(message).arg(count));
    return true;
}

bool RunStep(const BuildStep &step, IDatabaseConnection &connection, QString &error, QStringList *messages)
{
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // that was added without a case here.
    switch (step.Kind) {
    case StepKind::Create:
        // The description gives the full present shape of the table, so a new database gets the
        // present columns at once and needs no later column steps.
        return CreateTableStep(connection, DescribedTable(step.Table).Table, error, messages);
    case StepKind::AddColumns:
        // Adds one column after another. If the second of three fails, the first stays and is
        // found there at the next run.
        return AddMissingColumns(step.Names, connection, DescribedTable(step.Table).Table, error, messages);
    case StepKind::RenameTable:
        // The old name is all that the step itself adds; the new name comes with the template.
        return RenameTable(connection, step.Names.at(0), DescribedTable(step.Table).Table, error, messages);
    case StepKind::RenameColumn:
        return RenameColumn(connection, DescribedTable(step.Table).Table, step.Names.at(0), step.Names.at(1), error,
                            messages);
    // Stands after the create steps of VL_Parts and VL_PartSuppliers, since it reads the one and
    // writes the other.
    case StepKind::MainSupplierLines:
        return RunRepair(PartSuppliersAddMainSupplierLines, connection, "giving the parts their lists of suppliers: %1",
                         "parts have a list of suppliers: %1 given the line of the supplier they named", error,
                         messages);
    case StepKind::MainOutputLines:
        return RunRepair(AssemblyOutputsAddMainOutputs, connection, "saying what the assembly templates make: %1",
                         "assembly templates say what they make: %1 given the line of their part", error, messages);
    // One statement with no bound values. It gives no count, so this step adds no message whatever
    // it changed.
    case StepKind::SuppliersOfOrders: {
        const CDBQueryResult result =
            connection.Exec(SchemaDialectFor(connection.DriverName()).SuppliersFromOrderedManufacturers());
        if (!result.Ok) {
            error =
                QStringLiteral("making suppliers of the manufacturers the purchase orders name: %1").arg(result.Error);
            return false;
        }
        return true;
    }
    // Makes its own notes and error texts, so it does not go through RunRepair. It must come after
    // the attribute and group tables of parts and products are made, as it fills them.
    case StepKind::LegacyAttributes:
        return MoveLegacyAttributes(connection, UtcNowSeconds(), error, messages);
    // The table renames changed the tables' names but not the words stored in rows that point at
    // them; this step changes those words.
    case StepKind::BatchOwnerWords:
        return RenameBatchOwnerWords(connection, error, messages);
    case StepKind::SearchIndexes:
        return BuildSearchIndexes(connection, error, messages);
    // Takes no messages, so this step reports nothing but a failure.
    case StepKind::TableVersions:
        return BuildTableVersions(connection, error);
    }
    // Reached only by a kind without a case above. It stops the build without setting error, so a
    // new kind needs its own case.
    return false;
}

} // namespace

bool PrepareDatabaseSchema(IDatabaseConnection &connection, QString &error, QStringList *messages)
{
    // Goes through the full list at each call. After a failure the next call starts again from the
    // top, and the steps that were done find their change in place and pass.
    for (const BuildStep &step : BuildSequence()) {
        if (!RunStep(step, connection, error, messages))
            return false;
    }
    return true;
}
