/*
 * Holds the rights on one area as four flags and a user's rights as a set of such areas plus an
 * administrator flag. A question to CDBUserRights is settled by that flag first, then by the
 * area's own entry joined with the one for "*". Rights only add up: no entry can take away what
 * another grants.
 */
#include "server/accounts/userrights.h"

#include <QJsonValue>

namespace {

const QString ReadKey = QStringLiteral("read");
const QString AddKey = QStringLiteral("add");
const QString ChangeKey = QStringLiteral("change");
const QString DeleteKey = QStringLiteral("delete");

// Only the JSON value true grants a right; anything else is no right, without a message.
bool RightsLenientBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

} // namespace

bool CDBTableRights::Allows(int action) const
{
    switch (action) {
    case CDBRightRead:
        return CanRead;
    case CDBRightAdd:
        return CanAdd;
    case CDBRightChange:
        return CanChange;
    case CDBRightDelete:
        return CanDelete;
    // An unknown action number is refused, so a new action grants nothing until it has a case
    // here.
    default:
        return false;
    }
}

void CDBTableRights::Merge(const CDBTableRights &other)
{
    // Each flag is joined by "or", so the order of merging does not matter and merging the same
    // rights twice changes nothing.
    CanRead = CanRead || other.CanRead;
    CanAdd = CanAdd || other.CanAdd;
    CanChange = CanChange || other.CanChange;
    CanDelete = CanDelete || other.CanDelete;
}

CDBTableRights CDBTableRights::FromJson(const QJsonObject &object)
{
    CDBTableRights rights;
    rights.CanRead = RightsLenientBool(object, ReadKey);
    rights.CanAdd = RightsLenientBool(object, AddKey);
    rights.CanChange = RightsLenientBool(object, ChangeKey);
    rights.CanDelete = RightsLenientBool(object, DeleteKey);
    return rights;
}

QString CDBTableRights::JsonKeysText()
{
    return QStringLiteral("`%1`, `%2`, `%3`, `%4` true/false").arg(ReadKey, AddKey, ChangeKey, DeleteKey);
}

QJsonObject CDBTableRights::ToJson() const
{
    QJsonObject object;
    object.insert(ReadKey, CanRead);
    object.insert(AddKey, CanAdd);
    object.insert(ChangeKey, CanChange);
    object.insert(DeleteKey, CanDelete);
    return object;
}

CDBUserRights CDBUserRights::Administrator()
{
    CDBUserRights rights;
    rights.isAdmin = true;
    return rights;
}

bool CDBUserRights::Allows(const QString &area, int action) const
{
    if (isAdmin)
        return true;
    // The entry "*" applies to every area. With read under "*" and change under "A", a user may
    // read and change "A" but only read "B". Find gives a copy without any right for an area not
    // listed, so merging into it leaves tables untouched.
    CDBTableRights rights = Find(QStringLiteral("*"));
    rights.Merge(Find(area));
    return rights.Allows(action);
}

CDBTableRights CDBUserRights::Find(const QString &area) const
{
    return tables.value(area);
}

QJsonObject CDBUserRights::ToJson() const
{
    QJsonObject areas;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        areas.insert(it.key(), it.value().ToJson());
    QJsonObject object;
    // A reader must look at admin first: when it is true everything is allowed, whatever tables
    // lists. The "*" entry is written as a plain key and not spread over the other areas.
    object.insert(QStringLiteral("admin"), isAdmin);
    object.insert(QStringLiteral("tables"), areas);
    return object;
}
