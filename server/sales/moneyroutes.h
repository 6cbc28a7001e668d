#pragma once

#include "server/api/httpresponse.h"
#include "server/api/routefamily.h"
#include <QJsonObject>

class ApiServer;
class RouteContext;

// The money routes, registered by ApiServer::registerMoneyRoutes in this order:
//   GET /api/currency   the currency in use, whether it was chosen, and every currency   (logged in)
//   PUT /api/currency   {"code": text} chooses the currency                              (administrators)
class MoneyRoutes : public ApiRouteFamily
{
public:
    using ApiRouteFamily::ApiRouteFamily;

    HttpResponse getCurrency(const RouteContext &context);
    HttpResponse putCurrency(const RouteContext &context);

private:
    // The currency in use with "chosen" and the whole table.
    QJsonObject currencyJson();
};
