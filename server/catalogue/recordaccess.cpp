/*
 * Reads single result cells as text or flags.
 */
#include "server/catalogue/recordaccess.h"

QString RowText(const CDBQueryResult &result, int row, int column)
{
    return BindText(result.Value(row, column).toString());
}

bool RowFlag(const CDBQueryResult &result, int row, int column, bool whenNull)
{
    const QVariant value = result.Value(row, column);
    // Tested before the conversion, since a null QVariant converts to 0 and whenNull would never
    // count.
    if (value.isNull())
        return whenNull;
    return value.toLongLong() != 0;
}
