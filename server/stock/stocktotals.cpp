#include "server/stock/stocktotals.h"

#include "server/db/recordaccess.h"

bool CDBAccess_ProductInventory::TotalsByProduct(IDatabaseConnection &db, ProductStockTotals &totals, QString &error)
{
    totals.clear();
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT ProductID, SUM(Quantity), SUM(Quantity - Reserved) FROM %1 GROUP BY ProductID")
                    .arg(QStringLiteral("VL_ProductInventory")));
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
