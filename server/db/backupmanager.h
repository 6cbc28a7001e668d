#pragma once

#include "server/db/backupschedule.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

class IDatabaseConnection;

// Makes the scheduled and the requested backups of an SQLite database, one at a time on
// the server's thread, and answers how they stand. When the backup folder cannot be
// written it falls back to a folder beside the database.
class BackupManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCheckIntervalMs = 60000;
    static constexpr int kFirstCheckMs = 15000;
    // After a failed backup the next automatic try waits at least this long.
    static constexpr qint64 kRetrySeconds = 900;

    explicit BackupManager(QObject *parent = nullptr);

    // Not owned; null when the server runs without a database.
    void setDatabase(IDatabaseConnection *database);
    void setFolder(const QString &folder);
    // Call after setFolder: a fallback that names the backup folder itself is dropped.
    void setFallbackFolder(const QString &folder);
    // How soon after start the first check runs and how often it runs afterwards; the
    // defaults are those of a running server, tests shorten them.
    void setCheckTimes(int firstCheckMs, int intervalMs);

    void start();
    void stop();

    bool canBackUp(QString &error) const;
    void checkFolder(bool logChanges);
    bool runBackup(const QString &reason, QString &error);
    // 0 made, 2 not possible, 3 failed.
    int requestBackup(const QString &who, QString &error);
    // 0 stored, 1 bad input, 2 database not available, 3 database error.
    int setSchedule(const QJsonObject &body, const QString &who, QString &error);
    QJsonObject statusJson();
    BackupState currentState(BackupSettings &settings);
    QString warningText();

public slots:
    void check();

private:
    bool databaseOpen() const;
    BackupSettings scheduleOrDefaults() const;
    QDateTime newestBackup() const;

    IDatabaseConnection *connection = nullptr;
    QString folder;
    QTimer timer;
    QTimer firstCheck;
    QString lastError;
    QDateTime lastFailure;
    QString fallbackFolder;
    QString folderProblem;
    bool folderChecked = false;
};
