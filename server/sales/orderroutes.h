#pragma once

#include "server/api/apiserver.h"

// The action routes of customer orders, registered by ApiServer::registerOrderRoutes
// (server/sales/orderroutes.cpp) beside the record routes of "customerOrders", right after the
// shipping routes of server/sales/shippingroutes.h:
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
