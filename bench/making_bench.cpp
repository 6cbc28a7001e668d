// What making one piece takes, on a structure of 12 levels whose products share their
// sub-products: every product of a level contains every product of the next, so the top
// is reached along width^11 lines of descent. Each product should be read once, so the
// time should grow with the number of products, not with the lines of descent.
//
//   build/bench/bench_making [--benchmark_filter=...]
#include "server/catalogue/component.h"
#include "server/catalogue/part.h"
#include "server/catalogue/product.h"
#include "server/catalogue/productpart.h"
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/schemabuild.h"
#include "server/stock/making.h"
#include "server/stock/partlot.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Levels are numbered 0 to 11. Level 0 holds only TOP, so a width of w gives 1 + 11w products, and
// there are 11 steps from TOP down to the last level.
constexpr int Levels = 12;
const QString Date = QStringLiteral("2026-01-01T00:00:00Z");

// Seed uses this both for the ID of a product it inserts and for the ComponentID of a line that
// points one level down, so the two agree without a lookup. The index is ignored at level 0, which
// has a single product.
QString ProductName(int level, int index)
{
    return level == 0 ? QStringLiteral("TOP") : QStringLiteral("L%1-%2").arg(level).arg(index);
}

// Writes the structure from the top down, so a component line names products that are inserted
// only when the loop reaches the next level. The first failed insert ends the seeding and leaves
// the earlier rows in place.
bool Seed(IDatabaseConnection &db, int width, QString &error)
{
    for (const QString &partId : {QStringLiteral("X"), QStringLiteral("Y")}) {
        CDBRecord_Part part;
        part.PartID = partId;
        part.Name = partId;
        part.DateAdded = Date;
        CDBRecord_PartInventory lot;
        lot.InventoryID = partId + QStringLiteral("-LOT");
        lot.PartID = partId;
        // Enough for the widest run: one TOP at width 4 needs 4^11 × 0.001 = 4194.304 of X, and
        // 5592.405 of Y, which every level adds to.
        lot.Quantity = QStringLiteral("999999");
        lot.UnitCost = QStringLiteral("0.01");
        lot.DateAdded = Date;
        if (CDBAccess_Parts::Insert(db, part, error) != DBResult::Done
            || CDBAccess_PartInventory::InsertWithMovement(db, lot, QString(), QString(), Date, error)
                   != StockWrite::Done)
            return false;
    }
    // Part lines and component lines draw on the same counter, so a number is used once across
    // both the PP and PC IDs.
    int rows = 0;
    for (int level = 0; level < Levels; ++level) {
        for (int index = 0; index < (level == 0 ? 1 : width); ++index) {
            CDBRecord_Product product;
            product.ID = ProductName(level, index);
            product.Name = product.ID;
            product.DateAdded = Date;
            if (CDBAccess_Products::Insert(db, product, error) != DBResult::Done)
                return false;
            QStringList parts = {QStringLiteral("Y")};
            // Only the last level uses X, so its total need can be found only by going down
            // through all the levels.
            if (level == Levels - 1)
                parts.append(QStringLiteral("X"));
            for (const QString &partId : parts) {
                CDBRecord_ProductPart line;
                line.ID = QStringLiteral("PP%1").arg(++rows);
                line.OwnerTable = QStringLiteral("products");
                line.OwnerID = product.ID;
                line.PartID = partId;
                line.Quantity = QStringLiteral("0.001");
                line.DateAdded = Date;
                if (CDBAccess_ProductParts::Insert(db, line, error) != DBResult::Done)
                    return false;
            }
            // The last level gets no components, which ends the structure. At width 3 this writes
            // 3 lines for TOP and 9 for each of levels 1 to 10, 93 in all.
            for (int next = 0; level + 1 < Levels && next < width; ++next) {
                CDBRecord_ProductComponent line;
                line.ID = QStringLiteral("PC%1").arg(++rows);
                line.OwnerTable = QStringLiteral("products");
                line.OwnerID = product.ID;
                line.ComponentID = ProductName(level + 1, next);
                line.Quantity = QStringLiteral("1");
                line.DateAdded = Date;
                if (CDBAccess_ProductComponents::Insert(db, line, error) != DBResult::Done)
                    return false;
            }
        }
    }
    return true;
}

void BM_MakeNeedsOfSharedLevels(benchmark::State &state)
{
    const int width = int(state.range(0));
    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its folder is removed.
    QTemporaryDir folder;
    CDatabaseSettings settings;
    settings.Driver = QStringLiteral("QSQLITE");
    settings.DatabaseName = folder.filePath(QStringLiteral("making.sqlite"));
    auto db = CreateDatabaseConnection(settings);
    QString error;
    if (!db->Open(error) || !PrepareDatabaseSchema(*db, error) || !Seed(*db, width, error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    // Opening, schema and seeding are done by now and stay out of the measured time. Each round
    // starts with an empty list.
    for (auto _ : state) {
        QList<ProductMakeNeed> needs;
        int makeable = 0;
        if (CDBAccess_ProductInventory::MakeNeeds(*db, QStringLiteral("TOP"), 1, needs, makeable, error)
            != DBResult::Done) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        benchmark::DoNotOptimize(makeable);
    }
    // 23, 34 and 45 products for widths 2, 3 and 4, to set beside the times.
    state.counters["products"] = 1 + width * (Levels - 1);
}

} // namespace

// 2, 3 and 4 products per level: 2^11, 3^11 and 4^11 lines of descent.
BENCHMARK(BM_MakeNeedsOfSharedLevels)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The database drivers are plugins, found through the application.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows, so whatever is left is a mistyped option and ends
    // the run before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
