/*
 * Removes or clears what refers to a record that is being deleted, by walking one ordered table of
 * numbered steps and running those that apply to the record's collection. Four builder functions
 * make up the table; each step joins owner keys, an operation, a label for messages and the
 * columns in which its rows name the record. StepsWithRows can probe those columns first, and its
 * result lets the delete functions skip steps and lets CascadeRunsAtOnce judge whether a batch can
 * go together. The walk stops at the first failing step and undoes nothing itself, so a caller
 * that needs all or nothing must hold a transaction around it.
 */
#include "server/records/deletecascade.h"

#include "server/catalogue/address.h"
#include "server/catalogue/attachedfile.h"
#include "server/catalogue/attribute.h"
#include "server/catalogue/component.h"
#include "server/catalogue/contact.h"
#include "server/catalogue/image.h"
#include "server/catalogue/part.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/db/queryresult.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/machines/machine.h"
#include "server/machines/machineattribute.h"
#include "server/machines/machinestatus.h"
#include "server/machines/schedule.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/jobattribute.h"
#include "server/production/jobmachine.h"
#include "server/production/jobtemplate.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"
#include "server/sales/customerorder.h"
#include "server/sales/purchaseorder.h"
#include "server/sales/purchasereceipts.h"
#include "server/stock/partlot.h"
#include "server/stock/stockmovements.h"
#include "server/stock/stocktotals.h"

#include <algorithm>
#include <type_traits>

namespace {

using Operation = decltype(CCascadeStep::Operation);
using References = QList<CDeleteStepReference>;

// The operations answer true or a code whose 0 is done.
template <typename Result>
bool Succeeded(Result result)
{
    // The two conventions are opposite: true is success for a bool, while 0 is success for a code.
    // Choosing by the return type at compile time keeps a bool from being compared with 0, which
    // would turn every success into a failure.
    if constexpr (std::is_same_v<Result, bool>)
        return result;
    else
        return result == 0;
}

// An operation called with the record's ID.
template <typename Result>
Operation ById(Result (*operation)(IDatabaseConnection &, const QString &, QString &))
{
    // The run and the owner key are dropped, so this suits operations that need nothing but the
    // ID. The function pointer is captured by value, which lets the step outlive this call.
    return [operation](IDatabaseConnection &db, CCascadeRun &, const QString &, const QString &id, QString &error) {
        return Succeeded(operation(db, id, error));
    };
}

// An operation called with the owner key and the ID.
template <typename Result>
Operation ByOwner(Result (*operation)(IDatabaseConnection &, const QString &, const QString &, QString &))
{
    // The owner key is passed on as well, so that one function can serve rows whose owner may be
    // in several collections and touch only those of the collection being deleted from.
    return [operation](IDatabaseConnection &db, CCascadeRun &, const QString &ownerKey, const QString &id,
                       QString &error) { return Succeeded(operation(db, ownerKey, id, error)); };
}

using OperationForIds = decltype(CCascadeStep::OperationForIds);

// An operation for many IDs called with the owner key and the IDs.
template <typename Result>
OperationForIds ByOwners(Result (*operation)(IDatabaseConnection &, const QString &, const QStringList &, QString &))
{
    // This signature has no CCascadeRun, so a step that leaves something for a later step, or
    // picks it up, cannot be given a form for many IDs. Steps 36 and 38 are such steps.
    return [operation](IDatabaseConnection &db, const QString &ownerKey, const QStringList &ids, QString &error) {
        return Succeeded(operation(db, ownerKey, ids, error));
    };
}

// An operation for many IDs called with the IDs.
template <typename Result>
OperationForIds ByIds(Result (*operation)(IDatabaseConnection &, const QStringList &, QString &))
{
    // The owner key is dropped here, as in ById.
    return [operation](IDatabaseConnection &db, const QString &, const QStringList &ids, QString &error) {
        return Succeeded(operation(db, ids, error));
    };
}

// Adds the form for many IDs to a step that already has its form for one. DeleteDependentsOfIds
// prefers the batch form and DeleteDependents uses the single one, so both must have the same
// effect on a record. Without a batch form the IDs are handled one by one, and CascadeRunsAtOnce
// answers false once the step has rows.
CCascadeStep ForIds(CCascadeStep step, OperationForIds forIds)
{
    step.OperationForIds = std::move(forIds);
    return step;
}

// The names go unescaped into the SQL text of RowsOfReference, so they must be literals of the
// code. A step has to list each column through which its operation finds rows: when none of the
// listed ones names a record, StepsWithRows leaves the step out for that record, and rows in an
// unlisted column would stay behind.
CDeleteStepReference Ref(const char *table, const char *column)
{
    return {QString::fromLatin1(table), QString::fromLatin1(column)};
}

QStringList Key(const char *key)
{
    return {QString::fromLatin1(key)};
}

CCascadeStep Step(int number, const QStringList &owners, Operation operation, const char *label,
                  const References &references)
{
    // The fields are filled by position, so this order must match the members of CCascadeStep. The
    // last braces leave OperationForIds empty, which is what marks a step as having no batch form
    // until ForIds sets one.
    return {number, owners, std::move(operation), QString::fromLatin1(label), references, {}};
}

// The attribute owner (parts or products) whose attribute groups the key is the collection
// of; empty for any other key.
QString AttributeOwnerOfGroups(const QString &groupKey)
{
    // Inverts AttributeGroupKeyFor by trying each owner, so a new attribute owner needs no change
    // here. Step 54 uses it to get from the key of the groups to the owner whose attributes are to
    // be cleared.
    for (const QString &owner : CDBRecord_Attribute::OwnerTables()) {
        if (AttributeGroupKeyFor(owner) == groupKey)
            return owner;
    }
    return QString();
}

// Steps 1 to 20: what belongs to a catalogue record or a template, and the lists that name it.
QList<CCascadeStep> CatalogueSteps()
{
    const QStringList products = Key("products");
    const QStringList templates = {TableKey::AssemblyTemplates};
    // The same owners serve steps 12 and 13, which work in opposite directions: step 12 removes
    // the record's own list through ProductID, step 13 removes the record from other lists through
    // ComponentID.
    const QStringList components = CDBRecord_ProductComponent::OwnerTables();
    // The position in the list decides when a step runs; nothing sorts by number. The number is
    // the step's identity in the sets that StepsWithRows fills, so it must stay unique over all
    // four builders, or a probe for one step would also switch on another.
    return {
        ForIds(Step(1, CDBRecord_Image::OwnerTables(), ByOwner(&CDBAccess_Images::DeleteByOwner),
                    "deleting its pictures", {Ref("VL_Images", "OwnerID")}),
               ByOwners(&CDBAccess_Images::DeleteByOwners)),
        ForIds(Step(2, CDBRecord_File::OwnerTables(), ByOwner(&CDBAccess_Files::DeleteByOwner), "deleting its files",
                    {Ref("VL_Files", "OwnerID")}),
               ByOwners(&CDBAccess_Files::DeleteByOwners)),
        ForIds(Step(3, CDBRecord_Attribute::OwnerTables(), ByOwner(&CDBAccess_Attributes::DeleteByOwner),
                    "deleting its attributes",
                    {Ref("VL_PartAttributes", "PartID"), Ref("VL_ProductAttributes", "ProductID")}),
               ByOwners(&CDBAccess_Attributes::DeleteByOwners)),
        Step(4, CDBRecord_Address::OwnerTables(), ByOwner(&CDBAccess_Addresses::DeleteByOwner),
             "deleting its addresses", {Ref("VL_Addresses", "OwnerID")}),
        Step(5, CDBRecord_Contact::OwnerTables(), ByOwner(&CDBAccess_Contacts::DeleteByOwner), "deleting its contacts",
             {Ref("VL_Contacts", "OwnerID")}),
        Step(6, CDBRecord_ProductPart::OwnerTables(), ByOwner(&CDBAccess_ProductParts::DeleteByOwner),
             "deleting its list of parts", {Ref("VL_ProductParts", "ProductID")}),
        Step(7, CDBRecord_ProductSupplier::OwnerTables(), ByOwner(&CDBAccess_ProductSuppliers::DeleteByOwner),
             "deleting its list of suppliers", {Ref("VL_ProductSuppliers", "ProductID")}),
        Step(8, Key("suppliers"), ById(&CDBAccess_ProductSuppliers::DeleteBySupplier),
             "taking it off the products it supplies", {Ref("VL_ProductSuppliers", "SupplierID")}),
        ForIds(Step(9, CDBRecord_PartSupplier::OwnerTables(), ByOwner(&CDBAccess_PartSuppliers::DeleteByOwner),
                    "deleting its list of suppliers", {Ref("VL_PartSuppliers", "PartID")}),
               ByOwners(&CDBAccess_PartSuppliers::DeleteByOwners)),
        Step(10, CDBRecord_ProductVariant::OwnerTables(), ByOwner(&CDBAccess_ProductVariants::DeleteByOwner),
             "deleting its variants", {Ref("VL_ProductVariants", "ProductID")}),
        Step(11, products, ById(&CDBAccess_ProductInventory::DeleteAllOfProduct), "deleting its stock",
             {Ref("VL_ProductInventory", "ProductID"), Ref("VL_ProductStockMovements", "ProductID"),
              Ref("VL_ProductReservations", "ProductID"), Ref("VL_ProductMakes", "ProductID")}),
        Step(12, components, ByOwner(&CDBAccess_ProductComponents::DeleteByOwner), "deleting its list of products",
             {Ref("VL_ProductComponents", "ProductID")}),
        Step(13, components, ById(&CDBAccess_ProductComponents::DeleteByComponent),
             "taking it out of the products that contain it", {Ref("VL_ProductComponents", "ComponentID")}),
        Step(14, CDBRecord_AssemblyTemplatePart::OwnerTables(),
             ByOwner(&CDBAccess_AssemblyTemplateParts::DeleteByOwner), "deleting its list of parts",
             {Ref("VL_AssemblyTemplateParts", "TemplateID")}),
        Step(15, templates, ById(&CDBAccess_TemplateMachines::OnTemplateDeleted),
             "deleting what it requires of a machine, its machine models and its expected waste",
             {Ref("VL_MachineRequirements", "OwnerID"), Ref("VL_TemplateMachines", "TemplateID"),
              Ref("VL_TemplateWaste", "TemplateID")}),
        Step(16, CDBRecord_JobTemplateLine::OwnerTables(), ByOwner(&CDBAccess_JobTemplateLines::DeleteByOwner),
             "deleting its list of assemblies", {Ref("VL_JobTemplateLines", "JobTemplateID")}),
        Step(17, templates, ById(&CDBAccess_JobTemplateLines::DeleteForTemplate), "taking it out of the job templates",
             {Ref("VL_JobTemplateLines", "TemplateID")}),
        Step(18, CDBRecord_AssemblyOutput::OwnerTables(), ByOwner(&CDBAccess_AssemblyOutputs::DeleteByOwner),
             "deleting its list of what it makes", {Ref("VL_AssemblyTemplateOutputs", "TemplateID")}),
        Step(19, CDBRecord_AssemblySubstitute::OwnerTables(), ByOwner(&CDBAccess_AssemblySubstitutes::DeleteByOwner),
             "deleting its list of substitutes", {Ref("VL_AssemblyTemplateSubstitutes", "TemplateID")}),
        ForIds(Step(20, Key("parts"), ById(&CDBAccess_AssemblySubstitutes::DeleteForPart),
                    "taking it out of the substitutes",
                    {Ref("VL_AssemblyTemplateSubstitutes", "PartID"),
                     Ref("VL_AssemblyTemplateSubstitutes", "SubstituteID")}),
               ByIds(&CDBAccess_AssemblySubstitutes::DeleteForParts)),
    };
}

// Steps 21 to 35: machine time, waste and the schedule, orders and the suppliers' lists.
QList<CCascadeStep> MachineTimeAndOrderSteps()
{
    // Steps 21 to 23 share these owners. All three have a batch form and are called with the owner
    // key, since their OwnerID columns can name records of more than one collection.
    const QStringList jobOwners = CDBRecord_JobMachine::OwnerTables();
    const QStringList machines = Key("machines");
    const QStringList wasteTypes = Key("wasteTypes");
    const QStringList suppliers = Key("suppliers");
    // A reference only tells that some row names the record. Steps 29, 32 and 33 are thus picked
    // for any order line with the product or part, and the operation alone decides which of those
    // lines go, so a picked step may find nothing to delete.
    return {
        ForIds(Step(21, jobOwners, ByOwner(&CDBAccess_JobMachines::DeleteByOwner), "deleting its list of machines",
                    {Ref("VL_JobMachines", "OwnerID")}),
               ByOwners(&CDBAccess_JobMachines::DeleteByOwners)),
        ForIds(Step(22, jobOwners, ByOwner(&CDBAccess_JobWaste::DeleteByOwner), "deleting its waste",
                    {Ref("VL_JobWaste", "OwnerID")}),
               ByOwners(&CDBAccess_JobWaste::DeleteByOwners)),
        ForIds(Step(23, jobOwners, ByOwner(&CDBAccess_Schedule::DeleteByOwner), "taking it off the schedule",
                    {Ref("VL_Schedule", "OwnerID")}),
               ByOwners(&CDBAccess_Schedule::DeleteByOwners)),
        Step(24, machines, ById(&CDBAccess_Schedule::DeleteByMachine), "taking its assemblies off the schedule",
             {Ref("VL_Schedule", "MachineID")}),
        Step(25, machines, ById(&CDBAccess_JobMachines::DeleteByMachine), "taking it out of the assemblies and jobs",
             {Ref("VL_JobMachines", "MachineID")}),
        Step(26, wasteTypes, ById(&CDBAccess_TemplateWaste::DeleteByWasteType),
             "deleting what the templates expect of it", {Ref("VL_TemplateWaste", "WasteTypeID")}),
        Step(27, wasteTypes, ById(&CDBAccess_JobWaste::DeleteByWasteType), "deleting what was put down of it",
             {Ref("VL_JobWaste", "WasteTypeID")}),
        Step(28, {CustomerOrdersTableKey}, ById(&CDBAccess_CustomerOrders::DeleteDependents),
             "releasing what it reserved and deleting its lines",
             {Ref("VL_CustomerReturns", "OrderID"), Ref("VL_CustomerReturnLines", "OrderID"),
              Ref("VL_CustomerShipments", "OrderID"), Ref("VL_CustomerShipmentLines", "OrderID"),
              Ref("VL_StockReservations", "OwnerID"), Ref("VL_ProductReservations", "OwnerID"),
              Ref("VL_CustomerOrderLines", "OrderID")}),
        Step(29, Key("products"), ById(&CDBAccess_CustomerOrderLines::DeleteUnshippedOfProduct),
             "taking it out of the customer orders", {Ref("VL_CustomerOrderLines", "ProductID")}),
        Step(30, Key("customers"), ById(&CDBAccess_CustomerOrders::ClearCustomer), "taking its orders away from it",
             {Ref("VL_CustomerOrders", "CustomerID")}),
        Step(31, {PurchaseOrdersTableKey}, ById(&CDBAccess_PurchaseReceipts::DeleteForOrder), "deleting its lines",
             {Ref("VL_PurchaseReceiptLines", "OrderID"), Ref("VL_PurchaseReceipts", "OrderID"),
              Ref("VL_PurchaseOrderLines", "OrderID")}),
        ForIds(Step(32, Key("parts"), ById(&CDBAccess_PurchaseOrderLines::DeleteUnfinishedOfPart),
                    "taking it out of the purchase orders", {Ref("VL_PurchaseOrderLines", "PartID")}),
               ByIds(&CDBAccess_PurchaseOrderLines::DeleteUnfinishedOfParts)),
        Step(33, Key("products"), ById(&CDBAccess_PurchaseOrderLines::DeleteUnfinishedOfProduct),
             "taking it out of the purchase orders", {Ref("VL_PurchaseOrderLines", "ProductID")}),
        Step(34, suppliers, ById(&CDBAccess_PurchaseOrders::ClearSupplier), "taking its purchase orders away from it",
             {Ref("VL_PurchaseOrders", "SupplierID")}),
        Step(35, suppliers, ById(&CDBAccess_PartSuppliers::DeleteBySupplier), "taking it off the parts bought from it",
             {Ref("VL_PartSuppliers", "SupplierID"), Ref("VL_Parts", "SupplierID")}),
    };
}

// Steps 36 to 40: jobs and assemblies.
QList<CCascadeStep> AssemblySteps()
{
    const QStringList jobs = {TableKey::Jobs};
    const QStringList assemblies = {TableKey::Assemblies};
    // Steps 36 to 38 share this one reference, so a probe picks all three or none. If step 38 were
    // picked without step 36, its list would be empty and no assembly would be settled.
    const References ofJob = {Ref("VL_Assemblies", "JobID")};
    return {
        Step(
            36, jobs,
            [](IDatabaseConnection &db, CCascadeRun &run, const QString &, const QString &id, QString &error) {
                // This must run before step 37: once the assemblies are detached, they can no
                // longer be found by the job's ID. Their IDs are kept in the run, which is why all
                // three steps of a job need the same CCascadeRun.
                QList<CDBRecord_Assembly> assemblies;
                if (CDBAccess_Assemblies::ListForJob(db, id, assemblies, error) != DBResult::Done)
                    return false;
                for (const CDBRecord_Assembly &assembly : std::as_const(assemblies))
                    run.JobAssemblies.append(assembly.ID);
                return true;
            },
            "listing its assemblies", ofJob),
        Step(37, jobs, ById(&CDBAccess_Assemblies::DetachFromJob), "taking its assemblies out of it", ofJob),
        Step(
            38, jobs,
            // An empty user and stamp: now, by the server.
            [](IDatabaseConnection &db, CCascadeRun &run, const QString &, const QString &, QString &error) {
                // Works from the IDs that step 36 saved, after step 37 has taken the assemblies
                // out of the job. A job without assemblies leaves the list empty and the step
                // succeeds; the first assembly that cannot be settled fails the whole step.
                for (const QString &assembly : std::as_const(run.JobAssemblies)) {
                    if (CDBAccess_JobWaste::SettleAssembly(db, assembly, QString(), QString(), error)
                        != WasteEntry::Done)
                        return false;
                }
                return true;
            },
            "bringing its assemblies' waste up to date", ofJob),
        ForIds(Step(39, assemblies, ById(&CDBAccess_Assemblies::DeleteDependants), "releasing what it reserved",
                    {Ref("VL_StockReservations", "OwnerID"), Ref("VL_AssemblyOutputs", "AssemblyID"),
                     Ref("VL_AssemblyParts", "AssemblyID")}),
               ByIds(&CDBAccess_Assemblies::DeleteDependantsOfMany)),
        ForIds(Step(40, assemblies, ById(&CDBAccess_JobAttributes::DeleteByAssembly),
                    "deleting its required and preferred attributes", {Ref("VL_JobAttributes", "AssemblyID")}),
               ByIds(&CDBAccess_JobAttributes::DeleteByAssemblies)),
    };
}

// Steps 41 to 55: what names a part, the stock of a part, manufacturers, machines, groups and
// categories.
QList<CCascadeStep> PartAndGroupSteps()
{
    const QStringList parts = Key("parts");
    const QStringList manufacturers = Key("manufacturers");
    const QStringList machines = CDBRecord_MachineAttribute::OwnerTables();
    const QStringList groups = CDBRecord_MachineGroupAttribute::OwnerTables();
    // Turns each attribute owner into the key of its groups, so that step 54 applies to the groups
    // of every such owner. The machine attribute groups are not among them and have step 55.
    QStringList attributeGroups;
    for (const QString &owner : CDBRecord_Attribute::OwnerTables())
        attributeGroups.append(AttributeGroupKeyFor(owner));
    return {
        // Each template that makes the part, and each unbuilt assembly that makes or needs it, goes
        // with everything its own deletion takes, inside this transaction: its steps run for it.
        Step(41, parts,
             [](IDatabaseConnection &db, CCascadeRun &, const QString &, const QString &id, QString &error) {
                 // The cascade calls itself here. DeleteForPart is handed two callbacks: one runs
                 // the steps of a template for a single ID, the other those of assemblies for a
                 // list of IDs. Each nested call keeps its own CCascadeRun, so nothing leaks into
                 // the outer one, and an error inside comes back with the inner step's label in
                 // front of its reason.
                 return CDBAccess_Assemblies::DeleteForPart(
                     db, id,
                     [](IDatabaseConnection &inner, const QString &templateId, QString &why) {
                         return DeleteDependents(inner, TableKey::AssemblyTemplates, templateId, why);
                     },
                     [](IDatabaseConnection &inner, const QStringList &assemblyIds, QString &why) {
                         // The overload without a step set is used, so every step that applies to
                         // assemblies runs for each of these IDs, whether or not it has rows.
                         return DeleteDependentsOfIds(inner, TableKey::Assemblies, assemblyIds, why);
                     },
                     error);
             },
             "taking it out of the assemblies",
             {Ref("VL_Assemblies", "PartID"), Ref("VL_AssemblyParts", "PartID"), Ref("VL_AssemblyTemplates", "PartID"),
              Ref("VL_AssemblyTemplateOutputs", "PartID"), Ref("VL_AssemblyTemplateParts", "PartID"),
              Ref("VL_StockReservations", "PartID")}),
        ForIds(Step(42, parts, ById(&CDBAccess_MachineRequirements::OnPartDeleted),
                    "deleting what it requires of a machine",
                    {Ref("VL_MachineRequirements", "OwnerID"), Ref("VL_TemplateWaste", "PartID")}),
               ByIds(&CDBAccess_MachineRequirements::OnPartsDeleted)),
        ForIds(Step(43, parts, ById(&CDBAccess_JobWaste::ClearPart), "taking it out of the waste entries",
                    {Ref("VL_JobWaste", "PartID")}),
               ByIds(&CDBAccess_JobWaste::ClearParts)),
        ForIds(Step(44, parts, ById(&CDBAccess_ProductParts::DeleteByPart), "taking it out of the products",
                    {Ref("VL_ProductParts", "PartID")}),
               ByIds(&CDBAccess_ProductParts::DeleteByParts)),
        ForIds(Step(45, parts, ById(&CDBAccess_PartInventory::DeleteByPart), "deleting its stock",
                    {Ref("VL_PartInventory", "PartID")}),
               ByIds(&CDBAccess_PartInventory::DeleteByParts)),
        ForIds(Step(46, parts, ById(&CDBAccess_StockMovements::DeleteByPart), "deleting its stock history",
                    {Ref("VL_StockMovements", "PartID")}),
               ByIds(&CDBAccess_StockMovements::DeleteByParts)),
        Step(47, manufacturers, ById(&CDBAccess_Parts::ClearManufacturer), "taking its parts away from it",
             {Ref("VL_Parts", "ManufacturerID")}),
        Step(48, manufacturers, ById(&CDBAccess_Machines::ClearManufacturer), "taking its machines away from it",
             {Ref("VL_Machines", "ManufacturerID")}),
        Step(49, machines, ByOwner(&CDBAccess_MachineAttributes::DeleteByOwner), "deleting its attributes",
             {Ref("VL_MachineAttributes", "MachineID")}),
        Step(50, machines, ById(&CDBAccess_MachineStatusHistory::DeleteByMachine), "deleting its status history",
             {Ref("VL_MachineStatusHistory", "MachineID")}),
        Step(51, groups, ByOwner(&CDBAccess_MachineGroupAttributes::DeleteByOwner), "deleting its group attributes",
             {Ref("VL_MachineGroupAttributes", "GroupID")}),
        Step(52, groups, ById(&CDBAccess_Machines::ClearGroup), "taking its machines out of it",
             {Ref("VL_Machines", "GroupID")}),
        Step(53, Key("categories"), ById(&CDBAccess_Parts::ClearCategory), "taking its parts out of it",
             {Ref("VL_Parts", "CategoryID")}),
        Step(54, attributeGroups,
             [](IDatabaseConnection &db, CCascadeRun &, const QString &ownerKey, const QString &id, QString &error) {
                 // The owner key is that of the groups, while ClearGroup needs the owner of the
                 // attributes, so it is translated first. This is why the step has a lambda of its
                 // own instead of ByOwner.
                 return CDBAccess_Attributes::ClearGroup(db, AttributeOwnerOfGroups(ownerKey), id, error)
                        == DBResult::Done;
             },
             "taking its attributes out of it",
             {Ref("VL_PartAttributes", "GroupID"), Ref("VL_ProductAttributes", "GroupID")}),
        // The machine attributes keep going without the group, as those of parts and products do.
        Step(55, Key("machineAttributeGroups"), ById(&CDBAccess_MachineAttributes::ClearGroup),
             "taking its attributes out of it", {Ref("VL_MachineAttributes", "GroupID")}),
    };
}

// "EXISTS (...)" of the rows of the reference that may name the record K.Key; empty for a table
// without a description. An owner's ID column is read with every collection its rows may name
// (its index leads with them), so that no step reads rows the condition misses; they are
// written into the statement (words of letters of the code), so the keys stay its one bound value.
QString RowsOfReference(const CDeleteStepReference &reference)
{
    // An empty text means "cannot be probed", not "no rows": StepsWithRows then runs the step for
    // every ID.
    const CDBTableDescription *table = FindTableDescription(reference.Table);
    if (!table)
        return QString();
    const CDBOwnerColumns &owner = table->Owner;
    // K is the table of keys that the statement is run over. For step 25 the result is "EXISTS
    // (SELECT 1 FROM VL_JobMachines WHERE MachineID = K.Key)".
    QString condition = QStringLiteral("%1 = K.Key").arg(reference.Column);
    // Only the ID column of a table with several possible owners gets the extra condition. With
    // the owners parts and products and a table column T, it becomes "T IN ('parts','products')
    // AND OwnerID = K.Key". All owners are listed, not just the one being deleted from, so a row
    // of another collection with the same ID counts too; the step then runs and may find nothing.
    if (owner.Owned() && !owner.Single() && reference.Column == owner.IdColumn && !owner.Tables.isEmpty()) {
        QStringList collections;
        for (const QString &collection : owner.Tables) {
            // The names are put between quotes without escaping, so only ASCII letters are let
            // through. An empty name or any other character gives up the probe, which costs a step
            // that may not be needed but never leaves one out.
            if (collection.isEmpty() || !std::all_of(collection.cbegin(), collection.cend(), [](QChar c) {
                    return c.unicode() < 128 && c.isLetter();
                }))
                return QString();
            collections.append(QStringLiteral("'%1'").arg(collection));
        }
        condition.prepend(QStringLiteral("%1 IN (%2) AND ").arg(owner.TableColumn, collections.join(QLatin1Char(','))));
    }
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(reference.Table, condition);
}

} // namespace

const QList<CCascadeStep> &CascadeSteps()
{
    // Built on the first call and then shared. The builders are joined in the order of their
    // numbers, and the walks below follow that order, so a new step belongs where it has to run.
    static const QList<CCascadeStep> steps =
        CatalogueSteps() + MachineTimeAndOrderSteps() + AssemblySteps() + PartAndGroupSteps();
    return steps;
}

bool DeleteDependents(IDatabaseConnection &db, const QString &ownerTable, const QString &id, QString &error)
{
    // A null set means no filter: every step that applies to the collection runs.
    return DeleteDependents(db, ownerTable, id, nullptr, error);
}

bool DeleteDependents(IDatabaseConnection &db, const QString &ownerTable, const QString &id, const QSet<int> *steps,
                      QString &error)
{
    // One run for the whole walk carries the assemblies listed in step 36 to step 38.
    CCascadeRun run;
    for (const CCascadeStep &step : CascadeSteps()) {
        // A given set limits the walk to its numbers, so it must come from a probe that still
        // holds: a row added after the probe in a step that was left out is not removed.
        if (!step.AppliesTo(ownerTable) || (steps && !steps->contains(step.Number)))
            continue;
        QString reason;
        if (!step.Operation(db, run, ownerTable, id, reason)) {
            // The label says what was being done, as in "deleting its pictures: " followed by the
            // reason. Steps already run are not undone here.
            error = QStringLiteral("%1: %2").arg(step.Label, reason);
            return false;
        }
    }
    return true;
}

bool StepsWithRows(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ids,
                   QHash<QString, QSet<int>> &steps, QString &error)
{
    steps.clear();
    // Numbers of steps that cannot be probed and so must run for each ID.
    QSet<int> always;
    // One part of the statement for each reference: the keys its rows name, with the step's
    // number. A filter of its own each, so that each database joins the keys with the table in
    // the way it finds cheapest (as an EXISTS in the list of what is selected, PostgreSQL read a
    // table of assemblies through for each key, guessing one would be found at once).
    QStringList parts;
    for (const CCascadeStep &step : CascadeSteps()) {
        if (!step.AppliesTo(ownerTable))
            continue;
        QStringList rows;
        // One reference that cannot be probed is enough to make the whole step unconditional, even
        // if its others could be. A step without references counts the same way.
        bool described = !step.References.isEmpty();
        for (const CDeleteStepReference &reference : step.References) {
            const QString exists = RowsOfReference(reference);
            described = described && !exists.isEmpty();
            // References that give the same text are probed once.
            if (!rows.contains(exists))
                rows.append(exists);
        }
        if (!described) {
            always.insert(step.Number);
            continue;
        }
        // Step 20 gives two parts, one for PartID and one for SubstituteID, both selecting the
        // number 20. A key named in both columns comes back twice, which the set of numbers folds
        // into one.
        for (const QString &exists : std::as_const(rows))
            parts.append(QStringLiteral("SELECT %1, K.Key FROM K WHERE %2").arg(step.Number).arg(exists));
    }
    // Each ID gets an entry even when no row names it. The difference matters to the readers of
    // the hash: an empty set means that no step is needed, a missing entry that nothing is known
    // about the ID.
    for (const QString &id : ids)
        steps.insert(id, always);
    // With nothing to probe, the unconditional steps are already the full answer and no statement
    // is run.
    if (parts.isEmpty())
        return true;
    return ExecOverKeyTable(
        db, parts.join(QLatin1String(" UNION ALL ")), ids, {},
        [&](const QVariantList &row) {
            // Column 0 is the step's number and column 1 the key, as selected above. When the
            // statement fails the hash may be filled only in part, so it must not be used after a
            // false result.
            steps[row.value(1).toString()].insert(row.value(0).toInt());
            return true;
        },
        error);
}

bool DeleteDependentsOfIds(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ids, QString &error)
{
    return DeleteDependentsOfIds(db, ownerTable, ids, nullptr, error);
}

bool DeleteDependentsOfIds(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ids,
                           const QHash<QString, QSet<int>> *steps, QString &error)
{
    // What a step hands to a later one, kept for each record as one by one.
    QHash<QString, CCascadeRun> runs;
    // The steps are the outer loop: with the IDs A and B, step 21 is finished for both before step
    // 22 starts for either. This is what allows one batch call per step, while each record still
    // sees its steps in the usual order.
    for (const CCascadeStep &step : CascadeSteps()) {
        if (!step.AppliesTo(ownerTable))
            continue;
        QStringList stepIds;
        for (const QString &id : ids) {
            // An ID takes part when there is no filter, when the filter has no entry for it, or
            // when its set holds this number. With A: {21} and B: {}, step 21 gets only A and step
            // 22 gets neither, while an ID C without an entry gets both.
            if (!steps || !steps->contains(id) || steps->value(id).contains(step.Number))
                stepIds.append(id);
        }
        QString reason;
        bool done = true;
        if (step.OperationForIds) {
            // When no ID is left the step counts as done and the batch operation is not called
            // with an empty list.
            done = stepIds.isEmpty() || step.OperationForIds(db, ownerTable, stepIds, reason);
        } else {
            for (const QString &id : std::as_const(stepIds)) {
                // runs[id] creates the run on first use and finds it again in later steps, so the
                // assemblies listed for one job are not mixed with those of another.
                done = step.Operation(db, runs[id], ownerTable, id, reason);
                if (!done)
                    break;
            }
        }
        if (!done) {
            // The message names the step but not the ID, since a batch operation fails for its
            // whole list.
            error = QStringLiteral("%1: %2").arg(step.Label, reason);
            return false;
        }
    }
    return true;
}

bool CascadeRunsAtOnce(const QString &ownerTable, const QString &ownTable, const QStringList &ids,
                       const QHash<QString, QSet<int>> &steps)
{
    // The numbers found for all the IDs together: {21} and {22, 39} give {21, 22, 39}. One record
    // with rows in a step is enough for the step to count.
    QSet<int> found;
    for (const QString &id : ids) {
        const auto ofId = steps.constFind(id);
        // An ID that was not probed could need any step, so the answer is the cautious one.
        if (ofId == steps.cend())
            return false;
        found.unite(*ofId);
    }
    for (const CCascadeStep &step : CascadeSteps()) {
        if (!step.AppliesTo(ownerTable))
            continue;
        // A step without a batch form only matters when it has rows. Step 41 is an example: parts
        // that it was not found for can still go at once, but a single part with its number rules
        // that out.
        if (found.contains(step.Number) && !step.OperationForIds)
            return false;
        for (const CDeleteStepReference &reference : step.References) {
            // Checked even when the step was not found. Such a step works on the table that the
            // records themselves are in, so handling one record may change another of the same
            // batch, and the sets probed beforehand would no longer describe it.
            if (reference.Table == ownTable)
                return false;
        }
    }
    return true;
}
