/*
 * Builds the column layouts of the tables for machines, their use and waste on jobs, templates and
 * the schedule. Each function takes no input and returns a fresh description assembled from the
 * shared column helpers, so a change to a helper reaches every table that uses it.
 * SecondaryIndexes() names these tables and columns as plain strings: renaming a column here
 * without changing it there makes CREATE INDEX fail, and CreateSecondaryIndexes() then returns
 * false.
 */
#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate MachinesTableTemplate()
{
    return MakeIdTable("VL_Machines", {NameAndDescription(), Text("ManufacturerID"), Text("Model"),
                                       Text("SerialNumber"), Text("Location"), Text("GroupID"), Text("Status", 20),
                                       DateAdded(), Text("HourlyRate", 20).Null()});
}

CDatabaseTableTemplate MachineGroupsTableTemplate()
{
    // The name index sorts by LOWER(Name), Name and ID, so the shared layout has to keep supplying
    // those columns.
    return NamedEntryTable("VL_MachineGroups");
}

CDatabaseTableTemplate MachineAttributesTableTemplate()
{
    return MakeIdTable("VL_MachineAttributes", {Text("MachineID"), Text("Name"), Text("Value", LongText), Description(),
                                                DateAdded(), Text("GroupID").Null()});
}

CDatabaseTableTemplate MachineGroupAttributesTableTemplate()
{
    return MakeIdTable("VL_MachineGroupAttributes", {Text("GroupID"), NameAndDescription(), DateAdded()});
}

CDatabaseTableTemplate MachineAttributeGroupsTableTemplate()
{
    return NamedEntryTable("VL_MachineAttributeGroups");
}

CDatabaseTableTemplate MachineStatusHistoryTableTemplate()
{
    // Both statuses have the width of Status in VL_Machines, so a value copied from there fits.
    // The index on MachineID, DateAdded and ID gives one machine's changes in date order, with ID
    // settling equal dates.
    return MakeIdTable("VL_MachineStatusHistory",
                       {Text("MachineID"), Text("Status", 20), Text("PreviousStatus", 20), ReasonUserAndDate()});
}

CDatabaseTableTemplate JobMachinesTableTemplate()
{
    // Owner() has to yield OwnerTable and OwnerID, and NotesAndDate() DateAdded, because this
    // table's indexes use those names.
    return MakeIdTable("VL_JobMachines", {Owner(50), Text("MachineID"), NotesAndDate(), MachineHours().Null()});
}

CDatabaseTableTemplate JobWasteTableTemplate()
{
    return MakeIdTable("VL_JobWaste", {Owner(50), Text("WasteTypeID"), Text("Quantity", 20), NotesAndDate(),
                                       Text("PartID").Null(), Text("Cost", 20).Null(), Text("Taken", 20).Null()});
}

CDatabaseTableTemplate WasteTypesTableTemplate()
{
    return MakeIdTable("VL_WasteTypes", {Text("MachineModel"), Text("Name"), Text("Unit", 50), Description(),
                                         DateAdded(), Text("MachineModels", 4000).Null()});
}

CDatabaseTableTemplate JobAttributesTableTemplate()
{
    // One index on AssemblyID and Kind serves lookups by assembly alone as well as by both.
    return MakeIdTable("VL_JobAttributes",
                       {Text("AssemblyID"), Text("Kind", 20), Text("Name"), Text("Value", LongText), DateAdded()});
}

CDatabaseTableTemplate MachineRequirementsTableTemplate()
{
    return MakeIdTable("VL_MachineRequirements", {Owner(50), Text("Name"), Text("Value", LongText), DateAdded()});
}

CDatabaseTableTemplate TemplateMachinesTableTemplate()
{
    return MakeIdTable("VL_TemplateMachines",
                       {Text("TemplateID"), Text("MachineModel"), MachineHours(), NotesAndDate()});
}

CDatabaseTableTemplate TemplateWasteTableTemplate()
{
    return MakeIdTable("VL_TemplateWaste",
                       {Text("TemplateID"), Text("WasteTypeID"), Text("PartID"), Text("Quantity", 20), NotesAndDate()});
}

CDatabaseTableTemplate ScheduleTableTemplate()
{
    // StartsAt is indexed after MachineID as text, so index order is time order only while its
    // values are written in a form that sorts chronologically; unpadded, "10" would come before
    // "9".
    return MakeIdTable("VL_Schedule", {Owner(50), Text("MachineID"), Text("StartsAt", 30), Text("Hours", 20),
                                       Text("UserName"), DateAdded()});
}
