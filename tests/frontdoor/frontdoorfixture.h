#pragma once

// The real VellartServer program as an outsider meets it: one run per test suite over HTTPS
// on loopback, with a SQLite database in its temporary folder and an administrator key, and
// the tools the tests of its front door use (raw sockets, its memory, outside clients).
#include "support/httpsclient.h"
#include "support/serverprocess.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace frontdoor {

// Upload bodies up to about 32 MiB (the 28 MB heads of the upload tests stay under the limit)
// and 4 MiB JSON bodies elsewhere; no request rate limit, so the load tests measure the door
// and not the limiter.
constexpr int kMaxBodyBytes = 4 * 1024 * 1024;
constexpr int kMaxImageBytes = 24 * 1024 * 1024;

class FrontDoorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

public:
    static testsupport::ServerProcess &server();
    static quint16 port();
    static QByteArray adminKey();
    static QString rootCaPath();

    // A client over TLS that trusts the test root; from the given source address when set.
    static std::unique_ptr<testsupport::HttpsClient> https(int timeoutMs = 10000,
                                                           const QHostAddress &source = QHostAddress());
    // A TLS connection, handshake done, or null at the deadline.
    static std::unique_ptr<QSslSocket> openTls(int timeoutMs = 10000, const QHostAddress &source = QHostAddress());

    // The server program's resident memory in bytes (VmRSS); -1 when it cannot be read.
    static qint64 serverRssBytes();

    // Runs an outside program to its end with a deadline, in the server's folder.
    static testsupport::ProcessResult runClient(const QString &program, const QStringList &arguments, int timeoutMs,
                                                const QByteArray &input = QByteArray());

    // Runs the event loop until the condition holds or the deadline passes.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs);

private:
    struct Running;
    static std::unique_ptr<Running> running;
};

// The HTTPS part of the program's settings: on 127.0.0.1 at the port, with the test certificate.
QByteArray httpsSettings(quint16 port);

// Starts the real program in its folder with the given settings and database settings; first
// makes the administrator "chief" (password "front-door-1") when asked. Empty when it came
// up, else why not.
QString startProgram(testsupport::ServerProcess &process, const QByteArray &serverIni, const QByteArray &databaseIni,
                     bool addAdmin);

// A client over TLS to the port that trusts the test root.
std::unique_ptr<testsupport::HttpsClient> httpsTo(quint16 port, int timeoutMs = 10000);

// How much slower than on a quiet machine a thread runs here while this lives: now and then it
// works for a moment and compares the wall time with the processor time it got (1 when it ran
// all the while, 2 when it got half of it), averaged, at most 8.
class MachineSlowdown
{
public:
    MachineSlowdown();
    ~MachineSlowdown();
    double factor() const;

private:
    struct Sampler;
    std::unique_ptr<Sampler> sampler;
};

// A latency bound judged on this machine as it is at the time: the quantile of the probes made
// under a load must be within the bound set for a quiet machine, stretched by how much slower
// the machine ran meanwhile (MachineSlowdown, 1 on a quiet one), plus the same quantile of the
// same probes made without the load in the same run.
struct LatencyJudgement
{
    double quantile = 0;
    qint64 baselineMs = 0; // the quantile without the load
    qint64 measuredMs = 0; // the quantile under the load
    qint64 boundMs = 0;    // what it may be
    double slowdown = 1;
    bool holds = false;
    std::vector<qint64> loaded; // sorted

    std::string describe() const;
};
// The quantile is of the probes sorted from the fastest: 0.9 is the 90th percentile, 1 the
// slowest. The quiet bound is scaled for the sanitized build.
LatencyJudgement judgeLatency(std::vector<qint64> baseline, std::vector<qint64> loaded, double quantile,
                              qint64 quietBoundMs, double slowdown = 1);

// The answer every malformed request gets.
QByteArray malformedBody();

// Raises the soft limit of open files to at least the given count (up to the hard limit);
// false when that is not possible.
bool raiseOpenFileLimit(quint64 wanted);

} // namespace frontdoor
