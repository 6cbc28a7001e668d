#pragma once

#include "support/failingconnection.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

namespace testsupport {

// The first `reads` statements holding marker take ms each while slow is set (a slow disk), each
// noted in events as "read", so the answer that runs them takes many slices.
inline void slowReadsOf(FailingConnection &faulty, const QString &marker, int reads, int ms, const bool &slow,
                        QStringList &events)
{
    faulty.hook = [&slow, &events, marker, reads, ms](const QString &sql,
                                                      const QVariantList &) -> std::optional<CDBQueryResult> {
        if (slow && sql.contains(marker)) {
            events.append(QStringLiteral("read"));
            if (events.count(QStringLiteral("read")) <= reads)
                QThread::msleep(static_cast<unsigned long>(ms));
        }
        return std::nullopt;
    };
}

// What a long answer asked with its reads slow came to, with a health request and a write sent
// behind it on connections of their own once its first read was noted.
struct AskedBehind
{
    HttpReply answer;
    qint64 answerMs = 0;
    qint64 healthMs = 0;
    HttpReply written;
};

// Sends ask (slowReadsOf set up, slow set), then the health request and the
// write; events gets "health answered", "write answered" and "answer answered" as each comes.
// Ends with slow cleared and faulty's hook gone.
inline AskedBehind askWithHealthAndWriteBehind(TestServer &server, FailingConnection &faulty, bool &slow,
                                               QStringList &events, const HttpCall &ask, const HttpCall &write)
{
    AskedBehind asked;
    auto asker = server.httpsClient();
    auto writer = server.httpsClient();
    auto prober = server.httpsClient();
    const bool connected = asker->connectToServer() && writer->connectToServer() && prober->connectToServer();
    EXPECT_TRUE(connected);
    QElapsedTimer asking;
    asking.start();
    if (connected && asker->sendHead(ask)
        && waitUntil([&] { return events.contains(QStringLiteral("read")); }, 30000)) {
        QElapsedTimer probing;
        probing.start();
        EXPECT_EQ(prober->request(apiCall("GET", "/api/health")).status, 200);
        asked.healthMs = probing.elapsed();
        events.append(QStringLiteral("health answered"));
        asked.written = writer->request(write);
        EXPECT_LT(asked.written.status, 300) << asked.written.body.constData();
        events.append(QStringLiteral("write answered"));
        asked.answer = asker->readReply();
        asked.answerMs = asking.elapsed();
        events.append(QStringLiteral("answer answered"));
    } else {
        ADD_FAILURE() << "the answer was not asked or began no read";
    }
    slow = false;
    faulty.hook = nullptr;
    return asked;
}

// The answer was still reading after the health request and the write were answered, and the
// health request waited less than half the answer's own time (the baseline of the same run).
inline void expectAnsweredBetweenItsSlices(const AskedBehind &asked, const QStringList &events)
{
    EXPECT_LT(events.indexOf(QStringLiteral("write answered")), events.lastIndexOf(QStringLiteral("read")))
        << events.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(asked.healthMs * 2, asked.answerMs)
        << "health " << asked.healthMs << " ms, the answer " << asked.answerMs << " ms";
}

} // namespace testsupport
