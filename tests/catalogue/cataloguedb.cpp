/*
 * Opens the database a test works on and runs raw SQL against it, including triggers that make
 * chosen writes fail. MakeDatabase has to run first, because the other methods use the connection
 * it fills and the backend it stores.
 */
#include "cataloguedb.h"

void CatalogueDatabase::MakeDatabase(testsupport::DbBackend backend)
{
    Backend = backend;
    testsupport::OpenTestDatabase(backend, Database, Db);
}

void CatalogueDatabase::RunSql(const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = Db->Exec(sql, values);
    // A fatal assertion returns from this function alone, so the calling test carries on unless it
    // checks HasFatalFailure().
    ASSERT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
}

void CatalogueDatabase::RefuseWrites(const QString &table)
{
    FailRows(QStringLiteral("refuse_writes"), QStringLiteral("INSERT OR UPDATE OR DELETE"), table, QString(),
             QStringLiteral("refused"));
}

void CatalogueDatabase::FailRows(const QString &name, const QString &event, const QString &table,
                                 const QString &condition, const QString &message)
{
    if (Backend == testsupport::DbBackend::Postgres) {
        // A PostgreSQL trigger calls a function, which must therefore exist before the trigger
        // does.
        RunSql(QStringLiteral("CREATE FUNCTION %1_fail() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$ BEGIN RAISE EXCEPTION '%2'; END $$")
                   .arg(name, message));
        RunSql(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4EXECUTE FUNCTION %1_fail()")
                   .arg(name, event, table,
                        condition.isEmpty() ? QString() : QStringLiteral("WHEN (%1) ").arg(condition)));
        return;
    }
    // SQLite's trigger has one event; each gets its own.
    for (const QString &one : event.split(QStringLiteral(" OR "))) {
        // Name t with "INSERT OR DELETE" gives t_INSERT and t_DELETE.
        RunSql(QStringLiteral("CREATE TRIGGER %1_%2 BEFORE %2 ON %3 %4BEGIN SELECT RAISE(ABORT, '%5'); END")
                   .arg(name, one, table, condition.isEmpty() ? QString() : QStringLiteral("WHEN %1 ").arg(condition),
                        message));
    }
}
