// The make list over a large catalogue: 100,000 parts in stock, 1,000 sub-products of 100
// parts each, and 2,000 products with a stock level, each made of 5 sub-products that other
// products share and 3 parts of its own. Every product is short of parts, so each row asks
// what it needs twice. The bill of parts of each product is worked out once per list.
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/schemabuild.h"
#include "server/db/tables.h"
#include "server/db/tabletemplate.h"
#include "server/db/transaction.h"
#include "server/stock/stocklevels.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int Parts = 100000;
constexpr int SubProducts = 1000;
constexpr int PartsPerSubProduct = Parts / SubProducts;
constexpr int Products = 2000;
constexpr int SubProductsPerProduct = 5;
constexpr int OwnPartsPerProduct = 3;
// Rows per INSERT, so that seeding takes seconds, not minutes.
constexpr int Batch = 200;

// Collects rows of one table and writes them a batch at a time; the columns it is not given
// that must not be NULL get an empty text or 0.
class Inserter
{
public:
    Inserter(IDatabaseConnection &db, const CDatabaseTableTemplate &table, const QStringList &given) : db(db)
    {
        QStringList names = given;
        for (const CDatabaseTableColumn &column : table.Columns) {
            if (given.contains(column.Name) || column.Nullable)
                continue;
            names.append(column.Name);
            const int code = column.Type;
            defaults.append(code >= 1 && code <= 11 ? QVariant(0) : QVariant(QStringLiteral("")));
        }
        head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table.Name, names.join(','));
        one = QStringLiteral("(") + QStringList(names.size(), QStringLiteral("?")).join(',') + ')';
    }
    ~Inserter() { flush(); }

    void add(const QVariantList &row)
    {
        values.append(row);
        values.append(defaults);
        if (++rows == Batch)
            flush();
    }
    void flush()
    {
        if (rows == 0)
            return;
        const CDBQueryResult result = db.Exec(head + QStringList(rows, one).join(','), values);
        if (!result.Ok)
            std::fprintf(stderr, "seeding failed: %s\n", qPrintable(result.Error));
        values.clear();
        rows = 0;
    }

private:
    IDatabaseConnection &db;
    QString head;
    QString one;
    QVariantList defaults;
    QVariantList values;
    int rows = 0;
};

QString id(const char *prefix, int n)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(n, 6, 10, QLatin1Char('0'));
}

bool seed(IDatabaseConnection &db)
{
    CDBTransaction transaction(db);
    {
        Inserter parts(db, PartsTableTemplate(), {"PartID", "Name", "WholeUnits"});
        Inserter lots(db, PartInventoryTableTemplate(), {"InventoryID", "PartID", "Quantity", "Reserved"});
        for (int n = 0; n < Parts; ++n) {
            parts.add({id("P", n), QStringLiteral("Part %1").arg(n), 0});
            lots.add({id("L", n), id("P", n), QStringLiteral("%1.5").arg(n % 50), QStringLiteral("0")});
        }
    }
    {
        Inserter products(db, ProductsTableTemplate(), {"ID", "Name", "StockLevel"});
        Inserter partRows(db, ProductPartsTableTemplate(), {"ID", "ProductID", "PartID", "Quantity"});
        Inserter components(db, ProductComponentsTableTemplate(), {"ID", "ProductID", "ComponentID", "Quantity"});
        int rowId = 0;
        for (int s = 0; s < SubProducts; ++s) {
            products.add({id("S", s), QStringLiteral("Sub %1").arg(s), QString()});
            for (int p = 0; p < PartsPerSubProduct; ++p)
                partRows.add(
                    {id("R", ++rowId), id("S", s), id("P", s * PartsPerSubProduct + p), QStringLiteral("0.25")});
        }
        for (int n = 0; n < Products; ++n) {
            products.add({id("M", n), QStringLiteral("Product %1").arg(n), QStringLiteral("20")});
            for (int c = 0; c < SubProductsPerProduct; ++c)
                components.add({id("C", ++rowId), id("M", n), id("S", (n * 7 + c * 131) % SubProducts), "2"});
            for (int p = 0; p < OwnPartsPerProduct; ++p)
                partRows.add({id("R", ++rowId), id("M", n), id("P", (n * 37 + p * 997) % Parts), QStringLiteral("3")});
        }
    }
    return transaction.Commit();
}

void BM_MakeList(benchmark::State &state)
{
    QTemporaryDir folder;
    CDatabaseSettings settings;
    settings.Driver = QStringLiteral("QSQLITE");
    settings.DatabaseName = folder.filePath(QStringLiteral("makelist.sqlite"));
    std::unique_ptr<IDatabaseConnection> db = CreateDatabaseConnection(settings);
    QString error;
    if (!db->Open(error) || !PrepareDatabaseSchema(*db, error) || !seed(*db)) {
        state.SkipWithError(qPrintable(QStringLiteral("no database: %1").arg(error)));
        return;
    }
    QList<MakeListRow> rows;
    for (auto _ : state) {
        if (!BuildMakeList(*db, rows, error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows.size());
}

} // namespace

BENCHMARK(BM_MakeList)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
