// The rules of the lines of customer and purchase orders at the points where the owned-record
// routes hand a line to its type.
#include "server/records/ownedhooks.h"

#include "server/sales/customerorder.h"
#include "server/sales/linerules.h"
#include "server/sales/purchaseorder.h"

namespace {

template <typename R>
auto WhateverMayBeViewed(QJsonObject (*decorate)(IDatabaseConnection &, const R &))
{
    return [decorate](IDatabaseConnection &db, const R &record, const CMayView &) { return decorate(db, record); };
}

// A list's rows decorated together: the lines show only the records they name.
template <typename R>
auto ListWhateverMayBeViewed(QJsonArray (*decorate)(IDatabaseConnection &, const QList<R> &))
{
    return [decorate](IDatabaseConnection &db, const QList<R> &records, const CMayView &) {
        return decorate(db, records);
    };
}

} // namespace

COwnedHooks<CDBRecord_CustomerOrderLine> OwnedHooksFor(const CDBRecord_CustomerOrderLine *)
{
    COwnedHooks<CDBRecord_CustomerOrderLine> hooks;
    hooks.Validate = validateCustomerOrderLine;
    hooks.AddOnly = resolveOrderLineVariant;
    hooks.DecorateRow = WhateverMayBeViewed<CDBRecord_CustomerOrderLine>(decorateCustomerOrderLine);
    hooks.DecorateRows = ListWhateverMayBeViewed<CDBRecord_CustomerOrderLine>(decorateCustomerOrderLines);
    hooks.DeleteCheck = checkShippedLineStays;
    return hooks;
}

// The part-line routes load and delete a line of either kind: a product line's ID deletes that
// line under the same order check.
COwnedHooks<CDBRecord_PurchaseOrderLine> OwnedHooksFor(const CDBRecord_PurchaseOrderLine *)
{
    COwnedHooks<CDBRecord_PurchaseOrderLine> hooks;
    hooks.Validate = validatePurchaseOrderLine;
    hooks.DecorateRow = WhateverMayBeViewed<CDBRecord_PurchaseOrderLine>(decoratePurchaseOrderLine);
    hooks.DecorateRows = ListWhateverMayBeViewed<CDBRecord_PurchaseOrderLine>(decoratePurchaseOrderLines);
    // The supplier offers are the order's own figures: what else the caller may view changes nothing.
    hooks.DecorateList = [](IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                            QJsonObject &list, const std::function<bool(const QString &)> &) {
        decoratePurchaseLineOffers(db, ownerTable, ownerId, list);
    };
    hooks.DeleteCheck = [](IDatabaseConnection &db, const CDBRecord_PurchaseOrderLine &stored) {
        return checkPurchaseLineGoes(db, stored.OwnerID);
    };
    return hooks;
}

COwnedHooks<CDBRecord_PurchaseOrderProductLine> OwnedHooksFor(const CDBRecord_PurchaseOrderProductLine *)
{
    COwnedHooks<CDBRecord_PurchaseOrderProductLine> hooks;
    hooks.Validate = validatePurchaseOrderProductLine;
    hooks.AddOnly = resolvePurchaseProductLineVariant;
    hooks.DecorateRow = WhateverMayBeViewed<CDBRecord_PurchaseOrderProductLine>(decoratePurchaseOrderProductLine);
    hooks.DecorateRows = ListWhateverMayBeViewed<CDBRecord_PurchaseOrderProductLine>(decoratePurchaseOrderProductLines);
    hooks.DeleteCheck = [](IDatabaseConnection &db, const CDBRecord_PurchaseOrderProductLine &stored) {
        return checkPurchaseLineGoes(db, stored.OwnerID);
    };
    return hooks;
}
