/*
 * Reads, checks and stores the backup schedule, decides when a backup is owed, and words the age
 * and warning texts. The schedule is one compact JSON object under a single setting name. A change
 * is meant to go through ReadBackupSettingsJson, then CheckBackupSettings, then
 * WriteBackupSettings, since neither the first nor the last tests the ranges. The time functions
 * take now as a parameter, so their results depend on the clock only through the caller.
 */
#include "server/db/backupschedule.h"

#include "server/db/settingsstore.h"

#include <QDir>
#include <QJsonDocument>

bool ReadBackupSettings(IDatabaseConnection &connection, BackupSettings &settings, QString &error)
{
    // Reset first, so the caller holds the defaults on every path that does not reach the
    // assignment below, a failed read included.
    settings = BackupSettings();
    QString value;
    const int found = ReadSetting(connection, QLatin1String(BackupSettingName), value, error);
    if (found == SettingResult::NoSuchSetting)
        return true;
    if (found != SettingResult::Found)
        return false;

    // Text that is no JSON object gives an empty object here, not an error.
    const QJsonObject object = QJsonDocument::fromJson(value.toUtf8()).object();
    // Read into a copy so that the two members are taken together or not at all: a stored period
    // of 12 with a keep of 0 gives 24 and 14, not 12 and 14.
    BackupSettings read;
    QString ignored;
    if (ReadWholeNumberMember(object, QLatin1String(BackupPeriodHoursKey), read.periodHours, ignored)
        && ReadWholeNumberMember(object, QLatin1String(BackupKeepKey), read.keep, ignored)
        && read.periodHours <= BackupMaxPeriodHours && read.keep >= 1 && read.keep <= BackupMaxKeep) {
        settings = read;
    }
    return true;
}

// The period is written before keep is read, so after a false return settings may be half changed
// and should be dropped.
bool ReadBackupSettingsJson(const QJsonObject &object, BackupSettings &settings, QString &error)
{
    return ReadWholeNumberMember(object, QLatin1String(BackupPeriodHoursKey), settings.periodHours, error)
           && ReadWholeNumberMember(object, QLatin1String(BackupKeepKey), settings.keep, error);
}

// The cast turns a period of -1 into 4294967295, far above 8784, so one comparison covers both
// ends while 0 still passes.
bool CheckBackupSettings(const BackupSettings &settings, QString &error)
{
    // Taken as unsigned, a negative period counts as too long.
    if (static_cast<unsigned>(settings.periodHours) > static_cast<unsigned>(BackupMaxPeriodHours)) {
        error = QStringLiteral("The time between backups is 1 to %1 hours, or 0 for no automatic backups.")
                    .arg(BackupMaxPeriodHours);
        return false;
    }
    if (settings.keep < 1 || settings.keep > BackupMaxKeep) {
        error = QStringLiteral("The number of backups to keep is 1 to %1.").arg(BackupMaxKeep);
        return false;
    }
    return true;
}

bool WriteBackupSettings(IDatabaseConnection &connection, const BackupSettings &settings, const QString &dateChanged,
                         QString &error)
{
    const QJsonObject object{{QLatin1String(BackupPeriodHoursKey), settings.periodHours},
                             {QLatin1String(BackupKeepKey), settings.keep}};
    const QString value = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return WriteSetting(connection, QLatin1String(BackupSettingName), value, dateChanged, error)
           == SettingResult::Stored;
}

// With a period of 24 a backup is owed once 86400 seconds have passed, that exact second included.
// A newest time later than now gives a negative difference, so nothing is owed until the clock
// catches up.
bool IsBackupDue(const BackupSettings &settings, const QDateTime &newest, const QDateTime &now)
{
    if (settings.periodHours < 1)
        return false;
    if (!newest.isValid())
        return true;
    return newest.secsTo(now) >= qint64(settings.periodHours) * 3600;
}

QString BackupAgeText(const QDateTime &time, const QDateTime &now)
{
    if (!time.isValid())
        return QStringLiteral("never");
    // A time in the future counts as age 0. Hours are used below 48 hours, then whole days, both
    // rounded down: 172799 seconds give "47 hours ago", 172800 give "2 days ago".
    const qint64 seconds = std::max<qint64>(0, time.secsTo(now));
    QString age;
    if (seconds < 3600)
        age = QStringLiteral("less than an hour ago");
    else if (seconds < 172800)
        age = QStringLiteral("%1 hours ago").arg(seconds / 3600);
    else
        age = QStringLiteral("%1 days ago").arg(seconds / 86400);
    return QStringLiteral("%1 (%2)").arg(age, time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QString BackupWarningText(const BackupSettings &settings, const BackupState &state, const QDateTime &now)
{
    const QString newestText =
        state.newest.isValid() ? QStringLiteral("The newest backup is from %1.").arg(BackupAgeText(state.newest, now))
                               : QStringLiteral("There is no backup yet.");

    // The first matching case wins: a folder problem, then the last error, then an overdue backup.
    // The first two are told even when automatic backups are off.
    if (!state.folderProblem.isEmpty()) {
        if (state.fallbackFolder.isEmpty())
            return QStringLiteral("Backups cannot be made: %1 %2").arg(state.folderProblem, newestText);
        // All four texts go into one arg() call, so a "%1" inside a folder name is not taken for a
        // placeholder.
        return QStringLiteral("Backups cannot be written to %1. %2 Until that is put right they are kept on the "
                              "server instead, in %3. %4")
            .arg(QDir::toNativeSeparators(state.folder), state.folderProblem,
                 QDir::toNativeSeparators(state.fallbackFolder), newestText);
    }
    if (!state.lastError.isEmpty())
        return QStringLiteral("The last backup failed: %1. %2").arg(state.lastError, newestText);
    // Late means more than two periods and an hour: for 24 hours, 176400 seconds or 49 hours.
    // Without any backup this case stays silent.
    if (settings.periodHours >= 1 && state.newest.isValid()
        && state.newest.secsTo(now) > qint64(settings.periodHours) * 7200 + 3600) {
        return QStringLiteral("No backup has been made for a while, though one is owed every %1 hours. %2")
            .arg(QString::number(settings.periodHours), newestText);
    }
    return {};
}
