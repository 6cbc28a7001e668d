// The same request stream through our HTTP framer and through llhttp, a widely used
// parser: where both take a request, they must read it alike (method, target, version,
// headers, body). Where one refuses what the other takes, nothing is wrong: ours is the
// stricter on purpose. A difference in what both take is a request that a proxy in front of
// us could read as another one (request smuggling).
#include "fuzz/fuzzsupport.h"

#include "server/api/requestlimits.h"

#include <llhttp.h>

#include <QList>

namespace {

struct Parsed
{
    QByteArray method;
    QByteArray target;
    int minorVersion = 1;
    HttpHeaderList headers;
    QByteArray body;
    bool closeAfter = false;
};

QByteArray withoutTrailingBlanks(QByteArray value)
{
    while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t'))
        value.chop(1);
    return value;
}

// Our framer over the whole stream: the requests it frames to their end, up to its first
// refusal, and only as far as the connection would go on (not past one that closes it).
QList<Parsed> oursOf(QByteArrayView stream)
{
    HttpRequestFramer framer;
    framer.append(stream);
    QList<Parsed> out;
    Parsed current;
    for (;;) {
        const HttpRequestFramer::Event event = framer.next();
        if (event == HttpRequestFramer::Event::NeedMore || event == HttpRequestFramer::Event::Refused)
            return out;
        const HttpRequestFramer::Head &head = framer.head();
        if (event == HttpRequestFramer::Event::Head) {
            current = Parsed();
            current.method = head.method.toByteArray();
            current.target = head.target.toByteArray();
            current.minorVersion = head.minorVersion;
            const HttpRequest view(HttpMethod::Unknown, head.text, head.fields, QUrl(), QHostAddress());
            current.headers = view.headers();
            current.closeAfter = head.closeAfter;
            framer.readBody(1 << 20);
            continue;
        }
        current.body = framer.takeBody();
        out.append(current);
        if (current.closeAfter)
            return out;
    }
}

// llhttp's reading, through its callbacks.
struct Reference
{
    QList<Parsed> done;
    Parsed current;
    QByteArray field;
    QByteArray value;
    bool inValue = false;
    bool inHead = true; // header callbacks after the head are trailer fields

    static Reference &of(llhttp_t *parser) { return *static_cast<Reference *>(parser->data); }

    void endField()
    {
        if (inValue && inHead)
            current.headers.append({field, withoutTrailingBlanks(value)});
        field.clear();
        value.clear();
        inValue = false;
    }
};

QList<Parsed> referenceOf(QByteArrayView stream)
{
    llhttp_settings_t settings;
    llhttp_settings_init(&settings);
    settings.on_message_begin = [](llhttp_t *p) {
        Reference &r = Reference::of(p);
        r.current = Parsed();
        r.inHead = true;
        r.field.clear();
        r.value.clear();
        r.inValue = false;
        return 0;
    };
    settings.on_method = [](llhttp_t *p, const char *at, size_t length) {
        Reference::of(p).current.method.append(at, qsizetype(length));
        return 0;
    };
    settings.on_url = [](llhttp_t *p, const char *at, size_t length) {
        Reference::of(p).current.target.append(at, qsizetype(length));
        return 0;
    };
    settings.on_header_field = [](llhttp_t *p, const char *at, size_t length) {
        Reference &r = Reference::of(p);
        if (r.inValue)
            r.endField();
        r.field.append(at, qsizetype(length));
        return 0;
    };
    settings.on_header_value = [](llhttp_t *p, const char *at, size_t length) {
        Reference &r = Reference::of(p);
        r.inValue = true;
        r.value.append(at, qsizetype(length));
        return 0;
    };
    settings.on_headers_complete = [](llhttp_t *p) {
        Reference &r = Reference::of(p);
        r.endField();
        r.inHead = false;
        r.current.minorVersion = p->http_major == 1 ? p->http_minor : -1;
        return 0;
    };
    settings.on_body = [](llhttp_t *p, const char *at, size_t length) {
        Reference::of(p).current.body.append(at, qsizetype(length));
        return 0;
    };
    settings.on_message_complete = [](llhttp_t *p) {
        Reference &r = Reference::of(p);
        r.endField();
        r.done.append(r.current);
        return 0;
    };
    Reference reference;
    llhttp_t parser;
    llhttp_init(&parser, HTTP_REQUEST, &settings);
    parser.data = &reference;
    // Whatever stops it (an error, an upgrade) ends its reading there; what it finished
    // before stands.
    llhttp_execute(&parser, stream.data(), size_t(stream.size()));
    return reference.done;
}

QString describe(const Parsed &p)
{
    QStringList headers;
    for (const auto &h : p.headers)
        headers << QString::fromLatin1(h.first + ": " + h.second);
    return QStringLiteral("%1 %2 HTTP/1.%3 [%4] body %5 bytes")
        .arg(QString::fromLatin1(p.method), QString::fromLatin1(p.target))
        .arg(p.minorVersion)
        .arg(headers.join(QStringLiteral(" | ")))
        .arg(p.body.size());
}

} // namespace

FUZZ_TARGET(http_llhttp)(const uint8_t *data, size_t size)
{
    const QByteArrayView stream(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<Parsed> ours = oursOf(stream);
    const QList<Parsed> theirs = referenceOf(stream);
    // The requests both read to their end come first in both lists, in the same order.
    const qsizetype both = qMin(ours.size(), theirs.size());
    for (qsizetype i = 0; i < both; ++i) {
        const Parsed &a = ours.at(i);
        const Parsed &b = theirs.at(i);
        QStringList names;
        for (const auto &h : a.headers)
            names << QString::fromLatin1(h.first);
        HttpHeaderList ourHeaders = a.headers;
        for (auto &h : ourHeaders)
            h.second = withoutTrailingBlanks(h.second);
        const bool same = a.method == b.method && a.target == b.target && a.minorVersion == b.minorVersion
                          && ourHeaders == b.headers && a.body == b.body;
        FUZZ_CHECK(same, QStringLiteral("request %1 read differently:\n ours:   %2\n llhttp: %3")
                             .arg(i + 1)
                             .arg(describe(a), describe(b)));
    }
    return 0;
}
