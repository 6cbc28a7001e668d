/*
 * Runs the real server as a child process, once per test suite, and gives the tests the means to
 * reach, watch and measure it. The suite set-up writes the settings, adds an administrator and
 * starts the program; the outcome is kept in one static object that the accessors read, and each
 * test first checks it. Helpers that wait do so through waitUntil, which keeps the calling
 * thread's Qt events running. Apart from the server, a sampling thread measures how much the
 * machine is slowed, and judgeLatency stretches its bounds by that factor.
 */
#include "frontdoor/frontdoorfixture.h"

#include "support/testcerts.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <thread>

#include <sys/resource.h>

namespace frontdoor {

struct FrontDoorTest::Running
{
    testsupport::ServerProcess process;
    quint16 port = 0;
    QByteArray adminKey;
    QString error; // why the program did not come up
};

// One pointer serves every suite derived from the fixture, which works because gtest runs suites
// one after another within a process.
std::unique_ptr<FrontDoorTest::Running> FrontDoorTest::running;

// A failed start is stored in the error field instead of being asserted here, so that SetUp can
// report it for each test of the suite.
void FrontDoorTest::SetUpTestSuite()
{
    running = std::make_unique<Running>();
    // Thousands of sockets in some tests, on both ends; the program inherits the limit.
    raiseOpenFileLimit(8192);
    running->port = testsupport::freeTcpPort();
    // Two UUIDs of 32 hex digits each make a key of 64 characters, new for every suite.
    running->adminKey =
        QUuid::createUuid().toString(QUuid::Id128).toLatin1() + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    // A user exists, so a request without a login hears "You are not logged in." and not
    // how to make the first login.
    running->error =
        startProgram(running->process,
                     httpsSettings(running->port)
                         + "[Http]\nEnabled=false\n[Discovery]\nEnabled=false\n[Api]\nAuthToken=" + running->adminKey
                         + "\nMaxBodyBytes=" + QByteArray::number(kMaxBodyBytes)
                         + "\nMaxImageBytes=" + QByteArray::number(kMaxImageBytes) + "\nRequestsPerSecond=0\n",
                     // SQLite's own 2 MB page cache: the program's larger one, which the big files
                     // stored here fill, is the database's bounded cache, not memory the front
                     // door holds.
                     "[Database]\nDriver=sqlite\nDatabaseName=data/stock.sqlite\nInitializeSchema=true\n"
                     "InitSql=PRAGMA foreign_keys = ON; PRAGMA cache_size = -2000\n",
                     true);
}

void FrontDoorTest::TearDownTestSuite()
{
    running.reset(); // kills the program
}

// A fatal failure here makes gtest skip the test body, so a body may use the accessors without
// checking. The second check catches a program that came up but ended during an earlier test.
void FrontDoorTest::SetUp()
{
    ASSERT_TRUE(running && running->error.isEmpty()) << (running ? running->error.toStdString() : std::string());
    ASSERT_TRUE(running->process.isRunning()) << "the program has ended:\n" << running->process.allText().toStdString();
}

// This and the accessors below dereference the shared object, so they may be called only between
// the suite's set-up and its tear-down.
testsupport::ServerProcess &FrontDoorTest::server()
{
    return running->process;
}

quint16 FrontDoorTest::port()
{
    return running->port;
}

QByteArray FrontDoorTest::adminKey()
{
    return running->adminKey;
}

QString FrontDoorTest::rootCaPath()
{
    return testsupport::testCerts().rootCa;
}

std::unique_ptr<testsupport::HttpsClient> FrontDoorTest::https(int timeoutMs, const QHostAddress &source)
{
    auto client = httpsTo(port(), timeoutMs);
    if (!source.isNull())
        client->setLocalAddress(source);
    return client;
}

std::unique_ptr<QSslSocket> FrontDoorTest::openTls(int timeoutMs, const QHostAddress &source)
{
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(testsupport::testCerts().rootCertificates());
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(configuration);
    // The local address has to be bound before connecting; a null source leaves the choice to the
    // system.
    if (!source.isNull())
        socket->bind(source);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port());
    QSslSocket *s = socket.get();
    // The wait also ends when the socket falls back to unconnected, so a refused connection or
    // failed handshake returns null without using up the deadline. The second test tells success
    // from that case.
    if (!waitUntil([s] { return s->isEncrypted() || s->state() == QAbstractSocket::UnconnectedState; }, timeoutMs)
        || !s->isEncrypted())
        return nullptr;
    return socket;
}

// The line reads like "VmRSS:   2048 kB": the label's 6 characters are cut off, the first word of
// the rest is taken, and 2048 * 1024 gives 2097152 bytes.
qint64 FrontDoorTest::serverRssBytes()
{
    QFile status(QStringLiteral("/proc/%1/status").arg(server().pid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

testsupport::ProcessResult FrontDoorTest::runClient(const QString &program, const QStringList &arguments, int timeoutMs,
                                                    const QByteArray &input)
{
    // The event loop runs meanwhile: it drains the program's log output, which would
    // otherwise fill its pipe and stop the server under a client that makes many requests.
    testsupport::ProcessResult result;
    QProcess process;
    process.setWorkingDirectory(server().folder());
    process.start(program, arguments);
    // A program that cannot be started returns the untouched default result. Starting and running
    // each get the full timeout, so a call can last about twice that long.
    if (!process.waitForStarted(timeoutMs))
        return result;
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel gives the program end of input once the pending bytes are written; one
    // that reads to the end would otherwise wait until the deadline.
    process.closeWriteChannel();
    result.finished = waitUntil([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!result.finished) {
        // The killed process is waited for so that its exit status is settled before it is read
        // below; a kill or a crash yields exit code -1.
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The condition is tested before the deadline, so it is looked at least once even with a timeout
// of 0, and once more after the last tick. Handlers of other objects on this thread run inside
// this call, so what they capture must outlive it.
bool FrontDoorTest::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    // Sockets of many kinds are watched, so the condition is looked at on a short tick.
    QTimer tick;
    tick.setInterval(5);
    // Each tick ends only the current exec(); the loop below then looks again and re-enters it.
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start();
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        loop.exec();
    }
}

// The text starts with its section header and ends in a newline, so callers can append further
// sections directly.
QByteArray httpsSettings(quint16 port)
{
    const testsupport::TestCerts &certs = testsupport::testCerts();
    return "[Https]\nEnabled=true\nAddress=127.0.0.1\nPort=" + QByteArray::number(port)
           + "\nCertificate=" + certs.rsaChain.toUtf8() + "\nPrivateKey=" + certs.rsaKey.toUtf8() + "\n";
}

// The order matters: both settings files are written first because the --add-admin run is given
// one of them, and that run has to end before the server starts.
QString startProgram(testsupport::ServerProcess &process, const QByteArray &serverIni, const QByteArray &databaseIni,
                     bool addAdmin)
{
    const testsupport::TestCerts &certs = testsupport::testCerts();
    if (!certs.ok)
        return QStringLiteral("no test certificates: ") + certs.error;
    process.writeServerIni(serverIni);
    process.writeDatabaseIni(databaseIni);
    if (addAdmin) {
        const QString settings = process.filePath(QStringLiteral("VellartServer.ini"));
        const testsupport::ProcessResult added =
            process.runProgram({QStringLiteral("--config"), settings, QStringLiteral("--add-admin"),
                                QStringLiteral("chief")},
                               "front-door-1\nfront-door-1\n");
        if (!added.finished || added.exitCode != 0)
            return QStringLiteral("--add-admin failed: ") + QString::fromLocal8Bit(added.out + added.err);
    }
    if (!process.start())
        return QStringLiteral("the program did not start");
    // A started process is not yet a server that takes connections, so the log line is awaited; on
    // failure the program's whole output becomes the error text.
    if (!process.waitForLog(QStringLiteral("] server started"), 30000))
        return QStringLiteral("the program did not come up:\n") + process.allText();
    return QString();
}

std::unique_ptr<testsupport::HttpsClient> httpsTo(quint16 port, int timeoutMs)
{
    auto client = std::make_unique<testsupport::HttpsClient>(port);
    client->setCaCertificates(testsupport::testCerts().rootCertificates());
    client->setTimeoutMs(timeoutMs);
    return client;
}

namespace {

// Nearest rank on an ascending list: 0.9 of 10 values gives rank 9, index 8. The rank is held
// between 1 and the size, so quantile 0 gives the fastest; an empty list gives 0.
qint64 quantileOf(const std::vector<qint64> &sorted, double quantile)
{
    if (sorted.empty())
        return 0;
    const auto rank = size_t(std::ceil(quantile * double(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

} // namespace

// The mutex guards the two sums, so a reader never sees the wall time of a sample without its
// processor time. The stop flag is atomic and needs no lock.
struct MachineSlowdown::Sampler
{
    std::atomic<bool> stop{false};
    std::mutex mutex;
    double wallSum = 0;
    double cpuSum = 0;
    std::thread thread;
};

MachineSlowdown::MachineSlowdown() : sampler(std::make_unique<Sampler>())
{
    Sampler *s = sampler.get();
    s->thread = std::thread([s] {
        // This clock advances only while this thread is running, so time spent waiting for a core
        // shows up in the wall time alone.
        const auto threadCpuNs = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        // 20 ms of work in every 200 ms: a tenth of a core, so the sampling adds little load.
        while (!s->stop) {
            QElapsedTimer wall;
            wall.start();
            const qint64 cpuStart = threadCpuNs();
            // Volatile keeps the compiler from removing the busy loop, whose result nobody uses.
            volatile quint64 sink = 0;
            while (wall.nsecsElapsed() < 20000000)
                for (int i = 0; i < 1000; ++i)
                    sink = sink + quint64(i);
            const double wallNs = double(wall.nsecsElapsed());
            const double cpuNs = double(threadCpuNs() - cpuStart);
            {
                std::lock_guard<std::mutex> lock(s->mutex);
                s->wallSum += wallNs;
                s->cpuSum += cpuNs;
            }
            // The 180 ms pause is cut into 10 ms sleeps so that the destructor does not wait for
            // all of it.
            for (int i = 0; i < 18 && !s->stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

// The thread uses the Sampler through a raw pointer, so it must be joined before the member is
// freed; destroying a thread still joinable would end the program.
MachineSlowdown::~MachineSlowdown()
{
    sampler->stop = true;
    sampler->thread.join();
}

double MachineSlowdown::factor() const
{
    std::lock_guard<std::mutex> lock(sampler->mutex);
    if (sampler->cpuSum <= 0)
        return 1;
    // The ratio is taken of the sums: samples of 20/20 ms and 40/20 ms give 60/40 = 1.5. The lower
    // limit absorbs clock readings slightly under 1; before the first sample the answer is 1.
    return std::clamp(sampler->wallSum / sampler->cpuSum, 1.0, 8.0);
}

LatencyJudgement judgeLatency(std::vector<qint64> baseline, std::vector<qint64> loaded, double quantile,
                              qint64 quietBoundMs, double slowdown)
{
    std::sort(baseline.begin(), baseline.end());
    std::sort(loaded.begin(), loaded.end());
    LatencyJudgement judged;
    judged.quantile = quantile;
    judged.baselineMs = quantileOf(baseline, quantile);
    judged.measuredMs = quantileOf(loaded, quantile);
    judged.slowdown = slowdown;
    // With a quiet bound of 50 ms, scale 1, slowdown 2 and a baseline of 3 ms, the bound is 50 * 2
    // + 3 = 103 ms. The baseline is not stretched, as it was itself measured on this machine.
    judged.boundMs = qint64(double(quietBoundMs * testsupport::kLatencyScale) * slowdown) + judged.baselineMs;
    // Without probes the quantile is 0 and would meet the bound, so an empty list is made to fail
    // explicitly.
    judged.holds = !loaded.empty() && judged.measuredMs <= judged.boundMs;
    judged.loaded = std::move(loaded);
    return judged;
}

std::string LatencyJudgement::describe() const
{
    QStringList times;
    for (const qint64 ms : loaded)
        times << QString::number(ms);
    return QStringLiteral("quantile %1 of %2 probes %3 ms, without the load %4 ms, machine slowed %5 times, bound %6 "
                          "ms; sorted: %7")
        .arg(quantile)
        .arg(loaded.size())
        .arg(measuredMs)
        .arg(baselineMs)
        .arg(slowdown, 0, 'f', 2)
        .arg(boundMs)
        .arg(times.join(QLatin1Char(' ')))
        .toStdString();
}

QByteArray malformedBody()
{
    return QByteArrayLiteral(R"({"error":{"status":400,"message":"malformed request"}})");
}

// Never lowers a limit and never touches the hard one. With soft 1024 and hard 4096, a wish for
// 8192 returns false and leaves the soft limit at 1024.
bool raiseOpenFileLimit(quint64 wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_cur == RLIM_INFINITY)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

} // namespace frontdoor
