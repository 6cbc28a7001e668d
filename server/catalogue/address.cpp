#include "server/catalogue/address.h"

#include "server/catalogue/jsonkeys.h"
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
    static const CDBFieldTable<R> table(
        QStringLiteral("VL_Addresses"),
        {
            TextField(CatalogueKeys::Id, "ID", &R::ID).PrimaryKey().Name("ID", CatalogueLimits::Id),
            TextField(CatalogueKeys::OwnerTable, "OwnerTable", &R::OwnerTable).InsertOnly(),
            TextField(CatalogueKeys::OwnerId, "OwnerID", &R::OwnerID).InsertOnly().Name("Owner ID", CatalogueLimits::Id),
            TextField("label", "Label", &R::Label).MaxLength("Label", 100),
            // Added to the table later: NULL in rows from before, which read as empty.
            TextField("facilityName", "FacilityName", &R::FacilityName).MaxLength("Facility name", 200),
            TextField("line1", "Line1", &R::Line1).MaxLength("Address line 1", 200),
            TextField("line2", "Line2", &R::Line2).MaxLength("Address line 2", 200),
            TextField("city", "City", &R::City).MaxLength("City", 100),
            TextField("region", "Region", &R::Region).MaxLength("State / region", 100),
            TextField("postalCode", "PostalCode", &R::PostalCode).MaxLength("Postal code", 40),
            TextField("country", "Country", &R::Country).MaxLength("Country", 100),
            TextField("notes", "Notes", &R::Notes).MaxLength("Notes", CatalogueLimits::Description),
            TextField(CatalogueKeys::DateAdded, "DateAdded", &R::DateAdded).InsertOnly(),
        });
    return table;
}

const CDBOwnerColumns &CDBRecord_Address::Owner()
{
    static const CDBOwnerColumns &owner = DescribedTable(Fields().Table).Owner;
    return owner;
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
