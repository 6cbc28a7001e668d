#pragma once

#include "server/db/fieldtable.h"

// The field table of a stock history row, part or product: the same columns but the owner's
// (PartID or ProductID, bound to owner); the counts are texts for parts, whole numbers for
// products, as R declares them.
template <typename R>
CDBFieldTable<R> MovementFieldTable(const QString &table, const QString &ownerColumn, QString R::*owner)
{
    return CDBFieldTable<R>(DescribedTable(table), {
                                                       Bind("ID", &R::ID),
                                                       Bind(ownerColumn, owner),
                                                       Bind("InventoryID", &R::InventoryID),
                                                       Bind("Kind", &R::Kind),
                                                       Bind("QuantityChange", &R::QuantityChange),
                                                       Bind("QuantityBefore", &R::QuantityBefore),
                                                       Bind("QuantityAfter", &R::QuantityAfter),
                                                       Bind("UnitCost", &R::UnitCost),
                                                       Bind("Location", &R::Location),
                                                       Bind("UserName", &R::UserName),
                                                       Bind("Note", &R::Note),
                                                       Bind("DateAdded", &R::DateAdded),
                                                   });
}
