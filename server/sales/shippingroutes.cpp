/*
 * Serves a customer order's shipments, returns and shipping step, and the shortages of the open
 * orders. The two list routes run one engine query and answer it as JSON. The return and ship
 * steps are described as command routes, whose callbacks check the body, do the write and form the
 * answer, and hand data on through a work structure. registerShippingRoutes binds the paths to
 * these handlers and states the rights each one asks for.
 */
#include "server/sales/shippingroutes.h"

#include "server/api/apilog.h"
#include "server/api/apiserver.h"
#include "server/api/bodyslices.h"
#include "server/api/commandroute.h"
#include "server/api/outcome.h"
#include "server/db/rightsareas.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/customerorder.h"
#include "server/sales/customerreturns.h"
#include "server/sales/orderanswerroutes.h"
#include "server/sales/ordershipping.h"
#include "server/sales/ordershortages.h"
#include "server/sales/ordersummary.h"
#include "server/sales/shippingbodies.h"

#include <QJsonArray>

namespace {

// The handlers get what stands at <arg>, the order ID, from context.argument().
const QString OrderStepPath = QStringLiteral("/api/customer-orders/<arg>/");
// Shared by the return and ship steps, through orderStepAnswers.
const QString ShippingNothingChanged = QStringLiteral("That could not be done; nothing was changed.");

// An engine's step on one order, answered as the other order steps are.
OutcomeAnswers orderStepAnswers(const QString &doing, const QString &orderId)
{
    return orderAnswers(orderId, doing, ShippingNothingChanged);
}

// The list routes read one engine's list of the order and answer it under key.
template <typename Item>
HttpResponse orderList(const RouteContext &context, const QString &key, const QString &what,
                       bool (*list)(IDatabaseConnection &, const QString &, QList<Item> &, QString &))
{
    const QString &orderId = context.argument();
    QList<Item> items;
    QString error;
    // The engine's method comes in as a plain function pointer, so any static method of this
    // signature fits; Item needs nothing but a ToJson().
    if (!list(context.database(), orderId, items, error)) {
        // The database text goes to the log only; the client gets a general sentence.
        qCWarning(lcApi).noquote() << QStringLiteral("reading the %1 of order %2 failed: %3").arg(key, orderId, error);
        return errorResponse(500, QStringLiteral("The %1 could not be read.").arg(what));
    }
    // An empty list is answered as an empty array under key, not as a missing key.
    QJsonArray array;
    for (const Item &item : std::as_const(items))
        array.append(item.ToJson());
    return HttpResponse(QJsonObject{{QStringLiteral("orderId"), orderId}, {key, array}});
}

HttpResponse getShipments(const RouteContext &context)
{
    // The first text is the JSON key and the word in the log, the second the wording of the error
    // sentence; they happen to be equal here.
    return orderList<CDBRecord_CustomerShipment>(context, QStringLiteral("shipments"), QStringLiteral("shipments"),
                                                 &CDBAccess_CustomerOrders::ListShipments);
}

HttpResponse getReturns(const RouteContext &context)
{
    return orderList<CDBRecord_CustomerReturn>(context, QStringLiteral("returns"), QStringLiteral("returns"),
                                               &CDBAccess_CustomerReturns::ListForOrder);
}

// The shortages of hundreds of open orders plan every order's products down to their parts:
// they are made in slices from a state of their own, and other requests are answered between them.
HttpResponse getOrderShortages(const RouteContext &context)
{
    return snapshotSlices<BodySlices<COrderShortagesWriter>>(
        context,
        OutcomeAnswers(lcApi, QStringLiteral("working out what the open orders are short of"),
                       QStringLiteral("The orders could not be read.")),
        jsonBody<COrderShortagesWriter>);
}

// Carries one return through its callbacks: body fills request, execute reads it and has recorded
// filled, and done answers from recorded.
struct ReturnWork
{
    CustomerReturnRequest request;
    CDBRecord_CustomerReturn recorded;
};

CommandRoute<ReturnWork> returnCommand()
{
    CommandRoute<ReturnWork> route;
    // Returning std::nullopt raises no objection; the other returns give the answer that refuses
    // the request. The right to products can only be asked for once the lines are read, as it
    // depends on their "restock".
    route.body = [](const RouteContext &context, ReturnWork &work) -> GuardAnswer {
        QString error;
        if (!CustomerReturnRequestFromJson(context.body, work.request, error))
            return errorResponse(400, error);
        // Goods going back into stock make product lots.
        if (work.request.AnyRestock())
            return context.permitWhen(RightsArea::Products);
        // Reached when every line says "restock": false, or when there are no lines at all; the
        // number of lines is not checked here.
        return std::nullopt;
    };
    route.execute = [](const RouteContext &context, ReturnWork &work, QString &error) {
        const CustomerReturnRequest &request = work.request;
        // User and time come from the server's side, never from the body. work.recorded is an
        // output: the answer is built from it afterwards.
        return checkedWriteOutcome(CDBAccess_CustomerReturns::ReturnShipment(
            context.database(), context.argument(), request.shipmentId, request.lines, request.locations,
            request.reason, context.caller.userName, UtcNowMilliseconds(), work.recorded, error));
    };
    route.answers = [](const RouteContext &context, const ReturnWork &) {
        return orderStepAnswers(QStringLiteral("a return of customer order %1").arg(context.argument()),
                                context.argument());
    };
    // Needs the return that execute stored in work.recorded, so it makes sense only after a
    // successful write.
    route.done = [](const RouteContext &, ReturnWork &work) {
        return HttpResponse(QJsonObject{{QStringLiteral("return"), work.recorded.ToJson()},
                                        {QStringLiteral("message"), CustomerReturnMessage(work.recorded)}},
                            HttpResponse::StatusCode::Created);
    };
    return route;
}

// An empty list stands for everything outstanding. The body callback keeps out the other way to
// get one, a "lines" that holds no objects.
struct ShipWork
{
    QList<ShipRequestLine> lines;
};

CommandRoute<ShipWork> shipCommand()
{
    CommandRoute<ShipWork> route;
    route.body = [](const RouteContext &context, ShipWork &work) -> GuardAnswer {
        // {"lines": [5]} also ends in the 409 below: the element is no object and is passed over,
        // which leaves a named but empty list. {} passes with the same empty list, because there
        // namesLines is false.
        bool namesLines = false;
        work.lines = ShipRequestFromJson(context.body, namesLines);
        // An empty list would ship everything: only a body without "lines" asks for that.
        if (namesLines && work.lines.isEmpty())
            return errorResponse(409, QStringLiteral("Say how many to ship of at least one line."));
        return std::nullopt;
    };
    route.execute = [](const RouteContext &context, ShipWork &work, QString &error) {
        // An empty work.lines can only come from a body that did not name lines, so passing it on
        // as "ship everything" is what the client asked for.
        return checkedWriteOutcome(CDBAccess_CustomerOrders::Ship(context.database(), context.argument(), work.lines,
                                                                  context.caller.userName, UtcNowMilliseconds(),
                                                                  error));
    };
    route.answers = [](const RouteContext &context, const ShipWork &) {
        return orderStepAnswers(QStringLiteral("ship of customer order %1").arg(context.argument()),
                                context.argument());
    };
    // Nothing of the work is needed: the answer is the order's summary, found through the context.
    route.done = [](const RouteContext &context, ShipWork &) { return orderSummaryAnswer(context); };
    return route;
}

} // namespace

// The routes of server/sales/shippingroutes.h, in their order.
void ApiServer::registerShippingRoutes()
{
    // Shared by both list routes, whose handler reads through context.database().
    const RouteAccess view = RouteAccess::right(RightsArea::CustomerOrders, PermissionVerb::Read).withDatabase();
    addRoute(OrderStepPath + QStringLiteral("shipments"), HttpMethod::Get, view, getShipments);
    addRoute(OrderStepPath + QStringLiteral("returns"), HttpMethod::Get, view, getReturns);
    // The condition on the products right is only worded here; the test itself is AnyRestock() in
    // returnCommand's body callback. Change the two together, or the route's description no longer
    // matches what it enforces.
    addCommand(*this, OrderStepPath + QStringLiteral("return"), HttpMethod::Post,
               RouteAccess::right(RightsArea::CustomerOrders, PermissionVerb::Change)
                   .andRightWhen(RightsArea::Products, PermissionVerb::Change,
                                 QStringLiteral("when a line's \"restock\" is true (or absent)"))
                   .withBody()
                   .readingBody(bodyKeysOf(CustomerReturnRequestKeys())),
               returnCommand());
    // Covers all open orders, so the path has no order ID and does not start with OrderStepPath.
    addRoute(QStringLiteral("/api/order-shortages"), HttpMethod::Get,
             RouteAccess::right(RightsArea::CustomerOrders, PermissionVerb::Read)
                 .andRight(RightsArea::PartInventory, PermissionVerb::Read)
                 .withDatabase(),
             getOrderShortages);
    // The body may be blank, unlike a return's: a ship request without lines is complete, as it
    // asks for all that is outstanding.
    addCommand(*this, OrderStepPath + QStringLiteral("ship"), HttpMethod::Post,
               RouteAccess::right(RightsArea::CustomerOrders, PermissionVerb::Change)
                   .andRight(RightsArea::PartInventory, PermissionVerb::Change)
                   .withBodyUnlessBlank()
                   .readingBody(bodyKeysOf(ShipRequestKeys())),
               shipCommand());
}
