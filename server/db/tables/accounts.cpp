/*
 * Builds the layouts of the tables for schema versions, users, groups, permissions, settings and
 * the audit log. AccountDescriptions in descriptions.cpp calls each builder through Plain, so
 * these tables get no list order, searched columns, owner or references there. The builders share
 * no state.
 */
#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate SchemaVersionTableTemplate()
{
    // The key is the pair in the last list, not one TextKey column, so a table can have a row for
    // each of its versions.
    return MakeTableTemplate("VL_Vellart_Schema_Version",
                             {Text("TableName"), Whole("Version"), Text("Description"), Date("DateApplied")},
                             {QStringLiteral("TableName"), QStringLiteral("Version")});
}

CDatabaseTableTemplate UsersTableTemplate()
{
    return MakeTableTemplate("VL_Users", {TextKey("UserName"), Text("DisplayName"), Text("PasswordHash", 300),
                                          Whole("Disabled"), DateAdded()});
}

CDatabaseTableTemplate UserGroupsTableTemplate()
{
    return MakeTableTemplate("VL_UserGroups",
                             {TextKey("GroupName"), Text("Description"), Whole("IsAdmin"), DateAdded()});
}

CDatabaseTableTemplate UsersToGroupsTableTemplate()
{
    return MakeTableTemplate("VL_UsersToGroups", {Text("UserName", 100), Text("GroupName", 100), DateAdded()},
                             {QStringLiteral("UserName"), QStringLiteral("GroupName")});
}

CDatabaseTableTemplate UserGroupPermissionsTableTemplate()
{
    // Keyed by group and table together: one row holds a group's four 0/1 rights on one table.
    return MakeTableTemplate("VL_UserGroupPermissions",
                             {Text("GroupName", 100), Text("TableName", 100), Whole("CanRead"), Whole("CanAdd"),
                              Whole("CanChange"), Whole("CanDelete"), DateAdded()},
                             {QStringLiteral("GroupName"), QStringLiteral("TableName")});
}

CDatabaseTableTemplate SettingsTableTemplate()
{
    return MakeTableTemplate("VL_Settings", {TextKey("Name"), Text("Value", 4000), Date("DateChanged")});
}

CDatabaseTableTemplate AuditLogTableTemplate()
{
    // MakeIdTable supplies the ID column itself, so the list starts with the first data column.
    return MakeIdTable("VL_AuditLog", {Text("UserName"), Text("Address", 100), Text("Action", 100), Text("Subject"),
                                       Text("Details", 1000), DateAdded()});
}
