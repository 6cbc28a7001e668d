#pragma once

#include <QJsonObject>
#include <QString>

// What a /job route is asked about.
struct CScheduleOwnerRequest
{
    QString ownerTable;
    QString ownerId;
    QString machineId; // PUT only
    QString startsAt;  // PUT only
};

// From the values of the query's "table" and "key"; false with the 400 message unless they
// name one.
bool ReadScheduleOwner(const QString &table, const QString &key, CScheduleOwnerRequest &request, QString &error);
// From the PUT body, a member that is missing or no string read as empty; false with the 400
// message unless it names an owner, or a value cannot be stored.
bool ReadScheduleOwnerBody(const QJsonObject &body, CScheduleOwnerRequest &request, QString &error);

// The routes of the machine schedule, in this order:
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
// request is read (400), and the rights are asked after that (403), then the database (their
// body step).
// Registered by ApiServer::registerScheduleRoutes (server/machines/scheduleroutes.cpp).
