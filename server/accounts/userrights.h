#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

// The four actions a right can grant, in the order of the flags.
enum CDBRightAction : int {
    CDBRightRead = 0,
    CDBRightAdd = 1,
    CDBRightChange = 2,
    CDBRightDelete = 3,
};

// The rights of one permission area.
struct CDBTableRights
{
    bool CanRead = false;
    bool CanAdd = false;
    bool CanChange = false;
    bool CanDelete = false;

    bool Any() const { return CanRead || CanAdd || CanChange || CanDelete; }
    // The flag of an action (0 read, 1 add, 2 change, 3 delete); false for any other number.
    bool Allows(int action) const;
    // Each flag becomes itself OR the other's.
    void Merge(const CDBTableRights &other);

    // "read", "add", "change", "delete"; only the JSON value true sets a flag.
    static CDBTableRights FromJson(const QJsonObject &object);
    // The keys FromJson reads with their JSON types, as people read them.
    static QString JsonKeysText();
    QJsonObject ToJson() const;
};

// A user's effective rights: the rights of all the user's groups joined by OR.
// A default value grants nothing; Administrator() is the one that grants everything.
struct CDBUserRights
{
    bool isAdmin = false;
    QHash<QString, CDBTableRights> tables; // area name (exact) -> rights; "*" is every area

    static CDBUserRights Administrator();

    // Administrators may do everything; others get the action's flag of the area's own
    // entry OR-ed with that of "*".
    bool Allows(const QString &area, int action) const;
    // The entry of exactly that area name, or no rights.
    CDBTableRights Find(const QString &area) const;
    QJsonObject ToJson() const;
};
