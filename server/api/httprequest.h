#pragma once

// The request type every route handler takes. Handlers name only HttpRequest, so the HTTP
// layer under them can change without touching the route families.

#include <QHttpServerRequest>

using HttpRequest = QHttpServerRequest;
using HttpMethod = QHttpServerRequest::Method;
