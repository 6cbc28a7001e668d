// The one writer of part stock: every add, change and removal of a lot, each with its
// history row.
#include "server/stock/partlot.h"

#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"
#include "server/stock/lotsets.h"
#include "server/stock/stockmovements.h"

namespace {

const QString Zero = QStringLiteral("0");

// Added and Removed are left out because InsertWithMovement and the delete methods write those
// kinds themselves; ChangeStock refuses them from a caller.
bool IsChangeKind(const QString &kind)
{
    return kind == StockMovementKind::Used || kind == StockMovementKind::Received
           || kind == StockMovementKind::Adjusted;
}

} // namespace

// A code without a case here, such as StockWrite::Error, comes out as Failed.
Outcome stockOutcome(int result)
{
    switch (result) {
    case StockWrite::Done:
        return Outcome::Done;
    case StockWrite::NotFound:
        return Outcome::NotFound;
    case StockWrite::Exists:
        return Outcome::Exists;
    case StockWrite::Refused:
        return Outcome::Refused;
    default:
        return Outcome::Failed;
    }
}

// Writes two rows and opens no transaction, so a caller needs one around it if the lot must not
// stay behind when its history row fails. The note is checked first, before anything is written.
int CDBAccess_PartInventory::InsertWithMovement(IDatabaseConnection &db, const Record &lot, const QString &userName,
                                                const QString &note, const QString &date, QString &error)
{
    if (!CheckMovementNote(note, error))
        return StockWrite::Refused;
    const int inserted = Insert(db, lot, error);
    // Picked out before the general test, so that a duplicate lot does not look like a database
    // failure.
    if (inserted == DBResult::Exists)
        return StockWrite::Exists;
    if (inserted != DBResult::Done)
        return StockWrite::Error;
    // Written for an empty lot too, so the history of a lot always begins with its arrival.
    if (!CDBAccess_StockMovements::Insert(db, lot, StockMovementKind::Added, Zero, lot.Quantity, userName, note, date,
                                          error))
        return StockWrite::Error;
    return StockWrite::Done;
}

// Takes the lot as it should become and reads the stored one for the old quantity and the
// reservation. With 10 in stock and 4 reserved, a new quantity of 3 is refused, while 4 is
// accepted and recorded as a movement from 10 to 4.
int CDBAccess_PartInventory::ChangeStock(IDatabaseConnection &db, const Record &lot, const QString &kind,
                                         const QString &userName, const QString &note, const QString &date,
                                         QString &error)
{
    if (!CheckMovementNote(note, error))
        return StockWrite::Refused;
    if (!IsChangeKind(kind)) {
        error = QStringLiteral("A change of stock is \"used\", \"received\" or \"adjusted\".");
        return StockWrite::Refused;
    }
    Record stored;
    const int found = Get(db, lot.InventoryID, stored, error);
    if (found == DBResult::NotFound)
        return StockWrite::NotFound;
    if (found != DBResult::Done)
        return StockWrite::Error;
    // What is reserved is a floor: owners give their reservations back before they take.
    if (CompareQuantityText(lot.Quantity, stored.ReservedQuantity()) < 0) {
        error = QStringLiteral("%1 of this lot is reserved, so its quantity cannot go below that; %2 is free.")
                    .arg(stored.ReservedQuantity(), stored.FreeQuantity());
        return StockWrite::Refused;
    }
    if (Update(db, lot, error) != DBResult::Done)
        return StockWrite::Error;
    // The update stands even if the quantity is the same as before; only the history row is
    // skipped, since nothing moved.
    if (CompareQuantityText(stored.Quantity, lot.Quantity) == 0)
        return StockWrite::Done;
    // The history row takes its part from the stored lot, so a record that arrives with another
    // PartID does not file the movement under the wrong part.
    Record changed = lot;
    changed.PartID = stored.PartID;
    if (!CDBAccess_StockMovements::Insert(db, changed, kind, stored.Quantity, lot.Quantity, userName, note, date,
                                          error))
        return StockWrite::Error;
    return StockWrite::Done;
}

int CDBAccess_PartInventory::DeleteWithMovement(IDatabaseConnection &db, const QString &inventoryId,
                                                const QString &userName, const QString &note, const QString &date,
                                                QString &error)
{
    if (!CheckMovementNote(note, error))
        return StockWrite::Refused;
    // Read before the delete, because the reservation check and the history row need values that
    // are gone with the lot.
    Record stored;
    const int found = Get(db, inventoryId, stored, error);
    if (found == DBResult::NotFound)
        return StockWrite::NotFound;
    if (found != DBResult::Done)
        return StockWrite::Error;
    if (QuantityThousandths(stored.Reserved) > 0) {
        error = QStringLiteral("%1 of this lot is reserved: it cannot be deleted until that is released or used.")
                    .arg(stored.ReservedQuantity());
        return StockWrite::Refused;
    }
    if (Delete(db, inventoryId, error) != DBResult::Done)
        return StockWrite::Error;
    // A removal from 0 to 0 would say nothing, so an empty lot goes without a history row, unlike
    // on its arrival.
    if (QuantityThousandths(stored.Quantity) == 0)
        return StockWrite::Done;
    if (!CDBAccess_StockMovements::Insert(db, stored, StockMovementKind::Removed, stored.Quantity, Zero, userName, note,
                                          date, error))
        return StockWrite::Error;
    return StockWrite::Done;
}

// Fills results and sentences with one entry per id, in the order of inventoryIds; a refused lot
// does not stop the others. For A, B, A with B reserved they read Done, Refused, NotFound, and A
// is deleted once. The entries are decided before the writes, so they hold only when the method
// returns true.
bool CDBAccess_PartInventory::DeleteSeveralWithMovement(IDatabaseConnection &db, const QStringList &inventoryIds,
                                                        const QString &userName, const QString &note,
                                                        const QString &date, QList<int> &results,
                                                        QStringList &sentences, QString &error)
{
    results.clear();
    sentences.clear();
    QString refused;
    if (!CheckMovementNote(note, refused)) {
        // The note covers the whole call, so its refusal is repeated for every id; true is
        // returned because the database did not fail.
        results = QList<int>(inventoryIds.size(), StockWrite::Refused);
        sentences = QStringList(inventoryIds.size(), refused);
        return true;
    }
    QHash<QString, Record> stored;
    if (!ListLotsById(db, inventoryIds, stored, error))
        return false;
    QStringList deleted;
    QList<CDBRecord_StockMovement> movements;
    for (const QString &id : inventoryIds) {
        // A key named twice is not there any more the second time.
        const Record *lot = stored.contains(id) && !deleted.contains(id) ? &stored[id] : nullptr;
        if (!lot) {
            results.append(StockWrite::NotFound);
            sentences.append(QString());
        } else if (QuantityThousandths(lot->Reserved) > 0) {
            results.append(StockWrite::Refused);
            sentences.append(
                QStringLiteral("%1 of this lot is reserved: it cannot be deleted until that is released or used.")
                    .arg(lot->ReservedQuantity()));
        } else {
            results.append(StockWrite::Done);
            sentences.append(QString());
            deleted.append(id);
            if (QuantityThousandths(lot->Quantity) != 0)
                movements.append(
                    StockMovementRow(*lot, StockMovementKind::Removed, lot->Quantity, Zero, userName, note, date));
        }
    }
    // The deletion runs first, and a failure there keeps the history rows from being written. No
    // transaction is opened here, so undoing a deletion whose history rows fail is up to the
    // caller.
    return WriteOverKeys(db, QStringLiteral("DELETE FROM VL_PartInventory WHERE InventoryID IN (SELECT Key FROM K)"),
                         deleted, {}, error)
           && InsertStockMovements(db, movements, error);
}

// StockWrite::Error replaces the template's default, so a transaction that cannot begin or commit
// is reported as a StockWrite code. A failed history row returns before the commit, and the new
// lot goes with it.
int CDBAccess_PartInventory::InsertWithMovementInOwnTransaction(IDatabaseConnection &db, const Record &lot,
                                                                const QString &userName, const QString &note,
                                                                const QString &date, QString &error)
{
    return RunAsOneUnit(
        db, error, [&] { return InsertWithMovement(db, lot, userName, note, date, error); }, StockWrite::Error);
}

// The read of the stored lot lies inside the unit too, so the reserved floor is checked and the
// new quantity written in one transaction.
int CDBAccess_PartInventory::ChangeStockInOwnTransaction(IDatabaseConnection &db, const Record &lot,
                                                         const QString &kind, const QString &userName,
                                                         const QString &note, const QString &date, QString &error)
{
    return RunAsOneUnit(
        db, error, [&] { return ChangeStock(db, lot, kind, userName, note, date, error); }, StockWrite::Error);
}

// The reservation check, the deletion and the history row share one transaction, so a failed
// history row also undoes the deletion.
int CDBAccess_PartInventory::DeleteWithMovementInOwnTransaction(IDatabaseConnection &db, const QString &inventoryId,
                                                                const QString &userName, const QString &note,
                                                                const QString &date, QString &error)
{
    return RunAsOneUnit(
        db, error, [&] { return DeleteWithMovement(db, inventoryId, userName, note, date, error); }, StockWrite::Error);
}
