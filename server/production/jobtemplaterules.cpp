/*
 * Decides whether a line may join a job template and dresses stored lines for display. The check
 * reads the assembly template first, then looks for a line of it in the same job template;
 * std::nullopt lets the line through, and a refusal carries a sentence for people. The decoration
 * starts from the line's own JSON and follows the line to its template and on to the part. Both
 * only read.
 */
#include "server/production/jobtemplaterules.h"

#include "server/catalogue/part.h"
#include "server/catalogue/rulehelpers.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/production/assemblytemplate.h"
#include "server/production/jobtemplate.h"

using namespace CatalogueRule;

CRuleResponse validateJobTemplateLine(IDatabaseConnection &db, const CDBRecord_JobTemplateLine &line, bool adding)
{
    if (!adding)
        return std::nullopt;
    CDBRecord_AssemblyTemplate assemblyTemplate;
    QString error;
    const int found = CDBAccess_AssemblyTemplates::Get(db, line.TemplateID, assemblyTemplate, error);
    if (found == DBResult::NotFound)
        return Refuse(400, QStringLiteral("There is no assembly template %1.").arg(line.TemplateID));
    if (found != DBResult::Done)
        return FailAfterWarning(QStringLiteral("looking up assembly template %1 failed: %2").arg(line.TemplateID, error),
                                QStringLiteral("The assembly template could not be looked up."));
    CDBRecord_JobTemplateLine existing;
    const int there = CDBAccess_JobTemplateLines::GetByTemplate(db, line.OwnerID, line.TemplateID, existing, error);
    if (there == DBResult::Done) {
        // An empty stored count reads as 1 here, while one outside 1 to 100 comes back as 0 and
        // gives "0 assemblies".
        const int count = existing.AssemblyCount();
        const QString assemblies =
            count == 1 ? QStringLiteral("1 assembly") : QStringLiteral("%1 assemblies").arg(count);
        return Refuse(409, QStringLiteral("This job template has %1 already (%2). Change how many assemblies of it "
                                          "there are instead.")
                               .arg(assemblyTemplate.Name, assemblies));
    }
    // NotFound alone means the template is free to add. Any other code is a failed lookup, which
    // must not pass for a free one.
    if (there != DBResult::NotFound)
        return FailAfterWarning(QStringLiteral("looking into job template %1 failed: %2").arg(line.OwnerID, error),
                                QStringLiteral("The assembly could not be added."));
    return std::nullopt;
}

QJsonObject decorateJobTemplateLine(IDatabaseConnection &db, const CDBRecord_JobTemplateLine &line)
{
    QJsonObject json = line.ToJson();
    CDBRecord_AssemblyTemplate assemblyTemplate;
    QString ignored;
    // Missing and unreadable alike show empty names.
    const bool found =
        CDBAccess_AssemblyTemplates::Get(db, line.TemplateID, assemblyTemplate, ignored) == DBResult::Done;
    QString partName;
    if (found) {
        CDBRecord_Part part;
        const bool partFound = CDBAccess_Parts::Get(db, assemblyTemplate.PartID, part, ignored) == DBResult::Done;
        // An unreadable part hands over an empty name, so the ID is there to show instead.
        partName = NameOrId(partFound ? part.Name : QString(), assemblyTemplate.PartID);
    }
    json.insert(QStringLiteral("templateName"), found ? assemblyTemplate.Name : QString());
    json.insert(QStringLiteral("partName"), partName);
    // Multiplied in 64 bits, since two int factors could overflow an int. 3 assemblies of 20
    // pieces give "60"; an invalid count or quantity counts as 0 and makes the total "0".
    json.insert(QStringLiteral("pieces"), QString::number(qint64(line.AssemblyCount()) * qint64(line.BuildQuantity())));
    return json;
}
