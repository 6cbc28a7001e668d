/*
 * Reserves stock for a customer order, releases it again, and deletes the rows that depend on an
 * order. Reserve and Release run their steps through InOrderTransaction, which commits only on
 * Done. A reservation loads the order, plans its lines against free stock and checks the part lots
 * before the first write, and moves the status last. Reservations are filed under
 * CustomerOrdersTableKey and the order's ID, and the release and the deletion find them by that
 * pair.
 */
#include "server/sales/orderreserve.h"
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/transaction.h"
#include "server/sales/customerorder.h"
#include "server/sales/customerreturns.h"
#include "server/sales/orderneeds.h"
#include "server/stock/stockreservations.h"
#include "server/stock/stocktotals.h"

#include <optional>

bool ReserveProductTakes(IDatabaseConnection &db, const CDBRecord_CustomerOrder &order, const ProductCounts &takes,
                         const QString &userName, const QString &date, QString &error)
{
    for (auto take = takes.cbegin(); take != takes.cend(); ++take) {
        if (take.value() < 1)
            continue;
        // The cast to int relies on takes coming from the planner, which never takes more from a
        // key than its free count.
        if (!CDBAccess_ProductInventory::Reserve(db, take.key(), int(take.value()), CustomerOrdersTableKey, order.ID,
                                                 OrderLabel(order), userName, date, error))
            return false;
    }
    return true;
}

// Goes through each part's lots in list order until the need is met: for 2500 thousandths and lots
// with 1000 and 4000 free, it reserves 1000 and then 1500. The lots must be known to cover the
// needs, as CheckPartLots finds out, because a remainder is not reported here.
bool ReservePartLots(IDatabaseConnection &db, const CDBRecord_CustomerOrder &order, const PartNeeds &needs,
                     const LotsByPart &lotsByPart, const QString &userName, const QString &date, QString &error)
{
    for (auto part = needs.cbegin(); part != needs.cend(); ++part) {
        qint64 need = part.value();
        for (const CDBRecord_PartInventory &lot : lotsByPart.value(part.key())) {
            if (need <= 0)
                break;
            qint64 free = 0;
            // A lot whose free quantity cannot be parsed counts as having none and is passed over.
            if (!ParseFixedDecimal(lot.FreeQuantity(), 3, free))
                free = 0;
            const qint64 take = qMin(need, free);
            if (take <= 0)
                continue;
            if (CDBAccess_StockReservations::Reserve(db, lot.InventoryID, FormatFixedDecimal(take, 3),
                                                     CustomerOrdersTableKey, order.ID, OrderLabel(order), userName,
                                                     date, error)
                != CheckedWrite::Done)
                return false;
            need -= take;
        }
    }
    return true;
}

namespace {

// Without transactions a failure after the first write would leave half of it standing.
const QString NoTransactions =
    QStringLiteral("the database cannot hold the steps of an order together in one transaction");

// In lower case because the word stands in the middle of a refusal sentence.
QString StatusWord(const CDBRecord_CustomerOrder &order)
{
    return order.Status.toLower();
}

// Steps 2 to 9 of a reservation, inside its transaction.
int ReserveInTransaction(IDatabaseConnection &db, const QString &orderId, const QString &userName, const QString &date,
                         QString &error)
{
    CDBRecord_CustomerOrder order;
    const int found = CDBAccess_CustomerOrders::Load(db, orderId, order, error);
    // The read's own code goes out unchanged, so an order that was not found is not reported as a
    // general error.
    if (found != DBResult::Done)
        return found;
    // Checked inside the transaction, before any stock is touched: an order that is already
    // reserved would otherwise take its quantities a second time.
    if (order.Status != CustomerOrderStatus::Open) {
        error = QStringLiteral("The order is %1: only an open order can be reserved.").arg(StatusWord(order));
        return CheckedWrite::Refused;
    }
    QList<CDBRecord_CustomerOrderLine> lines;
    if (!CDBAccess_CustomerOrders::ListLines(db, orderId, lines, error))
        return CheckedWrite::Error;
    if (lines.isEmpty()) {
        error = QStringLiteral("The order has no lines yet: add the products the customer wants first.");
        return CheckedWrite::Refused;
    }
    ProductVariantQuantities free;
    if (!CDBAccess_ProductInventory::FreeByProductVariant(db, free, error))
        return CheckedWrite::Error;
    // Copied before planning lowers free, because the shortage texts quote what was free at the
    // start.
    const ProductVariantQuantities freeBefore = free;
    COrderNeedsPlanner planner(db);
    COrderPlan plan;
    const LinePlan planned = planner.PlanOrderLines(lines, free, plan, error);
    if (planned == LinePlan::TooLarge) {
        // The planner's sentence already names the product, so only the outcome is added to it.
        error += QStringLiteral(" Nothing was reserved.");
        return CheckedWrite::Refused;
    }
    if (planned != LinePlan::Planned)
        return CheckedWrite::Error;
    LotsByPart lots;
    QStringList shortages;
    // False here means a failed read. Missing stock comes back in shortages and is refused below,
    // together with the unmet products, so the user sees every shortage at once.
    if (!CheckPartLots(db, plan.parts, lots, shortages, error))
        return CheckedWrite::Error;
    shortages += UnmetProductTexts(db, plan, freeBefore);
    if (!shortages.isEmpty()) {
        // The part texts came sorted, but the product texts were appended after them, so the
        // joined list is sorted again.
        SortTextsCaseBlind(shortages);
        error = QStringLiteral("Not enough stock: %1. Nothing was reserved.").arg(shortages.join(QStringLiteral(", ")));
        return CheckedWrite::Refused;
    }
    // The first writes of the step. The part lots are the ones CheckPartLots read above, so the
    // amounts reserved rest on the same free quantities as the check.
    if (!ReserveProductTakes(db, order, plan.takes, userName, date, error)
        || !ReservePartLots(db, order, plan.parts, lots, userName, date, error))
        return CheckedWrite::Error;
    if (CDBAccess_CustomerOrders::SetStatus(db, orderId, CustomerOrderStatus::Reserved, QStringLiteral(""), error)
        != DBResult::Done)
        return CheckedWrite::Error;
    return CheckedWrite::Done;
}

int ReleaseInTransaction(IDatabaseConnection &db, const QString &orderId, QString &error)
{
    CDBRecord_CustomerOrder order;
    const int found = CDBAccess_CustomerOrders::Load(db, orderId, order, error);
    if (found != DBResult::Done)
        return found;
    // Only a reserved order is released, so a second release is refused and an order in another
    // status is not set back to open.
    if (order.Status != CustomerOrderStatus::Reserved) {
        error = QStringLiteral("The order is %1: there is nothing reserved to release.").arg(StatusWord(order));
        return CheckedWrite::Refused;
    }
    // Part lots first, then finished products, then the status. The chain stops at the first
    // failure, and the order is open again only once both releases succeeded.
    if (!CDBAccess_StockReservations::ReleaseAllOfOwner(db, CustomerOrdersTableKey, orderId, error)
        || !CDBAccess_ProductInventory::ReleaseReservationsOfOwner(db, CustomerOrdersTableKey, orderId, error)
        || CDBAccess_CustomerOrders::SetStatus(db, orderId, CustomerOrderStatus::Open, QStringLiteral(""), error)
               != DBResult::Done)
        return CheckedWrite::Error;
    return CheckedWrite::Done;
}

// Runs steps in a transaction of their own (or the caller's), committed only when they are
// done; refused outright where the database has no transactions.
template <typename Steps>
int InOrderTransaction(IDatabaseConnection &db, QString &error, Steps steps)
{
    if (!db.SupportsTransactions()) {
        error = NoTransactions;
        return CheckedWrite::Error;
    }
    std::optional<CDBTransaction> transaction;
    if (!CDBTransaction::BeginIfSupported(db, transaction, error))
        return CheckedWrite::Error;
    const int result = steps();
    // A refusal or an error leaves without a commit, so the steps may return in the middle of
    // their writes. The result is passed on as it is, with the error text the steps set.
    if (result != CheckedWrite::Done)
        return result;
    if (!CDBTransaction::CommitIfActive(transaction, error))
        return CheckedWrite::Error;
    return CheckedWrite::Done;
}

} // namespace

int CDBAccess_CustomerOrders::Reserve(IDatabaseConnection &db, const QString &orderId, const QString &userName,
                                      const QString &date, QString &error)
{
    return InOrderTransaction(db, error, [&] { return ReserveInTransaction(db, orderId, userName, date, error); });
}

int CDBAccess_CustomerOrders::Release(IDatabaseConnection &db, const QString &orderId, QString &error)
{
    return InOrderTransaction(db, error, [&] { return ReleaseInTransaction(db, orderId, error); });
}

// Opens no transaction of its own: after false the earlier deletions have already been carried
// out, and undoing them is up to the caller's transaction. The order's lines go last, after the
// returns, shipments and reservations.
bool CDBAccess_CustomerOrders::DeleteDependents(IDatabaseConnection &db, const QString &orderId, QString &error)
{
    if (!CDBAccess_CustomerReturns::DeleteForOrder(db, orderId, error))
        return false;
    // Shipment lines go before the shipments, so a stop between the two leaves no line without its
    // shipment. A table name cannot be a bound value, so it is put into the text from this fixed
    // list, while the order's ID is bound.
    for (const char *table : {"VL_CustomerShipmentLines", "VL_CustomerShipments"}) {
        if (ExecStatement(db, QStringLiteral("DELETE FROM %1 WHERE OrderID = ?").arg(QLatin1String(table)),
                          {BindText(orderId)}, error)
            != DBResult::Done)
            return false;
    }
    return CDBAccess_StockReservations::ReleaseAllOfOwner(db, CustomerOrdersTableKey, orderId, error)
           && CDBAccess_ProductInventory::ReleaseReservationsOfOwner(db, CustomerOrdersTableKey, orderId, error)
           && CDBAccess_CustomerOrderLines::DeleteByOwner(db, CustomerOrdersTableKey, orderId, error) == DBResult::Done;
}
