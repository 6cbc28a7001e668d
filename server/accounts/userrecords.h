#pragma once

#include "server/accounts/userrights.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The rights of a group on one permission area.
struct CDBGroupPermission
{
    QString TableName;
    CDBTableRights Rights;
};

// One row of VL_Users with the user's group names.
struct CDBRecord_User
{
    QString UserName;
    QString DisplayName;
    QString PasswordHash;
    bool Disabled = false;
    QStringList Groups;
    QString DateAdded;

    // Replaces user only when the whole object was read; the hash always stays empty.
    static bool FromJson(const QJsonObject &object, CDBRecord_User &user, QString &message);
    // The keys FromJson reads, with their JSON types.
    static QList<QPair<QString, QString>> JsonKeys();
    // Never carries the password hash.
    QJsonObject ToJson() const;
    bool Validate(QString &message) const;
};

// One row of VL_UserGroups with its permissions.
struct CDBRecord_UserGroup
{
    QString GroupName;
    QString Description;
    bool IsAdmin = false;
    QList<CDBGroupPermission> Permissions;
    QString DateAdded;

    // Replaces group only when the whole object was read; permissions without any right
    // are dropped.
    static bool FromJson(const QJsonObject &object, CDBRecord_UserGroup &group, QString &message);
    // The keys FromJson reads, with their JSON types.
    static QList<QPair<QString, QString>> JsonKeys();
    QJsonObject ToJson() const;
    bool Validate(QString &message) const;
};

// The group that the first user and --add-admin join.
QString administratorsGroupName();
QString administratorsGroupDescription();
