#pragma once

#include "server/api/apiserver.h"
#include "server/api/outcome.h"

#include <QString>

// What the order routes (orderroutes.h) and the shipping routes (shippingroutes.h) share.

// How every order route answers the order engines' result codes: 404 for an order that is not
// there, 409 with the engine's sentence for a refusal, else status 500 with sentence after the
// warning "<doing> failed: <error>".
OutcomeAnswers orderAnswers(const QString &orderId, const QString &doing, const QString &sentence);

// The summary of the path's order with the order's JSON and its customer's name, as the summary
// route and every step that succeeded answer it.
HttpResponse orderSummaryAnswer(const RouteContext &context);
