#include "server/api/apiserver.h"

#include "server/db/databaseconnection.h"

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

void ApiServer::addRoute(const QString &path, HttpMethod method, const RouteAccess &access,
                         GuardedHandler handler)
{
    auto run = [this, access, handler = std::move(handler)](const HttpRequest &request, QStringList arguments) {
        RouteContext context(*this, access, request, std::move(arguments));
        if (GuardAnswer refused = runPrologue(access, context))
            return std::move(*refused);
        return handler(context);
    };
    switch (path.count(QLatin1String("<arg>"))) {
    case 0:
        addRoute(path, method, access, RouteHandler([run](const HttpRequest &request) { return run(request, {}); }));
        break;
    case 1:
        addRoute(path, method, access, RouteHandler1([run](const QString &first, const HttpRequest &request) {
                     return run(request, {first});
                 }));
        break;
    default:
        Q_ASSERT(path.count(QLatin1String("<arg>")) == 2);
        addRoute(path, method, access,
                 RouteHandler2([run](const QString &first, const QString &second, const HttpRequest &request) {
                     return run(request, {first, second});
                 }));
        break;
    }
}

GuardAnswer ApiServer::runPrologue(const RouteAccess &access, RouteContext &context)
{
    if (access.kind != RouteAccess::Public) {
        if (GuardAnswer refused = authenticate(context.request, context.caller))
            return refused;
    }
    if (access.kind == RouteAccess::Admin) {
        if (!context.caller.rights.isAdmin)
            return errorResponse(403, access.adminRefusal.isEmpty() ? adminOnlyText() : access.adminRefusal);
    } else if (access.kind == RouteAccess::Right && !access.areaFromRequest()) {
        if (GuardAnswer refused = permissionRefusal(context.caller, access.area, access.verb))
            return refused;
    }
    if (access.callerCheck) {
        if (GuardAnswer refused = access.callerCheck(context.caller))
            return refused;
    }
    if (access.readsBody) {
        if (GuardAnswer refused = readJsonBody(context.request, context.body, access.bodyLimit))
            return refused;
    }
    switch (access.store) {
    case RouteAccess::NoStore:
        return std::nullopt;
    case RouteAccess::Database:
        return requireDatabase();
    case RouteAccess::Accounts:
        return requireAccounts();
    }
    return std::nullopt;
}

GuardAnswer RouteContext::permit(const QString &area) const
{
    return permissionRefusal(caller, area, access.verb);
}

IDatabaseConnection &RouteContext::database() const
{
    return *api.databaseConnection();
}

RouteAccess RouteAccess::of(Kind kind, const QString &area, PermissionVerb verb)
{
    RouteAccess access;
    access.kind = kind;
    access.area = area;
    access.verb = verb;
    return access;
}

RouteAccess RouteAccess::withBody(int limit) const
{
    RouteAccess access = *this;
    access.readsBody = true;
    access.bodyLimit = limit;
    return access;
}

RouteAccess RouteAccess::withDatabase() const
{
    RouteAccess access = *this;
    access.store = Database;
    return access;
}

RouteAccess RouteAccess::withAccounts() const
{
    RouteAccess access = *this;
    access.store = Accounts;
    return access;
}

RouteAccess RouteAccess::refusingWith(const QString &message) const
{
    RouteAccess access = *this;
    access.adminRefusal = message;
    return access;
}

RouteAccess RouteAccess::checking(CallerCheck check) const
{
    RouteAccess access = *this;
    access.callerCheck = std::move(check);
    return access;
}
