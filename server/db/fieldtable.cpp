#include "server/db/fieldtable.h"

QString RowText(const CDBQueryResult &result, int row, int column)
{
    return BindText(result.Value(row, column).toString());
}

int RowInt(const CDBQueryResult &result, int row, int column)
{
    bool ok = false;
    const int value = result.Value(row, column).toInt(&ok);
    return ok ? value : 0;
}

bool RowFlag(const CDBQueryResult &result, int row, int column, bool whenNull)
{
    const QVariant value = result.Value(row, column);
    if (value.isNull())
        return whenNull;
    return value.toLongLong() != 0;
}
