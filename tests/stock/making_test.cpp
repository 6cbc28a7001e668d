#include "partstockfixture.h"
#include "stockfixture.h"

#include "server/db/amounts.h"
#include "server/db/sqlhelpers.h"
#include "server/db/tables.h"
#include "server/db/transaction.h"
#include "server/stock/billofparts.h"
#include "server/stock/making.h"
#include "server/stock/promotion.h"
#include "support/logcapture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QThread>

#include <functional>
#include <limits>

using namespace stocktest;

namespace {

// Catalogue rows of a product structure, put straight into the tables.
void partRow(IDatabaseConnection &db, const QString &productId, const QString &partId, const QString &quantity)
{
    static int rows = 0;
    QString error;
    ASSERT_TRUE(mediatest::insertFilledRow(db, ProductPartsTableTemplate(),
                                           {{"ID", QStringLiteral("PP%1").arg(++rows)},
                                            {"ProductID", productId},
                                            {"PartID", partId},
                                            {"Quantity", quantity}},
                                           error))
        << error.toStdString();
}

void componentRow(IDatabaseConnection &db, const QString &productId, const QString &componentId,
                  const QString &quantity)
{
    static int rows = 0;
    QString error;
    ASSERT_TRUE(mediatest::insertFilledRow(db, ProductComponentsTableTemplate(),
                                           {{"ID", QStringLiteral("PC%1").arg(++rows)},
                                            {"ProductID", productId},
                                            {"ComponentID", componentId},
                                            {"VariantID", QString()},
                                            {"Quantity", quantity}},
                                           error))
        << error.toStdString();
}

// A product structure in memory: part rows and component rows per product.
struct Structure
{
    QMap<QString, QList<QPair<QString, QString>>> parts;
    QMap<QString, QList<QPair<QString, QString>>> components;

    void store(IDatabaseConnection &db) const
    {
        for (auto product = parts.cbegin(); product != parts.cend(); ++product)
            for (const auto &row : product.value())
                partRow(db, product.key(), row.first, row.second);
        for (auto product = components.cbegin(); product != components.cend(); ++product)
            for (const auto &row : product.value())
                componentRow(db, product.key(), row.first, row.second);
    }
};

// Every line of descent walked as it comes, without keeping anything: what the breakdown
// must equal on structures small enough for it.
bool walkEveryLine(const Structure &structure, const QString &productId, qint64 multiplier, QStringList &path,
                   PartQuantities &parts)
{
    if (path.contains(productId) || path.size() > 50)
        return true;
    path.append(productId);
    for (const auto &row : structure.parts.value(productId)) {
        qint64 quantity = 0;
        if (!ParseFixedDecimal(row.second, 3, quantity))
            quantity = 0;
        parts[row.first] += quantity * multiplier;
    }
    for (const auto &row : structure.components.value(productId)) {
        bool whole = false;
        const qint64 pieces = row.second.toLongLong(&whole, 10);
        if (!walkEveryLine(structure, row.first, (whole ? pieces : 0) * multiplier, path, parts))
            return false;
    }
    path.removeLast();
    return true;
}

// Levels of `width` products each below one top product; every product contains every
// product of the next level once and takes one "Y"; those of the last level also one "X".
Structure sharedLevels(int levels, int width)
{
    Structure structure;
    const auto name = [](int level, int index) {
        return level == 0 ? QStringLiteral("TOP") : QStringLiteral("L%1-%2").arg(level).arg(index);
    };
    for (int level = 0; level < levels; ++level) {
        for (int index = 0; index < (level == 0 ? 1 : width); ++index) {
            const QString product = name(level, index);
            structure.parts[product].append({QStringLiteral("Y"), QStringLiteral("1")});
            if (level == levels - 1)
                structure.parts[product].append({QStringLiteral("X"), QStringLiteral("1")});
            else
                for (int next = 0; next < width; ++next)
                    structure.components[product].append({name(level + 1, next), QStringLiteral("1")});
        }
    }
    return structure;
}

class BillOfPartsTest : public StockDbTest
{
protected:
    PartQuantities bill(const QString &productId, qint64 multiplier, bool expectOk = true, QString *error = nullptr)
    {
        PartQuantities parts;
        QStringList path;
        QString text;
        EXPECT_EQ(CDBAccess_ProductInventory::BillOfParts(*db, productId, multiplier, path, parts, text), expectOk)
            << text.toStdString();
        if (expectOk) {
            EXPECT_TRUE(path.isEmpty());
        }
        if (error)
            *error = text;
        return parts;
    }
};

} // namespace

STOCK_ON_EVERY_BACKEND(BillOfPartsTest);

TEST_P(BillOfPartsTest, BreaksComponentsDownWithTheirCutsAndLimits)
{
    Structure structure;
    // P: A 1.5, B 2 and 2 x Q; Q: A 0.25.
    structure.parts["P"] = {{"A", "1.5"}, {"B", "2"}};
    structure.components["P"] = {{"Q", "2"}};
    structure.parts["Q"] = {{"A", "0.25"}};
    // Each contains the other.
    structure.parts["C1"] = {{"A", "1"}};
    structure.components["C1"] = {{"C2", "1"}};
    structure.parts["C2"] = {{"B", "1"}};
    structure.components["C2"] = {{"C1", "1"}};
    // A chain of 60, each with one part of its own.
    for (int i = 0; i < 60; ++i) {
        structure.parts[QStringLiteral("K%1").arg(i)] = {{QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), "1"}};
        if (i + 1 < 60)
            structure.components[QStringLiteral("K%1").arg(i)] = {{QStringLiteral("K%1").arg(i + 1), "1"}};
    }
    // 48 products above E1, which reaches D2 through E2 first (where D2's own component
    // lies past the level limit) and then directly (where it does not).
    for (int i = 0; i < 48; ++i)
        structure.components[QStringLiteral("DEEP%1").arg(i)] = {
            {i + 1 < 48 ? QStringLiteral("DEEP%1").arg(i + 1) : QStringLiteral("E1"), "1"}};
    structure.components["E1"] = {{"E2", "1"}, {"D2", "1"}};
    structure.components["E2"] = {{"D2", "1"}};
    structure.parts["D2"] = {{"d2", "1"}};
    structure.components["D2"] = {{"D4", "1"}};
    structure.parts["D4"] = {{"d4", "1"}};
    structure.parts["BAD"] = {{"A", "lots"}};
    structure.components["BAD"] = {{"Q", "2.5"}};
    structure.parts["HUGE"] = {{"A", "2"}};
    structure.components["HUGEP"] = {{"HUGE", "4611686018427387904"}};
    structure.store(*db);

    EXPECT_EQ(bill("P", 3), (PartQuantities{{"A", 6000}, {"B", 6000}}));
    EXPECT_EQ(bill("C1", 1), (PartQuantities{{"A", 1000}, {"B", 1000}}));
    EXPECT_EQ(bill("NOTHING", 1), PartQuantities());
    // An unreadable quantity counts 0 but keeps its part; a component of 2.5 pieces adds none.
    EXPECT_EQ(bill("BAD", 1), (PartQuantities{{"A", 0}}));

    const PartQuantities chain = bill("K0", 1);
    EXPECT_EQ(chain.size(), 51);
    EXPECT_TRUE(chain.contains("k50"));
    EXPECT_FALSE(chain.contains("k51"));

    EXPECT_EQ(bill("DEEP0", 1), (PartQuantities{{"d2", 2000}, {"d4", 1000}}));

    QString error;
    bill("HUGE", qint64(1) << 62, false, &error);
    EXPECT_EQ(error, "that takes more of a part than can be counted");
    bill("HUGEP", 4, false, &error);
    EXPECT_EQ(error, "that takes more of a product than can be counted");
}

// What is kept of a product is reused only where walking it again would give the same:
// random structures with shared products and cycles give what walking every line gives.
TEST_P(BillOfPartsTest, KeptBreakdownsGiveWhatWalkingEveryLineGives)
{
    QRandomGenerator random(20261214);
    for (int round = 0; round < 8; ++round) {
        Structure structure;
        const int products = 7;
        const QString prefix = QStringLiteral("R%1-").arg(round);
        for (int p = 0; p < products; ++p) {
            const QString id = prefix + QString::number(p);
            for (int n = int(random.bounded(3)); n > 0; --n)
                structure.parts[id].append({QStringLiteral("part%1").arg(random.bounded(4)),
                                            QString::number(random.bounded(1, 4)) + QStringLiteral(".5")});
            for (int n = int(random.bounded(4)); n > 0; --n)
                structure.components[id].append(
                    {prefix + QString::number(random.bounded(products)), QString::number(random.bounded(0, 3))});
        }
        // A chain above the structure brings its products near the level limit.
        const int chain = 44 + round % 4;
        for (int c = 0; c < chain; ++c)
            structure.components[prefix + QStringLiteral("chain%1").arg(c)] = {
                {c + 1 < chain ? prefix + QStringLiteral("chain%1").arg(c + 1) : prefix + QStringLiteral("0"),
                 QStringLiteral("1")}};
        structure.store(*db);
        QStringList tops = {prefix + QStringLiteral("chain0")};
        for (int p = 0; p < products; ++p)
            tops.append(prefix + QString::number(p));
        for (const QString &id : tops) {
            PartQuantities expected;
            QStringList path;
            ASSERT_TRUE(walkEveryLine(structure, id, 2, path, expected));
            EXPECT_EQ(bill(id, 2), expected) << id.toStdString();
        }
    }
}

TEST_P(BillOfPartsTest, ASharedStructureIsReadOncePerProduct)
{
    // 3 products on each of 11 levels below the top, each containing all 3 of the next:
    // 3^11 lines of descent, 34 products.
    const Structure structure = sharedLevels(12, 3);
    structure.store(*db);
    testsupport::FailingConnection counting(*db);
    QElapsedTimer timer;
    timer.start();
    PartQuantities parts;
    QStringList path;
    QString error;
    ASSERT_TRUE(CDBAccess_ProductInventory::BillOfParts(counting, "TOP", 2, path, parts, error)) << error.toStdString();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(counting.count(QStringLiteral("SELECT PartID, Quantity FROM VL_ProductParts")), 34);
    // X: 3^11 per top piece; Y: 1 + 3 + ... + 3^11 = (3^12 - 1) / 2.
    EXPECT_EQ(parts, (PartQuantities{{"X", 2 * 177147 * 1000LL}, {"Y", 2 * 265720 * 1000LL}}));
}

TEST_P(BillOfPartsTest, ASharedStructureDeeperThanTheLimitIsReadOncePerProduct)
{
    // 2 products on each of 69 levels below the top: only the top 51 levels count, reached
    // along 2^50 lines of descent at the deepest of them.
    const Structure structure = sharedLevels(70, 2);
    structure.store(*db);
    testsupport::FailingConnection counting(*db);
    PartQuantities parts;
    QStringList path;
    QString error;
    ASSERT_TRUE(CDBAccess_ProductInventory::BillOfParts(counting, "TOP", 1, path, parts, error)) << error.toStdString();
    EXPECT_EQ(counting.count(QStringLiteral("SELECT PartID, Quantity FROM VL_ProductParts")), 1 + 2 * 50);
    // Y: 1 + 2 + ... + 2^50; X lies below the limit.
    EXPECT_EQ(parts, (PartQuantities{{"Y", ((qint64(1) << 51) - 1) * 1000}}));
}

namespace {

QString errorOf(const testsupport::HttpReply &reply)
{
    return reply.json().value("error").toObject().value("message").toString();
}

// The API over HTTPS: a product P of one axle (1 per piece) and two Bolts, with part lots
// that cost 10.00 for three pieces: axle lots of 1 at 4.00 (oldest) and 5 at 3.00, and a
// Bolt lot of 7 at no cost.
class MakingApi : public StockRoutesTest
{
protected:
    void SetUp() override
    {
        StockRoutesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addPart(*db, "AXLE", true, "axle");
        addPart(*db, "BOLT", true, "Bolt");
        product("P");
        partRow(*db, "P", "AXLE", "1");
        partRow(*db, "P", "BOLT", "2");
        partLot("AX-OLD", "AXLE", "1", "4.00", "2026-01-01T00:00:00.000Z");
        partLot("AX-NEW", "AXLE", "5", "3.00", "2026-01-02T00:00:00.000Z");
        partLot("BO-1", "BOLT", "7", "0", "2026-01-01T00:00:00.000Z");
    }

    void partLot(const QString &id, const QString &partId, const QString &quantity, const QString &unitCost,
                 const QString &date)
    {
        CDBRecord_PartInventory lot = lotOf(id, partId, quantity, date);
        lot.UnitCost = unitCost;
        QString error;
        ASSERT_EQ(CDBAccess_PartInventory::InsertWithMovement(*db, lot, "", "", date, error), StockWrite::Done)
            << error.toStdString();
    }

    // Quantity and reserved of every part lot, and how many history rows there are.
    QString partStock()
    {
        return testsupport::QueryRows(*db, "SELECT InventoryID, Quantity, Reserved FROM VL_PartInventory ORDER BY "
                                           "InventoryID")
               + QStringLiteral(" | %1 moves").arg(count("VL_StockMovements"));
    }
    QString productStock()
    {
        return QStringLiteral("%1 lots, %2 moves, %3 makes, %4 portions")
            .arg(count("VL_ProductInventory"))
            .arg(count("VL_ProductStockMovements"))
            .arg(count("VL_ProductMakes"))
            .arg(count("VL_ProductMakeParts"));
    }
};

} // namespace

STOCK_ON_EVERY_BACKEND(MakingApi);

TEST_P(MakingApi, MakingTakesThePartsOldestFirstAndCostsThePieces)
{
    auto needs = send("GET", "/api/products/P/make-needs?quantity=4");
    ASSERT_EQ(needs.status, 200) << needs.body.constData();
    EXPECT_EQ(needs.json().value("canMake").toInt(), 3);
    const QJsonArray lines = needs.json().value("needs").toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).toObject().value("partName").toString(), "axle");
    EXPECT_EQ(lines.at(1).toObject().value("needed").toString(), "8");
    EXPECT_TRUE(lines.at(1).toObject().value("short").toBool());
    // Written as text: byte for byte the compact JSON of the same values, asked again or not.
    for (const char *path : {"/api/products/P/make-needs?quantity=4", "/api/products/P/make-needs",
                             "/api/products/P/make-needs?quantity=x", "/api/products/P/make-needs?quantity=4"}) {
        const auto reply = send("GET", path);
        ASSERT_EQ(reply.status, 200) << path << ": " << reply.body.constData();
        EXPECT_EQ(QJsonDocument::fromJson(reply.body).toJson(QJsonDocument::Compact), reply.body) << path;
        EXPECT_EQ(reply.json().value("productId").toString(), "P") << path;
    }

    const QString before = partStock();
    const QString productsBefore = productStock();
    const struct
    {
        const char *name;
        QByteArray path;
        QJsonObject body;
        int status;
        QString message;
    } refused[] = {
        {"a fraction", "/api/products/P/make", {{"quantity", 2.5}}, 400, "How many are made must be a whole number."},
        {"no product", "/api/products/NONE/make", {{"quantity", 1}}, 404, "There is no product NONE."},
        {"none",
         "/api/products/P/make",
         {{"quantity", 0}},
         409,
         "How many are made must be a whole number from 1 to 999999. Nothing was made."},
        {"too little stock",
         "/api/products/P/make",
         {{"quantity", "7"}},
         409,
         "Not enough stock: axle (needs 7, 6 free), Bolt (needs 14, 7 free). Nothing was made."},
    };
    for (const auto &c : refused) {
        const auto reply = send("POST", c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.constData();
        EXPECT_EQ(errorOf(reply), c.message) << c.name;
    }
    EXPECT_EQ(partStock(), before);
    EXPECT_EQ(productStock(), productsBefore);

    const auto made = send("POST", "/api/products/P/make", QJsonObject{{"quantity", "3"}, {"location1", " Shelf "}});
    ASSERT_EQ(made.status, 201) << made.body.constData();
    EXPECT_EQ(made.json().value("unitCost").toString(), "3.3333");
    EXPECT_EQ(made.json().value("message").toString(), "3 made, at 3.3333 each.");
    EXPECT_EQ(made.json().value("quantity").toInt(), 3);
    EXPECT_EQ(made.json().value("location1").toString(), "Shelf");
    // The oldest Axle lot is emptied first; the Bolts come from their one lot.
    EXPECT_EQ(testsupport::QueryRows(*db, "SELECT InventoryID, Quantity FROM VL_PartInventory ORDER BY InventoryID"),
              testsupport::QueryRows(*db, "SELECT 'AX-NEW', '3' UNION ALL SELECT 'AX-OLD', '0' UNION ALL SELECT "
                                          "'BO-1', '1'"));
    EXPECT_EQ(historyOf(*db, "AX-OLD"), testsupport::QueryRows(*db, "SELECT 'added', '+1', '0', '1' UNION ALL SELECT "
                                                                    "'used', '-1', '1', '0'"));

    // A lot with a part of no known cost has no unit cost.
    run("UPDATE VL_PartInventory SET UnitCost = '' WHERE InventoryID = 'AX-NEW'");
    partLot("BO-2", "BOLT", "2", "0.10", "2026-01-03T00:00:00.000Z");
    const auto uncosted = send("POST", "/api/products/P/make", QJsonObject{{"quantity", 1}});
    ASSERT_EQ(uncosted.status, 201) << uncosted.body.constData();
    EXPECT_EQ(uncosted.json().value("unitCost").toString(), "");
    EXPECT_EQ(uncosted.json().value("message").toString(),
              "1 made. What they cost is not known: a part's cost is not.");
}

// A cost beyond counting leaves the unit cost empty, as a missing one does, but says so.
TEST_P(MakingApi, AMakeWhoseCostIsTooLargeToCountSaysSo)
{
    addPart(*db, "GOLD", true, "gold bar");
    product("BIG");
    // 50 full lots at the highest cost a lot takes: the total in cents fits, two hundred
    // times it (the halves rounded up) does not.
    partRow(*db, "BIG", "GOLD", "49999950");
    for (int i = 0; i < 50; ++i)
        partLot(QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')), "GOLD", "999999", "9999999.999999",
                QStringLiteral("2026-01-01T00:00:%1.000Z").arg(i, 2, 10, QLatin1Char('0')));
    const auto made = send("POST", "/api/products/BIG/make", QJsonObject{{"quantity", 1}});
    ASSERT_EQ(made.status, 201) << made.body.constData();
    EXPECT_EQ(made.json().value("unitCost").toString(), "");
    EXPECT_EQ(made.json().value("message").toString(),
              "1 made. What they cost is not known: it is too large to count.");

    // A part of no known cost is what is said, whatever the total of the others.
    run("UPDATE VL_PartInventory SET UnitCost = '' WHERE InventoryID = 'AX-OLD'");
    const auto uncosted = send("POST", "/api/products/P/make", QJsonObject{{"quantity", 1}});
    ASSERT_EQ(uncosted.status, 201) << uncosted.body.constData();
    EXPECT_EQ(uncosted.json().value("message").toString(),
              "1 made. What they cost is not known: a part's cost is not.");
}

// A product whose parts count beyond 64 bits (six products deep, 999999 of each) leaves the
// make list to everybody else: its own rows say nothing of what the parts make, and the log
// names it once. Making it, or asking what that takes, is refused with a sentence naming it,
// as is a number of pieces whose bill passes 64 bits; nothing is written.
TEST_P(MakingApi, AProductWhosePartsCannotBeCountedSpoilsOnlyItsOwnMakeListRows)
{
    for (int level = 1; level <= 6; ++level) {
        const QString id = QStringLiteral("X%1").arg(level);
        product(id);
        if (level < 6)
            componentRow(*db, id, QStringLiteral("X%1").arg(level + 1), "999999");
    }
    partRow(*db, "X6", "BOLT", "999999");
    variant("X1-V", "X1", "Colour=Red");
    run("UPDATE VL_Products SET StockLevel = '5' WHERE ID IN ('X1', 'P')");
    run("UPDATE VL_ProductVariants SET StockLevel = '2' WHERE ID = 'X1-V'");

    testsupport::LogCapture log;
    const auto list = send("GET", "/api/make-list");
    ASSERT_EQ(list.status, 200) << list.body.constData();
    QHash<QString, QJsonObject> rows;
    for (const QJsonValue &row : list.json().value("rows").toArray())
        rows.insert(row.toObject().value("productId").toString() + '/' + row.toObject().value("variantId").toString(),
                    row.toObject());
    ASSERT_EQ(rows.size(), 3) << list.body.constData();
    for (const char *name : {"X1/", "X1/X1-V"}) {
        const QJsonObject row = rows.value(name);
        EXPECT_EQ(row.value("canMake"), QJsonValue(QString())) << name;
        EXPECT_EQ(row.value("availableToSell"), QJsonValue(QString())) << name;
        EXPECT_EQ(row.value("shortOf"), QJsonValue(QString())) << name;
        EXPECT_EQ(row.value("below").toInt(), row.value("level").toInt()) << name;
    }
    EXPECT_EQ(rows.value("P/").value("canMake"), QJsonValue(3));
    EXPECT_EQ(rows.value("P/").value("availableToSell"), QJsonValue(3));
    EXPECT_EQ(log.matching("product X1").size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.matching("product X1").value(0),
              "the make list cannot count the parts of product X1: that takes more of a product than can be counted");

    const QString before = partStock();
    const QString productsBefore = productStock();
    // X5 takes 999999^2 bolts a piece, which fits; ten thousand pieces do not.
    const struct
    {
        QByteArray method;
        QByteArray path;
        int pieces;
        QString message;
    } cases[] = {
        {"GET", "/api/products/X1/make-needs", 1, "The bill of parts of Product X1 is too large to count."},
        {"POST", "/api/products/X1/make", 1,
         "The bill of parts of Product X1 is too large to count. Nothing was made."},
        {"GET", "/api/products/X5/make-needs?quantity=10000", 10000,
         "The bill of parts of Product X5 is too large to count."},
        {"POST", "/api/products/X5/make", 10000,
         "The bill of parts of Product X5 is too large to count. Nothing was made."},
    };
    for (const auto &c : cases) {
        const auto refused =
            c.method == "GET" ? send(c.method, c.path) : send(c.method, c.path, QJsonObject{{"quantity", c.pieces}});
        EXPECT_EQ(refused.status, 409) << c.path.constData() << ": " << refused.body.constData();
        EXPECT_EQ(errorOf(refused), c.message) << c.path.constData();
    }
    EXPECT_EQ(partStock(), before);
    EXPECT_EQ(productStock(), productsBefore);
    // One piece of X5 is counted.
    const auto one = send("GET", "/api/products/X5/make-needs");
    ASSERT_EQ(one.status, 200) << one.body.constData();
    EXPECT_EQ(one.json().value("needs").toArray().at(0).toObject().value("needed").toString(), "999998000001");
}

TEST_P(MakingApi, TakingApartRefillsTheLastTakenFirstAndRefusesLotsNotMadeHere)
{
    const auto made = send("POST", "/api/products/P/make", QJsonObject{{"quantity", 3}});
    ASSERT_EQ(made.status, 201) << made.body.constData();
    const QByteArray lotPath =
        "/api/product-inventory/" + made.json().value("id").toString().toLatin1() + "/take-apart";

    const auto one = send("POST", lotPath, QJsonObject{{"quantity", 1}});
    ASSERT_EQ(one.status, 200) << one.body.constData();
    EXPECT_EQ(one.json().value("message").toString(), "1 x Product P taken apart. Back in stock: 1 axle, 2 Bolt.");
    EXPECT_EQ(one.json().value("lot").toObject().value("quantity").toInt(), 2);
    // The Axle portion taken last (from the newer lot) is refilled first.
    EXPECT_EQ(testsupport::QueryRows(*db, "SELECT InventoryID, Quantity FROM VL_PartInventory ORDER BY InventoryID"),
              testsupport::QueryRows(*db, "SELECT 'AX-NEW', '4' UNION ALL SELECT 'AX-OLD', '0' UNION ALL SELECT "
                                          "'BO-1', '3'"));

    // The lot the first Axle came from is gone: a new lot where it lay takes it back.
    run("DELETE FROM VL_PartInventory WHERE InventoryID = 'AX-OLD'");
    const auto rest = send("POST", lotPath, QJsonObject{{"quantity", 2}});
    ASSERT_EQ(rest.status, 200) << rest.body.constData();
    EXPECT_EQ(rest.json().value("back").toArray(), QJsonArray({"2 axle", "4 Bolt"}));
    EXPECT_EQ(count("VL_ProductMakeParts", "Returned <> Quantity"), 0);
    EXPECT_EQ(value("SELECT Quantity FROM VL_PartInventory WHERE InventoryID = 'AX-NEW'"), "5");
    EXPECT_EQ(value("SELECT Quantity || ' ' || UnitCost || ' ' || Location1 FROM VL_PartInventory WHERE PartID = "
                    "'AXLE' AND InventoryID <> 'AX-NEW'"),
              "1 4.00 Main");

    const CDBRecord_ProductInventory received = lot("P", 4);
    const struct
    {
        const char *name;
        QByteArray path;
        QJsonObject body;
        int status;
        QString message;
    } refused[] = {
        {"no quantity", lotPath, {}, 400, "How many are taken apart must be a whole number."},
        {"no such lot",
         "/api/product-inventory/NONE/take-apart",
         {{"quantity", 1}},
         404,
         "There is no such lot of a product."},
        {"all taken apart",
         lotPath,
         {{"quantity", 1}},
         409,
         "There are only 0 in this lot, not 1. Nothing was taken apart."},
        {"received",
         "/api/product-inventory/" + received.ID.toLatin1() + "/take-apart",
         {{"quantity", 1}},
         409,
         "This lot was not made here of parts, so nothing says what went into it. Nothing was taken apart."},
    };
    const QString before = partStock();
    for (const auto &c : refused) {
        const auto reply = send("POST", c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.constData();
        EXPECT_EQ(errorOf(reply), c.message) << c.name;
    }
    EXPECT_EQ(partStock(), before);
}

TEST_P(MakingApi, HowManyIsAWholeNumberOrNothingIsDone)
{
    const auto made = send("POST", "/api/products/P/make", QJsonObject{{"quantity", 1}});
    ASSERT_EQ(made.status, 201) << made.body.constData();
    const QByteArray takeApart =
        "/api/product-inventory/" + made.json().value("id").toString().toLatin1() + "/take-apart";
    const QString before = partStock();
    const QString productsBefore = productStock();
    const QJsonValue bad[] = {QJsonValue(QJsonValue::Undefined),
                              QJsonValue(QJsonValue::Null),
                              QJsonValue(true),
                              QJsonValue("two"),
                              QJsonValue("1.5"),
                              QJsonValue(3e9),
                              QJsonValue(QJsonArray{1})};
    for (const QJsonValue &quantity : bad) {
        QJsonObject body{{"location1", "Shelf"}};
        if (!quantity.isUndefined())
            body.insert("quantity", quantity);
        const QByteArray shown = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const auto make = send("POST", "/api/products/P/make", body);
        EXPECT_EQ(make.status, 400) << shown.constData();
        EXPECT_EQ(errorOf(make), "How many are made must be a whole number.") << shown.constData();
        const auto apart = send("POST", takeApart, body);
        EXPECT_EQ(apart.status, 400) << shown.constData();
        EXPECT_EQ(errorOf(apart), "How many are taken apart must be a whole number.") << shown.constData();
    }
    EXPECT_EQ(partStock(), before);
    EXPECT_EQ(productStock(), productsBefore);
}

TEST_P(MakingApi, AFailureHalfWayWritesNothing)
{
    const QString parts = partStock();
    const QString products = productStock();
    for (const QString &statement :
         {QStringLiteral("INSERT INTO VL_ProductMakeParts"), QStringLiteral("INSERT INTO VL_ProductMakes"),
          QStringLiteral("INSERT INTO VL_ProductStockMovements")}) {
        faulty->failOn(statement);
        const auto reply = send("POST", "/api/products/P/make", QJsonObject{{"quantity", 2}});
        faulty->heal();
        EXPECT_EQ(reply.status, 500) << statement.toStdString() << ": " << reply.body.constData();
        EXPECT_EQ(partStock(), parts) << statement.toStdString();
        EXPECT_EQ(productStock(), products) << statement.toStdString();
    }

    const auto made = send("POST", "/api/products/P/make", QJsonObject{{"quantity", 2}});
    ASSERT_EQ(made.status, 201) << made.body.constData();
    const QString afterMake = partStock();
    const QString productsAfterMake = productStock();
    faulty->failOn(QStringLiteral("UPDATE VL_ProductMakes"));
    const auto reply =
        send("POST", "/api/product-inventory/" + made.json().value("id").toString().toLatin1() + "/take-apart",
             QJsonObject{{"quantity", 2}});
    faulty->heal();
    EXPECT_EQ(reply.status, 500) << reply.body.constData();
    EXPECT_EQ(partStock(), afterMake);
    EXPECT_EQ(productStock(), productsAfterMake);
}

TEST_P(MakingApi, PartsBecomeProductsWithTheirWholePieces)
{
    addPart(*db, "LAMP", true, "Lamp");
    addPart(*db, "OIL", false, "Oil");
    addPart(*db, "CORD", true, "Cord");
    product("LAMP"); // the part's own ID is taken
    partLot("LA-1", "LAMP", "5", "2.00", "2026-01-01T00:00:00.000Z");
    partLot("LA-2", "LAMP", "10.5", "2.50", "2026-01-02T00:00:00.000Z");
    partLot("LA-3", "LAMP", "1", "2.50", "2026-01-03T00:00:00.000Z");
    partLot("OI-1", "OIL", "4", "1.00", "2026-01-01T00:00:00.000Z");
    run("UPDATE VL_PartInventory SET Reserved = '3' WHERE InventoryID = 'LA-2'");
    run("UPDATE VL_PartInventory SET Reserved = '1' WHERE InventoryID = 'LA-3'");

    const auto one =
        send("POST", "/api/parts/LAMP/promote", QJsonObject{{"moveStock", true}, {"variant", "Colour=Red"}});
    ASSERT_EQ(one.status, 201) << one.body.constData();
    EXPECT_EQ(one.json().value("product").toObject().value("id").toString(), "LAMP-P2");
    EXPECT_EQ(one.json().value("moved").toInt(), 12);
    EXPECT_EQ(one.json().value("lots").toInt(), 2);
    EXPECT_EQ(one.json().value("message").toString(),
              "Lamp is now a product as well, with the variant Colour=Red. 12 pieces of its stock were moved into "
              "the product's stock.");
    EXPECT_EQ(testsupport::QueryRows(*db, "SELECT InventoryID, Quantity, Reserved FROM VL_PartInventory WHERE PartID = "
                                          "'LAMP' ORDER BY InventoryID"),
              testsupport::QueryRows(*db, "SELECT 'LA-1', '0', '0' UNION ALL SELECT 'LA-2', '3.5', '3' UNION ALL "
                                          "SELECT 'LA-3', '1', '1'"));
    EXPECT_EQ(value("SELECT SUM(Quantity) FROM VL_ProductInventory WHERE ProductID = 'LAMP-P2'"), "12");
    EXPECT_EQ(count("VL_ProductStockMovements", "ProductID = 'LAMP-P2' AND Kind = 'promoted'"), 2);

    // Lamp is a product now and no candidate; the measured Oil has no pieces to move.
    const auto candidates = send("GET", "/api/part-promotion/candidates?filter=o*;cord");
    ASSERT_EQ(candidates.status, 200) << candidates.body.constData();
    EXPECT_EQ(candidates.json().value("total").toInt(), 2);
    const QJsonArray rows = candidates.json().value("candidates").toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).toObject().value("id").toString(), "OIL");
    EXPECT_EQ(rows.at(1).toObject().value("free").toString(), "4");
    EXPECT_EQ(rows.at(1).toObject().value("pieces").toInt(), 0);

    // A batch with a part that is a product already makes nothing at all.
    const int productsBefore = count("VL_Products");
    const auto mixed = send("POST", "/api/part-promotion", QJsonObject{{"parts", QJsonArray{"CORD", "LAMP"}}});
    EXPECT_EQ(mixed.status, 409) << mixed.body.constData();
    EXPECT_EQ(errorOf(mixed), "Lamp is a product already. Nothing was made.");
    EXPECT_EQ(count("VL_Products"), productsBefore);
    const auto none = send("POST", "/api/part-promotion", QJsonObject{{"moveStock", false}});
    EXPECT_EQ(errorOf(none), "No part was chosen. Nothing was made.");

    const auto batch = send("POST", "/api/part-promotion",
                            QJsonObject{{"parts", QJsonArray{"CORD", "", "CORD", 7, "OIL"}}, {"moveStock", true}});
    ASSERT_EQ(batch.status, 201) << batch.body.constData();
    EXPECT_EQ(batch.json().value("made").toInt(), 2);
    EXPECT_EQ(batch.json().value("message").toString(),
              "2 parts are now products as well: Cord, Oil. The stock of Oil stays with the part: it is measured, "
              "not counted.");
    EXPECT_EQ(value("SELECT Quantity FROM VL_PartInventory WHERE InventoryID = 'OI-1'"), "4");

    const auto measured = send("POST", "/api/parts/OIL/promote", QJsonObject{{"moveStock", true}});
    EXPECT_EQ(measured.status, 409);
    EXPECT_EQ(errorOf(measured),
              "Oil is measured, not counted, so its stock cannot become a stock of products. It can be made a "
              "product without moving its stock.");
    EXPECT_EQ(send("POST", "/api/parts/NONE/promote", QJsonObject{}).status, 404);
}

// Past the first 500 the rows stop and the total goes on; parts that are products already
// are passed over wherever they sort; a filter's matches come in list order whether they are
// few or more than 5,000; the filter's bounds are checked before anything is read.
TEST_P(MakingApi, CandidatesKeepTheFirstRowsAndCountTheRest)
{
    QString error;
    ASSERT_TRUE(db->BeginTransaction(error)) << error.toStdString();
    QList<QPair<QString, QString>> cogs;
    for (int i = 1; i <= 5100; ++i)
        cogs.append({QStringLiteral("C-%1").arg(i, 4, 10, QLatin1Char('0')),
                     QStringLiteral("Cog %1").arg(i, 4, 10, QLatin1Char('0'))});
    ASSERT_NO_FATAL_FAILURE(addParts(*db, cogs));
    // Cog 0001 to Cog 0010 are products already, and so is a part that is gone.
    for (int i = 1; i <= 10; ++i) {
        const QString id = QStringLiteral("C-%1").arg(i, 4, 10, QLatin1Char('0'));
        product(QStringLiteral("PR") + id);
        partRow(*db, QStringLiteral("PR") + id, id, i == 1 ? "1.000" : "1");
    }
    // Its name folds to "k-ring": the Kelvin sign, which no LIKE takes for a k.
    addPart(*db, "KR", true, QString::fromUtf8("\u212A-Ring"));
    product("GHOST");
    partRow(*db, "GHOST", "NO-SUCH-PART", "1");
    ASSERT_TRUE(db->Commit(error)) << error.toStdString();
    partLot("CO-11", "C-0011", "3", "1.00", "2026-01-01T00:00:00.000Z");
    run("UPDATE VL_PartInventory SET Reserved = '1' WHERE InventoryID = 'CO-11'");

    const auto all = send("GET", "/api/part-promotion/candidates");
    ASSERT_EQ(all.status, 200) << all.body.constData();
    EXPECT_EQ(all.json().value("total").toInt(), 5103 - 10);
    const QJsonArray rows = all.json().value("candidates").toArray();
    ASSERT_EQ(rows.size(), 500);
    EXPECT_EQ(rows.at(0).toObject().value("id").toString(), "AXLE");
    EXPECT_EQ(rows.at(1).toObject().value("id").toString(), "BOLT");
    EXPECT_EQ(rows.at(2).toObject().value("id").toString(), "C-0011");
    EXPECT_EQ(rows.at(2).toObject().value("free").toString(), "2");
    EXPECT_EQ(rows.at(2).toObject().value("pieces").toInt(), 2);
    EXPECT_EQ(rows.at(499).toObject().value("id").toString(), "C-0508");

    const struct
    {
        QByteArray filter;
        int total;
        int rows;
        const char *last; // the last row's part
    } filters[] = {
        {"cog%2000*", 89, 89, "C-0099"},
        {"K-RING", 1, 1, "KR"},
        {"k%3Fr*", 1, 1, "KR"},                                           // Cog 0011 to Cog 0099
        {"bolt;%20BOLT%20;;%20,axle", 2, 2, "BOLT"},                      // repeated and empty pieces drop out
        {"c-0%3F%3F1,%20COG", 5090, 500, "C-0510"},                       // every cog but the products
        {"", 5093, 500, "C-0508"},                                        // the empty filter, given
        {"%20;%20", 5093, 500, "C-0508"},                                 // only blanks and separators
        {"x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;axle", 1, 1, "AXLE"}, // 21 pieces, 2 distinct
    };
    for (const auto &c : filters) {
        const auto reply = send("GET", "/api/part-promotion/candidates?filter=" + c.filter);
        ASSERT_EQ(reply.status, 200) << c.filter.constData() << reply.body.constData();
        EXPECT_EQ(reply.json().value("total").toInt(), c.total) << c.filter.constData();
        // In list order whether the matches were few (put in order by their keys) or many.
        const QJsonArray found = reply.json().value("candidates").toArray();
        ASSERT_EQ(found.size(), c.rows) << c.filter.constData();
        EXPECT_EQ(found.last().toObject().value("id").toString(), c.last) << c.filter.constData();
    }

    QByteArray pieces;
    for (int i = 0; i < 21; ++i)
        pieces += "p" + QByteArray::number(i) + ";";
    QElapsedTimer timer;
    timer.start();
    const struct
    {
        const char *name;
        QByteArray filter;
    } refused[] = {
        {"201 characters", QByteArray(201, 'a')},
        {"21 pieces", pieces},
        {"60 KB", QByteArray(60000 / 4, 'a') + QByteArray(60000 / 4, ';') + QByteArray(60000 / 2, '*')},
    };
    for (const auto &c : refused) {
        const auto reply = send("GET", "/api/part-promotion/candidates?filter=" + c.filter);
        EXPECT_EQ(reply.status, 400) << c.name;
        EXPECT_EQ(errorOf(reply), "A filter can have at most 200 characters and 20 pieces.") << c.name;
    }
    // The old matching took minutes for the last one.
    EXPECT_LT(timer.elapsed(), 5000);
}

// A product of many part lines is read in a few statements, whatever the number of lines.
TEST_P(MakingApi, MakeNeedsReadsTheLinesInGroups)
{
    product("WIDE");
    QString error;
    ASSERT_TRUE(db->BeginTransaction(error)) << error.toStdString();
    QList<QPair<QString, QString>> wheels;
    for (int i = 1; i <= 1200; ++i) {
        const QString id = QStringLiteral("W-%1").arg(i, 4, 10, QLatin1Char('0'));
        if (i % 100 != 0) // every hundredth part is gone
            wheels.append({id, QStringLiteral("Wheel %1").arg(i, 4, 10, QLatin1Char('0'))});
        partRow(*db, "WIDE", id, "2");
    }
    ASSERT_NO_FATAL_FAILURE(addParts(*db, wheels));
    ASSERT_TRUE(db->Commit(error)) << error.toStdString();
    partLot("W-1", "W-0001", "5", "1.00", "2026-01-01T00:00:00.000Z");
    partLot("W-2", "W-0001", "6", "1.00", "2026-01-02T00:00:00.000Z");
    testsupport::FailingConnection counting(*db);
    QList<ProductMakeNeed> needs;
    int canMake = -1;
    ASSERT_EQ(CDBAccess_ProductInventory::MakeNeeds(counting, "WIDE", 3, needs, canMake, error), DBResult::Done)
        << error.toStdString();
    // The product, its part and component rows, then the lots and the names, a group each.
    EXPECT_LE(counting.statements.size(), 3 + 2 * ((1200 + KeyGroupSize - 1) / KeyGroupSize));
    ASSERT_EQ(needs.size(), 1200);
    EXPECT_EQ(canMake, 0);
    const auto first =
        std::find_if(needs.cbegin(), needs.cend(), [](const ProductMakeNeed &need) { return need.PartID == "W-0001"; });
    ASSERT_NE(first, needs.cend());
    EXPECT_EQ(first->PartName, "Wheel 0001");
    EXPECT_EQ(first->Free, "11");
    EXPECT_EQ(first->Needed, "6");
    EXPECT_FALSE(first->Short);
    // A part that is gone stands as its ID, with no unit, and sorts by it: before the wheels.
    EXPECT_EQ(needs.at(0).PartID, "W-0100");
    const auto gone =
        std::find_if(needs.cbegin(), needs.cend(), [](const ProductMakeNeed &need) { return need.PartID == "W-0100"; });
    ASSERT_NE(gone, needs.cend());
    EXPECT_EQ(gone->PartName, "W-0100");
    EXPECT_EQ(gone->Unit, "");
    EXPECT_EQ(gone->Free, "0");
    EXPECT_TRUE(gone->Short);
}

// What making a product takes made a few keys a step (its names and lots read a group at a time)
// is byte for byte the answer of the lines worked out at once, written as compact JSON; the
// server answers the same.
TEST_P(MakingApi, MakeNeedsMadeAStepAtATimeIsTheAnswerWorkedOutAtOnce)
{
    product("WIDE");
    QString error;
    ASSERT_TRUE(db->BeginTransaction(error)) << error.toStdString();
    QList<QPair<QString, QString>> wheels;
    for (int i = 1; i <= 300; ++i) {
        const QString id = QStringLiteral("W-%1").arg(i, 4, 10, QLatin1Char('0'));
        // Names that repeat, in both cases; every 50th part is gone.
        if (i % 50 != 0)
            wheels.append({id, QString::fromLatin1(i % 2 ? "Wheel %1" : "WHEEL %1").arg(i * 37 % 40)});
        partRow(*db, "WIDE", id, i % 7 ? "0.5" : "0");
    }
    ASSERT_NO_FATAL_FAILURE(addParts(*db, wheels));
    ASSERT_TRUE(db->Commit(error)) << error.toStdString();
    for (int i = 1; i <= 300; i += 3)
        partLot(QStringLiteral("WL-%1").arg(i), QStringLiteral("W-%1").arg(i, 4, 10, QLatin1Char('0')), "4", "1.00",
                "2026-01-01T00:00:00.000Z");

    QList<ProductMakeNeed> needs;
    int canMake = -1;
    ASSERT_EQ(CDBAccess_ProductInventory::MakeNeeds(*db, "WIDE", 3, needs, canMake, error), DBResult::Done)
        << error.toStdString();
    QJsonArray lines;
    for (const ProductMakeNeed &need : std::as_const(needs))
        lines.append(QJsonObject{{"free", need.Free},
                                 {"needed", need.Needed},
                                 {"partId", need.PartID},
                                 {"partName", need.PartName},
                                 {"short", need.Short},
                                 {"unit", need.Unit}});
    const QByteArray atOnce =
        QJsonDocument(QJsonObject{{"canMake", canMake}, {"needs", lines}, {"productId", "WIDE"}, {"quantity", 3}})
            .toJson(QJsonDocument::Compact);

    CMakeNeedsWriter writer(*db, "WIDE", 3, 3);
    writer.SetKeyGroup(16);
    int units = 0;
    while (!writer.Done()) {
        // A step of no time is one unit.
        ASSERT_TRUE(writer.Step(0, error)) << error.toStdString();
        ASSERT_LT(++units, 1000);
    }
    EXPECT_EQ(writer.Result(), DBResult::Done);
    // The names and the lots of 300 parts, 16 keys a read.
    EXPECT_GE(units, 2 * 300 / 16);
    EXPECT_EQ(writer.TakeBody(), atOnce);
    const auto reply = send("GET", "/api/products/WIDE/make-needs?quantity=3");
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_EQ(reply.body, atOnce);
}

// The lines of what making pieces takes, from a bill and the free stock of its parts.
TEST(MakeNeedsOfFreeStock, LinesByNameAndThePiecesTheFreeStockMakes)
{
    MakeNeedsBill bill;
    bill.Product.ID = "PR-1";
    bill.Product.Name = "Crate";
    // Thousandths a piece: 2 boards, half a tin of glue, none of a tool, 1 nail.
    bill.Lines = {{"B", "board", "pcs", 2000},
                  {"G", "Glue", "l", 500},
                  {"T", "tool", "", 0},
                  {"N", "nail", "pcs", 1000}};
    const QHash<QString, qint64> free = {{"B", 7000}, {"G", 2250}, {"T", 1000}};
    const struct
    {
        int count;
        QString needed; // of B, G, N, T in the order of their names
        QString shorts;
        int canMake;
    } cases[] = {
        // The nails (none free) make none; without limits a line of none needed is not short.
        {2, "4 1 2 0", "--S-", 0},
        {0, "0 0 0 0", "----", 0},
        {5, "10 2.5 5 0", "SSS-", 0},
    };
    for (const auto &c : cases) {
        QList<ProductMakeNeed> needs;
        int makeable = -1;
        QString error;
        ASSERT_EQ(MakeNeedsOfFreeStock(bill, free, c.count, needs, makeable, error), DBResult::Done);
        QStringList names, needed, frees;
        QString shorts;
        for (const ProductMakeNeed &need : std::as_const(needs)) {
            names.append(need.PartName);
            needed.append(need.Needed);
            frees.append(need.Free);
            shorts.append(need.Short ? QLatin1Char('S') : QLatin1Char('-'));
        }
        EXPECT_EQ(names.join(' '), "board Glue nail tool") << c.count;
        EXPECT_EQ(needed.join(' '), c.needed) << c.count;
        EXPECT_EQ(frees.join(' '), "7 2.25 0 1") << c.count;
        EXPECT_EQ(shorts, c.shorts) << c.count;
        EXPECT_EQ(makeable, c.canMake) << c.count;
    }

    // With the nails in stock the boards limit it (3 of 7); a bill of no limiting line makes none.
    QHash<QString, qint64> stocked = free;
    stocked.insert("N", 50000);
    QList<ProductMakeNeed> needs;
    int makeable = -1;
    QString error;
    ASSERT_EQ(MakeNeedsOfFreeStock(bill, stocked, 1, needs, makeable, error), DBResult::Done);
    EXPECT_EQ(makeable, 3);
    MakeNeedsBill tools = bill;
    tools.Lines = {{"T", "tool", "", 0}};
    ASSERT_EQ(MakeNeedsOfFreeStock(tools, stocked, 1, needs, makeable, error), DBResult::Done);
    EXPECT_EQ(makeable, 0);
    // Plenty of a part: no more than a making may ask for.
    MakeNeedsBill dust = bill;
    dust.Lines = {{"D", "dust", "g", 1}};
    ASSERT_EQ(MakeNeedsOfFreeStock(dust, {{"D", qint64(1) << 40}}, 1, needs, makeable, error), DBResult::Done);
    EXPECT_EQ(makeable, MakingLimits::MaxPieces);
    // A need past what 64 bits hold refuses the whole answer, naming the product.
    MakeNeedsBill huge = bill;
    huge.Lines.append({"H", "heap", "", std::numeric_limits<qint64>::max() / 2});
    EXPECT_EQ(MakeNeedsOfFreeStock(huge, free, 3, needs, makeable, error), CheckedWrite::Refused);
    EXPECT_EQ(error, "The bill of parts of Crate is too large to count.");
}

TEST(PromotionFilter, PiecesMatchByContainingOrByPattern)
{
    const struct
    {
        const char *filter;
        const char *text;
        bool matches;
    } cases[] = {
        {"", "anything", true},     {" ; , ", "anything", true}, {"amp", "Lamp", true},  {"AMP", "lamp", true},
        {"l*p", "Lamp", true},      {"l*p", "Lamps", false},     {"l?mp", "Lamp", true}, {"l?p", "Lamp", false},
        {"x, amp", "Lamp", true},   {"x;y", "Lamp", false},      {"*", "", true},        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbYcZ", false}, {"*", "*a", true},           {"a*", "a*b", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesFilterTerms(c.filter, c.text), c.matches) << c.filter << " / " << c.text;
}

TEST_P(MakingApi, MakingAndPromotionJoinTheCallersTransaction)
{
    const QString parts = partStock();
    const QString products = productStock();
    const int catalogue = count("VL_Products");
    addPart(*db, "LAMP", true, "Lamp");
    partLot("LA-1", "LAMP", "2", "1.00", "2026-01-01T00:00:00.000Z");
    const QString withLamp = partStock();
    {
        CDBTransaction caller(*db);
        ASSERT_TRUE(caller.Ok()) << caller.Error().toStdString();
        CDBRecord_ProductInventory made;
        QString error;
        ASSERT_EQ(CDBAccess_ProductInventory::Make(*db, "P", 2, {}, "", "2026-02-01T00:00:00.000Z", made, error),
                  DBResult::Done)
            << error.toStdString();
        PromotionResult promoted;
        ASSERT_EQ(CDBAccess_ProductInventory::PromotePart(*db, "LAMP", true, "", "2026-02-01T00:00:00.000Z", promoted,
                                                          error),
                  DBResult::Done)
            << error.toStdString();
        EXPECT_EQ(promoted.Moved, 2);
        EXPECT_NE(partStock(), withLamp);
        // The caller gives up: nothing of either stays.
    }
    EXPECT_EQ(partStock(), withLamp);
    EXPECT_EQ(productStock(), products);
    EXPECT_EQ(count("VL_Products"), catalogue);
    EXPECT_NE(parts, withLamp);
}

// The candidates of random filters (pieces of the parts' own texts in another case, patterns,
// pieces of one or two characters, characters whose folding is not LOWER's, control
// characters) are those of matching every part in list order, the first 500 and the count.
TEST_P(MakingApi, FilteredCandidatesAreThoseOfMatchingEveryPart)
{
    const QStringList words{"washer",
                            "WASHER",
                            QString::fromUtf8("wa\u017Fher"),
                            QString::fromUtf8("\u212Aey"),
                            "key",
                            "KEY",
                            "bolt",
                            QString::fromUtf8("Stra\u00DFe"),
                            "STRASSE",
                            QString::fromUtf8("\u03C3\u03AF\u03B3\u03BC\u03B1"),
                            QString::fromUtf8("\u03A3\u038A\u0393\u039C\u0391\u03C2"),
                            QString::fromUtf8("\u00C9clair"),
                            "hex",
                            "m6 x 10",
                            "50%_off",
                            "a\"b!",
                            "x*y",
                            "q?r",
                            QString::fromUtf8("\u0130stanbul"),
                            "Hex Nut",
                            "Tab\tStop",
                            "Bell\x07Ring"};
    QRandomGenerator random(41);
    const auto pick = [&random](const QStringList &from) { return from.at(int(random.bounded(from.size()))); };
    const auto text = [&] {
        QStringList parts;
        const int count = 1 + int(random.bounded(3));
        for (int i = 0; i < count; ++i)
            parts.append(random.bounded(4) == 0 ? QString::number(random.bounded(100)) : pick(words));
        return parts.join(QLatin1Char(' '));
    };
    QString error;
    ASSERT_TRUE(db->BeginTransaction(error)) << error.toStdString();
    QStringList texts;
    QList<QHash<QString, QVariant>> rows;
    QStringList madeOf;
    for (int i = 0; i < 1400; ++i) {
        const QString id = QStringLiteral("R-%1%2").arg(i).arg(random.bounded(3) == 0 ? "-KEY" : "");
        // Most are washers: more of them fit than the answer holds.
        const QString name = random.bounded(2) == 0 ? QStringLiteral("Washer ") + text() : text();
        const QString number = random.bounded(2) == 0 ? text() : QStringLiteral("N%1").arg(i);
        rows.append({{"PartID", id}, {"Name", name}, {"PartNumber", number}, {"WholeUnits", 1}});
        texts << id << name << number;
        if (i % 97 == 0)
            madeOf.append(id);
    }
    ASSERT_TRUE(mediatest::insertFilledRows(*db, PartsTableTemplate(), rows, error)) << error.toStdString();
    for (const QString &id : madeOf) {
        product(QStringLiteral("PR") + id);
        partRow(*db, QStringLiteral("PR") + id, id, "1");
    }
    ASSERT_TRUE(db->Commit(error)) << error.toStdString();

    // The plain matching: every part read in list order and matched here.
    const CDBQueryResult all =
        db->Exec(QStringLiteral("SELECT PartID, Name, PartNumber FROM VL_Parts ORDER BY LOWER(Name), Name, PartID"));
    ASSERT_TRUE(all.Ok) << all.Error.toStdString();
    QSet<QString> products;
    ASSERT_TRUE(CDBAccess_ProductInventory::PartsThatAreProducts(*db, products, error)) << error.toStdString();

    const auto piece = [&] {
        const QString from = pick(texts);
        const int length = 1 + int(random.bounded(qMin<qsizetype>(from.size(), 9)));
        QString cut = from.mid(random.bounded(from.size() - length + 1), length).trimmed();
        switch (random.bounded(7)) {
        case 5:
            cut = from.left(length) + QLatin1Char('*');
            break;
        case 0:
            cut = cut.toUpper();
            break;
        case 1:
            cut = QLatin1Char('*') + cut + QLatin1Char('*');
            break;
        case 2:
            cut = cut + QLatin1Char('*');
            break;
        case 3:
            if (cut.size() > 3)
                cut[int(random.bounded(cut.size()))] = QLatin1Char('?');
            cut = QLatin1Char('*') + cut + QLatin1Char('*');
            break;
        default:
            break;
        }
        return cut.remove(QLatin1Char(';')).remove(QLatin1Char(','));
    };
    // Where the index shows a dotted capital I lowered ("i" and a combining dot).
    const QStringList lowered{"r i", "washer i", QString::fromUtf8("i\u0307st"), "ist", "i*", "*r i*"};
    for (int round = 0; round < 150 + lowered.size(); ++round) {
        QStringList pieces{round >= 150 ? lowered.at(round - 150) : piece()};
        while (round < 150 && random.bounded(3) == 0)
            pieces.append(piece());
        const QString filter = pieces.join(random.bounded(2) == 0 ? QLatin1Char(';') : QLatin1Char(','));
        const CPromotionFilter terms(filter);
        QStringList expected;
        int expectedTotal = 0;
        for (int row = 0; row < all.Rows.size(); ++row) {
            const QString id = RowText(all, row, 0);
            if (products.contains(id)
                || !(terms.Matches(id.toCaseFolded()) || terms.Matches(RowText(all, row, 1).toCaseFolded())
                     || terms.Matches(RowText(all, row, 2).toCaseFolded())))
                continue;
            if (++expectedTotal <= PromotionLimits::MaxCandidates)
                expected.append(id);
        }
        QList<PromotionCandidate> rows;
        unsigned int total = 0;
        ASSERT_TRUE(CDBAccess_ProductInventory::PromotionCandidates(*db, filter, rows, total, error))
            << error.toStdString();
        QStringList found;
        for (const PromotionCandidate &candidate : rows)
            found.append(candidate.ID);
        EXPECT_EQ(int(total), expectedTotal) << filter.toStdString();
        EXPECT_EQ(found, expected) << filter.toStdString();
        // Made in slices (each step of no time: one read), the same rows and total.
        CPromotionMatchSlices slices(*db, filter);
        int steps = 0;
        while (!slices.Done() && steps++ < 100)
            ASSERT_TRUE(slices.Step(0, error)) << error.toStdString();
        ASSERT_TRUE(slices.Done());
        EXPECT_GT(steps, 2); // the products, then more than one batch of the parts
        found.clear();
        for (const PromotionCandidate &candidate : std::as_const(slices.Rows))
            found.append(candidate.ID);
        EXPECT_EQ(int(slices.Total), expectedTotal) << filter.toStdString();
        EXPECT_EQ(found, expected) << filter.toStdString();
    }
}

// The candidates of a filter read over every part (or on SQLite the matches of the parts' index):
// the parts walked in slices over a state of their own, so a health request sent beside the walk waits
// about a slice, not the walk (judged against the same walk's own time in this run, each batch
// made slow here as on a large catalogue); on each database the rows and total are those of the
// whole matching, before and after a write of several parts.
TEST_P(MakingApi, CandidatesOfEveryPartAreWalkedBesideOtherRequests)
{
    QString error;
    ASSERT_TRUE(db->BeginTransaction(error)) << error.toStdString();
    QList<QPair<QString, QString>> cogs;
    for (int i = 1; i <= 5100; ++i)
        cogs.append({QStringLiteral("C-%1").arg(i, 4, 10, QLatin1Char('0')),
                     QStringLiteral("Cog %1").arg(i, 4, 10, QLatin1Char('0'))});
    ASSERT_NO_FATAL_FAILURE(addParts(*db, cogs));
    for (int i = 1; i <= 10; ++i) {
        const QString id = QStringLiteral("C-%1").arg(i * 7, 4, 10, QLatin1Char('0'));
        product(QStringLiteral("PR") + id);
        partRow(*db, QStringLiteral("PR") + id, id, "1");
    }
    ASSERT_TRUE(db->Commit(error)) << error.toStdString();
    const bool postgres = GetParam() == testsupport::DbBackend::Postgres;
    const QString batchRead = QStringLiteral("SELECT PartID, Name, PartNumber, Unit, WholeUnits, LOWER(Name)");
    const auto batches = [&] { return faulty->count(batchRead); };
    faulty->hook = [&](const QString &sql, const QVariantList &) -> std::optional<CDBQueryResult> {
        if (sql.startsWith(batchRead))
            QThread::msleep(20);
        return std::nullopt;
    };
    // The route's answer, and the whole matching's on the test's own connection: total and rows.
    const auto answerOf = [](const testsupport::HttpReply &reply) {
        EXPECT_EQ(reply.status, 200) << reply.body.left(300).constData();
        QStringList rows;
        for (const QJsonValue &row : reply.json().value("candidates").toArray())
            rows.append(row.toObject().value("id").toString() + QLatin1Char('=')
                        + row.toObject().value("free").toString());
        return QString::number(reply.json().value("total").toInt(-1)) + QLatin1Char(':') + rows.join(QLatin1Char('|'));
    };
    const auto whole = [&](const QString &filter) {
        QList<PromotionCandidate> rows;
        unsigned int total = 0;
        QString failed;
        EXPECT_TRUE(CDBAccess_ProductInventory::PromotionCandidates(*db, filter, rows, total, failed))
            << failed.toStdString();
        QStringList listed;
        for (const PromotionCandidate &row : std::as_const(rows))
            listed.append(row.ID + QLatin1Char('=') + row.Free);
        return QString::number(total) + QLatin1Char(':') + listed.join(QLatin1Char('|'));
    };

    // The walk's own time, asked alone.
    QElapsedTimer timer;
    timer.start();
    const testsupport::HttpReply alone = send("GET", "/api/part-promotion/candidates?filter=c?0*");
    const qint64 walkMs = timer.elapsed();
    EXPECT_EQ(answerOf(alone).toStdString(), whole("c?0*").toStdString());
    EXPECT_EQ(alone.json().value("total").toInt(), 999 - 10); // C-0001 to C-0999 but the products
    EXPECT_GT(batches(), 1);

    // Health beside the walk of other filters: a pattern the trigram index bounds, a piece it
    // cannot, a pattern it cannot bound. On SQLite the first reads few rows of the index and the
    // second is counted from the parts' piece counts: both answered at once.
    auto walker = server->httpsClient();
    auto prober = server->httpsClient();
    ASSERT_TRUE(walker->connectToServer()) << walker->lastError().toStdString();
    ASSERT_TRUE(prober->connectToServer()) << prober->lastError().toStdString();
    for (const char *filter : {"*cog*", "c-", "c?1*"}) {
        SCOPED_TRACE(filter);
        const int batchesBefore = batches();
        ASSERT_TRUE(walker->sendHead(
            testsupport::apiCall("GET", QByteArray("/api/part-promotion/candidates?filter=") + filter, token)));
        qint64 longestHealthMs = 0;
        for (int probe = 0; probe < 8; ++probe) {
            timer.restart();
            const testsupport::HttpReply health = prober->request(testsupport::apiCall("GET", "/api/health"));
            longestHealthMs = qMax(longestHealthMs, timer.elapsed());
            EXPECT_EQ(health.status, 200);
        }
        EXPECT_EQ(answerOf(walker->readReply()).toStdString(), whole(QString::fromLatin1(filter)).toStdString());
        const bool atOnce = !postgres && qstrcmp(filter, "c?1*") != 0;
        EXPECT_EQ(batches() - batchesBefore > 1, !atOnce);
        if (!atOnce) {
            EXPECT_LT(longestHealthMs, walkMs / 2) << "the walk alone took " << walkMs << " ms";
        }
    }

    // Two parts renamed in one transaction (not brought up to date one part at a time), a lot of
    // a match added (its free stock), the unfiltered list: the whole matching's answers.
    ASSERT_TRUE(db->BeginTransaction(error)) << error.toStdString();
    run(QStringLiteral("UPDATE VL_Parts SET Name = 'Axle cog' WHERE PartID = 'C-0100'"));
    run(QStringLiteral("UPDATE VL_Parts SET Name = 'Wheel' WHERE PartID = 'C-0002'"));
    ASSERT_TRUE(db->Commit(error)) << error.toStdString();
    partLot("CO-3", "C-0003", "4", "1.00", "2026-01-01T00:00:00.000Z");
    for (const char *filter : {"cog", "c-", "*cog*", "c?0*", "c?1*", ""}) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(answerOf(send("GET", QByteArray("/api/part-promotion/candidates?filter=") + filter)).toStdString(),
                  whole(QString::fromLatin1(filter)).toStdString());
    }
}
