#include "server/db/tables.h"
#include "server/db/tables/columncodes.h"

using namespace columncodes;

CDatabaseTableTemplate AssemblyTemplatesTableTemplate()
{
    return MakeTableTemplate("VL_AssemblyTemplates", {
                                                         {"ID", Id, 0, NotNull, Key},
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
    return MakeTableTemplate("VL_AssemblyTemplateParts", {
                                                             {"ID", Id, 0, NotNull, Key},
                                                             {"TemplateID", Text, 200},
                                                             {"PartID", Text, 200},
                                                             {"Quantity", Text, 20},
                                                             {"Notes", Text, 2048},
                                                             {"DateAdded", Date, 0},
                                                         });
}

CDatabaseTableTemplate AssemblyTemplateOutputsTableTemplate()
{
    return MakeTableTemplate("VL_AssemblyTemplateOutputs", {
                                                               {"ID", Id, 0, NotNull, Key},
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
    return MakeTableTemplate("VL_AssemblyTemplateSubstitutes", {
                                                                   {"ID", Id, 0, NotNull, Key},
                                                                   {"TemplateID", Text, 200},
                                                                   {"PartID", Text, 200},
                                                                   {"SubstituteID", Text, 200},
                                                                   {"Notes", Text, 2048},
                                                                   {"DateAdded", Date, 0},
                                                               });
}

CDatabaseTableTemplate AssemblyOutputsTableTemplate()
{
    return MakeTableTemplate("VL_AssemblyOutputs", {
                                                       {"ID", Id, 0, NotNull, Key},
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
    return MakeTableTemplate("VL_Assemblies", {
                                                  {"ID", Id, 0, NotNull, Key},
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
    return MakeTableTemplate("VL_AssemblyParts", {
                                                     {"ID", Id, 0, NotNull, Key},
                                                     {"AssemblyID", Text, 200},
                                                     {"PartID", Text, 200},
                                                     {"Quantity", Text, 20},
                                                     {"Cost", Text, 50},
                                                     {"SubstitutesFor", Text, 200, Null},
                                                 });
}

CDatabaseTableTemplate JobsTableTemplate()
{
    return MakeTableTemplate("VL_Jobs", {
                                            {"ID", Id, 0, NotNull, Key},
                                            {"Name", Text, 200},
                                            {"Notes", Text, 2048},
                                            {"DateAdded", Date, 0},
                                        });
}

CDatabaseTableTemplate JobTemplatesTableTemplate()
{
    return MakeTableTemplate("VL_JobTemplates", {
                                                    {"ID", Id, 0, NotNull, Key},
                                                    {"Name", Text, 200},
                                                    {"Notes", Text, 2048},
                                                    {"DateAdded", Date, 0},
                                                });
}

CDatabaseTableTemplate JobTemplateLinesTableTemplate()
{
    return MakeTableTemplate("VL_JobTemplateLines", {
                                                        {"ID", Id, 0, NotNull, Key},
                                                        {"JobTemplateID", Text, 200},
                                                        {"TemplateID", Text, 200},
                                                        {"Quantity", Text, 20},
                                                        {"AssemblyCount", Text, 20},
                                                        {"Notes", Text, 2048},
                                                        {"DateAdded", Date, 0},
                                                    });
}
