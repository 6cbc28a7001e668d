/*
 * Accepts whatever settings file it is given without reading it, and reports empty settings text.
 */
#include "server/app/serverconfig.h"

bool ServerConfig::readConfigFile(const QString &, QString &)
{
    return true;
}

QString ServerConfig::effectiveSettingsText() const
{
    return QString();
}
