/*
 * Decides whether a row about attributes, requirements, machine time or waste may be stored for an
 * assembly or template, and builds the answer the client gets if not. Each check works through its
 * tests in order and returns at the first one that refuses; an empty response lets the route go
 * on. Refusals use 400 for a record the row refers to that does not exist and 409 for a conflict
 * with what is already stored. A read that fails becomes a 500 with a general text, while its
 * details go to the log. The last two functions belong to writes: one translates the result of a
 * waste write, the other deletes a machine row and its place on the schedule.
 */
#include "server/machines/jobrowrules.h"

#include "server/catalogue/part.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/machines/jobrowviews.h"
#include "server/machines/machine.h"
#include "server/machines/machinematching.h"
#include "server/machines/machinerules.h"
#include "server/machines/requirementchecks.h"
#include "server/machines/schedule.h"
#include "server/production/jobattribute.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "server/production/wastetype.h"

#include <QJsonArray>

namespace {

// Shared by the attribute and requirement checks, so the client gets the same text whichever of
// their reads failed; the log tells them apart.
const QString AttributeNotStored = QStringLiteral("The attribute could not be stored.");

CRuleResponse RowRefuse(int status, const QString &message)
{
    return CRuleAnswer::Error(status, message);
}

// Takes two texts because they go to different readers: the warning, with IDs and the database's
// error, is logged, and the message alone goes into the answer.
CRuleResponse RowFailAfterWarning(const QString &warning, const QString &message)
{
    // Without noquote() the logging stream would put the text in quotation marks and escape
    // characters in it.
    qCWarning(lcMachines).noquote() << warning;
    return CRuleAnswer::Error(500, message);
}

// A text that refuses with 409, or nothing.
CRuleResponse RefuseWith(const QString &text)
{
    // The checks that explain themselves leave their text empty when nothing stands in the way.
    // That has to become the empty response, since even an error without words would stop the
    // route.
    return text.isEmpty() ? CRuleResponse() : RowRefuse(409, text);
}

// Steps 1 to 3 of both attribute kinds: one name per assembly over both kinds.
CRuleResponse checkAttributeNameOnce(IDatabaseConnection &db, const CDBRecord_JobAttribute &attribute)
{
    CDBRecord_JobAttribute found;
    QString kind;
    QString error;
    const int result = CDBAccess_JobAttributes::GetByName(db, attribute.OwnerID, attribute.Name, found, kind, error);
    // The ID comparison lets a row keep its own name when it is changed: changing the value of
    // attribute A1 finds A1 itself and passes, while another row with that name is refused. The
    // kind goes into the text because the name may be taken by an attribute of the other kind.
    if (result == DBResult::Done && found.ID != attribute.ID)
        return RowRefuse(409, QStringLiteral("The assembly already has %1 as a %2 attribute. Change that one instead.")
                                  .arg(found.Name, kind.toLower()));
    // NotFound is the good outcome here, as the name is free. Done with the row's own ID also gets
    // past both tests, so what remains is a failed read.
    if (result != DBResult::Done && result != DBResult::NotFound)
        return RowFailAfterWarning(QStringLiteral("looking for attribute %1 of assembly %2 failed: %3")
                                       .arg(attribute.Name, attribute.OwnerID, error),
                                   AttributeNotStored);
    return std::nullopt;
}

// The waste type, or the answer when it is missing or cannot be read.
CRuleResponse readWasteType(IDatabaseConnection &db, const QString &wasteTypeId, CDBRecord_WasteType &type)
{
    QString error;
    const int found = CDBAccess_WasteTypes::Get(db, wasteTypeId, type, error);
    // Answers 400 and not 404, because the waste type is a value inside the row being sent and not
    // the record the request addresses.
    if (found == DBResult::NotFound)
        return RowRefuse(400, QStringLiteral("There is no waste type %1.").arg(wasteTypeId));
    if (found != DBResult::Done)
        return RowFailAfterWarning(QStringLiteral("looking up waste type %1 failed: %2").arg(wasteTypeId, error),
                                   QStringLiteral("The waste type could not be looked up."));
    return std::nullopt;
}

// The template must put down one of the models a waste type of particular models is for.
CRuleResponse checkWasteTypeModels(IDatabaseConnection &db, const CDBRecord_TemplateWaste &row,
                                   const CDBRecord_WasteType &type)
{
    // An empty list means the waste type is not tied to particular models, so it suits any
    // template and the template's models need not be read.
    if (type.MachineModels.isEmpty())
        return std::nullopt;
    QStringList models;
    QString error;
    if (!CDBAccess_TemplateMachines::ListModels(db, row.OwnerID, models, error))
        return RowFailAfterWarning(
            QStringLiteral("reading the machine models of template %1 failed: %2").arg(row.OwnerID, error),
            QStringLiteral("The waste could not be added."));
    // One shared model is enough. A type for models A and B passes on a template with B and C, at
    // B; a template with C alone, or with no models at all, runs through the loop and is refused
    // below.
    for (const QString &model : std::as_const(models)) {
        if (type.IsForMachineModel(model))
            return std::nullopt;
    }
    const QString name = NameOrId(type.Name, type.ID);
    if (type.MachineModels.size() == 1)
        return RowRefuse(409, QStringLiteral("%1 is waste of the machine model %2, which is not put down for this "
                                             "template. Add the machine model first.")
                                  .arg(name, type.MachineModelsText()));
    return RowRefuse(409, QStringLiteral("%1 is waste of the machine models %2, none of which is put down for this "
                                         "template. Add one of them first.")
                              .arg(name, type.MachineModelsText()));
}

} // namespace

// The flag is left unnamed because the check is the same for an add and a change: a new value on
// an existing attribute can rule out a machine already put down just as a new attribute can.
CRuleResponse checkRequiredAttributeOnce(IDatabaseConnection &db, const CDBRecord_JobAttribute &attribute, bool)
{
    if (CRuleResponse refused = checkAttributeNameOnce(db, attribute))
        return refused;
    QString message;
    QString error;
    // The return value and the message say different things: false means the check could not be
    // carried out, while true with a text in message means it was and a machine falls short. Both
    // have to be looked at, or a refusal would pass as success.
    if (!CheckRequirementAgainstPutDownMachines(db, attribute.OwnerID, attribute.Name, attribute.Value, message, error))
        return RowFailAfterWarning(QStringLiteral("checking attribute %1 of assembly %2 failed: %3")
                                       .arg(attribute.Name, attribute.OwnerID, error),
                                   AttributeNotStored);
    return RefuseWith(message);
}

// Checks the name alone. The value is not compared with the machines put down, so a preference
// they do not meet is still accepted.
CRuleResponse checkPreferredAttributeOnce(IDatabaseConnection &db, const CDBRecord_JobAttribute &attribute, bool)
{
    return checkAttributeNameOnce(db, attribute);
}

// Runs in full on a change too, since a changed name can collide and a changed value can conflict
// with the template's models.
CRuleResponse validateMachineRequirement(IDatabaseConnection &db, const CDBRecord_MachineRequirement &requirement, bool)
{
    CDBRecord_MachineRequirement found;
    QString error;
    const int result = CDBAccess_MachineRequirements::GetByName(db, requirement.OwnerTable, requirement.OwnerID,
                                                                requirement.Name, found, error);
    // As with attributes, finding the row itself is no conflict. The lookup includes the owner's
    // table and ID, so the same name under another owner does not count.
    if (result == DBResult::Done && found.ID != requirement.ID)
        return RowRefuse(409, QStringLiteral("%1 is required already (%2). Change that entry instead.")
                                  .arg(found.Name, RequirementText(found)));
    if (result != DBResult::Done && result != DBResult::NotFound)
        return RowFailAfterWarning(QStringLiteral("looking for requirement %1 of %2 %3 failed: %4")
                                       .arg(requirement.Name, requirement.OwnerTable, requirement.OwnerID, error),
                                   AttributeNotStored);
    // The comparison with machine models applies to templates; for other owners the name check is
    // all there is.
    if (requirement.OwnerTable != TableKey::AssemblyTemplates)
        return std::nullopt;
    QString message;
    if (!CheckAgainstTemplateModels(db, requirement.OwnerID, requirement.Name, requirement.Value, message, error))
        return RowFailAfterWarning(QStringLiteral("checking requirement %1 against template %2 failed: %3")
                                       .arg(requirement.Name, requirement.OwnerID, error),
                                   AttributeNotStored);
    return RefuseWith(message);
}

void decorateJobAttributes(IDatabaseConnection &db, const QString &table, const QString &key, QJsonObject &answer,
                           bool required)
{
    // Answers for other tables are left as they are, so the caller may pass any owner here.
    if (table != TableKey::Jobs)
        return;
    QList<CDBRecord_JobAttribute> requiredRows;
    QList<CDBRecord_JobAttribute> preferredRows;
    QString error;
    // Both kinds are collected in one call, though one of them is used per call.
    if (!CollatedJobAttributes(db, table, key, requiredRows, preferredRows, error)) {
        qCWarning(lcMachines).noquote()
            << QStringLiteral("reading what the assemblies of job %1 ask of the machine failed: %2").arg(key, error);
        // Leaves the key out of the answer altogether, which a client can tell from the empty list
        // of a job whose assemblies ask nothing.
        return;
    }
    QJsonArray rows;
    // Both lists are variables of the same type, so the conditional picks one of them without
    // copying it.
    for (const CDBRecord_JobAttribute &row : required ? requiredRows : preferredRows)
        rows.append(row.ToJson());
    answer.insert(required ? QStringLiteral("jobRequiredAttributes") : QStringLiteral("jobPreferredAttributes"), rows);
}

CRuleResponse validateJobMachine(IDatabaseConnection &db, const CDBRecord_JobMachine &row, bool adding)
{
    // Stands before the test of adding, so that a row owned by a job is refused on a change as
    // well.
    if (CRuleResponse refused = RefuseWith(RefuseJobMachines(row.OwnerTable)))
        return refused;
    // The tests below concern the choice of machine and run when it is put down; a change to an
    // existing row is not measured against the requirements again here.
    if (!adding)
        return std::nullopt;
    CDBRecord_Machine machine;
    QString error;
    const int found = CDBAccess_Machines::Get(db, row.MachineID, machine, error);
    if (found == DBResult::NotFound)
        return RowRefuse(400, QStringLiteral("There is no machine %1.").arg(row.MachineID));
    if (found != DBResult::Done)
        return RowFailAfterWarning(QStringLiteral("looking up machine %1 failed: %2").arg(row.MachineID, error),
                                   QStringLiteral("The machine could not be looked up."));
    const QString notAdded = QStringLiteral("The machine could not be added.");
    CDBRecord_JobMachine existing;
    // The meaning of the results is turned round from the lookup above: Done means a duplicate,
    // NotFound means the machine can be added.
    const int there =
        CDBAccess_JobMachines::FindByOwnerAndMachine(db, row.OwnerTable, row.OwnerID, row.MachineID, existing, error);
    if (there == DBResult::Done)
        return RowRefuse(409, QStringLiteral("%1 is already put down for this %2.")
                                  .arg(NameOrId(machine.Name, row.MachineID), jobOrAssemblyNoun(row.OwnerTable)));
    if (there != DBResult::NotFound)
        return RowFailAfterWarning(QStringLiteral("looking for machine %1 in %2 %3 failed: %4")
                                       .arg(row.MachineID, row.OwnerTable, row.OwnerID, error),
                                   notAdded);
    QString misfit;
    // False is a failed check; a machine that does not qualify comes back as true with the reason
    // in misfit, which becomes the 409 below.
    if (!MachineMeetsAssemblyRequirements(db, row.OwnerTable, row.OwnerID, row.MachineID, misfit, error))
        return RowFailAfterWarning(QStringLiteral("checking machine %1 against %2 %3 failed: %4")
                                       .arg(row.MachineID, row.OwnerTable, row.OwnerID, error),
                                   notAdded);
    return RefuseWith(misfit);
}

CRuleResponse validateJobWaste(IDatabaseConnection &db, const CDBRecord_JobWaste &row, bool adding)
{
    if (CRuleResponse refused = RefuseWith(RefuseJobWaste(row.OwnerTable)))
        return refused;
    // On a change the row would find itself in the duplicate search below, which does not compare
    // IDs, so a change has to leave before it.
    if (!adding)
        return std::nullopt;
    CDBRecord_WasteType type;
    if (CRuleResponse refused = readWasteType(db, row.WasteTypeID, type))
        return refused;
    CDBRecord_JobWaste existing;
    QString error;
    const int there =
        CDBAccess_JobWaste::FindByOwnerAndWasteType(db, row.OwnerTable, row.OwnerID, row.WasteTypeID, existing, error);
    // Quotes the quantity already stored, so the client can change that entry instead of adding a
    // second one.
    if (there == DBResult::Done)
        return RowRefuse(409, QStringLiteral("%1 is already put down for this %2 (%3). Change its quantity instead.")
                                  .arg(type.Name, jobOrAssemblyNoun(row.OwnerTable), existing.Quantity));
    if (there != DBResult::NotFound)
        return RowFailAfterWarning(QStringLiteral("looking for waste type %1 in %2 %3 failed: %4")
                                       .arg(row.WasteTypeID, row.OwnerTable, row.OwnerID, error),
                                   QStringLiteral("The waste could not be added."));
    return std::nullopt;
}

CRuleResponse validateTemplateMachine(IDatabaseConnection &db, const CDBRecord_TemplateMachine &row, bool adding)
{
    // The duplicate search below has no ID comparison, so a changed row would be refused because
    // of itself if it went on.
    if (!adding)
        return std::nullopt;
    const QString notAdded = QStringLiteral("The machine model could not be added.");
    CDBRecord_TemplateMachine existing;
    QString error;
    const int there = CDBAccess_TemplateMachines::GetByModel(db, row.OwnerID, row.MachineModel, existing, error);
    if (there == DBResult::Done)
        return RowRefuse(409, QStringLiteral("%1 is already put down for this template. Change that entry instead.")
                                  .arg(existing.MachineModel));
    if (there != DBResult::NotFound)
        return RowFailAfterWarning(
            QStringLiteral("looking for model %1 in template %2 failed: %3").arg(row.MachineModel, row.OwnerID, error),
            notAdded);
    QString text;
    // Text stays empty when the model can do the template's work; otherwise it holds the reason
    // for the refusal.
    if (!ExplainForModel(db, row.OwnerID, row.MachineModel, text, error))
        return RowFailAfterWarning(QStringLiteral("checking model %1 against template %2 failed: %3")
                                       .arg(row.MachineModel, row.OwnerID, error),
                                   notAdded);
    return RefuseWith(text);
}

CRuleResponse validateTemplateWaste(IDatabaseConnection &db, const CDBRecord_TemplateWaste &row, bool adding)
{
    if (!adding)
        return std::nullopt;
    CDBRecord_WasteType type;
    if (CRuleResponse refused = readWasteType(db, row.WasteTypeID, type))
        return refused;
    // Needs the type read just above, as the models it is for come from that record.
    if (CRuleResponse refused = checkWasteTypeModels(db, row, type))
        return refused;
    QString error;
    // The material is optional: a row without a part skips the lookup, while a part that is named
    // must exist.
    if (!row.PartID.isEmpty()) {
        CDBRecord_Part part;
        const int found = CDBAccess_Parts::Get(db, row.PartID, part, error);
        if (found == DBResult::NotFound)
            return RowRefuse(400, QStringLiteral("There is no part %1.").arg(row.PartID));
        if (found != DBResult::Done)
            return RowFailAfterWarning(QStringLiteral("looking up part %1 failed: %2").arg(row.PartID, error),
                                       QStringLiteral("The material could not be looked up."));
    }
    CDBRecord_TemplateWaste existing;
    // The part belongs to the key, so one waste type can stand on a template several times with
    // different materials. Type W with part P1 and W with part P2 are two entries; a second W with
    // P1 gets the 409.
    const int there = CDBAccess_TemplateWaste::GetByKey(db, row.OwnerID, row.WasteTypeID, row.PartID, existing, error);
    if (there == DBResult::Done)
        return RowRefuse(409,
                         QStringLiteral("%1 is already put down for this template (%2). Change its quantity instead.")
                             .arg(NameOrId(type.Name, row.WasteTypeID), existing.Quantity));
    if (there != DBResult::NotFound)
        return RowFailAfterWarning(QStringLiteral("looking for waste type %1 in template %2 failed: %3")
                                       .arg(row.WasteTypeID, row.OwnerID, error),
                                   QStringLiteral("The waste could not be added."));
    return std::nullopt;
}

CRuleResponse jobWasteResponse(IDatabaseConnection &db, int result, const CDBRecord_JobWaste &entry,
                               const QString &message, int successStatus, const QString &verb)
{
    switch (result) {
    case WasteEntry::Done:
        // The status 204 serves as the sign of a delete. HTTP allows no body with 204, so the
        // answer goes out as 200 to be able to carry the deleted ID.
        if (successStatus == 204)
            return CRuleAnswer::Success(200, QJsonObject{{QStringLiteral("deleted"), entry.ID}});
        return CRuleAnswer::Success(successStatus, decorateJobWasteItem(db, entry));
    case WasteEntry::NotFound:
        return RowRefuse(404, QStringLiteral("There is no waste %1.").arg(entry.ID));
    case WasteEntry::Refused:
        // The message is written for the client in this case; in the default case it is the error
        // of the failed write and goes to the log instead.
        return RowRefuse(409, message);
    // Also catches any code not named above, so an unexpected result is answered as a failure and
    // not as a success.
    default:
        return RowFailAfterWarning(QStringLiteral("%1 waste %2 failed: %3").arg(verb, entry.ID, message),
                                   QStringLiteral("The waste could not be stored; nothing was changed."));
    }
}

CRuleResponse deleteJobMachine(IDatabaseConnection &db, const CDBRecord_JobMachine &row)
{
    QString error;
    // Any result but Done ends here, before the schedule is touched, so a machine whose row could
    // not be deleted keeps its place there.
    if (CDBAccess_JobMachines::Delete(db, row.ID, error) != DBResult::Done)
        return RowFailAfterWarning(QStringLiteral("deleting machine %1 of an assembly failed: %2").arg(row.ID, error),
                                   QStringLiteral("The machine could not be taken out."));
    // The row is already gone at this point, so an error answer would wrongly suggest that the
    // machine is still put down. The schedule entry is found by owner and machine, not by the ID
    // of the deleted row.
    if (!CDBAccess_Schedule::DeleteByOwnerAndMachine(db, row.OwnerTable, row.OwnerID, row.MachineID, error))
        qCWarning(lcMachines).noquote()
            << QStringLiteral("taking %1 %2 off the schedule failed: %3").arg(row.OwnerTable, row.OwnerID, error);
    return CRuleAnswer::Success(200, QJsonObject{{QStringLiteral("deleted"), row.ID}});
}
