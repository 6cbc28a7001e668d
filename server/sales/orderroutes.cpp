#include "server/sales/orderroutes.h"

#include "server/api/apilog.h"
#include "server/api/commandroute.h"
#include "server/catalogue/customer.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/customerorder.h"
#include "server/sales/ordersummary.h"
#include "server/sales/shippingroutes.h"

namespace {

const QString OrderPath = QStringLiteral("/api/customer-orders/<arg>/");

// The name of the order's customer; empty without one, or when it cannot be read (deleted).
QString customerName(IDatabaseConnection &db, const QString &customerId)
{
    if (customerId.isEmpty())
        return QString();
    CDBRecord_Customer customer;
    QString error;
    return CDBAccess_Customers::Get(db, customerId, customer, error) == DBResult::Done ? customer.Name : QString();
}

HttpResponse getOrderSummary(const RouteContext &context)
{
    return orderSummaryAnswer(context);
}

// The steps of an order that set stock aside and give it back, each answered with the
// order's summary.
enum class OrderStep { Reserve, Release };

// What one step carries from its request: reserve and release read nothing of it.
struct OrderStepWork
{ };

Outcome runOrderStep(OrderStep step, const RouteContext &context, QString &error)
{
    IDatabaseConnection &db = context.database();
    const QString &orderId = context.argument();
    int result = CheckedWrite::Error;
    switch (step) {
    case OrderStep::Reserve:
        result = CDBAccess_CustomerOrders::Reserve(db, orderId, context.caller.userName, UtcNowMilliseconds(), error);
        break;
    case OrderStep::Release:
        result = CDBAccess_CustomerOrders::Release(db, orderId, error);
        break;
    }
    return checkedWriteOutcome(result);
}

// A step route: POST "/api/customer-orders/<id>/" and its word. Stock changes hands, so the
// caller needs the change right on part stock too.
void addOrderStepRoute(ApiServer &api, const QString &word, OrderStep step)
{
    CommandRoute<OrderStepWork> route;
    route.execute = [step](const RouteContext &context, OrderStepWork &, QString &error) {
        return runOrderStep(step, context, error);
    };
    route.answers = [word](const RouteContext &context, const OrderStepWork &) {
        return orderAnswers(context.argument(), QStringLiteral("%1 of customer order %2").arg(word, context.argument()),
                            QStringLiteral("That could not be done; nothing was changed."));
    };
    route.done = [](const RouteContext &context, OrderStepWork &) { return orderSummaryAnswer(context); };
    addCommand(api, OrderPath + word, HttpMethod::Post,
               RouteAccess::right(RightsArea::CustomerOrders, PermissionVerb::Change)
                   .andRight(RightsArea::PartInventory, PermissionVerb::Change),
               std::move(route));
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
    if (GuardAnswer failed =
            answerOutcome(dbOutcome(CDBAccess_CustomerOrders::Get(db, orderId, order, error)), error, answers))
        return std::move(*failed);
    QJsonObject orderJson = order.ToJson();
    orderJson.insert(QStringLiteral("customerName"), customerName(db, order.CustomerID));
    QJsonObject answer = summary.ToJson();
    answer.insert(QStringLiteral("order"), orderJson);
    return HttpResponse(answer);
}

// The routes of server/sales/orderroutes.h, in their order. Reading and shipping routes of
// orders join here in their places.
void ApiServer::registerOrderRoutes()
{
    registerShippingRoutes(*this);
    addRoute(OrderPath + QStringLiteral("summary"), HttpMethod::Get,
             RouteAccess::right(RightsArea::CustomerOrders, PermissionVerb::Read).withDatabase(), getOrderSummary);
    registerOrderShortagesRoute(*this);
    addOrderStepRoute(*this, QStringLiteral("reserve"), OrderStep::Reserve);
    addOrderStepRoute(*this, QStringLiteral("release"), OrderStep::Release);
    registerShipStepRoute(*this);
}
