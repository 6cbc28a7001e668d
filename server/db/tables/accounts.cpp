#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate SchemaVersionTableTemplate()
{
    return MakeTableTemplate("VL_Vellart_Schema_Version",
                             {
                                 {"TableName", Text, 200},
                                 {"Version", Whole, 0},
                                 {"Description", Text, 200},
                                 {"DateApplied", Date, 0},
                             },
                             {QStringLiteral("TableName"), QStringLiteral("Version")});
}

CDatabaseTableTemplate UsersTableTemplate()
{
    return MakeTableTemplate("VL_Users", {
                                             {"UserName", KeyText, -1, NotNull, Key},
                                             {"DisplayName", Text, 200},
                                             {"PasswordHash", Text, 300},
                                             {"Disabled", Whole, 0},
                                             {"DateAdded", Date, 0},
                                         });
}

CDatabaseTableTemplate UserGroupsTableTemplate()
{
    return MakeTableTemplate("VL_UserGroups", {
                                                  {"GroupName", KeyText, -1, NotNull, Key},
                                                  {"Description", Text, 200},
                                                  {"IsAdmin", Whole, 0},
                                                  {"DateAdded", Date, 0},
                                              });
}

CDatabaseTableTemplate UsersToGroupsTableTemplate()
{
    return MakeTableTemplate("VL_UsersToGroups",
                             {
                                 {"UserName", Text, 100},
                                 {"GroupName", Text, 100},
                                 {"DateAdded", Date, 0},
                             },
                             {QStringLiteral("UserName"), QStringLiteral("GroupName")});
}

CDatabaseTableTemplate UserGroupPermissionsTableTemplate()
{
    return MakeTableTemplate("VL_UserGroupPermissions",
                             {
                                 {"GroupName", Text, 100},
                                 {"TableName", Text, 100},
                                 {"CanRead", Whole, 0},
                                 {"CanAdd", Whole, 0},
                                 {"CanChange", Whole, 0},
                                 {"CanDelete", Whole, 0},
                                 {"DateAdded", Date, 0},
                             },
                             {QStringLiteral("GroupName"), QStringLiteral("TableName")});
}

CDatabaseTableTemplate SettingsTableTemplate()
{
    return MakeTableTemplate("VL_Settings", {
                                                {"Name", KeyText, -1, NotNull, Key},
                                                {"Value", Text, 4000},
                                                {"DateChanged", Date, 0},
                                            });
}

CDatabaseTableTemplate AuditLogTableTemplate()
{
    return MakeIdTable("VL_AuditLog", {
                                          {"UserName", Text, 200},
                                          {"Address", Text, 100},
                                          {"Action", Text, 100},
                                          {"Subject", Text, 200},
                                          {"Details", Text, 1000},
                                          {"DateAdded", Date, 0},
                                      });
}
