#pragma once

#include <QHash>
#include <QString>

// The four rights of one permission area, in the order of the actions
// 0 read, 1 add, 2 change, 3 delete.
struct CDBTableRights
{
    bool CanRead = false;
    bool CanAdd = false;
    bool CanChange = false;
    bool CanDelete = false;

    // Each flag becomes itself OR the other's flag.
    void Merge(const CDBTableRights &other);
    // The flag of an action (0 read, 1 add, 2 change, 3 delete); false for any other number.
    bool Allows(int action) const;
};

// A caller's effective rights: the administrator flag and the rights by permission area.
// Area names are compared exactly; the entry "*" applies to every area.
struct CDBUserRights
{
    bool isAdmin = false;
    QHash<QString, CDBTableRights> tables;

    // The rights of exactly that area name, all false when there is none.
    CDBTableRights Find(const QString &area) const;
    // True for an administrator; else the area's flag OR the "*" entry's flag.
    bool Allows(const QString &area, int action) const;
};
