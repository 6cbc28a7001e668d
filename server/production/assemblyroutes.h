#pragma once

#include "server/api/httpresponse.h"

class ApiServer;
class RouteContext;

// The routes of assemblies and templates beside their record routes, registered by
// ApiServer::registerAssemblyRoutes in this order:
//   GET /api/assembly-templates/<id>/cost  one build: its lines with what is free and their
//                                          costs, what it makes (view assemblyTemplates)
//   GET /api/assemblies/<id>/lots          the lots each need of a planned assembly can come
//                                          from, with the suggested amounts (view assemblies
//                                          and partInventory)
//   GET /api/assembly-costing              how assemblies are costed: {"averagePartCost",
//                                          "averageIntoPart", "chooseLots"} (logged in)
//   PUT /api/assembly-costing              any of those flags; the others keep theirs
//                                          (administrators)
class AssemblyRoutes
{
public:
    explicit AssemblyRoutes(ApiServer &api) : api(api) { }

    HttpResponse getTemplateCost(const RouteContext &context);
    HttpResponse getAssemblyLots(const RouteContext &context);
    HttpResponse getCosting(const RouteContext &context);
    HttpResponse putCosting(const RouteContext &context);

private:
    ApiServer &api;
};
