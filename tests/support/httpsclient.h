#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

#include <functional>
#include <memory>

class QTcpSocket;

namespace testsupport {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One HTTP answer as it came over the wire.
struct HttpReply
{
    int status = 0; // 0: no answer (see error)
    HeaderList headers;
    QByteArray body;
    QString error;

    QByteArray header(const QByteArray &name) const; // first of that name, any case
    bool hasHeader(const QByteArray &name) const;
    QJsonObject json() const; // the body as a JSON object (empty when it is none)
    // The "message" of an error answer {"error": {"status", "message"}}.
    QString errorMessage() const;
};

// One request. The body is sent as given; Content-Length is added unless a header of
// that name is given or sendLength is false.
struct HttpCall
{
    QByteArray method = "GET";
    QByteArray path = "/";
    HeaderList headers;
    QByteArray body;
    bool sendLength = true;

    HttpCall &header(const QByteArray &name, const QByteArray &value);
    HttpCall &bearer(const QByteArray &token);  // Authorization: Bearer <token>
    HttpCall &json(const QByteArray &jsonText); // the body, with Content-Type application/json
};

// The usual API request: the token as bearer (none when empty), the body as JSON (none when
// it is null).
HttpCall apiCall(const QByteArray &method, const QByteArray &path, const QByteArray &token = QByteArray(),
                 const QByteArray &body = QByteArray());

// A small HTTP/1.1 client over one connection (TLS or plain) for tests in the same process
// as the server. Every wait runs the event loop (so the server answers meanwhile) up to a
// deadline; nothing blocks the thread. Lets a test send raw bytes and bodies in pieces,
// keep the connection for several requests and see what the server presented.
class HttpsClient
{
public:
    explicit HttpsClient(quint16 port, bool tls = true, const QHostAddress &host = QHostAddress::LocalHost);
    ~HttpsClient();

    HttpsClient(const HttpsClient &) = delete;
    HttpsClient &operator=(const HttpsClient &) = delete;

    // Certificates the client trusts; empty trusts the system's. The name checked against
    // the certificate defaults to the host address.
    void setCaCertificates(const QList<QSslCertificate> &certificates);
    void setPeerVerifyName(const QString &name);
    // Certificate errors to accept (such as an expired certificate).
    void setAcceptedErrors(const QList<QSslError::SslError> &errors);
    void setTimeoutMs(int ms);
    // The address the client connects from (another loopback address such as 127.0.0.2
    // stands for a second PC); the system's choice unless set.
    void setLocalAddress(const QHostAddress &address);
    // Keeps the TLS session the server gives (sessionTicket()) and offers ticket, one of an
    // earlier connection to the same server, which spares both sides the certificate work of
    // a full handshake. Off by default: every connection a full handshake.
    void setSessionResumption(bool on, const QByteArray &ticket = QByteArray());
    // The session the server gave this connection to resume later (it comes before the first
    // answer); empty without resumption or before it came.
    QByteArray sessionTicket() const;

    // Connects (and finishes the TLS handshake) unless connected.
    bool connectToServer();
    bool isConnected() const;
    void close();

    // Sends a request (connecting when needed) and waits for its whole answer.
    HttpReply request(const HttpCall &call);
    HttpReply get(const QByteArray &path, const HeaderList &headers = {});

    // Writes bytes as they are and waits until they left.
    bool sendRaw(const QByteArray &bytes);
    // Writes the request line, the headers and the first part of the body only.
    bool sendHead(const HttpCall &call, const QByteArray &firstPart = QByteArray());
    // Waits for one whole answer.
    HttpReply readReply();
    // Waits until the server closes the connection; false at the deadline.
    bool waitForClosed(int timeoutMs);

    QList<QSslCertificate> peerCertificateChain() const;
    QSsl::SslProtocol sessionProtocol() const; // UnknownProtocol without TLS
    QList<QSslError> sslErrors() const { return seenErrors; }
    QString lastError() const { return error; }

private:
    bool waitFor(const std::function<bool()> &done, int timeoutMs);
    static QByteArray headBytes(const HttpCall &call);
    // Takes one whole answer off the front of the buffer; false while it is incomplete.
    bool takeReply(HttpReply &reply, bool connectionClosed);

    quint16 port;
    bool tls;
    QHostAddress host;
    QList<QSslCertificate> caCertificates;
    QString verifyName;
    QList<QSslError::SslError> accepted;
#ifdef VELLART_SANITIZED
    // The sanitizers make a heavy request (a job of 500 assemblies) several times slower, and CI
    // runs them on a busy machine: a request that is only slow must not look like no answer.
    int timeoutMs = 60000;
#else
    int timeoutMs = 10000;
#endif
    QHostAddress localAddress;
    bool resumption = false;
    QByteArray offeredTicket;
    std::unique_ptr<QTcpSocket> socket;
    QByteArray buffer;
    bool closed = false;
    QList<QSslError> seenErrors;
    QString error;
};

} // namespace testsupport
