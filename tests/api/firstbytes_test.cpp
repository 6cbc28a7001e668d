/*
 * Checks how the first bytes that arrive are classified: as plain HTTP, as TLS, or as too few to
 * tell yet.
 */
#include "server/api/httpserver.h"

#include <gtest/gtest.h>

TEST(FirstBytes, TellsTlsFromAPlainRequestLine)
{
    struct Case
    {
        QByteArray bytes;
        FirstBytes kind;
    };
    // Sixteen capital letters may still be a method waiting for its space; a seventeenth, a
    // lower-case letter or a leading blank gives Tls.
    const Case cases[] = {
        {"", FirstBytes::NeedMore},
        {"G", FirstBytes::NeedMore},
        {"OPTIONS", FirstBytes::NeedMore},
        {"GET ", FirstBytes::PlainHttp},
        {"GET /api/health HTTP/1.1\r\n", FirstBytes::PlainHttp},
        {"M-SEARCH * HTTP/1.1", FirstBytes::Tls}, // not a method we take for HTTP
        {QByteArray("\x16\x03\x01\x02\x00", 5), FirstBytes::Tls},
        {" GET", FirstBytes::Tls},
        {"get / HTTP/1.1", FirstBytes::Tls},
        {QByteArray(16, 'A'), FirstBytes::NeedMore},
        {QByteArray(16, 'A') + ' ', FirstBytes::PlainHttp},
        {QByteArray(17, 'A'), FirstBytes::Tls},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(classifyFirstBytes(c.bytes), c.kind);
    }
}
