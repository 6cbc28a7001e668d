// The body of a posted stock count as its reader takes it: "lots" of {"inventoryId",
// "counted"} and a note. The JSON object is the input.
#include "fuzz/fuzzsupport.h"

#include "server/db/amounts.h"
#include "server/stock/partlot.h"
#include "server/stock/stockcounts.h"

#include <QJsonArray>
#include <QJsonDocument>

FUZZ_TARGET(stock_count_body)(const uint8_t *data, size_t size)
{
    const QJsonObject body = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    const QList<StockCountEntry> entries = ReadStockCountEntries(body);
    const QJsonValue lots = body.value(QStringLiteral("lots"));
    // Elements of any type count here, so [1, {}] has to give two entries; lots that are no array
    // give none.
    FUZZ_CHECK(entries.size() == (lots.isArray() ? lots.toArray().size() : 0), "one entry per element of the lots");

    StockCountResult result;
    for (const StockCountEntry &entry : entries) {
        const QString counted = entry.Counted.trimmed();
        QString error;
        if (!CheckQuantityText(counted, error)) {
            FUZZ_CHECK(!error.isEmpty(), "a refused count has a message");
            continue;
        }
        // Starting below zero makes the check fail if the parser reports success without setting
        // the value.
        qint64 value = -1;
        FUZZ_CHECK(ParseFixedDecimal(counted, 3, value) && value >= 0, "an accepted count reads as an amount");
        ++result.Counted;
        // Each accepted count is entered as a difference from 0, a count of 0 included, so Counted
        // and Differences grow together and the summary sees lists of any length.
        result.Differences.append(QStringLiteral("%1: 0 -> %2").arg(entry.InventoryID, FormatFixedDecimal(value, 3)));
    }
    const QString summary = result.SummaryText();
    FUZZ_CHECK(summary.endsWith(QLatin1Char('.')), "the summary is a sentence");
    // The JSON carries the number of differences, which must match the list it was made from.
    FUZZ_CHECK(result.ToJson().value(QStringLiteral("changed")).toInt() == result.Differences.size(),
               "changed counts the differences");
    return 0;
}
