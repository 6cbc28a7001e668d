#include "server/catalogue/contact.h"

#include "server/db/validators.h"

const CDBFieldTable<CDBRecord_Contact> &CDBRecord_Contact::Fields()
{
    using R = CDBRecord_Contact;
    static const CDBFieldTable<R> table(DescribedTable(QStringLiteral("VL_Contacts")),
                                        {
                                            Bind("ID", &R::ID),
                                            Bind("OwnerTable", &R::OwnerTable),
                                            Bind("OwnerID", &R::OwnerID),
                                            Bind("Name", &R::Name),
                                            Bind("Title", &R::Title),
                                            Bind("Role", &R::Role),
                                            Bind("Email", &R::Email),
                                            Bind("Phone", &R::Phone),
                                            Bind("Mobile", &R::Mobile),
                                            Bind("Notes", &R::Notes),
                                            Bind("DateAdded", &R::DateAdded),
                                        });
    return table;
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
