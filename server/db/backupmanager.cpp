/*
 * Makes backups of the server's database on a schedule or on request, one at a time. The timers'
 * check and requestBackup both lead to runBackup, which copies on a worker thread when the
 * connection yields a reader, and otherwise right away on the calling thread. Both ways end in
 * endBackup, which fills the shared run, remembers or clears the last failure and prunes old
 * copies. A non-null making marks a worker's backup from its start until madeBeside takes it over.
 * The folder's last known problem is kept between calls and feeds the status and the warning.
 * Database and folders must be set before start, whose first folder check uses them.
 */
#include "server/db/backupmanager.h"

#include "server/db/backupfiles.h"
#include "server/db/databaseconnection.h"
#include "server/db/sqlhelpers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <atomic>

Q_LOGGING_CATEGORY(lcBackup, "vellart.backup")

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString isoOrEmpty(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

// Relies on ListBackups putting the newest first; a blank or empty folder gives an invalid time,
// which callers must test before comparing.
QDateTime newestOf(const QString &folder)
{
    const QList<BackupEntry> entries = ListBackups(folder);
    return entries.isEmpty() ? QDateTime() : entries.first().time;
}

} // namespace

// One backup being made: what it is given, and what it comes to.
struct BackupManager::Making
{
    QString reason;
    // Shared with whoever asked, so the result can still be read after this object is gone.
    std::shared_ptr<BackupRun> run = std::make_shared<BackupRun>();
    // Folders are copied in, so the worker never reads the manager's own fields and a later
    // setFolder does not touch a backup under way.
    QString folder;
    QString fallbackFolder;
    QDateTime time;
    BackupEntry entry;
    bool usedFallback = false;
    bool made = false;
    // Can be filled although made is true: after a fallback success it says why the first folder
    // failed.
    QString error;
    // Beside the thread: the reader it copies from (made here unopened; a Qt connection
    // belongs to the thread that opens it, so the worker opens and closes it), and the thread.
    std::unique_ptr<IDatabaseConnection> reader;
    BackupStop stop;
    std::unique_ptr<QThread> thread;
    // Atomic because the worker sets it while the manager's thread may read it; madeBeside tells
    // by it whether the current backup is through.
    std::atomic<bool> done{false};

    // On the worker's thread.
    void makeBeside()
    {
        QString openError;
        if (reader->Open(openError)) {
            made = MakeBackup(*reader, folder, fallbackFolder, time, entry, usedFallback, error, &stop);
        } else {
            made = false;
            error = openError;
        }
        // Released here, before the thread ends, because the connection was opened on this thread.
        reader.reset();
        done = true;
    }
};

BackupManager::BackupManager(QObject *parent) : QObject(parent)
{
    timer.setInterval(CheckIntervalMs);
    timer.setSingleShot(false);
    connect(&timer, &QTimer::timeout, this, &BackupManager::check);
    firstCheck.setInterval(FirstCheckMs);
    firstCheck.setSingleShot(true);
    connect(&firstCheck, &QTimer::timeout, this, &BackupManager::check);
}

void BackupManager::setDatabase(IDatabaseConnection *database)
{
    connection = database;
}

void BackupManager::setFolder(const QString &value)
{
    folder = value;
}

void BackupManager::setFallbackFolder(const QString &value)
{
    // Compared with the folder as it is now, so a later setFolder does not bring this decision up
    // to date. A blank backup folder drops the fallback too.
    if (value.trimmed().isEmpty() || folder.trimmed().isEmpty() || SameBackupFolder(value, folder))
        fallbackFolder.clear();
    else
        fallbackFolder = value;
}

void BackupManager::setCheckTimes(int firstCheckMs, int intervalMs)
{
    firstCheck.setInterval(firstCheckMs);
    timer.setInterval(intervalMs);
}

void BackupManager::start()
{
    // Reports an unwritable folder at startup instead of when the first backup falls due.
    checkFolder(true);
    timer.start();
    firstCheck.start();
}

BackupManager::~BackupManager()
{
    // The worker uses the Making that this object owns, so it must have ended before the members
    // are destroyed.
    stop();
}

void BackupManager::stop()
{
    timer.stop();
    firstCheck.stop();
    if (!making)
        return;
    // Again until the thread ends: an interrupt reaches only a statement that runs, and one
    // may begin between two.
    do
        making->stop.Stop();
    while (!making->thread->wait(QDeadlineTimer(20)));
    // The queued finished signal cannot arrive while this thread waits above, so the backup is
    // ended directly and its run does not stay open.
    madeBeside();
}

// Gives the first obstacle found as the sentence. It does not ask whether the connection is open;
// callers that need that ask separately. Success guarantees a non-null connection.
bool BackupManager::canBackUp(QString &error) const
{
    if (!connection) {
        error = QStringLiteral("This server runs without a database.");
        return false;
    }
    if (!CheckBackupDriver(*connection, error))
        return false;
    if (folder.isEmpty()) {
        error = QStringLiteral("The server has no folder for backups: set [Backup] Folder in VellartServer.ini.");
        return false;
    }
    return true;
}

bool BackupManager::databaseOpen() const
{
    return connection && connection->IsOpen();
}

// The defaults stand in when the database is closed or the read fails; the reset drops anything a
// failed read may have filled in.
BackupSettings BackupManager::scheduleOrDefaults() const
{
    BackupSettings settings;
    if (databaseOpen()) {
        QString error;
        if (!ReadBackupSettings(*connection, settings, error))
            settings = BackupSettings();
    }
    return settings;
}

// Copies in the fallback folder count as well, so a fallback success also postpones the next
// scheduled backup. Invalid times are sorted out first, leaving max to compare two real ones.
QDateTime BackupManager::newestBackup() const
{
    const QDateTime inFolder = newestOf(folder);
    const QDateTime inFallback = newestOf(fallbackFolder);
    if (!inFolder.isValid())
        return inFallback;
    if (!inFallback.isValid())
        return inFolder;
    return std::max(inFolder, inFallback);
}

// Probes the folder and stores the outcome even when logChanges is false. Such a silent call also
// becomes the state that the next call compares with, so a change it noticed is not logged later.
void BackupManager::checkFolder(bool logChanges)
{
    QString ignored;
    if (!canBackUp(ignored))
        return;
    const QString oldProblem = folderProblem;
    const bool checkedBefore = folderChecked;
    folderProblem = BackupFolderProblem(folder);
    folderChecked = true;
    // Logs a change only: the first probe or a different text. A problem that stays the same for
    // an hour of checks gives one warning, not sixty.
    if (!logChanges || (checkedBefore && folderProblem == oldProblem))
        return;
    if (folderProblem.isEmpty()) {
        // A first probe that finds the folder fine has no old problem and says nothing.
        if (!oldProblem.isEmpty())
            qCInfo(lcBackup).noquote() << QStringLiteral("backups can be written to %1 again").arg(native(folder));
        return;
    }
    const QString until = fallbackFolder.isEmpty()
                              ? QString()
                              : QStringLiteral(" Until then they are kept in %1.").arg(native(fallbackFolder));
    qCWarning(lcBackup).noquote()
        << QStringLiteral("backups cannot be written to %1: %2%3").arg(native(folder), folderProblem, until);
}

void BackupManager::check()
{
    QString error;
    // canBackUp comes before IsOpen because it rules out a null connection.
    if (making || !canBackUp(error) || !connection->IsOpen())
        return;
    BackupSettings settings;
    if (!ReadBackupSettings(*connection, settings, error))
        return;
    // Only a folder with a known problem is probed again here, so that its recovery is noticed
    // without writing to a healthy folder at every check.
    if (!folderProblem.isEmpty())
        checkFolder(true);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!IsBackupDue(settings, newestBackup(), now))
        return;
    // With RetrySeconds at 900, a failure at 12:00:00 holds back automatic tries until 12:15:00.
    // Requests call runBackup directly and do not wait.
    if (lastFailure.isValid() && lastFailure.secsTo(now) < RetrySeconds)
        return;
    runBackup(QStringLiteral("scheduled"), error);
}

// Null means only that another backup is under way. Any other obstacle gives a run that has
// already ended as failed, so callers must look at ended and not assume that work is still going
// on.
std::shared_ptr<const BackupRun> BackupManager::runBackup(const QString &reason, QString &error)
{
    if (making) {
        error = QStringLiteral("A backup is being made now: ask again once it is done.");
        return nullptr;
    }
    auto work = std::make_unique<Making>();
    work->reason = reason;
    work->folder = folder;
    work->fallbackFolder = fallbackFolder;
    work->time = QDateTime::currentDateTimeUtc();
    // Taken now because work is moved away or destroyed before the return.
    std::shared_ptr<const BackupRun> run = work->run;
    if (!connection) {
        work->error = QStringLiteral("This server runs without a database.");
        endBackup(*work);
        return run;
    }
    QString notCopyable;
    if (CheckBackupDriver(*connection, notCopyable))
        work->reader = connection->NewReaderConnection();
    // Without a reader the copy blocks this thread until it is done. making stays null meanwhile,
    // and no BackupStop is passed, so stop does not cut this copy short.
    if (!work->reader) {
        work->made =
            MakeBackup(*connection, folder, fallbackFolder, work->time, work->entry, work->usedFallback, work->error);
        endBackup(*work);
        return run;
    }
    // Moving the unique_ptr into making leaves the object at the same address, so the pointer held
    // by the thread stays valid.
    Making *beside = work.get();
    work->thread.reset(QThread::create([beside] { beside->makeBeside(); }));
    // Queued: the thread's finished signal comes from the worker.
    connect(work->thread.get(), &QThread::finished, this, &BackupManager::madeBeside, Qt::QueuedConnection);
    // Stored before the thread starts, so that stop and madeBeside find the backup from its first
    // moment.
    making = std::move(work);
    making->thread->start();
    return run;
}

void BackupManager::madeBeside()
{
    // A stop may have ended it already, and then another begun.
    if (!making || !making->done)
        return;
    // done is set shortly before the thread really finishes, and a QThread must not be destroyed
    // while it runs.
    making->thread->wait();
    // Emptied before the end is announced, so a receiver of endedBeside may begin the next backup
    // at once.
    const std::unique_ptr<Making> done = std::move(making);
    endBackup(*done);
    emit endedBeside();
}

void BackupManager::endBackup(Making &done)
{
    const QString &reason = done.reason;
    const BackupEntry &entry = done.entry;
    QString error = done.error;
    QString ignored;
    // Refreshes the folder's state after the attempt, silently, because the outcome is logged
    // below.
    if (canBackUp(ignored))
        checkFolder(false);

    BackupRun &run = *done.run;
    run.ended = true;
    run.made = done.made;
    if (!done.made) {
        run.error = error;
        lastError = error;
        lastFailure = QDateTime::currentDateTimeUtc();
        qCWarning(lcBackup).noquote() << QStringLiteral("database backup (%1) failed: %2").arg(reason, error);
        return;
    }

    // Any success, the fallback's included, lifts the retry wait. lastError is cleared only when
    // the copy reached the backup folder itself.
    lastFailure = QDateTime();
    if (done.usedFallback) {
        lastError = error;
        qCWarning(lcBackup).noquote()
            << QStringLiteral("database backup (%1) could not be written to %2: %3. It was made in %4 instead.")
                   .arg(reason, native(done.folder), error, native(done.fallbackFolder));
        // Only the folder that received the copy is pruned, so keep counts for each folder: with
        // 7, both together may hold 14.
        PruneBackups(done.fallbackFolder, scheduleOrDefaults().keep);
        qCInfo(lcBackup).noquote() << QStringLiteral("database backup (%1): %2, %3 bytes")
                                          .arg(reason, native(entry.path), QString::number(entry.size));
        return;
    }

    lastError.clear();
    // The number to keep is read now, so a schedule changed during the copy already applies. A
    // failed backup returns earlier and deletes no older copy.
    const int removed = PruneBackups(done.folder, scheduleOrDefaults().keep);
    const QString removedText = removed > 0 ? QStringLiteral("; %1 older removed").arg(removed) : QString();
    qCInfo(lcBackup).noquote() << QStringLiteral("database backup (%1): %2, %3 bytes%4")
                                      .arg(reason, native(entry.path), QString::number(entry.size), removedText);
}

Outcome backupRequestOutcome(int result)
{
    return outcomeOf(result, {
                                 {BackupRequestResult::Made, Outcome::Done},
                                 {BackupRequestResult::NotPossible, Outcome::Refused},
                             });
}

Outcome backupScheduleOutcome(int result)
{
    return outcomeOf(result, {
                                 {BackupScheduleResult::Stored, Outcome::Done},
                                 {BackupScheduleResult::BadInput, Outcome::Refused},
                                 {BackupScheduleResult::DatabaseUnavailable, Outcome::Unavailable},
                             });
}

int backupRunResult(const BackupRun &run, QString &error)
{
    if (run.made)
        return BackupRequestResult::Made;
    error = QStringLiteral("The backup could not be made: %1").arg(run.error);
    return BackupRequestResult::Failed;
}

int BackupManager::requestBackup(const QString &who, std::shared_ptr<const BackupRun> &run, QString &error)
{
    // Cleared first, so a refusal never leaves the caller with an earlier run.
    run.reset();
    if (!canBackUp(error))
        return BackupRequestResult::NotPossible;
    if (!connection->IsOpen()) {
        error = QStringLiteral("The database is not available.");
        return BackupRequestResult::NotPossible;
    }
    // The run may already have ended when the copy was made on this thread; the answer is Begun
    // all the same.
    run = runBackup(QStringLiteral("asked for by %1").arg(who), error);
    return run ? BackupRequestResult::Begun : BackupRequestResult::NotPossible;
}

int BackupManager::setSchedule(const QJsonObject &body, const QString &who, QString &error)
{
    if (!databaseOpen()) {
        error = QStringLiteral("The database is not available.");
        return BackupScheduleResult::DatabaseUnavailable;
    }
    // The stored schedule is loaded first, and the body is then read over it. Nothing is written
    // unless the result passes CheckBackupSettings.
    BackupSettings settings;
    QString readError;
    if (!ReadBackupSettings(*connection, settings, readError)) {
        // The database's own error goes to the log; the asker gets a general sentence.
        qCWarning(lcBackup).noquote() << QStringLiteral("reading the backup schedule failed: %1").arg(readError);
        error = QStringLiteral("The backup schedule could not be read.");
        return BackupScheduleResult::DatabaseError;
    }
    if (!ReadBackupSettingsJson(body, settings, error) || !CheckBackupSettings(settings, error))
        return BackupScheduleResult::BadInput;
    QString writeError;
    const QString now = UtcNowSeconds();
    if (!WriteBackupSettings(*connection, settings, now, writeError)) {
        qCWarning(lcBackup).noquote() << QStringLiteral("storing the backup schedule failed: %1").arg(writeError);
        error = QStringLiteral("The backup schedule could not be stored.");
        return BackupScheduleResult::DatabaseError;
    }
    const QString period = settings.periodHours == 0 ? QStringLiteral("no automatic backups")
                                                     : QStringLiteral("every %1 h").arg(settings.periodHours);
    qCInfo(lcBackup).noquote()
        << QStringLiteral("backup schedule set by %1: %2, keeping %3").arg(who, period, QString::number(settings.keep));
    // Applies a lower number at once: going from 10 to 3 with 8 copies present deletes 5. The
    // fallback folder is pruned after the next backup made there.
    QString ignored;
    if (canBackUp(ignored))
        PruneBackups(folder, settings.keep);
    return BackupScheduleResult::Stored;
}

QJsonObject BackupManager::statusJson()
{
    QString reason;
    const bool supported = canBackUp(reason);
    const BackupSettings settings = scheduleOrDefaults();

    struct Listed
    {
        BackupEntry entry;
        bool onServer;
    };
    QList<Listed> listed;
    if (supported) {
        for (const BackupEntry &entry : ListBackups(folder))
            listed.append({entry, false});
        if (!fallbackFolder.isEmpty()) {
            for (const BackupEntry &entry : ListBackups(fallbackFolder))
                listed.append({entry, true});
        }
        // Stable, so copies of the same second keep the order ListBackups gave them, those of the
        // backup folder ahead of the fallback's.
        std::stable_sort(listed.begin(), listed.end(),
                         [](const Listed &a, const Listed &b) { return a.entry.time > b.entry.time; });
    }
    QJsonArray backups;
    qint64 totalBytes = 0;
    for (const Listed &item : listed) {
        backups.append(QJsonObject{{QStringLiteral("name"), item.entry.name},
                                   {QStringLiteral("size"), item.entry.size},
                                   {QStringLiteral("when"), isoOrEmpty(item.entry.time)},
                                   {QStringLiteral("onServer"), item.onServer}});
        totalBytes += item.entry.size;
    }
    const QDateTime lastBackup = listed.isEmpty() ? QDateTime() : listed.first().entry.time;

    if (supported && (!folderChecked || !folderProblem.isEmpty()))
        checkFolder(true);
    const QString warning = supported && databaseOpen() ? warningText() : QString();

    QDateTime nextBackup;
    // A period of 24 and a last backup at noon give noon the next day; without any backup it is
    // now. A failure at 12:00 moves a time of 12:05 to 12:15, matching the wait in check. An
    // overdue backup shows a time in the past.
    if (supported && settings.periodHours >= 1) {
        nextBackup = lastBackup.isValid() ? lastBackup.addSecs(qint64(settings.periodHours) * 3600)
                                          : QDateTime::currentDateTimeUtc();
        if (lastFailure.isValid() && nextBackup < lastFailure.addSecs(RetrySeconds))
            nextBackup = lastFailure.addSecs(RetrySeconds);
    }

    return QJsonObject{
        {QStringLiteral("supported"), supported},
        {QStringLiteral("reason"), supported ? QString() : reason},
        {QStringLiteral("folder"), native(folder)},
        {QStringLiteral("periodHours"), settings.periodHours},
        {QStringLiteral("keep"), settings.keep},
        {QStringLiteral("backups"), backups},
        {QStringLiteral("totalBytes"), totalBytes},
        {QStringLiteral("lastBackup"), isoOrEmpty(lastBackup)},
        {QStringLiteral("folderProblem"), supported ? folderProblem : QString()},
        {QStringLiteral("fallbackFolder"), native(fallbackFolder)},
        {QStringLiteral("usingFallback"), supported && !folderProblem.isEmpty() && !fallbackFolder.isEmpty()},
        {QStringLiteral("warning"), warning},
        {QStringLiteral("nextBackup"), isoOrEmpty(nextBackup)},
        {QStringLiteral("lastError"), lastError},
        {QStringLiteral("lastFailure"), isoOrEmpty(lastFailure)},
    };
}

// While the folder has a problem, lastError is left out and folderProblem alone tells the cause.
BackupState BackupManager::currentState(BackupSettings &settings)
{
    settings = scheduleOrDefaults();
    BackupState state;
    state.folder = folder;
    state.folderProblem = folderProblem;
    state.fallbackFolder = fallbackFolder;
    state.newest = newestBackup();
    state.lastError = folderProblem.isEmpty() ? lastError : QString();
    return state;
}

// Not a plain getter: it may probe the folder and log a change before composing the text. Empty
// when backups are not possible or the database is closed.
QString BackupManager::warningText()
{
    QString ignored;
    if (!canBackUp(ignored) || !databaseOpen())
        return {};
    if (!folderChecked || !folderProblem.isEmpty())
        checkFolder(true);
    BackupSettings settings;
    const BackupState state = currentState(settings);
    return BackupWarningText(settings, state, QDateTime::currentDateTimeUtc());
}
