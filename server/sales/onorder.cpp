#include "server/sales/onorder.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"

bool OnOrderPartQuantities(IDatabaseConnection &db, QHash<QString, qint64> &parts, QString &error)
{
    return OnOrderPartQuantities(db, QString(), {}, parts, error);
}

bool OnOrderPartQuantities(IDatabaseConnection &db, const QString &partCondition, const QVariantList &values,
                           QHash<QString, qint64> &parts, QString &error)
{
    parts.clear();
    QVariantList bound{QStringLiteral("Ordered")};
    bound.append(values);
    const CDBQueryResult rows =
        db.Exec(QStringLiteral(
                    "SELECT l.PartID, l.Quantity, l.Received FROM VL_PurchaseOrderLines l WHERE l.PartID <> '' AND "
                    "(l.ProductID IS NULL OR l.ProductID = '') AND l.OrderID IN (SELECT o.ID FROM "
                    "VL_PurchaseOrders o WHERE o.Status = ?)")
                    + (partCondition.isEmpty() ? QString() : QStringLiteral(" AND ") + partCondition),
                bound);
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row) {
        const qint64 due = ThousandthsOrZero(RowText(rows, row, 1)) - ThousandthsOrZero(RowText(rows, row, 2));
        if (due > 0)
            parts[RowText(rows, row, 0)] += due;
    }
    return true;
}
