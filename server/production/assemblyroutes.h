#pragma once

#include "server/api/apiserver.h"

// The routes of assemblies and templates beside their record routes, in this order:
//   GET /api/assembly-templates/<id>/cost  one build: its lines with what is free and their
//                                          costs, what it makes (view assemblyTemplates)
//   GET  /api/assemblies/<id>/parts        the assembly view: the assembly with what it
//                                          makes, its lines and costs (view assemblies)
//   GET /api/assemblies/<id>/lots          the lots each need of a planned assembly can come
//                                          from, with the suggested amounts (view assemblies
//                                          and partInventory)
//   POST /api/assemblies/<id>/substitute   {"partId", "substituteId"}: a line switched to a
//                                          substitute or back (change assemblies)
//   POST /api/assemblies/<id>/reserve      optional {"lots": [{"inventoryId", "quantity"}]}
//   POST /api/assemblies/<id>/release      (change assemblies and partInventory); each answers
//   POST /api/assemblies/<id>/build        the assembly view; a build takes {"location1" ..
//                                          "location4"} for the lots it makes
//   GET /api/assembly-costing              how assemblies are costed: {"averagePartCost",
//                                          "averageIntoPart", "chooseLots"} (logged in)
//   PUT /api/assembly-costing              any of those flags; the others keep theirs
//                                          (administrators)
// Registered by ApiServer::registerAssemblyRoutes (server/production/assemblyroutes.cpp).
