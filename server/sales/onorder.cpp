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
    // Of some parts, the lines are found by their part and each one's order looked up by its
    // key: the orders' status has no index, and the lines' product has one that the planner
    // would rather read (every part line) when the product is compared as it is.
    const CDBQueryResult rows =
        db.Exec(partCondition.isEmpty()
                    ? QStringLiteral(
                        "SELECT l.PartID, l.Quantity, l.Received FROM VL_PurchaseOrderLines l WHERE l.PartID <> '' AND "
                        "(l.ProductID IS NULL OR l.ProductID = '') AND l.OrderID IN (SELECT o.ID FROM "
                        "VL_PurchaseOrders o WHERE o.Status = ?)")
                    : QStringLiteral(
                          "SELECT l.PartID, l.Quantity, l.Received FROM VL_PurchaseOrderLines l JOIN "
                          "VL_PurchaseOrders o ON o.ID = l.OrderID WHERE o.Status = ? AND l.PartID <> '' AND "
                          "COALESCE(l.ProductID, '') = '' AND ")
                          + partCondition,
                bound);
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row)
        AddOnOrderLine(parts, RowText(rows, row, 0), RowText(rows, row, 1), RowText(rows, row, 2));
    return true;
}

void AddOnOrderLine(QHash<QString, qint64> &parts, const QString &partId, const QString &quantity,
                    const QString &received)
{
    const qint64 due = ThousandthsOrZero(quantity) - ThousandthsOrZero(received);
    if (due > 0)
        parts[partId] += due;
}
