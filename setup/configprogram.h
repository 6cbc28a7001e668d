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

// The message when the settings could not be loaded; otherRightsMayHelp tells whether the file
// is there and could not be opened by a user without root's rights.
QString settingsProblemText(bool otherRightsMayHelp, const QString &loadError);
