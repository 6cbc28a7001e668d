#include "server/catalogue/namedentry.h"

#include "server/catalogue/jsonkeys.h"
#include "server/catalogue/recordaccess.h"
#include "server/db/validators.h"

const QString CDBNamedEntry::Columns = QStringLiteral("ID, Name, Description, DateAdded");

bool CDBNamedEntry::FromJson(const QJsonObject &json, CDBNamedEntry &out, QString &error)
{
    CDBNamedEntry read;
    if (!ReadOptionalString(json, CatalogueKeys::Id, read.ID, error)
        || !ReadOptionalString(json, CatalogueKeys::Name, read.Name, error)
        || !ReadOptionalString(json, CatalogueKeys::Description, read.Description, error)
        || !ReadOptionalString(json, CatalogueKeys::DateAdded, read.DateAdded, error))
        return false;
    out = read;
    return true;
}

QJsonObject CDBNamedEntry::ToJson() const
{
    return QJsonObject{
        {CatalogueKeys::Id, ID},
        {CatalogueKeys::Name, Name},
        {CatalogueKeys::Description, Description},
        {CatalogueKeys::DateAdded, DateAdded},
    };
}

bool CDBNamedEntry::Validate(QString &error) const
{
    return CheckNameText(ID, QStringLiteral("ID"), CatalogueLimits::Id, error)
        && CheckRequired(Name, QStringLiteral("Name"), error)
        && CheckMaxLength(Name, QStringLiteral("Name"), CatalogueLimits::Name, error)
        && CheckMaxLength(Description, QStringLiteral("Description"), CatalogueLimits::Description, error);
}

CDBNamedEntry CDBNamedEntry::ReadRow(const CDBQueryResult &result, int row)
{
    CDBNamedEntry entry;
    entry.ID = RowText(result, row, 0);
    entry.Name = RowText(result, row, 1);
    entry.Description = RowText(result, row, 2);
    entry.DateAdded = RowText(result, row, 3);
    return entry;
}
