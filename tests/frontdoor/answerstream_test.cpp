// How the real program writes large answers: in pieces as each client takes them, with a
// ceiling on what waits unsent over all connections, clients that take too little cut off,
// and the memory given back once they have gone.
#include "frontdoor/frontdoorfixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSslSocket>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace frontdoor {
namespace {

using testsupport::HttpCall;
using testsupport::HttpReply;

constexpr qint64 kAttackCeiling = 300 * 1024 * 1024;
constexpr qint64 kRestCeiling = 100 * 1024 * 1024;
constexpr qsizetype kFileBytes = 20 * 1000 * 1000;

class FrontDoorAnswers : public FrontDoorTest
{
protected:
    // A part with a file of kFileBytes; the file's ID, or empty after a failure reported.
    static QString addLargeFile(const QString &partId, QByteArray &content)
    {
        auto client = https(120000);
        HttpCall part;
        part.method = "POST";
        part.path = "/api/parts";
        part.bearer(adminKey())
            .json(QJsonDocument(QJsonObject{{"partId", partId}, {"name", "Streamed"}}).toJson(QJsonDocument::Compact));
        const HttpReply added = client->request(part);
        EXPECT_EQ(added.status, 201) << added.body.toStdString();
        content.resize(kFileBytes);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        HttpCall file;
        file.method = "POST";
        file.path = "/api/files";
        file.bearer(adminKey())
            .json(QJsonDocument(QJsonObject{{"ownerTable", "parts"},
                                            {"ownerId", partId},
                                            {"name", "drawing.bin"},
                                            {"mimeType", "application/octet-stream"},
                                            {"data", QString::fromLatin1(content.toBase64())}})
                      .toJson(QJsonDocument::Compact));
        const HttpReply stored = client->request(file);
        EXPECT_EQ(stored.status, 201) << stored.body.left(300).toStdString();
        return stored.json().value(QStringLiteral("fileId")).toString();
    }

    static QByteArray fileRequest(const QString &id)
    {
        return "GET /api/files/" + id.toUtf8() + " HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + adminKey()
               + "\r\n\r\n";
    }
};

// A program of its own: its backup is the first it makes.
class FrontDoorBackupMemory : public FrontDoorAnswers
{ };

} // namespace

// Two clients read the same large file answer at once: both get all of it, byte for byte,
// and their connections go on after it.
TEST_F(FrontDoorAnswers, ALargeAnswerArrivesWhole)
{
    QByteArray content;
    const QString id = addLargeFile(QStringLiteral("STREAM-WHOLE"), content);
    ASSERT_FALSE(id.isEmpty());
    auto first = https(120000);
    auto second = https(120000);
    ASSERT_TRUE(first->sendRaw(fileRequest(id)));
    ASSERT_TRUE(second->sendRaw(fileRequest(id)));
    for (auto *client : {first.get(), second.get()}) {
        const HttpReply reply = client->readReply();
        ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
        EXPECT_EQ(reply.header("Content-Length"), QByteArray::number(reply.body.size()));
        EXPECT_GT(reply.body.size(), kFileBytes * 4 / 3);
        EXPECT_EQ(reply.header("Content-Type"), "application/json");
        const QJsonObject json = reply.json();
        EXPECT_EQ(json.value(QStringLiteral("fileId")).toString(), id);
        EXPECT_TRUE(QByteArray::fromBase64(json.value(QStringLiteral("data")).toString().toLatin1()) == content);
        // The same connection answers its next request.
        const HttpReply health = client->get("/api/health");
        EXPECT_EQ(health.status, 200) << health.error.toStdString();
    }
}

// 64 slow readers of a 20 MB file answer beside 896 connections that pipeline long-path
// requests and never read: the program stays under its ceiling, the readers are served, and
// the memory goes back once all have closed. (The floor rate that cuts a client leaving its
// answer untaken is tried in-process, HttpLayer.LargeAnswersStream...; here the system's
// socket buffers take most of the 404s.)
TEST_F(FrontDoorAnswers, SlowReadersAndNeverReadingPipelinesKeepMemoryBounded)
{
#ifdef VELLART_SANITIZED
    // Serving 64 readers of 20 MB beside 896 connections is the program's speed and memory:
    // the plain build of the front door checks it (scripts/test.sh).
    GTEST_SKIP() << "the instrumented program's speed and memory say nothing of the product's";
#endif
    QByteArray content;
    const QString id = addLargeFile(QStringLiteral("STREAM-SLOW"), content);
    ASSERT_FALSE(id.isEmpty());

    constexpr int kReaders = 64;
    constexpr int kPipelineAddresses = 14;
    constexpr int kPerAddress = 64;
    std::vector<std::unique_ptr<QSslSocket>> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.push_back(openTls(10000, QHostAddress(QStringLiteral("127.0.3.%1").arg(1 + i / 32))));
        ASSERT_TRUE(readers.back()) << "no TLS connection for reader " << i;
        readers.back()->setReadBufferSize(64 * 1024);
        readers.back()->write(fileRequest(id));
    }
    std::vector<std::unique_ptr<QSslSocket>> pipelines;
    for (int a = 0; a < kPipelineAddresses; ++a) {
        for (int i = 0; i < kPerAddress; ++i) {
            pipelines.push_back(openTls(10000, QHostAddress(QStringLiteral("127.0.4.%1").arg(1 + a))));
            ASSERT_TRUE(pipelines.back()) << "no TLS connection " << pipelines.size();
            pipelines.back()->setReadBufferSize(4096);
        }
    }
    const QByteArray request =
        "GET /" + QByteArray(4000, 'x') + " HTTP/1.1\r\nHost: localhost\r\n\r\n"; // each answered with a 404
    std::vector<qint64> sent(pipelines.size(), 0);
    std::vector<qint64> received(readers.size(), 0);
    qint64 highestRss = serverRssBytes();
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer readTick;
    readTick.start();
    // For 15 s readers take 16 KiB every 50 ms (about 320 KB/s each); the others send up to
    // 1 MiB of requests each as the program reads them, and read nothing.
    waitUntil(
        [&] {
            for (size_t i = 0; i < pipelines.size(); ++i) {
                QSslSocket *s = pipelines[i].get();
                if (s->state() == QAbstractSocket::ConnectedState && sent[i] < 1024 * 1024
                    && s->bytesToWrite() + s->encryptedBytesToWrite() < 16 * 1024) {
                    for (int k = 0; k < 4; ++k)
                        s->write(request);
                    sent[i] += 4 * request.size();
                }
            }
            if (readTick.elapsed() >= 50) {
                readTick.restart();
                for (size_t i = 0; i < readers.size(); ++i)
                    received[i] += readers[i]->read(16 * 1024).size();
                highestRss = qMax(highestRss, serverRssBytes());
            }
            return clock.elapsed() > 15000;
        },
        20000);
    highestRss = qMax(highestRss, serverRssBytes());
    EXPECT_LT(highestRss, kAttackCeiling);

    int readersServed = 0;
    for (size_t i = 0; i < readers.size(); ++i) {
        if (readers[i]->state() == QAbstractSocket::ConnectedState && received[i] > 1024 * 1024)
            ++readersServed;
    }
    qint64 least = received.front();
    int open = 0;
    for (size_t i = 0; i < readers.size(); ++i) {
        least = qMin(least, received[i]);
        open += readers[i]->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    }
    EXPECT_EQ(readersServed, kReaders) << "readers served: " << open << " still open, the least took " << least
                                       << " bytes";
    highestRss = qMax(highestRss, serverRssBytes());
    EXPECT_LT(highestRss, kAttackCeiling);

    for (auto &s : readers)
        s->abort();
    for (auto &s : pipelines)
        s->abort();
    readers.clear();
    pipelines.clear();
    QElapsedTimer after;
    after.start();
    const bool back = waitUntil([] { return serverRssBytes() < kRestCeiling; }, 10000);
    EXPECT_TRUE(back) << "RSS " << serverRssBytes() / (1024 * 1024) << " MB 10 s after every connection closed";
    std::printf("highest RSS %lld MB; under %lld MB %lld ms after the close\n", highestRss / (1024 * 1024),
                kRestCeiling / (1024 * 1024), static_cast<long long>(after.elapsed()));

    // And the program still answers.
    const HttpReply health = https(5000)->get("/api/health");
    EXPECT_EQ(health.status, 200) << health.error.toStdString();
}

// A backup made beside the loop reads the whole file through the page caches of its own
// connections, freed on its thread: once it has ended, the program's memory goes back to
// what it was before (glibc kept a second thread's heap, about as large as the file, for good).
TEST_F(FrontDoorBackupMemory, ABackupGivesItsMemoryBackOnceEnded)
{
#ifdef VELLART_SANITIZED
    GTEST_SKIP() << "the instrumented program's memory says nothing of the product's";
#endif
    // No automatic backup: the one asked for below is the first.
    auto client = https(120000);
    HttpCall schedule;
    schedule.method = "PUT";
    schedule.path = "/api/backup";
    schedule.bearer(adminKey()).json(R"({"periodHours":0})");
    const HttpReply set = client->request(schedule);
    ASSERT_EQ(set.status, 200) << set.body.toStdString();

    QByteArray content;
    ASSERT_FALSE(addLargeFile(QStringLiteral("BACKED-UP-1"), content).isEmpty());
    ASSERT_FALSE(addLargeFile(QStringLiteral("BACKED-UP-2"), content).isEmpty());
    content.clear();
    // What the uploads freed is given back once the loop has been idle a moment.
    waitUntil([] { return false; }, 2000);
    const qint64 before = serverRssBytes();
    ASSERT_GT(before, 0);

    HttpCall backup;
    backup.method = "POST";
    backup.path = "/api/backup";
    backup.bearer(adminKey());
    const HttpReply made = client->request(backup);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();

    // Kept, the pages read were about the file's 40 MB: for good in a heap of the backup's
    // thread, until some long request's trim in the one heap.
    constexpr qint64 kAllowance = 4 * 1024 * 1024;
    const bool back = waitUntil([before] { return serverRssBytes() < before + kAllowance; }, 10000);
    EXPECT_TRUE(back) << "RSS " << serverRssBytes() / (1024 * 1024) << " MB 10 s after the backup, "
                      << before / (1024 * 1024) << " MB before it";
    std::printf("RSS %lld MB before the backup, %lld MB after it\n", before / (1024 * 1024),
                serverRssBytes() / (1024 * 1024));
}

} // namespace frontdoor
