#include "server/accounts/userrecords.h"

bool CDBTableRights::Has(int action) const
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
    default:
        return false;
    }
}

void CDBTableRights::Merge(const CDBTableRights &other)
{
    CanRead = CanRead || other.CanRead;
    CanAdd = CanAdd || other.CanAdd;
    CanChange = CanChange || other.CanChange;
    CanDelete = CanDelete || other.CanDelete;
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
    CDBTableRights rights = Find(QStringLiteral("*"));
    rights.Merge(Find(area));
    return rights.Has(action);
}

CDBTableRights CDBUserRights::Find(const QString &area) const
{
    return tables.value(area);
}
