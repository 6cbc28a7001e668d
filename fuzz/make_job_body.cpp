// The body of a make-job request as its reader takes it: "name" must be a text when it is
// there; nothing else counts. The JSON object is the input.
#include "fuzz/fuzzsupport.h"

#include "server/production/jobtemplate.h"

#include <QJsonDocument>

FUZZ_TARGET(make_job_body)(const uint8_t *data, size_t size)
{
    const QJsonObject body = QJsonDocument::fromJson(fuzzBytes(data, size)).object();
    QString name = QStringLiteral("stale");
    QString error;
    const bool read = JobNameFromBody(body, name, error);
    const QJsonValue value = body.value(QStringLiteral("name"));
    FUZZ_CHECK(read == (!body.contains(QStringLiteral("name")) || value.isString()), "only a text name is taken");
    FUZZ_CHECK(read || !error.isEmpty(), "a refused body has a message");
    FUZZ_CHECK(read ? name == value.toString() : name.isEmpty(), "the name is the text sent, or none");
    return 0;
}
