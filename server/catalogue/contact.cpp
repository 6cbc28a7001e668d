#include "server/catalogue/contact.h"

#include "server/db/validators.h"

CDBFieldTable<CDBRecord_Contact> CDBRecord_Contact::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_Contacts"),
                              {&R::Name, &R::Title, &R::Role, &R::Email, &R::Phone, &R::Mobile, &R::Notes});
}

bool CDBRecord_Contact::ValidateValues(QString &error) const
{
    // The name and the address's form come before any length, so a blank name is what a
    // person is told first.
    return CheckRequired(Name, QStringLiteral("Name"), error) && CheckEmailAddress(Email, error)
           && CheckOwnedValues(Fields(), Owner(), *this, error);
}
