#include "server/api/apiserver.h"
#include "server/api/discoveryresponder.h"
#include "server/app/serverconfig.h"

#include <QHttpServer>

// The router tries rules in the order they were added and the first match answers, so
// this order is part of the API.
void ApiServer::registerRoutes()
{
    using Method = QHttpServerRequest::Method;
    QHttpServer &http = *httpServer;

    http.route(QStringLiteral("/api/health"), Method::Get,
               [this](const QHttpServerRequest &request) { return getHealth(request); });
    if (config.discoveryEnabled) {
        http.route(DiscoveryResponder::descriptionPath(), Method::Get,
                   [this](const QHttpServerRequest &request) { return getDeviceDescription(request); });
    }
    http.route(QStringLiteral("/api/status"), Method::Get,
               [this](const QHttpServerRequest &request) { return getStatus(request); });
    http.route(QStringLiteral("/api/pairing"), Method::Get,
               [this](const QHttpServerRequest &request) { return getPairing(request); });
    http.route(QStringLiteral("/api/echo"), Method::Post,
               [this](const QHttpServerRequest &request) { return postEcho(request); });
    http.route(QStringLiteral("/api/db/status"), Method::Get,
               [this](const QHttpServerRequest &request) { return getDatabaseStatus(request); });

    registerMainRecordRoutes();

    registerImageRoutes();
    registerFileRoutes();
    registerAttributeRoutes();
    registerInventoryRoutes();
    registerContactRoutes();
    registerBackupRoutes();
    registerMachineRoutes();
    registerAssemblyRoutes();
    registerOrderRoutes();
    registerPurchaseRoutes();
    registerScheduleRoutes();
    registerCloneRoutes();
    registerProductStockRoutes();
    registerMoneyRoutes();
    registerPlanRoutes();
    registerAccountRoutes();

    installCommonHandlers();
}
