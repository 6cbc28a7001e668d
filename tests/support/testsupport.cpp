/*
 * Helpers that wait with a time limit or touch the system: a shared lock file, child programs,
 * files, and conditions that need the event loop. The waits report a timeout through their result,
 * not as a test failure, so callers must check it.
 */
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

namespace testsupport {

bool takeSharedLock(QLockFile &lock)
{
    // Zero turns off staleness by age, so a slow maker keeps its lock.
    lock.setStaleLockTime(0);
    QDeadlineTimer deadline(60000);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

QString serverBinary()
{
    return QStringLiteral(VELLART_SERVER_BINARY);
}

ProcessResult runProgram(const QString &program, const QStringList &args, const QString &workingDir,
                         const QByteArray &input, int timeoutMs)
{
    ProcessResult result;
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.start(program, args);
    // A program that did not start leaves the defaults: exitCode -1 and finished false.
    if (!process.waitForStarted(timeoutMs))
        return result;
    if (!input.isEmpty())
        process.write(input);
    // Sends end of input; a program that reads stdin to its end would otherwise run into the
    // timeout.
    process.closeWriteChannel();
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString writeFile(const QString &path, const QByteArray &content)
{
    QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QFile file(info.absoluteFilePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return info.absoluteFilePath();
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // done() is asked before the deadline, so a condition already true passes even with a timeout
    // of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace testsupport
