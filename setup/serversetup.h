#pragma once

#include "setup/inidocument.h"
#include "setup/servermachine.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The setup tool's view of one server instance: its data folder, the server program and its
// settings file. It reads what the window shows, writes the few settings the tool may change,
// finds the other instances of this PC, checks what a user types, runs the server program and
// the installation script, and reads the backups, the log and the certificate.
class ServerSetup
{
public:
    struct Instance
    {
        QString serviceName;
        QString serverName;
        QString dataDir;
        QString address;
        int port = 0;
        bool primary = false;
    };

    struct HttpsSettings
    {
        QString address = QStringLiteral("0.0.0.0");
        int port = 8443;
        bool discovery = true;
    };

    struct BackupInfo
    {
        QString folder;
        QString ownFolder;
        QDateTime newest;
    };

    // How long runs of other programs may take, in milliseconds; tests shorten them.
    struct TimeLimits
    {
        int programStartMs = 10000;
        int programFinishMs = 120000;
        int programKillWaitMs = 5000;
        int versionMs = 10000;
        int scriptStartMs = 10000;
        int scriptFinishMs = 180000;
    };

    ServerSetup(const QString &dataDir, const QString &program);
    ServerSetup(const ServerSetup &) = delete;
    ServerSetup &operator=(const ServerSetup &) = delete;

    QString dataDir;
    QString program;
    IniDocument settings;
    TimeLimits limits;

    bool load(QString &error);
    QString settingsPath() const;
    QString resolvePath(const QString &path) const;
    QString serviceName() const;
    QString configuredServerName() const;
    QString displayName() const;
    bool isFirstServer() const;
    QString primaryDataDir() const;
    HttpsSettings httpsSettings() const;
    QList<QPair<QString, QString>> networkChoices() const;
    // The instance's service as ServerMachine knows it.
    ServerMachine::Service service() const;
    // Why the server cannot start with its address: the sentence when it is set to one address
    // that this PC does not have (any more); empty otherwise.
    QString addressProblem() const;

    bool saveHttpsSettings(const HttpsSettings &https, QString &error);
    bool setServerName(const QString &name, QString &error);
    bool setBackupFolder(const QString &folder, QString &error);
    bool keepBackupsHere(QString &error);

    static QString serversFolder(const QString &dataDir);
    static QList<Instance> instances(const QString &primaryDataDir);
    static void readInstance(QList<Instance> &list, const QString &folder, bool primary);
    static QStringList removedServerFolders(const QString &dataDir);
    static int suggestedPort(const QList<Instance> &instances);
    static QString suggestedUserName();
    static QString checkNewServer(const QString &name, const QString &address, int port,
                                  const QList<Instance> &instances);
    static QString checkHttpsSettings(const HttpsSettings &https);
    static QString checkLogin(const QString &userName, const QString &password, const QString &repeated);

    // Runs of the server program and the installation script.
    bool runServerProgram(const QStringList &arguments, const QByteArray &input, QString &output, QString &error,
                          int &exitCode) const;
    bool createLogin(const QString &userName, const QString &password, QString &message) const;
    bool listAdmins(QStringList &names, QString &error) const;
    QString programVersion() const;
    bool addInstance(const QString &name, const QString &address, int port, QString &newDataDir, QString &error) const;
    bool removeInstance(QString &error) const;
    bool repair(QString &error) const;
    bool installedByInstaller() const;
    QString serviceProblem(const QString &serviceProgram) const;
    bool uninstall(bool removeData, QString &error) const;
    QString programFolder() const;

    // Readings of the backups, the log and the certificate.
    BackupInfo backupInfo() const;
    // The driver the instance's database settings name, as the server names it ("postgres" is
    // QPSQL); empty when they cannot be read.
    QString databaseDriver() const;
    // Whether the server makes backups of the instance's database: it copies only a database
    // that is a file. Taken as yes when the database settings cannot be read.
    bool backsUpItsDatabase() const;
    QString logFilePath() const;
    QString lastStartFailure() const;
    QByteArray certificatePem(QString &error) const;
    QJsonObject setupInfo() const;

private:
    QString databaseSettingsPath() const;
    QString databaseValue(const QString &key) const;
    // A value of the settings as the server takes it: the line the server's reader of that key
    // uses, of a key written twice or in another letter case.
    QString serverValue(const QString &section, const QString &key, const QString &fallback = QString()) const;
    // Loads the file afresh, sets the keys and saves it; only then replaces the settings here.
    bool writeSettings(const QList<QPair<QString, QPair<QString, QString>>> &values, QString &error);
};

bool parseSettingsBool(const QString &text, bool fallback);
// Which of the server's readers reads the key: its own line reader the server name and the
// passphrase, its settings reader every other key.
IniDocument::Reader serverReader(const QString &section, const QString &key);
QString defaultServiceName();
QString serviceNameSlug(const QString &serverName);
QString newServiceName(const QString &serverName, const QStringList &namesTaken);

// The first server's data folder and the server program of this installation.
QString defaultDataDir();
QString defaultProgramPath();

// Runs of the server program and the installation script.
QString cleanServerError(const QString &text);
// The names of a --list-admins output, trimmed, in order, blank lines left out.
QStringList parseAdminList(const QString &output);
// The version words of a --version output ("VellartServer 0.2.4 Beta (built ...)").
QString parseProgramVersion(const QString &output);
// The last line of a script's output that is not blank, trimmed; "no reason was given." else.
QString scriptFailureReason(const QString &output);
struct ScriptLimits
{
    int startMs = 10000;
    int finishMs = 180000;
};
bool runSetupScript(const QString &programFolder, const QStringList &arguments, const QString &actionName,
                    QString &error, const QString &primaryDataDir = QString(), const ScriptLimits &limits = {});
QStringList addInstanceArguments(const QString &serviceName, const QString &name, const QString &address, int port);
QStringList removeInstanceArguments(const QString &serviceName);
QStringList uninstallArguments(const QString &scriptCopy, bool removeData, qint64 processId,
                               const QString &programFolder, const QString &primaryDataDir);
// The script's file name and the variable that names the first server's folder to it.
QString setupScriptName();
inline constexpr char setupDataDirVariable[] = "VELLART_SETUP_DATA_DIR";

// Readings.
QDateTime newestBackupTime(const QString &folder);
QString backupStatusText(const ServerSetup::BackupInfo &info, bool usable, const QDateTime &nowUtc);
// What is true of backups for a database the server makes none of, named by its driver.
QString noBackupsText(const QString &driver);
bool backupFolderUnusable(const QString &folder, bool usable);
QString findLastStartFailure(const QString &logText);
QString startFailureText(const QString &failure);
// The last bytes of a log file, at most the limit, as UTF-8; empty when it cannot be read.
QString readLogTail(const QString &path, qint64 limit = 262144);
