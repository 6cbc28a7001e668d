#pragma once

#include "server/api/apiserver.h"

// The purchase-order routes, in this order (<id> the order's ID):
//   GET  /api/purchase-orders/<id>/receipts                the deliveries, newest first   (view)
//   POST /api/purchase-orders/<id>/receipts/<receipt>/undo takes a delivery back           (change, and stock)
//   GET  /api/purchase-orders/<id>/summary                 the order, its lines and total  (view)
//   POST /api/reorder-list/purchase-orders  {"parts": [IDs]} drafts one open order per supplier
//        for the parts named, or all                     (add, and view parts and part stock)
//   GET  /api/reorder-list   {"parts", "below", "summary"}  (view parts and part stock)
//   POST /api/purchase-orders/<id>/place, reopen, receive, close: the steps, each answered
//        with the summary                                                                  (change; receive: stock)
// The stock rights of receive and undo follow the kinds of line the delivery touches.
// Registered by ApiServer::registerPurchaseRoutes (server/sales/purchaseroutes.cpp).
