#pragma once

#include "server/api/httprequest.h"
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

// The parts of one request that the guards, the error answers and the request log read.
// Tests build it directly; routes take it from the HttpRequest.
struct ApiRequestView
{
    HttpMethod method = HttpMethod::Unknown;
    QString path;   // fully decoded
    QString scheme; // "https" on the TLS listener, "http" on the plain one
    QHostAddress remoteAddress;
    HttpHeaderList headers;
    QByteArray body;
    // The Authorization header as it came, blanks after it kept; null: the one in headers.
    QByteArray rawAuthorization;

    // The first header of that name, compared without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QByteArray authorization() const;

    static ApiRequestView fromRequest(const HttpRequest &request);
};

// An IPv4-mapped IPv6 address as the IPv4 address it stands for; others unchanged.
QHostAddress plainAddress(const QHostAddress &address);
// The address as logged and stored: IPv4-mapped addresses in their IPv4 form.
QString addressText(const QHostAddress &address);
