// The bodies of the planning routes as their readers take them. Plan-assembly: "name" and
// "machineModel" as texts, "quantity" as a text or a JSON number, anything else as empty, all
// trimmed; apply-times: "machineModel" as it came when a text, else empty. Neither is ever
// refused. The JSON object is the input.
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

FUZZ_TARGET(plan_bodies)(const uint8_t *data, size_t size)
{
    const QJsonObject json = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    CPlanAssemblyBody body;
    body.Name = QStringLiteral("stale");
    QString error;
    FUZZ_CHECK(ReadPlanAssemblyBody(json, body, error), "a plan body is never refused: " + error);
    FUZZ_CHECK(body.Name == expected(json, "name", false), "the name is the text sent, trimmed");
    FUZZ_CHECK(body.MachineModel == expected(json, "machineModel", false), "the model is the text sent, trimmed");
    FUZZ_CHECK(body.Quantity == expected(json, "quantity", true), "the quantity is the text or number sent");

    CApplyTimesBody times;
    FUZZ_CHECK(ReadApplyTimesBody(json, times, error), "an apply-times body is never refused: " + error);
    const QJsonValue model = json.value(QStringLiteral("machineModel"));
    FUZZ_CHECK(times.MachineModel == (model.isString() ? model.toString() : QString()),
               "the model is the text sent, as it came");
    return 0;
}
