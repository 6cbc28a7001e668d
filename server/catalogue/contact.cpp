#include "server/catalogue/contact.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

const CDBFieldTable<CDBRecord_Contact> &CDBRecord_Contact::Fields()
{
    using R = CDBRecord_Contact;
    static const CDBFieldTable<R> table(
        QStringLiteral("VL_Contacts"),
        {
            TextField(CatalogueKeys::Id, "ID", &R::ID).PrimaryKey().Name("ID", CatalogueLimits::Id),
            TextField(CatalogueKeys::OwnerTable, "OwnerTable", &R::OwnerTable).InsertOnly(),
            TextField(CatalogueKeys::OwnerId, "OwnerID", &R::OwnerID).InsertOnly().Name("Owner ID", CatalogueLimits::Id),
            TextField(CatalogueKeys::Name, "Name", &R::Name).MaxLength("Name", CatalogueLimits::Name),
            TextField("title", "Title", &R::Title).MaxLength("Title", 200),
            // Added to the table later: NULL in rows from before, which read as empty.
            TextField("role", "Role", &R::Role).MaxLength("Role", 100),
            TextField("email", "Email", &R::Email).MaxLength("E-mail", 200),
            TextField("phone", "Phone", &R::Phone).MaxLength("Phone", 60),
            TextField("mobile", "Mobile", &R::Mobile).MaxLength("Mobile", 60),
            TextField("notes", "Notes", &R::Notes).MaxLength("Notes", CatalogueLimits::Description),
            TextField(CatalogueKeys::DateAdded, "DateAdded", &R::DateAdded).InsertOnly(),
        });
    return table;
}

const CDBOwnerColumns &CDBRecord_Contact::Owner()
{
    static const CDBOwnerColumns &owner = DescribedTable(Fields().Table).Owner;
    return owner;
}

bool CDBRecord_Contact::Validate(QString &error) const
{
    return CheckOwnedIdentity(Fields(), Owner(), *this, error) && ValidateValues(error);
}

bool CDBRecord_Contact::ValidateValues(QString &error) const
{
    // The name and the address's form come before any length, so a blank name is what a
    // person is told first.
    return CheckRequired(Name, QStringLiteral("Name"), error) && CheckEmailAddress(Email, error)
           && CheckOwnedValues(Fields(), Owner(), *this, error);
}
