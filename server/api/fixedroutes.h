#pragma once

#include "server/api/apiserver.h"

// The server's own routes, registered first, in this order:
//   GET  /api/health                the server answers                     (anybody)
//   GET  /upnp/description.xml      the device description, only while
//                                   discovery is on                        (anybody)
//   GET  /api/status                the status, detailed for administrators (logged in)
//   GET  /api/pairing               the setup code of this server          (logged in)
//   POST /api/echo                  the body as received                   (logged in)
//   GET  /api/db/status             the driver and the tables              (administrators)
// Registered by ApiServer::registerFixedRoutes (server/api/fixedroutes.cpp).
