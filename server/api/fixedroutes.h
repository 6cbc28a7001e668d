#pragma once

#include "server/api/httprequest.h"

#include "server/api/httpresponse.h"

class ApiServer;
class RouteContext;
struct ServerConfig;

// The server's own routes, registered first by ApiServer::registerRoutes in this order:
//   GET  /api/health                the server answers                     (anybody)
//   GET  /upnp/description.xml      the device description, only while
//                                   discovery is on                        (anybody)
//   GET  /api/status                the status, detailed for administrators (logged in)
//   GET  /api/pairing               the setup code of this server          (logged in)
//   POST /api/echo                  the body as received                   (logged in)
//   GET  /api/db/status             the driver and the tables              (administrators)
class FixedRoutes
{
public:
    FixedRoutes(ApiServer &api, const ServerConfig &config) : api(api), config(config) { }

    HttpResponse getHealth(const RouteContext &context);
    HttpResponse getDeviceDescription(const RouteContext &context);
    HttpResponse getStatus(const RouteContext &context);
    HttpResponse getPairing(const RouteContext &context);
    HttpResponse postEcho(const RouteContext &context);
    HttpResponse getDatabaseStatus(const RouteContext &context);

private:
    ApiServer &api;
    const ServerConfig &config;
};
