// Times one request to the server and how long a /api/health request sent beside it waits: the
// server answers on one thread, so the health request waits for whatever that request holds it.
// Both connections are made first (TLS included), then the request is sent, and the health
// request on the other connection a moment later (--delay-ms, 2), so that it is queued behind
// the request rather than before it; while the request is not answered, the health request
// goes again as soon as its answer came (an answer made in slices lets it through between
// them, so each of its slices is timed); the health requests run on a thread of their own, so
// reading a large answer does not delay them here. With --beside-path the request beside it is
// that one instead (with the token, POST unless --beside-method says otherwise, its body
// --beside-body with each "%n" made a number of its own): a small write behind the request.
// With --askers N, N-1 more connections ask the same request at the same moment and again as
// soon as each is answered, until the timed one is answered (their last answers are waited for):
// clients asking one answer back to back. With --every-ms N the health requests go every N ms
// (each once the one before is answered) instead of back to back. Prints one line:
//
//   STATUS MS HEALTH-MS BYTES HEALTH-STATUS
//
// MS from the request sent to the last byte of its answer, HEALTH-MS the longest from a health
// request sent to the last byte of its answer (or to the connection closed without it:
// HEALTH-STATUS 0), BYTES the size of the request's answer body.
//
//   bench_hol --port P [--token T] [--method GET] [--body JSON] [--delay-ms 2] [--every-ms 0]
//             [--beside-path PATH [--beside-method POST] [--beside-body JSON]] [--askers 1] PATH
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Reads one HTTP/1.1 answer as its bytes come: done once the body is complete (by its
// Content-Length, its chunks, or the connection closing when it has neither).
class AnswerReader
{
public:
    void feed(const QByteArray &bytes)
    {
        if (done)
            return;
        buffer += bytes;
        if (!headed && !readHead())
            return;
        if (chunked)
            readChunks();
        else if (length >= 0 && buffer.size() >= length) {
            body += buffer.size();
            done = true;
        }
    }
    // A connection closed before its answer was complete ends it too, with status 0 when no
    // head came: the server may drop a connection it kept waiting.
    void closed()
    {
        if (!done && headed && !chunked && length < 0)
            body += buffer.size();
        done = true;
    }

    bool done = false;
    int status = 0;
    qint64 body = 0;

private:
    bool readHead()
    {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        status = first.value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
                chunked = true;
        }
        buffer.remove(0, end + 4);
        headed = true;
        return true;
    }
    void readChunks()
    {
        for (;;) {
            const qsizetype lineEnd = buffer.indexOf("\r\n");
            if (lineEnd < 0)
                return;
            bool ok = false;
            const qint64 size = buffer.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok) {
                done = true; // not HTTP: nothing more to wait for
                return;
            }
            if (size == 0) {
                done = true;
                return;
            }
            if (buffer.size() < lineEnd + 2 + size + 2)
                return;
            body += size;
            buffer.remove(0, lineEnd + 2 + size + 2);
        }
    }

    QByteArray buffer;
    bool headed = false;
    bool chunked = false;
    qint64 length = -1;
};

// One connection with its answer and the moments it was sent and completed (ns of the run).
struct Exchange
{
    QSslSocket socket;
    AnswerReader reader;
    qint64 sentAt = -1;
    qint64 doneAt = -1;
};

bool connectTo(Exchange &exchange, quint16 port)
{
    exchange.socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    exchange.socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (exchange.socket.waitForEncrypted(600000))
        return true;
    std::fprintf(stderr, "bench_hol: %s\n", qPrintable(exchange.socket.errorString()));
    return false;
}

QByteArray requestText(const QByteArray &method, const QByteArray &path, const QByteArray &token,
                       const QByteArray &body, quint16 port)
{
    QByteArray text = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    if (!token.isEmpty())
        text += "Authorization: Bearer " + token + "\r\n";
    if (!body.isEmpty() || method != "GET")
        text += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// What goes beside the request: a health request, or the request --beside-path names.
struct BesideRequest
{
    QByteArray method = "GET";
    QByteArray path = "/api/health";
    QByteArray token;
    QByteArray body; // each "%n" a number of its own
};

// Health requests on a connection and thread of their own: the first a moment after go(), then
// each as soon as the one before is answered, until stop(); the last one sent is waited for.
class HealthProbe : public QThread
{
public:
    HealthProbe(quint16 port, int delayMs, int everyMs, BesideRequest beside)
        : port(port), delayMs(delayMs), everyMs(everyMs), beside(std::move(beside))
    { }

    bool waitUntilConnected()
    {
        connected.acquire();
        return connectedOk;
    }
    void go() { started.release(); }
    void stop() { stopping.storeRelaxed(1); }
    int answered() const { return answers; }
    qint64 longestNs() const { return longest; }
    int status() const { return lastStatus; }

protected:
    void run() override
    {
        Exchange health;
        connectedOk = connectTo(health, port);
        connected.release();
        if (!connectedOk)
            return;
        started.acquire();
        QThread::msleep(quint64(qMax(0, delayMs)));
        QElapsedTimer clock;
        clock.start();
        // Numbers of their own across runs against the same server.
        const QByteArray run = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        int sent = 0;
        do {
            health.reader = AnswerReader();
            QByteArray body = beside.body;
            body.replace("%n", run + '-' + QByteArray::number(++sent));
            const qint64 sentAt = clock.nsecsElapsed();
            health.socket.write(requestText(beside.method, beside.path, beside.token, body, port));
            while (!health.reader.done) {
                if (!health.socket.waitForReadyRead(600000)) {
                    health.reader.closed();
                    break;
                }
                health.reader.feed(health.socket.readAll());
            }
            longest = qMax(longest, clock.nsecsElapsed() - sentAt);
            lastStatus = health.reader.status;
            ++answers;
            const qint64 nextAt = sentAt + qint64(everyMs) * 1000000;
            if (everyMs > 0 && !stopping.loadRelaxed() && clock.nsecsElapsed() < nextAt)
                QThread::usleep(quint64((nextAt - clock.nsecsElapsed()) / 1000));
        } while (!stopping.loadRelaxed() && lastStatus != 0);
    }

private:
    const quint16 port;
    const int delayMs;
    const int everyMs;
    const BesideRequest beside;
    QSemaphore connected;
    QSemaphore started;
    QAtomicInt stopping;
    bool connectedOk = false;
    int answers = 0;
    qint64 longest = 0;
    int lastStatus = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("the server's port"),
                                        QStringLiteral("port"));
    const QCommandLineOption tokenOption(QStringLiteral("token"), QStringLiteral("a login token"),
                                         QStringLiteral("token"));
    const QCommandLineOption methodOption(QStringLiteral("method"), QStringLiteral("GET, POST, PUT or DELETE"),
                                          QStringLiteral("method"), QStringLiteral("GET"));
    const QCommandLineOption bodyOption(QStringLiteral("body"), QStringLiteral("the JSON body"),
                                        QStringLiteral("json"));
    const QCommandLineOption delayOption(QStringLiteral("delay-ms"),
                                         QStringLiteral("how long after the request the health request goes"),
                                         QStringLiteral("ms"), QStringLiteral("2"));
    const QCommandLineOption everyOption(QStringLiteral("every-ms"),
                                         QStringLiteral("the health requests every so many ms (0: back to back)"),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption besidePathOption(QStringLiteral("beside-path"),
                                              QStringLiteral("a request beside it instead of /api/health"),
                                              QStringLiteral("path"));
    const QCommandLineOption besideMethodOption(QStringLiteral("beside-method"),
                                                QStringLiteral("the method of the request beside it"),
                                                QStringLiteral("method"), QStringLiteral("POST"));
    const QCommandLineOption besideBodyOption(QStringLiteral("beside-body"),
                                              QStringLiteral("its JSON body, each %n a number of its own"),
                                              QStringLiteral("json"));
    const QCommandLineOption askersOption(QStringLiteral("askers"),
                                          QStringLiteral("how many connections ask the request back to back"),
                                          QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions({portOption, tokenOption, methodOption, bodyOption, delayOption, everyOption, besidePathOption,
                       besideMethodOption, besideBodyOption, askersOption});
    parser.addPositionalArgument(QStringLiteral("path"), QStringLiteral("the request's path and query"));
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(portOption))
        parser.showHelp(2);
    const quint16 port = quint16(parser.value(portOption).toUInt());
    const QByteArray token = parser.value(tokenOption).toLatin1();

    Exchange request;
    if (!connectTo(request, port))
        return 1;
    std::vector<std::unique_ptr<Exchange>> others;
    for (int i = 1; i < parser.value(askersOption).toInt(); ++i) {
        others.push_back(std::make_unique<Exchange>());
        if (!connectTo(*others.back(), port))
            return 1;
    }
    // The health requests run on a thread of their own: reading a large answer keeps this one
    // busy, and a health answer that waited for it here would be timed as the server's.
    BesideRequest beside;
    if (parser.isSet(besidePathOption)) {
        beside.method = parser.value(besideMethodOption).toLatin1();
        beside.path = parser.value(besidePathOption).toLatin1();
        beside.token = token;
        beside.body = parser.value(besideBodyOption).toUtf8();
    }
    HealthProbe health(port, parser.value(delayOption).toInt(), parser.value(everyOption).toInt(), beside);
    health.start();
    if (!health.waitUntilConnected())
        return 1;

    const QByteArray text =
        requestText(parser.value(methodOption).toLatin1(), parser.positionalArguments().constFirst().toLatin1(), token,
                    parser.value(bodyOption).toUtf8(), port);
    QElapsedTimer clock;
    QEventLoop loop;
    int othersAsking = 0;
    int othersRefused = 0;
    // Done once the timed request is answered and no other asker waits for an answer.
    const auto quitWhenDone = [&] {
        if (request.doneAt >= 0 && othersAsking == 0)
            loop.quit();
    };
    QObject::connect(&request.socket, &QSslSocket::readyRead, [&]() {
        request.reader.feed(request.socket.readAll());
        if (request.reader.done && request.doneAt < 0) {
            request.doneAt = clock.nsecsElapsed();
            quitWhenDone();
        }
    });
    QObject::connect(&request.socket, &QSslSocket::disconnected, [&]() {
        request.reader.closed();
        if (request.doneAt < 0) {
            request.doneAt = clock.nsecsElapsed();
            quitWhenDone();
        }
    });
    for (const std::unique_ptr<Exchange> &other : others) {
        Exchange *asker = other.get();
        const auto answered = [&, asker] {
            if (asker->reader.status < 200 || asker->reader.status > 299)
                ++othersRefused;
            if (request.doneAt < 0 && asker->reader.status != 0) {
                asker->reader = AnswerReader();
                asker->socket.write(text);
                return;
            }
            --othersAsking;
            quitWhenDone();
        };
        QObject::connect(&asker->socket, &QSslSocket::readyRead, [asker, answered]() {
            asker->reader.feed(asker->socket.readAll());
            if (asker->reader.done)
                answered();
        });
        QObject::connect(&asker->socket, &QSslSocket::disconnected, [asker, answered]() {
            if (asker->reader.done)
                return;
            asker->reader.closed();
            answered();
        });
    }

    clock.start();
    request.sentAt = clock.nsecsElapsed();
    request.socket.write(text);
    for (const std::unique_ptr<Exchange> &other : others) {
        other->socket.write(text);
        ++othersAsking;
    }
    health.go();
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    health.stop();
    health.wait();
    if (request.doneAt < 0 || health.answered() == 0) {
        std::fprintf(stderr, "bench_hol: no complete answer within 600 s\n");
        return 1;
    }
    if (othersRefused > 0)
        std::fprintf(stderr, "bench_hol: %d answers to the other askers were not 2xx\n", othersRefused);
    std::printf("%d %.1f %.1f %lld %d\n", request.reader.status, double(request.doneAt - request.sentAt) / 1e6,
                double(health.longestNs()) / 1e6, static_cast<long long>(request.reader.body), health.status());
    return 0;
}
