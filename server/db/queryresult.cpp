/*
 * Looks up one cell, checking the column against the length of its own row.
 */
#include "server/db/queryresult.h"

QVariant CDBQueryResult::Value(int row, int column) const
{
    if (row < 0 || row >= Rows.size())
        return {};
    const QVariantList &values = Rows.at(row);
    if (column < 0 || column >= values.size())
        return {};
    return values.at(column);
}
