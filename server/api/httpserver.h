#pragma once

#include "server/api/httprequest.h"
#include "server/api/requestlimits.h"
#include "server/api/roomgiver.h"

#include "server/api/httpresponse.h"
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <optional>

class HttpConnection;
class QTimer;
class HttpServer;
class TlsServerContext;

// The route a request goes to, chosen once its head is read.
struct RouteMatch
{
    int route = -1; // index into the router's rules; -1: none
    QString arguments[2];
    int argumentCount = 0;
    qint64 bodyLimit = 0; // the body limit of that route (or the default)
    // The route is open to anybody and names its own body limit: a caller without a login may
    // send that much too.
    bool openBody = false;
};

// What the HTTP layer asks of the API above it.
struct HttpHandlers
{
    // The route of a request whose head is complete.
    std::function<RouteMatch(const HttpRequest &)> match;
    // Whether the caller of a head may send a body past [Api] MaxBodyBytes to its route (the
    // right is known from the head): nothing when so, else the refusal (401, 403, ...) to
    // answer before the body. Sets holder to the session (or key) the body is counted to.
    std::function<std::optional<HttpResponse>(const HttpRequest &, const RouteMatch &, QString &holder)>
        largeBodyRefusal;
    // Who the body of a request is counted to: its session, the admin key or the set-up
    // caller; empty for a request without a login.
    std::function<QString(const HttpRequest &)> bodyHolder;
    // The answer of a complete request; writes its request log line.
    std::function<HttpResponse(const HttpRequest &, const RouteMatch &)> answer;
};

// A body larger than this is written in pieces of this size as the socket drains: the socket
// then never holds more than a piece or two of it, encrypted or not.
constexpr qsizetype answerPieceBytes = 32 * 1024;

// The answer as it goes on the wire: status line, Content-Type, the response's headers,
// the security headers, Content-Length, Date and, when the connection closes after it,
// Connection: close (or, for an HTTP/1.0 client whose connection stays, keep-alive).
// headOnly leaves the body out (HEAD) but keeps its length.
QByteArray serializeAnswer(const HttpResponse &response, bool https, bool headOnly, bool close,
                           bool confirmKeepAlive = false);
// The same without the body, for an answer whose body is written in pieces after it.
QByteArray serializeAnswerHead(const HttpResponse &response, bool https, bool close, bool confirmKeepAlive = false);
// Hands the memory the allocator holds free back to the system; it keeps it otherwise, and the
// process would stay as large as its busiest moment.
void returnFreeMemory();
// The Date header's value now, in IMF-fixdate form.
QByteArray httpDate();

// What the first bytes on an HTTPS connection are: a TLS record, or the start of a plain
// HTTP request line (an uppercase method and a space) sent to the wrong scheme. Anything
// else counts as TLS, which then refuses it. NeedMore: too few bytes to tell yet.
enum class FirstBytes { NeedMore, Tls, PlainHttp };
FirstBytes classifyFirstBytes(QByteArrayView bytes);
// The error message of that plain request: where the client should have gone.
QString useHttpsText(const QString &host, quint16 port);

// A listener whose every accepted socket becomes a connection at once: no pending queue,
// nothing waits on a handshake.
class HttpListener : public QTcpServer
{
public:
    HttpListener(HttpServer &server, std::shared_ptr<TlsServerContext> tls);
    bool isTls() const { return tls != nullptr; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void acceptFailed(QAbstractSocket::SocketError error);

    HttpServer &server;
    std::shared_ptr<TlsServerContext> tls;
    bool pausedForDescriptors = false;
};

// Our HTTP/1.1 server: its listeners, every open connection and the bounds over all of
// them (connections per address and in total, body bytes buffered at once).
class HttpServer : public QObject
{
public:
    HttpServer(const RequestLimits &limits, HttpHandlers handlers, QObject *parent = nullptr);
    ~HttpServer() override;

    const RequestLimits &limits() const { return configured; }
    const HttpHandlers &handlers() const { return callbacks; }
    // Takes over a listening listener.
    void addListener(std::unique_ptr<HttpListener> listener);

    int connectionCount() const { return int(connections.size()); }
    // The cap of open connections: the configured one, and never near the descriptor limit.
    int connectionCap() const { return totalCap; }

    // Milliseconds of the server's monotonic clock.
    qint64 now() const { return clock.elapsed(); }

    // Used by the listeners and the connections.
    void accept(qintptr descriptor, const std::shared_ptr<TlsServerContext> &tls);
    void forget(HttpConnection *connection, const QString &address);
    bool admitRequest(const QString &address);
    // Whether a connection may take its next handshake step now; else it is called back
    // once the event loop has gone round.
    bool takeHandshakeTurn(HttpConnection *connection);
    // Numbers the connections as they are accepted; handshake steps go oldest first.
    qint64 nextAcceptOrder() { return ++acceptedCount; }
    // Whether a connection may read from its socket now: each address reads at most
    // addressTurnBytes per turn of the event loop (what it read is told by noteRead); past
    // that the connection is called back in the next turn.
    bool takeReadTurn(HttpConnection *connection, const QString &address);
    void noteRead(const QString &address, qint64 bytes);
    static constexpr qint64 addressTurnBytes = 16 * 1024;
    // Body bytes as they arrive, counted to their holder (a session or an address): false
    // when they pass the budget over all connections or the holder's share of it, or when a
    // body that began earlier waits for that room. The connection then waits (waitForBody)
    // and goes on once its bytes fit, in the order the bodies began.
    // The bodies of requests without a login (anonymous) also share a small part of the
    // budget, an address a quarter of that; a body waits only behind those that wait for room
    // it would take. A small body (RequestLimits::smallBodyBytes) takes its own room instead,
    // which always has a place for it.
    bool takeBody(const HttpConnection *connection, const QString &holder, bool anonymous, bool small, qint64 bytes);
    void releaseBody(const QString &holder, bool anonymous, bool small, qint64 bytes);
    void waitForBody(HttpConnection *connection);
    qint64 nextBodyOrder() { return ++bodiesBegun; }
    qint64 bodyBytesHeld() const { return bufferedBodies; }
    qint64 anonymousBodyBytesHeld() const { return anonymousBodies; }
    qint64 smallBodyBytesHeld() const { return smallBodies; }
    // Answer bytes written to sockets and not yet taken, over all connections.
    void addUnsent(qint64 bytes);
    qint64 unsentBytes() const { return unsent; }
    bool unsentRoom() const { return unsent < configured.maxUnsentAnswerBytes; }
    // The connection goes on (HttpConnection::resume) once the unsent bytes are below half
    // the ceiling.
    void waitForRoom(HttpConnection *connection);
    void noteLargeAnswer(qint64 bytes);
    // Answers made in slices (HttpResponse::sliced): one slice a turn of the event loop.
    void addSlices(HttpConnection *connection);
    // Whether an answer that holds writes back (SlicedAnswer::holdsWrites) is being made in
    // slices: a write then waits (parkUntilSlicesEnd) and is answered once the last of them is
    // made. Answers that read a state of their own hold nothing back.
    bool holdsWrites() const;
    void parkUntilSlicesEnd(HttpConnection *connection);
    RefusalLogThrottle &refusalLog() { return refusals; }

private:
    // Ends the connections of the address whose client has closed them already (their end
    // may not have been read yet); true when one went.
    bool dropClosed(const QString &address);
    // Ends the connection chooseRoomGiver picks among all, or among those of one address
    // (of a full address, for a newcomer of its own); false when none can go, or when this
    // turn of the event loop has given room to roomsPerTurn newcomers already.
    bool evictOne(const QString &ofAddress = QString());
    // A burst of thousands of connections comes in one turn: past the first few, each made
    // room for would cost a connection made and one ended, and the turn would hold everybody
    // up for most of a second. The rest of the burst is closed at once, as over a cap.
    static constexpr int roomsPerTurn = 32;
    int roomsGiven = 0;

    RequestLimits configured;
    HttpHandlers callbacks;
    QElapsedTimer clock;
    RequestRateCounter rate;
    QList<HttpListener *> listeners; // children
    QSet<HttpConnection *> connections;
    QHash<QString, QList<HttpConnection *>> byAddress; // the open connections of each address
    // When a look for closed connections of a full address last found none.
    static constexpr qint64 fruitlessLookPauseMs = 100;
    QHash<QString, qint64> fruitlessLooks;
    int totalCap = 0;
    // Refusals over the caps are logged once a second with a count: a flood of them would
    // otherwise cost a log line each.
    QElapsedTimer refusalWindow;
    int refusalsUnlogged = 0;
    RefusalLogThrottle refusals;
    qint64 bufferedBodies = 0;
    qint64 anonymousBodies = 0;
    qint64 smallBodies = 0; // apart from bufferedBodies
    QHash<QString, qint64> bodiesByHolder;
    bool bodyFits(const QString &holder, bool anonymous, qint64 bytes) const;
    // The connections whose body bytes wait for room, in the order their bodies began.
    QList<HttpConnection *> bodyWaiters;
    qint64 bodiesBegun = 0;
    bool admissionPending = false;
    void admitBodiesSoon();
    void admitWaitingBodies();
    // Handshake steps in this round of the event loop, and the connections whose step waits
    // for the next one. A step costs up to a millisecond or two (a key exchange and a
    // signature): with sixteen a round, a client beside a flood of new connections waited 30 to
    // 65 ms twice a flood; with four, 10 to 25 ms.
    static constexpr int handshakeStepsPerTurn = 4;
    int handshakeSteps = 0;
    QList<QPointer<HttpConnection>> handshakesWaiting;
    qint64 acceptedCount = 0;
    // Bytes each address read in this turn, and the connections that wait for the next one.
    QHash<QString, qint64> readThisTurn;
    QList<QPointer<HttpConnection>> readTurnsWaiting;
    bool readTurnEnding = false;
    void endReadTurnSoon();
    QList<HttpConnection *> slicing; // in turn; a connection leaves when it is forgotten
    QList<HttpConnection *> parkedWrites;
    // Sliced answers asked for while writes were held back: they begin once those are answered,
    // so answers made back to back cannot hold a write for good.
    QList<HttpConnection *> slicesAfterWrites;
    QTimer *sliceTimer = nullptr; // a child
    // A timer of 0 ms fires in the same turn as the sockets that became readable during the
    // slice before; they would be read only after the next slice. A request that came during
    // a slice is answered before the next one once the loop has waited that long for it.
    static constexpr int gapBetweenSlicesMs = 1;
    void runSlice();
    void answerParkedWrites();
    qint64 unsent = 0;
    QSet<HttpConnection *> waitingForRoom;
    // What was let go since memory was last handed back to the system: after many closed
    // connections or large answers, the freed memory is given back.
    int closedSinceTrim = 0;
    qint64 largeAnswerBytes = 0;
    QTimer *trimTimer = nullptr; // a child
    void trimSoon();
};
