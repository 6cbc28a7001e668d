/*
 * Turns the result codes of order engines into HTTP answers, and builds an order's summary from
 * three reads in turn: the summary, the order's record and the customer's name. The first two must
 * succeed, and whichever fails first ends the request with its answer. The name is optional and
 * cannot fail the request.
 */
#include "server/sales/orderanswerroutes.h"

#include "server/api/apilog.h"
#include "server/catalogue/customer.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/customerorder.h"
#include "server/sales/ordersummary.h"

namespace {

// The name of the order's customer; empty without one, or when it cannot be read (deleted).
QString customerName(IDatabaseConnection &db, const QString &customerId)
{
    if (customerId.isEmpty())
        return QString();
    CDBRecord_Customer customer;
    QString error;
    // The error text of the read stops here: the caller gets an empty name and no sign of why.
    return CDBAccess_Customers::Get(db, customerId, customer, error) == DBResult::Done ? customer.Name : QString();
}

} // namespace

OutcomeAnswers orderAnswers(const QString &orderId, const QString &doing, const QString &sentence)
{
    return OutcomeAnswers(lcApi, doing, sentence)
        .on(Outcome::NotFound, 404, QStringLiteral("no customer order with ID %1").arg(orderId))
        .onErrorText(Outcome::Refused, 409);
}

HttpResponse orderSummaryAnswer(const RouteContext &context)
{
    IDatabaseConnection &db = context.database();
    const QString &orderId = context.argument();
    const OutcomeAnswers answers = orderAnswers(orderId, QStringLiteral("reading customer order %1").arg(orderId),
                                                QStringLiteral("The order could not be read."));
    CustomerOrderSummary summary;
    QString error;
    if (GuardAnswer failed =
            answerOutcome(checkedWriteOutcome(CDBAccess_CustomerOrders::Summary(db, orderId, summary, error)), error,
                          answers))
        return std::move(*failed);
    CDBRecord_CustomerOrder order;
    // Summary gives checked-write codes and Get plain database codes, so each goes through its own
    // translation before the shared answers apply.
    if (GuardAnswer failed =
            answerOutcome(dbOutcome(CDBAccess_CustomerOrders::Get(db, orderId, order, error)), error, answers))
        return std::move(*failed);
    QJsonObject orderJson = order.ToJson();
    // Set even when the name is empty, so a successful answer has the key either way.
    orderJson.insert(QStringLiteral("customerName"), customerName(db, order.CustomerID));
    QJsonObject answer = summary.ToJson();
    answer.insert(QStringLiteral("order"), orderJson);
    return HttpResponse(answer);
}
