// Real clients against the real program: curl's large upload with Expect: 100-continue and its
// form post to make-job without a token, ab's HTTP/1.0 load, Python's http.client, openssl
// s_client's session resumption, and the TLS 1.2 suites sslscan finds.
#include "frontdoor/frontdoorfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

namespace frontdoor {
namespace {

using testsupport::HttpReply;
using testsupport::ProcessResult;

// Runs installed HTTP and TLS client programs as child processes against the server the fixture
// provides, and judges them by their exit codes, what they print and the files they write. Each
// such test looks its program up through REQUIRE_TOOL, which ends the test as skipped when it is
// absent, then hands the arguments and a time limit in milliseconds to runClient. The result is
// checked for having finished before its output is read, and describe() adds the output to a
// failure. Input scripts, bodies and saved answers are placed through server().filePath(). The
// plain Connection: close test alone uses the fixture's in-process client instead.
class FrontDoorClients : public FrontDoorTest
{
protected:
    // The client program, or a skip when it is not installed (scripts/install-deps.sh adds it).
    static QString tool(const char *name) { return QStandardPaths::findExecutable(QLatin1String(name)); }

    QString url(const char *path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(QLatin1String(path));
    }

    // Each stream is cut to its first 4000 bytes, so a client that prints a lot cannot bury the
    // test's own message.
    static std::string describe(const ProcessResult &result)
    {
        return "finished=" + std::to_string(result.finished) + " exit=" + std::to_string(result.exitCode) + "\n"
               + result.out.left(4000).toStdString() + "\n" + result.err.left(4000).toStdString();
    }
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and inside a helper
// it would leave only the helper while the test went on. REQUIRE_TOOL(curl) declares curlPath, so
// the name must be a valid identifier and can be used once per scope. It expands to several
// statements and cannot follow an if without braces.
#define REQUIRE_TOOL(name)                                                                                             \
    const QString name##Path = tool(#name);                                                                            \
    if (name##Path.isEmpty())                                                                                          \
        GTEST_SKIP() << #name " is not installed (scripts/install-deps.sh)";

// curl adds Expect: 100-continue by itself to a large HTTP/1.1 body and holds the body back until
// the server answers that or its own wait runs out. The test times one upload with the header and
// one without, in the same run.
TEST_F(FrontDoorClients, CurlUploadsTwoMegabytesWithoutWaitingForContinue)
{
    REQUIRE_TOOL(curl);
    // 2,097,152 letters that need no escaping, so they can be pasted between JSON quotes as they
    // are.
    const QByteArray text(2 * 1024 * 1024, 'x');
    // The upload goes through a file, whose path follows the @ of --data-binary, as it is too long
    // for a command line argument.
    const QString body =
        testsupport::writeFile(server().filePath(QStringLiteral("upload.json")), "{\"text\":\"" + text + "\"}");
    // The answer goes to a file, so stdout holds only what -w prints, such as "200 0.153". An
    // "Expect:" with nothing after the colon, passed in extra, makes curl drop the header it would
    // add. curl's own limit of 20 s lies below the 30 s given to runClient, so a stalled upload
    // ends with curl's exit code and message. Both uploads write the same answer.json.
    const auto upload = [&](const QStringList &extra) {
        return runClient(curlPath,
                         QStringList{QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("20"),
                                     QStringLiteral("--cacert"), rootCaPath(), QStringLiteral("-H"),
                                     QStringLiteral("Authorization: Bearer ") + QString::fromLatin1(adminKey()),
                                     QStringLiteral("-H"), QStringLiteral("Content-Type: application/json")}
                             + extra
                             + QStringList{QStringLiteral("--data-binary"), QLatin1Char('@') + body,
                                           QStringLiteral("-o"), server().filePath(QStringLiteral("answer.json")),
                                           QStringLiteral("-w"), QStringLiteral("%{http_code} %{time_total}"),
                                           url("/api/echo")},
                         30000);
    };
    // The same upload without Expect, which cannot wait for "100 Continue": what it takes here now.
    const ProcessResult plain = upload({QStringLiteral("-H"), QStringLiteral("Expect:")});
    ASSERT_TRUE(plain.finished && plain.exitCode == 0) << describe(plain);
    const ProcessResult result = upload({});
    ASSERT_TRUE(result.finished && result.exitCode == 0) << describe(result);
    // "200 0.153" splits into the status and the seconds. value() gives an empty array for a
    // missing part, so short output fails the status check instead of reading past the list.
    const QList<QByteArray> written = result.out.trimmed().split(' ');
    EXPECT_EQ(written.value(0), "200") << describe(result);
    // curl gives up waiting for "100 Continue" after a second: well below that beside the upload
    // without Expect (not stretched on a busy machine: the wait would hide in that).
    const qint64 ms = qint64(written.value(1).toDouble() * 1000);
    const qint64 plainMs = qint64(plain.out.trimmed().split(' ').value(1).toDouble() * 1000);
    // There is one sample on each side, so the share of 1 takes that sample itself. The bound of
    // 600 ms lies below curl's one-second wait, so an upload that sat the wait out, at 1000 ms or
    // more, stands apart from one that took 153 ms.
    const LatencyJudgement judged = judgeLatency({plainMs}, {ms}, 1, 600);
    EXPECT_TRUE(judged.holds) << "the upload with Expect: " << judged.describe() << "; " << describe(result);
    // The second upload ran last, so the file holds the answer to the one with Expect.
    QFile answer(server().filePath(QStringLiteral("answer.json")));
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    const QJsonObject echoed = QJsonDocument::fromJson(answer.readAll()).object();
    // The length of the echoed text shows that the whole body arrived. An answer that is not JSON
    // gives an empty object and so a length of 0, which fails here too.
    EXPECT_EQ(echoed.value(QStringLiteral("received")).toObject().value(QStringLiteral("text")).toString().size(),
              text.size());
}

// Making a job settles who calls before it looks at what they send: curl's form post, which
// is no JSON, without a token is answered 401, not 415.
TEST_F(FrontDoorClients, CurlWithoutATokenCannotHaveAMakeJobBodyRead)
{
    REQUIRE_TOOL(curl);
    // --data turns the request into a POST with the content type
    // application/x-www-form-urlencoded. No Authorization header is passed.
    const ProcessResult result =
        runClient(curlPath,
                  {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("20"),
                   QStringLiteral("--cacert"), rootCaPath(), QStringLiteral("--data"), QStringLiteral("name=Rush"),
                   QStringLiteral("-o"), server().filePath(QStringLiteral("made.json")), QStringLiteral("-w"),
                   QStringLiteral("%{http_code}"), url("/api/job-templates/JT1/make-job")},
                  30000);
    // Without --fail curl exits 0 on a 401 as well, so this only establishes that an answer came;
    // the status is judged below.
    ASSERT_TRUE(result.finished && result.exitCode == 0) << describe(result);
    EXPECT_EQ(result.out.trimmed(), "401") << describe(result);
}

TEST_F(FrontDoorClients, ApacheBenchFinishesAThousandHttp10Requests)
{
    REQUIRE_TOOL(ab);
    // 1000 requests, 10 at a time. -s is ab's own limit in seconds for a socket that stays silent.
    const ProcessResult result =
        runClient(abPath,
                  {QStringLiteral("-n"), QStringLiteral("1000"), QStringLiteral("-c"), QStringLiteral("10"),
                   QStringLiteral("-s"), QStringLiteral("10"), url("/api/health")},
                  30000);
    ASSERT_TRUE(result.finished) << "ab did not finish within 30 s; " << describe(result);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    // The newline in the pattern ends the number: "1000" matches, "10000" does not. \s+ takes ab's
    // column padding.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Complete requests:\\s+1000\\n"))
                    .match(QString::fromLatin1(result.out))
                    .hasMatch())
        << describe(result);
    // ab also counts an answer as failed when its length differs from the first one's, so this
    // also shows that the health answer keeps its length.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Failed requests:\\s+0\\n")).match(QString::fromLatin1(result.out)).hasMatch())
        << describe(result);
    // ab keeps non-2xx answers out of its failed count: a run answered with nothing but 503 could
    // still report 0 failed. It prints this line only when there were some.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Non-2xx responses")).match(QString::fromLatin1(result.out)).hasMatch()
        == false)
        << describe(result);
}

// ab's keep-alive speaks HTTP/1.0 and keeps the connection only when the answer confirms it;
// without that it waits for the close, seconds per request.
TEST_F(FrontDoorClients, ApacheBenchKeepAliveFinishesAThousandRequestsInSeconds)
{
    REQUIRE_TOOL(ab);
    // The clock spans the whole child process, its start included, so the figure is slightly above
    // ab's own.
    QElapsedTimer clock;
    clock.start();
    // The limit of 60 s lies well above the 10 s bound below, so a slow run still ends and reports
    // its figures instead of being cut off.
    const ProcessResult result =
        runClient(abPath,
                  {QStringLiteral("-k"), QStringLiteral("-n"), QStringLiteral("1000"), QStringLiteral("-c"),
                   QStringLiteral("10"), QStringLiteral("-s"), QStringLiteral("10"), url("/api/health")},
                  60000);
    const qint64 ms = clock.elapsed();
    ASSERT_TRUE(result.finished) << describe(result);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    const QString out = QString::fromLatin1(result.out);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Complete requests:\\s+1000\\n")).match(out).hasMatch())
        << describe(result);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Failed requests:\\s+0\\n")).match(out).hasMatch())
        << describe(result);
    // ab counts here only the answers that confirmed keep-alive, so all 1000 must have done so;
    // finishing quickly would not prove it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Keep-Alive requests:\\s+1000\\n")).match(out).hasMatch())
        << describe(result);
    // Over 10 connections each one carries about 100 requests, so 10 s allows about 100 ms per
    // request. If each waited just one second for a close, the run would take about 100 s.
    EXPECT_LT(ms, 10000) << "ms for 1,000 keep-alive requests";
    std::cout << "ab -k -n 1000 -c 10: " << ms << " ms" << std::endl;
}

// Without keep-alive ab opens a connection per request, 64 at a time from one address: the
// count of that address follows the connections it has closed.
TEST_F(FrontDoorClients, ApacheBenchSixtyFourAtATimeWithoutKeepAliveLosesNothing)
{
    REQUIRE_TOOL(ab);
    // Each of the 5000 requests brings its own TCP connection and TLS handshake, hence the far
    // longer limit of 240 s.
    const ProcessResult result =
        runClient(abPath,
                  {QStringLiteral("-n"), QStringLiteral("5000"), QStringLiteral("-c"), QStringLiteral("64"),
                   QStringLiteral("-s"), QStringLiteral("20"), url("/api/health")},
                  240000);
    ASSERT_TRUE(result.finished) << describe(result);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    const QString out = QString::fromLatin1(result.out);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Complete requests:\\s+5000\\n")).match(out).hasMatch())
        << describe(result);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Failed requests:\\s+0\\n")).match(out).hasMatch())
        << describe(result);
    EXPECT_FALSE(out.contains(QStringLiteral("Non-2xx"))) << describe(result);
    // The rate is only printed, not judged, as it depends on the machine.
    const QRegularExpressionMatch rate =
        QRegularExpression(QStringLiteral("Requests per second:\\s+([0-9.]+)")).match(out);
    std::cout << "ab -c 64 -n 5000: " << rate.captured(1).toStdString() << " requests per second" << std::endl;
}

// wrk keeps 256 connections from one address (a reverse proxy looks like that).
TEST_F(FrontDoorClients, WrkWithTwoHundredFiftySixConnectionsHasNoErrors)
{
    REQUIRE_TOOL(wrk);
    // wrk spreads the 256 connections over 4 threads, 64 each, for 5 seconds. An answer slower
    // than --timeout is counted among its socket errors.
    const ProcessResult result = runClient(wrkPath,
                                           {QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-c"),
                                            QStringLiteral("256"), QStringLiteral("-d"), QStringLiteral("5s"),
                                            QStringLiteral("--timeout"), QStringLiteral("5s"), url("/api/health")},
                                           60000);
    ASSERT_TRUE(result.finished) << describe(result);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    const QString out = QString::fromLatin1(result.out);
    // wrk names errors (connect, read, write, timeout) and non-2xx answers only when there are any.
    EXPECT_FALSE(out.contains(QStringLiteral("Socket errors"))) << describe(result);
    EXPECT_FALSE(out.contains(QStringLiteral("Non-2xx"))) << describe(result);
    const QRegularExpressionMatch rate = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    // The two checks above would pass on empty output as well; the rate line shows that wrk really
    // wrote its report.
    EXPECT_TRUE(rate.hasMatch()) << describe(result);
    std::cout << "wrk -c 256: " << rate.captured(1).toStdString() << " requests per second" << std::endl;
}

// HEAD answers carry no body, every answer carries Date, and Connection: close is honoured.
TEST_F(FrontDoorClients, PythonHttpClientSeesHeadDateAndConnectionClose)
{
    REQUIRE_TOOL(python3);
    // The script sends its requests through one connection object, and reads each answer to the
    // end because http.client does not hand out the next one before that. It prints its JSON last,
    // so an exception leaves a nonzero exit code and no half-filled result. The keys of out must
    // match those read below.
    const QString script = testsupport::writeFile(server().filePath(QStringLiteral("client.py")), R"(
import http.client, json, socket, ssl, sys
port, cafile = int(sys.argv[1]), sys.argv[2]
context = ssl.create_default_context(cafile=cafile)
out = {}
connection = http.client.HTTPSConnection("127.0.0.1", port, context=context, timeout=10)
connection.request("HEAD", "/api/health")
answer = connection.getresponse()
body = answer.read()
out["head"] = {"status": answer.status, "body": len(body), "date": answer.getheader("Date"),
               "length": answer.getheader("Content-Length")}
# The same connection goes on: the HEAD answer left nothing behind on it.
connection.request("GET", "/api/health")
answer = connection.getresponse()
out["get"] = {"status": answer.status, "body": answer.read().decode(), "date": answer.getheader("Date")}
connection.request("GET", "/api/nothing-here")
answer = connection.getresponse()
answer.read()
out["missing"] = {"status": answer.status, "date": answer.getheader("Date")}
connection.request("GET", "/api/health", headers={"Connection": "close"})
answer = connection.getresponse()
answer.read()
out["close"] = {"status": answer.status, "connection": answer.getheader("Connection"), "date": answer.getheader("Date")}
connection.close()
print(json.dumps(out))
)");
    // The order of the arguments is what the script expects in sys.argv: port first, then the root
    // certificate.
    const ProcessResult result = runClient(python3Path, {script, QString::number(port()), rootCaPath()}, 30000);
    ASSERT_TRUE(result.finished && result.exitCode == 0) << describe(result);
    const QJsonObject out = QJsonDocument::fromJson(result.out).object();
    const QJsonObject head = out.value(QStringLiteral("head")).toObject();
    EXPECT_EQ(head.value(QStringLiteral("status")).toInt(), 200) << describe(result);
    EXPECT_EQ(head.value(QStringLiteral("body")).toInt(), 0) << describe(result);
    const QJsonObject get = out.value(QStringLiteral("get")).toObject();
    EXPECT_EQ(get.value(QStringLiteral("status")).toInt(), 200) << describe(result);
    EXPECT_EQ(get.value(QStringLiteral("body")).toString(), QStringLiteral(R"({"status":"ok"})"));
    EXPECT_EQ(out.value(QStringLiteral("missing")).toObject().value(QStringLiteral("status")).toInt(), 404);
    const QJsonObject close = out.value(QStringLiteral("close")).toObject();
    EXPECT_EQ(close.value(QStringLiteral("status")).toInt(), 200) << describe(result);
    EXPECT_EQ(close.value(QStringLiteral("connection")).toString().toLower(), QStringLiteral("close"))
        << describe(result);
    // An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT".
    const QRegularExpression httpDate(QStringLiteral(
        R"(^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT$)"));
    // The 404 and the HEAD answer are held to the same form as the others. A missing header
    // arrives as JSON null, which toString() turns into an empty string, and that does not match.
    for (const char *which : {"head", "get", "missing", "close"}) {
        const QString date = out.value(QLatin1String(which)).toObject().value(QStringLiteral("date")).toString();
        EXPECT_TRUE(httpDate.match(date).hasMatch()) << which << ": Date \"" << date.toStdString() << "\"";
    }
}

// The Python client closes its own end, so it can only vouch for the header. Here the client keeps
// its end open and waits for the server to close.
TEST_F(FrontDoorClients, ConnectionCloseIsAnsweredAndTheServerCloses)
{
    auto client = https(5000);
    const HttpReply reply = client->get("/api/health", {{"Connection", "close"}});
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    EXPECT_EQ(reply.header("Connection").toLower(), "close");
    EXPECT_TRUE(client->waitForClosed(3000)) << "the server kept the connection open";
}

// s_client's -reconnect reconnects before a TLS 1.3 ticket arrives, so it shows resumption
// on TLS 1.2; on TLS 1.3 a saved session is offered again by a second run.
TEST_F(FrontDoorClients, OpensslReconnectsResumeTheSession)
{
    REQUIRE_TOOL(openssl);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port());
    const ProcessResult reconnects =
        runClient(opensslPath,
                  {QStringLiteral("s_client"), QStringLiteral("-connect"), address, QStringLiteral("-CAfile"),
                   rootCaPath(), QStringLiteral("-tls1_2"), QStringLiteral("-reconnect")},
                  30000);
    ASSERT_TRUE(reconnects.finished) << describe(reconnects);
    // Counts the lines of s_client's output that begin with start, such as "Reused, TLSv1.2,
    // Cipher is ...". MultilineOption lets ^ match at each line and not just at the start of the
    // output. start goes into the pattern unescaped, so characters special to regular expressions
    // act as such.
    const auto count = [](const ProcessResult &result, const char *start) {
        return int(QString::fromLatin1(result.out)
                       .count(QRegularExpression(QLatin1Char('^') + QLatin1String(start),
                                                 QRegularExpression::MultilineOption)));
    };
    // The first handshake is new; -reconnect makes five more, each of which must resume.
    EXPECT_EQ(count(reconnects, "New, TLSv1.2"), 1) << describe(reconnects);
    EXPECT_EQ(count(reconnects, "Reused, TLSv1.2"), 5) << describe(reconnects);

    // TLS 1.3 tickets come after the handshake: the client asks for one answer and reads until
    // the server closes, so it has the ticket before it saves the session.
    const QString session = server().filePath(QStringLiteral("tls13.session"));
    // Connection: close is what ends the first run: with -ign_eof s_client goes on past the end of
    // its input and stops when the server closes. Without -ign_eof it could leave at the end of
    // its input, before the ticket is there.
    const QByteArray request = "GET /api/health HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    const ProcessResult first = runClient(opensslPath,
                                          {QStringLiteral("s_client"), QStringLiteral("-connect"), address,
                                           QStringLiteral("-CAfile"), rootCaPath(), QStringLiteral("-tls1_3"),
                                           QStringLiteral("-ign_eof"), QStringLiteral("-sess_out"), session},
                                          30000, request);
    ASSERT_TRUE(first.finished) << describe(first);
    EXPECT_EQ(count(first, "New, TLSv1.3"), 1) << describe(first);
    // No request is needed this time: whether the saved session was taken up shows in the
    // handshake line. The first run must have ended before this one, as it writes the session file
    // read here.
    const ProcessResult again =
        runClient(opensslPath,
                  {QStringLiteral("s_client"), QStringLiteral("-connect"), address, QStringLiteral("-CAfile"),
                   rootCaPath(), QStringLiteral("-tls1_3"), QStringLiteral("-sess_in"), session},
                  30000);
    ASSERT_TRUE(again.finished) << describe(again);
    EXPECT_EQ(count(again, "Reused, TLSv1.3"), 1) << describe(again);
}

TEST_F(FrontDoorClients, SslscanFindsOnlyForwardSecretAeadSuitesForTls12)
{
    REQUIRE_TOOL(sslscan);
    // --no-colour keeps escape sequences out of the output, which would otherwise stand between
    // the line start and the words the pattern looks for. sslscan tries the suites over many
    // connections, hence the 120 s.
    const ProcessResult result =
        runClient(sslscanPath, {QStringLiteral("--no-colour"), QStringLiteral("127.0.0.1:%1").arg(port())}, 120000);
    ASSERT_TRUE(result.finished && result.exitCode == 0) << describe(result);
    // "Preferred TLSv1.2  256 bits  ECDHE-RSA-AES256-GCM-SHA384  Curve 25519 DHE 253"
    const QRegularExpression suiteLine(QStringLiteral(R"(^(Preferred|Accepted)\s+TLSv1\.2\s+\d+ bits\s+(\S+))"),
                                       QRegularExpression::MultilineOption);
    QStringList suites;
    // The example line above yields ECDHE-RSA-AES256-GCM-SHA384, the second group. Lines for other
    // protocol versions do not match, so TLS 1.3 suites, which are named differently, stay out of
    // the list.
    for (auto it = suiteLine.globalMatch(QString::fromLatin1(result.out)); it.hasNext();)
        suites << it.next().captured(2);
    // With an empty list the loop below would check nothing and the test would pass.
    EXPECT_FALSE(suites.isEmpty()) << "no TLS 1.2 suite accepted; " << describe(result);
    for (const QString &suite : suites) {
        // The name has to pass all three tests. ECDHE-RSA-AES256-SHA384 is a CBC suite whose name
        // does not say so, and fails for lack of GCM or CHACHA20. AES256-GCM-SHA384 has no
        // ephemeral key exchange and fails on its prefix. ECDHE-PSK-CHACHA20-POLY1305 passes the
        // first two and is stopped by PSK. A CCM suite is turned down too, though it is AEAD.
        const bool forwardSecret = suite.startsWith(QLatin1String("ECDHE-"));
        const bool aead = suite.contains(QLatin1String("GCM")) || suite.contains(QLatin1String("CHACHA20"));
        const bool weak = suite.contains(QLatin1String("CBC")) || suite.contains(QLatin1String("PSK"))
                          || suite.startsWith(QLatin1String("DHE-")) || suite.startsWith(QLatin1String("AES"));
        EXPECT_TRUE(forwardSecret && aead && !weak) << suite.toStdString() << " accepted for TLS 1.2";
    }
}

} // namespace
} // namespace frontdoor
