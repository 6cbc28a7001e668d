/*
 * Averages the machine hours put down on the built assemblies of a template and offers them as new
 * template times where they differ from what the template says. BuildTimeSuggestions reads the
 * template's machine rows, the built assemblies and the machines, sums the hours of the assemblies
 * in one CModelTimes per model, and divides the sums into CTimeSuggestion entries. Models are
 * matched by a trimmed, lower-cased key, which has to be formed alike on both sides. The remaining
 * code turns finished records into JSON and sentences; it reads nothing from the database and
 * changes none of the records.
 */
#include "server/machines/buildstats.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/tabledescription.h"
#include "server/machines/machine.h"
#include "server/machines/machinetexts.h"
#include "server/production/assembly.h"
#include "server/production/hours.h"
#include "server/production/jobmachine.h"
#include "server/production/requirement.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

namespace {

// Keeps a time that the template leaves blank from making a gap in "the template says 1.00 / - /
// 0.50".
QString OrDash(const QString &hours)
{
    return hours.isEmpty() ? QStringLiteral("-") : hours;
}

// Thousandths of a waste quantity; an empty or unreadable text counts 0.
// The time put down on one machine model over the built assemblies, in hundredths.
struct CModelTimes
{
    // Hours are summed as whole hundredths, so 1.25 h adds 125 and no rounding happens before the
    // final division.
    qint64 setup = 0;
    qint64 run = 0;
    qint64 teardown = 0;
    int builds = 0;    // assemblies with time on the model
    qint64 pieces = 0; // the sum of their quantities
    bool fits = true;  // no sum passed 64 bits
};

// The && chain stops at the first sum that overflows, and fits then stays false for good: later
// rows are no longer added and the sums may be half updated. They may be read only while fits is
// true.
void AddTimes(CModelTimes &sums, const CDBRecord_JobMachine &row)
{
    sums.fits = sums.fits && !__builtin_add_overflow(sums.setup, HoursToHundredths(row.SetupHours), &sums.setup)
                && !__builtin_add_overflow(sums.run, HoursToHundredths(row.RunHours), &sums.run)
                && !__builtin_add_overflow(sums.teardown, HoursToHundredths(row.TeardownHours), &sums.teardown);
}

} // namespace

// runPer follows the same limit of 2 pieces per build as the wording in Text(), so the unit given
// beside runHours agrees with the sentence.
QJsonObject CTimeSuggestion::ToJson() const
{
    return QJsonObject{
        {QStringLiteral("machineModel"), machineModel},
        {QStringLiteral("builds"), builds},
        {QStringLiteral("pieces"), pieces},
        {QStringLiteral("piecesPerBuild"), piecesPerBuild},
        {QStringLiteral("runPer"), piecesPerBuild < 2 ? QStringLiteral("piece") : QStringLiteral("build")},
        {QStringLiteral("setupHours"), setupHours},
        {QStringLiteral("runHours"), runHours},
        {QStringLiteral("teardownHours"), teardownHours},
        {QStringLiteral("nowSetupHours"), nowSetupHours},
        {QStringLiteral("nowRunHours"), nowRunHours},
        {QStringLiteral("nowTeardownHours"), nowTeardownHours},
        {QStringLiteral("text"), Text()},
    };
}

QString CTimeSuggestion::Text() const
{
    // A build that makes one piece is called a piece.
    const QString sentence =
        piecesPerBuild >= 2
            ? QStringLiteral("%1: %2 assemblies (%3) took %4 h to set up, %5 h a build and %6 h to tear down on "
                             "average; the template says %7 / %8 / %9.")
            : QStringLiteral("%1: %2 builds (%3) took %4 h to set up, %5 h a piece and %6 h to tear down on "
                             "average; the template says %7 / %8 / %9.");
    // pieces is the sum of the assemblies' quantities, which counts builds. Where a build makes
    // several pieces it is therefore named in builds: three assemblies of quantity 2, 2 and 1 are
    // 3 assemblies with 5 builds.
    const QString counted =
        piecesPerBuild >= 2 ? CountText(pieces, QStringLiteral("build"), QStringLiteral("builds")) : PiecesText(pieces);
    // One arg() call with all nine texts fills the placeholders in a single pass, so a model name
    // that holds something like "%2" is not taken for a placeholder.
    return sentence.arg(machineModel, QString::number(builds), counted, setupHours, runHours, teardownHours,
                        OrDash(nowSetupHours), OrDash(nowRunHours), OrDash(nowTeardownHours));
}

QJsonObject CTemplateBuild::ToJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("pieces"), pieces},
        {QStringLiteral("dateBuilt"), dateBuilt},
        {QStringLiteral("machines"), machines},
        {QStringLiteral("hours"), hours},
        {QStringLiteral("machineCost"), machineCost},
        {QStringLiteral("wasteCost"), wasteCost},
        {QStringLiteral("totalCost"), totalCost},
        {QStringLiteral("perPiece"), perPiece},
        {QStringLiteral("perPart"), JsonArrayOf(perPart)},
        {QStringLiteral("plannedHours"), plannedHours},
        {QStringLiteral("plannedCost"), plannedCost},
    };
}

// The text is worked out from the same fields when the object is written, so it follows a later
// change of expected or actual; difference is passed on as it was set.
QJsonObject CWasteComparison::ToJson() const
{
    return QJsonObject{
        {QStringLiteral("wasteTypeId"), wasteTypeId},
        {QStringLiteral("wasteType"), wasteType},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("expected"), expected},
        {QStringLiteral("actual"), actual},
        {QStringLiteral("difference"), difference},
        {QStringLiteral("text"), WasteComparisonText(*this)},
    };
}

QString CTemplateBuilds::SummaryText() const
{
    // This counts list entries, whereas WasteOfBuildsText uses buildCount, the sum of their
    // quantities: two entries of quantity 3 and 1 count 2 here and 4 there.
    const qsizetype k = builds.size();
    if (k == 0)
        return QStringLiteral("Nothing has been built from this template yet.");
    const QString counted = CountText(k, QStringLiteral("build"), QStringLiteral("builds"));
    // Without a cost per piece the sentence ends early, so the texts below can rely on perPiece
    // being filled. The planned figure is optional and is added only when there is one.
    if (perPiece.isEmpty())
        return QStringLiteral("%1; what they cost is not known.").arg(counted);
    QString sentence = QStringLiteral("%1 made %2 at %3 a piece on average").arg(counted, PiecesText(pieces), perPiece);
    if (!plannedPerPiece.isEmpty())
        sentence += QStringLiteral("; the plan said %1").arg(plannedPerPiece);
    return sentence + QLatin1Char('.');
}

QString QuantityWithUnit(const CWasteComparison &comparison, const QString &quantity)
{
    if (comparison.unit.isEmpty())
        return quantity;
    return QStringLiteral("%1 %2").arg(quantity, comparison.unit);
}

QString WasteComparisonText(const CWasteComparison &comparison)
{
    // Comparing whole thousandths rather than the texts makes 1.5 and 1.50 equal, and makes a
    // quantity of zero read "none" however it is written.
    const qint64 e = ThousandthsOrZero(comparison.expected);
    const qint64 a = ThousandthsOrZero(comparison.actual);
    const QString none = QStringLiteral("none");
    QString sentence = QStringLiteral("%1: %2 expected, %3 put down")
                           .arg(comparison.wasteType, e != 0 ? QuantityWithUnit(comparison, comparison.expected) : none,
                                a != 0 ? QuantityWithUnit(comparison, comparison.actual) : none);
    // The difference is told only when both sides are above zero; otherwise "none" says it
    // already. Expected 2.5 against 3 put down is 2500 against 3000, so 500 thousandths more.
    if (e > 0 && a > 0) {
        if (e == a)
            sentence += QStringLiteral(" - as expected");
        else if (e < a)
            sentence += QStringLiteral(" (%1 more)").arg(QuantityWithUnit(comparison, FormatFixedDecimal(a - e, 3)));
        else
            sentence += QStringLiteral(" (%1 less)").arg(QuantityWithUnit(comparison, FormatFixedDecimal(e - a, 3)));
    }
    return sentence;
}

QString WasteOfBuildsText(const CTemplateBuilds &builds)
{
    // The text speaks of a number of builds, so a count of zero or less gives no text even when
    // there are comparisons.
    if (builds.waste.isEmpty() || builds.buildCount <= 0)
        return QString();
    const QString counted = builds.buildCount == 1
                                ? QStringLiteral("one build")
                                : QStringLiteral("%1 builds").arg(QString::number(builds.buildCount));
    QStringList texts;
    for (const CWasteComparison &comparison : builds.waste)
        texts.append(WasteComparisonText(comparison));
    return QStringLiteral("Waste of the %1 - %2.").arg(counted, texts.join(QStringLiteral("; ")));
}

// The reads are ordered so that a template without machine rows, or with too few built assemblies,
// ends early with true and an empty list. Every read that can fail comes before the first append,
// so false leaves the list empty too.
bool BuildTimeSuggestions(IDatabaseConnection &db, const QString &templateId, QList<CTimeSuggestion> &suggestions,
                          QString &error)
{
    suggestions.clear();
    QList<CDBRecord_TemplateMachine> rows;
    if (CDBAccess_TemplateMachines::ListByOwner(db, TableKey::AssemblyTemplates, templateId, rows, error)
        != DBResult::Done)
        return false;
    if (rows.isEmpty())
        return true;
    const CDBQueryResult built =
        db.Exec(QStringLiteral("SELECT ID, Quantity FROM VL_Assemblies WHERE TemplateID = ? AND Status = ?"),
                {templateId, AssemblyStatusBuilt()});
    if (!built.Ok) {
        error = built.Error;
        return false;
    }
    // With fewer built assemblies than this in total, no single model can reach the minimum, and
    // the machine reads are spared.
    if (built.Rows.size() < MinBuildsForSuggestion)
        return true;
    QList<CMachineRate> machines;
    if (!CDBAccess_Machines::ListWithRates(db, machines, error))
        return false;
    // The key must be formed exactly as in the lookup by template row further down, or a model
    // differing only in case or outer blanks would find no times.
    QHash<QString, QString> modelOf; // machine ID to model, trimmed and lower-cased
    modelOf.reserve(machines.size());
    for (const CMachineRate &machine : machines)
        modelOf.insert(machine.id, machine.model.trimmed().toLower());
    const int piecesPerBuild = PiecesPerBuild(db, templateId);

    // The machine rows of all the built assemblies in one statement.
    QHash<QString, QList<CDBRecord_JobMachine>> rowsOf;
    // The subquery repeats the condition of the statement that filled built. The loop goes by
    // built.Rows, and an assembly without machine rows here gets an empty list and counts for no
    // model.
    if (!DBAccess::MachineRowsOfAssemblies(db,
                                           QStringLiteral("SELECT ID FROM VL_Assemblies WHERE TemplateID = ? AND "
                                                          "Status = ?"),
                                           {templateId, AssemblyStatusBuilt()}, rowsOf, error))
        return false;
    QHash<QString, CModelTimes> times; // by model, trimmed and lower-cased
    for (const QVariantList &assembly : built.Rows) {
        const QList<CDBRecord_JobMachine> put = rowsOf.value(assembly.value(0).toString());
        const int q = ParsePositiveCount(assembly.value(1).toString());
        // An assembly may have several rows on one model, from two machines of it for instance.
        // Their hours all add up, but the assembly and its quantity count once: quantity 4 with
        // rows of 1.00 and 3.00 run hours gives 400 / 4, so 1.00 each, where counting twice would
        // give 0.50.
        QSet<QString> counted; // models this assembly counts towards already
        for (const CDBRecord_JobMachine &row : put) {
            const QString model = modelOf.value(row.MachineID);
            // Passes over machines that are not in the list or have no model, and rows without
            // time, which would otherwise raise the counts and pull the averages down.
            if (model.isEmpty() || HoursToHundredths(row.TotalHours()) == 0)
                continue;
            CModelTimes &sums = times[model];
            AddTimes(sums, row);
            if (!counted.contains(model)) {
                counted.insert(model);
                ++sums.builds;
                sums.pieces += q;
            }
        }
    }

    // Going through the template's rows instead of the hash keeps the template's order and leaves
    // out models that the template does not put down.
    for (const CDBRecord_TemplateMachine &row : rows) {
        const auto found = times.constFind(row.MachineModel.trimmed().toLower());
        // fits is tested because overflowed sums mean nothing, and pieces because it divides the
        // run time below.
        if (found == times.cend() || !found->fits || found->builds < MinBuildsForSuggestion || found->pieces == 0)
            continue;
        // Setup and teardown once per assembly, run time once per build; half up.
        qint64 setup = 0;
        qint64 run = 0;
        qint64 teardown = 0;
        // With 400 setup hundredths over 3 assemblies setup becomes 133, so 1.33 h; 1000 run
        // hundredths over 8 builds become 125, so 1.25 h.
        if (!DivideHalfUp(found->setup, found->builds, setup) || !DivideHalfUp(found->run, found->pieces, run)
            || !DivideHalfUp(found->teardown, found->builds, teardown))
            continue;
        // Compared in hundredths, so 0.5 and 0.50 are the same time. One differing time is enough
        // for a suggestion, which then carries all three.
        if (setup == HoursToHundredths(row.SetupHours) && run == HoursToHundredths(row.RunHours)
            && teardown == HoursToHundredths(row.TeardownHours))
            continue;
        CTimeSuggestion suggestion;
        suggestion.machineModel = row.MachineModel.trimmed();
        suggestion.builds = found->builds;
        suggestion.pieces = found->pieces;
        suggestion.piecesPerBuild = piecesPerBuild;
        suggestion.setupHours = FormatFixedDecimal(setup, 2);
        suggestion.runHours = FormatFixedDecimal(run, 2);
        suggestion.teardownHours = FormatFixedDecimal(teardown, 2);
        // The template's own text is kept rather than reformatted, so a blank stays blank and
        // Text() can show it as a dash.
        suggestion.nowSetupHours = row.SetupHours.trimmed();
        suggestion.nowRunHours = row.RunHours.trimmed();
        suggestion.nowTeardownHours = row.TeardownHours.trimmed();
        suggestions.append(suggestion);
    }
    return true;
}
