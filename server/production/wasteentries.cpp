/*
 * Keeps part stock, the amount each entry has taken and the costs of assemblies in step with the
 * waste entered on jobs and assemblies. Adding, changing or removing an entry runs in one frame
 * that writes the row, moves stock and then updates the costs concerned. A job's entry supersedes
 * entries of the same waste type on its assemblies, which then hold no stock, so adding or
 * removing one settles those again. SettleAssembly opens no transaction itself, so its caller has
 * to undo partial writes.
 */
#include "server/catalogue/part.h"
#include "server/db/amounts.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tabledescription.h"
#include "server/db/transaction.h"
#include "server/production/assembly.h"
#include "server/production/jobwaste.h"
#include "server/production/wastetype.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace {

constexpr int MaxNoteLength = 500;

// An empty or unreadable amount counts as 0.
QString PartLabel(const CDBRecord_Part &part)
{
    return NameOrId(part.Name, part.PartID);
}

// The first column of what a statement with one key finds in the assemblies.
bool AssemblyColumn(IDatabaseConnection &db, const QString &sql, const QString &key, QStringList &texts, QString &error)
{
    texts.clear();
    const CDBQueryResult rows = db.Exec(sql, {BindText(key)});
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row)
        texts.append(RowText(rows, row, 0));
    return true;
}

// Brings the total cost of each built assembly up to date after its waste changed.
bool UpdateCostsOf(IDatabaseConnection &db, const QStringList &ids, const QString &user, const QString &stamp,
                   QString &error)
{
    for (const QString &id : ids) {
        if (!CDBAccess_Assemblies::UpdateBuiltCost(db, id, user, stamp, error))
            return false;
    }
    return true;
}

// The entry operations' frame: stamp, the transaction (where the driver has one), the writes,
// the commit; every return before the commit rolls back.
template <typename Writes>
int InOneTransaction(IDatabaseConnection &db, QString &error, Writes writes)
{
    std::optional<CDBTransaction> transaction;
    if (!CDBTransaction::BeginIfSupported(db, transaction, error))
        return WasteEntry::Failed;
    const int result = writes();
    // Refused and NotFound leave here just as Failed does: where there is a transaction, stock
    // found short after the insert takes the insert back with it.
    if (result != WasteEntry::Done)
        return result;
    return CDBTransaction::CommitIfActive(transaction, error) ? WasteEntry::Done : WasteEntry::Failed;
}

} // namespace

// The entry operations resolve the stamp once at their start and pass it down, so the stock
// movements and cost updates of one operation carry the same time.
QString StampOrNow(const QString &stamp)
{
    return stamp.isEmpty() ? UtcNowMilliseconds() : stamp;
}

// Builds the text kept with a stock movement, such as "Waste changed: Offcuts of Frame 7". A name
// that cannot be read is replaced by its ID and the error is dropped, so a note does not stop the
// stock change.
QString WasteStockNote(IDatabaseConnection &db, const CDBRecord_JobWaste &entry, const QString &label)
{
    QString error;
    CDBRecord_WasteType type;
    const QString typeName =
        CDBAccess_WasteTypes::Get(db, entry.WasteTypeID, type, error) == DBResult::Done ? type.Name : entry.WasteTypeID;
    // The owner's table comes from here, never from the entry.
    const QString table =
        entry.OwnerTable == TableKey::Jobs ? QStringLiteral("VL_Jobs") : QStringLiteral("VL_Assemblies");
    const CDBQueryResult owner =
        db.Exec(QStringLiteral("SELECT Name FROM %1 WHERE ID = ?").arg(table), {BindText(entry.OwnerID)});
    const QString ownerName = owner.Ok && !owner.Rows.isEmpty() ? RowText(owner, 0, 0) : entry.OwnerID;
    return QStringLiteral("%1: %2 of %3").arg(label, typeName, ownerName).left(MaxNoteLength);
}

bool CDBAccess_JobWaste::JobOfAssembly(IDatabaseConnection &db, const QString &assemblyId, QString &jobId,
                                       QString &error)
{
    QStringList jobs;
    const bool read =
        AssemblyColumn(db, QStringLiteral("SELECT JobID FROM VL_Assemblies WHERE ID = ?"), assemblyId, jobs, error);
    // Empty both when there is no such assembly and when it belongs to no job; callers treat the
    // two alike.
    jobId = jobs.value(0);
    return read;
}

bool CDBAccess_JobWaste::AssemblyIdsOfJob(IDatabaseConnection &db, const QString &jobId, QStringList &ids,
                                          QString &error)
{
    return AssemblyColumn(db, QStringLiteral("SELECT ID FROM VL_Assemblies WHERE JobID = ? ORDER BY ID"), jobId, ids,
                          error);
}

// The return value says whether the question could be answered; the answer itself is in
// superseded. An entry on a job, or on an assembly outside any job, is answered with false without
// looking for a job entry.
bool CDBAccess_JobWaste::IsSupersededByJob(IDatabaseConnection &db, const CDBRecord_JobWaste &entry, bool &superseded,
                                           QString &error)
{
    superseded = false;
    if (entry.OwnerTable != TableKey::Assemblies)
        return true;
    QString jobId;
    if (!JobOfAssembly(db, entry.OwnerID, jobId, error))
        return false;
    if (jobId.isEmpty())
        return true;
    CDBRecord_JobWaste jobEntry;
    // The match is by waste type alone: the job's entry wins even when it names another part, no
    // part or another quantity.
    const int found = FindByOwnerAndWasteType(db, TableKey::Jobs, jobId, entry.WasteTypeID, jobEntry, error);
    if (found == DBResult::Done)
        superseded = true;
    return found == DBResult::Done || found == DBResult::NotFound;
}

int CDBAccess_JobWaste::CheckWastePart(IDatabaseConnection &db, const CDBRecord_JobWaste &entry, CDBRecord_Part &part,
                                       QString &error)
{
    const int found = CDBAccess_Parts::Get(db, entry.PartID, part, error);
    if (found == DBResult::NotFound) {
        error = QStringLiteral("There is no part %1.").arg(entry.PartID);
        return WasteEntry::Refused;
    }
    if (found != DBResult::Done)
        return WasteEntry::Failed;
    if (part.WholeUnits && !IsWholeNumberText(entry.Quantity)) {
        error =
            QStringLiteral("%1 is counted in whole units: the quantity must be a whole number.").arg(PartLabel(part));
        return WasteEntry::Refused;
    }
    return WasteEntry::Done;
}

int CDBAccess_JobWaste::TakeFromStock(IDatabaseConnection &db, const CDBRecord_Part &part, qint64 thousandths,
                                      const QString &note, const QString &user, const QString &stamp, QString &cost,
                                      QString &error)
{
    cost.clear();
    QList<CDBRecord_PartInventory> lots;
    if (!PartLotsOldestFirst(db, part.PartID, lots, error))
        return WasteEntry::Failed;
    qint64 free = 0;
    for (const CDBRecord_PartInventory &lot : std::as_const(lots))
        free += ThousandthsOrZero(lot.FreeQuantity());
    // The total is checked before the first lot is changed, so a refusal leaves no lot half drawn
    // down.
    if (free < thousandths) {
        error = QStringLiteral("Not enough stock of %1: %2 wanted, %3 free. Nothing was changed.")
                    .arg(PartLabel(part), FormatFixedDecimal(thousandths, 3), FormatFixedDecimal(free, 3));
        return WasteEntry::Refused;
    }
    qint64 wanted = thousandths;
    qint64 cents = 0;
    bool complete = true;
    for (CDBRecord_PartInventory lot : std::as_const(lots)) {
        const qint64 take = std::min(wanted, ThousandthsOrZero(lot.FreeQuantity()));
        // A lot with nothing free is passed over before its cost is looked at, so a missing unit
        // cost on it does not make the total incomplete.
        if (take <= 0)
            continue;
        const QString takeText = FormatFixedDecimal(take, 3);
        qint64 lotCents = 0;
        if (!lot.UnitCost.isEmpty() && LineValueCents(takeText, lot.UnitCost, lotCents))
            cents += lotCents;
        else
            complete = false;
        QString left;
        if (!SubtractFixedDecimal(lot.Quantity, takeText, 3, left)) {
            error = QStringLiteral("a lot of part %1 holds less than it says is free").arg(part.PartID);
            return WasteEntry::Failed;
        }
        lot.Quantity = left;
        if (CDBAccess_PartInventory::ChangeStock(db, lot, QStringLiteral("used"), user, note, stamp, error)
            != StockWrite::Done)
            return WasteEntry::Failed;
        wanted -= take;
        if (wanted == 0)
            break;
    }
    // A sum that lacks some lots would pass for the full cost, so cost stays empty unless every
    // lot used could be priced.
    if (complete)
        cost = FormatCents(cents);
    return WasteEntry::Done;
}

// Puts the whole amount into the first lot listed, not into the lots it came from, since an entry
// keeps just the total it took: 2.000 and 3.000 from two lots go back as 5.000 into one.
bool CDBAccess_JobWaste::PutBackIntoLot(IDatabaseConnection &db, const QString &partId, const QString &quantity,
                                        const QString &note, const QString &user, const QString &stamp, QString &error)
{
    CDBRecord_Part part;
    // ClearPart and ClearParts can leave an entry with Taken but no part. Such an entry, like one
    // whose part is gone, gives nothing back and still succeeds, so it can be changed or removed.
    const int found = partId.isEmpty() ? int(DBResult::NotFound) : CDBAccess_Parts::Get(db, partId, part, error);
    if (found == DBResult::NotFound)
        return true; // nothing left to put the waste back into
    if (found != DBResult::Done)
        return false;
    QList<CDBRecord_PartInventory> lots;
    if (!PartLotsOldestFirst(db, partId, lots, error))
        return false;
    if (!lots.isEmpty()) {
        CDBRecord_PartInventory lot = lots.first();
        QString held;
        if (!AddFixedDecimal(lot.Quantity, quantity, 3, held)) {
            error = QStringLiteral("the lot the waste is put back into would hold more than can be counted");
            return false;
        }
        lot.Quantity = held;
        return CDBAccess_PartInventory::ChangeStock(db, lot, QStringLiteral("received"), user, note, stamp, error)
               == StockWrite::Done;
    }
    // With no lot listed for the part, the amount becomes a new lot. No unit cost is set on it, as
    // the entry's cost is not passed in.
    CDBRecord_PartInventory lot;
    lot.InventoryID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    lot.PartID = partId;
    lot.Quantity = quantity;
    lot.DateAdded = stamp;
    return CDBAccess_PartInventory::InsertWithMovement(db, lot, user, note, stamp, error) == StockWrite::Done;
}

// Moves stock until Taken equals what the entry wants and stores the result; settling again
// straight after does nothing. With Taken 2.000 and Quantity now 3.500 it compares 3500 with 2000,
// puts back 2.000, takes 3.500 and works out the cost afresh. A superseded entry, or one without a
// part, wants 0.
int CDBAccess_JobWaste::SettleEntry(IDatabaseConnection &db, CDBRecord_JobWaste &entry, const QString &user,
                                    const QString &stamp, QString &error)
{
    bool superseded = false;
    if (!IsSupersededByJob(db, entry, superseded, error))
        return WasteEntry::Failed;
    qint64 want = 0;
    if (!entry.PartID.isEmpty() && !superseded)
        ParseFixedDecimal(entry.Quantity, 3, want);
    const qint64 have = ThousandthsOrZero(entry.Taken);
    // An unchanged amount keeps its stored cost, even if the lots' unit costs have changed since.
    if (want == have)
        return WasteEntry::Done;
    // Putting back comes before taking, so the entry's own stock counts as free again: with 1.000
    // free and 2.000 held, a change to 3.000 succeeds.
    if (have > 0) {
        const QString note = WasteStockNote(db, entry,
                                            superseded ? QStringLiteral("Waste superseded by its job")
                                                       : QStringLiteral("Waste changed"));
        if (!PutBackIntoLot(db, entry.PartID, FormatFixedDecimal(have, 3), note, user, stamp, error))
            return WasteEntry::Failed;
        entry.Taken.clear();
        entry.Cost.clear();
    }
    if (want > 0) {
        CDBRecord_Part part;
        const int checked = CheckWastePart(db, entry, part, error);
        // A refusal here can follow a put back that is already written, so the caller must roll
        // back on anything but Done.
        if (checked != WasteEntry::Done)
            return checked;
        const int taken = TakeFromStock(db, part, want, WasteStockNote(db, entry, QStringLiteral("Waste")), user, stamp,
                                        entry.Cost, error);
        if (taken != WasteEntry::Done)
            return taken;
        entry.Taken = FormatFixedDecimal(want, 3);
    }
    return WriteTakenAndCost(db, entry.ID, entry.Taken, entry.Cost, error) == DBResult::Done ? WasteEntry::Done
                                                                                             : WasteEntry::Failed;
}

// Finishes a change to an entry by updating the cost of its assembly or, for a job's entry, of the
// job's assemblies. With resettle, the assemblies' own entries of the same type are settled first,
// which is needed when the job's entry has appeared or gone: if two assemblies hold 1.000 and
// 2.000, adding the job's entry puts 3.000 back.
int CDBAccess_JobWaste::SettleJobAssemblies(IDatabaseConnection &db, const CDBRecord_JobWaste &entry, bool resettle,
                                            const QString &user, const QString &stamp, QString &error)
{
    QStringList ids{entry.OwnerID};
    if (entry.OwnerTable == TableKey::Jobs) {
        if (!AssemblyIdsOfJob(db, entry.OwnerID, ids, error))
            return WasteEntry::Failed;
        for (const QString &id : resettle ? ids : QStringList()) {
            CDBRecord_JobWaste own;
            const int found = FindByOwnerAndWasteType(db, TableKey::Assemblies, id, entry.WasteTypeID, own, error);
            if (found == DBResult::NotFound)
                continue;
            if (found != DBResult::Done)
                return WasteEntry::Failed;
            const int settled = SettleEntry(db, own, user, stamp, error);
            // The refusal concerns an entry other than the one being edited, so the message is
            // wrapped to say where it comes from.
            if (settled == WasteEntry::Refused) {
                error = QStringLiteral("An assembly of the job has its own entry of this kind, which would count "
                                       "again: %1")
                            .arg(error);
                return settled;
            }
            if (settled != WasteEntry::Done)
                return settled;
        }
    }
    return UpdateCostsOf(db, ids, user, stamp, error) ? WasteEntry::Done : WasteEntry::Failed;
}

// Settles the assembly's entries against the job it is in now: those the job supersedes give their
// stock back, those it no longer supersedes take it again.
int CDBAccess_JobWaste::SettleAssembly(IDatabaseConnection &db, const QString &assemblyId, const QString &user,
                                       const QString &stamp, QString &error)
{
    const QString when = StampOrNow(stamp);
    QList<CDBRecord_JobWaste> entries;
    if (ListByOwner(db, TableKey::Assemblies, assemblyId, entries, error) != DBResult::Done)
        return WasteEntry::Failed;
    for (CDBRecord_JobWaste &entry : entries) {
        const int settled = SettleEntry(db, entry, user, when, error);
        if (settled != WasteEntry::Done)
            return settled;
    }
    QString jobId;
    if (!JobOfAssembly(db, assemblyId, jobId, error))
        return WasteEntry::Failed;
    // Only a built assembly stores a cost: the job's others are not read one by one, which
    // made putting many assemblies into a job take time by the square of their number.
    QStringList ids;
    if (!jobId.isEmpty()
        && !AssemblyColumn(db,
                           QStringLiteral("SELECT ID FROM VL_Assemblies WHERE JobID = ? AND Status = 'Built' ORDER "
                                          "BY ID"),
                           jobId, ids, error))
        return WasteEntry::Failed;
    // The assembly itself may be outside any job or not built, so it is added here; the check
    // keeps it from being updated twice.
    if (!ids.contains(assemblyId))
        ids.append(assemblyId);
    return UpdateCostsOf(db, ids, user, when, error) ? WasteEntry::Done : WasteEntry::Failed;
}

int CDBAccess_JobWaste::AddEntry(IDatabaseConnection &db, CDBRecord_JobWaste &entry, const QString &user,
                                 const QString &stamp, QString &error)
{
    const QString when = StampOrNow(stamp);
    return InOneTransaction(db, error, [&] {
        // Taken and Cost are results of settling, so values the caller filled in are dropped; a
        // leftover Taken would pass for stock already held.
        entry.Taken.clear();
        entry.Cost.clear();
        // The row has to exist before settling: WriteTakenAndCost addresses it by ID, and the
        // assemblies' entries find a new job entry by reading the table.
        const int inserted = Insert(db, entry, error);
        if (inserted == DBResult::Exists) {
            error = QStringLiteral("There already is a record %1.").arg(entry.ID);
            return int(WasteEntry::Refused);
        }
        if (inserted != DBResult::Done)
            return int(WasteEntry::Failed);
        const int settled = SettleEntry(db, entry, user, when, error);
        return settled != WasteEntry::Done ? settled : SettleJobAssemblies(db, entry, true, user, when, error);
    });
}

int CDBAccess_JobWaste::ChangeEntry(IDatabaseConnection &db, CDBRecord_JobWaste &entry, const QString &user,
                                    const QString &stamp, QString &error)
{
    const QString when = StampOrNow(stamp);
    return InOneTransaction(db, error, [&] {
        CDBRecord_JobWaste stored;
        const int found = Get(db, entry.ID, stored, error);
        if (found != DBResult::Done)
            return found == DBResult::NotFound ? int(WasteEntry::NotFound) : int(WasteEntry::Failed);
        // Just the quantity and the notes come from the caller; the rest stays as stored.
        // SettleEntry relies on the stored Taken: an outdated one from the caller would put back
        // an amount the entry does not hold.
        stored.Quantity = entry.Quantity;
        stored.Notes = entry.Notes;
        entry = stored;
        if (Update(db, entry, error) != DBResult::Done)
            return int(WasteEntry::Failed);
        const int settled = SettleEntry(db, entry, user, when, error);
        // Passes false because owner and waste type cannot change here, so no assembly entry
        // becomes or stops being superseded.
        return settled != WasteEntry::Done ? settled : SettleJobAssemblies(db, entry, false, user, when, error);
    });
}

int CDBAccess_JobWaste::RemoveEntry(IDatabaseConnection &db, const CDBRecord_JobWaste &entry, const QString &user,
                                    const QString &stamp, QString &error)
{
    const QString when = StampOrNow(stamp);
    return InOneTransaction(db, error, [&] {
        CDBRecord_JobWaste stored;
        const int found = Get(db, entry.ID, stored, error);
        if (found != DBResult::Done)
            return found == DBResult::NotFound ? int(WasteEntry::NotFound) : int(WasteEntry::Failed);
        if (ThousandthsOrZero(stored.Taken) > 0
            && !PutBackIntoLot(db, stored.PartID, stored.Taken,
                               WasteStockNote(db, stored, QStringLiteral("Waste entry deleted")), user, when, error))
            return int(WasteEntry::Failed);
        // Deleted before the assemblies are settled, since their entries look the job's entry up
        // in the table and would still find themselves superseded.
        if (Delete(db, stored.ID, error) != DBResult::Done)
            return int(WasteEntry::Failed);
        // Removing a job's entry makes the assemblies' own entries take stock again; if there is
        // too little, the removal is refused as a whole.
        return SettleJobAssemblies(db, stored, true, user, when, error);
    });
}

// Adds up the assemblies' entries into one total per waste type, shaped like entries of the job
// but not stored. Quantities of 1.500 and 2.250, with a cost of 3.00 on the first alone, give
// Count 2, Quantity 3.750 and Cost 3.00: unlike in TakeFromStock, missing costs are left out of
// the sum.
bool CDBAccess_JobWaste::SumOverAssemblies(IDatabaseConnection &db, const QString &jobId, QList<JobWasteTotal> &totals,
                                           QString &error)
{
    totals.clear();
    QStringList ids;
    QList<CDBRecord_JobWaste> jobEntries;
    if (!AssemblyIdsOfJob(db, jobId, ids, error)
        || ListByOwner(db, TableKey::Jobs, jobId, jobEntries, error) != DBResult::Done)
        return false;
    QSet<QString> jobTypes;
    for (const CDBRecord_JobWaste &entry : std::as_const(jobEntries))
        jobTypes.insert(entry.WasteTypeID);
    struct Sum
    {
        qint64 quantity = 0;
        qint64 cents = 0;
        bool costed = false;
        bool mixed = false;
    };
    QHash<QString, int> rowOfType;
    QList<Sum> sums;
    for (const QString &id : std::as_const(ids)) {
        QList<CDBRecord_JobWaste> entries;
        if (ListByOwner(db, TableKey::Assemblies, id, entries, error) != DBResult::Done)
            return false;
        for (const CDBRecord_JobWaste &entry : std::as_const(entries)) {
            // The job's own entry of this type supersedes these, so adding them up would count the
            // waste twice.
            if (jobTypes.contains(entry.WasteTypeID))
                continue;
            auto at = rowOfType.constFind(entry.WasteTypeID);
            if (at == rowOfType.constEnd()) {
                JobWasteTotal total;
                total.Entry.OwnerTable = TableKey::Jobs;
                total.Entry.OwnerID = jobId;
                total.Entry.WasteTypeID = entry.WasteTypeID;
                total.Entry.PartID = entry.PartID;
                // Kept as an index, not a pointer, because a later append may move the list's
                // elements; sums uses the same index.
                at = rowOfType.insert(entry.WasteTypeID, int(totals.size()));
                totals.append(total);
                sums.append(Sum());
            }
            JobWasteTotal &total = totals[*at];
            Sum &sum = sums[*at];
            ++total.Count;
            sum.quantity += ThousandthsOrZero(entry.Quantity);
            // Compared with the part of the type's first entry. One difference is enough to leave
            // the total without a part, which is cleared after the loop so that the comparison
            // holds to the end.
            if (entry.PartID != total.Entry.PartID)
                sum.mixed = true;
            qint64 cents = 0;
            if (!entry.Cost.isEmpty() && ParseFixedDecimal(entry.Cost, 2, cents)) {
                sum.cents += cents;
                sum.costed = true;
            }
        }
    }
    // Names are read once per type before sorting, so the comparison makes no queries. A type that
    // cannot be read sorts by its ID and does not fail the totals.
    QHash<QString, QString> names;
    for (int row = 0; row < totals.size(); ++row) {
        CDBRecord_JobWaste &entry = totals[row].Entry;
        entry.Quantity = FormatFixedDecimal(sums.at(row).quantity, 3);
        entry.Cost = sums.at(row).costed ? FormatCents(sums.at(row).cents) : QString();
        if (sums.at(row).mixed)
            entry.PartID.clear();
        CDBRecord_WasteType type;
        QString typeError;
        names.insert(entry.WasteTypeID,
                     CDBAccess_WasteTypes::Get(db, entry.WasteTypeID, type, typeError) == DBResult::Done
                         ? type.Name
                         : entry.WasteTypeID);
    }
    std::stable_sort(totals.begin(), totals.end(), [&names](const JobWasteTotal &a, const JobWasteTotal &b) {
        return names.value(a.Entry.WasteTypeID).compare(names.value(b.Entry.WasteTypeID), Qt::CaseInsensitive) < 0;
    });
    return true;
}

// Taken and Cost stay on the entry. Without a part it wants nothing, so the next SettleEntry
// clears both and moves no stock.
bool CDBAccess_JobWaste::ClearPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return ExecStatement(db, QStringLiteral("UPDATE VL_JobWaste SET PartID = '' WHERE PartID = ?"), {BindText(partId)},
                         error)
           == DBResult::Done;
}

bool CDBAccess_JobWaste::ClearParts(IDatabaseConnection &db, const QStringList &partIds, QString &error)
{
    return WriteOverKeys(db, QStringLiteral("UPDATE VL_JobWaste SET PartID = '' WHERE PartID IN (SELECT Key FROM K)"),
                         partIds, {}, error);
}
