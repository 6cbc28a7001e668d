#include "server/catalogue/category.h"

#include "server/db/validators.h"

const CDBFieldTable<CDBRecord_Category> &CDBRecord_Category::Fields()
{
    using R = CDBRecord_Category;
    static const CDBFieldTable<R> table(DescribedTable(QStringLiteral("VL_Categories")),
                                        {
                                            Bind("CategoryID", &R::CategoryID),
                                            Bind("CategoryName", &R::CategoryName),
                                            Bind("CategoryDescription", &R::CategoryDescription),
                                            Bind("CategoryDateAdded", &R::CategoryDateAdded),
                                        });
    return table;
}
