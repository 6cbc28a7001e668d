#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// One line of a return request, in request order: the shipment line, how many came back (as
// the client wrote it) and whether they go back into stock.
struct CustomerReturnRequestLine
{
    QString lineId;
    QString quantity;
    bool restock = true;
};

// One line of a return as it is shown.
struct CDBRecord_CustomerReturnLine
{
    QString productId;
    QString productName; // the name (the ID without one) with the variant
    QString productNumber;
    QString quantity;
    QString unitPrice;
    QString lineTotal; // empty when it cannot be computed
    bool restocked = false;

    QJsonObject ToJson() const;
};

// One return of goods against a shipment, under its credit note (VL_CustomerReturns and its
// lines). Written once, never changed.
struct CDBRecord_CustomerReturn
{
    QString id;
    QString orderId;
    QString shipmentId;
    QString number; // the credit note's number as decimal text
    QString invoiceNumber;
    QString reason;
    QString userName;
    QString dateAdded;
    QString total;
    bool totalComplete = true;
    QList<CDBRecord_CustomerReturnLine> lines;

    // "CN-000007".
    QString CreditNumberText() const;
    // The pieces of all lines, and of the restocked ones; a text that is no number counts 0.
    int Pieces() const;
    int RestockedPieces() const;
    QJsonObject ToJson() const;
};

// The sentence that reports a recorded return.
QString CustomerReturnMessage(const CDBRecord_CustomerReturn &recorded);

// "Mug, Colour=Red": the name, and ", " and the variant text when there is one.
QString NameWithVariant(const QString &name, const QString &variant);

// What came back from the shipments of customer orders (VL_CustomerReturns and their
// lines). None of these starts a transaction but ReturnShipment: each runs inside its
// caller's.
class CDBAccess_CustomerReturns
{
public:
    // Records what came back of one shipment under the next credit note, putting the lines
    // that ask for it back into stock as new lots at the four locations; all in one
    // transaction (refused without transactions). CheckedWrite codes: NotFound without an
    // error text; out is complete with Done.
    static int ReturnShipment(IDatabaseConnection &db, const QString &orderId, const QString &shipmentId,
                              const QList<CustomerReturnRequestLine> &lines, const QStringList &locations,
                              const QString &reason, const QString &userName, const QString &date,
                              CDBRecord_CustomerReturn &out, QString &error);
    // The order's returns in credit-note order; the list is emptied first.
    static bool ListForOrder(IDatabaseConnection &db, const QString &orderId, QList<CDBRecord_CustomerReturn> &out,
                             QString &error);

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
