#pragma once

#include "server/api/httpresponse.h"

#include <QString>

class ApiServer;
class IDatabaseConnection;
class RouteContext;

// The routes of assemblies and templates beside their record routes, registered by
// ApiServer::registerAssemblyRoutes in this order:
//   GET /api/assembly-templates/<id>/cost  one build: its lines with what is free and their
//                                          costs, what it makes (view assemblyTemplates)
//   GET /api/assemblies/<id>/parts         the assembly view: the record, what it makes and its
//                                          lines with their costs (view assemblies)
//   GET /api/assemblies/<id>/lots          the lots each need of a planned assembly can come
//                                          from, with the suggested amounts (view assemblies
//                                          and partInventory)
//   POST /api/assemblies/<id>/substitute   {"partId", "substituteId"}: a planned line switched to
//                                          a substitute or back; the view (change assemblies)
//   POST /api/assemblies/<id>/reserve      optional {"lots": [{"inventoryId", "quantity"}]}; the
//                                          view (change assemblies and partInventory)
//   POST /api/assemblies/<id>/release      the view (change assemblies and partInventory)
//   GET /api/assembly-costing              how assemblies are costed: {"averagePartCost",
//                                          "averageIntoPart", "chooseLots"} (logged in)
//   PUT /api/assembly-costing              any of those flags; the others keep theirs
//                                          (administrators)
class AssemblyRoutes
{
public:
    explicit AssemblyRoutes(ApiServer &api) : api(api) { }

    HttpResponse getTemplateCost(const RouteContext &context);
    HttpResponse getAssemblyParts(const RouteContext &context);
    HttpResponse getAssemblyLots(const RouteContext &context);
    HttpResponse postSubstitute(const RouteContext &context);
    HttpResponse postReserve(const RouteContext &context);
    HttpResponse postRelease(const RouteContext &context);
    HttpResponse getCosting(const RouteContext &context);
    HttpResponse putCosting(const RouteContext &context);

private:
    HttpResponse assemblyView(IDatabaseConnection &db, const QString &id);
    // The answer to a change: the view when done, else its refusal or failure (logged).
    HttpResponse changed(const RouteContext &context, int result, const QString &error, const QString &failure);

    ApiServer &api;
};
