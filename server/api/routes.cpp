#include "server/api/apiserver.h"
#include "server/api/discoveryresponder.h"
#include "server/api/fixedroutes.h"
#include "server/config/serverconfig.h"

// The router tries rules in the order they were added and the first match answers, so
// this order is part of the API.
void ApiServer::registerRoutes()
{
    using Method = HttpMethod;
    registeredRoutes.clear();
    rules.clear();

    const auto fixed = [this](HttpResponse (FixedRoutes::*handler)(const RouteContext &)) {
        return GuardedHandler(
            [this, handler](const RouteContext &context) { return (FixedRoutes(*this, config).*handler)(context); });
    };
    addRoute(QStringLiteral("/api/health"), Method::Get, RouteAccess::anybody(), fixed(&FixedRoutes::getHealth));
    if (config.discoveryEnabled) {
        addRoute(DiscoveryResponder::descriptionPath(), Method::Get, RouteAccess::anybody(),
                 fixed(&FixedRoutes::getDeviceDescription));
    }
    addRoute(QStringLiteral("/api/status"), Method::Get, RouteAccess::loggedIn(), fixed(&FixedRoutes::getStatus));
    addRoute(QStringLiteral("/api/pairing"), Method::Get, RouteAccess::loggedIn(), fixed(&FixedRoutes::getPairing));
    addRoute(QStringLiteral("/api/echo"), Method::Post, RouteAccess::loggedIn().withBody(),
             fixed(&FixedRoutes::postEcho));
    addRoute(QStringLiteral("/api/db/status"), Method::Get, RouteAccess::administrators().withDatabase(),
             fixed(&FixedRoutes::getDatabaseStatus));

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
