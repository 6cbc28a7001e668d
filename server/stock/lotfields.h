#pragma once

#include <QString>
#include <QStringList>

// The rules that part lots and product lots share for their location fields and unit cost.

// The JSON key of location field index (0 to 3): "location1" to "location4".
QString LocationKey(int index);
// The non-empty trimmed fields joined by " / ", as people read a place.
QString LocationText(const QStringList &fields);
// Empty, or a decimal of at most 7 integer digits and 6 decimals; else false with the
// sentence for people.
bool CheckUnitCostText(const QString &text, QString &error);
