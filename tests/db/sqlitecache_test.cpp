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
