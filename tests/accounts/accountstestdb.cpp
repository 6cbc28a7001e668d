#include "accountstestdb.h"

#include "server/db/databasesettings.h"
#include "server/db/schemadialect.h"
#include "server/db/tables.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace accountstest {

void TestDatabase::open(testsupport::DbBackend backend)
{
    testsupport::OpenTestDatabase(backend, database, connection, false);
}

bool createTables(IDatabaseConnection &connection, const QList<CDatabaseTableTemplate> &tables, QString &error)
{
    const CSchemaDialect &dialect = SchemaDialectFor(connection.DriverName());
    for (const CDatabaseTableTemplate &table : tables) {
        CDBQueryResult result = connection.Exec(dialect.CreateTable(table, false));
        if (result.Ok && !table.UniqueKey.isEmpty())
            result = connection.Exec(dialect.CreateUniqueIndex(table));
        if (!result.Ok) {
            error = result.Error;
            return false;
        }
    }
    return true;
}

QList<CDatabaseTableTemplate> accountTables()
{
    return {UsersTableTemplate(), UserGroupsTableTemplate(), UsersToGroupsTableTemplate(),
            UserGroupPermissionsTableTemplate(), AuditLogTableTemplate()};
}

void TestDatabase::create(const QList<CDatabaseTableTemplate> &tables)
{
    QString error;
    ASSERT_TRUE(createTables(*connection, tables, error)) << error.toStdString();
}

void TestDatabase::createAccountTables()
{
    create(accountTables());
}

QString TestDatabase::dump(const QString &table)
{
    const CDBQueryResult result = connection->Exec(QStringLiteral("SELECT * FROM %1").arg(table));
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

} // namespace accountstest
