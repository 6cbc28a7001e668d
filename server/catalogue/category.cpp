/*
 * Binds the four members of the category record to the VL_Categories table through one field
 * table.
 */
#include "server/catalogue/category.h"

#include "server/db/validators.h"

CDBFieldTable<CDBRecord_Category> CDBRecord_Category::BindFields()
{
    return CDBFieldTable<R>(DescribedTable(QStringLiteral("VL_Categories")),
                            {&R::CategoryID, &R::CategoryName, &R::CategoryDescription, &R::CategoryDateAdded});
}
