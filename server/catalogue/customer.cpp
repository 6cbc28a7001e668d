#include "server/catalogue/customer.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

namespace {

const QString KeyPhone = QStringLiteral("phone");
const QString KeyEmail = QStringLiteral("email");

} // namespace

bool CDBCustomerLayout::FromJson(const QJsonObject &json, CDBCustomerLayout &out, QString &error)
{
    CDBCustomerLayout read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.ID, error)
        || !ReadOptionalString(json, CatalogueKeys::Name, read.Name, error)
        || !ReadOptionalString(json, CatalogueKeys::Description, read.Description, error)
        || !ReadOptionalString(json, KeyPhone, read.Phone, error)
        || !ReadOptionalString(json, KeyEmail, read.Email, error)
        || !ReadOptionalString(json, CatalogueKeys::Url, read.URL, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    out = read;
    return true;
}

QJsonObject CDBCustomerLayout::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, ID},
        {CatalogueKeys::Name, Name},
        {CatalogueKeys::Description, Description},
        {KeyPhone, Phone},
        {KeyEmail, Email},
        {CatalogueKeys::Url, URL},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBCustomerLayout::Validate(QString &error) const
{
    return CheckNameText(ID, QStringLiteral("ID"), CatalogueLimits::Id, error)
        && CheckRequired(Name, QStringLiteral("Name"), error)
        && CheckMaxLength(Name, QStringLiteral("Name"), CatalogueLimits::Name, error)
        && CheckMaxLength(Description, QStringLiteral("Description"), CatalogueLimits::Description, error)
        && CheckMaxLength(Phone, QStringLiteral("Phone"), 60, error)
        && CheckMaxLength(Email, QStringLiteral("E-mail"), 200, error) && CheckEmailAddress(Email, error)
        && CheckMaxLength(URL, QStringLiteral("URL"), 500, error);
}

CDBCustomerLayout CDBCustomerLayout::ReadRow(const CDBQueryResult &result, int row)
{
    CDBCustomerLayout record;
    record.ID = RowText(result, row, 0);
    record.Name = RowText(result, row, 1);
    record.Description = RowText(result, row, 2);
    record.Phone = RowText(result, row, 3);
    record.Email = RowText(result, row, 4);
    record.URL = RowText(result, row, 5);
    record.DateAdded = RowText(result, row, 6);
    return record;
}

QVariantList CustomerLayoutInsertValues(const CDBCustomerLayout &record)
{
    return {BindText(record.ID),    BindText(record.Name), BindText(record.Description), BindText(record.Phone),
            BindText(record.Email), BindText(record.URL),  BindText(record.DateAdded)};
}

QVariantList CustomerLayoutUpdateValues(const CDBCustomerLayout &record)
{
    return {BindText(record.Name),  BindText(record.Description), BindText(record.Phone),
            BindText(record.Email), BindText(record.URL),         BindText(record.ID)};
}

