#pragma once

// The request type every route handler, guard and log line takes: one request as our HTTP
// layer framed it. Handlers name only HttpRequest, so the layer under them can change
// without touching the route families.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>
#include <QVarLengthArray>

// The methods the request line may name; Unknown for any other.
enum class HttpMethod { Unknown, Get, Put, Delete, Post, Head, Options, Patch, Connect, Trace };
using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

// Where one header's name and value stand in the head text.
struct HttpHeaderField
{
    qsizetype nameAt = 0;
    qsizetype nameSize = 0;
    qsizetype valueAt = 0;
    qsizetype valueSize = 0;
};
using HttpHeaderFields = QVarLengthArray<HttpHeaderField, 24>;

class HttpRequest
{
public:
    HttpRequest() = default;
    // head: the request's head as it came; fields: its headers' places in it.
    HttpRequest(HttpMethod method, QByteArray head, const HttpHeaderFields &fields, QUrl url,
                QHostAddress remoteAddress);

    // A request made of its parts, as tests and fuzz targets make one: the headers in order.
    static HttpRequest fromParts(HttpMethod method, const QUrl &url, const HttpHeaderList &headers = {},
                                 QByteArray body = {}, QHostAddress remoteAddress = {});

    HttpMethod method() const { return requestMethod; }
    const QUrl &url() const { return requestUrl; }
    // The path, fully decoded.
    QString path() const { return requestUrl.path(QUrl::FullyDecoded); }
    // "https" on the TLS listener, "http" on the plain one.
    QString scheme() const { return requestUrl.scheme(); }
    QUrlQuery query() const { return QUrlQuery(requestUrl); }
    // Every header in the order it came. Made on the first call: most answers never ask.
    const HttpHeaderList &headers() const;
    // The first header of that name, compared without regard to ASCII case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QByteArray authorization() const { return header(QByteArrayLiteral("Authorization")); }
    const QByteArray &body() const { return requestBody; }
    const QHostAddress &remoteAddress() const { return peer; }

    void setBody(QByteArray body) { requestBody = std::move(body); }
    void setUrl(QUrl url) { requestUrl = std::move(url); }

private:
    HttpMethod requestMethod = HttpMethod::Unknown;
    QByteArray headText;
    HttpHeaderFields fields;
    QUrl requestUrl;
    QHostAddress peer;
    QByteArray requestBody;
    mutable HttpHeaderList headerList;
    mutable bool headerListMade = false;
};

// The method enumerator of a request line's method; Unknown for any method it has none for.
HttpMethod httpMethodFromName(QByteArrayView name);
// Compares ASCII text without regard to case.
bool sameTextNoCase(QByteArrayView a, QByteArrayView b);

// An IPv4-mapped IPv6 address as the IPv4 address it stands for; others unchanged.
QHostAddress plainAddress(const QHostAddress &address);
// The address as logged and stored: IPv4-mapped addresses in their IPv4 form.
QString addressText(const QHostAddress &address);
