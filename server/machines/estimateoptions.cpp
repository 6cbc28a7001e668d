/*
 * Works out what n builds of a template cost on each machine model it puts down.
 * MachineOptionsOfTemplate gathers the made parts, names, part costs and lookup lists first,
 * mostly into one CEstimateReads, and then has BuildOption make an option for each machine row
 * from machine time, waste and parts. The pricing functions take those reads as const and add what
 * they find missing as notes on the option. A failed read ends the whole estimate with a code,
 * while a cost that is unknown or too large only leaves texts empty or the option incomplete.
 * Sorting comes last, when all totals are there.
 */
#include "server/db/tabledescription.h"
#include "server/machines/estimate.h"

#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/machines/machine.h"
#include "server/machines/machineattribute.h"
#include "server/machines/machinetexts.h"
#include "server/machines/requirementchecks.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"
#include "server/production/costviews.h"
#include "server/production/hours.h"
#include "server/production/wastetype.h"

#include <QHash>

namespace {

// What one estimate reads once and then looks up in memory.
struct CEstimateReads
{
    // made, partsKnown and partsCents are filled by MachineOptionsOfTemplate itself, the other
    // fields by ReadAll. All must be in place before the first BuildOption.
    QList<CDBMadePart> made;
    QList<CDBRecord_MachineRequirement> requirements;
    QList<CDBRecord_TemplateMachine> templateMachines;
    QList<CDBRecord_TemplateWaste> templateWaste;
    QList<CMachineRate> machines;
    CMachineAttributeMaps attributes;               // by machine ID
    QHash<QString, CDBRecord_WasteType> wasteTypes; // by ID
    bool partsKnown = true;                         // the parts' cost of n builds fits in 64 bits
    // Cents for all n builds, not for one. When partsKnown is false this holds an overflowed
    // product and must not be used.
    qint64 partsCents = 0;
};

// A machine without attributes is still checked, with a null map, so that each requirement decides
// what that means. A template without requirements is met by every machine.
bool MeetsAll(const CEstimateReads &reads, const CMachineRate &machine)
{
    const auto found = reads.attributes.constFind(machine.id);
    const CMachineAttributeMap *own = found == reads.attributes.cend() ? nullptr : &found.value();
    for (const CDBRecord_MachineRequirement &requirement : reads.requirements) {
        if (!MachineMeetsTemplateRequirements(own, requirement))
            return false;
    }
    return true;
}

// Machine time, machines and machine notes of one option; low and high are the cents of the
// cheapest and the dearest rated fitting machine (0 without).
int PriceMachineTime(IDatabaseConnection &db, const CEstimateReads &reads, CMachineOption &option, QStringList &notes,
                     qint64 &low, qint64 &high, QString &error)
{
    // option.machineModel is trimmed by BuildOption already, so only the case is levelled here.
    // option.hours must be set as well, since the cost of each machine is worked out from it.
    const QString model = option.machineModel.toLower();
    bool allRated = true;
    bool anyRate = false;
    for (const CMachineRate &machine : reads.machines) {
        if (machine.model.trimmed().toLower() != model)
            continue;
        ++option.machines;
        if (!MeetsAll(reads, machine))
            continue;
        ++option.fitting;
        // The first fitting machine is named provisionally, so that a model whose machines have no
        // usable rate still names one. The first rated machine takes its place below.
        if (option.machineId.isEmpty()) {
            option.machineId = machine.id;
            option.machineName = machine.name;
        }
        qint64 cost = 0;
        // A rate that does not read, and a cost past 64 bits, leave the machine without a usable rate.
        if (!HoursCostCents(option.hours, machine.hourlyRate, cost)) {
            allRated = false;
            continue;
        }
        // anyRate makes the first rated machine count whatever low and high hold. After that only
        // a strictly lower cost wins, so of equally cheap machines the earlier one stays named.
        // With 2.50 h, rates of 40.00 and 55.00 give 10000 and 13750 cents.
        if (!anyRate || cost < low) {
            low = cost;
            option.rateLow = machine.hourlyRate;
            option.machineId = machine.id;
            option.machineName = machine.name;
        }
        if (!anyRate || cost > high) {
            // Only the rate is kept for the dearest machine; machineId and machineName stay with
            // the cheapest.
            high = cost;
            option.rateHigh = machine.hourlyRate;
        }
        anyRate = true;
    }
    // The order matters: each branch relies on the ones before it having ruled out a model without
    // machines, and then one without fitting machines, so the notes on rates speak of machines
    // that could do the work.
    if (option.machines == 0) {
        notes.append(QStringLiteral("There is no machine of this model."));
    } else if (option.fitting == 0) {
        QString misfit;
        // This reads the database again, but only for a model that has machines of which none
        // fits. An empty explanation is not a failure and gets the general sentence instead.
        if (!ExplainModelMisfit(db, option.machineModel, reads.requirements, misfit, error))
            return CheckedWrite::Error;
        notes.append(misfit.isEmpty() ? QStringLiteral("No machine of this model has what the template requires.")
                                      : misfit);
    } else if (anyRate && !allRated) {
        notes.append(QStringLiteral("Not every machine of this model has an hourly rate."));
    } else if (!anyRate) {
        notes.append(
            QStringLiteral("No hourly rate is said for this model's machines: their time is not in the total."));
        option.complete = false;
    }
    // Without a rate the cost texts stay empty rather than showing zero, while low and high keep
    // the caller's 0 and add nothing to the total.
    if (anyRate) {
        option.machineCostLow = FormatCents(low);
        option.machineCostHigh = FormatCents(high);
    }
    return CheckedWrite::Done;
}

// The expected waste of one option; known is false when the sum of its costs does not fit.
int PriceWaste(IDatabaseConnection &db, const CEstimateReads &reads, int n, CMachineOption &option, QStringList &notes,
               qint64 &wasteCents, bool &known, QString &error)
{
    wasteCents = 0;
    known = true;
    for (const CDBRecord_TemplateWaste &row : reads.templateWaste) {
        // An ID that is not in the hash gives an empty record; if that passes the model check, the
        // item shows the ID in place of a name.
        const CDBRecord_WasteType type = reads.wasteTypes.value(row.WasteTypeID);
        if (!type.IsForMachineModel(option.machineModel))
            continue;
        COptionWaste item;
        item.wasteType = NameOrId(type.Name, row.WasteTypeID);
        item.unit = type.Unit;
        // The template's quantity is for one build. A single build keeps the text as it was
        // entered; four builds of 0.25 are 250 * 4 = 1000 thousandths.
        item.quantity = n == 1 ? row.Quantity : ScaleFixedText(row.Quantity, 3, n);
        if (!row.PartID.isEmpty()) {
            item.material = PartNameOf(db, row.PartID);
            qint64 cents = 0;
            bool costKnown = false;
            // The cost is asked for one build's quantity and multiplied by n afterwards: 125 cents
            // a build make 500 for four.
            if (!CDBAccess_Assemblies::EstimatePartCost(db, row.PartID, row.Quantity, cents, costKnown, error))
                return CheckedWrite::Error;
            // The cost of n builds past 64 bits is not known either.
            if (costKnown && !__builtin_mul_overflow(cents, qint64(n), &cents)) {
                item.cost = FormatCents(cents);
                // known stays false once the sum has overflowed, and the && then skips further
                // adding. The item keeps its own cost, which did fit.
                known = known && !__builtin_add_overflow(wasteCents, cents, &wasteCents);
            } else {
                option.complete = false;
                const QString note = QStringLiteral("What %1 costs is not known.").arg(item.material);
                // Two rows with the same material would say the same sentence twice.
                if (!notes.contains(note))
                    notes.append(note);
            }
        }
        // Waste without a part is listed too; it has no cost, adds nothing to the sum and does not
        // make the option incomplete.
        option.waste.append(item);
    }
    return CheckedWrite::Done;
}

// A total of waste, machine time and parts; false when it does not fit in 64 bits.
bool TotalCents(qint64 waste, qint64 machine, qint64 parts, qint64 &total)
{
    return !__builtin_add_overflow(waste, machine, &total) && !__builtin_add_overflow(total, parts, &total);
}

int BuildOption(IDatabaseConnection &db, const CEstimateReads &reads, const CMachineOptions &estimate,
                const CDBRecord_TemplateMachine &row, CMachineOption &option, QString &error)
{
    const int n = estimate.quantity;
    option.machineModel = row.MachineModel.trimmed();
    option.setupHours = row.SetupHours.trimmed();
    // Only run time grows with the number of builds; setup and teardown happen once. Setup 1.00,
    // run 0.50 and teardown 0.25 for 10 builds are 100 + 500 + 25 = 625 hundredths, so 6.25 h.
    option.runHours = ScaleFixedText(row.RunHours, 2, n);
    option.teardownHours = row.TeardownHours.trimmed();
    // Each is below 10^18: the three add up without overflow.
    const qint64 hundredths = HoursToHundredths(option.setupHours) + HoursToHundredths(option.runHours)
                              + HoursToHundredths(option.teardownHours);
    // Has to be set before PriceMachineTime, which prices this text.
    option.hours = FormatFixedDecimal(hundredths, 2);

    option.partsCost = estimate.partsCost;
    // Starts from the state of the parts, and from here on it is only ever set to false, so one
    // missing cost anywhere is enough.
    option.complete = estimate.partsComplete;
    QStringList notes;
    if (!estimate.partsComplete)
        notes.append(QStringLiteral("The cost of some of the parts is not known."));
    if (option.setupHours.isEmpty() && option.runHours.isEmpty() && option.teardownHours.isEmpty())
        notes.append(QStringLiteral("No time is said for this model."));

    qint64 low = 0;
    qint64 high = 0;
    int result = PriceMachineTime(db, reads, option, notes, low, high, error);
    if (result != CheckedWrite::Done)
        return result;
    qint64 wasteCents = 0;
    bool wasteKnown = true;
    result = PriceWaste(db, reads, n, option, notes, wasteCents, wasteKnown, error);
    if (result != CheckedWrite::Done)
        return result;

    // A total that does not fit is not known: empty, and the option is not complete.
    qint64 totalLow = -1;
    qint64 totalHigh = -1;
    const bool known = wasteKnown && reads.partsKnown;
    // Waste has its own condition: its cost can be shown even when the parts' cost is too large
    // for a total.
    if (wasteKnown)
        option.wasteCost = FormatCents(wasteCents);
    // A failed addition may leave a partial sum in totalLow, hence the reset to -1, the mark for
    // "not known" that the code below and SharePerMadePart test for. The low total takes the
    // cheapest machine and the high one the dearest; waste and parts are the same in both.
    if (!known || !TotalCents(wasteCents, low, reads.partsCents, totalLow))
        totalLow = -1;
    if (!known || !TotalCents(wasteCents, high, reads.partsCents, totalHigh))
        totalHigh = -1;
    // The cost per piece is spread over all pieces of all builds: 5 builds of 5 pieces with a
    // total of 12500 cents give 12500 / 25 = 500, so 5.00 a piece.
    const qint64 pieces = qMax<qint64>(qint64(estimate.piecesPerBuild) * n, 1);
    qint64 each = 0;
    if (totalLow >= 0) {
        option.totalLow = FormatCents(totalLow);
        if (DivideHalfUp(totalLow, pieces, each))
            option.perPieceLow = FormatCents(each);
    }
    if (totalHigh >= 0) {
        option.totalHigh = FormatCents(totalHigh);
        if (DivideHalfUp(totalHigh, pieces, each))
            option.perPieceHigh = FormatCents(each);
    }
    if (totalLow < 0 || totalHigh < 0)
        option.complete = false;
    // Called even when the totals are not known: the parts are then listed with their pieces and
    // without costs.
    option.perPart = SharePerMadePart(reads.made, n, totalLow, totalHigh);
    option.note = notes.join(QLatin1Char(' '));
    return CheckedWrite::Done;
}

// The chain stops at the first read that fails, so the error text is that read's own. The fields
// filled by the caller are left alone.
int ReadAll(IDatabaseConnection &db, const QString &templateId, CEstimateReads &reads, QString &error)
{
    if (CDBAccess_MachineRequirements::ListByOwner(db, TableKey::AssemblyTemplates, templateId, reads.requirements,
                                                   error)
            != DBResult::Done
        || CDBAccess_TemplateMachines::ListByOwner(db, TableKey::AssemblyTemplates, templateId, reads.templateMachines,
                                                   error)
               != DBResult::Done
        || CDBAccess_TemplateWaste::ListByOwner(db, TableKey::AssemblyTemplates, templateId, reads.templateWaste, error)
               != DBResult::Done
        || !CDBAccess_Machines::ListWithRates(db, reads.machines, error)
        || !CDBAccess_MachineAttributes::AllByMachine(db, reads.attributes, error))
        return CheckedWrite::Error;
    QList<CDBRecord_WasteType> types;
    if (CDBAccess_WasteTypes::List(db, types, error, MaxWasteTypesRead) != DBResult::Done)
        return CheckedWrite::Error;
    // Keyed by ID so that PriceWaste needs no query per waste row, as every option goes through
    // the same rows again.
    reads.wasteTypes.reserve(types.size());
    for (const CDBRecord_WasteType &type : types)
        reads.wasteTypes.insert(type.ID, type);
    return CheckedWrite::Done;
}

} // namespace

int MachineOptionsOfTemplate(IDatabaseConnection &db, const QString &templateId, int n, CMachineOptions &options,
                             QString &error)
{
    // Emptied before anything can fail, so no outcome leaves figures of an earlier estimate in
    // place.
    options = CMachineOptions();
    if (n < 1 || n > MaxEstimateBuilds) {
        error = QStringLiteral("How many pieces must be a whole number from 1 to %1.").arg(MaxEstimateBuilds);
        return CheckedWrite::Refused;
    }
    options.quantity = n;
    CEstimateReads reads;
    // What one build makes gives the pieces per build too: read once.
    if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, templateId, reads.made, error))
        return CheckedWrite::Error;
    options.piecesPerBuild = PiecesOfMadeParts(reads.made);

    QString partId;
    QStringList partIds;
    // Any answer but Done goes to the caller unchanged, which is how a template that does not
    // exist is told apart from a failed read.
    const int found = TemplateNameAndParts(db, templateId, options.templateName, partId, partIds, error);
    if (found != DBResult::Done)
        return found;
    options.partName = partId.isEmpty() ? QString() : PartNameOf(db, partId);

    CDBCostSummary summary;
    if (!CDBAccess_AssemblyTemplates::GetCostSummary(db, templateId, summary, error))
        return CheckedWrite::Error;
    qint64 perBuild = 0;
    ParseCents(summary.totalCost, perBuild);
    options.partsComplete = summary.complete;
    // Parts whose cost for n builds would pass 64 bits have no known cost.
    reads.partsKnown = !__builtin_mul_overflow(perBuild, qint64(n), &reads.partsCents);
    // If the parts' cost overflowed, partsCost stays empty and partsComplete turns false, so each
    // option starts out incomplete and gets no total.
    if (reads.partsKnown)
        options.partsCost = FormatCents(reads.partsCents);
    else
        options.partsComplete = false;

    const int read = ReadAll(db, templateId, reads, error);
    if (read != CheckedWrite::Done)
        return read;
    for (const CDBRecord_MachineRequirement &requirement : reads.requirements)
        options.requirements.append(RequirementText(requirement));
    // BuildOption reads quantity, piecesPerBuild, partsCost and partsComplete from options, so
    // these must be final before the loop. If a row fails, the options made so far remain in the
    // list and only the code tells that they are not to be used.
    for (const CDBRecord_TemplateMachine &row : reads.templateMachines) {
        CMachineOption option;
        const int built = BuildOption(db, reads, options, row, option, error);
        if (built != CheckedWrite::Done)
            return built;
        options.options.append(option);
    }
    // SummaryText takes the first option as the best one and depends on this order.
    SortMachineOptions(options.options);
    return CheckedWrite::Done;
}
