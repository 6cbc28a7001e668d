/*
 * Works out, before a record is deleted, the sentences that tell the user what would go with it or
 * change. A fixed table of numbered steps names, for each kind of owner, what to count and how to
 * word it; small builder functions put those steps together. Listing walks the table in order,
 * runs the counts due at each step's turn, and turns a count above zero into a sentence. The path
 * for many IDs first counts step by step for all of them and then words the results per ID. The
 * step table and the turn table derived from it are built once and shared by later calls.
 */
#include "server/records/deleteconsequences.h"

#include "server/catalogue/address.h"
#include "server/catalogue/attachedfile.h"
#include "server/catalogue/component.h"
#include "server/catalogue/contact.h"
#include "server/catalogue/image.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/db/databaseconnection.h"
#include "server/db/queryresult.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/machines/machineattribute.h"
#include "server/machines/schedule.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/jobmachine.h"
#include "server/production/jobtemplate.h"
#include "server/production/requirement.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"
#include "server/sales/customerorder.h"
#include "server/sales/customerreturns.h"
#include "server/sales/purchaseorder.h"
#include "server/stock/stockreservations.h"
#include "server/stock/stocktotals.h"

#include <QJsonArray>

namespace {

// The most names a name list shows.
constexpr int ShownNames = 5;

// The order of the two marks matters: ConsequenceValuesOf binds the owner key first and the ID
// second, and CountStepForIds replaces the second mark, not the first, with the key column.
const QString OwnerCondition = QStringLiteral("OwnerTable = ? AND OwnerID = ?");
const QString OwnerIdColumn = QStringLiteral("OwnerID");
// The mark takes the number together with its noun, as FormatCount makes it, so 3 rows of step 1
// read "3 pictures will be deleted."
const QString WillBeDeleted = QStringLiteral("%1 will be deleted.");

// Wraps one owner key as a list, because a step holds its owners as a list even when a single kind
// of record has it.
QStringList Keys(const char *key)
{
    return {QString::fromLatin1(key)};
}

// A step whose sentence says the count's rows will be deleted.
CDeleteStep Deleted(int number, const QStringList &owners, const char *table, const char *column, const char *singular,
                    const char *plural)
{
    // The builders below start from this one and overwrite what differs, so a field set here holds
    // for their steps too unless they replace it.
    CDeleteStep step;
    step.Number = number;
    step.Owners = owners;
    step.Table = QString::fromLatin1(table);
    // Uses the table set just above, so that line has to come first.
    step.Reference = {step.Table, QString::fromLatin1(column)};
    // Derived from the column: "PartID" gives "PartID = ?". It has a single mark for the ID, which
    // is why Bind is left as the step type initialises it.
    step.Condition = QStringLiteral("%1 = ?").arg(step.Reference.Column);
    step.Text = WillBeDeleted;
    step.Singular = QString::fromLatin1(singular);
    step.Plural = QString::fromLatin1(plural);
    return step;
}

// The same for rows that name their owner by OwnerTable and OwnerID.
CDeleteStep DeletedOfOwner(int number, const QStringList &owners, const char *table, const char *singular,
                           const char *plural)
{
    // Passing "OwnerID" makes the reference name that column. The condition built from it would
    // match the ID alone, so it is replaced next.
    CDeleteStep step = Deleted(number, owners, table, "OwnerID", singular, plural);
    // An ID is looked up together with its kind of owner, so rows of another kind of owner that
    // has the same ID are not counted.
    step.Condition = OwnerCondition;
    // Has to change along with the condition: two marks need two values, the owner key and then
    // the ID.
    step.Bind = CDeleteBind::OwnerKeyAndId;
    return step;
}

// A step counted by its own statement, with its own sentence.
CDeleteStep Counted(int number, const QStringList &owners, const char *table, const char *column, const char *text,
                    const char *singular, const char *plural, CDeleteFill fill = CDeleteFill::Count)
{
    // Table, reference and the plain "column = ?" condition come from Deleted. A caller that needs
    // another condition sets it on the result.
    CDeleteStep step = Deleted(number, owners, table, column, singular, plural);
    // The text and the fill belong together: %1 is the counted noun, and a %2 is there only for a
    // fill that supplies a second value. With a mismatch a bare "%2" would stay in the sentence.
    step.Text = QString::fromUtf8(text);
    step.Fill = fill;
    return step;
}

using ConsequenceOperation = decltype(CDeleteStep::Operation);

// A step counted by an operation of another subsystem that returns the count or -1.
ConsequenceOperation CountOf(int (*count)(IDatabaseConnection &, const QString &, QString &))
{
    // The function pointer is captured by value, so the step can keep the lambda for as long as
    // the step table lives. The owner key is ignored, as these operations serve one kind of owner.
    return [count](IDatabaseConnection &db, const QString &, const QString &id, CDeleteCount &found, QString &error) {
        found.Rows = count(db, id, error);
        // A negative count means failure, and the error is the one the operation was given to
        // fill. Zero is a success that later yields no sentence.
        return found.Rows >= 0;
    };
}

ConsequenceOperation CountOfOwner(int (*count)(IDatabaseConnection &, const QString &, const QString &, QString &))
{
    // Passes the owner key on, so one operation can serve several kinds of owner whose rows lie in
    // the same table.
    return [count](IDatabaseConnection &db, const QString &ownerKey, const QString &id, CDeleteCount &found,
                   QString &error) {
        found.Rows = count(db, ownerKey, id, error);
        // The same rule as in CountOf: below zero is a failure, zero is a valid answer.
        return found.Rows >= 0;
    };
}

using ConsequenceOperationForIds = decltype(CDeleteStep::OperationForIds);

// The same for many IDs, by an operation that counts for each of them at once.
ConsequenceOperationForIds CountsOf(bool (*counts)(IDatabaseConnection &, const QStringList &, QHash<QString, int> &,
                                                   QString &))
{
    return [counts](IDatabaseConnection &db, const QString &, const QStringList &ids, CDeleteCounts &found,
                    QString &error) {
        // Counts go into a local table first, so a failing operation leaves found as it was.
        QHash<QString, int> counted;
        if (!counts(db, ids, counted, error))
            return false;
        for (auto each = counted.cbegin(); each != counted.cend(); ++each) {
            // IDs with no rows get no entry. The reader looks them up with a default count, which
            // gives no sentence, so leaving them out changes nothing in the answer.
            if (each.value() > 0)
                found[each.key()].Rows = each.value();
        }
        return true;
    };
}

// The same by an operation that counts for many owners of the owner key at once.
ConsequenceOperationForIds CountsOfOwners(bool (*counts)(IDatabaseConnection &, const QString &, const QStringList &,
                                                         QHash<QString, int> &, QString &))
{
    // The owner key is the same for the whole list of IDs: one call handles records of one kind.
    return [counts](IDatabaseConnection &db, const QString &ownerKey, const QStringList &ids, CDeleteCounts &found,
                    QString &error) {
        QHash<QString, int> counted;
        if (!counts(db, ownerKey, ids, counted, error))
            return false;
        for (auto each = counted.cbegin(); each != counted.cend(); ++each) {
            // As in CountsOf, zero counts are dropped, so found holds entries just for IDs that
            // have something to tell.
            if (each.value() > 0)
                found[each.key()].Rows = each.value();
        }
        return true;
    };
}

// The names of the second column of the rows of sql (over the IDs as K.Key, ExecOverKeyTable) under
// the ID of their first, each ID's in the statement's order.
bool NamesOfIds(IDatabaseConnection &db, const QString &sql, const QStringList &ids, CDeleteCounts &found,
                QString &error)
{
    // The statement has to select the ID first and the name second, since the callback reads the
    // columns by position.
    return ExecOverKeyTable(
        db, sql, ids, {},
        [&found](const QVariantList &row) {
            // The first row of an ID creates its entry and later rows add to it. Rows (A, Lamp),
            // (A, Table), (B, Lamp) give A two names and B one.
            CDeleteCount &count = found[row.value(0).toString()];
            count.Names.append(row.value(1).toString());
            // Rows grows with each name, so the number in the sentence agrees with the list beside
            // it.
            ++count.Rows;
            return true;
        },
        error);
}

// The names of the first column of the statement's rows, in its order.
bool NamesOf(IDatabaseConnection &db, const QString &sql, const QString &id, CDeleteCount &found, QString &error)
{
    // Binds one value, so the statement may hold just one mark, the one for the ID.
    const CDBQueryResult result = db.Exec(sql, {BindText(id)});
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (const QVariantList &row : result.Rows)
        found.Names.append(row.value(0).toString());
    // The number is taken from the list of names and not counted separately, so the two cannot
    // differ. This needs Names to be empty on entry, because the loop appends.
    found.Rows = int(found.Names.size());
    return true;
}

// Makes a step count by a function in place of its own statement, keeping table, reference and
// wording. Without forIds the step still works for many IDs, but its operation then runs once for
// each of them.
CDeleteStep ByOperation(CDeleteStep step, ConsequenceOperation operation, ConsequenceOperationForIds forIds = {})
{
    // The condition built from the column no longer describes what is counted. CountStep and
    // CountStepForIds look at the operation before they would use it.
    step.Condition.clear();
    step.Operation = std::move(operation);
    step.OperationForIds = std::move(forIds);
    return step;
}

// Adds further columns whose rows the step stands for. Neither CountStep nor CountStepForIds reads
// them, so they do not alter the number in the sentence. The list given replaces an earlier one.
CDeleteStep Covering(CDeleteStep step, const QList<CDeleteStepReference> &also)
{
    step.Also = also;
    return step;
}

// Names a column in the same form as the step's own reference, table first.
CDeleteStepReference ConsequenceRef(const char *table, const char *column)
{
    return {QString::fromLatin1(table), QString::fromLatin1(column)};
}

// Moves the count of a step to the turn of another, while its sentence keeps its own place. The
// other step has to come earlier, or the sentence would be made before its count. It also has to
// apply to the same owner keys: a step that does not apply is skipped along with the counts due at
// its turn.
CDeleteStep CountedAtTurnOf(CDeleteStep step, int turn)
{
    step.CountedAt = turn;
    return step;
}

// Steps 1 to 18: rows that go with the record.
QList<CDeleteStep> CountSteps()
{
    // Owner lists are taken from the record types where those have them, so a new kind of owner
    // there reaches the steps here too. The same table can appear in several steps through
    // different columns, as VL_JobWaste does in 13 by its owner and in 14 by its kind of waste.
    const QStringList machines = CDBRecord_MachineAttribute::OwnerTables();
    const QStringList jobOwners = CDBRecord_JobMachine::OwnerTables();
    return {
        DeletedOfOwner(1, CDBRecord_Image::OwnerTables(), "VL_Images", "picture", "pictures"),
        DeletedOfOwner(2, CDBRecord_File::OwnerTables(), "VL_Files", "file", "files"),
        Deleted(3, Keys("parts"), "VL_PartAttributes", "PartID", "attribute", "attributes"),
        Deleted(4, Keys("products"), "VL_ProductAttributes", "ProductID", "attribute", "attributes"),
        DeletedOfOwner(5, CDBRecord_Address::OwnerTables(), "VL_Addresses", "address", "addresses"),
        DeletedOfOwner(6, CDBRecord_Contact::OwnerTables(), "VL_Contacts", "contact", "contacts"),
        Deleted(7, Keys("parts"), "VL_PartInventory", "PartID", "stock row", "stock rows"),
        Deleted(8, Keys("parts"), "VL_StockMovements", "PartID", "entry of its stock history",
                "entries of its stock history"),
        Deleted(9, machines, "VL_MachineAttributes", "MachineID", "attribute", "attributes"),
        Deleted(10, {TableKey::Assemblies}, "VL_JobAttributes", "AssemblyID", "required or preferred attribute",
                "required and preferred attributes"),
        Deleted(11, Keys("machines"), "VL_MachineStatusHistory", "MachineID", "entry of its status history",
                "entries of its status history"),
        Deleted(12, CDBRecord_MachineGroupAttribute::OwnerTables(), "VL_MachineGroupAttributes", "GroupID",
                "group attribute", "group attributes"),
        DeletedOfOwner(13, jobOwners, "VL_JobWaste", "waste entry", "waste entries"),
        Deleted(14, Keys("wasteTypes"), "VL_JobWaste", "WasteTypeID", "waste entry of this kind",
                "waste entries of this kind"),
        Deleted(15, Keys("wasteTypes"), "VL_TemplateWaste", "WasteTypeID", "expected waste entry of a template",
                "expected waste entries of templates"),
        DeletedOfOwner(16, CDBRecord_MachineRequirement::OwnerTables(), "VL_MachineRequirements",
                       "required machine attribute", "required machine attributes"),
        Deleted(17, {TableKey::AssemblyTemplates}, "VL_TemplateMachines", "TemplateID", "machine model",
                "machine models"),
        Deleted(18, {TableKey::AssemblyTemplates}, "VL_TemplateWaste", "TemplateID", "expected waste entry",
                "expected waste entries"),
    };
}

// Steps 19 to 30: orders, their shipments and returns, reservations, machine time and the
// schedule. The order lines and the reservations of an order are counted before its first
// sentence.
QList<CDeleteStep> OrderAndMachineSteps()
{
    const QStringList orders = {CustomerOrdersTableKey};
    const QStringList products = Keys("products");
    const QStringList jobOwners = CDBRecord_JobMachine::OwnerTables();
    // Built outside the list because its condition and extra value are set afterwards. The second
    // mark of the text follows the number: "1 customer order that is not shipped yet", "3 customer
    // orders that are not shipped yet".
    CDeleteStep unshipped = Counted(23, products, "VL_CustomerOrderLines", "ProductID",
                                    "It will be taken out of %1 that %2 not shipped yet.", "customer order",
                                    "customer orders", CDeleteFill::CountAndIsAre);
    // Replaces the plain product condition. The ID has to be the first mark in it, since both ways
    // of binding put the ID there and the extra words after it.
    unshipped.Condition = CDBAccess_CustomerOrderLines::UnshippedOfProductWhere();
    // Bound after the ID, to the mark that remains in the condition.
    unshipped.Words = {CustomerOrderStatus::Shipped};
    // Shared by the steps for parts and for products, which differ in their column and in the
    // operation that counts.
    const char *notReceived = "It will be taken out of %1 that %2 not received yet.";
    return {
        Deleted(19, orders, "VL_CustomerOrderLines", "OrderID", "order line", "order lines"),
        Covering(Counted(20, orders, "VL_CustomerShipments", "OrderID",
                         "%1 will be deleted, and with %2 what an invoice is made from. What was shipped stays "
                         "shipped.",
                         "shipment", "shipments", CDeleteFill::CountAndItThem),
                 {ConsequenceRef("VL_CustomerShipmentLines", "OrderID")}),
        Covering(ByOperation(Counted(21, orders, "VL_CustomerReturns", "OrderID",
                                     "%1 will be deleted, and with %2 what a credit note is made from. What went back "
                                     "into stock stays there.",
                                     "return", "returns", CDeleteFill::CountAndItThem),
                             CountOf(&CDBAccess_CustomerReturns::CountForOrder)),
                 {ConsequenceRef("VL_CustomerReturnLines", "OrderID")}),
        Covering(CountedAtTurnOf(ByOperation(Counted(22, orders, "VL_StockReservations", "OwnerID",
                                                     "The stock it has reserved will be released (%1).", "lot", "lots"),
                                             CountOfOwner(&CDBAccess_StockReservations::CountByOwner),
                                             CountsOfOwners(&CDBAccess_StockReservations::CountByOwners)),
                                 19),
                 {ConsequenceRef("VL_ProductReservations", "OwnerID")}),
        unshipped,
        Covering(Counted(24, {PurchaseOrdersTableKey}, "VL_PurchaseOrderLines", "OrderID",
                         "%1 will be deleted. What came in on it stays in stock.", "order line", "order lines"),
                 {ConsequenceRef("VL_PurchaseReceipts", "OrderID"),
                  ConsequenceRef("VL_PurchaseReceiptLines", "OrderID")}),
        // Only the lines the delete takes: a line of which something came in stays.
        ByOperation(Counted(25, Keys("parts"), "VL_PurchaseOrderLines", "PartID", notReceived, "purchase order",
                            "purchase orders", CDeleteFill::CountAndIsAre),
                    CountOf(&CDBAccess_PurchaseOrderLines::CountUnfinishedOfPart),
                    CountsOf(&CDBAccess_PurchaseOrderLines::CountUnfinishedOfParts)),
        ByOperation(Counted(26, products, "VL_PurchaseOrderLines", "ProductID", notReceived, "purchase order",
                            "purchase orders", CDeleteFill::CountAndIsAre),
                    CountOf(&CDBAccess_PurchaseOrderLines::CountUnfinishedOfProduct)),
        [&jobOwners] {
            // The lambda is called on the spot, so the reference it holds to jobOwners is used
            // while that list still exists. It lets a step with a changed condition stand at its
            // place in the list.
            CDeleteStep step =
                Counted(27, jobOwners, "VL_JobMachines", "OwnerID",
                        "Its list of %1 will be deleted (the machines themselves stay).", "machine", "machines");
            // Counted made "OwnerID = ?", which would also match a record of another kind with the
            // same ID. Condition and Bind are therefore replaced together.
            step.Condition = OwnerCondition;
            step.Bind = CDeleteBind::OwnerKeyAndId;
            return step;
        }(),
        ByOperation(Counted(28, jobOwners, "VL_Schedule", "OwnerID", "It will be taken off the schedule.", "", "",
                            CDeleteFill::NoNumber),
                    CountOfOwner(&CDBAccess_Schedule::CountByOwner),
                    CountsOfOwners(&CDBAccess_Schedule::CountByOwners)),
        ByOperation(Counted(29, Keys("machines"), "VL_Schedule", "MachineID",
                            "%1 on it will be taken off the schedule.", "assembly that is scheduled",
                            "assemblies that are scheduled"),
                    CountOf(&CDBAccess_Schedule::CountByMachine), CountsOf(&CDBAccess_Schedule::CountByMachines)),
        Counted(30, Keys("machines"), "VL_JobMachines", "MachineID", "It will be taken out of %1.",
                "assembly or job it processed", "assemblies and jobs it processed"),
    };
}

// Steps 31 to 40: templates, job templates, substitutes, reservations of assemblies and the
// templates and assemblies a part is in. A part's three counts run before its first sentence;
// what its templates make beside their own part is counted after the second.
QList<CDeleteStep> ProductionSteps()
{
    const QStringList templates = CDBRecord_AssemblyTemplatePart::OwnerTables();
    const QStringList parts = Keys("parts");
    // Step 40 speaks last of the steps in this list but is counted at the turn of step 37,
    // together with 37 and 38. Step 39 is not moved and is counted at its own turn.
    CDeleteStep unbuilt = CountedAtTurnOf(Counted(40, parts, "VL_Assemblies", "PartID",
                                                  "%1 will be deleted, and what they reserved released.",
                                                  "assembly in progress that makes or needs it",
                                                  "assemblies in progress that make or need it"),
                                          37);
    unbuilt.Condition = UnbuiltAssembliesUsingPartWhere();
    // The condition has two marks that both stand for the part, matching a sentence about
    // assemblies that make or need it. The same ID is therefore bound twice.
    unbuilt.Bind = CDeleteBind::IdTwice;
    // Set directly and not through Covering, as the step is already a variable here. It names the
    // rows of parts and reservations that go with those assemblies.
    unbuilt.Also = {ConsequenceRef("VL_AssemblyParts", "PartID"), ConsequenceRef("VL_StockReservations", "PartID")};
    return {
        Counted(31, templates, "VL_AssemblyTemplateParts", "TemplateID",
                "Its list of %1 will be deleted (the parts themselves stay).", "part", "parts"),
        ByOperation(Counted(32, templates, "VL_AssemblyTemplateSubstitutes", "TemplateID",
                            "Its list of %1 will be deleted.", "substitute", "substitutes"),
                    CountOf(&CDBAccess_AssemblySubstitutes::CountForTemplate)),
        ByOperation(Counted(33, CDBRecord_JobTemplateLine::OwnerTables(), "VL_JobTemplateLines", "JobTemplateID",
                            "Its list of %1 will be deleted (the assembly templates themselves stay, and so do the "
                            "jobs made from it).",
                            "assembly", "assemblies"),
                    CountOf(&CDBAccess_JobTemplateLines::CountForOwner)),
        ByOperation(Counted(34, {TableKey::AssemblyTemplates}, "VL_JobTemplateLines", "TemplateID",
                            "It will be taken out of %1.", "job template", "job templates"),
                    CountOf(&CDBAccess_JobTemplateLines::CountForTemplate)),
        Covering(ByOperation(Counted(35, parts, "VL_AssemblyTemplateSubstitutes", "PartID",
                                     "It will be taken out of the substitutes of assembly templates (%1).", "entry",
                                     "entries"),
                             CountOf(&CDBAccess_AssemblySubstitutes::CountForPart),
                             CountsOf(&CDBAccess_AssemblySubstitutes::CountForParts)),
                 {ConsequenceRef("VL_AssemblyTemplateSubstitutes", "SubstituteID")}),
        // What it needs and what it made go with what it reserved.
        Covering(ByOperation(Counted(36, {TableKey::Assemblies}, "VL_StockReservations", "OwnerID",
                                     "The parts it has reserved will be released (%1).", "lot", "lots"),
                             CountOfOwner(&CDBAccess_StockReservations::CountByOwner),
                             CountsOfOwners(&CDBAccess_StockReservations::CountByOwners)),
                 {ConsequenceRef("VL_AssemblyParts", "AssemblyID"),
                  ConsequenceRef("VL_AssemblyOutputs", "AssemblyID")}),
        Counted(37, parts, "VL_AssemblyTemplateParts", "PartID", "It will be taken out of %1.", "assembly template",
                "assembly templates"),
        CountedAtTurnOf(Counted(38, parts, "VL_AssemblyTemplates", "PartID", "%1 will be deleted.",
                                "assembly template that makes it", "assembly templates that make it"),
                        37),
        ByOperation(Counted(39, parts, "VL_AssemblyTemplateOutputs", "PartID", "%1 will no longer make it.",
                            "assembly template that makes it beside its own part",
                            "assembly templates that make it beside their own part"),
                    CountOf(&CDBAccess_AssemblyOutputs::CountForPart),
                    CountsOf(&CDBAccess_AssemblyOutputs::CountForParts)),
        unbuilt,
    };
}

// Steps 41 to 50: the lists of products and the suppliers' lists.
QList<CDeleteStep> ProductSteps()
{
    const QStringList products = Keys("products");
    const QStringList components = CDBRecord_ProductComponent::OwnerTables();
    const QStringList variants = CDBRecord_ProductVariant::OwnerTables();
    const QStringList suppliers = Keys("suppliers");
    // A product that is gone is named by its ID.
    const ConsequenceOperation productsNamed = [](IDatabaseConnection &db, const QString &ownerKey, const QString &id,
                                                  CDeleteCount &found, QString &error) {
        // The owner key picks the table: a part is looked up in VL_ProductParts, and another owner
        // of this step in VL_ProductComponents. COALESCE falls back to the product's ID where no
        // name is found, so the row is still listed and counted. ORDER BY 1 sorts by what is
        // shown.
        return NamesOf(db,
                       ownerKey == QLatin1String("parts")
                           ? QStringLiteral("SELECT COALESCE((SELECT P.Name FROM VL_Products P WHERE P.ID = "
                                            "VL_ProductParts.ProductID), ProductID) FROM VL_ProductParts WHERE "
                                            "PartID = ? ORDER BY 1")
                           : QStringLiteral("SELECT COALESCE((SELECT P.Name FROM VL_Products P WHERE P.ID = "
                                            "VL_ProductComponents.ProductID), ProductID) FROM VL_ProductComponents "
                                            "WHERE ComponentID = ? ORDER BY 1"),
                       id, found, error);
    };
    const ConsequenceOperationForIds productsNamedForIds = [](IDatabaseConnection &db, const QString &ownerKey,
                                                              const QStringList &ids, CDeleteCounts &found,
                                                              QString &error) {
        // Has to choose between the tables in the same way as the operation for a single ID, or
        // the two lists would tell different things about one record.
        const bool parts = ownerKey == QLatin1String("parts");
        // The join gives a row for each pair of key and product. Sorting by the second column
        // mixes the keys, but NamesOfIds gathers the rows by key and keeps their order, so the
        // names of each ID stay sorted.
        return NamesOfIds(db,
                          QStringLiteral("SELECT K.Key, COALESCE((SELECT P.Name FROM VL_Products P WHERE P.ID = "
                                         "L.ProductID), L.ProductID) FROM K JOIN %1 L ON L.%2 = K.Key ORDER BY 2")
                              .arg(parts ? QStringLiteral("VL_ProductParts") : QStringLiteral("VL_ProductComponents"),
                                   parts ? QStringLiteral("PartID") : QStringLiteral("ComponentID")),
                          ids, found, error);
    };
    // One step serves parts and the owners of components with one sentence. Its own reference
    // covers just VL_ProductParts, so the component column is added as a further one.
    CDeleteStep takenOut = Covering(ByOperation(Counted(44, Keys("parts") + components, "VL_ProductParts", "PartID",
                                                        "It will be taken out of %1: %2.", "product", "products",
                                                        CDeleteFill::CountAndNames),
                                                productsNamed, productsNamedForIds),
                                    {ConsequenceRef("VL_ProductComponents", "ComponentID")});
    return {
        Counted(41, CDBRecord_ProductPart::OwnerTables(), "VL_ProductParts", "ProductID",
                "Its list of %1 will be deleted (the parts themselves stay).", "part", "parts"),
        Covering(ByOperation(Counted(42, products, "VL_ProductInventory", "ProductID",
                                     "Its stock - %1 - will be deleted, with its history.", "lot", "lots"),
                             CountOf(&CDBAccess_ProductInventory::CountLotsOfProduct)),
                 {ConsequenceRef("VL_ProductStockMovements", "ProductID"),
                  ConsequenceRef("VL_ProductReservations", "ProductID"),
                  ConsequenceRef("VL_ProductMakes", "ProductID")}),
        Counted(43, components, "VL_ProductComponents", "ProductID",
                "Its list of %1 will be deleted (the products themselves stay).", "product", "products"),
        takenOut,
        ByOperation(Counted(45, variants, "VL_ProductVariants", "ProductID", "Its %1 will be deleted.", "variant",
                            "variants"),
                    CountOf(&CDBAccess_ProductVariants::CountForProduct)),
        ByOperation(Counted(46, variants, "VL_ProductVariants", "ProductID", "%1 of its variants will be deleted.",
                            "picture", "pictures"),
                    CountOf(&CDBAccess_ProductVariants::CountImagesOfProduct)),
        Counted(47, CDBRecord_ProductSupplier::OwnerTables(), "VL_ProductSuppliers", "ProductID",
                "Its list of %1 will be deleted (the suppliers themselves stay).", "supplier", "suppliers"),
        ByOperation(Counted(48, CDBRecord_PartSupplier::OwnerTables(), "VL_PartSuppliers", "PartID",
                            "Its list of %1 will be deleted (the suppliers themselves stay).", "supplier", "suppliers"),
                    CountOf(&CDBAccess_PartSuppliers::CountForPart), CountsOf(&CDBAccess_PartSuppliers::CountForParts)),
        // A part whose main supplier it was gets another.
        Covering(ByOperation(Counted(49, suppliers, "VL_PartSuppliers", "SupplierID",
                                     "It will be taken off the suppliers of %1: %2.", "part", "parts",
                                     CDeleteFill::CountAndNames),
                             [](IDatabaseConnection &db, const QString &, const QString &id, CDeleteCount &found,
                                QString &error) {
                                 // The names are fetched by the suppliers' own access class,
                                 // straight into the count's list.
                                 if (!CDBAccess_PartSuppliers::PartNamesOfSupplier(db, id, found.Names, error))
                                     return false;
                                 // The list gives the number too, so "2 parts" is followed by two
                                 // names. With more than five names the number stays whole while
                                 // NameList shortens the list.
                                 found.Rows = int(found.Names.size());
                                 return true;
                             }),
                 {ConsequenceRef("VL_Parts", "SupplierID")}),
        ByOperation(Counted(50, suppliers, "VL_ProductSuppliers", "SupplierID", "It will be taken off %1: %2.",
                            "product", "products", CDeleteFill::CountAndNames),
                    [](IDatabaseConnection &db, const QString &, const QString &id, CDeleteCount &found,
                       QString &error) {
                        // Works like the lookup of products above: a product whose name is not
                        // found is shown by its ID and still counts.
                        return NamesOf(db,
                                       QStringLiteral("SELECT COALESCE((SELECT P.Name FROM VL_Products P WHERE P.ID = "
                                                      "VL_ProductSuppliers.ProductID), ProductID) FROM "
                                                      "VL_ProductSuppliers WHERE SupplierID = ? ORDER BY 1"),
                                       id, found, error);
                    }),
    };
}

// Steps 51 to 61: rows that keep naming the record by a column of their own.
CDeleteStep LeftWithout(int number, const char *owner, const char *table, const char *column, const char *singular,
                        const char *plural, const char *word)
{
    // The condition comes from the column: rows that hold the record's ID there are counted. Two
    // parts of a category give "2 parts will be left without a category."
    CDeleteStep step = Counted(number, Keys(owner), table, column, "%1 will be left without %2.", singular, plural,
                               CDeleteFill::CountAndWord);
    // Holds the article as well ("a category"), because the text puts nothing before its second
    // mark.
    step.Word = QString::fromLatin1(word);
    return step;
}

// The sentences about rows that lose a name close the list, after those about deleted and detached
// rows. A kind of record can have several of these steps: a manufacturer of 4 parts and 1 machine
// gets two sentences, one from step 54 and one from step 55.
QList<CDeleteStep> LeftWithoutSteps()
{
    return {
        LeftWithout(51, "parts", "VL_JobWaste", "PartID", "waste entry", "waste entries", "a material"),
        LeftWithout(52, "customers", "VL_CustomerOrders", "CustomerID", "customer order", "customer orders",
                    "a customer"),
        LeftWithout(53, "suppliers", "VL_PurchaseOrders", "SupplierID", "purchase order", "purchase orders",
                    "a supplier"),
        LeftWithout(54, "manufacturers", "VL_Parts", "ManufacturerID", "part", "parts", "a manufacturer"),
        LeftWithout(55, "manufacturers", "VL_Machines", "ManufacturerID", "machine", "machines", "a manufacturer"),
        LeftWithout(56, TableKey::Jobs.latin1(), "VL_Assemblies", "JobID", "assembly", "assemblies", "a job"),
        LeftWithout(57, "machineGroups", "VL_Machines", "GroupID", "machine", "machines", "a group"),
        LeftWithout(58, "categories", "VL_Parts", "CategoryID", "part", "parts", "a category"),
        LeftWithout(59, "partAttributeGroups", "VL_PartAttributes", "GroupID", "attribute", "attributes", "a group"),
        LeftWithout(60, "productAttributeGroups", "VL_ProductAttributes", "GroupID", "attribute", "attributes",
                    "a group"),
        LeftWithout(61, "machineAttributeGroups", "VL_MachineAttributes", "GroupID", "attribute", "attributes",
                    "a group"),
    };
}

// The values a step's statement binds.
QVariantList ConsequenceValuesOf(const CDeleteStep &step, const QString &ownerKey, const QString &id)
{
    // The values have to follow the marks of the condition from left to right. Step 1 for a part
    // "7" binds "parts", "7"; step 40 binds "7", "7"; step 23 binds the product's ID and then the
    // shipped status.
    QVariantList values;
    if (step.Bind == CDeleteBind::OwnerKeyAndId)
        values.append(ownerKey);
    values.append(BindText(id));
    if (step.Bind == CDeleteBind::IdTwice)
        values.append(BindText(id));
    // The extra words come last, so a condition that uses them must have their marks after those
    // for the owner and the ID.
    return values + step.Words;
}

// Counts one step for one record. The result is false just on failure; a count of zero is a
// success.
bool CountStep(IDatabaseConnection &db, const CDeleteStep &step, const QString &ownerKey, const QString &id,
               CDeleteCount &count, QString &error)
{
    // The operation goes first, as ByOperation has emptied the condition of such a step and no
    // statement could be made from it.
    if (step.Operation)
        return step.Operation(db, ownerKey, id, count, error);
    // A negative number of rows signals that the statement failed.
    count.Rows = CountRowsWhere(db, step.Table, step.Condition, ConsequenceValuesOf(step, ownerKey, id), error);
    return count.Rows >= 0;
}

// The step's count for each of ids: by its operation for many IDs, else by its operation once
// per ID, else its statement for all of them, the ID's "?" written as K.Key (ExecOverKeyTable).
bool CountStepForIds(IDatabaseConnection &db, const CDeleteStep &step, const QString &ownerKey, const QStringList &ids,
                     CDeleteCounts &counts, QString &error)
{
    // The cheapest way comes first: a single call for the whole list of IDs.
    if (step.OperationForIds)
        return step.OperationForIds(db, ownerKey, ids, counts, error);
    // Costs one call for each ID, so a step that is often listed for many records gains from an
    // operation for many IDs.
    if (step.Operation) {
        for (const QString &id : ids) {
            // A fresh count for each ID, because operations such as NamesOf append their names to
            // what is there.
            CDeleteCount count;
            if (!step.Operation(db, ownerKey, id, count, error))
                return false;
            // Stores the whole count, names included, and leaves out IDs without rows as the other
            // two ways do.
            if (count.Rows > 0)
                counts.insert(id, count);
        }
        return true;
    }
    // Which "?" of the condition bind the ID (ConsequenceValuesOf): the others keep theirs.
    const QList<int> idMarks = step.Bind == CDeleteBind::Id              ? QList<int>{0}
                               : step.Bind == CDeleteBind::OwnerKeyAndId ? QList<int>{1}
                                                                         : QList<int>{0, 1};
    // Rewrites the condition mark by mark: "OwnerTable = ? AND OwnerID = ?" becomes "OwnerTable =
    // ? AND OwnerID = K.Key". Each "?" is taken for a mark, even inside quotes, so a condition
    // must not contain one as plain text.
    QString condition;
    int mark = 0;
    for (const QChar c : step.Condition) {
        if (c != QLatin1Char('?')) {
            condition.append(c);
            continue;
        }
        condition.append(idMarks.contains(mark) ? QStringLiteral("K.Key") : QStringLiteral("?"));
        ++mark;
    }
    // Same order as in ConsequenceValuesOf but without the ID, whose marks are gone. An ID bound
    // here as well would shift the values behind it.
    QVariantList values;
    if (step.Bind == CDeleteBind::OwnerKeyAndId)
        values.append(ownerKey);
    values += step.Words;
    QHash<QString, int> counted;
    // The inner statement is counted once per key of the list. Both parts go into the text in one
    // arg call, so a percent sign in the condition is not taken for a placeholder.
    if (!CountForEachKey(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(step.Table, condition), ids, values,
                         counted, error))
        return false;
    for (auto each = counted.cbegin(); each != counted.cend(); ++each) {
        // Reading counts with the key creates the entry, which is why the check for zero comes
        // first.
        if (each.value() > 0)
            counts[each.key()].Rows = each.value();
    }
    return true;
}

// For each step, the steps whose counts run at its turn, in step order.
const QList<QList<int>> &CountsAtTurns()
{
    // Worked out on the first call and kept. It depends on nothing but the step table, which does
    // not change once built.
    static const QList<QList<int>> turns = [] {
        const QList<CDeleteStep> &steps = DeleteSteps();
        // Both levels hold positions in the step table, which start at 0, and not step numbers.
        // The list at position 18 (step 19) holds 18 and 21, that is steps 19 and 22; the list at
        // position 21 is empty, as step 22 has been counted by then.
        QList<QList<int>> made(steps.size());
        for (int i = 0; i < steps.size(); ++i) {
            for (int j = 0; j < steps.size(); ++j) {
                // A step whose turn is the number of no step would land in no list and never be
                // counted, so its sentence would silently be missing. Going through j upwards
                // keeps the counts of one turn in step order.
                if (steps.at(j).Turn() == steps.at(i).Number)
                    made[i].append(j);
            }
        }
        return made;
    }();
    return turns;
}

} // namespace

// The singular is used for exactly 1: 1 gives "1 picture", while 0 and 3 give "0 pictures" and "3
// pictures".
QString FormatCount(int count, const QString &singular, const QString &plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? singular : plural);
}

// Seven names give the first five and "and 2 more", parted by commas; five names or fewer are all
// shown. An empty list gives an empty text.
QString NameList(const QStringList &names)
{
    QStringList shown = names.mid(0, ShownNames);
    if (names.size() > ShownNames)
        shown.append(QStringLiteral("and %1 more").arg(names.size() - ShownNames));
    return shown.join(QStringLiteral(", "));
}

// Turns a count into the finished sentence. An empty text means there is nothing to say, and both
// listing functions leave it out.
QString CDeleteStep::Sentence(const CDeleteCount &count) const
{
    const int n = count.Rows;
    // Covers a step that found no rows as well as an ID that has no entry in the counts.
    if (n <= 0)
        return QString();
    const QString counted = FormatCount(n, Singular, Plural);
    switch (Fill) {
    case CDeleteFill::Count:
        return Text.arg(counted);
    case CDeleteFill::CountAndWord:
        // Both marks are filled by one call, here and below. With two calls in a row, a "%2"
        // inside the first value would be replaced by the second.
        return Text.arg(counted, Word);
    case CDeleteFill::CountAndItThem:
        return Text.arg(counted, n == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    case CDeleteFill::CountAndIsAre:
        return Text.arg(counted, n == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    case CDeleteFill::CountAndNames:
        // The number comes from Rows and the names from the list, so an operation for this fill
        // has to set both.
        return Text.arg(counted, NameList(count.Names));
    // The text has no mark for a number, as in step 28: one row or ten give the same "It will be
    // taken off the schedule."
    case CDeleteFill::NoNumber:
        break;
    }
    return Text;
}

// The order of the five lists is the order of the sentences. CountsAtTurns and the listing
// functions go by position, so a new step belongs where its number puts it, and a step moved
// forward with CountedAtTurnOf must still find its turn ahead of it.
const QList<CDeleteStep> &DeleteSteps()
{
    static const QList<CDeleteStep> steps =
        CountSteps() + OrderAndMachineSteps() + ProductionSteps() + ProductSteps() + LeftWithoutSteps();
    return steps;
}

bool ListDeleteConsequences(IDatabaseConnection &db, const QString &ownerKey, const QString &id,
                            DeleteConsequences &lines, QString &error)
{
    // Sentences are added while the steps run, so after a failure lines may hold those of earlier
    // steps. The caller has to go by the return value.
    lines.clear();
    const QList<CDeleteStep> &steps = DeleteSteps();
    const QList<QList<int>> &turns = CountsAtTurns();
    // One place per step, by position, so a count taken at an earlier turn waits here until its
    // step's sentence is due.
    QList<CDeleteCount> counts(steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        const CDeleteStep &step = steps.at(i);
        if (!step.AppliesTo(ownerKey))
            continue;
        // For a customer order, the turn of step 19 counts the order lines and the reservations.
        // The sentence of step 22 later reads its number from that moment.
        for (const int counted : turns.at(i)) {
            if (steps.at(counted).AppliesTo(ownerKey)
                && !CountStep(db, steps.at(counted), ownerKey, id, counts[counted], error))
                return false;
        }
        // The count of this step was taken at this turn or at an earlier one. For a step counted
        // earlier the loop above did not run its count again.
        const QString sentence = step.Sentence(counts.at(i));
        if (!sentence.isEmpty())
            lines.append(sentence);
    }
    return true;
}

bool ListDeleteConsequencesOfIds(IDatabaseConnection &db, const QString &ownerKey, const QStringList &ids,
                                 QList<DeleteConsequences> &lines, QString &error)
{
    // One list per ID given, repeats included, so the caller can match lines to ids by position.
    // After a failure the lists are all still empty, because wording starts once the counting is
    // done.
    lines = QList<DeleteConsequences>(ids.size());
    if (ids.isEmpty())
        return true;
    // Each ID counted once.
    QStringList distinct = ids;
    // A repeated ID in the key table could have its rows counted or its names listed twice. The
    // counts go by the distinct IDs, and the answer below goes by ids again.
    distinct.removeDuplicates();
    const QList<CDeleteStep> &steps = DeleteSteps();
    const QList<QList<int>> &turns = CountsAtTurns();
    // One table of counts per step, each from ID to count, where an ID without rows may be absent.
    QList<CDeleteCounts> counts(steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        if (!steps.at(i).AppliesTo(ownerKey))
            continue;
        // Uses the same turns as the listing for one record, so the counts run in the same order.
        for (const int counted : turns.at(i)) {
            if (steps.at(counted).AppliesTo(ownerKey)
                && !CountStepForIds(db, steps.at(counted), ownerKey, distinct, counts[counted], error))
                return false;
        }
    }
    // Runs over the original list, so an ID given twice gets the same sentences in both places
    // without another statement.
    for (int k = 0; k < ids.size(); ++k) {
        for (int i = 0; i < steps.size(); ++i) {
            if (!steps.at(i).AppliesTo(ownerKey))
                continue;
            // An ID without an entry gets a default count here, and Sentence answers that with an
            // empty text.
            const QString sentence = steps.at(i).Sentence(counts.at(i).value(ids.at(k)));
            if (!sentence.isEmpty())
                lines[k].append(sentence);
        }
    }
    return true;
}

// Puts the sentences for a set of keys of one collection into a JSON answer. The answer is touched
// only after the listing has succeeded, so on failure it stays as the caller passed it.
bool consequencesOfKeys(IDatabaseConnection &db, const QString &jsonKey, const QStringList &keys, QJsonObject &answer,
                        QString &error)
{
    QList<DeleteConsequences> lines;
    if (!ListDeleteConsequencesOfIds(db, jsonKey, keys, lines, error))
        return false;
    QJsonArray records;
    bool any = false;
    for (int k = 0; k < keys.size(); ++k) {
        // Becomes true as soon as one record has a sentence and stays so, which lets the reader of
        // the answer tell at once whether there is anything to show.
        any = any || !lines.at(k).isEmpty();
        // A record without consequences is still listed, with an empty array, so the records match
        // the keys in number and order.
        records.append(QJsonObject{{QStringLiteral("key"), keys.at(k)},
                                   {QStringLiteral("consequences"), QJsonArray::fromStringList(lines.at(k))}});
    }
    // Key "7" with three files gives a record with that key and the single sentence "3 files will
    // be deleted.", and "any" is true. No keys at all give an empty array and false.
    answer.insert(QStringLiteral("records"), records);
    answer.insert(QStringLiteral("any"), any);
    return true;
}
