#pragma once

#include "server/db/tabletemplate.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class IDatabaseConnection;

// One row of VL_AuditLog.
struct CDBRecord_AuditEntry
{
    QString ID;
    QString UserName;
    QString Address;
    QString Action;
    QString Subject;
    QString Details;
    QString DateAdded;

    QJsonObject ToJson() const;
};

// The append-only log of who changed what. Nothing changes or deletes an entry.
class CDBAccess_AuditLog
{
public:
    static CDatabaseTableTemplate TableTemplate();

    // Texts are trimmed and cut to their column's size rather than refused. dateAdded is
    // stored as given: UTC with milliseconds, so entries sort by time as text.
    static bool Insert(IDatabaseConnection &connection, const QString &userName, const QString &address,
                       const QString &action, const QString &subject, const QString &details, const QString &dateAdded,
                       QString &error);
    // The newest entries first (limit brought into 1..1000); total counts every entry.
    static bool ReadPage(IDatabaseConnection &connection, int limit, QList<CDBRecord_AuditEntry> &entries, int &total,
                         QString &error);

    static QString fitText(const QString &text, int size);
};
