// The page cache an SQLite connection opens with: large enough for long lists, and still
// what InitSql says when it says otherwise.
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"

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
