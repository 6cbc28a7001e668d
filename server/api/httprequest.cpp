#include "server/api/httprequest.h"

namespace {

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
        if (name == QByteArrayView(k.name))
            return k.method;
    }
    return HttpMethod::Unknown;
}

HttpRequest::HttpRequest(HttpMethod method, QByteArray head, const HttpHeaderFields &fields, QUrl url,
                         QHostAddress remoteAddress)
    : requestMethod(method), headText(std::move(head)), fields(fields), requestUrl(std::move(url)),
      peer(std::move(remoteAddress))
{ }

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

QByteArray HttpRequest::value(const QByteArray &name) const
{
    const QByteArrayView text(headText);
    for (const HttpHeaderField &f : fields) {
        if (sameTextNoCase(text.sliced(f.nameAt, f.nameSize), name))
            return headText.mid(f.valueAt, f.valueSize);
    }
    return QByteArray();
}

QByteArray HttpRequest::untrimmedValue(const QByteArray &name) const
{
    const QByteArrayView text(headText);
    for (const HttpHeaderField &f : fields) {
        if (!sameTextNoCase(text.sliced(f.nameAt, f.nameSize), name))
            continue;
        qsizetype end = f.valueAt + f.valueSize;
        while (end < text.size() && (text.at(end) == ' ' || text.at(end) == '\t'))
            ++end;
        return headText.mid(f.valueAt, end - f.valueAt);
    }
    return QByteArray();
}
