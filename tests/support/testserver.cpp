/*
 * Runs an ApiServer inside the test process and gives tests clients and one-call helpers to reach
 * it. The constructor builds the server from settings on a loopback address; a test may then
 * attach a database or turn on HTTP, and must call start() before it asks for a client, because a
 * client is made with the port known at that moment. The request helpers make a fresh client per
 * call, and the HTTPS ones pass one session ticket from call to call.
 */
#include "support/testserver.h"

#include "support/testcerts.h"

namespace testsupport {

TestServer::TestServer()
{
    const TestCerts &certs = testCerts();
    settings.httpsEnabled = true;
    settings.httpsAddress = QStringLiteral("127.0.0.1");
    settings.httpsPort = 0;
    settings.certificate = certs.rsaChain;
    settings.privateKey = certs.rsaKey;
    settings.httpEnabled = false;
    settings.httpAddress = QStringLiteral("127.0.0.1");
    settings.httpPort = 0;
    settings.discoveryEnabled = false;
    settings.waitForAddressSeconds = 0;
    server = std::make_unique<ApiServer>(settings);
}

TestServer::~TestServer()
{
    // The server was given a plain pointer to the connection, so it has to go before the
    // connection does.
    server.reset();
    connection.reset();
    ownDatabase.reset();
}

bool TestServer::useDatabase(DbBackend backend, QString *error, bool withSchema)
{
    QString problem;
    ownDatabase = withSchema ? CTestDatabase::CreateWithSchema(backend) : CTestDatabase::Create(backend);
    if (ownDatabase->Ready())
        connection = ownDatabase->Connect(problem);
    else
        problem = ownDatabase->Error();
    if (error)
        *error = problem;
    // Covers both failures: a database that was not ready and a Connect() that gave no connection.
    if (!connection)
        return false;
    server->setDatabase(connection.get());
    return true;
}

void TestServer::enableHttp()
{
    settings.httpEnabled = true;
}

bool TestServer::start(QString *error)
{
    QString text;
    const bool started = server->start(text);
    if (error)
        *error = text;
    return started;
}

void TestServer::stop()
{
    server->stop();
}

std::unique_ptr<HttpsClient> TestServer::httpsClient() const
{
    auto client = std::make_unique<HttpsClient>(httpsPort(), true);
    client->setCaCertificates(testCerts().rootCertificates());
    return client;
}

std::unique_ptr<HttpsClient> TestServer::httpClient() const
{
    return std::make_unique<HttpsClient>(httpPort(), false);
}

HttpReply TestServer::send(const HttpCall &call) const
{
    // Still a connection per request, but one that resumes the TLS session of the one before:
    // a full handshake per request was a quarter of an end-to-end suite's processor time.
    const std::unique_ptr<HttpsClient> client = httpsClient();
    client->setSessionResumption(true, sessionTicket);
    HttpReply reply = client->request(call);
    const QByteArray ticket = client->sessionTicket();
    // A reply without a ticket keeps the older one, so the next call can still try to resume.
    if (!ticket.isEmpty())
        sessionTicket = ticket;
    return reply;
}

HttpReply TestServer::send(const QByteArray &method, const QByteArray &path, const QByteArray &token,
                           const QByteArray &body) const
{
    return send(apiCall(method, path, token, body));
}

HttpReply TestServer::sendHttp(const HttpCall &call) const
{
    return httpClient()->request(call);
}

HttpReply TestServer::get(const QByteArray &path, const HeaderList &headers) const
{
    HttpCall call;
    call.path = path;
    call.headers = headers;
    return send(call);
}

} // namespace testsupport
