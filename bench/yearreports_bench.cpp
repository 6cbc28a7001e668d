// The yearly machine load and waste report over a seeded year: 50,000 machine-time rows over
// 200 machines, and 50,000 waste entries of 10,000 assemblies in 500 jobs, a fifth of them
// superseded by an entry of their job. Each report runs beside its floor: the bare year
// statement (and, for the waste, one read of the jobs' entries) grouped the same way.
#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/fieldtable.h"
#include "server/db/schemabuild.h"
#include "server/db/transaction.h"
#include "server/machines/jobmachineload.h"
#include "server/machines/jobwastereport.h"
#include "server/production/hours.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <memory>

namespace {

// The sizes depend on each other. Jobs * AssembliesPerJob gives 10,000 assemblies, and MachineRows
// must be at least that, because seeding writes one machine row per assembly before it fills up
// the rest. WasteRows counts the assemblies' entries only; the jobs' own entries add 500 * 4 =
// 2,000 more. The floor benchmarks spell out the bounds of 2025 as texts, so a change of Year has
// to be made there too.
constexpr int Machines = 200;
constexpr int Models = 20;
constexpr int MachineRows = 50000;
constexpr int Jobs = 500;
constexpr int AssembliesPerJob = 20;
constexpr int WasteRows = 50000;
constexpr int WasteTypes = 20;
constexpr int Year = 2025;

// Pads the number to six digits, so key("M", 7) is "M-000007". Rows refer to each other by calling
// this again with the same prefix and number, so a prefix must stay the same in every insert that
// uses it.
QString key(const char *prefix, int n)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(n, 6, 10, QLatin1Char('0'));
}

// Month and day advance together: n = 29 gives 2025-06-02. The day stops at 28, so the date exists
// in every month, and the fixed-width form lets the year bounds compare stamps as plain text.
QString dayOf(int n)
{
    return QStringLiteral("%1-%2-%3T08:00:00Z")
        .arg(Year)
        .arg(n % 12 + 1, 2, 10, QLatin1Char('0'))
        .arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
}

// Prints the failure itself and returns false, which ends the seeding loops through their ok
// condition.
bool exec(IDatabaseConnection &db, const QString &sql, const QVariantList &values)
{
    const CDBQueryResult result = db.Exec(sql, values);
    if (!result.Ok)
        std::fprintf(stderr, "seeding failed: %s\n", qPrintable(result.Error));
    return result.Ok;
}

// Every assembly has one machine; a waste type names two models, every fifth none. Each job
// has entries of the four types t with (job + t) % 5 == 0, so a fifth of its assemblies'
// entries are superseded.
bool seed(IDatabaseConnection &db)
{
    // One transaction spans every insert; without it SQLite would commit each of the more than
    // 100,000 statements on its own.
    CDBTransaction transaction(db);
    bool ok = true;
    for (int m = 0; m < Machines && ok; ++m)
        ok = exec(db,
                  "INSERT INTO VL_Machines (ID, Name, Description, ManufacturerID, Model, SerialNumber, Location, "
                  "GroupID, Status, DateAdded, HourlyRate) VALUES (?, ?, '', '', ?, '', '', '', '', ?, ?)",
                  {key("M", m), QStringLiteral("Machine %1").arg(m), QStringLiteral("Model %1").arg(m % Models),
                   dayOf(0), QStringLiteral("%1.50").arg(20 + m % 30)});
    for (int t = 0; t < WasteTypes && ok; ++t) {
        // The models are one text with a line for each: type 13 gets "Model 13" and "Model 0", as
        // (13 + 7) % 20 is 0. The insert below puts the first line alone into MachineModel and the
        // whole text into MachineModels.
        const QString models = t % 5 == 0 ? QStringLiteral("")
                                          : QStringLiteral("Model %1\nModel %2").arg(t % Models).arg((t + 7) % Models);
        ok = exec(db,
                  "INSERT INTO VL_WasteTypes (ID, MachineModel, Name, Unit, Description, DateAdded, MachineModels) "
                  "VALUES (?, ?, ?, 'kg', '', ?, ?)",
                  {key("T", t), QString(QStringLiteral("") + models.section('\n', 0, 0)),
                   QStringLiteral("Waste %1").arg(t), dayOf(0), models});
    }
    // Twenty consecutive assemblies share a job, so assembly 45 belongs to job 2. Its first
    // machine row takes the same number, which uses up the J keys below 10,000.
    for (int a = 0; a < Jobs * AssembliesPerJob && ok; ++a) {
        ok = exec(db,
                  "INSERT INTO VL_Assemblies (ID, Name, TemplateID, PartID, Quantity, Status, TotalCost, BuiltLotID, "
                  "Notes, DateAdded, DateBuilt, JobID) VALUES (?, 'A', '', '', '1', 'Planned', '', '', '', ?, '', ?)",
                  {key("A", a), dayOf(a), key("B", a / AssembliesPerJob)})
             && exec(db,
                     "INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                     "RunHours, TeardownHours) VALUES (?, 'assemblies', ?, ?, '', ?, '0.5', '1.25', '0.25')",
                     {key("J", a), key("A", a), key("M", a % Machines), dayOf(a)});
    }
    // Numbering goes on where the assembly loop stopped, so no J key repeats. Row 10,045 falls on
    // assembly 45 and machine 45 again: this works because 10,000 is a multiple of Machines, and
    // an assembly would get several machines if it were not.
    for (int r = Jobs * AssembliesPerJob; r < MachineRows && ok; ++r)
        ok = exec(db,
                  "INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, "
                  "RunHours, TeardownHours) VALUES (?, 'assemblies', ?, ?, '', ?, '0.5', '1.25', '0.25')",
                  {key("J", r), key("A", r % (Jobs * AssembliesPerJob)), key("M", r % Machines), dayOf(r)});
    for (int j = 0; j < Jobs && ok; ++j) {
        for (int t = 0; t < WasteTypes && ok; ++t) {
            // Job 3, for example, gets types 2, 7, 12 and 17.
            if ((j + t) % 5 == 0)
                ok = exec(db,
                          "INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, DateAdded, "
                          "PartID, Cost, Taken) VALUES (?, 'jobs', ?, ?, '3', '', ?, '', '4.00', '')",
                          {QStringLiteral("JW-%1-%2").arg(j).arg(t), key("B", j), key("T", t), dayOf(j)});
        }
    }
    // Dividing by 7 keeps a type for seven entries in a row, so types do not move in step with
    // assemblies. Entry 28 is of assembly 28, job 1 and type 4; as (1 + 4) % 5 is 0, the job has
    // its own entry of that type.
    for (int w = 0; w < WasteRows && ok; ++w)
        ok = exec(db,
                  "INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, DateAdded, PartID, "
                  "Cost, Taken) VALUES (?, 'assemblies', ?, ?, '1.5', '', ?, '', '2.25', '')",
                  {key("W", w), key("A", w % (Jobs * AssembliesPerJob)), key("T", (w / 7) % WasteTypes), dayOf(w)});
    // Commit is reached only when every insert succeeded.
    return ok && transaction.Commit();
}

// Opens and seeds the database on the first call and hands the same connection to all four
// benchmarks, which call it before their timed loops. The connection stays owned here. After a
// failure the result remains null, since the initializer runs once, and each benchmark then skips
// itself.
IDatabaseConnection *database()
{
    // Declared before the connection so that it is destroyed after it: the database is closed
    // before its folder is removed.
    static QTemporaryDir folder;
    static std::unique_ptr<IDatabaseConnection> db = [] {
        CDatabaseSettings settings;
        settings.Driver = QStringLiteral("QSQLITE");
        settings.DatabaseName = folder.filePath(QStringLiteral("years.sqlite"));
        std::unique_ptr<IDatabaseConnection> made = CreateDatabaseConnection(settings);
        QString error;
        // The order matters: the schema needs an open connection and the seed needs the tables. A
        // failed seed does not fill error; exec has printed the reason by then.
        if (!made->Open(error) || !PrepareDatabaseSchema(*made, error) || !seed(*made)) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(error));
            made.reset();
        }
        return made;
    }();
    return db.get();
}

void BM_MachineLoadFloor(benchmark::State &state)
{
    IDatabaseConnection *db = database();
    if (!db)
        return state.SkipWithError("no database");
    for (auto _ : state) {
        // The upper bound is exclusive, so a stamp of late December with its time still sorts
        // below "2026-01-01".
        const CDBQueryResult result =
            db->Exec(QStringLiteral("SELECT J.MachineID, J.SetupHours, J.RunHours, J.TeardownHours, M.Name, M.Model, "
                                    "M.HourlyRate FROM VL_JobMachines J LEFT JOIN VL_Machines M ON M.ID = J.MachineID "
                                    "WHERE J.DateAdded >= ? AND J.DateAdded < ?"),
                     {QStringLiteral("2025-01-01"), QStringLiteral("2026-01-01")});
        // Hours are summed as whole hundredths, so a seeded row of 0.5, 1.25 and 0.25 adds 200
        // without rounding.
        QMap<QString, qint64> hours;
        for (int row = 0; row < result.Rows.size(); ++row)
            hours[RowText(result, row, 0)] += HoursToHundredths(RowText(result, row, 1))
                                              + HoursToHundredths(RowText(result, row, 2))
                                              + HoursToHundredths(RowText(result, row, 3));
        benchmark::DoNotOptimize(hours);
    }
}

void BM_MachineLoadOfYear(benchmark::State &state)
{
    IDatabaseConnection *db = database();
    if (!db)
        return state.SkipWithError("no database");
    QList<MachineLoadRow> rows;
    qint64 total = 0;
    QString error;
    for (auto _ : state) {
        // SkipWithError does not leave the loop by itself, hence the return.
        if (!MachineLoadOfYear(*db, Year, rows, total, error))
            return state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(rows);
    }
    // Taken after the loop, so it shows the row count of the last run.
    state.counters["machines"] = double(rows.size());
}

void BM_WasteReportFloor(benchmark::State &state)
{
    IDatabaseConnection *db = database();
    if (!db)
        return state.SkipWithError("no database");
    for (auto _ : state) {
        const CDBQueryResult result =
            db->Exec(QStringLiteral(
                         "SELECT WasteTypeID, Quantity, Cost, DateAdded, OwnerTable, OwnerID FROM VL_JobWaste WHERE "
                         "DateAdded >= ? AND DateAdded < ?"),
                     {QStringLiteral("2025-01-01"), QStringLiteral("2026-01-01")});
        const CDBQueryResult jobs =
            db->Exec(QStringLiteral("SELECT OwnerID, WasteTypeID FROM VL_JobWaste WHERE OwnerTable = 'jobs'"));
        // Built for its cost only: the sums below do not consult it and so include superseded
        // entries. The floor's figures are therefore not comparable with the report's, only its
        // time.
        QSet<QString> ofJobs;
        for (int row = 0; row < jobs.Rows.size(); ++row)
            ofJobs.insert(RowText(jobs, row, 0) + QLatin1Char('\n') + RowText(jobs, row, 1));
        // Slots 0 to 11 hold the monthly quantities in thousandths, slots 12 to 23 the costs in
        // hundredths. A new type starts with all slots at zero.
        QHash<QString, std::array<qint64, 24>> sums;
        for (int row = 0; row < result.Rows.size(); ++row) {
            // Characters 5 and 6 of the stamp are the month. A text that is no number gives 0 and
            // is skipped below, which keeps the array indexes in range.
            const int month = RowText(result, row, 3).mid(5, 2).toInt();
            if (month < 1 || month > 12)
                continue;
            std::array<qint64, 24> &sum = sums[RowText(result, row, 0)];
            qint64 amount = 0;
            if (ParseFixedDecimal(RowText(result, row, 1), 3, amount))
                sum[month - 1] += amount;
            // June's cost goes to slot 6 + 11 = 17, twelve after its quantity in slot 5.
            if (ParseFixedDecimal(RowText(result, row, 2), 2, amount))
                sum[month + 11] += amount;
        }
        benchmark::DoNotOptimize(sums);
        benchmark::DoNotOptimize(ofJobs);
    }
}

void BM_WasteReportOfYear(benchmark::State &state)
{
    IDatabaseConnection *db = database();
    if (!db)
        return state.SkipWithError("no database");
    QList<WasteReportRow> rows;
    QString total;
    QString error;
    for (auto _ : state) {
        if (!WasteReportOfYear(*db, Year, rows, total, error))
            return state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows.size());
}

} // namespace

// Each floor is registered just before its report, so the two stand together in the output.
BENCHMARK(BM_MachineLoadFloor)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_MachineLoadOfYear)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WasteReportFloor)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WasteReportOfYear)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, because the first of them opens the database and Qt
    // loads its SQL drivers through the application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
