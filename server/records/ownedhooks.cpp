/*
 * Fills in, for one owned record type after another, the callbacks that the owned-record routes
 * run at fixed points of an add, a change, a list or a delete. Each overload starts from an empty
 * COwnedHooks and sets just the members for which its type has a rule, so an unset member leaves
 * the route's plain step in place. The pointer parameter only selects the overload and is null
 * when the call comes through OwnedHooks, so it must not be read. Rules with a fitting signature
 * are assigned directly; lambdas and two small adapters fit the others. The lambdas capture
 * nothing but function pointers, so no state passes from one request to the next.
 */
#include "server/records/ownedhooks.h"

#include "server/catalogue/address.h"
#include "server/catalogue/component.h"
#include "server/catalogue/contact.h"
#include "server/catalogue/partsupplier.h"
#include "server/catalogue/productpart.h"
#include "server/catalogue/productrules.h"
#include "server/catalogue/productsupplier.h"
#include "server/catalogue/productvariant.h"
#include "server/catalogue/supplierrules.h"
#include "server/catalogue/variantrules.h"
#include "server/db/rightsareas.h"
#include "server/machines/jobrowrules.h"
#include "server/machines/jobrowviews.h"
#include "server/machines/machineattribute.h"
#include "server/machines/machinerules.h"
#include "server/production/assemblyoutput.h"
#include "server/production/jobattribute.h"
#include "server/production/jobmachine.h"
#include "server/production/jobtemplate.h"
#include "server/production/jobtemplaterules.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"
#include "server/production/templaterules.h"

namespace {

// A row's decoration that shows nothing of other areas: what the caller may view does not
// matter to it.
template <typename R>
auto OwnedWhateverMayBeViewed(QJsonObject (*decorate)(IDatabaseConnection &, const R &))
{
    // The function pointer is captured by value, so the lambda stays usable after this function
    // has returned. The view rights are dropped here: a decoration that shows fields of another
    // area cannot use this adapter and has to be assigned directly, as decoratePartSupplier is, to
    // receive them.
    return [decorate](IDatabaseConnection &db, const R &record, const CMayView &) { return decorate(db, record); };
}

// A delete of its own that does not note who deleted.
template <typename R>
auto WhoeverDeletes(CRuleResponse (*remove)(IDatabaseConnection &, const R &))
{
    // The caller's name stops here. A delete that has to record it needs a lambda of its own, as
    // job waste has.
    return [remove](IDatabaseConnection &db, const R &stored, const QString &) { return remove(db, stored); };
}

} // namespace

// Addresses and contacts have no rules beyond their own checks.
COwnedHooks<CDBRecord_Address> OwnedHooksFor(const CDBRecord_Address *)
{
    // Every callback is left empty and every text null. The definition is still needed: the header
    // declares this overload, and overload resolution prefers it to the template that would return
    // the same.
    return {};
}

COwnedHooks<CDBRecord_Contact> OwnedHooksFor(const CDBRecord_Contact *)
{
    return {};
}

// The two row hooks serve different answers: DecorateRow those to an add or a change, WriteRows
// the lists. A key added to decoratePartLine therefore has to be added to writePartLines too, or a
// line would look different in a list than in the answer to its own change.
COwnedHooks<CDBRecord_ProductPart> OwnedHooksFor(const CDBRecord_ProductPart *)
{
    COwnedHooks<CDBRecord_ProductPart> hooks;
    hooks.Validate = validateProductPart;
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_ProductPart>(decoratePartLine);
    // A bill of thousands of lines reads its parts in one statement, not one each, and is
    // written as text.
    hooks.WriteRows = [](IDatabaseConnection &db, const QList<CDBRecord_ProductPart> &lines, const CMayView &,
                         CJsonText &json) { writePartLines(db, lines, json); };
    return hooks;
}

COwnedHooks<CDBRecord_PartSupplier> OwnedHooksFor(const CDBRecord_PartSupplier *)
{
    COwnedHooks<CDBRecord_PartSupplier> hooks;
    hooks.Validate = validatePartSupplier;
    // The update is left wholly to changePartSupplier, which sees the stored line beside the
    // changed one and builds the answer itself, hence the view rights passed to it. The user name
    // is not handed on.
    hooks.ChangeWrite = [](IDatabaseConnection &db, const CDBRecord_PartSupplier &stored,
                           const CDBRecord_PartSupplier &changed, const CMayView &mayView,
                           const QString &) { return changePartSupplier(db, stored, changed, mayView); };
    // Runs once the line is already written and returns nothing, so it cannot refuse the line. The
    // adding flag goes along because the choice is told whether the line is new.
    hooks.SideEffect = [](IDatabaseConnection &db, const CDBRecord_PartSupplier &line, bool adding, const QString &) {
        choosePreferredSupplier(db, line, adding);
    };
    hooks.DecorateRow = decoratePartSupplier;
    hooks.DeleteWrite = WhoeverDeletes<CDBRecord_PartSupplier>(deletePartSupplier);
    return hooks;
}

COwnedHooks<CDBRecord_ProductSupplier> OwnedHooksFor(const CDBRecord_ProductSupplier *)
{
    COwnedHooks<CDBRecord_ProductSupplier> hooks;
    hooks.Validate = validateProductSupplier;
    hooks.DecorateRow = decorateProductSupplier;
    return hooks;
}

COwnedHooks<CDBRecord_ProductVariant> OwnedHooksFor(const CDBRecord_ProductVariant *)
{
    COwnedHooks<CDBRecord_ProductVariant> hooks;
    hooks.Validate = validateProductVariant;
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_ProductVariant>(decorateProductVariant);
    // The check comes before DeleteWrite, so a refused variant never reaches deleteProductVariant.
    hooks.DeleteCheck = checkVariantUnused;
    hooks.DeleteWrite = WhoeverDeletes<CDBRecord_ProductVariant>(deleteProductVariant);
    return hooks;
}

COwnedHooks<CDBRecord_ProductComponent> OwnedHooksFor(const CDBRecord_ProductComponent *)
{
    COwnedHooks<CDBRecord_ProductComponent> hooks;
    hooks.Validate = validateProductComponent;
    // On an add this follows Validate, so validateProductComponent sees the record as it was
    // before resolveComponentVariant worked on it.
    hooks.AddOnly = resolveComponentVariant;
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_ProductComponent>(decorateProductComponent);
    return hooks;
}

COwnedHooks<CDBRecord_MachineGroupAttribute> OwnedHooksFor(const CDBRecord_MachineGroupAttribute *)
{
    COwnedHooks<CDBRecord_MachineGroupAttribute> hooks;
    // The adding flag is ignored: an add and a change pass the same check. The text names the
    // owner, where machine attributes pass "The machine".
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_MachineGroupAttribute &attribute, bool) {
        return checkMachineGroupAttributeUnique(db, attribute, QStringLiteral("The group"));
    };
    // The flag is ignored here as well, so a changed attribute is handed to the group's machines
    // just as a new one is.
    hooks.SideEffect = [](IDatabaseConnection &db, const CDBRecord_MachineGroupAttribute &attribute, bool,
                          const QString &) { giveAttributeToGroupMachines(db, attribute); };
    return hooks;
}

COwnedHooks<CDBRecord_AssemblyOutput> OwnedHooksFor(const CDBRecord_AssemblyOutput *)
{
    COwnedHooks<CDBRecord_AssemblyOutput> hooks;
    hooks.Validate = validateAssemblyOutput;
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_AssemblyOutput>(decorateAssemblyOutput);
    // Only the check is special; with no DeleteWrite set, a delete that passes it is the plain
    // one.
    hooks.DeleteCheck = checkMadePartStays;
    return hooks;
}

COwnedHooks<CDBRecord_AssemblySubstitute> OwnedHooksFor(const CDBRecord_AssemblySubstitute *)
{
    COwnedHooks<CDBRecord_AssemblySubstitute> hooks;
    hooks.Validate = validateAssemblySubstitute;
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_AssemblySubstitute>(decorateAssemblySubstitute);
    return hooks;
}

COwnedHooks<CDBRecord_MachineAttribute> OwnedHooksFor(const CDBRecord_MachineAttribute *)
{
    COwnedHooks<CDBRecord_MachineAttribute> hooks;
    // A change finds its group right after the name check; an add only once its date is set.
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_MachineAttribute &attribute, bool adding) {
        // The name check comes first so that a refused attribute never gets as far as its group.
        // When adding, its result is returned as it stands, refusal or not; a change that passes
        // goes on and answers with the result of the group step.
        CRuleResponse refused = checkMachineAttributeUnique(db, attribute, QStringLiteral("The machine"));
        if (refused || adding)
            return refused;
        return ensureMachineAttributeGroup(db, attribute);
    };
    // The add's half of the split: Validate returns before the group step when adding, so without
    // this line a new attribute would get no group step at all.
    hooks.AddOnly = ensureMachineAttributeGroup;
    // The stored row's "group" lies under every change's body: a change files the attribute
    // by name only when its body names the group.
    hooks.ReadChangeBody = [](CDBRecord_MachineAttribute &attribute, const QJsonObject &body) {
        // Presence counts, not the value: a body with "group" set to null or to an empty text
        // gives true, while a body without the key gives false even though the merged record holds
        // the stored group.
        attribute.GroupGiven = body.contains(QStringLiteral("group"));
    };
    return hooks;
}

COwnedHooks<CDBRecord_AssemblyTemplatePart> OwnedHooksFor(const CDBRecord_AssemblyTemplatePart *)
{
    COwnedHooks<CDBRecord_AssemblyTemplatePart> hooks;
    hooks.Validate = validateAssemblyTemplatePart;
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_AssemblyTemplatePart>(decorateTemplatePart);
    // Runs after a change as well as after an add, since the flag is ignored.
    hooks.SideEffect = [](IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line, bool, const QString &) {
        handPartMachineAttributesToTemplate(db, line);
    };
    hooks.DeleteWrite = WhoeverDeletes<CDBRecord_AssemblyTemplatePart>(deleteTemplatePartWithSubstitutes);
    return hooks;
}

COwnedHooks<CDBRecord_JobTemplateLine> OwnedHooksFor(const CDBRecord_JobTemplateLine *)
{
    COwnedHooks<CDBRecord_JobTemplateLine> hooks;
    hooks.Validate = validateJobTemplateLine;
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_JobTemplateLine>(decorateJobTemplateLine);
    return hooks;
}

namespace {

// The attribute rules of one kind, on the kind's record: the rows are one layout.
template <int K>
COwnedHooks<CDBRecord_JobAttributeOf<K>> JobAttributeHooks(CRuleResponse (*check)(IDatabaseConnection &,
                                                                                  const CDBRecord_JobAttribute &, bool))
{
    // The check takes the record as const, so unlike other Validate rules it can refuse an
    // attribute but not fill in its fields.
    COwnedHooks<CDBRecord_JobAttributeOf<K>> hooks;
    hooks.Validate = [check](IDatabaseConnection &db, CDBRecord_JobAttributeOf<K> &attribute, bool adding) {
        return check(db, attribute, adding);
    };
    // Both kinds share one list decoration and differ only in the last argument: K = 1 passes
    // true, K = 0 passes false.
    hooks.DecorateList = [](IDatabaseConnection &db, const QString &table, const QString &key, QJsonObject &answer,
                            const CMayView &) { decorateJobAttributes(db, table, key, answer, K == 1); };
    return hooks;
}

} // namespace

COwnedHooks<CDBRecord_JobAttributeOf<1>> OwnedHooksFor(const CDBRecord_JobAttributeOf<1> *)
{
    // Kind 1 is the required attributes, kind 0 the preferred ones. Both checks have the same
    // signature, so the compiler would not notice a check paired with the wrong number.
    return JobAttributeHooks<1>(checkRequiredAttributeOnce);
}

COwnedHooks<CDBRecord_JobAttributeOf<0>> OwnedHooksFor(const CDBRecord_JobAttributeOf<0> *)
{
    return JobAttributeHooks<0>(checkPreferredAttributeOnce);
}

COwnedHooks<CDBRecord_MachineRequirement> OwnedHooksFor(const CDBRecord_MachineRequirement *)
{
    COwnedHooks<CDBRecord_MachineRequirement> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_MachineRequirement &requirement, bool adding) {
        return validateMachineRequirement(db, requirement, adding);
    };
    return hooks;
}

COwnedHooks<CDBRecord_TemplateMachine> OwnedHooksFor(const CDBRecord_TemplateMachine *)
{
    COwnedHooks<CDBRecord_TemplateMachine> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_TemplateMachine &row, bool adding) {
        return validateTemplateMachine(db, row, adding);
    };
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_TemplateMachine>(decorateTemplateMachine);
    // The owner's table is not passed on: the decoration works from the owner's key alone.
    hooks.DecorateList = [](IDatabaseConnection &db, const QString &, const QString &key, QJsonObject &answer,
                            const CMayView &) { decorateTemplateMachines(db, key, answer); };
    return hooks;
}

COwnedHooks<CDBRecord_TemplateWaste> OwnedHooksFor(const CDBRecord_TemplateWaste *)
{
    COwnedHooks<CDBRecord_TemplateWaste> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_TemplateWaste &row, bool adding) {
        return validateTemplateWaste(db, row, adding);
    };
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_TemplateWaste>(decorateTemplateWasteItem);
    hooks.DecorateList = [](IDatabaseConnection &db, const QString &, const QString &key, QJsonObject &answer,
                            const CMayView &) { decorateTemplateWaste(db, key, answer); };
    return hooks;
}

COwnedHooks<CDBRecord_JobMachine> OwnedHooksFor(const CDBRecord_JobMachine *)
{
    COwnedHooks<CDBRecord_JobMachine> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_JobMachine &row, bool adding) {
        return validateJobMachine(db, row, adding);
    };
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_JobMachine>(decorateJobMachine);
    // Assigned directly, so it receives the owner's table and the view rights, which the list
    // decorations of the template rows do not.
    hooks.DecorateList = decorateJobMachines;
    hooks.DeleteWrite = WhoeverDeletes<CDBRecord_JobMachine>(deleteJobMachine);
    // Text for people only; setting it refuses nothing, so it has to be kept in step with the rule
    // that does.
    hooks.OwnerTableNote = QStringLiteral("\"assemblies\"; a job (\"jobs\") is refused (409): machines are put "
                                          "down for each of its assemblies");
    return hooks;
}

// Job waste is written through the waste ledger, which keeps the stock it takes in line with
// the entry: an entry that names a material changes part lots as well.
COwnedHooks<CDBRecord_JobWaste> OwnedHooksFor(const CDBRecord_JobWaste *)
{
    COwnedHooks<CDBRecord_JobWaste> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_JobWaste &row, bool adding) {
        return validateJobWaste(db, row, adding);
    };
    // These three members belong together: the area, the condition in words and the condition in
    // code. An entry with an empty PartID needs no right beyond its own area; one that names a
    // part also needs the "change" right for the part inventory. A new condition has to go into
    // both the text and the lambda.
    hooks.FurtherArea = RightsArea::PartInventory;
    hooks.FurtherAreaWhen = QStringLiteral("when the entry names a material (\"partId\")");
    hooks.AsksFurtherArea = [](const CDBRecord_JobWaste &entry) { return !entry.PartID.isEmpty(); };
    hooks.OwnerTableNote = QStringLiteral("\"assemblies\"; a job (\"jobs\") is refused (409): waste is put down "
                                          "for each of its assemblies");
    hooks.AddWrite = [](IDatabaseConnection &db, CDBRecord_JobWaste &entry, const QString &userName) {
        // Taken once and used twice, so that the entry's DateAdded and the time given to the
        // ledger are the same; two calls could give different times.
        const QString stamp = StampOrNow(QString());
        entry.DateAdded = stamp;
        QString message;
        const int result = CDBAccess_JobWaste::AddEntry(db, entry, userName, stamp, message);
        return jobWasteResponse(db, result, entry, message, 201, QStringLiteral("adding"));
    };
    hooks.ChangeWrite = [](IDatabaseConnection &db, const CDBRecord_JobWaste &, const CDBRecord_JobWaste &changed,
                           const CMayView &, const QString &userName) {
        // The changed record is const, so ChangeEntry works on a copy. With result 0 the answer
        // shows that copy as ChangeEntry left it; with another result, say 2, it is built from the
        // record as it was passed in. The stored record is not used.
        CDBRecord_JobWaste entry = changed;
        QString message;
        const int result = CDBAccess_JobWaste::ChangeEntry(db, entry, userName, StampOrNow(QString()), message);
        return jobWasteResponse(db, result, result == 0 ? entry : changed, message, 200, QStringLiteral("changing"));
    };
    hooks.DecorateRow = OwnedWhateverMayBeViewed<CDBRecord_JobWaste>(decorateJobWasteItem);
    hooks.DecorateList = decorateJobWaste;
    // Written out instead of using WhoeverDeletes because RemoveEntry takes the user name and a
    // time. As in the add and the change, jobWasteResponse turns the result and message into the
    // answer, here with 204 as the status of success.
    hooks.DeleteWrite = [](IDatabaseConnection &db, const CDBRecord_JobWaste &stored, const QString &userName) {
        QString message;
        const int result = CDBAccess_JobWaste::RemoveEntry(db, stored, userName, StampOrNow(QString()), message);
        return jobWasteResponse(db, result, stored, message, 204, QStringLiteral("deleting"));
    };
    return hooks;
}
