#include "server/api/apiserver.h"
#include "server/api/discoveryresponder.h"
#include "server/app/serverconfig.h"


// The router tries rules in the order they were added and the first match answers, so
// this order is part of the API.
void ApiServer::registerRoutes()
{
    using Method = HttpMethod;
    registeredRoutes.clear();
    rules.clear();

    addRoute(QStringLiteral("/api/health"), Method::Get, RouteAccess::anybody(),
             [this](const HttpRequest &request) { return getHealth(request); });
    if (config.discoveryEnabled) {
        addRoute(DiscoveryResponder::descriptionPath(), Method::Get, RouteAccess::anybody(),
                 [this](const HttpRequest &request) { return getDeviceDescription(request); });
    }
    addRoute(QStringLiteral("/api/status"), Method::Get, RouteAccess::loggedIn(),
             [this](const HttpRequest &request) { return getStatus(request); });
    addRoute(QStringLiteral("/api/pairing"), Method::Get, RouteAccess::loggedIn(),
             [this](const HttpRequest &request) { return getPairing(request); });
    addRoute(QStringLiteral("/api/echo"), Method::Post, RouteAccess::loggedIn(),
             [this](const HttpRequest &request) { return postEcho(request); });
    addRoute(QStringLiteral("/api/db/status"), Method::Get, RouteAccess::administrators(),
             [this](const HttpRequest &request) { return getDatabaseStatus(request); });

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
}
