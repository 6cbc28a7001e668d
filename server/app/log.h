#pragma once

#include <QString>
#include <QtGlobal>

// Where the log goes: standard error (console mode) and/or a file (empty: none).
struct LogOptions
{
    bool console = false;
    QString file;
};

// The process-wide log behind Qt's message handler: one line per message,
// "yyyy-MM-dd HH:mm:ss.zzz [LEVEL] message".
namespace Log {

// False only when a log file was asked for and cannot be opened; the handler is installed
// even then, so the console (when on) still gets every line.
bool install(const LogOptions &options, QString &error);
// Closes the file and opens it again under its configured path (after an outside rotation).
void reopen();
void shutdown();
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

} // namespace Log

// The message on one line: line breaks, tabs and other control characters become escapes.
QString escapeLogText(const QString &text);
