/*
 * Takes a purchase order by hand between open, ordered and closed. Place, Reopen and Close each
 * load the order, ask the table of steps whether its status allows the move, make any checks of
 * their own on the lines, and leave the writing to PurchaseMove. A step that is not allowed comes
 * back as CheckedWrite::Refused with a sentence for the user in error, while a failed read of the
 * lines comes back as CheckedWrite::Error. The checks come before the write, so a refused step has
 * changed nothing.
 */
#include "server/db/databaseconnection.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/db/statusworkflow.h"
#include "server/sales/purchaseorder.h"
#include "server/sales/purchasereceipts.h"

namespace {

// The steps an order takes by hand, from the status it is in: their refusals name it.
// The dates are written with the status in the same unit.
CStatusWorkflow PurchaseWorkflow(const QString &current)
{
    const QString word = current.toLower();
    // Each entry names the status to reach, then those it may be reached from, then the refusal.
    // No entry starts from Closed, so these steps cannot take a closed order anywhere.
    return CStatusWorkflow(
        QStringLiteral("VL_PurchaseOrders"), QStringLiteral("ID"), QStringLiteral("Status"),
        {
            {PurchaseOrderStatus::Ordered,
             {PurchaseOrderStatus::Open},
             QStringLiteral("The order is %1: only an open order can be placed.").arg(word)},
            {PurchaseOrderStatus::Open,
             {PurchaseOrderStatus::Ordered},
             QStringLiteral("The order is %1: only an order that is placed can be opened again.").arg(word)},
            {PurchaseOrderStatus::Closed,
             {PurchaseOrderStatus::Ordered},
             QStringLiteral("The order is %1: only an order that is placed can be closed.").arg(word)},
        });
}

// The sentence when the order cannot take the step to next from where it is.
bool StepRefused(const CStatusWorkflow &workflow, const QString &current, const QString &next, QString &error)
{
    // Steps are looked up by their target. Placing a closed order finds the step to Ordered, whose
    // From holds only Open, and so gives that step's refusal. The callers pass a temporary
    // workflow, so the step must not be kept beyond this call.
    const CStatusStep *step = workflow.StepTo(next);
    if (step && step->From.contains(current))
        return false;
    error = step ? step->Refusal : QStringLiteral("There is no step to %1.").arg(next);
    return true;
}

// The order as the step starts from it; refused outright where the database has no
// transactions, since the status and the dates must be written together.
int LoadForStep(IDatabaseConnection &db, const QString &orderId, CDBRecord_PurchaseOrder &order, QString &error)
{
    if (!db.SupportsTransactions()) {
        error = PurchaseNoTransactions();
        // The callers compare this with DBResult::Done, so the two sets of codes share one int and
        // CheckedWrite::Error must stay different from Done.
        return CheckedWrite::Error;
    }
    return CDBAccess_PurchaseOrders::Load(db, orderId, order, error);
}

// Writes the new status and both dates. Both date columns are overwritten on each move, so a
// caller has to hand back a date that should stay.
int PurchaseMove(IDatabaseConnection &db, const CDBRecord_PurchaseOrder &order, const QString &next,
                 const QString &dateOrdered, const QString &dateReceived, QString &error)
{
    // The statement runs on the connection Move hands in, not on db, to belong to the same unit as
    // the status. The captures are references, so this must not outlive the call.
    const auto writeDates = [&](IDatabaseConnection &unit, const QString &, const QString &, QString &failure) {
        return ExecStatement(unit,
                             QStringLiteral(
                                 "UPDATE VL_PurchaseOrders SET DateOrdered = ?, DateReceived = ? WHERE ID = ?"),
                             {BindText(dateOrdered), BindText(dateReceived), BindText(order.ID)}, failure);
    };
    return PurchaseWorkflow(order.Status).Move(db, order.ID, order.Status, next, writeDates, error);
}

} // namespace

QString PurchaseNoTransactions()
{
    return QStringLiteral("the database cannot hold the steps of a purchase order together in one transaction");
}

int CDBAccess_PurchaseOrders::Place(IDatabaseConnection &db, const QString &orderId, const QString &date,
                                    QString &error)
{
    CDBRecord_PurchaseOrder order;
    const int found = LoadForStep(db, orderId, order, error);
    if (found != DBResult::Done)
        return found;
    // The status is checked before the lines, so a closed order without lines is refused for being
    // closed.
    if (StepRefused(PurchaseWorkflow(order.Status), order.Status, PurchaseOrderStatus::Ordered, error))
        return CheckedWrite::Refused;
    QList<CDBRecord_PurchaseOrderLine> lines;
    if (CDBAccess_PurchaseOrderLines::ListAllOfOrder(db, orderId, lines, error) != DBResult::Done)
        return CheckedWrite::Error;
    if (lines.isEmpty()) {
        error = QStringLiteral("The order has no lines yet: add the parts or products to buy first.");
        return CheckedWrite::Refused;
    }
    // The date given becomes DateOrdered; DateReceived is passed empty, as nothing has come in
    // yet.
    return PurchaseMove(db, order, PurchaseOrderStatus::Ordered, date, QString(), error);
}

int CDBAccess_PurchaseOrders::Reopen(IDatabaseConnection &db, const QString &orderId, QString &error)
{
    CDBRecord_PurchaseOrder order;
    const int found = LoadForStep(db, orderId, order, error);
    if (found != DBResult::Done)
        return found;
    if (StepRefused(PurchaseWorkflow(order.Status), order.Status, PurchaseOrderStatus::Open, error))
        return CheckedWrite::Refused;
    QList<CDBRecord_PurchaseOrderLine> lines;
    if (CDBAccess_PurchaseOrderLines::ListAllOfOrder(db, orderId, lines, error) != DBResult::Done)
        return CheckedWrite::Error;
    // One line with anything received is enough to refuse, however many others are still
    // untouched.
    for (const CDBRecord_PurchaseOrderLine &line : std::as_const(lines)) {
        if (PurchaseQuantity(line.Received) > 0) {
            error = QStringLiteral("Something of the order has come in already: it cannot be opened again. Close it "
                                   "when the rest is not coming.");
            return CheckedWrite::Refused;
        }
    }
    // Both dates go in empty: an order that is open again counts as neither ordered nor received.
    return PurchaseMove(db, order, PurchaseOrderStatus::Open, QString(), QString(), error);
}

int CDBAccess_PurchaseOrders::Close(IDatabaseConnection &db, const QString &orderId, const QString &date,
                                    QString &error)
{
    CDBRecord_PurchaseOrder order;
    const int found = LoadForStep(db, orderId, order, error);
    if (found != DBResult::Done)
        return found;
    if (StepRefused(PurchaseWorkflow(order.Status), order.Status, PurchaseOrderStatus::Closed, error))
        return CheckedWrite::Refused;
    // The lines are not consulted, so an order can be closed with quantities outstanding.
    // DateOrdered is handed back to keep it, and the closing date is written as DateReceived.
    return PurchaseMove(db, order, PurchaseOrderStatus::Closed, order.DateOrdered, date, error);
}
