/*
 * Matches the requirements of an assembly template against the attributes of the machines. One
 * pair of machine and requirement is judged by MachineMeetsTemplateRequirements, and the other
 * functions build on it: to list the machines that fit, to put into words why no machine of a
 * model does, and to test a new requirement before it is stored. The database functions return
 * false only for a failed read; a misfit is a normal result, told in the text or message they
 * fill.
 */
#include "server/machines/requirementchecks.h"

#include "server/db/databaseconnection.h"
#include "server/db/tabledescription.h"
#include "server/machines/machine.h"

#include <algorithm>

namespace {

using Record = CDBRecord_MachineRequirement;

// One machine has to meet them all by itself. With no requirements this is true, also for a
// machine without attributes.
bool CheckMeetsAll(const CMachineAttributeMap *machine, const QList<CDBRecord_MachineRequirement> &requirements)
{
    return std::all_of(requirements.cbegin(), requirements.cend(),
                       [machine](const CDBRecord_MachineRequirement &requirement) {
                           return MachineMeetsTemplateRequirements(machine, requirement);
                       });
}

// Null for a machine that has no attributes on record. The pointer leads into maps, so it may be
// used only while maps lives and isn't changed.
const CMachineAttributeMap *MapOf(const CMachineAttributeMaps &maps, const QString &machineId)
{
    const auto found = maps.constFind(machineId);
    return found == maps.cend() ? nullptr : &*found;
}

} // namespace

// An empty attribute map is passed on as null, so a machine with an empty map and one with no map
// are judged alike.
bool MachineMeetsTemplateRequirements(const CMachineAttributeMap *machine,
                                      const CDBRecord_MachineRequirement &requirement)
{
    return MachineMeetsAttribute(machine && !machine->isEmpty() ? machine : nullptr, requirement.Name,
                                 requirement.Value);
}

// Clears the outputs first, then reads the machines only if some requirement has a value. Callers
// must look at limited before the list: an empty list with limited on means that no machine fits,
// with limited off that each one does.
bool FittingMachinesOfTemplate(IDatabaseConnection &db, const QString &templateId, bool &limited,
                               QStringList &machineIds, QString &error)
{
    limited = false;
    machineIds.clear();
    QList<CDBRecord_MachineRequirement> requirements;
    if (CDBAccess_MachineRequirements::ListByOwner(db, TableKey::AssemblyTemplates, templateId, requirements, error)
        != DBResult::Done)
        return false;
    // Requirements whose value is blank limit nothing. A template without requirements passes here
    // too, as all_of over an empty list is true.
    if (std::all_of(requirements.cbegin(), requirements.cend(), [](const CDBRecord_MachineRequirement &requirement) {
            return requirement.Value.trimmed().isEmpty();
        }))
        return true;
    limited = true;
    QList<CMachineRate> machines;
    CMachineAttributeMaps maps;
    if (!CDBAccess_Machines::ListWithRates(db, machines, error)
        || !CDBAccess_MachineAttributes::AllByMachine(db, maps, error))
        return false;
    // The order of ListWithRates is kept in machineIds.
    for (const CMachineRate &machine : machines) {
        if (CheckMeetsAll(MapOf(maps, machine.id), requirements))
            machineIds.append(machine.id);
    }
    return true;
}

// Looks for the most telling reason in steps: no such model, then a single requirement that none
// of its machines meets, then requirements met only by different machines. An empty text with a
// true result means that some machine of the model fits.
bool ExplainModelMisfit(IDatabaseConnection &db, const QString &model,
                        const QList<CDBRecord_MachineRequirement> &requirements, QString &text, QString &error)
{
    text.clear();
    QList<CMachineRate> machines;
    CMachineAttributeMaps maps;
    if (!CDBAccess_Machines::ListWithRates(db, machines, error)
        || !CDBAccess_MachineAttributes::AllByMachine(db, maps, error))
        return false;
    // Holds a null for a machine without attributes, so such a machine still counts as one of the
    // model. The pointers lead into maps, which must outlive the list.
    QList<const CMachineAttributeMap *> ofModel;
    for (const CMachineRate &machine : machines) {
        if (SameText(machine.model, model))
            ofModel.append(MapOf(maps, machine.id));
    }
    const QString shownModel = model.trimmed();
    if (ofModel.isEmpty()) {
        text = QStringLiteral("There is no machine of the model %1.").arg(shownModel);
        return true;
    }
    if (std::any_of(ofModel.cbegin(), ofModel.cend(), [&requirements](const CMachineAttributeMap *machine) {
            return CheckMeetsAll(machine, requirements);
        }))
        return true;
    // Takes the requirements in the order given and names the first that no machine meets. A
    // requirement met by at least one machine isn't named.
    for (const CDBRecord_MachineRequirement &requirement : requirements) {
        const bool someMeets =
            std::any_of(ofModel.cbegin(), ofModel.cend(), [&requirement](const CMachineAttributeMap *machine) {
                return MachineMeetsTemplateRequirements(machine, requirement);
            });
        if (!someMeets) {
            text = QStringLiteral("No machine of the model %1 has %2, which this template requires.")
                       .arg(shownModel, RequirementText(requirement));
            return true;
        }
    }
    // Reached when each requirement is met by some machine but no machine meets them together: one
    // has the width, another the voltage.
    text = QStringLiteral("No machine of the model %1 has everything this template requires.").arg(shownModel);
    return true;
}

// Reads the stored requirements of the template and leaves the judging to ExplainModelMisfit.
bool ExplainForModel(IDatabaseConnection &db, const QString &templateId, const QString &model, QString &text,
                     QString &error)
{
    text.clear();
    QList<Record> requirements;
    if (CDBAccess_MachineRequirements::ListByOwner(db, TableKey::AssemblyTemplates, templateId, requirements, error)
        != DBResult::Done)
        return false;
    return ExplainModelMisfit(db, model, requirements, text, error);
}

// A trial run before a requirement is written: nothing is stored here. A false result means that a
// read failed; a conflict returns true with a message, so callers must check both.
bool CheckAgainstTemplateModels(IDatabaseConnection &db, const QString &templateId, const QString &name,
                                const QString &value, QString &message, QString &error)
{
    message.clear();
    if (value.trimmed().isEmpty())
        return true;
    QList<Record> stored;
    if (CDBAccess_MachineRequirements::ListByOwner(db, TableKey::AssemblyTemplates, templateId, stored, error)
        != DBResult::Done)
        return false;
    // The requirements as the template would have them after the write.
    QList<Record> after;
    // The new value replaces a stored one of the same name instead of standing beside it. With
    // Width 500 stored and Width 800 asked for, the models are tested against 800 alone.
    for (const Record &requirement : stored) {
        if (!SameText(requirement.Name, name))
            after.append(requirement);
    }
    Record written;
    written.Name = name;
    written.Value = value;
    after.append(written);

    QStringList models;
    if (!CDBAccess_TemplateMachines::ListModels(db, templateId, models, error))
        return false;
    // Stops at the first model that could no longer be met, so the message names one model even
    // when several are affected.
    for (const QString &model : models) {
        QString text;
        if (!ExplainModelMisfit(db, model, after, text, error))
            return false;
        if (!text.isEmpty()) {
            message = QStringLiteral("%1 is put down for this template: %2 Take the model out first, or give such a "
                                     "machine the attribute.")
                          .arg(model, text);
            return true;
        }
    }
    return true;
}
