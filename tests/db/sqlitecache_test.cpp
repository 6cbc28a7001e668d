// The page cache an SQLite connection opens with: large enough for long lists, and still
// what InitSql says when it says otherwise; its write-ahead log, and a run of commits that
// checkpoints once after it.
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SqliteCache, OpensWithRoomForLongListsUnlessInitSqlSaysOtherwise)
{
    const struct
    {
        QStringList initSql;
        int cacheSize;
    } cases[] = {
        {{}, -32768},
        {{QStringLiteral("PRAGMA cache_size = -1000")}, -1000},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        CDatabaseSettings settings;
        settings.DatabaseName = dir.filePath(QStringLiteral("cache.sqlite"));
        settings.InitSql = c.initSql;
        auto db = CreateDatabaseConnection(settings);
        QString error;
        ASSERT_TRUE(db->Open(error)) << error.toStdString();
        const CDBQueryResult result = db->Exec(QStringLiteral("PRAGMA cache_size"));
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
        EXPECT_EQ(result.Value(0, 0).toInt(), c.cacheSize);
    }
}

// A file opens in WAL mode with synchronous NORMAL (a commit waits for no disk), unless InitSql
// says otherwise or the connection only checks a file that must stay whole on its own; the mode
// stays with the file.
TEST(SqliteCache, AFileKeepsItsChangesInAWriteAheadLog)
{
    const struct
    {
        const char *what;
        QStringList initSql;
        bool writeAheadLog;
        const char *mode;
        int synchronous; // 1 NORMAL, 2 FULL (SQLite's default)
    } cases[] = {
        {"the default", {}, true, "wal", 1},
        {"InitSql's mode", {QStringLiteral("PRAGMA journal_mode = DELETE")}, true, "delete", 1},
        {"a checking connection", {}, false, "delete", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        CDatabaseSettings settings;
        settings.DatabaseName = dir.filePath(QStringLiteral("journal.sqlite"));
        settings.InitSql = c.initSql;
        settings.WriteAheadLog = c.writeAheadLog;
        auto db = CreateDatabaseConnection(settings);
        QString error;
        ASSERT_TRUE(db->Open(error)) << error.toStdString();
        EXPECT_EQ(db->Exec(QStringLiteral("PRAGMA journal_mode")).Value(0, 0).toString(), QLatin1String(c.mode));
        EXPECT_EQ(db->Exec(QStringLiteral("PRAGMA synchronous")).Value(0, 0).toInt(), c.synchronous);
        EXPECT_EQ(db->Exec(QStringLiteral("PRAGMA journal_size_limit")).Value(0, 0).toLongLong(),
                  c.writeAheadLog ? 67108864 : -1);
        ASSERT_TRUE(db->Exec(QStringLiteral("CREATE TABLE T (X INTEGER)")).Ok);
        ASSERT_TRUE(db->Exec(QStringLiteral("INSERT INTO T VALUES (1)")).Ok);
        db->Close();
        // Read back by a connection that does not ask for a mode: the file's own.
        settings.InitSql = {};
        settings.WriteAheadLog = false;
        auto again = CreateDatabaseConnection(settings);
        ASSERT_TRUE(again->Open(error)) << error.toStdString();
        EXPECT_EQ(again->Exec(QStringLiteral("PRAGMA journal_mode")).Value(0, 0).toString(), QLatin1String(c.mode));
        EXPECT_EQ(again->Exec(QStringLiteral("SELECT COUNT(*) FROM T")).Value(0, 0).toInt(), 1);
    }
}

// A run of commits (the keys of a delete of several records) with the log's checkpoint held
// back: no commit of the run copies the log back (it grows by every commit's pages), then one
// checkpoint copies all of it into the file and the setting is as it was. Inside a caller's
// transaction nothing is held back: its own commit is the one that checkpoints.
TEST(SqliteCache, ARunOfCommitsIsCopiedBackIntoTheFileOnceAfterIt)
{
    QTemporaryDir dir;
    CDatabaseSettings settings;
    settings.DatabaseName = dir.filePath(QStringLiteral("run.sqlite"));
    auto db = CreateDatabaseConnection(settings);
    QString error;
    ASSERT_TRUE(db->Open(error)) << error.toStdString();
    ASSERT_TRUE(db->Exec(QStringLiteral("PRAGMA wal_autocheckpoint = 10")).Ok);
    ASSERT_TRUE(db->Exec(QStringLiteral("CREATE TABLE T (X TEXT)")).Ok);
    ASSERT_TRUE(db->Exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).Ok);
    const QString row(3000, QLatin1Char('x'));
    const auto commits = [&](int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(db->Exec(QStringLiteral("INSERT INTO T VALUES (?)"), {row}).Ok);
    };
    const QString log = settings.DatabaseName + QStringLiteral("-wal");

    int during = -1;
    CDBTransaction::RunWithCheckpointAfter(*db, [&] {
        during = db->Exec(QStringLiteral("PRAGMA wal_autocheckpoint")).Value(0, 0).toInt();
        commits(40);
    });
    EXPECT_EQ(during, 0);
    // 40 commits of a page or more each, none copied back and started over.
    EXPECT_GE(QFileInfo(log).size(), 40 * 4096);
    EXPECT_EQ(db->Exec(QStringLiteral("PRAGMA wal_autocheckpoint")).Value(0, 0).toInt(), 10);
    // The file alone, without its log, holds every row.
    const QString alone = dir.filePath(QStringLiteral("alone.sqlite"));
    ASSERT_TRUE(QFile::copy(settings.DatabaseName, alone));
    CDatabaseSettings aloneSettings;
    aloneSettings.DatabaseName = alone;
    aloneSettings.WriteAheadLog = false;
    auto copy = CreateDatabaseConnection(aloneSettings);
    ASSERT_TRUE(copy->Open(error)) << error.toStdString();
    EXPECT_EQ(copy->Exec(QStringLiteral("SELECT COUNT(*) FROM T")).Value(0, 0).toInt(), 40);

    CDBTransaction outer(*db);
    ASSERT_TRUE(outer.Ok());
    CDBTransaction::RunWithCheckpointAfter(*db, [&] {
        during = db->Exec(QStringLiteral("PRAGMA wal_autocheckpoint")).Value(0, 0).toInt();
    });
    EXPECT_EQ(during, 10);
    EXPECT_TRUE(outer.Commit());
}
