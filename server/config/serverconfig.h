#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "shared/inivalues.h"
#include "shared/servername.h"

class QSettings;

// The program's version as shown by --version, the start line and the status answers.
inline constexpr char VellartVersionText[] = "0.2.4 Beta";

enum class RunMode : qint32 { Console = 0, Hidden = 1, Service = 2, Daemon = 3 };

enum class CommandAction : quint32 {
    None = 0,
    InstallService = 1,
    UninstallService = 2,
    Stop = 3,
    ListDbDrivers = 4,
    AddAdmin = 5,
    ListAdmins = 6,
};

// Every setting of one server instance. Filled once at start (defaults, then the
// settings file, then the command line) and only read afterwards.
struct ServerConfig
{
    RunMode mode = RunMode::Console;
    CommandAction action = CommandAction::None;
    QString addAdminUser;
    QString configFile;
    QString name = QStringLiteral("VellartServer");
    QString serverName;
    QString displayName = QStringLiteral("Vellart Inventory Server");
    QString description = QStringLiteral("Vellart Inventory background server.");
    bool autoStart = false;
    QString pidFile;
    QString logFile;
    QString workingDirectory;
    int heartbeatSeconds = 60;
    int waitForAddressSeconds = 120;
    bool httpsEnabled = true;
    QString httpsAddress = QStringLiteral("0.0.0.0");
    int httpsPort = 8443;
    QString certificate;
    QString privateKey;
    QString privateKeyPassphrase;
    QString pkcs12;
    QString pkcs12Passphrase;
    QString tlsBackend;
    bool httpEnabled = false;
    QString httpAddress = QStringLiteral("127.0.0.1");
    int httpPort = 8080;
    QString authToken;
    int sessionIdleMinutes = 480;
    int maxBodyBytes = 1048576;
    int requestsPerSecond = 300;
    int maxImageBytes = 5242880;
    int maxFileBytes = 20971520;
    bool discoveryEnabled = true;
    QString databaseConfigFile;
    QString backupFolder;
    QStringList serviceArguments;

    bool readConfigFile(const QString &path, QString &error);
    QString effectiveSettingsText() const;
};

// Readers of single values of an open settings file, in its current group. The error names
// the file, the section and the key.
bool readBoolSetting(QSettings &settings, const QString &key, bool &target, QString &error, const QString &filePath);
bool readIntSetting(QSettings &settings, const QString &key, int &target, int min, int max, QString &error,
                    const QString &filePath);

bool parseRunMode(const QString &text, ServerConfig &config);
QString runModeName(RunMode mode);

// Absolute, cleaned path of a value: relative ones are taken from the base folder.
QString resolveConfigPath(const QString &value, const QString &baseFolder);

QString serverDisplayName(const ServerConfig &config);
QString defaultServiceDisplayName(const QString &serverName);

// When this program was built; invalid or "unknown" when the build stamp cannot be read.
QDateTime buildDateTime();
QString dateTimeText();
