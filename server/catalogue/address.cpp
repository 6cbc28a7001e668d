/*
 * Binds the address fields to their table and refuses an address with no place in it before the
 * general checks for owned records run.
 */
#include "server/catalogue/address.h"

#include "server/db/validators.h"

namespace {

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

CDBFieldTable<CDBRecord_Address> CDBRecord_Address::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_Addresses"),
                              {&R::Label, &R::FacilityName, &R::Line1, &R::Line2, &R::City, &R::Region, &R::PostalCode,
                               &R::Country, &R::Notes});
}

bool CDBRecord_Address::ValidateValues(QString &error) const
{
    // Either one is enough: a city with an empty Line1 passes, while blanks in both are refused.
    if (IsBlank(Line1) && IsBlank(City)) {
        error = QStringLiteral("An address needs at least a street line or a city.");
        return false;
    }
    return CheckOwnedValues(Fields(), Owner(), *this, error);
}
