#include "server/catalogue/manufacturer.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

bool CDBRecord_Manufacturer::FromJson(const QJsonObject &json, CDBRecord_Manufacturer &out, QString &error)
{
    CDBRecord_Manufacturer read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.ID, error)
        || !ReadOptionalString(json, CatalogueKeys::Name, read.Name, error)
        || !ReadOptionalString(json, CatalogueKeys::Description, read.Description, error)
        || !ReadOptionalString(json, CatalogueKeys::Url, read.URL, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    out = read;
    return true;
}

QJsonObject CDBRecord_Manufacturer::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, ID},
        {CatalogueKeys::Name, Name},
        {CatalogueKeys::Description, Description},
        {CatalogueKeys::Url, URL},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBRecord_Manufacturer::Validate(QString &error) const
{
    // The form of the web address is not checked, only its length.
    return CheckNameText(ID, QStringLiteral("ID"), CatalogueLimits::Id, error)
        && CheckRequired(Name, QStringLiteral("Name"), error)
        && CheckMaxLength(Name, QStringLiteral("Name"), CatalogueLimits::Name, error)
        && CheckMaxLength(Description, QStringLiteral("Description"), CatalogueLimits::Description, error)
        && CheckMaxLength(URL, QStringLiteral("URL"), 500, error);
}

CDBRecord_Manufacturer CDBRecord_Manufacturer::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_Manufacturer manufacturer;
    manufacturer.ID = RowText(result, row, 0);
    manufacturer.Name = RowText(result, row, 1);
    manufacturer.Description = RowText(result, row, 2);
    manufacturer.DateAdded = RowText(result, row, 3);
    manufacturer.URL = RowText(result, row, 4);
    return manufacturer;
}

QVariantList CDBTable_Manufacturers::InsertValues(const CDBRecord_Manufacturer &manufacturer)
{
    return {BindText(manufacturer.ID), BindText(manufacturer.Name), BindText(manufacturer.Description),
            BindText(manufacturer.DateAdded), BindText(manufacturer.URL)};
}

QVariantList CDBTable_Manufacturers::UpdateValues(const CDBRecord_Manufacturer &manufacturer)
{
    return {BindText(manufacturer.Name), BindText(manufacturer.Description), BindText(manufacturer.URL),
            BindText(manufacturer.ID)};
}

QVariantList CDBTable_ManufacturerPartNumbers::InsertValues(const CDBRecord_ManufacturerPartNumber &entry)
{
    return {BindText(entry.ID), BindText(entry.Name), BindText(entry.Description), BindText(entry.DateAdded)};
}

QVariantList CDBTable_ManufacturerPartNumbers::UpdateValues(const CDBRecord_ManufacturerPartNumber &entry)
{
    return {BindText(entry.Name), BindText(entry.Description), BindText(entry.ID)};
}
