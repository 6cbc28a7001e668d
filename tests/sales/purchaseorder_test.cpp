// Purchase orders at the data layer on each database: the lines of both kinds in one table,
// and the deletion helpers of the record deletion.
#include "ordertestrows.h"

#include "server/db/results.h"
#include "server/sales/purchaseorder.h"
#include "server/sales/purchasereceipts.h"
#include "support/failingconnection.h"

using namespace testsupport;

namespace {

TEST(PurchaseOrderLines, QuantitiesOfBothKindsAreCheckedAsTexts)
{
    const QString partMessage =
        QStringLiteral("Quantity must be a number such as 12 or 0.25 (at most 6 digits, and at most 3 decimals).");
    const QString productMessage =
        QStringLiteral("Quantity must be a whole number from 1 to 999999: products are counted.");
    struct Case
    {
        const char *quantity;
        QString part;
        QString product;
    };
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
        EXPECT_EQ(product.Received, QString());
    }
    CDBRecord_PurchaseOrderProductLine product;
    QString error;
    EXPECT_FALSE(CDBRecord_PurchaseOrderProductLine::FromJson({{"quantity", 5}}, product, error));
    EXPECT_EQ(error, QStringLiteral("\"quantity\" must be a string."));
}

class PurchaseOrderData : public OrderRowsTest
{
protected:
    void purchaseOrder(const QString &id, const QString &status, const QString &supplierId = QStringLiteral("S-1"))
    {
        row(QStringLiteral("VL_PurchaseOrders"),
            {{"ID", id}, {"Name", id}, {"Status", status}, {"SupplierID", supplierId}});
    }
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
    kept.sort();
    EXPECT_EQ(lineIds(), kept);
}

TEST_P(PurchaseOrderData, AnOrderLosesItsSupplierAndItsDeliveriesWithItsLines)
{
    purchaseOrder("PO-1", "Ordered");
    purchaseOrder("PO-2", "Open", "S-2");
    purchaseLine("L1", "PO-1", "P1", "", "1");
    purchaseLine("L2", "PO-1", "", "PR1", "0");
    purchaseLine("L3", "PO-2", "P1", "", "0");
    row(QStringLiteral("VL_PurchaseReceipts"), {{"ID", "R1"}, {"OrderID", "PO-1"}, {"DateAdded", "2024-01-01"}});
    row(QStringLiteral("VL_PurchaseReceiptLines"),
        {{"ID", "RL1"}, {"ReceiptID", "R1"}, {"OrderID", "PO-1"}, {"LineID", "L1"}, {"LotID", "LOT-1"}});
    row(QStringLiteral("VL_PurchaseReceipts"), {{"ID", "R2"}, {"OrderID", "PO-2"}, {"DateAdded", "2024-01-01"}});

    QString error;
    ASSERT_EQ(CDBAccess_PurchaseOrders::ClearSupplier(*db, "S-1", error), DBResult::Done) << error.toStdString();
    EXPECT_EQ(value("SELECT SupplierID FROM VL_PurchaseOrders WHERE ID = 'PO-1'"), QString());
    EXPECT_EQ(value("SELECT SupplierID FROM VL_PurchaseOrders WHERE ID = 'PO-2'"), QStringLiteral("S-2"));

    ASSERT_TRUE(CDBAccess_PurchaseReceipts::DeleteForOrder(*db, "PO-1", error)) << error.toStdString();
    EXPECT_EQ(lineIds(), QStringList({"L3"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM VL_PurchaseReceipts WHERE OrderID = 'PO-1'"), QStringLiteral("0"));
    EXPECT_EQ(count("VL_PurchaseReceipts"), 1);
    EXPECT_EQ(count("VL_PurchaseReceiptLines"), 0);
    EXPECT_EQ(count("VL_PurchaseOrders"), 2);
}

TEST_P(PurchaseOrderData, EachLineKindIsReadByItsOwnAccess)
{
    purchaseOrder("PO-1", "Open");
    purchaseLine("L-PART", "PO-1", "P1", "", "");
    row(QStringLiteral("VL_PurchaseOrderLines"), {{"ID", "L-PROD"},
                                                  {"OrderID", "PO-1"},
                                                  {"ProductID", "PR1"},
                                                  {"Quantity", "3.000"},
                                                  {"DateAdded", "2024-01-02T00:00:00Z"}});
    QString error;
    CDBRecord_PurchaseOrderProductLine product;
    ASSERT_EQ(CDBAccess_PurchaseOrderProductLines::Get(*db, "L-PROD", product, error), DBResult::Done);
    EXPECT_EQ(product.Quantity, QStringLiteral("3"));
    EXPECT_EQ(product.ToJson().value("received").toString(), QStringLiteral("0"));
    EXPECT_EQ(CDBAccess_PurchaseOrderProductLines::Get(*db, "L-PART", product, error), DBResult::NotFound);
    ASSERT_EQ(CDBAccess_PurchaseOrderProductLines::FindByOrderAndProduct(*db, "PO-1", "PR1", "", product, error),
              DBResult::Done);
    CDBRecord_PurchaseOrderLine line;
    ASSERT_EQ(CDBAccess_PurchaseOrderLines::Get(*db, "L-PROD", line, error), DBResult::Done);
    EXPECT_TRUE(line.IsProductLine());
    QList<CDBRecord_PurchaseOrderLine> parts;
    ASSERT_EQ(CDBAccess_PurchaseOrderLines::ListByOwner(*db, "purchaseOrders", "PO-1", parts, error), DBResult::Done);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts.first().ToJson().value("received").toString(), QStringLiteral("0"));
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
    FailingConnection plain(*db);
    plain.transactions = false;
    QString error;
    EXPECT_EQ(CDBAccess_PurchaseOrders::Close(plain, "PO-1", "2024-02-01", error), CheckedWrite::Error);
    EXPECT_EQ(error, PurchaseNoTransactions());
    EXPECT_EQ(CDBAccess_PurchaseOrders::Receive(plain, "PO-1", {{"L1", "1"}}, {}, "u", "2024-02-01", error),
              CheckedWrite::Error);
    QString message;
    EXPECT_EQ(CDBAccess_PurchaseReceipts::Undo(plain, "PO-1", "R1", "u", "2024-02-01", message, error),
              CheckedWrite::Error);
    EXPECT_EQ(value("SELECT Status FROM VL_PurchaseOrders WHERE ID = 'PO-1'"), QStringLiteral("Ordered"));
    EXPECT_EQ(count("VL_PartInventory"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseOrderData, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
