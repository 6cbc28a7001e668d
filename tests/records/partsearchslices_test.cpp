// A part search of two common words counts every part: the count is made in slices from a state
// of its own, so health requests sent beside it (curl, another process) are answered between its
// slices, not after it; the page and total are those of the plain statement, before and after a
// write, and on SQLite the count kept is carried over a write of one part instead of made again.
// Over HTTPS, on each database.
#include "server/catalogue/part.h"
#include "server/db/pagedsearch.h"
#include "support/backendtest.h"
#include "support/testcerts.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

using namespace testsupport;

namespace {

constexpr int SeededParts = 100000;

class PartSearchSlices : public ServerDbTest
{
protected:
    void setUpMore() override
    {
        const bool postgres = db->DriverName() == QLatin1String("QPSQL");
        const QString numbers = numbersSql(postgres, SeededParts);
        // As a business's parts are named: every description holds "pack of", a part in ten
        // "pack of 10".
        ASSERT_NO_FATAL_FAILURE(
            run(QStringLiteral("INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, Unit) SELECT "
                               "'P-' || I, CASE WHEN I % 3 = 0 THEN 'Flat washer M' ELSE 'Hex bolt M' END || (I % "
                               "24) || ' x ' || (5 * (I % 40)), 'steel bolt for frames, pack of ' || (10 * (I % 20 "
                               "+ 1)), 'PN-' || I, '2024-01-01T00:00:00Z', 'pcs' FROM (%1) AS S")
                    .arg(numbers)));
        if (postgres)
            ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("ANALYZE VL_Parts")));
        ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("CREATE VIEW VL_PartsPlain AS SELECT * FROM VL_Parts")));
    }

    // The total and part IDs of the whole search made by the plain statement (no index), and how
    // long it took.
    QString plainAnswer(const QString &search, qint64 *ms = nullptr)
    {
        CDBQueryResult page;
        int total = -1;
        QString error;
        QElapsedTimer timer;
        timer.start();
        const bool read =
            SearchRecords(*db, QStringLiteral("PartID"), QStringLiteral("VL_PartsPlain"),
                          CDBTable_Parts::SearchColumns(), CDBTable_Parts::ListOrder(), search, 20, page, total, error);
        if (ms)
            *ms = timer.elapsed();
        EXPECT_TRUE(read) << error.toStdString();
        QStringList ids;
        for (const QVariantList &row : page.Rows)
            ids.append(row.value(0).toString());
        return QString::number(total) + QLatin1Char(':') + ids.join(QLatin1Char('|'));
    }

    static QString routeAnswer(const HttpReply &reply)
    {
        EXPECT_EQ(reply.status, 200) << reply.body.left(300).constData();
        const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
        QStringList ids;
        for (const QJsonValue &part : answer.value(QStringLiteral("parts")).toArray())
            ids.append(part.toObject().value(QStringLiteral("partId")).toString());
        return QString::number(answer.value(QStringLiteral("total")).toInt(-1)) + QLatin1Char(':')
               + ids.join(QLatin1Char('|'));
    }

    // Health requests one after the other (each a curl of its own) until stopped: for each, when
    // it was sent (ms since the epoch) and how long it took to its answer (ms).
    struct HealthProbe
    {
        QProcess process;
        QTemporaryDir folder;
        QList<QPair<qint64, double>> Read()
        {
            QList<QPair<qint64, double>> taken;
            for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> fields = line.trimmed().split(' ');
                if (fields.size() == 2)
                    taken.append({fields.at(0).toLongLong(), fields.at(1).toDouble() * 1000});
            }
            return taken;
        }
    };
    void startProbe(HealthProbe &probe, const QString &curl)
    {
        ASSERT_TRUE(probe.folder.isValid());
        const QString script =
            QStringLiteral("while [ ! -e \"$1/stop\" ]; do s=$(date +%s%3N); t=$(\"$2\" -s -o /dev/null --max-time "
                           "60 --cacert \"$3\" -w '%{time_total}' \"$4\"); echo \"$s $t\"; sleep 0.01; done");
        probe.process.start(QStringLiteral("bash"),
                            {QStringLiteral("-c"), script, QStringLiteral("probe"), probe.folder.path(), curl,
                             testCerts().rootCa,
                             QStringLiteral("https://127.0.0.1:%1/api/health").arg(server->httpsPort())});
        ASSERT_TRUE(probe.process.waitForStarted());
    }
    QList<QPair<qint64, double>> stopProbe(HealthProbe &probe)
    {
        QFile stop(probe.folder.filePath(QStringLiteral("stop")));
        EXPECT_TRUE(stop.open(QIODevice::WriteOnly));
        stop.close();
        EXPECT_TRUE(waitUntil([&] { return probe.process.state() == QProcess::NotRunning; }, 60000));
        return probe.Read();
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, PartSearchSlices, ::testing::ValuesIn(AllBackends()), BackendTestName);

TEST_P(PartSearchSlices, HealthBesideATwoCommonWordSearchIsAnsweredBetweenItsSlices)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh)";
    const QString search = QStringLiteral("pack of 10");
    const QByteArray path = "/api/parts?search=pack%20of%2010&limit=20";
    // The baseline of this run: the whole search made at once, and health requests alone.
    qint64 wholeMs = 0;
    const QString plain = plainAnswer(search, &wholeMs);
    ASSERT_FALSE(plain.startsWith(QLatin1String("0:")));
    HealthProbe alone;
    ASSERT_NO_FATAL_FAILURE(startProbe(alone, curl));
    waitUntil([] { return false; }, 1500);
    const QList<QPair<qint64, double>> quiet = stopProbe(alone);
    ASSERT_FALSE(quiet.isEmpty());
    double quietMs = 0;
    for (const auto &each : quiet)
        quietMs = std::max(quietMs, each.second);

    // A search of other words first: the state a count is made in is read through a connection
    // of its own, which the server opens once and keeps.
    EXPECT_EQ(routeAnswer(get("/api/parts?search=x%2010&limit=20")).toStdString(),
              plainAnswer(QStringLiteral("x 10")).toStdString());
    HealthProbe beside;
    ASSERT_NO_FATAL_FAILURE(startProbe(beside, curl));
    waitUntil([] { return false; }, 300);
    // Searches of two common words one after the other, each counted anew, with the times each
    // was being answered.
    // (The plain statement's answers are made after: it holds the thread the server runs on.)
    const QStringList searches = {QStringLiteral("pack of 10"), QStringLiteral("pack of 20"), QStringLiteral("of 30 x"),
                                  QStringLiteral("x 15 pack"), QStringLiteral("pack of 40")};
    QList<QPair<qint64, qint64>> answering;
    QStringList answers;
    for (const QString &words : searches) {
        const qint64 sent = QDateTime::currentMSecsSinceEpoch();
        const HttpReply reply = get("/api/parts?search=" + QUrl::toPercentEncoding(words) + "&limit=20");
        answering.append({sent, QDateTime::currentMSecsSinceEpoch()});
        answers.append(routeAnswer(reply));
    }
    waitUntil([] { return false; }, 200);
    const QList<QPair<qint64, double>> taken = stopProbe(beside);
    for (qsizetype i = 0; i < searches.size(); ++i)
        EXPECT_EQ(answers.at(i).toStdString(), plainAnswer(searches.at(i)).toStdString())
            << searches.at(i).toStdString();

    // Every health request sent while a search was being answered.
    double longest = 0;
    int during = 0;
    for (const auto &each : taken) {
        for (const auto &[sent, answered] : answering) {
            if (each.first >= sent && each.first < answered) {
                ++during;
                longest = std::max(longest, each.second);
            }
        }
    }
    SCOPED_TRACE("whole search " + std::to_string(wholeMs) + " ms, health alone " + std::to_string(quietMs)
                 + " ms, the searches answered in "
                 + std::to_string(answering.constLast().second - answering.constFirst().first) + " ms");
    EXPECT_GT(during, 0);
    EXPECT_LT(longest, quietMs + double(wholeMs) / 2);

    // One part renamed: the same answers as the plain statement; on SQLite the kept count is
    // carried over it, so the search answers in a fraction of the whole search's time.
    const HttpReply renamed = put("/api/parts/P-7", QJsonObject{{"name", "Pack of 10 hex bolt"}, {"unit", "pcs"}});
    ASSERT_EQ(renamed.status, 200) << renamed.body.constData();
    QElapsedTimer again;
    again.start();
    const HttpReply afterWrite = get(path);
    const qint64 againMs = again.elapsed();
    EXPECT_EQ(routeAnswer(afterWrite).toStdString(), plainAnswer(search).toStdString());
    if (GetParam() == DbBackend::Sqlite)
        EXPECT_LT(againMs, wholeMs / 4) << "whole search " << wholeMs << " ms";
    for (const char *each : {"x 10", "pack", "zz of 10"}) {
        SCOPED_TRACE(each);
        const QString words = QLatin1String(each);
        const HttpReply reply = get("/api/parts?search=" + QUrl::toPercentEncoding(words) + "&limit=20");
        EXPECT_EQ(routeAnswer(reply).toStdString(), plainAnswer(words).toStdString());
    }
}

} // namespace
