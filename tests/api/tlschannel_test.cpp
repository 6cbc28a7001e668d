/*
 * Tests TLS served through TlsChannel, both over loopback sockets and purely in memory. In the
 * socket tests one thread runs the server side: a QTcpServer accepts, each socket's bytes pass
 * through a channel of its own, and whatever the channel produces is written back, while
 * waitUntil() keeps the event loop turning for a Qt client or an external program. What the server
 * side saw is kept in records that the tests read afterwards. The memory test has no sockets and
 * carries bytes between an OpenSSL client and a channel by hand. Some tests run the openssl and
 * sslscan programs.
 */
#include "server/api/tls.h"
#include "server/api/tlschannel.h"
#include "server/config/serverconfig.h"
#include "support/testcerts.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace testsupport;

namespace {

const QByteArray greeting = QByteArrayLiteral("hello from the harness\n");

// Runs the event loop until done() holds or the deadline passes.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick; // wakes the loop, so done() is checked even when nothing happens
    tick.start(10);
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // timeout. done() runs again on every pass, and Client::read() relies on that to collect its
    // data inside the condition.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A program run to its end while the event loop keeps serving the harness.
ProcessResult runClient(const QString &program, const QStringList &args, int timeoutMs = 30000,
                        const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(program, args);
    process.write(input);
    // QProcess sends what is buffered before it closes the channel. With empty input the program
    // meets end of file at once, which is what lets s_client leave after the handshake instead of
    // waiting for typed text.
    process.closeWriteChannel();
    ProcessResult result;
    // The harness lives in this same thread, so a blocking waitForFinished() here would stop it
    // from answering, and the client would hang until the timeout.
    result.finished = waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!result.finished) {
        // The process must be gone before the QProcess leaves scope. The bounded wait also lets
        // the output written so far be collected below.
        process.kill();
        process.waitForFinished(5000);
    }
    // A crashed or killed program reports -1, so a check for exit code 0 cannot pass by accident.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Goes through the server's own loader, so the tests use certificate files in the way the
// configuration names them. Returns null with the reason in error, whether loading the files or
// creating the context failed.
std::shared_ptr<TlsServerContext> makeContext(const QString &certificate, const QString &key, QString &error)
{
    ServerConfig config;
    config.certificate = certificate;
    config.privateKey = key;
    QSslConfiguration tls;
    if (!loadTlsConfiguration(config, tls, error))
        return nullptr;
    return TlsServerContext::create(tls, error);
}

// What the harness saw of one accepted connection.
struct Served
{
    bool handshakeDone = false;
    bool reused = false;
    bool failed = false;
    bool peerClosed = false;
    bool disconnected = false;
    QString error;
    QString protocol;
    QString cipher;
};

// A loopback TLS echo server: plain QTcpSockets, TLS done by a TlsChannel per connection.
// Every connection is greeted first; the greeting is queued before the handshake starts.
class Harness
{
public:
    explicit Harness(std::shared_ptr<TlsServerContext> context) : context(std::move(context))
    {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] { accept(); });
    }

    bool listen() { return server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return server.serverPort(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    std::vector<std::shared_ptr<Served>> served;
    bool closeAfterAnswer = false; // close_notify and close after the first echo

private:
    void accept()
    {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied each time.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            auto record = std::make_shared<Served>();
            auto channel = std::make_shared<TlsChannel>(context);
            served.push_back(record);
            channel->send(greeting);
            // The lambda holds the channel and the record by shared pointer. The channel therefore
            // lives as long as the socket's connection to this lambda, while the record also stays
            // in served and can be read after the socket is deleted.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, record, channel] {
                QByteArray plain;
                const bool ok = channel->receive(socket->readAll(), plain);
                // Copied once, on the first pass after the handshake completes and before anything
                // from this pass is written. A client that has read the greeting can thus count on
                // reused, protocol and cipher being filled in.
                if (channel->handshakeDone() && !record->handshakeDone) {
                    record->handshakeDone = true;
                    record->reused = channel->sessionReused();
                    record->protocol = channel->protocol();
                    record->cipher = channel->cipher();
                }
                if (!ok) {
                    record->failed = true;
                    record->error = channel->errorText();
                } else if (!plain.isEmpty()) {
                    channel->send(plain);
                }
                if (channel->peerClosed())
                    record->peerClosed = true;
                // Three things end a connection: a TLS failure, the peer's close_notify, or the
                // first echo when closeAfterAnswer is set. The echo is queued above before
                // shutdown() is called below, so close_notify follows the data.
                const bool close = !ok || channel->peerClosed() || (closeAfterAnswer && !plain.isEmpty());
                if (ok && close)
                    channel->shutdown();
                // Written even when receive() failed, because the channel may then hold an alert
                // for the client. disconnectFromHost() lets pending bytes go out before it closes,
                // so the write has to come first.
                socket->write(channel->takeOutgoing());
                if (close)
                    socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, record] {
                record->disconnected = true;
                // The socket is still emitting its signal here, so it must not be deleted
                // directly.
                socket->deleteLater();
            });
            socket->write(channel->takeOutgoing());
        }
    }

    std::shared_ptr<TlsServerContext> context;
    QTcpServer server;
};

QSslConfiguration clientConfiguration(QSsl::SslProtocol protocol = QSsl::TlsV1_2OrLater)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Only the root is trusted. A server that leaves out its intermediate certificate therefore
    // fails verification, which the chain test depends on.
    configuration.setCaCertificates(testCerts().rootCertificates());
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(protocol);
    // Qt switches session persistence off by default, and sessionTicket() stays empty then. The
    // resumption tests need the ticket to travel in the configuration from one client to the next.
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    return configuration;
}

// A QSslSocket client with what went wrong collected.
struct Client
{
    QSslSocket socket;
    QList<QSslError> sslErrors;
    bool failed = false;

    explicit Client(const QSslConfiguration &configuration)
    {
        socket.setSslConfiguration(configuration);
        // The errors are collected but not ignored, so a verification error still ends the
        // connection and sets failed through the second signal.
        QObject::connect(&socket, &QSslSocket::sslErrors, &socket,
                         [this](const QList<QSslError> &errors) { sslErrors << errors; });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket,
                         [this](QAbstractSocket::SocketError) { failed = true; });
    }

    bool connectTo(quint16 port)
    {
        // The name given here is also the one the certificate is checked against, so the test
        // certificates have to be valid for localhost.
        socket.connectToHostEncrypted(QStringLiteral("localhost"), port);
        return waitUntil([this] { return socket.isEncrypted() || failed; }) && socket.isEncrypted();
    }

    // Returns what has arrived once size bytes are there, or earlier on an error or timeout, so
    // the result can be shorter or longer than asked. Callers compare the whole content, which
    // catches both.
    QByteArray read(qsizetype size)
    {
        QByteArray data;
        waitUntil([&] {
            data += socket.readAll();
            return data.size() >= size || failed;
        });
        return data;
    }
};

// An OpenSSL client on memory buffers, to drive the channel byte by byte in one thread.
class MemoryClient
{
public:
    explicit MemoryClient(int maxVersion = 0) : ctx(SSL_CTX_new(TLS_client_method()))
    {
        // A maximum of 0 means the highest version the library supports.
        SSL_CTX_set_max_proto_version(ctx, maxVersion);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
        ssl = SSL_new(ctx);
        // The SSL object takes ownership of both buffers and frees them in SSL_free(). The first
        // is what the client reads from, filled by give(); the second is what it writes to,
        // emptied by take().
        SSL_set_bio(ssl, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
        SSL_set_connect_state(ssl);
    }
    ~MemoryClient()
    {
        SSL_free(ssl);
        SSL_CTX_free(ctx);
        // The error queue belongs to the thread and is shared with the channel under test.
        // Anything this client left there would be blamed on the channel by the ERR_peek_error()
        // checks.
        ERR_clear_error();
    }

    void give(const QByteArray &bytes) { BIO_write(SSL_get_rbio(ssl), bytes.constData(), int(bytes.size())); }
    QByteArray take()
    {
        QByteArray out(int(BIO_ctrl_pending(SSL_get_wbio(ssl))), Qt::Uninitialized);
        BIO_read(SSL_get_wbio(ssl), out.data(), int(out.size()));
        return out;
    }
    // False also covers the normal case of waiting for the server's next bytes, so callers repeat
    // it after each give().
    bool handshake() { return SSL_do_handshake(ssl) == 1; }
    void write(const QByteArray &plain) { SSL_write(ssl, plain.constData(), int(plain.size())); }
    QByteArray read()
    {
        QByteArray plain;
        char buffer[16384];
        int n = 0;
        // Each SSL_read() returns at most one record's data, so the loop goes on until the buffer
        // holds no further complete record. The last call then fails for want of input, which is
        // expected.
        while ((n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
            plain.append(buffer, n);
        ERR_clear_error();
        return plain;
    }
    // Only queues close_notify for take(); it does not wait for the server's own.
    void close() { SSL_shutdown(ssl); }

private:
    SSL_CTX *ctx;
    SSL *ssl = nullptr;
};

// Feeds bytes into the channel in pieces of the given size.
bool feed(TlsChannel &channel, const QByteArray &bytes, qsizetype piece, QByteArray &plain)
{
    // The last piece may be shorter: 10 bytes in pieces of 4 go in as 4, 4 and 2. Decrypted data
    // is appended to plain across the calls, and the first failure stops the feeding.
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        if (!channel.receive(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), plain))
            return false;
    }
    return true;
}

// Predictable data in which lost or swapped blocks show up. The letters repeat every 26 bytes, and
// i / 251 shifts them by one more every 251 bytes: index 1 gives 'h', and index 251 gives (1757 +
// 1) % 26 = 16, 'q', where the plain cycle would give 'p'.
QByteArray pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char('a' + (i * 7 + i / 251) % 26);
    return data;
}

} // namespace

class TlsChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use rsa
        // without checking it.
        ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
        QString error;
        rsa = makeContext(testCerts().rsaChain, testCerts().rsaKey, error);
        ASSERT_TRUE(rsa) << error.toStdString();
    }

    ProcessResult sClient(const Harness &harness, const QStringList &extra)
    {
        // Without -verify_return_error s_client goes on after a failed certificate check, and its
        // exit code would not show the problem. Options in extra come last.
        return runClient(QStringLiteral("openssl"),
                         QStringList{QStringLiteral("s_client"), QStringLiteral("-connect"), harness.address(),
                                     QStringLiteral("-CAfile"), testCerts().rootCa,
                                     QStringLiteral("-verify_return_error")}
                             + extra);
    }

    std::shared_ptr<TlsServerContext> rsa;
};

TEST_F(TlsChannelTest, CreateRefusesWhatOpenSslCannotServe)
{
    struct Case
    {
        const char *name;
        QList<QSslCertificate> chain;
        QString key;
        QString error;
    };
    const Case cases[] = {
        {"no certificate", {}, testCerts().rsaKey, QStringLiteral("The TLS configuration has no certificate")},
        {"no key",
         {testCerts().certificate(testCerts().rsaCert)},
         {},
         QStringLiteral("The TLS configuration has no private key")},
        {"key of another certificate",
         {testCerts().certificate(testCerts().rsaCert)},
         testCerts().ecKey,
         QStringLiteral("The private key does not match the certificate")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSslConfiguration configuration;
        configuration.setLocalCertificateChain(c.chain);
        if (!c.key.isEmpty()) {
            QFile file(c.key);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // QSslKey has to be told the algorithm before it can read the file; with the wrong one
            // the key would be null and the case would test nothing.
            const QSslKey key(file.readAll(), c.key == testCerts().ecKey ? QSsl::Ec : QSsl::Rsa);
            ASSERT_FALSE(key.isNull());
            configuration.setPrivateKey(key);
        }
        QString error;
        EXPECT_FALSE(TlsServerContext::create(configuration, error));
        // Only the start of the message is compared, so it may go on with further detail.
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        // An error left on the thread's queue could be taken for the result of a later, unrelated
        // OpenSSL call.
        EXPECT_EQ(ERR_peek_error(), 0ul);
    }
}

// Input in any pieces, from one byte to megabytes, gives the same data; a bad record ends the
// channel for good and leaves nothing on the thread's OpenSSL error queue.
TEST_F(TlsChannelTest, TakesInputInAnyPieces)
{
    TlsChannel channel(rsa);
    MemoryClient client(TLS1_2_VERSION);
    QByteArray plain;
    ASSERT_TRUE(channel.send(greeting)); // kept until the handshake is done
    // In TLS 1.2 the first round carries the ClientHello and the server's answer, the second the
    // client's key exchange and Finished and the server's Finished. The client completes only when
    // the condition calls handshake() once more on those last bytes. The limit of 10 keeps a
    // stalled handshake from looping forever.
    for (int round = 0; round < 10 && !(channel.handshakeDone() && client.handshake()); ++round) {
        client.handshake();
        ASSERT_TRUE(feed(channel, client.take(), 1, plain)) << channel.errorText().toStdString();
        client.give(channel.takeOutgoing());
    }
    ASSERT_TRUE(channel.handshakeDone());
    EXPECT_EQ(channel.protocol(), QStringLiteral("TLSv1.2"));
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_EQ(client.read(), greeting);

    // This makes 192 full records of 16384 bytes and one of 17, so a single receive() has to work
    // through many records and not just the first.
    const QByteArray big = pattern(3 * 1024 * 1024 + 17);
    client.write(big);
    client.write(QByteArrayLiteral("tail"));
    const QByteArray records = client.take();
    // Holding back 30 bytes makes the large call end inside a record. The channel has to keep that
    // fragment and finish it from the single bytes that follow.
    ASSERT_TRUE(channel.receive(records.left(records.size() - 30), plain)); // megabytes in one go
    ASSERT_TRUE(feed(channel, records.mid(records.size() - 30), 1, plain));
    EXPECT_TRUE(plain == big + QByteArrayLiteral("tail"));

    ASSERT_TRUE(channel.send(big));
    client.give(channel.takeOutgoing());
    EXPECT_TRUE(client.read() == big);

    client.close();
    // plain still holds the data from above; cleared, it shows that close_notify delivers no data
    // of its own.
    plain.clear();
    ASSERT_TRUE(feed(channel, client.take(), 1, plain));
    EXPECT_TRUE(channel.peerClosed());
    EXPECT_TRUE(plain.isEmpty());

    QByteArray tampered = pattern(64);
    tampered[0] = 0x17; // application data record header, then nonsense
    tampered[1] = 0x03;
    tampered[2] = 0x03;
    tampered[3] = 0x00;
    // The length 0x003b is 59, and with the 5 header bytes that is exactly the 64 bytes given. The
    // record is complete, so the channel has to judge it now and cannot wait for more.
    tampered[4] = 0x3b;
    TlsChannel broken(rsa);
    EXPECT_FALSE(broken.receive(tampered, plain));
    EXPECT_FALSE(broken.errorText().isEmpty());
    EXPECT_FALSE(broken.takeOutgoing().isEmpty()); // the alert
    EXPECT_EQ(ERR_peek_error(), 0ul);
    // A fresh channel takes a lone first byte and waits for the rest, as the byte-by-byte
    // handshake above shows. Here it is refused, because a failed channel does not recover.
    EXPECT_FALSE(broken.receive(QByteArrayLiteral("\x16"), plain));
    EXPECT_FALSE(broken.send(QByteArrayLiteral("x")));
    EXPECT_FALSE(broken.handshakeDone());
}

TEST_F(TlsChannelTest, ServesQSslSocketWithTheChain)
{
    struct Case
    {
        const char *name;
        QString certificate;
        QString key;
        bool verifies; // the client trusts only the root, so the intermediate must be sent
        QString cipher;
    };
    const Case cases[] = {
        {"RSA with chain", testCerts().rsaChain, testCerts().rsaKey, true,
         QStringLiteral("ECDHE-RSA-AES256-GCM-SHA384")},
        {"EC with chain", testCerts().ecChain, testCerts().ecKey, true,
         QStringLiteral("ECDHE-ECDSA-AES256-GCM-SHA384")},
        {"RSA without chain", testCerts().rsaCert, testCerts().rsaKey, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto context = makeContext(c.certificate, c.key, error);
        ASSERT_TRUE(context) << error.toStdString();
        Harness harness(context);
        ASSERT_TRUE(harness.listen());

        // TLS 1.2 suite names include the kind of certificate key, so the cipher check also shows
        // which key was used. TLS 1.3 names do not.
        Client client(clientConfiguration(QSsl::TlsV1_2));
        if (!c.verifies) {
            EXPECT_FALSE(client.connectTo(harness.port()));
            ASSERT_FALSE(client.sslErrors.isEmpty());
            // The exact error matters: it shows that the missing intermediate caused the failure
            // and not, say, a wrong host name.
            EXPECT_EQ(client.sslErrors.first().error(), QSslError::UnableToGetLocalIssuerCertificate);
            continue;
        }
        ASSERT_TRUE(client.connectTo(harness.port())) << client.socket.errorString().toStdString();
        EXPECT_EQ(client.read(greeting.size()), greeting);
        ASSERT_EQ(harness.served.size(), 1u);
        EXPECT_EQ(harness.served[0]->protocol, QStringLiteral("TLSv1.2"));
        EXPECT_EQ(harness.served[0]->cipher, c.cipher);

        // 1 MiB goes out as 104 writes of 10000 bytes and one of 8576. The echo may come back cut
        // differently, so only the joined stream is compared.
        const QByteArray big = pattern(1024 * 1024);
        for (qsizetype at = 0; at < big.size(); at += 10000)
            client.socket.write(big.mid(at, 10000));
        EXPECT_TRUE(client.read(big.size()) == big);

        client.socket.disconnectFromHost(); // with close_notify
        EXPECT_TRUE(waitUntil([&] { return harness.served[0]->disconnected; }));
        // Tells an orderly end from a bare TCP close: the flag is set only when the channel has
        // read the client's close_notify.
        EXPECT_TRUE(harness.served[0]->peerClosed);
        EXPECT_FALSE(harness.served[0]->failed) << harness.served[0]->error.toStdString();
    }
}

TEST_F(TlsChannelTest, ResumesSessionsOfQSslSocket)
{
    for (const QSsl::SslProtocol protocol : {QSsl::TlsV1_2, QSsl::TlsV1_3}) {
        SCOPED_TRACE(protocol == QSsl::TlsV1_2 ? "TLS 1.2" : "TLS 1.3");
        Harness harness(rsa);
        ASSERT_TRUE(harness.listen());
        QSslConfiguration configuration = clientConfiguration(protocol);
        for (int i = 0; i < 3; ++i) {
            Client client(configuration);
            ASSERT_TRUE(client.connectTo(harness.port())) << client.socket.errorString().toStdString();
            // The greeting comes after the TLS 1.3 tickets, so the session is complete then.
            EXPECT_EQ(client.read(greeting.size()), greeting);
            // The configuration read back from the socket carries the session ticket into the next
            // client. The first client starts without one, which is why only the first connection
            // is expected to be a full handshake.
            configuration = client.socket.sslConfiguration();
            client.socket.disconnectFromHost();
        }
        ASSERT_EQ(harness.served.size(), 3u);
        EXPECT_FALSE(harness.served[0]->reused);
        EXPECT_TRUE(harness.served[1]->reused);
        EXPECT_TRUE(harness.served[2]->reused);
    }
}

// Ticket keys are replaced while the server runs: a ticket of the key before is still taken
// (and the client given a new one), a ticket two keys old is not.
TEST_F(TlsChannelTest, TicketKeysRotate)
{
    for (const QSsl::SslProtocol protocol : {QSsl::TlsV1_2, QSsl::TlsV1_3}) {
        SCOPED_TRACE(protocol == QSsl::TlsV1_2 ? "TLS 1.2" : "TLS 1.3");
        QString error;
        // A context of its own, so the rotations here touch no other test.
        const std::shared_ptr<TlsServerContext> context = makeContext(testCerts().rsaChain, testCerts().rsaKey, error);
        ASSERT_TRUE(context) << error.toStdString();
        Harness harness(context);
        ASSERT_TRUE(harness.listen());
        QSslConfiguration configuration = clientConfiguration(protocol);
        // rotations before each connection, and whether it resumes the session before it
        const struct
        {
            int rotations;
            // Call the starting key 0. The first client gets a ticket of key 0. After one rotation
            // it is one key old, is accepted and is replaced by a ticket of key 1; the third
            // connection resumes only thanks to that replacement, since key 0 is by then two keys
            // old. Its new ticket is of key 2, and two more rotations make that too old.
            bool reused;
        } steps[] = {{0, false}, {1, true}, {1, true}, {2, false}};
        for (const auto &step : steps) {
            for (int i = 0; i < step.rotations; ++i)
                context->rotateTicketKeys();
            Client client(configuration);
            ASSERT_TRUE(client.connectTo(harness.port())) << client.socket.errorString().toStdString();
            EXPECT_EQ(client.read(greeting.size()), greeting);
            // Resumed and refused connections alike must leave the client with a ticket, or the
            // next step would have nothing to present.
            EXPECT_FALSE(client.socket.sslConfiguration().sessionTicket().isEmpty());
            configuration = client.socket.sslConfiguration();
            client.socket.disconnectFromHost();
            ASSERT_FALSE(harness.served.empty());
            EXPECT_EQ(harness.served.back()->reused, step.reused) << harness.served.size();
        }
    }
}

// TLS 1.2 by s_client -reconnect. OpenSSL's s_client reconnects before a TLS 1.3 ticket can
// arrive (it resumes nothing then, even from OpenSSL's own server), so TLS 1.3 saves the session
// of one run and resumes it in the next.
TEST_F(TlsChannelTest, ResumesSessionsOfOpenSslClient)
{
    {
        SCOPED_TRACE("TLS 1.2");
        Harness harness(rsa);
        ASSERT_TRUE(harness.listen());
        const ProcessResult result = sClient(harness, {QStringLiteral("-tls1_2"), QStringLiteral("-reconnect")});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // One first handshake, then five reconnects that all resume.
        EXPECT_EQ(result.out.count("\nNew, TLSv1.2"), 1) << result.out.toStdString();
        EXPECT_EQ(result.out.count("\nReused, TLSv1.2"), 5) << result.out.toStdString();
        ASSERT_EQ(harness.served.size(), 6u);
        // Records are in order of acceptance, so index 0 is the full handshake and 1 to 5 are the
        // reconnects.
        for (size_t i = 0; i < harness.served.size(); ++i)
            EXPECT_EQ(harness.served[i]->reused, i > 0) << i;
    }
    {
        SCOPED_TRACE("TLS 1.3");
        Harness harness(rsa);
        harness.closeAfterAnswer = true; // s_client reads the tickets, then our close_notify
        ASSERT_TRUE(harness.listen());
        const QString session = QDir(testCerts().folder).absoluteFilePath(QStringLiteral("tls13.session"));
        const QByteArray ping = QByteArrayLiteral("ping\n");
        const char *const expected[] = {"\nNew, TLSv1.3", "\nReused, TLSv1.3"};
        for (int run = 0; run < 2; ++run) {
            // The input ends right after the ping, and -ign_eof keeps s_client running until the
            // server closes. Without it, s_client could leave before the tickets arrive and save
            // no usable session. The first run writes the session file that the second one reads.
            const ProcessResult result =
                runClient(QStringLiteral("openssl"),
                          {QStringLiteral("s_client"), QStringLiteral("-connect"), harness.address(),
                           QStringLiteral("-CAfile"), testCerts().rootCa, QStringLiteral("-verify_return_error"),
                           QStringLiteral("-tls1_3"), QStringLiteral("-ign_eof"),
                           run == 0 ? QStringLiteral("-sess_out") : QStringLiteral("-sess_in"), session},
                          30000, ping);
            ASSERT_TRUE(result.finished);
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            EXPECT_EQ(result.out.count(expected[run]), 1) << result.out.toStdString();
            EXPECT_TRUE(result.out.contains(ping)) << result.out.toStdString();
        }
        ASSERT_EQ(harness.served.size(), 2u);
        EXPECT_FALSE(harness.served[0]->reused);
        EXPECT_TRUE(harness.served[1]->reused);
    }
}

TEST_F(TlsChannelTest, OffersOnlyForwardSecretAeadSuites)
{
    struct Case
    {
        QStringList args;
        bool accepted;
    };
    const QString cipher = QStringLiteral("-cipher");
    const QString tls12 = QStringLiteral("-tls1_2");
    // The refused TLS 1.2 suites fail for different reasons: AES128-SHA has neither forward
    // secrecy nor AEAD, AES128-GCM-SHA256 lacks forward secrecy, and ECDHE-RSA-AES128-SHA lacks
    // AEAD. The DHE suite has both and is refused all the same, as only ECDHE key exchange is
    // served. Accepted cases must keep the suite name last, because it is compared with the
    // negotiated cipher.
    const Case cases[] = {
        {{tls12, cipher, QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256")}, true},
        {{tls12, cipher, QStringLiteral("ECDHE-RSA-CHACHA20-POLY1305")}, true},
        {{tls12, cipher, QStringLiteral("AES128-SHA")}, false},
        {{tls12, cipher, QStringLiteral("AES128-GCM-SHA256")}, false},
        {{tls12, cipher, QStringLiteral("ECDHE-RSA-AES128-SHA")}, false},
        {{tls12, cipher, QStringLiteral("DHE-RSA-AES128-GCM-SHA256")}, false},
        // The client's own security level would refuse these before the server could.
        {{QStringLiteral("-tls1_1"), cipher, QStringLiteral("DEFAULT@SECLEVEL=0")}, false},
        {{QStringLiteral("-tls1"), cipher, QStringLiteral("DEFAULT@SECLEVEL=0")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        Harness harness(rsa);
        ASSERT_TRUE(harness.listen());
        const ProcessResult result = sClient(harness, c.args);
        ASSERT_TRUE(result.finished);
        ASSERT_EQ(harness.served.size(), 1u);
        const Served &served = *harness.served[0];
        if (c.accepted) {
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            EXPECT_EQ(served.cipher, c.args.last());
            EXPECT_TRUE(result.out.contains(greeting)) << result.out.toStdString();
        } else {
            EXPECT_NE(result.exitCode, 0) << result.out.toStdString();
            // A failing s_client alone could also mean a fault on its own side. The harness must
            // have seen the handshake fail too, which shows that the offer reached the server.
            EXPECT_TRUE(waitUntil([&] { return served.failed; }));
            EXPECT_FALSE(served.handshakeDone);
            EXPECT_FALSE(served.error.isEmpty());
        }
    }
}

TEST_F(TlsChannelTest, ScannerFindsOnlyForwardSecretAeadSuites)
{
    for (const bool ec : {false, true}) {
        SCOPED_TRACE(ec ? "EC" : "RSA");
        QString error;
        const auto context = ec ? makeContext(testCerts().ecChain, testCerts().ecKey, error) : rsa;
        ASSERT_TRUE(context) << error.toStdString();
        Harness harness(context);
        ASSERT_TRUE(harness.listen());
        const ProcessResult result =
            runClient(QStringLiteral("sslscan"),
                      {QStringLiteral("--no-colour"), QStringLiteral("--no-heartbleed"),
                       QStringLiteral("--no-compression"), QStringLiteral("--no-fallback"),
                       QStringLiteral("--no-groups"), QStringLiteral("--no-check-certificate"), harness.address()},
                      120000);
        ASSERT_TRUE(result.finished);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QString out = QString::fromUtf8(result.out);
        // "Accepted  TLSv1.2  256 bits  ECDHE-RSA-AES256-GCM-SHA384  Curve 25519 DHE 253"
        static const QRegularExpression line(QStringLiteral(R"(^(?:Preferred|Accepted)\s+(\S+)\s+\d+ bits\s+(\S+))"),
                                             QRegularExpression::MultilineOption);
        int tls12 = 0;
        int tls13 = 0;
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString protocol = match.captured(1);
            const QString suite = match.captured(2);
            if (protocol == QStringLiteral("TLSv1.3")) {
                // TLS 1.3 suites are all AEAD, and their names do not state the key exchange, so
                // the name check below would not fit them.
                ++tls13;
                continue;
            }
            EXPECT_EQ(protocol, QStringLiteral("TLSv1.2")) << suite.toStdString();
            ++tls12;
            EXPECT_TRUE(suite.startsWith(QLatin1String(ec ? "ECDHE-ECDSA-" : "ECDHE-RSA-"))
                        && (suite.contains(QStringLiteral("-GCM-")) || suite.contains(QStringLiteral("CHACHA20"))))
                << suite.toStdString();
        }
        // The count is exact, so a suite added to or dropped from the server's list fails here
        // even if its name fits the pattern. An empty or unreadable scan fails as well, since the
        // loop above would then have checked nothing.
        EXPECT_EQ(tls12, 3) << out.toStdString();
        EXPECT_GE(tls13, 1) << out.toStdString();
        for (const char *old : {"SSLv2", "SSLv3", "TLSv1.0", "TLSv1.1"})
            EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("%1\\s+disabled").arg(QLatin1String(old)))))
                << old << out.toStdString();
    }
}

TEST_F(TlsChannelTest, ClosesOnWhatIsNotTls)
{
    // Plain HTTP sent to the TLS port, and bytes that form no TLS record at all. A plain socket
    // sends them, as a TLS client could not.
    const QByteArray cases[] = {
        QByteArrayLiteral("GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n"),
        QByteArray(300, '\xff'),
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        Harness harness(rsa);
        ASSERT_TRUE(harness.listen());
        QTcpSocket socket;
        bool closed = false;
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&closed] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, harness.port());
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write(bytes);
        // The test never closes the socket itself, so this holds only if the harness hangs up
        // after the channel's failure.
        EXPECT_TRUE(waitUntil([&] { return closed; }));
        ASSERT_EQ(harness.served.size(), 1u);
        EXPECT_TRUE(harness.served[0]->failed);
        EXPECT_FALSE(harness.served[0]->error.isEmpty());
        // The channel ran in this thread, so an error it left behind would be visible here.
        EXPECT_EQ(ERR_peek_error(), 0ul);
    }
}
