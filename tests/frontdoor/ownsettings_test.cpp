// Front-door behaviours that need settings of their own, against the real program: the open
// set-up mode over plain HTTP, the login limit per address, and a database host that never
// answers.
#include "frontdoor/frontdoorfixture.h"
#include "support/blackhole.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace frontdoor {
namespace {

using testsupport::Blackhole;
using testsupport::HttpCall;
using testsupport::HttpReply;
using testsupport::ServerProcess;

const QByteArray noDiscovery = "[Discovery]\nEnabled=false\n";
const QByteArray sqliteDatabase = "[Database]\nDriver=sqlite\nDatabaseName=data/stock.sqlite\nInitializeSchema=true\n";

QJsonObject errorObject(int status, const QString &message)
{
    return QJsonObject{{QStringLiteral("error"),
                        QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("message"), message}}}};
}

HttpCall login()
{
    HttpCall call;
    call.method = "POST";
    call.path = "/api/login";
    call.json(R"({"userName": "chief", "password": "front-door-1"})");
    return call;
}

// No administrator key and no user: the open set-up mode, reached over plain HTTP as a
// browser page on another site would reach it through a name that points at this PC.
TEST(FrontDoorOwnSettings, LocalSetupRefusesForeignHostAndOrigin)
{
    ServerProcess process;
    const quint16 httpPort = testsupport::freeTcpPort();
    const QString error =
        startProgram(process,
                     httpsSettings(testsupport::freeTcpPort()) + "[Http]\nEnabled=true\nAddress=127.0.0.1\nPort="
                         + QByteArray::number(httpPort) + "\n" + noDiscovery + "[Api]\nRequestsPerSecond=0\n",
                     sqliteDatabase, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QJsonObject refused =
        errorObject(403, QStringLiteral(
                             "Setting up this server without a login is open only to a browser or program on this PC "
                             "that names it as localhost."));

    testsupport::HttpsClient client(httpPort, false);
    HttpCall session;
    session.path = "/api/session";
    session.header("Host", "rebind.attacker.example").header("Origin", "http://rebind.attacker.example");
    const HttpReply sessionReply = client.request(session);
    EXPECT_EQ(sessionReply.status, 403) << sessionReply.body.constData() << sessionReply.error.toStdString();
    EXPECT_EQ(sessionReply.json(), refused) << sessionReply.body.constData();

    HttpCall make;
    make.method = "POST";
    make.path = "/api/users";
    make.json(R"({"userName": "mallory", "password": "a long enough password"})");
    make.header("Host", "rebind.attacker.example").header("Origin", "http://rebind.attacker.example");
    const HttpReply made = client.request(make);
    EXPECT_EQ(made.status, 403) << made.body.constData() << made.error.toStdString();
    EXPECT_EQ(made.json(), refused) << made.body.constData();

    // Named as localhost, the same request is served, and no user was made: set-up is still open.
    testsupport::HttpsClient local(httpPort, false);
    HttpCall localSession;
    localSession.path = "/api/session";
    localSession.header("Host", "localhost:" + QByteArray::number(httpPort));
    const HttpReply open = local.request(localSession);
    ASSERT_EQ(open.status, 200) << open.body.constData() << open.error.toStdString();
    EXPECT_TRUE(open.json().value(QStringLiteral("open")).toBool()) << open.body.constData();
    EXPECT_TRUE(process.isRunning()) << process.allText().toStdString();
}

TEST(FrontDoorOwnSettings, LoginsPerAddressAreLimited)
{
    ServerProcess process;
    const quint16 port = testsupport::freeTcpPort();
    const QString error =
        startProgram(process,
                     httpsSettings(port) + "[Http]\nEnabled=false\n" + noDiscovery + "[Api]\nRequestsPerSecond=0\n",
                     sqliteDatabase, true);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    auto client = httpsTo(port);
    for (int i = 0; i < 10; ++i) {
        const HttpReply reply = client->request(login());
        ASSERT_EQ(reply.status, 200) << i << ": " << reply.body.constData() << reply.error.toStdString();
    }
    const HttpReply refused = client->request(login());
    EXPECT_EQ(refused.status, 429) << refused.body.constData() << refused.error.toStdString();
    EXPECT_EQ(refused.json(),
              errorObject(429, QStringLiteral("Too many logins from this address. Wait 10 seconds and try again.")))
        << refused.body.constData();
    // What is left of the 10 s that began with the first login, in whole seconds rounded up.
    const int retryAfter = refused.header("Retry-After").toInt();
    EXPECT_GE(retryAfter, 1) << refused.header("Retry-After").constData();
    EXPECT_LE(retryAfter, 10) << refused.header("Retry-After").constData();

    // Another PC is not held up by that one.
    auto other = httpsTo(port);
    other->setLocalAddress(QHostAddress(QStringLiteral("127.0.0.2")));
    const HttpReply fromOther = other->request(login());
    EXPECT_EQ(fromOther.status, 200) << fromOther.body.constData() << fromOther.error.toStdString();
}

// The database on a host that never answers: the program comes up, its health answers at
// once and database requests fail fast, round after round; it still stops cleanly.
TEST(FrontDoorOwnSettings, DatabaseHostThatDoesNotAnswer)
{
    Blackhole hole;
    ASSERT_NE(hole.port, 0);
    ASSERT_TRUE(hole.swallows());

    ServerProcess process;
    const quint16 port = testsupport::freeTcpPort();
    const QByteArray adminKey = "own-settings-admin-key-0123456789abcdef";
    const QString error =
        startProgram(process,
                     httpsSettings(port) + "[Http]\nEnabled=false\n" + noDiscovery + "[Api]\nAuthToken=" + adminKey
                         + "\nRequestsPerSecond=0\n",
                     "[Database]\nDriver=QPSQL\nHostName=127.0.0.1\nPort=" + QByteArray::number(hole.port)
                         + "\nDatabaseName=vellart\nUserName=vellart\nRequired=false\nInitializeSchema=true\n",
                     false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    auto client = httpsTo(port, 5000);
    ASSERT_TRUE(client->connectToServer()) << client->lastError().toStdString();
    HttpCall status;
    status.path = "/api/db/status";
    status.bearer(adminKey);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QElapsedTimer timer;
        timer.start();
        const HttpReply health = client->get("/api/health");
        const qint64 healthMs = timer.restart();
        const HttpReply down = client->request(status);
        const qint64 downMs = timer.elapsed();
        EXPECT_EQ(health.status, 200) << health.error.toStdString();
        // Far below the database probe's time-out, which a waiting health answer would take; a
        // loaded machine may still hold one answer up for a moment.
        EXPECT_LT(healthMs, 200 * testsupport::kLatencyScale);
        EXPECT_EQ(down.status, 503) << down.body.constData() << down.error.toStdString();
        EXPECT_EQ(down.errorMessage(), QStringLiteral("the database is unavailable"));
        EXPECT_LT(downMs, 500 * testsupport::kLatencyScale);
    }
    client->close();

    process.sendSignal(SIGTERM);
    ASSERT_TRUE(process.waitForExit(15000)) << process.allText().right(3000).toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.allText().right(3000).toStdString();
}

} // namespace
} // namespace frontdoor
