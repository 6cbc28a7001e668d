/*
 * Adds to the JSON of machine and waste rows what the rows themselves do not hold, such as names,
 * costs, fitting machines and planned amounts. The item functions build the object of one row,
 * while the list functions add keys to an answer the caller has already begun. A job's list is put
 * together differently from an assembly's: it joins the job's own rows with those of its
 * assemblies, provided the viewer may see assemblies. A read that fails does not fail the view;
 * the list functions log it, and the item functions fall back to empty texts or zero counts.
 */
#include "server/machines/jobrowviews.h"

#include "server/catalogue/part.h"
#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/tabledescription.h"
#include "server/machines/machine.h"
#include "server/machines/machinematching.h"
#include "server/machines/machinerules.h"
#include "server/machines/plannedwork.h"
#include "server/machines/requirementchecks.h"
#include "server/production/assembly.h"
#include "server/production/hours.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "server/production/wastetype.h"

#include <QHash>
#include <QJsonArray>

#include <optional>

namespace {

const QString KeyFrom = QStringLiteral("from");
const QString KeyStanding = QStringLiteral("standing");
// This key and the next are read from the answer as well as written to it: for a job, the rows
// already there are taken out, extended and put back under the same key.
const QString KeyJobMachines = QStringLiteral("jobMachines");
const QString KeyJobWaste = QStringLiteral("jobWaste");
const QString KeyMachinesLimited = QStringLiteral("machinesLimited");
const QString KeyFittingMachines = QStringLiteral("fittingMachines");
const QString KeyPreferredMachines = QStringLiteral("preferredMachines");
const QString KeyMachineModels = QStringLiteral("machineModels");

void warn(const QString &text)
{
    qCWarning(lcMachines).noquote() << text;
}

// The machines a decoration names, each read once per list; missing and unreadable alike
// are none.
class CMachineLookup
{
public:
    explicit CMachineLookup(IDatabaseConnection &db) : db(db) { }

    // The pointer leads into the hash, so use it before the next call: an insert may move the
    // entries. The callers here use it up within one statement.
    const CDBRecord_Machine *find(const QString &id)
    {
        auto at = machines.constFind(id);
        if (at == machines.constEnd()) {
            CDBRecord_Machine machine;
            QString ignored;
            std::optional<CDBRecord_Machine> read;
            // A failed read is stored too, as an empty optional. Ten rows naming a machine that no
            // longer exists therefore cost one query, not ten.
            if (CDBAccess_Machines::Get(db, id, machine, ignored) == DBResult::Done)
                read = machine;
            at = machines.insert(id, read);
        }
        return at->has_value() ? &at->value() : nullptr;
    }

private:
    IDatabaseConnection &db;
    // No entry means not asked for yet; an entry with an empty optional means asked for and not
    // found.
    QHash<QString, std::optional<CDBRecord_Machine>> machines;
};

// Accepts a null machine. The machine's fields are then inserted as empty texts, so each row has
// the same keys whether or not its machine could be read.
QJsonObject jobMachineJson(const CDBRecord_JobMachine &row, const CDBRecord_Machine *machine)
{
    QJsonObject json = row.ToJson();
    // Blank hours are kept apart from zero hours: a row with all three blank shows no total and no
    // cost, while a "0" in one of them is enough for the total to be worked out.
    const bool noHours =
        row.SetupHours.trimmed().isEmpty() && row.RunHours.trimmed().isEmpty() && row.TeardownHours.trimmed().isEmpty();
    const QString totalHours = noHours ? QString() : row.TotalHours();
    QString cost;
    qint64 cents = 0;
    // The cost stays an empty text unless there is a machine, some hours and a sum that could be
    // worked out, so an unknown cost does not look like a cost of nothing.
    if (machine && !noHours && HoursCostCents(totalHours, machine->HourlyRate, cents))
        cost = FormatCents(cents);
    json.insert(QStringLiteral("machineName"), machine ? machine->Name : QString());
    json.insert(QStringLiteral("machineModel"), machine ? machine->Model : QString());
    json.insert(QStringLiteral("serialNumber"), machine ? machine->SerialNumber : QString());
    json.insert(QStringLiteral("totalHours"), totalHours);
    json.insert(QStringLiteral("hourlyRate"), machine ? machine->HourlyRate : QString());
    json.insert(QStringLiteral("cost"), cost);
    return json;
}

bool viewWasteType(IDatabaseConnection &db, const QString &id, CDBRecord_WasteType &type)
{
    QString ignored;
    return CDBAccess_WasteTypes::Get(db, id, type, ignored) == DBResult::Done;
}

// An empty ID is the ordinary case of waste without a material, and is settled without a query.
bool readPart(IDatabaseConnection &db, const QString &id, CDBRecord_Part &part)
{
    QString ignored;
    return !id.isEmpty() && CDBAccess_Parts::Get(db, id, part, ignored) == DBResult::Done;
}

// A job's machine list: its own rows from before, then each assembly's in name order, each
// with the assembly it comes from.
void decorateJobsMachines(IDatabaseConnection &db, const QString &jobId, QJsonObject &answer, bool withAssemblies)
{
    QJsonArray rows;
    // The values taken from a JSON array are copies, so marking a row means building a new array,
    // which replaces the old one further down. If the key is missing, toArray() gives an empty
    // array and the loop does nothing.
    for (const QJsonValue &value : answer.value(KeyJobMachines).toArray()) {
        QJsonObject row = value.toObject();
        row.insert(KeyFrom, QStringLiteral("the job itself, from before"));
        rows.append(row);
    }
    QList<CDBRecord_Assembly> assemblies;
    QString error;
    // Without the right to view assemblies the list stays empty, and the answer holds just the
    // job's own rows, with no hint of the others.
    if (withAssemblies && CDBAccess_Assemblies::ListForJob(db, jobId, assemblies, error) != DBResult::Done) {
        warn(QStringLiteral("reading the assemblies of job %1 failed: %2").arg(jobId, error));
        // Drops whatever a failed read may have left behind, so that no partial list is shown as
        // if it were whole.
        assemblies.clear();
    }
    // One lookup serves all assemblies of the job, so a machine used by several of them is read
    // once.
    CMachineLookup machines(db);
    for (const CDBRecord_Assembly &assembly : std::as_const(assemblies)) {
        QList<CDBRecord_JobMachine> own;
        if (CDBAccess_JobMachines::ListByOwner(db, TableKey::Assemblies, assembly.ID, own, error) != DBResult::Done) {
            warn(QStringLiteral("reading the machines of assembly %1 failed: %2").arg(assembly.ID, error));
            // Leaves out the machines of this one assembly; the others are still listed.
            continue;
        }
        const QString from = NameOrId(assembly.Name, assembly.ID);
        for (const CDBRecord_JobMachine &row : std::as_const(own)) {
            QJsonObject json = jobMachineJson(row, machines.find(row.MachineID));
            json.insert(KeyFrom, from);
            rows.append(json);
        }
    }
    answer.insert(KeyJobMachines, rows);
    // Nothing is worked out about fitting or preferred machines for a job, as these belong to its
    // assemblies. The keys are set all the same, so a job's answer has the shape of an assembly's.
    answer.insert(KeyMachinesLimited, false);
    answer.insert(KeyFittingMachines, QJsonArray());
    answer.insert(KeyPreferredMachines, QJsonArray());
    answer.insert(QStringLiteral("plannedTimes"), QJsonObject());
}

void decorateAssemblysMachines(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                               QJsonObject &answer)
{
    bool limited = false;
    QStringList fitting;
    QStringList preferred;
    QString error;
    // On failure the function leaves before inserting anything, so the answer lacks these keys and
    // does not claim that no machine fits.
    if (!MachinesFittingAssembly(db, ownerTable, ownerId, limited, fitting, preferred, error)) {
        warn(QStringLiteral("working out which machines fit %1 %2 failed: %3").arg(ownerTable, ownerId, error));
        return;
    }
    QStringList ofModels;
    QStringList wasteTypes;
    // A failure here is logged and the rest goes on, since the template merely adds preferences to
    // those already found.
    if (!TemplateModelsAndWasteTypes(db, ownerTable, ownerId, ofModels, wasteTypes, error))
        warn(
            QStringLiteral("reading what the template of %1 %2 plans with failed: %3").arg(ownerTable, ownerId, error));
    // Adds the machines of the template's models behind those already preferred, without repeats
    // and without any that do not fit. With limited set, fitting M1 and M2, preferred M1 and the
    // template giving M1, M2 and M3, M1 is skipped as present, M2 is added and M3 is dropped,
    // which leaves M1, M2.
    for (const QString &machineId : std::as_const(ofModels)) {
        if ((limited && !fitting.contains(machineId)) || preferred.contains(machineId))
            continue;
        preferred.append(machineId);
    }
    answer.insert(KeyMachinesLimited, limited);
    answer.insert(KeyFittingMachines, QJsonArray::fromStringList(fitting));
    answer.insert(KeyPreferredMachines, QJsonArray::fromStringList(preferred));
    CPlannedWork plan;
    if (!PlannedWorkOfOwner(db, ownerTable, ownerId, plan, error))
        warn(QStringLiteral("reading the times planned for %1 %2 failed: %3").arg(ownerTable, ownerId, error));
    QJsonObject times;
    // Keyed by machine ID, so a client can look up the times of the machine that is picked.
    for (const CPlannedMachine &machine : std::as_const(plan.machines))
        times.insert(machine.machineId, PlannedTimesToJson(machine));
    answer.insert(QStringLiteral("plannedTimes"), times);
}

// A job's waste list: its own entries from before, then its assemblies' added up per waste
// type it has no entry of.
void addUpAssemblyWaste(IDatabaseConnection &db, const QString &jobId, QJsonObject &answer, bool withAssemblies)
{
    QList<JobWasteTotal> totals;
    QString error;
    if (withAssemblies && !CDBAccess_JobWaste::SumOverAssemblies(db, jobId, totals, error)) {
        warn(QStringLiteral("adding up the waste of the assemblies of job %1 failed: %2").arg(jobId, error));
        // Leaves the answer as it came, so the job's own rows stay but get no standing text.
        return;
    }
    QJsonArray rows;
    for (const QJsonValue &value : answer.value(KeyJobWaste).toArray()) {
        QJsonObject row = value.toObject();
        // Fills in the standing where it is missing or empty and keeps one that an entry already
        // carries.
        if (row.value(KeyStanding).toString().isEmpty())
            row.insert(KeyStanding, QStringLiteral("the job's own figure, from before"));
        rows.append(row);
    }
    for (const JobWasteTotal &total : std::as_const(totals)) {
        QJsonObject row = decorateJobWasteItem(db, total.Entry);
        // Has to follow decorateJobWasteItem, which sets a standing of its own; this insert
        // replaces it.
        row.insert(KeyStanding, total.Count == 1 ? QStringLiteral("added up from 1 assembly")
                                                 : QStringLiteral("added up from %1 assemblies").arg(total.Count));
        rows.append(row);
    }
    answer.insert(KeyJobWaste, rows);
}

QString templateMachineStanding(int machines, int fitting)
{
    // Has to come first: with no machines, fitting equals machines as well, and the later test
    // would give "0 machines". For a model with 3 machines the texts are "none of its 3 fits" for
    // 0, "2 of 3 machines fit" for 2 and "3 machines" for 3.
    if (machines == 0)
        return QStringLiteral("no machine of this model");
    if (fitting == 0)
        return QStringLiteral("none of its %1 fits").arg(machines);
    if (fitting == machines)
        return machines == 1 ? QStringLiteral("1 machine") : QStringLiteral("%1 machines").arg(machines);
    return QStringLiteral("%1 of %2 machines fit").arg(fitting).arg(machines);
}

} // namespace

// Any table other than the jobs table is called an assembly, so do not use it for templates.
QString jobOrAssemblyNoun(const QString &ownerTable)
{
    return ownerTable == TableKey::Jobs ? QStringLiteral("job") : QStringLiteral("assembly");
}

// The lookup lives for this one call, so for a list of rows each call reads its machine anew.
QJsonObject decorateJobMachine(IDatabaseConnection &db, const CDBRecord_JobMachine &row)
{
    CMachineLookup machines(db);
    return jobMachineJson(row, machines.find(row.MachineID));
}

QJsonObject decorateJobWasteItem(IDatabaseConnection &db, const CDBRecord_JobWaste &row)
{
    QJsonObject json = row.ToJson();
    CDBRecord_WasteType type;
    const bool typeFound = viewWasteType(db, row.WasteTypeID, type);
    CDBRecord_Part part;
    const bool partFound = readPart(db, row.PartID, part);
    bool superseded = false;
    QString ignored;
    // A failed read ends up as an empty standing, the same as an entry that is not superseded.
    const bool standingRead = CDBAccess_JobWaste::IsSupersededByJob(db, row, superseded, ignored);
    json.insert(QStringLiteral("wasteTypeName"), typeFound ? type.Name : QString());
    json.insert(QStringLiteral("machineModel"), typeFound ? type.MachineModelsText() : QString());
    json.insert(QStringLiteral("unit"), typeFound ? type.Unit : QString());
    json.insert(QStringLiteral("materialName"), partFound ? part.Name : QString());
    json.insert(KeyStanding, standingRead && superseded ? QStringLiteral("superseded by the job") : QString());
    return json;
}

QJsonObject decorateTemplateMachine(IDatabaseConnection &db, const CDBRecord_TemplateMachine &row)
{
    QJsonObject json = row.ToJson();
    bool limited = false;
    QStringList fitting;
    QString ignored;
    // A failed read leaves limited as far as it was worked out: requirements that could not be
    // read limit nothing, machines that could not be read fit none.
    if (!FittingMachinesOfTemplate(db, row.OwnerID, limited, fitting, ignored))
        fitting.clear();
    // Reads all machines, once per template row, and leaves it to SameText below to decide which
    // of them are of the row's model, not to a comparison in SQL.
    const CDBQueryResult result = db.Exec(QStringLiteral("SELECT ID, Model FROM VL_Machines"));
    int machines = 0;
    int fits = 0;
    // Testing Ok in the condition means a failed query leaves both counts at 0, and the row then
    // reads "no machine of this model".
    for (int at = 0; result.Ok && at < result.Rows.size(); ++at) {
        if (!SameText(result.Value(at, 1).toString(), row.MachineModel))
            continue;
        ++machines;
        // Without a limit every machine of the model counts as fitting. With limited set, fitting
        // A and B, and the model having machines A and C, machines becomes 2 and fits 1, shown as
        // "1 of 2 machines fit".
        if (!limited || fitting.contains(result.Value(at, 0).toString()))
            ++fits;
    }
    json.insert(QStringLiteral("hours"), TotalHoursText(row.SetupHours, row.RunHours, row.TeardownHours));
    json.insert(QStringLiteral("machines"), machines);
    json.insert(QStringLiteral("fitting"), fits);
    json.insert(KeyStanding, templateMachineStanding(machines, fits));
    return json;
}

QJsonObject decorateTemplateWasteItem(IDatabaseConnection &db, const CDBRecord_TemplateWaste &row)
{
    QJsonObject json = row.ToJson();
    CDBRecord_WasteType type;
    const bool typeFound = viewWasteType(db, row.WasteTypeID, type);
    CDBRecord_Part part;
    const bool partFound = readPart(db, row.PartID, part);
    QString cost;
    qint64 cents = 0;
    bool known = false;
    QString ignored;
    // Two things can keep the cost empty once the part is found: the estimate fails, or it
    // succeeds but reports through known that there is no cost to go by.
    if (partFound && CDBAccess_Assemblies::EstimatePartCost(db, row.PartID, row.Quantity, cents, known, ignored)
        && known)
        cost = FormatCents(cents);
    json.insert(QStringLiteral("wasteTypeName"), typeFound ? type.Name : QString());
    json.insert(QStringLiteral("unit"), typeFound ? type.Unit : QString());
    json.insert(QStringLiteral("machineModel"), typeFound ? type.MachineModelsText() : QString());
    json.insert(QStringLiteral("materialName"), partFound ? (NameOrId(part.Name, row.PartID)) : QString());
    json.insert(QStringLiteral("cost"), cost);
    return json;
}

void decorateJobMachines(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                         QJsonObject &answer, const CMayView &mayView)
{
    // The right to view assemblies is asked for here because a job's list brings in rows of
    // records other than the one requested.
    if (ownerTable == TableKey::Jobs)
        decorateJobsMachines(db, ownerId, answer, mayView(RightsArea::Assemblies));
    else
        decorateAssemblysMachines(db, ownerTable, ownerId, answer);
}

void decorateJobWaste(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QJsonObject &answer,
                      const CMayView &mayView)
{
    QStringList models;
    QString error;
    // Failures in this function are logged without leaving it, so its keys are inserted in any
    // case, with whatever the lists then hold.
    if (CDBAccess_JobMachines::MachineModelsOf(db, ownerTable, ownerId, models, error) != DBResult::Done)
        warn(QStringLiteral("reading the machine models of %1 %2 failed: %3").arg(ownerTable, ownerId, error));
    answer.insert(KeyMachineModels, QJsonArray::fromStringList(models));
    // Filled because the call returns both lists together; the waste view uses just the waste
    // types.
    QStringList machineIds;
    QStringList wasteTypes;
    if (!TemplateModelsAndWasteTypes(db, ownerTable, ownerId, machineIds, wasteTypes, error))
        warn(
            QStringLiteral("reading what the template of %1 %2 plans with failed: %3").arg(ownerTable, ownerId, error));
    answer.insert(QStringLiteral("preferredWasteTypes"), QJsonArray::fromStringList(wasteTypes));
    CPlannedWork plan;
    if (!PlannedWorkOfOwner(db, ownerTable, ownerId, plan, error))
        warn(QStringLiteral("reading the waste expected of %1 %2 failed: %3").arg(ownerTable, ownerId, error));
    QJsonObject planned;
    for (const CPlannedWaste &waste : std::as_const(plan.waste))
        planned.insert(waste.wasteTypeId, PlannedWasteToJson(waste));
    answer.insert(QStringLiteral("plannedWaste"), planned);
    // For a job, the entries of its assemblies are merged in on top of the keys set above.
    if (ownerTable == TableKey::Jobs)
        addUpAssemblyWaste(db, ownerId, answer, mayView(RightsArea::Assemblies));
}

void decorateTemplateMachines(IDatabaseConnection &db, const QString &ownerId, QJsonObject &answer)
{
    bool limited = false;
    QStringList fitting;
    QString error;
    if (!FittingMachinesOfTemplate(db, ownerId, limited, fitting, error)) {
        warn(QStringLiteral("working out which machines fit template %1 failed: %2").arg(ownerId, error));
        return;
    }
    answer.insert(KeyMachinesLimited, limited);
    // The list is sent empty when nothing limits the choice, so an empty list can mean that any
    // machine will do or that none fits. A client has to read machinesLimited first to tell the
    // two apart.
    answer.insert(KeyFittingMachines, QJsonArray::fromStringList(limited ? fitting : QStringList()));
    // No preferences are worked out for a template; the key is there so that the answer has the
    // same shape as an assembly's.
    answer.insert(KeyPreferredMachines, QJsonArray());
}

void decorateTemplateWaste(IDatabaseConnection &db, const QString &ownerId, QJsonObject &answer)
{
    QStringList models;
    QString error;
    // The models are sent so that a client can match waste types to them; checkWasteTypeModels
    // reads the same list when a row is added. If the read fails, the key is still inserted with
    // what the list holds.
    if (!CDBAccess_TemplateMachines::ListModels(db, ownerId, models, error))
        warn(QStringLiteral("reading the machine models of template %1 failed: %2").arg(ownerId, error));
    answer.insert(KeyMachineModels, QJsonArray::fromStringList(models));
}
