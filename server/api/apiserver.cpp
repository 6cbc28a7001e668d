#include "server/api/apiserver.h"

#include "server/accounts/storedaccounts.h"
#include "server/api/apilog.h"
#include "server/app/serverconfig.h"
#include "server/db/databaseconnection.h"

#include <QHttpServer>
#include <QJsonDocument>
#include <QUrl>

Q_LOGGING_CATEGORY(lcApi, "vellart.api")

void logRequestLine(const QHostAddress &remoteAddress, const QString &method, const QString &path, int status)
{
    if (!lcApi().isInfoEnabled())
        return;
    // Every request writes this line, so it goes to the message handler as one finished
    // text; a QDebug stream around it cost more than the rest of the line.
    const QString address = addressText(remoteAddress);
    const QString code = QString::number(status);
    QString line;
    line.reserve(address.size() + method.size() + path.size() + code.size() + 6);
    line += address;
    line += QLatin1Char(' ');
    line += method;
    line += QLatin1Char(' ');
    line += path;
    line += QLatin1String(" -> ");
    line += code;
    qt_message_output(QtInfoMsg, QMessageLogContext(nullptr, 0, nullptr, lcApi().categoryName()), line);
}

QJsonObject errorJson(int status, const QString &message)
{
    return QJsonObject{{QStringLiteral("error"),
                        QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("message"), message}}}};
}

QHttpServerResponse errorResponse(int status, const QString &message)
{
    return QHttpServerResponse(errorJson(status, message), static_cast<QHttpServerResponder::StatusCode>(status));
}

QString methodName(HttpMethod method)
{
    using M = HttpMethod;
    switch (method) {
    case M::Get:
        return QStringLiteral("GET");
    case M::Put:
        return QStringLiteral("PUT");
    case M::Delete:
        return QStringLiteral("DELETE");
    case M::Post:
        return QStringLiteral("POST");
    case M::Head:
        return QStringLiteral("HEAD");
    case M::Options:
        return QStringLiteral("OPTIONS");
    case M::Patch:
        return QStringLiteral("PATCH");
    default:
        return QStringLiteral("OTHER");
    }
}

QString methodName(const QByteArray &method)
{
    static const char *const known[] = {"GET", "PUT", "DELETE", "POST", "HEAD", "OPTIONS", "PATCH"};
    for (const char *name : known) {
        if (method == name)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("OTHER");
}

void addSecurityHeaders(const QString &scheme, HttpHeaderList &headers)
{
    // Made once: every answer carries them.
    static const HttpHeaderList plain{{QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")},
                                      {QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")}};
    static const HttpHeaderList secure =
        plain + HttpHeaderList{{QByteArrayLiteral("Strict-Transport-Security"), QByteArrayLiteral("max-age=31536000")}};
    headers.append(scheme == QLatin1String("https") ? secure : plain);
}

void addSecurityHeaders(const ApiRequestView &request, HttpHeaderList &headers)
{
    addSecurityHeaders(request.scheme, headers);
}

ApiServer::ApiServer(const ServerConfig &config, QObject *parent)
    : QObject(parent), config(config), accounts(std::make_unique<StoredAccountDirectory>(sessions))
{
}

ApiServer::~ApiServer()
{
    stop();
}

void ApiServer::setDatabase(IDatabaseConnection *connection)
{
    database = connection;
}

void ApiServer::setBackups(BackupManager *manager)
{
    backups = manager;
}

void ApiServer::setSchemaInitializer(std::function<bool(QString &)> initializer)
{
    schemaInitializer = std::move(initializer);
}

void ApiServer::setAccountDirectory(std::unique_ptr<IAccountDirectory> directory)
{
    if (directory)
        accounts = std::move(directory);
}

void ApiServer::setTestRoutes(std::function<void(ApiServer &)> hook)
{
    testRoutes = std::move(hook);
}

bool ApiServer::accountsSetUp()
{
    if (accountTablesFound)
        return true;
    if (database && database->IsOpen())
        accountTablesFound = accounts->userTablesExist(*database);
    return accountTablesFound;
}

int ApiServer::userCount(QString &error)
{
    if (!accountsSetUp())
        return 0;
    // The tables were found once; the database may have closed since.
    if (!database) {
        error = QStringLiteral("the database is not connected");
        return -1;
    }
    const int count = accounts->countUsers(*database, error);
    if (count < 0)
        qCWarning(lcApi).noquote() << QStringLiteral("counting the users failed: %1").arg(error);
    return count;
}

bool ApiServer::hasUsers()
{
    QString error;
    // A failed count must not open the server to everybody on this PC.
    return userCount(error) != 0;
}

void ApiServer::logRequest(const ApiRequestView &request, int status)
{
    logRequestLine(request.remoteAddress, methodName(request.method), request.path, status);
}

// Installed after every route: the answer to a path without a route, and the headers and
// log line of every other answer.
void ApiServer::installCommonHandlers()
{
    httpServer->setMissingHandler([this](const HttpRequest &request, QHttpServerResponder &&responder) {
        answerMissingRoute(request, std::move(responder));
    });
    httpServer->afterRequest([this](QHttpServerResponse &&response, const HttpRequest &request) {
        return afterRequest(std::move(response), request);
    });
}

void ApiServer::answerMissingRoute(const HttpRequest &request, QHttpServerResponder &&responder)
{
    const ApiRequestView view = ApiRequestView::fromRequest(request);
    // The after-request handler does not see this answer, so it gets its headers here.
    HttpHeaderList headers;
    addSecurityHeaders(view, headers);
    QHttpServerResponse response =
        errorResponse(404, QStringLiteral("no endpoint %1 %2").arg(methodName(view.method), view.path));
    for (const auto &h : headers)
        response.addHeader(h.first, h.second);
    response.write(std::move(responder));
    logRequest(view, 404);
}

QHttpServerResponse ApiServer::afterRequest(QHttpServerResponse &&response, const HttpRequest &request)
{
    // Only what the headers and the log line read: the request's headers and body are not
    // copied again for every answer.
    ApiRequestView view;
    view.method = request.method();
    const QUrl url = request.url();
    view.path = url.path(QUrl::FullyDecoded);
    view.scheme = url.scheme();
    view.remoteAddress = request.remoteAddress();
    HttpHeaderList headers;
    addSecurityHeaders(view, headers);
    for (const auto &h : headers)
        response.addHeader(h.first, h.second);
    logRequest(view, static_cast<int>(response.statusCode()));
    return std::move(response);
}

