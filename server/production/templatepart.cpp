#include "server/production/templatepart.h"

#include "server/catalogue/productpart.h"
#include "server/db/amounts.h"

namespace {

const QString KeyPartId = QStringLiteral("partId");

} // namespace

const CDBFieldTable<CDBRecord_AssemblyTemplatePart> &CDBRecord_AssemblyTemplatePart::Fields()
{
    using R = CDBRecord_AssemblyTemplatePart;
    static const CDBFieldTable<R> table =
        OwnedFieldTable<R>(QStringLiteral("VL_AssemblyTemplateParts"), {
                                                                           Bind("PartID", &R::PartID),
                                                                           Bind("Quantity", &R::Quantity),
                                                                           Bind("Notes", &R::Notes),
                                                                       });
    return table;
}

bool CDBRecord_AssemblyTemplatePart::Validate(QString &error) const
{
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, KeyPartId, QStringLiteral("Choose the part."), error)
           && ValidateValues(error);
}

bool CDBRecord_AssemblyTemplatePart::ValidateValues(QString &error) const
{
    return CheckLineQuantity(Quantity, error) && CheckOwnedValues(Fields(), Owner(), *this, error, {KeyPartId});
}

bool CheckWholeUnits(const CDBRecord_AssemblyTemplatePart &line, bool wholeUnits, QString &error)
{
    if (!wholeUnits || IsWholeNumberText(line.Quantity))
        return true;
    error = QStringLiteral("This part is counted in whole units: the quantity must be a whole number.");
    return false;
}
