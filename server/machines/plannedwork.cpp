/*
 * Works out from an assembly's template which machines it needs, for how many hours, and what
 * waste it should produce. PlannedWorkOfAssembly builds that plan afresh on each call, by matching
 * the models named in the template with the machines that exist. Two functions rest on it: one
 * writes a planned machine down as a job row, the other offers the planned machines that have no
 * row yet, with a problem or a free start. TemplateModelsAndWasteTypes reads the templates itself,
 * as it also has to serve a job with many assemblies. Hours travel as decimal texts and are added
 * up as whole hundredths.
 */
#include "server/machines/plannedwork.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/writeunit.h"
#include "server/machines/machine.h"
#include "server/machines/machinematching.h"
#include "server/machines/machinestatus.h"
#include "server/machines/machinetexts.h"
#include "server/production/hours.h"
#include "server/production/jobmachine.h"
#include "server/production/requirement.h"

#include <QSet>
#include <QUuid>

namespace {

// Whole hundredths keep the callers' tests against 0 exact: "0.50", "1.25" and "0.25" give 50 +
// 125 + 25 = 200.
qint64 PlannedHundredths(const CPlannedMachine &entry)
{
    return HoursToHundredths(entry.setupHours) + HoursToHundredths(entry.runHours)
           + HoursToHundredths(entry.teardownHours);
}

} // namespace

bool PlannedWorkOfAssembly(IDatabaseConnection &db, const QString &assemblyId, CPlannedWork &plan, QString &error)
{
    // Emptied first, and filled only after the reads it depends on, so a caller that gets false
    // finds an empty plan and not half of one.
    plan = CPlannedWork();
    const CDBQueryResult row =
        db.Exec(QStringLiteral("SELECT TemplateID, Quantity FROM VL_Assemblies WHERE ID = ?"), {BindText(assemblyId)});
    if (!row.Ok) {
        error = row.Error;
        return false;
    }
    if (row.Rows.isEmpty())
        return true;
    const QString templateId = row.Value(0, 0).toString();
    // A quantity that is blank, unreadable or below 1 counts as one build, so the plan is never
    // scaled to nothing.
    const int builds = ParsePositiveCount(row.Value(0, 1).toString());
    if (templateId.isEmpty())
        return true;
    QList<CDBRecord_TemplateMachine> models;
    QList<CDBRecord_TemplateWaste> waste;
    if (CDBAccess_TemplateMachines::ListByOwner(db, TableKey::AssemblyTemplates, templateId, models, error)
            != DBResult::Done
        || CDBAccess_TemplateWaste::ListByOwner(db, TableKey::AssemblyTemplates, templateId, waste, error)
               != DBResult::Done)
        return false;
    // The machines are read only when the template names a model at all.
    if (!models.isEmpty()) {
        QList<CMachineRate> machines;
        if (!CDBAccess_Machines::ListWithRates(db, machines, error))
            return false;
        // The loop runs over machines and not over models. Two machines of one model thus both get
        // an entry with the full hours: they are alternatives to choose from, not shares of the
        // work.
        for (const CMachineRate &machine : std::as_const(machines)) {
            if (machine.model.isEmpty())
                continue;
            // When the template names a model twice, its first row decides.
            const auto model = std::find_if(models.cbegin(), models.cend(), [&](const CDBRecord_TemplateMachine &m) {
                return SameText(m.MachineModel, machine.model);
            });
            if (model == models.cend())
                continue;
            // Only the run hours grow with the builds; setup and teardown happen once. For 4
            // builds, a setup of "0.50" stays as it is while run hours of "1.50" become "6.00".
            CPlannedMachine entry{machine.id, model->SetupHours.trimmed(),
                                  ScaleFixedText(model->RunHours, HoursDecimals, builds),
                                  model->TeardownHours.trimmed()};
            // The product can be too large for a valid hours text. Only the run hours are blanked
            // then; the machine stays in the plan with its other times.
            if (!entry.runHours.isEmpty() && !IsValidHours(entry.runHours))
                entry.runHours.clear();
            plan.machines.append(entry);
        }
    }
    QSet<QString> types;
    for (const CDBRecord_TemplateWaste &row : std::as_const(waste)) {
        if (types.contains(row.WasteTypeID))
            continue;
        types.insert(row.WasteTypeID);
        // Quantities are scaled with 3 decimals: "0.250" for 4 builds gives "1.000".
        CPlannedWaste entry{row.WasteTypeID, row.PartID, ScaleFixedText(row.Quantity, 3, builds)};
        // A product that does not fit the quantity's format is blanked, as is one that could not
        // be worked out, but the waste type stays in the plan.
        if (!IsFixedDecimalText(entry.quantity, 6, 3))
            entry.quantity.clear();
        plan.waste.append(entry);
    }
    return true;
}

bool PlannedWorkOfOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, CPlannedWork &plan,
                        QString &error)
{
    // The plan is still emptied for a job, so nothing from an earlier call is left in it.
    if (ownerTable == TableKey::Jobs) {
        plan = CPlannedWork();
        return true;
    }
    return PlannedWorkOfAssembly(db, ownerId, plan, error);
}

bool TemplateModelsAndWasteTypes(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                 QStringList &machineIds, QStringList &wasteTypeIds, QString &error)
{
    machineIds.clear();
    wasteTypeIds.clear();
    // A job gathers the templates of all its assemblies, and DISTINCT saves reading a shared
    // template more than once. An assembly has one template at most.
    const QString sql = ownerTable == TableKey::Jobs
                            ? QStringLiteral("SELECT DISTINCT TemplateID FROM VL_Assemblies WHERE JobID = ?")
                            : QStringLiteral("SELECT TemplateID FROM VL_Assemblies WHERE ID = ?");
    const CDBQueryResult templates = db.Exec(db.LimitQuery(sql, MaxJobRowsOfOwner), {BindText(ownerId)});
    if (!templates.Ok) {
        error = templates.Error;
        return false;
    }
    QSet<QString> models;
    for (const QVariantList &row : templates.Rows) {
        const QString templateId = row.value(0).toString();
        if (templateId.isEmpty())
            continue;
        QStringList named;
        QList<CDBRecord_TemplateWaste> waste;
        if (!CDBAccess_TemplateMachines::ListModels(db, templateId, named, error)
            || CDBAccess_TemplateWaste::ListByOwner(db, TableKey::AssemblyTemplates, templateId, waste, error)
                   != DBResult::Done)
            return false;
        // Trimmed and in lower case, the same form the machines' models are brought to below; both
        // sides must change together or the look-up finds nothing.
        for (const QString &model : std::as_const(named))
            models.insert(model.trimmed().toLower());
        for (const CDBRecord_TemplateWaste &entry : std::as_const(waste)) {
            // A list with a test, and not a set, keeps the waste types in the order they were
            // first met.
            if (!wasteTypeIds.contains(entry.WasteTypeID))
                wasteTypeIds.append(entry.WasteTypeID);
        }
    }
    // The waste types are complete by now, so ending here loses nothing but a needless read of the
    // machines.
    if (models.isEmpty())
        return true;
    QList<CMachineRate> machines;
    if (!CDBAccess_Machines::ListWithRates(db, machines, error))
        return false;
    for (const CMachineRate &machine : std::as_const(machines)) {
        if (!machine.model.isEmpty() && models.contains(machine.model.trimmed().toLower()))
            machineIds.append(machine.id);
    }
    return true;
}

int PutDownMachineWithPlannedTimes(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                   const QString &machineId, const QString &dateAdded, bool &added, QString &error)
{
    added = false;
    // No machine chosen is a valid request with nothing to write.
    if (machineId.isEmpty())
        return CheckedWrite::Done;
    // Asked before the unit is opened, so this refusal starts no transaction.
    const QString refusal = RefuseJobMachines(ownerTable);
    if (!refusal.isEmpty()) {
        error = refusal;
        return CheckedWrite::Refused;
    }
    bool written = false;
    // The look-up, the plan, the check of requirements and the insert run in one unit, so the row
    // rests on what was read just before it.
    const int result = RunAsOneUnit(db, error, [&]() -> int {
        CDBRecord_JobMachine existing;
        const int found =
            CDBAccess_JobMachines::FindByOwnerAndMachine(db, ownerTable, ownerId, machineId, existing, error);
        // A row that is there already is left alone, so hours someone has entered are not
        // overwritten by planned ones.
        if (found == DBResult::Done)
            return CheckedWrite::Done;
        if (found != DBResult::NotFound)
            return DBResult::Error;
        CPlannedWork plan;
        if (!PlannedWorkOfOwner(db, ownerTable, ownerId, plan, error))
            return DBResult::Error;
        const auto planned = std::find_if(plan.machines.cbegin(), plan.machines.cend(),
                                          [&](const CPlannedMachine &entry) { return entry.machineId == machineId; });
        // A machine outside the plan, or one planned with no time, gets no row. That is a success,
        // told apart from a written row only by the added flag.
        if (planned == plan.machines.cend() || PlannedHundredths(*planned) == 0)
            return CheckedWrite::Done;
        QString misfit;
        // Two outcomes to keep apart: false means that the check itself failed, while a text in
        // misfit means that it ran and the machine does not fit.
        if (!MachineMeetsAssemblyRequirements(db, ownerTable, ownerId, machineId, misfit, error))
            return DBResult::Error;
        if (!misfit.isEmpty()) {
            error = misfit;
            return CheckedWrite::Refused;
        }
        CDBRecord_JobMachine row;
        row.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        row.OwnerTable = ownerTable;
        row.OwnerID = ownerId;
        row.MachineID = machineId;
        row.SetupHours = planned->setupHours;
        row.RunHours = planned->runHours;
        row.TeardownHours = planned->teardownHours;
        row.DateAdded = dateAdded;
        // The owner's built cost takes the new time with the row.
        if (CDBAccess_JobMachines::Insert(db, row, error) != DBResult::Done) {
            // An insert can miss without an error text, so one is supplied; otherwise the caller
            // would report a failure with no reason.
            if (error.isEmpty())
                error = QStringLiteral("the machine row %1 is there already").arg(row.ID);
            return DBResult::Error;
        }
        written = true;
        return CheckedWrite::Done;
    });
    // The flag set inside the unit is not enough: the unit can still fail after the insert, and
    // then no row may be reported.
    added = written && result == CheckedWrite::Done;
    return result;
}

bool PlannedMachinesNotPutDown(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                               const QString &from, const QString &ownEntryId, QList<ScheduleMachineOption> &options,
                               QString &error)
{
    options.clear();
    CPlannedWork plan;
    if (!PlannedWorkOfOwner(db, ownerTable, ownerId, plan, error))
        return false;
    if (plan.machines.isEmpty())
        return true;
    QList<CDBRecord_JobMachine> rows;
    if (CDBAccess_JobMachines::ListByOwner(db, ownerTable, ownerId, rows, error) != DBResult::Done)
        return false;
    // One row is enough to count a machine as put down, whatever hours it holds.
    QSet<QString> putDown;
    for (const CDBRecord_JobMachine &row : std::as_const(rows))
        putDown.insert(row.MachineID);
    for (const CPlannedMachine &entry : std::as_const(plan.machines)) {
        if (putDown.contains(entry.machineId))
            continue;
        const qint64 hundredths = PlannedHundredths(entry);
        // Matches PutDownMachineWithPlannedTimes, which writes no row without planned time:
        // offering such a machine would lead to nothing.
        if (hundredths == 0)
            continue;
        ScheduleMachineInfo machine;
        if (!CDBAccess_Schedule::LoadMachineInfo(db, entry.machineId, machine, error))
            return false;
        if (!machine.Found)
            continue;
        ScheduleMachineOption option;
        option.MachineID = entry.machineId;
        option.MachineName = machine.Name;
        option.Status = machine.Status;
        // The sum of all three times is what needs a free slot; 275 hundredths are written as
        // "2.75".
        option.Hours = FormatFixedDecimal(hundredths, HoursDecimals);
        // A machine that is not online gets that as its problem and its requirements are not
        // checked, so Problem holds one reason at most. For an online machine the check itself
        // writes Problem.
        if (machine.Status != DefaultMachineStatus())
            option.Problem = MachineOfflineText(machine.Name, machine.Status);
        else if (!MachineMeetsAssemblyRequirements(db, ownerTable, ownerId, entry.machineId, option.Problem, error))
            return false;
        // A free start is looked up only for a machine that can be used. One with a problem is
        // still offered, with the reason and without a start.
        if (option.Problem.isEmpty()
            && !CDBAccess_Schedule::NextFreeOnMachine(db, entry.machineId, option.Hours, from, ownEntryId,
                                                      option.NextFree, error))
            return false;
        options.append(option);
    }
    return true;
}

QJsonObject PlannedTimesToJson(const CPlannedMachine &entry)
{
    return QJsonObject{{QStringLiteral("setupHours"), entry.setupHours},
                       {QStringLiteral("runHours"), entry.runHours},
                       {QStringLiteral("teardownHours"), entry.teardownHours}};
}

// The waste type's ID is not written, so a caller that sends several entries has to tell them
// apart itself.
QJsonObject PlannedWasteToJson(const CPlannedWaste &entry)
{
    return QJsonObject{{QStringLiteral("partId"), entry.partId}, {QStringLiteral("quantity"), entry.quantity}};
}
