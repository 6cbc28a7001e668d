#pragma once

#include "server/db/databaseconnection.h"
#include "server/db/results.h"
#include "server/db/writeunit.h"
#include "server/sales/orderneeds.h"

#include <QString>

struct CDBRecord_CustomerOrder;

// Sets the plan's finished products aside for the order, in key order, each spread over its
// product's lots. False with the writer's error text at the first failure.
bool ReserveProductTakes(IDatabaseConnection &db, const CDBRecord_CustomerOrder &order, const ProductCounts &takes,
                         const QString &userName, const QString &date, QString &error);
// Sets the part needs aside for the order on the lots CheckPartLots read, oldest lot first.
bool ReservePartLots(IDatabaseConnection &db, const CDBRecord_CustomerOrder &order, const PartNeeds &needs,
                     const LotsByPart &lotsByPart, const QString &userName, const QString &date, QString &error);

// Without transactions a failure after the first write would leave half of an order's step
// standing, so the engines that write several rows refuse such a database outright.
inline const QString OrderStepsNeedTransactions =
    QStringLiteral("the database cannot hold the steps of an order together in one transaction");

// Runs an order step's writes as one unit (CheckedWrite codes): refused where the database
// has no transactions, rolled back on any result but Done.
template <typename Steps>
int RunOrderSteps(IDatabaseConnection &db, QString &error, Steps steps)
{
    if (!db.SupportsTransactions()) {
        error = OrderStepsNeedTransactions;
        return CheckedWrite::Error;
    }
    return RunAsOneUnit(db, error, steps, CheckedWrite::Error);
}
