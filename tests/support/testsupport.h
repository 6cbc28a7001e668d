#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

class QLockFile;

namespace testsupport {

// How much longer a latency bound may be: the sanitizers slow every instruction down, so a
// bound that holds the product to a time is stretched there.
#ifdef VELLART_SANITIZED
constexpr int kLatencyScale = 4;
#else
constexpr int kLatencyScale = 1;
#endif

// Path of the server program built beside the tests.
QString serverBinary();

struct ProcessResult
{
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (with a deadline) in the given folder, feeding it stdin.
ProcessResult runProgram(const QString &program, const QStringList &args, const QString &workingDir,
                         const QByteArray &input = QByteArray(), int timeoutMs = 30000);

// Writes a text file, making its folder; returns the absolute path.
QString writeFile(const QString &path, const QByteArray &content);

// Takes a lock file that test programs started together share while one of them makes a
// cached thing. Polls every few milliseconds: QLockFile's own wait doubles its sleep up to
// seconds, and a crowd of programs queueing on one lock then waits far longer than the
// making takes. Only a lock whose program is gone is stale. False after a minute.
bool takeSharedLock(QLockFile &lock);

// Runs the event loop until done answers true or the deadline passes; false on the deadline.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace testsupport

// Readable QString values in test failure messages. Include this header in every test file of a
// program that compares texts, or the printers of the files differ.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
