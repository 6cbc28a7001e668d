/*
 * Installs itself as Qt's message handler for its lifetime and stores each message with its type,
 * for tests to query.
 */
#include "support/logcapture.h"

namespace testsupport {

namespace {
LogCapture *active = nullptr;
}

LogCapture::LogCapture()
{
    // Set before the handler is installed, since the static handler finds its object only through
    // this pointer and drops messages without it.
    active = this;
    previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
    active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (!active)
        return;
    // Qt calls the handler on whichever thread logs, so entries is touched only under the mutex.
    QMutexLocker lock(&active->mutex);
    active->entries.append({type, message});
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&mutex);
    QStringList out;
    for (const Entry &e : entries)
        out.append(e.text);
    return out;
}

QStringList LogCapture::lines(QtMsgType type) const
{
    QMutexLocker lock(&mutex);
    QStringList out;
    for (const Entry &e : entries) {
        if (e.type == type)
            out.append(e.text);
    }
    return out;
}

QStringList LogCapture::matching(const QString &text) const
{
    QStringList out;
    // lines() locks and returns a copy; locking here as well would deadlock, as QMutex is not
    // recursive.
    for (const QString &line : lines()) {
        if (line.contains(text))
            out.append(line);
    }
    return out;
}

void LogCapture::clear()
{
    QMutexLocker lock(&mutex);
    entries.clear();
}

} // namespace testsupport
