#pragma once

#include "server/api/httprequest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

struct ServerConfig;

// The limits every connection is held to. The bounds are named here so that in-process
// tests can lower them; the rest follows the settings.
struct RequestLimits
{
    qint64 maxBodyBytes = 0;     // the largest body any route takes
    qint64 defaultBodyBytes = 0; // the body limit of routes without their own ([Api] MaxBodyBytes)
    // Routes that take larger bodies (the uploads), keyed "METHOD /path".
    QHash<QByteArray, qint64> routeBodyBytes;
    int requestsPerSecond = 0; // per remote address, beyond it 429; 0: no limit
    int keepAliveMs = 15000;   // idle time between requests on one connection

    // A head must be complete this long after its first byte (after the accept for a new
    // connection, so a TLS handshake counts).
    int headTimeoutMs = 10000;
    // A body must keep moving: in every bodyTimeoutMs after its head at least
    // bodyMinBytesPerWindow more of it (or the rest, when less is left) must come.
    int bodyTimeoutMs = 10000;
    qint64 bodyMinBytesPerWindow = 64 * 1024;
    // A reverse proxy or a NAT brings many clients from one address.
    int maxConnectionsPerAddress = 256;
    int maxConnections = 1024;
    // Descriptors kept free for the database, logs and backups.
    int descriptorReserve = 64;
    // Body bytes buffered at once over all connections: 64 MiB, or 4 times maxBodyBytes
    // when that is more. Counted as the bytes arrive, not as a head announces them.
    qint64 maxBufferedBodyBytes = 64 * 1024 * 1024;
    // Answer bytes written but not yet taken by their clients, over all connections: past
    // it no connection starts an answer or writes the next piece of one.
    qint64 maxUnsentAnswerBytes = 64 * 1024 * 1024;
    // While answer bytes wait for it, a client must take at least this many a second,
    // judged over each window, or its connection is cut. The window is long because the
    // client's system buffers megabytes and lets the server send again only in bursts once
    // the client has read half of them.
    int answerFloorBytesPerSecond = 4096;
    int answerFloorWindowMs = 30000;

    // The body limit of one request, by its method and request target.
    qint64 bodyLimitFor(const QByteArray &method, const QByteArray &target) const;
    // What one session or address may hold of maxBufferedBodyBytes at once: a quarter, and
    // always room for one body of the largest kind.
    qint64 bodyShare() const { return qMin(maxBufferedBodyBytes, qMax(maxBufferedBodyBytes / 4, maxBodyBytes)); }

    // The largest body a request without a login may send, unless its route is open to
    // anybody and names a body size of its own: a login is a few hundred bytes. Such a body
    // must come whole within its first window (bodyMinBytesPerWindow).
    qint64 anonymousBodyBytes = 64 * 1024;
    // What the bodies of requests without a login hold of maxBufferedBodyBytes at once: all
    // of them an eighth, one address a quarter of that; always room for one such body.
    qint64 anonymousBodyRoom() const
    {
        return qMin(maxBufferedBodyBytes, qMax(maxBufferedBodyBytes / 8, anonymousBodyBytes));
    }
    qint64 anonymousBodyShare() const
    {
        return qMin(anonymousBodyRoom(), qMax(anonymousBodyRoom() / 4, anonymousBodyBytes));
    }

    // Bodies whose head announces at most smallBodyBytes (a login, a change of one record) have
    // room of their own beside maxBufferedBodyBytes: a place for one at every connection, so
    // they never wait behind larger bodies, and hold at most that much together.
    qint64 smallBodyBytes = 4096;
    qint64 smallBodyRoom() const { return qint64(qMax(1, maxConnections)) * smallBodyBytes; }
};

// The limits of a server started with this configuration: every route registers its own
// body limit, the largest of them is the overall one.
RequestLimits requestLimitsFor(const ServerConfig &config);

// Frames the request stream of one connection: strict HTTP/1.1 heads (CRLF line ends, no
// folded lines, no blank before a header's colon, one framing of the body), then
// Content-Length or chunked bodies, de-chunked. The only reader of a connection's bytes.
class HttpRequestFramer
{
public:
    static constexpr qsizetype maxHeadBytes = 81920;

    struct Head
    {
        QByteArray text; // the head as it came, without the blank line
        QByteArrayView method;
        QByteArrayView target;
        int minorVersion = 1; // HTTP/1.0 or HTTP/1.1
        HttpHeaderFields fields;
        qint64 contentLength = 0;
        bool chunked = false;
        bool closeAfter = false;     // Connection: close, or HTTP/1.0 without keep-alive
        bool expectContinue = false; // Expect: 100-continue
        bool expectOther = false;    // any other Expect
        QByteArrayView host;         // the first Host header
        int hostCount = 0;

        // The first header of that name (any case); empty when absent.
        QByteArrayView value(QByteArrayView name) const;
    };

    enum class Event {
        NeedMore, // everything buffered was used
        Head,     // a head is ready: head(); then readBody() or give up the connection
        Request,  // the body of the last head is complete: takeBody()
        Refused   // the stream is broken: refusalStatus(); the framer is spent
    };

    void append(QByteArrayView bytes) { buffer.append(bytes.data(), bytes.size()); }
    Event next();

    const Head &head() const { return current; }
    // After Head: read the body, refusing a chunked one past limit (0: no limit).
    void readBody(qint64 limit);
    QByteArray takeBody() { return std::exchange(body, QByteArray()); }
    // The request was refused: its body and whatever came after it are let go, and nothing
    // more is framed. The head stays.
    void dropBody()
    {
        body = QByteArray();
        buffer = QByteArray();
        pos = 0;
        state = State::Spent;
    }

    // 400 for a malformed stream, 431 for a head too long, 413 for chunks past the limit.
    int refusalStatus() const { return refusal; }
    qint64 bodyLimit() const { return limit; }
    // Whether bytes of a head that is not complete yet have come.
    bool headStarted() const { return state == State::Head && buffer.size() > pos; }
    // Bytes buffered but not framed yet.
    qsizetype buffered() const { return buffer.size() - pos; }
    // Whether a body is being read, and how much of it has come so far.
    bool inBody() const { return state != State::Head && state != State::AwaitBody && state != State::Spent; }
    qint64 bodyBytes() const { return body.size(); }

private:
    enum class State { Head, AwaitBody, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Spent };

    Event refuse(int status);
    Event nextHead();
    bool parseHead(QByteArrayView text);
    // A whole CRLF line at pos (without its CRLF); false when it has not come yet.
    // Sets failed on a bare CR or LF.
    bool takeLine(QByteArrayView &line, bool &failed);
    void compact();

    State state = State::Head;
    QByteArray buffer;
    qsizetype pos = 0;     // first byte not framed yet
    qsizetype scanned = 0; // how far a head was searched for its end, from pos
    Head current;
    QByteArray body;
    qint64 remaining = 0;
    qint64 limit = 0;
    qsizetype trailerBytes = 0;
    int refusal = 0;
};

// What a connection answers to a complete head before it reads the body.
struct HeadVerdict
{
    int status = 0; // 0: read the body
    QString message;
    // Past [Api] MaxBodyBytes: read only for a caller who may use the route (asked next).
    bool largeBody = false;
    bool sendContinue = false; // write "100 Continue" first
};

// The checks of a head, in order: the Host header of HTTP/1.1 (400), requests per second
// (429), the Expect header (417), the body limit (413); then whether the body is a large one,
// a length past anonymousLimit when it is not (413; 0: the caller has a login, no such
// bound), and whether the client waits for "100 Continue". rateAdmits is asked only when
// reached.
HeadVerdict judgeHead(const HttpRequestFramer::Head &head, qint64 bodyLimit, qint64 plainBodyLimit,
                      const std::function<bool()> &rateAdmits, qint64 anonymousLimit = 0);

// The refusal texts of the HTTP layer.
QString malformedRequestText();
QString headTooLargeText();
QString bodyTooLargeText(qint64 limit);
QString tooManyRequestsText();
QString hostRequiredText();
QString serverBusyText();
QString tooSlowText();
QString methodNotSupportedText();
QString notLoggedInText();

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

// Refusals of requests without a login, per address: the first few of each minute are logged
// one by one, the rest are only counted, and their count is logged once the minute has ended.
class RefusalLogThrottle
{
public:
    static constexpr int loggedPerMinute = 10;
    static constexpr qint64 windowMs = 60000;

    RefusalLogThrottle() { clock.start(); }
    qint64 nowMs() const { return clock.elapsed(); }

    // Whether this refusal gets its own line. ended is set to the count of an earlier minute
    // of the address that ended unlogged (0: none), to be logged now.
    bool admit(const QString &address, qint64 nowMs, qint64 &ended);

    struct Summary
    {
        QString address;
        qint64 count = 0;
    };
    // The counts of the minutes that have ended by now (every count when everything is
    // asked), taken out; addresses whose minute ended are forgotten.
    QList<Summary> takeEnded(qint64 nowMs, bool everything = false);

private:
    struct Window
    {
        qint64 startMs = 0;
        int logged = 0;
        qint64 unlogged = 0;
    };
    QElapsedTimer clock;
    QHash<QString, Window> windows;
};
