// Random purchase-order requests over HTTPS on each database (place, reopen, receive, undo,
// close), with stock used between them. After every request: each line's Received is the sum
// of its standing receipt lines; an order is "Received" exactly when every line is in full,
// unless it was closed; every lot holds no less than it has set aside and what its last
// history row says; and a refused request changed no row. The seed is printed; set
// VELLART_TEST_SEED to run one again.
#include "ordertestrows.h"

#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/purchaseorder.h"
#include "server/stock/partlot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <iostream>

using namespace testsupport;

namespace {

const QByteArray AdminKey = "purchase-random-admin-key";
// This counts turns of the loop, not HTTP calls: a turn that uses stock sends nothing, so with 2
// draws in 24 going that way about 137 of the 150 reach the server.
constexpr int Requests = 150;

// Quantities are compared as whole thousandths so that sums stay exact: "1.25" becomes 1250, and
// two of them equal the 2500 of "2.5" with no rounding. Text that ParseFixedDecimal refuses counts
// as 0.
qint64 thousandths(const QString &text)
{
    qint64 value = 0;
    return ParseFixedDecimal(text, 3, value) ? value : 0;
}

// An order line to insert in SetUp and to draw from in receiveBody. Either part or product is
// filled and the other is the empty string.
struct LineSpec
{
    const char *id;
    const char *order;
    const char *part;
    const char *product;
    const char *quantity;
};

// Bolts and widgets are wanted by both PO-A and PO-B, so requests on different orders touch stock
// of the same item. The fractional quantities belong to the wire, the part set up with WholeUnits
// 0. PO-C has a single line, so one delivery of 1.25 can fill it.
const LineSpec Lines[] = {
    {"A-BOLT", "PO-A", "P-BOLT", "", "10"}, {"A-WIRE", "PO-A", "P-WIRE", "", "2.5"},
    {"A-WID", "PO-A", "", "PR-W", "4"},     {"B-BOLT", "PO-B", "P-BOLT", "", "3"},
    {"B-WID", "PO-B", "", "PR-W", "2"},     {"C-WIRE", "PO-C", "P-WIRE", "", "1.25"},
};
const char *const Orders[] = {"PO-A", "PO-B", "PO-C"};

class PurchaseRandom : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be tested here before the server and database are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The key goes into the configuration before start, and the test sends the same one with
        // its requests.
        server.config().authToken = QString::fromLatin1(AdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-1"}, {"Name", "Steel Ltd"}});
        row(QStringLiteral("VL_Parts"), {{"PartID", "P-BOLT"}, {"Name", "Bolt"}, {"Unit", "pcs"}, {"WholeUnits", 1}});
        row(QStringLiteral("VL_Parts"), {{"PartID", "P-WIRE"}, {"Name", "Wire"}, {"Unit", "kg"}, {"WholeUnits", 0}});
        product(QStringLiteral("PR-W"), QStringLiteral("Widget"));
        for (const char *order : Orders) {
            row(QStringLiteral("VL_PurchaseOrders"),
                {{"ID", order}, {"Name", order}, {"Status", "Open"}, {"SupplierID", "S-1"}});
        }
        int second = 0;
        for (const LineSpec &spec : Lines) {
            CDBRecord_PurchaseOrderLine line;
            line.ID = QString::fromLatin1(spec.id);
            line.OwnerTable = PurchaseOrdersTableKey;
            line.OwnerID = QString::fromLatin1(spec.order);
            line.PartID = QString::fromLatin1(spec.part);
            line.ProductID = QString::fromLatin1(spec.product);
            line.Quantity = QString::fromLatin1(spec.quantity);
            line.UnitCost = QStringLiteral("1.25");
            // The counter runs on across the orders, so the six lines get different times, from
            // 00:00:01 to 00:00:06. It is padded to two digits to keep the timestamp well formed.
            line.DateAdded = QStringLiteral("2024-01-01T00:00:%1Z").arg(++second, 2, 10, QLatin1Char('0'));
            ASSERT_EQ(CDBAccess_PurchaseOrderLines::Insert(*db, line, error), DBResult::Done) << error.toStdString();
        }
    }

    // Every row the requests may touch, as text: equal before and after a refusal.
    QString snapshot()
    {
        QString all;
        for (const char *table :
             {"VL_PurchaseOrders", "VL_PurchaseOrderLines", "VL_PurchaseReceipts", "VL_PurchaseReceiptLines",
              "VL_PartInventory", "VL_ProductInventory", "VL_StockMovements", "VL_ProductStockMovements"}) {
            // Sorting by the first column keeps the text the same between two reads of unchanged
            // rows, since a database promises no order without it.
            const CDBQueryResult rows = db->Exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
            EXPECT_TRUE(rows.Ok) << rows.Error.toStdString();
            for (const QVariantList &row : rows.Rows) {
                for (const QVariant &cell : row)
                    all += cell.toString() + QLatin1Char('|');
                all += QLatin1Char('\n');
            }
        }
        return all;
    }

    QStringList column(const QString &sql)
    {
        QStringList values;
        const CDBQueryResult rows = db->Exec(sql);
        EXPECT_TRUE(rows.Ok) << rows.Error.toStdString();
        for (const QVariantList &row : rows.Rows)
            values.append(row.value(0).toString());
        return values;
    }

    // Reads the tables afresh and compares them with each other, so it needs no record of which
    // requests went before. An ASSERT here leaves this function only; the test loop finds out
    // through HasFailure.
    void checkInvariants()
    {
        // Received is what the standing receipts brought.
        QHash<QString, qint64> standing;
        // Undone receipts stay in the table with a DateUndone, so they are left out of the sum.
        // Null and empty both count as not undone. With receipts of 1 and 1.25 standing and one of
        // 2 undone, the line's sum is 2250.
        const CDBQueryResult receipts = db->Exec(
            QStringLiteral("SELECT L.LineID, L.Quantity FROM VL_PurchaseReceiptLines L JOIN VL_PurchaseReceipts R ON "
                           "R.ID = L.ReceiptID WHERE R.DateUndone IS NULL OR R.DateUndone = ''"));
        ASSERT_TRUE(receipts.Ok) << receipts.Error.toStdString();
        for (const QVariantList &row : receipts.Rows)
            standing[row.value(0).toString()] += thousandths(row.value(1).toString());
        // An order counts as full until one of its lines is found short.
        QHash<QString, bool> full;
        for (const QString &orderId : column(QStringLiteral("SELECT ID FROM VL_PurchaseOrders")))
            full.insert(orderId, true);
        const CDBQueryResult lines =
            db->Exec(QStringLiteral("SELECT ID, OrderID, Quantity, Received FROM VL_PurchaseOrderLines"));
        for (const QVariantList &row : lines.Rows) {
            const qint64 received = thousandths(row.value(3).toString());
            // A line with no standing receipt is absent from the hash, and value() then gives 0,
            // so its Received must be back at zero after the last undo.
            EXPECT_EQ(received, standing.value(row.value(0).toString())) << row.value(0).toString().toStdString();
            if (received < thousandths(row.value(2).toString()))
                full[row.value(1).toString()] = false;
        }
        const CDBQueryResult orders = db->Exec(QStringLiteral("SELECT ID, Status FROM VL_PurchaseOrders"));
        for (const QVariantList &row : orders.Rows) {
            const QString status = row.value(1).toString();
            // A closed order may be full or short, so its status says nothing about its lines.
            if (status == PurchaseOrderStatus::Closed)
                continue;
            // Comparing the two truths checks both directions: a "Received" order with a short
            // line fails, and so does a full order with another status.
            EXPECT_EQ(status == PurchaseOrderStatus::Received, full.value(row.value(0).toString()))
                << row.value(0).toString().toStdString() << " " << status.toStdString();
        }
        // Every lot holds what it sets aside, and what its history adds up to (rows written in
        // one millisecond have no order between them, so a "last" row would be a guess).
        QHash<QString, qint64> partHistory;
        // Adding up after minus before gives the same total in whatever order the rows come. A lot
        // going 0 to 2.5 and then 2.5 to 1.5 adds 2500 and takes 1000, which leaves 1500. This
        // relies on lots starting from nothing, and SetUp inserts none.
        const CDBQueryResult partMoves =
            db->Exec(QStringLiteral("SELECT InventoryID, QuantityBefore, QuantityAfter FROM VL_StockMovements"));
        ASSERT_TRUE(partMoves.Ok) << partMoves.Error.toStdString();
        for (const QVariantList &row : partMoves.Rows)
            partHistory[row.value(0).toString()] +=
                thousandths(row.value(2).toString()) - thousandths(row.value(1).toString());
        const CDBQueryResult partLots =
            db->Exec(QStringLiteral("SELECT InventoryID, Quantity, Reserved FROM VL_PartInventory"));
        ASSERT_TRUE(partLots.Ok) << partLots.Error.toStdString();
        for (const QVariantList &row : partLots.Rows) {
            const qint64 quantity = thousandths(row.value(1).toString());
            EXPECT_GE(quantity, thousandths(row.value(2).toString())) << row.value(0).toString().toStdString();
            EXPECT_EQ(quantity, partHistory.value(row.value(0).toString())) << row.value(0).toString().toStdString();
        }
        // Products are counted in whole pieces, so these columns are read as integers and not as
        // thousandths.
        QHash<QString, qint64> productHistory;
        const CDBQueryResult productMoves =
            db->Exec(QStringLiteral("SELECT InventoryID, QuantityBefore, QuantityAfter FROM VL_ProductStockMovements"));
        ASSERT_TRUE(productMoves.Ok) << productMoves.Error.toStdString();
        for (const QVariantList &row : productMoves.Rows)
            productHistory[row.value(0).toString()] += row.value(2).toLongLong() - row.value(1).toLongLong();
        const CDBQueryResult productLots =
            db->Exec(QStringLiteral("SELECT ID, Quantity, Reserved FROM VL_ProductInventory"));
        ASSERT_TRUE(productLots.Ok) << productLots.Error.toStdString();
        for (const QVariantList &row : productLots.Rows) {
            EXPECT_GE(row.value(1).toInt(), row.value(2).toInt());
            EXPECT_GE(row.value(2).toInt(), 0);
            EXPECT_EQ(row.value(1).toLongLong(), productHistory.value(row.value(0).toString()))
                << row.value(0).toString().toStdString();
        }
    }

    QByteArray receiveBody(QRandomGenerator &random, const QString &order)
    {
        // The mix holds fractions that suit wire but not whole-unit bolts, a whole number written
        // as "2.0", a zero and an empty text. The draw below uses the bound 9, which must match
        // the number of entries.
        static const char *const quantities[] = {"1", "1", "2", "0.5", "1.25", "1", "0", "", "2.0"};
        QJsonArray lines;
        for (const LineSpec &spec : Lines) {
            // A line of the order is left out one time in three, so deliveries are often partial.
            // For PO-C, with its one line, the list can come out empty.
            if (QLatin1String(spec.order) != order || random.bounded(3) == 0)
                continue;
            lines.append(QJsonObject{{"lineId", spec.id}, {"quantity", quantities[random.bounded(9)]}});
        }
        if (random.bounded(10) == 0)
            lines.append(QJsonObject{{"lineId", "NO-LINE"}, {"quantity", "1"}});
        return QJsonDocument(QJsonObject{{"lines", lines}, {"location1", "Shelf"}}).toJson(QJsonDocument::Compact);
    }

    // Some of a part lot is used, as the stock routes would, so that a delivery may no longer
    // be taken back.
    void useStock(QRandomGenerator &random)
    {
        const QStringList lots = column(QStringLiteral("SELECT InventoryID FROM VL_PartInventory ORDER BY 1"));
        if (lots.isEmpty())
            return;
        CDBRecord_PartInventory lot;
        QString error;
        ASSERT_EQ(CDBAccess_PartInventory::Get(*db, lots.at(random.bounded(int(lots.size()))), lot, error),
                  DBResult::Done);
        const qint64 quantity = thousandths(lot.Quantity);
        // One whole unit is taken, so a lot holding less is left alone: 1.25 goes down to 0.25,
        // while 0.5 stays as it is.
        if (quantity < 1000)
            return;
        lot.Quantity = FormatFixedDecimal(quantity - 1000, 3);
        // The change must leave a movement row as well as the new quantity, because
        // checkInvariants runs next and compares the lot with its history.
        ASSERT_EQ(CDBAccess_PartInventory::ChangeStockInOwnTransaction(*db, lot, QStringLiteral("used"), "tester",
                                                                       QString(), utcNowText(), error),
                  StockWrite::Done)
            << error.toStdString();
    }
};

TEST_P(PurchaseRandom, EveryRequestKeepsTheOrdersAndTheStockInStep)
{
    const quint32 seed = qEnvironmentVariableIsSet("VELLART_TEST_SEED")
                             ? quint32(qEnvironmentVariableIntValue("VELLART_TEST_SEED"))
                             : QRandomGenerator::global()->generate();
    std::cout << "purchase random seed: " << seed << std::endl;
    SCOPED_TRACE(QStringLiteral("VELLART_TEST_SEED=%1").arg(seed).toStdString());
    // This one generator makes all the later choices, so adding, removing or reordering a draw
    // changes the whole run that a given seed produces.
    QRandomGenerator random(seed);
    int done = 0;
    for (int request = 0; request < Requests; ++request) {
        const QString order = QString::fromLatin1(Orders[random.bounded(3)]);
        const QByteArray base = "/api/purchase-orders/" + order.toLatin1() + "/";
        // Out of 24, 3 draws place, 1 reopens, 1 closes, 10 receive, 7 undo and 2 use stock.
        // Receiving and undoing weigh most because they move the stock.
        const int action = random.bounded(24);
        if (action >= 22) {
            useStock(random);
            checkInvariants();
            continue;
        }
        QByteArray path;
        QByteArray body;
        if (action < 3) {
            path = base + "place";
        } else if (action < 4) {
            path = base + "reopen";
        } else if (action < 5) {
            path = base + "close";
        } else if (action < 15) {
            path = base + "receive";
            body = receiveBody(random, order);
        } else {
            // Receipts already undone are listed too, so a second undo of the same one can be
            // sent. The made-up ID at the end also keeps the list from being empty, which the draw
            // below needs.
            QStringList receipts =
                column(QStringLiteral("SELECT ID FROM VL_PurchaseReceipts WHERE OrderID = '%1' ORDER BY 1").arg(order));
            receipts.append(QStringLiteral("NO-RECEIPT"));
            path = base + "receipts/" + receipts.at(random.bounded(int(receipts.size()))).toLatin1() + "/undo";
        }
        const QString before = snapshot();
        const HttpReply reply = server.send("POST", path, AdminKey, body);
        // The trace lasts until the end of the turn, so a failure inside checkInvariants also
        // shows the request and its reply.
        SCOPED_TRACE(QStringLiteral("request %1: %2 %3 -> %4 %5")
                         .arg(request)
                         .arg(QString::fromLatin1(path), QString::fromUtf8(body))
                         .arg(reply.status)
                         .arg(QString::fromUtf8(reply.body))
                         .toStdString());
        // A conflict is the one refusal accepted, even for an unknown line or receipt; a 400, 404
        // or 500 fails the test.
        ASSERT_TRUE(reply.status == 200 || reply.status == 409) << reply.body.constData();
        if (reply.status == 200)
            ++done;
        else
            EXPECT_EQ(snapshot(), before);
        checkInvariants();
        // Stops at the first request that breaks a rule, since the turns after it would repeat the
        // same failure and hide where it began.
        if (HasFailure())
            return;
    }
    // If every request were refused, the checks above could all pass on untouched rows, so at
    // least one must have succeeded.
    EXPECT_GT(done, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseRandom, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
