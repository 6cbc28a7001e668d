// The first bytes of an HTTPS connection, as the server tells a TLS handshake from a plain
// HTTP request line: once a prefix is decided, more bytes never change the verdict.
#include "fuzz/fuzzsupport.h"

#include "server/api/httpserver.h"

FUZZ_TARGET(first_bytes)(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const FirstBytes whole = classifyFirstBytes(bytes);
    for (qsizetype n = 0; n <= bytes.size(); ++n) {
        const FirstBytes prefix = classifyFirstBytes(QByteArrayView(bytes).first(n));
        if (prefix != FirstBytes::NeedMore) {
            FUZZ_CHECK(prefix == whole, QString::number(n));
            break;
        }
    }
    if (whole == FirstBytes::PlainHttp)
        FUZZ_CHECK(bytes.at(0) >= 'A' && bytes.at(0) <= 'Z', QString());
    return 0;
}
