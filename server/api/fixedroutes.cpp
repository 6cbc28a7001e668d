/*
 * Answers the small routes that tell about the server itself: health, status, pairing, echo, the
 * database's state and the device description that discovery points to. registerFixedRoutes ties
 * each handler to its path and access rule, and the handlers rely on that rule having been checked
 * before they run. The status is built by ApiServer members, as it draws on the server's own
 * state, while the other handlers read what they need through the route context.
 */
#include "server/api/fixedroutes.h"

#include "server/api/apiserver.h"
#include "server/api/discoveryresponder.h"
#include "server/config/serverconfig.h"
#include "server/db/databaseconnection.h"
#include "shared/setupcode.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>

#include <algorithm>

namespace {

HttpResponse jsonAnswer(const QJsonObject &object)
{
    return HttpResponse(object, HttpResponse::StatusCode::Ok);
}

} // namespace

// Without a database the object holds "configured" alone, so a reader must not expect "driver" or
// "connected" in that case.
QJsonObject ApiServer::databaseStatusJson()
{
    if (!database)
        return QJsonObject{{QStringLiteral("configured"), false}};
    return QJsonObject{{QStringLiteral("configured"), true},
                       {QStringLiteral("driver"), database->DriverName()},
                       {QStringLiteral("connected"), database->IsOpen()}};
}

// The short form tells of the database only whether it is connected, and that is false when none
// is attached. The detailed form adds the process, the listeners and the full database object
// under the same key.
QJsonObject ApiServer::statusJson(bool detailed)
{
    QJsonObject status{
        {QStringLiteral("name"), config.name},
        {QStringLiteral("serverName"), serverDisplayName(config)},
        {QStringLiteral("version"), QLatin1String(VellartVersionText)},
        {QStringLiteral("built"), dateTimeText()},
        {QStringLiteral("apiLevel"), ApiLevel},
        {QStringLiteral("host"), QSysInfo::machineHostName()},
    };
    if (!detailed) {
        status.insert(QStringLiteral("database"),
                      QJsonObject{{QStringLiteral("connected"), database && database->IsOpen()}});
        return status;
    }
    status.insert(QStringLiteral("mode"), runModeName(config.mode));
    status.insert(QStringLiteral("pid"), QCoreApplication::applicationPid());
    status.insert(QStringLiteral("startedAt"), startedAt.toString(Qt::ISODateWithMs));
    status.insert(QStringLiteral("uptimeSeconds"), uptimeMs() / 1000);
    status.insert(QStringLiteral("listeners"), QJsonArray::fromStringList(listeners));
    status.insert(QStringLiteral("database"), databaseStatusJson());
    return status;
}

namespace {

HttpResponse getHealth(const RouteContext &)
{
    // The same bytes every time, and the route monitors call most: written once.
    static const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}}).toJson(QJsonDocument::Compact);
    return HttpResponse(QByteArrayLiteral("application/json"), body, HttpResponse::StatusCode::Ok);
}

// The uuid comes from the same config.name as the one discovery announces, so a client can match
// the description to the announcement. Change both together.
HttpResponse getDeviceDescription(const RouteContext &context)
{
    const ServerConfig &config = context.api.serverConfig();
    const SsdpDeviceInfo info{QString(), deviceUuid(config.name), serverDisplayName(config),
                              QLatin1String(VellartVersionText)};
    return HttpResponse(QByteArrayLiteral("text/xml; charset=utf-8"), deviceDescriptionXml(info),
                        HttpResponse::StatusCode::Ok);
}

// Any logged-in caller gets the short form; administrators get the detailed one.
HttpResponse getStatus(const RouteContext &context)
{
    return jsonAnswer(context.api.statusJson(context.caller.rights.isAdmin));
}

HttpResponse getPairing(const RouteContext &context)
{
    const ServerConfig &config = context.api.serverConfig();
    return jsonAnswer(setupCodeInfo(serverDisplayName(config), QSysInfo::machineHostName(), context.api.httpsHost(),
                                    context.api.httpsPort(), context.api.tlsFingerprint(), usableAddresses()));
}

HttpResponse postEcho(const RouteContext &context)
{
    return jsonAnswer(QJsonObject{{QStringLiteral("received"), context.body}});
}

// "connected" is a plain true because the route is registered with withDatabase(), which has the
// database checked before this handler runs.
HttpResponse getDatabaseStatus(const RouteContext &context)
{
    IDatabaseConnection &database = context.database();
    QStringList tables = database.Tables();
    // Ignores case first and lets case decide only between names that are otherwise equal, so the
    // order is the same every time: "jobs", "Areas", "Jobs" becomes "Areas", "Jobs", "jobs".
    std::sort(tables.begin(), tables.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return jsonAnswer(QJsonObject{{QStringLiteral("driver"), database.DriverName()},
                                  {QStringLiteral("connected"), true},
                                  {QStringLiteral("tables"), QJsonArray::fromStringList(tables)}});
}

} // namespace

// The routes of server/api/fixedroutes.h, in their order.
void ApiServer::registerFixedRoutes()
{
    using Method = HttpMethod;
    // Open to anybody, so a monitor needs no login.
    addRoute(QStringLiteral("/api/health"), Method::Get, RouteAccess::anybody(), getHealth);
    // The path is the one discovery puts into its URLs, and it is open because a device that has
    // just found the server has no login yet. With discovery off the route does not exist.
    if (config.discoveryEnabled)
        addRoute(DiscoveryResponder::descriptionPath(), Method::Get, RouteAccess::anybody(), getDeviceDescription);
    addRoute(QStringLiteral("/api/status"), Method::Get, RouteAccess::loggedIn(), getStatus);
    addRoute(QStringLiteral("/api/pairing"), Method::Get, RouteAccess::loggedIn(), getPairing);
    // The handler returns the body whole, so a placeholder stands in the declaration where other
    // routes name their keys.
    addRoute(QStringLiteral("/api/echo"), Method::Post,
             RouteAccess::loggedIn().withBody().readingBody({{QStringLiteral("(any)"), QStringLiteral("any"),
                                                              QStringLiteral("the whole object is answered back")}}),
             postEcho);
    addRoute(QStringLiteral("/api/db/status"), Method::Get, RouteAccess::administrators().withDatabase(),
             getDatabaseStatus);
}
