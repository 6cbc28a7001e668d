#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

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
// The same of the two values.
bool ReadScheduleOwner(const QString &table, const QString &key, CScheduleOwnerRequest &request, QString &error);
// From the PUT body, a member that is missing or no string read as empty; false with the 400
// message unless it names an owner, or a value cannot be stored.
bool ReadScheduleOwnerBody(const QJsonObject &body, CScheduleOwnerRequest &request, QString &error);
