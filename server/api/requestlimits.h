#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QSslServer>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>

struct ServerConfig;
class QTcpSocket;

// The limits our listeners hold every connection to before QHttpServer reads it
// (Qt 6.4's HTTP server buffers whole bodies and has no limits of its own).
struct RequestLimits
{
    qint64 maxBodyBytes = 0;   // a larger body is answered 413 before it arrives; 0: no limit
    // The limit of requests that have none of their own in routeBodyBytes; 0: maxBodyBytes.
    qint64 defaultBodyBytes = 0;
    // Routes that take larger bodies (the base64 uploads), keyed "METHOD /path".
    QHash<QByteArray, qint64> routeBodyBytes;
    int requestsPerSecond = 0; // per remote address, beyond it 429; 0: no limit
    int keepAliveMs = 15000;   // a connection idle this long is closed; 0: never

    // The body limit of one request, by its method and request target.
    qint64 bodyLimitFor(const QByteArray &method, const QByteArray &target) const;
};

// The overall body limit is the largest of [Api] MaxBodyBytes and what a base64 image or
// file of the configured sizes needs in a JSON body; only the upload routes get more than
// MaxBodyBytes, so no other route has a larger body buffered.
RequestLimits requestLimitsFor(const ServerConfig &config);

// Follows the request stream of one connection (heads, Content-Length and chunked bodies)
// without keeping the bodies, so limits are applied as the bytes arrive.
class HttpRequestFramer
{
public:
    struct Head
    {
        QByteArray method;
        QByteArray target;
        qint64 contentLength = 0;
        bool chunked = false;
        qint64 bodyLimit = 0; // the limit applied to this request's body; 0: none
    };

    enum class Verdict { Pass, BodyTooLarge, Refused, Malformed };

    // limitOf, when given, chooses the body limit of each request from its head.
    explicit HttpRequestFramer(qint64 maxBodyBytes, std::function<qint64(const Head &)> limitOf = {});

    // Reads the next bytes of the stream. admit is asked once per complete request head;
    // its false answer stops with Refused. After any verdict but Pass the framer is spent.
    Verdict feed(QByteArrayView data, const std::function<bool(const Head &)> &admit);

    // The head of the request being read (or the last one).
    const Head &head() const { return current; }

    // Longer request heads are malformed (QHttpServer's parser refuses them too).
    static constexpr qsizetype maxHeadBytes = 81920;

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Spent };

    bool takeLine(QByteArrayView &data, QByteArray &line);
    bool parseHead(const QByteArray &text);

    qint64 maxBody;
    std::function<qint64(const Head &)> limitOf;
    State state = State::Head;
    QByteArray pending;  // the unfinished line
    QByteArray headText; // the lines of the head so far
    Head current;
    qint64 remaining = 0; // body or chunk bytes still to come
    qint64 bodyTotal = 0; // chunked bytes of this request so far
};

// Counts requests per remote address in one-second windows.
class RequestRateCounter
{
public:
    explicit RequestRateCounter(int perSecond);
    // True when one more request from this address fits into the current second.
    bool admit(const QString &address, qint64 nowMs);

private:
    struct Window
    {
        qint64 startMs = 0;
        int count = 0;
    };
    int perSecond;
    QHash<QString, Window> windows;
};

// The limits and the shared request counter of one HTTP server's listeners.
class RequestLimiter
{
public:
    explicit RequestLimiter(const RequestLimits &limits);

    const RequestLimits &limits() const { return configured; }
    bool admit(const QHostAddress &address);

    // Watches a connection from now on: applies the limits to every request on it.
    static void watch(QTcpSocket *socket, const std::shared_ptr<RequestLimiter> &limiter, bool tls);

private:
    RequestLimits configured;
    RequestRateCounter counter;
    QElapsedTimer clock;
};

// Listeners that put every connection under the limiter before handing it on.
class LimitedTcpServer : public QTcpServer
{
public:
    explicit LimitedTcpServer(std::shared_ptr<RequestLimiter> limiter, QObject *parent = nullptr);
    QTcpSocket *nextPendingConnection() override;

private:
    std::shared_ptr<RequestLimiter> limiter;
};

class LimitedSslServer : public QSslServer
{
public:
    explicit LimitedSslServer(std::shared_ptr<RequestLimiter> limiter, QObject *parent = nullptr);
    QTcpSocket *nextPendingConnection() override;

private:
    std::shared_ptr<RequestLimiter> limiter;
};
