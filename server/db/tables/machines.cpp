#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate MachinesTableTemplate()
{
    return MakeIdTable("VL_Machines", {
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
    return MakeIdTable("VL_MachineGroups", {
                                               {"Name", Text, 200},
                                               {"Description", Text, 2048},
                                               {"DateAdded", Date, 0},
                                           });
}

CDatabaseTableTemplate MachineAttributesTableTemplate()
{
    return MakeIdTable("VL_MachineAttributes", {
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
    return MakeIdTable("VL_MachineGroupAttributes", {
                                                        {"GroupID", Text, 200},
                                                        {"Name", Text, 200},
                                                        {"Description", Text, 2048},
                                                        {"DateAdded", Date, 0},
                                                    });
}

CDatabaseTableTemplate MachineAttributeGroupsTableTemplate()
{
    return MakeIdTable("VL_MachineAttributeGroups", {
                                                        {"Name", Text, 200},
                                                        {"Description", Text, 2048},
                                                        {"DateAdded", Date, 0},
                                                    });
}

CDatabaseTableTemplate MachineStatusHistoryTableTemplate()
{
    return MakeIdTable("VL_MachineStatusHistory", {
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
    return MakeIdTable("VL_JobMachines", {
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
    return MakeIdTable("VL_JobWaste", {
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
    return MakeIdTable("VL_WasteTypes", {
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
    return MakeIdTable("VL_JobAttributes", {
                                               {"AssemblyID", Text, 200},
                                               {"Kind", Text, 20},
                                               {"Name", Text, 200},
                                               {"Value", Text, 2048},
                                               {"DateAdded", Date, 0},
                                           });
}

CDatabaseTableTemplate MachineRequirementsTableTemplate()
{
    return MakeIdTable("VL_MachineRequirements", {
                                                     {"OwnerTable", Text, 50},
                                                     {"OwnerID", Text, 200},
                                                     {"Name", Text, 200},
                                                     {"Value", Text, 2048},
                                                     {"DateAdded", Date, 0},
                                                 });
}

CDatabaseTableTemplate TemplateMachinesTableTemplate()
{
    return MakeIdTable("VL_TemplateMachines", {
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
    return MakeIdTable("VL_TemplateWaste", {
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
    return MakeIdTable("VL_Schedule", {
                                          {"OwnerTable", Text, 50},
                                          {"OwnerID", Text, 200},
                                          {"MachineID", Text, 200},
                                          {"StartsAt", Text, 30},
                                          {"Hours", Text, 20},
                                          {"UserName", Text, 200},
                                          {"DateAdded", Date, 0},
                                      });
}
