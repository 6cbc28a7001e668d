#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One line of a shipment as it is read back (VL_CustomerShipmentLines): what was sent of one
// order line, at the price and with the variant of the day it was sent.
struct CDBRecord_CustomerShipmentLine
{
    QString ID;
    QString ProductID;
    QString productName; // the name (the ID without one) and ", " and the variant text
    QString productNumber;
    QString Quantity;
    QString UnitPrice;
    QString lineTotal; // empty when it cannot be computed
    int returned = 0;

    // The quantity as a whole number less what came back, never below 0.
    int Returnable() const;
    QJsonObject ToJson() const;
};

// One shipment (VL_CustomerShipments) with its lines, by name without case.
struct CDBRecord_CustomerShipment
{
    QString ID;
    QString OrderID;
    QString Number; // the invoice number as decimal text
    QString UserName;
    QString DateAdded;
    QList<CDBRecord_CustomerShipmentLine> lines;
    QString total;
    bool totalComplete = true;

    QJsonObject ToJson() const;
};
