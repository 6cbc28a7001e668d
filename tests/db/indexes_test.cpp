// The secondary indexes: made after the schema build, kept by later runs, and used by the
// statements they are there for.
#include "server/catalogue/part.h"
#include "server/catalogue/partlist.h"
#include "server/catalogue/partsupplier.h"
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/partialindexes.h"
#include "server/db/schemabuild.h"
#include "server/db/tables.h"
#include "server/production/averagecosts.h"
#include "server/sales/reorderlist.h"
#include "server/stock/making.h"
#include "server/stock/promotion.h"
#include "server/stock/stocktotals.h"

#include "support/failingconnection.h"
#include "support/pgtestdb.h"
#include "support/serverprocess.h"
#include "support/testsupport.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps every statement it passes on, with its bound values, so a test can ask SQLite how
// it runs exactly what the data access sent.
using RecordingConnection = testsupport::FailingConnection;

// Opens the SQLite file through the same factory and settings type as other drivers. A failed open
// is recorded with EXPECT, which doesn't stop the caller, so the connection comes back either way
// and the next statement on it fails too.
std::unique_ptr<IDatabaseConnection> OpenSqlite(const QString &file)
{
    CDatabaseSettings settings;
    settings.Driver = QStringLiteral("QSQLITE");
    settings.DatabaseName = file;
    auto connection = CreateDatabaseConnection(settings);
    QString error;
    EXPECT_TRUE(connection->Open(error)) << error.toStdString();
    return connection;
}

// A new SQLite file with the whole schema and its indexes.
class Indexes : public ::testing::Test
{
protected:
    // The tables must exist before the indexes that name them, so the schema build runs first. A
    // fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may take a
    // complete schema for granted.
    void SetUp() override
    {
        Db = OpenSqlite(Dir.filePath(QStringLiteral("test.sqlite")));
        // A throwaway file: no need to wait for the disk after each of the build's statements.
        ASSERT_TRUE(Db->Exec(QStringLiteral("PRAGMA synchronous = OFF")).Ok);
        QString error;
        ASSERT_TRUE(PrepareDatabaseSchema(*Db, error)) << error.toStdString();
        ASSERT_TRUE(CreateSecondaryIndexes(*Db, error)) << error.toStdString();
    }

    // Runs a statement and gives the first cell of each row as text. It also serves statements run
    // only for their effect, such as a DROP TABLE, where the returned list is ignored. A failing
    // statement marks the test as failed but doesn't end it.
    QStringList Column(const QString &sql, const QVariantList &values = {})
    {
        const CDBQueryResult result = Db->Exec(sql, values);
        EXPECT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
        QStringList cells;
        for (const QVariantList &row : result.Rows)
            cells.append(row.value(0).toString());
        return cells;
    }

    // SQLite's plan of a statement, its steps joined by "; ".
    QString Plan(const QString &sql, const QVariantList &values = {})
    {
        // EXPLAIN QUERY PLAN only describes the statement and doesn't run it, so an UPDATE can be
        // passed in without changing data. The plan needs no matching rows either, which is why
        // these tests work on empty tables.
        const CDBQueryResult result = Db->Exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
        EXPECT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
        QStringList steps;
        // The plan's readable text is in the column named detail, next to numeric columns. Finding
        // it by name keeps this independent of the column order.
        const int detail = result.Columns.indexOf(QStringLiteral("detail"));
        for (const QVariantList &row : result.Rows)
            steps.append(row.value(detail).toString());
        return steps.join(QStringLiteral("; "));
    }

    QString Snapshot()
    {
        return Column(QStringLiteral("SELECT type || '|' || name || '|' || COALESCE(sql, '') FROM sqlite_master "
                                     "ORDER BY rowid"))
            .join(QLatin1Char('\n'));
    }

    // Declared before Db because members are destroyed in reverse order: the connection closes its
    // file first, and then the directory is removed.
    QTemporaryDir Dir;
    std::unique_ptr<IDatabaseConnection> Db;
};

// The whole schema and its indexes on each backend.
class IndexesOnBackend : public ::testing::TestWithParam<testsupport::DbBackend>
{
protected:
    // When no test database is opened, the set-up ends before Db is dereferenced. The schema comes
    // before the indexes here as well, since the indexes need their tables.
    void SetUp() override
    {
        if (!testsupport::OpenTestDatabase(GetParam(), Database, Db, false))
            return;
        QString error;
        ASSERT_TRUE(PrepareDatabaseSchema(*Db, error)) << error.toStdString();
        ASSERT_TRUE(CreateSecondaryIndexes(*Db, error)) << error.toStdString();
    }

    bool Postgres() const { return GetParam() == testsupport::DbBackend::Postgres; }

    // The table of the named index; empty when there is none. PostgreSQL keeps bare names
    // in lower case.
    QString TableOfIndex(const QString &name)
    {
        // The name is a bound value and not an identifier, so PostgreSQL doesn't fold its case and
        // it has to be lowered here: VL_Contacts_Owner is looked up as vl_contacts_owner. The
        // filter on current_schema() leaves out indexes of the same name in other schemas. SQLite
        // keeps names as they were written, so there the name goes in unchanged.
        return Postgres() ? testsupport::QueryRows(*Db,
                                                   QStringLiteral("SELECT tablename FROM pg_indexes WHERE "
                                                                  "schemaname = current_schema() AND indexname = ?"),
                                                   {name.toLower()})
                          : testsupport::QueryRows(*Db,
                                                   QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE "
                                                                  "type = 'index' AND name = ?"),
                                                   {name});
    }

    // Puts the index definitions and the schema version rows into one string, so a single
    // comparison covers both. DateApplied is included so that a step recorded again with the same
    // version, but at another time, still shows as a change.
    QString Snapshot()
    {
        const QString indexes =
            Postgres() ? testsupport::QueryRows(*Db, QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE "
                                                                    "schemaname = current_schema() ORDER BY indexname"))
                       : testsupport::QueryRows(*Db, QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                                                    "ORDER BY rowid"));
        return indexes + QStringLiteral("#")
               + testsupport::QueryRows(*Db, QStringLiteral("SELECT TableName, Version, Description, DateApplied FROM "
                                                            "VL_Vellart_Schema_Version ORDER BY TableName, Version"));
    }

    // Stands before Db so that the connection is destroyed before the database it was opened on.
    std::unique_ptr<testsupport::CTestDatabase> Database;
    std::unique_ptr<IDatabaseConnection> Db;
};

TEST_P(IndexesOnBackend, EveryListedIndexStandsOnItsTableAfterTheBuild)
{
    // Holds lower-case names, so two entries that differ only in case count as a duplicate on
    // SQLite as well.
    QSet<QString> names;
    QList<CDatabaseIndex> listed = SecondaryIndexes();
    // An index marked SqliteOnly joins the list on SQLite, while on PostgreSQL it must be absent.
    // The mark is therefore checked in both directions and not just skipped.
    for (const CDatabasePartialIndex &index : PartialIndexes()) {
        if (!Postgres() || !index.SqliteOnly)
            listed.append(index.Index);
        else
            EXPECT_TRUE(TableOfIndex(index.Index.Name).isEmpty()) << index.Index.Name.toStdString();
    }
    for (const CDatabaseIndex &index : std::as_const(listed)) {
        // CREATE INDEX IF NOT EXISTS would pass over a second entry of the same name in silence,
        // and PostgreSQL does not tell the cases of a bare name apart.
        EXPECT_FALSE(names.contains(index.Name.toLower())) << "listed twice: " << index.Name.toStdString();
        names.insert(index.Name.toLower());
        const QString table = TableOfIndex(index.Name);
        // A missing index gives an empty table name and fails here too. For VL_Contacts_Owner the
        // expected table is VL_Contacts on SQLite and vl_contacts on PostgreSQL.
        EXPECT_EQ(table, Postgres() ? index.Table.toLower() : index.Table) << index.Name.toStdString();
    }
}

TEST_P(IndexesOnBackend, RunningTheBuildAndTheIndexesAgainChangesNothing)
{
    // Taken after SetUp has already run both steps once, so the calls below are the second run on
    // a finished database.
    const QString before = Snapshot();
    QString error;
    QStringList messages;
    ASSERT_TRUE(PrepareDatabaseSchema(*Db, error, &messages)) << error.toStdString();
    // A repeated build must have nothing to report. A message here would mean that it did some
    // work again, even if the snapshot came out the same.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(CreateSecondaryIndexes(*Db, error)) << error.toStdString();
    EXPECT_EQ(Snapshot(), before);
}

// A database made before an index was renamed for new columns loses the old one at the next
// start, and gets the new one.
TEST_P(IndexesOnBackend, AnIndexThatWasReplacedIsDroppedAtTheNextRun)
{
    // Each row describes an index under its old name, with the table and columns needed to make it
    // by hand, and the name that took its place. An index retired later can be covered by adding a
    // row.
    const struct
    {
        const char *retired;
        const char *table;
        const char *columns; // as it was made
        const char *replacement;
    } replaced[] = {
        {"VL_PartInventory_PartCost", "VL_PartInventory", "PartID, Quantity, UnitCost", "VL_PartInventory_PartFigures"},
    };
    for (const auto &index : replaced) {
        const QString retired = QLatin1String(index.retired);
        // SetUp built a new database, which doesn't have the retired index, so it is made here to
        // imitate an older one.
        const CDBQueryResult made =
            Db->Exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                         .arg(retired, QLatin1String(index.table), QLatin1String(index.columns)));
        ASSERT_TRUE(made.Ok) << made.Error.toStdString();
        // Without this check, the test that the index is gone would also pass if it had never been
        // there.
        ASSERT_FALSE(TableOfIndex(retired).isEmpty());
        QString error;
        ASSERT_TRUE(CreateSecondaryIndexes(*Db, error)) << error.toStdString();
        EXPECT_TRUE(TableOfIndex(retired).isEmpty()) << index.retired;
        // SetUp has already made the replacement, so this shows that dropping the old index leaves
        // the new one standing.
        EXPECT_FALSE(TableOfIndex(QLatin1String(index.replacement)).isEmpty()) << index.replacement;
    }
}

// Runs each TEST_P above once for each backend that AllBackends returns, with BackendTestName
// supplying the name suffix.
INSTANTIATE_TEST_SUITE_P(Backends, IndexesOnBackend, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_F(Indexes, TheBuildMakesNoIndexBeyondTheList)
{
    // SQLite stores no SQL text for the indexes it makes itself for PRIMARY KEY and UNIQUE
    // constraints, so the NULL test leaves those out. Names ending in _Key are left out too. An
    // underscore is a wildcard in LIKE, and the escape makes it literal: without it, a name ending
    // in Monkey would be skipped as well. Both lists count in full because SQLite gets the partial
    // indexes marked SqliteOnly too.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                    "AND name NOT LIKE '%!_Key' ESCAPE '!'")),
              QStringList{QString::number(SecondaryIndexes().size() + PartialIndexes().size())});
}

TEST_F(Indexes, AMissingTableIsReportedWithTheIndexName)
{
    // Dropping the table also drops its indexes, so the next run has to create VL_Contacts_Owner
    // again and fails on the missing table.
    Column(QStringLiteral("DROP TABLE VL_Contacts"));
    QString error;
    EXPECT_FALSE(CreateSecondaryIndexes(*Db, error));
    // Only the start of the message is compared, which leaves the text after the index name free.
    EXPECT_TRUE(error.startsWith(QStringLiteral("creating the index VL_Contacts_Owner: "))) << error.toStdString();
}

TEST_F(Indexes, PartPagesAndTheUnpagedListReadTheNameIndexInOrder)
{
    // Passes the statements on to the real database and keeps them, so the plans below are for the
    // SQL the data access really sends and not for a copy written in the test.
    RecordingConnection recording(*Db);
    QList<CDBRecord_Part> parts;
    int total = 0;
    QString error;
    ASSERT_EQ(CDBAccess_Parts::Search(recording, QString(), 32, parts, total, error), DBResult::Done)
        << error.toStdString();
    ASSERT_EQ(CDBAccess_Parts::Search(recording, QStringLiteral("bolt"), 32, parts, total, error), DBResult::Done);
    ASSERT_EQ(CDBAccess_Parts::List(recording, parts, error, 1000), DBResult::Done) << error.toStdString();

    int pages = 0;
    for (const RecordingConnection::Statement &statement : recording.statements) {
        // Only the ordered reads matter here. Other statements sent by the same calls are passed
        // over.
        if (!statement.sql.contains(QStringLiteral("ORDER BY")))
            continue;
        ++pages;
        const QString plan = Plan(statement.sql, statement.values);
        // The text matches both USING INDEX and USING COVERING INDEX, so either way of reading the
        // name index is accepted.
        EXPECT_TRUE(plan.contains(QStringLiteral("INDEX VL_Parts_Name"))) << statement.sql.toStdString() << "\n"
                                                                          << plan.toStdString();
        // SQLite's plan names a temporary B-tree when it has to sort rows itself. A page would
        // then cost a sort of the matching parts instead of a short walk along the index.
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << statement.sql.toStdString() << "\n"
                                                                   << plan.toStdString();
    }
    // The two searches and the list must give three ordered statements between them. The exact
    // count keeps the loop from passing because it found nothing to check.
    EXPECT_EQ(pages, 3);
}

TEST_F(Indexes, ListsSortedByTheirOwnOrderNeedNoSort)
{
    // Pairs of a table and its sort order. SQLite uses an index on an expression only where the
    // query has the same expression, so LOWER(Name) must be spelled out. Mixed directions such as
    // DateAdded DESC, LOWER(Name) need an index declared that way, because reading an index
    // backwards turns round the direction of each column.
    const char *orders[][2] = {
        {"VL_Products", "LOWER(Name), Name, ID"},
        {"VL_Categories", "LOWER(CategoryName), CategoryName, CategoryID"},
        {"VL_Suppliers", "LOWER(Name), Name, ID"},
        {"VL_Machines", "LOWER(Name), Name, ID"},
        {"VL_WasteTypes", "LOWER(MachineModel), LOWER(Name), Name, ID"},
        {"VL_CustomerOrders", "DateAdded DESC, LOWER(Name), ID"},
        {"VL_PurchaseOrders", "DateAdded DESC, LOWER(Name), ID"},
        {"VL_AuditLog", "DateAdded DESC, ID DESC"},
    };
    for (const auto &order : orders) {
        // The first pair gives SELECT * FROM VL_Products ORDER BY LOWER(Name), Name, ID LIMIT 32.
        const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY %2 LIMIT 32")
                                .arg(QLatin1String(order[0]), QLatin1String(order[1]));
        const QString plan = Plan(sql);
        EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX"))) << sql.toStdString() << "\n" << plan.toStdString();
        // Using an index isn't enough by itself: SQLite can take part of the order from an index
        // and sort the rest, and this check rules that out.
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << sql.toStdString() << "\n" << plan.toStdString();
    }
}

TEST_F(Indexes, LookupsSearchTheIndexOfTheirColumns)
{
    // The search text includes the columns in brackets, because an index can be used by its first
    // column alone. Requiring (PartID=? AND SupplierID=?) shows that both columns narrow the
    // search. SQLite's plan writes >= as a plain >, which is why the date range on VL_JobWaste
    // reads DateAdded>? although its statement has >=.
    const struct
    {
        const char *sql;
        const char *search; // what the plan must say
    } lookups[] = {
        {"SELECT * FROM VL_PartInventory WHERE PartID = ?", "VL_PartInventory_PartFigures (PartID=?)"},
        {"SELECT COUNT(*) FROM VL_StockMovements WHERE PartID = ?", "VL_StockMovements_Part (PartID=?)"},
        {"SELECT * FROM VL_Contacts WHERE OwnerTable = ? AND OwnerID = ?",
         "VL_Contacts_Owner (OwnerTable=? AND OwnerID=?)"},
        {"SELECT * FROM VL_CustomerOrderLines WHERE OrderID = ?", "VL_CustomerOrderLines_Order (OrderID=?)"},
        {"SELECT * FROM VL_PartSuppliers WHERE SupplierID = ?", "VL_PartSuppliers_Supplier (SupplierID=?)"},
        // Both sides of a link: the pair, not the supplier's many lines.
        {"SELECT * FROM VL_PartSuppliers WHERE PartID = ? AND SupplierID = ?",
         "VL_PartSuppliers_PartPack (PartID=? AND SupplierID=?)"},
        {"SELECT * FROM VL_ProductParts WHERE ProductID = ? AND PartID = ?",
         "VL_ProductParts_Product (ProductID=? AND PartID=?)"},
        // A build writes each line's cost by the pair: by the part alone it walked every job.
        {"UPDATE VL_AssemblyParts SET Cost = '' WHERE AssemblyID = ? AND PartID = ?",
         "VL_AssemblyParts_AssemblyPart (AssemblyID=? AND PartID=?)"},
        {"SELECT * FROM VL_JobWaste WHERE DateAdded >= ? AND DateAdded < ?",
         "VL_JobWaste_Date (DateAdded>? AND DateAdded<?)"},
        {"UPDATE VL_JobWaste SET PartID = '' WHERE PartID = ?", "VL_JobWaste_Part (PartID=?)"},
    };
    for (const auto &lookup : lookups) {
        const QString sql = QLatin1String(lookup.sql);
        // Binds one value for each question mark: the VL_Contacts lookup has two and gets "x"
        // twice. The value itself doesn't matter as the statement isn't run, but a question mark
        // inside a literal would be counted too.
        const QString plan = Plan(sql, QVariantList(sql.count(QLatin1Char('?')), QStringLiteral("x")));
        // SEARCH means that SQLite goes straight to the matching entries, while SCAN would walk
        // the whole table or index. Both can name an index, so the first word is checked as well.
        EXPECT_TRUE(plan.startsWith(QStringLiteral("SEARCH ")) && plan.contains(QLatin1String(lookup.search)))
            << sql.toStdString() << "\n"
            << plan.toStdString();
    }
}

// The reorder list finds the parts that have a level through their own index, in every read
// that names them (the pages of parts and, through them, what each page reads). Without it
// each read walked every part.
TEST_F(Indexes, TheReorderListFindsThePartsWithALevelByTheirIndex)
{
    RecordingConnection recording(*Db);
    QList<ReorderListRow> rows;
    QString error;
    ASSERT_TRUE(BuildReorderList(recording, rows, error)) << error.toStdString();
    int reads = 0;
    for (const RecordingConnection::Statement &statement : recording.statements) {
        // Picks the reads by the text of the shared condition, so a read that words the condition
        // differently isn't looked at here.
        if (!statement.sql.contains(QLatin1String(LevelledPartsCondition)))
            continue;
        ++reads;
        const QString plan = Plan(statement.sql, statement.values);
        EXPECT_TRUE(plan.contains(QStringLiteral("INDEX VL_Parts_Levelled"))) << statement.sql.toStdString() << "\n"
                                                                              << plan.toStdString();
    }
    // Keeps the test from passing with an empty loop, which would happen if no statement contained
    // the condition. The number of reads may grow freely.
    EXPECT_GE(reads, 1);
}

// The repair that runs at every start looks each part's main supplier line up by the pair; by
// the supplier alone it took half a minute on 100,000 parts.
TEST_F(Indexes, TheMainSupplierRepairLooksLinesUpByPartAndSupplier)
{
    RecordingConnection recording(*Db);
    int count = 0;
    QString error;
    ASSERT_TRUE(CDBAccess_PartSuppliers::AddMissingMainSupplierRows(recording, QStringLiteral("2024-01-01T00:00:00Z"),
                                                                    count, error))
        << error.toStdString();
    // Fatal because first() on an empty list is undefined behaviour. Only the first statement is
    // the lookup under test.
    ASSERT_FALSE(recording.statements.isEmpty());
    const QString plan = Plan(recording.statements.first().sql, recording.statements.first().values);
    EXPECT_TRUE(plan.contains(QStringLiteral("VL_PartSuppliers_PartPack (PartID=? AND SupplierID=?)")))
        << plan.toStdString();
}

TEST(IndexesAtStart, TheServerMakesThemAfterTheSchemaWithoutALogLine)
{
    // Starts the real server process on its own files, so this covers the start sequence itself
    // and not just the functions that the fixtures call directly.
    testsupport::ServerProcess server;
    server.writeServerIni("[Https]\nEnabled=false\n[Discovery]\nEnabled=false\n");
    server.writeDatabaseIni("[Database]\nDriver=sqlite\nDatabaseName=data.sqlite\nInitializeSchema=true\n");
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.waitForLog(QStringLiteral("database connected: "))) << server.allText().toStdString();
    // The database is looked into only after both log lines have appeared. Reading it right after
    // start() could come before the schema and the indexes were made.
    ASSERT_TRUE(server.waitForLog(QStringLiteral("JSON API"))) << server.allText().toStdString();

    // A second connection to the same file, opened while the server is still running.
    auto db = OpenSqlite(server.filePath(QStringLiteral("data.sqlite")));
    const CDBQueryResult result = db->Exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                                          "AND name = 'VL_Parts_Name'"));
    EXPECT_EQ(result.Value(0, 0).toInt(), 1);
    // The comparison is case-sensitive and covers the output up to this point, so a start-up log
    // line with the lower-case word index, even inside another word, fails the test.
    EXPECT_FALSE(server.allText().contains(QStringLiteral("index"))) << server.allText().toStdString();
    ASSERT_EQ(server.requestStop().exitCode, 0);
    ASSERT_TRUE(server.waitForExit());
}

} // namespace

namespace {

// The figures a part list shows beside each part are read from the indexes alone.
TEST_F(Indexes, ThePartListFiguresReadOnlyIndexes)
{
    RecordingConnection recording(*Db);
    // Neither part exists in the new database. The IDs only give the statement values to bind, as
    // the plan is what counts.
    const QStringList parts{QStringLiteral("P-1"), QStringLiteral("P-2")};
    PartAverageCosts averages;
    QList<CPartListEntry> entries;
    QString error;
    ASSERT_TRUE(CDBAccess_Assemblies::AveragePartCosts(recording, parts, averages, error)) << error.toStdString();
    ASSERT_EQ(CDBAccess_PartList::List(recording, entries, error, 32), DBResult::Done) << error.toStdString();
    // The plans below pick statements by position: the average costs first, then the part list.
    // Exactly two are required, so an extra read in either call fails here and can't shift the
    // positions unnoticed.
    ASSERT_EQ(recording.statements.size(), 2);
    const QString lots = Plan(recording.statements.at(0).sql, recording.statements.at(0).values);
    // COVERING means that the index holds each column the statement needs, so the table's rows
    // aren't fetched. If the statement starts to read a column that the index lacks, the word
    // disappears from the plan and this fails.
    EXPECT_TRUE(lots.contains(QStringLiteral("COVERING INDEX VL_PartInventory_PartFigures"))) << lots.toStdString();
    const QString list = Plan(recording.statements.at(1).sql, recording.statements.at(1).values);
    EXPECT_TRUE(list.contains(QStringLiteral("COVERING INDEX VL_PartSuppliers_PartPack"))) << list.toStdString();
    // The parts themselves are walked in name order and their rows are fetched, so this index
    // isn't expected to be covering.
    EXPECT_TRUE(list.contains(QStringLiteral("SCAN VL_Parts USING INDEX VL_Parts_Name"))) << list.toStdString();
    EXPECT_FALSE(list.contains(QStringLiteral("TEMP B-TREE"))) << list.toStdString();
}

// The free stock of a set of parts (what a product needs, the promotion candidates, the make
// list's same statement) reads the lots' figures from an index alone, not each lot's row.
TEST_F(Indexes, TheFreeStockOfPartsReadsOnlyAnIndex)
{
    RecordingConnection recording(*Db);
    MakeNeedsBill bill;
    QList<PromotionCandidate> candidates;
    // The bill and the candidates get the same two parts, so both calls below ask for the free
    // stock of the same set.
    for (const char *part : {"P-1", "P-2"}) {
        MakeNeedsBill::Line line;
        line.PartID = QLatin1String(part);
        line.PerPiece = 1000;
        bill.Lines.append(line);
        PromotionCandidate candidate;
        candidate.ID = QLatin1String(part);
        candidates.append(candidate);
    }
    QList<ProductMakeNeed> needs;
    int makeable = 0;
    QString error;
    // Parts with no lots aren't an error: the call still has to end with Done on the empty tables.
    ASSERT_EQ(CDBAccess_ProductInventory::MakeNeedsOfBill(recording, bill, 2, needs, makeable, error), DBResult::Done)
        << error.toStdString();
    ASSERT_TRUE(CDBAccess_ProductInventory::AddPromotionFreeStock(recording, candidates, error)) << error.toStdString();
    int reads = 0;
    for (const RecordingConnection::Statement &statement : recording.statements) {
        // The recording holds the statements of both calls, and only those that read the lots are
        // checked.
        if (!statement.sql.contains(QLatin1String("FROM VL_PartInventory")))
            continue;
        ++reads;
        const QString plan = Plan(statement.sql, statement.values);
        EXPECT_TRUE(plan.contains(QStringLiteral("COVERING INDEX VL_PartInventory_PartFigures (PartID=?)")))
            << statement.sql.toStdString() << "\n"
            << plan.toStdString();
    }
    // At least one read of the lots must have been checked. The count isn't split between the two
    // calls, so it doesn't show that each of them sent one.
    EXPECT_GE(reads, 1);
}

} // namespace
