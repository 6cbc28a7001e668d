#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One line of a purchase order as its summary shows it; quantities are decimal text with at
// most 3 decimals.
struct PurchaseOrderSummaryLine
{
    QString LineID;
    QString PartID; // empty for a product line
    QString Name;   // the part's name, or the product's with its variant
    QString PartNumber;
    QString Unit; // empty for a product line
    bool WholeUnits = true;
    QString Ordered;
    QString Received;
    QString Outstanding;
    QString UnitCost;
    QString LineTotal; // empty without a unit cost or a value
    QString ProductID;
    QString VariantID;
    QString Variant;

    QJsonObject ToJson() const;
};

// The working view of one purchase order: its status, lines and total.
struct PurchaseOrderSummary
{
    QString Status;
    QString Total;
    bool TotalComplete = true;
    int OutstandingLines = 0;
    bool AnyReceived = false;
    QList<PurchaseOrderSummaryLine> Lines;

    QJsonObject ToJson() const;
    // The index of the first line of lineId; the number of lines when there is none.
    static qsizetype LinePosition(const PurchaseOrderSummary &summary, const QString &lineId);
};
