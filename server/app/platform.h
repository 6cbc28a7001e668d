#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Everything of the server that talks to the operating system outside Qt: the command line,
// the program's path, error texts, the console, and the delivery of stop and reload requests
// (from signals, from --stop run by another process, from the service control) to the server.
namespace Platform {

enum class Event : int { Stop = 0, Reload = 1 };

// Called on a platform thread under the platform mutex: it may only log and post queued calls.
using EventCallback = std::function<void(Event)>;

QStringList commandLineArguments(int argc, char **argv);
QString executablePath();
// The system's message for an error number, followed by " (error N)".
QString systemErrorText(int code);
QByteArray toUtf8(const QString &text);
QString fromUtf8(const QByteArray &text);
// One argument made ready for a Windows command line (the rule its argument splitter follows).
QString quoteArgument(const QString &argument);

bool relaunchInClassicConsole();
void setConsoleIcon();
void restoreConsoleIcon();
void detachConsole();
// One line from standard input: without echo on a terminal when hiding, else read to the line
// end with a carriage return dropped. readAnything reports whether any character came.
QString readPassword(const QString &prompt, bool hide, bool &readAnything);
// The same on given descriptors; the prompt goes to promptFd when input is a terminal.
QString readPasswordFrom(int inputFd, int promptFd, const QString &prompt, bool hide, bool &readAnything);

// One handler per process. Outside service mode it also claims the instance name: a second
// instance of the same name fails here. The claim names the settings file it runs with.
bool installEventHandler(EventCallback callback, const QString &instanceName, QString &error,
                         const QString &configFile = QString());
void removeEventHandler();
bool stopRequested();
// Asks the running console or hidden instance of that name to stop; does not wait for it.
bool requestStop(const QString &instanceName, const QString &pidFile, QString &message);
// The pid file setting has no effect on this platform: nothing is written.
bool writePidFile(const QString &pidFile, QString &error);

// The name under which an instance can be found by --stop.
QString stopEventName(const QString &instanceName);
// Marks the claimed instance as started and serving, for those who look at its claim (the setup
// tool tells a starting server from a running one by it); nothing when no name is claimed.
void markInstanceStarted();

// Hands one event to the installed callback under the platform mutex. A stop sets the stop
// flag and, with no callback installed, stays pending for the next install; a reload without
// a callback is dropped.
void raiseEvent(Event event);
void setServiceMode(bool on);
bool serviceMode();

} // namespace Platform
