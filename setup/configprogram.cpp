#include "setup/configprogram.h"

QStringList elevatedArguments(const ConfigOptions &options)
{
    QStringList arguments{QStringLiteral("--elevated")};
    if (options.dataDirGiven)
        arguments << QStringLiteral("--data-dir") << options.dataDir;
    if (options.programGiven)
        arguments << QStringLiteral("--program") << options.program;
    return arguments;
}

QString settingsProblemText(bool otherRightsMayHelp, const QString &loadError)
{
    if (!otherRightsMayHelp)
        return loadError;
    // This system never asks for rights on the program's behalf: the user starts it with them.
    return QStringLiteral("The server's settings cannot be opened. Start this program as a user who may read and "
                          "change them - the one the server runs as, or root.\n\n%1")
        .arg(loadError);
}
