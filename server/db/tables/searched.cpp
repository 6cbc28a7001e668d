#include "server/db/tabledescription.h"
#include "server/db/tables.h"

const QList<CDatabaseSearchedTable> &SearchedTables()
{
    static const QList<CDatabaseSearchedTable> tables = [] {
        QList<CDatabaseSearchedTable> searched;
        for (const CDBTableDescription &table : TableDescriptions()) {
            if (table.SearchColumns.isEmpty())
                continue;
            // An empty order, never a null one: the build binds it, and null binds as NULL.
            searched.append({table.Name(), table.KeyColumn(), table.SearchColumns,
                             table.IndexKeepsOrder ? table.ListOrder : QStringLiteral(""), table.Related,
                             table.ListOrder});
        }
        return searched;
    }();
    return tables;
}
