#include "cataloguedb.h"

#include "server/db/databasesettings.h"
#include "server/db/schemabuild.h"

void CatalogueDbTest::SetUp()
{
    ASSERT_TRUE(Folder.isValid());
    CDatabaseSettings settings;
    settings.DatabaseName = Folder.filePath(QStringLiteral("catalogue.sqlite"));
    Db = CreateDatabaseConnection(settings);
    QString error;
    ASSERT_TRUE(Db->Open(error)) << error.toStdString();
    ASSERT_TRUE(PrepareDatabaseSchema(*Db, error)) << error.toStdString();
}

void CatalogueDbTest::TearDown()
{
    Db.reset();
}

void CatalogueDbTest::Run(const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = Db->Exec(sql, values);
    ASSERT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
}
