#include "accountstestdb.h"

#include "server/db/databasesettings.h"
#include "server/db/tables.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace accountstest {

TestDatabase::TestDatabase()
{
    CDatabaseSettings settings;
    settings.DatabaseName = path();
    connection = CreateDatabaseConnection(settings);
    QString error;
    EXPECT_TRUE(connection->Open(error)) << error.toStdString();
}

QString TestDatabase::path() const
{
    return dir.filePath(QStringLiteral("accounts.sqlite"));
}

void TestDatabase::create(const QList<CDatabaseTableTemplate> &tables)
{
    for (const CDatabaseTableTemplate &table : tables) {
        QStringList columns;
        for (const CDatabaseTableColumn &column : table.Columns)
            columns.append(column.SqlDefinition());
        const CDBQueryResult created = connection->Exec(
            QStringLiteral("CREATE TABLE [%1] ( %2 );").arg(table.Name, columns.join(QStringLiteral(", "))));
        ASSERT_TRUE(created.Ok) << created.Error.toStdString();
        if (table.UniqueKey.isEmpty())
            continue;
        const CDBQueryResult index = connection->Exec(QStringLiteral("CREATE UNIQUE INDEX [%1_Key] ON [%1] ([%2])")
                                                          .arg(table.Name, table.UniqueKey.join(QStringLiteral("], ["))));
        ASSERT_TRUE(index.Ok) << index.Error.toStdString();
    }
}

void TestDatabase::createAccountTables()
{
    create({UsersTableTemplate(), UserGroupsTableTemplate(), UsersToGroupsTableTemplate(),
            UserGroupPermissionsTableTemplate(), AuditLogTableTemplate()});
}

QString TestDatabase::dump(const QString &table)
{
    const CDBQueryResult result = connection->Exec(QStringLiteral("SELECT * FROM [%1]").arg(table));
    EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    QStringList rows;
    for (const QVariantList &row : result.Rows) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells.append(cell.isNull() ? QStringLiteral("<null>") : cell.toString());
        rows.append(cells.join(QLatin1Char('|')));
    }
    rows.sort();
    return rows.join(QLatin1Char('\n'));
}

CDBQueryResult FaultyConnection::Exec(const QString &sql, const QVariantList &values)
{
    if (m_remaining > 0 && sql.startsWith(m_prefix) && --m_remaining == 0) {
        m_failed = true;
        CDBQueryResult result;
        result.Ok = false;
        result.Error = injectedError();
        return result;
    }
    return m_inner.Exec(sql, values);
}

} // namespace accountstest
