/*
 * Copies a request into a plain view for the API code and turns client addresses into text.
 * fromRequest() fills the view, and the header lookups then search its list, ignoring case and
 * taking the first match.
 */
#include "server/api/requestview.h"

#include <QUrl>

QByteArray ApiRequestView::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool ApiRequestView::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray ApiRequestView::authorization() const
{
    // Tests for null, not empty: a raw value that is empty but set is returned as it is, without
    // the fallback.
    return rawAuthorization.isNull() ? header(QByteArrayLiteral("Authorization")) : rawAuthorization;
}

ApiRequestView ApiRequestView::fromRequest(const HttpRequest &request)
{
    ApiRequestView view;
    view.method = request.method();
    const QUrl url = request.url();
    // Percent escapes are decoded here, so an encoded slash can no longer be told from a real one.
    view.path = url.path(QUrl::FullyDecoded);
    view.scheme = url.scheme();
    view.remoteAddress = request.remoteAddress();
    view.headers = request.headers();
    view.body = request.body();
    view.rawAuthorization = request.untrimmedValue(QByteArrayLiteral("Authorization"));
    return view;
}

QHostAddress plainAddress(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bool mapped = false;
        // An IPv4 client on an IPv6 socket appears as ::ffff: plus its address; unwrapping it
        // gives one client the same text on both kinds of socket.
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
    // Compares the address as given, before unwrapping.
    if (known && address == lastAddress && address.protocol() == lastAddress.protocol()
        && address.scopeId() == lastScope)
        return lastText;
    lastText = plainAddress(address).toString();
    lastAddress = address;
    lastScope = address.scopeId();
    known = true;
    return lastText;
}
