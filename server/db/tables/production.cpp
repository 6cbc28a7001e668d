#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate AssemblyTemplatesTableTemplate()
{
    return MakeIdTable("VL_AssemblyTemplates", {
                                                   {"Name", Text, 200},
                                                   {"Description", Text, 2048},
                                                   {"PartID", Text, 200},
                                                   {"DateAdded", Date, 0},
                                                   {"ProductID", Text, 200, Null},
                                                   {"VariantID", Text, 200, Null},
                                                   {"Variant", Text, 1000, Null},
                                               });
}

CDatabaseTableTemplate AssemblyTemplatePartsTableTemplate()
{
    return MakeIdTable("VL_AssemblyTemplateParts", {
                                                       {"TemplateID", Text, 200},
                                                       {"PartID", Text, 200},
                                                       {"Quantity", Text, 20},
                                                       {"Notes", Text, 2048},
                                                       {"DateAdded", Date, 0},
                                                   });
}

CDatabaseTableTemplate AssemblyTemplateOutputsTableTemplate()
{
    return MakeIdTable("VL_AssemblyTemplateOutputs", {
                                                         {"TemplateID", Text, 200},
                                                         {"PartID", Text, 200},
                                                         {"Quantity", Text, 20},
                                                         {"Material", Text, 20},
                                                         {"Notes", Text, 2048},
                                                         {"DateAdded", Date, 0},
                                                     });
}

CDatabaseTableTemplate AssemblyTemplateSubstitutesTableTemplate()
{
    return MakeIdTable("VL_AssemblyTemplateSubstitutes", {
                                                             {"TemplateID", Text, 200},
                                                             {"PartID", Text, 200},
                                                             {"SubstituteID", Text, 200},
                                                             {"Notes", Text, 2048},
                                                             {"DateAdded", Date, 0},
                                                         });
}

CDatabaseTableTemplate AssemblyOutputsTableTemplate()
{
    return MakeIdTable("VL_AssemblyOutputs", {
                                                 {"AssemblyID", Text, 200},
                                                 {"PartID", Text, 200},
                                                 {"Quantity", Text, 20},
                                                 {"Material", Text, 20},
                                                 {"LotID", Text, 200},
                                                 {"ProductLotID", Text, 200},
                                                 {"UnitCost", Text, 50},
                                             });
}

CDatabaseTableTemplate AssembliesTableTemplate()
{
    return MakeIdTable("VL_Assemblies", {
                                            {"Name", Text, 200},
                                            {"TemplateID", Text, 200},
                                            {"PartID", Text, 200},
                                            {"Quantity", Text, 20},
                                            {"Status", Text, 20},
                                            {"TotalCost", Text, 50},
                                            {"BuiltLotID", Text, 200},
                                            {"Notes", Text, 2048},
                                            {"DateAdded", Date, 0},
                                            {"DateBuilt", Text, 50},
                                            {"JobID", Text, 200, Null},
                                            {"BuiltProductLotID", Text, 200, Null},
                                        });
}

CDatabaseTableTemplate AssemblyPartsTableTemplate()
{
    return MakeIdTable("VL_AssemblyParts", {
                                               {"AssemblyID", Text, 200},
                                               {"PartID", Text, 200},
                                               {"Quantity", Text, 20},
                                               {"Cost", Text, 50},
                                               {"SubstitutesFor", Text, 200, Null},
                                           });
}

CDatabaseTableTemplate JobsTableTemplate()
{
    return MakeIdTable("VL_Jobs", {
                                      {"Name", Text, 200},
                                      {"Notes", Text, 2048},
                                      {"DateAdded", Date, 0},
                                  });
}

CDatabaseTableTemplate JobTemplatesTableTemplate()
{
    return MakeIdTable("VL_JobTemplates", {
                                              {"Name", Text, 200},
                                              {"Notes", Text, 2048},
                                              {"DateAdded", Date, 0},
                                          });
}

CDatabaseTableTemplate JobTemplateLinesTableTemplate()
{
    return MakeIdTable("VL_JobTemplateLines", {
                                                  {"JobTemplateID", Text, 200},
                                                  {"TemplateID", Text, 200},
                                                  {"Quantity", Text, 20},
                                                  {"AssemblyCount", Text, 20},
                                                  {"Notes", Text, 2048},
                                                  {"DateAdded", Date, 0},
                                              });
}
