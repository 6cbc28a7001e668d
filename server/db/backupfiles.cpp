/*
 * Makes, checks, lists and prunes copies of an SQLite database. MakeBackup tries one folder and
 * then a fallback; each try runs through BackupInto, which writes under a working name, has
 * CheckBackupCopy test the result and only then gives it its final name. That name holds the UTC
 * time, and listing and pruning take the age of a copy from it alone. A BackupStop links the
 * thread that makes the backup with one that wants to end it: RunWatched lends it the connection
 * while a statement runs.
 */
#include "server/db/backupfiles.h"

#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Used to look at the form of a path, so that \\server\share and //server/share are treated alike.
QString slashed(const QString &folder)
{
    QString text = folder.trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

QString nativeAbsolute(const QString &folder)
{
    return QDir::toNativeSeparators(QDir(folder).absolutePath());
}

// UTC keeps the names in order when local clocks are set back. The first copy of a second has no
// number, the next one ends in "-2" before the extension.
QString backupName(const QDateTime &time, int counter)
{
    QString name = QLatin1String(BackupFilePrefix) + time.toUTC().toString(QLatin1String(BackupTimeFormat));
    if (counter > 1)
        name += QLatin1Char('-') + QString::number(counter);
    return name + QLatin1String(BackupFileExtension);
}

// 1 (the plain name) when no backup of that second is there; otherwise one more than the
// highest counter of that second. Filling a gap instead (left by pruning) would give the
// newest copy a name that lists as the oldest of its second, and the next prune would
// delete it first.
int nextCounter(const QDir &dir, const QDateTime &time)
{
    const QString plain = backupName(time, 1);
    const QString stem = plain.chopped(int(qstrlen(BackupFileExtension)));
    // Folders, hidden and system entries are listed too, because any of them would block the name.
    const QStringList taken = dir.entryList({stem + QLatin1Char('*') + QLatin1String(BackupFileExtension)},
                                            QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Unsorted);
    // With the plain name, "-2" and "-4" present the answer is 5, and with only "-2" left it is 3.
    int highest = 0;
    for (const QString &name : taken) {
        if (name == plain) {
            highest = std::max(highest, 1);
            continue;
        }
        const QString rest = name.mid(stem.size());
        if (!rest.startsWith(QLatin1Char('-')))
            continue;
        bool ok = false;
        // Cuts the number out between the hyphen and the extension. Anything else there fails
        // toInt and is passed over.
        const int counter = rest.mid(1).chopped(int(qstrlen(BackupFileExtension))).toInt(&ok);
        if (ok && counter > 0)
            highest = std::max(highest, counter);
    }
    int counter = highest + 1;
    // Whatever the listing missed, an existing name is never reused.
    while (QFileInfo::exists(dir.filePath(backupName(time, counter))))
        ++counter;
    return counter;
}

} // namespace

bool CheckBackupDriver(IDatabaseConnection &connection, QString &error)
{
    const QString driver = connection.DriverName();
    // VACUUM INTO and the integrity check are SQLite statements, so BackupInto asks this before it
    // touches the folder.
    if (driver == QLatin1String(BackupDriver))
        return true;
    error = QStringLiteral("This server's database (%1) is not a file the server can copy: back it up with "
                           "the database's own tools.")
                .arg(driver);
    return false;
}

QDateTime BackupTimeFromName(const QString &name)
{
    // Spells out the prefix, time format and extension that backupName takes from constants; if
    // one changes, the other must follow, or new backups would be neither listed nor pruned. The
    // anchors keep out names with anything added, such as those of unfinished copies.
    static const QRegularExpression pattern(QStringLiteral("^VellartBackup-(\\d{8}-\\d{6})(-\\d+)?\\.sqlite$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return {};
    // Date and time are read apart: read as one local time, a stamp inside a
    // daylight-saving gap would be shifted or lost.
    const QString stamp = match.captured(1);
    const QDate date = QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(stamp.mid(9), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// Newest first. Within one second the longer name has the higher number, so "-10" comes before
// "-9", which comparing the text alone would reverse; the plain name comes last. PruneBackups
// relies on this order.
bool CompareBackupEntries(const BackupEntry &a, const BackupEntry &b)
{
    if (a.time != b.time)
        return a.time > b.time;
    if (a.name.size() != b.name.size())
        return a.name.size() > b.name.size();
    return a.name > b.name;
}

QList<BackupEntry> ListBackups(const QString &folder)
{
    QList<BackupEntry> entries;
    // QDir takes an empty path for the current folder, whose files must not be listed, let alone
    // pruned.
    if (folder.trimmed().isEmpty())
        return entries;
    const QDir dir(folder);
    const QString wildcard = QLatin1String(BackupFilePrefix) + QLatin1Char('*') + QLatin1String(BackupFileExtension);
    const QFileInfoList files = dir.entryInfoList({wildcard}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        // The wildcard is only a rough filter. A file whose name does not hold a real date and
        // time is skipped, so pruning never deletes it.
        const QDateTime time = BackupTimeFromName(file.fileName());
        if (!time.isValid())
            continue;
        entries.append(BackupEntry{file.fileName(), file.absoluteFilePath(), file.size(), time});
    }
    std::sort(entries.begin(), entries.end(), CompareBackupEntries);
    return entries;
}

int PruneBackups(const QString &folder, int keep)
{
    const QList<BackupEntry> entries = ListBackups(folder);
    int removed = 0;
    // The list is newest first, so everything from this index on is older than the copies to keep.
    // A keep of 3 with five backups removes the entries 3 and 4; zero or less counts as 1, so the
    // newest copy always stays.
    for (qsizetype i = std::max(keep, 1); i < entries.size(); ++i) {
        // A file that cannot be removed is left out of the count and does not stop the rest.
        if (QFile::remove(entries.at(i).path))
            ++removed;
    }
    return removed;
}

QString BackupShareAdvice(const QString &folder)
{
    if (slashed(folder).startsWith(QLatin1String("//")))
        return QStringLiteral(" The server runs under an account of its own: that account has to be allowed to "
                              "write to the share - or use a folder on the server's PC.");
    return {};
}

// Returns an empty text when the folder can be used. The check has an effect of its own: it makes
// the folder if need be and for a moment writes a file into it.
QString BackupFolderProblem(const QString &folder)
{
    // The trimmed folder is the one tested, made and probed, so they cannot disagree.
    const QString trimmed = folder.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("The server has no folder for backups.");

    const QString withSlashes = slashed(trimmed);
    if (withSlashes.size() >= 2 && withSlashes.at(0).isLetter() && withSlashes.at(1) == QLatin1Char(':')) {
        const QString drive = withSlashes.left(2).toUpper();
        // The slash matters on Windows, where "D:" alone means the current folder of that drive
        // and not its root. Tested before the folder is made, so that a missing drive gets its own
        // explanation.
        if (!QDir(drive + QLatin1Char('/')).exists())
            return QStringLiteral("%1 is not a drive the server has. A network drive that somebody connected under a "
                                  "letter is there for that user only, not for the server, which runs by itself: "
                                  "name the folder by its network name (\\\\server\\share\\folder), or use a folder "
                                  "on the server's PC.")
                .arg(drive);
    }

    if (!MakePrivateFolder(trimmed))
        return QStringLiteral("The folder %1 could not be made.").arg(nativeAbsolute(trimmed))
               + BackupShareAdvice(trimmed);

    // Only a real write shows whether the server's account may write here; permission flags do not
    // tell reliably, above all on network shares.
    QFile probe(QDir(trimmed).filePath(QLatin1String(BackupProbeFile)));
    bool written = false;
    if (probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // A full disk shows only when the buffer is flushed.
        written = probe.write("check", 5) == 5 && probe.flush();
        probe.close();
        // Also reached after a failed write, so that no probe file stays among the backups.
        probe.remove();
    }
    if (!written)
        return QStringLiteral("Nothing can be written into the folder %1.").arg(nativeAbsolute(trimmed))
               + BackupShareAdvice(trimmed);
    return {};
}

// Meant to be called from another thread than the one making the backup. Interrupt runs under the
// lock, so Watch(nullptr) has to wait and the connection cannot be closed in the meantime. Nothing
// clears stopped again, so one object serves one backup.
void BackupStop::Stop()
{
    const std::lock_guard<std::mutex> locked(lock);
    stopped = true;
    if (watched)
        watched->Interrupt();
}

bool BackupStop::Stopped() const
{
    const std::lock_guard<std::mutex> locked(lock);
    return stopped;
}

bool BackupStop::Watch(IDatabaseConnection *connection)
{
    // Testing stopped and storing the connection under one lock leaves no gap: either Stop finds
    // the connection and interrupts it, or this call finds the stop and returns false. Passing
    // null ends the watch.
    const std::lock_guard<std::mutex> locked(lock);
    watched = stopped ? nullptr : connection;
    return !stopped;
}

namespace {

// The statement on the connection, watched by stop; a stopped backup's error says so.
CDBQueryResult RunWatched(IDatabaseConnection &connection, const QString &sql, const QVariantList &values,
                          BackupStop *stop)
{
    CDBQueryResult result;
    // Catches a stop that came between two statements, when there was nothing to interrupt.
    if (stop && !stop->Watch(&connection)) {
        result.Error = QLatin1String(BackupStoppedError);
        return result;
    }
    result = connection.Exec(sql, values);
    if (stop) {
        // Has to happen before the caller closes or destroys the connection, which Stop could
        // otherwise still reach.
        stop->Watch(nullptr);
        // A stop counts even when the statement finished just before it took effect, and its fixed
        // text replaces the database's own error about the interruption.
        if (stop->Stopped()) {
            result.Ok = false;
            result.Error = QLatin1String(BackupStoppedError);
        }
    }
    return result;
}

} // namespace

bool CheckBackupCopy(const QString &path, QString &error, BackupStop *stop)
{
    CDatabaseSettings settings;
    settings.Driver = QLatin1String(BackupDriver);
    settings.DatabaseName = path;
    // The copy stays a file of its own, in the rollback mode VACUUM INTO gave it.
    settings.WriteAheadLog = false;
    std::unique_ptr<IDatabaseConnection> copy = CreateDatabaseConnection(settings);
    if (!copy->Open(error))
        return false;
    const CDBQueryResult result = RunWatched(*copy, QStringLiteral("PRAGMA integrity_check"), {}, stop);
    const QString answer = result.Value(0, 0).toString();
    // Closed before any return below, because the caller then renames or deletes the file, which
    // Windows refuses while it is open.
    copy->Close();
    // Tested before the answer, so a check that was stopped or failed is not reported as a damaged
    // copy.
    if (!result.Ok) {
        error = result.Error;
        return false;
    }
    // For a sound database integrity_check gives the single row "ok"; otherwise its rows describe
    // the damage, and the first one goes into the message.
    if (answer.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0) {
        error = QStringLiteral("the copy is damaged (%1)").arg(answer);
        return false;
    }
    return true;
}

// Fills entry only on success. Every failure after the copy was begun removes the working file, so
// a failed try leaves no partial copy to be taken for a backup.
bool BackupInto(IDatabaseConnection &connection, const QString &folder, const QDateTime &time, BackupEntry &entry,
                QString &error, BackupStop *stop)
{
    if (!CheckBackupDriver(connection, error))
        return false;
    if (folder.trimmed().isEmpty()) {
        error = QStringLiteral("there is no folder for backups");
        return false;
    }
    if (!MakePrivateFolder(folder)) {
        error = QStringLiteral("the folder %1 could not be made").arg(nativeAbsolute(folder));
        return false;
    }

    const QDir dir(folder);
    const QString name = backupName(time, nextCounter(dir, time));

    const QString finalPath = dir.absoluteFilePath(name);
    // In the same folder as the final name, so the rename does not have to move data between
    // drives.
    const QString workPath = finalPath + QLatin1String(BackupPartSuffix);
    // VACUUM INTO refuses a target that exists, and a stale one is of no use. It writes into
    // an empty file, made first so that the copy is never readable by other accounts.
    QFile::remove(workPath);
    CreatePrivateFile(workPath);

    // The path is bound as a value, so a quote in a folder name needs no escaping.
    const CDBQueryResult copied =
        RunWatched(connection, QStringLiteral("VACUUM INTO ?"), {QDir::toNativeSeparators(workPath)}, stop);
    if (!copied.Ok) {
        error = copied.Error;
        QFile::remove(workPath);
        return false;
    }
    // Checked under the working name: a damaged copy never gets a name that ListBackups would
    // show.
    if (!CheckBackupCopy(workPath, error, stop)) {
        QFile::remove(workPath);
        return false;
    }
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(workPath, finalPath)) {
        error = QStringLiteral("the copy could not be named %1").arg(name);
        QFile::remove(workPath);
        return false;
    }

    MakeFilePrivate(finalPath);

    entry.name = name;
    entry.path = finalPath;
    entry.size = QFileInfo(finalPath).size();
    // Read back from the name and not copied from the argument, so it is in whole seconds and
    // equals what ListBackups gives for this file.
    entry.time = BackupTimeFromName(name);
    return true;
}

bool SameBackupFolder(const QString &a, const QString &b)
{
    // Compares text and ignores case on every platform. Folders that differ only in case count as
    // one, and MakeBackup then makes no second try.
    return QDir::cleanPath(QDir(a).absolutePath()).compare(QDir::cleanPath(QDir(b).absolutePath()), Qt::CaseInsensitive)
           == 0;
}

bool MakeBackup(IDatabaseConnection &connection, const QString &folder, const QString &fallbackFolder,
                const QDateTime &time, BackupEntry &entry, bool &usedFallback, QString &error, BackupStop *stop)
{
    usedFallback = false;
    error.clear();
    if (BackupInto(connection, folder, time, entry, error, stop)) {
        error.clear();
        return true;
    }
    // No second try without a fallback, in the same folder or after a stop; error then still holds
    // the reason of the first.
    if (fallbackFolder.trimmed().isEmpty() || SameBackupFolder(folder, fallbackFolder) || (stop && stop->Stopped()))
        return false;

    QString fallbackError;
    // On this success error keeps the reason why the first folder failed, so the caller can report
    // it along with usedFallback.
    if (BackupInto(connection, fallbackFolder, time, entry, fallbackError, stop)) {
        usedFallback = true;
        return true;
    }
    error += QStringLiteral("; and not in %1 either: %2").arg(QDir::toNativeSeparators(fallbackFolder), fallbackError);
    return false;
}
