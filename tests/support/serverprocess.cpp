/*
 * Runs the server as a child process in a temporary folder and lets a test configure it, wait on
 * it and read its output. start() builds the command line from the files and fields as they stand
 * at that moment, so the setters and ini writers come before it. The log and exit waits go through
 * waitUntil(), which drains the pipes into out and err, tests a condition and sleeps in a local
 * event loop until something changes. Neither buffer is cleared, so text seen once stays visible
 * to later waits.
 */
#include "support/serverprocess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <functional>

namespace testsupport {

// Port 0 lets the system choose; a return of 0 means that no loopback port could be bound.
quint16 freeTcpPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

ServerProcess::ServerProcess()
    : name(QStringLiteral("test-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16)))
{
    process.setWorkingDirectory(dir.path());
}

ServerProcess::~ServerProcess()
{
    // This runs before the members are destroyed, so the program is killed before its database and
    // then its folder are removed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString ServerProcess::folder() const
{
    return dir.path();
}

QString ServerProcess::filePath(const QString &fileName) const
{
    return dir.filePath(fileName);
}

void ServerProcess::writeServerIni(const QByteArray &content)
{
    writeFile(filePath(QStringLiteral("VellartServer.ini")), content);
}

void ServerProcess::writeDatabaseIni(const QByteArray &content)
{
    writeFile(filePath(QStringLiteral("VellartDB.ini")), content);
}

// Creates the database first and writes the ini only once it is ready. A second call replaces, and
// so destroys, the earlier database.
bool ServerProcess::useDatabase(DbBackend backend, QString *error, bool initializeSchema)
{
    ownDatabase = CTestDatabase::Create(backend);
    if (error)
        *error = ownDatabase->Error();
    if (!ownDatabase->Ready())
        return false;
    writeDatabaseIni(ownDatabase->IniText(initializeSchema));
    return true;
}

void ServerProcess::setInstanceName(const QString &instance)
{
    name = instance;
}

QString ServerProcess::instanceName() const
{
    return name;
}

void ServerProcess::setLogToFile(bool on)
{
    logToFile = on;
}

void ServerProcess::setLauncher(const QStringList &launcher)
{
    launcherCommand = launcher;
}

QString ServerProcess::logFilePath() const
{
    return filePath(QStringLiteral("logs/server.log"));
}

bool ServerProcess::start(const QStringList &arguments)
{
    QStringList all;
    if (QFile::exists(filePath(QStringLiteral("VellartServer.ini"))))
        all << QStringLiteral("--config") << filePath(QStringLiteral("VellartServer.ini"));
    if (!name.isEmpty())
        all << QStringLiteral("--name") << name;
    if (logToFile)
        all << QStringLiteral("--log-file") << logFilePath();
    all << arguments;
    // With the launcher {"ip", "netns", "exec", "N"}, the program started is ip, and its arguments
    // are netns exec N, the server binary and then the server's own arguments.
    if (launcherCommand.isEmpty())
        process.start(serverBinary(), all);
    else
        process.start(launcherCommand.first(), launcherCommand.mid(1) + QStringList{serverBinary()} + all);
    return process.waitForStarted(15000);
}

void ServerProcess::collect()
{
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();
}

bool ServerProcess::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    // Output arrives by signal, and so do the writes to the log file and its folder (where
    // the file appears). The tick only bounds a wait on a change the watcher missed and the
    // deadline, so long waits do not read the log over and over.
    QFileSystemWatcher watcher;
    const QString log = logFilePath();
    const QString logFolder = QFileInfo(log).absolutePath();
    // The watcher takes only paths that exist and drops a file that is removed, so this runs again
    // each round: first the temporary folder, then logs once it appears, then the log file.
    auto watchLog = [&] {
        if (!logToFile)
            return;
        for (const QString &folder : {QFileInfo(logFolder).absolutePath(), logFolder}) {
            if (!watcher.directories().contains(folder) && QFileInfo::exists(folder))
                watcher.addPath(folder);
        }
        if (!watcher.files().contains(log) && QFileInfo::exists(log))
            watcher.addPath(log);
    };
    QTimer tick;
    tick.setInterval(250);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, &QEventLoop::quit);
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    tick.start();
    for (;;) {
        watchLog();
        collect();
        // The condition is tested before the deadline, so even a timeout of 0 gets one look.
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        // A program that has ended, or was not started, writes nothing more, so one last look
        // decides without waiting out the deadline.
        if (process.state() == QProcess::NotRunning) {
            collect();
            return done();
        }
        // Never past the deadline, whatever the tick.
        tick.setInterval(deadline.isForever() ? 250 : int(qBound(qint64(1), deadline.remainingTime(), qint64(250))));
        // With 90 ms left the tick is set to 90, with 3000 ms left to 250.
        loop.exec();
    }
}

bool ServerProcess::waitForLog(const QString &text, int timeoutMs)
{
    return waitUntil([&] { return allText().contains(text); }, timeoutMs);
}

bool ServerProcess::waitForLog(const QRegularExpression &pattern, int timeoutMs)
{
    QRegularExpression multiline = pattern;
    // The text searched is one long string, so ^ and $ need this option to match at each line.
    multiline.setPatternOptions(pattern.patternOptions() | QRegularExpression::MultilineOption);
    return waitUntil([&] { return multiline.match(allText()).hasMatch(); }, timeoutMs);
}

bool ServerProcess::waitForExit(int timeoutMs)
{
    return waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
}

bool ServerProcess::isRunning() const
{
    return process.state() != QProcess::NotRunning;
}

qint64 ServerProcess::pid() const
{
    return process.processId();
}

void ServerProcess::sendSignal(int signalNumber)
{
    // processId() is 0 when nothing runs, and kill() with 0 would signal the test program's own
    // process group.
    if (process.processId() > 0)
        ::kill(pid_t(process.processId()), signalNumber);
}

// Means something only after the program has ended; -1 stands for an end by crash or signal.
int ServerProcess::exitCode() const
{
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString ServerProcess::standardOutput()
{
    collect();
    return QString::fromLocal8Bit(out);
}

QString ServerProcess::standardError()
{
    collect();
    return QString::fromLocal8Bit(err);
}

QString ServerProcess::logText() const
{
    QFile file(logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The three texts are joined by source, not by time, so the order of two matches across them says
// nothing about which came first.
QString ServerProcess::allText()
{
    collect();
    return logText() + QString::fromLocal8Bit(err) + QString::fromLocal8Bit(out);
}

ProcessResult ServerProcess::runProgram(const QStringList &arguments, const QByteArray &input, int timeoutMs) const
{
    return testsupport::runProgram(serverBinary(), arguments, dir.path(), input, timeoutMs);
}

// The result is that of the stopping command; waitForExit() tells when this program itself has
// gone.
ProcessResult ServerProcess::requestStop() const
{
    return runProgram({QStringLiteral("--stop"), QStringLiteral("--name"), name});
}

} // namespace testsupport
