// The bodies of shipping and returning goods as their readers take them: the ship body's
// "lines" of {"lineId", "quantity"} texts, and the return body with its shipment, reason,
// four locations and "lines" of {"lineId", "quantity", "restock"}. The JSON object is the input.
#include "fuzz/fuzzsupport.h"

#include "server/sales/shippingbodies.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// toArray() gives an empty array for a value that is no array, so missing or malformed lines count
// 0; [{}, 1, {}] counts 2.
int objectsIn(const QJsonValue &lines)
{
    int objects = 0;
    for (const QJsonValue &line : lines.toArray())
        objects += line.isObject() ? 1 : 0;
    return objects;
}

} // namespace

FUZZ_TARGET(shipping_bodies)(const uint8_t *data, size_t size)
{
    const QJsonObject body = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    const QJsonValue lines = body.value(QStringLiteral("lines"));

    bool namesLines = false;
    // The reader must tell a body without lines from one whose lines are empty: both give an empty
    // list, and namesLines alone differs.
    const QList<ShipRequestLine> shipped = ShipRequestFromJson(body, namesLines);
    FUZZ_CHECK(namesLines == body.contains(QStringLiteral("lines")), "whether the body names lines");
    FUZZ_CHECK(shipped.size() == objectsIn(lines), "one pair per object of the lines");

    CustomerReturnRequest request;
    QString error;
    const bool read = CustomerReturnRequestFromJson(body, request, error);
    // An absent restock reads as undefined and is allowed, while an explicit null is neither
    // undefined nor a boolean and has to be refused.
    bool anyNonBoolean = false;
    for (const QJsonValue &line : lines.toArray()) {
        const QJsonValue restock = line.toObject().value(QStringLiteral("restock"));
        anyNonBoolean = anyNonBoolean || (line.isObject() && !restock.isUndefined() && !restock.isBool());
    }
    FUZZ_CHECK(read != anyNonBoolean, "a restock of another type than a boolean, and only that, is refused");
    if (!read) {
        FUZZ_CHECK(error == QStringLiteral("\"restock\" must be true or false."), "the refusal's sentence");
        return 0;
    }
    FUZZ_CHECK(request.locations.size() == 4, "four locations");
    FUZZ_CHECK(request.lines.size() == objectsIn(lines), "one line per object of the lines");
    int restocked = 0;
    // Index into request.lines, which holds objects only. For [7, {...}] the object at array index
    // 1 is compared with request.lines.at(0), so at moves on only after an object.
    int at = 0;
    for (const QJsonValue &line : lines.toArray()) {
        if (!line.isObject())
            continue;
        const QJsonObject object = line.toObject();
        // The default of true can apply only to an absent restock here, because a body with
        // another non-boolean value has already returned above.
        const bool restock = object.value(QStringLiteral("restock")).toBool(true);
        FUZZ_CHECK(request.lines.at(at).restock == restock, "absent restock is true, a boolean is itself");
        const QJsonValue quantity = object.value(QStringLiteral("quantity"));
        // A number such as 5 has to arrive as empty text, not as "5".
        FUZZ_CHECK(request.lines.at(at).quantity == (quantity.isString() ? quantity.toString() : QString()),
                   "a quantity is taken only as text");
        restocked += restock ? 1 : 0;
        ++at;
    }
    FUZZ_CHECK(request.AnyRestock() == (restocked > 0), "the products right is asked exactly when a line restocks");
    return 0;
}
