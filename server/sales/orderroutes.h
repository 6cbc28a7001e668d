#pragma once

#include "server/api/apiserver.h"
#include "server/api/outcome.h"

#include <QString>

// The action routes of customer orders, registered by ApiServer::registerOrderRoutes
// (server/sales/orderroutes.cpp) beside the record routes of "customerOrders", in this order
// with the shipping routes of server/sales/shippingroutes.h (shipments, returns and return
// first, the shortages after the summary, the ship step last):
//   GET  /api/customer-orders/<id>/summary   the order summary: its lines, total and needs,
//                                            with "order" and its "customerName", and in
//                                            "notCounted" [{"productId", "message"}] the
//                                            products whose bill is too large to count
//                                            (view customerOrders)
//   POST /api/customer-orders/<id>/reserve   sets aside everything the lines still need,
//                                            finished products first, all or nothing
//   POST /api/customer-orders/<id>/release   gives back everything the order holds
// The steps ask change on customerOrders, then change on partInventory; they never read the
// body, and answer the order summary (without asking the view right).

// How every order route answers the order engines' result codes: 404 for an order that is not
// there, 409 with the engine's sentence for a refusal, else status 500 with sentence after the
// warning "<doing> failed: <error>".
OutcomeAnswers orderAnswers(const QString &orderId, const QString &doing, const QString &sentence);

// The summary of the path's order with the order's JSON and its customer's name, as the summary
// route and every step that succeeded answer it.
HttpResponse orderSummaryAnswer(const RouteContext &context);
