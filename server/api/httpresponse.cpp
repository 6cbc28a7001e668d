/*
 * Builds the answer a route or guard gives back: a status, a MIME type, a body and a list of
 * headers. The constructors settle status and body, and the header methods then edit the list,
 * matching names without regard to case. serializeAnswerHead later writes the list out in its
 * order and takes the words of the status line from reasonPhrase.
 */
#include "server/api/httpresponse.h"

#include <QJsonDocument>

HttpResponse::HttpResponse(StatusCode status) : answerStatus(status) { }

// Compact leaves out line breaks and indentation: an object with a set to 1 becomes {"a":1}, in
// UTF-8.
HttpResponse::HttpResponse(const QJsonObject &json, StatusCode status)
    : answerStatus(status), type(QByteArrayLiteral("application/json")),
      body(QJsonDocument(json).toJson(QJsonDocument::Compact))
{ }

HttpResponse::HttpResponse(const QJsonArray &json, StatusCode status)
    : answerStatus(status), type(QByteArrayLiteral("application/json")),
      body(QJsonDocument(json).toJson(QJsonDocument::Compact))
{ }

HttpResponse::HttpResponse(QByteArray mimeType, QByteArray body, StatusCode status)
    : answerStatus(status), type(std::move(mimeType)), body(std::move(body))
{ }

// A null pointer gives an empty body. Copying the QByteArray shares its bytes instead of
// duplicating them. Members are initialised in the order the class declares them, so body has to
// be declared before sharedBody: the move empties the parameter that body reads.
HttpResponse::HttpResponse(QByteArray mimeType, std::shared_ptr<const QByteArray> body, StatusCode status)
    : answerStatus(status), type(std::move(mimeType)), body(body ? *body : QByteArray()), sharedBody(std::move(body))
{ }

// Sets only the slices and leaves status, type, body and headers as a new response has them.
HttpResponse HttpResponse::sliced(std::shared_ptr<SlicedAnswer> slices)
{
    HttpResponse response;
    response.slicedAnswer = std::move(slices);
    return response;
}

// Keeps headers of the same name that are already there, as needed for one that may be sent
// several times; setHeader replaces them.
void HttpResponse::addHeader(QByteArray name, QByteArray value)
{
    headerList.append({std::move(name), std::move(value)});
}

// Clears first and then appends, so one header of that name remains, and it moves to the end of
// the list.
void HttpResponse::setHeader(const QByteArray &name, QByteArray value)
{
    clearHeader(name);
    headerList.append({name, std::move(value)});
}

// Removes all headers of that name, in any case of letters; when there is none, nothing changes.
void HttpResponse::clearHeader(const QByteArray &name)
{
    headerList.removeIf([&name](const Header &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool HttpResponse::hasHeader(const QByteArray &name) const
{
    for (const Header &h : headerList) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The values come in the order they were added; the list is empty when no header has that name.
QList<QByteArray> HttpResponse::headers(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const Header &h : headerList) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            values.append(h.second);
    }
    return values;
}

// The phrase is for people reading the answer; HTTP clients go by the number. A status missing
// from the list therefore still works.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return QByteArrayLiteral("Continue");
    case 200:
        return QByteArrayLiteral("OK");
    case 201:
        return QByteArrayLiteral("Created");
    case 202:
        return QByteArrayLiteral("Accepted");
    case 204:
        return QByteArrayLiteral("No Content");
    case 206:
        return QByteArrayLiteral("Partial Content");
    case 301:
        return QByteArrayLiteral("Moved Permanently");
    case 302:
        return QByteArrayLiteral("Found");
    case 304:
        return QByteArrayLiteral("Not Modified");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 401:
        return QByteArrayLiteral("Unauthorized");
    case 403:
        return QByteArrayLiteral("Forbidden");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 408:
        return QByteArrayLiteral("Request Timeout");
    case 409:
        return QByteArrayLiteral("Conflict");
    case 410:
        return QByteArrayLiteral("Gone");
    case 411:
        return QByteArrayLiteral("Length Required");
    case 412:
        return QByteArrayLiteral("Precondition Failed");
    case 413:
        return QByteArrayLiteral("Payload Too Large");
    case 415:
        return QByteArrayLiteral("Unsupported Media Type");
    case 417:
        return QByteArrayLiteral("Expectation Failed");
    case 422:
        return QByteArrayLiteral("Unprocessable Entity");
    case 423:
        return QByteArrayLiteral("Locked");
    case 428:
        return QByteArrayLiteral("Precondition Required");
    case 429:
        return QByteArrayLiteral("Too Many Requests");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    case 501:
        return QByteArrayLiteral("Not Implemented");
    case 502:
        return QByteArrayLiteral("Bad Gateway");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    case 504:
        return QByteArrayLiteral("Gateway Timeout");
    case 507:
        return QByteArrayLiteral("Insufficient Storage");
    // Keeps the status line complete for other codes: 418 is written as "HTTP/1.1 418 Status".
    default:
        return QByteArrayLiteral("Status");
    }
}
