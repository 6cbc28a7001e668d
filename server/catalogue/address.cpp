#include "server/catalogue/address.h"

#include "server/db/validators.h"

namespace {

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

const CDBFieldTable<CDBRecord_Address> &CDBRecord_Address::Fields()
{
    using R = CDBRecord_Address;
    static const CDBFieldTable<R> table(DescribedTable(QStringLiteral("VL_Addresses")),
                                        {
                                            Bind("ID", &R::ID),
                                            Bind("OwnerTable", &R::OwnerTable),
                                            Bind("OwnerID", &R::OwnerID),
                                            Bind("Label", &R::Label),
                                            Bind("FacilityName", &R::FacilityName),
                                            Bind("Line1", &R::Line1),
                                            Bind("Line2", &R::Line2),
                                            Bind("City", &R::City),
                                            Bind("Region", &R::Region),
                                            Bind("PostalCode", &R::PostalCode),
                                            Bind("Country", &R::Country),
                                            Bind("Notes", &R::Notes),
                                            Bind("DateAdded", &R::DateAdded),
                                        });
    return table;
}

bool CDBRecord_Address::Validate(QString &error) const
{
    return CheckOwnedIdentity(Fields(), Owner(), *this, error) && ValidateValues(error);
}

bool CDBRecord_Address::ValidateValues(QString &error) const
{
    if (IsBlank(Line1) && IsBlank(City)) {
        error = QStringLiteral("An address needs at least a street line or a city.");
        return false;
    }
    return CheckOwnedValues(Fields(), Owner(), *this, error);
}
