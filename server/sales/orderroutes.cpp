#include "server/sales/orderroutes.h"

#include "server/api/apilog.h"
#include "server/api/commandroute.h"
#include "server/db/results.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/customerorder.h"
#include "server/sales/orderanswerroutes.h"

namespace {

const QString OrderPath = QStringLiteral("/api/customer-orders/<arg>/");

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

// The routes of server/sales/orderroutes.h, in their order.
void ApiServer::registerOrderRoutes()
{
    addRoute(OrderPath + QStringLiteral("summary"), HttpMethod::Get,
             RouteAccess::right(RightsArea::CustomerOrders, PermissionVerb::Read).withDatabase(), getOrderSummary);
    addOrderStepRoute(*this, QStringLiteral("reserve"), OrderStep::Reserve);
    addOrderStepRoute(*this, QStringLiteral("release"), OrderStep::Release);
}
