#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <mutex>

class IDatabaseConnection;

// Copies of an SQLite database: making, checking, naming, listing and pruning them.
// Free functions without state; BackupManager decides when they run.

inline constexpr const char *BackupFilePrefix = "VellartBackup-";
inline constexpr const char *BackupTimeFormat = "yyyyMMdd-HHmmss";
inline constexpr const char *BackupFileExtension = ".sqlite";
inline constexpr const char *BackupPartSuffix = ".part";
inline constexpr const char *BackupProbeFile = "vellart-backup-check.tmp";
inline constexpr const char *BackupDriver = "QSQLITE";

// One backup file.
struct BackupEntry
{
    QString name;
    QString path;
    qint64 size = 0;
    QDateTime time; // UTC, read from the name
};

// True for the SQLite driver; otherwise the sentence that the server cannot copy it.
bool CheckBackupDriver(IDatabaseConnection &connection, QString &error);

// The UTC time that a backup's name carries; invalid for any other name.
QDateTime BackupTimeFromName(const QString &name);

// Newest first; of two from the same second the higher "-N" first.
bool CompareBackupEntries(const BackupEntry &a, const BackupEntry &b);

// The backups of a folder, newest first; empty for a blank, missing or unreadable folder.
QList<BackupEntry> ListBackups(const QString &folder);

// Deletes all but the newest max(keep, 1) backups; answers how many were deleted.
int PruneBackups(const QString &folder, int keep);

// The advice for a network share (with a leading blank), or the empty text.
QString BackupShareAdvice(const QString &folder);

// Empty when backups can be written into the folder; otherwise a sentence for people.
QString BackupFolderProblem(const QString &folder);

// Lets another thread cut short a backup that is being made (the functions below, given it):
// the statement it runs is interrupted and it begins no other, so it fails and leaves no file.
class BackupStop
{
public:
    // Any thread. A statement that begins just after a stop runs on, so the stopper stops
    // again until the backup has ended.
    void Stop();
    bool Stopped() const;
    // The maker's: the connection whose statement a stop interrupts (null: none now); false,
    // and nothing watched, once stopped.
    bool Watch(IDatabaseConnection *connection);

private:
    mutable std::mutex lock;
    bool stopped = false;
    IDatabaseConnection *watched = nullptr;
};

// The error of a backup that was stopped.
inline constexpr const char *BackupStoppedError = "it was stopped with the server";

// Opens the copy on a connection of its own and runs its integrity check.
bool CheckBackupCopy(const QString &path, QString &error, BackupStop *stop = nullptr);

// Copies the database into the folder under the name for that time. A failure leaves no
// file behind, and an existing backup is never overwritten.
bool BackupInto(IDatabaseConnection &connection, const QString &folder, const QDateTime &time, BackupEntry &entry,
                QString &error, BackupStop *stop = nullptr);

// BackupInto the folder, else into the fallback folder; after a fallback success the
// error still says why the folder failed. A stopped backup tries no fallback.
bool MakeBackup(IDatabaseConnection &connection, const QString &folder, const QString &fallbackFolder,
                const QDateTime &time, BackupEntry &entry, bool &usedFallback, QString &error,
                BackupStop *stop = nullptr);

// Whether two folder texts name the same folder (absolute, cleaned, ignoring case).
bool SameBackupFolder(const QString &a, const QString &b);
