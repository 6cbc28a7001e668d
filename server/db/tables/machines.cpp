#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate MachinesTableTemplate()
{
    return MakeTableTemplate("VL_Machines", {
                                                {"ID", Id, 0, NotNull, Key},
                                                {"Name", Text, 200},
                                                {"Description", Text, 2048},
                                                {"ManufacturerID", Text, 200},
                                                {"Model", Text, 200},
                                                {"SerialNumber", Text, 200},
                                                {"Location", Text, 200},
                                                {"GroupID", Text, 200},
                                                {"Status", Text, 20},
                                                {"DateAdded", Date, 0},
                                                {"HourlyRate", Text, 20, Null},
                                            });
}

CDatabaseTableTemplate MachineGroupsTableTemplate()
{
    return MakeTableTemplate("VL_MachineGroups", {
                                                     {"ID", Id, 0, NotNull, Key},
                                                     {"Name", Text, 200},
                                                     {"Description", Text, 2048},
                                                     {"DateAdded", Date, 0},
                                                 });
}

CDatabaseTableTemplate MachineAttributesTableTemplate()
{
    return MakeTableTemplate("VL_MachineAttributes", {
                                                         {"ID", Id, 0, NotNull, Key},
                                                         {"MachineID", Text, 200},
                                                         {"Name", Text, 200},
                                                         {"Value", Text, 2048},
                                                         {"Description", Text, 2048},
                                                         {"DateAdded", Date, 0},
                                                         {"GroupID", Text, 200, Null},
                                                     });
}

CDatabaseTableTemplate MachineGroupAttributesTableTemplate()
{
    return MakeTableTemplate("VL_MachineGroupAttributes", {
                                                              {"ID", Id, 0, NotNull, Key},
                                                              {"GroupID", Text, 200},
                                                              {"Name", Text, 200},
                                                              {"Description", Text, 2048},
                                                              {"DateAdded", Date, 0},
                                                          });
}

CDatabaseTableTemplate MachineAttributeGroupsTableTemplate()
{
    return MakeTableTemplate("VL_MachineAttributeGroups", {
                                                              {"ID", Id, 0, NotNull, Key},
                                                              {"Name", Text, 200},
                                                              {"Description", Text, 2048},
                                                              {"DateAdded", Date, 0},
                                                          });
}

CDatabaseTableTemplate MachineStatusHistoryTableTemplate()
{
    return MakeTableTemplate("VL_MachineStatusHistory", {
                                                            {"ID", Id, 0, NotNull, Key},
                                                            {"MachineID", Text, 200},
                                                            {"Status", Text, 20},
                                                            {"PreviousStatus", Text, 20},
                                                            {"Reason", Text, 500},
                                                            {"UserName", Text, 200},
                                                            {"DateAdded", Date, 0},
                                                        });
}

CDatabaseTableTemplate JobMachinesTableTemplate()
{
    return MakeTableTemplate("VL_JobMachines", {
                                                   {"ID", Id, 0, NotNull, Key},
                                                   {"OwnerTable", Text, 50},
                                                   {"OwnerID", Text, 200},
                                                   {"MachineID", Text, 200},
                                                   {"Notes", Text, 2048},
                                                   {"DateAdded", Date, 0},
                                                   {"SetupHours", Text, 20, Null},
                                                   {"RunHours", Text, 20, Null},
                                                   {"TeardownHours", Text, 20, Null},
                                               });
}

CDatabaseTableTemplate JobWasteTableTemplate()
{
    return MakeTableTemplate("VL_JobWaste", {
                                                {"ID", Id, 0, NotNull, Key},
                                                {"OwnerTable", Text, 50},
                                                {"OwnerID", Text, 200},
                                                {"WasteTypeID", Text, 200},
                                                {"Quantity", Text, 20},
                                                {"Notes", Text, 2048},
                                                {"DateAdded", Date, 0},
                                                {"PartID", Text, 200, Null},
                                                {"Cost", Text, 20, Null},
                                                {"Taken", Text, 20, Null},
                                            });
}

CDatabaseTableTemplate WasteTypesTableTemplate()
{
    return MakeTableTemplate("VL_WasteTypes", {
                                                  {"ID", Id, 0, NotNull, Key},
                                                  {"MachineModel", Text, 200},
                                                  {"Name", Text, 200},
                                                  {"Unit", Text, 50},
                                                  {"Description", Text, 2048},
                                                  {"DateAdded", Date, 0},
                                                  {"MachineModels", Text, 4000, Null},
                                              });
}

CDatabaseTableTemplate JobAttributesTableTemplate()
{
    return MakeTableTemplate("VL_JobAttributes", {
                                                     {"ID", Id, 0, NotNull, Key},
                                                     {"AssemblyID", Text, 200},
                                                     {"Kind", Text, 20},
                                                     {"Name", Text, 200},
                                                     {"Value", Text, 2048},
                                                     {"DateAdded", Date, 0},
                                                 });
}

CDatabaseTableTemplate MachineRequirementsTableTemplate()
{
    return MakeTableTemplate("VL_MachineRequirements", {
                                                           {"ID", Id, 0, NotNull, Key},
                                                           {"OwnerTable", Text, 50},
                                                           {"OwnerID", Text, 200},
                                                           {"Name", Text, 200},
                                                           {"Value", Text, 2048},
                                                           {"DateAdded", Date, 0},
                                                       });
}

CDatabaseTableTemplate TemplateMachinesTableTemplate()
{
    return MakeTableTemplate("VL_TemplateMachines", {
                                                        {"ID", Id, 0, NotNull, Key},
                                                        {"TemplateID", Text, 200},
                                                        {"MachineModel", Text, 200},
                                                        {"SetupHours", Text, 20},
                                                        {"RunHours", Text, 20},
                                                        {"TeardownHours", Text, 20},
                                                        {"Notes", Text, 2048},
                                                        {"DateAdded", Date, 0},
                                                    });
}

CDatabaseTableTemplate TemplateWasteTableTemplate()
{
    return MakeTableTemplate("VL_TemplateWaste", {
                                                     {"ID", Id, 0, NotNull, Key},
                                                     {"TemplateID", Text, 200},
                                                     {"WasteTypeID", Text, 200},
                                                     {"PartID", Text, 200},
                                                     {"Quantity", Text, 20},
                                                     {"Notes", Text, 2048},
                                                     {"DateAdded", Date, 0},
                                                 });
}

CDatabaseTableTemplate ScheduleTableTemplate()
{
    return MakeTableTemplate("VL_Schedule", {
                                                {"ID", Id, 0, NotNull, Key},
                                                {"OwnerTable", Text, 50},
                                                {"OwnerID", Text, 200},
                                                {"MachineID", Text, 200},
                                                {"StartsAt", Text, 30},
                                                {"Hours", Text, 20},
                                                {"UserName", Text, 200},
                                                {"DateAdded", Date, 0},
                                            });
}
