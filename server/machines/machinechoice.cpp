/*
 * Plans a new assembly from a template and picks the cheapest fitting machine of a model for it.
 * PlanAssemblyFromTemplate builds and checks the record in memory, then inserts it, sets its
 * quantity, copies the template's machine requirements, chooses a machine and puts it down, all in
 * one unit. That order matters: each later step refers to the assembly by its new ID, and the
 * choice tests the requirements just copied. Refusals leave their sentence in error, while
 * failures replace it with a whole line for the log.
 */
#include "server/machines/machinechoice.h"

#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/db/tabledescription.h"
#include "server/db/writeunit.h"
#include "server/machines/machine.h"
#include "server/machines/machinematching.h"
#include "server/machines/plannedwork.h"
#include "server/production/assemblytemplate.h"
#include "server/production/requirement.h"

#include <QSet>
#include <QUuid>

#include <optional>

bool ChooseMachineForAssembly(IDatabaseConnection &db, const QString &assemblyId, const QString &machineModel,
                              QString &machineId, QString &machineName, QString &error)
{
    // Emptied first because an empty machineId also means "nothing taken yet" in the loop below,
    // so a leftover ID would pass for the first candidate.
    machineId.clear();
    machineName.clear();
    bool limited = false;
    QStringList fitting;
    QStringList preferred;
    QList<CMachineRate> machines;
    if (!MachinesFittingAssembly(db, TableKey::Assemblies, assemblyId, limited, fitting, preferred, error)
        || !CDBAccess_Machines::ListWithRates(db, machines, error))
        return false;
    // Filled only when limited is true; otherwise it is empty although every machine fits, so it
    // must not be asked without testing limited first.
    const QSet<QString> fits(fitting.cbegin(), fitting.cend());
    // The lowest known rate so far; none while only a machine without one is taken.
    std::optional<qint64> lowest;
    for (const CMachineRate &machine : std::as_const(machines)) {
        // A machine without a model is passed over even when machineModel is empty too, so two
        // blanks do not count as a match.
        if (machine.model.isEmpty() || !SameText(machine.model, machineModel)
            || (limited && !fits.contains(machine.id)))
            continue;
        qint64 cents = 0;
        // A missing rate and one that cannot be parsed both count as unknown; cents then has no
        // say in the comparison.
        const bool known = !machine.hourlyRate.isEmpty() && ParseFixedDecimal(machine.hourlyRate, 2, cents);
        const bool first = machineId.isEmpty();
        // With rates unknown, 45, 40 and 40 in list order, the first machine is taken for want of
        // another, the second replaces it because lowest is still unset, the third is cheaper, and
        // the fourth loses because an equal rate does not replace.
        if (first || (known && (!lowest || cents < *lowest))) {
            machineId = machine.id;
            machineName = machine.name;
            if (known)
                lowest = cents;
        }
    }
    return true;
}

namespace {

// Why no machine was put down for a model, or the machine that was.
QString PlanMessage(const CAssemblyPlan &plan, const QString &model, bool chosen)
{
    // The order of the tests matters: a machine put down settles the message, and an empty model
    // needs no reason. Only then does chosen tell a machine that was found but not added from none
    // found at all.
    const QString planned = QStringLiteral("%1 is planned").arg(plan.assembly.Name);
    if (!plan.machineId.isEmpty())
        return planned + QStringLiteral(", with %1 put down for it at the template's times.").arg(plan.machineName);
    if (model.isEmpty())
        return planned + QLatin1Char('.');
    const QString why = chosen ? QStringLiteral("the template says no time for the model %1").arg(model)
                               : QStringLiteral("no machine of the model %1 has what it requires").arg(model);
    return planned + QStringLiteral(". No machine was put down for it: %1.").arg(why);
}

} // namespace

int PlanAssemblyFromTemplate(IDatabaseConnection &db, const CAssemblyPlanRequest &request, const QString &time,
                             CAssemblyPlan &plan, QString &error)
{
    plan = CAssemblyPlan();
    const QString &templateId = request.templateId;
    CDBRecord_AssemblyTemplate tpl;
    const int found = CDBAccess_AssemblyTemplates::Get(db, templateId, tpl, error);
    if (found == DBResult::NotFound)
        return CheckedWrite::NotFound;
    if (found != DBResult::Done) {
        error = QStringLiteral("reading template %1 failed: %2").arg(templateId, error);
        return CheckedWrite::Error;
    }

    CDBRecord_Assembly &assembly = plan.assembly;
    const QString empty = QStringLiteral("");
    assembly.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    assembly.Name = request.name.trimmed();
    assembly.TemplateID = templateId;
    assembly.PartID = tpl.PartID;
    assembly.Quantity = request.quantity.trimmed();
    assembly.Status = QStringLiteral("Planned");
    assembly.DateAdded = time;
    for (QString *blank : {&assembly.TotalCost, &assembly.BuiltLotID, &assembly.BuiltProductLotID, &assembly.Notes,
                           &assembly.DateBuilt, &assembly.JobID})
        *blank = empty;
    // Checked before the unit begins, so a record that fails its own check causes no write.
    if (!assembly.Validate(error))
        return CheckedWrite::Refused;

    const QString model = request.machineModel.trimmed();
    const QString &id = assembly.ID;
    // The whole line for the log of the step that failed; a failed begin or commit has none.
    QString failure;
    bool chosen = false;
    const int result = RunAsOneUnit(db, error, [&]() -> int {
        if (CDBAccess_Assemblies::Insert(db, assembly, error) != DBResult::Done) {
            failure = QStringLiteral("planning an assembly from template %1 failed: %2").arg(templateId, error);
            return CheckedWrite::Error;
        }
        // Works on the row just inserted, by its ID. A refusal is a sentence for people already in
        // error, so failure stays empty for it.
        const int needs = CDBAccess_Assemblies::SetQuantity(db, id, assembly.Quantity, error);
        if (needs == CheckedWrite::Refused)
            return CheckedWrite::Refused;
        if (needs != CheckedWrite::Done) {
            failure = QStringLiteral("planning assembly %1 failed: %2").arg(id, error);
            return CheckedWrite::Error;
        }
        int copied = 0;
        if (CDBAccess_MachineRequirements::CopyTemplateToAssembly(db, templateId, id, time, copied, error)
            != DBResult::Done) {
            failure =
                QStringLiteral("giving assembly %1 what its template requires of a machine failed: %2").arg(id, error);
            return CheckedWrite::Error;
        }
        if (model.isEmpty())
            return CheckedWrite::Done;
        QString machineId;
        QString machineName;
        // Must follow the copying above: before it, the new assembly would not yet have its
        // template's requirements to limit the choice.
        if (!ChooseMachineForAssembly(db, id, model, machineId, machineName, error)) {
            failure = QStringLiteral("choosing a machine for assembly %1 failed: %2").arg(id, error);
            return CheckedWrite::Error;
        }
        chosen = !machineId.isEmpty();
        bool added = false;
        // Called with an empty machineId too; the plan goes on without a machine only when this
        // answers Done with added false.
        if (PutDownMachineWithPlannedTimes(db, TableKey::Assemblies, id, machineId, time, added, error)
            != CheckedWrite::Done) {
            failure = QStringLiteral("putting %1 down for assembly %2 failed: %3").arg(machineId, id, error);
            return CheckedWrite::Error;
        }
        // A machine can be chosen and still not be added. The plan names it only when it was,
        // which is what PlanMessage relies on.
        if (added) {
            plan.machineId = machineId;
            plan.machineName = machineName;
        }
        return CheckedWrite::Done;
    });
    if (result == CheckedWrite::Refused)
        return CheckedWrite::Refused;
    if (result != CheckedWrite::Done) {
        error = failure.isEmpty()
                    ? QStringLiteral("planning an assembly from template %1 failed: %2").arg(templateId, error)
                    : failure;
        // The steps may all have succeeded and filled these in before the commit failed, so a
        // failed plan must not go on naming a machine.
        plan.machineId.clear();
        plan.machineName.clear();
        return CheckedWrite::Error;
    }
    plan.message = PlanMessage(plan, model, chosen);
    // As stored, with what the needs wrote; the record as made when it cannot be read back.
    CDBRecord_Assembly stored;
    // A text of its own, because failing to read back does not undo the plan: the result stays
    // Done and error is left alone.
    QString readError;
    if (CDBAccess_Assemblies::Get(db, id, stored, readError) == DBResult::Done)
        assembly = stored;
    return CheckedWrite::Done;
}
