/*
 * Builds the names and texts by which a running instance is found. The stop name gives the socket
 * path, that path gives the lock path, and the claim text goes into the lock file, where
 * parseInstanceClaim reads it back. Whoever looks for an instance must use the same folder and
 * name, or the paths do not meet.
 */
#include "shared/instancelock.h"

#include <QCryptographicHash>
#include <QList>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QString instanceStopName(const QString &instanceName)
{
    QString name = instanceName.isEmpty() ? QStringLiteral("VellartServer") : instanceName;
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    // A slash would name another folder here.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("VellartServer.%1.Stop").arg(name);
}

QByteArray instanceRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return runtime + "/vellart";
    return "/tmp/vellart-" + QByteArray::number(uint(::geteuid()));
}

QByteArray instanceEndpointPath(const QByteArray &folder, const QString &instanceName)
{
    QByteArray path = folder + '/' + instanceStopName(instanceName).toUtf8();
    // sun_path has 108 bytes on Linux, so a path of up to 101 bytes stays readable; a longer one
    // takes the hash form, whose file name has a fixed length.
    if (path.size() < int(sizeof(sockaddr_un::sun_path)) - 6)
        return path;
    const QByteArray hash = QCryptographicHash::hash(instanceName.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + "/VellartServer." + hash.left(32) + ".Stop";
}

QByteArray instanceLockPath(const QByteArray &folder, const QString &instanceName)
{
    return instanceEndpointPath(folder, instanceName) + ".lock";
}

namespace {

const QByteArray ConfigKey = "config=";

} // namespace

QByteArray instanceClaimText(const QString &configFile)
{
    // A line break in a path would end the line early: such a path is not recorded.
    if (configFile.isEmpty() || configFile.contains(QLatin1Char('\n')))
        return QByteArray();
    return ConfigKey + configFile.toUtf8() + '\n';
}

InstanceClaim parseInstanceClaim(const QByteArray &text)
{
    InstanceClaim claim;
    // split() takes the line breaks away, so the mark is compared without its own.
    const QByteArray mark = QByteArray(instanceRunningMark).chopped(1);
    for (const QByteArray &line : text.split('\n')) {
        // Once a path is set, later config lines are passed over.
        if (line.startsWith(ConfigKey) && claim.configFile.isEmpty())
            claim.configFile = QString::fromUtf8(line.mid(ConfigKey.size()));
        else if (line == mark)
            claim.running = true;
    }
    return claim;
}
