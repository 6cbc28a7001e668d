#pragma once

#include <QJsonObject>
#include <QStringList>

struct RouteInput;

// The most keys one consequences or delete-several request names.
constexpr int MaxDeleteKeys = 500;

// The "keys" array of a consequences or delete body as texts in order: anything but an array
// reads as none, an element that is no text as an empty one, empty texts are skipped and a
// text already taken (exactly, with case) is skipped. Nothing is trimmed.
QStringList readDeleteKeys(const QJsonObject &body);
// The "keys" such a body holds, as a route that reads them declares it.
QList<RouteInput> deleteKeysInput();
