/*
 * Pins the exact SQL text built from table templates and checks the operations that change a
 * schema in a database. The first tests compare generated strings, and one looks a table up by
 * name in a substituted list. The SchemaOperations tests run for each backend on a temporary
 * database in which SetUp has created the version table that steps and table renames read and
 * update. A failing operation returns false and fills error, while a change that was made adds a
 * line to notes, so empty notes show that nothing was altered. Where a test must break or watch a
 * statement, it goes through a wrapper connection instead of the plain one.
 */
#include "schema_testdb.h"

#include "server/db/schema.h"
#include "server/db/schemadialect.h"
#include "server/db/tables.h"
#include "server/db/tabletemplate.h"

#include <gtest/gtest.h>

using schematest::CInjectingConnection;
using schematest::Str;
using schematest::TempDatabase;
using testsupport::DbBackend;

namespace {

TEST(ColumnSql, TypeKeyNullabilityAndDefault)
{
    struct Case
    {
        // Cast to CDBColumnType below, so the test fixes the numeric values themselves;
        // renumbering the enumerators would fail here.
        qint32 Code;
        bool Nullable;
        // Only 0 yields PRIMARY KEY. Both -1 and 1 leave it out, as the two rows with code 28
        // show.
        qint32 Key;
        const char *Default;
        const char *Expected;
    };
    // The parts come in a fixed order: name, type, key, nullability, default. Code 28 with key 0
    // and nullable gives "[C] TEXT PRIMARY KEY NULL ". The space after the nullability stays when
    // the default is empty, and the comparison is exact.
    const Case cases[] = {
        {1, false, -1, "", "[C] INTEGER NOT NULL "},
        {3, true, -1, "", "[C] INTEGER NULL "},
        {4, false, -1, "", "[C] INTEGER NOT NULL "},
        {5, false, -1, "", "[C] TEXT NOT NULL "},
        {11, false, -1, "", "[C] REAL NOT NULL "},
        {19, true, -1, "", "[C] TEXT NULL "},
        {20, false, 0, "", "[C] TEXT PRIMARY KEY NOT NULL "},
        {21, false, -1, "", "[C] BLOB NOT NULL "},
        {22, false, -1, "", "[C] BLOB NOT NULL "},
        {23, false, -1, "", "[C] BLOB NOT NULL "},
        {24, false, -1, "", "[C] TEXT NOT NULL "},
        {28, true, 0, "", "[C] TEXT PRIMARY KEY NULL "},
        {28, false, 1, "", "[C] TEXT NOT NULL "},
        {3, false, -1, "DEFAULT 0", "[C] INTEGER NOT NULL DEFAULT 0"},
    };
    for (const Case &c : cases) {
        CDatabaseTableTemplate table;
        table.AddColumn(QStringLiteral("C"), static_cast<CDBColumnType>(c.Code), 0, c.Nullable, c.Key,
                        QString::fromLatin1(c.Default));
        EXPECT_EQ(Str(ColumnSql(table.Columns.at(0))), c.Expected) << "code " << c.Code;
    }
}

TEST(TableTemplate, StatementsOfATemplate)
{
    CDatabaseTableTemplate table;
    EXPECT_EQ(table.Version, 1);
    table.Name = QStringLiteral("VL_Things");
    table.AddColumn(QStringLiteral("ID"), CDBColumnGeneratedId, 0, false, 0, QString());
    table.AddColumn(QStringLiteral("Name"), CDBColumnSizedText, 200, false, -1, QString());
    // A repeated name is neither refused nor merged: it becomes a third column with its own size.
    // The sizes 200 and 100 are kept in the template but do not reach the SQL, where both columns
    // are plain TEXT.
    table.AddColumn(QStringLiteral("Name"), CDBColumnSizedText, 100, true, -1, QString());
    ASSERT_EQ(table.Columns.size(), 3);
    EXPECT_EQ(table.Columns.at(2).Size, 100);

    // Each column brings its own trailing space, which is why a blank stands before every comma.
    // The flag changes only the layout: false gives one line, true breaks lines with \r\n.
    EXPECT_EQ(
        Str(CreateTableSql(table, false)),
        "CREATE TABLE [VL_Things]  ( [ID] TEXT PRIMARY KEY NOT NULL , [Name] TEXT NOT NULL , [Name] TEXT NULL  ); ");
    EXPECT_EQ(Str(CreateTableSql(table, true)), "CREATE TABLE [VL_Things] \r\n(\r\n[ID] TEXT PRIMARY KEY NOT NULL ,\r\n"
                                                "[Name] TEXT NOT NULL ,\r\n[Name] TEXT NULL \r\n);\r\n");
    // Without a unique key the result is an empty string, meaning there is no index to create.
    EXPECT_EQ(Str(UniqueIndexSql(table)), "");
    EXPECT_EQ(
        Str(UniqueIndexSql(UserGroupPermissionsTableTemplate())),
        "CREATE UNIQUE INDEX [VL_UserGroupPermissions_Key] ON [VL_UserGroupPermissions] ([GroupName], [TableName])");
}

// Only the table list of this connection is looked at.
class ListedTables : public CInjectingConnection
{
public:
    using CInjectingConnection::CInjectingConnection;
    // Stands in for the real listing, so TableExists sees exactly these strings whatever the
    // temporary database holds.
    QStringList Tables() const override { return Listed; }
    QStringList Listed;
};

TEST(TableExists, NameIsFoundWhateverItsListing)
{
    struct Case
    {
        const char *Listed;
        bool Found;
    };
    // Qualifiers, quoting and letter case are ignored, but the last part must match as a whole:
    // "a.b.VL_PARTS" is found, while "VL_Part" and "main.VL_Parts_Old" are not.
    const Case cases[] = {
        {"VL_Parts", true}, {"main.[VL_Parts]", true}, {"\"VL_Parts\"", true},       {"`VL_Parts`", true},
        {"vl_parts", true}, {"a.b.VL_PARTS", true},    {"main.VL_Parts_Old", false}, {"VL_Part", false},
    };
    TempDatabase db;
    for (const Case &c : cases) {
        ListedTables connection(db.Db());
        // The unrelated first entry makes sure the search goes on past a name that does not match.
        connection.Listed = {QStringLiteral("VL_Other"), QString::fromLatin1(c.Listed)};
        EXPECT_EQ(TableExists(connection, QStringLiteral("VL_Parts")), c.Found) << c.Listed;
    }
    // TableExists has no error output, so a closed connection gives the same false as a missing
    // table.
    db.Db().Close();
    EXPECT_FALSE(TableExists(db.Db(), QStringLiteral("VL_Vellart_Schema_Version")));
}

TEST(PostgresDialect, StatementsOfATemplate)
{
    const CSchemaDialect &dialect = SchemaDialectFor(QStringLiteral("QPSQL"));
    // Addresses are compared because the lookup by Qt driver name must hand out the shared dialect
    // object itself.
    EXPECT_EQ(&dialect, &PostgresSchemaDialect());
    EXPECT_EQ(&SchemaDialectFor(QStringLiteral("QSQLITE")), &SqliteSchemaDialect());

    CDatabaseTableTemplate table;
    table.Name = QStringLiteral("VL_Things");
    // Declared nullable, yet the expected text says NOT NULL for this generated primary key.
    table.AddColumn(QStringLiteral("ID"), CDBColumnGeneratedId, 0, true, 0, QString());
    table.AddColumn(QStringLiteral("Count"), CDBColumnWholeNumber, 0, false, -1, QString());
    table.AddColumn(QStringLiteral("Ratio"), CDBColumnRealNumber, 0, true, -1, QString());
    table.AddColumn(QStringLiteral("Data"), CDBColumnBinary, 0, false, -1, QStringLiteral("DEFAULT ''"));
    table.AddColumn(QStringLiteral("Name"), CDBColumnSizedText, 200, true, -1, QString());
    // The order of this list is the column order of the index, here (Count, Name).
    table.UniqueKey = QStringList{QStringLiteral("Count"), QStringLiteral("Name")};
    // Names stand unquoted, so PostgreSQL folds them to lower case. Data has a default and so no
    // blank before its comma; the columns without one keep theirs.
    EXPECT_EQ(Str(dialect.CreateTable(table, false)),
              "CREATE TABLE VL_Things  ( ID TEXT PRIMARY KEY NOT NULL , Count BIGINT NOT NULL , Ratio DOUBLE PRECISION "
              "NULL , Data BYTEA NOT NULL DEFAULT '', Name TEXT NULL  ); ");
    EXPECT_EQ(Str(dialect.CreateUniqueIndex(table)), "CREATE UNIQUE INDEX VL_Things_Key ON VL_Things (Count, Name)");
    EXPECT_EQ(Str(dialect.AddColumn(table.Name, table.Columns.at(4))),
              "ALTER TABLE VL_Things ADD COLUMN Name TEXT NULL ");
    // WHERE 1 = 0 returns no rows, so the statement reads no data; it succeeds when the column
    // exists and fails when it does not.
    EXPECT_EQ(Str(dialect.ColumnProbe(table.Name, QStringLiteral("Name"))), "SELECT Name FROM VL_Things WHERE 1 = 0");
    EXPECT_EQ(Str(dialect.RenameColumn(table.Name, QStringLiteral("A"), QStringLiteral("B"))),
              "ALTER TABLE VL_Things RENAME COLUMN A TO B");
    EXPECT_EQ(Str(dialect.RenameTable(QStringLiteral("VL_Old"), table.Name)), "ALTER TABLE VL_Old RENAME TO VL_Things");
    EXPECT_EQ(Str(dialect.DropUniqueIndex(QStringLiteral("VL_Old"))), "DROP INDEX IF EXISTS VL_Old_Key");
    // MAX returns a single NULL row when the table has no recorded version; ReadTableVersion is
    // expected to report 0 for such a table.
    EXPECT_EQ(Str(dialect.ReadTableVersion(QStringLiteral("VL_Vellart_Schema_Version"))),
              "SELECT MAX(Version) FROM VL_Vellart_Schema_Version WHERE TableName = ?");
    // No square bracket is left in any statement PostgreSQL gets.
    for (const QString &sql :
         {dialect.InsertVersionRow(QStringLiteral("V")), dialect.RenameVersionRows(QStringLiteral("V")),
          dialect.DeleteVersionRows(QStringLiteral("V")), dialect.DropTable(QStringLiteral("V")),
          dialect.GroupsFromCategories(QStringLiteral("G")),
          dialect.MoveLegacyAttributes(QStringLiteral("T"), QStringLiteral("O"), QStringLiteral("G")),
          dialect.SuppliersFromOrderedManufacturers()})
        EXPECT_FALSE(sql.contains(QLatin1Char('[')) || sql.contains(QLatin1Char(']'))) << Str(sql);
}

class SchemaOperations : public ::testing::TestWithParam<DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        db = std::make_unique<TempDatabase>(GetParam());
        ASSERT_TRUE(db->Opened);
        // The version table must exist before any step can be recorded. Passing nullptr for the
        // notes keeps this creation out of the list, so tests can start from empty notes. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(CreateTableStep(db->Db(), SchemaVersionTableTemplate(), error, nullptr)) << Str(error);
    }

    SchemaStep Step(int version, const QStringList &statements)
    {
        // The description reappears in the notes, in error messages and in the Description column,
        // so tests can recognise a step by "step 1".
        return {version, QStringLiteral("step %1").arg(version), statements};
    }

    // A name as the backend's schema statements quote it.
    QString Q(const QString &name) const
    {
        return db->IsPostgres() ? name : QLatin1Char('[') + name + QLatin1Char(']');
    }

    std::unique_ptr<TempDatabase> db;
    QString error;
    // Operations append and never clear it, so a test sees the notes of all its calls in order.
    QStringList notes;
};
TEST_P(SchemaOperations, OnlyStepsAboveTheRecordedVersionRun)
{
    const QString table = QStringLiteral("VL_Things");
    const SchemaStep first = Step(1, {QStringLiteral("CREATE TABLE VL_Things (ID TEXT)")});
    const SchemaStep second = Step(2, {QStringLiteral("ALTER TABLE VL_Things ADD COLUMN Name TEXT")});
    EXPECT_EQ(ReadTableVersion(db->Db(), table, error), 0);
    ASSERT_TRUE(ApplySchemaSteps(db->Db(), table, {first}, error, &notes)) << Str(error);
    EXPECT_EQ(ReadTableVersion(db->Db(), table, error), 1);

    // Version 1 is recorded, so only step 2 runs. Running step 1 again would fail, since its
    // CREATE TABLE would meet the existing table.
    EXPECT_TRUE(ApplySchemaSteps(db->Db(), table, {first, second}, error, &notes)) << Str(error);
    // The recorded version 2 is above every step given; that counts as success with nothing to do,
    // as does the empty list after it.
    EXPECT_TRUE(ApplySchemaSteps(db->Db(), table, {first}, error, &notes)) << Str(error);
    EXPECT_TRUE(ApplySchemaSteps(db->Db(), table, {}, error, &notes)) << Str(error);
    EXPECT_EQ(Str(notes), "1: step 1\n2: step 2");
    EXPECT_EQ(Str(db->Rows(QStringLiteral("SELECT Version, Description FROM VL_Vellart_Schema_Version "
                                          "WHERE TableName = 'VL_Things' ORDER BY Version"))),
              "1|step 1;2|step 2");
}

TEST_P(SchemaOperations, FailingStatementUndoesItsStepWhereTransactionsExist)
{
    const QString table = QStringLiteral("VL_Things");
    // The first statement works and the second cannot, so the presence of VL_Things tells whether
    // the step was undone.
    const SchemaStep step = Step(1, {QStringLiteral("CREATE TABLE VL_Things (ID TEXT)"),
                                     QStringLiteral("INSERT INTO VL_Nowhere VALUES (1)")});
    // The order matters: the run with transactions leaves no table behind, so the second run can
    // create it. The other way round, the leftover table would make CREATE TABLE fail first.
    for (const bool transactions : {true, false}) {
        SCOPED_TRACE(transactions);
        CInjectingConnection connection(db->Db());
        connection.transactions = transactions;
        EXPECT_FALSE(ApplySchemaSteps(connection, table, {step}, error, &notes));
        // Only the beginning is compared, because the rest is the database's own message and
        // differs between backends.
        EXPECT_TRUE(error.startsWith(QStringLiteral("schema step 1 (step 1): \"INSERT INTO VL_Nowhere VALUES (1)\" "
                                                    "failed: ")))
            << Str(error);
        // PostgreSQL reports the unquoted name in lower case.
        EXPECT_TRUE(error.contains(QLatin1String("VL_Nowhere"), Qt::CaseInsensitive)) << Str(error);
        EXPECT_EQ(TableExists(db->Db(), table), !transactions);
        // The version is not recorded in either run, even where the table stayed, so the step
        // remains due.
        EXPECT_EQ(ReadTableVersion(db->Db(), table, error), 0);
    }
    EXPECT_TRUE(notes.isEmpty());
    // Without transactions the first statement stayed, so the next try fails at it.
    EXPECT_FALSE(ApplySchemaSteps(db->Db(), table, {step}, error, &notes));
    EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << Str(error);
}

TEST_P(SchemaOperations, ClosedConnectionIsRefused)
{
    db->Db().Close();
    const CDatabaseTableTemplate parts = PartsTableTemplate();
    // Clearing error after each check forces the next operation to set the message itself.
    const auto refused = [this](bool result) {
        EXPECT_FALSE(result);
        EXPECT_EQ(Str(error), "the database is not connected");
        error.clear();
    };
    // A failed read gives -1, distinct from 0 for a table with no recorded version. As it returns
    // no bool, the next line passes false just to check the message.
    EXPECT_EQ(ReadTableVersion(db->Db(), parts.Name, error), -1);
    refused(false);
    // The connection is checked even when there are no steps to apply.
    refused(ApplySchemaSteps(db->Db(), parts.Name, {}, error, &notes));
    refused(AddMissingColumn(db->Db(), parts, QStringLiteral("Unit"), error, &notes));
    refused(RenameColumn(db->Db(), parts, QStringLiteral("A"), QStringLiteral("B"), error, &notes));
    refused(RenameTable(db->Db(), QStringLiteral("VL_Old"), parts, error, &notes));
}

TEST_P(SchemaOperations, AddMissingColumnLooksFirst)
{
    const CDatabaseTableTemplate parts = PartsTableTemplate();
    CInjectingConnection connection(db->Db());
    // No table: nothing to add and no statement run against it.
    EXPECT_TRUE(AddMissingColumn(connection, parts, QStringLiteral("Unit"), error, &notes));
    EXPECT_FALSE(connection.sqlTexts().join(QLatin1Char('\n')).contains(QStringLiteral("VL_Parts")));

    db->Run(
        {QStringLiteral("CREATE TABLE VL_Parts (PartID TEXT)"), QStringLiteral("INSERT INTO VL_Parts VALUES ('P1')")});
    // The template supplies the column's type, so a name it does not know is an error, even though
    // the table in the database lacks the column too.
    EXPECT_FALSE(AddMissingColumn(db->Db(), parts, QStringLiteral("Colour"), error, &notes));
    EXPECT_EQ(Str(error), "add column Colour to VL_Parts: the table has no such column");

    // The look at the table still works and only the ALTER fails, so Unit is still missing for the
    // calls below.
    connection.failOn(QStringLiteral("ALTER TABLE"));
    EXPECT_FALSE(AddMissingColumn(connection, parts, QStringLiteral("Unit"), error, &notes));
    EXPECT_EQ(Str(error), Str(QStringLiteral("add column Unit to VL_Parts: \"ALTER TABLE %1 ADD COLUMN %2 TEXT NULL \" "
                                             "failed: injected failure")
                                  .arg(Q(QStringLiteral("VL_Parts")), Q(QStringLiteral("Unit")))));

    // The second Unit finds the column just added and is skipped, which leaves one note. The
    // existing row keeps its value and gets NULL in the new column.
    EXPECT_TRUE(AddMissingColumns({QStringLiteral("Unit"), QStringLiteral("Unit")}, db->Db(), parts, error, &notes));
    EXPECT_EQ(Str(notes), "added column Unit to VL_Parts table");
    EXPECT_EQ(Str(db->Rows(QStringLiteral("SELECT PartID, Unit FROM VL_Parts"))), "P1|NULL");
}

TEST_P(SchemaOperations, RenameColumnOnlyWhenOnlyTheOldNameIsThere)
{
    const CDatabaseTableTemplate lots = PartInventoryTableTemplate();
    db->Run({QStringLiteral("CREATE TABLE VL_PartInventory (Location TEXT, Location1 TEXT, Other TEXT)")});
    // Both names exist, so neither column is touched; in the next call neither exists. Both count
    // as success without a note.
    EXPECT_TRUE(RenameColumn(db->Db(), lots, QStringLiteral("Location"), QStringLiteral("Location1"), error, &notes));
    EXPECT_TRUE(RenameColumn(db->Db(), lots, QStringLiteral("Missing"), QStringLiteral("Gone"), error, &notes));
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_TRUE(RenameColumn(db->Db(), lots, QStringLiteral("Other"), QStringLiteral("Location2"), error, &notes));
    EXPECT_EQ(Str(notes), "renamed column Other of VL_PartInventory table to Location2");
    EXPECT_EQ(Str(db->ColumnsOf(QStringLiteral("VL_PartInventory"))),
              "location text null, location1 text null, location2 text null");
}

TEST_P(SchemaOperations, RenameTableLeavesTwoTablesAlone)
{
    const CDatabaseTableTemplate jobs = JobsTableTemplate();
    // The inserted row lists its values without column names, so it depends on the version table's
    // column order: table name first, then version.
    db->Run({QStringLiteral("CREATE TABLE VL_AssemblyBatches (ID TEXT)"),
             QStringLiteral("CREATE TABLE VL_Jobs (ID TEXT)"),
             QStringLiteral("INSERT INTO VL_Vellart_Schema_Version VALUES ('VL_AssemblyBatches', 1, 'x', 'y')")});
    EXPECT_TRUE(RenameTable(db->Db(), QStringLiteral("VL_AssemblyBatches"), jobs, error, &notes));
    EXPECT_TRUE(RenameTable(db->Db(), QStringLiteral("VL_Missing"), jobs, error, &notes));
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_TRUE(TableExists(db->Db(), QStringLiteral("VL_AssemblyBatches")));
    // The version row also stays under the old name, since no rename took place.
    EXPECT_EQ(ReadTableVersion(db->Db(), QStringLiteral("VL_AssemblyBatches"), error), 1);
}

TEST_P(SchemaOperations, FailedTableRenameIsUndone)
{
    db->Run({QStringLiteral("CREATE TABLE VL_Groups (GroupName TEXT)"),
             QStringLiteral("INSERT INTO VL_Vellart_Schema_Version VALUES ('VL_Groups', 1, 'x', 'y')")});
    CInjectingConnection connection(db->Db());
    // This update comes after the table itself has been renamed, so failing it shows that the
    // finished ALTER TABLE is rolled back as well.
    connection.failOn(QStringLiteral("UPDATE VL_Vellart_Schema_Version"));
    EXPECT_FALSE(RenameTable(connection, QStringLiteral("VL_Groups"), UserGroupsTableTemplate(), error, &notes));
    EXPECT_EQ(Str(error), "rename VL_Groups to VL_UserGroups: cannot record the new name: injected failure");
    EXPECT_TRUE(TableExists(db->Db(), QStringLiteral("VL_Groups")));
    EXPECT_FALSE(TableExists(db->Db(), QStringLiteral("VL_UserGroups")));
    EXPECT_TRUE(notes.isEmpty());

    // The rename of a table without unique key is the one statement.
    connection.heal();
    // Drops the statements recorded during the failed attempt, which would otherwise count in the
    // checks below.
    connection.statements.clear();
    EXPECT_TRUE(RenameTable(connection, QStringLiteral("VL_Groups"), UserGroupsTableTemplate(), error, &notes));
    EXPECT_TRUE(
        connection.sqlTexts().contains(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                           .arg(Q(QStringLiteral("VL_Groups")), Q(QStringLiteral("VL_UserGroups")))));
    EXPECT_FALSE(connection.sqlTexts().join(QLatin1Char('\n')).contains(QStringLiteral("INDEX")));
    EXPECT_EQ(Str(notes), "renamed VL_Groups table to VL_UserGroups");
    // The version moved along with the name, so steps up to 1 are not run again on the renamed
    // table.
    EXPECT_EQ(ReadTableVersion(db->Db(), QStringLiteral("VL_UserGroups"), error), 1);
}

// A table with a unique key takes its index along under the new name.
TEST_P(SchemaOperations, RenamedTableGetsItsIndexUnderTheNewName)
{
    db->Run(
        {QStringLiteral("CREATE TABLE VL_GroupPermissions (GroupName TEXT NOT NULL, TableName TEXT NOT NULL)"),
         QStringLiteral("CREATE UNIQUE INDEX VL_GroupPermissions_Key ON VL_GroupPermissions (GroupName, TableName)"),
         QStringLiteral("INSERT INTO VL_GroupPermissions VALUES ('Admins', 'parts')")});
    ASSERT_TRUE(RenameTable(db->Db(), QStringLiteral("VL_GroupPermissions"), UserGroupPermissionsTableTemplate(), error,
                            &notes))
        << Str(error);
    // The old index name is gone; the second entry belongs to the version table created in SetUp.
    EXPECT_EQ(Str(db->UniqueIndexes()), "vl_usergrouppermissions_key;vl_vellart_schema_version_key");
    // The row from before the rename still blocks its duplicate, so the new index really enforces
    // the key.
    EXPECT_FALSE(db->Db().Exec(QStringLiteral("INSERT INTO VL_UserGroupPermissions VALUES ('Admins', 'parts')")).Ok);
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaOperations, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

} // namespace
