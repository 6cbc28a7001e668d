#include "server/db/schemabuild.h"

#include "server/db/databaseconnection.h"
#include "server/db/schema.h"
#include "server/db/schemadatamoves.h"
#include "server/db/schemadialect.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tables.h"

#include <QList>

namespace {

using TableBuilder = CDatabaseTableTemplate (*)();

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
};

struct BuildStep
{
    StepKind Kind;
    TableBuilder Table = nullptr;
    QStringList Names; // columns to add, or the old and the new name of a rename
};

BuildStep Create(TableBuilder table)
{
    return {StepKind::Create, table, {}};
}

BuildStep AddColumns(TableBuilder table, const QStringList &columns)
{
    return {StepKind::AddColumns, table, columns};
}

BuildStep RenameTableTo(const QString &oldName, TableBuilder table)
{
    return {StepKind::RenameTable, table, {oldName}};
}

BuildStep RenameColumnOf(TableBuilder table, const QString &oldName, const QString &newName)
{
    return {StepKind::RenameColumn, table, {oldName, newName}};
}

BuildStep Move(StepKind kind)
{
    return {kind, nullptr, {}};
}

// The order matters: a rename stands before the create step of the new name (which then
// finds the moved version rows), columns are added before a table's create step (which on a
// new database makes the table whole), and each data move stands after the tables it uses.
const QList<BuildStep> &BuildSequence()
{
    static const QList<BuildStep> steps = {
        Create(SchemaVersionTableTemplate),
        AddColumns(AttributesTableTemplate, {"OwnerTable", "OwnerID", "CategoryID"}),
        Create(CategoriesTableTemplate),
        Create(ManufacturerPartNumbersTableTemplate),
        AddColumns(ManufacturersTableTemplate, {"URL"}),
        Create(ManufacturersTableTemplate),
        AddColumns(PartsTableTemplate, {"CategoryID", "Unit", "WholeUnits", "ManufacturerID", "AverageCost",
                                        "SplitLots", "ReorderLevel", "SupplierID", "PackQuantity", "PackPrice"}),
        Create(PartsTableTemplate),
        AddColumns(ProductsTableTemplate, {"StockLevel"}),
        Create(ProductsTableTemplate),
        Create(UsersTableTemplate),
        RenameTableTo("VL_Groups", UserGroupsTableTemplate),
        RenameTableTo("VL_GroupPermissions", UserGroupPermissionsTableTemplate),
        Create(UserGroupsTableTemplate),
        Create(UsersToGroupsTableTemplate),
        Create(UserGroupPermissionsTableTemplate),
        Create(ImagesTableTemplate),
        Create(FilesTableTemplate),
        Create(StockMovementsTableTemplate),
        AddColumns(ProductComponentsTableTemplate, {"VariantID", "Variant"}),
        Create(ProductComponentsTableTemplate),
        Create(ProductSuppliersTableTemplate),
        Create(PartSuppliersTableTemplate),
        Move(StepKind::MainSupplierLines),
        Create(ProductPartsTableTemplate),
        RenameTableTo("VL_AssemblyBatches", JobsTableTemplate),
        RenameTableTo("VL_AssemblyBatchTemplates", JobTemplatesTableTemplate),
        RenameTableTo("VL_AssemblyBatchTemplateLines", JobTemplateLinesTableTemplate),
        RenameColumnOf(JobTemplateLinesTableTemplate, "BatchTemplateID", "JobTemplateID"),
        RenameColumnOf(AssembliesTableTemplate, "BatchID", "JobID"),
        AddColumns(AssembliesTableTemplate, {"JobID", "BuiltProductLotID"}),
        AddColumns(AssemblyTemplatesTableTemplate, {"ProductID", "VariantID", "Variant"}),
        AddColumns(AssemblyPartsTableTemplate, {"SubstitutesFor"}),
        Create(AssemblyTemplateSubstitutesTableTemplate),
        Create(AssemblyTemplatesTableTemplate),
        Create(AssemblyTemplatePartsTableTemplate),
        Create(AssembliesTableTemplate),
        Create(JobsTableTemplate),
        Create(AssemblyPartsTableTemplate),
        Create(StockReservationsTableTemplate),
        Create(AssemblyTemplateOutputsTableTemplate),
        Create(AssemblyOutputsTableTemplate),
        Move(StepKind::MainOutputLines),
        Create(JobTemplatesTableTemplate),
        Create(JobTemplateLinesTableTemplate),
        AddColumns(MachinesTableTemplate, {"HourlyRate"}),
        Create(MachineGroupsTableTemplate),
        Create(MachineGroupAttributesTableTemplate),
        Create(MachinesTableTemplate),
        Create(MachineAttributesTableTemplate),
        AddColumns(MachineAttributesTableTemplate, {"GroupID"}),
        Create(MachineAttributeGroupsTableTemplate),
        Create(MachineStatusHistoryTableTemplate),
        AddColumns(WasteTypesTableTemplate, {"MachineModels"}),
        AddColumns(JobWasteTableTemplate, {"PartID", "Cost", "Taken"}),
        AddColumns(JobMachinesTableTemplate, {"SetupHours", "RunHours", "TeardownHours"}),
        Create(AuditLogTableTemplate),
        AddColumns(ProductInventoryTableTemplate, {"VariantID"}),
        AddColumns(ProductVariantsTableTemplate, {"StockLevel"}),
        Create(ProductVariantsTableTemplate),
        Create(ProductInventoryTableTemplate),
        Create(ProductStockMovementsTableTemplate),
        Create(ProductReservationsTableTemplate),
        Create(ProductMakesTableTemplate),
        Create(ProductMakePartsTableTemplate),
        Create(ScheduleTableTemplate),
        Create(JobAttributesTableTemplate),
        Create(MachineRequirementsTableTemplate),
        Create(TemplateMachinesTableTemplate),
        Create(TemplateWasteTableTemplate),
        Create(WasteTypesTableTemplate),
        Create(JobMachinesTableTemplate),
        Create(JobWasteTableTemplate),
        Create(CustomersTableTemplate),
        Create(SuppliersTableTemplate),
        AddColumns(CustomerOrderLinesTableTemplate, {"Shipped", "VariantID", "Variant"}),
        AddColumns(CustomerShipmentLinesTableTemplate, {"Variant"}),
        Create(CustomerOrdersTableTemplate),
        Create(CustomerOrderLinesTableTemplate),
        Create(CustomerShipmentsTableTemplate),
        Create(CustomerShipmentLinesTableTemplate),
        Create(CustomerReturnsTableTemplate),
        Create(CustomerReturnLinesTableTemplate),
        Create(PurchaseReceiptsTableTemplate),
        Create(PurchaseReceiptLinesTableTemplate),
        Create(PurchaseOrdersTableTemplate),
        Create(PurchaseOrderLinesTableTemplate),
        AddColumns(PurchaseOrderLinesTableTemplate, {"ProductID", "VariantID", "Variant"}),
        Move(StepKind::SuppliersOfOrders),
        AddColumns(AddressesTableTemplate, {"FacilityName"}),
        Create(AddressesTableTemplate),
        AddColumns(ContactsTableTemplate, {"Role"}),
        Create(ContactsTableTemplate),
        RenameColumnOf(PartInventoryTableTemplate, "Location", "Location1"),
        AddColumns(PartInventoryTableTemplate, {"Location1", "Location2", "Location3", "Location4", "Reserved"}),
        Create(PartInventoryTableTemplate),
        Create(SettingsTableTemplate),
        Create(PartAttributeGroupsTableTemplate),
        Create(PartAttributesTableTemplate),
        Create(ProductAttributeGroupsTableTemplate),
        Create(ProductAttributesTableTemplate),
        Move(StepKind::LegacyAttributes),
        Move(StepKind::BatchOwnerWords),
        // After every table it indexes.
        Move(StepKind::SearchIndexes),
    };
    return steps;
}

using Repair = bool (*)(IDatabaseConnection &, const QString &, int &, QString &);

// A repair with a count of its own: its failure and its count get the step's words.
bool RunRepair(Repair repair, IDatabaseConnection &connection, const char *failure, const char *message, QString &error,
               QStringList *messages)
{
    int count = 0;
    QString repairError;
    if (!repair(connection, utcNowText(), count, repairError)) {
        error = QString::fromLatin1(failure).arg(repairError);
        return false;
    }
    if (count > 0 && messages)
        messages->append(QString::fromLatin1(message).arg(count));
    return true;
}

bool RunStep(const BuildStep &step, IDatabaseConnection &connection, QString &error, QStringList *messages)
{
    switch (step.Kind) {
    case StepKind::Create:
        return CreateTableStep(connection, step.Table(), error, messages);
    case StepKind::AddColumns:
        return AddMissingColumns(step.Names, connection, step.Table(), error, messages);
    case StepKind::RenameTable:
        return RenameTable(connection, step.Names.at(0), step.Table(), error, messages);
    case StepKind::RenameColumn:
        return RenameColumn(connection, step.Table(), step.Names.at(0), step.Names.at(1), error, messages);
    case StepKind::MainSupplierLines:
        return RunRepair(PartSuppliersAddMainSupplierLines, connection, "giving the parts their lists of suppliers: %1",
                         "parts have a list of suppliers: %1 given the line of the supplier they named", error,
                         messages);
    case StepKind::MainOutputLines:
        return RunRepair(AssemblyOutputsAddMainOutputs, connection, "saying what the assembly templates make: %1",
                         "assembly templates say what they make: %1 given the line of their part", error, messages);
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
    case StepKind::LegacyAttributes:
        return MoveLegacyAttributes(connection, utcNowText(), error, messages);
    case StepKind::BatchOwnerWords:
        return RenameBatchOwnerWords(connection, error, messages);
    case StepKind::SearchIndexes:
        return BuildSearchIndexes(connection, error, messages);
    }
    return false;
}

} // namespace

bool PrepareDatabaseSchema(IDatabaseConnection &connection, QString &error, QStringList *messages)
{
    for (const BuildStep &step : BuildSequence()) {
        if (!RunStep(step, connection, error, messages))
            return false;
    }
    return true;
}
