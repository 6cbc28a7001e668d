#include "cataloguedb.h"

#include "server/db/schemabuild.h"

void CatalogueDatabase::MakeDatabase(testsupport::DbBackend backend)
{
    VELLART_REQUIRE_BACKEND(backend);
    Backend = backend;
    Database = testsupport::CTestDatabase::Create(backend);
    ASSERT_TRUE(Database->Ready()) << Database->Error().toStdString();
    QString error;
    Db = Database->Connect(error);
    ASSERT_TRUE(Db) << error.toStdString();
    ASSERT_TRUE(PrepareDatabaseSchema(*Db, error)) << error.toStdString();
}

void CatalogueDatabase::RunSql(const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = Db->Exec(sql, values);
    ASSERT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
}

void CatalogueDatabase::RefuseWrites(const QString &table)
{
    if (Backend == testsupport::DbBackend::Postgres) {
        RunSql(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_write() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN RAISE EXCEPTION 'refused'; END $$"));
        RunSql(QStringLiteral("CREATE TRIGGER refuse_writes BEFORE INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW "
                           "EXECUTE FUNCTION refuse_write()")
                .arg(table));
        return;
    }
    for (const char *event : {"INSERT", "UPDATE", "DELETE"})
        RunSql(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(QLatin1String(event), table));
}
