#include "server/app/platform.h"

#include "shared/instancelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

// Linux stand-ins for the Windows facilities: the named stop event becomes a per-user lock
// file (one instance per name) plus a local socket that --stop connects to, both in a folder
// only this user can enter; the console control handler becomes SIGINT/SIGTERM (stop) and
// SIGHUP (reload), read by the watcher thread from a self-pipe.

namespace Platform {
namespace {

constexpr char StopRequestText[] = "stop\n";
constexpr char StopAnswerText[] = "ok\n";
constexpr int StopAnswerTimeoutMs = 5000;

struct State
{
    std::mutex mutex; // guards callback and pendingStop
    EventCallback callback;
    bool pendingStop = false;
    std::atomic<bool> serviceMode{false};

    // Used by the server's thread only (install and remove).
    bool installed = false;
    int lockFd = -1;
    int listenFd = -1;
    QByteArray socketPath;
    QByteArray lockPath;
    // The length of the claim text at the lock file's start.
    off_t claimLength = 0;
    int quitPipe[2] = {-1, -1};
    std::thread watcher;
};

State &platformState()
{
    static State instance;
    return instance;
}

// Set by every stop request, the signal handler included, and never cleared.
std::atomic<bool> stopFlag{false};

// Written by the signal handler, read by the watcher; made once and kept for the process, so a
// signal that comes while no handler is installed waits in the pipe for the next install.
int signalPipe[2] = {-1, -1};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets an atomic flag");

extern "C" void onSignal(int signo)
{
    const int savedErrno = errno;
    if (signo != SIGHUP)
        stopFlag.store(true);
    const unsigned char byte = static_cast<unsigned char>(signo);
    if (signalPipe[1] >= 0) {
        const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

bool installSignalHandlers(QString &error)
{
    if (signalPipe[0] >= 0)
        return true;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = systemErrorText(errno);
        return false;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signo : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signo, &action, nullptr);
    return true;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A folder that only this user can enter; XDG_RUNTIME_DIR when the session has one.
bool runtimeFolder(bool create, QByteArray &folder, QString &error)
{
    folder = instanceRuntimeFolder();
    struct stat info;
    if (create && ::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(folder), systemErrorText(errno));
        return false;
    }
    if (::lstat(folder.constData(), &info) != 0) {
        error = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(folder), systemErrorText(errno));
        return false;
    }
    // Anyone who could write here could stop the server or pose as it.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        error = QStringLiteral("%1 is not a folder private to this user").arg(QString::fromLocal8Bit(folder));
        return false;
    }
    return true;
}

QByteArray endpointPath(const QByteArray &folder, const QString &instanceName)
{
    return instanceEndpointPath(folder, instanceName);
}

bool fillAddress(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= int(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

bool waitReadable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&entry, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Reads what a --stop client sends and answers it; true when it asked for a stop.
bool serveStopClient(int listenFd)
{
    const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return false;
    QByteArray request;
    char buffer[16];
    while (request.size() < int(sizeof StopRequestText) && !request.endsWith('\n') && waitReadable(client, 1000)) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, int(got));
    }
    const bool stop = request == StopRequestText;
    if (stop)
        ::send(client, StopAnswerText, sizeof StopAnswerText - 1, MSG_NOSIGNAL);
    ::close(client);
    return stop;
}

void stopWatcher(int quitFd, int listenFd)
{
    for (;;) {
        pollfd fds[3] = {{quitFd, POLLIN, 0}, {signalPipe[0], POLLIN, 0}, {listenFd, POLLIN, 0}};
        const int count = listenFd >= 0 ? 3 : 2;
        if (::poll(fds, nfds_t(count), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents & POLLIN) {
            unsigned char received[32];
            const ssize_t got = ::read(signalPipe[0], received, sizeof received);
            for (ssize_t i = 0; i < got; ++i)
                raiseEvent(received[i] == SIGHUP ? Event::Reload : Event::Stop);
        }
        if (count == 3 && (fds[2].revents & POLLIN) && serveStopClient(listenFd))
            raiseEvent(Event::Stop);
    }
}

// Claims the instance name: the lock is held for as long as the instance runs, and the socket
// is made only under it, so a stale socket of a crashed instance is simply replaced.
bool claimInstance(const QString &instanceName, const QString &configFile, QString &error)
{
    State &s = platformState();
    QByteArray folder;
    QString folderError;
    if (!runtimeFolder(true, folder, folderError)) {
        error = QStringLiteral("cannot create stop event: ") + folderError;
        return false;
    }
    const QByteArray socketPath = endpointPath(folder, instanceName);
    const QByteArray lockPath = instanceLockPath(folder, instanceName);
    int lockFd = -1;
    // The lock file is removed when an instance ends; a lock taken on a file that was removed
    // meanwhile claims nothing, so try again on the file that is there now.
    for (;;) {
        lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd < 0) {
            error = QStringLiteral("cannot create stop event: ") + systemErrorText(errno);
            return false;
        }
        if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(lockFd);
            if (code == EWOULDBLOCK)
                error =
                    QStringLiteral("an instance named '%1' is already running (stop it with --stop)").arg(instanceName);
            else
                error = QStringLiteral("cannot create stop event: ") + systemErrorText(code);
            return false;
        }
        struct stat held;
        struct stat named;
        if (::fstat(lockFd, &held) == 0 && ::stat(lockPath.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            // A crashed instance may have left its running mark: this one has not started yet.
            // Its settings file goes first, the running mark after it once it serves.
            const QByteArray claimText = instanceClaimText(configFile);
            if (::ftruncate(lockFd, 0) != 0
                || ::pwrite(lockFd, claimText.constData(), size_t(claimText.size()), 0) != claimText.size()) {
                error = QStringLiteral("cannot create stop event: ") + systemErrorText(errno);
                ::close(lockFd);
                return false;
            }
            s.claimLength = claimText.size();
            break;
        }
        ::close(lockFd);
    }
    sockaddr_un address;
    fillAddress(socketPath, address);
    ::unlink(socketPath.constData());
    const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listenFd, 4) != 0) {
        error = QStringLiteral("cannot create stop event: ") + systemErrorText(errno);
        if (listenFd >= 0)
            ::close(listenFd);
        ::unlink(lockPath.constData());
        ::close(lockFd);
        return false;
    }
    s.lockFd = lockFd;
    s.listenFd = listenFd;
    s.socketPath = socketPath;
    s.lockPath = lockPath;
    return true;
}

void releaseInstance()
{
    State &s = platformState();
    if (s.listenFd >= 0) {
        // Still under the lock: the socket removed is ours, not a newer instance's.
        ::unlink(s.socketPath.constData());
        closeFd(s.listenFd);
    }
    if (s.lockFd >= 0)
        ::unlink(s.lockPath.constData());
    closeFd(s.lockFd);
    s.socketPath.clear();
    s.lockPath.clear();
}

} // namespace

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString systemErrorText(int code)
{
    char buffer[256] = {};
    const char *text = ::strerror_r(code, buffer, sizeof buffer);
    QString message = QString::fromLocal8Bit(text);
    while (!message.isEmpty()
           && (message.endsWith(QLatin1Char('\n')) || message.endsWith(QLatin1Char('\r'))
               || message.endsWith(QLatin1Char(' ')) || message.endsWith(QLatin1Char('.'))))
        message.chop(1);
    return message + QStringLiteral(" (error %1)").arg(code);
}

QByteArray toUtf8(const QString &text)
{
    return text.toUtf8();
}

QString fromUtf8(const QByteArray &text)
{
    return QString::fromUtf8(text);
}

QString quoteArgument(const QString &argument)
{
    static const QString special = QStringLiteral(" \t\n\v\"");
    bool plain = !argument.isEmpty();
    for (const QChar c : argument)
        plain = plain && !special.contains(c);
    if (plain)
        return argument;
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        quoted += QString(c == QLatin1Char('"') ? backslashes * 2 + 1 : backslashes, QLatin1Char('\\'));
        quoted += c;
        backslashes = 0;
    }
    quoted += QString(backslashes * 2, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}

// No classic console host to hand over to, and no console window to decorate or leave.
bool relaunchInClassicConsole()
{
    return false;
}

void setConsoleIcon() { }

void restoreConsoleIcon() { }

void detachConsole() { }

QString readPassword(const QString &prompt, bool hide, bool &readAnything)
{
    std::fflush(stdout);
    return readPasswordFrom(STDIN_FILENO, STDOUT_FILENO, prompt, hide, readAnything);
}

QString readPasswordFrom(int inputFd, int promptFd, const QString &prompt, bool hide, bool &readAnything)
{
    readAnything = false;
    if (::fcntl(inputFd, F_GETFD) < 0)
        return QString();
    QByteArray line;
    if (!::isatty(inputFd)) {
        // A pipe or a file: no prompt; bytes up to the line feed, carriage returns dropped.
        char c;
        for (;;) {
            const ssize_t got = ::read(inputFd, &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            readAnything = true;
            if (c == '\n')
                break;
            if (c != '\r')
                line.append(c);
        }
        return QString::fromUtf8(line);
    }

    const QByteArray promptBytes = prompt.toUtf8();
    if (!promptBytes.isEmpty()) {
        const ssize_t ignored = ::write(promptFd, promptBytes.constData(), size_t(promptBytes.size()));
        (void)ignored;
    }
    termios saved;
    bool echoOff = false;
    if (hide && ::tcgetattr(inputFd, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ICANON;
        echoOff = ::tcsetattr(inputFd, TCSANOW, &quiet) == 0;
    }
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(inputFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        readAnything = true;
        const QByteArray chunk(buffer, int(got));
        const int end = chunk.indexOf('\n');
        line.append(end < 0 ? chunk : chunk.left(end));
        if (end >= 0)
            break;
    }
    line.replace('\r', QByteArray());
    if (echoOff)
        ::tcsetattr(inputFd, TCSANOW, &saved);
    if (hide) {
        const ssize_t ignored = ::write(promptFd, "\n", 1);
        (void)ignored;
    }
    return QString::fromUtf8(line);
}

QString stopEventName(const QString &instanceName)
{
    return instanceStopName(instanceName);
}

void markInstanceStarted()
{
    State &s = platformState();
    if (s.lockFd < 0)
        return;
    const ssize_t ignored = ::pwrite(s.lockFd, instanceRunningMark, sizeof instanceRunningMark - 1, s.claimLength);
    (void)ignored;
}

void raiseEvent(Event event)
{
    State &s = platformState();
    if (event == Event::Stop)
        stopFlag.store(true);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.callback)
        s.callback(event);
    else if (event == Event::Stop)
        s.pendingStop = true;
}

bool installEventHandler(EventCallback callback, const QString &instanceName, QString &error, const QString &configFile)
{
    State &s = platformState();
    if (s.installed) {
        error = QStringLiteral("event handler already installed");
        return false;
    }
    if (!s.serviceMode.load() && !claimInstance(instanceName, configFile, error))
        return false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.callback = std::move(callback);
        if (s.pendingStop) {
            s.pendingStop = false;
            s.callback(Event::Stop);
        }
    }
    QString signalError;
    if (!installSignalHandlers(signalError) || ::pipe2(s.quitPipe, O_CLOEXEC) != 0) {
        error = QStringLiteral("cannot create stop event: ")
                + (signalError.isEmpty() ? systemErrorText(errno) : signalError);
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.callback = nullptr;
        }
        releaseInstance();
        return false;
    }
    s.watcher = std::thread(stopWatcher, s.quitPipe[0], s.listenFd);
    s.installed = true;
    return true;
}

void removeEventHandler()
{
    State &s = platformState();
    if (!s.installed)
        return;
    const char quit = 'q';
    const ssize_t ignored = ::write(s.quitPipe[1], &quit, 1);
    (void)ignored;
    if (s.watcher.joinable())
        s.watcher.join();
    closeFd(s.quitPipe[0]);
    closeFd(s.quitPipe[1]);
    releaseInstance();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.callback = nullptr;
    }
    s.installed = false;
}

bool stopRequested()
{
    return stopFlag.load();
}

bool requestStop(const QString &instanceName, const QString &, QString &message)
{
    const QString notRunning = QStringLiteral("no running console/hidden instance named '%1' in this session "
                                              "(a service is stopped with: sc stop %1)")
                                   .arg(instanceName);
    QByteArray folder;
    QString folderError;
    sockaddr_un address;
    if (!runtimeFolder(false, folder, folderError) || !fillAddress(endpointPath(folder, instanceName), address)) {
        message = notRunning;
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        message = QStringLiteral("cannot signal instance '%1': %2").arg(instanceName, systemErrorText(errno));
        return false;
    }
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        message = notRunning;
        return false;
    }
    // The answer only says that the instance took the request, not that it has ended.
    QByteArray answer;
    int code = 0;
    if (::send(fd, StopRequestText, sizeof StopRequestText - 1, MSG_NOSIGNAL) < 0) {
        code = errno;
    } else {
        char buffer[8];
        while (!answer.endsWith('\n') && waitReadable(fd, StopAnswerTimeoutMs)) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            answer.append(buffer, int(got));
        }
        if (answer != StopAnswerText)
            code = ETIMEDOUT;
    }
    ::close(fd);
    if (code != 0) {
        message = QStringLiteral("cannot signal instance '%1': %2").arg(instanceName, systemErrorText(code));
        return false;
    }
    message = QStringLiteral("stop requested for instance '%1'").arg(instanceName);
    return true;
}

bool writePidFile(const QString &, QString &)
{
    return true;
}

void setServiceMode(bool on)
{
    platformState().serviceMode.store(on);
}

bool serviceMode()
{
    return platformState().serviceMode.load();
}

} // namespace Platform
