#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One line of an order as its summary shows it; every count is a whole number.
struct CustomerOrderSummaryLine
{
    QString lineId;
    QString productId;
    QString productName;
    QString productNumber;
    QString variant;
    int ordered = 0;
    int shipped = 0;
    int outstanding = 0;
    QString unitPrice;
    QString lineTotal; // empty without a unit price or a value

    QJsonObject ToJson() const;
};

// What an order needs from stock: a finished product (counts) or a part (3 decimals).
struct CustomerOrderNeed
{
    QString partId; // the product's ID for a finished product
    QString partName;
    QString unit;
    QString needed;
    QString reserved;
    QString free;
    bool finished = false;

    QJsonObject ToJson() const;
};

// A product whose bill of parts is too large to count: what the order needs of it is shown as
// the finished product, with the sentence that says why ("notCounted" of the summary).
struct CustomerOrderNotCounted
{
    QString productId;
    QString message;

    QJsonObject ToJson() const;
};

// The working view of one customer order: its lines and total, and what it needs from
// stock (for a reserved order, what it holds).
struct CustomerOrderSummary
{
    QString status;
    int lineCount = 0;
    int outstandingLines = 0;
    bool anyShipped = false;
    QList<CustomerOrderSummaryLine> lines;
    QString total;
    bool totalComplete = true;
    QList<CustomerOrderNeed> needs;
    QList<CustomerOrderNotCounted> notCounted; // each product once, in line order

    QJsonObject ToJson() const;
};
