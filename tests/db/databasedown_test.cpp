#include "server/api/apiserver.h"
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/reconnectgate.h"
#include "support/blackhole.h"
#include "support/pgtestdb.h"
#include "support/testserver.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace testsupport;

namespace {

// Passes every connection on the port through to the real database server.
class Forwarder
{
public:
    Forwarder(quint16 port, const QString &host, quint16 targetPort)
    {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, host, targetPort] {
            while (QTcpSocket *client = server.nextPendingConnection()) {
                auto *upstream = new QTcpSocket(client);
                QObject::connect(upstream, &QTcpSocket::connected, client, [client, upstream] {
                    QObject::connect(client, &QTcpSocket::readyRead, upstream,
                                     [client, upstream] { upstream->write(client->readAll()); });
                    QObject::connect(upstream, &QTcpSocket::readyRead, client,
                                     [client, upstream] { client->write(upstream->readAll()); });
                    upstream->write(client->readAll());
                });
                QObject::connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                QObject::connect(client, &QTcpSocket::disconnected, client, [this, client] {
                    ++closed;
                    client->deleteLater();
                });
                upstream->connectToHost(host, targetPort);
            }
        });
        listening = server.listen(QHostAddress::LocalHost, port);
    }
    bool listening = false;
    std::atomic<int> closed{0}; // connections the other side has ended

private:
    QTcpServer server;
};

// The forwarder on a thread of its own: the server's connect blocks the test's thread.
class ForwarderThread : public QThread
{
public:
    ForwarderThread(quint16 port, const QString &host, quint16 targetPort)
        : port(port), host(host), targetPort(targetPort)
    { }
    ~ForwarderThread() override
    {
        quit();
        wait();
    }
    // Starts the thread and waits until the forwarder listens (or could not).
    bool begin()
    {
        start();
        return waitUntil([this] { return ready.load(); }, 5000) && listening.load();
    }
    int closed() const
    {
        const Forwarder *running = forwarder.load();
        return running ? running->closed.load() : 0;
    }

protected:
    void run() override
    {
        Forwarder own(port, host, targetPort);
        forwarder = &own;
        listening = own.listening;
        ready = true;
        exec();
        forwarder = nullptr;
    }

private:
    quint16 port;
    QString host;
    quint16 targetPort;
    std::atomic<bool> ready{false};
    std::atomic<bool> listening{false};
    std::atomic<Forwarder *> forwarder{nullptr};
};

TEST(ReconnectGate, OpensOnlyAfterTheHostAnsweredAndAtMostOncePerInterval)
{
    qint64 now = 1000;
    CReconnectGate gate;
    gate.SetClock([&] { return now; });
    QTcpServer answering;
    ASSERT_TRUE(answering.listen(QHostAddress::LocalHost, 0));
    const QString host = QStringLiteral("127.0.0.1");
    QString error;

    // The first call only starts the probe; once it connected, the next one may open.
    EXPECT_FALSE(gate.MayOpen(host, answering.serverPort(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("trying to reach 127.0.0.1 port"))) << error.toStdString();
    EXPECT_TRUE(waitUntil([&] { return answering.hasPendingConnections(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return gate.MayOpen(host, answering.serverPort(), error); }, 5000));

    // A failed open waits the interval before the next probe.
    gate.OpenFailed();
    now += CReconnectGate::retryIntervalMs - 1;
    EXPECT_FALSE(gate.MayOpen(host, answering.serverPort(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("the next try is in 1 ms"))) << error.toStdString();
    now += 1;
    EXPECT_FALSE(gate.MayOpen(host, answering.serverPort(), error)); // a new probe
    EXPECT_TRUE(waitUntil([&] { return gate.MayOpen(host, answering.serverPort(), error); }, 5000));

    // A probe that gets no answer counts as failed after its time-out.
    Blackhole hole;
    ASSERT_TRUE(hole.swallows());
    gate.Reset();
    EXPECT_FALSE(gate.MayOpen(host, hole.port, error));
    now += CReconnectGate::probeTimeoutMs - 1;
    EXPECT_FALSE(gate.MayOpen(host, hole.port, error));
    EXPECT_TRUE(error.contains(QStringLiteral("waiting for"))) << error.toStdString();
    now += 1;
    EXPECT_FALSE(gate.MayOpen(host, hole.port, error));
    EXPECT_TRUE(error.contains(QStringLiteral("the next try is in"))) << error.toStdString();
}

TEST(ReconnectGate, PostgresConnectsWithATimeOutUnlessTheOptionsNameOne)
{
    const struct
    {
        const char *driver;
        const char *options;
        const char *effective;
    } cases[] = {
        {"QPSQL", "", "connect_timeout=2"},
        {"QPSQL", "sslmode=require", "sslmode=require;connect_timeout=2"},
        {"QPSQL", "connect_timeout=10;sslmode=require", "connect_timeout=10;sslmode=require"},
        {"QPSQL", "CONNECT_TIMEOUT=7", "CONNECT_TIMEOUT=7"},
        {"QSQLITE", "QSQLITE_BUSY_TIMEOUT=5000", "QSQLITE_BUSY_TIMEOUT=5000"},
        {"QSQLITE", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EffectiveConnectOptions(QLatin1String(c.driver), QLatin1String(c.options)), QLatin1String(c.effective))
            << c.driver << " " << c.options;
}

// The server's database on a host that does not answer: nobody waits for it, and once the
// host is back a request after the retry interval reconnects.
TEST(DatabaseDown, RequestsNeverWaitForAHostThatDoesNotAnswer)
{
    VELLART_REQUIRE_BACKEND(DbBackend::Postgres);
    const std::unique_ptr<CTestDatabase> real = CTestDatabase::Create(DbBackend::Postgres);
    ASSERT_TRUE(real->Ready()) << real->Error().toStdString();
    Blackhole hole;
    ASSERT_TRUE(hole.swallows());

    CDatabaseSettings settings = real->Settings();
    const QString realHost = settings.HostName;
    const quint16 realPort = quint16(settings.Port > 0 ? settings.Port : 5432);
    settings.HostName = QStringLiteral("127.0.0.1");
    settings.Port = hole.port;
    std::unique_ptr<IDatabaseConnection> connection = CreateDatabaseConnection(settings);
    qint64 now = 1000;
    connection->SetReconnectClock([&] { return now; });

    TestServer server;
    server.config().authToken = QStringLiteral("the-admin-key");
    server.enableHttp();
    server.api().setDatabase(connection.get());
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    auto client = server.httpClient();
    ASSERT_TRUE(client->connectToServer());
    HttpCall users;
    users.path = "/api/db/status";
    users.bearer("the-admin-key");
    HttpCall health;
    health.path = "/api/health";

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QElapsedTimer timer;
        timer.start();
        const HttpReply down = client->request(users);
        const qint64 downMs = timer.restart();
        const HttpReply alive = client->request(health);
        const qint64 healthMs = timer.elapsed();
        EXPECT_EQ(down.status, 503);
        EXPECT_EQ(down.errorMessage(), QStringLiteral("the database is unavailable"));
        EXPECT_LT(downMs, 500 * testsupport::kLatencyScale);
        EXPECT_EQ(alive.status, 200);
        // Far below the database probe's time-out, which a waiting health answer would take; a
        // loaded machine may still hold one answer up for a moment.
        EXPECT_LT(healthMs, 200 * testsupport::kLatencyScale);
        // Past the probe's time-out and the retry interval: every pass starts a new probe.
        now += CReconnectGate::retryIntervalMs / 2;
    }

    // The host comes back: the first request after the interval probes it, a later one opens.
    hole.close();
    ForwarderThread forwarder(hole.port, realHost, realPort);
    ASSERT_TRUE(forwarder.begin());
    now += CReconnectGate::retryIntervalMs;
    EXPECT_EQ(client->request(users).status, 503);
    // The probe got through and was ended at once.
    ASSERT_TRUE(waitUntil([&] { return forwarder.closed() >= 1; }, 10000));
    const HttpReply back = client->request(users);
    EXPECT_EQ(back.status, 200) << back.body.constData();
    EXPECT_TRUE(connection->IsOpen());
    server.stop();
}

} // namespace
