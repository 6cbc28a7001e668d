/*
 * Hands out free product pieces, counted as quantity less reserved, for a key of product and
 * variant. Setting aside and taking share one path: the key's lots are listed, their free pieces
 * are summed against the number wanted, and the lots are then drawn down in turn inside one unit
 * of work. Setting aside adds a reservation row and raises the lot's Reserved by the same number,
 * and releasing undoes both, so the rows and the column must change together. Taking lowers the
 * lot's Quantity instead.
 */
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"
#include "server/stock/stocktotals.h"

#include <QUuid>

namespace {

const QString LotsTable = QStringLiteral("VL_ProductInventory");
const QString ReservationsTable = QStringLiteral("VL_ProductReservations");

int FreeOf(const CDBRecord_ProductInventory &lot)
{
    return lot.Quantity - lot.Reserved;
}

// The free pieces of the lots, or false with the refusal when n is below 1 or more than them.
bool EnoughFree(const QList<CDBRecord_ProductInventory> &lots, int n, const QString &refusal, const QString &productId,
                QString &error)
{
    // 64 bits wide, because lots at the limit of 999999 pieces would overflow an int sum from the
    // 2148th on. A lot with more reserved than it holds counts negative: free pieces of 5 and -2
    // sum to 3, so 4 are refused.
    qint64 free = 0;
    for (const CDBRecord_ProductInventory &lot : lots)
        free += FreeOf(lot);
    if (n >= 1 && free >= n)
        return true;
    error = refusal.arg(n).arg(productId);
    return false;
}

// Hands n free pieces of the key's lots to share(lot, pieces) in one unit of work, oldest lot
// first: each lot with free pieces gives as many as it has, or what is still wanted. When
// fewer are free nothing is written and the error is refusal (worded with n and the product);
// a share that answers false ends the unit and rolls it back.
template <typename Share>
bool ShareOutFreeOfKey(IDatabaseConnection &db, const QString &key, int n, const QString &refusal, QString &productId,
                       QString &error, Share share)
{
    QList<CDBRecord_ProductInventory> lots;
    if (!CDBAccess_ProductInventory::ListLotsOfKey(db, key, productId, lots, error))
        return false;
    // Checked before the unit opens, so a refusal writes nothing. The sum is never more than the
    // lots with free pieces hold, so once it passes, the loop can reach zero still wanted.
    if (!EnoughFree(lots, n, refusal, productId, error))
        return false;
    return RunAsOneUnitOk(db, error, [&] {
        int still = n;
        for (const CDBRecord_ProductInventory &lot : std::as_const(lots)) {
            // Lots with 3, 0 and 4 pieces free and 5 wanted give 3, nothing and 2. A lot with a
            // negative number free is skipped like one with none.
            const int take = qMin(still, FreeOf(lot));
            if (take <= 0)
                continue;
            if (!share(lot, take))
                return false;
            still -= take;
            if (still == 0)
                return true;
        }
        return true;
    });
}

} // namespace

// A key without a variant matches the lots without a variant, not all lots of the product. The
// lots keep the order in which ListLotsOfProduct gives them, which decides the lot that is drawn
// on first. productId is filled even when the listing fails.
bool CDBAccess_ProductInventory::ListLotsOfKey(IDatabaseConnection &db, const QString &key, QString &productId,
                                               QList<Lot> &lots, QString &error)
{
    QString variantId;
    SplitProductVariantKey(key, productId, variantId);
    QList<Lot> all;
    lots.clear();
    if (!ListLotsOfProduct(db, productId, all, error))
        return false;
    for (const Lot &lot : all) {
        if (lot.VariantID == variantId)
            lots.append(lot);
    }
    return true;
}

bool CDBAccess_ProductInventory::FreeByProductVariant(IDatabaseConnection &db, ProductVariantQuantities &free,
                                                      QString &error)
{
    free.clear();
    // NULL and empty variants are grouped as one; as two groups they would give the same key, and
    // the second insert would replace the first.
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT ProductID, COALESCE(VariantID, ''), SUM(Quantity - Reserved) FROM %1 GROUP BY "
                               "ProductID, COALESCE(VariantID, '')")
                    .arg(LotsTable));
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row) {
        const int pieces = RowInt(result, row, 2);
        if (pieces > 0)
            free.insert(MakeProductVariantKey(RowText(result, row, 0), RowText(result, row, 1)), pieces);
    }
    return true;
}

bool CDBAccess_ProductInventory::ReservedByProductVariant(IDatabaseConnection &db, const QString &ownerTable,
                                                          const QString &ownerId, ProductVariantQuantities &held,
                                                          QString &error)
{
    held.clear();
    // A reservation whose lot is gone counts under the product without variant.
    const CDBQueryResult result =
        db.Exec(QStringLiteral(
                    "SELECT R.ProductID, COALESCE(L.VariantID, ''), SUM(R.Quantity) FROM %1 R LEFT JOIN %2 L "
                    "ON L.ID = R.InventoryID WHERE R.OwnerTable = ? AND R.OwnerID = ? GROUP BY R.ProductID, "
                    "COALESCE(L.VariantID, '')")
                    .arg(ReservationsTable, LotsTable),
                {BindText(ownerTable), BindText(ownerId)});
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row)
        held.insert(MakeProductVariantKey(RowText(result, row, 0), RowText(result, row, 1)), RowInt(result, row, 2));
    return true;
}

bool CDBAccess_ProductInventory::Reserve(IDatabaseConnection &db, const QString &key, int n, const QString &ownerTable,
                                         const QString &ownerId, const QString &reason, const QString &userName,
                                         const QString &dateAdded, QString &error)
{
    // Filled by ShareOutFreeOfKey from the key before it calls setAside, which is why setAside
    // captures it by reference.
    QString productId;
    const auto setAside = [&](const Lot &lot, int take) {
        const CDBQueryResult inserted =
            db.Exec(QStringLiteral("INSERT INTO %1 (ID, InventoryID, ProductID, Quantity, OwnerTable, OwnerID, Reason, "
                                   "UserName, DateAdded) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(ReservationsTable),
                    {QUuid::createUuid().toString(QUuid::WithoutBraces), BindText(lot.ID), BindText(productId), take,
                     BindText(ownerTable), BindText(ownerId), BindText(reason.left(ProductLotLimits::Note)),
                     BindText(userName), BindText(dateAdded)});
        // Adds to the stored column, so the Reserved that was read with the lots is not written
        // back. Both statements use the same take, which keeps the row and the column in step.
        const CDBQueryResult updated =
            db.Exec(QStringLiteral("UPDATE %1 SET Reserved = Reserved + ? WHERE ID = ?").arg(LotsTable),
                    {take, BindText(lot.ID)});
        // Either failure ends the unit and rolls back the shares of earlier lots too; when both
        // fail, the insert's error is the one told.
        if (!inserted.Ok || !updated.Ok) {
            error = !inserted.Ok ? inserted.Error : updated.Error;
            return false;
        }
        return true;
    };
    return ShareOutFreeOfKey(db, key, n, QStringLiteral("there are not %1 of product %2 free to set aside"), productId,
                             error, setAside);
}

bool CDBAccess_ProductInventory::ReleaseReservationsOfOwner(IDatabaseConnection &db, const QString &ownerTable,
                                                            const QString &ownerId, QString &error)
{
    const CDBQueryResult held =
        db.Exec(QStringLiteral("SELECT InventoryID, Quantity FROM %1 WHERE OwnerTable = ? AND OwnerID = ?")
                    .arg(ReservationsTable),
                {BindText(ownerTable), BindText(ownerId)});
    if (!held.Ok) {
        error = held.Error;
        return false;
    }
    return RunAsOneUnitOk(db, error, [&] {
        for (int row = 0; row < held.Rows.size(); ++row) {
            // Rows are released one at a time: two rows of 3 and 2 on a lot with 5 reserved bring
            // it to 2 and then to 0.
            const int quantity = RowInt(held, row, 1);
            // A lot that is gone is simply not updated; Reserved never goes below 0.
            const CDBQueryResult updated =
                db.Exec(QStringLiteral(
                            "UPDATE %1 SET Reserved = CASE WHEN Reserved > ? THEN Reserved - ? ELSE 0 END WHERE ID = ?")
                            .arg(LotsTable),
                        {quantity, quantity, BindText(RowText(held, row, 0))});
            if (!updated.Ok) {
                error = updated.Error;
                return false;
            }
        }
        const CDBQueryResult deleted =
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE OwnerTable = ? AND OwnerID = ?").arg(ReservationsTable),
                    {BindText(ownerTable), BindText(ownerId)});
        if (!deleted.Ok) {
            error = deleted.Error;
            return false;
        }
        return true;
    });
}

// value is added to and not reset, so one value can total several calls. It is counted before each
// lot is written, so it holds only when Take answers true.
bool CDBAccess_ProductInventory::Take(IDatabaseConnection &db, const QString &key, int n, const QString &kind,
                                      const QString &userName, const QString &note, const QString &dateAdded,
                                      CDBTakenValue &value, QString &error)
{
    QString productId;
    const auto takeFrom = [&](const Lot &lot, int take) {
        qint64 cents = 0;
        // A lot without a usable unit cost is still taken; it adds no cents and marks the total as
        // incomplete.
        if (lot.UnitCost.isEmpty() || !LineValueCents(QString::number(take), lot.UnitCost, cents))
            value.Complete = false;
        else
            value.Cents += cents;
        // The lots are read-only here, so a copy carries the new quantity. take is at most the
        // lot's free pieces, so Quantity does not fall below Reserved: a lot of 10 with 4 reserved
        // gives at most 6.
        Lot changed = lot;
        changed.Quantity -= take;
        return UpdateLot(db, changed, kind, userName, note, dateAdded, error) == DBResult::Done;
    };
    return ShareOutFreeOfKey(db, key, n, QStringLiteral("there are not %1 of product %2 free to take"), productId,
                             error, takeFrom);
}
