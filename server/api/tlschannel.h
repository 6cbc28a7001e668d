#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSslConfiguration>
#include <QString>

#include <memory>

// The server side of TLS, done by OpenSSL on bytes in memory, so the HTTP connection
// reads and writes a plain QTcpSocket. One context serves every connection of a listener:
// sessions and the tickets it issues resume on any later connection, which Qt's own TLS
// socket (a context per connection) cannot do.

struct TlsServerContextData;

class TlsServerContext
{
public:
    // The certificate chain and private key of the configuration (as loadTlsConfiguration
    // made it); TLS 1.2 and later, TLS 1.2 only with ECDHE key exchange and AEAD ciphers.
    // Null with the error text when OpenSSL refuses the certificate or the key.
    static std::shared_ptr<TlsServerContext> create(const QSslConfiguration &configuration, QString &error);
    ~TlsServerContext();

    TlsServerContext(const TlsServerContext &) = delete;
    TlsServerContext &operator=(const TlsServerContext &) = delete;

    // Session tickets are sealed with a key of this context that is replaced every
    // ticketKeyLifetimeMs; a ticket under the key before it is still taken (and replaced by
    // one under the new key), older ones are not. Rotates now, as if the time had come.
    static constexpr qint64 ticketKeyLifetimeMs = 12LL * 60 * 60 * 1000;
    void rotateTicketKeys();

private:
    TlsServerContext();
    friend class TlsChannel;
    std::unique_ptr<TlsServerContextData> d;
};

struct TlsChannelData;

// One connection's TLS state. Feed it what the peer sent; take what must be sent back.
class TlsChannel
{
public:
    explicit TlsChannel(std::shared_ptr<TlsServerContext> context);
    ~TlsChannel();

    TlsChannel(const TlsChannel &) = delete;
    TlsChannel &operator=(const TlsChannel &) = delete;

    // Bytes from the peer. Appends the application data they complete to plain. False on a
    // failed handshake or a broken record (errorText() says why); the connection must close.
    // True after the peer's close_notify too: then peerClosed() is true.
    bool receive(QByteArrayView cipher, QByteArray &plain);
    // Application data to send; encrypted into the outgoing bytes. Data sent before the
    // handshake has finished is kept and sent after it. False on a failure.
    bool send(QByteArrayView plain);
    // Our close_notify, into the outgoing bytes.
    void shutdown();
    // What must be written to the socket now (handshake, records, alerts); empties it.
    QByteArray takeOutgoing();

    bool handshakeDone() const;
    bool peerClosed() const;
    bool sessionReused() const;
    // Why the last call failed: OpenSSL's reasons; empty after a call that worked.
    QString errorText() const;
    // What the handshake agreed on ("TLSv1.3", "ECDHE-RSA-AES128-GCM-SHA256"); empty before.
    QString protocol() const;
    QString cipher() const;

private:
    std::unique_ptr<TlsChannelData> d;
};
