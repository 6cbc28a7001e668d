#pragma once

#include "server/db/backupschedule.h"
#include "server/db/results.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class IDatabaseConnection;

// One backup, from its begin (BackupManager::runBackup) to its end on the server's thread.
struct BackupRun
{
    bool ended = false;
    bool made = false; // once ended
    QString error;     // why it was not made
};

// What BackupManager::requestBackup answers, and a requested backup comes to.
namespace BackupRequestResult {
enum Code : int {
    Made = 0,
    Begun = 1,       // being made: its run tells when it has ended (backupRunResult)
    NotPossible = 2, // not now: no database open, or another backup is being made
    Failed = 3
};
} // namespace BackupRequestResult
// Made is done, NotPossible refused, anything else a failure.
Outcome backupRequestOutcome(int result);
// What an ended run of a request came to: Made, or Failed with the sentence for the asker.
int backupRunResult(const BackupRun &run, QString &error);

// What BackupManager::setSchedule answers.
namespace BackupScheduleResult {
enum Code : int { Stored = 0, BadInput = 1, DatabaseUnavailable = 2, DatabaseError = 3 };
} // namespace BackupScheduleResult
// Stored is done, BadInput refused, DatabaseUnavailable unavailable, anything else a failure.
Outcome backupScheduleOutcome(int result);

// Makes the scheduled and the requested backups of an SQLite database, one at a time, and
// answers how they stand. When the backup folder cannot be written it falls back to a folder
// beside the database. The copy and its check run on a thread of their own, each on a
// connection it opens (in the write-ahead log a reader copies the state it began with while
// the server's thread answers and writes); a database without the log (or in memory), where a
// reader would hold the writes back, is copied on the server's thread as before.
class BackupManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int CheckIntervalMs = 60000;
    static constexpr int FirstCheckMs = 15000;
    // After a failed backup the next automatic try waits at least this long.
    static constexpr qint64 RetrySeconds = 900;

    explicit BackupManager(QObject *parent = nullptr);
    // Stops a backup that is being made.
    ~BackupManager() override;

    // Not owned; null when the server runs without a database.
    void setDatabase(IDatabaseConnection *database);
    void setFolder(const QString &folder);
    // Call after setFolder: a fallback that names the backup folder itself is dropped.
    void setFallbackFolder(const QString &folder);
    // How soon after start the first check runs and how often it runs afterwards; the
    // defaults are those of a running server, tests shorten them.
    void setCheckTimes(int firstCheckMs, int intervalMs);

    void start();
    // Also stops a backup that is being made: its copy is cut short and deleted, and it ends
    // as failed (within a moment, not when the copy would have been done).
    void stop();

    bool canBackUp(QString &error) const;
    void checkFolder(bool logChanges);
    // Begins a backup (the reason is for the log); its run ends on this thread, at once when
    // it is made here. Null with the sentence while another is being made.
    std::shared_ptr<const BackupRun> runBackup(const QString &reason, QString &error);
    bool backupRunning() const { return making != nullptr; }
    // A BackupRequestResult: Begun with its run, or NotPossible.
    int requestBackup(const QString &who, std::shared_ptr<const BackupRun> &run, QString &error);
    // A BackupScheduleResult.
    int setSchedule(const QJsonObject &body, const QString &who, QString &error);
    QJsonObject statusJson();
    BackupState currentState(BackupSettings &settings);
    QString warningText();

public slots:
    void check();

signals:
    // A backup made beside the thread has ended: what its connections read there is free.
    void endedBeside();

private:
    struct Making;

    // The end of a backup made beside the thread (its thread has finished).
    void madeBeside();
    // Logs, remembers and prunes after a backup, and ends its run.
    void endBackup(Making &done);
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
    std::unique_ptr<Making> making; // the backup being made beside the thread
};
