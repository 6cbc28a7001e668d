/*
 * Sets quantities of part lots aside for owner records and gives them back, keeping the
 * reservation rows in step with the Reserved quantity of their lots. Reserving checks what is
 * free, raises Reserved and then inserts the row; releasing lowers Reserved and then deletes the
 * row, one by one or summed per lot for many owners. These are separate statements, so a caller
 * has to roll its transaction back when a call fails half-way. Quantities are text in the records
 * and whole thousandths in the arithmetic.
 */
#include "server/stock/stockreservations.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/rowsets.h"
#include "server/db/sqlhelpers.h"
#include "server/db/validators.h"
#include "server/stock/lotsets.h"

#include <QUuid>

// The column list of the SELECTs and the INSERT in Reserve are both taken from this table, so its
// fields decide what is read and stored.
CDBFieldTable<CDBRecord_StockReservation> CDBRecord_StockReservation::BindFields()
{
    return KeyedFieldTable<R>(QStringLiteral("VL_StockReservations"),
                              {&R::InventoryID, &R::PartID, &R::Quantity, &R::OwnerTable, &R::OwnerID, &R::Reason,
                               &R::UserName});
}

namespace {

// whereAndOrder goes into the statement as it is, so it has to be fixed text with one ? for each
// entry of values, in the same order.
bool ListWhere(IDatabaseConnection &db, const QString &whereAndOrder, const QVariantList &values,
               QList<CDBRecord_StockReservation> &out, QString &error)
{
    const CDBQueryResult result = db.Exec(QStringLiteral("SELECT %1 FROM VL_StockReservations WHERE %2")
                                              .arg(CDBRecord_StockReservation::Fields().Columns, whereAndOrder),
                                          values);
    return result.ReadAll(out, int(result.Rows.size()), &CDBRecord_StockReservation::ReadRow, error) == DBResult::Done;
}

} // namespace

int CDBAccess_StockReservations::Reserve(IDatabaseConnection &db, const QString &inventoryId, const QString &quantity,
                                         const QString &ownerTable, const QString &ownerId, const QString &reason,
                                         const QString &userName, const QString &date, QString &error)
{
    // Counted in thousandths: "2.5" becomes 2500. Text that cannot be parsed is refused like 0 and
    // negative amounts, before the lot is read.
    qint64 amount = 0;
    if (!ParseFixedDecimal(quantity, 3, amount) || amount <= 0) {
        error = QStringLiteral("The quantity to reserve must be more than 0.");
        return CheckedWrite::Refused;
    }
    CDBRecord_PartInventory lot;
    const int found = CDBAccess_PartInventory::Get(db, inventoryId, lot, error);
    if (found != DBResult::Done)
        return found == DBResult::NotFound ? DBResult::NotFound : DBResult::Error;
    // Both sides are whole thousandths, so the comparison is exact: with 2.5 free, 2.5 can be
    // reserved and 2.501 is refused.
    if (QuantityThousandths(lot.FreeQuantity()) < amount) {
        error = QStringLiteral("Only %1 of this lot is free; %2 cannot be reserved.").arg(lot.FreeQuantity(), quantity);
        return CheckedWrite::Refused;
    }
    // SetLotReserved takes the new total, not the difference: a lot with 4 reserved and a request
    // for 2.5 gets 6500. If the insert below fails, this change is undone only by the caller's
    // rollback.
    if (!CDBAccess_PartInventory::SetLotReserved(db, inventoryId, QuantityThousandths(lot.ReservedQuantity()) + amount,
                                                 error))
        return DBResult::Error;

    CDBRecord_StockReservation row;
    row.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.InventoryID = inventoryId;
    row.PartID = lot.PartID;
    // Written from the parsed amount and not from the caller's text, so the row holds what was
    // added to the lot and Remove takes the same amount off.
    row.Quantity = FormatFixedDecimal(amount, 3);
    row.OwnerTable = ownerTable;
    row.OwnerID = ownerId;
    // Trimmed before the cut, so blanks in front do not use up the allowed length.
    row.Reason = reason.trimmed().left(MaxReservationReason);
    row.UserName = userName.trimmed();
    row.DateAdded = date;
    const auto &fields = CDBRecord_StockReservation::Fields();
    const CDBQueryResult result = db.Exec(fields.InsertSql, fields.InsertValues(row));
    if (!result.Ok) {
        error = QStringLiteral("writing the reservation: %1").arg(result.Error);
        return DBResult::Error;
    }
    return DBResult::Done;
}

bool CDBAccess_StockReservations::Remove(IDatabaseConnection &db, const CDBRecord_StockReservation &reservation,
                                         QString &error)
{
    CDBRecord_PartInventory lot;
    const int found = CDBAccess_PartInventory::Get(db, reservation.InventoryID, lot, error);
    if (found != DBResult::Done && found != DBResult::NotFound)
        return false;
    // The amount comes from the record passed in, not from a fresh read, so that record has to
    // match its row in the table. When the lot is gone there is nothing to lower and only the row
    // is deleted.
    if (found == DBResult::Done
        && !CDBAccess_PartInventory::SetLotReserved(
            db, lot.InventoryID, QuantityThousandths(lot.Reserved) - QuantityThousandths(reservation.Quantity), error))
        return false;
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_StockReservations WHERE ID = ?"),
                         {BindText(reservation.ID)}, error)
           == DBResult::Done;
}

bool CDBAccess_StockReservations::ReleaseAllOfOwner(IDatabaseConnection &db, const QString &ownerTable,
                                                    const QString &ownerId, QString &error)
{
    QList<CDBRecord_StockReservation> reservations;
    if (!ListByOwner(db, ownerTable, ownerId, reservations, error))
        return false;
    // Remove reads the lot afresh each time, so several reservations of one lot add up: Reserved 5
    // less 2 is written as 3, then 3 less 3 as 0. The first failure ends the loop with the earlier
    // removals already written.
    for (const CDBRecord_StockReservation &reservation : reservations) {
        if (!Remove(db, reservation, error))
            return false;
    }
    return true;
}

bool CDBAccess_StockReservations::ReleaseAllOfOwners(IDatabaseConnection &db, const QString &ownerTable,
                                                     const QStringList &ownerIds, QString &error)
{
    QHash<QString, QList<CDBRecord_StockReservation>> reservations;
    if (!ListReservationsOfOwners(db, ownerTable, ownerIds, reservations, error))
        return false;
    // What removing them one by one leaves: each lot's reserved quantity down by all of its
    // reservations (a lot that is gone left alone), then the reservations gone; each kind of
    // row in one statement per group of rows.
    QStringList lots;
    QHash<QString, qint64> released;
    QList<QStringList> gone;
    for (const QList<CDBRecord_StockReservation> &ofOwner : std::as_const(reservations)) {
        for (const CDBRecord_StockReservation &reservation : ofOwner) {
            // Has to be asked before the += below, which creates the entry; this way a lot with
            // several reservations enters lots once.
            if (!released.contains(reservation.InventoryID))
                lots.append(reservation.InventoryID);
            released[reservation.InventoryID] += QuantityThousandths(reservation.Quantity);
            gone.append({reservation.ID});
        }
    }
    const CDBQueryResult read =
        ReadForKeys(db, QStringLiteral("SELECT InventoryID, Reserved FROM VL_PartInventory WHERE InventoryID IN (%1)"),
                    lots);
    if (!read.Ok) {
        error = read.Error;
        return false;
    }
    QList<QStringList> reserved;
    // A lot that no longer exists has no row here and so gets no update, while its reservations
    // are still in gone and are deleted.
    for (int row = 0; row < read.Rows.size(); ++row) {
        const QString lot = RowText(read, row, 0);
        // With Reserved 7 and reservations of 2 and 1.5 this is 7000 - 3500 = 3500 thousandths.
        // The lot ID comes first and the quantity second because the update reads them as c0 and
        // c1.
        reserved.append({lot, FormatFixedDecimal(QuantityThousandths(RowText(read, row, 1)) - released.value(lot),
                                                 PartQuantityDecimals)});
    }
    // The && keeps the delete from running when the update failed.
    return ExecForRows(db,
                       QStringLiteral("UPDATE VL_PartInventory SET Reserved = R.c1 FROM (%1) R WHERE "
                                      "VL_PartInventory.InventoryID = R.c0"),
                       2, reserved, error)
           && ExecForRows(db, QStringLiteral("DELETE FROM VL_StockReservations WHERE ID IN (SELECT c0 FROM (%1) R)"), 1,
                          gone, error);
}

bool CDBAccess_StockReservations::CountByOwners(IDatabaseConnection &db, const QString &ownerTable,
                                                const QStringList &ownerIds, QHash<QString, int> &counts,
                                                QString &error)
{
    // K.Key is the owner ID being counted, so the owner table is the one value bound here.
    return CountForEachKey(db,
                           QStringLiteral(
                               "SELECT COUNT(*) FROM VL_StockReservations WHERE OwnerTable = ? AND OwnerID = K.Key"),
                           ownerIds, {BindText(ownerTable)}, counts, error);
}

bool CDBAccess_StockReservations::ListByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                              const QString &ownerId, QList<CDBRecord_StockReservation> &out,
                                              QString &error)
{
    return ListWhere(db, QStringLiteral("OwnerTable = ? AND OwnerID = ? ORDER BY DateAdded, ID"),
                     {BindText(ownerTable), BindText(ownerId)}, out, error);
}

bool CDBAccess_StockReservations::ListByOwnersOf(IDatabaseConnection &db, const QString &ownerTable,
                                                 const QString &ownerIdSelect, const QVariantList &values,
                                                 QList<CDBRecord_StockReservation> &out, QString &error)
{
    QVariantList bound{BindText(ownerTable)};
    // The ? of OwnerTable stands before those of the inner select, so its value has to come first.
    // The rows are sorted by date across all selected owners, so a caller that wants them per
    // owner has to group them.
    bound += values;
    return ListWhere(db, QStringLiteral("OwnerTable = ? AND OwnerID IN (%1) ORDER BY DateAdded, ID").arg(ownerIdSelect),
                     bound, out, error);
}

bool CDBAccess_StockReservations::ListByPart(IDatabaseConnection &db, const QString &partId,
                                             QList<CDBRecord_StockReservation> &out, QString &error)
{
    return ListWhere(db, QStringLiteral("PartID = ? ORDER BY InventoryID, DateAdded, ID"), {BindText(partId)}, out,
                     error);
}

bool ListReservationsOfOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &ownerIds,
                              QHash<QString, QList<CDBRecord_StockReservation>> &out, QString &error)
{
    out.clear();
    // Written into the statement, so that the IDs stay its one bound list and the owner index
    // serves it: only a word of letters.
    for (const QChar c : ownerTable) {
        // "customerOrders" passes; a quote, blank, digit or underscore is refused, so the word
        // cannot end the quoted text it is put into below.
        if (c.unicode() > 127 || !c.isLetter()) {
            error = QStringLiteral("no such owner of reservations");
            return false;
        }
    }
    // The third argument puts a "%1" back where %3 stood, which leaves the place for the IDs open
    // for ReadForKeys. All three go in through one arg call, because a further arg call would fill
    // that "%1".
    const CDBQueryResult result =
        ReadForKeys(db,
                    QStringLiteral("SELECT %1 FROM VL_StockReservations WHERE OwnerTable = '%2' AND OwnerID IN (%3) "
                                   "ORDER BY OwnerID, DateAdded, ID")
                        .arg(CDBRecord_StockReservation::Fields().Columns, ownerTable, QStringLiteral("%1")),
                    ownerIds);
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row) {
        CDBRecord_StockReservation reservation = CDBRecord_StockReservation::ReadRow(result, row);
        // out[...] is evaluated before the argument of append, so OwnerID is read while the row is
        // still whole. An owner without reservations gets no entry.
        out[reservation.OwnerID].append(std::move(reservation));
    }
    return true;
}

int CDBAccess_StockReservations::CountByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                              const QString &ownerId, QString &error)
{
    return QueryInt(db,
                    QStringLiteral("SELECT COUNT(*) FROM VL_StockReservations WHERE OwnerTable = ? AND OwnerID = ?"),
                    {BindText(ownerTable), BindText(ownerId)}, error);
}

bool CDBAccess_StockReservations::DeleteByPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_StockReservations WHERE PartID = ?"), {BindText(partId)},
                         error)
           == DBResult::Done;
}

QString ReservedForText(const QList<CDBRecord_StockReservation> &reservations, const CDBRecord_PartInventory &lot)
{
    QStringList pieces;
    for (const CDBRecord_StockReservation &reservation : reservations) {
        // The list may cover several lots, as the one from ListByPart does, so the others are
        // passed over.
        if (reservation.InventoryID != lot.InventoryID)
            continue;
        const QString who = reservation.Reason.isEmpty() ? reservation.OwnerID : reservation.Reason;
        // Reservations of 3 for "Order 12" and of 2 without a reason for owner A7 give "Order 12
        // (3), A7 (2)". One arg call fills both places, so a "%2" inside a reason stays as
        // written.
        pieces.append(QStringLiteral("%1 (%2)").arg(who, reservation.Quantity));
    }
    return pieces.join(QStringLiteral(", "));
}
