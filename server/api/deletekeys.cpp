/*
 * Turns the "keys" array of a JSON body into a list of texts by way of one field table. The same
 * table yields the declared input, so declaration and reading stay in step.
 */
#include "server/api/deletekeys.h"

#include "server/api/commandroute.h"
#include "server/db/fieldtable.h"

namespace {

struct DeleteKeysBody
{
    QStringList Keys;
};

const CDBFieldTable<DeleteKeysBody> &DeleteKeysFields()
{
    static const CDBFieldTable<DeleteKeysBody> table(
        {BodyTexts(QStringLiteral("keys"), &DeleteKeysBody::Keys).Loosely().Distinct()});
    return table;
}

} // namespace

QStringList readDeleteKeys(const QJsonObject &body)
{
    DeleteKeysBody read;
    QString error;
    DeleteKeysFields().ReadChecked(body, read, error);
    return read.Keys;
}

QList<RouteInput> deleteKeysInput()
{
    return bodyKeysOf(DeleteKeysFields());
}
