#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

struct CDBRecord_ProductInventory;

// Fills lot from the body of a request that adds a lot (every field) or changes one (only
// the keys present; the product is never read), through the lot's field table. False with
// the sentence for people when the quantity is no whole number.
bool readLotBody(const QJsonObject &body, bool adding, CDBRecord_ProductInventory &lot, QString &error);

// The kind of history row that a change's "movement" names: "used", "received", "adjusted",
// or empty to let the direction decide. False with the sentence for people for anything else.
bool readMovementKind(const QJsonValue &movement, QString &kind, QString &error);
