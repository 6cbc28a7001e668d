// The body of a machine's status change as its route reads it: "status" and "reason" as
// texts, anything else about them read as empty; never refused. The JSON object is the input.
#include "fuzz/fuzzsupport.h"

#include "server/machines/machineroutes.h"
#include "server/machines/machinestatus.h"

#include <QJsonDocument>

FUZZ_TARGET(machine_status_body)(const uint8_t *data, size_t size)
{
    const QJsonObject json = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    CMachineStatusBody body;
    body.Status = QStringLiteral("stale");
    QString error;
    FUZZ_CHECK(MachineStatusBodyFields().ReadChecked(json, body, error), "a status body is never refused");
    for (const auto &[key, text] :
         {std::pair{QStringLiteral("status"), body.Status}, std::pair{QStringLiteral("reason"), body.Reason}}) {
        const QJsonValue value = json.value(key);
        FUZZ_CHECK(text == (value.isString() ? value.toString() : QString()), "a text as sent, else empty");
    }
    const QString word = CanonicalMachineStatus(body.Status);
    FUZZ_CHECK(word.isEmpty() || MachineStatuses().contains(word), "only a status word is taken");
    return 0;
}
