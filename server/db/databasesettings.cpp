/*
 * Fills a CDatabaseSettings from one section of an INI file and describes the result in a line of
 * text that leaves the password out. ReadDatabaseSettings goes through the keys in a fixed order,
 * because later steps depend on earlier ones: the driver decides the default InitSql and how
 * DatabaseName is resolved, and PasswordEnv replaces Password. Most values come through QSettings,
 * while text it would alter is read again raw from the file. A bad value ends the read with false
 * and an error text.
 */
#include "server/db/databasesettings.h"

#include "shared/inivalues.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>

namespace {

// True for a name that is a path on disk. ":memory:" and "file:" URIs have a meaning of their own
// to SQLite, which putting a directory in front would destroy.
bool IsSqliteFileName(const QString &name)
{
    return name != QLatin1String(":memory:") && !name.startsWith(QLatin1String("file:"));
}

// The INI reader ends an unquoted value at ';' and splits it at ',', which would cut a
// password or a list of statements short; an unquoted value is therefore taken exactly as
// written, a quoted one as the INI reader unquotes it.
QString UnquotedRawValueOr(QSettings &ini, const QString &path, const QString &key, const QString &fallback)
{
    const QString value = settingValueOr(ini, key, fallback);
    if (!ini.contains(key))
        return value;
    bool found = false;
    // Needs the section's group to be open on ini, since ini.group() tells the raw reader where to
    // look.
    const QString raw = readIniValue(path, ini.group(), key, &found);
    if (!found || raw.startsWith(QLatin1Char('"')))
        return value;
    return raw;
}

} // namespace

// With a host it reads like "QPSQL app@db1:5432/main"; a port of 0 is left out, and without a host
// the port and slash are too.
QString CDatabaseSettings::Description() const
{
    QString text = Driver + QLatin1Char(' ');
    if (!UserName.isEmpty())
        text += UserName + QLatin1Char('@');
    if (!HostName.isEmpty()) {
        text += HostName;
        if (Port > 0)
            text += QLatin1Char(':') + QString::number(Port);
        text += QLatin1Char('/');
    }
    // A connection string may carry credentials.
    text += DatabaseName.contains(QLatin1Char('=')) ? QStringLiteral("(connection string)") : DatabaseName;
    return text;
}

QStringList AvailableSqlDrivers()
{
    return QSqlDatabase::drivers();
}

// Values already in settings serve as defaults for absent keys, except InitSql under SQLite. After
// false, settings may hold some of the new values, so the caller should not use it.
bool ReadDatabaseSettings(CDatabaseSettings &settings, const QString &path, QString &error, const QString &section)
{
    // QSettings reports no error for a file that does not exist, so without this check a wrong
    // path would pass as an empty configuration.
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("database config file not found: %1").arg(path);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        error = QStringLiteral("cannot read database config file %1 (%2)")
                    .arg(path, ini.status() == QSettings::FormatError ? QStringLiteral("format error")
                                                                      : QStringLiteral("access error"));
        return false;
    }
    ini.beginGroup(section);

    // An absent key counts as success and leaves the field as it was.
    const auto readBoolKey = [&](const QString &key, bool &field) {
        if (!ini.contains(key))
            return true;
        const QString text = ini.value(key).toString();
        if (parseBoolWord(text, field))
            return true;
        error = QStringLiteral("%1: invalid %2 '%3' (expected true or false)").arg(path, key, text);
        return false;
    };
    const auto textValue = [&](const QString &key, const QString &fallback) {
        // Keeps a value with a backslash (a Windows path, an instance name) as written.
        const QString value = settingValueOr(ini, key, fallback);
        return rawIniValueOr(path, section, key, value).trimmed();
    };

    if (!readBoolKey(QStringLiteral("Enabled"), settings.Enabled)
        || !readBoolKey(QStringLiteral("Required"), settings.Required)
        || !readBoolKey(QStringLiteral("InitializeSchema"), settings.InitializeSchema))
        return false;

    if (ini.contains(QStringLiteral("Driver")))
        settings.Driver = DriverNameFromWord(ini.value(QStringLiteral("Driver")).toString());
    // Catches both an empty Driver key and an absent one with no default from the caller.
    if (settings.Driver.isEmpty()) {
        error = QStringLiteral("%1: Driver must not be empty").arg(path);
        return false;
    }

    settings.DatabaseName = textValue(QStringLiteral("DatabaseName"), settings.DatabaseName);
    settings.HostName = textValue(QStringLiteral("HostName"), settings.HostName);
    settings.UserName = settingValueOr(ini, QStringLiteral("UserName"), settings.UserName);
    settings.Password = UnquotedRawValueOr(ini, path, QStringLiteral("Password"), settings.Password);
    settings.ConnectOptions = settingValueOr(ini, QStringLiteral("ConnectOptions"), settings.ConnectOptions).trimmed();
    settings.PingSql = settingValueOr(ini, QStringLiteral("PingSql"), settings.PingSql).trimmed();

    if (ini.contains(QStringLiteral("Port"))) {
        const QString text = ini.value(QStringLiteral("Port")).toString().trimmed();
        int port = 0;
        bool ok = true;
        // "Port=" with nothing after it gives 0, just as "Port=0" does; "70000" or "abc" is
        // refused.
        if (!text.isEmpty())
            port = text.toInt(&ok, 10);
        if (!ok || port < 0 || port > 65535) {
            error = QStringLiteral("%1: Port must be a number from 0 to 65535").arg(path);
            return false;
        }
        settings.Port = port;
    }

    // Must follow the reading of Password, which it overrides. A variable that is not set is an
    // error rather than a fallback to Password.
    const QString passwordEnv = settingValueOr(ini, QStringLiteral("PasswordEnv"), QString()).trimmed();
    if (!passwordEnv.isEmpty()) {
        const QByteArray name = passwordEnv.toLocal8Bit();
        if (!qEnvironmentVariableIsSet(name.constData())) {
            error = QStringLiteral("%1: PasswordEnv names the environment variable '%2', which is not set")
                        .arg(path, passwordEnv);
            return false;
        }
        settings.Password = qEnvironmentVariable(name.constData());
    }

    // A present key replaces the whole list, even when empty, so the foreign key default below
    // then no longer applies. Blank parts are dropped: "A; ;B;" gives the two statements A and B.
    if (ini.contains(QStringLiteral("InitSql"))) {
        settings.InitSql.clear();
        const QStringList parts =
            UnquotedRawValueOr(ini, path, QStringLiteral("InitSql"), QString()).split(QLatin1Char(';'));
        for (const QString &part : parts) {
            const QString statement = part.trimmed();
            if (!statement.isEmpty())
                settings.InitSql.append(statement);
        }
    } else if (settings.Driver == QLatin1String("QSQLITE")) {
        // SQLite leaves foreign keys unenforced unless each connection turns them on.
        settings.InitSql = QStringList{QStringLiteral("PRAGMA foreign_keys = ON")};
    }
    ini.endGroup();

    // A relative file is taken from the config file's directory, not the working directory:
    // "../data/a.db" in /etc/app/db.ini becomes /etc/data/a.db. The empty name is excluded because
    // it would resolve to the directory itself and slip past the check below.
    if (settings.Driver == QLatin1String("QSQLITE") && !settings.DatabaseName.isEmpty()
        && IsSqliteFileName(settings.DatabaseName) && QDir::isRelativePath(settings.DatabaseName)) {
        settings.DatabaseName = QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(settings.DatabaseName));
    }

    // A disabled database may go without a name.
    if (settings.Enabled && settings.DatabaseName.isEmpty()) {
        error = QStringLiteral("%1: DatabaseName must be set").arg(path);
        return false;
    }
    settings.SourceFile = path;
    return true;
}
