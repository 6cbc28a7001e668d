#pragma once

#include "server/api/apiserver.h"

// The shipping, return and shortage routes of customer orders, registered by
// ApiServer::registerShippingRoutes (server/sales/shippingroutes.cpp) right before the other
// order routes (server/sales/orderroutes.h), in this order:
//   GET  /api/customer-orders/<id>/shipments  the order's shipments        (view customerOrders)
//   GET  /api/customer-orders/<id>/returns    the order's returns          (view customerOrders)
//   POST /api/customer-orders/<id>/return     {"shipmentId", "reason", "lines": [{"lineId",
//                                             "quantity", "restock"}], "location1".."location4"}
//                                             takes goods back against a shipment (change
//                                             customerOrders; change products when a line
//                                             goes back into stock)
//   GET  /api/order-shortages                 what the open orders are short of (view
//                                             customerOrders, view partInventory):
//                                             {"openOrders", "parts": [rows], "summary",
//                                             "notCounted": [{"orderId", "order", "message"}]}
//                                             with the open orders it could not count
//   POST /api/customer-orders/<id>/ship       {"lines": [{"lineId", "quantity"}]}, or no
//                                             lines for all that is outstanding; answers the
//                                             summary (change customerOrders, change partInventory)
