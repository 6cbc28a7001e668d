#pragma once

// The request type every route handler takes: one request as our HTTP layer framed it.
// Handlers name only HttpRequest, so the layer under them can change without touching the
// route families.

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>
#include <QVarLengthArray>

// The method enumerators the routes name (Get, Put, Post, Delete, Head, Options, Patch,
// Connect, Trace, Unknown).
using HttpMethod = QHttpServerRequest::Method;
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

    HttpMethod method() const { return requestMethod; }
    const QUrl &url() const { return requestUrl; }
    QUrlQuery query() const { return QUrlQuery(requestUrl); }
    // Every header in the order it came. Made on the first call: most answers never ask.
    const HttpHeaderList &headers() const;
    // The first header of that name, compared without regard to ASCII case; empty when absent.
    QByteArray value(const QByteArray &name) const;
    // The same with the blanks that followed it on its line: what a client sent, for the
    // comparisons that must not forgive a trailing blank.
    QByteArray untrimmedValue(const QByteArray &name) const;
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
