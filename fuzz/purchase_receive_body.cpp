// The body of a purchase order's receive as its reader takes it: "lines" of {"lineId",
// "quantity"} and the four locations, texts only. The JSON object is the input.
#include "fuzz/fuzzsupport.h"

#include "server/sales/purchasereceipts.h"

#include <QJsonArray>
#include <QJsonDocument>

FUZZ_TARGET(purchase_receive_body)(const uint8_t *data, size_t size)
{
    const QJsonObject body = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    QList<PurchaseDeliveryLine> delivery;
    QStringList locations;
    PurchaseDeliveryFromJson(body, delivery, locations);
    const QJsonValue lines = body.value(QStringLiteral("lines"));
    FUZZ_CHECK(delivery.size() == (lines.isArray() ? lines.toArray().size() : 0), "one line per element of the lines");
    FUZZ_CHECK(locations.size() == 4, "always four locations");
    for (qsizetype at = 0; at < delivery.size(); ++at) {
        const QJsonObject element = lines.toArray().at(at).toObject();
        const QJsonValue quantity = element.value(QStringLiteral("quantity"));
        FUZZ_CHECK(delivery.at(at).Quantity == (quantity.isString() ? quantity.toString() : QString()),
                   "a quantity is taken only as text");
        // What receiving makes of the amount: one that reads is never negative.
        FUZZ_CHECK(PurchaseQuantity(delivery.at(at).Quantity) >= 0, "an amount read is not negative");
    }
    return 0;
}
