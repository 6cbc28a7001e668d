/*
 * Opens and closes the API's network listeners. ApiServer::start builds the routes and the limits
 * drawn from them, creates the HTTP server, then binds HTTPS and HTTP as configured; if either
 * fails, both go. Each binding parses its address text and passes through attachListener and
 * listenWaiting to listenRetrying, which blocks the calling thread while the machine lacks the
 * address. The platform hooks live at file scope, so they must be set before start for its waits
 * to use them.
 */
#include "server/api/listeners.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/tls.h"
#include "server/config/serverconfig.h"

#include "server/api/httpserver.h"
#include "server/api/tlschannel.h"
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

namespace {

// Copied into the hooks when a wait begins, so setting them during a wait does not change that
// one.
std::function<void()> platformKeepAlive;
std::function<bool()> platformStopRequested;

// Rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2.
qint64 roundedSeconds(qint64 elapsedMs)
{
    return (elapsedMs + 500) / 1000;
}

// Opens a listener on address and port, waiting for the address as configured, and hands it
// to the HTTP server: the listener as bound, or null with the error text naming the scheme.
HttpListener *attachListener(HttpServer &http, std::unique_ptr<HttpListener> server, const QString &scheme,
                             const QString &addressText, const QHostAddress &address, int port, int waitSeconds,
                             QString &error)
{
    QString listenError;
    if (!listenWaiting(*server, address, static_cast<quint16>(port), waitSeconds, listenError)) {
        error =
            QStringLiteral("cannot listen on %1 %2:%3: %4").arg(scheme, addressText, QString::number(port), listenError);
        return nullptr;
    }
    if (!server->isListening()) {
        error = QStringLiteral("cannot attach the %1 listener to the HTTP server").arg(scheme);
        return nullptr;
    }
    // The plain pointer is taken before the move, which leaves server empty; it stays usable only
    // as long as the HTTP server keeps the listener.
    HttpListener *bound = server.get();
    http.addListener(std::move(server)); // the HTTP server owns it from here on
    return bound;
}

} // namespace

void setPlatformListenHooks(std::function<void()> keepAlive, std::function<bool()> stopRequested)
{
    platformKeepAlive = std::move(keepAlive);
    platformStopRequested = std::move(stopRequested);
}

bool listenRetrying(QTcpServer &server, const QHostAddress &address, quint16 port, int waitSeconds,
                    const ListenWaitHooks &hooks, QString &error, int retryMs)
{
    if (server.listen(address, port))
        return true;
    // Only a missing address is worth waiting for. Other errors, such as a port already in use,
    // are returned at once, as is a missing address when waitSeconds is 0 or less.
    if (server.serverError() != QAbstractSocket::SocketAddressNotAvailableError || waitSeconds <= 0) {
        error = server.errorString();
        return false;
    }
    const int limitSeconds = qMin(waitSeconds, 3600);
    if (hooks.log)
        hooks.log(QStringLiteral("this PC does not have the address %1 yet - the network may still be starting: "
                                 "waiting up to %2 s for it")
                      .arg(address.toString())
                      .arg(limitSeconds));
    QElapsedTimer timer;
    timer.start();
    // The time is checked before each sleep, so the last try can come after the limit: with 5 s
    // and a retry every 2000 ms, the tries fall at about 2, 4 and 6 s. A stop request is likewise
    // noticed only between sleeps.
    while (timer.elapsed() < qint64(limitSeconds) * 1000) {
        if (hooks.stopRequested && hooks.stopRequested())
            break;
        // The floor of 10 ms keeps a zero retryMs from spinning, and a negative one from turning
        // into a huge unsigned sleep.
        QThread::msleep(static_cast<unsigned long>(qMax(retryMs, 10)));
        if (hooks.keepAlive)
            hooks.keepAlive();
        if (server.listen(address, port)) {
            if (hooks.log)
                hooks.log(QStringLiteral("the address %1 is there now, after %2 s")
                              .arg(address.toString())
                              .arg(roundedSeconds(timer.elapsed())));
            return true;
        }
        // The address may have appeared while something else now prevents listening; more waiting
        // is not meant for that, so the new error ends it.
        if (server.serverError() != QAbstractSocket::SocketAddressNotAvailableError) {
            error = server.errorString();
            return false;
        }
    }
    // Reached when the time runs out and also when a stop is requested, so the seconds named are
    // those really waited, not the limit.
    error = QStringLiteral("%1 - waited %2 s for it. Is %3 still an address of this PC? The server's settings "
                           "program (Advanced) chooses another, or every address")
                .arg(server.errorString())
                .arg(roundedSeconds(timer.elapsed()))
                .arg(address.toString());
    return false;
}

bool listenWaiting(QTcpServer &server, const QHostAddress &address, quint16 port, int waitSeconds, QString &error)
{
    ListenWaitHooks hooks;
    hooks.log = [](const QString &line) { qCWarning(lcApi).noquote() << line; };
    hooks.keepAlive = platformKeepAlive;
    hooks.stopRequested = platformStopRequested;
    return listenRetrying(server, address, port, waitSeconds, hooks, error, 2000);
}

bool parseListenAddress(const QString &text, QHostAddress &address)
{
    const QString trimmed = text.trimmed();
    const QString word = trimmed.toLower();
    if (word.isEmpty() || word == QLatin1String("*") || word == QLatin1String("any") || word == QLatin1String("::")) {
        // "::" too: an IPv6-only socket would shut out the IPv4 addresses that the
        // setup code and discovery hand to the apps.
        address = QHostAddress(QHostAddress::Any);
    } else if (word == QLatin1String("0.0.0.0")) {
        address = QHostAddress(QHostAddress::AnyIPv4);
    } else if (word == QLatin1String("localhost")) {
        address = QHostAddress(QHostAddress::LocalHost);
    } else {
        // Parses the trimmed text rather than the lowercased word, so the case of an IPv6 scope
        // name is kept. Host names other than localhost are not looked up: they give a null
        // address and so false.
        address = QHostAddress(trimmed);
    }
    return !address.isNull();
}

bool ApiServer::start(QString &error)
{
    // A second start while the server runs changes nothing and succeeds. With both listeners
    // disabled, start also succeeds, but httpServer stays null.
    if (httpServer)
        return true;
    if (!config.httpsEnabled && !config.httpEnabled) {
        qCInfo(lcApi) << "JSON API disabled (no HTTPS or HTTP listener configured)";
        return true;
    }

    listeners.clear();
    httpsListenHost.clear();
    certificateFingerprint.clear();
    httpListenPort = 0;

    registerRoutes();
    if (testRoutes)
        testRoutes(*this);
    // The limits come from the registered routes, test routes included, so registration must be
    // finished first. The adjuster has the last word before the HTTP server is given them.
    limits = limitsOfRoutes();
    if (limitAdjuster)
        limitAdjuster(limits);

    // The callbacks hold a bare this, so the HTTP server must not outlive this object.
    HttpHandlers handlers;
    handlers.match = [this](const HttpRequest &request) { return routeOf(request); };
    handlers.largeBodyRefusal = [this](const HttpRequest &request, const RouteMatch &match, QString &holder) {
        return largeBodyRefusal(request, match, holder);
    };
    handlers.bodyHolder = [this](const HttpRequest &request) { return bodyHolder(request); };
    handlers.answer = [this](const HttpRequest &request, const RouteMatch &match) { return answer(request, match); };
    // Must exist before the listen calls below, since each listener is constructed with a
    // reference to it.
    httpServer = std::make_unique<HttpServer>(limits, std::move(handlers));

    // HTTPS goes first, and its failure skips HTTP. If HTTP fails after HTTPS was bound, the reset
    // closes the HTTPS listener too, so a failed start leaves no port open and can be tried again.
    if ((config.httpsEnabled && !listenHttps(error)) || (config.httpEnabled && !listenHttp(error))) {
        httpServer.reset();
        listeners.clear();
        return false;
    }

    startedAt = QDateTime::currentDateTimeUtc();
    uptime.start();
    // Minutes become milliseconds with a minimum of one minute: 30 gives 1800000, while 0 or a
    // negative setting gives 60000.
    accounts->setSessionIdleMs(qint64(qMax(1, config.sessionIdleMinutes)) * 60000);

    if (config.authToken.isEmpty() && !hasUsers())
        qCWarning(lcApi).noquote()
            << "[Api] AuthToken is empty and there are no user accounts - the API accepts requests from this "
               "machine without authentication. Make the first user: VellartServer --add-admin <user name>";
    qCInfo(lcApi).noquote() << QStringLiteral("JSON API listening on %1").arg(listeners.join(QStringLiteral(", ")));
    return true;
}

// Without an HTTP server, as after a start with both listeners disabled, this leaves the sessions
// alone and logs nothing.
void ApiServer::stop()
{
    if (!httpServer)
        return;
    closeDown();
}

void ApiServer::closeDown()
{
    // Deleting the HTTP server closes its listeners and their connections.
    httpServer.reset();
    accounts->dropSessions(QString(), QByteArray());
    qCInfo(lcApi) << "JSON API stopped";
    listeners.clear();
    httpsListenHost.clear();
    certificateFingerprint.clear();
}

bool ApiServer::listenHttps(QString &error)
{
    // The backend is picked before the other TLS calls, because Qt settles on a default one at
    // first use. The name is checked against the available ones so that a wrong setting ends in an
    // error listing the choices.
    if (!config.tlsBackend.isEmpty()) {
        const QStringList available = QSslSocket::availableBackends();
        if (!available.contains(config.tlsBackend)) {
            error = QStringLiteral("TLS backend '%1' is not available (available: %2)")
                        .arg(config.tlsBackend, available.join(QStringLiteral(", ")));
            return false;
        }
        QSslSocket::setActiveBackend(config.tlsBackend);
    }
    if (!QSslSocket::supportsSsl()) {
        error = QStringLiteral("TLS is not available (backends: %1). Deploy Qt's plugins/tls folder next to the "
                               "executable (windeployqt does this), or install OpenSSL 3 on Linux.")
                    .arg(QSslSocket::availableBackends().join(QStringLiteral(", ")));
        return false;
    }
    qCInfo(lcApi).noquote() << QStringLiteral("TLS backend: %1 (%2)")
                                   .arg(QSslSocket::activeBackend(), QSslSocket::sslLibraryVersionString());

    QSslConfiguration tls;
    if (!loadTlsConfiguration(config, tls, error))
        return false;

    QHostAddress address;
    if (!parseListenAddress(config.httpsAddress, address)) {
        error = QStringLiteral("invalid [Https] Address '%1'").arg(config.httpsAddress);
        return false;
    }

    // One context for the listener: TLS sessions resume on any of its connections.
    QString contextError;
    std::shared_ptr<TlsServerContext> context = TlsServerContext::create(tls, contextError);
    if (!context) {
        error = contextError;
        return false;
    }
    HttpListener *bound = attachListener(*httpServer, std::make_unique<HttpListener>(*httpServer, std::move(context)),
                                         QStringLiteral("HTTPS"), config.httpsAddress, address, config.httpsPort,
                                         config.waitForAddressSeconds, error);
    if (!bound)
        return false;

    // The port is read back from the listener because a configured port of 0 lets the system
    // choose one.
    listeners.append(QStringLiteral("https://%1:%2").arg(config.httpsAddress).arg(bound->serverPort()));
    const QHostAddress::SpecialAddress any[] = {QHostAddress::Any, QHostAddress::AnyIPv4, QHostAddress::AnyIPv6};
    httpsListenHost = address.toString();
    for (auto special : any) {
        if (address == QHostAddress(special))
            httpsListenHost = QStringLiteral("0.0.0.0");
    }
    httpsListenPort = bound->serverPort();
    // The fingerprint is the SHA-256 of the DER form of the chain's first certificate, as 64
    // lowercase hex digits. It changes whenever that certificate is replaced, and is empty for an
    // empty chain.
    const QList<QSslCertificate> chain = tls.localCertificateChain();
    certificateFingerprint =
        chain.isEmpty()
            ? QString()
            : QString::fromLatin1(QCryptographicHash::hash(chain.first().toDer(), QCryptographicHash::Sha256).toHex());
    return true;
}

bool ApiServer::listenHttp(QString &error)
{
    QHostAddress address;
    if (!parseListenAddress(config.httpAddress, address)) {
        error = QStringLiteral("invalid [Http] Address '%1'").arg(config.httpAddress);
        return false;
    }
    // The null TLS context is what makes this a plain listener: HttpListener::isTls tests for it.
    HttpListener *bound =
        attachListener(*httpServer, std::make_unique<HttpListener>(*httpServer, nullptr), QStringLiteral("HTTP"),
                       config.httpAddress, address, config.httpPort, config.waitForAddressSeconds, error);
    if (!bound)
        return false;

    // Loopback traffic stays on this machine, so only other addresses, wildcards included, earn
    // the warning.
    if (!address.isLoopback())
        qCWarning(lcApi).noquote() << QStringLiteral(
                                          "plain HTTP is listening on %1 - traffic and the API token are unencrypted")
                                          .arg(config.httpAddress);
    httpListenPort = bound->serverPort();
    listeners.append(QStringLiteral("http://%1:%2").arg(config.httpAddress).arg(httpListenPort));
    return true;
}
