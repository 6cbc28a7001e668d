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

QString settingsProblemText(bool opened, const QString &loadError)
{
    if (opened)
        return loadError;
    return QStringLiteral("The server's settings cannot be opened. On the PC the server is installed on, start this "
                          "program and allow it when Windows asks.\n\n%1")
        .arg(loadError);
}
