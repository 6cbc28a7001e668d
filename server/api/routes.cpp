#include "server/api/apiserver.h"

// The router tries rules in the order they were added and the first match answers, so
// this order is part of the API.
void ApiServer::registerRoutes()
{
    registeredRoutes.clear();
    rules.clear();

    registerFixedRoutes();
    registerMainRecordRoutes();
    registerImageRoutes();
    registerFileRoutes();
    registerAttributeRoutes();
    registerInventoryRoutes();
    registerContactRoutes();
    registerBackupRoutes();
    registerMachineRoutes();
    registerAssemblyRoutes();
    registerJobRoutes();
    registerShippingRoutes();
    registerOrderRoutes();
    registerPurchaseRoutes();
    registerScheduleRoutes();
    registerCloneRoutes();
    registerProductStockRoutes();
    registerMoneyRoutes();
    registerPlanRoutes();
    registerAccountRoutes();
}
