#pragma once

#include "server/accounts/userrecords.h"

#include <QList>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// The data access of the accounts over VL_Users, VL_UserGroups, VL_UsersToGroups and
// VL_UserGroupPermissions. They answer DBResult codes (the text of an Error in error).
// Counts answer -1 on failure.
// Multi-row writes run in one transaction, so a failing step leaves the tables as they were.

int CountUsers(IDatabaseConnection &connection, QString &error);
// Enabled users in at least one administrators' group, other than the named user (the
// empty name counts them all).
int CountEnabledAdminsExceptUser(IDatabaseConnection &connection, const QString &userName, QString &error);
// Enabled users who are administrators through a group other than the named one.
int CountEnabledAdminsExceptGroup(IDatabaseConnection &connection, const QString &groupName, QString &error);
// Exact match; table and column are fixed texts of the calling code.
int KeyExists(IDatabaseConnection &connection, const char *table, const char *column, const QString &value,
              QString &error);
// True when all four account tables can be counted.
bool UserTablesExist(IDatabaseConnection &connection);

// Case-blind look-up; storedName gets the spelling in the table.
int FindUserName(IDatabaseConnection &connection, const QString &userName, QString &storedName, QString &error);
int GetUser(IDatabaseConnection &connection, const QString &userName, CDBRecord_User &user, QString &error);
int ListUsers(IDatabaseConnection &connection, QList<CDBRecord_User> &users, QString &error);
int ReadUserGroups(IDatabaseConnection &connection, CDBRecord_User &user, QString &error);
int GetGroup(IDatabaseConnection &connection, const QString &groupName, CDBRecord_UserGroup &group, QString &error);
int ListGroups(IDatabaseConnection &connection, QList<CDBRecord_UserGroup> &groups, QString &error);
int ReadGroupPermissions(IDatabaseConnection &connection, CDBRecord_UserGroup &group, QString &error);
int ListGroupMembers(IDatabaseConnection &connection, const QString &groupName, QStringList &names, QString &error);

// 2 when a user of that name exists in any letter case; 1 "There is no group %1.".
int AddUser(IDatabaseConnection &connection, const CDBRecord_User &user, QString &error);
// Writes the display name, the disabled flag and the memberships; never the hash or date.
int UpdateUser(IDatabaseConnection &connection, const CDBRecord_User &user, QString &error);
int SetUserPassword(IDatabaseConnection &connection, const QString &userName, const QString &passwordHash,
                    QString &error);
int DeleteUser(IDatabaseConnection &connection, const QString &userName, QString &error);
// 2 when a group of exactly that name exists.
int AddGroup(IDatabaseConnection &connection, const CDBRecord_UserGroup &group, QString &error);
int UpdateGroup(IDatabaseConnection &connection, const CDBRecord_UserGroup &group, QString &error);
// Removes the group's permissions and memberships; its members stay.
int DeleteGroup(IDatabaseConnection &connection, const QString &groupName, QString &error);

// The rights of all the user's groups joined; 1 when no user has exactly that name.
int GetUserRights(IDatabaseConnection &connection, const QString &userName, CDBUserRights &rights, QString &error);
