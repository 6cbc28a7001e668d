/*
 * Sends HTTP/1.1 requests over one TLS or plain socket and parses the answers, while the calling
 * thread's event loop keeps running. request() goes through connectToServer(), sendRaw() and
 * readReply(), and each of these waits in waitFor() until its condition holds or the deadline
 * passes. Received bytes collect in buffer, from which takeReply() cuts one whole answer at a
 * time, so a connection can serve several requests. Settings such as certificates, local address
 * and session ticket are read when a new connection is made, so they must be set before it.
 * Failures come back as a reply with status 0 and an error text.
 */
#include "support/httpsclient.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace testsupport {

// Gives a null array when the header is missing; hasHeader() tells that apart from a header with
// an empty value.
QByteArray HttpReply::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool HttpReply::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A body that is not valid JSON, or whose top level is an array, gives an empty object, so
// errorMessage() then yields an empty string.
QJsonObject HttpReply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

QString HttpReply::errorMessage() const
{
    return json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
}

// Appends without replacing: setting the same name twice sends both lines. Returns the call itself
// so that settings can be chained.
HttpCall &HttpCall::header(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

HttpCall &HttpCall::bearer(const QByteArray &token)
{
    return header(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token);
}

HttpCall &HttpCall::json(const QByteArray &jsonText)
{
    body = jsonText;
    return header(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
}

// The token is tested with isEmpty() but the body with isNull(): an empty, non-null body such as
// QByteArray("") still gets the JSON Content-Type, while a default QByteArray() gets none.
HttpCall apiCall(const QByteArray &method, const QByteArray &path, const QByteArray &token, const QByteArray &body)
{
    HttpCall call;
    call.method = method;
    call.path = path;
    if (!token.isEmpty())
        call.bearer(token);
    if (!body.isNull())
        call.json(body);
    return call;
}

HttpsClient::HttpsClient(quint16 port, bool tls, const QHostAddress &host) : port(port), tls(tls), host(host) { }

HttpsClient::~HttpsClient()
{
    close();
}

void HttpsClient::setCaCertificates(const QList<QSslCertificate> &certificates)
{
    caCertificates = certificates;
}

void HttpsClient::setPeerVerifyName(const QString &name)
{
    verifyName = name;
}

void HttpsClient::setAcceptedErrors(const QList<QSslError::SslError> &errors)
{
    accepted = errors;
}

void HttpsClient::setTimeoutMs(int ms)
{
    timeoutMs = ms;
}

void HttpsClient::setLocalAddress(const QHostAddress &address)
{
    localAddress = address;
}

// Switching resumption off also drops a ticket passed along with it. An open connection is not
// affected.
void HttpsClient::setSessionResumption(bool on, const QByteArray &ticket)
{
    resumption = on;
    offeredTicket = on ? ticket : QByteArray();
}

// Reads from the live socket, so the ticket must be fetched before close(); a closed or plain
// connection gives an empty one.
QByteArray HttpsClient::sessionTicket() const
{
    if (auto *ssl = qobject_cast<QSslSocket *>(socket.get()))
        return ssl->sslConfiguration().sessionTicket();
    return {};
}

// Runs a local event loop until done() is true or ms have passed, and returns whether it became
// true. The condition is tested again only when the socket signals something, so it must depend on
// socket state or data.
bool HttpsClient::waitFor(const std::function<bool()> &done, int ms)
{
    // done() may consume what it looks at, so it is asked once per event and its
    // first true answer is kept.
    bool result = done();
    // What is awaited may already be there, such as a second answer in the buffer, and then no
    // further signal need come.
    if (result)
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto check = [&] {
        if (!result && done()) {
            result = true;
            loop.quit();
        }
    };
    QList<QMetaObject::Connection> links;
    if (socket) {
        QTcpSocket *s = socket.get();
        links << QObject::connect(s, &QIODevice::readyRead, &loop, check)
              << QObject::connect(s, &QIODevice::bytesWritten, &loop, check)
              << QObject::connect(s, &QAbstractSocket::stateChanged, &loop, check)
              << QObject::connect(s, &QAbstractSocket::errorOccurred, &loop, check);
        // A TLS socket reports the end of the handshake and the writing of encrypted bytes through
        // signals of its own; connectToServer() and sendRaw() wait for exactly these.
        if (auto *ssl = qobject_cast<QSslSocket *>(s)) {
            links << QObject::connect(ssl, &QSslSocket::encrypted, &loop, check)
                  << QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, &loop, check);
        }
    }
    deadline.start(ms);
    loop.exec();
    // The links capture locals of this call by reference, so they must not outlive it.
    for (const auto &link : links)
        QObject::disconnect(link);
    return result;
}

// Reuses a live connection. Otherwise it starts afresh, emptying the buffer so that leftover bytes
// of an earlier connection are not parsed as the next answer.
bool HttpsClient::connectToServer()
{
    if (isConnected())
        return true;
    close();
    error.clear();
    seenErrors.clear();
    buffer.clear();
    closed = false;
    if (tls) {
        auto *ssl = new QSslSocket;
        socket.reset(ssl);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (!caCertificates.isEmpty())
            configuration.setCaCertificates(caCertificates);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (resumption) {
            // Qt keeps no session by default; with this option off the socket keeps the
            // ticket the server sends, and resumes the one it is given.
            configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
            configuration.setSessionTicket(offeredTicket);
        }
        ssl->setSslConfiguration(configuration);
        if (!verifyName.isEmpty())
            ssl->setPeerVerifyName(verifyName);
        // Errors are ignored only when each one is accepted. With an expired certificate and a
        // wrong host name, and only the expiry accepted, ignore holds 1 of 2 errors and the
        // handshake fails.
        QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [this, ssl](const QList<QSslError> &errors) {
            seenErrors = errors;
            QList<QSslError> ignore;
            for (const QSslError &e : errors) {
                if (accepted.contains(e.error()))
                    ignore.append(e);
            }
            if (ignore.size() == errors.size())
                ssl->ignoreSslErrors(ignore);
        });
        // Port 0 lets the system pick the local port; only the address is fixed.
        if (!localAddress.isNull())
            ssl->bind(localAddress, 0);
        ssl->connectToHostEncrypted(host.toString(), port, verifyName.isEmpty() ? host.toString() : verifyName);
        // The unconnected state ends the wait too, so a refused connection or failed handshake is
        // reported at once and not at the deadline.
        const bool done =
            waitFor([ssl] { return ssl->isEncrypted() || ssl->state() == QAbstractSocket::UnconnectedState; },
                    timeoutMs);
        if (!done || !ssl->isEncrypted()) {
            // The text must be taken before close(), which destroys the socket.
            error = ssl->errorString();
            if (error.isEmpty() || !done)
                error = QStringLiteral("no TLS connection within the deadline: ") + ssl->errorString();
            close();
            return false;
        }
    } else {
        socket = std::make_unique<QTcpSocket>();
        if (!localAddress.isNull())
            socket->bind(localAddress, 0);
        socket->connectToHost(host, port);
        QTcpSocket *s = socket.get();
        const bool done = waitFor(
            [s] {
                return s->state() == QAbstractSocket::ConnectedState || s->state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs);
        if (!done || s->state() != QAbstractSocket::ConnectedState) {
            error = s->errorString();
            close();
            return false;
        }
    }
    return true;
}

bool HttpsClient::isConnected() const
{
    return socket && socket->state() == QAbstractSocket::ConnectedState && !closed;
}

// abort() drops the connection at once, along with unsent data. The buffer stays until the next
// connect, but readReply() refuses to work without a socket.
void HttpsClient::close()
{
    if (socket) {
        socket->abort();
        socket.reset();
    }
}

QList<QSslCertificate> HttpsClient::peerCertificateChain() const
{
    if (auto *ssl = qobject_cast<QSslSocket *>(socket.get()))
        return ssl->peerCertificateChain();
    return {};
}

QSsl::SslProtocol HttpsClient::sessionProtocol() const
{
    if (auto *ssl = qobject_cast<QSslSocket *>(socket.get()))
        return ssl->sessionProtocol();
    return QSsl::UnknownProtocol;
}

QByteArray HttpsClient::headBytes(const HttpCall &call)
{
    QByteArray head = call.method + ' ' + call.path + " HTTP/1.1\r\n";
    bool hasHost = false;
    bool hasLength = false;
    for (const auto &h : call.headers) {
        hasHost = hasHost || h.first.compare("Host", Qt::CaseInsensitive) == 0;
        // A chunked body has no length: a request with both is refused as ambiguous.
        hasLength = hasLength || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0
                    || h.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
        head += h.first + ": " + h.second + "\r\n";
    }
    if (!hasHost)
        head += "Host: localhost\r\n";
    // A body-less POST or PUT still states "Content-Length: 0", while a GET without a body gets no
    // length line.
    if (call.sendLength && !hasLength && (!call.body.isEmpty() || call.method == "POST" || call.method == "PUT"))
        head += "Content-Length: " + QByteArray::number(call.body.size()) + "\r\n";
    return head + "\r\n";
}

bool HttpsClient::sendRaw(const QByteArray &bytes)
{
    if (!connectToServer())
        return false;
    socket->write(bytes);
    QTcpSocket *s = socket.get();
    auto *ssl = qobject_cast<QSslSocket *>(s);
    // For TLS, bytes first leave the plain buffer and then the encrypted one, so both must be
    // empty. A lost connection also ends the wait with true; readReply() can then still pick up an
    // answer sent before the close.
    const bool written = waitFor(
        [s, ssl] {
            return (s->bytesToWrite() == 0 && (!ssl || ssl->encryptedBytesToWrite() == 0))
                   || s->state() != QAbstractSocket::ConnectedState;
        },
        timeoutMs);
    if (!written)
        error = QStringLiteral("the request could not be sent within the deadline");
    return written;
}

// The Content-Length is computed from call.body, not from firstPart, so the head can announce the
// whole body while the rest follows through sendRaw().
bool HttpsClient::sendHead(const HttpCall &call, const QByteArray &firstPart)
{
    return sendRaw(headBytes(call) + firstPart);
}

// Parses from the front of the buffer on each call and changes buffer and reply only on success,
// so an incomplete answer can simply be tried again when more bytes arrive.
bool HttpsClient::takeReply(HttpReply &reply, bool connectionClosed)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    HttpReply parsed;
    // "HTTP/1.1 200 OK" splits into three parts, and the second gives 200. value() yields an empty
    // part for a malformed line, which becomes status 0.
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    parsed.status = statusLine.value(1).toInt();
    bool chunked = false;
    qint64 length = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        parsed.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 && value.toLower().contains("chunked"))
            chunked = true;
    }
    qsizetype pos = headEnd + 4;
    // Chunked coding takes precedence over a Content-Length. For "5\r\nhello\r\n0\r\n\r\n", size 5
    // is read, pos moves past "hello" and its line break to the "0" line, and the empty line after
    // that ends the body.
    if (chunked) {
        QByteArray body;
        for (;;) {
            const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            // The size is hexadecimal, and anything after a semicolon is a chunk extension, which
            // is dropped.
            const qint64 size = buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(nullptr, 16);
            pos = lineEnd + 2;
            if (size == 0) {
                const qsizetype end = buffer.indexOf("\r\n", pos);
                if (end < 0)
                    return false;
                pos = end + 2;
                break;
            }
            if (buffer.size() < pos + size + 2)
                return false;
            body += buffer.mid(pos, size);
            pos += size + 2;
        }
        parsed.body = body;
    } else if (length >= 0) {
        if (buffer.size() < pos + length)
            return false;
        parsed.body = buffer.mid(pos, length);
        pos += length;
    } else {
        // Without a length or chunks the body runs until the server closes, so its end is unknown
        // before that.
        if (!connectionClosed)
            return false;
        parsed.body = buffer.mid(pos);
        pos = buffer.size();
    }
    // Only this answer is removed; bytes of a following one stay for the next readReply().
    buffer.remove(0, pos);
    reply = parsed;
    return true;
}

HttpReply HttpsClient::readReply()
{
    HttpReply reply;
    if (!socket) {
        reply.error = QStringLiteral("not connected");
        return reply;
    }
    QTcpSocket *s = socket.get();
    bool got = false;
    waitFor(
        [&] {
            // Reading comes before the state check, so the last bytes sent before a close are
            // still parsed.
            buffer += s->readAll();
            if (s->state() != QAbstractSocket::ConnectedState)
                closed = true;
            got = takeReply(reply, closed);
            return got || closed;
        },
        timeoutMs);
    if (!got) {
        reply = HttpReply();
        reply.error = closed ? QStringLiteral("the server closed the connection without a whole answer")
                             : QStringLiteral("no answer within the deadline");
    }
    return reply;
}

// Keeps what arrives meanwhile in the buffer, so readReply() can still return an answer sent
// before the close. Without a socket it is true at once.
bool HttpsClient::waitForClosed(int ms)
{
    if (!socket)
        return true;
    QTcpSocket *s = socket.get();
    const bool done = waitFor(
        [&] {
            buffer += s->readAll();
            return s->state() == QAbstractSocket::UnconnectedState;
        },
        ms);
    if (done)
        closed = true;
    return done;
}

HttpReply HttpsClient::request(const HttpCall &call)
{
    if (!connectToServer()) {
        HttpReply reply;
        reply.error = error;
        return reply;
    }
    if (!sendRaw(headBytes(call) + call.body)) {
        HttpReply reply;
        reply.error = error;
        return reply;
    }
    return readReply();
}

HttpReply HttpsClient::get(const QByteArray &path, const HeaderList &headers)
{
    HttpCall call;
    call.path = path;
    call.headers = headers;
    return request(call);
}

} // namespace testsupport
