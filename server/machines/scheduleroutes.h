#pragma once

#include "server/api/httpresponse.h"

#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

#include <optional>

class ApiServer;
class RouteContext;

// The routes of the machine schedule, registered by ApiServer::registerScheduleRoutes in
// this order:
//   GET    /api/schedule       ?from=&machine=: {"entries", "summary"} (view machines, then
//                              view assemblies)
//   GET    /api/schedule/job   ?table=assemblies|jobs&key=: the schedule view of one
//                              assembly or job (view that table, then view machines)
//   PUT    /api/schedule/job   {"ownerTable", "ownerId", "machineId", "startsAt"}: puts the
//                              planned machine down when missing and schedules the assembly,
//                              both or neither; answers the view (change that table, then
//                              view machines)
//   DELETE /api/schedule/job   ?table=&key=: takes it off; answers the view (change that
//                              table, then view machines)
// The /job routes name their table in the request: the caller is known (401) before the
// request is read (400), and the rights are asked after that (403), then the database.

// What a /job route is asked about.
struct CScheduleOwnerRequest
{
    QString ownerTable;
    QString ownerId;
    QString machineId; // PUT only
    QString startsAt;  // PUT only
};

// From the query's "table" and "key"; false with the 400 message unless they name one.
bool ReadScheduleOwnerQuery(const QUrlQuery &query, CScheduleOwnerRequest &request, QString &error);
// From the PUT body, a member that is missing or no string read as empty; false with the 400
// message unless it names an owner, or a value cannot be stored.
bool ReadScheduleOwnerBody(const QJsonObject &body, CScheduleOwnerRequest &request, QString &error);

class ScheduleRoutes
{
public:
    explicit ScheduleRoutes(ApiServer &api) : api(api) { }

    HttpResponse getSchedule(const RouteContext &context);
    HttpResponse getScheduleJob(const RouteContext &context);
    HttpResponse putScheduleJob(const RouteContext &context);
    HttpResponse deleteScheduleJob(const RouteContext &context);

private:
    // The table and key of the query, then guardOwner.
    std::optional<HttpResponse> readOwnerQuery(const RouteContext &context, CScheduleOwnerRequest &request);
    // The rights of a /job route on its table and the machines, then the database.
    std::optional<HttpResponse> guardOwner(const RouteContext &context, const CScheduleOwnerRequest &request);
    HttpResponse scheduleOwnerResponse(const RouteContext &context, const QString &ownerTable, const QString &ownerId);

    ApiServer &api;
};
