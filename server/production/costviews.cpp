/*
 * Works out what assemblies, assembly templates and jobs cost and puts the results into JSON.
 * Money is counted in whole cents and quantities in thousandths; a line without a cost marks its
 * view incomplete while the other lines are still summed. For an assembly the part lines are
 * costed first, then substitutions are applied, and waste and machine costs are added last. A
 * job's view takes the same steps for its assemblies, but reads their rows together beforehand and
 * merges the lines by part. That work is cut into slices: Next is called until Done, then Take
 * gives the result.
 */
#include "server/production/costviews.h"

#include "server/catalogue/part.h"
#include "server/db/amounts.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/production/assemblyoutput.h"
#include "server/production/assemblytemplate.h"
#include "server/production/costing.h"
#include "server/production/job.h"
#include "server/production/jobmachine.h"
#include "server/production/jobwaste.h"
#include "server/stock/stockreservations.h"

#include <algorithm>

#include <QHash>
#include <QJsonArray>
#include <QSet>

// A line with an empty or unreadable cost clears complete but does not stop the sum: costs of
// 12.50, none and 3.00 give a total of 15.50 that is marked incomplete.
void CDBCostSummary::SumLines()
{
    complete = true;
    qint64 sum = 0;
    for (const CDBAssemblyPartLine &line : std::as_const(lines)) {
        qint64 cents = 0;
        if (!line.cost.isEmpty() && ParseFixedDecimal(line.cost, 2, cents) && !__builtin_add_overflow(sum, cents, &sum))
            continue;
        complete = false;
    }
    totalCost = FormatCents(sum);
    // Waste and machine start at zero, so a view of parts alone, such as a template's, needs no
    // further step.
    wasteCost = FormatCents(0);
    machineCost = FormatCents(0);
}

// An addend that would pass 64 bits is left out and counted goes false. With parts 1000, waste 250
// and machine 400 the total is 1650; if the machine is not counted it is 1250, with counted false.
qint64 AssemblyTotalCents(qint64 parts, qint64 waste, qint64 machine, bool machineCounted, bool &counted)
{
    counted = machineCounted;
    qint64 total = parts;
    for (const qint64 addend : {waste, machineCounted ? machine : qint64(0)}) {
        // The sum needs its own variable because the builtin stores the wrapped value even when it
        // reports an overflow; total keeps the last good figure.
        qint64 sum = 0;
        if (__builtin_add_overflow(total, addend, &sum))
            counted = false;
        else
            total = sum;
    }
    return total;
}

// The amount and the costed quantity share one unit (callers pass thousandths), so it cancels out
// and leaves cents. Half the divisor is added to round to the nearest cent: 1000 out of 3000 worth
// 500 cents is (500000 + 1500) / 3000 = 167. On false, cents is left untouched.
bool CostAtAverage(qint64 amount, const CDBPartLots &lots, qint64 &cents)
{
    qint64 product = 0;
    // Without a costed quantity there is no average, and the division below would be by zero.
    // Negative values are refused as well, since adding half the divisor rounds correctly only
    // from zero upwards.
    if (lots.costedQuantity <= 0 || amount < 0 || lots.costedValue < 0
        || __builtin_mul_overflow(amount, lots.costedValue, &product)
        || __builtin_add_overflow(product, lots.costedQuantity / 2, &product))
        return false;
    cents = product / lots.costedQuantity;
    return true;
}

// The return value tells whether the lots could be read; known tells whether a cost came of it. A
// part without costed lots is therefore true with known false and 0 cents, not an error.
bool CDBAccess_Assemblies::EstimatePartCost(IDatabaseConnection &db, const QString &partId, const QString &quantity,
                                            qint64 &cents, bool &known, QString &error)
{
    cents = 0;
    known = false;
    CDBPartLots lots;
    if (!GetPartLots(db, partId, lots, error))
        return false;
    qint64 amount = 0;
    // A quantity that cannot be read is costed as 0, which for a part with costed lots gives a
    // known cost of 0 cents.
    if (!ParseFixedDecimal(quantity.trimmed(), 3, amount))
        amount = 0;
    known = CostAtAverage(amount, lots, cents);
    if (!known)
        cents = 0;
    return true;
}

// A template has nothing reserved or built, so its lines have one source of cost: the needed
// quantity at the average of the part's costed lots.
bool CDBAccess_AssemblyTemplates::GetCostSummary(IDatabaseConnection &db, const QString &templateId,
                                                 CDBCostSummary &out, QString &error)
{
    out = CDBCostSummary();
    QList<CDBAssemblyPartLine> lines;
    if (!CDBAccess_Assemblies::ListPartLines(db, "VL_AssemblyTemplateParts", "TemplateID", false, templateId, lines,
                                             error))
        return false;
    for (CDBAssemblyPartLine &line : lines) {
        CDBPartLots lots;
        if (!CDBAccess_Assemblies::GetPartLots(db, line.partId, lots, error))
            return false;
        line.available = FormatFixedDecimal(lots.freeTotal, 3);
        qint64 needed = 0;
        qint64 cents = 0;
        // The cost is set only when the quantity can be read and the part has an average; SumLines
        // takes a line with an empty cost as a sign that the total is incomplete.
        if (ParseFixedDecimal(line.needed, 3, needed) && CostAtAverage(needed, lots, cents))
            line.cost = FormatCents(cents);
        out.lines.append(line);
    }
    out.SumLines();
    return true;
}

// Adds to the object it is given, so the caller's other keys stay. Costs go out as texts, and an
// empty machineCost means that there is no figure, which is not the same as zero.
void CostSummaryToJson(QJsonObject &object, const CDBCostSummary &summary)
{
    QJsonArray lines;
    for (const CDBAssemblyPartLine &line : summary.lines)
        lines.append(AssemblyNeedsToJson(line));
    object.insert(QStringLiteral("lines"), lines);
    object.insert(QStringLiteral("totalCost"), summary.totalCost);
    object.insert(QStringLiteral("wasteCost"), summary.wasteCost);
    object.insert(QStringLiteral("machineCost"), summary.machineCost);
    object.insert(QStringLiteral("complete"), summary.complete);
    object.insert(QStringLiteral("estimated"), summary.estimated);
}

// Up to three sources are tried in turn: what the built assembly recorded, the template's made
// parts times the builds, and at last the part itself. A failed read counts as an empty list and
// falls through to the next source, so makes ends up with at least one entry and the caller is
// told of no error.
void AddMadePartsToJson(IDatabaseConnection &db, QJsonObject &object, const QString &partId, const QString &templateId,
                        int builds, const QString &builtAssemblyId)
{
    CDBRecord_Part part;
    QString error;
    // A part that cannot be read is replaced by a blank record, so nothing half filled is shown.
    if (CDBAccess_Parts::Get(db, partId, part, error) != DBResult::Done)
        part = CDBRecord_Part();
    object.insert(QStringLiteral("partName"), part.Name);
    object.insert(QStringLiteral("unit"), part.Unit);

    // Builds of 1, 0 or less all count as one. With 3 builds, a template that makes 2 of a part
    // shows 6.
    const int times = builds < 2 ? 1 : builds;
    QList<CDBMadePart> made;
    if (!builtAssemblyId.isEmpty() && !CDBAccess_AssemblyOutputs::ListBuilt(db, builtAssemblyId, made, error))
        made.clear();
    // What a built assembly recorded is shown as recorded, never multiplied.
    if (made.isEmpty()) {
        if (!CDBAccess_AssemblyTemplates::GetMadeParts(db, templateId, made, error))
            made.clear();
        for (CDBMadePart &one : made)
            one.quantity *= times;
    }
    if (made.isEmpty()) {
        CDBMadePart main;
        main.partId = partId;
        main.partName = part.Name;
        main.quantity = times;
        main.main = true;
        made.append(main);
    }
    QJsonArray makes;
    for (const CDBMadePart &one : std::as_const(made))
        makes.append(MadePartToJson(one));
    object.insert(QStringLiteral("makes"), makes);
    object.insert(QStringLiteral("makesText"), MadePartsText(made, 1));
}

namespace {

// Where the reserved stock of a line lies, oldest lot first; the reservations of one lot in
// the reverse of their order, those of lots gone last.
QStringList FromTexts(const QList<CDBRecord_StockReservation> &reservations, const CDBPartLots &lots)
{
    QList<QPair<qsizetype, QString>> placed;
    for (const CDBRecord_StockReservation &reservation : reservations) {
        // Begins one past the last lot. A reservation whose lot is no longer listed keeps this
        // place and so sorts behind the others.
        qsizetype place = lots.lots.size();
        CDBRecord_PartInventory lot;
        for (qsizetype at = 0; at < lots.lots.size(); ++at) {
            if (lots.lots.at(at).InventoryID == reservation.InventoryID) {
                place = at;
                lot = lots.lots.at(at);
                break;
            }
        }
        const QString location = lot.LocationText();
        placed.prepend(
            {place, QStringLiteral("%1: %2").arg(location.isEmpty() ? QStringLiteral("(no location)") : location,
                                                 reservation.Quantity)});
    }
    // Prepending has reversed the reservations, and the stable sort keeps that order within a lot.
    // With A and B from the first lot and C from the second, the list goes from C, B, A to B, A,
    // C.
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList texts;
    for (const auto &one : std::as_const(placed))
        texts.append(one.second);
    return texts;
}

// The reserved stock at the lots' own unit costs: false when a lot has none.
bool CostOfLots(const QList<CDBRecord_StockReservation> &reservations, const CDBPartLots &lots, qint64 &cents)
{
    // On false, cents may hold the sum of the first few reservations, so it is to be used only
    // after true. An empty list succeeds with 0.
    cents = 0;
    for (const CDBRecord_StockReservation &reservation : reservations) {
        // Stays empty when the lot is not listed, so a lot that is gone fails the same way as a
        // lot without a unit cost.
        QString unitCost;
        for (const CDBRecord_PartInventory &lot : lots.lots) {
            if (lot.InventoryID == reservation.InventoryID)
                unitCost = lot.UnitCost;
        }
        qint64 value = 0;
        if (unitCost.trimmed().isEmpty() || !LineValueCents(reservation.Quantity, unitCost.trimmed(), value)
            || __builtin_add_overflow(cents, value, &cents))
            return false;
    }
    return true;
}

} // namespace

namespace {

// What an assembly's view reads of its own rows. A job's view reads them for all its
// assemblies at once.
struct CAssemblyViewRows
{
    QList<CDBAssemblyPartLine> lines;
    QList<CDBRecord_StockReservation> reservations;
};

// The view's lines costed and summed: planned at the average of their part's costed lots,
// reserved by what is reserved, built as the build wrote.
bool CostLines(IDatabaseConnection &db, const CDBRecord_Assembly &assembly, const CAssemblyViewRows &rows,
               const CDBAssemblyCosting &costing, QHash<QString, CDBPartLots> *keptLots, CDBCostSummary &out,
               QString &error)
{
    out = CDBCostSummary();
    const bool built = assembly.Status == AssemblyStatusBuilt();
    const bool reserved = assembly.Status == AssemblyStatusReserved();
    // Figures are firm in two cases: what a build wrote down, and reserved lots at their own unit
    // costs. A reserved assembly costed at the average remains an estimate, because the average
    // moves with the stock.
    out.estimated = !built && !(reserved && !costing.averagePartCost);

    // Taken by value: the rows are const and stay as they were read, while the copy gets its costs
    // and goes into the view.
    for (CDBAssemblyPartLine line : rows.lines) {
        line.estimated = out.estimated;
        CDBPartLots lots;
        // keptLots is handed through so that a part used by several assemblies of a job has its
        // lots read once.
        if (!CDBAccess_Assemblies::GetPartLots(db, line.partId, keptLots, lots, error))
            return false;
        line.available = FormatFixedDecimal(lots.freeTotal, 3);
        qint64 cents = 0;
        if (built) {
            // Today's prices and lots play no part here; if the build stored no cost, the line
            // stays without one and the view is incomplete.
            line.cost = line.storedCost;
        } else if (reserved) {
            QList<CDBRecord_StockReservation> ofPart;
            qint64 total = 0;
            // The reservations are listed for the assembly as a whole, so those of this line's
            // part are picked out first.
            for (const CDBRecord_StockReservation &reservation : rows.reservations) {
                if (reservation.PartID != line.partId)
                    continue;
                ofPart.append(reservation);
                qint64 amount = 0;
                if (ParseFixedDecimal(reservation.Quantity, 3, amount))
                    total += amount;
            }
            line.reserved = FormatFixedDecimal(total, 3);
            line.from = FromTexts(ofPart, lots);
            // The test for a total above 0 guards the lots' own costs: CostOfLots succeeds with 0
            // on an empty list, and a line with nothing reserved would then look as if it were
            // costed at nothing.
            if (costing.averagePartCost ? CostAtAverage(total, lots, cents)
                                        : total > 0 && CostOfLots(ofPart, lots, cents))
                line.cost = FormatCents(cents);
        } else {
            qint64 needed = 0;
            if (ParseFixedDecimal(line.needed, 3, needed) && CostAtAverage(needed, lots, cents))
                line.cost = FormatCents(cents);
        }
        out.lines.append(line);
    }
    out.SumLines();
    return true;
}

// The waste and machine costs added to the view's total.
void AddWasteAndMachine(CDBCostSummary &out, qint64 waste, bool wasteComplete, qint64 machine, bool machineCounted)
{
    // The parts' total is read back from the text in the view, so SumLines must have run before. A
    // second call on the same view would add waste and machine costs twice.
    qint64 parts = 0;
    ParseFixedDecimal(out.totalCost, 2, parts);
    out.wasteCost = FormatCents(waste);
    // A machine cost past 64 bits has no value: none is shown, and the total is what is known.
    out.machineCost = machineCounted ? FormatCents(machine) : QString();
    bool counted = true;
    out.totalCost = FormatCents(AssemblyTotalCents(parts, waste, machine, machineCounted, counted));
    // Complete can only be lost here: a line that was missing its cost earlier still counts.
    out.complete = out.complete && wasteComplete && counted;
}

} // namespace

// Costs one assembly from its own rows, read afresh on this call. On false, out may hold a
// half-made view and must not be shown.
bool CDBAccess_Assemblies::GetCostSummary(IDatabaseConnection &db, const Record &assembly, CDBCostSummary &out,
                                          QString &error, const CDBJobCostShares *job,
                                          QHash<QString, CDBPartLots> *keptLots)
{
    out = CDBCostSummary();
    CAssemblyViewRows rows;
    CDBAssemblyCosting costing;
    if (!ListPartLines(db, "VL_AssemblyParts", "AssemblyID", true, assembly.ID, rows.lines, error)
        || !CDBAccess_StockReservations::ListByOwner(db, TableKey::Assemblies, assembly.ID, rows.reservations, error)
        || !LoadAssemblyCosting(db, costing, error))
        return false;
    // Substitutions work on the costed lines in out, so they come after CostLines; waste and
    // machine costs follow both, as they are added to the finished parts' total.
    if (!CostLines(db, assembly, rows, costing, keptLots, out, error) || !AddSubstitutions(db, assembly, out, error))
        return false;

    qint64 waste = 0;
    qint64 machine = 0;
    bool wasteComplete = true;
    bool machineCounted = true;
    if (!DBAccess::AssemblyWasteAndMachineCost(db, assembly.ID, job, waste, wasteComplete, machine, machineCounted,
                                               error))
        return false;
    AddWasteAndMachine(out, waste, wasteComplete, machine, machineCounted);
    return true;
}

// Makes the object for a single assembly; gathering them into an array is left to the caller.
QJsonObject JobAssembliesToJson(const CDBJobAssemblyLine &line)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), line.id);
    object.insert(QStringLiteral("name"), line.name);
    object.insert(QStringLiteral("partId"), line.partId);
    object.insert(QStringLiteral("partName"), line.partName);
    object.insert(QStringLiteral("quantity"), line.quantity);
    object.insert(QStringLiteral("status"), line.status);
    object.insert(QStringLiteral("cost"), line.cost);
    object.insert(QStringLiteral("complete"), line.complete);
    object.insert(QStringLiteral("estimated"), line.estimated);
    return object;
}

namespace {

// Thousandths added to a 3-decimal text; an unreadable addend counts 0 and a sum past 64 bits
// leaves the text as it was.
QString AddQuantityText(const QString &sum, const QString &add)
{
    qint64 a = 0;
    qint64 b = 0;
    // An unreadable sum counts as 0 too, so a merged line may start from any such text. As an
    // example, "1.5" and "0.25" are added as 1500 + 250 = 1750 thousandths.
    if (!ParseFixedDecimal(sum, 3, a))
        a = 0;
    if (!ParseFixedDecimal(add, 3, b))
        b = 0;
    qint64 total = 0;
    return __builtin_add_overflow(a, b, &total) ? sum : FormatFixedDecimal(total, 3);
}

// A part's cost over the assemblies of a job: known while every one of its lines has a cost
// and the sum fits.
struct CPartCostSum
{
    qint64 cents = 0;
    bool known = true;
};

} // namespace

namespace {

// What the views of a job's assemblies read, each kind of row in one statement for all of
// them (an assembly's view alone reads its own rows), and the lots of each part once.
struct CJobViewRows
{
    CDBJobCostShares shares;
    CDBAssemblyCosting costing;
    QHash<QString, CAssemblyViewRows> ofAssembly;
    QHash<QString, CDBSubstitutedLines> substituted;
    QHash<QString, DBAccess::CDBOwnCosts> ownCosts;
    QHash<QString, QString> partNames; // of the parts the assemblies make
    QHash<QString, CDBPartLots> keptLots;

    // The reads, one statement or so each (ReadNext), so that a view made in slices holds the
    // thread no longer than one of them at a time.
    static constexpr int Reads = 7;

    // Read number at of the rows of the job's assemblies (0 to Reads - 1).
    bool ReadNext(IDatabaseConnection &db, int at, const QString &jobId, const QList<CDBRecord_Assembly> &assemblies,
                  QString &error)
    {
        // The marker in this subselect is filled by the job ID passed beside it in cases 2 and 5;
        // the statement and its bound values must change together.
        const QString ofJob = QStringLiteral("SELECT ID FROM VL_Assemblies WHERE JobID = ?");
        // Numbers 0 to 5 have their own cases and 6, the last, is the code below the switch.
        // Another read needs Reads raised with it, or Next stops before the last one.
        switch (at) {
        case 0:
            return DBAccess::LoadJobCostShares(db, jobId, shares, error);
        case 1: {
            QHash<QString, QList<CDBAssemblyPartLine>> lines;
            if (!CDBAccess_Assemblies::ListPartLinesOfJob(db, jobId, lines, error))
                return false;
            // The index operator creates a missing entry, so the lines and the reservations can
            // fill an assembly's rows in either order. An assembly with neither has no entry.
            for (auto it = lines.begin(); it != lines.end(); ++it)
                ofAssembly[it.key()].lines = std::move(it.value());
            return true;
        }
        case 2: {
            QList<CDBRecord_StockReservation> reservations;
            if (!CDBAccess_StockReservations::ListByOwnersOf(db, TableKey::Assemblies, ofJob, {BindText(jobId)},
                                                             reservations, error))
                return false;
            for (const CDBRecord_StockReservation &reservation : std::as_const(reservations))
                ofAssembly[reservation.OwnerID].reservations.append(reservation);
            return true;
        }
        case 3:
            return LoadAssemblyCosting(db, costing, error);
        case 4:
            return CDBAccess_Assemblies::SubstitutedLinesOfJob(db, jobId, substituted, error);
        case 5:
            return DBAccess::OwnCostsOfAssemblies(db, ofJob, {BindText(jobId)}, ownCosts, error);
        default:
            break;
        }
        // A set, so that assemblies making the same part put its ID into the statement once.
        QSet<QString> parts;
        for (const CDBRecord_Assembly &assembly : assemblies)
            parts.insert(assembly.PartID);
        // A part that cannot be read shows no name, as it always did.
        QString ignored;
        ExecWithKeyList(
            db, QStringLiteral("SELECT PartID, Name FROM VL_Parts WHERE PartID IN (%1)"),
            QStringList(parts.cbegin(), parts.cend()),
            [&](const QVariantList &row) {
                partNames.insert(row.value(0).toString(), row.value(1).toString());
                return true;
            },
            ignored);
        return true;
    }

    // The assembly's view as CDBAccess_Assemblies::GetCostSummary gives it with the job's
    // shares, without the substitute options of the parts in shown.
    bool Summarize(IDatabaseConnection &db, const CDBRecord_Assembly &assembly, const QSet<QString> &shown,
                   CDBCostSummary &view, QString &error)
    {
        // An assembly without an entry gets empty rows here. Rows not yet read would look just the
        // same, so every read must be finished before the first view is made.
        const CAssemblyViewRows rows = ofAssembly.value(assembly.ID);
        // The parts in shown already have a line in the job's view. Add keeps the descriptive
        // fields of a part's first line, so substitute options worked out for later ones would be
        // thrown away.
        if (!CostLines(db, assembly, rows, costing, &keptLots, view, error)
            || !CDBAccess_Assemblies::ApplySubstitutions(db, assembly, substituted.value(assembly.ID), view, &shown,
                                                         error))
            return false;
        qint64 waste = 0;
        qint64 machine = 0;
        bool wasteComplete = true;
        bool machineCounted = true;
        // Works from the shares and own costs already in memory, where the view of a single
        // assembly calls AssemblyWasteAndMachineCost on the database.
        DBAccess::AddJobShares(assembly.ID, shares, ownCosts.value(assembly.ID), waste, wasteComplete, machine,
                               machineCounted);
        AddWasteAndMachine(view, waste, wasteComplete, machine, machineCounted);
        return true;
    }
};

// Builds a job's summary in three stages: listing the assemblies, the row reads at one per call,
// then up to count assemblies per call. A job of 100 assemblies with a count of 64 takes 1 + 7 + 2
// = 10 calls of Next. Take is for after Done, and once only, since it moves the result out.
class CJobCostSummaryMade : public CJobCostSummaryMaking
{
public:
    explicit CJobCostSummaryMade(const QString &id) : id(id) { }

    bool Next(IDatabaseConnection &db, int count, QString &error) override
    {
        // The listing comes first because the reads need the assemblies' part IDs, and an empty
        // list lets them be skipped altogether.
        if (!listed) {
            if (CDBAccess_Assemblies::ListForJob(db, id, assemblies, error) != DBResult::Done)
                return false;
            listed = true;
            // No assembly, no rows to read for them.
            read = assemblies.isEmpty() ? CJobViewRows::Reads : 0;
            return true;
        }
        // The job's own costs and its assemblies' quantities, for every assembly's share, and
        // every other row the views need. The view changes nothing: each part's lots are read
        // once for all the assemblies.
        if (read < CJobViewRows::Reads) {
            if (!rows.ReadNext(db, read, id, assemblies, error))
                return false;
            ++read;
            return true;
        }
        // count limits this stage alone. It must be above 0: otherwise the call succeeds without
        // progress, and a loop waiting for Done would not end.
        for (int done = 0; done < count && !Done(); ++done) {
            const CDBRecord_Assembly &assembly = assemblies.at(next);
            CDBCostSummary view;
            if (!rows.Summarize(db, assembly, shown, view, error))
                return false;
            Add(assembly, view);
            // Moved on only after the view has been added, so next does not pass an assembly whose
            // view failed.
            ++next;
        }
        return true;
    }

    // Before the listing, next is 0 and the list is empty, so the last test would already hold;
    // the first two keep that from passing for a finished job.
    bool Done() const override { return listed && read >= CJobViewRows::Reads && next >= assemblies.size(); }

    CDBJobCostSummary Take() override
    {
        // The costs must be filled in before the sort below: partCosts is matched to the lines by
        // place, and sorting breaks that pairing. A part whose cost is not known keeps an empty
        // text.
        for (qsizetype at = 0; at < out.lines.size(); ++at) {
            if (partCosts.at(at).known)
                out.lines[at].cost = FormatCents(partCosts.at(at).cents);
        }
        // Names are compared without regard to case, and parts with equal names stay in the order
        // in which the assemblies brought them in.
        std::stable_sort(out.lines.begin(), out.lines.end(),
                         [](const CDBAssemblyPartLine &a, const CDBAssemblyPartLine &b) {
                             return a.partName.toLower() < b.partName.toLower();
                         });
        if (assemblies.isEmpty())
            out.estimated = false;
        out.totalCost = FormatCents(total);
        return std::move(out);
    }

private:
    const QString id;
    bool listed = false; // the assemblies read
    int read = 0;        // the rows' reads done (CJobViewRows::ReadNext)
    CDBJobCostSummary out;
    QList<CDBRecord_Assembly> assemblies;
    qsizetype next = 0; // the place of the next assembly to summarize
    CJobViewRows rows;
    qint64 total = 0;
    // This map, shown, partCosts and out.lines grow together, by one entry for each new part.
    // Adding to one without the others would put costs against the wrong part.
    QHash<QString, qsizetype> lineOfPart; // part ID to its place in out.lines
    QSet<QString> shown;                  // the keys of lineOfPart
    QList<CPartCostSum> partCosts;        // beside out.lines

    // The assembly's view added to the job's.
    void Add(const CDBRecord_Assembly &assembly, const CDBCostSummary &view)
    {
        CDBJobAssemblyLine line;
        line.id = assembly.ID;
        line.name = assembly.Name;
        line.partId = assembly.PartID;
        line.partName = rows.partNames.value(assembly.PartID);
        line.quantity = assembly.Quantity;
        line.status = assembly.Status;
        line.cost = view.totalCost;
        line.complete = view.complete;
        line.estimated = view.estimated;
        out.assemblies.append(line);

        // Anything that is neither built nor reserved counts as planned, so an assembly raises
        // exactly one of the counters.
        if (assembly.Status == AssemblyStatusBuilt())
            ++out.built;
        else if (assembly.Status == AssemblyStatusReserved())
            ++out.reserved;
        else
            ++out.planned;

        qint64 cents = 0;
        qint64 sum = 0;
        if (ParseFixedDecimal(view.totalCost, 2, cents)) {
            // On overflow total keeps its last good value, and later assemblies are still added to
            // it.
            if (__builtin_add_overflow(total, cents, &sum))
                out.complete = false; // a sum past 64 bits is no sum
            else
                total = sum;
        }
        // Both flags go one way: the first incomplete assembly takes complete away, the first
        // estimated one sets estimated, and later assemblies cannot undo either.
        out.complete = out.complete && view.complete;
        out.estimated = out.estimated || view.estimated;

        for (const CDBAssemblyPartLine &part : std::as_const(view.lines)) {
            auto found = lineOfPart.constFind(part.partId);
            if (found == lineOfPart.cend()) {
                CDBAssemblyPartLine merged = part;
                // The figures are cleared because the steps below add this same line in again;
                // without that, the first assembly's share would count twice.
                merged.needed = QStringLiteral("0");
                merged.reserved = QStringLiteral("0");
                merged.cost.clear();
                merged.estimated = false;
                merged.from.clear();
                // The size is read before the append, which makes it the place of the new line. In
                // the other order it would point one past the end.
                found = lineOfPart.insert(part.partId, out.lines.size());
                shown.insert(part.partId);
                out.lines.append(merged);
                partCosts.append(CPartCostSum());
            }
            CDBAssemblyPartLine &merged = out.lines[found.value()];
            merged.needed = AddQuantityText(merged.needed, part.needed);
            merged.reserved = AddQuantityText(merged.reserved, part.reserved);
            // Replaced, not added: free stock belongs to the part, so three assemblies needing a
            // part with 10 free show 10, not 30.
            merged.available = part.available;
            merged.estimated = merged.estimated || part.estimated;
            merged.from += part.from;
            CPartCostSum &partSum = partCosts[found.value()];
            qint64 lineCents = 0;
            // A single missing cost settles the part for good: lines at 5.00, none and 2.00 leave
            // it without a cost, since 7.00 would read as the whole. Testing known first also
            // keeps a sum that has overflowed from being used again.
            if (!partSum.known || part.cost.isEmpty() || !ParseFixedDecimal(part.cost, 2, lineCents)
                || __builtin_add_overflow(partSum.cents, lineCents, &partSum.cents))
                partSum.known = false;
        }
    }
};

} // namespace

// Reads nothing yet; the first call of Next does. The caller owns the object and can do other work
// between the slices.
std::unique_ptr<CJobCostSummaryMaking> NewJobCostSummaryMaking(const QString &id)
{
    return std::make_unique<CJobCostSummaryMade>(id);
}

// Runs the same slices in one go; the 64 sets how many assemblies a call handles and does not
// affect the result. On failure out stays a fresh summary, because the partial work lives in
// making.
bool CDBAccess_Jobs::GetCostSummary(IDatabaseConnection &db, const QString &id, CDBJobCostSummary &out, QString &error)
{
    out = CDBJobCostSummary();
    const std::unique_ptr<CJobCostSummaryMaking> making = NewJobCostSummaryMaking(id);
    while (!making->Done()) {
        if (!making->Next(db, 64, error))
            return false;
    }
    out = making->Take();
    return true;
}
