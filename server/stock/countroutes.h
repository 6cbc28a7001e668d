#pragma once

#include "server/api/httpresponse.h"

#include <QString>

class ApiServer;
class RouteContext;
struct RouteAccess;

// The stock count and the make list:
//   GET  /api/stock-count?search=&limit=  the count sheet: part lots and, for callers who may
//                                         view products, product lots, with what the books
//                                         say of each (view partInventory and parts)
//   POST /api/stock-count                 {"lots": [{"inventoryId", "counted"}], "note"}
//                                         puts every lot whose count differs right, all or
//                                         none (change partInventory; change products too
//                                         when a product lot is counted)
//   GET  /api/make-list                   every product and variant with a stock level,
//                                         those below it first (view products and partInventory)
// The first two are registered by ApiServer::registerInventoryRoutes, the last by
// ApiServer::registerProductStockRoutes.
void addStockCountSheetRoute(ApiServer &api, const QString &path, const RouteAccess &access);
// The access of the post: access with the right a product lot asks, and its body.
RouteAccess stockCountAccess(const RouteAccess &access);
HttpResponse postStockCount(const RouteContext &context);
void addMakeListRoute(ApiServer &api, const QString &path, const RouteAccess &access);
