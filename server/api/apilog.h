#pragma once

#include <QHostAddress>
#include <QLoggingCategory>
#include <QString>

class RefusalLogThrottle;

Q_DECLARE_LOGGING_CATEGORY(lcApi)

// The one line every request gives: "%1 %2 %3 -> %4" (address, method, path, status). The path
// is the client's: past clippedClientText's length it is cut. A refusal of a request without a
// login (a 401, or any refusal of a request that sent no credentials) is logged like the others
// for the first few of each minute from its address, and counted after that by the throttle
// of the server that answered it (none: every one is logged).
void logRequestLine(const QHostAddress &remoteAddress, const QString &method, const QString &path, int status,
                    bool sentCredentials, RefusalLogThrottle *throttle);
// Logs the refusals the throttle counted per address for the minutes that have ended (all of
// them when everything is asked), one line each. The HTTP server calls it now and then.
void logRefusalSummaries(RefusalLogThrottle &throttle, bool everything = false);

// A text a client sent, as a log line carries it: the first 200 characters, and when there were
// more, "… (N characters)" after them.
QString clippedClientText(const QString &text);
