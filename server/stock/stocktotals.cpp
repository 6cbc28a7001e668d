/*
 * Adds up the lots of the given products in the database and returns the sums keyed by product ID,
 * replacing whatever the caller's map held.
 */
#include "server/stock/stocktotals.h"

#include "server/db/recordaccess.h"
#include "server/db/rowsets.h"

bool CDBAccess_ProductInventory::TotalsByProduct(IDatabaseConnection &db, const QStringList &productIds,
                                                 ProductStockTotals &totals, QString &error)
{
    totals.clear();
    // Lots of 10 with 4 reserved and 5 with none give 15 in stock and 11 free.
    const CDBQueryResult result =
        ReadForKeys(db,
                    QStringLiteral("SELECT ProductID, SUM(Quantity), SUM(Quantity - Reserved) "
                                   "FROM VL_ProductInventory WHERE ProductID IN (%1) "
                                   "GROUP BY ProductID"),
                    productIds);
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row) {
        CDBProductStockTotals product;
        product.InStock = result.Value(row, 1).toLongLong();
        product.Free = result.Value(row, 2).toLongLong();
        totals.insert(RowText(result, row, 0), product);
    }
    return true;
}
