/*
 * Fills a ServerConfig from an INI settings file and turns run modes, paths, names and the build
 * stamp into values or text. readConfigFile walks the file section by section, starting from what
 * the fields already hold, and stops at the first value it cannot use. Paths and secrets are also
 * read as raw text, since the INI reader would change some of their characters. The small readers
 * work in the group that is open on the QSettings object, so beginGroup has to come before them.
 */
#include "server/config/serverconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QSysInfo>

namespace {

// One hour. The range check and its message both use this constant, so they cannot drift apart.
constexpr int MaxWaitForAddressSeconds = 3600;

// The fallback stands in only for a missing key; a key that is present but empty gives empty text
// and so overrides a default.
QString plainText(QSettings &settings, const QString &key, const QString &fallback)
{
    return settings.value(key, fallback).toString();
}

// A key that names a file or folder: a value holding a backslash is taken as written (the INI
// reader would take the backslashes for escapes), then made absolute against the file's folder.
QString pathValue(QSettings &settings, const QString &filePath, const QString &baseFolder, const QString &key,
                  const QString &value)
{
    // With the base folder C:/srv, the value logs\new.log would lose its "\n" to a line break in
    // the INI reader; read raw, it becomes C:/srv/logs/new.log. The group must be open, because it
    // names the section to search.
    const QString raw = rawIniValueOr(filePath, settings.group(), key, value);
    return resolveConfigPath(raw, baseFolder);
}

// Secrets are used exactly as written: the INI reader would split "a, b" into a list, cut the
// value at ";" and take backslashes for escapes. A value in double quotes is what a settings
// writer makes of such characters, so that one still goes through the INI reader.
QString secretValueOr(QSettings &settings, const QString &filePath, const QString &key, const QString &fallback)
{
    // Tells a missing key from an empty one: an empty secret in the file replaces the earlier
    // value, and only a missing key keeps it.
    bool found = false;
    const QString raw = readIniValue(filePath, settings.group(), key, &found);
    if (!found)
        return fallback;
    if (raw.startsWith(QLatin1Char('"')))
        return settingValueOr(settings, key, fallback);
    return raw;
}

// The name used in error messages, such as "Https/Port", since several sections have keys of the
// same name.
QString sectionKey(const QSettings &settings, const QString &key)
{
    return settings.group() + QLatin1Char('/') + key;
}

} // namespace

// After false the object is half filled: fields read before the bad value have changed already,
// the later ones have not. It is fit for use only after true.
bool ServerConfig::readConfigFile(const QString &path, QString &error)
{
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        error = QStringLiteral("cannot read config file %1 (%2)")
                    .arg(path, settings.status() == QSettings::FormatError ? QStringLiteral("format error")
                                                                           : QStringLiteral("access error"));
        return false;
    }
    const QString base = QFileInfo(path).absolutePath();

    // The early returns below leave a group open, which does no harm because settings is local and
    // ends with them.
    settings.beginGroup(QStringLiteral("Server"));
    if (settings.contains(QStringLiteral("Mode"))) {
        const QString text = plainText(settings, QStringLiteral("Mode"), QString());
        if (!parseRunMode(text, *this)) {
            // Path and text go into one arg call; in chained calls a "%2" inside the path would be
            // taken for a place to fill.
            error =
                QStringLiteral("%1: invalid Mode '%2' (expected console, hidden, service or daemon)").arg(path, text);
            return false;
        }
    }
    name = plainText(settings, QStringLiteral("Name"), name).trimmed();
    // Read as raw text, so that commas, semicolons and backslashes in a name survive. The section
    // is passed by name here and does not come from the open group.
    bool serverNameFound = false;
    const QString rawServerName =
        readIniValue(path, QStringLiteral("Server"), QStringLiteral("ServerName"), &serverNameFound);
    if (serverNameFound)
        serverName = trimmedServerName(rawServerName);
    // Checked even when the file has no ServerName, so a name that was set beforehand has to pass
    // as well. An empty answer means that the name is fine.
    const QString nameProblem = checkServerName(serverName);
    if (!nameProblem.isEmpty()) {
        error = QStringLiteral("%1: ServerName: %2").arg(path, nameProblem);
        return false;
    }
    // Has to follow the reading of serverName, from which the default is built: with ServerName
    // "Shop 2" and no DisplayName it is "Vellart Inventory Server (Shop 2)". Unlike the
    // description, an earlier displayName is not kept.
    displayName = plainText(settings, QStringLiteral("DisplayName"), defaultServiceDisplayName(serverName));
    description = plainText(settings, QStringLiteral("Description"), description);
    if (settings.contains(QStringLiteral("AutoStart"))) {
        const QString text = plainText(settings, QStringLiteral("AutoStart"), QString());
        if (!parseBoolWord(text, autoStart)) {
            error = QStringLiteral("%1: invalid AutoStart '%2' (expected true or false)").arg(path, text);
            return false;
        }
    }
    // The key is read twice: plainText supplies the decoded value or the current one, and
    // pathValue puts the raw text in its place where that holds a backslash. A current value that
    // is relative becomes absolute here too, even when the key is missing.
    pidFile = pathValue(settings, path, base, QStringLiteral("PidFile"),
                        plainText(settings, QStringLiteral("PidFile"), pidFile));
    logFile = pathValue(settings, path, base, QStringLiteral("LogFile"),
                        plainText(settings, QStringLiteral("LogFile"), logFile));
    workingDirectory = pathValue(settings, path, base, QStringLiteral("WorkingDirectory"),
                                 plainText(settings, QStringLiteral("WorkingDirectory"), workingDirectory));
    if (settings.contains(QStringLiteral("HeartbeatSeconds"))) {
        bool ok = false;
        // toInt takes the whole text or nothing, so "60s" and an empty value are errors rather
        // than 60 and 0. Zero itself is accepted.
        const int value = settings.value(QStringLiteral("HeartbeatSeconds")).toInt(&ok);
        if (!ok || value < 0) {
            error = QStringLiteral("%1: HeartbeatSeconds must be a number >= 0").arg(path);
            return false;
        }
        heartbeatSeconds = value;
    }
    if (settings.contains(QStringLiteral("WaitForAddressSeconds"))) {
        bool ok = false;
        const int value = settings.value(QStringLiteral("WaitForAddressSeconds")).toInt(&ok);
        // The field is written only after this check, so a refused value never reaches it.
        if (!ok || value < 0 || value > MaxWaitForAddressSeconds) {
            error = QStringLiteral("%1: WaitForAddressSeconds must be a number from 0 to %2")
                        .arg(path, QString::number(MaxWaitForAddressSeconds));
            return false;
        }
        waitForAddressSeconds = value;
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Https"));
    // The || stops at the first reader that fails, so the error text is that reader's. Port 0,
    // which would let the system choose a port, is outside the range.
    if (!readBoolSetting(settings, QStringLiteral("Enabled"), httpsEnabled, error, path)
        || !readIntSetting(settings, QStringLiteral("Port"), httpsPort, 1, 65535, error, path))
        return false;
    // Only trimmed; whether the text is a usable address is not checked here.
    httpsAddress = settingValueOr(settings, QStringLiteral("Address"), httpsAddress).trimmed();
    certificate = pathValue(settings, path, base, QStringLiteral("Certificate"),
                            settingValueOr(settings, QStringLiteral("Certificate"), certificate));
    privateKey = pathValue(settings, path, base, QStringLiteral("PrivateKey"),
                           settingValueOr(settings, QStringLiteral("PrivateKey"), privateKey));
    // Not trimmed here, unlike AuthToken below, because a space can be part of a passphrase.
    privateKeyPassphrase = secretValueOr(settings, path, QStringLiteral("PrivateKeyPassphrase"), privateKeyPassphrase);
    pkcs12 = pathValue(settings, path, base, QStringLiteral("Pkcs12"),
                       settingValueOr(settings, QStringLiteral("Pkcs12"), pkcs12));
    pkcs12Passphrase = secretValueOr(settings, path, QStringLiteral("Pkcs12Passphrase"), pkcs12Passphrase);
    tlsBackend = settingValueOr(settings, QStringLiteral("TlsBackend"), tlsBackend).trimmed();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Http"));
    // Enabled, Port and Address are also keys of the Https section; only the open group keeps the
    // two sets apart.
    if (!readBoolSetting(settings, QStringLiteral("Enabled"), httpEnabled, error, path)
        || !readIntSetting(settings, QStringLiteral("Port"), httpPort, 1, 65535, error, path))
        return false;
    httpAddress = settingValueOr(settings, QStringLiteral("Address"), httpAddress).trimmed();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Api"));
    // Spaces around the token are dropped, so a token of nothing but spaces counts as empty.
    authToken = secretValueOr(settings, path, QStringLiteral("AuthToken"), authToken).trimmed();
    // The upper bounds are 256 MiB for a body or a file and 64 MiB for an image, and 10080 minutes
    // are seven days. All of them fit an int, which is what readIntSetting converts to.
    if (!readIntSetting(settings, QStringLiteral("MaxBodyBytes"), maxBodyBytes, 1024, 268435456, error, path)
        || !readIntSetting(settings, QStringLiteral("MaxImageBytes"), maxImageBytes, 16384, 67108864, error, path)
        || !readIntSetting(settings, QStringLiteral("MaxFileBytes"), maxFileBytes, 16384, 268435456, error, path)
        || !readIntSetting(settings, QStringLiteral("RequestsPerSecond"), requestsPerSecond, 0, 100000, error, path)
        || !readIntSetting(settings, QStringLiteral("SessionIdleMinutes"), sessionIdleMinutes, 1, 10080, error, path))
        return false;
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Discovery"));
    if (!readBoolSetting(settings, QStringLiteral("Enabled"), discoveryEnabled, error, path))
        return false;
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Database"));
    // Trimmed before it is resolved, so that a blank value stays empty instead of turning into a
    // path under the base folder.
    databaseConfigFile =
        pathValue(settings, path, base, QStringLiteral("ConfigFile"),
                  settingValueOr(settings, QStringLiteral("ConfigFile"), databaseConfigFile).trimmed());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Backup"));
    backupFolder = pathValue(settings, path, base, QStringLiteral("Folder"),
                             settingValueOr(settings, QStringLiteral("Folder"), backupFolder).trimmed());
    settings.endGroup();

    // Set last, so it names a file only once that file was read to its end; effectiveSettingsText
    // shows "(none, defaults)" while it is empty.
    configFile = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return true;
}

// Made for showing, so it leaves out the passphrases and the token. A new setting that holds a
// secret must stay out of this list as well.
QString ServerConfig::effectiveSettingsText() const
{
    QStringList items;
    items << QStringLiteral("mode=%1").arg(runModeName(mode));
    items << QStringLiteral("name=%1").arg(name);
    items << QStringLiteral("server-name=\"%1\"").arg(productDisplayName(serverName, QSysInfo::machineHostName()));
    items << QStringLiteral("config=%1").arg(configFile.isEmpty() ? QStringLiteral("(none, defaults)") : configFile);
    if (!logFile.isEmpty())
        items << QStringLiteral("log=%1").arg(logFile);
    if (!pidFile.isEmpty())
        items << QStringLiteral("pid-file=%1").arg(pidFile);
    if (!workingDirectory.isEmpty())
        items << QStringLiteral("working-dir=%1").arg(workingDirectory);
    items << QStringLiteral("db-config=%1")
                 .arg(databaseConfigFile.isEmpty() ? QStringLiteral("(none)") : databaseConfigFile);
    // A listener that is switched off is left out altogether, so its configured address cannot be
    // mistaken for one in use.
    if (httpsEnabled)
        items << QStringLiteral("https=%1:%2").arg(httpsAddress, QString::number(httpsPort));
    if (httpEnabled)
        items << QStringLiteral("http=%1:%2").arg(httpAddress, QString::number(httpPort));
    items << QStringLiteral("discovery=%1").arg(discoveryEnabled ? QStringLiteral("on") : QStringLiteral("off"));
    return items.join(QStringLiteral(", "));
}

bool readBoolSetting(QSettings &settings, const QString &key, bool &target, QString &error, const QString &filePath)
{
    // A missing key is a success and leaves the target as it was, which is how defaults survive.
    if (!settings.contains(key))
        return true;
    const QString text = settings.value(key).toString();
    if (!parseBoolWord(text, target)) {
        error = QStringLiteral("%1: invalid %2 '%3' (expected true or false)")
                    .arg(filePath, sectionKey(settings, key), text);
        return false;
    }
    return true;
}

// Both bounds are allowed values. With the limits 1 and 65535, Port=70000 in the Https section
// fails with "Https/Port must be a number from 1 to 65535" and leaves the target alone; a missing
// key is no error.
bool readIntSetting(QSettings &settings, const QString &key, int &target, int min, int max, QString &error,
                    const QString &filePath)
{
    if (!settings.contains(key))
        return true;
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    if (!ok || value < min || value > max) {
        error = QStringLiteral("%1: %2 must be a number from %3 to %4")
                    .arg(filePath, sectionKey(settings, key), QString::number(min), QString::number(max));
        return false;
    }
    target = value;
    return true;
}

namespace {

// The words of the run modes, as read from the command line and shown in the status.
const struct
{
    // Has to be lower case, because parseRunMode lowers the text before it compares.
    const char *word;
    RunMode mode;
} ConfigRunModeWords[] = {
    {"console", RunMode::Console},
    {"hidden", RunMode::Hidden},
    {"service", RunMode::Service},
    {"daemon", RunMode::Daemon},
};

} // namespace

// Writes only config.mode, and only for a known word; any other text leaves the mode as it was.
// Case and surrounding spaces do not matter, so " Daemon " is daemon.
bool parseRunMode(const QString &text, ServerConfig &config)
{
    const QString word = text.trimmed().toLower();
    for (const auto &entry : ConfigRunModeWords) {
        if (word == QLatin1String(entry.word)) {
            config.mode = entry.mode;
            return true;
        }
    }
    return false;
}

// Uses the same table as parseRunMode, so each word given here can be read back. A mode without a
// row gives an empty text, so a new RunMode needs a row too.
QString runModeName(RunMode mode)
{
    for (const auto &entry : ConfigRunModeWords) {
        if (entry.mode == mode)
            return QString::fromLatin1(entry.word);
    }
    return QString();
}

QString resolveConfigPath(const QString &value, const QString &baseFolder)
{
    // Empty means that no path is set; joined to the base folder it would become that folder.
    if (value.isEmpty())
        return QString();
    // Settings files are shared with Windows installations; a backslash here is a separator.
    QString path = value;
    // Done before the test for a relative path, since outside Windows a backslash is an ordinary
    // character of a file name. With the base /srv/conf, "..\logs\a.log" becomes
    // /srv/conf/../logs/a.log and, cleaned, /srv/logs/a.log.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(path).isRelative())
        path = QDir(baseFolder).absoluteFilePath(path);
    return QDir::cleanPath(path);
}

// The same call makes the server-name item in effectiveSettingsText; the two have to change
// together.
QString serverDisplayName(const ServerConfig &config)
{
    return productDisplayName(config.serverName, QSysInfo::machineHostName());
}

QString defaultServiceDisplayName(const QString &serverName)
{
    // Runs of white space become one space, so "  Shop   2 " gives "(Shop 2)", and a name of
    // spaces alone gets no brackets.
    const QString simple = serverName.simplified();
    if (simple.isEmpty())
        return QStringLiteral("Vellart Inventory Server");
    return QStringLiteral("Vellart Inventory Server (%1)").arg(simple);
}

QDateTime buildDateTime()
{
    // The compiler pads a day below 10 with a second space, which simplified() removes so that "d"
    // matches. The C locale is needed because the month names are English whatever the system's
    // language. Both macros are filled when this source file is compiled, so a build that does not
    // recompile it keeps the earlier stamp.
    const QDate date = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    const QTime time = QTime::fromString(QString::fromLatin1(__TIME__).trimmed(), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

QString dateTimeText()
{
    // Local time without a zone, as the compiler wrote it.
    const QDateTime built = buildDateTime();
    return built.isValid() ? built.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("unknown");
}
