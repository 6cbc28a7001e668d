// The Host and Origin values that decide whether a request may use the local set-up mode.
// The whole input is one header value, tried as both.
#include "fuzz/fuzzsupport.h"

#include "server/api/guards.h"

#include <QUrl>

FUZZ_TARGET(local_setup_hosts)(const uint8_t *data, size_t size)
{
    const QByteArray value = fuzzBytes(data, size);
    const bool host = isLoopbackHostHeader(value);
    if (isLoopbackOrigin(value)) {
        const QUrl url(QString::fromLatin1(value.trimmed()));
        FUZZ_CHECK(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"), url.toString());
    }
    const HttpRequest request = HttpRequest::fromParts(HttpMethod::Get, QUrl(QStringLiteral("https://server/")),
                                                       {{QByteArrayLiteral("Host"), value}});
    FUZZ_CHECK(localSetupHostsAllowed(request) == host, QString::fromLatin1(value));
    return 0;
}
