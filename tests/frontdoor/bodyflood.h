#pragma once

// A flood of bodies without a login, announced to the login route and sent in a shape of the
// test's choosing, from several loopback addresses.
#include "support/testcerts.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace frontdoor {

// Connections from several loopback addresses that each announce a body to the login route
// without a login and send it in the shape given: part of it at once (as far as the server
// takes it), then a trickle; the last byte never comes, or only after a pause, and then the
// connection sends the next such request once it has its answer. A connection the server closes
// is opened again at the next tick. Runs on the thread that made it, while its event
// loop runs.
class AnnouncedBodyFlood
{
public:
    struct Shape
    {
        qint64 announced = 0;    // each body's Content-Length
        qint64 atOnce = 0;       // sent as fast as the server reads, in pieces of 64 KiB
        qint64 tricklePiece = 0; // then this much more every tick
        int tickMs = 0;
        int lastByteAfterMs = -1; // the last byte comes this long after the others; -1: never
    };
    // 1,000,000-byte bodies, 800,000 bytes at once and 16 KB every 2 s after them: 80 KB per
    // 10 s, just over the floor of 64 KiB.
    static constexpr Shape kLargeTrickles{1000000, 800000, 16 * 1024, 2000, -1};
    static constexpr qint64 kPiece = 64 * 1024;

    AnnouncedBodyFlood(quint16 port, int addresses, int perAddress, int firstAddress = 60,
                       const Shape &shape = kLargeTrickles)
        : port(port), shape(shape)
    {
        configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(testsupport::testCerts().rootCertificates());
        clock.start();
        for (int a = 0; a < addresses; ++a) {
            for (int c = 0; c < perAddress; ++c)
                connections.push_back(
                    std::make_unique<Connection>(QHostAddress(QStringLiteral("127.0.0.%1").arg(firstAddress + a))));
        }
        for (auto &connection : connections)
            open(*connection);
        QObject::connect(&ticker, &QTimer::timeout, [this] { tick(); });
        ticker.start(shape.tickMs);
    }

    ~AnnouncedBodyFlood() { stop(); }

    void stop()
    {
        ticker.stop();
        for (auto &connection : connections) {
            if (connection->socket) {
                connection->socket->disconnect();
                connection->socket->abort();
            }
        }
        connections.clear();
    }

    // Body bytes handed to the sockets, heads begun, and answers (the first line of each).
    qint64 bodyBytesSent() const { return sent; }
    int headsSent() const { return heads; }
    QStringList statusLines() const { return answers; }
    // Connections the server has closed (or refused) so far.
    int closedByServer() const { return closes; }
    // Connections that hold back the last byte of their body now.
    int holdingLastByte() const
    {
        return int(std::count_if(connections.begin(), connections.end(),
                                 [](const std::unique_ptr<Connection> &c) { return c->heldSince >= 0; }));
    }

private:
    struct Connection
    {
        explicit Connection(const QHostAddress &source) : source(source) { }
        QHostAddress source;
        std::unique_ptr<QSslSocket> socket;
        qint64 bodySent = 0;
        qint64 heldSince = -1; // when all but the last byte had gone
        bool encrypted = false;
        bool answerDue = false; // the whole body went: the next request follows its answer
        bool closed = false;
        QByteArray received;
    };

    void open(Connection &c)
    {
        c.socket = std::make_unique<QSslSocket>();
        c.encrypted = false;
        c.closed = false;
        c.received.clear();
        QSslSocket *s = c.socket.get();
        s->setSslConfiguration(configuration);
        s->bind(c.source);
        QObject::connect(s, &QSslSocket::encrypted, s, [this, &c] {
            c.encrypted = true;
            begin(c);
        });
        QObject::connect(s, &QSslSocket::encryptedBytesWritten, s, [this, &c](qint64) { feed(c); });
        QObject::connect(s, &QIODevice::readyRead, s, [this, &c] { read(c); });
        QObject::connect(s, &QAbstractSocket::disconnected, s, [this, &c] { closed(c); });
        QObject::connect(s, &QAbstractSocket::errorOccurred, s, [this, &c](QAbstractSocket::SocketError) {
            if (c.socket && c.socket->state() == QAbstractSocket::UnconnectedState)
                closed(c);
        });
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }

    void begin(Connection &c)
    {
        ++heads;
        c.bodySent = 0;
        c.heldSince = -1;
        c.answerDue = false;
        c.socket->write("POST /api/login HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                        "Content-Length: "
                        + QByteArray::number(shape.announced) + "\r\n\r\n");
        feed(c);
    }

    void read(Connection &c)
    {
        c.received += c.socket->readAll();
        const qsizetype headEnd = c.received.indexOf("\r\n\r\n");
        if (!c.answerDue || headEnd < 0)
            return;
        // The answers are small error objects, whole in one read.
        answers << QString::fromLatin1(c.received.left(c.received.indexOf("\r\n")));
        c.received.clear();
        if (c.socket->state() == QAbstractSocket::ConnectedState)
            begin(c);
    }

    void closed(Connection &c)
    {
        if (c.closed)
            return;
        c.closed = true;
        ++closes;
        c.heldSince = -1;
        c.received += c.socket->readAll();
        if (!c.received.isEmpty())
            answers << QString::fromLatin1(c.received.left(c.received.indexOf("\r\n")));
        c.received.clear();
    }

    // The part sent at once: a piece whenever the socket has taken the one before.
    void feed(Connection &c)
    {
        QSslSocket *s = c.socket.get();
        if (c.closed || !c.encrypted || c.bodySent >= shape.atOnce || s->state() != QAbstractSocket::ConnectedState
            || s->bytesToWrite() + s->encryptedBytesToWrite() >= kPiece)
            return;
        write(c, qMin(kPiece, shape.atOnce - c.bodySent));
    }

    void write(Connection &c, qint64 bytes)
    {
        bytes = qMin(bytes, shape.announced - 1 - c.bodySent); // the last byte waits
        if (bytes <= 0)
            return;
        c.socket->write(QByteArray(int(bytes), 'x'));
        c.bodySent += bytes;
        sent += bytes;
        if (c.bodySent == shape.announced - 1)
            c.heldSince = clock.elapsed();
    }

    // Every tick: the trickle of each body past its first part, the last bytes whose pause is
    // over, and a new connection for each one the server closed.
    void tick()
    {
        for (auto &connection : connections) {
            Connection &c = *connection;
            if (c.closed) {
                QSslSocket *old = c.socket.release();
                old->disconnect();
                old->deleteLater();
                open(c);
            } else if (c.heldSince >= 0 && shape.lastByteAfterMs >= 0
                       && clock.elapsed() - c.heldSince >= shape.lastByteAfterMs) {
                c.socket->write("x");
                ++c.bodySent;
                ++sent;
                c.heldSince = -1;
                c.answerDue = true;
            } else if (c.encrypted && c.bodySent >= shape.atOnce && shape.tricklePiece > 0) {
                write(c, shape.tricklePiece);
            }
        }
    }

    quint16 port;
    Shape shape;
    QSslConfiguration configuration;
    QElapsedTimer clock;
    std::vector<std::unique_ptr<Connection>> connections;
    QTimer ticker;
    qint64 sent = 0;
    int heads = 0;
    int closes = 0;
    QStringList answers;
};

} // namespace frontdoor
