#include "server/api/apiserver.h"

#include <QHttpServer>

// The only place that hands routes to the router: whatever is routed is also in routes().

void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access,
                         RouteHandler handler)
{
    registeredRoutes.append(RegisteredRoute{method, path, access});
    httpServer->route(path, method, std::move(handler));
}

void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access,
                         RouteHandler1 handler)
{
    registeredRoutes.append(RegisteredRoute{method, path, access});
    httpServer->route(path, method, std::move(handler));
}

void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access,
                         RouteHandler2 handler)
{
    registeredRoutes.append(RegisteredRoute{method, path, access});
    httpServer->route(path, method, std::move(handler));
}
