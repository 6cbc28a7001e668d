#pragma once

#include "server/sales/customerorder.h"
#include "server/sales/customerreturns.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What a ship request asks: one (line ID, quantity) pair per object of its "lines", in order,
// members read as texts (any other value is the empty text). namesLines says whether the body
// has "lines" at all: an empty list without them ships everything outstanding.
QList<ShipRequestLine> ShipRequestFromJson(const QJsonObject &body, bool &namesLines);
// The keys it reads, with their JSON types.
QList<QPair<QString, QString>> ShipRequestKeys();

// What a return request asks, members read as texts.
struct CustomerReturnRequest
{
    QString shipmentId;
    QString reason;
    QStringList locations; // "location1" to "location4"
    QList<CustomerReturnRequestLine> lines;

    bool AnyRestock() const;
};

// Reads a return request. A line's "restock" is true when absent; anything but a JSON boolean
// is refused ("\"restock\" must be true or false."), for a text such as "false" would put back
// into stock what the caller kept out.
bool CustomerReturnRequestFromJson(const QJsonObject &body, CustomerReturnRequest &request, QString &error);
// The keys it reads, with their JSON types.
QList<QPair<QString, QString>> CustomerReturnRequestKeys();
