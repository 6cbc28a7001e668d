#pragma once

#include <QHostAddress>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcApi)

// The one line every request gives: "%1 %2 %3 -> %4" (address, method, path, status).
void logRequestLine(const QHostAddress &remoteAddress, const QString &method, const QString &path, int status);
