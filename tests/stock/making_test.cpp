#include "partstockfixture.h"
#include "stockfixture.h"

#include "server/db/amounts.h"
#include "server/db/tables.h"
#include "server/stock/billofparts.h"
#include "server/stock/making.h"
#include "server/stock/promotion.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRandomGenerator>

#include <functional>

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
    for (int round = 0; round < 12; ++round) {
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
        structure.store(*db);
        for (int p = 0; p < products; ++p) {
            const QString id = prefix + QString::number(p);
            PartQuantities expected;
            QStringList path;
            ASSERT_TRUE(walkEveryLine(structure, id, 2, path, expected));
            EXPECT_EQ(bill(id, 2), expected) << "round " << round << ", product " << p;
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
