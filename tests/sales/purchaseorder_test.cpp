// Purchase orders at the data layer on each database: the lines of both kinds in one table,
// and the deletion helpers of the record deletion.
#include "ordertestrows.h"

#include "server/db/results.h"
#include "server/sales/purchaseorder.h"
#include "server/sales/purchasereceipts.h"
#include "server/sales/purchasesummary.h"
#include "server/stock/partlot.h"
#include "support/failingconnection.h"

using namespace testsupport;

namespace {

// Needs no database: each text is parsed from JSON into both kinds of line, and only then
// validated. Parsing must accept even the bad texts, because the message under test comes from
// Validate().
TEST(PurchaseOrderLines, QuantitiesOfBothKindsAreCheckedAsTexts)
{
    const QString partMessage =
        QStringLiteral("Quantity must be a number such as 12 or 0.25 (at most 6 digits, and at most 3 decimals).");
    const QString productMessage =
        QStringLiteral("Quantity must be a whole number from 1 to 999999: products are counted.");
    // The two messages expected for one text; an empty one means the text is accepted for that
    // kind of line.
    struct Case
    {
        const char *quantity;
        QString part;
        QString product;
    };
    // Parts may have fractions and products may not. " 2.5 " shows that blanks around a part's
    // number are allowed, and "2.0" that a product's quantity is judged by its text, although its
    // value is whole. "1000000" is one above 999999 and has seven digits, so it breaks both rules.
    // Zero has its own message for parts, while for products it falls under the general one.
    const Case cases[] = {
        {" 2.5 ", {}, productMessage},
        {"7", {}, {}},
        {"0", QStringLiteral("Quantity must be more than 0."), productMessage},
        {"1.2345", partMessage, productMessage},
        {"1234567", partMessage, productMessage},
        {"", partMessage, productMessage},
        {"2.0", {}, productMessage},
        {"+2", partMessage, productMessage},
        {"1000000", partMessage, productMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quantity);
        CDBRecord_PurchaseOrderLine part;
        QString error;
        ASSERT_TRUE(CDBRecord_PurchaseOrderLine::FromJson({{"id", "L1"},
                                                           {"ownerTable", "purchaseOrders"},
                                                           {"ownerId", "PO-1"},
                                                           {"partId", "P1"},
                                                           {"quantity", c.quantity}},
                                                          part, error));
        // Folds result and message into one text: empty when valid, otherwise the error. A message
        // left in error by an earlier case is therefore not looked at.
        EXPECT_EQ(part.Validate(error) ? QString() : error, c.part);
        CDBRecord_PurchaseOrderProductLine product;
        ASSERT_TRUE(CDBRecord_PurchaseOrderProductLine::FromJson({{"id", "L2"},
                                                                  {"ownerTable", "purchaseOrders"},
                                                                  {"ownerId", "PO-1"},
                                                                  {"productId", "PR1"},
                                                                  {"quantity", c.quantity},
                                                                  {"received", "9"}},
                                                                 product, error));
        EXPECT_EQ(product.Validate(error) ? QString() : error, c.product);
        // The "9" sent as received is not taken over: a client cannot set what has come in through
        // the line's JSON.
        EXPECT_EQ(product.Received, QString());
    }
    CDBRecord_PurchaseOrderProductLine product;
    QString error;
    // A JSON number is refused while parsing already, before any rule about quantities is asked.
    EXPECT_FALSE(CDBRecord_PurchaseOrderProductLine::FromJson({{"quantity", 5}}, product, error));
    EXPECT_EQ(error, QStringLiteral("\"quantity\" must be a string."));
}

// Adds purchase orders and their lines to the rows of the base, whose SetUp opens the database.
class PurchaseOrderData : public OrderRowsTest
{
protected:
    void purchaseOrder(const QString &id, const QString &status, const QString &supplierId = QStringLiteral("S-1"))
    {
        row(QStringLiteral("VL_PurchaseOrders"),
            {{"ID", id}, {"Name", id}, {"Status", status}, {"SupplierID", supplierId}});
    }
    // A line is for a part or for a product, and the caller passes "" for the other. 5 are ordered
    // on each line, so a received "2.5" is a partial delivery.
    void purchaseLine(const QString &id, const QString &orderId, const QString &partId, const QString &productId,
                      const QString &received)
    {
        row(QStringLiteral("VL_PurchaseOrderLines"), {{"ID", id},
                                                      {"OrderID", orderId},
                                                      {"PartID", partId},
                                                      {"ProductID", productId},
                                                      {"Quantity", "5"},
                                                      {"Received", received},
                                                      {"DateAdded", "2024-01-01T00:00:00Z"}});
    }
    // Sorted by ID, so a test can compare the whole list and notice a missing line as well as one
    // too many.
    QStringList lineIds()
    {
        const CDBQueryResult rows = db->Exec(QStringLiteral("SELECT ID FROM VL_PurchaseOrderLines ORDER BY ID"));
        QStringList ids;
        for (const QVariantList &row : rows.Rows)
            ids.append(row.value(0).toString());
        return ids;
    }
};

// The lines of orders still waiting go with their part or product, but not one of which
// something came in: its receipts name it, and its order would reach "Received" without it.
TEST_P(PurchaseOrderData, DeletingAPartOrProductKeepsTheLinesThatHaveHistory)
{
    for (const char *status : {"Open", "Ordered", "Received", "Closed"})
        purchaseOrder(QString::fromLatin1(status), QString::fromLatin1(status));
    // Under each status there is a part line and a product line with nothing received, one of each
    // with something received, and a line of P2, which neither deletion may touch. That makes 20
    // lines.
    for (const char *status : {"Open", "Ordered", "Received", "Closed"}) {
        const QString order = QString::fromLatin1(status);
        purchaseLine(order + "-part", order, "P1", "", "0");
        purchaseLine(order + "-part-in", order, "P1", "", "2.5");
        purchaseLine(order + "-product", order, "", "PR1", "0");
        purchaseLine(order + "-product-in", order, "", "PR1", "1");
        purchaseLine(order + "-other", order, "P2", "", "");
    }
    QString error;
    ASSERT_EQ(CDBAccess_PurchaseOrderLines::DeleteUnfinishedOfPart(*db, "P1", error), DBResult::Done)
        << error.toStdString();
    ASSERT_EQ(CDBAccess_PurchaseOrderLines::DeleteUnfinishedOfProduct(*db, "PR1", error), DBResult::Done)
        << error.toStdString();
    QStringList kept;
    // Open and Ordered orders lose their two lines without receipts and keep 3 each; Received and
    // Closed ones keep all 5. So 16 of the 20 lines remain.
    for (const char *status : {"Closed", "Open", "Ordered", "Received"}) {
        const QString order = QString::fromLatin1(status);
        const bool finished = order == "Received" || order == "Closed";
        kept << order + "-other";
        if (finished)
            kept << order + "-part";
        kept << order + "-part-in";
        if (finished)
            kept << order + "-product";
        kept << order + "-product-in";
    }
    // Sorted like the IDs read back, so the order of the appends above does not matter.
    kept.sort();
    EXPECT_EQ(lineIds(), kept);
}

// PO-2 has its own supplier, line and receipt, to show that neither step reaches beyond the order
// or supplier it was given.
TEST_P(PurchaseOrderData, AnOrderLosesItsSupplierAndItsDeliveriesWithItsLines)
{
    purchaseOrder("PO-1", "Ordered");
    purchaseOrder("PO-2", "Open", "S-2");
    purchaseLine("L1", "PO-1", "P1", "", "1");
    purchaseLine("L2", "PO-1", "", "PR1", "0");
    purchaseLine("L3", "PO-2", "P1", "", "0");
    row(QStringLiteral("VL_PurchaseReceipts"), {{"ID", "R1"}, {"OrderID", "PO-1"}, {"DateAdded", "2024-01-01"}});
    // The one receipt line in the database. It belongs to PO-1, which is why the count of receipt
    // lines has to be 0 at the end.
    row(QStringLiteral("VL_PurchaseReceiptLines"),
        {{"ID", "RL1"}, {"ReceiptID", "R1"}, {"OrderID", "PO-1"}, {"LineID", "L1"}, {"LotID", "LOT-1"}});
    row(QStringLiteral("VL_PurchaseReceipts"), {{"ID", "R2"}, {"OrderID", "PO-2"}, {"DateAdded", "2024-01-01"}});

    QString error;
    ASSERT_EQ(CDBAccess_PurchaseOrders::ClearSupplier(*db, "S-1", error), DBResult::Done) << error.toStdString();
    // The order stays and only its supplier becomes empty.
    EXPECT_EQ(value("SELECT SupplierID FROM VL_PurchaseOrders WHERE ID = 'PO-1'"), QString());
    EXPECT_EQ(value("SELECT SupplierID FROM VL_PurchaseOrders WHERE ID = 'PO-2'"), QStringLiteral("S-2"));

    // Takes the order's lines, its receipts and their lines, but not the order row itself: both
    // orders are still counted at the end.
    ASSERT_TRUE(CDBAccess_PurchaseReceipts::DeleteForOrder(*db, "PO-1", error)) << error.toStdString();
    EXPECT_EQ(lineIds(), QStringList({"L3"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_PurchaseReceipts WHERE OrderID = 'PO-1'"), QStringLiteral("0"));
    EXPECT_EQ(count("VL_PurchaseReceipts"), 1);
    EXPECT_EQ(count("VL_PurchaseReceiptLines"), 0);
    EXPECT_EQ(count("VL_PurchaseOrders"), 2);
}

// Both kinds share one table, so this pins down which access returns which: a product line and a
// part line stand on the same order and are asked for from both sides.
TEST_P(PurchaseOrderData, EachLineKindIsReadByItsOwnAccess)
{
    purchaseOrder("PO-1", "Open");
    purchaseLine("L-PART", "PO-1", "P1", "", "");
    // Names neither a part nor a received quantity, and writes the quantity with decimals, to see
    // how such a row is read.
    row(QStringLiteral("VL_PurchaseOrderLines"), {{"ID", "L-PROD"},
                                                  {"OrderID", "PO-1"},
                                                  {"ProductID", "PR1"},
                                                  {"Quantity", "3.000"},
                                                  {"DateAdded", "2024-01-02T00:00:00Z"}});
    QString error;
    CDBRecord_PurchaseOrderProductLine product;
    ASSERT_EQ(CDBAccess_PurchaseOrderProductLines::Get(*db, "L-PROD", product, error), DBResult::Done);
    // The stored "3.000" is read as "3", and a received quantity that was not given goes out as
    // "0".
    EXPECT_EQ(product.Quantity, QStringLiteral("3"));
    EXPECT_EQ(product.ToJson().value("received").toString(), QStringLiteral("0"));
    // The part line exists, but to the access for product lines it is not found.
    EXPECT_EQ(CDBAccess_PurchaseOrderProductLines::Get(*db, "L-PART", product, error), DBResult::NotFound);
    ASSERT_EQ(CDBAccess_PurchaseOrderProductLines::FindByOrderAndProduct(*db, "PO-1", "PR1", "", product, error),
              DBResult::Done);
    CDBRecord_PurchaseOrderLine line;
    // The other access is wider: its Get also returns a product line, so a caller has to ask
    // IsProductLine() before treating the result as a part's.
    ASSERT_EQ(CDBAccess_PurchaseOrderLines::Get(*db, "L-PROD", line, error), DBResult::Done);
    EXPECT_TRUE(line.IsProductLine());
    QList<CDBRecord_PurchaseOrderLine> parts;
    // ListByOwner leaves the product line out and gives 1 of the 2 lines, while ListAllOfOrder
    // further down gives both.
    ASSERT_EQ(CDBAccess_PurchaseOrderLines::ListByOwner(*db, "purchaseOrders", "PO-1", parts, error), DBResult::Done);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts.first().ToJson().value("received").toString(), QStringLiteral("0"));
    // An owner table of another kind is no error. It gives an empty list, and the line that parts
    // still held from the call before is gone.
    EXPECT_EQ(CDBAccess_PurchaseOrderLines::ListByOwner(*db, "customerOrders", "PO-1", parts, error), DBResult::Done);
    EXPECT_TRUE(parts.isEmpty());
    ASSERT_EQ(CDBAccess_PurchaseOrderLines::ListAllOfOrder(*db, "PO-1", parts, error), DBResult::Done);
    EXPECT_EQ(parts.size(), 2);
}

// Without transactions a step part-way through would leave half of it written.
TEST_P(PurchaseOrderData, TheStepsRefuseADatabaseWithoutTransactions)
{
    purchaseOrder("PO-1", "Ordered");
    purchaseLine("L1", "PO-1", "P1", "", "0");
    // Wraps the real connection and lets it appear to have no transactions. The rows are seeded
    // and checked through db itself, which is not affected.
    FailingConnection plain(*db);
    plain.transactions = false;
    QString error;
    EXPECT_EQ(CDBAccess_PurchaseOrders::Close(plain, "PO-1", "2024-02-01", error), CheckedWrite::Error);
    EXPECT_EQ(error, PurchaseNoTransactions());
    EXPECT_EQ(CDBAccess_PurchaseOrders::Receive(plain, "PO-1", {{"L1", "1"}}, {}, "u", "2024-02-01", error),
              CheckedWrite::Error);
    QString message;
    // No receipt R1 has been written: the refusal does not depend on one.
    EXPECT_EQ(CDBAccess_PurchaseReceipts::Undo(plain, "PO-1", "R1", "u", "2024-02-01", message, error),
              CheckedWrite::Error);
    // Neither the order's status nor the stock has changed, so the refusal came before any of
    // these writes.
    EXPECT_EQ(value("SELECT Status FROM VL_PurchaseOrders WHERE ID = 'PO-1'"), QStringLiteral("Ordered"));
    EXPECT_EQ(count("VL_PartInventory"), 0);
}

// A delivery of many lines: its parts "Widget 0" to "Widget 69", a line of 3 of each waiting
// on PO-1 (and one of a product), some lots already on the bench beside them. More lots than
// an insert's search triggers on PostgreSQL take as few (they plan such an insert anew).
class PurchaseDelivery : public PurchaseOrderData
{
protected:
    // Counts the part lines only. The product line comes on top, so a delivery has 71 lines.
    static constexpr int Lines = 70;
    const QString date = QStringLiteral("2024-02-01T10:00:00Z");

    void SetUp() override
    {
        PurchaseOrderData::SetUp();
        // The base's SetUp may have been skipped or have failed, which leaves db unusable for the
        // rows below.
        if (HasFatalFailure() || IsSkipped())
            return;
        purchaseOrder("PO-1", "Ordered");
        product("PR1", "Crate");
        for (int at = 0; at < Lines; ++at) {
            // Padded to two digits so that sorting by text is sorting by number: "P-03" comes
            // before "P-17". The expected lists are built by counting up and rely on it.
            const QString partId = QStringLiteral("P-%1").arg(at, 2, 10, QLatin1Char('0'));
            row(QStringLiteral("VL_Parts"),
                {{"PartID", partId}, {"Name", QStringLiteral("Widget %1").arg(at)}, {"Unit", "m"}, {"WholeUnits", 0}});
            // The unit cost differs on each line, from 1.00 to 1.69, so a cost written to the
            // wrong lot shows up.
            row(QStringLiteral("VL_PurchaseOrderLines"), {{"ID", QString("L-" + partId)},
                                                          {"OrderID", "PO-1"},
                                                          {"PartID", partId},
                                                          {"Quantity", "3"},
                                                          {"Received", "0"},
                                                          {"UnitCost", QString("1.%1").arg(at, 2, 10, QChar('0'))},
                                                          {"DateAdded", "2024-01-01T00:00:00Z"}});
            // Even lines arrive in full, 3 of 3, and odd ones by half, 1.5 of 3. With the product
            // at 2 of 5 the order is not complete after the delivery, so it has to stay "Ordered".
            delivery.append({QString("L-" + partId), at % 2 == 0 ? QStringLiteral("3") : QStringLiteral("1.5")});
        }
        purchaseLine("L-PR1", "PO-1", "", "PR1", "0");
        delivery.append({QStringLiteral("L-PR1"), QStringLiteral("2")});
        // Two lots of delivered parts that are there before. OLD-1 even lies where the delivery
        // goes, and still has to remain a lot of its own. Their earlier date sorts them ahead of
        // the new lots of the same part.
        testsupport::insertPartLots(*db, {{"OLD-1", "P-03", "2", "1.00", "2024-01-01", "Bench", "Shelf 2"},
                                          {"OLD-2", "P-17", "1", "1.00", "2024-01-01", "Hall", ""}});
    }

    // Sends the same delivery through whichever connection is given, so a test can pass a wrapper
    // that counts or fails statements, or db itself. The list in braces holds the four locations,
    // the last two empty.
    int receive(IDatabaseConnection &connection, QString &error)
    {
        return CDBAccess_PurchaseOrders::Receive(connection, "PO-1", delivery, {"Bench", "Shelf 2", "", ""}, "ann",
                                                 date, error);
    }

    // The rows a delivery writes or changes, as text, in a fixed order.
    QStringList rows(const QString &sql)
    {
        const CDBQueryResult result = db->Exec(sql);
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        QStringList out;
        for (const QVariantList &row : result.Rows) {
            QStringList values;
            for (const QVariant &value : row)
                values.append(value.toString());
            out.append(values.join(QLatin1Char('|')));
        }
        return out;
    }
    // A snapshot of six tables, one after the other: part lots, their movements, order lines,
    // receipt lines, order status and product stock. Quantities are cast to REAL so that they read
    // as plain "3" or "1.5" on each database, however they are stored. It reads through db, so a
    // wrapper in use neither counts nor fails these statements.
    QStringList written()
    {
        return rows(QStringLiteral("SELECT PartID, CAST(Quantity AS REAL), Reserved, UnitCost, Location1, Location2, "
                                   "Notes, DateAdded FROM VL_PartInventory ORDER BY PartID, DateAdded"))
               + rows(QStringLiteral("SELECT M.PartID, M.Kind, CAST(M.QuantityBefore AS REAL), CAST(M.QuantityAfter AS "
                                     "REAL), M.UserName, "
                                     "M.Note, M.DateAdded FROM VL_StockMovements M JOIN VL_PartInventory L ON "
                                     "L.InventoryID = M.InventoryID ORDER BY M.PartID"))
               + rows(QStringLiteral("SELECT ID, CAST(Received AS REAL) FROM VL_PurchaseOrderLines ORDER BY ID"))
               + rows(QStringLiteral("SELECT R.LineID, R.Kind, CAST(R.Quantity AS REAL) FROM VL_PurchaseReceiptLines R "
                                     "ORDER BY R.LineID"))
               + rows(QStringLiteral("SELECT Status FROM VL_PurchaseOrders"))
               + rows(QStringLiteral("SELECT ProductID, Quantity FROM VL_ProductInventory"));
    }

    // The lot search's page and total for each word, beside what the whole search gives: every
    // lot whose own columns or part's name hold the word, in the list's order.
    void expectSearchesAsTheWhole()
    {
        // The last entry occurs only in the notes of delivered lots: it finds nothing before a
        // delivery and all 70 new lots after one, so a search index that missed the new rows would
        // be noticed.
        for (const char *word : {"bench", "shelf 2", "widget 1", "sh", "2", "purchase order po-1"}) {
            SCOPED_TRACE(word);
            QStringList conditions;
            // Each word has to be found, but not all in the same column: OLD-1 matches "widget 1"
            // through its part's name and the "1" of its own ID.
            for (const QString &term : QString::fromLatin1(word).split(QLatin1Char(' '))) {
                QStringList columns;
                // In '%%2%' only %2 is replaced. The signs around it stay as the wildcards of
                // LIKE, so "bench" gives '%bench%'.
                for (const char *column : {"L.InventoryID", "L.PartID", "L.Location1", "L.Location2", "L.Location3",
                                           "L.Location4", "L.Notes", "P.Name"})
                    columns.append(QStringLiteral("LOWER(%1) LIKE '%%2%'").arg(QLatin1String(column), term));
                conditions.append(QStringLiteral("(%1)").arg(columns.join(QStringLiteral(" OR "))));
            }
            const QStringList whole = rows(
                QStringLiteral("SELECT L.InventoryID FROM VL_PartInventory L LEFT JOIN VL_Parts P ON P.PartID = "
                               "L.PartID WHERE %1 ORDER BY LOWER(L.PartID), LOWER(L.Location1), LOWER(L.Location2), "
                               "LOWER(L.Location3), LOWER(L.Location4), L.DateAdded, L.InventoryID")
                    .arg(conditions.join(QStringLiteral(" AND "))));
            QList<CDBRecord_PartInventory> page;
            // Starts at -1, so a search that leaves the total unset cannot pass for one that found
            // 0.
            int total = -1;
            QString error;
            // 1000 is more than the 72 part lots there are at most, so the page has to hold each
            // match and can be compared with the whole list.
            ASSERT_EQ(CDBAccess_PartInventory::Search(*db, QString::fromLatin1(word), 1000, page, total, error),
                      DBResult::Done)
                << error.toStdString();
            QStringList keys;
            for (const CDBRecord_PartInventory &lot : page)
                keys.append(lot.InventoryID);
            EXPECT_EQ(total, whole.size());
            EXPECT_EQ(keys, whole);
        }
    }

    // Line IDs with the quantity that came in. SetUp fills it and receive() sends it unchanged.
    QList<PurchaseDeliveryLine> delivery;
};

// The parts are read, and each kind of row goes, in one statement for all the lines, whatever
// their number: the lots, their history, the lines' received quantities, the receipt's lines.
TEST_P(PurchaseDelivery, WritesEachKindOfRowInOneStatementForAllItsLines)
{
    // Checked on the two old lots first, so a difference after the delivery comes from the
    // delivery.
    expectSearchesAsTheWhole();
    // Passes statements on to db and keeps their texts, which are counted below.
    FailingConnection counted(*db);
    QString error;
    ASSERT_EQ(receive(counted, error), CheckedWrite::Done) << error.toStdString();
    EXPECT_EQ(counted.sqlTexts().filter(QStringLiteral("FROM VL_Parts WHERE PartID")).size(), 1);
    EXPECT_EQ(counted.count(QStringLiteral("INSERT INTO VL_PartInventory (")), 1);
    EXPECT_EQ(counted.count(QStringLiteral("INSERT INTO VL_StockMovements (")), 1);
    EXPECT_EQ(counted.count(QStringLiteral("UPDATE VL_PurchaseOrderLines")), 1);
    EXPECT_EQ(counted.count(QStringLiteral("INSERT INTO VL_PurchaseReceiptLines (")), 1);

    // Built in the order in which written() joins its queries, since the two lists are compared
    // item by item.
    QStringList expected;
    for (int at = 0; at < Lines; ++at) {
        const QString partId = QStringLiteral("P-%1").arg(at, 2, 10, QLatin1Char('0'));
        if (partId == QLatin1String("P-03"))
            expected.append(QStringLiteral("P-03|2|0|1.00|Bench|Shelf 2||2024-01-01"));
        if (partId == QLatin1String("P-17"))
            expected.append(QStringLiteral("P-17|1|0|1.00|Hall|||2024-01-01"));
        expected.append(QStringLiteral("%1|%2|0|1.%3|Bench|Shelf 2|Purchase order PO-1|%4")
                            .arg(partId, at % 2 == 0 ? QStringLiteral("3") : QStringLiteral("1.5"))
                            .arg(at, 2, 10, QLatin1Char('0'))
                            .arg(date));
    }
    QStringList history;
    QStringList lines;
    QStringList receipt;
    for (int at = 0; at < Lines; ++at) {
        const QString partId = QStringLiteral("P-%1").arg(at, 2, 10, QLatin1Char('0'));
        const QString quantity = at % 2 == 0 ? QStringLiteral("3") : QStringLiteral("1.5");
        // The movement goes from 0 to the quantity received, because each part line makes a new
        // lot. That holds for P-03 and P-17 too, whose old lots have no movement.
        history.append(
            QStringLiteral("%1|added|0|%2|ann|Received on purchase order PO-1|%3").arg(partId, quantity, date));
        lines.append(QStringLiteral("L-%1|%2").arg(partId, quantity));
        receipt.append(QStringLiteral("L-%1|part|%2").arg(partId, quantity));
    }
    // The product line sorts behind the part lines. It has no entry in history, as written() only
    // reads movements of part lots.
    lines.append(QStringLiteral("L-PR1|2"));
    receipt.append(QStringLiteral("L-PR1|product|2"));
    expected += history + lines + receipt + QStringList{QStringLiteral("Ordered"), QStringLiteral("PR1|2")};
    EXPECT_EQ(written(), expected);
    expectSearchesAsTheWhole();
}

// A failure at any statement of the delivery's writes leaves every row as it was, the search
// index with them.
TEST_P(PurchaseDelivery, AFailureAtAnyOfItsStatementsWritesNothing)
{
    // Taken once, before the first attempt, so anything left behind by one failure would also show
    // in the rounds after it.
    const QStringList before = written();
    for (const char *statement :
         {"INSERT INTO VL_ProductInventory", "INSERT INTO VL_PartInventory", "INSERT INTO VL_StockMovements",
          "UPDATE VL_PurchaseOrderLines", "INSERT INTO VL_PurchaseReceipts ", "INSERT INTO VL_PurchaseReceiptLines"}) {
        SCOPED_TRACE(statement);
        // A new wrapper for each round, so that its failure count starts from 0 and only one
        // statement is set to fail.
        FailingConnection failing(*db);
        failing.failAt(QString::fromLatin1(statement));
        QString error;
        EXPECT_EQ(receive(failing, error), CheckedWrite::Error);
        // Shows that the named statement was really reached, and that the error did not come from
        // somewhere else.
        EXPECT_EQ(failing.failureCount(), 1);
        EXPECT_EQ(written(), before);
        expectSearchesAsTheWhole();
    }
    QString error;
    // The same delivery goes through after six failed attempts, so none of them left anything that
    // stands in its way. The snapshot must differ now, which also proves that it can see a
    // delivery.
    ASSERT_EQ(receive(*db, error), CheckedWrite::Done) << error.toStdString();
    EXPECT_NE(written(), before);
    expectSearchesAsTheWhole();
}

// The order's summary (the answer of a delivery) names each part line from its part, the
// parts read in one statement whatever the number of lines, before and after the delivery; a
// line whose part is gone keeps its id and no name.
TEST_P(PurchaseDelivery, TheSummaryReadsTheLinesPartsInOneStatement)
{
    // Only P-05 gets a part number and another unit. Parts matched to lines by position instead of
    // by ID would show these values on the wrong line.
    ASSERT_TRUE(
        db->Exec(QStringLiteral("UPDATE VL_Parts SET PartNumber = 'PN-' || PartID, Unit = 'kg' WHERE PartID = 'P-05'"))
            .Ok);
    // No part P-GONE is seeded. The line is not in the delivery either, so it looks the same in
    // both rounds.
    row(QStringLiteral("VL_PurchaseOrderLines"), {{"ID", "L-GONE"},
                                                  {"OrderID", "PO-1"},
                                                  {"PartID", "P-GONE"},
                                                  {"Quantity", "1"},
                                                  {"Received", "0"},
                                                  {"UnitCost", "2.00"},
                                                  {"DateAdded", "2024-01-01T00:00:00Z"}});
    for (const bool delivered : {false, true}) {
        SCOPED_TRACE(delivered ? "after the delivery" : "before it");
        if (delivered) {
            QString error;
            ASSERT_EQ(receive(*db, error), CheckedWrite::Done) << error.toStdString();
        }
        // Created after receive(), which went straight through db, so only the statements of the
        // summary are counted.
        FailingConnection counted(*db);
        PurchaseOrderSummary summary;
        QString error;
        ASSERT_EQ(CDBAccess_PurchaseOrders::Summary(counted, "PO-1", summary, error), DBResult::Done)
            << error.toStdString();
        EXPECT_EQ(counted.sqlTexts().filter(QStringLiteral("FROM VL_Parts")).size(), 1);
        // 70 part lines, the product line and the line whose part is gone: 72.
        ASSERT_EQ(summary.Lines.size(), Lines + 2);
        for (const PurchaseOrderSummaryLine &line : std::as_const(summary.Lines)) {
            SCOPED_TRACE(line.LineID.toStdString());
            // A product line takes its name from the product and is no part of the pattern checked
            // further down, so it is handled first.
            if (line.LineID == QLatin1String("L-PR1")) {
                EXPECT_EQ(line.Name, QStringLiteral("Crate"));
                EXPECT_EQ(line.ProductID, QStringLiteral("PR1"));
                continue;
            }
            if (line.LineID == QLatin1String("L-GONE")) {
                EXPECT_EQ(line.PartID, QStringLiteral("P-GONE"));
                EXPECT_TRUE(line.Name.isEmpty());
                EXPECT_TRUE(line.Unit.isEmpty());
                continue;
            }
            // Gets the number back from the ID: "P-05" without its first two characters is "05",
            // which is 5. The expected name, number, unit and quantity follow from it.
            const int at = line.PartID.mid(2).toInt();
            EXPECT_EQ(line.LineID, QStringLiteral("L-") + line.PartID);
            EXPECT_EQ(line.Name, QStringLiteral("Widget %1").arg(at));
            EXPECT_EQ(line.PartNumber, at == 5 ? QStringLiteral("PN-P-05") : QString());
            EXPECT_EQ(line.Unit, at == 5 ? QStringLiteral("kg") : QStringLiteral("m"));
            EXPECT_FALSE(line.WholeUnits);
            // The same rule by which SetUp filled the delivery: even lines in full, odd ones by
            // half, and nothing in the round before it.
            const QString received = !delivered    ? QStringLiteral("0")
                                     : at % 2 == 0 ? QStringLiteral("3")
                                                   : QStringLiteral("1.5");
            EXPECT_EQ(line.Received, received);
        }
    }
}

// Tests belong to the fixture named in their TEST_P, not to classes derived from it. So each of
// the two fixtures needs its own instantiation, and this one does not repeat the tests of its
// base.
INSTANTIATE_TEST_SUITE_P(Backends, PurchaseDelivery, ::testing::ValuesIn(AllBackends()), BackendTestName);

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseOrderData, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
