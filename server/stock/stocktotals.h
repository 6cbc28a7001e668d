#pragma once

#include <QMap>
#include <QString>

class IDatabaseConnection;

// The pieces of one product in its lots: all of them, and those not set aside.
struct CDBProductStockTotals
{
    qint64 InStock = 0;
    qint64 Free = 0;
};

// Product ID (exact) to its totals; a product without lots is absent.
using ProductStockTotals = QMap<QString, CDBProductStockTotals>;

// The data access of product lots. For now only the totals that the product list shows.
class CDBAccess_ProductInventory
{
public:
    // One grouped read of all product lots. False with the database error text.
    static bool TotalsByProduct(IDatabaseConnection &db, ProductStockTotals &totals, QString &error);
};
