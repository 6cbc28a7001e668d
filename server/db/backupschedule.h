#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class IDatabaseConnection;

// The backup schedule kept in the settings store, and the texts that tell people how the
// backups stand. Free functions without state.

inline constexpr const char *BackupSettingName = "databaseBackup";
inline constexpr const char *BackupPeriodHoursKey = "periodHours";
inline constexpr const char *BackupKeepKey = "keep";
inline constexpr int BackupDefaultPeriodHours = 24;
inline constexpr int BackupDefaultKeep = 14;
inline constexpr int BackupMaxPeriodHours = 8784; // a leap year
inline constexpr int BackupMaxKeep = 1000;

struct BackupSettings
{
    int periodHours = BackupDefaultPeriodHours; // 0: no automatic backups
    int keep = BackupDefaultKeep;
};

// What the warning text judges.
struct BackupState
{
    QString folder;
    QString folderProblem;
    QString fallbackFolder;
    QDateTime newest; // UTC; invalid when there is no backup
    QString lastError;
};

// The stored schedule; a missing or unusable value gives the defaults. False only when
// the setting could not be read.
bool ReadBackupSettings(IDatabaseConnection &connection, BackupSettings &settings, QString &error);

// Lays the members of a request body over settings; absent members keep their values.
bool ReadBackupSettingsJson(const QJsonObject &object, BackupSettings &settings, QString &error);

bool CheckBackupSettings(const BackupSettings &settings, QString &error);

bool WriteBackupSettings(IDatabaseConnection &connection, const BackupSettings &settings, const QString &dateChanged,
                         QString &error);

// Whether an automatic backup is owed at now, given the newest backup's time.
bool IsBackupDue(const BackupSettings &settings, const QDateTime &newest, const QDateTime &now);

// How old a backup is, for people: "never", or the age and the local time.
QString BackupAgeText(const QDateTime &time, const QDateTime &now);

// The warning for administrators, or the empty text when nothing is wrong.
QString BackupWarningText(const BackupSettings &settings, const BackupState &state, const QDateTime &now);
