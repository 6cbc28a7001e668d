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

QJsonObject ApiServer::databaseStatusJson()
{
    if (!database)
        return QJsonObject{{QStringLiteral("configured"), false}};
    return QJsonObject{{QStringLiteral("configured"), true},
                       {QStringLiteral("driver"), database->DriverName()},
                       {QStringLiteral("connected"), database->IsOpen()}};
}

QJsonObject ApiServer::statusJson(bool detailed)
{
    QJsonObject status{
        {QStringLiteral("name"), config.name},
        {QStringLiteral("serverName"), serverDisplayName(config)},
        {QStringLiteral("version"), QLatin1String(VellartVersionText)},
        {QStringLiteral("built"), dateTimeText()},
        {QStringLiteral("apiLevel"), kApiLevel},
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

HttpResponse FixedRoutes::getHealth(const RouteContext &)
{
    // The same bytes every time, and the route monitors call most: written once.
    static const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}}).toJson(QJsonDocument::Compact);
    return HttpResponse(QByteArrayLiteral("application/json"), body, HttpResponse::StatusCode::Ok);
}

HttpResponse FixedRoutes::getDeviceDescription(const RouteContext &)
{
    const SsdpDeviceInfo info{QString(), deviceUuid(config.name), serverDisplayName(config),
                              QLatin1String(VellartVersionText)};
    return HttpResponse(QByteArrayLiteral("text/xml; charset=utf-8"), deviceDescriptionXml(info),
                        HttpResponse::StatusCode::Ok);
}

HttpResponse FixedRoutes::getStatus(const RouteContext &context)
{
    return jsonAnswer(api.statusJson(context.caller.rights.isAdmin));
}

HttpResponse FixedRoutes::getPairing(const RouteContext &)
{
    return jsonAnswer(setupCodeInfo(serverDisplayName(config), QSysInfo::machineHostName(), api.httpsHost(),
                                    api.httpsPort(), api.tlsFingerprint(), usableAddresses()));
}

HttpResponse FixedRoutes::postEcho(const RouteContext &context)
{
    return jsonAnswer(QJsonObject{{QStringLiteral("received"), context.body}});
}

HttpResponse FixedRoutes::getDatabaseStatus(const RouteContext &context)
{
    IDatabaseConnection &database = context.database();
    QStringList tables = database.Tables();
    std::sort(tables.begin(), tables.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return jsonAnswer(QJsonObject{{QStringLiteral("driver"), database.DriverName()},
                                  {QStringLiteral("connected"), true},
                                  {QStringLiteral("tables"), QJsonArray::fromStringList(tables)}});
}
