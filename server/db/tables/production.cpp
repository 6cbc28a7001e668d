/*
 * Describes the tables behind assembling: templates with their parts, outputs and substitutes, the
 * assemblies themselves, and jobs. Each function returns a new template built by MakeIdTable,
 * which puts the ID column first, so the lists here leave it out. Rows refer to each other through
 * ID texts such as TemplateID, and no foreign key is declared.
 */
#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

namespace {

// Jobs and job templates share one layout.
CDatabaseTableTemplate NamedNotesTable(const char *name)
{
    return MakeIdTable(name, {Text("Name"), NotesAndDate()});
}

} // namespace

CDatabaseTableTemplate AssemblyTemplatesTableTemplate()
{
    // The Null() columns may be left out of an insert. The others have no default and need a
    // value.
    return MakeIdTable("VL_AssemblyTemplates",
                       {NameAndDescription(), Text("PartID"), DateAdded(), Text("ProductID").Null(), Variant().Null()});
}

CDatabaseTableTemplate AssemblyTemplatePartsTableTemplate()
{
    return MakeIdTable("VL_AssemblyTemplateParts",
                       {Text("TemplateID"), Text("PartID"), Text("Quantity", 20), NotesAndDate()});
}

CDatabaseTableTemplate AssemblyTemplateOutputsTableTemplate()
{
    // VersionedTables names this table, VL_Assemblies and VL_AssemblyTemplates for its triggers,
    // so a rename has to be made there too.
    return MakeIdTable("VL_AssemblyTemplateOutputs", {Text("TemplateID"), Text("PartID"), Text("Quantity", 20),
                                                      Text("Material", 20), NotesAndDate()});
}

CDatabaseTableTemplate AssemblyTemplateSubstitutesTableTemplate()
{
    return MakeIdTable("VL_AssemblyTemplateSubstitutes",
                       {Text("TemplateID"), Text("PartID"), Text("SubstituteID"), NotesAndDate()});
}

CDatabaseTableTemplate AssemblyOutputsTableTemplate()
{
    return MakeIdTable("VL_AssemblyOutputs",
                       {Text("AssemblyID"), Text("PartID"), Text("Quantity", 20), Text("Material", 20), Text("LotID"),
                        Text("ProductLotID"), Text("UnitCost", 50)});
}

CDatabaseTableTemplate AssembliesTableTemplate()
{
    // DateBuilt and BuiltLotID do not take NULL, so a row written before they are known needs a
    // text there, such as an empty one. JobID and BuiltProductLotID may stay NULL.
    return MakeIdTable("VL_Assemblies",
                       {Text("Name"), Text("TemplateID"), Text("PartID"), Text("Quantity", 20), Text("Status", 20),
                        Text("TotalCost", 50), Text("BuiltLotID"), NotesAndDate(), Text("DateBuilt", 50),
                        Text("JobID").Null(), Text("BuiltProductLotID").Null()});
}

CDatabaseTableTemplate AssemblyPartsTableTemplate()
{
    return MakeIdTable("VL_AssemblyParts", {Text("AssemblyID"), Text("PartID"), Text("Quantity", 20), Text("Cost", 50),
                                            Text("SubstitutesFor").Null()});
}

CDatabaseTableTemplate JobsTableTemplate()
{
    return NamedNotesTable("VL_Jobs");
}

CDatabaseTableTemplate JobTemplatesTableTemplate()
{
    return NamedNotesTable("VL_JobTemplates");
}

CDatabaseTableTemplate JobTemplateLinesTableTemplate()
{
    return MakeIdTable("VL_JobTemplateLines", {Text("JobTemplateID"), Text("TemplateID"), Text("Quantity", 20),
                                               Text("AssemblyCount", 20), NotesAndDate()});
}
