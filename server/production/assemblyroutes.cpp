#include "server/production/assemblyroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/db/sqlhelpers.h"
#include "server/production/costing.h"

void ApiServer::registerAssemblyRoutes()
{
    const auto assembly = [this](HttpResponse (AssemblyRoutes::*handler)(const RouteContext &)) {
        return GuardedHandler(
            [this, handler](const RouteContext &context) { return (AssemblyRoutes(*this).*handler)(context); });
    };
    const QString costing = QStringLiteral("/api/assembly-costing");
    addRoute(costing, HttpMethod::Get, RouteAccess::loggedIn().withDatabase(), assembly(&AssemblyRoutes::getCosting));
    // Who may change it is settled before the body and the database are looked at.
    addRoute(costing, HttpMethod::Put,
             RouteAccess::administrators()
                 .refusingWith(QStringLiteral("Only an administrator may change how assemblies are costed."))
                 .withBody()
                 .withDatabase(),
             assembly(&AssemblyRoutes::putCosting));
}

HttpResponse AssemblyRoutes::getCosting(const RouteContext &context)
{
    CDBAssemblyCosting costing;
    QString error;
    // An unreadable setting shows the defaults.
    if (!LoadAssemblyCosting(context.database(), costing, error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("reading the assembly costing failed: %1").arg(error);
        costing = CDBAssemblyCosting();
    }
    return HttpResponse(AssemblyCostingToJson(costing));
}

HttpResponse AssemblyRoutes::putCosting(const RouteContext &context)
{
    CDBAssemblyCosting costing;
    QString error;
    if (!LoadAssemblyCosting(context.database(), costing, error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("reading the assembly costing failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The setting could not be read."));
    }
    if (!AssemblyCostingFromJson(context.body, costing, error))
        return errorResponse(400, error);
    if (!SaveAssemblyCosting(context.database(), costing, utcNowText(), error)) {
        qCWarning(lcApi).noquote() << QStringLiteral("storing the assembly costing failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The setting could not be stored."));
    }
    const QString parts =
        costing.averagePartCost ? QStringLiteral("average cost") : QStringLiteral("the cost of the lots pulled");
    const QString madePart = costing.averageIntoPart ? QStringLiteral("averaged into the part")
                                                     : QStringLiteral("not averaged into the part");
    const QString lots =
        costing.chooseLots ? QStringLiteral("may be chosen by hand") : QStringLiteral("are picked by the server");
    api.writeAudit(context.request, context.caller, QStringLiteral("assembly costing changed"), QString(),
                   QStringLiteral("Parts at %1; the made part %2; lots %3.").arg(parts, madePart, lots));
    qCInfo(lcApi).noquote() << QStringLiteral("assembly costing changed by %1: parts at %2, made part %3")
                                   .arg(context.caller.userName.isEmpty() ? QStringLiteral("the administrator")
                                                                          : context.caller.userName,
                                        parts, madePart);
    return HttpResponse(AssemblyCostingToJson(costing));
}
