// How the real program reads requests off the wire: one reading of every head (anything a
// proxy could read differently is refused and the connection closed), pipelining, heads that
// are too large, and bodies it must not take in (an unframed one, uploads without a login).
#include "frontdoor/frontdoorfixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace frontdoor {
namespace {

using testsupport::HttpReply;

// A server that kept the bodies sent here would pass several hundred MB. The plain build
// holds the product's own bound. Under the sanitizers the program's own footprint is larger
// and moves with the machine's load (shadow memory, freed blocks held back, every table the
// schema builds), so there the bound is on what the bodies add to the footprint measured
// just before they are sent.
constexpr qint64 kMemoryCeiling = 100 * 1024 * 1024;

qint64 MemoryCeiling(qint64 before)
{
#ifdef VELLART_SANITIZED
    return before + kMemoryCeiling;
#else
    Q_UNUSED(before);
    return kMemoryCeiling;
#endif
}

// JSON text in one form (keys sorted, compact), so equal documents compare equal and
// failures print readably; text that is no JSON stays as it is.
std::string jsonOf(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return (document.isNull() ? text : document.toJson(QJsonDocument::Compact)).toStdString();
}

class FrontDoorReading : public FrontDoorTest
{ };

TEST_F(FrontDoorReading, AmbiguousHeadsAreRefusedAndTheConnectionClosed)
{
    const QByteArray key = adminKey();
    const struct
    {
        const char *what;
        QByteArray request;
        bool malformedMessage; // answered with the "malformed request" body
    } cases[] = {
        {"a blank before the colon of Content-Length",
         "POST /api/echo HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + key
             + "\r\nContent-Type: application/json\r\nContent-Length : 250\r\n\r\n{}",
         true},
        {"a folded header line",
         "POST /api/echo HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + key
             + "\r\nContent-Type: application/json\r\nX-A: a\r\n Content-Length: 250\r\n\r\n{}",
         true},
        {"two different Content-Length headers",
         "POST /api/echo HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + key
             + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nContent-Length: 7\r\n\r\n{}{\"a\":1}",
         true},
        {"Content-Length with Transfer-Encoding: chunked",
         "POST /api/echo HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + key
             + "\r\nContent-Type: application/json\r\nContent-Length: 7\r\nTransfer-Encoding: chunked\r\n\r\n"
               "2\r\n{}\r\n0\r\n\r\n",
         true},
        {"bare LF line ends", "GET /api/health HTTP/1.1\nHost: localhost\n\n", true},
        // Served without the header it could not read, the request would lose its login
        // (or, in front of a proxy that reads it, gain one).
        {"a blank before the colon beside Authorization",
         "GET /api/status HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + key + "\r\nX-Foo : bar\r\n\r\n",
         false},
    };
    for (const auto &c : cases) {
        auto client = https(5000);
        ASSERT_TRUE(client->sendRaw(c.request)) << c.what << ": " << client->lastError().toStdString();
        const HttpReply reply = client->readReply();
        EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.error.toStdString() << reply.body.toStdString();
        if (c.malformedMessage)
            EXPECT_EQ(jsonOf(reply.body), jsonOf(malformedBody())) << c.what << ": " << reply.body.toStdString();
        else
            EXPECT_EQ(reply.json().value(QStringLiteral("error")).toObject().value(QStringLiteral("status")).toInt(),
                      400)
                << c.what << ": " << reply.body.toStdString();
        EXPECT_TRUE(client->waitForClosed(3000)) << c.what << ": the connection stayed open";
    }
}

// A folded Content-Length that something reads as a body of 2 GB: the server answers the
// head and stops reading, and never keeps what keeps coming.
TEST_F(FrontDoorReading, FoldedContentLengthBodyIsNeitherReadNorKept)
{
    auto socket = openTls(5000);
    ASSERT_TRUE(socket) << "no TLS connection";
    socket->write("POST /api/echo HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + adminKey()
                  + "\r\nContent-Type: application/json\r\nX-A: a\r\n Content-Length: 2000000000\r\n\r\n");
    const QByteArray chunk(1024 * 1024, 'a');
    constexpr int kChunks = 200;
    const qint64 before = serverRssBytes();
    qint64 highestRss = before;
    QByteArray answer;
    int sent = 0;
    QElapsedTimer clock;
    clock.start();
    QSslSocket *s = socket.get();
    // Sent until the server closes the connection (or 200 MB went), at most 60 s.
    while (sent < kChunks && s->state() == QAbstractSocket::ConnectedState && clock.elapsed() < 60000) {
        s->write(chunk);
        ++sent;
        waitUntil(
            [s] {
                return s->encryptedBytesToWrite() + s->bytesToWrite() < 1024 * 1024
                       || s->state() != QAbstractSocket::ConnectedState;
            },
            10000);
        answer += s->readAll();
        highestRss = qMax(highestRss, serverRssBytes());
    }
    waitUntil([s] { return s->state() != QAbstractSocket::ConnectedState; }, 5000);
    answer += s->readAll();
    highestRss = qMax(highestRss, serverRssBytes());

    EXPECT_LT(highestRss, MemoryCeiling(before)) << "after " << sent << " MB of body";
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 ")) << answer.left(300).toStdString();
    const qsizetype bodyStart = answer.indexOf("\r\n\r\n");
    EXPECT_EQ(jsonOf(answer.mid(bodyStart + 4)), jsonOf(malformedBody())) << answer.left(300).toStdString();
    EXPECT_NE(s->state(), QAbstractSocket::ConnectedState) << "still open after " << sent << " MB";
}

TEST_F(FrontDoorReading, PipelinedRequestsAreAnsweredInOrder)
{
    auto client = https(5000);
    // Three different answers, so their order shows.
    const QByteArray health = "GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n";
    const QByteArray missing = "GET /api/no-such-route HTTP/1.1\r\nHost: localhost\r\n\r\n";
    const QByteArray echo = "POST /api/echo HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                            "Content-Length: 2\r\n\r\n{}";
    ASSERT_TRUE(client->sendRaw(health + missing + echo)) << client->lastError().toStdString();
    const int expected[] = {200, 404, 401};
    for (int i = 0; i < 3; ++i) {
        const HttpReply reply = client->readReply();
        ASSERT_EQ(reply.status, expected[i]) << "answer " << i + 1 << ": " << reply.error.toStdString();
    }
    // And the connection goes on taking requests.
    const HttpReply after = client->get("/api/health");
    EXPECT_EQ(after.status, 200) << after.error.toStdString();
}

TEST_F(FrontDoorReading, OversizedHeadIsAnswered431)
{
    for (const qsizetype size : {qsizetype(82000), qsizetype(200000)}) {
        auto client = https(5000);
        QByteArray head = "GET /api/health HTTP/1.1\r\nHost: localhost\r\nX-Big: ";
        head += QByteArray(size - head.size() - 4, 'a') + "\r\n\r\n";
        ASSERT_EQ(head.size(), size);
        ASSERT_TRUE(client->sendRaw(head)) << size << ": " << client->lastError().toStdString();
        const HttpReply reply = client->readReply();
        EXPECT_EQ(reply.status, 431) << size << ": " << reply.error.toStdString();
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("request head larger than 81920 bytes")) << size;
    }
    // A head just within the limit is read.
    auto client = https(5000);
    QByteArray head = "GET /api/health HTTP/1.1\r\nHost: localhost\r\nX-Big: ";
    head += QByteArray(81920 - head.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_TRUE(client->sendRaw(head));
    EXPECT_EQ(client->readReply().status, 200);
}

class FrontDoorUpload : public FrontDoorTest
{ };

// Ten uploads of 28 MB without a login: refused on their heads, and what they go on sending
// is not kept.
TEST_F(FrontDoorUpload, UploadsWithoutLoginAreRefusedBeforeTheirBodies)
{
    constexpr int kConnections = 10;
    constexpr qint64 kLength = 28 * 1024 * 1024;
    std::vector<std::unique_ptr<QSslSocket>> sockets;
    std::vector<QByteArray> answers(kConnections);
    for (int i = 0; i < kConnections; ++i) {
        sockets.push_back(openTls(5000));
        ASSERT_TRUE(sockets.back()) << "no TLS connection " << i;
        sockets.back()->write("POST /api/images HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                              "Content-Length: "
                              + QByteArray::number(kLength)
                              + "\r\n\r\n{\"table\":\"parts\",\"key\":\"P1\",\"data\":\"");
    }
    auto readAnswers = [&] {
        for (int i = 0; i < kConnections; ++i)
            answers[size_t(i)] += sockets[size_t(i)]->readAll();
    };
    auto allAnswered = [&] {
        readAnswers();
        for (const QByteArray &answer : answers)
            if (!answer.contains("\r\n\r\n"))
                return false;
        return true;
    };
    // The refusal comes on the head alone.
    EXPECT_TRUE(waitUntil(allAnswered, 5000)) << "not all refused before their bodies";

    // They keep sending their bodies (as far as the server lets them).
    const QByteArray chunk(256 * 1024, 'A');
    const qint64 before = serverRssBytes();
    qint64 highestRss = before;
    std::vector<qint64> sent(kConnections, 0);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool anyOpen = false;
        for (int i = 0; i < kConnections; ++i) {
            QSslSocket *s = sockets[size_t(i)].get();
            if (s->state() != QAbstractSocket::ConnectedState || sent[size_t(i)] >= kLength)
                continue;
            anyOpen = true;
            if (s->encryptedBytesToWrite() + s->bytesToWrite() < 1024 * 1024) {
                s->write(chunk);
                sent[size_t(i)] += chunk.size();
            }
        }
        if (!anyOpen || clock.elapsed() > 90000)
            break;
        // Until one of them can take more (or none is open any longer).
        waitUntil(
            [&] {
                bool open = false;
                for (int i = 0; i < kConnections; ++i) {
                    QSslSocket *s = sockets[size_t(i)].get();
                    if (s->state() != QAbstractSocket::ConnectedState || sent[size_t(i)] >= kLength)
                        continue;
                    open = true;
                    if (s->encryptedBytesToWrite() + s->bytesToWrite() < 1024 * 1024)
                        return true;
                }
                return !open;
            },
            1000);
        highestRss = qMax(highestRss, serverRssBytes());
    }
    readAnswers();
    highestRss = qMax(highestRss, serverRssBytes());
    EXPECT_LT(highestRss, MemoryCeiling(before));

    // The error is the one of every request without a login (the answer may say more
    // beside it, such as whether logins exist).
    const std::string expected = jsonOf(R"({"status":401,"message":"You are not logged in."})");
    for (int i = 0; i < kConnections; ++i) {
        const QByteArray &answer = answers[size_t(i)];
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 401 ")) << i << ": " << answer.left(300).toStdString();
        const qsizetype headEnd = answer.indexOf("\r\n\r\n");
        const QJsonObject error =
            QJsonDocument::fromJson(answer.mid(headEnd + 4)).object().value(QStringLiteral("error")).toObject();
        EXPECT_EQ(QJsonDocument(error).toJson(QJsonDocument::Compact).toStdString(), expected)
            << i << ": " << answer.left(300).toStdString();
    }
}

} // namespace
} // namespace frontdoor
