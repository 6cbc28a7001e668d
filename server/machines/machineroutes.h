#pragma once

#include "server/api/httpresponse.h"
#include "server/db/fieldtable.h"

#include <QJsonObject>
#include <QString>

class RouteContext;

// The machine routes beside the generic record routes, registered by
// ApiServer::registerMachineRoutes in this order:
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

// What a status change asks for: texts whatever the body holds (a key that is missing or no
// text reads as empty); the status change itself judges them.
struct CMachineStatusBody
{
    QString Status;
    QString Reason;
};

const CDBFieldTable<CMachineStatusBody> &MachineStatusBodyFields();

class MachineRoutes
{
public:
    HttpResponse getMachineAttributeChoices(const RouteContext &context);
    HttpResponse getMachineTime(const RouteContext &context);
    HttpResponse putMachineStatus(const RouteContext &context);
    HttpResponse getMachineStatusHistory(const RouteContext &context);
};
