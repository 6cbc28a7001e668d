#pragma once

class ApiServer;

// The making and promotion routes, registered by ApiServer::registerProductStockRoutes after
// its own, in this order:
//   GET  /api/products/<id>/make-needs?quantity=n  what n pieces take, and how many the free
//                                                  part stock makes       (view products)
//   POST /api/products/<id>/make                   {"quantity", "location1".."location4",
//                                                  "variantId"} makes pieces of parts
//                                                  (change products and part stock)
//   POST /api/product-inventory/<id>/take-apart    {"quantity"} puts the parts of made pieces
//                                                  back                   (change products and part stock)
//   GET  /api/part-promotion/candidates?filter=    parts that can become products
//                                                  (view parts and products)
//   POST /api/part-promotion                       {"parts": [...], "moveStock"} makes products
//                                                  of several parts       (add to products, view parts;
//                                                  with moveStock also change part stock and products)
//   POST /api/parts/<id>/promote                   {"moveStock", "variant"} makes a product of
//                                                  one part               (as the one before)
void registerMakingRoutes(ApiServer &api);
