// One small business run at random over the real program, over HTTPS, on SQLite and on
// PostgreSQL (tests/system/businessrun.h): after every request the rows keep what the areas
// promise together, a refused request (or a read) changed no row, and a deleted record left
// no row naming it. Then the same run with the program killed (SIGKILL) at random points and
// started again: every answered write is there, nothing is half-written, and the database's
// own checks find its files and indexes sound.
//
// Fixed seeds; VELLART_TEST_SEED runs another (the seed is printed), VELLART_RUN_REQUESTS sets
// the number of requests and VELLART_RUN_KILLS the kills. VELLART_SOAK_MINUTES turns the
// soak on: the run for that long, the program's memory and open files sampled every minute,
// which may not grow (docs/testing.md).
#include "businessrun.h"

#include "support/businesschecks.h"
#include "support/killedserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QThread>

#include <csignal>
#include <iostream>
#include <map>

using namespace testsupport;

namespace {

constexpr quint32 kSeed = 7701;
constexpr quint32 kKillSeed = 7702;

int fromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

quint32 seedOr(quint32 fallback)
{
    return qEnvironmentVariableIsSet("VELLART_TEST_SEED") ? quint32(qEnvironmentVariableIntValue("VELLART_TEST_SEED"))
                                                          : fallback;
}

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// The program's resident memory (kB) and open files, from /proc.
struct ProcessSample
{
    qint64 rssKb = 0;
    qint64 files = 0;
};
ProcessSample sampleOf(qint64 pid)
{
    ProcessSample sample;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                sample.rssKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    sample.files =
        QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    return sample;
}

class BusinessRunFixture : public KilledServerTest
{
protected:
    // The run sends its requests as fast as they are answered: the limit per address is not
    // what it tests.
    QByteArray apiSettings() const override { return "RequestsPerSecond=100000\n"; }

    void SetUp() override
    {
        KilledServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString error;
        db = database->Connect(error);
        ASSERT_TRUE(db) << error.toStdString();
    }

    // The users, the program, the logins and the starting business.
    void begin(quint32 seed)
    {
        std::cout << "[ business ] " << BackendName(GetParam()) << " seed " << seed << " (VELLART_TEST_SEED repeats it)"
                  << std::endl;
        run = std::make_unique<BusinessRun>(*db, seed);
        // The program makes the tables; the users are written into them before they log in.
        ASSERT_NO_FATAL_FAILURE(startServer());
        run->addUsers();
        ASSERT_FALSE(HasFailure());
        ASSERT_NO_FATAL_FAILURE(logIn());
        QString error;
        ASSERT_TRUE(run->seed(*https, adminKey, error)) << error.toStdString();
        ASSERT_TRUE(run->refresh(error)) << error.toStdString();
        ASSERT_EQ(joined(run->faults()), QString());
    }

    // Starts the program again and logs everybody in.
    void connect()
    {
        ASSERT_NO_FATAL_FAILURE(startServer());
        ASSERT_NO_FATAL_FAILURE(logIn());
    }
    void logIn()
    {
        https = client();
        QString error;
        ASSERT_TRUE(run->logIn(*https, error)) << error.toStdString() << server.allText().toStdString();
    }

    static bool done(int status) { return status == 200 || status == 201; }
    static bool refused(int status)
    {
        return status == 400 || status == 403 || status == 404 || status == 409 || status == 413;
    }

    // The records a done delete took away: a delete of several names them in its answer.
    static void takeDeleted(BusinessRequest &request, const HttpReply &reply)
    {
        QList<BusinessRequest::Deleted> named;
        for (const BusinessRequest::Deleted &deleted : std::as_const(request.deletes)) {
            if (!deleted.id.isEmpty()) {
                named.append(deleted);
                continue;
            }
            for (const QJsonValue &id : reply.json().value("deleted").toArray())
                named.append({deleted.collection, id.toString(), deleted.table, deleted.keyColumn});
        }
        request.deletes = named;
    }

    // What the rows say after a request, which was answered with status: the database read
    // again and every promise of the areas kept; the rows as before when it changed nothing.
    void judge(int at, BusinessRequest &request, const HttpReply &reply, const QStringList &before)
    {
        SCOPED_TRACE(QStringLiteral("request %1: %2 -> %3 %4")
                         .arg(at)
                         .arg(request.text())
                         .arg(reply.status)
                         .arg(QString::fromUtf8(reply.body.left(600)))
                         .toStdString());
        QString error;
        QElapsedTimer spent;
        spent.start();
        ASSERT_TRUE(run->refresh(error)) << error.toStdString();
        readingMs += spent.restart();
        if (!done(reply.status) || !request.writes()) {
            EXPECT_EQ(joined(RowDifferences(before, run->state().all())), QString())
                << "a refused request or a read changed rows";
        }
        if (done(reply.status) && !request.deletes.isEmpty()) {
            takeDeleted(request, reply);
            EXPECT_EQ(joined(run->deleteFaults(request)), QString());
        }
        EXPECT_EQ(joined(run->faults()), QString());
        checkingMs += spent.elapsed();
    }

    // One request sent and answered, then judged.
    void step(int at)
    {
        BusinessRequest request = run->next();
        const QStringList before = run->state().all();
        QElapsedTimer spent;
        spent.start();
        const HttpReply reply = https->request(run->call(request, adminKey));
        answeringMs += spent.elapsed();
        ++answered;
        ASSERT_TRUE(done(reply.status) || refused(reply.status))
            << "request " << at << ": " << request.text().toStdString() << " -> " << reply.status << ' '
            << reply.body.toStdString() << reply.error.toStdString();
        auto &count = counts[request.kind.toStdString()];
        ++(done(reply.status) ? count.first : count.second);
        if (!done(reply.status))
            refusals[request.kind.toStdString()] =
                QString::number(reply.status) + QLatin1Char(' ') + reply.errorMessage();
        judge(at, request, reply, before);
    }

    // A kill while nothing is in flight: every answered write must be there.
    void killBetween(int at)
    {
        const QStringList before = run->state().all();
        ASSERT_NO_FATAL_FAILURE(killAndStart(false));
        QString error;
        ASSERT_TRUE(run->refresh(error)) << error.toStdString();
        EXPECT_EQ(joined(RowDifferences(before, run->state().all())), QString())
            << "kill " << kills << " after request " << at << ": answered writes are not all there";
        EXPECT_EQ(joined(IntegrityFaults(*db, GetParam())), QString()) << "kill " << kills;
    }

    // A kill while a write is in flight: it is all there or not at all (the promises of the
    // areas hold either way); when its answer came before the kill it is there.
    void killDuring(int at)
    {
        BusinessRequest request = run->next();
        while (!request.writes())
            request = run->next();
        const QStringList before = run->state().all();
        const HttpCall call = run->call(request, adminKey);
        ASSERT_TRUE(https->sendHead(call, call.body)) << https->lastError().toStdString();
        // Up to twice what an answer took on average so far: the kills fall before, inside
        // and after the writes, however fast the machine and the build answer.
        const qint64 averageUs = answered > 0 ? answeringMs * 1000 / answered : 10000;
        QThread::usleep(run->generator().bounded(quint32(std::max<qint64>(2 * averageUs, 1000))));
        ASSERT_NO_FATAL_FAILURE(killAndStart(true));
        const HttpReply reply = answerBeforeKill;
        SCOPED_TRACE(QStringLiteral("kill %1 during request %2: %3 -> %4")
                         .arg(kills)
                         .arg(at)
                         .arg(request.text())
                         .arg(reply.status)
                         .toStdString());
        QString error;
        ASSERT_TRUE(run->refresh(error)) << error.toStdString();
        const QStringList changed = RowDifferences(before, run->state().all());
        if (reply.status != 0 && !done(reply.status)) {
            EXPECT_EQ(joined(changed), QString()) << "a refused request changed rows";
        }
        if (done(reply.status) && !request.deletes.isEmpty()) {
            takeDeleted(request, reply);
            EXPECT_EQ(joined(run->deleteFaults(request)), QString());
        }
        EXPECT_EQ(joined(run->faults()), QString()) << joined(changed).toStdString();
        EXPECT_EQ(joined(IntegrityFaults(*db, GetParam())), QString());
        ++(changed.isEmpty() ? killedBefore : killedAfter);
    }

    // SIGKILL, then the program again; with a request in flight, an answer that came before
    // the kill is kept.
    void killAndStart(bool inFlight)
    {
        server.sendSignal(SIGKILL);
        ASSERT_TRUE(server.waitForExit());
        answerBeforeKill = HttpReply();
        if (inFlight) {
            https->setTimeoutMs(300);
            answerBeforeKill = https->readReply();
        }
        ++kills;
        ASSERT_NO_FATAL_FAILURE(connect());
    }

    void report(const char *what, const QElapsedTimer &timer, int requests)
    {
        int doneCount = 0;
        int refusedCount = 0;
        for (const auto &[kind, count] : counts) {
            doneCount += count.first;
            refusedCount += count.second;
        }
        std::cout << "[ business ] " << what << ' ' << BackendName(GetParam()) << ": " << requests << " requests ("
                  << doneCount << " done, " << refusedCount << " refused), " << kills << " kills, "
                  << timer.elapsed() / 100 / 10.0 << " s (answers " << answeringMs / 1000.0 << " s, reading the rows "
                  << readingMs / 1000.0 << " s, checking them " << checkingMs / 1000.0 << " s)" << std::endl;
        if (qEnvironmentVariableIsSet("VELLART_RUN_COUNTS")) {
            for (const auto &[kind, count] : counts)
                std::cout << "    " << kind << ": " << count.first << " done, " << count.second << " refused ("
                          << refusals[kind].toStdString() << ")\n";
        }
        // A run that neither does nor refuses much shows nothing.
        EXPECT_GT(doneCount, requests / 5);
        EXPECT_GT(refusedCount, requests / 10);
    }

    std::unique_ptr<IDatabaseConnection> db;
    std::unique_ptr<BusinessRun> run;
    std::unique_ptr<HttpsClient> https;
    std::map<std::string, std::pair<int, int>> counts; // done and refused, by kind
    std::map<std::string, QString> refusals;           // the last refusal of each kind
    HttpReply answerBeforeKill;
    qint64 answeringMs = 0;
    int answered = 0;
    qint64 readingMs = 0;
    qint64 checkingMs = 0;
    int kills = 0;
    int killedBefore = 0; // in-flight writes that were not there after the kill
    int killedAfter = 0;  // and that were
};

class WholeBusinessRun : public BusinessRunFixture
{ };
class WholeBusinessKills : public BusinessRunFixture
{ };
class WholeBusinessSoak : public BusinessRunFixture
{ };

TEST_P(WholeBusinessRun, EveryRequestKeepsWhatTheAreasPromiseTogether)
{
    QElapsedTimer timer;
    timer.start();
    ASSERT_NO_FATAL_FAILURE(begin(seedOr(kSeed)));
    const int requests = fromEnvironment("VELLART_RUN_REQUESTS", 300);
    for (int at = 0; at < requests && !HasFailure(); ++at)
        ASSERT_NO_FATAL_FAILURE(step(at));
    report("run", timer, requests);
}

TEST_P(WholeBusinessKills, EveryAnsweredWriteIsThereAndNothingHalfWritten)
{
    QElapsedTimer timer;
    timer.start();
    ASSERT_NO_FATAL_FAILURE(begin(seedOr(kKillSeed)));
    const int wanted = fromEnvironment("VELLART_RUN_KILLS", 8);
    const int requests = fromEnvironment("VELLART_RUN_REQUESTS", 300) / 3;
    // The kills spread over the run: about one in every requests / wanted.
    const int spacing = std::max(2, requests / wanted);
    for (int at = 0; at < requests && !HasFailure(); ++at) {
        if (run->generator().bounded(spacing) == 0) {
            if (run->generator().bounded(3) == 0)
                ASSERT_NO_FATAL_FAILURE(killBetween(at));
            else
                ASSERT_NO_FATAL_FAILURE(killDuring(at));
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(step(at));
    }
    std::cout << "[ business ] writes in flight at a kill: " << killedBefore << " not there, " << killedAfter
              << " there" << std::endl;
    report("kill run", timer, requests);
    EXPECT_GT(kills, wanted / 2);
}

// The soak: the run for VELLART_SOAK_MINUTES, the program's memory and open files sampled
// every minute. Neither may grow from the first minute's sample to the end.
TEST_P(WholeBusinessSoak, MemoryAndOpenFilesStayFlat)
{
    const int minutes = fromEnvironment("VELLART_SOAK_MINUTES", 0);
    if (minutes == 0)
        GTEST_SKIP() << "set VELLART_SOAK_MINUTES to soak";
    QElapsedTimer timer;
    timer.start();
    ASSERT_NO_FATAL_FAILURE(begin(seedOr(kSeed)));
    QList<ProcessSample> samples;
    int at = 0;
    while (timer.elapsed() < qint64(minutes) * 60000 && !HasFailure()) {
        ASSERT_NO_FATAL_FAILURE(step(at++));
        if (timer.elapsed() >= qint64(samples.size() + 1) * 60000) {
            samples.append(sampleOf(server.pid()));
            std::cout << "[ soak     ] minute " << samples.size() << ": " << at << " requests, VmRSS "
                      << samples.last().rssKb << " kB, " << samples.last().files << " open files" << std::endl;
        }
    }
    report("soak", timer, at);
    ASSERT_GE(samples.size(), 2);
    // Memory may wander by what one minute's allocations leave in the heap, not climb.
    EXPECT_LE(samples.last().rssKb, samples.first().rssKb + samples.first().rssKb / 10);
    EXPECT_LE(samples.last().files, samples.first().files);
}

INSTANTIATE_TEST_SUITE_P(Backends, WholeBusinessRun, ::testing::ValuesIn(AllBackends()), BackendTestName);
INSTANTIATE_TEST_SUITE_P(Backends, WholeBusinessKills, ::testing::ValuesIn(AllBackends()), BackendTestName);
INSTANTIATE_TEST_SUITE_P(Backends, WholeBusinessSoak, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
