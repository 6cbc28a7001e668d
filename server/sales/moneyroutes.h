#pragma once

#include "server/api/apiserver.h"

// The money routes, in this order:
//   GET /api/currency              the currency in use, whether it was chosen, and every
//                                  currency                                       (logged in)
//   PUT /api/currency              {"code": text} chooses the currency             (administrators)
//   GET /api/product-margins       {"rows", "currency", "summary"}: each product and variant
//                                  with what a piece costs and earns    (view products, part stock)
//   GET /api/product-stock-value   {"rows", "currency", "pieces", "costValue", "costComplete",
//                                  "retailValue", "retailComplete", "summary"}   (view products)
//   GET /api/product-sales?year=   {"rows", "currency", "year", "pieces", "returned", "amount",
//                                  "complete", "summary"}: shipped less returned, by month
//                                                                    (view products, customer orders)
// Registered by ApiServer::registerMoneyRoutes (server/sales/moneyroutes.cpp).
