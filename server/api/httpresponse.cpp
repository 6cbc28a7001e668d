#include "server/api/httpresponse.h"

#include <QJsonDocument>

HttpResponse::HttpResponse(StatusCode status) : answerStatus(status) { }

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

HttpResponse::HttpResponse(QByteArray mimeType, std::shared_ptr<const QByteArray> body, StatusCode status)
    : answerStatus(status), type(std::move(mimeType)), body(body ? *body : QByteArray()), sharedBody(std::move(body))
{ }

void HttpResponse::addHeader(QByteArray name, QByteArray value)
{
    headerList.append({std::move(name), std::move(value)});
}

void HttpResponse::setHeader(const QByteArray &name, QByteArray value)
{
    clearHeader(name);
    headerList.append({name, std::move(value)});
}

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

QList<QByteArray> HttpResponse::headers(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const Header &h : headerList) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            values.append(h.second);
    }
    return values;
}
