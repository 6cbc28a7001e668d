// What deleting a main record would touch, over the consequences routes of one record and of
// several, on every backend: each owner key's sentences in order with one and with two rows of
// each kind, the name lists, failures part-way, and the guards before the database.
#include "recordserver.h"

#include "server/api/apiserver.h"
#include "server/db/tabledescription.h"
#include "server/records/deleteconsequences.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

using namespace recordstest;
using testsupport::HttpReply;

namespace {

// One row a step counts: its table and the columns that tie it to the record ("R1"; %k in a
// value is the row's number, 1 or 2).
struct Consequent
{
    const char *table;
    // Values are kept as templates: the insert helpers fill in %p and %k and, for a key other than
    // R1, swap a value that is exactly R1 for that key.
    Row columns;
};

// One owner key: its path, its record's table, the rows of each kind its steps count, and the
// sentences with one row of each kind and with two.
struct ConsequenceCase
{
    // The key ListDeleteConsequences is called with. It also starts the IDs of the rows made for
    // the case, so the rows of two cases do not clash in a shared table.
    const char *ownerKey;
    const char *path;
    const char *table;
    // The position in this list is part of the row IDs, and some columns refer to it: %p13-%k in
    // the parts case means the row of kind 13. A kind put in before such a row shifts the numbers,
    // and the references have to follow.
    QList<Consequent> dependants;
    // The sentences in the order the route must give them. There may be fewer than there are
    // kinds, since some rows exist just to be pointed to: parts have 17 kinds and 15 sentences.
    QStringList one;
    QStringList two;
};

// Declared ahead because the tests use the table that is defined after them.
const QList<ConsequenceCase> &ConsequenceCases();

// Sends requests as a user who may delete, and fills the tables for the cases. The server reads
// through faulty, so a test can make a statement fail or look at what a request ran.
class Consequences : public RecordRoutesTest
{
protected:
    void SetUp() override
    {
        RecordRoutesTest::SetUp();
        // Without this check the function would go on after the base had skipped or failed, and
        // clerk() would run on a half-built fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        token = clerk();
    }

    void insertRecord(const char *table, const char *id, const Row &more = {})
    {
        const QString name = QString::fromLatin1(table);
        // The key column's name comes from the table description because it differs between
        // tables: ID in VL_Products, PartID in VL_Parts.
        insert(name, Row{{DescribedTable(name).KeyColumn(), QString::fromLatin1(id)}} + more);
    }

    // The k-th row of each kind, keyed <owner key>-D<kind>-<k>; in values, %p stands for
    // "<owner key>-D" and %k for k.
    void insertDependants(const ConsequenceCase &owner, int k)
    {
        const QString prefix = QString::fromLatin1(owner.ownerKey) + QStringLiteral("-D");
        // The number of a kind is its index in dependants, counted from 0, which is what
        // references such as %p8 rely on.
        for (int kind = 0; kind < owner.dependants.size(); ++kind) {
            const Consequent &dependant = owner.dependants.at(kind);
            const QString table = QString::fromLatin1(dependant.table);
            // For parts, kind 13 and k 2 this gives parts-D13-2. A call with another k adds rows
            // next to the earlier ones, so calling with 1 and then with 2 leaves two rows of each
            // kind.
            Row row{{DescribedTable(table).KeyColumn(), QStringLiteral("%1%2-%3").arg(prefix).arg(kind).arg(k)}};
            for (const auto &column : dependant.columns) {
                QString value = column.second.toString();
                // Turns %p13-%k into parts-D13-2 by the same rule as the key above, so a link row
                // finds its partner row. Values without a placeholder, such as R1, pass unchanged.
                value.replace(QLatin1String("%p"), prefix).replace(QLatin1String("%k"), QString::number(k));
                row.append({column.first, value});
            }
            insert(table, row);
        }
    }

    // n rows of each kind for the record key instead of R1, keyed <owner key>-<key>-D<kind>-<k>.
    void insertDependantsOf(const ConsequenceCase &owner, const QString &key, int kind, int n)
    {
        // The record key is part of the prefix, for example parts-R3-D, so that rows made for
        // several records of one owner do not collide.
        const QString prefix = QStringLiteral("%1-%2-D").arg(QLatin1String(owner.ownerKey), key);
        const Consequent &dependant = owner.dependants.at(kind);
        const QString table = QString::fromLatin1(dependant.table);
        // With n 0 nothing is inserted, which leaves the record without rows of this kind.
        for (int k = 1; k <= n; ++k) {
            Row row{{DescribedTable(table).KeyColumn(), QStringLiteral("%1%2-%3").arg(prefix).arg(kind).arg(k)}};
            for (const auto &column : dependant.columns) {
                QString value = column.second.toString();
                // Compared as a whole value: fixed ones such as productVariants or X stay, and
                // references that use %p already lead to this key's own rows through the prefix.
                if (value == QLatin1String("R1"))
                    value = key;
                // For R3 in the products case, %p10-%k becomes products-R3-D10-1. The caller draws
                // a separate count for each kind, so the row pointed to may be absent.
                value.replace(QLatin1String("%p"), prefix).replace(QLatin1String("%k"), QString::number(k));
                row.append({column.first, value});
            }
            insert(table, row);
        }
    }

    QStringList consequencesOf(const QByteArray &path, const QByteArray &id)
    {
        // The status check does not end the function: after an error reply the list comes back
        // empty, and a caller that expects no sentences still fails because of the status.
        const HttpReply reply = get(path + '/' + id + "/consequences", token);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        QStringList lines;
        for (const QJsonValue &line : reply.json().value(QStringLiteral("consequences")).toArray())
            lines.append(line.toString());
        return lines;
    }

    // Takes a JSON value instead of an array so that a test can send keys that are not a list.
    // Without a token of its own, the request goes out as the clerk.
    HttpReply postKeys(const QByteArray &path, const QJsonValue &keys, const QByteArray &as = QByteArray())
    {
        return send("POST", path + "/consequences", as.isEmpty() ? token : as,
                    QJsonDocument(QJsonObject{{QStringLiteral("keys"), keys}}).toJson(QJsonDocument::Compact));
    }

    // Set anew before each test. It belongs to a user with the right to delete, without which both
    // routes answer 403.
    QByteArray token;
};

} // namespace

RECORDS_ON_EVERY_BACKEND(Consequences);

// Every owner key: nothing at first, then its sentences in order with one row of each kind,
// then the plural forms with two.
TEST_P(Consequences, EachOwnerKeyGivesItsSentencesInOrder)
{
    // The cases share one database and the same record ID R1, and the rows of earlier cases stay.
    // So the empty list checked first also shows that rows tied to the R1 of another table are not
    // counted.
    for (const ConsequenceCase &owner : ConsequenceCases()) {
        SCOPED_TRACE(owner.ownerKey);
        // Names read by the name lists: parts and products beside the record.
        insertRecord(owner.table, "R1",
                     QString::fromLatin1(owner.table) == QLatin1String("VL_Categories")
                         ? Row{col("CategoryName", "Main")}
                         : Row{});
        const QByteArray path = owner.path;
        EXPECT_EQ(consequencesOf(path, "R1"), QStringList());
        insertDependants(owner, 1);
        EXPECT_EQ(consequencesOf(path, "R1"), owner.one);
        // Adds row 2 of each kind to the row 1 that is already there, so the counts are now two.
        insertDependants(owner, 2);
        EXPECT_EQ(consequencesOf(path, "R1"), owner.two);
        // The same through the consequences of several.
        const HttpReply several = postKeys(path, QJsonArray{"R1"});
        ASSERT_EQ(several.status, 200) << several.body.constData();
        // True as soon as one record has a sentence; manufacturerPartNumbers, the case without
        // dependants, is the one that expects false here.
        EXPECT_EQ(several.json().value(QStringLiteral("any")).toBool(), !owner.two.isEmpty());
    }
}

TEST_P(Consequences, NameListsShowFiveNamesAndCountTheRest)
{
    // S5 will sit exactly at the limit of five names and S6 one above it.
    insertRecord("VL_Suppliers", "S5");
    insertRecord("VL_Suppliers", "S6");
    for (int i = 1; i <= 6; ++i) {
        const QString part = QStringLiteral("P%1").arg(i);
        insert(QStringLiteral("VL_Parts"),
               Row{{QStringLiteral("PartID"), part}, {QStringLiteral("Name"), QStringLiteral("Part %1").arg(i)}});
        // The link IDs start with the supplier they belong to, L6 or L5, because both suppliers
        // are linked to the same parts in one table.
        insert(QStringLiteral("VL_PartSuppliers"), Row{{QStringLiteral("ID"), QStringLiteral("L6-%1").arg(i)},
                                                       {QStringLiteral("PartID"), part},
                                                       {QStringLiteral("SupplierID"), QStringLiteral("S6")}});
        // Parts 1 to 5 go to both suppliers, part 6 to S6 alone.
        if (i <= 5)
            insert(QStringLiteral("VL_PartSuppliers"), Row{{QStringLiteral("ID"), QStringLiteral("L5-%1").arg(i)},
                                                           {QStringLiteral("PartID"), part},
                                                           {QStringLiteral("SupplierID"), QStringLiteral("S5")}});
    }
    // Five parts fit, so the sentence ends after the last name with no count of a rest.
    EXPECT_EQ(consequencesOf("/api/suppliers", "S5"),
              QStringList{"It will be taken off the suppliers of 5 parts: Part 1, Part 2, Part 3, Part 4, Part 5."});
    // The number at the start is still the full 6; the tail gives what is left after five names, 6
    // - 5 = 1 more.
    EXPECT_EQ(consequencesOf("/api/suppliers", "S6"),
              QStringList{"It will be taken off the suppliers of 6 parts: Part 1, Part 2, Part 3, Part 4, Part 5, "
                          "and 1 more."});
}

TEST_P(Consequences, AProductThatIsGoneIsNamedByItsId)
{
    insertRecord("VL_Parts", "P1");
    insertRecord("VL_Products", "PR1", Row{col("Name", "Kept product")});
    // This link points to a product that has no row, so there is no name to read for it.
    insert(QStringLiteral("VL_ProductParts"), Row{col("ID", "L1"), col("PartID", "P1"), col("ProductID", "GONE")});
    insert(QStringLiteral("VL_ProductParts"), Row{col("ID", "L2"), col("PartID", "P1"), col("ProductID", "PR1")});
    // The lost product is counted with the other one, giving 2, and its ID takes the place of the
    // name instead of the entry being dropped.
    EXPECT_EQ(consequencesOf("/api/parts", "P1"),
              QStringList{"It will be taken out of 2 products: GONE, Kept product."});
}

// Only the exact owner keys have steps; one that no step knows is no failure.
TEST_P(Consequences, OtherKeysGiveNothing)
{
    insertRecord("VL_Parts", "P1");
    // The owner name is spelled like the first key below, so a step that took the key just as it
    // comes would find this picture.
    insert(QStringLiteral("VL_Images"), Row{col("ImageID", "I1"), col("OwnerTable", "Parts"), col("OwnerID", "P1")});
    insert(QStringLiteral("VL_PartAttributes"), Row{col("ID", "A1"), col("PartID", "P1")});
    for (const char *key : {"Parts", "manufacturerPartNumbers", "nothing"}) {
        // Filled beforehand to show that the list is emptied even when the key has no steps.
        DeleteConsequences lines{QStringLiteral("left over")};
        QString error;
        // Having no steps is a success with an empty list, so a caller cannot tell a misspelt key
        // from a record whose delete touches nothing.
        EXPECT_TRUE(ListDeleteConsequences(*db, QString::fromLatin1(key), QStringLiteral("P1"), lines, error)) << key;
        EXPECT_EQ(lines, QStringList()) << key;
    }
    insertRecord("VL_ManufacturerPartNumbers", "N1");
    // The route exists for this collection although no step belongs to it, and it answers 200 with
    // an empty list.
    EXPECT_EQ(consequencesOf("/api/manufacturer-part-numbers", "N1"), QStringList());
}

// A statement that fails part-way: the route answers 500 with no sentences; the list keeps the
// sentences of the steps before and runs nothing after.
TEST_P(Consequences, AFailingStatementPartWayAnswers500)
{
    // The machine gets a row for its first, second and fourth step; the schedule, which is the
    // third, stays empty.
    insertRecord("VL_Machines", "M1");
    insert(QStringLiteral("VL_MachineAttributes"), Row{col("ID", "A1"), col("MachineID", "M1")});
    insert(QStringLiteral("VL_MachineStatusHistory"), Row{col("ID", "H1"), col("MachineID", "M1")});
    insert(QStringLiteral("VL_JobMachines"), Row{col("ID", "J1"), col("MachineID", "M1"), col("OwnerTable", "jobs")});
    faulty->failOn(QStringLiteral("VL_JobMachines"));
    const HttpReply failed = get("/api/machines/M1/consequences", token);
    EXPECT_EQ(failed.status, 500);
    // The reply carries a general message, while the text of the database error is seen through
    // the direct call below.
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("the record could not be read"));
    EXPECT_FALSE(failed.json().contains(QStringLiteral("consequences")));
    // The route for several fails as a whole too: it gives no partial records, though the
    // attribute and the history entry were counted before the failure.
    const HttpReply several = postKeys("/api/machines", QJsonArray{"M1"});
    EXPECT_EQ(several.status, 500);
    EXPECT_EQ(several.errorMessage(), QStringLiteral("the records could not be read"));
    EXPECT_FALSE(several.json().contains(QStringLiteral("records")));

    // Called directly, the function shows what the routes hold back: the sentences gathered before
    // the failure.
    DeleteConsequences lines;
    QString error;
    const int before = faulty->statements.size();
    EXPECT_FALSE(ListDeleteConsequences(*faulty, QStringLiteral("machines"), QStringLiteral("M1"), lines, error));
    EXPECT_EQ(error, FailingConnection::injectedError());
    // The schedule step ran as well but counted 0, so it left no sentence after these two.
    EXPECT_EQ(lines, (QStringList{"1 attribute will be deleted.", "1 entry of its status history will be deleted."}));
    EXPECT_TRUE(faulty->statements.last().sql.contains(QLatin1String("VL_JobMachines")));
    // Attributes, history, schedule and the failing statement, which is recorded like the others,
    // make 4; a further step would make it 5.
    EXPECT_EQ(faulty->statements.size() - before, 4);
    faulty->heal();

    // The reserved stock of an order is counted before the shipments, though said last; a
    // failure there adds no sentence of the block.
    insertRecord("VL_CustomerOrders", "O1");
    // Enough for the sentence about 1 order line, had the whole block gone through.
    insert(QStringLiteral("VL_CustomerOrderLines"), Row{col("ID", "L1"), col("OrderID", "O1")});
    faulty->failOn(QStringLiteral("VL_StockReservations"));
    lines = {QStringLiteral("left over")};
    EXPECT_FALSE(ListDeleteConsequences(*faulty, QStringLiteral("customerOrders"), QStringLiteral("O1"), lines, error));
    // Neither the old entry nor the order line is there: the list is emptied on a failure in the
    // first block too, and the block's sentences are held back until its counts are done.
    EXPECT_EQ(lines, QStringList());
    faulty->heal();
}

// The statements of the two blocks run in their order: the order lines and reservations first,
// and a part's three counts before what its templates make beside their own part.
TEST_P(Consequences, TheBlocksCountInTheirOwnOrder)
{
    // Runs the list for a record without rows and collects the tables its statements name. Counts
    // of 0 are enough here, since the statements run all the same and their order is what matters.
    const auto tablesOf = [this](const char *ownerKey) {
        // Marks where this call's statements begin, because the record of statements goes on
        // growing through the test.
        const int before = faulty->statements.size();
        DeleteConsequences lines;
        QString error;
        EXPECT_TRUE(ListDeleteConsequences(*faulty, QString::fromLatin1(ownerKey), QStringLiteral("X"), lines, error));
        QStringList tables;
        for (int i = before; i < faulty->statements.size(); ++i) {
            const QString &sql = faulty->statements.at(i).sql;
            // Within one statement the tables are noted in the order of this list, not in the
            // order the SQL names them.
            for (const char *table : {"VL_CustomerOrderLines", "VL_StockReservations", "VL_CustomerShipments",
                                      "VL_CustomerReturns", "VL_AssemblyTemplateParts", "VL_AssemblyTemplateOutputs",
                                      "VL_AssemblyTemplates ", "VL_Assemblies "}) {
                if (sql.contains(QLatin1String(table)) && !tables.contains(QLatin1String(table)))
                    tables.append(QString::fromLatin1(table).trimmed());
            }
        }
        return tables;
    };
    // The reservations come second here, while their sentence is the last one in the
    // customerOrders case.
    EXPECT_EQ(tablesOf("customerOrders"), (QStringList{"VL_CustomerOrderLines", "VL_StockReservations",
                                                       "VL_CustomerShipments", "VL_CustomerReturns"}));
    const QStringList part = tablesOf("parts");
    // The outputs come fourth, after the part's three counts. Just the first four entries are
    // compared, which leaves later mentions of these tables open.
    EXPECT_EQ(part.mid(0, 4), (QStringList{"VL_AssemblyTemplateParts", "VL_AssemblyTemplates", "VL_Assemblies",
                                           "VL_AssemblyTemplateOutputs"}));
}

// The sentences of a part in the order of its steps, the purchase lines counted as the delete
// takes them: a line of which something came in stays, and so do those of received orders.
TEST_P(Consequences, APartCountsOnlyThePurchaseLinesItsDeleteTakes)
{
    insertRecord("VL_Parts", "P1");
    // Two orders that differ in status, so that the two reasons for a line to stay can be tried
    // apart from each other.
    insertRecord("VL_PurchaseOrders", "PO1", Row{col("Status", "Ordered")});
    insertRecord("VL_PurchaseOrders", "PO2", Row{col("Status", "Received")});
    insert(QStringLiteral("VL_PurchaseOrderLines"),
           Row{col("ID", "L1"), col("OrderID", "PO1"), col("PartID", "P1"), col("Received", "0")});
    insert(QStringLiteral("VL_PurchaseOrderLines"),
           Row{col("ID", "L2"), col("OrderID", "PO1"), col("PartID", "P1"), col("Received", "2.5")});
    insert(QStringLiteral("VL_PurchaseOrderLines"),
           Row{col("ID", "L3"), col("OrderID", "PO2"), col("PartID", "P1"), col("Received", "0")});
    // Of the three lines L1 alone counts: nothing came in on it and PO1 is still open. L2 drops
    // out because 2.5 came in, L3 because PO2 is received, although its own amount is 0.
    EXPECT_EQ(consequencesOf("/api/parts", "P1"),
              QStringList{"It will be taken out of 1 purchase order that is not received yet."});
}

TEST_P(Consequences, GuardsComeBeforeTheDatabase)
{
    insertRecord("VL_Parts", "P1");
    // The clerk may delete, so this request gets as far as the lookup and is told that the record
    // does not exist.
    const HttpReply missing = get("/api/parts/NOPE/consequences", token);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("no part with ID NOPE"));

    // Without the right to delete, refused before any statement names the record.
    const QByteArray reader =
        userWith(QStringLiteral("reader"), QJsonArray{rights(QStringLiteral("parts"), true, true, true, false)});
    // Taken after the user was made, so the loop below looks at the statements of the three
    // refused requests.
    const int before = faulty->statements.size();
    EXPECT_EQ(get("/api/parts/P1/consequences", reader).status, 403);
    // Also 403 and not 404: a user without the right does not learn from the reply whether a
    // record exists.
    EXPECT_EQ(get("/api/parts/NOPE/consequences", reader).status, 403);
    EXPECT_EQ(postKeys("/api/parts", QJsonArray{"P1"}, reader).status, 403);
    // Statements may run before the refusal, as long as none of them carries P1 as a value.
    for (int i = before; i < faulty->statements.size(); ++i)
        EXPECT_FALSE(faulty->statements.at(i).values.contains(QStringLiteral("P1")))
            << faulty->statements.at(i).sql.toStdString();
}

// The consequences of several keys are counted a step at a time for all of them: each key still
// gets exactly the sentences of its own, as the list of one record gives them, for random
// numbers of rows of each kind under four keys of every owner key (and a key without a row).
TEST_P(Consequences, SeveralKeysGiveEachTheSentencesOfItsOwn)
{
    // A new seed for each run tries other row counts. The trace shows it when a check fails, so
    // the run can be repeated by putting that number in its place.
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);
    // Not sorted, and with the key without rows in the middle, so an answer in sorted order or one
    // that left out NOPE would not match.
    const QStringList keys = {"R3", "R1", "NOPE", "R2", "R4"};
    // The main records R1 to R4 are not inserted by this test: the route for several counts by key
    // and answers for keys without a record as well.
    for (const ConsequenceCase &owner : ConsequenceCases()) {
        SCOPED_TRACE(owner.ownerKey);
        for (const QString &key : keys) {
            if (key == QLatin1String("NOPE"))
                continue;
            // bounded(4) gives 0 to 3 rows, drawn separately for each kind, so the runs mix
            // missing sentences, singular forms and plural forms.
            for (int kind = 0; kind < owner.dependants.size(); ++kind)
                insertDependantsOf(owner, key, kind, int(random.bounded(4)));
        }
        QJsonArray asked;
        for (const QString &key : keys)
            asked.append(key);
        const HttpReply several = postKeys(owner.path, asked);
        ASSERT_EQ(several.status, 200) << several.body.constData();
        const QJsonArray records = several.json().value(QStringLiteral("records")).toArray();
        // Checked before the loop, which pairs records and keys by position. A key without rows
        // must keep its place with an empty list.
        ASSERT_EQ(records.size(), keys.size());
        bool any = false;
        for (int i = 0; i < keys.size(); ++i) {
            // The list of one record is the reference, so the expected sentences need not be
            // worked out from the random counts.
            DeleteConsequences alone;
            QString error;
            ASSERT_TRUE(ListDeleteConsequences(*faulty, QString::fromLatin1(owner.ownerKey), keys.at(i), alone, error))
                << error.toStdString();
            EXPECT_EQ(records.at(i)[QStringLiteral("key")].toString(), keys.at(i));
            QStringList lines;
            for (const QJsonValue &line : records.at(i)[QStringLiteral("consequences")].toArray())
                lines.append(line.toString());
            EXPECT_EQ(lines, alone) << keys.at(i).toStdString();
            // Becomes true once a key has a sentence and stays so, which is what the reply's own
            // field must say for the whole request.
            any = any || !alone.isEmpty();
        }
        EXPECT_EQ(several.json().value(QStringLiteral("any")).toBool(), any);
    }
}

// The consequences of many keys run the same statements as those of one: one per step, not one
// per step and key.
TEST_P(Consequences, ManyKeysRunNoMoreStatementsThanOne)
{
    // Returns how many statements one call runs for the given number of keys. The keys K0, K1 and
    // so on are given no rows, so a difference in the result can come from the number of keys
    // alone.
    const auto statementsFor = [this](const char *ownerKey, int keys) {
        QStringList ids;
        for (int i = 0; i < keys; ++i)
            ids.append(QStringLiteral("K%1").arg(i));
        QList<DeleteConsequences> lines;
        QString error;
        const int before = faulty->statements.size();
        EXPECT_TRUE(ListDeleteConsequencesOfIds(*faulty, QString::fromLatin1(ownerKey), ids, lines, error))
            << error.toStdString();
        // There must be one list per key even when nothing was found, because callers match lists
        // to keys by position.
        EXPECT_EQ(lines.size(), keys);
        return faulty->statements.size() - before;
    };
    for (const char *ownerKey : {"parts", "assemblies", "jobs", "machines", "manufacturers"}) {
        SCOPED_TRACE(ownerKey);
        const int one = statementsFor(ownerKey, 1);
        // Guards the comparison below, which two counts of 0 would pass.
        EXPECT_GT(one, 0);
        // With a statement per step and key, 60 keys would run 60 times as many statements as one.
        EXPECT_EQ(statementsFor(ownerKey, 60), one);
    }
}

TEST_P(Consequences, SeveralKeysAreReadOnceEachInOrder)
{
    insertRecord("VL_Parts", "P1");
    insertRecord("VL_Parts", "P2");
    insert(QStringLiteral("VL_PartAttributes"), Row{col("ID", "A1"), col("PartID", "P2")});

    // The empty text, the number 5 and the null are dropped, and the second P2 is taken as a
    // repeat. What remains keeps the order of its first appearance: P2, p2, P1.
    const HttpReply read = postKeys("/api/parts", QJsonArray{"P2", "", "P2", 5, "p2", "P1", QJsonValue::Null});
    ASSERT_EQ(read.status, 200) << read.body.constData();
    const QJsonArray records = read.json().value(QStringLiteral("records")).toArray();
    EXPECT_EQ(valuesOf(records, QStringLiteral("key")), (QStringList{"P2", "p2", "P1"}));
    EXPECT_EQ(records.at(0)[QStringLiteral("consequences")].toArray(), QJsonArray{"1 attribute will be deleted."});
    // p2 differs from P2 in case alone and must not be given its attribute, whichever backend does
    // the comparing.
    EXPECT_EQ(records.at(1)[QStringLiteral("consequences")].toArray(), QJsonArray());
    EXPECT_TRUE(read.json().value(QStringLiteral("any")).toBool());

    // An unknown key is no error here, unlike in the route for one record, which answers 404. It
    // gets its own entry with no sentences, so there are 2 records while any is false.
    const HttpReply none = postKeys("/api/parts", QJsonArray{"P1", "NOPE"});
    ASSERT_EQ(none.status, 200);
    EXPECT_FALSE(none.json().value(QStringLiteral("any")).toBool());
    EXPECT_EQ(none.json().value(QStringLiteral("records")).toArray().size(), 2);

    // K0 to K499 are 500 different keys, exactly the limit, and none of them needs a record.
    QJsonArray many;
    for (int i = 0; i < 500; ++i)
        many.append(QStringLiteral("K%1").arg(i));
    const HttpReply fiveHundred = postKeys("/api/parts", many);
    ASSERT_EQ(fiveHundred.status, 200);
    EXPECT_EQ(fiveHundred.json().value(QStringLiteral("records")).toArray().size(), 500);
    // This is key number 501; the request is then refused as a whole instead of being cut to the
    // first 500.
    many.append(QStringLiteral("K500"));
    const QString tooMany = QStringLiteral("Say which records: \"keys\", 500 at most.");
    const struct
    {
        const char *what;
        // Kept as a JSON value because the last case is plain text and no array.
        QJsonValue keys;
    } refused[] = {{"501 keys", many},
                   {"no keys", QJsonArray()},
                   {"only empty and non-text keys", QJsonArray{"", 1, true}},
                   {"not a list", QStringLiteral("P1")}};
    // One message serves for too many keys, for none and for a wrong type. The third case shows
    // that unusable keys are dropped before the list is found to be empty.
    for (const auto &each : refused) {
        const HttpReply reply = postKeys("/api/parts", each.keys);
        EXPECT_EQ(reply.status, 400) << each.what;
        EXPECT_EQ(reply.errorMessage(), tooMany) << each.what;
    }

    // The keys are checked before the database.
    server->api().setDatabase(nullptr);
    // An empty list is refused with 400 although there is no database, so that check comes first;
    // a good list gets past it and meets the 503. The server stays without a database from here
    // on, so checks that need one belong above.
    EXPECT_EQ(postKeys("/api/parts", QJsonArray()).status, 400);
    EXPECT_EQ(postKeys("/api/parts", QJsonArray{"P1"}).status, 503);
    EXPECT_EQ(get("/api/parts/P1/consequences", token).status, 503);
}

namespace {

// Shorthands of the dependants.
Consequent ownedRow(const char *table, const char *ownerKey)
{
    // For tables that several kinds of owner share, where two columns tie the row. The owner key
    // must be spelled exactly as in its case, and R1 must stand alone as a value, because
    // insertDependantsOf swaps it by a full comparison.
    return {table, Row{col("OwnerTable", ownerKey), col("OwnerID", "R1")}};
}

Consequent namingRow(const char *table, const char *column, Row more = {})
{
    // For tables that have a column of their own for the record. The columns in more bring the row
    // into what a step counts, such as Received 0 for purchase order lines.
    return {table, Row{col(column, "R1")} + more};
}

// The sentences of a case stand in the order of the kinds that cause them; where a step needs two
// rows, the partner row stands before the link that refers to it. For suppliers, kind 2 is the
// part Bolt 1 with the ID suppliers-D2-1, and kind 3 links it to R1 through %p2-%k; together they
// give the one sentence that names Bolt 1. When a kind is added, moved or removed, check the
// numbers after %p in the same case.
QList<ConsequenceCase> MakeOwnerCases()
{
    // Some values are chosen so that a row counts for one step and not for another. In the parts
    // case, kind 10 is a template whose own part is X, so it is not among the templates that are
    // deleted with R1; kind 11 adds R1 to its outputs and brings the sentence about making it
    // beside its own part. Received 0 keeps a purchase line among those that go, and the status
    // Planned lets an assembly count as in progress. The sentence about the schedule of an
    // assembly or job gives no number, so it reads the same for one row and for two.
    return {
        {"assemblies",
         "/api/assemblies",
         "VL_Assemblies",
         {namingRow("VL_JobAttributes", "AssemblyID"), ownedRow("VL_JobWaste", "assemblies"),
          ownedRow("VL_JobMachines", "assemblies"), ownedRow("VL_Schedule", "assemblies"),
          ownedRow("VL_StockReservations", "assemblies")},
         {"1 required or preferred attribute will be deleted.", "1 waste entry will be deleted.",
          "Its list of 1 machine will be deleted (the machines themselves stay).", "It will be taken off the schedule.",
          "The parts it has reserved will be released (1 lot)."},
         {"2 required and preferred attributes will be deleted.", "2 waste entries will be deleted.",
          "Its list of 2 machines will be deleted (the machines themselves stay).",
          "It will be taken off the schedule.", "The parts it has reserved will be released (2 lots)."}},
        {"assemblyTemplates",
         "/api/assembly-templates",
         "VL_AssemblyTemplates",
         {ownedRow("VL_Images", "assemblyTemplates"), ownedRow("VL_MachineRequirements", "assemblyTemplates"),
          namingRow("VL_TemplateMachines", "TemplateID"), namingRow("VL_TemplateWaste", "TemplateID"),
          namingRow("VL_AssemblyTemplateParts", "TemplateID"),
          namingRow("VL_AssemblyTemplateSubstitutes", "TemplateID"), namingRow("VL_JobTemplateLines", "TemplateID")},
         {"1 picture will be deleted.", "1 required machine attribute will be deleted.",
          "1 machine model will be deleted.", "1 expected waste entry will be deleted.",
          "Its list of 1 part will be deleted (the parts themselves stay).",
          "Its list of 1 substitute will be deleted.", "It will be taken out of 1 job template."},
         {"2 pictures will be deleted.", "2 required machine attributes will be deleted.",
          "2 machine models will be deleted.", "2 expected waste entries will be deleted.",
          "Its list of 2 parts will be deleted (the parts themselves stay).",
          "Its list of 2 substitutes will be deleted.", "It will be taken out of 2 job templates."}},
        {"categories",
         "/api/categories",
         "VL_Categories",
         {namingRow("VL_Parts", "CategoryID")},
         {"1 part will be left without a category."},
         {"2 parts will be left without a category."}},
        {"customers",
         "/api/customers",
         "VL_Customers",
         {ownedRow("VL_Files", "customers"), ownedRow("VL_Addresses", "customers"),
          ownedRow("VL_Contacts", "customers"), namingRow("VL_CustomerOrders", "CustomerID")},
         {"1 file will be deleted.", "1 address will be deleted.", "1 contact will be deleted.",
          "1 customer order will be left without a customer."},
         {"2 files will be deleted.", "2 addresses will be deleted.", "2 contacts will be deleted.",
          "2 customer orders will be left without a customer."}},
        {"customerOrders",
         "/api/customer-orders",
         "VL_CustomerOrders",
         {namingRow("VL_CustomerOrderLines", "OrderID"), namingRow("VL_CustomerShipments", "OrderID"),
          namingRow("VL_CustomerReturns", "OrderID"), ownedRow("VL_StockReservations", "customerOrders")},
         {"1 order line will be deleted.",
          "1 shipment will be deleted, and with it what an invoice is made from. What was shipped stays shipped.",
          "1 return will be deleted, and with it what a credit note is made from. What went back into stock stays "
          "there.",
          "The stock it has reserved will be released (1 lot)."},
         {"2 order lines will be deleted.",
          "2 shipments will be deleted, and with them what an invoice is made from. What was shipped stays shipped.",
          "2 returns will be deleted, and with them what a credit note is made from. What went back into stock stays "
          "there.",
          "The stock it has reserved will be released (2 lots)."}},
        {"jobs",
         "/api/jobs",
         "VL_Jobs",
         {ownedRow("VL_JobWaste", "jobs"), ownedRow("VL_JobMachines", "jobs"), ownedRow("VL_Schedule", "jobs"),
          namingRow("VL_Assemblies", "JobID")},
         {"1 waste entry will be deleted.", "Its list of 1 machine will be deleted (the machines themselves stay).",
          "It will be taken off the schedule.", "1 assembly will be left without a job."},
         {"2 waste entries will be deleted.", "Its list of 2 machines will be deleted (the machines themselves stay).",
          "It will be taken off the schedule.", "2 assemblies will be left without a job."}},
        {"jobTemplates",
         "/api/job-templates",
         "VL_JobTemplates",
         {namingRow("VL_JobTemplateLines", "JobTemplateID")},
         {"Its list of 1 assembly will be deleted (the assembly templates themselves stay, and so do the jobs made "
          "from it)."},
         {"Its list of 2 assemblies will be deleted (the assembly templates themselves stay, and so do the jobs made "
          "from it)."}},
        {"machines",
         "/api/machines",
         "VL_Machines",
         {namingRow("VL_MachineAttributes", "MachineID"), namingRow("VL_MachineStatusHistory", "MachineID"),
          namingRow("VL_Schedule", "MachineID"), namingRow("VL_JobMachines", "MachineID")},
         {"1 attribute will be deleted.", "1 entry of its status history will be deleted.",
          "1 assembly that is scheduled on it will be taken off the schedule.",
          "It will be taken out of 1 assembly or job it processed."},
         {"2 attributes will be deleted.", "2 entries of its status history will be deleted.",
          "2 assemblies that are scheduled on it will be taken off the schedule.",
          "It will be taken out of 2 assemblies and jobs it processed."}},
        {"machineAttributeGroups",
         "/api/machine-attribute-groups",
         "VL_MachineAttributeGroups",
         {namingRow("VL_MachineAttributes", "GroupID")},
         {"1 attribute will be left without a group."},
         {"2 attributes will be left without a group."}},
        {"machineGroups",
         "/api/machine-groups",
         "VL_MachineGroups",
         {namingRow("VL_MachineGroupAttributes", "GroupID"), namingRow("VL_Machines", "GroupID")},
         {"1 group attribute will be deleted.", "1 machine will be left without a group."},
         {"2 group attributes will be deleted.", "2 machines will be left without a group."}},
        {"manufacturers",
         "/api/manufacturers",
         "VL_Manufacturers",
         {ownedRow("VL_Files", "manufacturers"), ownedRow("VL_Addresses", "manufacturers"),
          ownedRow("VL_Contacts", "manufacturers"), namingRow("VL_Parts", "ManufacturerID"),
          namingRow("VL_Machines", "ManufacturerID")},
         {"1 file will be deleted.", "1 address will be deleted.", "1 contact will be deleted.",
          "1 part will be left without a manufacturer.", "1 machine will be left without a manufacturer."},
         {"2 files will be deleted.", "2 addresses will be deleted.", "2 contacts will be deleted.",
          "2 parts will be left without a manufacturer.", "2 machines will be left without a manufacturer."}},
        {"manufacturerPartNumbers", "/api/manufacturer-part-numbers", "VL_ManufacturerPartNumbers", {}, {}, {}},
        {"parts",
         "/api/parts",
         "VL_Parts",
         {ownedRow("VL_Images", "parts"),
          ownedRow("VL_Files", "parts"),
          namingRow("VL_PartAttributes", "PartID"),
          namingRow("VL_PartInventory", "PartID"),
          namingRow("VL_StockMovements", "PartID"),
          ownedRow("VL_MachineRequirements", "parts"),
          namingRow("VL_PurchaseOrderLines", "PartID", {col("Received", "0")}),
          namingRow("VL_AssemblyTemplateSubstitutes", "PartID"),
          namingRow("VL_AssemblyTemplateParts", "PartID"),
          namingRow("VL_AssemblyTemplates", "PartID"),
          // A template that makes the part beside its own part X.
          {"VL_AssemblyTemplates", Row{col("PartID", "X")}},
          {"VL_AssemblyTemplateOutputs", Row{col("PartID", "R1"), col("TemplateID", "%p10-%k")}},
          namingRow("VL_Assemblies", "PartID", {col("Status", "Planned")}),
          {"VL_Products", Row{col("Name", "Product %k")}},
          {"VL_ProductParts", Row{col("PartID", "R1"), col("ProductID", "%p13-%k")}},
          namingRow("VL_PartSuppliers", "PartID"),
          namingRow("VL_JobWaste", "PartID")},
         {"1 picture will be deleted.", "1 file will be deleted.", "1 attribute will be deleted.",
          "1 stock row will be deleted.", "1 entry of its stock history will be deleted.",
          "1 required machine attribute will be deleted.",
          "It will be taken out of 1 purchase order that is not received yet.",
          "It will be taken out of the substitutes of assembly templates (1 entry).",
          "It will be taken out of 1 assembly template.", "1 assembly template that makes it will be deleted.",
          "1 assembly template that makes it beside its own part will no longer make it.",
          "1 assembly in progress that makes or needs it will be deleted, and what they reserved released.",
          "It will be taken out of 1 product: Product 1.",
          "Its list of 1 supplier will be deleted (the suppliers themselves stay).",
          "1 waste entry will be left without a material."},
         {"2 pictures will be deleted.", "2 files will be deleted.", "2 attributes will be deleted.",
          "2 stock rows will be deleted.", "2 entries of its stock history will be deleted.",
          "2 required machine attributes will be deleted.",
          "It will be taken out of 2 purchase orders that are not received yet.",
          "It will be taken out of the substitutes of assembly templates (2 entries).",
          "It will be taken out of 2 assembly templates.", "2 assembly templates that make it will be deleted.",
          "2 assembly templates that make it beside their own part will no longer make it.",
          "2 assemblies in progress that make or need it will be deleted, and what they reserved released.",
          "It will be taken out of 2 products: Product 1, Product 2.",
          "Its list of 2 suppliers will be deleted (the suppliers themselves stay).",
          "2 waste entries will be left without a material."}},
        {"partAttributeGroups",
         "/api/part-attribute-groups",
         "VL_PartAttributeGroups",
         {namingRow("VL_PartAttributes", "GroupID")},
         {"1 attribute will be left without a group."},
         {"2 attributes will be left without a group."}},
        {"products",
         "/api/products",
         "VL_Products",
         {ownedRow("VL_Images", "products"),
          ownedRow("VL_Files", "products"),
          namingRow("VL_ProductAttributes", "ProductID"),
          namingRow("VL_CustomerOrderLines", "ProductID"),
          namingRow("VL_PurchaseOrderLines", "ProductID", {col("Received", "0")}),
          namingRow("VL_ProductParts", "ProductID"),
          namingRow("VL_ProductInventory", "ProductID"),
          namingRow("VL_ProductComponents", "ProductID"),
          {"VL_Products", Row{col("Name", "Kit %k")}},
          {"VL_ProductComponents", Row{col("ComponentID", "R1"), col("ProductID", "%p8-%k")}},
          namingRow("VL_ProductVariants", "ProductID"),
          {"VL_Images", Row{col("OwnerTable", "productVariants"), col("OwnerID", "%p10-%k")}},
          namingRow("VL_ProductSuppliers", "ProductID")},
         {"1 picture will be deleted.", "1 file will be deleted.", "1 attribute will be deleted.",
          "It will be taken out of 1 customer order that is not shipped yet.",
          "It will be taken out of 1 purchase order that is not received yet.",
          "Its list of 1 part will be deleted (the parts themselves stay).",
          "Its stock - 1 lot - will be deleted, with its history.",
          "Its list of 1 product will be deleted (the products themselves stay).",
          "It will be taken out of 1 product: Kit 1.", "Its 1 variant will be deleted.",
          "1 picture of its variants will be deleted.",
          "Its list of 1 supplier will be deleted (the suppliers themselves stay)."},
         {"2 pictures will be deleted.", "2 files will be deleted.", "2 attributes will be deleted.",
          "It will be taken out of 2 customer orders that are not shipped yet.",
          "It will be taken out of 2 purchase orders that are not received yet.",
          "Its list of 2 parts will be deleted (the parts themselves stay).",
          "Its stock - 2 lots - will be deleted, with its history.",
          "Its list of 2 products will be deleted (the products themselves stay).",
          "It will be taken out of 2 products: Kit 1, Kit 2.", "Its 2 variants will be deleted.",
          "2 pictures of its variants will be deleted.",
          "Its list of 2 suppliers will be deleted (the suppliers themselves stay)."}},
        {"productAttributeGroups",
         "/api/product-attribute-groups",
         "VL_ProductAttributeGroups",
         {namingRow("VL_ProductAttributes", "GroupID")},
         {"1 attribute will be left without a group."},
         {"2 attributes will be left without a group."}},
        {"purchaseOrders",
         "/api/purchase-orders",
         "VL_PurchaseOrders",
         {namingRow("VL_PurchaseOrderLines", "OrderID")},
         {"1 order line will be deleted. What came in on it stays in stock."},
         {"2 order lines will be deleted. What came in on it stays in stock."}},
        {"suppliers",
         "/api/suppliers",
         "VL_Suppliers",
         {ownedRow("VL_Addresses", "suppliers"),
          ownedRow("VL_Contacts", "suppliers"),
          {"VL_Parts", Row{col("Name", "Bolt %k")}},
          {"VL_PartSuppliers", Row{col("SupplierID", "R1"), col("PartID", "%p2-%k")}},
          {"VL_Products", Row{col("Name", "Set %k")}},
          {"VL_ProductSuppliers", Row{col("SupplierID", "R1"), col("ProductID", "%p4-%k")}},
          namingRow("VL_PurchaseOrders", "SupplierID")},
         {"1 address will be deleted.", "1 contact will be deleted.",
          "It will be taken off the suppliers of 1 part: Bolt 1.", "It will be taken off 1 product: Set 1.",
          "1 purchase order will be left without a supplier."},
         {"2 addresses will be deleted.", "2 contacts will be deleted.",
          "It will be taken off the suppliers of 2 parts: Bolt 1, Bolt 2.",
          "It will be taken off 2 products: Set 1, Set 2.", "2 purchase orders will be left without a supplier."}},
        {"wasteTypes",
         "/api/waste-types",
         "VL_WasteTypes",
         {namingRow("VL_JobWaste", "WasteTypeID"), namingRow("VL_TemplateWaste", "WasteTypeID")},
         {"1 waste entry of this kind will be deleted.", "1 expected waste entry of a template will be deleted."},
         {"2 waste entries of this kind will be deleted.", "2 expected waste entries of templates will be deleted."}},
    };
}

const QList<ConsequenceCase> &ConsequenceCases()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid and the tests on the different backends share one table.
    static const QList<ConsequenceCase> cases = MakeOwnerCases();
    return cases;
}

} // namespace
