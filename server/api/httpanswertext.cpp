// The text of an answer's head as the HTTP layer writes it, and the small texts it answers
// with before any route is asked.
#include "server/api/httpserver.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"

#include <cstdio>
#include <ctime>

namespace {

struct StandardHeaders
{
    QByteArray plain;
    QByteArray secure;
};

const StandardHeaders &securityHeaderText()
{
    static const StandardHeaders text = [] {
        StandardHeaders t;
        HttpHeaderList plain;
        addSecurityHeaders(QStringLiteral("http"), plain);
        for (const auto &h : plain)
            t.plain += h.first + ": " + h.second + "\r\n";
        HttpHeaderList secure;
        addSecurityHeaders(QStringLiteral("https"), secure);
        for (const auto &h : secure)
            t.secure += h.first + ": " + h.second + "\r\n";
        return t;
    }();
    return text;
}

// The headers that frame the answer are the layer's own: one a route set would contradict them.
bool isFramingHeader(const QByteArray &name)
{
    static const QByteArray framing[] = {QByteArrayLiteral("Content-Length"), QByteArrayLiteral("Transfer-Encoding"),
                                         QByteArrayLiteral("Connection"), QByteArrayLiteral("Date")};
    for (const QByteArray &f : framing) {
        if (sameTextNoCase(name, f))
            return true;
    }
    return false;
}

// A header name is a token, a value holds no line break or NUL: anything else would end the
// head early and let the rest be read as headers or as another answer.
bool isWritableHeader(const HttpResponse::Header &header)
{
    if (header.first.isEmpty())
        return false;
    for (const char c : header.first) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || c == ':')
            return false;
    }
    for (const char c : header.second) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

void appendNumber(QByteArray &out, qint64 n)
{
    char digits[24];
    int at = int(sizeof digits);
    do {
        digits[--at] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    out.append(digits + at, int(sizeof digits) - at);
}

} // namespace

FirstBytes classifyFirstBytes(QByteArrayView bytes)
{
    // The longest method worth waiting for; past it, it is no request line we answer.
    constexpr qsizetype maxMethodLetters = 16;
    for (qsizetype i = 0; i < bytes.size() && i <= maxMethodLetters; ++i) {
        const char c = bytes[i];
        if (c == ' ' && i > 0)
            return FirstBytes::PlainHttp;
        if (c < 'A' || c > 'Z')
            return FirstBytes::Tls; // 0x16, a handshake record, among them
    }
    return bytes.size() > maxMethodLetters ? FirstBytes::Tls : FirstBytes::NeedMore;
}

QString useHttpsText(const QString &host, quint16 port)
{
    return QStringLiteral("This port speaks HTTPS: use https://%1:%2/ instead of http://.").arg(host).arg(port);
}

QByteArray httpDate()
{
    // The text changes once a second; every answer carries it.
    thread_local std::time_t cachedSecond = -1;
    thread_local QByteArray cached;
    const std::time_t now = std::time(nullptr);
    if (now != cachedSecond) {
        std::tm utc{};
        gmtime_r(&now, &utc);
        static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char text[40];
        std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                      months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
        cached = QByteArray(text);
        cachedSecond = now;
    }
    return cached;
}

QByteArray serializeAnswer(const HttpResponse &response, bool https, bool headOnly, bool close, bool confirmKeepAlive)
{
    QByteArray out = serializeAnswerHead(response, https, close, confirmKeepAlive);
    if (!headOnly)
        out += response.data();
    return out;
}

QByteArray serializeAnswerHead(const HttpResponse &response, bool https, bool close, bool confirmKeepAlive)
{
    const int status = int(response.statusCode());
    const QByteArray &data = response.data();
    const QByteArray &mimeType = response.mimeType();
    QByteArray out;
    out.reserve(256 + (data.size() <= answerPieceBytes ? data.size() : 0));
    out += "HTTP/1.1 ";
    appendNumber(out, status);
    out += ' ';
    out += reasonPhrase(status);
    out += "\r\n";
    if (!mimeType.isEmpty()) {
        out += "Content-Type: ";
        out += mimeType;
        out += "\r\n";
    }
    for (const HttpResponse::Header &header : response.headers()) {
        if (isFramingHeader(header.first))
            continue;
        if (!isWritableHeader(header)) {
            qCWarning(lcApi).noquote() << QStringLiteral("an answer's header %1 was left out: it is no valid header")
                                              .arg(QString::fromLatin1(header.first.left(64).toPercentEncoding()));
            continue;
        }
        out += header.first;
        out += ": ";
        out += header.second;
        out += "\r\n";
    }
    const StandardHeaders &standard = securityHeaderText();
    out += https ? standard.secure : standard.plain;
    out += "Content-Length: ";
    appendNumber(out, data.size());
    out += "\r\nDate: ";
    out += httpDate();
    out += "\r\n";
    if (close)
        out += "Connection: close\r\n";
    else if (confirmKeepAlive)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    return out;
}
