// The body of drafting purchase orders from the reorder list as its route reads it: "parts" as
// a list of texts, an element that is no text an empty ID, anything else no list at all; never
// refused. The JSON object is the input.
#include "fuzz/fuzzsupport.h"

#include "server/sales/reorderlist.h"

#include <QJsonArray>
#include <QJsonDocument>

FUZZ_TARGET(reorder_draft_body)(const uint8_t *data, size_t size)
{
    const QJsonObject json = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    ReorderDraftBody body;
    body.Parts = QStringList{QStringLiteral("stale")};
    QString error;
    FUZZ_CHECK(ReorderDraftBodyFields().ReadChecked(json, body, error), "a drafting body is never refused");
    const QJsonValue parts = json.value(QStringLiteral("parts"));
    const QJsonArray list = parts.isArray() ? parts.toArray() : QJsonArray();
    FUZZ_CHECK(body.Parts.size() == list.size(), "one part ID per element of the list");
    for (qsizetype at = 0; at < list.size(); ++at) {
        const QJsonValue element = list.at(at);
        FUZZ_CHECK(body.Parts.at(at) == (element.isString() ? element.toString() : QString()),
                   "an ID as sent, else empty");
    }
    return 0;
}
