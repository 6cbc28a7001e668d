#include "server/catalogue/category.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

namespace {

const QString KeyCategoryId = QStringLiteral("categoryId");
const QString KeyCategoryName = QStringLiteral("categoryName");
const QString KeyCategoryDescription = QStringLiteral("categoryDescription");
const QString KeyCategoryDateAdded = QStringLiteral("categoryDateAdded");

} // namespace

bool CDBRecord_Category::FromJson(const QJsonObject &json, CDBRecord_Category &out, QString &error)
{
    CDBRecord_Category read;
    if (!ReadOptionalString(json, KeyCategoryId, read.CategoryID, error)
        || !ReadOptionalString(json, KeyCategoryName, read.CategoryName, error)
        || !ReadOptionalString(json, KeyCategoryDescription, read.CategoryDescription, error)
        || !ReadOptionalString(json, KeyCategoryDateAdded, read.CategoryDateAdded, error))
        return false;
    out = read;
    return true;
}

QJsonObject CDBRecord_Category::ToJson() const
{
    return QJsonObject{
        {KeyCategoryId, CategoryID},
        {KeyCategoryName, CategoryName},
        {KeyCategoryDescription, CategoryDescription},
        {KeyCategoryDateAdded, CategoryDateAdded},
    };
}

bool CDBRecord_Category::Validate(QString &error) const
{
    return CheckNameText(CategoryID, QStringLiteral("Category ID"), CatalogueLimits::Id, error)
        && CheckRequired(CategoryName, QStringLiteral("Name"), error)
        && CheckMaxLength(CategoryName, QStringLiteral("Name"), CatalogueLimits::Name, error)
        && CheckMaxLength(CategoryDescription, QStringLiteral("Description"), CatalogueLimits::Description, error);
}

CDBRecord_Category CDBRecord_Category::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_Category category;
    category.CategoryID = RowText(result, row, 0);
    category.CategoryName = RowText(result, row, 1);
    category.CategoryDescription = RowText(result, row, 2);
    category.CategoryDateAdded = RowText(result, row, 3);
    return category;
}

QVariantList CDBTable_Categories::InsertValues(const CDBRecord_Category &category)
{
    return {BindText(category.CategoryID), BindText(category.CategoryName), BindText(category.CategoryDescription),
            BindText(category.CategoryDateAdded)};
}

QVariantList CDBTable_Categories::UpdateValues(const CDBRecord_Category &category)
{
    return {BindText(category.CategoryName), BindText(category.CategoryDescription), BindText(category.CategoryID)};
}
