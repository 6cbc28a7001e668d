/*
 * Takes an assembly from planned to reserved and back, and clears away what hangs on assemblies
 * when they or a part are deleted. A reserve settles in memory what every line takes from which
 * lot, by hand or oldest first, before it books the first reservation; the status is changed after
 * the bookings. Release gives the reservations back by their owner, the assembly's ID, and then
 * sets the status to planned again. The InTransaction functions and the delete helpers work inside
 * the caller's transaction, while Reserve and Release hand their work to RunEngineOperation.
 * Results are CheckedWrite codes or a bool, with the sentence for a failure in error.
 */
#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/rowsets.h"
#include "server/db/searchindex.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/costing.h"
#include "server/production/engine.h"
#include "server/production/job.h"
#include "server/stock/stockreservations.h"

#include <QHash>

namespace {

// Compared with the stored Status before a reserve and written back by both releases, so it must
// stay equal to the text the rows hold.
const QString ReservePlanned = QStringLiteral("Planned");

QString NameOf(const CDBAssemblyPartLine &line)
{
    return NameOrId(line.partName, line.partId);
}

// The refusal of a step on an assembly that is not in the state it needs.
int RefuseState(QString &error, const QString &message)
{
    // Setting the sentence and handing back the code together lets a caller refuse in a single
    // return statement.
    error = message;
    return CheckedWrite::Refused;
}

// A lot of a needed part, with the part and the amount chosen from it so far.
struct CChosen
{
    CDBRecord_PartInventory lot;
    // In thousandths, summed over the entries that name this lot: 2.5 is held as 2500.
    qint64 amount = 0;
};

// The lots chosen by hand for the parts of lines, checked against the lots' free stock: lot
// ID to the chosen amount, by part. Refused with the sentence for people.
int TakeChosenLots(const QList<CDBChosenLot> &chosen, const QHash<QString, CDBPartLots> &lotsOfPart,
                   QHash<QString, QList<QString>> &chosenOfPart, QHash<QString, CChosen> &chosenLots, QString &error)
{
    // One index over the lots of all needed parts: a choice names just a lot, and the part follows
    // from the lot found. A lot of a part the assembly does not need is missing here and is
    // refused at the lookup below.
    QHash<QString, CDBRecord_PartInventory> lotById;
    for (const CDBPartLots &lots : lotsOfPart) {
        for (const CDBRecord_PartInventory &lot : lots.lots)
            lotById.insert(lot.InventoryID, lot);
    }
    for (const CDBChosenLot &entry : chosen) {
        qint64 amount = 0;
        // Read with three decimals into whole thousandths, so "1.5" becomes 1500 and the sums and
        // comparisons that follow are exact.
        if (!ParseFixedDecimal(entry.second.trimmed(), 3, amount)) {
            error = QStringLiteral("\"%1\" is not an amount to take from a lot.").arg(entry.second);
            return CheckedWrite::Refused;
        }
        // Skipped before the lookup, so a zero entry does no harm even when its lot is gone. A
        // part with nothing but zero entries counts as not chosen by hand and is picked oldest
        // first.
        if (amount == 0)
            continue;
        const auto lot = lotById.constFind(entry.first);
        if (lot == lotById.constEnd()) {
            error = QStringLiteral("One of the lots chosen is not stock of a part this assembly needs, or is not "
                                   "there any more.");
            return CheckedWrite::Refused;
        }
        auto taken = chosenLots.find(entry.first);
        // The lot joins its part's list the first time it is named. A repeated entry adds to the
        // amount instead, so the rule against splitting counts lots and not entries.
        if (taken == chosenLots.end()) {
            taken = chosenLots.insert(entry.first, CChosen{*lot, 0});
            chosenOfPart[lot->PartID].append(entry.first);
        }
        taken->amount += amount;
        // The running total is compared, not the single entry. With 5 free and two entries of 3,
        // the first passes at 3000 and the second is refused at 6000 against 5000.
        if (ThousandthsOrZero(lot->FreeQuantity()) < taken->amount) {
            const QString location = lot->LocationText();
            error =
                QStringLiteral("Only %1 is free in the lot%2; %3 cannot be taken from it.")
                    .arg(lot->FreeQuantity(), location.isEmpty() ? QString() : QStringLiteral(" at %1").arg(location),
                         FormatFixedDecimal(taken->amount, 3));
            return CheckedWrite::Refused;
        }
    }
    return CheckedWrite::Done;
}

} // namespace

// Must run in a transaction that the caller ends: WriteNeeds has already written when a choice or
// a shortage refuses, and a booking can fail after earlier ones went through. keptLots, when
// given, carries the loaded lots from one reserve to the next; this function puts its own bookings
// into it after the last database write has worked.
int CDBAccess_Assemblies::ReserveInTransaction(IDatabaseConnection &db, const QString &id, const QString &userName,
                                               const QString &time, QString &error, const QList<CDBChosenLot> &chosen,
                                               QHash<QString, CDBPartLots> *keptLots)
{
    // The setting is read just when lots were chosen. A reserve without a choice does not depend
    // on it and goes to the oldest-first pick.
    if (!chosen.isEmpty()) {
        CDBAssemblyCosting costing;
        if (!LoadAssemblyCosting(db, costing, error))
            return CheckedWrite::Error;
        if (!costing.chooseLots)
            return RefuseState(error, QStringLiteral("Choosing the lots by hand is switched off: the parts are picked "
                                                     "for the assembly, the oldest lot first."));
    }
    Record assembly;
    const int found = Get(db, id, assembly, error);
    if (found != DBResult::Done)
        return found == DBResult::NotFound ? int(CheckedWrite::NotFound) : int(CheckedWrite::Error);
    // Planned is the one state that passes, so a second reserve of the same assembly cannot book
    // its parts twice.
    if (assembly.Status != ReservePlanned)
        return RefuseState(error, assembly.Status == AssemblyStatusBuilt()
                                      ? QStringLiteral("The assembly is built already.")
                                      : QStringLiteral("The assembly's parts are reserved already."));
    int builds = 0;
    if (!CheckBuildQuantity(assembly.Quantity, builds, error))
        return CheckedWrite::Refused;
    // The needs are written before the lines are read below, so the lines match the quantity just
    // checked.
    const int written = WriteNeeds(db, assembly, builds, true, error);
    if (written != CheckedWrite::Done)
        return written;
    QList<CDBAssemblyPartLine> lines;
    if (!ListPartLines(db, "VL_AssemblyParts", "AssemblyID", true, id, lines, error))
        return CheckedWrite::Error;
    // Without this, an assembly with no lines would pass every later check and be marked reserved
    // with nothing booked.
    if (lines.isEmpty())
        return RefuseState(error, QStringLiteral("There is nothing to reserve: the assembly's template has no parts."));

    // Lots are loaded once for each distinct part and then serve the check of the hand choice, the
    // oldest-first pick and the booking, so these three work from the same figures.
    QHash<QString, CDBPartLots> lotsOfPart;
    for (const CDBAssemblyPartLine &line : std::as_const(lines)) {
        if (lotsOfPart.contains(line.partId))
            continue;
        CDBPartLots lots;
        if (!GetPartLots(db, line.partId, keptLots, lots, error))
            return CheckedWrite::Error;
        lotsOfPart.insert(line.partId, lots);
    }
    QHash<QString, QList<QString>> chosenOfPart;
    QHash<QString, CChosen> chosenLots;
    const int taken = TakeChosenLots(chosen, lotsOfPart, chosenOfPart, chosenLots, error);
    if (taken != CheckedWrite::Done)
        return taken;

    // Runs parallel to lines: an entry is appended for a short line too, so picks.at(at) belongs
    // to lines.at(at) in the loops below.
    QList<QHash<QString, qint64>> picks;
    // Collected over the whole loop instead of returned at the first, so that one refusal names
    // every part the automatic pick could not cover.
    QStringList shortages;
    for (const CDBAssemblyPartLine &line : std::as_const(lines)) {
        QHash<QString, qint64> pick;
        const QList<QString> byHand = chosenOfPart.value(line.partId);
        if (!byHand.isEmpty()) {
            qint64 sum = 0;
            for (const QString &lotId : byHand) {
                const qint64 amount = chosenLots.value(lotId).amount;
                // Tested for each lot and not on the sum: 1.5 from each of two lots adds up to a
                // whole 3, yet 1500 % 1000 leaves 500 and is refused.
                if (line.wholeUnits && amount % 1000 != 0)
                    return RefuseState(error, QStringLiteral("%1 is counted in whole units: take a whole number from "
                                                             "each lot.")
                                                  .arg(NameOf(line)));
                sum += amount;
                pick.insert(lotId, amount);
            }
            // Neither more nor less than the need is accepted. For a need of 4, lots giving 2500
            // and 1500 match 4000; 2500 and 1000 are refused as 3.5 chosen.
            if (sum != ThousandthsOrZero(line.needed))
                return RefuseState(error, QStringLiteral("%1: %2 needed, %3 chosen. Choose exactly what the assembly "
                                                         "needs.")
                                              .arg(NameOf(line), AmountWithUnit(line.needed, line.unit),
                                                   AmountWithUnit(FormatFixedDecimal(sum, 3), line.unit)));
            if (!line.splitLots && byHand.size() > 1)
                return RefuseState(error,
                                   QStringLiteral("%1 is not to be split across lots: take all of it from one lot.")
                                       .arg(NameOf(line)));
        } else {
            // Hand choice and automatic pick are settled part by part, so a request may choose
            // lots for one part and leave the others to the oldest-first pick.
            QString message;
            if (!lotsOfPart.value(line.partId).PickOldestFirst(line, pick, message))
                shortages.append(QStringLiteral("%1: %2").arg(NameOf(line), message));
        }
        picks.append(pick);
    }
    // The last refusal before stock is touched: one short part stops the whole reserve, including
    // lines that were covered.
    if (!shortages.isEmpty())
        return RefuseState(error, QStringLiteral("Not everything is in stock, so nothing was reserved. %1.")
                                      .arg(shortages.join(QStringLiteral("; "))));

    const QString reason = QStringLiteral("Assembly %1").arg(assembly.Name);
    // Walks the loaded lot list and looks the amounts up in the pick, so the bookings follow the
    // list's order; a QHash promises no order of its own.
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const CDBAssemblyPartLine &line = lines.at(at);
        for (const CDBRecord_PartInventory &lot : lotsOfPart.value(line.partId).lots) {
            // A lot that was not picked has no entry, which value() returns as 0, and is passed
            // over.
            const qint64 amount = picks.at(at).value(lot.InventoryID);
            if (amount <= 0)
                continue;
            QString message;
            // The assembly is recorded as the owner through its table key and ID, the same pair
            // the releases use to find the reservations again. Whatever stops a booking here, a
            // refusal included, is returned as an error, because the amounts were already settled
            // above.
            if (CDBAccess_StockReservations::Reserve(db, lot.InventoryID, FormatFixedDecimal(amount, 3),
                                                     TableKey::Assemblies, id, reason, userName.trimmed(), time,
                                                     message)
                != CheckedWrite::Done) {
                error = QStringLiteral("reserving %1: %2").arg(NameOf(line), message);
                return CheckedWrite::Error;
            }
        }
    }
    if (!ExecStep(db, QStringLiteral("UPDATE VL_Assemblies SET Status = ? WHERE ID = ?"),
                  {AssemblyStatusReserved(), BindText(id)}, "marking the assembly reserved", error))
        return CheckedWrite::Error;
    // Brings the shared lots up to date, so that a following reserve with the same map counts what
    // this one took. It comes after the status update, so a failed reserve does not add amounts
    // that were not booked.
    if (keptLots) {
        for (qsizetype at = 0; at < lines.size(); ++at) {
            CDBPartLots &lots = lotsOfPart[lines.at(at).partId];
            for (auto pick = picks.at(at).cbegin(); pick != picks.at(at).cend(); ++pick) {
                if (pick.value() > 0)
                    lots.AddReserved(pick.key(), pick.value());
            }
        }
        // Replaces a part's earlier entry with the updated copy; parts this assembly does not need
        // keep the entry they had.
        for (auto part = lotsOfPart.cbegin(); part != lotsOfPart.cend(); ++part)
            keptLots->insert(part.key(), part.value());
    }
    return CheckedWrite::Done;
}

// For a reserve that stands on its own. Code that is already inside a transaction, or that wants
// to share loaded lots between assemblies, calls ReserveInTransaction.
int CDBAccess_Assemblies::Reserve(IDatabaseConnection &db, const QString &id, const QString &userName,
                                  const QString &time, QString &error, const QList<CDBChosenLot> &chosen)
{
    return RunEngineOperation(db, error, [&] { return ReserveInTransaction(db, id, userName, time, error, chosen); });
}

// The reverse of ReserveInTransaction for stock and status. The lines in VL_AssemblyParts are not
// removed here; the next reserve goes through WriteNeeds again before it reads them.
int CDBAccess_Assemblies::ReleaseInTransaction(IDatabaseConnection &db, const QString &id, QString &error)
{
    Record assembly;
    const int found = Get(db, id, assembly, error);
    if (found != DBResult::Done)
        return found == DBResult::NotFound ? int(CheckedWrite::NotFound) : int(CheckedWrite::Error);
    // A built assembly is turned away as well as a planned one, each with its own sentence, so the
    // status cannot fall back from built to planned this way.
    if (assembly.Status != AssemblyStatusReserved())
        return RefuseState(error, assembly.Status == AssemblyStatusBuilt()
                                      ? QStringLiteral("The assembly is built: what it used cannot be given back.")
                                      : QStringLiteral("The assembly has nothing reserved."));
    if (!CDBAccess_StockReservations::ReleaseAllOfOwner(db, TableKey::Assemblies, id, error))
        return CheckedWrite::Error;
    if (!ExecStep(db, QStringLiteral("UPDATE VL_Assemblies SET Status = ? WHERE ID = ?"),
                  {ReservePlanned, BindText(id)}, "marking the assembly planned", error))
        return CheckedWrite::Error;
    return CheckedWrite::Done;
}

int CDBAccess_Assemblies::Release(IDatabaseConnection &db, const QString &id, QString &error)
{
    return RunEngineOperation(db, error, [&] { return ReleaseInTransaction(db, id, error); });
}

// Leaves the assembly's own row to the caller. The status is not looked at, so this also serves a
// built assembly; the chain stops at the first step that fails, with its error set.
bool CDBAccess_Assemblies::DeleteDependants(IDatabaseConnection &db, const QString &id, QString &error)
{
    return CDBAccess_StockReservations::ReleaseAllOfOwner(db, TableKey::Assemblies, id, error)
           && CDBAccess_AssemblyOutputs::DeleteBuilt(db, id, error)
           && ExecStep(db, QStringLiteral("DELETE FROM VL_AssemblyParts WHERE AssemblyID = ?"), {BindText(id)},
                       "deleting what the assembly needs", error);
}

// The same three steps as DeleteDependants, in the same order, with the whole list handed to each
// step instead of one ID at a time.
bool CDBAccess_Assemblies::DeleteDependantsOfMany(IDatabaseConnection &db, const QStringList &ids, QString &error)
{
    QString why;
    if (!CDBAccess_StockReservations::ReleaseAllOfOwners(db, TableKey::Assemblies, ids, error)
        || !CDBAccess_AssemblyOutputs::DeleteBuiltOfMany(db, ids, error))
        return false;
    // The statement takes its IDs from K, the key set that WriteOverKeys makes of ids, so the SQL
    // text stays the same for any number of assemblies.
    if (WriteOverKeys(db, QStringLiteral("DELETE FROM VL_AssemblyParts WHERE AssemblyID IN (SELECT Key FROM K)"), ids,
                      {}, why))
        return true;
    error = QStringLiteral("deleting what the assemblies need: %1").arg(why);
    return false;
}

// A condition with two placeholders, both for the same part ID, so a caller binds it twice. It
// covers assemblies that make the part as well as those that need it, and leaves the built ones
// out.
QString UnbuiltAssembliesUsingPartWhere()
{
    // The two ways to the part, each read through its index: as an OR beside a subquery,
    // PostgreSQL read every assembly for each part.
    return QStringLiteral("Status <> 'Built' AND ID IN (SELECT ID FROM VL_Assemblies WHERE PartID = ? UNION SELECT "
                          "AssemblyID FROM VL_AssemblyParts WHERE PartID = ?)");
}

// Clears what refers to a part, without deleting the part's own row. It opens no transaction,
// though a failure midway leaves earlier steps done, so the caller must hold one. The two
// callbacks run before the rows they concern are deleted.
bool CDBAccess_Assemblies::DeleteForPart(IDatabaseConnection &db, const QString &partId,
                                         const OwnedDependants &templateDependants,
                                         const OwnedDependantsOfMany &assemblyDependants, QString &error)
{
    const QVariantList twice = {BindText(partId), BindText(partId)};
    const CDBQueryResult templates =
        db.Exec(QStringLiteral("SELECT ID FROM VL_AssemblyTemplates WHERE PartID = ?"), {BindText(partId)});
    if (!templates.Ok) {
        error = templates.Error;
        return false;
    }
    for (int row = 0; row < templates.Rows.size(); ++row) {
        if (!templateDependants(db, RowText(templates, row, 0), error))
            return false;
    }
    // JobID is read together with the ID because the rows are gone by the time the jobs' shares
    // are worked out.
    const CDBQueryResult assemblies =
        db.Exec(QStringLiteral("SELECT ID, JobID FROM VL_Assemblies WHERE %1").arg(UnbuiltAssembliesUsingPartWhere()),
                twice);
    if (!assemblies.Ok) {
        error = assemblies.Error;
        return false;
    }
    QStringList assemblyIds;
    QStringList jobs;
    for (int row = 0; row < assemblies.Rows.size(); ++row) {
        assemblyIds.append(RowText(assemblies, row, 0));
        const QString job = RowText(assemblies, row, 1);
        // An assembly without a job adds nothing, and a job is listed once however many of its
        // assemblies go: three from one job lead to one update of its shares.
        if (!job.isEmpty() && !jobs.contains(job))
            jobs.append(job);
    }
    if (!assemblyIds.isEmpty() && !assemblyDependants(db, assemblyIds, error))
        return false;
    // Their rows in one statement: the search index's work of a delete is done once for all of
    // them. Row by row, PostgreSQL's statement trigger changed the same few piece counts once per
    // assembly, and every later change read all the row versions piled up by the earlier ones.
    QString why;
    if (!WriteOverKeys(db, QStringLiteral("DELETE FROM VL_Assemblies WHERE ID IN (SELECT Key FROM K)"), assemblyIds, {},
                       why)) {
        error = QStringLiteral("deleting the assemblies in progress: %1").arg(why);
        return false;
    }
    // The built assemblies of the jobs that lost some take their new shares, once per job.
    for (const QString &job : std::as_const(jobs)) {
        // Must follow the delete above, so that the assemblies just removed no longer count in the
        // shares.
        if (!UpdateJobShares(db, job, error))
            return false;
    }
    // The order of these deletes matters: the first two find their rows through
    // VL_AssemblyTemplates, so the templates themselves may go only after them. The first covers
    // both outputs that are this part and outputs of the templates that make it; the fourth takes
    // the part out of the lists of templates that make something else.
    return ExecStep(db,
                    QStringLiteral("DELETE FROM VL_AssemblyTemplateOutputs WHERE ID IN (SELECT ID FROM "
                                   "VL_AssemblyTemplateOutputs WHERE PartID = ? UNION SELECT O.ID FROM "
                                   "VL_AssemblyTemplateOutputs O JOIN VL_AssemblyTemplates T ON T.ID = O.TemplateID "
                                   "WHERE T.PartID = ?)"),
                    twice, "deleting what the templates that make it make", error)
           && ExecStep(db,
                       QStringLiteral("DELETE FROM VL_AssemblyTemplateParts WHERE TemplateID IN (SELECT ID FROM "
                                      "VL_AssemblyTemplates WHERE PartID = ?)"),
                       {BindText(partId)}, "deleting the lists of the templates that make it", error)
           && ExecStep(db, QStringLiteral("DELETE FROM VL_AssemblyTemplates WHERE PartID = ?"), {BindText(partId)},
                       "deleting the templates that make it", error)
           && ExecStep(db, QStringLiteral("DELETE FROM VL_AssemblyTemplateParts WHERE PartID = ?"), {BindText(partId)},
                       "taking it out of the assembly templates", error)
           && CDBAccess_StockReservations::DeleteByPart(db, partId, error);
}

// Releases what can be released in the job: with one planned, one built and two reserved
// assemblies, the two go back to planned and the others stay as they are. It is refused only when
// none is reserved.
int CDBAccess_Jobs::Release(IDatabaseConnection &db, const QString &id, QString &error)
{
    return RunEngineOperation(db, error, [&] {
        QList<CDBRecord_Assembly> assemblies;
        if (CDBAccess_Assemblies::ListForJob(db, id, assemblies, error) != DBResult::Done)
            return int(CheckedWrite::Error);
        // What each reserved assembly's own release does, for all of them at once: their
        // reservations given back, then each planned again.
        QStringList reserved;
        // Pairs of assembly ID and new status, in the form WriteStatuses takes; filled in step
        // with reserved, so both writes below cover the same assemblies.
        QList<QStringList> states;
        for (const CDBRecord_Assembly &assembly : std::as_const(assemblies)) {
            if (assembly.Status != AssemblyStatusReserved())
                continue;
            reserved.append(assembly.ID);
            states.append({assembly.ID, ReservePlanned});
        }
        if (reserved.isEmpty())
            return RefuseState(error, QStringLiteral(
                                          "There is nothing to release: no assembly of the job has parts reserved."));
        // The statuses are written only once the reservations are given back, so an assembly is
        // not shown as planned while it still holds stock.
        const bool written = CDBAccess_StockReservations::ReleaseAllOfOwners(db, TableKey::Assemblies, reserved, error)
                             && CDBAccess_Assemblies::WriteStatuses(db, states, error);
        return written ? int(CheckedWrite::Done) : int(CheckedWrite::Error);
    });
}
