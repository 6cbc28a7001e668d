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

namespace {

// A row's decoration that shows nothing of other areas: what the caller may view does not
// matter to it.
template <typename R>
auto WhateverMayBeViewed(QJsonObject (*decorate)(IDatabaseConnection &, const R &))
{
    return [decorate](IDatabaseConnection &db, const R &record, const CMayView &) { return decorate(db, record); };
}

// A delete of its own that does not note who deleted.
template <typename R>
auto WhoeverDeletes(CRuleResponse (*remove)(IDatabaseConnection &, const R &))
{
    return [remove](IDatabaseConnection &db, const R &stored, const QString &) { return remove(db, stored); };
}

} // namespace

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
    hooks.Validate = validateProductPart;
    hooks.DecorateRow = WhateverMayBeViewed<CDBRecord_ProductPart>(decoratePartLine);
    return hooks;
}

COwnedHooks<CDBRecord_PartSupplier> OwnedHooksFor(const CDBRecord_PartSupplier *)
{
    COwnedHooks<CDBRecord_PartSupplier> hooks;
    hooks.Validate = validatePartSupplier;
    hooks.ChangeWrite = [](IDatabaseConnection &db, const CDBRecord_PartSupplier &stored,
                           const CDBRecord_PartSupplier &changed,
                           const CMayView &mayView) { return changePartSupplier(db, stored, changed, mayView); };
    hooks.SideEffect = choosePreferredSupplier;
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
    hooks.DecorateRow = WhateverMayBeViewed<CDBRecord_ProductVariant>(decorateProductVariant);
    hooks.DeleteCheck = checkVariantUnused;
    hooks.DeleteWrite = WhoeverDeletes<CDBRecord_ProductVariant>(deleteProductVariant);
    return hooks;
}

COwnedHooks<CDBRecord_ProductComponent> OwnedHooksFor(const CDBRecord_ProductComponent *)
{
    COwnedHooks<CDBRecord_ProductComponent> hooks;
    hooks.Validate = validateProductComponent;
    hooks.AddOnly = resolveComponentVariant;
    hooks.DecorateRow = WhateverMayBeViewed<CDBRecord_ProductComponent>(decorateProductComponent);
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
    hooks.Validate = validateAssemblyOutput;
    hooks.DecorateRow = WhateverMayBeViewed<CDBRecord_AssemblyOutput>(decorateAssemblyOutput);
    hooks.DeleteCheck = checkMadePartStays;
    return hooks;
}

COwnedHooks<CDBRecord_AssemblySubstitute> OwnedHooksFor(const CDBRecord_AssemblySubstitute *)
{
    COwnedHooks<CDBRecord_AssemblySubstitute> hooks;
    hooks.Validate = validateAssemblySubstitute;
    hooks.DecorateRow = WhateverMayBeViewed<CDBRecord_AssemblySubstitute>(decorateAssemblySubstitute);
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
    hooks.Validate = validateAssemblyTemplatePart;
    hooks.DecorateRow = WhateverMayBeViewed<CDBRecord_AssemblyTemplatePart>(decorateTemplatePart);
    hooks.SideEffect = [](IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line, bool) {
        handPartMachineAttributesToTemplate(db, line);
    };
    hooks.DeleteWrite = WhoeverDeletes<CDBRecord_AssemblyTemplatePart>(deleteTemplatePartWithSubstitutes);
    return hooks;
}

COwnedHooks<CDBRecord_JobTemplateLine> OwnedHooksFor(const CDBRecord_JobTemplateLine *)
{
    COwnedHooks<CDBRecord_JobTemplateLine> hooks;
    hooks.Validate = validateJobTemplateLine;
    hooks.DecorateRow = WhateverMayBeViewed<CDBRecord_JobTemplateLine>(decorateJobTemplateLine);
    return hooks;
}
