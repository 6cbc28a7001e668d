// The answers made in slices beside the same answers made at once, on the same seeded
// database in the same run: each round makes every answer four ways, in turn, and the run
// prints each way's median and fastest wall time and the sliced one's over the unsliced:
//   whole   on the main connection in one step (as the answer was made before it was sliced);
//   sliced  on a read snapshot of its own in steps of SlicedAnswer::sliceMs, the snapshot taken
//           and given back as the server does for each request;
//   whole@snapshot, sliced@main: the two halves of the difference (the reader, the steps).
// Every way's body must be the same bytes; a difference is printed and fails the run. With
// --write-between each making follows a one-row write (to a table of the bench's own, on the main
// connection), as a write before a request drops what a snapshot reader kept of the file.
#include "bench/benchdatabase.h"
#include "server/api/httpresponse.h"
#include "server/db/databaseconnection.h"
#include "server/db/databasesettings.h"
#include "server/db/readsnapshot.h"
#include "server/machines/jobmachineload.h"
#include "server/machines/jobwastereport.h"
#include "server/sales/moneyreports.h"
#include "server/sales/ordershortages.h"
#include "server/sales/reorderlist.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// One answer's work over a connection, as BodySlices runs it: Step until Done, then its body.
class Work
{
public:
    virtual ~Work() = default;
    virtual bool Step(int ms, QString &error) = 0;
    virtual bool Done() const = 0;
    virtual QByteArray Body() = 0;
};

template <typename Writer>
class WriterWork : public Work
{
public:
    template <typename... Arguments>
    explicit WriterWork(IDatabaseConnection &db, Arguments &&...arguments)
        : writer(db, std::forward<Arguments>(arguments)...)
    { }
    bool Step(int ms, QString &error) override { return writer.Step(ms, error); }
    bool Done() const override { return writer.Done(); }
    QByteArray Body() override { return writer.TakeBody(); }

private:
    Writer writer;
};

// A report of a year whose rows become the body as its route writes them.
template <typename Report>
class YearWork : public Work
{
public:
    YearWork(IDatabaseConnection &db, int year) : report(db, year) { }
    bool Step(int ms, QString &error) override { return report.Step(ms, error); }
    bool Done() const override { return report.Done(); }
    QByteArray Body() override;

private:
    Report report;
};

template <>
QByteArray YearWork<CMachineLoadOfYear>::Body()
{
    qint64 total = 0;
    QJsonArray rows;
    for (const MachineLoadRow &row : report.TakeRows(total))
        rows.append(MachineLoadToJson(row));
    return QJsonDocument(QJsonObject{{QStringLiteral("rows"), rows}, {QStringLiteral("total"), total}})
        .toJson(QJsonDocument::Compact);
}

template <>
QByteArray YearWork<CWasteReportOfYear>::Body()
{
    QString total;
    QJsonArray rows;
    for (const WasteReportRow &row : report.TakeRows(total))
        rows.append(WasteReportToJson(row));
    return QJsonDocument(QJsonObject{{QStringLiteral("rows"), rows}, {QStringLiteral("total"), total}})
        .toJson(QJsonDocument::Compact);
}

template <>
QByteArray YearWork<CProductSalesOfYear>::Body()
{
    const ProductSalesReport sales = report.TakeReport();
    QJsonArray rows;
    for (const ProductSalesRow &row : sales.rows)
        rows.append(ProductSalesRowToJson(row));
    return QJsonDocument(QJsonObject{{QStringLiteral("rows"), rows},
                                     {QStringLiteral("summary"), ProductSalesSummary(sales, QString())}})
        .toJson(QJsonDocument::Compact);
}

struct Case
{
    const char *name;
    std::function<std::unique_ptr<Work>(IDatabaseConnection &db)> make;
};

std::vector<Case> allCases(int year)
{
    return {
        {"reorder-list", [](IDatabaseConnection &db) { return std::make_unique<WriterWork<CReorderListWriter>>(db); }},
        {"product-margins",
         [](IDatabaseConnection &db) { return std::make_unique<WriterWork<CProductMarginsWriter>>(db, QString()); }},
        {"order-shortages",
         [](IDatabaseConnection &db) { return std::make_unique<WriterWork<COrderShortagesWriter>>(db); }},
        {"product-sales",
         [year](IDatabaseConnection &db) { return std::make_unique<YearWork<CProductSalesOfYear>>(db, year); }},
        {"machine-time",
         [year](IDatabaseConnection &db) { return std::make_unique<YearWork<CMachineLoadOfYear>>(db, year); }},
        {"waste-report",
         [year](IDatabaseConnection &db) { return std::make_unique<YearWork<CWasteReportOfYear>>(db, year); }},
    };
}

enum Way { Whole, Sliced, WholeOnSnapshot, SlicedOnMain, Ways };
const char *const WayNames[Ways] = {"whole", "sliced", "whole@snapshot", "sliced@main"};

// The process's CPU time so far, in ms.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Timing
{
    std::vector<double> ms;
    std::vector<double> cpu;
    std::vector<double> slices;
    QByteArray digest;
    bool differs = false;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Makes the answer one way; the wall time in ms, or a negative one on a failure.
double makeOnce(const Case &answer, Way way, IDatabaseConnection &main, CReadSnapshots &snapshots, int gapMs,
                QByteArray &digest, int &slices, double &cpu)
{
    const double cpuBefore = cpuMs();
    QElapsedTimer clock;
    clock.start();
    QString error;
    std::shared_ptr<CReadSnapshot> snapshot;
    if (way == Sliced || way == WholeOnSnapshot) {
        snapshot = snapshots.Take(error);
        if (!snapshot) {
            std::fprintf(stderr, "bench_slices: no snapshot: %s\n", qPrintable(error));
            return -1;
        }
    }
    IDatabaseConnection &db = snapshot ? snapshot->Db() : main;
    const bool sliced = way == Sliced || way == SlicedOnMain;
    const int stepMs = sliced ? SlicedAnswer::sliceMs : std::numeric_limits<int>::max();
    std::unique_ptr<Work> work = answer.make(db);
    slices = 0;
    while (!work->Done()) {
        if (!work->Step(stepMs, error)) {
            std::fprintf(stderr, "bench_slices: %s failed: %s\n", answer.name, qPrintable(error));
            return -1;
        }
        ++slices;
        // The server's timer between two slices of one answer.
        if (sliced && gapMs > 0 && !work->Done())
            QThread::msleep(gapMs);
    }
    const QByteArray body = work->Body();
    work.reset();
    snapshot.reset();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    cpu = cpuMs() - cpuBefore;
    digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const BenchDatabaseOptions database;
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("rounds of every way"),
                                          QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption casesOption(QStringLiteral("cases"),
                                         QStringLiteral("the answers whose names hold one of these words"),
                                         QStringLiteral("words"));
    const QCommandLineOption gapOption(QStringLiteral("gap-ms"), QStringLiteral("a pause between two slices"),
                                       QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption writeOption(QStringLiteral("write-between"),
                                         QStringLiteral("a one-row write before each making"));
    const QCommandLineOption yearOption(QStringLiteral("year"), QStringLiteral("the year of the reports"),
                                        QStringLiteral("year"), QStringLiteral("2025"));
    parser.addOptions(database.options());
    parser.addOptions({roundsOption, casesOption, gapOption, yearOption, writeOption});
    parser.addPositionalArgument(QStringLiteral("database"), QStringLiteral("the SQLite file or PostgreSQL database"));
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    const CDatabaseSettings settings = database.settings(parser, parser.positionalArguments().constFirst());
    auto main = CreateDatabaseConnection(settings);
    QString error;
    if (!main->Open(error)) {
        std::fprintf(stderr, "bench_slices: %s\n", qPrintable(error));
        return 1;
    }
    const bool writeBetween = parser.isSet(writeOption);
    if (writeBetween && !main->Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS bench_slices_writes (n INTEGER)")).Ok) {
        std::fprintf(stderr, "bench_slices: cannot make its table\n");
        return 1;
    }
    CReadSnapshots snapshots(*main);
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    const int gapMs = parser.value(gapOption).toInt();
    const QStringList words = parser.value(casesOption).split(QLatin1Char(' '), Qt::SkipEmptyParts);

    std::vector<Case> cases;
    for (Case &answer : allCases(parser.value(yearOption).toInt())) {
        const QString name = QLatin1String(answer.name);
        if (words.isEmpty()
            || std::any_of(words.cbegin(), words.cend(), [&name](const QString &word) { return name.contains(word); }))
            cases.push_back(std::move(answer));
    }

    bool same = true;
    std::printf("| answer | whole ms | sliced ms (slices) | sliced / whole | whole@snapshot ms | sliced@main ms |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Case &answer : cases) {
        Timing timings[Ways];
        // Once unmeasured, so that no way pays for the first reads of the file alone.
        QByteArray digest;
        int slices = 0;
        double cpu = 0;
        if (makeOnce(answer, Whole, *main, snapshots, 0, digest, slices, cpu) < 0)
            return 1;
        for (int round = 0; round < rounds; ++round) {
            for (int w = 0; w < Ways; ++w) {
                // Each round in another order, so that a change in the machine's load falls on
                // every way alike.
                const Way way = Way((w + round) % Ways);
                if (writeBetween
                    && !main->Exec(QStringLiteral("INSERT INTO bench_slices_writes (n) VALUES (?)"), {round}).Ok)
                    return 1;
                const double ms = makeOnce(answer, way, *main, snapshots, gapMs, digest, slices, cpu);
                if (ms < 0)
                    return 1;
                Timing &timing = timings[way];
                timing.ms.push_back(ms);
                timing.slices.push_back(slices);
                timing.cpu.push_back(cpu);
                if (timing.digest.isEmpty())
                    timing.digest = digest;
                timing.differs = timing.differs || digest != timings[Whole].digest || digest != timing.digest;
            }
        }
        const auto cell = [&timings](Way way) {
            const Timing &timing = timings[way];
            return QStringLiteral("%1 (min %2, cpu %3)")
                .arg(median(timing.ms), 0, 'f', 1)
                .arg(*std::min_element(timing.ms.cbegin(), timing.ms.cend()), 0, 'f', 1)
                .arg(median(timing.cpu), 0, 'f', 1);
        };
        std::printf("| %s | %s | %s, %.0f slices | %.2f | %s | %s |\n", answer.name, qPrintable(cell(Whole)),
                    qPrintable(cell(Sliced)), median(timings[Sliced].slices),
                    median(timings[Sliced].ms) / median(timings[Whole].ms), qPrintable(cell(WholeOnSnapshot)),
                    qPrintable(cell(SlicedOnMain)));
        for (int w = 0; w < Ways; ++w) {
            if (timings[w].differs || timings[w].digest != timings[Whole].digest) {
                std::printf("  %s: the %s body differs from the whole one\n", answer.name, WayNames[w]);
                same = false;
            }
        }
        std::fflush(stdout);
    }
    return same ? 0 : 1;
}
