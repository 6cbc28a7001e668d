// The keys of a consequences or delete-several body as those routes read them: the JSON body
// guard, then readDeleteKeys. The request body is the input.
#include "fuzz/fuzzsupport.h"

#include "server/api/apiserver.h"
#include "server/api/deletekeys.h"
#include "server/config/serverconfig.h"

#include <QJsonArray>
#include <QSet>

namespace {

ApiServer &apiServer()
{
    static ServerConfig config;
    static ApiServer server(config);
    return server;
}

} // namespace

FUZZ_TARGET(delete_keys)(const uint8_t *data, size_t size)
{
    const HttpHeaderList headers{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    const HttpRequest request =
        HttpRequest::fromParts(HttpMethod::Post, QUrl(QStringLiteral("https://server/api/parts/consequences")), headers,
                               fuzzBytes(data, size));

    // The body step of the guard prologue, as the registry runs it for these routes.
    static const RouteAccess access = RouteAccess::anybody().withBody();
    RouteContext context(apiServer(), access, request, {});
    if (const GuardAnswer answer = apiServer().runPrologue(access, context)) {
        const int status = int(answer->statusCode());
        FUZZ_CHECK(status == 400 || status == 413, QString::number(status));
        return 0;
    }
    const QStringList keys = readDeleteKeys(context.body);
    FUZZ_CHECK(QSet<QString>(keys.begin(), keys.end()).size() == keys.size(), "each key once");
    FUZZ_CHECK(!keys.contains(QString()), "no empty key");
    // Every key is a text of the array, in the order of its first appearance.
    const QJsonArray array = context.body.value(QStringLiteral("keys")).toArray();
    qsizetype next = 0;
    for (const QJsonValue &element : array) {
        if (next < keys.size() && element.isString() && element.toString() == keys.at(next))
            ++next;
    }
    FUZZ_CHECK(next == keys.size(), "the keys in their order");
    FUZZ_CHECK(readDeleteKeys(QJsonObject{{QStringLiteral("keys"), QJsonArray::fromStringList(keys)}}) == keys,
               "the keys read back the same");
    return 0;
}
