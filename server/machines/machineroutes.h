#pragma once

#include "server/db/fieldtable.h"

#include <QString>

// What a status change asks for: texts whatever the body holds (a key that is missing or no
// text reads as empty); the status change itself judges them.
struct CMachineStatusBody
{
    QString Status;
    QString Reason;
};

const CDBFieldTable<CMachineStatusBody> &MachineStatusBodyFields();

// The machine routes beside the generic record routes, in this order:
//   GET /api/machine-attribute-choices      {"names": [{"name", "values"}], "groups": [names]}
//                                           (view machines)
//   GET /api/machine-time?year=             the machine time of a year: {"year", "rows",
//                                           "totalHours", "totalCost"} (view machines, then
//                                           view assemblies)
//   PUT /api/machines/<id>/status           {"status", "reason"}: changes the status and
//                                           writes its history row; answers the machine
//                                           (change machines)
//   GET /api/machines/<id>/status-history   ?limit= (1 to 1000, else 100): {"machineId",
//                                           "status", "history" newest first, "total"}
//                                           (view machines)
// Registered by ApiServer::registerMachineRoutes (server/machines/machineroutes.cpp).
