#pragma once

#include "server/db/backupschedule.h"
#include "server/db/results.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

class IDatabaseConnection;

// What BackupManager::requestBackup answers.
namespace BackupRequestResult {
enum Code : int {
    Made = 0,
    NotPossible = 2, // not now: no database open, or the backup folder cannot be written
    Failed = 3
};
} // namespace BackupRequestResult
// Made is done, NotPossible refused, anything else a failure.
Outcome backupRequestOutcome(int result);

// What BackupManager::setSchedule answers.
namespace BackupScheduleResult {
enum Code : int { Stored = 0, BadInput = 1, DatabaseUnavailable = 2, DatabaseError = 3 };
} // namespace BackupScheduleResult
// Stored is done, BadInput refused, DatabaseUnavailable unavailable, anything else a failure.
Outcome backupScheduleOutcome(int result);

// Makes the scheduled and the requested backups of an SQLite database, one at a time on
// the server's thread, and answers how they stand. When the backup folder cannot be
// written it falls back to a folder beside the database.
class BackupManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int CheckIntervalMs = 60000;
    static constexpr int FirstCheckMs = 15000;
    // After a failed backup the next automatic try waits at least this long.
    static constexpr qint64 RetrySeconds = 900;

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
    // A BackupRequestResult.
    int requestBackup(const QString &who, QString &error);
    // A BackupScheduleResult.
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
