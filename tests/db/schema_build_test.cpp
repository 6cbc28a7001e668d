/*
 * Runs PrepareDatabaseSchema on a temporary database of each backend and compares what it leaves:
 * tables, columns, unique indexes, version rows, messages and error texts. ExpectedTables is the
 * common source: helpers turn its short column words into SQLite's create statement and into the
 * column list read back, and its names into the version rows and messages. The tables for names
 * and searches are added in ExpectedAllTableNames, in an order that differs between the backends.
 * Tables are compared in the order they were made, so the order of these lists matters as much as
 * their content.
 */
#include "schema_testdb.h"

#include "server/db/schema.h"
#include "server/db/schemabuild.h"
#include "server/db/searchindex.h"
#include "server/db/tables.h"

#include <gtest/gtest.h>

using schematest::TempDatabase;
using testsupport::DbBackend;

namespace {

// Every table the build makes, in the order it makes them, with its columns written short:
// a bare name is TEXT NOT NULL, ":I" INTEGER, ":B" BLOB, ":K" the TEXT primary key, and a
// trailing "?" lets the column hold NULL.
struct ExpectedTable
{
    // Written in the case the create statement uses. Where names are compared with those read back
    // from the database, the expected side is lower-cased first.
    const char *Name;
    // The words stand in column order with blanks between them. A text split over two source lines
    // needs the blank before the closing quote, or the last column of one line and the first of
    // the next would become one word. The "?" comes after the type mark, as in "WholeUnits:I?".
    const char *Columns;
};

// A new table belongs at the place where the build makes it, as the order here is also the
// expected order of version rows and messages. The number of tables is written out as 69 in two
// tests and has to change with it. The version table comes first: the build's record of each table
// is a row in it.
const ExpectedTable ExpectedTables[] = {
    {"VL_Vellart_Schema_Version", "TableName Version:I Description DateApplied"},
    {"VL_Categories", "CategoryID:K CategoryName CategoryValue CategoryDescription CategoryDateAdded"},
    {"VL_ManufacturerPartNumbers", "ID:K Name Description DateAdded"},
    {"VL_Manufacturers", "ID:K Name Description DateAdded URL?"},
    {"VL_Parts", "PartID:K Name Description PartNumber DateAdded CategoryID? Unit? WholeUnits:I? ManufacturerID? "
                 "AverageCost? SplitLots:I? ReorderLevel? SupplierID? PackQuantity? PackPrice?"},
    {"VL_Products", "ID:K Name Description PartNumber RetailPrice VendorPrice DateAdded StockLevel?"},
    {"VL_Users", "UserName:K DisplayName PasswordHash Disabled:I DateAdded"},
    {"VL_UserGroups", "GroupName:K Description IsAdmin:I DateAdded"},
    {"VL_UsersToGroups", "UserName GroupName DateAdded"},
    {"VL_UserGroupPermissions", "GroupName TableName CanRead:I CanAdd:I CanChange:I CanDelete:I DateAdded"},
    {"VL_Images", "ImageID:K OwnerTable OwnerID Name Description MimeType Width:I Height:I ByteCount:I "
                  "Thumbnail:B Data:B DateAdded"},
    {"VL_Files", "FileID:K OwnerTable OwnerID Name Description MimeType ByteCount:I UserName Data:B DateAdded"},
    {"VL_StockMovements", "ID:K PartID InventoryID Kind QuantityChange QuantityBefore QuantityAfter UnitCost "
                          "Location UserName Note DateAdded"},
    {"VL_ProductComponents", "ID:K ProductID ComponentID Quantity Notes DateAdded VariantID? Variant?"},
    {"VL_ProductSuppliers", "ID:K ProductID SupplierID SupplierPartNumber Price Notes DateAdded"},
    {"VL_PartSuppliers", "ID:K PartID SupplierID SupplierPartNumber PackQuantity PackPrice Notes DateAdded"},
    {"VL_ProductParts", "ID:K ProductID PartID Quantity Notes DateAdded"},
    {"VL_AssemblyTemplateSubstitutes", "ID:K TemplateID PartID SubstituteID Notes DateAdded"},
    {"VL_AssemblyTemplates", "ID:K Name Description PartID DateAdded ProductID? VariantID? Variant?"},
    {"VL_AssemblyTemplateParts", "ID:K TemplateID PartID Quantity Notes DateAdded"},
    {"VL_Assemblies", "ID:K Name TemplateID PartID Quantity Status TotalCost BuiltLotID Notes DateAdded DateBuilt "
                      "JobID? BuiltProductLotID?"},
    {"VL_Jobs", "ID:K Name Notes DateAdded"},
    {"VL_AssemblyParts", "ID:K AssemblyID PartID Quantity Cost SubstitutesFor?"},
    {"VL_StockReservations", "ID:K InventoryID PartID Quantity OwnerTable OwnerID Reason UserName DateAdded"},
    {"VL_AssemblyTemplateOutputs", "ID:K TemplateID PartID Quantity Material Notes DateAdded"},
    {"VL_AssemblyOutputs", "ID:K AssemblyID PartID Quantity Material LotID ProductLotID UnitCost"},
    {"VL_JobTemplates", "ID:K Name Notes DateAdded"},
    {"VL_JobTemplateLines", "ID:K JobTemplateID TemplateID Quantity AssemblyCount Notes DateAdded"},
    {"VL_MachineGroups", "ID:K Name Description DateAdded"},
    {"VL_MachineGroupAttributes", "ID:K GroupID Name Description DateAdded"},
    {"VL_Machines", "ID:K Name Description ManufacturerID Model SerialNumber Location GroupID Status DateAdded "
                    "HourlyRate?"},
    {"VL_MachineAttributes", "ID:K MachineID Name Value Description DateAdded GroupID?"},
    {"VL_MachineAttributeGroups", "ID:K Name Description DateAdded"},
    {"VL_MachineStatusHistory", "ID:K MachineID Status PreviousStatus Reason UserName DateAdded"},
    {"VL_AuditLog", "ID:K UserName Address Action Subject Details DateAdded"},
    {"VL_ProductVariants", "ID:K ProductID Attributes VariantKey PartNumber RetailPrice Notes DateAdded StockLevel?"},
    {"VL_ProductInventory", "ID:K ProductID Location1? Location2? Location3? Location4? Quantity:I Reserved:I "
                            "UnitCost Notes DateAdded VariantID?"},
    {"VL_ProductStockMovements", "ID:K ProductID InventoryID Kind QuantityChange QuantityBefore:I QuantityAfter:I "
                                 "UnitCost Location UserName Note DateAdded"},
    {"VL_ProductReservations", "ID:K InventoryID ProductID Quantity:I OwnerTable OwnerID Reason UserName DateAdded"},
    {"VL_ProductMakes", "ID:K ProductID Pieces:I TakenApart:I DateAdded"},
    {"VL_ProductMakeParts", "ID:K LotID Position:I PartID PartLotID Quantity Returned UnitCost Location1? "
                            "Location2? Location3? Location4?"},
    {"VL_Schedule", "ID:K OwnerTable OwnerID MachineID StartsAt Hours UserName DateAdded"},
    {"VL_JobAttributes", "ID:K AssemblyID Kind Name Value DateAdded"},
    {"VL_MachineRequirements", "ID:K OwnerTable OwnerID Name Value DateAdded"},
    {"VL_TemplateMachines", "ID:K TemplateID MachineModel SetupHours RunHours TeardownHours Notes DateAdded"},
    {"VL_TemplateWaste", "ID:K TemplateID WasteTypeID PartID Quantity Notes DateAdded"},
    {"VL_WasteTypes", "ID:K MachineModel Name Unit Description DateAdded MachineModels?"},
    {"VL_JobMachines", "ID:K OwnerTable OwnerID MachineID Notes DateAdded SetupHours? RunHours? TeardownHours?"},
    {"VL_JobWaste", "ID:K OwnerTable OwnerID WasteTypeID Quantity Notes DateAdded PartID? Cost? Taken?"},
    {"VL_Customers", "ID:K Name Description Phone Email URL DateAdded"},
    {"VL_Suppliers", "ID:K Name Description Phone Email URL DateAdded"},
    {"VL_CustomerOrders", "ID:K Name CustomerID Status Notes DateShipped DateAdded"},
    {"VL_CustomerOrderLines", "ID:K OrderID ProductID Quantity UnitPrice Notes DateAdded Shipped? VariantID? Variant?"},
    {"VL_CustomerShipments", "ID:K OrderID Number UserName DateAdded"},
    {"VL_CustomerShipmentLines", "ID:K ShipmentID OrderID ProductID Quantity UnitPrice DateAdded Variant?"},
    {"VL_CustomerReturns", "ID:K OrderID ShipmentID Number Reason UserName DateAdded"},
    {"VL_CustomerReturnLines", "ID:K ReturnID OrderID ShipmentLineID ProductID Variant Quantity UnitPrice Restocked "
                               "LotID DateAdded"},
    {"VL_PurchaseReceipts", "ID:K OrderID UserName DateAdded UndoneBy? DateUndone?"},
    {"VL_PurchaseReceiptLines", "ID:K ReceiptID OrderID LineID LotID Kind Quantity DateAdded"},
    {"VL_PurchaseOrders", "ID:K Name SupplierID Status Notes DateOrdered DateReceived DateAdded"},
    {"VL_PurchaseOrderLines", "ID:K OrderID PartID Quantity UnitCost Received Notes DateAdded ProductID? VariantID? "
                              "Variant?"},
    {"VL_Addresses", "ID:K OwnerTable OwnerID Label Line1 Line2 City Region PostalCode Country Notes DateAdded "
                     "FacilityName?"},
    {"VL_Contacts", "ID:K OwnerTable OwnerID Name Title Email Phone Mobile Notes DateAdded Role?"},
    {"VL_PartInventory", "InventoryID:K PartID Location1? Location2? Location3? Location4? Quantity Reserved? "
                         "UnitCost Notes DateAdded"},
    {"VL_Settings", "Name:K Value DateChanged"},
    {"VL_PartAttributeGroups", "ID:K Name Description DateAdded"},
    {"VL_PartAttributes", "ID:K PartID GroupID Name Value Description DateAdded"},
    {"VL_ProductAttributeGroups", "ID:K Name Description DateAdded"},
    {"VL_ProductAttributes", "ID:K ProductID GroupID Name Value Description DateAdded"},
};

// Builds the statement with the exact blanks of the build, since SQLite's stored text is compared
// with it. "WholeUnits:I?" becomes "[WholeUnits] INTEGER NULL " and "ID:K" becomes "[ID] TEXT
// PRIMARY KEY NOT NULL ". Each column keeps its closing blank, so one stands before every comma
// and two before the closing bracket.
QString ExpectedCreateStatement(const ExpectedTable &table)
{
    QStringList columns;
    const QStringList words = QString::fromLatin1(table.Columns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString word : words) {
        // The "?" has to go before the type is looked for: "WholeUnits:I?" does not end with ":I"
        // until it is cut off.
        const bool nullable = word.endsWith(QLatin1Char('?'));
        if (nullable)
            word.chop(1);
        QString type = QStringLiteral("TEXT ");
        if (word.endsWith(QLatin1String(":I")))
            type = QStringLiteral("INTEGER ");
        else if (word.endsWith(QLatin1String(":B")))
            type = QStringLiteral("BLOB ");
        else if (word.endsWith(QLatin1String(":K")))
            type = QStringLiteral("TEXT PRIMARY KEY ");
        // Keeps what stands before the colon; a bare name has none and stays whole.
        word = word.section(QLatin1Char(':'), 0, 0);
        columns.append(QStringLiteral("[%1] %2%3")
                           .arg(word, type, nullable ? QStringLiteral("NULL ") : QStringLiteral("NOT NULL ")));
    }
    return QStringLiteral("CREATE TABLE [%1]  ( %2 ); ")
        .arg(QLatin1String(table.Name), columns.join(QStringLiteral(", ")));
}

QStringList ExpectedTableNames()
{
    QStringList names;
    for (const ExpectedTable &table : ExpectedTables)
        names.append(QLatin1String(table.Name));
    return names;
}

// Every table of the build in order: the record tables, then on SQLite each searched
// table's indexed text, the positions its piece counts are read by (once), the piece counts
// (with the blocks of the list and the search rows, for one that counts its related columns'
// pieces), its order
// state and its FTS5 table with the tables FTS5 keeps it in.
QStringList ExpectedAllTableNames(const TempDatabase &db)
{
    QStringList names = ExpectedTableNames();
    // The counted pieces of the parts' naming columns come before the search indexes.
    for (const CDatabaseNamedColumns &named : NamePieceTables()) {
        // Tables and names come from the server's own lists and functions, so a table added there
        // is expected here without a change. The suffixes further down are written out and have to
        // be kept in step by hand.
        names.append(NameGramsTableName(named.Table));
        names.append(NameOthersTableName(named.Table));
    }
    // The backends need separate lists, not just extra names: PostgreSQL makes _SearchGrams before
    // _SearchText, SQLite the other way round, and PostgreSQL has no FTS5 tables.
    if (db.IsPostgres()) {
        // The texts of rows deleted while a delete of several records held their pieces back,
        // beside the counts of names.
        names.append(QStringLiteral("VL_SearchPiecesGone"));
        // The piece counts and folded text of each table with a list order (and the keys of its
        // rows deleted while held), and the version of every table's rows; a table without one
        // that counts its related columns' pieces keeps them after its version, with the blocks
        // of its list.
        for (const CDatabaseSearchedTable &searched : SearchedTables()) {
            // A table with a list order gets four tables here: _SearchGrams, _SearchText,
            // _SearchOrder and _SearchGone. One with neither a list order nor related columns gets
            // _SearchOrder alone.
            if (!searched.OrderBy.isEmpty()) {
                names.append(searched.Table + QStringLiteral("_SearchGrams"));
                names.append(searched.Table + QStringLiteral("_SearchText"));
            }
            names.append(searched.Table + QStringLiteral("_SearchOrder"));
            // The same condition is asked a second time because _SearchGone is made after
            // _SearchOrder, which does not depend on it.
            if (!searched.OrderBy.isEmpty())
                names.append(searched.Table + QStringLiteral("_SearchGone"));
            // A table with a list order already has its _SearchGrams from above, so the empty
            // OrderBy is part of the condition; without it the name would be listed twice.
            if (searched.OrderBy.isEmpty() && !searched.Related.isEmpty()) {
                names.append(searched.Table + QStringLiteral("_SearchGrams"));
                // The related rows deleted while held, made with the first such table's counts.
                if (!names.contains(QStringLiteral("VL_SearchRelatedGone")))
                    names.append(QStringLiteral("VL_SearchRelatedGone"));
                names.append(searched.Table + QStringLiteral("_SearchBlocks"));
                names.append(searched.Table + QStringLiteral("_SearchBlockGrams"));
                names.append(searched.Table + QStringLiteral("_SearchRows"));
            }
        }
        names.append(QStringLiteral("VL_TableVersions"));
        names.append(QStringLiteral("VL_TableChangeLog"));
        return names;
    }
    // The pieces of rows deleted while a delete of several records held them back.
    names.append(QStringLiteral("VL_SearchPiecesGone"));
    // Unlike on PostgreSQL, OrderBy plays no part here: each searched table gets its text and its
    // piece counts, and Related alone decides about the blocks, rows and masks.
    for (const CDatabaseSearchedTable &searched : SearchedTables()) {
        names.append(searched.Table + QStringLiteral("_SearchText"));
        names.append(searched.Table + QStringLiteral("_SearchGrams"));
        // A table counting its related columns' pieces also keeps the blocks of its list and its
        // search rows, with their count by mask.
        if (!searched.Related.isEmpty()) {
            names.append(searched.Table + QStringLiteral("_SearchBlocks"));
            names.append(searched.Table + QStringLiteral("_SearchBlockGrams"));
            // The keys of rows inserted whose pieces an insert of many rows counts after it.
            names.append(searched.Table + QStringLiteral("_SearchAdded"));
            names.append(searched.Table + QStringLiteral("_SearchRows"));
            names.append(searched.Table + QStringLiteral("_SearchMasks"));
        }
        names.append(searched.Table + QStringLiteral("_SearchOrder"));
        // The empty suffix is the FTS5 table itself; the other four are the tables FTS5 makes for
        // it in the same step, so they follow it directly. There is no _content among them: FTS5
        // makes that one only when it stores the text itself.
        for (const char *suffix : {"", "_data", "_idx", "_docsize", "_config"})
            names.append(searched.Table + QStringLiteral("_Search") + QLatin1String(suffix));
        // The keys of rows deleted whose text waits for the rest of a delete of several records,
        // and those whose text a write holding the word index back has changed.
        names.append(searched.Table + QStringLiteral("_SearchGone"));
        names.append(searched.Table + QStringLiteral("_SearchHeld"));
    }
    // The versions of the tables whose answers are kept, and the last changes of each set of
    // columns.
    names.append(QStringLiteral("VL_TableVersions"));
    names.append(QStringLiteral("VL_TableChangeLog"));
    return names;
}

// The shape TempDatabase::ColumnsOf reads back, with the backend's type words.
QString ExpectedColumns(const ExpectedTable &table, const TempDatabase &db)
{
    // "WholeUnits:I?" becomes "wholeunits integer null" on SQLite and "wholeunits bigint null" on
    // PostgreSQL; "CategoryID:K" becomes "categoryid text key" on both. A column that refuses NULL
    // is known by the missing "null", not by a word of its own.
    QStringList columns;
    const QStringList words = QString::fromLatin1(table.Columns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString word : words) {
        const bool nullable = word.endsWith(QLatin1Char('?'));
        if (nullable)
            word.chop(1);
        QString type = QStringLiteral("text");
        if (word.endsWith(QLatin1String(":I")))
            type = db.Pick(QStringLiteral("integer"), QStringLiteral("bigint"));
        else if (word.endsWith(QLatin1String(":B")))
            type = db.Pick(QStringLiteral("blob"), QStringLiteral("bytea"));
        // Has to be read before the next line cuts the mark off.
        const bool key = word.endsWith(QLatin1String(":K"));
        // PostgreSQL folds names given without quotes to lower case, so lower case is the form in
        // which both backends can be compared.
        word = word.section(QLatin1Char(':'), 0, 0).toLower();
        columns.append(word + QLatin1Char(' ') + type + (nullable ? QStringLiteral(" null") : QString())
                       + (key ? QStringLiteral(" key") : QString()));
    }
    return columns.join(QStringLiteral(", "));
}

// SetUp makes the database but does not run the build: each test calls PrepareDatabaseSchema
// itself, as some must first close the connection or make a table by hand.
class SchemaBuild : public ::testing::TestWithParam<DbBackend>
{
protected:
    void SetUp() override
    {
        VELLART_REQUIRE_BACKEND(GetParam());
        db = std::make_unique<TempDatabase>(GetParam());
        // A fatal failure in SetUp keeps the test's body from running, so the tests use db without
        // asking whether it opened.
        ASSERT_TRUE(db->Opened);
    }

    // Everything a run could change: each table's columns, the unique indexes and every
    // version row.
    QString SchemaSnapshot()
    {
        QStringList parts;
        for (const QString &table : db->TablesInOrder())
            parts.append(table + QLatin1Char(':') + db->ColumnsOf(table));
        parts.append(db->UniqueIndexes());
        // DateApplied is read too, so a version row that was deleted and written again shows up
        // unless it got the very same time. Reading in insertion order shows rows that changed
        // places.
        parts.append(db->Rows(QStringLiteral("SELECT TableName, Version, Description, DateApplied FROM "
                                             "VL_Vellart_Schema_Version ORDER BY %1")
                                  .arg(db->InsertionOrder())));
        return parts.join(QLatin1Char('#'));
    }

    // Empty until SetUp has got past its check of the backend. GoogleTest makes a new fixture
    // object for each test, so no test sees the tables of another.
    std::unique_ptr<TempDatabase> db;
};

INSTANTIATE_TEST_SUITE_P(Backends, SchemaBuild, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

// The list of tables is compared as a whole, so one too many fails as well as one missing. Columns
// are compared for ExpectedTables; of the name and search tables, the names and their order are
// checked.
TEST_P(SchemaBuild, EmptyDatabaseGetsEveryTableWithItsColumns)
{
    QString error;
    QStringList messages;
    ASSERT_TRUE(PrepareDatabaseSchema(db->Db(), error, &messages)) << error.toStdString();

    const QStringList names = ExpectedTableNames();
    // The other expectations are worked out from ExpectedTables, so a line lost there would be
    // lost in them too. This written number notices it.
    ASSERT_EQ(names.size(), 69);
    EXPECT_EQ(schematest::Str(db->TablesInOrder()),
              schematest::Str(ExpectedAllTableNames(*db).join(QLatin1Char('\n')).toLower()));
    for (const ExpectedTable &table : ExpectedTables)
        EXPECT_EQ(schematest::Str(db->ColumnsOf(QLatin1String(table.Name))),
                  schematest::Str(ExpectedColumns(table, *db)))
            << table.Name;
    // Listed by name, not in the order made: the version table's index comes last here but first
    // in the rowid order of the SQLite check below. Primary keys do not appear.
    EXPECT_EQ(schematest::Str(db->UniqueIndexes()),
              "vl_usergrouppermissions_key;vl_userstogroups_key;vl_vellart_schema_version_key");
    if (!db->IsPostgres()) {
        // SQLite keeps each statement as it was given (without the closing blank after ";").
        for (const ExpectedTable &table : ExpectedTables) {
            const QString stored =
                db->Rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                             .arg(QLatin1String(table.Name)));
            QString expected = ExpectedCreateStatement(table);
            // The expected text ends in "); ". Taking off two characters leaves the closing
            // bracket, as SQLite stores a statement without its semicolon.
            expected.chop(2);
            EXPECT_EQ(schematest::Str(stored), schematest::Str(expected)) << table.Name;
        }
        // The indexes SQLite makes by itself for the text primary keys have no SQL text, so "sql
        // IS NOT NULL" leaves them out. Ordering by rowid gives the order of creation.
        EXPECT_EQ(schematest::Str(
                      db->Rows(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                                              "sql IS NOT NULL ORDER BY rowid"))),
                  schematest::Str(QStringLiteral(
                      "VL_Vellart_Schema_Version_Key|CREATE UNIQUE INDEX [VL_Vellart_Schema_Version_Key] ON "
                      "[VL_Vellart_Schema_Version] ([TableName], [Version]);"
                      "VL_UsersToGroups_Key|CREATE UNIQUE INDEX [VL_UsersToGroups_Key] ON [VL_UsersToGroups] "
                      "([UserName], [GroupName]);"
                      "VL_UserGroupPermissions_Key|CREATE UNIQUE INDEX [VL_UserGroupPermissions_Key] ON "
                      "[VL_UserGroupPermissions] ([GroupName], [TableName])")));
    }

    QStringList expectedRows;
    QStringList expectedMessages;
    for (const QString &name : names) {
        // One arg() call fills both "%1" places: VL_Jobs gives the row "VL_Jobs|1|create VL_Jobs
        // table" and the message "1: create VL_Jobs table". The name and search tables are not in
        // names, so a version row for one of them would fail the comparison.
        expectedRows.append(QStringLiteral("%1|1|create %1 table").arg(name));
        expectedMessages.append(QStringLiteral("1: create %1 table").arg(name));
    }
    EXPECT_EQ(schematest::Str(
                  db->Rows(QStringLiteral("SELECT TableName, Version, Description FROM VL_Vellart_Schema_Version "
                                          "ORDER BY %1")
                               .arg(db->InsertionOrder()))),
              schematest::Str(expectedRows.join(QLatin1Char(';'))));
    EXPECT_EQ(schematest::Str(messages), schematest::Str(expectedMessages));
    // Each "_" stands for any one character, so this checks the length of twenty and the places of
    // the separators, not that digits stand between them. A NULL would not be counted by NOT LIKE,
    // but the column refuses NULL.
    EXPECT_EQ(schematest::Str(db->Rows(QStringLiteral(
                  "SELECT COUNT(*) FROM VL_Vellart_Schema_Version WHERE DateApplied NOT LIKE '____-__-__T__:__:__Z'"))),
              "0");
    // The version table holds one row per table and version.
    EXPECT_FALSE(
        db->Db()
            .Exec(QStringLiteral("INSERT INTO VL_Vellart_Schema_Version VALUES ('VL_Parts', 1, 'again', 'now')"))
            .Ok);
    // The comparison of the whole list would show this table as well; here TableExists itself has
    // to answer no for a name that was not made.
    EXPECT_FALSE(TableExists(db->Db(), QStringLiteral("VL_Attributes")));
}

// A restart finds the database up to date.
TEST_P(SchemaBuild, SecondRunChangesNothing)
{
    QString error;
    ASSERT_TRUE(PrepareDatabaseSchema(db->Db(), error)) << error.toStdString();
    // Taken after the first run, so the second is measured against the finished schema and not
    // against an empty database.
    const QString before = SchemaSnapshot();

    QString reopenError;
    // Closing and opening again gives the second run a connection that knows nothing of the first.
    // What it finds done it has to read from the database.
    db->Db().Close();
    ASSERT_TRUE(db->Db().Open(reopenError)) << reopenError.toStdString();
    QStringList messages;
    EXPECT_TRUE(PrepareDatabaseSchema(db->Db(), error, &messages)) << error.toStdString();
    // A step that ran would have left a message. The snapshot below also finds a change made
    // without one.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(schematest::Str(SchemaSnapshot()), schematest::Str(before));
}

TEST_P(SchemaBuild, RunWithoutMessageListMakesTheSameTables)
{
    QString error;
    // The list of messages may be null: the steps must not write through it, and the version rows
    // have to be written all the same, as the count below checks.
    ASSERT_TRUE(PrepareDatabaseSchema(db->Db(), error, nullptr)) << error.toStdString();
    EXPECT_EQ(schematest::Str(db->TablesInOrder()),
              schematest::Str(ExpectedAllTableNames(*db).join(QLatin1Char('\n')).toLower()));
    EXPECT_EQ(schematest::Str(db->Rows(QStringLiteral("SELECT COUNT(*) FROM VL_Vellart_Schema_Version"))), "69");
}

TEST_P(SchemaBuild, ClosedDatabaseFailsAtTheFirstStep)
{
    db->Db().Close();
    QString error;
    QStringList messages;
    EXPECT_FALSE(PrepareDatabaseSchema(db->Db(), error, &messages));
    // This text names no step and no statement, unlike the failed create in the next test, and the
    // empty list of messages shows that nothing was done.
    EXPECT_EQ(schematest::Str(error), "the database is not connected");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(SchemaBuild, TableMadeByHandStopsItsCreateStep)
{
    // VL_Categories is the second table the build makes, so exactly one step succeeds before the
    // name is found taken.
    db->Run({QStringLiteral("CREATE TABLE VL_Categories (CategoryID TEXT)")});
    QString error;
    QStringList messages;
    EXPECT_FALSE(PrepareDatabaseSchema(db->Db(), error, &messages));
    // Only the start of the statement is compared, up to the first column. The build's brackets
    // around names are there on SQLite and gone on PostgreSQL.
    const QString statement =
        db->Pick(QStringLiteral("CREATE TABLE [VL_Categories]  ( [CategoryID] TEXT PRIMARY KEY NOT NULL , "),
                 QStringLiteral("CREATE TABLE VL_Categories  ( CategoryID TEXT PRIMARY KEY NOT NULL , "));
    // The 1 is the version the step brings its table to, not its place in the run: this is the
    // second create, and the one before it is numbered 1 as well.
    EXPECT_TRUE(error.startsWith(QStringLiteral("schema step 1 (create VL_Categories table): \"") + statement))
        << error.toStdString();
    // The statement's end and the database's own words differ between the backends, so the rest of
    // the error is checked in pieces both have in common.
    EXPECT_TRUE(error.contains(QStringLiteral("\" failed: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    // The steps before it stay done, none after it ran.
    EXPECT_EQ(schematest::Str(messages),
              schematest::Str(QStringList{QStringLiteral("1: create VL_Vellart_Schema_Version table")}));
    // The table made by hand comes first because it was there before the build began. No search
    // table follows, as the build stopped at the failed step.
    EXPECT_EQ(schematest::Str(db->TablesInOrder()), "vl_categories\nvl_vellart_schema_version");
}

} // namespace
