#pragma once

#include "server/api/httpresponse.h"

class RouteContext;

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
HttpResponse getStockCountSheet(const RouteContext &context);
HttpResponse postStockCount(const RouteContext &context);
HttpResponse getMakeList(const RouteContext &context);
