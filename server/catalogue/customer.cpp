/*
 * Gives customers and suppliers one field table under two table names, and one validation that
 * splits the field checks around the e-mail check, so the first failing step supplies the error
 * text.
 */
#include "server/catalogue/customer.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

namespace {

const QString KeyPhone = QStringLiteral("phone");
const QString KeyEmail = QStringLiteral("email");

} // namespace

CDBFieldTable<CDBCustomerLayout> CDBCustomerLayout::BindFields()
{
    return NamedFieldTable<R>(QStringLiteral("VL_Customers"), {&R::Phone, &R::Email, &R::URL});
}

const CDBFieldTable<CDBCustomerLayout> &CDBTable_Suppliers::Fields()
{
    // Derived from the customer table on the first call and then kept, so a field added to
    // BindFields reaches suppliers too.
    static const CDBFieldTable<CDBCustomerLayout> table =
        CDBCustomerLayout::Fields().ForTable(QStringLiteral("VL_Suppliers"));
    return table;
}

bool CDBCustomerLayout::Validate(QString &error) const
{
    // The address's form is checked after its length, before the URL's.
    static const QStringList beforeUrl = {CatalogueKeys::Id, CatalogueKeys::Name, CatalogueKeys::Description, KeyPhone,
                                          KeyEmail};
    static const QStringList url = {CatalogueKeys::Url};
    return Fields().CheckFields(*this, error, &beforeUrl) && CheckEmailAddress(Email, error)
           && Fields().CheckFields(*this, error, &url);
}
