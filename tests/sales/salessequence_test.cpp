// Random sequences of sales and purchasing requests over HTTPS on each database: customer
// orders reserved, released, shipped (random lines and counts, refused ones too) and returned;
// purchase orders placed, reopened, closed, received (part and product lines) and their
// deliveries undone; part stock used between them as the stock routes would. Products come in
// by delivery and return and go out by shipment; parts come in by delivery and are set aside
// by reservations. After every request:
// - each lot's reserved is what its reservations hold, within its quantity, and its quantity
//   is what its history adds up to;
// - each customer order line's shipped count is within its quantity and is what the order's
//   shipment lines say of its product; returns stay within what was shipped; only a Reserved
//   order holds reservations;
// - each purchase line's Received is the sum of its standing receipt lines, and an order is
//   "Received" exactly when all its lines are in full, unless it was closed;
// - a refused request changed no row.
// The seed is printed; set VELLART_TEST_SEED to run one again.
#include "ordertestrows.h"
#include "support/businesschecks.h"

#include "server/db/amounts.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"
#include "server/sales/customerorder.h"
#include "server/sales/purchaseorder.h"
#include "server/stock/partlot.h"
#include "server/stock/stocktotals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <iostream>
#include <map>

using namespace testsupport;

namespace {

const QByteArray SequenceAdminKey = "sales-sequence-admin-key";
constexpr int Requests = 300;
const QStringList CustomerOrders = {"O1", "O2", "O3", "O4", "O5"};
const QStringList PurchaseOrders = {"PO-A", "PO-B", "PO-C", "PO-D"};

// Purchase lines: parts P (whole units) and S (in fractions) and products A and B, which the
// customer orders take.
struct PurchaseLineSpec
{
    const char *id;
    const char *order;
    const char *part;
    const char *product;
    const char *quantity;
};
const PurchaseLineSpec PurchaseLines[] = {
    {"A-P", "PO-A", "P", "", "20"}, {"A-S", "PO-A", "S", "", "7.5"}, {"A-A", "PO-A", "", "A", "6"},
    {"B-P", "PO-B", "P", "", "8"},  {"B-B", "PO-B", "", "B", "5"},   {"C-S", "PO-C", "S", "", "3.25"},
    {"C-A", "PO-C", "", "A", "4"},  {"D-B", "PO-D", "", "B", "9"},   {"D-P", "PO-D", "P", "", "12"},
};

// Every table a request may write: a refused request leaves each as it was.
const QStringList Watched = {
    "VL_PartInventory",     "VL_ProductInventory",      "VL_StockReservations", "VL_ProductReservations",
    "VL_StockMovements",    "VL_ProductStockMovements", "VL_CustomerOrders",    "VL_CustomerOrderLines",
    "VL_CustomerShipments", "VL_CustomerShipmentLines", "VL_CustomerReturns",   "VL_CustomerReturnLines",
    "VL_PurchaseOrders",    "VL_PurchaseOrderLines",    "VL_PurchaseReceipts",  "VL_PurchaseReceiptLines",
    "VL_Settings"};

qint64 storedThousandths(const QVariant &text)
{
    qint64 value = 0;
    return ParseFixedDecimal(text.toString(), 3, value) ? value : 0;
}

class SalesSequence : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server.config().authToken = QString::fromLatin1(SequenceAdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // A is 2 P and 1 S; C is 1.5 P and one B; B comes from finished stock only.
        product("A", "Axle set");
        product("B", "Bolt box");
        product("C", "Crank");
        part("P", "Pin");
        row(QStringLiteral("VL_Parts"), {{"PartID", "S"}, {"Name", "Sleeve"}, {"Unit", "m"}, {"WholeUnits", 0}});
        productPart("A", "P", "2");
        productPart("A", "S", "1");
        productPart("C", "P", "1.5");
        component("C", "B", "1");
        partLotWithHistory("P-1", "P", "90", "2024-01-01T00:00:00Z");
        partLotWithHistory("P-2", "P", "47.5", "2024-01-02T00:00:00Z");
        partLotWithHistory("S-1", "S", "50", "2024-01-01T00:00:00Z");
        productLotWithHistory("PA", "A", 4);
        productLotWithHistory("PB", "B", 40);
        const QStringList products = {"A", "B", "C"};
        for (int at = 0; at < CustomerOrders.size(); ++at) {
            order(CustomerOrders.at(at), QStringLiteral("Order %1").arg(at + 1));
            for (int each = 0; each < products.size(); ++each) {
                if ((at + each) % 4 == 3)
                    continue;
                line(QStringLiteral("%1-%2").arg(CustomerOrders.at(at), products.at(each)), CustomerOrders.at(at),
                     products.at(each), QString::number(5 + 2 * ((at + 2 * each) % 5)),
                     QStringLiteral("2024-01-0%1T00:00:00Z").arg(each + 1), QString(), QStringLiteral("1.25"));
            }
        }
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-1"}, {"Name", "Steel Ltd"}});
        for (const QString &orderId : PurchaseOrders)
            row(QStringLiteral("VL_PurchaseOrders"),
                {{"ID", orderId}, {"Name", orderId}, {"Status", "Open"}, {"SupplierID", "S-1"}});
        int second = 0;
        for (const PurchaseLineSpec &spec : PurchaseLines) {
            CDBRecord_PurchaseOrderLine line;
            line.ID = QString::fromLatin1(spec.id);
            line.OwnerTable = PurchaseOrdersTableKey;
            line.OwnerID = QString::fromLatin1(spec.order);
            line.PartID = QString::fromLatin1(spec.part);
            line.ProductID = QString::fromLatin1(spec.product);
            line.Quantity = QString::fromLatin1(spec.quantity);
            line.UnitCost = QStringLiteral("1.25");
            line.DateAdded = QStringLiteral("2024-01-01T00:00:%1Z").arg(++second, 2, 10, QLatin1Char('0'));
            ASSERT_EQ(CDBAccess_PurchaseOrderLines::Insert(*db, line, error), DBResult::Done) << error.toStdString();
        }
    }

    void partLotWithHistory(const QString &id, const QString &partId, const QString &quantity, const QString &date)
    {
        CDBRecord_PartInventory lot;
        lot.InventoryID = id;
        lot.PartID = partId;
        lot.Quantity = quantity;
        lot.UnitCost = QStringLiteral("1.00");
        lot.DateAdded = date;
        QString error;
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(*db, lot, "clerk", "start", date, error), StockWrite::Done)
            << error.toStdString();
    }
    void productLotWithHistory(const QString &id, const QString &productId, int quantity)
    {
        CDBRecord_ProductInventory lot;
        lot.ID = id;
        lot.ProductID = productId;
        lot.Quantity = quantity;
        lot.DateAdded = QStringLiteral("2024-01-01T00:00:00Z");
        QString error;
        ASSERT_EQ(CDBAccess_ProductInventory::InsertLot(*db, lot, "received", "clerk", "start", lot.DateAdded, error),
                  CheckedWrite::Done)
            << error.toStdString();
    }

    QList<QVariantList> rowsOf(const QString &sql, const QVariantList &values = {})
    {
        const CDBQueryResult result = db->Exec(sql, values);
        EXPECT_TRUE(result.Ok) << sql.toStdString() << ": " << result.Error.toStdString();
        return result.Rows;
    }
    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QStringList texts;
        for (const QVariantList &row : rowsOf(sql, values))
            texts.append(row.value(0).toString());
        return texts;
    }
    // The server makes random IDs: the test keeps them in the order it first saw them (rows
    // of one request by the key the statement gives second), so that a seed picks the same
    // rows again. Called after every request.
    void noteNewRows()
    {
        for (const char *sql :
             {"SELECT InventoryID, PartID FROM VL_PartInventory", "SELECT ID, OrderID FROM VL_PurchaseReceipts",
              "SELECT ID, OrderID FROM VL_CustomerShipments",
              "SELECT ID, ShipmentID || '/' || ProductID FROM VL_CustomerShipmentLines"}) {
            QList<QPair<QString, QString>> fresh; // key, ID
            for (const QVariantList &row : rowsOf(QString::fromLatin1(sql))) {
                if (!firstSeen.contains(row.value(0).toString()))
                    fresh.append({row.value(1).toString(), row.value(0).toString()});
            }
            std::sort(fresh.begin(), fresh.end());
            for (const auto &row : std::as_const(fresh))
                firstSeen.insert(row.second, int(firstSeen.size()));
        }
    }
    // The IDs a statement gives, in the order they were first seen.
    QStringList seenInOrder(const QString &sql, const QVariantList &values = {})
    {
        QStringList ids = column(sql, values);
        std::sort(ids.begin(), ids.end(),
                  [this](const QString &a, const QString &b) { return firstSeen.value(a) < firstSeen.value(b); });
        return ids;
    }

    // Every watched row as text, table by table.
    QStringList snapshot()
    {
        QStringList texts;
        for (const QString &table : Watched) {
            for (const QVariantList &row : rowsOf(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table))) {
                QStringList values;
                for (const QVariant &value : row)
                    values.append(value.toString());
                texts.append(table + QLatin1Char(':') + values.join(QLatin1Char('|')));
            }
        }
        return texts;
    }

    void checkInvariants()
    {
        const QStringList faults =
            LotFaults(*db) + ReservationOwnerFaults(*db) + ShippedFaults(*db) + ReceivedFaults(*db);
        EXPECT_EQ(faults.join(QLatin1Char('\n')), QString());
    }

    int below(int n) { return int(random.bounded(n)); }
    template <typename List>
    auto pick(const List &list)
    {
        return list.at(below(int(list.size())));
    }

    // Random lines and counts of an order; now and then everything, a line twice or one of
    // another order.
    QByteArray shipBody(const QString &orderId)
    {
        QJsonArray lines;
        for (const QString &id : column("SELECT ID FROM VL_CustomerOrderLines WHERE OrderID = ? ORDER BY ID",
                                        {below(8) == 0 ? pick(CustomerOrders) : orderId})) {
            if (below(3) > 0)
                lines.append(
                    QJsonObject{{"lineId", id}, {"quantity", QString::number(below(6) == 0 ? 0 : 1 + below(3))}});
        }
        if (!lines.isEmpty() && below(10) == 0)
            lines.append(lines.first());
        return QJsonDocument(below(10) == 0 ? QJsonObject() : QJsonObject{{"lines", lines}})
            .toJson(QJsonDocument::Compact);
    }

    // Random lines of one of the order's shipments (or of none), restocked or not.
    QByteArray returnBody(const QString &orderId)
    {
        QStringList shipments = seenInOrder("SELECT ID FROM VL_CustomerShipments WHERE OrderID = ?", {orderId});
        shipments.append(QStringLiteral("none"));
        const QString shipmentId = pick(shipments);
        QJsonArray lines;
        for (const QString &id :
             seenInOrder("SELECT ID FROM VL_CustomerShipmentLines WHERE ShipmentID = ?", {shipmentId})) {
            if (below(2) > 0)
                lines.append(QJsonObject{{"lineId", id},
                                         {"quantity", QString::number(below(6) == 0 ? 0 : 1 + below(2))},
                                         {"restock", below(2) == 0}});
        }
        return QJsonDocument(QJsonObject{{"shipmentId", shipmentId}, {"location1", "Returns"}, {"lines", lines}})
            .toJson(QJsonDocument::Compact);
    }

    // Random lines of the order (now and then of another order or none that exists): mostly
    // what is left of the line or a little of it, now and then nothing, no number, more than
    // is left or (for a product line) no whole number.
    QByteArray receiveBody(const QString &orderId)
    {
        static const char *const some[] = {"1", "2", "1", "0.5", "1.25", "2.0"};
        static const char *const wrong[] = {"0", "", "999"};
        const QString from = below(8) == 0 ? pick(PurchaseOrders) : orderId;
        QJsonArray lines;
        for (const QVariantList &line : rowsOf("SELECT ID, Quantity, Received FROM VL_PurchaseOrderLines WHERE "
                                               "OrderID = ? ORDER BY ID",
                                               {from})) {
            if (below(3) == 0)
                continue;
            const int choice = below(12);
            const QString quantity =
                choice < 4 ? FormatFixedDecimal(storedThousandths(line.value(1)) - storedThousandths(line.value(2)), 3)
                : choice < 10 ? QString::fromLatin1(some[below(6)])
                              : QString::fromLatin1(wrong[below(3)]);
            lines.append(QJsonObject{{"lineId", line.value(0).toString()}, {"quantity", quantity}});
        }
        if (below(10) == 0)
            lines.append(QJsonObject{{"lineId", "NO-LINE"}, {"quantity", "1"}});
        return QJsonDocument(QJsonObject{{"lines", lines}, {"location1", "Shelf"}}).toJson(QJsonDocument::Compact);
    }

    // One unit of a part lot's free stock is used, as the stock routes would, so that a
    // delivery may no longer be taken back.
    void useStock()
    {
        const QStringList lots = seenInOrder("SELECT InventoryID FROM VL_PartInventory");
        if (lots.isEmpty())
            return;
        CDBRecord_PartInventory lot;
        QString error;
        ASSERT_EQ(CDBAccess_PartInventory::Get(*db, pick(lots), lot, error), DBResult::Done) << error.toStdString();
        const qint64 quantity = storedThousandths(lot.Quantity);
        if (quantity - storedThousandths(lot.ReservedQuantity()) < 1000)
            return;
        lot.Quantity = FormatFixedDecimal(quantity - 1000, 3);
        ASSERT_EQ(CDBAccess_PartInventory::ChangeStockInOwnTransaction(*db, lot, QStringLiteral("used"), "tester",
                                                                       QString(), UtcNowSeconds(), error),
                  StockWrite::Done)
            << error.toStdString();
    }

    // A random request: its path and body, and the status that means done.
    struct Request
    {
        std::string kind;
        QByteArray path;
        QByteArray body;
        int doneStatus = 200;
    };
    enum class Step { Reserve, Release, Ship, Return, Place, Reopen, Close, Receive, Undo };

    // Mostly a step the order's status allows, so that the orders move on; now and then any
    // step, which its status may refuse.
    Step nextStep(bool customer, const QString &status)
    {
        const bool any = below(4) == 0;
        if (customer) {
            if (any)
                return Step(below(4));
            if (status == CustomerOrderStatus::Open)
                return below(3) == 0 ? Step::Reserve : Step::Ship;
            if (status == CustomerOrderStatus::Reserved)
                return below(3) == 0 ? Step::Release : Step::Ship;
            return Step::Return;
        }
        if (any || status == PurchaseOrderStatus::Closed)
            return Step(int(Step::Place) + below(5));
        if (status == PurchaseOrderStatus::Open)
            return Step::Place;
        if (status == PurchaseOrderStatus::Ordered) {
            const int choice = below(20);
            return choice < 12 ? Step::Receive : choice < 17 ? Step::Undo : choice < 19 ? Step::Reopen : Step::Close;
        }
        return Step::Undo;
    }

    Request nextRequest()
    {
        const bool customer = below(2) == 0;
        const QString orderId = pick(customer ? CustomerOrders : PurchaseOrders);
        const QString status = value(customer ? QStringLiteral("SELECT Status FROM VL_CustomerOrders WHERE ID = ?")
                                              : QStringLiteral("SELECT Status FROM VL_PurchaseOrders WHERE ID = ?"),
                                     {orderId});
        const QByteArray base =
            (customer ? "/api/customer-orders/" : "/api/purchase-orders/") + orderId.toLatin1() + "/";
        switch (nextStep(customer, status)) {
        case Step::Reserve:
            return {"reserve", base + "reserve", QByteArray()};
        case Step::Release:
            return {"release", base + "release", QByteArray()};
        case Step::Ship:
            return {"ship", base + "ship", shipBody(orderId)};
        case Step::Return:
            return {"return", base + "return", returnBody(orderId), 201};
        case Step::Place:
            return {"place", base + "place", QByteArray()};
        case Step::Reopen:
            return {"reopen", base + "reopen", QByteArray()};
        case Step::Close:
            return {"close", base + "close", QByteArray()};
        case Step::Receive:
            return {"receive", base + "receive", receiveBody(orderId)};
        case Step::Undo:
            break;
        }
        // Mostly a delivery that stands; now and then one taken back already, or none.
        QStringList receipts = seenInOrder(below(5) == 0 ? "SELECT ID FROM VL_PurchaseReceipts WHERE OrderID = ?"
                                                         : "SELECT ID FROM VL_PurchaseReceipts WHERE OrderID = ? AND "
                                                           "(DateUndone IS NULL OR DateUndone = '')",
                                           {orderId});
        if (receipts.isEmpty() || below(10) == 0)
            receipts.append(QStringLiteral("NO-RECEIPT"));
        return {"undo", base + "receipts/" + pick(receipts).toLatin1() + "/undo", QByteArray()};
    }

    QRandomGenerator random;
    QHash<QString, int> firstSeen;
};

TEST_P(SalesSequence, EveryRequestKeepsStockOrdersPurchasesAndDocumentsInStep)
{
    const quint32 seed = qEnvironmentVariableIsSet("VELLART_TEST_SEED")
                             ? quint32(qEnvironmentVariableIntValue("VELLART_TEST_SEED"))
                             : QRandomGenerator::global()->generate();
    std::cout << "sales sequence seed: " << seed << " (VELLART_TEST_SEED repeats it)" << std::endl;
    SCOPED_TRACE("VELLART_TEST_SEED=" + std::to_string(seed));
    random.seed(seed);
    noteNewRows();
    checkInvariants();
    std::map<std::string, std::pair<int, int>> counts; // done and refused, by kind
    for (int at = 0; at < Requests && !HasFailure(); ++at) {
        if (below(12) == 0) {
            useStock();
            noteNewRows();
            checkInvariants();
            continue;
        }
        const Request request = nextRequest();
        const QStringList before = snapshot();
        const HttpReply reply = server.send("POST", request.path, SequenceAdminKey, request.body);
        SCOPED_TRACE(QStringLiteral("request %1: POST %2 %3 -> %4 %5")
                         .arg(at)
                         .arg(QString::fromLatin1(request.path), QString::fromUtf8(request.body))
                         .arg(reply.status)
                         .arg(QString::fromUtf8(reply.body))
                         .toStdString());
        ASSERT_TRUE(reply.status == request.doneStatus || reply.status == 409);
        if (reply.status == request.doneStatus) {
            ++counts[request.kind].first;
        } else {
            ++counts[request.kind].second;
            EXPECT_EQ(snapshot(), before) << "a refused request changed rows";
        }
        noteNewRows();
        checkInvariants();
    }
    int done = 0;
    int refused = 0;
    for (const auto &[kind, count] : counts) {
        std::cout << kind << ": " << count.first << " done, " << count.second << " refused" << std::endl;
        done += count.first;
        refused += count.second;
    }
    // The sequence must do something of both kinds to show anything.
    EXPECT_GT(done, 10);
    EXPECT_GT(refused, 10);
}

INSTANTIATE_TEST_SUITE_P(Backends, SalesSequence, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
