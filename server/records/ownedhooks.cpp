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
#include "server/machines/machineattribute.h"
#include "server/machines/machinerules.h"
#include "server/production/assemblyoutput.h"
#include "server/production/jobtemplate.h"
#include "server/production/jobtemplaterules.h"
#include "server/production/substitute.h"
#include "server/production/templatepart.h"
#include "server/production/templaterules.h"

// Addresses and contacts have no rules beyond their own checks.
COwnedHooks<CDBRecord_Address> OwnedHooksFor(const CDBRecord_Address *)
{
    return {};
}

COwnedHooks<CDBRecord_Contact> OwnedHooksFor(const CDBRecord_Contact *)
{
    return {};
}

COwnedHooks<CDBRecord_ProductPart> OwnedHooksFor(const CDBRecord_ProductPart *)
{
    COwnedHooks<CDBRecord_ProductPart> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_ProductPart &line, bool adding) {
        return validateProductPart(db, line, adding);
    };
    hooks.DecorateRow = [](IDatabaseConnection &db, const CDBRecord_ProductPart &line, const CMayView &) {
        return decoratePartLine(db, line);
    };
    return hooks;
}

COwnedHooks<CDBRecord_PartSupplier> OwnedHooksFor(const CDBRecord_PartSupplier *)
{
    COwnedHooks<CDBRecord_PartSupplier> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_PartSupplier &line, bool adding) {
        return validatePartSupplier(db, line, adding);
    };
    hooks.ChangeWrite = [](IDatabaseConnection &db, const CDBRecord_PartSupplier &stored,
                           const CDBRecord_PartSupplier &changed,
                           const CMayView &mayView) { return changePartSupplier(db, stored, changed, mayView); };
    hooks.SideEffect = choosePreferredSupplier;
    hooks.DecorateRow = decoratePartSupplier;
    hooks.DeleteWrite = [](IDatabaseConnection &db, const CDBRecord_PartSupplier &stored, const QString &) {
        return deletePartSupplier(db, stored);
    };
    return hooks;
}

COwnedHooks<CDBRecord_ProductSupplier> OwnedHooksFor(const CDBRecord_ProductSupplier *)
{
    COwnedHooks<CDBRecord_ProductSupplier> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_ProductSupplier &line, bool adding) {
        return validateProductSupplier(db, line, adding);
    };
    hooks.DecorateRow = decorateProductSupplier;
    return hooks;
}

COwnedHooks<CDBRecord_ProductVariant> OwnedHooksFor(const CDBRecord_ProductVariant *)
{
    COwnedHooks<CDBRecord_ProductVariant> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_ProductVariant &variant, bool adding) {
        return validateProductVariant(db, variant, adding);
    };
    hooks.DecorateRow = [](IDatabaseConnection &db, const CDBRecord_ProductVariant &variant, const CMayView &) {
        return decorateProductVariant(db, variant);
    };
    hooks.DeleteCheck = checkVariantUnused;
    hooks.DeleteWrite = [](IDatabaseConnection &db, const CDBRecord_ProductVariant &stored, const QString &) {
        return deleteProductVariant(db, stored);
    };
    return hooks;
}

COwnedHooks<CDBRecord_ProductComponent> OwnedHooksFor(const CDBRecord_ProductComponent *)
{
    COwnedHooks<CDBRecord_ProductComponent> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_ProductComponent &line, bool adding) {
        return validateProductComponent(db, line, adding);
    };
    hooks.AddOnly = resolveComponentVariant;
    hooks.DecorateRow = [](IDatabaseConnection &db, const CDBRecord_ProductComponent &line, const CMayView &) {
        return decorateProductComponent(db, line);
    };
    return hooks;
}

COwnedHooks<CDBRecord_MachineGroupAttribute> OwnedHooksFor(const CDBRecord_MachineGroupAttribute *)
{
    COwnedHooks<CDBRecord_MachineGroupAttribute> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_MachineGroupAttribute &attribute, bool) {
        return checkMachineGroupAttributeUnique(db, attribute, QStringLiteral("The group"));
    };
    hooks.SideEffect = [](IDatabaseConnection &db, const CDBRecord_MachineGroupAttribute &attribute, bool) {
        giveAttributeToGroupMachines(db, attribute);
    };
    return hooks;
}

COwnedHooks<CDBRecord_AssemblyOutput> OwnedHooksFor(const CDBRecord_AssemblyOutput *)
{
    COwnedHooks<CDBRecord_AssemblyOutput> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_AssemblyOutput &line, bool adding) {
        return validateAssemblyOutput(db, line, adding);
    };
    hooks.DecorateRow = [](IDatabaseConnection &db, const CDBRecord_AssemblyOutput &line, const CMayView &) {
        return decorateAssemblyOutput(db, line);
    };
    hooks.DeleteCheck = checkMadePartStays;
    return hooks;
}

COwnedHooks<CDBRecord_AssemblySubstitute> OwnedHooksFor(const CDBRecord_AssemblySubstitute *)
{
    COwnedHooks<CDBRecord_AssemblySubstitute> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_AssemblySubstitute &line, bool adding) {
        return validateAssemblySubstitute(db, line, adding);
    };
    hooks.DecorateRow = [](IDatabaseConnection &db, const CDBRecord_AssemblySubstitute &line, const CMayView &) {
        return decorateAssemblySubstitute(db, line);
    };
    return hooks;
}

COwnedHooks<CDBRecord_MachineAttribute> OwnedHooksFor(const CDBRecord_MachineAttribute *)
{
    COwnedHooks<CDBRecord_MachineAttribute> hooks;
    // A change finds its group right after the name check; an add only once its date is set.
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_MachineAttribute &attribute, bool adding) {
        CRuleResponse refused = checkMachineAttributeUnique(db, attribute, QStringLiteral("The machine"));
        if (refused || adding)
            return refused;
        return ensureMachineAttributeGroup(db, attribute);
    };
    hooks.AddOnly = ensureMachineAttributeGroup;
    return hooks;
}

COwnedHooks<CDBRecord_AssemblyTemplatePart> OwnedHooksFor(const CDBRecord_AssemblyTemplatePart *)
{
    COwnedHooks<CDBRecord_AssemblyTemplatePart> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_AssemblyTemplatePart &line, bool adding) {
        return validateAssemblyTemplatePart(db, line, adding);
    };
    hooks.DecorateRow = [](IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line, const CMayView &) {
        return decorateTemplatePart(db, line);
    };
    hooks.SideEffect = [](IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line, bool) {
        handPartMachineAttributesToTemplate(db, line);
    };
    hooks.DeleteWrite = [](IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line, const QString &) {
        return deleteTemplatePartWithSubstitutes(db, line);
    };
    return hooks;
}

COwnedHooks<CDBRecord_JobTemplateLine> OwnedHooksFor(const CDBRecord_JobTemplateLine *)
{
    COwnedHooks<CDBRecord_JobTemplateLine> hooks;
    hooks.Validate = [](IDatabaseConnection &db, CDBRecord_JobTemplateLine &line, bool adding) {
        return validateJobTemplateLine(db, line, adding);
    };
    hooks.DecorateRow = [](IDatabaseConnection &db, const CDBRecord_JobTemplateLine &line, const CMayView &) {
        return decorateJobTemplateLine(db, line);
    };
    return hooks;
}
