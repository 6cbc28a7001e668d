#include "setup/linuxservermachine.h"

#include "setup/serversetup.h"
#include "shared/instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

enum class Claim { Free, Held, Unknown };

// As much of a failed start's error output as a message shows.
constexpr qint64 MaxErrorOutput = 4096;

// Whether an instance's socket takes connections: only a running instance listens there, and
// a connection that says nothing and closes asks it for nothing. Unlike taking the lock for a
// moment, this can never make a starting instance believe another one holds its name.
Claim instanceClaim(const QString &name)
{
    const QByteArray path = instanceEndpointPath(instanceRuntimeFolder(), name);
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= int(sizeof address.sun_path))
        return Claim::Unknown;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Claim::Unknown;
    const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    const int code = errno;
    ::close(fd);
    if (result == 0)
        return Claim::Held;
    return code == ENOENT || code == ECONNREFUSED || code == ENOTDIR ? Claim::Free : Claim::Unknown;
}

// The server's own last sentence in its error output: the libraries it uses write there too.
QString serverSentence(const QString &errorOutput)
{
    const QStringList lines = errorOutput.split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(QLatin1String("VellartServer: ")))
            return cleanServerError(*line);
    }
    return QString();
}

bool processGone(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "pid (name) S ...": a process that ended but was not reaped yet is a zombie.
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// Both paths name one file: the same file through links, or the same cleaned path where one
// of them is not there.
bool sameFile(const QString &one, const QString &other)
{
    const QString oneCanonical = QFileInfo(one).canonicalFilePath();
    const QString otherCanonical = QFileInfo(other).canonicalFilePath();
    if (!oneCanonical.isEmpty() && !otherCanonical.isEmpty())
        return oneCanonical == otherCanonical;
    return QDir::cleanPath(QFileInfo(one).absoluteFilePath()) == QDir::cleanPath(QFileInfo(other).absoluteFilePath());
}

// Between two looks at a starting or stopping server. On the thread of the program's windows
// they go on being drawn and refreshed meanwhile; what a user types or clicks waits until the
// start or stop is over, so that nothing starts another one meanwhile.
void sleepMs(int ms)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        QThread::msleep(ulong(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

std::unique_ptr<ServerMachine> ServerMachine::local()
{
    return std::make_unique<LinuxServerMachine>();
}

QString LinuxServerMachine::notAvailableText(const QString &action)
{
    return QStringLiteral("%1 is not available on this system.").arg(action);
}

ServerMachine::ServiceState LinuxServerMachine::serviceState(const Service &service)
{
    switch (instanceClaim(service.name)) {
    case Claim::Free:
        return ServiceState::Stopped;
    case Claim::Unknown:
        return ServiceState::Unreadable;
    case Claim::Held:
        break;
    }
    QFile lock(QString::fromLocal8Bit(instanceLockPath(instanceRuntimeFolder(), service.name)));
    if (!lock.open(QIODevice::ReadOnly))
        return ServiceState::Unreadable;
    const InstanceClaim claim = parseInstanceClaim(lock.readAll());
    if (!claim.configFile.isEmpty() && !sameFile(claim.configFile, service.settingsPath))
        return ServiceState::OtherInstance;
    return claim.running ? ServiceState::Running : ServiceState::Starting;
}

bool LinuxServerMachine::startService(const Service &service, QString &error)
{
    const ServiceState before = serviceState(service);
    if (before == ServiceState::OtherInstance) {
        error = serviceStateText(before);
        return false;
    }
    qint64 pid = 0;
    // What the server says on its error output before it has a log (its settings, say) would be
    // lost: it goes to a file of its own, gone again when this start is judged.
    QTemporaryFile errorOutput(QDir(QDir::tempPath()).filePath(QStringLiteral("VellartServer-start-XXXXXX.txt")));
    if (before != ServiceState::Running && before != ServiceState::Starting) {
        if (!QFileInfo::exists(service.program)) {
            error =
                QStringLiteral("The server program was not found (%1).").arg(QDir::toNativeSeparators(service.program));
            return false;
        }
        QProcess process;
        process.setProgram(service.program);
        process.setArguments({QStringLiteral("--hidden"), QStringLiteral("--config"), service.settingsPath});
        process.setWorkingDirectory(service.dataDir);
        process.setStandardOutputFile(QProcess::nullDevice());
        if (errorOutput.open()) {
            errorOutput.close();
            process.setStandardErrorFile(errorOutput.fileName());
        }
        if (!process.startDetached(&pid)) {
            error = QStringLiteral("Starting the server did not work: the server program could not be started.");
            return false;
        }
    }
    // A server that ended (its start failed) will not come up: no need to wait the whole time.
    const bool started = waitForState([&] { return int(serviceState(service)); }, int(ServiceState::Running), sleepMs,
                                      limits.waitMs, limits.stepMs, [pid] { return processGone(pid); });
    if (!started && serviceState(service) == ServiceState::Starting) {
        // It runs and holds its name but does not serve yet (it waits for its address, say):
        // not a failed start.
        error = QStringLiteral("The server is still starting.");
        return false;
    }
    if (!started) {
        QString said;
        QFile file(errorOutput.fileName());
        if (file.open(QIODevice::ReadOnly))
            said = serverSentence(QString::fromLocal8Bit(file.read(MaxErrorOutput)));
        error = said.isEmpty() ? QStringLiteral("The server did not start. Its log says why.")
                               : QStringLiteral("The server did not start: %1").arg(said);
        return false;
    }
    return true;
}

bool LinuxServerMachine::stopService(const Service &service, QString &error)
{
    const ServiceState before = serviceState(service);
    // Its --stop would reach the server of the other folder, which holds the name.
    if (before == ServiceState::OtherInstance) {
        error = QStringLiteral("The server that runs under this server's name belongs to another data folder, and is "
                               "not stopped from here.");
        return false;
    }
    if (before != ServiceState::Stopped) {
        QProcess process;
        process.setWorkingDirectory(service.dataDir);
        process.start(service.program, {QStringLiteral("--config"), service.settingsPath, QStringLiteral("--stop")});
        const bool finished = process.waitForFinished(limits.stopRunMs);
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        const bool asked = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        // A server that ended meanwhile answers no stop request, and is stopped all the same.
        if (!asked && serviceState(service) != ServiceState::Stopped) {
            QString reason = finished ? cleanServerError(QString::fromUtf8(process.readAllStandardError()))
                                      : QStringLiteral("the server program did not answer.");
            if (reason.isEmpty())
                reason = process.errorString();
            error = QStringLiteral("Stopping the server did not work: %1").arg(reason);
            return false;
        }
    }
    if (!waitForState([&] { return int(serviceState(service)); }, int(ServiceState::Stopped), sleepMs, limits.waitMs,
                      limits.stepMs)) {
        error = QStringLiteral("The server did not stop in time.");
        return false;
    }
    return true;
}

QString LinuxServerMachine::serviceProgram(const QString &)
{
    return QString();
}

bool LinuxServerMachine::allowThroughFirewall(int, const QString &, QString &error, const QString &)
{
    error = notAvailableText(QStringLiteral("Changing the firewall"));
    return false;
}

bool LinuxServerMachine::firewallRuleExists(const QString &)
{
    return false;
}

bool LinuxServerMachine::firewallAvailable()
{
    return false;
}

bool LinuxServerMachine::markNetworksPrivate(QString &error)
{
    error = notAvailableText(QStringLiteral("Changing the network"));
    return false;
}

QStringList LinuxServerMachine::publicNetworks()
{
    return QStringList();
}

bool LinuxServerMachine::portInUse(int port)
{
    return tcpPortTaken(port);
}

bool LinuxServerMachine::folderUsableByService(const QString &)
{
    return true;
}

bool LinuxServerMachine::isElevated()
{
    return ::geteuid() == 0;
}

bool LinuxServerMachine::relaunchElevated(const QStringList &)
{
    return false;
}

bool LinuxServerMachine::runElevated(const QString &, const QStringList &)
{
    return false;
}
