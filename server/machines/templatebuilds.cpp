/*
 * Measures a template's built assemblies against what the template plans, and can write the times
 * its builds suggest back into the template. BuildsOfTemplate selects the built assemblies, lets
 * CBuildsReader load what they share, and turns each row into a CTemplateBuild with hours, costs
 * and plan. CCostSums gathers the averages per piece along the way; the waste comparison comes
 * last, because it needs the finished list and the total number of builds. ApplyBuildTimes is a
 * separate path that updates one template row. Money, hours and waste are summed as scaled 64-bit
 * integers and become text at the end.
 */
#include "server/machines/templatebuilds.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/machines/estimate.h"
#include "server/machines/jobmachineload.h"
#include "server/machines/machine.h"
#include "server/machines/machinetexts.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/hours.h"
#include "server/production/jobcosts.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"
#include "server/production/requirement.h"
#include "server/production/wastetype.h"

#include <QHash>

#include <algorithm>

namespace {

// The machines put down for a job as a whole, and the sum of its assemblies' builds, by
// which each assembly takes its share of them.
struct CJobMachines
{
    QList<CDBRecord_JobMachine> rows;
    // Stays 0 when no assembly of the job gives a count; ReadMachines then takes the job's hours
    // undivided.
    qint64 builds = 0;
    CDBJobCostShares shares; // for the assemblies' shares of the job's costs
};

// The built assemblies of a template; binds the template's ID and the built status.
QString BuiltOfTemplateSelect()
{
    // The query in ReadJobs has the same two placeholders in the same order, so one list of values
    // serves them all.
    return QStringLiteral("SELECT ID FROM VL_Assemblies WHERE TemplateID = ? AND Status = ?");
}

// What the plan gives one build: its total in cents, when it has one.
struct CBuildPlan
{
    // Kept apart from the cents, so that a plan of 0 cents differs from no plan.
    bool known = false;
    qint64 cents = 0;
};

// The sums over the builds whose cost is known.
struct CCostSums
{
    qint64 pieces = 0;
    qint64 cents = 0;
    qint64 plannedPieces = 0;
    qint64 plannedCents = 0;
    bool planned = true; // every costed build has a plan
    bool fits = true;    // no sum passed 64 bits

    // Takes in one build. A build without a readable total cost is left out entirely, pieces
    // included, so that its pieces do not lower the average of the others.
    void Add(const CTemplateBuild &build, const CBuildPlan &plan)
    {
        qint64 cost = 0;
        if (build.totalCost.isEmpty() || !ParseFixedDecimal(build.totalCost, 2, cost))
            return;
        // Once a sum has overflowed, fits stays false and the further additions are skipped;
        // Finish then gives no average.
        fits = fits && !__builtin_add_overflow(pieces, build.pieces, &pieces)
               && !__builtin_add_overflow(cents, cost, &cents);
        // One costed build without a plan withholds the planned average for good: it would cover
        // other builds than the actual one, and the two could not be compared.
        if (!plan.known) {
            planned = false;
            return;
        }
        fits = fits && !__builtin_add_overflow(plannedPieces, build.pieces, &plannedPieces)
               && !__builtin_add_overflow(plannedCents, plan.cents, &plannedCents);
    }

    // Divides the summed cost by the summed pieces, so larger builds weigh more. Builds of 100.00
    // for 10 pieces and 20.00 for 5 give 12000 / 15 = 800 cents, shown as 8.00, and not 7.00, the
    // mean of their 10.00 and 4.00.
    void Finish(CTemplateBuilds &out) const
    {
        out.pieces = pieces;
        qint64 perPiece = 0;
        if (!fits || pieces <= 0 || !DivideHalfUp(cents, pieces, perPiece))
            return;
        out.perPiece = FormatCents(perPiece);
        // Equal piece counts confirm that both averages stand on the same builds; perPiece is
        // reused here, as its first value is already text.
        if (planned && plannedPieces == pieces && DivideHalfUp(plannedCents, plannedPieces, perPiece))
            out.plannedPerPiece = FormatCents(perPiece);
    }
};

// Turns one made part of a build into the row shown for it. Without a readable unit cost both
// prices keep their defaults, and the pieces are still given.
CPartShare ShareOfMadePart(const CDBMadePart &part)
{
    CPartShare share;
    share.partId = part.partId;
    share.partName = NameOrId(part.partName, part.partId);
    // The bound is applied in 64 bits, before the narrowing to int, so a huge quantity ends at
    // MaxSharePieces and a negative one at 0. ReadBuild sums the unbounded quantities, so a
    // build's pieces can exceed those of its rows.
    share.pieces = int(qBound<qint64>(0, part.quantity, MaxSharePieces));
    // Unit costs keep six decimals; a piece is shown to the cent, rounded half up.
    qint64 unitCost = 0;
    if (ParseFixedDecimal(part.unitCost.trimmed(), 6, unitCost)) {
        // From millionths to cents: 0.125000 is read as 125000, plus 5000 makes 130000, and
        // dividing by 10000 gives 13, shown as 0.13.
        share.perPieceLow = FormatCents((unitCost + 5000) / 10000);
        share.perPieceHigh = share.perPieceLow;
    }
    return share;
}

// Reads the builds of one template. What many builds share (the machines, the template's
// models, a job's machines, the estimate of a number of builds) is read once per call.
class CBuildsReader
{
public:
    // Keeps a reference to the connection, which must outlive the reader, and its own copy of the
    // ID. ReadShared has to succeed before the first ReadBuild, which looks up its rows in the
    // hashes filled there.
    CBuildsReader(IDatabaseConnection &db, const QString &templateId) : db(db), templateId(templateId) { }

    // withJobs: some build is in a job, whose machines, builds and shares are read too.
    bool ReadShared(bool withJobs, QString &error)
    {
        QList<CMachineRate> list;
        const QVariantList values{BindText(templateId), AssemblyStatusBuilt()};
        // The reads run in turn and the first failure ends the chain, leaving its text in error.
        // The jobs come last and are skipped when no build has one.
        if (!CDBAccess_Machines::ListWithRates(db, list, error)
            || CDBAccess_TemplateMachines::ListByOwner(db, TableKey::AssemblyTemplates, templateId, models, error)
                   != DBResult::Done
            || !CDBAccess_AssemblyOutputs::ListBuiltOfTemplate(db, templateId, madeOf, error)
            || !DBAccess::MachineRowsOfAssemblies(db, BuiltOfTemplateSelect(), values, ownRows, error)
            || !DBAccess::OwnCostsOfAssemblies(db, BuiltOfTemplateSelect(), values, ownCosts, error)
            || (withJobs && !ReadJobs(values, error)))
            return false;
        machines.reserve(list.size());
        for (const CMachineRate &machine : std::as_const(list))
            machines.insert(machine.id, machine);
        // Needed only for builds that have no made parts on record; see the choice of pieces in
        // ReadBuild.
        piecesPerBuild = PiecesPerBuild(db, templateId);
        return true;
    }

    // One row of the built assemblies: ID, Name, Quantity, TotalCost, DateBuilt, JobID.
    bool ReadBuild(const CDBQueryResult &rows, int row, CTemplateBuild &build, CBuildPlan &plan, QString &error)
    {
        // The column numbers here follow the select in BuildsOfTemplate; a column added or moved
        // there has to be changed here too.
        build.id = RowText(rows, row, 0);
        build.name = RowText(rows, row, 1);
        build.quantity = ParsePositiveCount(RowText(rows, row, 2));
        build.totalCost = RowText(rows, row, 3).trimmed();
        build.dateBuilt = RowText(rows, row, 4);
        qint64 madePieces = 0;
        for (const CDBMadePart &part : madeOf.value(build.id)) {
            // Parts with a quantity of zero or less do not count as pieces, yet still get their
            // row in perPart.
            if (part.quantity > 0)
                AddUnlessTooLarge(madePieces, part.quantity);
            build.perPart.append(ShareOfMadePart(part));
        }
        // What was really made goes before what the template would give. Made parts of 5 and 6
        // give 11 pieces; without any, 3 builds of 4 pieces each give 12. The widening to 64 bits
        // comes before the multiplication, so the product cannot overflow an int.
        build.pieces = madePieces >= 1 ? madePieces : qint64(build.quantity) * piecesPerBuild;
        qint64 cost = 0;
        qint64 perPiece = 0;
        if (!build.totalCost.isEmpty() && ParseFixedDecimal(build.totalCost, 2, cost)
            && DivideHalfUp(cost, build.pieces, perPiece))
            build.perPiece = FormatCents(perPiece);

        QString model;
        const QString jobId = RowText(rows, row, 5);
        const CJobMachines *job = nullptr;
        // ReadMachines goes first because it also finds the model that ReadPlan needs at the end.
        // JobOf gives an entry even for an empty job ID, so a null pointer here means a failed
        // read.
        if (!ReadMachines(build, jobId, model, error) || !(job = JobOf(jobId, error)))
            return false;
        qint64 waste = 0;
        qint64 machine = 0;
        bool complete = true;
        bool counted = true;
        // A build without a job passes empty shares and brings in just its own costs, so no
        // separate branch is needed.
        DBAccess::AddJobShares(build.id, job->shares, ownCosts.value(build.id), waste, complete, machine, counted);
        build.machineCost = counted ? FormatCents(machine) : QString();
        // A machine cost too large to count leaves what the build cost unknown.
        if (!counted) {
            // An empty total also makes CCostSums::Add pass over this build, which keeps it out of
            // the averages.
            build.totalCost.clear();
            build.perPiece.clear();
        }
        build.wasteCost = FormatCents(waste);
        return ReadPlan(model, build, plan, error);
    }

private:
    // The machines of the assembly, else its share of its job's; model is the template's
    // model of the first of them that has one.
    bool ReadMachines(CTemplateBuild &build, const QString &jobId, QString &model, QString &error)
    {
        const auto found = ownRows.constFind(build.id);
        // Both arms of the choice below are constant objects of one type, so own refers to one of
        // them without a copy; none has to live as long as own does.
        const QList<CDBRecord_JobMachine> none;
        const QList<CDBRecord_JobMachine> &own = found == ownRows.cend() ? none : *found;
        const QList<CDBRecord_JobMachine> *rows = &own;
        // The share of the hours as a fraction, 1/1 for the assembly's own machines.
        qint64 numerator = 1;
        qint64 denominator = 1;
        // A single machine of its own is enough to leave the job's machines aside; the two lists
        // are never mixed.
        if (own.isEmpty() && !jobId.isEmpty()) {
            const CJobMachines *job = JobOf(jobId, error);
            if (!job)
                return false;
            rows = &job->rows;
            // The job's hours are split by builds: with 10.00 hours for a job of 5 builds, an
            // assembly of 2 builds gets 1000 * 2 / 5 = 400 hundredths, shown as 4.00. The check
            // keeps the denominator from becoming 0.
            if (job->builds > 0) {
                numerator = build.quantity;
                denominator = job->builds;
            }
        }
        qint64 hundredths = 0;
        bool fits = true;
        QStringList labels;
        for (const CDBRecord_JobMachine &row : *rows) {
            fits = fits && !__builtin_add_overflow(hundredths, HoursToHundredths(row.TotalHours()), &hundredths);
            const auto machine = machines.constFind(row.MachineID);
            const bool known = machine != machines.cend();
            labels.append(NameOrId(known ? machine->name : QString(), row.MachineID));
            // A machine whose model the template lacks leaves model empty, so the next machine is
            // tried. The loop still runs to the end, as every machine adds its label and hours.
            if (model.isEmpty() && known && !machine->model.isEmpty())
                model = TemplateModelOf(machine->model);
        }
        build.machines = labels.join(QStringLiteral(", "));
        qint64 shared = 0;
        // Multiplying before dividing keeps the rounding to a single step. When the sum or the
        // product overflows, the hours are left unset and the build is still listed.
        if (fits && !__builtin_mul_overflow(hundredths, numerator, &hundredths)
            && DivideHalfUp(hundredths, denominator, shared))
            build.hours = FormatFixedDecimal(shared, 2);
        return true;
    }

    // The template's model (trimmed) that the machine's model is, letter case aside; empty
    // when the template has no such model.
    QString TemplateModelOf(const QString &machineModel) const
    {
        const QString wanted = machineModel.trimmed().toLower();
        for (const CDBRecord_TemplateMachine &row : models) {
            // The template's own spelling is returned, because ReadPlan looks for this text among
            // the models of the estimate's options.
            if (row.MachineModel.trimmed().toLower() == wanted)
                return row.MachineModel.trimmed();
        }
        return QString();
    }

    // The machines, builds and shares of every job of a built assembly, read at once.
    bool ReadJobs(const QVariantList &values, QString &error)
    {
        // Fills the cache that JobOf looks in first, so that the jobs found here cost no further
        // queries.
        QHash<QString, DBAccess::CDBJobCosts> read;
        if (!DBAccess::CostsOfJobs(
                db, QStringLiteral("SELECT JobID FROM VL_Assemblies WHERE TemplateID = ? AND Status = ?"), values, read,
                error))
            return false;
        jobs.reserve(read.size());
        for (auto it = read.begin(); it != read.end(); ++it) {
            CJobMachines job;
            // read is local and dropped afterwards, so its lists can be moved out; the quantity
            // texts are another member and are still intact for the sum below.
            job.rows = std::move(it->machineRows);
            job.shares = std::move(it->shares);
            for (const QString &quantity : std::as_const(it->quantityTexts))
                job.builds += ParsePositiveCount(quantity);
            jobs.insert(it.key(), std::move(job));
        }
        return true;
    }

    // The job's machines, builds and shares, read once per job (none for an empty ID).
    const CJobMachines *JobOf(const QString &jobId, QString &error)
    {
        // The returned pointer leads into the hash, and a later insertion may move the entries:
        // use it before asking for another job. Null means a failed read, with nothing cached.
        const auto cached = jobs.constFind(jobId);
        if (cached != jobs.cend())
            return &*cached;
        CJobMachines job;
        // The empty entry is cached as well, so all builds without a job share it.
        if (jobId.isEmpty())
            return &*jobs.insert(jobId, job);
        if (CDBAccess_JobMachines::ListByOwner(db, TableKey::Jobs, jobId, job.rows, error) != DBResult::Done
            || !DBAccess::LoadJobCostShares(db, jobId, job.shares, error))
            return nullptr;
        // Takes in the job's assemblies of every template and status, since the job's machines are
        // shared among all of them.
        const CDBQueryResult quantities =
            db.Exec(QStringLiteral("SELECT Quantity FROM VL_Assemblies WHERE JobID = ?"), {BindText(jobId)});
        if (!quantities.Ok) {
            error = quantities.Error;
            return nullptr;
        }
        for (int row = 0; row < quantities.Rows.size(); ++row)
            job.builds += ParsePositiveCount(RowText(quantities, row, 0));
        return &*jobs.insert(jobId, job);
    }

    // What the template plans for the build's number of builds on its model.
    bool ReadPlan(const QString &model, CTemplateBuild &build, CBuildPlan &plan, QString &error)
    {
        // Having no plan is no failure: the build is shown without one, and plan.known stays
        // false. Builds above the estimate's limit end here too.
        if (model.isEmpty() || build.quantity > MaxEstimateBuilds)
            return true;
        // One estimate holds the options for the template's models, so builds of equal number
        // share it even when they ran on different models.
        auto estimate = estimates.find(build.quantity);
        if (estimate == estimates.end()) {
            CMachineOptions options;
            if (MachineOptionsOfTemplate(db, templateId, build.quantity, options, error) != DBResult::Done) {
                // Makes sure that a failure reaches the caller with a text, even when the estimate
                // gave none.
                if (error.isEmpty())
                    error = QStringLiteral("the template %1 could not be estimated").arg(templateId);
                return false;
            }
            estimate = estimates.insert(build.quantity, options);
        }
        const CMachineOption *match = nullptr;
        for (const CMachineOption &option : std::as_const(estimate->options)) {
            if (SameText(option.machineModel, model))
                match = &option;
        }
        if (!match)
            return true;
        build.plannedHours = match->hours;
        build.plannedCost = match->totalLow;
        // The planned hours and cost are shown as the option has them; if the cost cannot be read
        // as cents, known stays false and the planned average is withheld.
        plan.known = ParseCents(match->totalLow, plan.cents);
        return true;
    }

    IDatabaseConnection &db;
    const QString templateId;
    QHash<QString, CMachineRate> machines;
    QList<CDBRecord_TemplateMachine> models;
    // Replaced by ReadShared with the template's own number.
    int piecesPerBuild = 1;
    QHash<QString, CJobMachines> jobs;
    QHash<int, CMachineOptions> estimates; // by number of builds
    // Each kind of row of all the builds, read once.
    QHash<QString, QList<CDBMadePart>> madeOf;
    QHash<QString, QList<CDBRecord_JobMachine>> ownRows;
    QHash<QString, DBAccess::CDBOwnCosts> ownCosts;
};

// Waste amounts per waste type, in thousandths, with the types in the order first met.
struct CWasteAmounts
{
    QStringList types;
    QHash<QString, qint64> expected;
    QHash<QString, qint64> actual;

    // Both sides share one list of types, so a type that is only expected, or only put down, is
    // compared too; the side without it reads as 0.
    static void Add(QStringList &types, QHash<QString, qint64> &amounts, const QString &type, qint64 thousandths)
    {
        if (!types.contains(type))
            types.append(type);
        AddUnlessTooLarge(amounts[type], thousandths);
    }
};

// Scales each waste row of the template to all builds: 0.250 per build over 12 builds is 250 * 12
// = 3000 thousandths, or 3.000.
bool ReadExpectedWaste(IDatabaseConnection &db, const QString &templateId, qint64 buildCount, CWasteAmounts &amounts,
                       QString &error)
{
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT WasteTypeID, Quantity FROM VL_TemplateWaste WHERE TemplateID = ?"),
                {BindText(templateId)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row) {
        qint64 quantity = 0;
        qint64 all = 0;
        // A quantity that cannot be read, or whose product passes 64 bits, adds nothing and does
        // not fail the report.
        if (!ParseFixedDecimal(RowText(rows, row, 1).trimmed(), 3, quantity)
            || __builtin_mul_overflow(quantity, buildCount, &all))
            continue;
        CWasteAmounts::Add(amounts.types, amounts.expected, RowText(rows, row, 0), all);
    }
    return true;
}

// The waste put down for the built assemblies themselves (not for their jobs), read in one
// statement and counted in the order of the builds.
bool ReadActualWaste(IDatabaseConnection &db, const QString &templateId, const QList<CTemplateBuild> &builds,
                     CWasteAmounts &amounts, QString &error)
{
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT W.OwnerID, W.WasteTypeID, W.Quantity FROM VL_JobWaste W WHERE W.OwnerTable = ? "
                               "AND W.OwnerID IN (SELECT A.ID FROM VL_Assemblies A WHERE A.TemplateID = ? AND "
                               "A.Status = ?)"),
                {TableKey::Assemblies, BindText(templateId), AssemblyStatusBuilt()});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    // The statement sets no order, so the rows are grouped by assembly first and then visited in
    // the order of the builds. That order decides how newly met types are listed.
    QHash<QString, QList<int>> rowsOf; // by assembly ID
    for (int row = 0; row < rows.Rows.size(); ++row)
        rowsOf[RowText(rows, row, 0)].append(row);
    for (const CTemplateBuild &build : builds) {
        for (const int row : rowsOf.value(build.id)) {
            qint64 quantity = 0;
            if (ParseFixedDecimal(RowText(rows, row, 2).trimmed(), 3, quantity))
                CWasteAmounts::Add(amounts.types, amounts.actual, RowText(rows, row, 1), quantity);
        }
    }
    return true;
}

CWasteComparison CompareWaste(IDatabaseConnection &db, const QString &typeId, qint64 expected, qint64 actual)
{
    CWasteComparison comparison;
    comparison.wasteTypeId = typeId;
    // The ID stands in as the name until the type has been read.
    comparison.wasteType = typeId;
    CDBRecord_WasteType type;
    QString ignored;
    // A type that cannot be read is shown by its ID: the comparison still holds.
    if (CDBAccess_WasteTypes::Get(db, typeId, type, ignored) == DBResult::Done) {
        comparison.wasteType = type.Name;
        comparison.unit = type.Unit;
    }
    comparison.expected = FormatFixedDecimal(expected, 3);
    comparison.actual = FormatFixedDecimal(actual, 3);
    // The magnitude is worked out apart from the sign, which goes in front as text: 3.000 expected
    // and 2.400 put down give 600 and then -0.600. More waste than expected has no sign.
    const qint64 difference = actual >= expected ? actual - expected : expected - actual;
    comparison.difference = (actual < expected ? QStringLiteral("-") : QString()) + FormatFixedDecimal(difference, 3);
    return comparison;
}

// Expects out.buildCount and out.builds to be complete: the first scales the expected waste, the
// second picks the waste rows that count.
bool CompareWasteOfBuilds(IDatabaseConnection &db, const QString &templateId, CTemplateBuilds &out, QString &error)
{
    CWasteAmounts amounts;
    if (!ReadExpectedWaste(db, templateId, out.buildCount, amounts, error)
        || !ReadActualWaste(db, templateId, out.builds, amounts, error))
        return false;
    for (const QString &type : std::as_const(amounts.types))
        out.waste.append(CompareWaste(db, type, amounts.expected.value(type), amounts.actual.value(type)));
    // The sort is stable, so types whose names differ only in case keep the order in which they
    // were first met.
    std::stable_sort(out.waste.begin(), out.waste.end(), [](const CWasteComparison &a, const CWasteComparison &b) {
        return a.wasteType.compare(b.wasteType, Qt::CaseInsensitive) < 0;
    });
    return true;
}

// DBResult: Done when the template exists, NotFound, Error.
int FindTemplate(IDatabaseConnection &db, const QString &templateId, QString &error)
{
    // The names and parts are read only to learn whether the template exists, and are then
    // dropped.
    QString name;
    QString partId;
    QStringList partIds;
    return TemplateNameAndParts(db, templateId, name, partId, partIds, error);
}

} // namespace

int BuildsOfTemplate(IDatabaseConnection &db, const QString &templateId, CTemplateBuilds &out, QString &error)
{
    // Cleared first, so that nothing from an earlier call remains, even when the template is not
    // found.
    out = CTemplateBuilds();
    const int found = FindTemplate(db, templateId, error);
    if (found != DBResult::Done)
        return found;
    const CDBQueryResult built =
        db.Exec(QStringLiteral("SELECT ID, Name, Quantity, TotalCost, DateBuilt, JobID FROM VL_Assemblies WHERE "
                               "TemplateID = ? AND Status = ? ORDER BY DateBuilt DESC, ID"),
                {BindText(templateId), AssemblyStatusBuilt()});
    if (!built.Ok) {
        error = built.Error;
        return DBResult::Error;
    }
    // Without builds there is nothing to compare: the result is empty, and the expected waste is
    // not listed either.
    if (built.Rows.isEmpty())
        return DBResult::Done;

    CBuildsReader reader(db, templateId);
    bool withJobs = false;
    // Stops at the first build with a job; one is enough to make the reading of jobs worthwhile.
    for (int row = 0; row < built.Rows.size() && !withJobs; ++row)
        withJobs = !RowText(built, row, 5).isEmpty();
    if (!reader.ReadShared(withJobs, error))
        return DBResult::Error;
    CCostSums sums;
    out.builds.reserve(built.Rows.size());
    for (int row = 0; row < built.Rows.size(); ++row) {
        CTemplateBuild build;
        CBuildPlan plan;
        if (!reader.ReadBuild(built, row, build, plan, error))
            return DBResult::Error;
        // Has to follow ReadBuild, which may have cleared the total cost. Every build counts in
        // buildCount, including those the cost sums leave out.
        sums.Add(build, plan);
        out.buildCount += build.quantity;
        out.builds.append(build);
    }
    sums.Finish(out);
    return CompareWasteOfBuilds(db, templateId, out, error) ? DBResult::Done : DBResult::Error;
}

int ApplyBuildTimes(IDatabaseConnection &db, const QString &templateId, const QString &machineModel,
                    CTimeSuggestion &out, QString &error)
{
    // Filled again only after the row has been written, so a refused or failed call leaves it
    // empty.
    out = CTimeSuggestion();
    const int found = FindTemplate(db, templateId, error);
    if (found != DBResult::Done)
        return found;
    QList<CTimeSuggestion> suggestions;
    if (!BuildTimeSuggestions(db, templateId, suggestions, error))
        return CheckedWrite::Error;
    // Points into suggestions, which therefore has to stay unchanged until the copy into out at
    // the end.
    const CTimeSuggestion *suggestion = nullptr;
    for (const CTimeSuggestion &candidate : std::as_const(suggestions)) {
        if (SameText(candidate.machineModel, machineModel))
            suggestion = &candidate;
    }
    if (!suggestion) {
        const QString model = machineModel.trimmed();
        error = QStringLiteral("The builds suggest no other times for %1: there are fewer than %2 of them on that "
                               "model, or the template says the same already.")
                    .arg(model.isEmpty() ? QStringLiteral("that model") : model)
                    .arg(MinBuildsForSuggestion);
        return CheckedWrite::Refused;
    }
    // The whole row is read first and only its three times are replaced, so the update carries its
    // other fields along as they were read.
    CDBRecord_TemplateMachine row;
    const int rowFound = CDBAccess_TemplateMachines::GetByModel(db, templateId, machineModel, row, error);
    if (rowFound != DBResult::Done) {
        if (rowFound == DBResult::NotFound)
            error =
                QStringLiteral("the template %1 has no row of the model %2").arg(templateId, machineModel.trimmed());
        return CheckedWrite::Error;
    }
    row.SetupHours = suggestion->setupHours;
    row.RunHours = suggestion->runHours;
    row.TeardownHours = suggestion->teardownHours;
    // Checked before the update, so that one time out of range refuses all three and the row keeps
    // its old values.
    if (!IsValidHours(row.SetupHours) || !IsValidHours(row.RunHours) || !IsValidHours(row.TeardownHours)) {
        error = QStringLiteral("The times the builds took are longer than a template can say.");
        return CheckedWrite::Refused;
    }
    if (CDBAccess_TemplateMachines::Update(db, row, error) != DBResult::Done) {
        if (error.isEmpty())
            error = QStringLiteral("the template's row %1 could not be written").arg(row.ID);
        return CheckedWrite::Error;
    }
    out = *suggestion;
    return CheckedWrite::Done;
}
