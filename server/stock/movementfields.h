#pragma once

#include "server/db/fieldtable.h"

// The field table of a stock history row, part or product: the same columns but the owner's
// (PartID or ProductID, bound to owner); the counts are texts for parts, whole numbers for
// products, as R declares them.
template <typename R>
CDBFieldTable<R> MovementFieldTable(const QString &table, const QString &ownerColumn, QString R::*owner)
{
    return CDBFieldTable<R>(DescribedTable(table), {&R::ID, Bind(ownerColumn, owner), &R::InventoryID, &R::Kind,
                                                    &R::QuantityChange, &R::QuantityBefore, &R::QuantityAfter,
                                                    &R::UnitCost, &R::Location, &R::UserName, &R::Note, &R::DateAdded});
}
