#pragma once

#include "server/api/httpresponse.h"

class ApiServer;
class RouteContext;

// The routes of a job as a whole, registered by ApiServer::registerAssemblyRoutes through
// JobRoutes::registerOn in this order:
//   GET /api/jobs/<id>/assemblies   the job view: the job with its state word, counts,
//                                   assemblies (each with its place on the machine schedule),
//                                   their needs merged by part, costs and its own schedule
//                                   entry (view jobs and assemblies)
//   POST /api/jobs/<id>/reserve     every assembly of the job reserved, released or built,
//   POST /api/jobs/<id>/release     or none (change assemblies and partInventory); each
//   POST /api/jobs/<id>/build       answers the job view. Reserve and release read no body;
//                                   a build takes {"location1" .. "location4"} for the lots
//                                   it makes
class JobRoutes
{
public:
    static void registerOn(ApiServer &api);

    static HttpResponse getJobAssemblies(const RouteContext &context);
    static HttpResponse postJobReserve(const RouteContext &context);
    static HttpResponse postJobRelease(const RouteContext &context);
    static HttpResponse postJobBuild(const RouteContext &context);

private:
    // The answer of a step that ran: the job view after Done, else its refusal or failure
    // (the warning names the step's path word).
    static HttpResponse stepAnswer(const RouteContext &context, const QString &word, int result, const QString &error);
    // 404 when the path's job is not there; a failed look-up lets the step go on, which
    // reports its own failures.
    static bool jobIsMissing(const RouteContext &context);
};
