#pragma once

#include <QString>
#include <QStringList>

#include "server/config/serverconfig.h"

class QCommandLineOption;
class QCommandLineParser;

// What parseCommandLine found.
enum ParseResult : int {
    ParseOk = 0,      // the configuration is complete; run it or perform its action
    ParseRefused = 1, // the message holds why
    ParseShowText = 2 // the message holds the help text or the version line
};

// Fills the configuration from the settings file and the options (which override the file),
// finds the database settings file and runs the start checks. Prints nothing.
int parseCommandLine(ServerConfig &config, const QStringList &arguments, const QString &programPath, QString &message);

// A port option: 0 switches the listener off, any other port switches it on.
bool parsePortOption(const QCommandLineParser &parser, const QCommandLineOption &option, bool &enabled, int &port,
                     ServerConfig &config, QString &message);
