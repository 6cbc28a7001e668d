/*
 * Reads the JSON bodies of ship and return requests into the structures the sales code works with,
 * and describes the keys those bodies may hold. The readers and the key lists use the same key
 * constants, so what is announced and what is read stay in step. Quantities remain text here; a
 * "restock" that is no boolean is the one thing refused.
 */
#include "server/sales/shippingbodies.h"

#include <QJsonArray>

#include <algorithm>

namespace {

const QString KeyLines = QStringLiteral("lines");
const QString KeyLineId = QStringLiteral("lineId");
const QString ShippingKeyQuantity = QStringLiteral("quantity");
const QString KeyRestock = QStringLiteral("restock");
const QString KeyShipmentId = QStringLiteral("shipmentId");
const QString KeyReason = QStringLiteral("reason");

// A JSON number is not converted: {"quantity": "5"} gives 5, while {"quantity": 5} gives the empty
// text.
QString TextOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// The objects of "lines" (anything but an array has none; an element that is no object is
// passed over).
QList<QJsonObject> LineObjects(const QJsonObject &body)
{
    QList<QJsonObject> objects;
    const QJsonArray lines = body.value(KeyLines).toArray();
    for (const QJsonValue &line : lines) {
        if (line.isObject())
            objects.append(line.toObject());
    }
    return objects;
}

} // namespace

QList<ShipRequestLine> ShipRequestFromJson(const QJsonObject &body, bool &namesLines)
{
    // Asked of the key, not of the list read: {"lines": []} and {"lines": "x"} both give no pairs
    // but still name lines, so a caller can tell them from a body that leaves the key out.
    namesLines = body.contains(KeyLines);
    QList<ShipRequestLine> pairs;
    for (const QJsonObject &line : LineObjects(body))
        pairs.append({TextOf(line, KeyLineId), TextOf(line, ShippingKeyQuantity)});
    return pairs;
}

QList<QPair<QString, QString>> ShipRequestKeys()
{
    return {{KeyLines, QStringLiteral("list of objects {`%1` text, `%2` text}; without it, all that is outstanding")
                           .arg(KeyLineId, ShippingKeyQuantity)}};
}

bool CustomerReturnRequest::AnyRestock() const
{
    // False for a return without lines.
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const CustomerReturnRequestLine &line) { return line.restock; });
}

bool CustomerReturnRequestFromJson(const QJsonObject &body, CustomerReturnRequest &request, QString &error)
{
    // Filled apart and handed over at the end, so a refused body leaves request as it was.
    CustomerReturnRequest read;
    read.shipmentId = TextOf(body, KeyShipmentId);
    read.reason = TextOf(body, KeyReason);
    // Four entries are appended whatever the body holds, so index 0 is "location1" and index 3 is
    // "location4"; an absent one is the empty text.
    for (int at = 1; at <= 4; ++at)
        read.locations.append(TextOf(body, QStringLiteral("location%1").arg(at)));
    for (const QJsonObject &line : LineObjects(body)) {
        const QJsonValue restock = line.value(KeyRestock);
        // A JSON null is neither undefined nor a boolean, so it is refused as well.
        if (!restock.isUndefined() && !restock.isBool()) {
            error = QStringLiteral("\"restock\" must be true or false.");
            return false;
        }
        read.lines.append({TextOf(line, KeyLineId), TextOf(line, ShippingKeyQuantity), restock.toBool(true)});
    }
    request = read;
    return true;
}

QList<QPair<QString, QString>> CustomerReturnRequestKeys()
{
    QList<QPair<QString, QString>> keys{{KeyShipmentId, QStringLiteral("text")}, {KeyReason, QStringLiteral("text")}};
    for (int at = 1; at <= 4; ++at)
        keys.append({QStringLiteral("location%1").arg(at), QStringLiteral("text")});
    keys.append({KeyLines, QStringLiteral("list of objects {`%1` text, `%2` text, `%3` true/false (true when absent)}")
                               .arg(KeyLineId, ShippingKeyQuantity, KeyRestock)});
    return keys;
}
