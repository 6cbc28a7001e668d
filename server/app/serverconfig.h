/*
 * Carries the values that decide how a server process runs: its run mode, an optional one-off
 * command and the defaults for listeners, limits, database and backups. ServerCore keeps a
 * reference to the struct, not a copy, so the object must outlive the core.
 */
#pragma once

#include <QString>
#include <QStringList>

class QSettings;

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
    // Below 1 the heartbeat timer is never started, and with it go the periodic database ping and
    // reconnect.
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
    // 1024 * 1024 bytes, so 1 MiB; the image and file limits below are 5 and 20 times that.
    int maxBodyBytes = 1048576;
    int requestsPerSecond = 300;
    int maxImageBytes = 5242880;
    int maxFileBytes = 20971520;
    bool discoveryEnabled = true;
    // Empty means that the server runs without a database.
    QString databaseConfigFile;
    // Empty selects the "backups" folder beside an SQLite file.
    QString backupFolder;
    QStringList serviceArguments;

    bool readConfigFile(const QString &path, QString &error);
    QString effectiveSettingsText() const;
};
