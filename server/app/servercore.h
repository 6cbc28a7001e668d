#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class ApiServer;
class BackupManager;
class DiscoveryResponder;
class IDatabaseConnection;
struct ServerConfig;

// The heartbeat interval in milliseconds, clamped to what a timer can hold.
int heartbeatIntervalMs(int seconds);

// Holds a running server together: starts its parts in order, keeps it alive from the
// heartbeat, reopens the log on request and takes everything down in the opposite order.
class ServerCore : public QObject
{
    Q_OBJECT

public:
    explicit ServerCore(const ServerConfig &config, QObject *parent = nullptr);
    ~ServerCore() override;

    bool start(QString &error);
    void stop();

public slots:
    void reload();
    void heartbeat();

signals:
    // Work beside the thread has ended and freed its memory there (BackupManager::endedBeside).
    void freedBeside();

private:
    bool openDatabase(QString &error);
    bool initializeSchema(QString &error);
    void checkDatabase();
    QString databaseStateText() const;
    bool runSchemaBuild(QString &error);
    void workOutKeptAnswers();

    const ServerConfig &config;
    // Null while no database is configured. Declared before the parts that hold plain
    // pointers to it, so it outlives them.
    std::unique_ptr<IDatabaseConnection> database;
    std::unique_ptr<ApiServer> api;
    std::unique_ptr<BackupManager> backups;
    std::unique_ptr<DiscoveryResponder> discovery;
    QTimer heartbeatTimer;
    QElapsedTimer uptime;
    bool started = false;
    bool schemaPending = false;
};
