/*
 * Turns result cells into member values and builds the field declarations of a table's
 * description. The builders set only kind, names and uses; CDBFieldTable later derives its SQL and
 * JSON handling from those uses.
 */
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
    // Tested before the conversion, which gives 0 for NULL and would lose a whenNull of true.
    if (value.isNull())
        return whenNull;
    return value.toLongLong() != 0;
}

namespace {

CDBFieldSpec Spec(const QString &key, const QString &column, unsigned keyUse, unsigned columnUse,
                  CDBFieldKind kind = CDBFieldKind::Text)
{
    CDBFieldSpec field;
    field.Kind = kind;
    field.Key = key;
    field.Column = column;
    // An empty name drops its side's uses: FieldText("name", "") keeps Json (1 | 2 = 3) and no
    // column use.
    field.Use = (key.isEmpty() ? 0 : keyUse) | (column.isEmpty() ? 0 : columnUse);
    return field;
}

} // namespace

CDBFieldSpec FieldText(const QString &key, const QString &column)
{
    return Spec(key, column, DBFieldUse::Json, DBFieldUse::Stored);
}

CDBFieldSpec FieldFlag(const QString &key, const QString &column, bool whenNull)
{
    CDBFieldSpec field = Spec(key, column, DBFieldUse::Json, DBFieldUse::Stored, CDBFieldKind::Flag);
    field.FlagWhenNull = whenNull;
    return field;
}

CDBFieldSpec FieldNumber(const QString &key, const QString &column)
{
    return Spec(key, column, DBFieldUse::JsonOut, DBFieldUse::Stored, CDBFieldKind::Number);
}

CDBFieldSpec FieldBytes(const QString &column)
{
    return Spec(QString(), column, 0, DBFieldUse::Stored, CDBFieldKind::Bytes);
}

CDBFieldSpec FieldComputed(const QString &column)
{
    // Without Select, ReadRow skips the column, so no member is needed to hold it.
    return Spec(QString(), column, 0, DBFieldUse::Insert | DBFieldUse::Update, CDBFieldKind::Computed);
}

CDBFieldSpec FieldBlank(const QString &column)
{
    // CDBFieldTable lets a field go without a member only when Use equals exactly InsertBlank.
    return Spec(QString(), column, 0, DBFieldUse::InsertBlank);
}
