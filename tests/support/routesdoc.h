#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

namespace testsupport {

// One right the list of routes (docs/routes.md) names for a route: the JSON key of its verb in
// a group's permissions ("read", "add", "change", "delete"), its area, and whether it is asked
// only on some requests (named with "when").
struct DocumentedRight
{
    QString verbKey;
    QString area;
    bool onSomeRequests = false;
};

// The rights the row of route ("POST /api/...") names in the list at docPath, every one; a
// test failure when the row is not there or names no rights.
QList<DocumentedRight> DocumentedRights(const QString &docPath, const QString &route);
// The permissions of a group that holds rights, as POST /api/groups takes them.
QJsonArray PermissionsOf(const QList<DocumentedRight> &rights);

} // namespace testsupport
