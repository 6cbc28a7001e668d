/*
 * Checks what PrepareDatabaseSchema does to databases of older shapes and how it stops when a
 * statement fails. Each upgrade case gives setup statements, the notes expected from the build and
 * checks on the outcome; the test runs the setup, prepares the schema, compares, then prepares
 * again and expects silence. The failure tests wrap the connection to break one chosen statement,
 * then look through the real connection at what was left. The helpers write their SQL through the
 * shared pointer Dialect, so it has to be set for the backend before a setup list is built.
 */
#include "schema_testdb.h"

#include "server/db/schema.h"
#include "server/db/schemabuild.h"
#include "server/db/schemadialect.h"
#include "server/db/tables.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using schematest::CInjectingConnection;
using schematest::TempDatabase;
using testsupport::DbBackend;

namespace {

// Setup rows carry this fixed past time, so a check can show that a date was carried over
// unchanged. Dates the upgrade has to make up are matched by their pattern instead.
const QString Then = QStringLiteral("2020-01-02T03:04:05Z");

// The values go in by position, so they must follow the column order of the version table. For
// VL_Parts the row reads ('VL_Parts', 1, 'create VL_Parts table', '2020-01-02T03:04:05Z').
QString VersionRow(const QString &table)
{
    // Both values go to one arg() call, which fills the places in a single pass, so a percent sign
    // in the first value could not be taken for a place of the second.
    return QStringLiteral("INSERT INTO VL_Vellart_Schema_Version VALUES ('%1', 1, 'create %1 table', '%2')")
        .arg(table, Then);
}

// The statements of the backend the case runs on.
const CSchemaDialect *Dialect = &SqliteSchemaDialect();

// The version table as an earlier run made it.
QStringList VersionTable()
{
    // The template comes from the schema code itself, so this table follows its present shape; the
    // version table also holds a row about itself.
    const CDatabaseTableTemplate table = SchemaVersionTableTemplate();
    return {Dialect->CreateTable(table, false), Dialect->CreateUniqueIndex(table), VersionRow(table.Name)};
}

// A table of an older shape that an earlier run made and recorded.
QStringList Recorded(const QString &table, const QString &createSql)
{
    // The table must not have been recorded before in the same setup, and the version table has to
    // exist already, so VersionTable() comes first in a case.
    return {createSql, VersionRow(table)};
}

// A table in its present shape, made and recorded by an earlier run.
QStringList Current(CDatabaseTableTemplate (*builder)())
{
    // The builder is one of the schema code's own template functions, so these setups follow later
    // changes of the shape. An INSERT without a column list in a case must then be adapted to the
    // new columns.
    const CDatabaseTableTemplate table = builder();
    QStringList statements{Dialect->CreateTable(table, false), VersionRow(table.Name)};
    // Only some tables have a unique key besides the primary one. The search index is not made
    // here, which is why cases that use Current() still expect notes about search indexes.
    if (!table.UniqueKey.isEmpty())
        statements.append(Dialect->CreateUniqueIndex(table));
    return statements;
}

// A query, or one of the looks at the schema: "tables:A,B" (those of the tables that exist),
// "columns:T" (TempDatabase::ColumnsOf, with %INT% for the backend's integer type) and
// "indexes:" (TempDatabase::UniqueIndexes).
struct Check
{
    // The text before the first colon chooses the look; a text with none of the three prefixes
    // runs as SQL.
    QString Query;
    QString Rows; // as TempDatabase::Rows gives them
};

// Turns a check into one text to compare, whichever kind it is. The prefixes are tested in turn
// and plain SQL is what remains, so a new kind of look needs its own branch before the last line.
QString Look(TempDatabase &db, const Check &check)
{
    // Takes everything after the first colon: "columns:VL_Parts" gives "VL_Parts". For plain SQL
    // the result goes unused, even when a LIKE pattern in it contains colons.
    const QString what = check.Query.section(QLatin1Char(':'), 1);
    if (check.Query.startsWith(QLatin1String("tables:"))) {
        QStringList found;
        // The answer keeps the order of the names in the check, not that of the database.
        // "tables:VL_Groups,VL_GroupPermissions,VL_UserGroups" gives "VL_UserGroups" once the
        // first two are gone, and an empty text means that none of them exists.
        for (const QString &table : what.split(QLatin1Char(','))) {
            if (TableExists(db.Db(), table))
                found.append(table);
        }
        return found.join(QLatin1Char(';'));
    }
    if (check.Query.startsWith(QLatin1String("columns:")))
        return db.ColumnsOf(what);
    if (check.Query.startsWith(QLatin1String("indexes:")))
        return db.UniqueIndexes();
    return db.Rows(check.Query);
}

// One older database and what the upgrade should make of it. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct UpgradeCase
{
    std::string Name;
    QStringList Setup;
    // Compared as one text joined by line breaks, so a missing, extra or reordered message fails
    // the case.
    QStringList Notes; // the messages other than the create steps', in order
    std::vector<Check> Checks;
};

// Builds the list afresh on each call, because the setups contain SQL of the current Dialect. The
// number, order and names of the cases do not depend on the dialect, so an index taken from one
// call fits the list of another.
std::vector<UpgradeCase> UpgradeCases()
{
    std::vector<UpgradeCase> cases;

    // The rows, the version records and the unique index must all move to the new names. The
    // version check asks for old and new names together, so an old record left behind would show
    // up as an additional row.
    cases.push_back(
        {"GroupTablesGetTheirNewNames",
         VersionTable()
             + Recorded("VL_Groups", "CREATE TABLE VL_Groups (GroupName TEXT PRIMARY KEY NOT NULL, "
                                     "Description TEXT NOT NULL, IsAdmin INTEGER NOT NULL, DateAdded TEXT NOT NULL)")
             + Recorded("VL_GroupPermissions",
                        "CREATE TABLE VL_GroupPermissions (GroupName TEXT NOT NULL, TableName TEXT NOT NULL, "
                        "CanRead INTEGER NOT NULL, CanAdd INTEGER NOT NULL, CanChange INTEGER NOT NULL, "
                        "CanDelete INTEGER NOT NULL, DateAdded TEXT NOT NULL)")
             + QStringList{"CREATE UNIQUE INDEX VL_GroupPermissions_Key ON VL_GroupPermissions "
                           "(GroupName, TableName)",
                           "INSERT INTO VL_Groups VALUES ('Admins', '', 1, '" + Then + "')",
                           "INSERT INTO VL_GroupPermissions VALUES ('Admins', 'parts', 1, 1, 1, 1, '" + Then + "')"},
         {"renamed VL_Groups table to VL_UserGroups", "renamed VL_GroupPermissions table to VL_UserGroupPermissions"},
         {{"SELECT GroupName, IsAdmin FROM VL_UserGroups", "Admins|1"},
          {"SELECT GroupName, TableName FROM VL_UserGroupPermissions", "Admins|parts"},
          {"SELECT TableName, Version FROM VL_Vellart_Schema_Version WHERE TableName IN ('VL_Groups', "
           "'VL_GroupPermissions', 'VL_UserGroups', 'VL_UserGroupPermissions') ORDER BY TableName",
           "VL_UserGroupPermissions|1;VL_UserGroups|1"},
          {"indexes:", "vl_usergrouppermissions_key;vl_userstogroups_key;vl_vellart_schema_version_key"},
          {"tables:VL_Groups,VL_GroupPermissions,VL_UserGroups", "VL_UserGroups"}}});

    // The old table cannot take the name VL_Jobs when that table exists already, so both keep
    // their rows and no rename is noted. This leaves VL_AssemblyBatches recorded, which is why the
    // count in the test below excludes it.
    cases.push_back(
        {"OldAndNewJobTablesBothStay",
         VersionTable()
             + Recorded("VL_AssemblyBatches", "CREATE TABLE VL_AssemblyBatches (ID TEXT PRIMARY KEY NOT NULL, "
                                              "Name TEXT NOT NULL, Notes TEXT NOT NULL, DateAdded TEXT NOT NULL)")
             + Current(JobsTableTemplate)
             + QStringList{"INSERT INTO VL_AssemblyBatches VALUES ('B1', 'Old', '', '" + Then + "')",
                           "INSERT INTO VL_Jobs VALUES ('J1', 'New', '', '" + Then + "')"},
         {"search index of VL_Jobs made, 1 rows indexed"},
         {{"SELECT ID FROM VL_AssemblyBatches", "B1"}, {"SELECT ID FROM VL_Jobs", "J1"}}});

    // The table is renamed before its column, so the second note already speaks of
    // VL_JobTemplateLines. The batch ID B1 must survive as the JobID, while the added
    // BuiltProductLotID is NULL for the old row.
    cases.push_back(
        {"BatchTablesAndColumnsTakeJobNames",
         VersionTable()
             + Recorded("VL_AssemblyBatchTemplateLines",
                        "CREATE TABLE VL_AssemblyBatchTemplateLines (ID TEXT PRIMARY KEY NOT NULL, "
                        "BatchTemplateID TEXT NOT NULL, TemplateID TEXT NOT NULL, Quantity TEXT NOT NULL, "
                        "AssemblyCount TEXT NOT NULL, Notes TEXT NOT NULL, DateAdded TEXT NOT NULL)")
             + Recorded("VL_Assemblies",
                        "CREATE TABLE VL_Assemblies (ID TEXT PRIMARY KEY NOT NULL, Name TEXT NOT NULL, "
                        "TemplateID TEXT NOT NULL, PartID TEXT NOT NULL, Quantity TEXT NOT NULL, Status TEXT "
                        "NOT NULL, TotalCost TEXT NOT NULL, BuiltLotID TEXT NOT NULL, Notes TEXT NOT NULL, "
                        "DateAdded TEXT NOT NULL, DateBuilt TEXT NOT NULL, BatchID TEXT NULL)")
             + QStringList{"INSERT INTO VL_AssemblyBatchTemplateLines VALUES ('L1', 'BT1', 'T1', '2', '1', '', '" + Then
                               + "')",
                           "INSERT INTO VL_Assemblies VALUES ('A1', 'A', 'T1', 'P1', '2', 'Planned', '', '', '', '"
                               + Then + "', '', 'B1')"},
         {"renamed VL_AssemblyBatchTemplateLines table to VL_JobTemplateLines",
          "renamed column BatchTemplateID of VL_JobTemplateLines table to JobTemplateID",
          "renamed column BatchID of VL_Assemblies table to JobID",
          "added column BuiltProductLotID to VL_Assemblies table",
          "search index of VL_Assemblies made, 1 rows indexed"},
         {{"SELECT ID, JobTemplateID FROM VL_JobTemplateLines", "L1|BT1"},
          {"SELECT ID, JobID, BuiltProductLotID FROM VL_Assemblies", "A1|B1|NULL"}}});

    // The added columns follow the five old ones in the order of the notes and may be NULL, since
    // the row P1 has no values for them. The column check writes %INT% where the two backends name
    // their integer type differently.
    cases.push_back(
        {"PartsGetTheirMissingColumns",
         VersionTable()
             + Recorded("VL_Parts",
                        "CREATE TABLE VL_Parts (PartID TEXT PRIMARY KEY NOT NULL, Name TEXT NOT "
                        "NULL, Description TEXT NOT NULL, PartNumber TEXT NOT NULL, DateAdded TEXT NOT NULL)")
             + QStringList{"INSERT INTO VL_Parts VALUES ('P1', 'Bolt', '', '', '" + Then + "')"},
         {"added column CategoryID to VL_Parts table", "added column Unit to VL_Parts table",
          "added column WholeUnits to VL_Parts table", "added column ManufacturerID to VL_Parts table",
          "added column AverageCost to VL_Parts table", "added column SplitLots to VL_Parts table",
          "added column ReorderLevel to VL_Parts table", "added column SupplierID to VL_Parts table",
          "added column PackQuantity to VL_Parts table", "added column PackPrice to VL_Parts table",
          "name piece counts of VL_Parts made, 1 rows counted", "search index of VL_Parts made, 1 rows indexed"},
         {{"SELECT PartID, Unit, WholeUnits, PackPrice FROM VL_Parts", "P1|NULL|NULL|NULL"},
          {"columns:VL_Parts",
           "partid text key, name text, description text, partnumber text, dateadded text, categoryid text "
           "null, unit text null, wholeunits %INT% null, manufacturerid text null, averagecost text null, "
           "splitlots %INT% null, reorderlevel text null, supplierid text null, packquantity text null, "
           "packprice text null"}}});

    // Only P1 needs a line: P2 has an empty supplier, P4 a NULL one, and P3 already has a line for
    // S2 that must keep its number and price. The new line's ID has 36 characters, the length of a
    // UUID with hyphens, against 2 for L3; its unknown values are empty texts, not NULL.
    cases.push_back(
        {"PartsGetALineOfTheirMainSupplier",
         VersionTable() + Current(PartsTableTemplate) + Current(PartSuppliersTableTemplate)
             + QStringList{"INSERT INTO VL_Parts (PartID, Name, Description, PartNumber, DateAdded, SupplierID) "
                           "VALUES ('P1', 'Bolt', '', '', '"
                               + Then + "', 'S1'), ('P2', 'Nut', '', '', '" + Then + "', ''), ('P3', 'Pin', '', '', '"
                               + Then + "', 'S2'), ('P4', 'Cap', '', '', '" + Then + "', NULL)",
                           "INSERT INTO VL_PartSuppliers VALUES ('L3', 'P3', 'S2', 'X-3', '10', '2.50', '', '" + Then
                               + "')"},
         {"parts have a list of suppliers: 1 given the line of the supplier they named",
          "name piece counts of VL_Parts made, 4 rows counted", "search index of VL_Parts made, 4 rows indexed"},
         {{"SELECT PartID, SupplierID, SupplierPartNumber, PackQuantity, PackPrice, Notes, length(ID), "
           "DateAdded LIKE '____-__-__T__:__:__Z' FROM VL_PartSuppliers ORDER BY PartID",
           "P1|S1|||||36|1;P3|S2|X-3|10|2.50||2|1"}}});

    // T1 gets an output of one P1. T2 names no part and gets none. T3 names P3 but already has an
    // output of P9, and that one stays as it is, so the note counts 1.
    cases.push_back(
        {"TemplatesGetTheLineOfTheirPart",
         VersionTable() + Current(AssemblyTemplatesTableTemplate) + Current(AssemblyTemplateOutputsTableTemplate)
             + QStringList{"INSERT INTO VL_AssemblyTemplates (ID, Name, Description, PartID, DateAdded) VALUES "
                           "('T1', 'Frame', '', 'P1', '"
                               + Then + "'), ('T2', 'Empty', '', '', '" + Then + "'), ('T3', 'Done', '', 'P3', '" + Then
                               + "')",
                           "INSERT INTO VL_AssemblyTemplateOutputs VALUES ('O3', 'T3', 'P9', '2', '', '', '" + Then
                               + "')"},
         {"assembly templates say what they make: 1 given the line of their part",
          "search index of VL_AssemblyTemplates made, 3 rows indexed"},
         {{"SELECT TemplateID, PartID, Quantity, Material, Notes FROM VL_AssemblyTemplateOutputs "
           "ORDER BY TemplateID",
           "T1|P1|1||;T3|P9|2||"}}});

    // Only M1 is named by an order, so M2 does not become a supplier. The supplier keeps the
    // manufacturer's ID, which leaves the order's reference valid, and its phone, email and URL
    // are empty texts rather than NULL.
    cases.push_back(
        {"ManufacturersNamedByPurchaseOrdersBecomeSuppliers",
         VersionTable() + Current(ManufacturersTableTemplate) + Current(PurchaseOrdersTableTemplate)
             + QStringList{"INSERT INTO VL_Manufacturers VALUES ('M1', 'Maker', 'Makes', '" + Then
                               + "', NULL), "
                                 "('M2', 'Other', '', '"
                               + Then + "', 'http://m2')",
                           "INSERT INTO VL_PurchaseOrders VALUES ('PO1', 'Order', 'M1', 'Draft', '', '', '', '" + Then
                               + "')"},
         {"search index of VL_Manufacturers made, 2 rows indexed", "search index of VL_Suppliers made, 1 rows indexed",
          "search index of VL_PurchaseOrders made, 1 rows indexed"},
         {{"SELECT ID, Name, Description, Phone, Email, URL, DateAdded FROM VL_Suppliers",
           "M1|Maker|Makes||||" + Then}}});

    // The old location is kept by renaming its column, so "Shelf 3" appears in Location1 without
    // being copied. The added fields are NULL for the old row.
    cases.push_back(
        {"PartLotsGetFourLocationFields",
         VersionTable()
             + Recorded("VL_PartInventory",
                        "CREATE TABLE VL_PartInventory (InventoryID TEXT PRIMARY KEY NOT NULL, PartID TEXT NOT "
                        "NULL, Location TEXT NULL, Quantity TEXT NOT NULL, UnitCost TEXT NOT NULL, Notes TEXT "
                        "NOT NULL, DateAdded TEXT NOT NULL)")
             + QStringList{"INSERT INTO VL_PartInventory VALUES ('I1', 'P1', 'Shelf 3', '5', '', '', '" + Then + "')"},
         {"renamed column Location of VL_PartInventory table to Location1",
          "added column Location2 to VL_PartInventory table", "added column Location3 to VL_PartInventory table",
          "added column Location4 to VL_PartInventory table", "added column Reserved to VL_PartInventory table",
          "search index of VL_PartInventory made, 1 rows indexed"},
         {{"SELECT InventoryID, Location1, Location2, Reserved FROM VL_PartInventory", "I1|Shelf 3|NULL|NULL"}}});

    // The old table lacks CategoryID, so the column is added before the move. NULLs of A2 arrive
    // as empty texts and its missing date is filled in. With both rows moved the table is empty,
    // so it is dropped together with its version record.
    cases.push_back(
        {"LegacyAttributesMoveAndTheirTableGoes",
         VersionTable()
             + Recorded("VL_Attributes", "CREATE TABLE VL_Attributes (ID TEXT PRIMARY KEY NOT NULL, OwnerTable "
                                         "TEXT NULL, OwnerID TEXT NULL, Name TEXT NOT NULL, Value TEXT NULL, "
                                         "Description TEXT NULL, DateAdded TEXT NULL)")
             + QStringList{"INSERT INTO VL_Attributes VALUES ('A1', 'parts', 'P1', 'Colour', 'Red', 'paint', '" + Then
                           + "'), ('A2', 'products', 'X1', 'Size', NULL, NULL, NULL)"},
         {"added column CategoryID to VL_Attributes table",
          "moved 1 attribute(s) of parts from VL_Attributes to VL_PartAttributes",
          "moved 1 attribute(s) of products from VL_Attributes to VL_ProductAttributes",
          "removed the VL_Attributes table (2 attribute(s) moved)"},
         {{"SELECT ID, PartID, GroupID, Name, Value, Description, DateAdded FROM VL_PartAttributes",
           "A1|P1||Colour|Red|paint|" + Then},
          {"SELECT ID, ProductID, GroupID, Name, Value, Description, DateAdded LIKE '____-__-__T__:__:__Z' "
           "FROM VL_ProductAttributes",
           "A2|X1||Size|||1"},
          {"tables:VL_Attributes", ""},
          {"SELECT COUNT(*) FROM VL_Vellart_Schema_Version WHERE TableName = 'VL_Attributes'", "0"}}});

    // A3 belongs to machines and A4 has no owner ID, so both stay and keep the old table alive. C1
    // has no name and its group takes the ID as name; A2 names the unknown category C9 and ends up
    // without a group; C2 is used only by rows that stay, so no group is made of it.
    cases.push_back(
        {"LegacyAttributesOfOtherOwnersStay",
         VersionTable() + Current(AttributesTableTemplate)
             + Recorded("VL_Categories", "CREATE TABLE VL_Categories (CategoryID TEXT PRIMARY KEY NOT NULL, "
                                         "CategoryName TEXT NULL, CategoryValue TEXT NULL, CategoryDescription "
                                         "TEXT NULL, CategoryDateAdded TEXT NULL)")
             + QStringList{"INSERT INTO VL_Categories VALUES ('C1', NULL, NULL, NULL, NULL), ('C2', 'Sizes', '', "
                           "'all sizes', '"
                               + Then + "')",
                           "INSERT INTO VL_Attributes VALUES ('A1', 'parts', 'P1', 'C1', 'Colour', 'Red', '', '" + Then
                               + "'), ('A2', 'parts', 'P2', 'C9', 'Size', 'M', '', '" + Then
                               + "'), ('A3', 'machines', 'M1', 'C2', 'Speed', '3', '', '" + Then
                               + "'), ('A4', 'parts', NULL, 'C2', 'Loose', '', '', '" + Then + "')"},
         {"moved 2 attribute(s) of parts from VL_Attributes to VL_PartAttributes",
          "search index of VL_Categories made, 2 rows indexed",
          "search index of VL_PartAttributeGroups made, 1 rows indexed"},
         {{"SELECT ID, Name, Description, DateAdded LIKE '____-__-__T__:__:__Z' FROM VL_PartAttributeGroups",
           "C1|C1||1"},
          {"SELECT ID, PartID, GroupID FROM VL_PartAttributes ORDER BY ID", "A1|P1|C1;A2|P2|"},
          {"SELECT ID FROM VL_Attributes ORDER BY ID", "A3;A4"},
          {"SELECT COUNT(*) FROM VL_ProductAttributeGroups", "0"}}});

    // An attribute whose ID another attribute holds already is not copied, so it must not go.
    cases.push_back(
        {"LegacyAttributeWhoseIdIsTakenStays",
         VersionTable() + Current(AttributesTableTemplate) + Current(PartAttributesTableTemplate)
             + QStringList{"INSERT INTO VL_PartAttributes VALUES ('A1', 'P9', '', 'Other', 'x', '', '" + Then + "')",
                           "INSERT INTO VL_Attributes VALUES ('A1', 'parts', 'P1', NULL, 'Colour', 'Red', '', '" + Then
                               + "'), ('A2', 'parts', 'P1', NULL, 'Size', 'L', '', '" + Then + "')"},
         {"moved 1 attribute(s) of parts from VL_Attributes to VL_PartAttributes"},
         {{"SELECT ID, PartID, Name FROM VL_PartAttributes ORDER BY ID", "A1|P9|Other;A2|P1|Size"},
          {"SELECT ID, OwnerID, Name, Value FROM VL_Attributes", "A1|P1|Colour|Red"}}});

    // G1 has a row for both words, and renaming the old one would give it two for jobs. The
    // existing jobs row wins, as CanAdd 1 shows. The note counts the four rows with old words: one
    // of G1, two of G2 and one of VL_JobMachines.
    cases.push_back(
        {"BatchOwnerWordsBecomeJobWords",
         VersionTable() + Current(UserGroupPermissionsTableTemplate) + Current(JobMachinesTableTemplate)
             + QStringList{"INSERT INTO VL_UserGroupPermissions VALUES ('G1', 'assemblyBatches', 1, 0, 0, 0, '" + Then
                               + "'), ('G1', 'jobs', 1, 1, 1, 1, '" + Then
                               + "'), ('G2', 'assemblyBatches', 1, 1, 0, 0, '" + Then
                               + "'), ('G2', 'assemblyBatchTemplates', 1, 0, 0, 0, '" + Then + "')",
                           "INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded) "
                           "VALUES ('JM1', 'assemblyBatches', 'B1', 'M1', '', '"
                               + Then + "')"},
         {"assembly batches are jobs: 4 rows that named their tables changed"},
         {{"SELECT GroupName, TableName, CanAdd FROM VL_UserGroupPermissions ORDER BY GroupName, TableName",
           "G1|jobs|1;G2|jobTemplates|0;G2|jobs|1"},
          {"SELECT OwnerTable FROM VL_JobMachines", "jobs"}}});

    return cases;
}

using UpgradeParam = std::tuple<int, DbBackend>;

// The first parameter is an index into UpgradeCases() and the second the backend. The index is
// passed instead of the case because the setup SQL can be written only once the backend is known.
class SchemaUpgrade : public ::testing::TestWithParam<UpgradeParam>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(std::get<1>(GetParam()));
        db = std::make_unique<TempDatabase>(std::get<1>(GetParam()));
        // TempDatabase reports a failed opening but carries on with a closed connection. This
        // fatal check ends SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(db->Opened);
    }

    // Made in SetUp, not in a constructor, so that the backend requirement is checked before a
    // database is created.
    std::unique_ptr<TempDatabase> db;
};

TEST_P(SchemaUpgrade, OlderDatabaseIsBroughtUpToDate)
{
    // Must come before UpgradeCases(), which writes the setup SQL in this dialect. Another test
    // may have left the pointer on the other backend.
    Dialect = &SchemaDialectFor(db->Db().DriverName());
    // Copies the case, since the list is a temporary and a reference into it would dangle after
    // this line.
    const UpgradeCase upgrade = UpgradeCases().at(std::get<0>(GetParam()));
    db->Run(upgrade.Setup);

    QString error;
    QStringList messages;
    ASSERT_TRUE(PrepareDatabaseSchema(db->Db(), error, &messages)) << error.toStdString();
    QStringList notes;
    // The create messages depend on which tables the setup left out, so they are dropped here; the
    // count of version records below covers the tables instead.
    for (const QString &message : messages) {
        if (!message.startsWith(QStringLiteral("1: create ")))
            notes.append(message);
    }
    EXPECT_EQ(schematest::Str(notes), schematest::Str(upgrade.Notes));
    for (const Check &check : upgrade.Checks) {
        QString expected = check.Rows;
        expected.replace(QLatin1String("%INT%"), db->Pick(QStringLiteral("integer"), QStringLiteral("bigint")));
        EXPECT_EQ(schematest::Str(Look(*db, check)), schematest::Str(expected)) << check.Query.toStdString();
    }
    // Every table of the present schema is there and recorded once.
    EXPECT_EQ(schematest::Str(
                  db->Rows(QStringLiteral("SELECT COUNT(DISTINCT TableName), COUNT(*) FROM VL_Vellart_Schema_Version "
                                          "WHERE TableName NOT IN ('VL_Attributes', 'VL_AssemblyBatches')"))),
              schematest::Str(QStringLiteral("69|69")));

    // A second run over the upgraded database must find nothing to do. A step that repeats itself
    // on each start would leave a message here.
    QStringList secondRun;
    EXPECT_TRUE(PrepareDatabaseSchema(db->Db(), error, &secondRun)) << error.toStdString();
    EXPECT_TRUE(secondRun.isEmpty()) << secondRun.join(QLatin1Char('\n')).toStdString();
}

// The number of cases is taken while Dialect may still be the initial SQLite one, which does no
// harm because only the size and, below, the names are used.
INSTANTIATE_TEST_SUITE_P(Shapes, SchemaUpgrade,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(UpgradeCases().size())),
                                            ::testing::ValuesIn(testsupport::AllBackends())),
                         [](const ::testing::TestParamInfo<UpgradeParam> &info) {
                             return UpgradeCases().at(std::get<0>(info.param)).Name + "_"
                                    + testsupport::BackendName(std::get<1>(info.param));
                         });

// A failing step leaves nothing of itself, stops the build with its message, and no later
// step runs.
struct FailingStep
{
    // A piece of the SQL that is enough to pick out the statement to break, written with SQLite's
    // square brackets where the dialect quotes names.
    const char *FailWhen;
    // Compared with the whole error message, not only with its beginning, after ForBackend has
    // adapted it.
    const char *ErrorStart;
    const char *NotMade; // a table whose step comes after the failure, or the failed one itself
};

// The first two entries break a create step after its CREATE TABLE has run, so the missing table
// proves the rollback. The others break steps that work on data and name a table that must not be
// there afterwards. They run on an empty database, so these steps issue their statements even
// without rows to handle.
const FailingStep FailingSteps[] = {
    {"CREATE UNIQUE INDEX [VL_UsersToGroups_Key]",
     "schema step 1 (create VL_UsersToGroups table): \"CREATE UNIQUE INDEX [VL_UsersToGroups_Key] ON "
     "[VL_UsersToGroups] ([UserName], [GroupName])\" failed: injected failure",
     "VL_UsersToGroups"},
    {"INSERT INTO VL_Vellart_Schema_Version",
     "schema step 1 (create VL_Vellart_Schema_Version table): cannot record "
     "the step: injected failure",
     "VL_Vellart_Schema_Version"},
    {"FROM VL_Parts P WHERE P.SupplierID", "giving the parts their lists of suppliers: injected failure",
     "VL_ProductParts"},
    {"FROM VL_AssemblyTemplates WHERE ID NOT IN", "saying what the assembly templates make: injected failure",
     "VL_JobTemplates"},
    {"INSERT INTO VL_Suppliers", "making suppliers of the manufacturers the purchase orders name: injected failure",
     "VL_Addresses"},
    {"SELECT COUNT(*) FROM VL_JobMachines", "calling the batches jobs: reading VL_JobMachines failed: injected failure",
     "VL_Attributes"},
};

// Opens no database of its own: each test makes its own, since one of them needs a new database
// for each failing step.
class SchemaBuildFailure : public ::testing::TestWithParam<DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        Dialect = &SchemaDialectFor(testsupport::BackendDriver(GetParam()));
    }

    // The texts above are SQLite's; PostgreSQL's are the same without square brackets.
    QString ForBackend(const char *text) const
    {
        // For PostgreSQL "[VL_UsersToGroups] ([UserName], [GroupName])" becomes "VL_UsersToGroups
        // (UserName, GroupName)". Brackets are removed wherever they stand, so a text that needs
        // one for another purpose would be damaged.
        QString sql = QString::fromLatin1(text);
        if (GetParam() == DbBackend::Postgres)
            sql.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        return sql;
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, SchemaBuildFailure, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(SchemaBuildFailure, FailingStepRollsBackAndStops)
{
    // Each step gets a new database, so tables finished before one failure cannot hide the effect
    // of the next.
    for (const FailingStep &step : FailingSteps) {
        SCOPED_TRACE(step.FailWhen);
        TempDatabase db(GetParam());
        // Declared after the database it refers to, so it is destroyed first. The build goes
        // through this wrapper, while the checks below use db directly.
        CInjectingConnection connection(db.Db());
        connection.failOn(ForBackend(step.FailWhen));
        QString error;
        QStringList messages;
        EXPECT_FALSE(PrepareDatabaseSchema(connection, error, &messages));
        EXPECT_EQ(schematest::Str(error), schematest::Str(ForBackend(step.ErrorStart)));
        EXPECT_FALSE(TableExists(db.Db(), QString::fromLatin1(step.NotMade)));
        EXPECT_FALSE(messages.contains(QStringLiteral("1: create %1 table").arg(QLatin1String(step.NotMade))));

        // Without the fault the next run completes what is missing.
        connection.heal();
        // Goes through the same wrapper and database, so it starts from what the failed run left
        // behind. The count of 69 then shows that completed steps were not recorded twice and
        // skipped ones were made up.
        EXPECT_TRUE(PrepareDatabaseSchema(connection, error)) << error.toStdString();
        EXPECT_EQ(schematest::Str(db.Rows(QStringLiteral("SELECT COUNT(*) FROM VL_Vellart_Schema_Version"))),
                  schematest::Str(QStringLiteral("69")));
    }
}

// The attributes of parts and of products move as one unit. The fault hits the products after the
// parts have been handled, and the parts must return to the old table as well.
TEST_P(SchemaBuildFailure, FailedAttributeMoveRollsBackBothKinds)
{
    TempDatabase db(GetParam());
    db.Run(VersionTable() + Current(AttributesTableTemplate)
           + QStringList{"INSERT INTO VL_Attributes VALUES ('A1', 'parts', 'P1', NULL, 'Colour', 'Red', '', '" + Then
                         + "'), ('A2', 'products', 'X1', NULL, 'Size', 'L', '', '" + Then + "')"});
    CInjectingConnection connection(db.Db());
    // The owner is a bound parameter, so the statements for parts and products differ only in the
    // table named after EXISTS. The text has to reach VL_ProductAttributes to break the second
    // alone.
    connection.failOn(QStringLiteral("DELETE FROM VL_Attributes WHERE OwnerTable = ? AND OwnerID IS NOT NULL AND "
                                     "EXISTS (SELECT 1 FROM VL_ProductAttributes"));
    QString error;
    QStringList messages;
    EXPECT_FALSE(PrepareDatabaseSchema(connection, error, &messages));
    EXPECT_EQ(schematest::Str(error),
              schematest::Str(
                  QStringLiteral("giving parts and products attributes of their own: taking the moved attributes "
                                 "out of the old table failed: injected failure")));
    // The query works only if VL_PartAttributes exists, so this also shows that the step which
    // created the table stands while the move into it is undone.
    EXPECT_EQ(schematest::Str(db.Rows(QStringLiteral("SELECT COUNT(*) FROM VL_PartAttributes"))),
              schematest::Str(QStringLiteral("0")));
    EXPECT_EQ(schematest::Str(db.Rows(QStringLiteral("SELECT ID FROM VL_Attributes ORDER BY ID"))),
              schematest::Str(QStringLiteral("A1;A2")));
    // A move that was rolled back must not be reported, although messages of completed steps may
    // be in the list.
    for (const QString &message : messages)
        EXPECT_FALSE(message.startsWith(QStringLiteral("moved "))) << message.toStdString();
}

} // namespace
