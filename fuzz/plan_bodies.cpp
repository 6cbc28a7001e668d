// The body of a plan-assembly request as its reader takes it: "name" and "machineModel" as
// texts, "quantity" as a text or a JSON number, anything else as empty, all trimmed; a body
// is never refused. The JSON object is the input.
#include "fuzz/fuzzsupport.h"

#include "server/machines/planroutes.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>

namespace {

// What a key of the body must read as.
QString expected(const QJsonObject &json, const char *key, bool numbers)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (numbers && value.isDouble())
        return value.toVariant().toString().trimmed();
    return value.isString() ? value.toString().trimmed() : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject json = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    CPlanAssemblyBody body;
    body.Name = QStringLiteral("stale");
    QString error;
    FUZZ_CHECK(ReadPlanAssemblyBody(json, body, error), "a plan body is never refused: " + error);
    FUZZ_CHECK(body.Name == expected(json, "name", false), "the name is the text sent, trimmed");
    FUZZ_CHECK(body.MachineModel == expected(json, "machineModel", false), "the model is the text sent, trimmed");
    FUZZ_CHECK(body.Quantity == expected(json, "quantity", true), "the quantity is the text or number sent");
    return 0;
}
