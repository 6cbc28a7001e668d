/*
 * Holds one request as a single head text plus the places of its headers in it, so a lookup
 * compares names in place and copies only the value it returns. The full header list is built from
 * the same places when first asked for. fromParts writes such a head itself, so requests made from
 * parts go through the same lookups. The address helpers give IPv4 callers one form for tests,
 * logs and storage.
 */
#include "server/api/httprequest.h"

namespace {

// Changes A to Z only, whatever the locale; bytes above 127 stay as they are and must match
// exactly.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool sameTextNoCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a.at(i)) != asciiLower(b.at(i)))
            return false;
    }
    return true;
}

HttpMethod httpMethodFromName(QByteArrayView name)
{
    // Methods are case-sensitive: "get" is no GET.
    struct Known
    {
        const char *name;
        HttpMethod method;
    };
    static const Known known[] = {{"GET", HttpMethod::Get},     {"POST", HttpMethod::Post},
                                  {"PUT", HttpMethod::Put},     {"DELETE", HttpMethod::Delete},
                                  {"HEAD", HttpMethod::Head},   {"OPTIONS", HttpMethod::Options},
                                  {"PATCH", HttpMethod::Patch}, {"CONNECT", HttpMethod::Connect},
                                  {"TRACE", HttpMethod::Trace}};
    for (const Known &k : known) {
        // The lengths count too, so "GETX" matches nothing.
        if (name == QByteArrayView(k.name))
            return k.method;
    }
    return HttpMethod::Unknown;
}

// The offsets in fields must belong to this very head: the lookups slice by them.
HttpRequest::HttpRequest(HttpMethod method, QByteArray head, const HttpHeaderFields &fields, QUrl url,
                         QHostAddress remoteAddress)
    : requestMethod(method), headText(std::move(head)), fields(fields), requestUrl(std::move(url)),
      peer(std::move(remoteAddress))
{ }

// A separate flag marks the list as made, since an empty list is a valid result. The first call
// writes members of a const object without a lock, so two threads must not make it at once.
const HttpHeaderList &HttpRequest::headers() const
{
    if (!headerListMade) {
        headerList.reserve(fields.size());
        for (const HttpHeaderField &f : fields)
            headerList.append({headText.mid(f.nameAt, f.nameSize), headText.mid(f.valueAt, f.valueSize)});
        headerListMade = true;
    }
    return headerList;
}

// Records each place while the head grows. For "Host" with value "a", the name is at 0 with size
// 4, the value at 6 with size 1, and the next name starts at 9.
HttpRequest HttpRequest::fromParts(HttpMethod method, const QUrl &url, const HttpHeaderList &headers, QByteArray body,
                                   QHostAddress remoteAddress)
{
    QByteArray head;
    HttpHeaderFields fields;
    for (const auto &h : headers) {
        HttpHeaderField field;
        field.nameAt = head.size();
        field.nameSize = h.first.size();
        head += h.first;
        head += ": ";
        field.valueAt = head.size();
        field.valueSize = h.second.size();
        head += h.second;
        head += "\r\n";
        fields.append(field);
    }
    HttpRequest request(method, std::move(head), fields, url, std::move(remoteAddress));
    request.setBody(std::move(body));
    return request;
}

// An absent header and one with an empty value look the same here; hasHeader tells them apart.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    const QByteArrayView text(headText);
    for (const HttpHeaderField &f : fields) {
        if (sameTextNoCase(text.sliced(f.nameAt, f.nameSize), name))
            return headText.mid(f.valueAt, f.valueSize);
    }
    return QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    const QByteArrayView text(headText);
    for (const HttpHeaderField &f : fields) {
        if (sameTextNoCase(text.sliced(f.nameAt, f.nameSize), name))
            return true;
    }
    return false;
}

QHostAddress plainAddress(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bool mapped = false;
        const quint32 v4 = address.toIPv4Address(&mapped);
        if (mapped)
            return QHostAddress(v4);
    }
    return address;
}

QString addressText(const QHostAddress &address)
{
    // Each request counts and logs its caller by this text; callers come back again and
    // again, so the text of the last address is kept (per thread) instead of made anew.
    thread_local QHostAddress lastAddress;
    thread_local QString lastScope;
    thread_local QString lastText;
    thread_local bool known = false;
    // The scope is part of an IPv6 address's text, so two link-local addresses that differ only in
    // scope must not share the kept one.
    if (known && address == lastAddress && address.protocol() == lastAddress.protocol()
        && address.scopeId() == lastScope)
        return lastText;
    lastText = plainAddress(address).toString();
    lastAddress = address;
    lastScope = address.scopeId();
    known = true;
    return lastText;
}
