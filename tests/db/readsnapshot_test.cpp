// The states of the database that answers made in slices read beside the main connection's
// writes: what a snapshot reads while the main connection writes, the functions its connection
// has, its connections kept and made anew after a lost database, the main connection where no
// reader can read beside it, and a backup and the log's checkpoints while a snapshot is open.
#include "server/db/backupfiles.h"
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/readsnapshot.h"
#include "server/db/transaction.h"

#include "support/backendtest.h"
#include "support/failingconnection.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::DbBackend;
using testsupport::QueryRows;

class ReadSnapshots : public testsupport::BackendDbTest
{
protected:
    ReadSnapshots() : BackendDbTest(false) { }
    void SetUp() override
    {
        BackendDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("CREATE TABLE T (ID TEXT PRIMARY KEY, Name TEXT, N INTEGER)"));
        run(QStringLiteral("INSERT INTO T VALUES ('a', 'Äpfel', 1), ('b', 'Birnen', 2)"));
    }

    bool IsSqlite() const { return GetParam() == DbBackend::Sqlite; }
    static QString Rows(const CReadSnapshot &snapshot)
    {
        return QueryRows(snapshot.Db(), QStringLiteral("SELECT ID, Name, N FROM T ORDER BY ID"));
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, ReadSnapshots, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

// What SQLite alone has: its functions, its log and the backups of its file.
class ReadSnapshotsOfAFile : public ReadSnapshots
{ };

INSTANTIATE_TEST_SUITE_P(Sqlite, ReadSnapshotsOfAFile, ::testing::Values(DbBackend::Sqlite),
                         testsupport::BackendTestName);

// A snapshot reads the rows as they were when it was taken, on a connection of its own, while
// the main connection writes (on its own and in transactions) without waiting; a transaction
// guard of what reads through it joins its read; the next snapshot reads the rows written.
TEST_P(ReadSnapshots, ReadTheStateTheyBeganWithWhileTheMainConnectionWrites)
{
    CReadSnapshots snapshots(*db);
    QString error;
    const std::shared_ptr<CReadSnapshot> first = snapshots.Take(error);
    ASSERT_TRUE(first) << error.toStdString();
    EXPECT_FALSE(first->Shared());
    EXPECT_NE(&first->Db(), db.get());
    const QString before = QStringLiteral("a|Äpfel|1;b|Birnen|2");

    run(QStringLiteral("INSERT INTO T VALUES ('c', 'Kirschen', 3)"));
    {
        CDBTransaction transaction(*db);
        ASSERT_TRUE(transaction.Ok()) << transaction.Error().toStdString();
        run(QStringLiteral("UPDATE T SET N = N + 10"));
        run(QStringLiteral("DELETE FROM T WHERE ID = 'a'"));
        ASSERT_TRUE(transaction.Commit()) << transaction.Error().toStdString();
    }
    const QString after = QStringLiteral("b|Birnen|12;c|Kirschen|13");
    EXPECT_EQ(QueryRows(*db, QStringLiteral("SELECT ID, Name, N FROM T ORDER BY ID")), after);
    EXPECT_EQ(Rows(*first), before);
    {
        CDBTransaction joined(first->Db());
        ASSERT_TRUE(joined.Ok()) << joined.Error().toStdString();
        EXPECT_TRUE(joined.Joined());
        EXPECT_EQ(Rows(*first), before);
    }
    EXPECT_EQ(Rows(*first), before);

    const std::shared_ptr<CReadSnapshot> second = snapshots.Take(error);
    ASSERT_TRUE(second) << error.toStdString();
    EXPECT_NE(&second->Db(), &first->Db());
    EXPECT_EQ(Rows(*second), after);
    EXPECT_EQ(Rows(*first), before);
    // A snapshot only reads (PostgreSQL's transaction reads nothing more after the refusal).
    EXPECT_FALSE(second->Db().Exec(QStringLiteral("INSERT INTO T VALUES ('d', 'D', 4)")).Ok);
    EXPECT_EQ(QueryRows(*db, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("2"));
}

// The reader has the functions of the main connection (SQLite's case fold and search mask, which
// searches and the search index call); its InitSql ran too.
TEST_P(ReadSnapshotsOfAFile, TheirConnectionsHaveTheMainConnectionsFunctions)
{
    CReadSnapshots snapshots(*db);
    QString error;
    const std::shared_ptr<CReadSnapshot> snapshot = snapshots.Take(error);
    ASSERT_TRUE(snapshot) << error.toStdString();
    ASSERT_FALSE(snapshot->Shared());
    EXPECT_EQ(QueryRows(snapshot->Db(),
                        QStringLiteral("SELECT %1(Name) FROM T ORDER BY ID").arg(SqliteCaseFoldFunction)),
              QStringLiteral("äpfel;birnen"));
    EXPECT_EQ(QueryRows(snapshot->Db(), QStringLiteral("SELECT %1('ab')").arg(SearchMaskFunction)),
              QStringLiteral("3"));
    EXPECT_EQ(QueryRows(snapshot->Db(), QStringLiteral("PRAGMA foreign_keys")),
              QueryRows(*db, QStringLiteral("PRAGMA foreign_keys")));
    EXPECT_EQ(QueryRows(snapshot->Db(), QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
}

// The reader given back last keeps its page cache and is the next one taken: a write since its
// last snapshot is read, not the pages it kept of the state before.
TEST_P(ReadSnapshots, TheReaderKeptWithItsPagesReadsWhatWasWrittenSince)
{
    CReadSnapshots snapshots(*db);
    QString error;
    const IDatabaseConnection *reader = nullptr;
    {
        const std::shared_ptr<CReadSnapshot> first = snapshots.Take(error);
        ASSERT_TRUE(first) << error.toStdString();
        reader = &first->Db();
        EXPECT_EQ(Rows(*first), QStringLiteral("a|Äpfel|1;b|Birnen|2"));
    }
    run(QStringLiteral("UPDATE T SET Name = 'Quitten' WHERE ID = 'b'"));
    const std::shared_ptr<CReadSnapshot> second = snapshots.Take(error);
    ASSERT_TRUE(second) << error.toStdString();
    EXPECT_EQ(&second->Db(), reader);
    EXPECT_EQ(Rows(*second), QStringLiteral("a|Äpfel|1;b|Quitten|2"));
}

// Readers are kept for the next snapshots (two at most); one that lost its database is opened
// anew; after the main connection was opened again, those kept go (CloseIdle).
TEST_P(ReadSnapshots, KeepTheirReadersAndFollowALostDatabase)
{
    CReadSnapshots snapshots(*db);
    QString error;
    {
        std::shared_ptr<CReadSnapshot> held[3];
        for (std::shared_ptr<CReadSnapshot> &each : held) {
            each = snapshots.Take(error);
            ASSERT_TRUE(each) << error.toStdString();
        }
        EXPECT_EQ(snapshots.IdleReaders(), 0);
    }
    EXPECT_EQ(snapshots.IdleReaders(), 2);
    const CReadSnapshot *seen = nullptr;
    {
        const std::shared_ptr<CReadSnapshot> again = snapshots.Take(error);
        ASSERT_TRUE(again) << error.toStdString();
        EXPECT_EQ(snapshots.IdleReaders(), 1);
        seen = again.get();
        EXPECT_EQ(Rows(*again), QStringLiteral("a|Äpfel|1;b|Birnen|2"));
    }
    EXPECT_NE(seen, nullptr);
    snapshots.CloseIdle();
    EXPECT_EQ(snapshots.IdleReaders(), 0);

    if (IsSqlite())
        return;
    // The server ends the kept readers' sessions (as a restart of the database would): the next
    // snapshot opens a reader anew and reads.
    {
        std::shared_ptr<CReadSnapshot> one = snapshots.Take(error);
        ASSERT_TRUE(one) << error.toStdString();
    }
    ASSERT_EQ(snapshots.IdleReaders(), 1);
    const auto endOthers = [&] {
        run(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                           "AND pid <> pg_backend_pid()"));
    };
    endOthers();
    {
        const std::shared_ptr<CReadSnapshot> reopened = snapshots.Take(error);
        ASSERT_TRUE(reopened) << error.toStdString();
        EXPECT_EQ(Rows(*reopened), QStringLiteral("a|Äpfel|1;b|Birnen|2"));
        // Lost in the middle of its reads: the next read fails, it answers no rows of another state.
        endOthers();
        const CDBQueryResult lost = reopened->Db().Exec(QStringLiteral("SELECT ID FROM T"));
        EXPECT_FALSE(lost.Ok);
        EXPECT_TRUE(lost.Rows.isEmpty());
    }
    const std::shared_ptr<CReadSnapshot> later = snapshots.Take(error);
    ASSERT_TRUE(later) << error.toStdString();
    EXPECT_EQ(Rows(*later), QStringLiteral("a|Äpfel|1;b|Birnen|2"));
}

// Readers opened ahead (as a server starts) are the first snapshots' own: two are kept, and two
// snapshots taken then open none; a reader that cannot open says why and keeps none.
TEST_P(ReadSnapshots, OpenedAheadTheFirstSnapshotsOpenNone)
{
    testsupport::FailingConnection main(*db);
    CReadSnapshots snapshots(main);
    QString error;
    main.readersOpen = false;
    EXPECT_FALSE(snapshots.OpenAhead(error));
    EXPECT_EQ(error, main.openError);
    EXPECT_EQ(snapshots.IdleReaders(), 0);

    main.readersOpen = true;
    ASSERT_TRUE(snapshots.OpenAhead(error)) << error.toStdString();
    EXPECT_EQ(snapshots.IdleReaders(), CReadSnapshots::KeptReaders);
    ASSERT_TRUE(snapshots.OpenAhead(error)) << error.toStdString();
    EXPECT_EQ(snapshots.IdleReaders(), CReadSnapshots::KeptReaders);
    // A reader opened now would fail: those two are read.
    main.readersOpen = false;
    {
        const std::shared_ptr<CReadSnapshot> one = snapshots.Take(error);
        const std::shared_ptr<CReadSnapshot> two = snapshots.Take(error);
        ASSERT_TRUE(one && two) << error.toStdString();
        EXPECT_FALSE(one->Shared());
        EXPECT_EQ(Rows(*one), QStringLiteral("a|Äpfel|1;b|Birnen|2"));
        EXPECT_EQ(Rows(*two), Rows(*one));
        EXPECT_FALSE(snapshots.Take(error));
    }
    EXPECT_EQ(snapshots.IdleReaders(), CReadSnapshots::KeptReaders);
}

// Readers opened ahead are kept, up to as many as may be, and taken by the next snapshots, which
// read the state as it is when each is taken, not when its reader was opened.
TEST_P(ReadSnapshots, ReadersOpenedAheadReadTheStateTheyAreTakenIn)
{
    CReadSnapshots snapshots(*db);
    QString error;
    ASSERT_TRUE(snapshots.OpenAhead(error)) << error.toStdString();
    EXPECT_EQ(snapshots.IdleReaders(), CReadSnapshots::KeptReaders);
    ASSERT_TRUE(snapshots.OpenAhead(error)) << error.toStdString();
    EXPECT_EQ(snapshots.IdleReaders(), CReadSnapshots::KeptReaders);

    run(QStringLiteral("UPDATE T SET N = 5 WHERE ID = 'a'"));
    const std::shared_ptr<CReadSnapshot> first = snapshots.Take(error);
    ASSERT_TRUE(first) << error.toStdString();
    EXPECT_EQ(snapshots.IdleReaders(), CReadSnapshots::KeptReaders - 1);
    EXPECT_EQ(Rows(*first), QStringLiteral("a|Äpfel|5;b|Birnen|2"));
    run(QStringLiteral("DELETE FROM T WHERE ID = 'b'"));
    const std::shared_ptr<CReadSnapshot> second = snapshots.Take(error);
    ASSERT_TRUE(second) << error.toStdString();
    EXPECT_EQ(snapshots.IdleReaders(), 0);
    EXPECT_NE(&second->Db(), &first->Db());
    EXPECT_EQ(Rows(*second), QStringLiteral("a|Äpfel|5"));
    EXPECT_EQ(Rows(*first), QStringLiteral("a|Äpfel|5;b|Birnen|2"));
}

// Where no reader can read beside the main connection (a database in memory, a file that InitSql
// keeps out of its log), a snapshot reads the main connection itself.
TEST(ReadSnapshotsOfSqlite, ReadTheMainConnectionWhereNoReaderCanReadBesideIt)
{
    QTemporaryDir dir;
    const struct
    {
        const char *what;
        QString name;
        QStringList initSql;
        bool writeAheadLog;
    } cases[] = {
        {"in memory", QStringLiteral(":memory:"), {}, true},
        {"InitSql's journal",
         dir.filePath(QStringLiteral("delete.sqlite")),
         {QStringLiteral("PRAGMA journal_mode = DELETE")},
         true},
        {"without the log", dir.filePath(QStringLiteral("alone.sqlite")), {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CDatabaseSettings settings;
        settings.DatabaseName = c.name;
        settings.InitSql = c.initSql;
        settings.WriteAheadLog = c.writeAheadLog;
        auto db = CreateDatabaseConnection(settings);
        QString error;
        ASSERT_TRUE(db->Open(error)) << error.toStdString();
        CReadSnapshots snapshots(*db);
        // Nothing to open ahead either.
        EXPECT_TRUE(snapshots.OpenAhead(error)) << error.toStdString();
        EXPECT_EQ(snapshots.IdleReaders(), 0);
        const std::shared_ptr<CReadSnapshot> snapshot = snapshots.Take(error);
        ASSERT_TRUE(snapshot) << error.toStdString();
        EXPECT_TRUE(snapshot->Shared());
        EXPECT_EQ(&snapshot->Db(), db.get());
    }
}

// A backup made while a snapshot is open is the main connection's state, whole, and opens on its
// own; the snapshot still reads its state. The log is copied back as far as the open snapshot's
// state, and all of it once the snapshot ended.
TEST_P(ReadSnapshotsOfAFile, ABackupAndACheckpointWhileOneIsOpen)
{
    CReadSnapshots snapshots(*db);
    QString error;
    std::shared_ptr<CReadSnapshot> snapshot = snapshots.Take(error);
    ASSERT_TRUE(snapshot) << error.toStdString();
    ASSERT_FALSE(snapshot->Shared());
    const QString row(3000, QLatin1Char('x'));
    for (int i = 0; i < 50; ++i)
        run(QStringLiteral("INSERT INTO T VALUES (?, ?, ?)"),
            {QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), row, i});

    QTemporaryDir folder;
    BackupEntry entry;
    ASSERT_TRUE(BackupInto(*db, folder.path(), QDateTime::currentDateTimeUtc(), entry, error)) << error.toStdString();
    ASSERT_TRUE(CheckBackupCopy(entry.path, error)) << error.toStdString();
    CDatabaseSettings copySettings;
    copySettings.DatabaseName = entry.path;
    copySettings.WriteAheadLog = false;
    auto copy = CreateDatabaseConnection(copySettings);
    ASSERT_TRUE(copy->Open(error)) << error.toStdString();
    EXPECT_EQ(QueryRows(*copy, QStringLiteral("SELECT COUNT(*), SUM(N) FROM T")), QStringLiteral("52|1228"));
    EXPECT_EQ(QueryRows(*copy, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Rows(*snapshot), QStringLiteral("a|Äpfel|1;b|Birnen|2"));

    // busy, frames in the log, frames copied back
    const auto checkpoint = [&] {
        const CDBQueryResult result = db->Exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        return std::pair(result.Value(0, 1).toLongLong(), result.Value(0, 2).toLongLong());
    };
    const auto [logged, copied] = checkpoint();
    EXPECT_GT(logged, 0);
    EXPECT_LT(copied, logged) << "copied back past the open snapshot's state";
    EXPECT_EQ(Rows(*snapshot), QStringLiteral("a|Äpfel|1;b|Birnen|2"));
    snapshot.reset();
    const auto [loggedAfter, copiedAfter] = checkpoint();
    EXPECT_EQ(copiedAfter, loggedAfter);
}

} // namespace
