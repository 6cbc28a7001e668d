// The reorder list and the purchase orders drafted from it, over HTTPS on each database, and
// the drafting's all-or-nothing writes on the data layer.
#include "ordertestrows.h"

#include "server/catalogue/partsupplier.h"
#include "server/db/results.h"
#include "server/sales/reorderlist.h"
#include "support/failingconnection.h"

#include <QDateTime>
#include <QJsonArray>

using namespace testsupport;

namespace {

// The key is the default token of list and draft. The rights test uses it only to set up its users
// and then sends their own tokens.
const QByteArray ReorderAdminKey = "reorder-list-admin-key";

// The date as it stands in the IDs of drafted orders, such as 20240301 in RO-20240301-1. It is the
// date in UTC, since drafting goes by the UTC date; a local date would differ for some hours of
// the day.
QString today()
{
    return QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyyMMdd"));
}

// The same UTC day as it stands in the order names, with dashes: "Reorder 2024-03-01: " and then
// the supplier.
QString todayIso()
{
    return QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
}

// Anything that is not an array gives an empty list, so a field missing from the reply shows up as
// a difference from the names expected.
QStringList texts(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &value : array.toArray())
        out.append(value.toString());
    return out;
}

// Parts around their reorder levels:
//   Anchor  level 10, 4 in stock, 3 on a placed order, 1 being made, 2 on an open order (S-1)
//   bolt    level 1.2, whole units, packs of 2.5 at 5.00 (S-1)
//   Cable   level 7, split units, two priced purchase lines (S-2, a supplier without a name)
//   Drill   level 3, its supplier is gone
//   Eyelet  level 2, 5 in stock: not below
//   Jig     level 0.5, no supplier, an average cost of 7 decimals
// and parts whose level keeps them out: 0, empty, abc, -1.
class ReorderList : public OrderRowsTest
{
protected:
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server.config().authToken = QString::fromLatin1(ReorderAdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-1"}, {"Name", "Steel Ltd"}});
        // The supplier exists but has no name. Drafting then falls back on the ID, so its order is
        // called after "S-2", while the list shows the empty name as it is.
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-2"}, {"Name", ""}});
        levelPart("P-A", "Anchor", "10", "S-1");
        // The level of 1.2 does not fit whole units, and the pack of 2.5 does not either. The part
        // thus shows in which order drafting rounds: first to the unit, then to the pack.
        levelPart("P-B", "bolt", "1.2", "S-1", {{"WholeUnits", 1}, {"PackQuantity", "2.5"}, {"PackPrice", "5.00"}});
        levelPart("P-C", "Cable", "7", "S-2", {{"WholeUnits", 0}, {"Unit", "m"}});
        // S-GONE has no supplier row. The part must be treated like one without a supplier and not
        // appear with an ID that leads nowhere.
        levelPart("P-D", "Drill", "3", "S-GONE");
        levelPart("P-E", "Eyelet", "2", "S-1");
        levelPart("P-J", "Jig", "0.5", "", {{"AverageCost", "0.1234567"}});
        // These four have a supplier and no stock, so their level is the one thing that keeps them
        // out. If 0, an empty text, letters or a negative number were taken as a level, the count
        // of 6 parts would change.
        levelPart("P-X0", "Zero", "0", "S-1");
        levelPart("P-X1", "Empty", "", "S-1");
        levelPart("P-X2", "Letters", "abc", "S-1");
        levelPart("P-X3", "Minus", "-1", "S-1");
        // The two lots put one part below its level, 4 against 10, and one above it, 5 against 2.
        // The other parts have no stock.
        partLot(QStringLiteral("LOT-A"), QStringLiteral("P-A"), QStringLiteral("4"),
                QStringLiteral("2024-01-01T00:00:00Z"));
        partLot(QStringLiteral("LOT-E"), QStringLiteral("P-E"), QStringLiteral("5"),
                QStringLiteral("2024-01-01T00:00:00Z"));
        // The three orders have one status each. A line on the placed order counts as on order,
        // one on the open order as drafted, and those on the closed order as neither, though their
        // prices still give the last cost.
        purchaseOrder("PO-PLACED", "Ordered");
        orderLine("L-1", "PO-PLACED", "P-A", "3", "", "2024-01-01T00:00:00Z");
        purchaseOrder("PO-OPEN", "Open");
        orderLine("L-2", "PO-OPEN", "P-A", "2", "", "2024-01-02T00:00:00Z");
        purchaseOrder("PO-OLD", "Closed");
        // Both lines are priced and differ in their dates. The later one, 1.25 of February, has to
        // win over 1.10 of January.
        orderLine("L-3", "PO-OLD", "P-C", "1", "1.10", "2024-01-01T00:00:00Z");
        orderLine("L-4", "PO-OLD", "P-C", "1", "1.25", "2024-02-01T00:00:00Z");
        // A planned assembly run that makes 1 of the Anchor: it gives the 1 in "beingMade" and so
        // lowers what is to be ordered.
        row(QStringLiteral("VL_Assemblies"), {{"ID", "AS-1"},
                                              {"Name", "Anchor run"},
                                              {"TemplateID", "T-NONE"},
                                              {"PartID", "P-A"},
                                              {"Quantity", "1"},
                                              {"Status", "Planned"}});
    }

    // The further columns are passed by value, so the caller's map stays as it was. Level, name
    // and supplier given as arguments overwrite the same keys in the map, while the unit is set to
    // pcs only if the map has none.
    void levelPart(const char *id, const char *name, const char *level, const char *supplier, QVariantMap more = {})
    {
        more.insert(QStringLiteral("PartID"), id);
        more.insert(QStringLiteral("Name"), name);
        more.insert(QStringLiteral("ReorderLevel"), level);
        more.insert(QStringLiteral("SupplierID"), supplier);
        if (!more.contains(QStringLiteral("Unit")))
            more.insert(QStringLiteral("Unit"), QStringLiteral("pcs"));
        row(QStringLiteral("VL_Parts"), more);
    }
    void purchaseOrder(const char *id, const char *status, const char *supplier = "S-1")
    {
        row(QStringLiteral("VL_PurchaseOrders"),
            {{"ID", id}, {"Name", QString::fromLatin1(id)}, {"SupplierID", supplier}, {"Status", status}});
    }
    // An empty cost is a line without a price, which says nothing about the last cost. Received is
    // 0, so the full quantity is still to come.
    void orderLine(const char *id, const char *orderId, const char *partId, const char *quantity, const char *cost,
                   const char *date)
    {
        row(QStringLiteral("VL_PurchaseOrderLines"), {{"ID", id},
                                                      {"OrderID", orderId},
                                                      {"PartID", partId},
                                                      {"Quantity", quantity},
                                                      {"UnitCost", cost},
                                                      {"Received", "0"},
                                                      {"DateAdded", date}});
    }

    // A wrong status is reported, but the JSON is returned all the same; the caller's own checks
    // then fail on the missing fields.
    QJsonObject list(const QByteArray &token = ReorderAdminKey)
    {
        const HttpReply reply = server.send("GET", "/api/reorder-list", token);
        EXPECT_EQ(reply.status, 200) << reply.body.constData();
        return reply.json();
    }
    // A null QByteArray sends no body at all, while "{}" sends an empty object. Test for isNull
    // and not isEmpty, or the two calls could no longer be told apart.
    HttpReply draft(const QByteArray &body, const QByteArray &token = ReorderAdminKey)
    {
        HttpCall call;
        call.method = "POST";
        call.path = "/api/reorder-list/purchase-orders";
        if (!body.isNull())
            call.json(body);
        call.bearer(token);
        return server.send(call);
    }
    // Both count whole tables, with the rows from SetUp included: 3 orders and 4 lines before a
    // test adds its own. Tests that start with more compare with a count taken beforehand.
    int orders() { return count("VL_PurchaseOrders"); }
    int lines() { return count("VL_PurchaseOrderLines"); }
};

TEST_P(ReorderList, ListsEveryPartWithALevelBelowFirst)
{
    const QJsonObject json = list();
    const QJsonArray parts = json.value(QStringLiteral("parts")).toArray();
    QStringList ids;
    for (const QJsonValue &part : parts)
        ids.append(part.toObject().value(QStringLiteral("partId")).toString());
    // The parts below their level come first, sorted by name without regard to case: "bolt" stands
    // between Anchor and Cable, where a plain byte order would put it last. Eyelet follows at the
    // end, as it is not below.
    EXPECT_EQ(ids, (QStringList{"P-A", "P-B", "P-C", "P-D", "P-J", "P-E"}));
    EXPECT_EQ(json.value(QStringLiteral("below")).toInt(), 5);
    EXPECT_EQ(json.value(QStringLiteral("summary")).toString(),
              QStringLiteral("6 parts have a reorder level; 5 are below it."));

    // The unit cost of a pack is calculated with the server's own function, so the test does not
    // repeat its rounding. The first two arguments are the pack of a supplier line, here none, and
    // the last two that of the part.
    const CPackCost pack = EffectivePackCost(QString(), QString(), QStringLiteral("2.5"), QStringLiteral("5.00"));
    struct Expected
    {
        // Whole rows are compared, so a field too many or too few fails as well. For the Anchor:
        // 10 - 4 in stock = 6 below, and 6 - 3 on order - 1 being made = 2 to order. The 2 already
        // drafted are shown beside this and not taken off.
        int at;
        QJsonObject row;
    } expected[] = {
        {0,
         {{"partId", "P-A"},
          {"partName", "Anchor"},
          {"partNumber", ""},
          {"unit", "pcs"},
          {"level", "10"},
          {"inStock", "4"},
          {"below", "6"},
          {"onOrder", "3"},
          {"beingMade", "1"},
          {"toOrder", "2"},
          {"drafted", "2"},
          {"supplierId", "S-1"},
          {"supplierName", "Steel Ltd"},
          {"lastCost", ""},
          {"packQuantity", ""}}},
        {1,
         {{"partId", "P-B"},
          {"partName", "bolt"},
          {"partNumber", ""},
          {"unit", "pcs"},
          {"level", "1.2"},
          {"inStock", "0"},
          {"below", "1.2"},
          {"onOrder", "0"},
          {"beingMade", "0"},
          {"toOrder", "1.2"},
          {"drafted", "0"},
          {"supplierId", "S-1"},
          {"supplierName", "Steel Ltd"},
          {"lastCost", pack.PackUnitCost},
          {"packQuantity", "2.5"}}},
        // The newest priced line gives the last cost, whatever its order's status.
        {2,
         {{"partId", "P-C"},
          {"partName", "Cable"},
          {"partNumber", ""},
          {"unit", "m"},
          {"level", "7"},
          {"inStock", "0"},
          {"below", "7"},
          {"onOrder", "0"},
          {"beingMade", "0"},
          {"toOrder", "7"},
          {"drafted", "0"},
          {"supplierId", "S-2"},
          {"supplierName", ""},
          {"lastCost", "1.25"},
          {"packQuantity", ""}}},
        // A supplier that is gone is none.
        {3,
         {{"partId", "P-D"},
          {"partName", "Drill"},
          {"partNumber", ""},
          {"unit", "pcs"},
          {"level", "3"},
          {"inStock", "0"},
          {"below", "3"},
          {"onOrder", "0"},
          {"beingMade", "0"},
          {"toOrder", "3"},
          {"drafted", "0"},
          {"supplierId", ""},
          {"supplierName", ""},
          {"lastCost", ""},
          {"packQuantity", ""}}},
        // An average cost of 7 decimals is no unit cost.
        {4,
         {{"partId", "P-J"},
          {"partName", "Jig"},
          {"partNumber", ""},
          {"unit", "pcs"},
          {"level", "0.5"},
          {"inStock", "0"},
          {"below", "0.5"},
          {"onOrder", "0"},
          {"beingMade", "0"},
          {"toOrder", "0.5"},
          {"drafted", "0"},
          {"supplierId", ""},
          {"supplierName", ""},
          {"lastCost", ""},
          {"packQuantity", ""}}},
        {5,
         {{"partId", "P-E"},
          {"partName", "Eyelet"},
          {"partNumber", ""},
          {"unit", "pcs"},
          {"level", "2"},
          {"inStock", "5"},
          {"below", "0"},
          {"onOrder", "0"},
          {"beingMade", "0"},
          {"toOrder", "0"},
          {"drafted", "0"},
          {"supplierId", "S-1"},
          {"supplierName", "Steel Ltd"},
          {"lastCost", ""},
          {"packQuantity", ""}}},
    };
    // The size is checked with ASSERT because the loop reads by position, and Qt does not allow
    // at() beyond the end.
    ASSERT_EQ(parts.size(), 6);
    for (const Expected &e : expected)
        EXPECT_EQ(parts.at(e.at).toObject(), e.row) << e.at;
}

TEST_P(ReorderList, DraftsOneOpenOrderPerSupplierAndNamesWhatItLeftOut)
{
    // The first number of the day is taken already.
    const QString taken = QStringLiteral("RO-%1-1").arg(today());
    // A closed order made by hand has the ID with number 1. The status does not matter for that:
    // an ID in use cannot be given out again, so the run must begin with 2.
    row(QStringLiteral("VL_PurchaseOrders"), {{"ID", taken}, {"Name", "By hand"}, {"Status", "Closed"}});
    const int ordersBefore = orders();
    const int linesBefore = lines();

    // The Anchor needs 2 and has 2 drafted, Eyelet is not below, Drill and Jig have no supplier
    // that exists. That leaves one part for each of the two suppliers.
    const HttpReply reply = draft(QByteArray()); // no body: every part
    ASSERT_EQ(reply.status, 201) << reply.body.constData();
    const QJsonObject json = reply.json();
    const QString first = QStringLiteral("RO-%1-2").arg(today());
    const QString second = QStringLiteral("RO-%1-3").arg(today());
    const QString steelName = QStringLiteral("Reorder %1: Steel Ltd").arg(todayIso());
    const QString nameless = QStringLiteral("Reorder %1: S-2").arg(todayIso());
    const QJsonArray made = json.value(QStringLiteral("orders")).toArray();
    ASSERT_EQ(made.size(), 2) << reply.body.constData();
    // The first order holds only the bolt, although the Anchor has the same supplier: the open
    // order PO-OPEN covers it already, and it is reported under "alreadyDrafted" instead.
    EXPECT_EQ(made.at(0).toObject(), (QJsonObject{{"id", first},
                                                  {"name", steelName},
                                                  {"supplierId", "S-1"},
                                                  {"supplierName", "Steel Ltd"},
                                                  {"parts", QJsonArray{"bolt"}}}));
    EXPECT_EQ(made.at(1).toObject(), (QJsonObject{{"id", second},
                                                  {"name", nameless},
                                                  {"supplierId", "S-2"},
                                                  {"supplierName", "S-2"},
                                                  {"parts", QJsonArray{"Cable"}}}));
    // Drill, whose supplier is gone, and Jig, which never had one, are reported alike.
    EXPECT_EQ(texts(json.value(QStringLiteral("noSupplier"))), (QStringList{"Drill", "Jig"}));
    EXPECT_EQ(texts(json.value(QStringLiteral("alreadyDrafted"))), QStringList{"Anchor"});
    EXPECT_EQ(json.value(QStringLiteral("summary")).toString(),
              QStringLiteral("2 purchase orders were made for 2 parts: %1 (%2), %3 (%4). They are open: look them "
                             "over and place them. No supplier is said for: Drill, Jig. Already on an open purchase "
                             "order: Anchor.")
                  .arg(steelName, first, nameless, second));

    // Differences are compared because the tables hold the rows of SetUp and the order made by
    // hand. Two orders with one line each are added.
    EXPECT_EQ(orders(), ordersBefore + 2);
    EXPECT_EQ(lines(), linesBefore + 2);
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM VL_PurchaseOrders WHERE ID = ?"), {first}), "Open");
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM VL_PurchaseOrders WHERE ID = ?"), {first}),
              "Made from the reorder list.");
    // The order date stays empty, as a drafted order is open and has not been placed.
    EXPECT_EQ(value(QStringLiteral("SELECT DateOrdered FROM VL_PurchaseOrders WHERE ID = ?"), {second}), "");
    // 1.2 in whole units is 2, then a whole pack of 2.5; 7 m stays 7.
    const CPackCost pack = EffectivePackCost(QString(), QString(), QStringLiteral("2.5"), QStringLiteral("5.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM VL_PurchaseOrderLines WHERE OrderID = ?"), {first}), "2.5");
    EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PurchaseOrderLines WHERE OrderID = ?"), {first}),
              pack.PackUnitCost);
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM VL_PurchaseOrderLines WHERE OrderID = ?"), {second}), "7");
    // The cost on the new line is the last price paid, which the list showed as "lastCost", so the
    // draft and the list agree.
    EXPECT_EQ(value(QStringLiteral("SELECT UnitCost FROM VL_PurchaseOrderLines WHERE OrderID = ?"), {second}), "1.25");
    EXPECT_EQ(value(QStringLiteral("SELECT Received FROM VL_PurchaseOrderLines WHERE OrderID = ?"), {second}), "0");

    // The list now shows them drafted; a second run has nothing left and stores nothing.
    const QJsonArray parts = list().value(QStringLiteral("parts")).toArray();
    // The drafted amount is the rounded 2.5 and not the 1.2 that is missing. It covers the need,
    // which is why the next run leaves the bolt out.
    EXPECT_EQ(parts.at(1).toObject().value(QStringLiteral("drafted")).toString(), QStringLiteral("2.5"));
    EXPECT_EQ(parts.at(2).toObject().value(QStringLiteral("drafted")).toString(), QStringLiteral("7"));
    // An empty object names no parts and so means all of them, like a request without a body. As
    // nothing can be drafted the answer is 409, with a message that accounts for the parts left
    // out.
    const HttpReply again = draft("{}");
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.errorMessage(), QStringLiteral("No purchase order was made. No supplier is said for: Drill, Jig. "
                                                   "Already on an open purchase order: Anchor, bolt, Cable."));
    EXPECT_EQ(orders(), ordersBefore + 2);
}

TEST_P(ReorderList, DraftsOnlyThePartsNamed)
{
    // The cases share one database and run in this order. Those that store nothing come first; the
    // last one drafts the Cable, so a case added after it would find that part on an open order.
    struct Case
    {
        const char *name;
        QByteArray body;
        int status;
        QString message; // the 409's
        QStringList drafted;
    } cases[] = {
        {"a part without supplier",
         R"({"parts": ["P-D"]})",
         409,
         QStringLiteral("No purchase order was made. No supplier is said for: Drill."),
         {}},
        {"an element that is no text names no part",
         R"({"parts": [5]})",
         409,
         QStringLiteral("Nothing is to order."),
         {}},
        {"a part that is not below", R"({"parts": ["P-E", "p-c"]})", 409, QStringLiteral("Nothing is to order."), {}},
        {"one part", R"({"parts": ["P-C"]})", 201, QString(), {"Cable"}},
    };
    // P-E is on the list but not below its level, and "p-c" does not match P-C, as IDs are
    // compared with their case. Such names are passed over without a word, while a part that lacks
    // a supplier is named in the message.
    for (const Case &c : cases) {
        const int before = orders();
        const HttpReply reply = draft(c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.constData();
        if (c.status == 409) {
            EXPECT_EQ(reply.errorMessage(), c.message) << c.name;
            // A refused run must not leave an order without lines behind.
            EXPECT_EQ(orders(), before) << c.name;
            continue;
        }
        const QJsonArray made = reply.json().value(QStringLiteral("orders")).toArray();
        ASSERT_EQ(made.size(), 1) << c.name;
        EXPECT_EQ(texts(made.at(0).toObject().value(QStringLiteral("parts"))), c.drafted) << c.name;
        // The number is 1, so the refused runs before it did not use up any number of the day.
        EXPECT_EQ(made.at(0).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("RO-%1-1").arg(today()));
    }
}

// Parts named in any order, twice, with parts of the list left out: the orders, their lines
// and the answer are those of the list's own order, as drafting from the whole list gives them.
TEST_P(ReorderList, NamedPartsAreDraftedInTheListsOrder)
{
    // A part whose main supplier has two lines: the one that says the greater pack stands.
    levelPart("P-F", "fender", "4", "S-1", {{"WholeUnits", 1}});
    // This line gives 2 for each piece, 6 / 3, and the next one 4, 20 / 5. The dearer line must
    // still win, because the size of the pack decides and not its price.
    row(QStringLiteral("VL_PartSuppliers"),
        {{"ID", "PS-1"}, {"PartID", "P-F"}, {"SupplierID", "S-1"}, {"PackQuantity", "3"}, {"PackPrice", "6"}});
    row(QStringLiteral("VL_PartSuppliers"),
        {{"ID", "PS-2"}, {"PartID", "P-F"}, {"SupplierID", "S-1"}, {"PackQuantity", "5"}, {"PackPrice", "20"}});
    // With 1.5 in stock of a level of 4, 2.5 are missing. In whole units that is 3, and in packs
    // of 5 it becomes 5, the quantity expected on the line.
    partLot(QStringLiteral("LOT-F"), QStringLiteral("P-F"), QStringLiteral("1.5"),
            QStringLiteral("2024-01-01T00:00:00Z"));
    // The list is shuffled on purpose. P-C is named twice and must give one line, P-E is not below
    // its level and P-NONE does not exist, so neither appears in the answer. P-J and P-A are
    // reported as left out.
    const HttpReply reply = draft(R"({"parts": ["P-C", "P-E", "P-F", "P-J", "P-A", "P-NONE", "P-B", "P-C"]})");
    ASSERT_EQ(reply.status, 201) << reply.body.constData();
    const QString first = QStringLiteral("RO-%1-1").arg(today());
    const QString second = QStringLiteral("RO-%1-2").arg(today());
    const QString steelName = QStringLiteral("Reorder %1: Steel Ltd").arg(todayIso());
    const QString nameless = QStringLiteral("Reorder %1: S-2").arg(todayIso());
    // The whole answer is compared, so it must not contain a field or name beyond these. S-1 comes
    // first because the bolt stands before the Cable in the list, though the request names P-C
    // first.
    EXPECT_EQ(reply.json(),
              (QJsonObject{{"orders", QJsonArray{QJsonObject{{"id", first},
                                                             {"name", steelName},
                                                             {"supplierId", "S-1"},
                                                             {"supplierName", "Steel Ltd"},
                                                             {"parts", QJsonArray{"bolt", "fender"}}},
                                                 QJsonObject{{"id", second},
                                                             {"name", nameless},
                                                             {"supplierId", "S-2"},
                                                             {"supplierName", "S-2"},
                                                             {"parts", QJsonArray{"Cable"}}}}},
                           {"noSupplier", QJsonArray{"Jig"}},
                           {"alreadyDrafted", QJsonArray{"Anchor"}},
                           {"summary", QStringLiteral("2 purchase orders were made for 3 parts: %1 (%2), %3 (%4). They "
                                                      "are open: look them over and place them. No supplier is said "
                                                      "for: Jig. Already on an open purchase order: Anchor.")
                                           .arg(steelName, first, nameless, second)}}));
    // Every line written: its order, part, quantity and unit cost, in the order written.
    const CPackCost bolt = EffectivePackCost(QString(), QString(), QStringLiteral("2.5"), QStringLiteral("5.00"));
    const CPackCost fender = EffectivePackCost(QStringLiteral("5"), QStringLiteral("20"), QString(), QString());
    // The pattern RO-% keeps out the orders of SetUp, whose IDs begin with PO-. Sorting by order
    // and part gives a fixed sequence to compare with on each database.
    const CDBQueryResult written = db->Exec(
        QStringLiteral("SELECT l.OrderID, l.PartID, l.Quantity, l.UnitCost, l.Received, o.SupplierID, o.Status FROM "
                       "VL_PurchaseOrderLines l JOIN VL_PurchaseOrders o ON o.ID = l.OrderID WHERE o.ID LIKE 'RO-%' "
                       "ORDER BY l.OrderID, l.PartID"));
    ASSERT_TRUE(written.Ok) << written.Error.toStdString();
    const QList<QStringList> expected = {
        {first, "P-B", "2.5", bolt.PackUnitCost, "0", "S-1", "Open"},
        {first, "P-F", "5", fender.PackUnitCost, "0", "S-1", "Open"},
        {second, "P-C", "7", "1.25", "0", "S-2", "Open"},
    };
    // The sizes must agree first, as the loop takes the expected row by the same position as the
    // written one.
    ASSERT_EQ(written.Rows.size(), expected.size());
    for (int at = 0; at < written.Rows.size(); ++at) {
        QStringList got;
        // The 7 columns follow the SELECT and each expected list alike: order, part, quantity,
        // cost, received, supplier and status. A column added to the query needs a place in all of
        // them.
        for (int column = 0; column < 7; ++column)
            got.append(written.Value(at, column).toString());
        EXPECT_EQ(got, expected.at(at)) << at;
    }
}

TEST_P(ReorderList, AnOrderNameIsCutTo200Characters)
{
    // The beginning, such as "Reorder 2024-03-01: ", has 20 characters. With 250 letters behind it
    // the name would have 270, so 180 of the letters are left after the cut.
    row(QStringLiteral("VL_Suppliers"), {{"ID", "S-LONG"}, {"Name", QString(250, QLatin1Char('x'))}});
    levelPart("P-L", "Lever", "1", "S-LONG");
    const HttpReply reply = draft(R"({"parts": ["P-L"]})");
    ASSERT_EQ(reply.status, 201) << reply.body.constData();
    const QString name =
        reply.json().value(QStringLiteral("orders")).toArray().at(0).toObject().value(QStringLiteral("name")).toString();
    EXPECT_EQ(name.size(), 200);
    EXPECT_TRUE(name.startsWith(QStringLiteral("Reorder %1: xxx").arg(todayIso())));
}

TEST_P(ReorderList, AskTheirRightsInOrder)
{
    // A user with some of the rights: each route answers the first one missing.
    struct Case
    {
        // The permissions are all that the user gets, and the refusal is the part of the message
        // that follows the user's name. For the drafting the order asked is: add to purchase
        // orders, view parts, view part stock.
        const char *method;
        const char *path;
        QJsonArray permissions;
        QString refusal;
    } cases[] = {
        {"GET", "/api/reorder-list", QJsonArray{}, "may not view parts."},
        {"GET", "/api/reorder-list", QJsonArray{QJsonObject{{"table", "parts"}, {"read", true}}},
         "may not view partInventory."},
        {"POST", "/api/reorder-list/purchase-orders",
         QJsonArray{QJsonObject{{"table", "parts"}, {"read", true}},
                    QJsonObject{{"table", "partInventory"}, {"read", true}}},
         "may not add to purchaseOrders."},
        {"POST", "/api/reorder-list/purchase-orders",
         QJsonArray{QJsonObject{{"table", "purchaseOrders"}, {"add", true}}}, "may not view parts."},
        {"POST", "/api/reorder-list/purchase-orders",
         QJsonArray{QJsonObject{{"table", "purchaseOrders"}, {"add", true}},
                    QJsonObject{{"table", "parts"}, {"read", true}}},
         "may not view partInventory."},
    };
    // The first user is an administrator: the users tried come after.
    ASSERT_EQ(server
                  .send("POST", "/api/users", ReorderAdminKey, R"({"userName": "boss", "password": "boss password 1"})")
                  .status,
              201);
    int user = 0;
    for (const Case &c : cases) {
        // Each case has a user and a group of its own, user1, user2 and so on, so no right of an
        // earlier case can carry over to a later one.
        const QString name = QStringLiteral("user%1").arg(++user);
        // The group is added before the user who names it. Both steps must succeed, or the 403
        // below could come from a login that failed rather than from the right in question.
        ASSERT_EQ(server
                      .send("POST", "/api/groups", ReorderAdminKey,
                            QJsonDocument(QJsonObject{{"groupName", name}, {"permissions", c.permissions}}).toJson())
                      .status,
                  201);
        ASSERT_EQ(server
                      .send("POST", "/api/users", ReorderAdminKey,
                            QJsonDocument(QJsonObject{{"userName", name},
                                                      {"password", "a password of 1"},
                                                      {"groups", QJsonArray{name}}})
                                .toJson())
                      .status,
                  201);
        const HttpReply login =
            server.send("POST", "/api/login", QByteArray(),
                        QJsonDocument(QJsonObject{{"userName", name}, {"password", "a password of 1"}}).toJson());
        const QByteArray token = login.json().value(QStringLiteral("token")).toString().toLatin1();
        // A body that is no JSON: the rights answer before it is read.
        const HttpReply reply =
            server.send(c.method, c.path, token, c.method == QByteArray("POST") ? "{" : QByteArray());
        EXPECT_EQ(reply.status, 403) << c.path << " " << c.refusal.toStdString();
        // Only a part of the message is looked for, because it begins with the name of the user,
        // which changes from case to case.
        EXPECT_TRUE(reply.errorMessage().contains(c.refusal)) << reply.body.constData();
    }
    // The three orders are those of SetUp: none of the refused requests drafted anything.
    EXPECT_EQ(orders(), 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReorderList, ::testing::ValuesIn(AllBackends()), BackendTestName);

// The drafting's writes, on the data layer: all of them or none.
class ReorderDrafting : public OrderRowsTest
{
protected:
    // No server is started here, as these tests call the drafting function directly. Two parts
    // with different suppliers and no stock make a run of two orders with one line each, the least
    // that can show a run stopping halfway.
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-1"}, {"Name", "Steel Ltd"}});
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-2"}, {"Name", "Wire Co"}});
        row(QStringLiteral("VL_Parts"),
            {{"PartID", "P-1"}, {"Name", "Nail"}, {"ReorderLevel", "5"}, {"SupplierID", "S-1"}});
        row(QStringLiteral("VL_Parts"),
            {{"PartID", "P-2"}, {"Name", "Wire"}, {"ReorderLevel", "5"}, {"SupplierID", "S-2"}});
    }
};

// Each case breaks another point of the same run: no transaction support, the begin, the orders,
// their lines, the commit. The outcome must be the same each time: a failure that names the step,
// and two empty tables.
TEST_P(ReorderDrafting, NothingStaysOfARunThatFails)
{
    struct Case
    {
        const char *name;
        // The function sets the one fault of its case on a new connection. A further case needs
        // only another such function and the start of its message.
        std::function<void(FailingConnection &)> setUp;
        QString error; // the start of it
    } cases[] = {
        // Written order by order, the first order would stay when the second fails.
        {"no transactions", [](FailingConnection &c) { c.transactions = false; },
         QStringLiteral("the database cannot write the drafted orders together in one transaction")},
        // The orders are written before their lines, in a statement of their own.
        {"the lines", [](FailingConnection &c) { c.failOn(QStringLiteral("INTO VL_PurchaseOrderLines")); },
         QStringLiteral("storing the lines of purchase order RO-20240301-1 to RO-20240301-2: ")},
        {"the orders", [](FailingConnection &c) { c.failOn(QStringLiteral("INTO VL_PurchaseOrders ")); },
         QStringLiteral("storing purchase order RO-20240301-1 to RO-20240301-2: ")},
        {"the begin", [](FailingConnection &c) { c.failBegin = true; }, QStringLiteral("starting the transaction: ")},
        {"the commit", [](FailingConnection &c) { c.failCommit = true; },
         QStringLiteral("completing the transaction: ")},
    };
    for (const Case &c : cases) {
        // The wrapper is made anew in each round, so the fault of one case is gone in the next.
        // The counts below are read through db itself, past the faults.
        FailingConnection failing(*db);
        c.setUp(failing);
        ReorderDraftOutcome outcome;
        QString error;
        // The empty list of parts means all of them. At 23:30 in UTC the next day has begun in
        // zones further east, so an ID with 20240302 would show that the time had been changed to
        // local time.
        EXPECT_EQ(DraftPurchaseOrdersFromReorderList(failing, {}, QStringLiteral("2024-03-01T23:30:00Z"), outcome,
                                                     error),
                  ReorderDraftResult::Failed)
            << c.name;
        // Only the beginning is compared. It names the step and, for the writes, the range of
        // orders; what follows comes from the connection below.
        EXPECT_TRUE(error.startsWith(c.error)) << c.name << ": " << error.toStdString();
        // In the case of the lines the orders were already written inside the transaction, and in
        // that of the commit the lines too. Both counts at 0 show that these writes were undone.
        EXPECT_EQ(count("VL_PurchaseOrders"), 0) << c.name;
        EXPECT_EQ(count("VL_PurchaseOrderLines"), 0) << c.name;
    }
    // And a run that goes through: the date is the time's own (UTC) date.
    ReorderDraftOutcome outcome;
    QString error;
    ASSERT_EQ(DraftPurchaseOrdersFromReorderList(*db, {}, QStringLiteral("2024-03-01T23:30:00Z"), outcome, error),
              ReorderDraftResult::Made)
        << error.toStdString();
    ASSERT_EQ(outcome.orders.size(), 2);
    // The numbers begin at 1 although several runs failed before: a number counts as taken only
    // when an order with it is stored.
    EXPECT_EQ(outcome.orders.at(0).id, QStringLiteral("RO-20240301-1"));
    EXPECT_EQ(outcome.orders.at(1).id, QStringLiteral("RO-20240301-2"));
    EXPECT_EQ(outcome.orders.at(0).name, QStringLiteral("Reorder 2024-03-01: Steel Ltd"));
}

// The orders of a run take the day's numbers from 1 up that no order has: those taken are passed
// over, however they lie among the run's.
TEST_P(ReorderDrafting, TheOrdersPassOverTheNumbersOfTheDayTaken)
{
    // A third supplier makes the run need three numbers, enough to fill a gap among those taken
    // and also to go on after the highest of them.
    row(QStringLiteral("VL_Suppliers"), {{"ID", "S-3"}, {"Name", "Bolt AG"}});
    row(QStringLiteral("VL_Parts"),
        {{"PartID", "P-3"}, {"Name", "Bolt"}, {"ReorderLevel", "5"}, {"SupplierID", "S-3"}});
    // Numbers 1 and 3 of the day are taken. The other two rows must not count: one belongs to the
    // next day, and the other has its prefix in small letters, so it is another ID than
    // RO-20240301-2.
    for (const char *id : {"RO-20240301-1", "RO-20240301-3", "RO-20240302-2", "ro-20240301-2"})
        row(QStringLiteral("VL_PurchaseOrders"),
            {{"ID", id}, {"Name", id}, {"SupplierID", "S-1"}, {"Status", "Closed"}});
    ReorderDraftOutcome outcome;
    QString error;
    ASSERT_EQ(DraftPurchaseOrdersFromReorderList(*db, {}, QStringLiteral("2024-03-01T08:00:00Z"), outcome, error),
              ReorderDraftResult::Made)
        << error.toStdString();
    QStringList ids;
    for (const ReorderDraftOrder &order : outcome.orders)
        ids.append(order.id);
    // Going up from 1, the run passes over 1, takes 2, passes over 3 and takes 4 and 5.
    EXPECT_EQ(ids, (QStringList{"RO-20240301-2", "RO-20240301-4", "RO-20240301-5"}));
    // 4 orders by hand and 3 drafted make 7. The ones made by hand have no lines, so the 3 lines
    // are those of the run, one for each part.
    EXPECT_EQ(count("VL_PurchaseOrders"), 7);
    EXPECT_EQ(count("VL_PurchaseOrderLines"), 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReorderDrafting, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
