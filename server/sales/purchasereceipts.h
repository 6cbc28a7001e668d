#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// What came in of one line of a purchase order: its line's ID and the quantity, as sent.
struct PurchaseDeliveryLine
{
    QString LineID;
    QString Quantity;
};

// A delivery as a receive body brings it: {"lines": [{"lineId", "quantity"}, ...]} and
// "location1" to "location4". Every member is read as a text (anything else, or nothing,
// is the empty text); "lines" that is no array is no line, an element that is no object a
// line of two empty texts. locations holds the four texts as sent.
void PurchaseDeliveryFromJson(const QJsonObject &body, QList<PurchaseDeliveryLine> &delivery, QStringList &locations);
// The keys it reads, with their JSON types.
QList<QPair<QString, QString>> PurchaseDeliveryKeys();

// A purchase quantity in thousandths; a text that is no such number counts 0.
qint64 PurchaseQuantity(const QString &text);

// Why the purchasing engines refuse a database without transactions.
QString PurchaseNoTransactions();

// One lot a delivery made, as the history shows it.
struct CDBRecord_PurchaseReceiptLine
{
    QString LineID;
    QString LotID;
    QString Quantity; // as stored: 3 decimals for a part, a whole number for a product
    bool IsProduct = false;
    QString Name; // the order line's name in the summary; its ID once the line is gone
    QString Unit;
};

// One delivery of a purchase order, with its lines in the order's line order.
struct CDBRecord_PurchaseReceipt
{
    QString ID;
    QString OrderID;
    QString UserName;
    QString DateAdded;
    QString UndoneBy;
    QString DateUndone;
    QList<CDBRecord_PurchaseReceiptLine> Lines;
    QString WhyNot; // empty when it can be taken back, and once it was

    // "<quantity> [<unit>] <name>" per line, joined by ", "; a unit "each" is left out.
    QString WhatText() const;
    QJsonObject ToJson() const;
};

// The deliveries of purchase orders and their undoing.
class CDBAccess_PurchaseReceipts
{
public:
    // The order's deliveries, newest first (then by ID), each with its lines and why it
    // cannot be taken back. An ID of no order has none. False when the rows cannot be read.
    static bool History(IDatabaseConnection &db, const QString &orderId, QList<CDBRecord_PurchaseReceipt> &receipts,
                        QString &error);
    // The first reason the stock gives why the delivery cannot be taken back; empty when it can.
    static QString WhyNotUndoable(IDatabaseConnection &db, const CDBRecord_PurchaseReceipt &receipt);
    // Takes the delivery back: its lots lose what it brought, its lines' Received go down, the
    // receipt is marked and a "Received" order is "Ordered" again. CheckedWrite codes, with
    // the message for people in message.
    static int Undo(IDatabaseConnection &db, const QString &orderId, const QString &receiptId, const QString &userName,
                    const QString &date, QString &message, QString &error);
    // The receipt lines, receipts and lines of the order, inside the caller's transaction; the
    // lots its deliveries made stay. The record deletion's step before the order row goes.
    static bool DeleteForOrder(IDatabaseConnection &db, const QString &orderId, QString &error);
};
