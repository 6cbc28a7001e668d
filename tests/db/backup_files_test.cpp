/*
 * Checks the functions that name, list, prune, make and check backup files, using a live SQLite
 * database and real folders in a temporary directory. A backup's name carries its UTC time and,
 * within one second, a counter; listing and pruning go by that name, so many tests use one-byte
 * files with the right names. Tests that make backups pass a fixed time, which makes the names
 * predictable, and then look at the folder and open the copy on its own connection. Failure tests
 * compare the whole error text.
 */
#include "backup_fixture.h"

#include "server/db/backupfiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>

namespace {

// Each test gets a new temporary folder with an open live.sqlite and an empty Rows table.
class BackupFiles : public backuptest::LiveDatabase
{ };

// Passed as the time of the backup, so that the first one in a folder is named
// VellartBackup-20240501-120000.sqlite.
const QDateTime kNoon(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);

// The name must match from its first to its last character, in the same case, and its digits must
// form a real date and time. A counter is optional, but a dash with no number after it is refused.
TEST(BackupTimeFromName, OnlyWellFormedNamesCarryATime)
{
    struct Case
    {
        const char *name;
        QDateTime time; // invalid: not a backup name
    };
    const Case cases[] = {
        {"VellartBackup-20240501-120000.sqlite", kNoon},    {"VellartBackup-20240501-120000-2.sqlite", kNoon},
        {"VellartBackup-20240501-120000-10.sqlite", kNoon}, {"VellartBackup-20241301-120000.sqlite", {}}, // month 13
        {"VellartBackup-20240501-126000.sqlite", {}},                                                     // minute 60
        {"vellartbackup-20240501-120000.sqlite", {}},       {"VellartBackup-20240501-120000.sqlite.part", {}},
        {"VellartBackup-20240501-120000-.sqlite", {}},      {"VellartBackup-2024051-120000.sqlite", {}},
        {"xVellartBackup-20240501-120000.sqlite", {}},
    };
    for (const Case &c : cases) {
        const QDateTime time = BackupTimeFromName(QString::fromLatin1(c.name));
        // A refused name gives an invalid time, which equals the empty QDateTime of its case.
        EXPECT_EQ(time, c.time) << c.name;
        // Two times are equal when they mean the same moment, whatever their time zone, so UTC is
        // checked on its own.
        if (time.isValid()) {
            EXPECT_EQ(time.timeSpec(), Qt::UTC) << c.name;
        }
    }
}

// Files are ordered by time and then by counter as a number: -10 comes before -9 and -2, where
// plain text order would put it last of the three. The name without a counter is the oldest of its
// second. The two names dated June 2024 would come first if wrong case or a .part ending were let
// through.
TEST_F(BackupFiles, ListingIsNewestFirstAndIgnoresForeignFiles)
{
    const QString folder = path(QStringLiteral("list"));
    const char *names[] = {
        "VellartBackup-20240501-120000.sqlite",      "VellartBackup-20240501-120000-9.sqlite",
        "VellartBackup-20240501-120000-10.sqlite",   "VellartBackup-20240501-120000-2.sqlite",
        "VellartBackup-20240502-000000.sqlite",      "VellartBackup-20230101-000000.sqlite",
        "VellartBackup-20241301-120000.sqlite",      "vellartBackup-20240601-120000.sqlite",
        "VellartBackup-20240601-120000.sqlite.part", "notes.txt",
    };
    for (const char *name : names)
        touch(folder + QLatin1Char('/') + QLatin1String(name));
    // A folder with a backup's name is no backup.
    QDir().mkpath(folder + QStringLiteral("/VellartBackup-20250101-000000.sqlite"));

    QStringList listed;
    for (const BackupEntry &entry : ListBackups(folder)) {
        listed << entry.name;
        EXPECT_EQ(entry.path, QDir(folder).absoluteFilePath(entry.name));
        // The touch helper writes a single byte.
        EXPECT_EQ(entry.size, 1);
    }
    EXPECT_EQ(listed, QStringList({
                          QStringLiteral("VellartBackup-20240502-000000.sqlite"),
                          QStringLiteral("VellartBackup-20240501-120000-10.sqlite"),
                          QStringLiteral("VellartBackup-20240501-120000-9.sqlite"),
                          QStringLiteral("VellartBackup-20240501-120000-2.sqlite"),
                          QStringLiteral("VellartBackup-20240501-120000.sqlite"),
                          QStringLiteral("VellartBackup-20230101-000000.sqlite"),
                      }));
    // A blank folder name and a folder that does not exist give an empty list, not a failure.
    EXPECT_TRUE(ListBackups(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(ListBackups(path(QStringLiteral("missing"))).isEmpty());
}

// Five daily backups are pruned to the number to keep, and the return value is the number removed:
// keeping 3 removes 2. Zero and negative numbers count as 1, so the newest backup stays in each
// case.
TEST_F(BackupFiles, PruningKeepsTheNewestAndTouchesNothingElse)
{
    struct Case
    {
        int keep;
        int removed;
    };
    const Case cases[] = {{14, 0}, {5, 0}, {3, 2}, {1, 4}, {0, 4}, {-3, 4}};
    for (const Case &c : cases) {
        // A folder for each case, so that no case starts with what another one left.
        const QString folder = path(QStringLiteral("prune%1").arg(c.keep));
        for (int day = 1; day <= 5; ++day)
            touch(folder + QStringLiteral("/VellartBackup-202405%1-120000.sqlite").arg(day, 2, 10, QLatin1Char('0')));
        // Neither this name, with its month 13, nor other.sqlite is a backup name, so pruning may
        // not count or remove them.
        touch(folder + QStringLiteral("/VellartBackup-20241301-120000.sqlite"));
        touch(folder + QStringLiteral("/other.sqlite"));

        EXPECT_EQ(PruneBackups(folder, c.keep), c.removed) << c.keep;
        const QList<BackupEntry> left = ListBackups(folder);
        // Stops the test here if the count is wrong, since first() on an empty list is not
        // allowed.
        ASSERT_EQ(left.size(), 5 - c.removed) << c.keep;
        EXPECT_EQ(left.first().name, QStringLiteral("VellartBackup-20240505-120000.sqlite"));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/VellartBackup-20241301-120000.sqlite")));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/other.sqlite")));
    }
}

TEST_F(BackupFiles, BackupIsACheckedCopyOfWhatWasWritten)
{
    // In WAL mode the newest rows are still in the log file beside the database.
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // A plain copy of the database file alone could miss these rows.
    addRows(25);
    // None of these three levels exists yet; the backup has to make them.
    const QString folder = path(QStringLiteral("made/by/backup"));
    BackupEntry entry;
    QString error;
    ASSERT_TRUE(BackupInto(*db, folder, kNoon, entry, error)) << error.toStdString();
    // A file of its own, as its check left it: in rollback mode, with no log beside it.
    const testsupport::ProcessResult mode =
        testsupport::runProgram(QStringLiteral("sqlite3"), {entry.path, QStringLiteral("PRAGMA journal_mode")},
                                dir.path());
    EXPECT_EQ(mode.out.trimmed(), QByteArray("delete"));

    EXPECT_EQ(entry.name, QStringLiteral("VellartBackup-20240501-120000.sqlite"));
    EXPECT_EQ(entry.path, QDir(folder).absoluteFilePath(entry.name));
    EXPECT_EQ(entry.size, QFileInfo(entry.path).size());
    EXPECT_GT(entry.size, 0);
    EXPECT_EQ(entry.time, kNoon);
    // The listing includes hidden files and names that are no backups, so a work file or an SQLite
    // log left behind would show here.
    EXPECT_EQ(filesIn(folder), QStringList{entry.name});
    EXPECT_EQ(rowsInCopy(entry.path), 25);

    // The sqlite3 program judges the file independently of the server's own check.
    const testsupport::ProcessResult check =
        testsupport::runProgram(QStringLiteral("sqlite3"), {entry.path, QStringLiteral("PRAGMA integrity_check")},
                                dir.path());
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out.trimmed(), QByteArray("ok"));

    // The live database goes on untouched.
    addRows(1);
    // The helper opens a second connection, here to the live file: 25 rows and the one just added.
    EXPECT_EQ(rowsInCopy(path(QStringLiteral("live.sqlite"))), 26);
}

// Three backups are asked for with the same time. None may overwrite another, so the second and
// third get -2 and -3.
TEST_F(BackupFiles, BackupsOfOneSecondGetTheNextCounter)
{
    const QString folder = path(QStringLiteral("same-second"));
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        // One more row before each backup makes the copies tell apart: they hold 1, 2 and 3 rows.
        addRows(1);
        BackupEntry entry;
        QString error;
        ASSERT_TRUE(BackupInto(*db, folder, kNoon, entry, error)) << error.toStdString();
        made << entry.name;
        // The counter is part of the name only; the time stays that of the request.
        EXPECT_EQ(entry.time, kNoon);
        EXPECT_EQ(rowsInCopy(entry.path), i + 1);
    }
    EXPECT_EQ(made, QStringList({QStringLiteral("VellartBackup-20240501-120000.sqlite"),
                                 QStringLiteral("VellartBackup-20240501-120000-2.sqlite"),
                                 QStringLiteral("VellartBackup-20240501-120000-3.sqlite")}));
    const QList<BackupEntry> listed = ListBackups(folder);
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.at(0).name, made.at(2));
    EXPECT_EQ(listed.at(2).name, made.at(0));

    // With the older names of that second pruned away, the next copy still lists first
    // and so survives the next prune.
    ASSERT_EQ(PruneBackups(folder, 1), 2);
    BackupEntry entry;
    QString error;
    ASSERT_TRUE(BackupInto(*db, folder, kNoon, entry, error)) << error.toStdString();
    // Only -3 was left, and the count goes on from the highest number present. The name without a
    // counter was free again, but it would list as older than -3 and be removed by the next prune.
    EXPECT_EQ(entry.name, QStringLiteral("VellartBackup-20240501-120000-4.sqlite"));
    EXPECT_EQ(PruneBackups(folder, 1), 1);
    EXPECT_EQ(filesIn(folder), QStringList{entry.name});
}

TEST_F(BackupFiles, AStaleWorkFileIsReplacedAndNoneIsLeft)
{
    const QString folder = path(QStringLiteral("stale"));
    // This is the name the backup itself writes to before the copy gets its final name, as if an
    // earlier backup had been cut short.
    touch(folder + QStringLiteral("/VellartBackup-20240501-120000.sqlite.part"));
    BackupEntry entry;
    QString error;
    ASSERT_TRUE(BackupInto(*db, folder, kNoon, entry, error)) << error.toStdString();
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("VellartBackup-20240501-120000.sqlite")});
}

// Each refusal must return false with its exact text. The driver is judged first: the PostgreSQL
// connection is never opened, and the error is still about the driver.
TEST_F(BackupFiles, FailedBackupsSayWhyAndLeaveNoFile)
{
    CDatabaseSettings other;
    other.Driver = QStringLiteral("QPSQL");
    auto postgres = CreateDatabaseConnection(other);
    const QString unmakeable = unmakeableFolder();
    const QString folder = path(QStringLiteral("failing"));

    struct Case
    {
        const char *what;
        IDatabaseConnection *connection;
        QString folder;
        QString error;
    };
    const Case cases[] = {
        {"another driver", postgres.get(), folder,
         QStringLiteral("This server's database (QPSQL) is not a file the server can copy: back it up with the "
                        "database's own tools.")},
        {"blank folder", db.get(), QStringLiteral("  "), QStringLiteral("there is no folder for backups")},
        {"folder that cannot be made", db.get(), unmakeable,
         QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(unmakeable))},
    };
    for (const Case &c : cases) {
        BackupEntry entry;
        QString error;
        EXPECT_FALSE(BackupInto(*c.connection, c.folder, kNoon, entry, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }

    // The copy statement fails on a closed connection; the work file goes too.
    db->Close();
    // The connection was good up to here, and the folder can be made, so the closed connection is
    // the only cause left.
    BackupEntry entry;
    QString error;
    EXPECT_FALSE(BackupInto(*db, folder, kNoon, entry, error));
    EXPECT_EQ(error, QStringLiteral("the database is not connected"));
    // Also holds when the folder was not made at all; what counts is that no .part file stays.
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

// Makes a good copy, overwrites one index page in it and expects the check to refuse it, then does
// the same with a file that was never a database.
TEST_F(BackupFiles, TheCopyCheckFindsDamage)
{
    // Enough rows for many pages, so that damage in the middle still lets the file open.
    exec(QStringLiteral("CREATE INDEX RowsByLabel ON Rows (Label)"));
    // Labels of 14 characters make 70000 bytes for 5000 rows, over 17 pages of 4096 bytes in the
    // table and as much again in the index, which satisfies the size check further down.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                        "INSERT INTO Rows (Label) SELECT printf('label %08d', i) FROM n"));
    BackupEntry entry;
    QString error;
    ASSERT_TRUE(BackupInto(*db, path(QStringLiteral("damage")), kNoon, entry, error)) << error.toStdString();
    // The undamaged copy has to pass first; otherwise the later refusal would prove nothing.
    EXPECT_TRUE(CheckBackupCopy(entry.path, error));

    // A page in the middle of the index's leaves in the copy: the schema's own pages (which
    // the copy writes last) stay whole, so the file still opens.
    qint64 indexPage = 0;
    {
        // The block closes this connection before the file is written to directly.
        CDatabaseSettings settings;
        settings.DatabaseName = entry.path;
        auto copy = CreateDatabaseConnection(settings);
        ASSERT_TRUE(copy->Open(error)) << error.toStdString();
        // dbstat gives the page numbers of an index; SQLite has it only when built with that
        // option.
        const CDBQueryResult leaves = copy->Exec(QStringLiteral(
            "SELECT pageno FROM dbstat WHERE name = 'RowsByLabel' AND pagetype = 'leaf' ORDER BY pageno"));
        ASSERT_TRUE(leaves.Ok) << leaves.Error.toStdString();
        ASSERT_GT(leaves.Rows.size(), 4);
        indexPage = leaves.Value(int(leaves.Rows.size() / 2), 0).toLongLong();
    }
    // Page 1 holds the file header, without which the copy would not open at all.
    ASSERT_GT(indexPage, 1);
    QFile file(entry.path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite's default page size; the offset below is right only for a copy with pages of this
    // size.
    const qint64 pageSize = 4096;
    ASSERT_GT(file.size(), 20 * pageSize);
    // Pages are numbered from 1, so page 10 starts at 9 * 4096 = 36864. The first 8 bytes, the
    // header of a leaf page, and the last 8 are kept; the 4080 between them are overwritten, so
    // the page still looks like a leaf but its entries are ruined.
    file.seek((indexPage - 1) * pageSize + 8);
    file.write(QByteArray(pageSize - 16, '\x7f'));
    // Closing writes out what is buffered, so that the check reads the damaged page.
    file.close();

    error.clear();
    EXPECT_FALSE(CheckBackupCopy(entry.path, error));
    // Only the start is compared, as the details after the bracket depend on the damage.
    EXPECT_TRUE(error.startsWith(QStringLiteral("the copy is damaged ("))) << error.toStdString();

    // Something that is no database at all fails on the statement.
    const QString junk = path(QStringLiteral("junk.sqlite"));
    QFile junkFile(junk);
    ASSERT_TRUE(junkFile.open(QIODevice::WriteOnly));
    junkFile.write(QByteArray(8192, 'j'));
    junkFile.close();
    error.clear();
    EXPECT_FALSE(CheckBackupCopy(junk, error));
    EXPECT_FALSE(error.isEmpty());
}

// The fallback is used only after the first folder has failed. A true result with an error text is
// possible: the backup exists, but not where it was wanted.
TEST_F(BackupFiles, FallbackFolderTakesTheBackupWhenTheFolderFails)
{
    const QString unmakeable = unmakeableFolder();
    const QString fallback = path(QStringLiteral("beside-db"));
    const QString folderError =
        QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(unmakeable));

    BackupEntry entry;
    // Both start with wrong values, because a plain success has to reset them.
    bool usedFallback = true;
    QString error = QStringLiteral("stale");
    ASSERT_TRUE(MakeBackup(*db, path(QStringLiteral("fine")), fallback, kNoon, entry, usedFallback, error));
    EXPECT_FALSE(usedFallback);
    EXPECT_TRUE(error.isEmpty());
    // A fallback that is not needed is not even created.
    EXPECT_FALSE(QDir(fallback).exists());

    ASSERT_TRUE(MakeBackup(*db, unmakeable, fallback, kNoon, entry, usedFallback, error));
    EXPECT_TRUE(usedFallback);
    // The backup was made, and the error still says why the first folder was passed over.
    EXPECT_EQ(error, folderError);
    EXPECT_EQ(QFileInfo(entry.path).absolutePath(), QDir(fallback).absolutePath());

    // No fallback, or one that is the folder itself: the folder's failure alone.
    for (const QString &none : {QString(), QStringLiteral(" "), unmakeable + QStringLiteral("/")}) {
        // The third value is the failed folder with a slash at its end: the comparison has to see
        // the same folder, or it would be tried twice and named twice in the error.
        EXPECT_FALSE(MakeBackup(*db, unmakeable, none, kNoon, entry, usedFallback, error));
        EXPECT_FALSE(usedFallback);
        EXPECT_EQ(error, folderError);
    }

    // Lies under the same blocking file, so it cannot be made either, and the error has to join
    // both reasons.
    const QString otherUnmakeable = path(QStringLiteral("blocker/other"));
    EXPECT_FALSE(MakeBackup(*db, unmakeable, otherUnmakeable, kNoon, entry, usedFallback, error));
    EXPECT_EQ(error,
              folderError
                  + QStringLiteral("; and not in %1 either: the folder %2 could not be made")
                        .arg(QDir::toNativeSeparators(otherUnmakeable), QDir::toNativeSeparators(otherUnmakeable)));
}

// The answer is a full sentence for people, or an empty string when the folder is usable. Testing
// a folder also creates it, with its parents, and writes a probe file that has to be gone
// afterwards.
TEST_F(BackupFiles, FolderProblemNamesWhatIsWrong)
{
    const QString unmakeable = unmakeableFolder();
    // The drive letter is given in upper case even when it was typed as q:, and blanks before it
    // do not hide it. The two drive cases need a machine without a drive Q.
    const QString drive =
        QStringLiteral("Q: is not a drive the server has. A network drive that somebody connected under a letter is "
                       "there for that user only, not for the server, which runs by itself: name the folder by its "
                       "network name (\\\\server\\share\\folder), or use a folder on the server's PC.");
    struct Case
    {
        QString folder;
        QString problem;
    };
    const Case cases[] = {
        {QStringLiteral(" \t"), QStringLiteral("The server has no folder for backups.")},
        {QStringLiteral("q:\\backups"), drive},
        {QStringLiteral(" Q:/backups"), drive},
        {unmakeable, QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(unmakeable))},
        {path(QStringLiteral("fine/deep")), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupFolderProblem(c.folder), c.problem) << c.folder.toStdString();
    EXPECT_TRUE(filesIn(path(QStringLiteral("fine/deep"))).isEmpty()) << "the probe file is left behind";

    // The folder that is tested is the one that is made: blanks around it are dropped.
    const QString padded = path(QStringLiteral("padded"));
    EXPECT_EQ(BackupFolderProblem(QStringLiteral("  ") + padded + QStringLiteral("  ")), QString());
    EXPECT_TRUE(QDir(padded).exists());
    EXPECT_FALSE(QDir(padded + QStringLiteral("  ")).exists());
}

// The advice begins with a blank because it is made to follow another sentence. Forward slashes
// count as a network path too, and blanks in front are ignored.
TEST(BackupShareAdvice, OnlyForNetworkPaths)
{
    const QString advice = QStringLiteral(" The server runs under an account of its own: that account has to be "
                                          "allowed to write to the share - or use a folder on the server's PC.");
    EXPECT_EQ(BackupShareAdvice(QStringLiteral("\\\\host\\share\\backups")), advice);
    EXPECT_EQ(BackupShareAdvice(QStringLiteral("  //host/share")), advice);
    EXPECT_EQ(BackupShareAdvice(QStringLiteral("/srv/backups")), QString());
    EXPECT_EQ(BackupShareAdvice(QStringLiteral("C:\\backups")), QString());
}

} // namespace
