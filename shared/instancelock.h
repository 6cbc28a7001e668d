#pragma once

#include <QByteArray>
#include <QString>

// Where a server instance that runs on this machine holds its claim: a lock file held for as
// long as it runs and a local socket that --stop connects to, both in a folder private to the
// user. The server makes them; the setup tool reads them to tell whether an instance runs.

// "VellartServer.<name>.Stop"; an empty name is the default instance's.
QString instanceStopName(const QString &instanceName);
// XDG_RUNTIME_DIR/vellart when the session has that folder, else /tmp/vellart-<user id>.
QByteArray instanceRuntimeFolder();
// The socket's path in that folder; a name too long for a socket address is replaced by its
// hash.
QByteArray instanceEndpointPath(const QByteArray &folder, const QString &instanceName);
QByteArray instanceLockPath(const QByteArray &folder, const QString &instanceName);

// What the lock file holds once the instance has started and serves, after its claim text.
inline constexpr char instanceRunningMark[] = "running\n";

// The lock file's first line from the claim on: the settings file the instance runs with, so
// that a server of another data folder that took the same name is told apart from this one's.
QByteArray instanceClaimText(const QString &configFile);

// What a lock file says: the settings file of the instance that holds it (empty when it does
// not say) and whether it serves yet.
struct InstanceClaim
{
    QString configFile;
    bool running = false;
};
InstanceClaim parseInstanceClaim(const QByteArray &text);
