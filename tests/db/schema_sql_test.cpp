// The SQL of the schema build, compared with a copy kept in tests/db/schemasql/. A change of
// how tables are described must leave every statement as it was, byte for byte, or the
// databases made before and after it would differ. When a change of the schema is meant,
// write the copies again: VELLART_WRITE_SCHEMA_SQL=1 tests/tests_db --gtest_filter='SchemaSql*'
// (under scripts/with-postgres.sh, so the PostgreSQL copy is written too), and review the diff.

#include "schema_testdb.h"

#include "server/db/schemabuild.h"
#include "server/db/schemadialect.h"
#include "server/db/tables.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using schematest::TempDatabase;
using testsupport::DbBackend;

namespace {

using TableBuilder = CDatabaseTableTemplate (*)();

// Every table builder, the legacy attribute table included: the build alters it before it
// moves its rows.
const TableBuilder AllTables[] = {
    SchemaVersionTableTemplate,
    UsersTableTemplate,
    UserGroupsTableTemplate,
    UsersToGroupsTableTemplate,
    UserGroupPermissionsTableTemplate,
    SettingsTableTemplate,
    AuditLogTableTemplate,
    PartsTableTemplate,
    ProductsTableTemplate,
    CategoriesTableTemplate,
    ManufacturersTableTemplate,
    ManufacturerPartNumbersTableTemplate,
    CustomersTableTemplate,
    SuppliersTableTemplate,
    AttributesTableTemplate,
    PartAttributesTableTemplate,
    ProductAttributesTableTemplate,
    PartAttributeGroupsTableTemplate,
    ProductAttributeGroupsTableTemplate,
    AddressesTableTemplate,
    ContactsTableTemplate,
    ImagesTableTemplate,
    FilesTableTemplate,
    ProductPartsTableTemplate,
    ProductComponentsTableTemplate,
    ProductSuppliersTableTemplate,
    PartSuppliersTableTemplate,
    ProductVariantsTableTemplate,
    PartInventoryTableTemplate,
    StockMovementsTableTemplate,
    StockReservationsTableTemplate,
    ProductInventoryTableTemplate,
    ProductStockMovementsTableTemplate,
    ProductReservationsTableTemplate,
    ProductMakesTableTemplate,
    ProductMakePartsTableTemplate,
    AssemblyTemplatesTableTemplate,
    AssemblyTemplatePartsTableTemplate,
    AssemblyTemplateOutputsTableTemplate,
    AssemblyTemplateSubstitutesTableTemplate,
    AssemblyOutputsTableTemplate,
    AssembliesTableTemplate,
    AssemblyPartsTableTemplate,
    JobsTableTemplate,
    JobTemplatesTableTemplate,
    JobTemplateLinesTableTemplate,
    MachinesTableTemplate,
    MachineGroupsTableTemplate,
    MachineAttributesTableTemplate,
    MachineGroupAttributesTableTemplate,
    MachineAttributeGroupsTableTemplate,
    MachineStatusHistoryTableTemplate,
    JobMachinesTableTemplate,
    JobWasteTableTemplate,
    WasteTypesTableTemplate,
    JobAttributesTableTemplate,
    MachineRequirementsTableTemplate,
    TemplateMachinesTableTemplate,
    TemplateWasteTableTemplate,
    ScheduleTableTemplate,
    CustomerOrdersTableTemplate,
    CustomerOrderLinesTableTemplate,
    CustomerShipmentsTableTemplate,
    CustomerShipmentLinesTableTemplate,
    CustomerReturnsTableTemplate,
    CustomerReturnLinesTableTemplate,
    PurchaseOrdersTableTemplate,
    PurchaseOrderLinesTableTemplate,
    PurchaseReceiptsTableTemplate,
    PurchaseReceiptLinesTableTemplate,
};

QString CopyPath(const QString &name)
{
    return QStringLiteral(VELLART_SCHEMA_SQL_DIR "/") + name;
}

bool Writing()
{
    return qEnvironmentVariableIntValue("VELLART_WRITE_SCHEMA_SQL") == 1;
}

// Each statement ends with a line of its own, so a statement over several lines stays whole.
QString Joined(const QStringList &statements)
{
    QString text;
    for (const QString &sql : statements)
        text += sql + QStringLiteral("\n--\n");
    return text;
}

// The statements compared one by one with the copy (or written to it), so a failure names
// the first that differs.
void CompareWithCopy(const QString &name, const QStringList &statements)
{
    const QString text = Joined(statements);
    QFile file(CopyPath(name));
    if (Writing()) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << CopyPath(name).toStdString();
        file.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << CopyPath(name).toStdString();
    const QString copy = QString::fromUtf8(file.readAll());
    QStringList kept = copy.split(QStringLiteral("\n--\n"));
    kept.removeLast(); // after the last statement's end
    const qsizetype common = qMin(kept.size(), statements.size());
    for (qsizetype i = 0; i < common; ++i)
        ASSERT_EQ(kept.at(i).toStdString(), statements.at(i).toStdString()) << name.toStdString() << " #" << i;
    EXPECT_EQ(kept.size(), statements.size()) << name.toStdString();
    EXPECT_EQ(copy.toStdString(), text.toStdString()) << name.toStdString();
}

// Every text a table gives a dialect: its creation in both forms, its unique index and each
// column as an added one.
QStringList TableTexts(const CSchemaDialect &dialect)
{
    QStringList texts;
    for (const TableBuilder builder : AllTables) {
        const CDatabaseTableTemplate table = builder();
        texts.append(dialect.CreateTable(table, false));
        texts.append(dialect.CreateTable(table, true));
        texts.append(dialect.CreateUniqueIndex(table));
        for (const CDatabaseTableColumn &column : table.Columns)
            texts.append(dialect.AddColumn(table.Name, column));
    }
    return texts;
}

TEST(SchemaSqlTexts, EveryTableOnBothDialectsIsAsKept)
{
    CompareWithCopy(QStringLiteral("tables-sqlite.sql"), TableTexts(SqliteSchemaDialect()));
    CompareWithCopy(QStringLiteral("tables-postgres.sql"), TableTexts(PostgresSchemaDialect()));
}

class SchemaSql : public ::testing::TestWithParam<DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        db = std::make_unique<TempDatabase>(GetParam());
        ASSERT_TRUE(db->Opened);
    }

    std::unique_ptr<TempDatabase> db;
};

// What the build runs on a new database, then on the database it made (which only looks).
TEST_P(SchemaSql, BuildRunsTheKeptStatements)
{
    testsupport::FailingConnection recording(db->Db());
    QString error;
    ASSERT_TRUE(PrepareDatabaseSchema(recording, error)) << error.toStdString();
    const QStringList fresh = recording.sqlTexts();
    recording.statements.clear();
    ASSERT_TRUE(PrepareDatabaseSchema(recording, error)) << error.toStdString();
    const QString backend = QString::fromStdString(testsupport::BackendName(GetParam())).toLower();
    CompareWithCopy(QStringLiteral("build-%1.sql").arg(backend), fresh);
    CompareWithCopy(QStringLiteral("rerun-%1.sql").arg(backend), recording.sqlTexts());
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaSql, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
