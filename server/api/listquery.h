#pragma once

#include <QString>

#include "server/api/apiserver.h"
class QUrl;

// The page size of a list that asks for a search or a limit but names no usable limit.
constexpr int DefaultListLimit = 32;

// The list query of a collection route: true (paged) when the URL query has a "limit" or a
// "search" item, whatever their values. Then search is the decoded, trimmed "search" value
// (empty when absent) and limit the "limit" value clamped to 1..1000, or 32 when absent or
// no 32-bit decimal integer. Without either item nothing is written.
bool readListQuery(const QUrl &url, QString &search, int &limit);
// The same of a route that declares listQueryItems (RouteAccess::readingQuery).
bool readListQuery(const RouteContext &context, QString &search, int &limit);
// The items readListQuery reads, as a list route declares them.
QList<RouteInput> listQueryItems();
