#pragma once

#include <QString>
#include <QStringList>

// What the setup program's start decides, apart from its widgets.

// The options of the command line as given: a value only counts when its option was there.
struct ConfigOptions
{
    QString dataDir;
    bool dataDirGiven = false;
    QString program;
    bool programGiven = false;
    bool elevated = false;
    bool uninstall = false;
};

// The arguments of the copy started with an administrator's rights: "--elevated", and the data
// folder and the program only as they were given, so the copy finds its own defaults again.
QStringList elevatedArguments(const ConfigOptions &options);

// The message when the settings could not be loaded; opened tells whether the file could be
// opened for reading before.
QString settingsProblemText(bool opened, const QString &loadError);
