#include "server/api/requestlimits.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/app/serverconfig.h"
#include "server/catalogue/base64field.h"
#include "server/catalogue/fileroutes.h"
#include "server/catalogue/imageroutes.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 413:
        return QByteArrayLiteral("Payload Too Large");
    case 429:
        return QByteArrayLiteral("Too Many Requests");
    default:
        return QByteArrayLiteral("Error");
    }
}

// The blanks of QByteArray::simplified() and trimmed().
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QByteArrayView trimmedView(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// lower is lower-case ASCII.
bool sameAsciiNoCase(QByteArrayView text, QByteArrayView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (asciiLower(text.at(i)) != lower.at(i))
            return false;
    }
    return true;
}

bool containsAsciiNoCase(QByteArrayView text, QByteArrayView lower)
{
    for (qsizetype i = 0; i + lower.size() <= text.size(); ++i) {
        if (sameAsciiNoCase(text.sliced(i, lower.size()), lower))
            return true;
    }
    return false;
}

// Watches one connection: reads along with QHttpServer (its slot runs first, because it
// was connected before the socket was handed on) and cuts a request off before QHttpServer
// has buffered it.
class ConnectionGate : public QObject
{
public:
    ConnectionGate(QTcpSocket *socket, std::shared_ptr<RequestLimiter> limiter, bool tls)
        : QObject(socket), socket(socket), limiter(std::move(limiter)), tls(tls),
          framer(this->limiter->limits().maxBodyBytes,
                 [limiter = this->limiter](const HttpRequestFramer::Head &head) {
                     return limiter->limits().bodyLimitFor(head.method, head.target);
                 })
    {
        connect(socket, &QIODevice::readyRead, this, [this] { inspect(); });
        keepAliveMs = this->limiter->limits().keepAliveMs;
        if (keepAliveMs > 0) {
            // Traffic only notes its time; the timer, when it fires early, waits out the
            // rest. Restarting a timer on every read and write cost more than the rest of
            // the gate.
            idle.setSingleShot(true);
            connect(&idle, &QTimer::timeout, this, [this] { checkIdle(); });
            connect(socket, &QIODevice::bytesWritten, this, [this] { lastTraffic.start(); });
            lastTraffic.start();
            idle.start(keepAliveMs);
        }
    }

private:
    void checkIdle()
    {
        const qint64 quiet = lastTraffic.elapsed();
        if (quiet >= keepAliveMs)
            closeIdle();
        else
            idle.start(int(keepAliveMs - quiet));
    }

    void inspect()
    {
        if (keepAliveMs > 0)
            lastTraffic.start();
        if (spent) {
            socket->skip(socket->bytesAvailable());
            return;
        }
        // QHttpServer reads everything that is buffered each time, so what is buffered now
        // is exactly what arrived since the last time.
        const QByteArray fresh = socket->peek(socket->bytesAvailable());
        const auto verdict = framer.feed(fresh, [this](const HttpRequestFramer::Head &) {
            return limiter->admit(socket->peerAddress());
        });
        switch (verdict) {
        case HttpRequestFramer::Verdict::Pass:
            return;
        case HttpRequestFramer::Verdict::BodyTooLarge:
            refuse(413, QStringLiteral("request body larger than %1 bytes").arg(framer.head().bodyLimit));
            return;
        case HttpRequestFramer::Verdict::Refused:
            refuse(429, QStringLiteral("too many requests - try again in a moment"));
            return;
        case HttpRequestFramer::Verdict::Malformed:
            qCDebug(lcApi).noquote()
                << QStringLiteral("closing the connection from %1: malformed request").arg(addressText(socket->peerAddress()));
            spent = true;
            socket->skip(socket->bytesAvailable());
            socket->disconnectFromHost();
            return;
        }
    }

    void refuse(int status, const QString &message)
    {
        spent = true;
        // Taken away before QHttpServer's slot runs, so it never sees this request's bytes.
        socket->skip(socket->bytesAvailable());
        const QByteArray body = QJsonDocument(errorJson(status, message)).toJson(QJsonDocument::Compact);
        HttpHeaderList headers{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                               {QByteArrayLiteral("Content-Length"), QByteArray::number(body.size())},
                               {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}};
        addSecurityHeaders(tls ? QStringLiteral("https") : QStringLiteral("http"), headers);
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        for (const auto &h : headers)
            answer += h.first + ": " + h.second + "\r\n";
        answer += "\r\n" + body;
        socket->write(answer);

        const HttpRequestFramer::Head &head = framer.head();
        const qsizetype query = head.target.indexOf('?');
        const QByteArray target = query < 0 ? head.target : head.target.left(query);
        logRequestLine(socket->peerAddress(), methodName(head.method), QUrl::fromPercentEncoding(target), status);
        socket->disconnectFromHost();
    }

    void closeIdle()
    {
        qCDebug(lcApi).noquote()
            << QStringLiteral("closing the idle connection from %1").arg(addressText(socket->peerAddress()));
        socket->disconnectFromHost();
    }

    QTcpSocket *socket;
    std::shared_ptr<RequestLimiter> limiter;
    bool tls;
    HttpRequestFramer framer;
    QTimer idle;
    QElapsedTimer lastTraffic;
    int keepAliveMs = 0;
    bool spent = false;
};

} // namespace

qint64 RequestLimits::bodyLimitFor(const QByteArray &method, const QByteArray &target) const
{
    const qint64 fallback = defaultBodyBytes > 0 ? defaultBodyBytes : maxBodyBytes;
    // Only the upload routes have limits of their own: the path of any other method's
    // request is not worth decoding (this runs for every request).
    const bool methodHasOwn = std::any_of(routeBodyBytes.keyBegin(), routeBodyBytes.keyEnd(), [&](const QByteArray &key) {
        return key.size() > method.size() && key.startsWith(method) && key.at(method.size()) == ' ';
    });
    if (!methodHasOwn)
        return fallback;
    // The path as the router matches it: percent-decoded, without the query.
    const QByteArray key = method + ' ' + QUrl::fromEncoded(target).path().toUtf8();
    const auto own = routeBodyBytes.constFind(key);
    return own != routeBodyBytes.cend() ? own.value() : fallback;
}

RequestLimits requestLimitsFor(const ServerConfig &config)
{
    RequestLimits limits;
    limits.maxBodyBytes = std::max({qint64(config.maxBodyBytes), qint64(config.maxImageBytes / 3) * 4 + 262144,
                                    base64BodyBytes(config.maxFileBytes)});
    limits.defaultBodyBytes = config.maxBodyBytes;
    limits.routeBodyBytes.insert("POST " + ImageRoutes::path().toUtf8(), imageUploadBodyBytes(config.maxImageBytes));
    limits.routeBodyBytes.insert("POST " + FileRoutes::path().toUtf8(), fileUploadBodyBytes(config.maxFileBytes));
    limits.requestsPerSecond = config.requestsPerSecond < 1 ? 0 : config.requestsPerSecond;
    limits.keepAliveMs = 15000;
    return limits;
}

HttpRequestFramer::HttpRequestFramer(qint64 maxBodyBytes, std::function<qint64(const Head &)> limitOf)
    : maxBody(maxBodyBytes), limitOf(std::move(limitOf))
{
}

bool HttpRequestFramer::takeLine(QByteArrayView &data, QByteArray &line)
{
    const qsizetype end = data.indexOf('\n');
    if (end < 0) {
        pending.append(data.data(), data.size());
        data = QByteArrayView();
        return false;
    }
    pending.append(data.data(), end);
    data = data.sliced(end + 1);
    if (pending.endsWith('\r'))
        pending.chop(1);
    line = pending;
    pending.clear();
    return true;
}

// The head is read in place, without copies of its lines: every request passes here.
bool HttpRequestFramer::parseHead(const QByteArray &text)
{
    current = Head();
    const QByteArrayView all(text);
    const qsizetype firstEnd = all.indexOf('\n');
    const QByteArrayView requestLine = firstEnd < 0 ? all : all.first(firstEnd);
    // The first two words, however many blanks stand around them.
    QByteArrayView words[2];
    int count = 0;
    for (qsizetype i = 0; count < 2;) {
        while (i < requestLine.size() && isBlank(requestLine.at(i)))
            ++i;
        if (i == requestLine.size())
            break;
        const qsizetype start = i;
        while (i < requestLine.size() && !isBlank(requestLine.at(i)))
            ++i;
        words[count++] = requestLine.sliced(start, i - start);
    }
    if (count < 2)
        return false;
    current.method = words[0].toByteArray();
    current.target = words[1].toByteArray();
    bool lengthSeen = false;
    for (qsizetype pos = firstEnd + 1; firstEnd >= 0;) {
        const qsizetype end = all.indexOf('\n', pos);
        const QByteArrayView line = end < 0 ? all.sliced(pos) : all.sliced(pos, end - pos);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        const QByteArrayView name = trimmedView(line.first(colon));
        const QByteArrayView value = trimmedView(line.sliced(colon + 1));
        if (sameAsciiNoCase(name, "content-length")) {
            if (value.isEmpty() || value.size() > 18)
                return false;
            qint64 length = 0;
            for (char c : value) {
                if (c < '0' || c > '9')
                    return false;
                length = length * 10 + (c - '0');
            }
            if (lengthSeen && length != current.contentLength)
                return false;
            lengthSeen = true;
            current.contentLength = length;
        } else if (sameAsciiNoCase(name, "transfer-encoding")) {
            // Any other coding without "chunked" leaves the body's end unknown.
            if (!containsAsciiNoCase(value, "chunked"))
                return false;
            current.chunked = true;
        }
        if (end < 0)
            break;
        pos = end + 1;
    }
    if (current.chunked)
        current.contentLength = 0;
    return true;
}

HttpRequestFramer::Verdict HttpRequestFramer::feed(QByteArrayView data,
                                                   const std::function<bool(const Head &)> &admit)
{
    QByteArray line;
    while (!data.isEmpty()) {
        switch (state) {
        case State::Spent:
            return Verdict::Malformed;
        case State::Head: {
            // A line that came whole is read where it stands, without a copy of its own.
            const qsizetype end = data.indexOf('\n');
            if (end < 0) {
                pending.append(data.data(), data.size());
                data = QByteArrayView();
                if (headText.size() + pending.size() > maxHeadBytes) {
                    state = State::Spent;
                    return Verdict::Malformed;
                }
                break;
            }
            if (!pending.isEmpty()) {
                pending.append(data.data(), end);
                line = pending;
                pending.clear();
            }
            QByteArrayView text = line.isEmpty() ? data.first(end) : QByteArrayView(line);
            data = data.sliced(end + 1);
            if (text.endsWith('\r'))
                text.chop(1);
            const bool blank = text.isEmpty();
            if (!blank) {
                if (!headText.isEmpty())
                    headText.append('\n');
                headText.append(text.data(), text.size());
            }
            line.clear();
            if (!blank || headText.isEmpty()) {
                if (headText.size() > maxHeadBytes) {
                    state = State::Spent;
                    return Verdict::Malformed;
                }
                break;
            }
            const bool parsed = parseHead(headText);
            headText.clear();
            if (!parsed) {
                state = State::Spent;
                return Verdict::Malformed;
            }
            if (admit && !admit(current)) {
                state = State::Spent;
                return Verdict::Refused;
            }
            current.bodyLimit = limitOf ? limitOf(current) : maxBody;
            if (current.bodyLimit > 0 && current.contentLength > current.bodyLimit) {
                state = State::Spent;
                return Verdict::BodyTooLarge;
            }
            bodyTotal = 0;
            remaining = current.contentLength;
            state = current.chunked ? State::ChunkSize : (remaining > 0 ? State::Body : State::Head);
            break;
        }
        case State::Body:
        case State::ChunkData: {
            const qsizetype n = qsizetype(qMin<qint64>(remaining, data.size()));
            data = data.sliced(n);
            remaining -= n;
            if (remaining == 0)
                state = state == State::Body ? State::Head : State::ChunkEnd;
            break;
        }
        case State::ChunkSize: {
            if (!takeLine(data, line)) {
                if (pending.size() > maxHeadBytes) {
                    state = State::Spent;
                    return Verdict::Malformed;
                }
                break;
            }
            QByteArray digits = line;
            const qsizetype semicolon = digits.indexOf(';');
            if (semicolon >= 0)
                digits.truncate(semicolon);
            digits = digits.trimmed();
            bool ok = false;
            const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
            if (!ok || size < 0) {
                state = State::Spent;
                return Verdict::Malformed;
            }
            if (size == 0) {
                state = State::Trailer;
                break;
            }
            bodyTotal += size;
            if (current.bodyLimit > 0 && bodyTotal > current.bodyLimit) {
                state = State::Spent;
                return Verdict::BodyTooLarge;
            }
            remaining = size;
            state = State::ChunkData;
            break;
        }
        case State::ChunkEnd:
            if (!takeLine(data, line))
                break;
            if (!line.isEmpty()) {
                state = State::Spent;
                return Verdict::Malformed;
            }
            state = State::ChunkSize;
            break;
        case State::Trailer:
            if (!takeLine(data, line)) {
                if (pending.size() > maxHeadBytes) {
                    state = State::Spent;
                    return Verdict::Malformed;
                }
                break;
            }
            if (line.isEmpty())
                state = State::Head;
            break;
        }
    }
    return Verdict::Pass;
}

RequestRateCounter::RequestRateCounter(int perSecond) : perSecond(perSecond) {}

bool RequestRateCounter::admit(const QString &address, qint64 nowMs)
{
    if (perSecond < 1)
        return true;
    // Windows that ended long ago are dropped now and then, so the table stays small.
    if (windows.size() > 4096) {
        for (auto it = windows.begin(); it != windows.end();) {
            if (nowMs - it->startMs >= 1000)
                it = windows.erase(it);
            else
                ++it;
        }
    }
    Window &window = windows[address];
    if (window.count == 0 || nowMs - window.startMs >= 1000) {
        window.startMs = nowMs;
        window.count = 0;
    }
    if (window.count >= perSecond)
        return false;
    ++window.count;
    return true;
}

RequestLimiter::RequestLimiter(const RequestLimits &limits) : configured(limits), counter(limits.requestsPerSecond)
{
    clock.start();
}

bool RequestLimiter::admit(const QHostAddress &address)
{
    return counter.admit(addressText(address), clock.elapsed());
}

void RequestLimiter::watch(QTcpSocket *socket, const std::shared_ptr<RequestLimiter> &limiter, bool tls)
{
    if (socket && limiter)
        new ConnectionGate(socket, limiter, tls); // a child of the socket
}

LimitedTcpServer::LimitedTcpServer(std::shared_ptr<RequestLimiter> limiter, QObject *parent)
    : QTcpServer(parent), limiter(std::move(limiter))
{
}

QTcpSocket *LimitedTcpServer::nextPendingConnection()
{
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    RequestLimiter::watch(socket, limiter, false);
    return socket;
}

LimitedSslServer::LimitedSslServer(std::shared_ptr<RequestLimiter> limiter, QObject *parent)
    : QSslServer(parent), limiter(std::move(limiter))
{
}

QTcpSocket *LimitedSslServer::nextPendingConnection()
{
    QTcpSocket *socket = QSslServer::nextPendingConnection();
    RequestLimiter::watch(socket, limiter, true);
    return socket;
}
