/*
 * Answers questions about an order's stored returns and deletes them, with every statement keyed
 * by OrderID. The three methods share no state. A failed statement copies the database's text into
 * error and ends the method at once; on success error is left as it was.
 */
#include "server/sales/customerreturns.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/sqlhelpers.h"

bool CDBAccess_CustomerReturns::ReturnedPerShipmentLine(IDatabaseConnection &db, const QString &orderId,
                                                        QHash<QString, int> &returned, QString &error)
{
    returned.clear();
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT ShipmentLineID, Quantity FROM VL_CustomerReturnLines WHERE OrderID = ?"),
                {BindText(orderId)});
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    for (int row = 0; row < result.Rows.size(); ++row) {
        // Several returns can name one shipment line, so quantities are added up: rows of 2 and 3
        // give 5. The first row of a line starts from the 0 that operator[] creates.
        returned[result.Value(row, 0).toString()] += int(WholeNumberOrZero(result.Value(row, 1).toString()));
    }
    return true;
}

int CDBAccess_CustomerReturns::CountForOrder(IDatabaseConnection &db, const QString &orderId, QString &error)
{
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT COUNT(*) FROM VL_CustomerReturns WHERE OrderID = ?"), {BindText(orderId)});
    if (!result.Ok) {
        error = result.Error;
        return -1;
    }
    // COUNT(*) gives one row even when nothing matches, so 0 means no returns and only -1 means
    // failure.
    return result.Value(0, 0).toInt();
}

bool CDBAccess_CustomerReturns::DeleteForOrder(IDatabaseConnection &db, const QString &orderId, QString &error)
{
    // Lines first: a failure between the two never leaves lines without their return.
    for (const char *table : {"VL_CustomerReturnLines", "VL_CustomerReturns"}) {
        const CDBQueryResult result =
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE OrderID = ?").arg(QLatin1String(table)), {BindText(orderId)});
        if (!result.Ok) {
            error = result.Error;
            return false;
        }
    }
    return true;
}
