#include "server/catalogue/category.h"

#include "server/catalogue/jsonkeys.h"
#include "server/db/validators.h"

namespace {

const QString KeyCategoryId = QStringLiteral("categoryId");
const QString KeyCategoryName = QStringLiteral("categoryName");
const QString KeyCategoryDescription = QStringLiteral("categoryDescription");
const QString KeyCategoryDateAdded = QStringLiteral("categoryDateAdded");

} // namespace

const CDBFieldTable<CDBRecord_Category> &CDBRecord_Category::Fields()
{
    using R = CDBRecord_Category;
    static const CDBFieldTable<R> table(
        QStringLiteral("VL_Categories"),
        {
            TextField(KeyCategoryId, "CategoryID", &R::CategoryID).PrimaryKey().Name("Category ID", CatalogueLimits::Id),
            TextField(KeyCategoryName, "CategoryName", &R::CategoryName).Required("Name", CatalogueLimits::Name),
            TextField(KeyCategoryDescription, "CategoryDescription", &R::CategoryDescription)
                .MaxLength("Description", CatalogueLimits::Description),
            TextField(KeyCategoryDateAdded, "CategoryDateAdded", &R::CategoryDateAdded).InsertOnly(),
            BlankColumn<R>("CategoryValue"),
        });
    return table;
}
