#pragma once

#include "server/api/apiserver.h"
#include "server/config/serverconfig.h"
#include "support/httpsclient.h"
#include "support/pgtestdb.h"

#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// An ApiServer in this process: HTTPS on 127.0.0.1 with a port the OS picks and the test
// RSA certificate chain (testCerts()), plain HTTP off, discovery off, no waiting for a
// listen address, and a temporary folder. Change config() (and api()'s hand-overs)
// before start(); the ports are known after it.
//
// End-to-end suites take their database from the backend parameter:
//
//     VELLART_REQUIRE_BACKEND(GetParam());
//     ASSERT_TRUE(server.useDatabase(GetParam(), &error)) << error.toStdString();
//     ... fixture rows through *server.database() ...
class TestServer
{
public:
    TestServer();
    ~TestServer();

    ServerConfig &config() { return settings; }
    ApiServer &api() { return *server; }
    QString folder() const { return dir.path(); }

    // A new database of its own on the backend, with the server's whole schema unless
    // withSchema is false, handed to api(); it goes with the server. A fixture that puts a
    // wrapper in between hands that over afterwards.
    bool useDatabase(DbBackend backend, QString *error = nullptr, bool withSchema = true);
    // The connection to that database, for the test's own rows and checks; null before.
    IDatabaseConnection *database() const { return connection.get(); }
    const CTestDatabase *testDatabase() const { return ownDatabase.get(); }

    // Also turns on plain HTTP on 127.0.0.1 with a port the OS picks.
    void enableHttp();

    bool start(QString *error = nullptr);
    void stop();

    quint16 httpsPort() const { return server->httpsPort(); }
    quint16 httpPort() const { return server->httpPort(); }

    // A client of the HTTPS listener that trusts the test root CA.
    std::unique_ptr<HttpsClient> httpsClient() const;
    std::unique_ptr<HttpsClient> httpClient() const;

    // One request on a new connection over HTTPS (or plain HTTP); the HTTPS ones resume the
    // TLS session of the one before. Tests of connections and handshakes use httpsClient().
    HttpReply send(const HttpCall &call) const;
    // apiCall(method, path, token, body) over HTTPS.
    HttpReply send(const QByteArray &method, const QByteArray &path, const QByteArray &token = QByteArray(),
                   const QByteArray &body = QByteArray()) const;
    HttpReply sendHttp(const HttpCall &call) const;
    HttpReply get(const QByteArray &path, const HeaderList &headers = {}) const;

private:
    QTemporaryDir dir;
    ServerConfig settings;
    // The database outlives the server, and is dropped after its connection closed.
    std::unique_ptr<CTestDatabase> ownDatabase;
    std::unique_ptr<IDatabaseConnection> connection;
    std::unique_ptr<ApiServer> server;
    // The TLS session the last send() was given, offered by the next.
    mutable QByteArray sessionTicket;
};

} // namespace testsupport
