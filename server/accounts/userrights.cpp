#include "server/accounts/userrights.h"

void CDBTableRights::Merge(const CDBTableRights &other)
{
    CanRead = CanRead || other.CanRead;
    CanAdd = CanAdd || other.CanAdd;
    CanChange = CanChange || other.CanChange;
    CanDelete = CanDelete || other.CanDelete;
}

bool CDBTableRights::Allows(int action) const
{
    switch (action) {
    case 0:
        return CanRead;
    case 1:
        return CanAdd;
    case 2:
        return CanChange;
    case 3:
        return CanDelete;
    default:
        return false;
    }
}

CDBTableRights CDBUserRights::Find(const QString &area) const
{
    return tables.value(area);
}

bool CDBUserRights::Allows(const QString &area, int action) const
{
    if (isAdmin)
        return true;
    return Find(area).Allows(action) || Find(QStringLiteral("*")).Allows(action);
}
