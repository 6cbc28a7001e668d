// The reorder list and the margins read only the rows their answers need and write them as
// text: on a mixed business of odd figures, each answer is byte for byte what whole-table
// reads of every part, lot and line give, on each database.
#include "ordertestrows.h"

#include "server/catalogue/mainsupplier.h"
#include "server/catalogue/partsupplier.h"
#include "server/db/amounts.h"
#include "server/db/fieldtable.h"
#include "server/production/assembly.h"
#include "server/production/costviews.h"
#include "server/sales/moneyreports.h"
#include "server/sales/onorder.h"
#include "server/sales/ordershortages.h"
#include "server/sales/reorderlist.h"
#include "server/stock/billofparts.h"
#include "server/stock/lotfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

using namespace testsupport;

namespace {

// Becomes the server's authToken in SetUp and is sent with each request by body(), so both sides
// must use this one constant.
const QByteArray ReportAdminKey = "report-reads-admin-key";

// Draws one entry of a fixed array. bounded(N) stays under N, so the index is in range. Each draw
// moves the generator on, so adding a draw or resizing a pool shifts the rows seeded after it, and
// the size checks in the tests may then need another look.
template <typename T, size_t N>
T pick(QRandomGenerator &random, const T (&pool)[N])
{
    return pool[random.bounded(int(N))];
}

// Reads a quantity as whole thousandths, so "2.5" gives 2500. A text that does not parse counts as
// 0, which the callers here treat like no quantity at all.
qint64 thousandths(const QString &text)
{
    qint64 value = 0;
    return ParseFixedDecimal(text.trimmed(), 3, value) ? value : 0;
}

// What the reorder list says when every part, lot, supplier line and order line is read whole
// and looked up by part.
QList<ReorderListRow> plainReorderList(IDatabaseConnection &db)
{
    QString error;
    // The loop below reads these columns by position, 0 to 7, so the order of the SELECT list and
    // the indexes must change together.
    const CDBQueryResult parts =
        db.Exec(QStringLiteral("SELECT PartID, Name, PartNumber, Unit, ReorderLevel, WholeUnits, SupplierID, "
                               "AverageCost FROM VL_Parts"));
    const CDBQueryResult suppliers = db.Exec(QStringLiteral("SELECT ID, Name FROM VL_Suppliers"));
    // Sorted oldest first, with ID settling equal dates, because the hash filled from it keeps the
    // last cost it is given for a part. The orders are not joined, so a line prices its part
    // whatever the state of its order, or if that order does not exist.
    const CDBQueryResult costs =
        db.Exec(QStringLiteral("SELECT PartID, UnitCost FROM VL_PurchaseOrderLines WHERE UnitCost IS NOT NULL AND "
                               "UnitCost <> '' ORDER BY DateAdded, ID"));
    EXPECT_TRUE(parts.Ok && suppliers.Ok && costs.Ok);
    QHash<QString, QString> supplierNames, lastCosts;
    for (int at = 0; at < suppliers.Rows.size(); ++at)
        supplierNames.insert(RowText(suppliers, at, 0), RowText(suppliers, at, 1));
    // QHash::insert replaces an earlier value, so what remains for each part is the cost of its
    // newest line.
    for (int at = 0; at < costs.Rows.size(); ++at)
        lastCosts.insert(RowText(costs, at, 0), RowText(costs, at, 1));
    // Quantities by part, in thousandths. A part with no entry reads as 0 through value(), so
    // parts without stock or orders need no case of their own.
    QHash<QString, qint64> drafted, stock, onOrder, beingMade;
    PackCostsByPart packs;
    // The calls are chained with && so that the first failure stops the rest and its message is
    // still in error when the check prints it. The inner join leaves out lines whose order is
    // gone, so they add nothing to what is drafted.
    EXPECT_TRUE(
        SumQuantitiesByPart(db,
                            QStringLiteral("SELECT l.PartID, l.Quantity FROM VL_PurchaseOrderLines l JOIN "
                                           "VL_PurchaseOrders o ON o.ID = l.OrderID WHERE o.Status = 'Open'"),
                            {}, drafted, error)
        && SumQuantitiesByPart(db, QStringLiteral("SELECT PartID, Quantity FROM VL_PartInventory"), {}, stock, error)
        && OnOrderPartQuantities(db, onOrder, error) && CDBAccess_Assemblies::PlannedOutputs(db, beingMade, error)
        && CDBAccess_PartSuppliers::MainPackUnitCosts(db, packs, error))
        << error.toStdString();
    const auto text = [](qint64 value) { return FormatFixedDecimal(value, 3); };
    QList<ReorderListRow> rows;
    for (int at = 0; at < parts.Rows.size(); ++at) {
        // A part is listed only with a level above zero that can be read: "abc", "0" and "-1" are
        // passed over, " 3 " is trimmed and gives 3000, and "0.001" gives 1, the smallest level
        // that counts.
        qint64 level = 0;
        if (!ParseFixedDecimal(RowText(parts, at, 4).trimmed(), 3, level) || level <= 0)
            continue;
        ReorderListRow row;
        row.partId = RowText(parts, at, 0);
        row.partName = RowText(parts, at, 1);
        row.partNumber = RowText(parts, at, 2);
        row.unit = RowText(parts, at, 3);
        row.level = text(level);
        // Stock above the level gives 0, not a negative shortfall. With a level of 10 and 2.5 in
        // stock this is 10000 - 2500 = 7500.
        const qint64 below = qMax<qint64>(level - stock.value(row.partId), 0);
        row.inStock = text(stock.value(row.partId));
        row.below = text(below);
        row.onOrder = text(onOrder.value(row.partId));
        row.beingMade = text(beingMade.value(row.partId));
        // What is on order and being made both cover the shortfall, and the result stops at 0.
        // From 7500 below, 3000 on order and 1000 being made leave 3500. The drafted quantity is
        // shown on its own and is not taken off here.
        row.toOrder = text(qMax<qint64>(below - onOrder.value(row.partId) - beingMade.value(row.partId), 0));
        row.drafted = text(drafted.value(row.partId));
        bool whole = false;
        const QVariant wholeUnits = parts.Value(at, 5);
        // Only a readable 0 turns this off: NULL, another number and a text that is no number all
        // count as whole units. toLongLong gives 0 on failure, so the flag has to be tested after
        // it, and the left to right order of || makes sure of that.
        row.wholeUnits = wholeUnits.isNull() || wholeUnits.toString().trimmed().toLongLong(&whole) != 0 || !whole;
        const QString supplierId = RowText(parts, at, 6);
        // A supplier ID that matches no row, such as S-GONE, leaves both the ID and the name
        // empty. A supplier that exists with an empty name, such as S-1, keeps its ID.
        if (!supplierId.isEmpty() && supplierNames.contains(supplierId)) {
            row.supplierId = supplierId;
            row.supplierName = supplierNames.value(supplierId);
        }
        // The average stands in only when the part has no priced line at all. A last cost of "abc"
        // is still taken over an average of "3", and is judged by the check further down.
        QString cost = lastCosts.value(row.partId, RowText(parts, at, 7)).trimmed();
        // The main supplier's pack cost is the last resort, used when the text chosen above is
        // blank.
        if (cost.isEmpty())
            cost = packs.value(row.partId).PackUnitCost.trimmed();
        QString refusal;
        // A cost that CheckUnitCostText turns down becomes empty; there is no going back to the
        // average or the pack cost at this point.
        row.lastCost = !cost.isEmpty() && !CheckUnitCostText(cost, refusal) ? QString() : cost;
        const QString pack = packs.value(row.partId).PackQuantity.trimmed();
        // The pack keeps its own text, so "2.5" is passed on as written, while "0", "x" and a
        // blank all become empty.
        row.packQuantity = thousandths(pack) > 0 ? pack : QString();
        rows.append(row);
    }
    // Part IDs differ from row to row and settle the last tie, so the order is total. std::sort
    // does not keep equal rows in place, and without that tie-break "bolt" and "BOLT" could come
    // out either way round.
    std::sort(rows.begin(), rows.end(), [](const ReorderListRow &a, const ReorderListRow &b) {
        if (IsBelowReorderLevel(a) != IsBelowReorderLevel(b))
            return IsBelowReorderLevel(a);
        // A part with no name is sorted by its ID. QString::compare goes by character codes and
        // not by the language, so "Ämter" and "ämter" are equal here and both come after "Zip".
        const int byName = QString::compare(a.partName.isEmpty() ? a.partId : a.partName,
                                            b.partName.isEmpty() ? b.partId : b.partName, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.partId < b.partId;
    });
    return rows;
}

// The margins when every part's lots are read and summed, and each product without costed
// stock is broken down as it comes.
QList<ProductMarginRow> plainMargins(IDatabaseConnection &db)
{
    QString error;
    // The rows are added in this order and not sorted again, so this ORDER BY alone decides the
    // order of the products in the expected answer.
    const CDBQueryResult products = db.Exec(
        QStringLiteral("SELECT ID, Name, RetailPrice, VendorPrice FROM VL_Products ORDER BY LOWER(Name), Name, ID"));
    // Sorted over all products at once; the inner loop below picks out one product's variants and
    // keeps them in this order.
    const CDBQueryResult variants =
        db.Exec(QStringLiteral("SELECT ID, ProductID, Attributes, RetailPrice FROM VL_ProductVariants ORDER BY "
                               "LOWER(Attributes), Attributes, ID"));
    const CDBQueryResult lots = db.Exec(QStringLiteral("SELECT PartID, Quantity, UnitCost FROM VL_PartInventory"));
    EXPECT_TRUE(products.Ok && variants.Ok && lots.Ok);
    // The same stock is summed two ways: by product with variant, for the variant rows, and by
    // product, for the product rows.
    ProductStockSumsByKey byKey, byProduct;
    EXPECT_TRUE(SumProductStock(db, byKey, byProduct, error)) << error.toStdString();
    QHash<QString, CDBPartLots> partLots;
    // Only lots with a cost and a quantity above zero that can be valued go into the average. A
    // lot of 2 at 1.25 adds 2000 thousandths and 250 cents.
    for (int at = 0; at < lots.Rows.size(); ++at) {
        const qint64 quantity = thousandths(RowText(lots, at, 1));
        qint64 cents = 0;
        if (RowText(lots, at, 2).isEmpty() || quantity <= 0
            || !LineValueCents(RowText(lots, at, 1), RowText(lots, at, 2), cents))
            continue;
        // Made after the checks, so that a part with no usable lot has no entry and is later
        // looked up as an empty CDBPartLots.
        CDBPartLots &sums = partLots[RowText(lots, at, 0)];
        sums.costedQuantity += quantity;
        sums.costedValue += cents;
    }
    // The cost of one piece in cents, rounded to the nearest with halves going up: 251 cents over
    // 2 pieces is (502 + 2) / 4 = 126, and 250 over 3 is (500 + 3) / 6 = 83. It divides by the
    // pieces, so callers check that costedPieces is above 0 first.
    const auto share = [](const ProductStockSums &sums) {
        return (2 * sums.cost + sums.costedPieces) / (2 * sums.costedPieces);
    };
    CBillOfParts bill(db);
    QList<ProductMarginRow> rows;
    for (int at = 0; at < products.Rows.size(); ++at) {
        ProductMarginRow row;
        row.productId = RowText(products, at, 0);
        // The ID stands in for an empty name in the answer only. The query sorted by the stored
        // name, so such a product keeps the place of an empty name, not that of its ID.
        row.name = RowText(products, at, 1).isEmpty() ? row.productId : RowText(products, at, 1);
        row.retailPrice = RowText(products, at, 2).trimmed();
        row.vendorPrice = RowText(products, at, 3).trimmed();
        const ProductStockSums stock = byProduct.value(row.productId);
        bool known = stock.costedPieces > 0;
        qint64 cost = known ? share(stock) : 0;
        // The bill is broken down only for a product with no costed stock; stock on the shelf
        // comes before the cost of the parts.
        if (!known) {
            PartQuantities needs;
            QStringList path;
            // Works out the needs of one piece. A bill that cannot be followed, or that comes out
            // empty, leaves the cost unknown instead of zero.
            known = bill.Add(row.productId, 1, path, needs, error) && !needs.isEmpty();
            // Stops at the first part that has no average cost, since a sum with one part missing
            // would be too low to show.
            for (auto need = needs.cbegin(); known && need != needs.cend(); ++need) {
                qint64 value = 0;
                known = CostAtAverage(qMax<qint64>(need.value(), 0), partLots.value(need.key()), value);
                cost += value;
            }
            // Drops the part of the sum gathered before a part without a cost ended the loop.
            cost = known ? cost : 0;
        }
        const QString basis = stock.costedPieces > 0 ? QStringLiteral("the stock on the shelf")
                                                     : QStringLiteral("its parts, as they cost now");
        FillMarginRow(row, known, cost, basis);
        rows.append(row);
        for (int v = 0; v < variants.Rows.size(); ++v) {
            if (RowText(variants, v, 1) != row.productId)
                continue;
            // Copied from the filled product row, so a variant starts with the product's vendor
            // price and the fields below replace what is its own.
            ProductMarginRow own = row;
            own.variantId = RowText(variants, v, 0);
            own.name = ProductVariantDisplayName(row.name, RowText(variants, v, 2));
            const QString retail = RowText(variants, v, 3).trimmed();
            // A blank variant price takes the product's. A text such as "0" or "abc" is not blank
            // and so stays the variant's own.
            own.retailPrice = retail.isEmpty() ? row.retailPrice : retail;
            // A variant with costed stock of its own is priced from that stock. Without it the
            // product's cost and basis are used, whether these came from the shelf or from the
            // parts.
            const ProductStockSums sums = byKey.value(MakeProductVariantKey(row.productId, own.variantId));
            if (sums.costedPieces > 0)
                FillMarginRow(own, true, share(sums), QStringLiteral("the stock on the shelf"));
            else
                FillMarginRow(own, known, cost, basis);
            rows.append(own);
        }
    }
    return rows;
}

// Runs the server over the same database that the tests seed directly through the helpers of
// OrderRowsTest. Each test seeds its rows, works out the expected answer from the database, then
// compares it with the server's reply and with a writer it steps through itself.
class ReportReads : public OrderRowsTest
{
protected:
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // asked about here before the server is started. The token is set before start().
    void SetUp() override
    {
        OrderRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server.config().authToken = QString::fromLatin1(ReportAdminKey);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    // The status is checked without ending the test, so a failed request also shows up as a
    // difference in the comparison that follows.
    QByteArray body(const char *path)
    {
        const HttpReply reply = server.send("GET", path, ReportAdminKey);
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.body.constData();
        return reply.body;
    }

    // Parts around their levels, with names that differ in case only, suppliers that are
    // gone, lots and lines of figures that do not read, and parts of no level beside them.
    void seedParts(QRandomGenerator &random)
    {
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-0"}, {"Name", "Steel Ltd"}});
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-1"}, {"Name", ""}});
        row(QStringLiteral("VL_Suppliers"), {{"ID", "S-2"}, {"Name", "wire co"}});
        // Names that differ only in case make the sort fall through to the part ID, and the empty
        // name makes it use the ID as the name.
        const char *names[] = {"bolt", "Bolt", "BOLT", "anchor", "Ämter", "ämter", "", "cable", "Zip"};
        // Eight of the twelve levels are above zero, so of the 120 parts about 80 can be expected
        // in the list.
        const char *levels[] = {"", "0", "abc", "-1", "1", "2.5", " 3 ", "10", "0.001", "100", "7", "4"};
        const char *suppliers[] = {"", "S-0", "S-1", "S-2", "S-GONE"};
        const char *packs[] = {"", "2.5", "0", "x", "10"};
        const char *prices[] = {"", "5.00", "abc", "12.5"};
        const char *averages[] = {"", "1.50", "0.1234567", "bad", "3"};
        const char *quantities[] = {"1", "2.5", "0", "x", "-1", "3", "12.125"};
        const char *costs[] = {"", "1.25", "abc", "0.10"};
        row(QStringLiteral("VL_PurchaseOrders"), {{"ID", "PO-O"}, {"Name", "Open"}, {"Status", "Open"}});
        row(QStringLiteral("VL_PurchaseOrders"), {{"ID", "PO-P"}, {"Name", "Placed"}, {"Status", "Ordered"}});
        row(QStringLiteral("VL_PurchaseOrders"), {{"ID", "PO-C"}, {"Name", "Closed"}, {"Status", "Closed"}});
        // PO-GONE names no order: its lines price a part but order nothing.
        const char *orders[] = {"PO-O", "PO-P", "PO-C", "PO-GONE"};
        int lots = 0, lines = 0;
        for (int n = 0; n < 120; ++n) {
            // Padded to three digits so that the order of the IDs as text is also their order as
            // numbers.
            const QString id = QStringLiteral("P-%1").arg(n, 3, 10, QLatin1Char('0'));
            const QString supplier = QLatin1String(pick(random, suppliers));
            QVariantMap part{{"PartID", id},
                             {"Name", pick(random, names)},
                             {"Unit", n % 3 ? "pcs" : "m"},
                             {"ReorderLevel", pick(random, levels)},
                             {"SupplierID", supplier},
                             {"WholeUnits", int(random.bounded(2))},
                             {"PackQuantity", pick(random, packs)},
                             {"PackPrice", pick(random, prices)},
                             {"AverageCost", pick(random, averages)}};
            row(QStringLiteral("VL_Parts"), part);
            // About half of the parts with a supplier get a supplier line too. Its pack and price
            // are drawn apart from those on the part, so the two can disagree.
            if (!supplier.isEmpty() && random.bounded(2) == 0)
                row(QStringLiteral("VL_PartSuppliers"), {{"ID", QString(id + "/" + supplier)},
                                                         {"PartID", id},
                                                         {"SupplierID", supplier},
                                                         {"PackQuantity", pick(random, packs)},
                                                         {"PackPrice", pick(random, prices)}});
            // The count is drawn once, as the loop starts, and gives no lots up to three. The
            // counter runs on over all the parts, which keeps the lot IDs unique.
            for (int l = int(random.bounded(4)); l > 0; --l)
                insertPartLots(*db, {{QStringLiteral("L-%1").arg(++lots), id, QLatin1String(pick(random, quantities)),
                                      QLatin1String(pick(random, costs)), QStringLiteral("2024-01-01T00:00:00Z")}});
            for (int l = int(random.bounded(3)); l > 0; --l) {
                // Dates are drawn at random, so the line written last is often not the newest.
                // Lines that share a day are told apart by ID, which is padded so that it sorts as
                // a number would.
                QVariantMap line{{"ID", QStringLiteral("POL-%1").arg(++lines, 4, 10, QLatin1Char('0'))},
                                 {"OrderID", pick(random, orders)},
                                 {"PartID", id},
                                 {"Quantity", pick(random, quantities)},
                                 {"Received", pick(random, quantities)},
                                 {"UnitCost", pick(random, costs)},
                                 {"DateAdded", QStringLiteral("2024-01-%1T00:00:00Z")
                                                   .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'))}};
                // A line that also names a product is no part on order; one without a cost
                // (NULL) prices nothing.
                if (random.bounded(5) == 0)
                    line.insert(QStringLiteral("ProductID"), QStringLiteral("PR-00"));
                // Taking the key out leaves the column unset, a different case from the empty text
                // that the pool of costs also gives.
                if (random.bounded(6) == 0)
                    line.remove(QStringLiteral("UnitCost"));
                row(QStringLiteral("VL_PurchaseOrderLines"), line);
            }
            // About one part in eight gets a run, either Planned or Built, so that the output
            // being made has rows to count and rows to leave out.
            if (random.bounded(8) == 0)
                row(QStringLiteral("VL_Assemblies"), {{"ID", QString("AS-" + id)},
                                                      {"Name", "Run"},
                                                      {"TemplateID", "T-NONE"},
                                                      {"PartID", id},
                                                      {"Quantity", pick(random, quantities)},
                                                      {"Status", random.bounded(2) ? "Planned" : "Built"}});
        }
    }

    // Products with and without costed lots of their own, in variants, made of shared parts
    // (costed, not costed, or with no lot) and of sub-products; parts no bill names have lots
    // too.
    void seedProducts(QRandomGenerator &random)
    {
        const char *names[] = {"lamp", "Lamp", "", "chair", "Ösen", "table"};
        const char *retail[] = {"", "10.00", " 12.50 ", "0", "abc", "99.99"};
        const char *costs[] = {"", "1.25", "abc", "2.00"};
        const char *quantities[] = {"1", "2", "0.5", "3", "x"};
        int lots = 0;
        for (int n = 0; n < 40; ++n) {
            const QString part = QStringLiteral("Q-%1").arg(n, 2, 10, QLatin1Char('0'));
            row(QStringLiteral("VL_Parts"), {{"PartID", part}, {"Name", "Piece"}, {"Unit", "pcs"}});
            // Most parts have one costed lot at least.
            if (n % 5 != 0)
                insertPartLots(*db, {{QStringLiteral("QL-%1").arg(++lots), part, QStringLiteral("2"),
                                      QStringLiteral("1.25"), QStringLiteral("2024-01-01T00:00:00Z")}});
            // Up to two more lots of any figures. For the eight parts whose number divides by five
            // these are the only lots, so some of them can end with no cost, and the products made
            // of them too.
            for (int l = int(random.bounded(3)); l > 0; --l)
                insertPartLots(*db,
                               {{QStringLiteral("QL-%1").arg(++lots), part, QLatin1String(pick(random, quantities)),
                                 QLatin1String(pick(random, costs)), QStringLiteral("2024-01-01T00:00:00Z")}});
        }
        for (int n = 0; n < 30; ++n) {
            const QString id = QStringLiteral("PR-%1").arg(n, 2, 10, QLatin1Char('0'));
            row(QStringLiteral("VL_Products"), {{"ID", id},
                                                {"Name", pick(random, names)},
                                                {"PartNumber", ""},
                                                {"RetailPrice", pick(random, retail)},
                                                {"VendorPrice", pick(random, retail)}});
            // About a third of the products have variants, each with a retail price that may be
            // blank and so fall back on the product's.
            if (random.bounded(3) == 0) {
                for (const char *colour : {"red", "Blue"})
                    row(QStringLiteral("VL_ProductVariants"), {{"ID", QString(id + "-" + colour)},
                                                               {"ProductID", id},
                                                               {"Attributes", colour},
                                                               {"VariantKey", colour},
                                                               {"RetailPrice", pick(random, retail)}});
            }
            for (int l = int(random.bounded(3)); l > 0; --l) {
                QVariantMap lot{{"ID", QStringLiteral("PL-%1").arg(++lots)},
                                {"ProductID", id},
                                {"Quantity", int(random.bounded(5))},
                                {"UnitCost", pick(random, costs)},
                                {"DateAdded", "2024-01-01T00:00:00Z"}};
                // The variant is named whether or not the product has any, so some lots carry a
                // variant ID that matches no variant row.
                if (random.bounded(2) == 0)
                    lot.insert(QStringLiteral("VariantID"), QString(id + (random.bounded(2) ? "-red" : "-Blue")));
                row(QStringLiteral("VL_ProductInventory"), lot);
            }
            // The same part can be drawn twice for a product; the second draw is dropped, so a
            // product has one line for a part at most.
            QSet<int> taken;
            for (int l = int(random.bounded(4)); l > 0; --l) {
                const int part = int(random.bounded(40));
                if (!taken.contains(part))
                    productPart(id, QStringLiteral("Q-%1").arg(part, 2, 10, QLatin1Char('0')),
                                pick(random, quantities));
                taken.insert(part);
            }
            // bounded(n) stays under n, so each of these links joins a product to one with a lower
            // number, and they cannot form a ring among themselves.
            if (n > 0 && random.bounded(4) == 0)
                component(id, QStringLiteral("PR-%1").arg(int(random.bounded(n)), 2, 10, QLatin1Char('0')), "2");
        }
        // Joins the first product to the last. If the random links already lead from PR-29 down to
        // PR-00, this closes a ring, which the breakdown of bills then has to deal with.
        component(QStringLiteral("PR-00"), QStringLiteral("PR-29"), QStringLiteral("1"));
    }
};

TEST_P(ReportReads, TheReorderListIsWhatWholeReadsGive)
{
    // A fixed seed repeats the same draws on each run, so a difference can be looked into again
    // with the same rows.
    QRandomGenerator random(7707);
    seedParts(random);
    const QList<ReorderListRow> rows = plainReorderList(*db);
    // Guards the data and not the answer: a seed that gave few rows would make the comparison
    // below prove little.
    ASSERT_GT(rows.size(), 30);
    QJsonArray parts;
    qint64 below = 0;
    for (const ReorderListRow &row : rows) {
        parts.append(ReorderListRowToJson(row));
        below += IsBelowReorderLevel(row) ? 1 : 0;
    }
    // Rows on both sides of the level are needed, or the first rule of the sort would go untested.
    ASSERT_GT(below, 0);
    ASSERT_LT(below, rows.size());
    // QJsonObject writes its keys in sorted order, so the text begins with "below" however the
    // pairs are listed here. The server's text has to keep the same order of keys to match.
    const QJsonObject expected{{"parts", parts}, {"below", below}, {"summary", ReorderListSummary(rows)}};
    const QByteArray whole = QJsonDocument(expected).toJson(QJsonDocument::Compact);
    EXPECT_EQ(body("/api/reorder-list"), whole);

    // Made a page of parts, a run of the sort or a batch of rows a step, across every edge
    // of a page and a run.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 4}, {7, 2}, {40, 5}, {1000, 1000}};
    for (const auto &[page, run] : sizes) {
        CReorderListWriter list(*db);
        // Set before the first step, so that the whole list is made with these sizes.
        list.SetSizes(page, run);
        QString error;
        int steps = 0;
        while (!list.Done()) {
            ASSERT_TRUE(list.Step(0, error)) << error.toStdString();
            ++steps;
        }
        EXPECT_EQ(list.TakeBody(), whole) << page << " parts a page, " << run << " a run";
        // Shows that the work really was split: with one part a page there must be more steps than
        // rows. At 1000 a page the division gives 0, and a single step is enough.
        EXPECT_GT(steps, rows.size() / page) << page << " parts a page, " << run << " a run";
    }

    // The drafting reads the same rows.
    QList<ReorderListRow> built;
    QString error;
    ASSERT_TRUE(BuildReorderList(*db, built, error)) << error.toStdString();
    QJsonArray builtParts;
    for (const ReorderListRow &row : built)
        builtParts.append(ReorderListRowToJson(row));
    // Comparing the arrays checks the order of the rows as well as their fields.
    EXPECT_EQ(builtParts, parts);
}

// Two lines of a part's main supplier: the one with the greater pack (by its texts) stands,
// whichever was written first and however many parts a page reads (PostgreSQL's plan, and with
// it the order of the rows, changes with the page).
TEST_P(ReportReads, OfTwoLinesOfTheMainSupplierTheSameOneStandsOnEveryPage)
{
    row(QStringLiteral("VL_Suppliers"), {{"ID", "S-0"}, {"Name", "Steel Ltd"}});
    // Both packs come to 2.00 a piece (10.00 / 5 and 4.00 / 2), so the cost would not show which
    // line was taken; the pack quantity does.
    const char *firstLine[][2] = {{"5", "10.00"}, {"2", "4.00"}};
    for (int n = 0; n < 40; ++n) {
        const QString id = QStringLiteral("LP-%1").arg(n, 2, 10, QLatin1Char('0'));
        // No lots are seeded, so each part is below its level of 10 and all 40 must be in the
        // list.
        row(QStringLiteral("VL_Parts"),
            {{"PartID", id}, {"Name", id}, {"Unit", "pcs"}, {"ReorderLevel", "10"}, {"SupplierID", "S-0"}});
        for (int line = 0; line < 2; ++line) {
            // For an even n the pack of 5 is written first, for an odd n second, so a choice that
            // followed the order of writing would fail for half of the parts.
            const auto &pack = firstLine[(n + line) % 2];
            row(QStringLiteral("VL_PartSuppliers"), {{"ID", QStringLiteral("%1/%2").arg(id).arg(line)},
                                                     {"PartID", id},
                                                     {"SupplierID", "S-0"},
                                                     {"PackQuantity", pack[0]},
                                                     {"PackPrice", pack[1]}});
        }
    }
    const QByteArray answered = body("/api/reorder-list");
    const QJsonArray parts = QJsonDocument::fromJson(answered).object().value(QStringLiteral("parts")).toArray();
    ASSERT_EQ(parts.size(), 40);
    for (const QJsonValue &part : parts)
        EXPECT_EQ(part.toObject().value(QStringLiteral("packQuantity")).toString(), QStringLiteral("5"))
            << part.toObject().value(QStringLiteral("partId")).toString().toStdString();
    // The server's answer, whose packs were checked above, is the measure here: each page size
    // must give the same bytes.
    for (const int page : {1, 3, 1000}) {
        CReorderListWriter list(*db);
        list.SetSizes(page, 8);
        QString error;
        while (!list.Done())
            ASSERT_TRUE(list.Step(0, error)) << error.toStdString();
        EXPECT_EQ(list.TakeBody(), answered) << page << " parts a page";
    }
}

TEST_P(ReportReads, TheMarginsAreWhatWholeReadsGive)
{
    QRandomGenerator random(7708);
    seedProducts(random);
    const QList<ProductMarginRow> rows = plainMargins(*db);
    ASSERT_GT(rows.size(), 30);
    QJsonArray array;
    int fromParts = 0, notKnown = 0;
    for (const ProductMarginRow &row : rows) {
        array.append(ProductMarginRowToJson(row));
        fromParts += row.basis.startsWith(QLatin1String("its parts")) ? 1 : 0;
        notKnown += row.cost.isEmpty() ? 1 : 0;
    }
    // Both kinds of row have to be present, costed from parts and not known, or the comparison
    // would pass without testing those paths.
    ASSERT_GE(fromParts, 2);
    ASSERT_GT(notKnown, 3);
    const QByteArray answer = body("/api/product-margins");
    // The currency is taken from the answer itself, so this test does not check it; the same text
    // is handed to the writer below to make the bodies comparable.
    const QJsonObject expected{{"rows", array},
                               {"currency", QJsonDocument::fromJson(answer).object().value(QStringLiteral("currency"))},
                               {"summary", ProductMarginsSummary(rows)}};
    const QByteArray whole = QJsonDocument(expected).toJson(QJsonDocument::Compact);
    EXPECT_EQ(answer, whole);

    // Made a batch of bills, lots or rows a step, across every edge of a batch.
    const QString currency = expected.value(QStringLiteral("currency")).toString();
    for (const int batch : {1, 2, 7, 1000}) {
        CProductMarginsWriter margins(*db, currency);
        margins.SetBatch(batch);
        QString error;
        int steps = 0;
        while (!margins.Done()) {
            ASSERT_TRUE(margins.Step(0, error)) << error.toStdString();
            ++steps;
        }
        EXPECT_EQ(margins.TakeBody(), whole) << batch << " a batch";
        // One at a time must take more steps than the 30 rows asserted above. Even a batch of 1000
        // must take at least four, so the work may not be done in one go.
        EXPECT_GT(steps, batch == 1 ? 30 : 3) << batch << " a batch";
    }
}

// The shortages of open orders with names that must be escaped, over parts of odd names and
// figures, are written as text byte for byte as their rows' JSON objects would be.
TEST_P(ReportReads, TheOrderShortagesAreWhatTheirRowsWrite)
{
    QRandomGenerator random(4410);
    seedParts(random);
    seedProducts(random);
    // Covers what JSON text has to escape (quotes, a backslash, a line break, a tab), letters
    // outside ASCII, a character that takes two UTF-16 units, and an empty name.
    const char *partNames[] = {"Quote \"q\" and \\", "Line\nbreak\ttab", "\u00dcml\u00e4ut \U0001F600", ""};
    // Renames Q-00, Q-07, Q-14 and Q-21, which are parts that the bills of the seeded products can
    // draw on.
    for (int n = 0; n < 4; ++n)
        value(QStringLiteral("UPDATE VL_Parts SET Name = ? WHERE PartID = ?"),
              {QString::fromUtf8(partNames[n]), QStringLiteral("Q-%1").arg(n * 7, 2, 10, QLatin1Char('0'))});
    // Includes the control character \x01, which JSON does not allow unescaped in a string.
    const char *orderNames[] = {"", "Order \"A\"", "\u00c9t\u00e9\x01", "plain", "back\\slash"};
    const char *statuses[] = {"Open", "", "Shipped"};
    int lines = 0;
    for (int n = 0; n < 15; ++n) {
        const QString id = QStringLiteral("CO-%1").arg(n, 2, 10, QLatin1Char('0'));
        order(id, QString::fromUtf8(pick(random, orderNames)), QLatin1String(pick(random, statuses)));
        // Fifteen orders share three days, so several must have the same date, and their order
        // cannot rest on the date alone.
        value(QStringLiteral("UPDATE VL_CustomerOrders SET DateAdded = ? WHERE ID = ?"),
              {QStringLiteral("2024-02-%1T00:00:00Z").arg(1 + random.bounded(3), 2, 10, QLatin1Char('0')), id});
        for (int l = 1 + int(random.bounded(3)); l > 0; --l)
            line(QStringLiteral("COL-%1").arg(++lines), id,
                 QStringLiteral("PR-%1").arg(int(random.bounded(30)), 2, 10, QLatin1Char('0')),
                 QString::number(1 + random.bounded(4)), QStringLiteral("2024-02-01T00:00:00Z"));
    }
    // A fatal failure inside a seeding helper returns only from the helper, so the test is stopped
    // here before it compares half-seeded data.
    ASSERT_FALSE(HasFatalFailure());

    QList<OrderShortageRow> rows;
    int openOrders = 0;
    QList<OrderNotCounted> notCounted;
    QString error;
    // The rows come from OpenOrderShortages itself, so this test is about how they are written as
    // text and split into steps, not about whether the quantities are right.
    ASSERT_TRUE(OpenOrderShortages(*db, rows, openOrders, notCounted, error)) << error.toStdString();
    ASSERT_GT(openOrders, 5);
    ASSERT_GE(rows.size(), 10);
    QJsonArray parts;
    for (const OrderShortageRow &row : std::as_const(rows))
        parts.append(row.ToJson());
    QJsonArray uncounted;
    for (const OrderNotCounted &order : std::as_const(notCounted))
        uncounted.append(order.ToJson());
    const QJsonObject expected{{"openOrders", openOrders},
                               {"parts", parts},
                               {"notCounted", uncounted},
                               {"summary", OrderShortageSummaryText(rows, openOrders)}};
    const QByteArray whole = QJsonDocument(expected).toJson(QJsonDocument::Compact);
    EXPECT_EQ(body("/api/order-shortages"), whole);

    // Made a batch of orders or rows a step, across every edge of a batch.
    for (const int batch : {1, 2, 7, 1000}) {
        COrderShortagesWriter shortages(*db);
        shortages.SetBatch(batch);
        int steps = 0;
        while (!shortages.Done()) {
            ASSERT_TRUE(shortages.Step(0, error)) << error.toStdString();
            ++steps;
        }
        EXPECT_EQ(shortages.TakeBody(), whole) << batch << " a batch";
        // With one order or row a step there must be more than 20 steps, and more than 5 even when
        // a batch holds everything.
        EXPECT_GT(steps, batch == 1 ? 20 : 5) << batch << " a batch";
    }
}

// Runs each test once for every database in AllBackends(), so the expected answer is worked out
// again from that database's own rows.
INSTANTIATE_TEST_SUITE_P(Backends, ReportReads, ::testing::ValuesIn(AllBackends()), BackendTestName);

} // namespace
