#pragma once

#include <QString>

#include <functional>

#include "server/app/log.h"
#include "server/config/serverconfig.h"

// Told once by runServer whether the server started (just before the event loop runs) or why
// it could not.
using StartReport = std::function<void(bool started, const QString &error)>;

// Texts for people on standard output; failures on standard error after "VellartServer: ".
void printOut(const QString &text);
void printError(const QString &text);

// An empty path passes untouched; a failure is logged.
bool changeToWorkingDirectory(const QString &path);

LogOptions logOptionsFor(const ServerConfig &config, const QString &programFolder);

// --install-service, --uninstall-service and --stop: prints the outcome, returns
// ExitCode::Success or Failure.
int performServiceAction(const ServerConfig &config);

// One run of the server in any mode: the application, ServerCore, the platform events and the
// event loop. Returns the run's exit code.
int runServer(int &argc, char **argv, const ServerConfig &config, const StartReport &report);
