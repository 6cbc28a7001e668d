#include "server/api/apiserver.h"

// Route families whose areas are not built yet register nothing. Each area deletes its
// line here when it brings its own registrar.

void ApiServer::registerPurchaseRoutes() { }
