#include "server/api/apiserver.h"

#include "server/accounts/storedaccounts.h"
#include "server/api/apilog.h"
#include "server/api/slicedmakings.h"
#include "server/config/serverconfig.h"
#include "server/db/databaseconnection.h"
#include "server/db/readsnapshot.h"

#include "server/api/httpserver.h"
#include "server/api/requestlimits.h"
#include <QJsonDocument>
#include <QUrl>

#include <functional>

Q_LOGGING_CATEGORY(lcApi, "vellart.api")

namespace {

void logRefusalSummary(const QString &address, qint64 count)
{
    qCInfo(lcApi).noquote()
        << QStringLiteral("%1: %2 more refusals of requests without a login in the last minute, not logged one by one")
               .arg(address)
               .arg(count);
}

} // namespace

QString clippedClientText(const QString &text)
{
    constexpr qsizetype kept = 200;
    if (text.size() <= kept)
        return text;
    // A character outside the first plane is not cut in two.
    const qsizetype cut = text.at(kept - 1).isHighSurrogate() ? kept - 1 : kept;
    return text.left(cut) + QStringLiteral("\u2026 (%1 characters)").arg(text.size());
}

void logRequestLine(const QHostAddress &remoteAddress, const QString &method, const QString &path, int status,
                    bool sentCredentials, RefusalLogThrottle *throttle)
{
    if (!lcApi().isInfoEnabled())
        return;
    const QString address = addressText(remoteAddress);
    // A flood of refused requests must not fill the disk: past a few a minute from one
    // address they are counted instead.
    if (throttle && (status == 401 || (status >= 400 && !sentCredentials))) {
        qint64 ended = 0;
        const bool logged = throttle->admit(address, throttle->nowMs(), ended);
        if (ended > 0)
            logRefusalSummary(address, ended);
        if (!logged)
            return;
    }
    // Every request writes this line, so it goes to the message handler as one finished
    // text; a QDebug stream around it cost more than the rest of the line.
    const QString shownPath = clippedClientText(path);
    const QString code = QString::number(status);
    QString line;
    line.reserve(address.size() + method.size() + shownPath.size() + code.size() + 6);
    line += address;
    line += QLatin1Char(' ');
    line += method;
    line += QLatin1Char(' ');
    line += shownPath;
    line += QLatin1String(" -> ");
    line += code;
    qt_message_output(QtInfoMsg, QMessageLogContext(nullptr, 0, nullptr, lcApi().categoryName()), line);
}

void logRefusalSummaries(RefusalLogThrottle &throttle, bool everything)
{
    for (const RefusalLogThrottle::Summary &summary : throttle.takeEnded(throttle.nowMs(), everything))
        logRefusalSummary(summary.address, summary.count);
}

QJsonObject errorJson(int status, const QString &message)
{
    return QJsonObject{{QStringLiteral("error"),
                        QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("message"), message}}}};
}

HttpResponse errorResponse(int status, const QString &message)
{
    return HttpResponse(errorJson(status, message), static_cast<HttpResponse::StatusCode>(status));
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

ApiServer::ApiServer(const ServerConfig &config, QObject *parent)
    : QObject(parent), config(config),
      makings(std::make_unique<SlicedMakings>([this](GuardAnswer &refusal) { return readSnapshot(refusal); },
                                              [this] { return database; })),
      accounts(std::make_unique<StoredAccountDirectory>(sessions))
{ }

ApiServer::~ApiServer()
{
    stop();
}

void ApiServer::setDatabase(IDatabaseConnection *connection)
{
    database = connection;
    snapshots = connection ? std::make_unique<CReadSnapshots>(*connection) : nullptr;
    openReadersAhead();
}

void ApiServer::openReadersAhead()
{
    // Now, not in the turn of the first answer made in slices; one that cannot be opened is
    // tried again by that answer, which says why it failed.
    QString error;
    if (snapshots && database && database->IsOpen())
        snapshots->OpenAhead(error);
}

std::shared_ptr<CReadSnapshot> ApiServer::readSnapshot(GuardAnswer &refusal)
{
    refusal.reset();
    QString error = QStringLiteral("no database is configured on this server");
    std::shared_ptr<CReadSnapshot> snapshot = snapshots ? snapshots->Take(error) : nullptr;
    if (!snapshot) {
        qCWarning(lcApi).noquote() << QStringLiteral("reading a state of the database failed: %1").arg(error);
        refusal = errorResponse(503, QStringLiteral("the database is unavailable"));
    }
    return snapshot;
}

void ApiServer::databaseReopened()
{
    if (snapshots)
        snapshots->CloseIdle();
    openReadersAhead();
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

RefusalLogThrottle *ApiServer::refusalLog() const
{
    return httpServer ? &httpServer->refusalLog() : nullptr;
}

void ApiServer::logRequest(const HttpRequest &request, int status)
{
    logRequestLine(request.remoteAddress(), methodName(request.method()), request.path(), status,
                   !request.authorization().isEmpty(), refusalLog());
}

RouteMatch ApiServer::routeOf(const HttpRequest &request) const
{
    RouteMatch match = matchRoute(request.method(), request.url().path());
    match.openBody = match.bodyLimit > 0 && match.route >= 0 && match.route < registeredRoutes.size()
                     && registeredRoutes.at(match.route).access.kind == RouteAccess::Public;
    if (match.bodyLimit <= 0)
        match.bodyLimit = config.maxBodyBytes;
    return match;
}

namespace {

// Each session holds its own share of the body budget; the admin key and the set-up caller
// are one holder each.
QString bodyHolderOf(const ApiCaller &caller)
{
    return caller.adminKey     ? QStringLiteral("admin key")
           : caller.localSetup ? QStringLiteral("local set-up")
                               : QStringLiteral("session ") + caller.token;
}

} // namespace

QString ApiServer::bodyHolder(const HttpRequest &request)
{
    ApiCaller caller;
    if (knownCaller(request, caller))
        return bodyHolderOf(caller);
    // The set-up caller comes only from this PC, while there is no admin key (and no user,
    // which only the whole check asks the database).
    if (config.authToken.isEmpty() && plainAddress(request.remoteAddress()).isLoopback()
        && localSetupHostsAllowed(request) && !authenticate(request, caller))
        return bodyHolderOf(caller);
    return QString();
}

GuardAnswer ApiServer::largeBodyRefusal(const HttpRequest &request, const RouteMatch &match, QString &holder)
{
    if (match.route < 0 || match.route >= registeredRoutes.size())
        return std::nullopt;
    const RouteAccess &access = registeredRoutes.at(match.route).access;
    // Even where anybody may come, only a caller who proves who they are makes the server
    // hold that much.
    ApiCaller caller;
    if (authenticate(request, caller))
        return errorResponse(401, notLoggedInText());
    holder = bodyHolderOf(caller);
    if (access.kind == RouteAccess::Admin && !caller.rights.isAdmin)
        return errorResponse(403, access.adminRefusal.isEmpty() ? adminOnlyText() : access.adminRefusal);
    if (access.kind == RouteAccess::Right) {
        // A route whose area the body names may be used by whoever may use one of its areas.
        const QStringList areas = access.area.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        bool allowed = areas.isEmpty();
        for (const QString &area : areas)
            allowed = allowed || !permissionRefusal(caller, area, access.verb);
        if (!allowed)
            return permissionRefusal(caller, areas.join(QStringLiteral(" or ")), access.verb);
    }
    return std::nullopt;
}

HttpResponse ApiServer::answer(const HttpRequest &request, const RouteMatch &match)
{
    if (request.method() == HttpMethod::Unknown) {
        HttpResponse response = errorResponse(501, methodNotSupportedText());
        logRequestLine(request.remoteAddress(), methodName(request.method()), request.url().path(QUrl::FullyDecoded),
                       501, !request.authorization().isEmpty(), refusalLog());
        return response;
    }
    if (match.route < 0 || match.route >= rules.size())
        return answerMissingRoute(request);
    const RouteRule &rule = rules.at(match.route);
    HttpResponse response = rule.handler0   ? rule.handler0(request)
                            : rule.handler1 ? rule.handler1(match.arguments[0], request)
                                            : rule.handler2(match.arguments[0], match.arguments[1], request);
    return afterRequest(std::move(response), request);
}

HttpResponse ApiServer::answerMissingRoute(const HttpRequest &request)
{
    const QString path = request.url().path(QUrl::FullyDecoded);
    HttpResponse response =
        errorResponse(404, QStringLiteral("no endpoint %1 %2").arg(methodName(request.method()), path));
    // The HTTP layer adds the security headers to every answer it writes.
    logRequestLine(request.remoteAddress(), methodName(request.method()), path, 404, !request.authorization().isEmpty(),
                   refusalLog());
    return response;
}

namespace {

// A sliced answer whose request line is logged once it is made, with the status it has then.
class LoggedSlices : public SlicedAnswer
{
public:
    LoggedSlices(std::shared_ptr<SlicedAnswer> slices, std::function<void(int status)> log)
        : slices(std::move(slices)), log(std::move(log))
    { }
    bool next() override { return slices->next(); }
    bool holdsWrites() const override { return slices->holdsWrites(); }
    HttpResponse take() override
    {
        HttpResponse response = slices->take();
        log(response.status());
        return response;
    }

private:
    std::shared_ptr<SlicedAnswer> slices;
    std::function<void(int status)> log;
};

} // namespace

HttpResponse ApiServer::afterRequest(HttpResponse &&response, const HttpRequest &request)
{
    if (response.slices()) {
        auto log = [this, address = request.remoteAddress(), method = methodName(request.method()),
                    path = request.url().path(QUrl::FullyDecoded), credentials = !request.authorization().isEmpty()](
                       int status) { logRequestLine(address, method, path, status, credentials, refusalLog()); };
        return HttpResponse::sliced(std::make_shared<LoggedSlices>(response.takeSlices(), std::move(log)));
    }
    // The security headers are written by the HTTP layer with every answer (refusals of
    // the layer itself too), so only the log line is left here.
    logRequestLine(request.remoteAddress(), methodName(request.method()), request.url().path(QUrl::FullyDecoded),
                   static_cast<int>(response.statusCode()), !request.authorization().isEmpty(), refusalLog());
    return std::move(response);
}

void ApiServer::setLimitAdjuster(std::function<void(RequestLimits &)> adjust)
{
    limitAdjuster = std::move(adjust);
}

RequestLimits ApiServer::limitsOfRoutes()
{
    if (registeredRoutes.isEmpty())
        registerRoutes();
    RequestLimits result;
    result.defaultBodyBytes = config.maxBodyBytes;
    result.maxBodyBytes = config.maxBodyBytes;
    for (const RegisteredRoute &route : std::as_const(registeredRoutes)) {
        if (route.bodyLimit <= 0)
            continue;
        result.maxBodyBytes = qMax(result.maxBodyBytes, route.bodyLimit);
        result.routeBodyBytes.insert(methodName(route.method).toLatin1() + ' ' + route.path.toUtf8(), route.bodyLimit);
    }
    result.requestsPerSecond = config.requestsPerSecond < 1 ? 0 : config.requestsPerSecond;
    result.keepAliveMs = 15000;
    result.maxBufferedBodyBytes = qMax(result.maxBufferedBodyBytes, 4 * result.maxBodyBytes);
    return result;
}
