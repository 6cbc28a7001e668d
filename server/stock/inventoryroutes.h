#pragma once

#include <QJsonObject>
#include <QStringList>

// The "keys" array of a delete body as texts in order, empty ones skipped, each once.
QStringList readStockRowKeys(const QJsonObject &body);
