#pragma once

#include <QHash>
#include <QString>

class IDatabaseConnection;

// What came back from the shipments of customer orders (VL_CustomerReturns and their
// lines). None of these starts a transaction: each runs inside its caller's.
class CDBAccess_CustomerReturns
{
public:
    // Pieces returned per shipment line of the order; lines with none have no entry. The
    // map is emptied first. False with the error text on a failure.
    static bool ReturnedPerShipmentLine(IDatabaseConnection &db, const QString &orderId, QHash<QString, int> &returned,
                                        QString &error);
    // The order's returns; -1 with the error text on a failure.
    static int CountForOrder(IDatabaseConnection &db, const QString &orderId, QString &error);
    // The order's return lines, then its returns; stops at the first failure. Lots that
    // restocking made stay where they are.
    static bool DeleteForOrder(IDatabaseConnection &db, const QString &orderId, QString &error);
};
