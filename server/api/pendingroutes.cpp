#include "server/api/apiserver.h"

// Route families whose areas are not built yet register nothing. Each area deletes its
// line here when it brings its own registrar.

// The nineteen main record types, in this order: parts, categories, part, product and
// machine attribute groups, manufacturer part numbers, manufacturers, customers, suppliers,
// machine groups, machines, customer orders, purchase orders, waste types, assembly
// templates, jobs, job templates, assemblies, products.
void ApiServer::registerMainRecordRoutes() {}

void ApiServer::registerImageRoutes() {}
void ApiServer::registerFileRoutes() {}
void ApiServer::registerInventoryRoutes() {}
void ApiServer::registerContactRoutes() {}
void ApiServer::registerMachineRoutes() {}
void ApiServer::registerAssemblyRoutes() {}
void ApiServer::registerOrderRoutes() {}
void ApiServer::registerPurchaseRoutes() {}
void ApiServer::registerScheduleRoutes() {}
void ApiServer::registerCloneRoutes() {}
void ApiServer::registerProductStockRoutes() {}
void ApiServer::registerMoneyRoutes() {}
void ApiServer::registerPlanRoutes() {}
