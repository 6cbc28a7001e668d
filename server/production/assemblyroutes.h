#pragma once

#include "server/api/httpresponse.h"

class ApiServer;
class RouteContext;

// The routes of assemblies and templates beside their record routes, registered by
// ApiServer::registerAssemblyRoutes in this order:
//   GET /api/assembly-templates/<id>/cost  one build: its lines with what is free and their
//                                          costs, what it makes (view assemblyTemplates)
//   GET  /api/assemblies/<id>/parts        the assembly view: the assembly with what it
//                                          makes, its lines and costs (view assemblies)
//   GET /api/assemblies/<id>/lots          the lots each need of a planned assembly can come
//                                          from, with the suggested amounts (view assemblies
//                                          and partInventory)
//   POST /api/assemblies/<id>/substitute   {"partId", "substituteId"}: a line switched to a
//                                          substitute or back (change assemblies)
//   POST /api/assemblies/<id>/reserve      optional {"lots": [{"inventoryId", "quantity"}]}
//   POST /api/assemblies/<id>/release      (change assemblies and partInventory); each answers
//   POST /api/assemblies/<id>/build        the assembly view; a build takes {"location1" ..
//                                          "location4"} for the lots it makes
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
    HttpResponse getAssemblyParts(const RouteContext &context);
    HttpResponse postSubstitute(const RouteContext &context);
    HttpResponse postReserve(const RouteContext &context);
    HttpResponse postRelease(const RouteContext &context);
    HttpResponse postBuild(const RouteContext &context);
    HttpResponse getCosting(const RouteContext &context);
    HttpResponse putCosting(const RouteContext &context);

private:
    // The assembly view of the path's assembly, or the answer when it cannot be made.
    HttpResponse assemblyView(const RouteContext &context);
    // The answer of a step: the view after Done, else the step's refusal or failure (the
    // warning names the step and the assembly).
    HttpResponse stepAnswer(const RouteContext &context, int result, const QString &error, const QString &warning);

    ApiServer &api;
};
