// The body of an assembly's reserve as its reader takes it: "lots" of {"inventoryId",
// "quantity"}, texts only. The JSON object is the input.
#include "fuzz/fuzzsupport.h"

#include "server/db/amounts.h"
#include "server/production/assembly.h"

#include <QJsonArray>
#include <QJsonDocument>

FUZZ_TARGET(reserve_body)(const uint8_t *data, size_t size)
{
    const QJsonObject body = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    const QList<CDBChosenLot> chosen = ChosenLotsFromJson(body);
    const QJsonValue lots = body.value(QStringLiteral("lots"));
    FUZZ_CHECK(chosen.size() == (lots.isArray() ? lots.toArray().size() : 0), "one choice per element of the lots");
    for (qsizetype at = 0; at < chosen.size(); ++at) {
        const QJsonValue quantity = lots.toArray().at(at).toObject().value(QStringLiteral("quantity"));
        FUZZ_CHECK(chosen.at(at).second == (quantity.isString() ? quantity.toString() : QString()),
                   "a quantity is taken only as text");
        // What reserving makes of the amount: a reading one is never negative.
        qint64 amount = -1;
        if (ParseFixedDecimal(chosen.at(at).second.trimmed(), 3, amount))
            FUZZ_CHECK(amount >= 0, "an amount read is not negative");
    }
    return 0;
}
