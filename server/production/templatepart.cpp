/*
 * Binds a template's part line to its table and checks its values. Validate judges a new line and
 * ends in ValidateValues, which by itself covers what a change may touch. CheckWholeUnits stands
 * apart because it needs to know how the part is counted, which the line does not hold.
 */
#include "server/production/templatepart.h"

#include "server/catalogue/productpart.h"
#include "server/db/amounts.h"
#include "server/db/validators.h"

namespace {

const QString TemplatePartKeyPartId = QStringLiteral("partId");

} // namespace

CDBFieldTable<CDBRecord_AssemblyTemplatePart> CDBRecord_AssemblyTemplatePart::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_AssemblyTemplateParts"), {&R::PartID, &R::Quantity, &R::Notes});
}

bool CDBRecord_AssemblyTemplatePart::Validate(QString &error) const
{
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, TemplatePartKeyPartId, QStringLiteral("Choose the part."),
                                    error)
           && ValidateValues(error);
}

bool CDBRecord_AssemblyTemplatePart::ValidateValues(QString &error) const
{
    // && stops at the first check that fails.
    return CheckLineQuantity(Quantity, error)
           && CheckOwnedValues(Fields(), Owner(), *this, error, {TemplatePartKeyPartId});
}

bool CheckWholeUnits(const CDBRecord_AssemblyTemplatePart &line, bool wholeUnits, QString &error)
{
    if (!wholeUnits || IsWholeNumberText(line.Quantity))
        return true;
    error = QStringLiteral("This part is counted in whole units: the quantity must be a whole number.");
    return false;
}
