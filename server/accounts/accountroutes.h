#pragma once

#include "server/accounts/userrecords.h"

#include <QString>
#include <QStringList>

class IDatabaseConnection;

// The group that the first user and --add-admin join.
QString administratorsGroupName();
QString administratorsGroupDescription();

// True at the first named group that exists and is an administrators' group; a group
// that is missing or cannot be read counts as none.
bool groupsIncludeAdmin(IDatabaseConnection &connection, const QStringList &groupNames);

// Audit details: "Administrators: may do everything.", "Rights on: a, b." or "No rights.".
QString groupRightsText(const CDBRecord_UserGroup &group);
// Audit details: "Groups: a, b" or "In no group", then "disabled", then "password reset",
// joined by "; " and ended with ".".
QString userSummaryText(const CDBRecord_User &user, bool passwordReset);
