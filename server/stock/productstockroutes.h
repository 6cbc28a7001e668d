#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

struct CDBRecord_ProductInventory;

// Fills lot from the body of a request that adds a lot (every field) or changes one (only
// the keys present; the product is never read), through the lot's field table. False with
// the sentence for people when the quantity is no whole number.
bool readLotBody(const QJsonObject &body, bool adding, CDBRecord_ProductInventory &lot, QString &error);

// The kind of history row that a change's "movement" names: "used", "received", "adjusted",
// or empty to let the direction decide. False with the sentence for people for anything else.
bool readMovementKind(const QJsonValue &movement, QString &kind, QString &error);

// The product-stock routes, in this order:
//   GET    /api/product-inventory?product=<id>          the stock page of one product: lots,
//                                                       totals, value, variants      (view products)
//   POST   /api/product-inventory                       add a product lot            (change products)
//   PUT    /api/product-inventory/<id>                  change a product lot         (change products)
//   DELETE /api/product-inventory/<id>                  delete a product lot         (change products)
//   GET    /api/product-stock-movements?product=&limit= the stock history of one
//                                                       product, newest first        (view products)
//   POST   /api/products/<id>/variants                  {"text"} makes every variant
//                                                       the text describes           (change products)
//   POST   /api/products/<id>/variants/set-several      {"ids": [...], "set": {...}}
//                                                       sets values on several variants (change products)
//   GET    /api/make-list                               the products and variants below their
//                                                       stock level (countroutes.h)
// Adding, changing and deleting lots need the change right, not the add or delete right.
// Registered by ApiServer::registerProductStockRoutes (server/stock/productstockroutes.cpp).
