#include "server/api/httpserver.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/socketsystem.h"
#include "server/api/tls.h"
#include "server/api/tlschannel.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Past this many unsent answer bytes a connection reads no further requests until the
// client has taken them.
constexpr qint64 maxUnsentBytes = 16 * 1024;
// How long a connection that is closing may take to hand over its last answer.
constexpr int closingGraceMs = 5000;
constexpr qint64 readBufferBytes = 16 * 1024;
// What a client told to come back later is told to wait, in seconds.
constexpr int retryAfterSeconds = 1;

// Whether a request's head carries credentials of some kind (a wrong token counts too).
bool sentCredentials(const HttpRequestFramer::Head &head)
{
    return !head.value("authorization").isEmpty();
}

// An error answer of the HTTP layer itself; those that ask the client to come back say when.
HttpResponse layerRefusal(int status, const QString &message)
{
    HttpResponse response = errorResponse(status, message);
    if (status == 429 || status == 503)
        response.addHeader(QByteArrayLiteral("Retry-After"), QByteArray::number(retryAfterSeconds));
    return response;
}

} // namespace

// One accepted socket: the only reader of its bytes. Reads one request at a time, answers
// it, then reads the next (pipelined requests are answered in order).
class HttpConnection : public QObject
{
public:
    HttpConnection(HttpServer &server, QTcpSocket *accepted, const QString &address,
                   const std::shared_ptr<TlsServerContext> &tlsContext)
        : server(server), socket(accepted), address(address), peer(plainAddress(accepted->peerAddress())),
          https(tlsContext != nullptr), limits(server.limits()), holder(address)
    {
        socket->setParent(this);
        // What the socket holds for us is bounded, so a client that sends without reading
        // our answers is slowed down by TCP instead of filling memory.
        socket->setReadBufferSize(readBufferBytes);
        if (tlsContext)
            tls = std::make_unique<TlsChannel>(tlsContext);
        timer.setSingleShot(true);
        timer.setTimerType(Qt::CoarseTimer);
        connect(&timer, &QTimer::timeout, this, [this] { checkDeadline(); });
        floorTimer.setSingleShot(true);
        floorTimer.setTimerType(Qt::CoarseTimer);
        connect(&floorTimer, &QTimer::timeout, this, [this] { checkAnswerFloor(); });
        connect(socket, &QIODevice::readyRead, this, [this] { readSocket(); });
        connect(socket, &QIODevice::bytesWritten, this, [this](qint64 written) {
            lastWriteAt = this->server.now();
            takenSinceCheck += written;
            countUnsent();
            if (phase == Phase::Closing) {
                if (socket->bytesToWrite() == 0)
                    halfClose();
                return;
            }
            if (streaming()) {
                pump();
                return;
            }
            if (waitingForWrite && socket->bytesToWrite() < maxUnsentBytes / 2) {
                waitingForWrite = false;
                resume();
            }
        });
        connect(socket, &QAbstractSocket::disconnected, this, [this] { finish(); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (socket->state() != QAbstractSocket::ConnectedState)
                finish();
        });
        acceptNumber = server.nextAcceptOrder();
        // A new connection's first head counts from the accept, so a TLS handshake does too.
        headStartedAt = server.now();
        setDeadline(headStartedAt + limits.headTimeoutMs, Phase::Head);
        if (socket->bytesAvailable() > 0)
            readSocket();
    }

    ~HttpConnection() override
    {
        releaseBody();
        server.addUnsent(-countedUnsent);
    }

    void closeNow() { socket->abort(); }

    // Ends the connection at once, for room.
    void evict()
    {
        qCDebug(lcApi).noquote() << QStringLiteral("closing the connection from %1 to make room").arg(address);
        socket->abort();
        finish();
    }

    // Whether its client has closed it already (what it sent is dropped when we are closing).
    bool peerClosed() { return !finished && peerHasClosed(socket->socketDescriptor(), phase == Phase::Closing); }
    void dropClosed()
    {
        socket->abort();
        finish();
    }

    // How far it has come, for the choice of a connection to end for room (chooseRoomGiver).
    ConnectionProgress progress() const
    {
        if (finished)
            return ConnectionProgress::Busy;
        switch (phase) {
        case Phase::Closing:
            return halfClosed ? ConnectionProgress::Closing : ConnectionProgress::Busy;
        case Phase::Idle:
            return socket->bytesToWrite() > 0 || socket->bytesAvailable() > 0 || streaming() || waitingForRoom
                       ? ConnectionProgress::Busy
                       : ConnectionProgress::Idle;
        case Phase::Head:
            if (tls && !tls->handshakeDone())
                return ConnectionProgress::Handshake; // what it still has to write is no progress of the client's
            // Only the answer before an unfinished head is kept from being cut.
            return waitingForWrite || socket->bytesToWrite() > 0 ? ConnectionProgress::Busy : ConnectionProgress::Head;
        case Phase::Body:
            // A body with a login, or to a route open to anybody that names its own limit, is
            // somebody's work on its way; one without a login is a few hundred bytes when it is
            // a real client's.
            return anonymous ? ConnectionProgress::AnonymousBody : ConnectionProgress::Busy;
        }
        return ConnectionProgress::Busy;
    }
    qint64 bodyBrought() const { return phase == Phase::Body ? framer.bodyBytes() : 0; }
    qint64 since() const { return phase == Phase::Head || phase == Phase::Body ? headStartedAt : lastActiveAt; }

    // Goes on with what waited for room under the ceiling of unsent bytes.
    void resume()
    {
        waitingForRoom = false;
        if (finished)
            return;
        if (streaming()) {
            pump();
            return;
        }
        process();
        if (!waitingForWrite && !finished)
            readSocket();
    }

    // The body waiting for room: who holds it, when it began, what it holds and what waits.
    const QString &bodyHolder() const { return holder; }
    bool anonymousBody() const { return anonymous; }
    qint64 bodyBegan() const { return bodyOrder; }
    qint64 heldBody() const { return held; }
    qint64 pendingBody() const { return framer.bodyBytes() - held; }
    // Its bytes fit now: it goes on once the event loop has gone round.
    bool admitWaitingBody()
    {
        if (!holdBody())
            return false;
        waitingForBudget = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (finished || waitingForBudget)
                    return;
                process();
                if (!waitingForWrite && !finished)
                    readSocket();
            },
            Qt::QueuedConnection);
        return true;
    }
    // Its address's share of reading in this turn is used up: it reads on in the next turn.
    bool waitingForTurn = false;
    const QString &peerAddress() const { return address; }
    // The order the connections were accepted in: the oldest has the lowest.
    qint64 acceptOrder() const { return acceptNumber; }

    // No room will come for it while the bodies before it wait: it is refused and told when
    // to come back.
    void refuseWaitingBody()
    {
        waitingForBudget = false;
        heldEvent.reset();
        refuse(503, serverBusyText());
    }

private:
    enum class Phase { Idle, Head, Body, Closing };

    void setDeadline(qint64 at, Phase next)
    {
        phase = next;
        deadline = at;
        // The timer is only moved earlier; when it fires early it waits out the rest. This
        // keeps the cost of a request to no timer restart in the common case.
        const qint64 wait = qMax<qint64>(0, at - server.now());
        if (!timer.isActive() || timer.remainingTime() > wait)
            armTimer(wait);
    }

    void armTimer(qint64 ms)
    {
        timerDueAt = server.now() + ms;
        timerIntervalMs = ms;
        timer.start(int(qMin<qint64>(ms, INT_MAX)));
    }

    void checkDeadline()
    {
        qint64 now = server.now();
        if (now < deadline) {
            armTimer(deadline - now);
            return;
        }
        // A connection whose address has used its share of this turn is held up by the others,
        // not slow: it is judged once its turn has come.
        if (waitingForTurn && phase != Phase::Closing) {
            armTimer(50);
            return;
        }
        // The thread was busy elsewhere past the deadline (a long request, a backup, a starved
        // process): the client could not be served meanwhile, and what it sent may wait unread,
        // more than one read takes (a TLS record is larger than that). The time the thread was
        // away is given back before the client is judged. (A coarse timer may come a twentieth
        // of its interval late by itself.)
        const qint64 away = now - timerDueAt;
        const bool late = away > timerIntervalMs / 20 + 100;
        // What came while the thread was busy elsewhere is read before anything is judged:
        // a connection whose next request is waiting is not idle, nor a body that came slow.
        if (phase != Phase::Closing && !waitingForWrite && unreadInKernel(socket->socketDescriptor()) > 0) {
            socket->waitForReadyRead(0);
            if (finished)
                return;
            now = server.now();
            if (now < deadline) {
                armTimer(deadline - now);
                return;
            }
            if (waitingForTurn) {
                armTimer(50);
                return;
            }
        }
        if (late && phase != Phase::Closing) {
            setDeadline(now + away, phase);
            return;
        }
        // A large answer to a slow reader is not cut off while it still moves (the answer
        // floor judges how fast).
        if ((phase == Phase::Idle || phase == Phase::Closing)
            && ((socket->bytesToWrite() > 0 && now - lastWriteAt < limits.keepAliveMs) || streaming())) {
            setDeadline(streaming() ? now + limits.keepAliveMs : lastWriteAt + limits.keepAliveMs, phase);
            return;
        }
        if (tls && !tls->handshakeDone() && phase != Phase::Closing) {
            logTlsHandshakeError(peer, QStringLiteral("no handshake within %1 ms").arg(limits.headTimeoutMs));
            socket->abort();
            return;
        }
        switch (phase) {
        case Phase::Closing:
            socket->abort();
            return;
        case Phase::Idle:
            qCDebug(lcApi).noquote() << QStringLiteral("closing the idle connection from %1").arg(address);
            close();
            return;
        case Phase::Body:
            if (bodyKeepsMoving()) {
                setDeadline(now + limits.bodyTimeoutMs, Phase::Body);
                return;
            }
            Q_FALLTHROUGH();
        case Phase::Head:
            qCDebug(lcApi).noquote()
                << QStringLiteral("closing the connection from %1: the request took too long").arg(address);
            if (phase == Phase::Body || framer.headStarted())
                refuse(408, tooSlowText());
            else
                close();
            return;
        }
    }

public:
    void readSocket()
    {
        if (finished
            || ((waitingForWrite || waitingForRoom || waitingForBudget || streaming()) && phase != Phase::Closing))
            return;
        // Handshakes take turns, so a flood of them does not hold up connections that have
        // theirs behind them.
        if (tls && !tls->handshakeDone() && phase != Phase::Closing && !server.takeHandshakeTurn(this))
            return;
        // Each address reads its share of bytes per turn of the event loop: a flood of large
        // heads from a few addresses then costs the others a share each, not all of the time.
        if (phase != Phase::Closing && !server.takeReadTurn(this, address))
            return;
        QByteArray bytes = socket->readAll();
        if (phase == Phase::Closing)
            return; // what comes after the last answer is not read
        // The next request has begun, though the bytes may not make a whole TLS record yet.
        const bool cameNow = !bytes.isEmpty();
        server.noteRead(address, bytes.size());
        if (tls && !tlsChecked) {
            firstBytes += bytes;
            const FirstBytes kind = classifyFirstBytes(firstBytes);
            if (kind == FirstBytes::NeedMore)
                return;
            tlsChecked = true;
            bytes = std::exchange(firstBytes, QByteArray());
            if (kind == FirstBytes::PlainHttp) {
                // Read as plain HTTP only far enough to answer where to go instead.
                tls.reset();
                plainOnHttpsPort = true;
            }
        }
        if (tls) {
            QByteArray plain;
            const bool ok = tls->receive(bytes, plain);
            flushTls();
            if (!ok) {
                if (!tls->handshakeDone())
                    logTlsHandshakeError(peer, tls->errorText());
                else
                    qCDebug(lcApi).noquote()
                        << QStringLiteral("TLS connection from %1 broke: %2").arg(address, tls->errorText());
                // The alert OpenSSL wrote (flushed above) tells the client why; it goes out
                // before the connection ends.
                setDeadline(server.now() + qMin(closingGraceMs, limits.headTimeoutMs), Phase::Closing);
                if (socket->bytesToWrite() == 0)
                    halfClose();
                return;
            }
            if (!plain.isEmpty())
                framer.append(plain);
            if (tls->peerClosed()) {
                process();
                close();
                return;
            }
        } else {
            framer.append(bytes);
        }
        if (phase == Phase::Idle && (framer.buffered() > 0 || cameNow)) {
            headStartedAt = server.now();
            setDeadline(headStartedAt + limits.headTimeoutMs, Phase::Head);
        }
        process();
    }

private:
    void process()
    {
        while (phase != Phase::Closing && !finished && !streaming()) {
            if (socket->bytesToWrite() > maxUnsentBytes) {
                waitingForWrite = true;
                return;
            }
            // Over the ceiling of unsent bytes of all connections no answer is made; the
            // server resumes this connection once the others' clients have taken theirs.
            if (!server.unsentRoom()) {
                waitingForRoom = true;
                server.waitForRoom(this);
                return;
            }
            // An event whose body bytes had no room is taken up again once they fit.
            const HttpRequestFramer::Event event = heldEvent ? *std::exchange(heldEvent, std::nullopt) : framer.next();
            if (!holdBody()) {
                // Nothing more is read until its turn comes: TCP holds the client back.
                heldEvent = event;
                waitingForBudget = true;
                server.waitForBody(this);
                return;
            }
            switch (event) {
            case HttpRequestFramer::Event::NeedMore:
                return;
            case HttpRequestFramer::Event::Refused: {
                const int status = framer.refusalStatus();
                refuse(status, status == 431   ? headTooLargeText()
                               : status == 413 ? bodyTooLargeText(framer.bodyLimit())
                                               : malformedRequestText());
                return;
            }
            case HttpRequestFramer::Event::Head:
                if (plainOnHttpsPort) {
                    answerUseHttps();
                    return;
                }
                if (!startRequest())
                    return;
                break;
            case HttpRequestFramer::Event::Request:
                finishRequest();
                break;
            }
        }
    }

    QUrl urlOf(const HttpRequestFramer::Head &head) const
    {
        QUrl url = QUrl::fromEncoded(head.target.toByteArray());
        url.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
        if (!head.host.isEmpty()) {
            const QUrl host(QLatin1String("http://") + QString::fromLatin1(head.host));
            url.setHost(host.host());
            url.setPort(host.port(-1));
        }
        return url;
    }

    bool startRequest()
    {
        const HttpRequestFramer::Head &head = framer.head();
        request = HttpRequest(httpMethodFromName(head.method), head.text, head.fields, urlOf(head), peer);
        const HttpHandlers &handlers = server.handlers();
        match = handlers.match ? handlers.match(request) : RouteMatch();
        const qint64 plainLimit = limits.defaultBodyBytes > 0 ? limits.defaultBodyBytes : limits.maxBodyBytes;
        const qint64 bodyLimit = match.bodyLimit > 0 ? match.bodyLimit : plainLimit;
        // A body is counted to the caller's login, or, without one, to its address among the
        // bodies without a login, which may be far smaller.
        holder = address;
        anonymous = false;
        if ((head.chunked || head.contentLength > 0) && handlers.bodyHolder) {
            const QString known = handlers.bodyHolder(request);
            anonymous = known.isEmpty() && !match.openBody;
            holder = known.isEmpty() ? address : known;
        }
        const qint64 anonymousLimit = anonymous ? qMin(bodyLimit, limits.anonymousBodyBytes) : 0;
        const HeadVerdict verdict = judgeHead(
            head, bodyLimit, plainLimit, [this] { return server.admitRequest(address); }, anonymousLimit);
        inPlaceRefusal.reset();
        closeAfter = head.closeAfter;
        confirmKeepAlive = head.minorVersion == 0 && !head.closeAfter;
        if (verdict.status == 429 && !head.chunked && head.contentLength <= (anonymous ? anonymousLimit : plainLimit)) {
            // The client may simply come back: its connection stays, its body is passed over.
            inPlaceRefusal = layerRefusal(verdict.status, verdict.message);
        } else if (verdict.status != 0) {
            // A client whose login has ended hears that, not that its body is too large for
            // somebody without one: it logs in again and sends the same body.
            if (verdict.status == 413 && anonymous && handlers.largeBodyRefusal
                && !request.header(QByteArrayLiteral("Authorization")).isEmpty()) {
                if (std::optional<HttpResponse> refused = handlers.largeBodyRefusal(request, match, holder)) {
                    refuseWith(*refused);
                    return false;
                }
            }
            refuse(verdict.status, verdict.message);
            return false;
        } else if (verdict.largeBody && handlers.largeBodyRefusal) {
            std::optional<HttpResponse> refused = handlers.largeBodyRefusal(request, match, holder);
            if (refused) {
                refuseWith(*refused);
                return false;
            }
        }
        if (verdict.sendContinue && !inPlaceRefusal)
            send(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
        framer.readBody(anonymous ? anonymousLimit : bodyLimit);
        smallBody = !head.chunked && head.contentLength <= limits.smallBodyBytes;
        bodyOrder = server.nextBodyOrder();
        // From here on the body must keep moving, window by window.
        bodyExpected = head.chunked ? -1 : head.contentLength;
        bodyBytesAtWindow = 0;
        setDeadline(server.now() + limits.bodyTimeoutMs, Phase::Body);
        return true;
    }

    // Whether the body brought enough in the window that ends now; starts the next one.
    bool bodyKeepsMoving()
    {
        const qint64 got = framer.bodyBytes();
        const qint64 left = bodyExpected < 0 ? limits.bodyMinBytesPerWindow : bodyExpected - bodyBytesAtWindow;
        const bool moving = got - bodyBytesAtWindow >= qMin(limits.bodyMinBytesPerWindow, left);
        bodyBytesAtWindow = got;
        // A client that waits for our answers to drain, or for room for its body, is held up
        // by us, not slow.
        return moving || waitingForWrite || waitingForBudget;
    }

    // Counts the body bytes the framer holds to their holder; false past the budget.
    bool holdBody()
    {
        const qint64 now = framer.bodyBytes();
        if (now > held && !server.takeBody(this, holder, anonymous, smallBody, now - held))
            return false;
        if (now < held)
            server.releaseBody(holder, anonymous, smallBody, held - now);
        held = now;
        return true;
    }

    void releaseBody()
    {
        if (held > 0)
            server.releaseBody(holder, anonymous, smallBody, held);
        held = 0;
    }

    // A refused request's body is not read on: what it holds goes back to the others at once.
    void dropBody()
    {
        heldEvent.reset();
        waitingForBudget = false;
        framer.dropBody();
        releaseBody();
    }

    void finishRequest()
    {
        request.setBody(framer.takeBody());
        // A request that may write waits while an answer is made in slices that reads the
        // server's connection: that answer reads the database as its first slice found it.
        const HttpMethod method = request.method();
        if (!inPlaceRefusal && method != HttpMethod::Get && method != HttpMethod::Head && server.holdsWrites()) {
            parked = true;
            setDeadline(server.now() + limits.keepAliveMs, Phase::Idle);
            server.parkUntilSlicesEnd(this);
            return;
        }
        answerRequest();
    }

    void answerRequest()
    {
        const HttpHandlers &handlers = server.handlers();
        const bool headOnly = request.method() == HttpMethod::Head;
        HttpResponse response = errorResponse(404, QString());
        if (inPlaceRefusal) {
            response = std::move(*inPlaceRefusal);
            inPlaceRefusal.reset();
            const HttpRequestFramer::Head &head = framer.head();
            logRequestLine(peer, methodName(head.method.toByteArray()), request.url().path(QUrl::FullyDecoded),
                           int(response.statusCode()), sentCredentials(head), &server.refusalLog());
        } else if (handlers.answer) {
            response = handlers.answer(request, match);
        }
        request = HttpRequest();
        releaseBody();
        if (response.slices()) {
            slicing = response.takeSlices();
            slicedHeadOnly = headOnly;
            setDeadline(server.now() + limits.keepAliveMs, Phase::Idle);
            server.addSlices(this);
            return;
        }
        writeAnswer(std::move(response), headOnly);
    }

    void writeAnswer(HttpResponse &&response, bool headOnly)
    {
        if (headOnly || response.data().size() <= answerPieceBytes) {
            send(serializeAnswer(response, https, headOnly, closeAfter, confirmKeepAlive));
            answerWritten();
            return;
        }
        send(serializeAnswerHead(response, https, closeAfter, confirmKeepAlive));
        setDeadline(server.now() + limits.keepAliveMs, Phase::Idle);
        answer = std::move(response);
        answerAt = 0;
        server.noteLargeAnswer(answer.data().size());
        pump();
    }

    // Busy with an answer: writing it, making it in slices, or holding a write back until the
    // slices of an answer are made.
    bool streaming() const { return slicing || parked || answer.data().size() > answerAt; }

public:
    // Makes the next slice of its sliced answer; true once that is made (and written) or the
    // connection is gone.
    bool nextSlice()
    {
        if (finished || !slicing) {
            slicing.reset();
            return true;
        }
        if (!slicing->next())
            return false;
        HttpResponse response = std::exchange(slicing, nullptr)->take();
        writeAnswer(std::move(response), slicedHeadOnly);
        goOn();
        return true;
    }

    // Its sliced answer holds writes back while it is made (SlicedAnswer::holdsWrites).
    bool holdsWrites() const { return slicing && slicing->holdsWrites(); }

    // Answers the write that waited for the slices of an answer.
    void unpark()
    {
        if (!parked)
            return;
        parked = false;
        if (finished)
            return;
        answerRequest();
        goOn();
    }

private:
    // Writes the next pieces of the answer's body while the socket has taken the last ones.
    void pump()
    {
        if (slicing || parked)
            return;
        const QByteArray &body = answer.data();
        while (!finished && answerAt < body.size() && socket->bytesToWrite() < answerPieceBytes) {
            if (!server.unsentRoom()) {
                waitingForRoom = true;
                server.waitForRoom(this);
                return;
            }
            const qsizetype n = qMin<qsizetype>(answerPieceBytes, body.size() - answerAt);
            send(QByteArrayView(body).sliced(answerAt, n));
            answerAt += n;
        }
        if (finished || answerAt < body.size())
            return;
        answer = HttpResponse();
        answerAt = 0;
        answerWritten();
        if (phase != Phase::Closing && !finished)
            resume();
    }

    // Reads on after an answer made outside process(): the next request may be there.
    void goOn()
    {
        if (finished || streaming() || phase == Phase::Closing)
            return;
        process();
        if (!waitingForWrite && !finished)
            readSocket();
    }

    // What follows a whole answer: the end of the connection or the next request.
    void answerWritten()
    {
        if (closeAfter) {
            close();
            return;
        }
        lastActiveAt = server.now();
        if (framer.buffered() > 0) {
            headStartedAt = lastActiveAt;
            setDeadline(lastActiveAt + limits.headTimeoutMs, Phase::Head);
        } else {
            setDeadline(lastActiveAt + limits.keepAliveMs, Phase::Idle);
        }
    }

    // An error answer that ends the connection; its request line is logged like any other.
    void refuse(int status, const QString &message)
    {
        if (plainOnHttpsPort) {
            answerUseHttps();
            return;
        }
        const HttpRequestFramer::Head &head = framer.head();
        const QString path =
            head.target.isEmpty() ? QString() : QUrl::fromEncoded(head.target.toByteArray()).path(QUrl::FullyDecoded);
        const bool headOnly = head.method == QByteArrayView("HEAD");
        send(serializeAnswer(layerRefusal(status, message), https, headOnly, true));
        logRequestLine(peer, methodName(head.method.toByteArray()), path, status, sentCredentials(head),
                       &server.refusalLog());
        close();
        dropBody();
    }

    // A refusal of the layer above, before the body: the body is not read and the
    // connection ends.
    void refuseWith(const HttpResponse &response)
    {
        const HttpRequestFramer::Head &head = framer.head();
        const bool headOnly = head.method == QByteArrayView("HEAD");
        send(serializeAnswer(response, https, headOnly, true));
        logRequestLine(peer, methodName(head.method.toByteArray()), request.url().path(QUrl::FullyDecoded),
                       int(response.statusCode()), sentCredentials(head), &server.refusalLog());
        close();
        dropBody();
    }

    // A plain HTTP request on the HTTPS port: a 400 in plain HTTP (no Strict-Transport-
    // Security: it means nothing without TLS) naming the https:// address, then the end.
    void answerUseHttps()
    {
        const HttpRequestFramer::Head &head = framer.head();
        QString host;
        if (!head.host.isEmpty()) {
            const QUrl named(QLatin1String("http://") + QString::fromLatin1(head.host), QUrl::StrictMode);
            host = named.isValid() ? named.host(QUrl::FullyEncoded) : QString();
        }
        if (host.isEmpty())
            host = plainAddress(socket->localAddress()).toString();
        if (host.contains(QLatin1Char(':')))
            host = QLatin1Char('[') + host + QLatin1Char(']');
        const QString path =
            head.target.isEmpty() ? QString() : QUrl::fromEncoded(head.target.toByteArray()).path(QUrl::FullyDecoded);
        const bool headOnly = head.method == QByteArrayView("HEAD");
        send(serializeAnswer(errorResponse(400, useHttpsText(host, socket->localPort())), false, headOnly, true));
        logRequestLine(peer, methodName(head.method.toByteArray()), path, 400, sentCredentials(head),
                       &server.refusalLog());
        close();
    }

    void send(QByteArrayView bytes)
    {
        lastWriteAt = server.now();
        if (tls) {
            tls->send(bytes);
            flushTls();
        } else {
            socket->write(bytes.data(), bytes.size());
            countUnsent();
        }
    }

    void flushTls()
    {
        const QByteArray out = tls->takeOutgoing();
        if (!out.isEmpty()) {
            socket->write(out);
            countUnsent();
        }
    }

    // Keeps the server's count of unsent bytes in step with this socket's, and watches
    // the rate at which its client takes them.
    void countUnsent()
    {
        const qint64 now = finished ? 0 : socket->bytesToWrite();
        if (now == countedUnsent)
            return;
        server.addUnsent(now - countedUnsent);
        if (countedUnsent == 0) {
            // Bytes wait from now on: the floor rate is judged over the time they wait.
            unsentSince = server.now();
            takenSinceCheck = 0;
            if (!floorTimer.isActive())
                startFloorTimer(limits.answerFloorWindowMs);
        }
        countedUnsent = now;
    }

    // A client that takes its answer slower than the floor rate while bytes wait for it is
    // cut off: it would hold them, and what they cost, for as long as it likes.
    void checkAnswerFloor()
    {
        // Nothing of its own waits: taken, or waiting for room under the ceiling (which is
        // not its fault). The next bytes that wait start the next window.
        if (finished || countedUnsent == 0)
            return;
        // Timers run before the sockets are written when the thread comes back from a long
        // request: what that request (or one before it on this connection) wrote has not been
        // offered to the client yet. It goes now, before the client is judged.
        const qint64 due = floorDueAt;
        socket->flush();
        if (finished || countedUnsent == 0)
            return;
        // The thread was busy past the window's end: the client could take nothing meanwhile,
        // so it is not judged on that window but given a new one. (A coarse timer may come a
        // twentieth of its interval late by itself.)
        const qint64 now = server.now();
        if (now - due > limits.answerFloorWindowMs / 20 + 100) {
            unsentSince = now;
            takenSinceCheck = 0;
            startFloorTimer(limits.answerFloorWindowMs);
            return;
        }
        // Bytes have waited for less than a window (an answer just written): judged at its end.
        const qint64 waited = now - unsentSince;
        if (waited < limits.answerFloorWindowMs) {
            startFloorTimer(int(limits.answerFloorWindowMs - waited));
            return;
        }
        const qint64 floor = qint64(limits.answerFloorBytesPerSecond) * waited / 1000;
        if (takenSinceCheck < floor) {
            qCDebug(lcApi).noquote()
                << QStringLiteral("closing the connection from %1: its client took %2 bytes of its answer in %3 ms")
                       .arg(address)
                       .arg(takenSinceCheck)
                       .arg(waited);
            socket->abort();
            return;
        }
        unsentSince = server.now();
        takenSinceCheck = 0;
        startFloorTimer(limits.answerFloorWindowMs);
    }

    void startFloorTimer(int ms)
    {
        floorDueAt = server.now() + ms;
        floorTimer.start(ms);
    }

    // Closes once what was written has gone; a client that does not take it is cut off.
    void close()
    {
        if (phase == Phase::Closing || finished)
            return;
        if (tls) {
            tls->shutdown();
            flushTls();
        }
        setDeadline(server.now() + qMin(closingGraceMs, limits.headTimeoutMs), Phase::Closing);
        if (socket->bytesToWrite() == 0)
            halfClose();
    }

    // Ends our side only: the client reads the last answer and closes. Closing both sides
    // while its request bytes still come would reset the connection and lose that answer.
    void halfClose()
    {
        if (halfClosed)
            return;
        halfClosed = true;
#ifdef Q_OS_UNIX
        if (::shutdown(int(socket->socketDescriptor()), SHUT_WR) == 0)
            return;
#endif
        socket->disconnectFromHost();
    }

    void finish()
    {
        if (finished)
            return;
        finished = true;
        timer.stop();
        floorTimer.stop();
        answer = HttpResponse();
        answerAt = 0;
        slicing.reset();
        countUnsent();
        releaseBody();
        server.forget(this, address);
        deleteLater();
    }

    HttpServer &server;
    QTcpSocket *socket; // a child
    const QString address;
    const QHostAddress peer;
    const bool https;
    const RequestLimits &limits;
    std::unique_ptr<TlsChannel> tls;
    // On an HTTPS connection: whether the first bytes were looked at, what came of them
    // before that could be told, and whether they were a plain HTTP request.
    bool tlsChecked = false;
    QByteArray firstBytes;
    bool plainOnHttpsPort = false;
    HttpRequestFramer framer;
    HttpRequest request;
    RouteMatch match;
    // The answer whose body is being written in pieces, and how far.
    HttpResponse answer;
    qsizetype answerAt = 0;
    // The answer being made in slices, and whether its request was a HEAD.
    std::shared_ptr<SlicedAnswer> slicing;
    bool slicedHeadOnly = false;
    // A write held back while an answer is made in slices (its request is kept as read).
    bool parked = false;
    // This socket's unsent bytes as the server counts them; what its client took since the
    // last look at the floor rate.
    qint64 countedUnsent = 0;
    qint64 unsentSince = 0; // when countedUnsent last rose above 0
    qint64 floorDueAt = 0;  // when floorTimer should fire
    qint64 takenSinceCheck = 0;
    QTimer floorTimer;
    QTimer timer;
    qint64 timerDueAt = 0; // when timer should fire, and after how long
    qint64 timerIntervalMs = 0;
    Phase phase = Phase::Head;
    qint64 deadline = 0;
    qint64 lastWriteAt = 0;
    qint64 headStartedAt = 0; // when the unfinished head (or the handshake) began
    qint64 acceptNumber = 0;  // see acceptOrder()
    qint64 lastActiveAt = 0;  // when the last answer was given
    // The session or address the body bytes it holds are counted to, whether they are of a
    // request without a login, and how many.
    QString holder;
    bool anonymous = false;
    bool smallBody = false; // held in the room of small bodies
    qint64 held = 0;
    qint64 bodyExpected = 0; // -1: chunked
    qint64 bodyOrder = 0;    // when the body began, in the server's count
    bool waitingForBudget = false;
    // The framer's event whose body bytes waited for room.
    std::optional<HttpRequestFramer::Event> heldEvent;
    qint64 bodyBytesAtWindow = 0;
    // A refusal that keeps the connection: answered in place of the route once the body
    // (if any) has been passed over.
    std::optional<HttpResponse> inPlaceRefusal;
    bool closeAfter = false;
    bool confirmKeepAlive = false;
    bool waitingForWrite = false;
    bool waitingForRoom = false; // under the server's ceiling of unsent bytes
    bool halfClosed = false;
    bool finished = false;
};

namespace {

// The connections one of each address at a time, each address's in the order they came; the
// addresses with the fewest first, so one that asks little is not kept behind those that flood.
QList<QPointer<HttpConnection>> interleavedByAddress(const QList<QPointer<HttpConnection>> &connections)
{
    QHash<QString, QList<QPointer<HttpConnection>>> ofAddress;
    QStringList addresses;
    qsizetype total = 0;
    for (const QPointer<HttpConnection> &connection : connections) {
        if (!connection)
            continue;
        QList<QPointer<HttpConnection>> &own = ofAddress[connection->peerAddress()];
        if (own.isEmpty())
            addresses.append(connection->peerAddress());
        own.append(connection);
        ++total;
    }
    std::stable_sort(addresses.begin(), addresses.end(), [&ofAddress](const QString &a, const QString &b) {
        return ofAddress.value(a).size() < ofAddress.value(b).size();
    });
    QList<QPointer<HttpConnection>> out;
    out.reserve(total);
    for (qsizetype round = 0; out.size() < total; ++round) {
        for (const QString &address : std::as_const(addresses)) {
            const QList<QPointer<HttpConnection>> &own = ofAddress[address];
            if (round < own.size())
                out.append(own.at(round));
        }
    }
    return out;
}

} // namespace

HttpListener::HttpListener(HttpServer &server, std::shared_ptr<TlsServerContext> tls)
    : server(server), tls(std::move(tls))
{
    // A burst of clients waits in the kernel's queue rather than retrying its SYN a second later.
    setListenBacklogSize(1024);
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) { acceptFailed(error); });
}

void HttpListener::incomingConnection(qintptr descriptor)
{
    if (pausedForDescriptors) {
        pausedForDescriptors = false;
        qCInfo(lcApi).noquote() << QStringLiteral("accepting connections again on port %1").arg(serverPort());
    }
    server.accept(descriptor, tls);
}

void HttpListener::acceptFailed(QAbstractSocket::SocketError error)
{
    // QTcpServer stops accepting after a failed accept; without descriptors the next try
    // would fail at once, so it waits a little instead of spinning.
    pauseAccepting();
    if (error == QAbstractSocket::SocketResourceError && !pausedForDescriptors) {
        pausedForDescriptors = true;
        qCWarning(lcApi).noquote()
            << QStringLiteral("no file descriptor is free for a new connection on port %1: accepting again in 200 ms")
                   .arg(serverPort());
    }
    QTimer::singleShot(200, this, [this] { resumeAccepting(); });
}

HttpServer::HttpServer(const RequestLimits &limits, HttpHandlers handlers, QObject *parent)
    : QObject(parent), configured(limits), callbacks(std::move(handlers)), rate(limits.requestsPerSecond)
{
    clock.start();
    takeLargeBlocksFromTheSystem();
    totalCap = qMax(1, qMin(configured.maxConnections, descriptorLimit() - configured.descriptorReserve));
    // The refusals counted instead of logged are summed up once their minute has ended, also
    // when their address has gone quiet.
    auto *summaries = new QTimer(this);
    summaries->setTimerType(Qt::CoarseTimer);
    connect(summaries, &QTimer::timeout, this, [this] { logRefusalSummaries(refusals); });
    summaries->start(10000);
}

HttpServer::~HttpServer()
{
    // The connections reach back into this object while they go, so they go while it is
    // whole: the open ones and those that have ended and wait for the event loop to delete
    // them (QObject would delete those only after this destructor). None is woken any more.
    waitingForRoom.clear();
    bodyWaiters.clear();
    const QObjectList owned = children();
    for (QObject *child : owned) {
        if (auto *connection = dynamic_cast<HttpConnection *>(child)) {
            connection->disconnect();
            delete connection;
        }
    }
    connections.clear();
    qDeleteAll(listeners);
    logRefusalSummaries(refusals, true);
}

void HttpServer::addListener(std::unique_ptr<HttpListener> listener)
{
    listener->setParent(this);
    listeners.append(listener.release());
}

void HttpServer::accept(qintptr descriptor, const std::shared_ptr<TlsServerContext> &tls)
{
    // The caps are checked on the bare descriptor: a burst of refused connections then costs
    // an accept and a close each, not a socket object, so others are not kept waiting.
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof(peer);
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0) {
        ::close(int(descriptor));
        return;
    }
    const QString address = addressText(QHostAddress(reinterpret_cast<const sockaddr *>(&peer)));
    const auto countOf = [this, &address] {
        const auto known = byAddress.constFind(address);
        return known == byAddress.cend() ? 0 : int(known.value().size());
    };
    // Connections the client closed a moment ago still count until their end is read: the
    // count follows them now, so a client that opens one after the other is not refused.
    if (countOf() >= configured.maxConnectionsPerAddress) {
        // A look costs a system call per connection of the address: after one that found
        // nothing, a flood from a full address is not looked at again for a moment.
        const qint64 now = clock.elapsed();
        const auto last = fruitlessLooks.constFind(address);
        if ((last == fruitlessLooks.cend() || now - last.value() >= fruitlessLookPauseMs) && !dropClosed(address))
            fruitlessLooks.insert(address, now);
    }
    // A full address makes room from its own connections, the least progressed first: a flood of
    // unfinished handshakes from it then displaces only itself, and a real client behind the
    // same address (a NAT, an office) finishes its handshake.
    if (countOf() >= configured.maxConnectionsPerAddress)
        evictOne(address);
    if (countOf() < configured.maxConnectionsPerAddress && int(connections.size()) >= totalCap)
        evictOne();
    const int count = countOf();
    if (int(connections.size()) >= totalCap || count >= configured.maxConnectionsPerAddress) {
        ::close(int(descriptor));
        if (refusalWindow.isValid() && refusalWindow.elapsed() < 1000) {
            ++refusalsUnlogged;
            return;
        }
        refusalWindow.start();
        qCDebug(lcApi).noquote() << QStringLiteral("closing the connection from %1: too many connections (%2 from it, "
                                                   "%3 in all); %4 more refused in the second before")
                                        .arg(address)
                                        .arg(count)
                                        .arg(connections.size())
                                        .arg(refusalsUnlogged);
        refusalsUnlogged = 0;
        return;
    }
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // An answer's last segment goes out at once: waiting for the client's acknowledgement of the
    // one before (which it delays by up to 40 ms) held answers of some sizes that long.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto *connection = new HttpConnection(*this, socket, address, tls);
    connection->setParent(this);
    connections.insert(connection);
    byAddress[address].append(connection);
}

void HttpServer::forget(HttpConnection *connection, const QString &address)
{
    waitingForRoom.remove(connection);
    parkedWrites.removeOne(connection);
    slicesAfterWrites.removeOne(connection);
    // The writes it held back are answered in the next turn, not inside this one's end.
    if (slicing.removeOne(connection) && !holdsWrites() && (!parkedWrites.isEmpty() || !slicesAfterWrites.isEmpty()))
        sliceTimer->start(0);
    if (bodyWaiters.removeOne(connection))
        admitBodiesSoon();
    if (!connections.remove(connection))
        return;
    trimSoon();
    auto it = byAddress.find(address);
    if (it == byAddress.end())
        return;
    it.value().removeOne(connection);
    if (it.value().isEmpty()) {
        byAddress.erase(it);
        fruitlessLooks.remove(address);
    }
}

bool HttpServer::dropClosed(const QString &address)
{
    QList<HttpConnection *> gone;
    for (HttpConnection *connection : byAddress.value(address)) {
        if (connection->peerClosed())
            gone.append(connection);
    }
    for (HttpConnection *connection : std::as_const(gone))
        connection->dropClosed();
    return !gone.isEmpty();
}

bool HttpServer::takeHandshakeTurn(HttpConnection *connection)
{
    if (handshakeSteps == 0) {
        // The turns start again once the event loop has gone round, after what is ready now.
        QTimer::singleShot(0, this, [this] {
            handshakeSteps = 0;
            // Each address's oldest connections first: a handshake's later step goes before the
            // first steps of those that came after it. In the order the steps were asked for, a
            // flood of new connections put every handshake behind all of their first steps (a
            // signature each), and past the head deadline none of that address ever finished.
            QList<QPointer<HttpConnection>> asked = std::exchange(handshakesWaiting, {});
            asked.removeAll(nullptr);
            std::sort(asked.begin(), asked.end(),
                      [](const QPointer<HttpConnection> &a, const QPointer<HttpConnection> &b) {
                          return a->acceptOrder() < b->acceptOrder();
                      });
            // A connection whose socket became readable again while it waited asked twice.
            asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
            // One of each address at a time: a flood of handshakes from a few addresses does not
            // push a client from another one to the back of the line.
            const QList<QPointer<HttpConnection>> waiting = interleavedByAddress(asked);
            for (const QPointer<HttpConnection> &next : waiting) {
                if (next)
                    next->readSocket();
            }
        });
    }
    if (handshakeSteps >= handshakeStepsPerTurn) {
        handshakesWaiting.append(connection);
        return false;
    }
    ++handshakeSteps;
    return true;
}

bool HttpServer::takeReadTurn(HttpConnection *connection, const QString &address)
{
    if (connection->waitingForTurn)
        return false;
    if (readThisTurn.value(address) < addressTurnBytes)
        return true;
    connection->waitingForTurn = true;
    readTurnsWaiting.append(connection);
    endReadTurnSoon();
    return false;
}

void HttpServer::noteRead(const QString &address, qint64 bytes)
{
    if (bytes <= 0)
        return;
    readThisTurn[address] += bytes;
    endReadTurnSoon();
}

void HttpServer::endReadTurnSoon()
{
    if (readTurnEnding)
        return;
    readTurnEnding = true;
    // The next turn starts once the event loop has gone round, after what is ready now; those
    // that waited read first in it, in the order they came.
    QTimer::singleShot(0, this, [this] {
        readTurnEnding = false;
        readThisTurn.clear();
        const QList<QPointer<HttpConnection>> waiting = std::exchange(readTurnsWaiting, {});
        for (const QPointer<HttpConnection> &next : waiting) {
            if (!next)
                continue;
            next->waitingForTurn = false;
            next->readSocket();
        }
    });
}

bool HttpServer::evictOne(const QString &ofAddress)
{
    if (roomsGiven >= roomsPerTurn)
        return false;
    // Once a full server looks at every connection per accept; it is that or lock out
    // everybody behind a flood.
    QList<HttpConnection *> looked;
    QList<RoomCandidate> candidates;
    const auto add = [&looked, &candidates](const QList<HttpConnection *> &own) {
        for (HttpConnection *connection : own) {
            looked.append(connection);
            candidates.append(
                {int(own.size()), connection->progress(), connection->bodyBrought(), connection->since()});
        }
    };
    if (!ofAddress.isEmpty()) {
        add(byAddress.value(ofAddress));
    } else {
        looked.reserve(connections.size());
        candidates.reserve(connections.size());
        for (auto it = byAddress.cbegin(); it != byAddress.cend(); ++it)
            add(it.value());
    }
    const qsizetype chosen = chooseRoomGiver(candidates);
    if (chosen < 0)
        return false;
    if (roomsGiven++ == 0)
        QTimer::singleShot(0, this, [this] { roomsGiven = 0; });
    looked.at(chosen)->evict();
    return true;
}

bool HttpServer::admitRequest(const QString &address)
{
    return rate.admit(address, clock.elapsed());
}

bool HttpServer::bodyFits(const QString &holder, bool anonymous, qint64 bytes) const
{
    if (anonymous
        && (anonymousBodies + bytes > configured.anonymousBodyRoom()
            || bodiesByHolder.value(holder) + bytes > configured.anonymousBodyShare()))
        return false;
    return bufferedBodies + bytes <= configured.maxBufferedBodyBytes
           && bodiesByHolder.value(holder) + bytes <= configured.bodyShare();
}

bool HttpServer::takeBody(const HttpConnection *connection, const QString &holder, bool anonymous, bool small,
                          qint64 bytes)
{
    // A connection holds one body at a time, so the room of small bodies, a place at every
    // connection, always has theirs: a login never waits behind larger bodies that trickle.
    if (small) {
        smallBodies += bytes;
        Q_ASSERT(smallBodies <= configured.smallBodyRoom());
        return true;
    }
    if (!bodyFits(holder, anonymous, bytes))
        return false;
    // Bodies go through in the order they began: one that waits for the room these bytes
    // would take (all room, the room of bodies without a login, or its holder's share) goes
    // first. A body with a login does not wait behind those without one that wait for theirs.
    for (const HttpConnection *waiting : std::as_const(bodyWaiters)) {
        if (waiting == connection || waiting->bodyBegan() > connection->bodyBegan())
            continue;
        if (waiting->bodyHolder() == holder || bufferedBodies + waiting->pendingBody() > configured.maxBufferedBodyBytes
            || (anonymous && waiting->anonymousBody()
                && anonymousBodies + waiting->pendingBody() > configured.anonymousBodyRoom()))
            return false;
    }
    bodiesByHolder[holder] += bytes;
    bufferedBodies += bytes;
    if (anonymous)
        anonymousBodies += bytes;
    return true;
}

void HttpServer::releaseBody(const QString &holder, bool anonymous, bool small, qint64 bytes)
{
    if (small) {
        smallBodies = qMax<qint64>(0, smallBodies - bytes);
        return;
    }
    bufferedBodies = qMax<qint64>(0, bufferedBodies - bytes);
    if (anonymous)
        anonymousBodies = qMax<qint64>(0, anonymousBodies - bytes);
    const auto it = bodiesByHolder.find(holder);
    if (it != bodiesByHolder.end()) {
        it.value() -= bytes;
        if (it.value() <= 0)
            bodiesByHolder.erase(it);
    }
    if (!bodyWaiters.isEmpty())
        admitBodiesSoon();
}

void HttpServer::waitForBody(HttpConnection *connection)
{
    if (bodyWaiters.contains(connection))
        return;
    // In the order the bodies began.
    auto at = bodyWaiters.begin();
    while (at != bodyWaiters.end() && (*at)->bodyBegan() < connection->bodyBegan())
        ++at;
    bodyWaiters.insert(at, connection);
    admitBodiesSoon();
}

void HttpServer::admitBodiesSoon()
{
    if (admissionPending)
        return;
    admissionPending = true;
    QTimer::singleShot(0, this, [this] {
        admissionPending = false;
        admitWaitingBodies();
    });
}

void HttpServer::admitWaitingBodies()
{
    // Those whose bytes fit go on, the earliest first.
    for (int i = 0; i < bodyWaiters.size();) {
        HttpConnection *waiting = bodyWaiters.at(i);
        if (waiting->admitWaitingBody())
            bodyWaiters.removeAt(i);
        else
            ++i;
    }
    // Room comes back only from bodies that move. When every byte a waiting body needs room
    // from is held by bodies that wait, none of them can finish: the latest of them that holds
    // bytes is refused (and told when to come back), which gives them back to the others.
    qint64 heldByWaiting = 0;
    qint64 anonymousHeldByWaiting = 0;
    QHash<QString, qint64> heldByWaitingOf;
    for (const HttpConnection *waiting : std::as_const(bodyWaiters)) {
        heldByWaiting += waiting->heldBody();
        anonymousHeldByWaiting += waiting->anonymousBody() ? waiting->heldBody() : 0;
        heldByWaitingOf[waiting->bodyHolder()] += waiting->heldBody();
    }
    for (const HttpConnection *waiting : std::as_const(bodyWaiters)) {
        const QString &holder = waiting->bodyHolder();
        const qint64 pending = waiting->pendingBody();
        const qint64 share = waiting->anonymousBody() ? configured.anonymousBodyShare() : configured.bodyShare();
        const bool allStuck =
            bufferedBodies + pending > configured.maxBufferedBodyBytes && bufferedBodies == heldByWaiting;
        const bool shareStuck = bodiesByHolder.value(holder) + pending > share
                                && bodiesByHolder.value(holder) == heldByWaitingOf.value(holder);
        const bool anonymousStuck = waiting->anonymousBody()
                                    && anonymousBodies + pending > configured.anonymousBodyRoom()
                                    && anonymousBodies == anonymousHeldByWaiting;
        if (!allStuck && !shareStuck && !anonymousStuck)
            continue;
        HttpConnection *latest = nullptr;
        for (HttpConnection *other : std::as_const(bodyWaiters)) {
            if (other->heldBody() > 0
                && (allStuck || (shareStuck && other->bodyHolder() == holder)
                    || (anonymousStuck && other->anonymousBody())))
                latest = other;
        }
        if (!latest)
            break;
        bodyWaiters.removeOne(latest);
        latest->refuseWaitingBody(); // gives its bytes back, which looks at the others again
        return;
    }
}

void HttpServer::addUnsent(qint64 bytes)
{
    unsent = qMax<qint64>(0, unsent + bytes);
    if (bytes >= 0 || waitingForRoom.isEmpty() || unsent >= configured.maxUnsentAnswerBytes / 2)
        return;
    // Every waiting connection may go on; those that find the room taken again wait again.
    const QSet<HttpConnection *> waiting = std::exchange(waitingForRoom, QSet<HttpConnection *>());
    for (HttpConnection *connection : waiting) {
        if (connections.contains(connection))
            QMetaObject::invokeMethod(
                connection, [connection] { connection->resume(); }, Qt::QueuedConnection);
    }
}

void HttpServer::addSlices(HttpConnection *connection)
{
    // One that reads a state of its own need not wait for the writes before it.
    if (parkedWrites.isEmpty() || !connection->holdsWrites())
        slicing.append(connection);
    else
        slicesAfterWrites.append(connection);
    if (!sliceTimer) {
        sliceTimer = new QTimer(this);
        sliceTimer->setSingleShot(true);
        sliceTimer->setTimerType(Qt::PreciseTimer);
        connect(sliceTimer, &QTimer::timeout, this, [this] { runSlice(); });
    }
    sliceTimer->start(0);
}

void HttpServer::runSlice()
{
    if (slicing.isEmpty()) {
        answerParkedWrites();
        return;
    }
    // One slice of one answer a turn of the event loop, the answers in turn: what came
    // meanwhile is answered before the next slice.
    HttpConnection *connection = slicing.takeFirst();
    if (!connection->nextSlice())
        slicing.append(connection);
    if (!holdsWrites())
        answerParkedWrites();
    if (!slicing.isEmpty())
        sliceTimer->start(gapBetweenSlicesMs);
}

bool HttpServer::holdsWrites() const
{
    return std::any_of(slicing.cbegin(), slicing.cend(),
                       [](const HttpConnection *connection) { return connection->holdsWrites(); });
}

void HttpServer::parkUntilSlicesEnd(HttpConnection *connection)
{
    parkedWrites.append(connection);
}

void HttpServer::answerParkedWrites()
{
    // All of them now, in the order they came: a sliced answer that began after them would
    // otherwise find them half answered.
    while (!holdsWrites() && !parkedWrites.isEmpty())
        parkedWrites.takeFirst()->unpark();
    if (!holdsWrites() && parkedWrites.isEmpty() && !slicesAfterWrites.isEmpty()) {
        slicing.append(std::exchange(slicesAfterWrites, {}));
        sliceTimer->start(0);
    }
}

void HttpServer::waitForRoom(HttpConnection *connection)
{
    waitingForRoom.insert(connection);
}

void HttpServer::noteLargeAnswer(qint64 bytes)
{
    largeAnswerBytes += bytes;
}

void HttpServer::trimSoon()
{
    // Only after many closings or large answers: a trim walks the heap, which the everyday
    // coming and going of a few connections does not need.
    constexpr int burstClosings = 64;
    constexpr qint64 burstAnswerBytes = 16 * 1024 * 1024;
    if (++closedSinceTrim < burstClosings && largeAnswerBytes < burstAnswerBytes)
        return;
    if (!trimTimer) {
        trimTimer = new QTimer(this);
        trimTimer->setSingleShot(true);
        connect(trimTimer, &QTimer::timeout, this, [this] {
            // A trim of a large heap holds the thread for a few hundred milliseconds: not
            // while an answer is made in slices so that others are answered meanwhile.
            if (!slicing.isEmpty()) {
                trimTimer->start(1000);
                return;
            }
            closedSinceTrim = 0;
            largeAnswerBytes = 0;
            returnFreeMemory();
        });
    }
    if (!trimTimer->isActive())
        trimTimer->start(1000);
}

void returnFreeMemory()
{
#if defined(__GLIBC__)
    // Also the free pages inside the heap, not only its top: freed answers and connections
    // lie between allocations that live on.
    malloc_trim(0);
#endif
}
