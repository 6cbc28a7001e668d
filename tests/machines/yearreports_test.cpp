// The yearly machine load and waste report over a seeded year on each backend: the year's
// bounds, deleted machines, costs rounded once per machine, superseded and misdated entries,
// and the model each waste was made on.

#include "server/db/sqlhelpers.h"
#include "server/machines/jobmachineload.h"
#include "server/machines/jobwastereport.h"
#include "support/backendtest.h"
#include "support/failingconnection.h"

#include <QJsonArray>

#include <limits>

#include <gtest/gtest.h>

using testsupport::BackendDbTest;

// The bounds are half-open: the first day of the year belongs to it, the first day of the next
// does not. Compared as text they sort rightly because of the leading zeros: an unpadded
// "999-01-01" would sort after "1000-01-01", and the range of the year 999 would hold nothing.
TEST(YearBounds, FourDigitsAndTheNextYear)
{
    struct Row
    {
        int year;
        const char *from, *to;
    };
    const Row rows[] = {{2025, "2025-01-01", "2026-01-01"},
                        {999, "0999-01-01", "1000-01-01"},
                        {5, "0005-01-01", "0006-01-01"}};
    for (const Row &row : rows) {
        QString from;
        QString to;
        YearBounds(row.year, from, to);
        EXPECT_EQ(from, QLatin1String(row.from));
        EXPECT_EQ(to, QLatin1String(row.to));
    }
}

// The windows a year is read in follow each other with no gap and no overlap, from the first day
// to the end (none: the last window has no end), whatever size the time taken gives them.
TEST(DateWindows, CoverTheRangeInOrderAndGrowWhileQuick)
{
    struct Case
    {
        const char *from, *to;
        // The time handed to each Step, which the length of the read is held against: with 0 a
        // window can only stay or shrink, with the largest int each window is twice as long as the
        // last.
        int ms;
        // A lower bound when ms is 0, the exact number otherwise.
        int windows;
        const char *second; // where the second window starts
    };
    // 365 or 366 days in sevens are 52 full weeks and a rest, so 53 windows. Doubling covers 7 +
    // 14 + 28 + 56 + 112 = 217 days in five windows, and a sixth takes the 148 that are left. The
    // year 9999 has an empty end, since the year after it has no four-digit text.
    const Case cases[] = {
        {"2025-01-01", "2026-01-01", 0, 53, "2025-01-08"},                              // a week each
        {"2025-01-01", "2026-01-01", std::numeric_limits<int>::max(), 6, "2025-01-08"}, // 7, 14, 28 ... days
        {"2024-01-01", "2025-01-01", 0, 53, "2024-01-08"},                              // a leap year
        {"9999-01-01", "", 0, 53, "9999-01-08"},                                        // the last year runs to the end
        {"0999-01-01", "1000-01-01", std::numeric_limits<int>::max(), 6, "0999-01-08"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        CDateWindows windows(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        // Restart has to bring back the length of the first window as well as its first day: the
        // second pass again expects the second window after seven days, even where the first pass
        // had grown far beyond a week.
        for (int pass = 0; pass < 2; ++pass) {
            QStringList starts;
            // Where the window before ended. Each window has to start exactly there, so a gap and
            // an overlap both show as a difference from it.
            QString reached = QString::fromLatin1(c.from);
            while (!windows.Done()) {
                // Keeps a walk that makes no progress from running for ever.
                ASSERT_LT(starts.size(), 1000);
                ASSERT_TRUE(windows.Step(c.ms, [&](const QString &from, const QString &to) {
                    EXPECT_EQ(from, reached);
                    EXPECT_TRUE(to.isEmpty() || from < to) << from.toStdString() << " " << to.toStdString();
                    starts.append(from);
                    reached = to;
                    return true;
                }));
            }
            // The last window has to end on the end of the range itself, not on a full week beyond
            // it. For the year 9999 that is the empty text.
            EXPECT_EQ(reached, QString::fromLatin1(c.to));
            // Given no time, a window never grows (a slow read, on a busy machine, shrinks it).
            if (c.ms == 0)
                EXPECT_GE(starts.size(), c.windows);
            else
                EXPECT_EQ(starts.size(), c.windows);
            EXPECT_EQ(starts.value(1), QString::fromLatin1(c.second));
            windows.Restart(); // the second pass walks the same windows again
        }
    }

    // A failed read stops the walk where it is: the same window is read again.
    CDateWindows windows(QStringLiteral("2025-01-01"), QStringLiteral("2026-01-01"));
    QString asked;
    EXPECT_FALSE(windows.Step(0, [&](const QString &from, const QString &) {
        asked = from;
        return false;
    }));
    // The callback's false comes back from Step as false and leaves the position alone, so a
    // caller may try again without losing the days of the failed window.
    EXPECT_FALSE(windows.Done());
    ASSERT_TRUE(windows.Step(0, [&](const QString &from, const QString &) {
        EXPECT_EQ(from, asked);
        return true;
    }));
}

namespace {

QString LoadText(const MachineLoadRow &row)
{
    // One line a row, so that a difference shows whole in the test output. The cost comes last: a
    // line that ends in a bar is a machine without a cost.
    return QStringList{row.machineId, row.machineName, row.model, QString::number(row.jobs), row.setup, row.run,
                       row.teardown,  row.total,       row.cost}
        .join('|');
}

QString ReportText(const WasteReportRow &row)
{
    QStringList months;
    // Months are numbered from 1 in the text and from 0 in the lists. One is left out only when
    // both its quantity and its cost are zero, so "5:4/0.00" stays although it cost nothing.
    for (int m = 0; m < 12; ++m) {
        if (row.quantities.at(m) != QLatin1String("0") || row.costs.at(m) != QLatin1String("0.00"))
            months.append(QStringLiteral("%1:%2/%3").arg(m + 1).arg(row.quantities.at(m), row.costs.at(m)));
    }
    // The models are joined by a bare comma, while machineModel holds the text made for display,
    // as in "Lathe, Mill|Lathe,Mill". The two fields can so be told apart in the expected lines.
    return QStringList{row.machineModel, row.machineModels.join(','),
                       row.madeOn,       row.wasteType,
                       row.unit,         months.join(' '),
                       row.total,        row.totalCost}
        .join('|');
}

QStringList ReportTexts(const QList<WasteReportRow> &rows)
{
    // The order of the rows is kept, so comparing these lists checks the sorting of the report
    // too.
    QStringList texts;
    for (const WasteReportRow &row : rows)
        texts.append(ReportText(row));
    return texts;
}

// Seeds rows straight into the database of the backend under test. Hours, rates, quantities and
// costs are passed as text and stored as given, which lets a test store values that are no valid
// numbers.
class YearReports : public BackendDbTest
{
protected:
    void machine(const QString &id, const QString &name, const QString &model, const QString &rate)
    {
        seedRows().machine(id, name, model, "", rate);
    }
    void assembly(const QString &id, const QString &job) { seedRows().assembly(id, "A", "", "", "1", "Planned", job); }
    testsupport::SeedRows seedRows() { return testsupport::SeedRows(*db, QStringLiteral("2020-01-01T00:00:00Z")); }
    // Adds hours of an assembly on a machine. Neither has to exist: the load test books hours on
    // assemblies it never creates and on a machine that is gone. The parameter is run_ because a
    // plain run would hide the fixture's method called below.
    void time(const QString &id, const QString &owner, const QString &machineId, const QString &date,
              const QString &setup, const QString &run_, const QString &teardown)
    {
        run("INSERT INTO VL_JobMachines (ID, OwnerTable, OwnerID, MachineID, Notes, DateAdded, SetupHours, RunHours, "
            "TeardownHours) VALUES (?, 'assemblies', ?, ?, '', ?, ?, ?, ?)",
            {id, owner, machineId, date, setup, run_, teardown});
    }
    // The models come one a line. The whole list goes into MachineModels and its first line into
    // MachineModel: "Lathe\nMill" stores "Lathe" there.
    void type(const QString &id, const QString &name, const QString &unit, const QString &models)
    {
        run("INSERT INTO VL_WasteTypes (ID, MachineModel, Name, Unit, Description, DateAdded, MachineModels) VALUES "
            "(?, ?, ?, ?, '', '2020-01-01T00:00:00Z', ?)",
            {id, QString(QStringLiteral("") + models.section('\n', 0, 0)), name, unit, models});
    }
    // ownerTable is "assemblies" or "jobs": the entry belongs to one assembly or to a job as a
    // whole.
    void waste(const QString &id, const QString &ownerTable, const QString &owner, const QString &typeId,
               const QString &date, const QString &quantity, const QString &cost)
    {
        run("INSERT INTO VL_JobWaste (ID, OwnerTable, OwnerID, WasteTypeID, Quantity, Notes, DateAdded, PartID, "
            "Cost, Taken) VALUES (?, ?, ?, ?, ?, '', ?, '', ?, '')",
            {id, ownerTable, owner, typeId, quantity, date, cost});
    }

    // The waste of one year: see WasteReportNamesTheModelEachWasteWasMadeOn.
    void seedWaste()
    {
        // The letter case differs on purpose from that of the waste types below: LATHE here
        // against Lathe in T1, and Press against press in T3. Models have to match whatever their
        // case.
        machine("M1", "L", "LATHE", "");
        machine("M2", "P", "Press", "");
        machine("M3", "Mi", "Mill", "");
        // A1 and A3 share the job B1, while A2 and A4 are in none. An entry of B1 itself can
        // therefore stand only for entries of A1 and A3.
        assembly("A1", "B1");
        assembly("A2", "");
        assembly("A3", "B1");
        assembly("A4", "");
        // These rows tie assemblies to models: A1 to LATHE, A2 to LATHE and Mill, A3 and A4 to
        // Press. They are dated 2020 and still count for the waste of 2025, since the year limits
        // the waste entries and not the hours that name the machine.
        time("J1", "A1", "M1", "2020-01-01T00:00:00Z", "", "", "");
        time("J2", "A2", "M1", "2020-01-01T00:00:00Z", "", "", "");
        time("J3", "A2", "M3", "2020-01-01T00:00:00Z", "", "", "");
        time("J4", "A3", "M2", "2020-01-01T00:00:00Z", "", "", "");
        time("J5", "A4", "M2", "2020-01-01T00:00:00Z", "", "", "");
        // T1 fits two models, T2 lists none and so fits any machine, and T3 fits one. T4, used by
        // W07, is never created: its entry is reported under the ID.
        type("T1", "Offcut", "kg", "Lathe\nMill");
        type("T2", "Dust", "g", "");
        type("T3", "Chips", "", "press");
        // W01 and W02 fall into one row: 1.5 + 0.25 = 1.75 kg, with the cost of the first alone.
        waste("W01", "assemblies", "A1", "T1", "2025-01-10T00:00:00Z", "1.5", "2.00");
        waste("W02", "assemblies", "A1", "T1", "2025-02-10T00:00:00Z", "0.25", "");
        waste("W03", "assemblies", "A2", "T1", "2025-01-10T00:00:00Z", "2", "1.00");
        waste("W04", "assemblies", "A1", "T2", "2025-03-10T00:00:00Z", "5", "9.00"); // the job's T2 supersedes it
        waste("W05", "jobs", "B1", "T2", "2025-03-10T00:00:00Z", "3", "0.50");
        // A3 is in B1 too, but B1's own entry is of T2, so this one of T3 still counts.
        waste("W06", "assemblies", "A3", "T3", "2025-04-10T00:00:00Z", "1", "");
        // A cost that is no number counts as 0.00, and the quantity is kept.
        waste("W07", "assemblies", "A2", "T4", "2025-05-10T00:00:00Z", "4", "x");
        // As text this date lies between 2025-01-01 and 2026-01-01, so the year's range lets it
        // through. It has no month to go to, and its 7 may not turn up in the totals.
        waste("W08", "assemblies", "A1", "T1", "2025-13-10T00:00:00Z", "7", "7.00");
        // One second before the year. W12 is its counterpart, on the first moment after it.
        waste("W09", "assemblies", "A1", "T1", "2024-12-31T23:59:59Z", "7", "7.00");
        waste("W10", "assemblies", "A3", "T2", "2025-06-10T00:00:00Z", "8", "8.00"); // superseded too
        // The same type and month as W10, but A4 is in no job, so nothing supersedes it.
        waste("W11", "assemblies", "A4", "T2", "2025-06-10T00:00:00Z", "2", "1.25");
        waste("W12", "assemblies", "A4", "T2", "2026-01-01T00:00:00Z", "7", "7.00");
    }
};

// In the order of the report, by model and then by waste type. A type that lists models gives its
// own spelling (press), one that lists none takes the machine's (Press), so these stay two rows.
// The costs add up to 0.50 + 2.00 + 1.00 + 1.25 = 4.75.
const QStringList ExpectedWaste = {
    "|||Dust|g|3:3/0.50|3|0.50",                                    // the job's own entry: no model
    "|||T4||5:4/0.00|4|0.00",                                       // a waste type that is gone
    "Lathe|Lathe|Lathe|Offcut|kg|1:1.5/2.00 2:0.25/0.00|1.75|2.00", // the type's letter case
    "Lathe, Mill|Lathe,Mill||Offcut|kg|1:2/1.00|2|1.00",            // both machines fit: no one model
    "press|press|press|Chips||4:1/0.00|1|0.00",
    "Press|Press|Press|Dust|g|6:2/1.25|2|1.25", // any machine: the machine's letter case
};

} // namespace

// GoogleTest joins suites and their parameters when it starts, so this may stand before the tests.
// The second argument has to be the name of the fixture, and each TEST_P then runs once a backend.
INSTANTIATE_TEST_SUITE_P(Backends, YearReports, ::testing::ValuesIn(testsupport::AllBackends()),
                         testsupport::BackendTestName);

TEST_P(YearReports, MachineLoadAddsTheYearsHoursAndCostsEachMachineOnce)
{
    machine("M1", "Press", "P-1", "10.00");
    machine("M2", "anvil", "A-1", "");
    machine("M3", "Lathe", "L-1", "0.33");
    machine("M4", "Bad rate", "B-1", "-1");
    time("J01", "A1", "M1", "2025-01-01T00:00:00Z", "1", "0.5", "");
    // M1 has 1 hour of setup, 0.5 of run and 0.25 of teardown: 1.75 x 10.00 = 17.50. The 1.234 is
    // dropped whole, not cut to 1.23. This entry and the one before lie on the first and the last
    // second of the year.
    time("J02", "A2", "M1", "2025-12-31T23:59:59Z", "", "1.234", "0.25"); // a third decimal counts 0
    time("J03", "A1", "M2", "2025-06-01T00:00:00Z", "1", "1", "1");
    time("J04", "A1", "Gone", "2025-06-01T00:00:00Z", "1.75", "", "");
    // Half an hour at 0.33 is 0.165, rounded to 0.17, and twice that would be 0.34. Rounding after
    // adding the hours gives 1 x 0.33 = 0.33.
    time("J05", "A1", "M3", "2025-03-01T00:00:00Z", "", "0.5", "");
    time("J06", "A2", "M3", "2025-03-02T00:00:00Z", "", "0.5", "");
    time("J07", "A1", "M4", "2025-03-02T00:00:00Z", "", "0.25", "");
    time("J08", "A1", "M1", "2024-12-31T23:59:59Z", "9", "", "");
    time("J09", "A1", "M1", "2026-01-01T00:00:00Z", "9", "", "");

    QList<MachineLoadRow> rows;
    // Starts at a value no report can give, so a total that is never written shows.
    qint64 total = -1;
    QString error;
    ASSERT_TRUE(MachineLoadOfYear(*db, 2025, rows, total, error)) << error.toStdString();
    QStringList texts;
    for (const MachineLoadRow &row : rows)
        texts.append(LoadText(row));
    // Most hours first. Gone and Press both have 1.75, and Gone comes before Press. A negative
    // rate leaves the cost empty while the hours still count.
    EXPECT_EQ(texts, QStringList({
                         "M2|anvil|A-1|1|1|1|1|3|",
                         "Gone|||1|1.75|0|0|1.75|", // a deleted machine, by its ID
                         "M1|Press|P-1|2|1|0.5|0.25|1.75|17.50",
                         "M3|Lathe|L-1|2|0|1|0|1|0.33", // 0.17 a row, 0.33 once
                         "M4|Bad rate|B-1|1|0|0.25|0|0.25|",
                     }));
    // In cents: 1750 for M1 and 33 for M3. Machines without a cost add nothing.
    EXPECT_EQ(total, 1783);
    // The number of jobs is a JSON number, but hours and cost are strings, which keeps their
    // decimals exactly as written.
    EXPECT_EQ(MachineLoadToJson(rows.at(2)), QJsonObject({{"machineId", "M1"},
                                                          {"machineName", "Press"},
                                                          {"model", "P-1"},
                                                          {"jobs", 2},
                                                          {"setup", "1"},
                                                          {"run", "0.5"},
                                                          {"teardown", "0.25"},
                                                          {"total", "1.75"},
                                                          {"cost", "17.50"}}));

    // The year 999 reaches from 0999-01-01 up to 1000-01-01.
    time("J10", "A1", "M1", "0999-01-01T00:00:00Z", "2", "", "");
    time("J11", "A1", "M1", "1000-01-01T00:00:00Z", "4", "", "");
    // The same rows and total are passed again: the single row expected below shows that the call
    // replaces what they held.
    ASSERT_TRUE(MachineLoadOfYear(*db, 999, rows, total, error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(LoadText(rows.first()), QStringLiteral("M1|Press|P-1|1|2|0|0|2|20.00"));
    EXPECT_EQ(total, 2000);
}

// Made a window of days at a time, as the routes make them between other requests, the reports
// are those made at once: entries on the first and last moments of the year and on the edges of
// windows count once, those just outside the year not at all.
TEST_P(YearReports, InStepsTheReportsAreThoseMadeAtOnce)
{
    seedWaste();
    machine("M4", "Press", "P-1", "10.00");
    // The first six lie in the year and the last two just outside it. The bare "2025-01-08" is the
    // very text a weekly window ends on and the next starts on, so it would be lost or counted
    // twice if both windows treated that edge alike.
    const char *const edges[] = {"2025-01-01T00:00:00Z", "2025-01-07T23:59:59Z", "2025-01-08T00:00:00Z",
                                 "2025-01-08",           "2025-02-26T12:00:00Z", "2025-12-31T23:59:59Z",
                                 "2024-12-31T23:59:59Z", "2026-01-01T00:00:00Z"};
    int at = 0;
    for (const char *date : edges) {
        ++at;
        // Entry n has n hours, and its waste n pieces at n.00. A sum other than 21 so hints at the
        // entry that is missing, doubled or wrongly let in.
        time(QStringLiteral("E%1").arg(at), "A4", "M4", QLatin1String(date), QString::number(at), "", "");
        waste(QStringLiteral("E%1").arg(at), "assemblies", "A4", "T2", QLatin1String(date), QString::number(at),
              QStringLiteral("%1.00").arg(at));
    }

    QList<MachineLoadRow> load;
    qint64 loadCents = 0;
    QString error;
    ASSERT_TRUE(MachineLoadOfYear(*db, 2025, load, loadCents, error)) << error.toStdString();
    ASSERT_EQ(load.size(), 1);
    EXPECT_EQ(LoadText(load.first()), QStringLiteral("M4|Press|P-1|6|21|0|0|21|210.00")); // 1+2+3+4+5+6
    QList<WasteReportRow> waste;
    QString wasteCost;
    ASSERT_TRUE(WasteReportOfYear(*db, 2025, waste, wasteCost, error)) << error.toStdString();
    EXPECT_EQ(wasteCost, QStringLiteral("25.75")); // 4.75 and the edges' 21.00

    CMachineLoadOfYear loadSteps(*db, 2025);
    CWasteReportOfYear wasteSteps(*db, 2025);
    int steps = 0;
    // The two reports take turns on one connection and need not finish after the same number of
    // steps, so one that is done is no longer stepped.
    while (!loadSteps.Done() || !wasteSteps.Done()) {
        ASSERT_LT(++steps, 1000);
        ASSERT_TRUE(loadSteps.Done() || loadSteps.Step(0, error)) << error.toStdString();
        ASSERT_TRUE(wasteSteps.Done() || wasteSteps.Step(0, error)) << error.toStdString();
    }
    // With no time given a window is never longer than a week, and a year has more than 50 of
    // them.
    EXPECT_GT(steps, 50); // a week or less a step
    qint64 stepCents = 0;
    const QList<MachineLoadRow> loadOfSteps = loadSteps.TakeRows(stepCents);
    ASSERT_EQ(loadOfSteps.size(), load.size());
    EXPECT_EQ(LoadText(loadOfSteps.first()), LoadText(load.first()));
    EXPECT_EQ(stepCents, loadCents);
    QString stepCost;
    EXPECT_EQ(ReportTexts(wasteSteps.TakeRows(stepCost)).join('\n').toStdString(),
              ReportTexts(waste).join('\n').toStdString());
    EXPECT_EQ(stepCost, wasteCost);
}

TEST_P(YearReports, WasteReportNamesTheModelEachWasteWasMadeOn)
{
    seedWaste();
    QList<WasteReportRow> rows;
    QString total;
    QString error;
    ASSERT_TRUE(WasteReportOfYear(*db, 2025, rows, total, error)) << error.toStdString();
    const QStringList texts = ReportTexts(rows);
    EXPECT_EQ(texts.join('\n').toStdString(), ExpectedWaste.join('\n').toStdString());
    EXPECT_EQ(total, QStringLiteral("4.75"));

    const QJsonObject json = WasteReportToJson(rows.at(2));
    // QJsonObject returns its keys sorted, so this list is alphabetical.
    EXPECT_EQ(json.keys(), QStringList({"costs", "machineModel", "machineModels", "madeOn", "quantities", "total",
                                        "totalCost", "unit", "wasteType"}));
    // Months without waste are in the JSON too: index 0 is January, and February's 0.25 is at
    // index 1.
    EXPECT_EQ(json.value("quantities").toArray().size(), 12);
    EXPECT_EQ(json.value("quantities").toArray().at(1).toString(), QStringLiteral("0.25"));
    EXPECT_EQ(json.value("costs").toArray().at(0).toString(), QStringLiteral("2.00"));

    // A year without entries is no failure: the call succeeds, empties the rows of the call before
    // and gives a total of zero.
    ASSERT_TRUE(WasteReportOfYear(*db, 2023, rows, total, error)) << error.toStdString();
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(total, QStringLiteral("0.00"));
}

TEST_P(YearReports, WasteReportGroupsAssembliesByTheModelTheirWasteWasMadeOn)
{
    machine("X1", "P1", "Press", "");
    machine("X2", "P2", "Press", "");
    machine("X3", "Mi", "Mill", "");
    // D fits any machine, C only Press. On P3, which had time on Press and Mill, C can only come
    // from the Press, while D could come from either and so gets no model.
    type("D", "Dust", "kg", "");
    type("C", "Chips", "kg", "Press");
    struct Assembly
    {
        const char *id;
        QStringList machines;
    };
    const Assembly built[] = {
        {"P1", {"X1", "X2"}}, // two machines of one model: made on it
        {"P2", {"X1"}},       // the same models as P1
        {"P3", {"X1", "X3"}}, // two models: only waste of one of them is made on a model
    };
    int timeRows = 0;
    for (const Assembly &a : built) {
        assembly(a.id, "");
        for (const QString &m : a.machines)
            time(QStringLiteral("T%1").arg(++timeRows), a.id, m, "2020-01-01T00:00:00Z", "", "", "");
    }
    struct Entry
    {
        const char *owner, *type, *date, *quantity;
    };
    // Each quantity is a power of two, so a sum names its entries: 3 is 1 + 2 from P1 and P2, and
    // 24 is 8 + 16 from P3 and P1. All cost 1.00, which makes the costs count the entries.
    const Entry entries[] = {
        {"P1", "D", "2025-01-05T00:00:00Z", "1"},  {"P2", "D", "2025-01-06T00:00:00Z", "2"},
        {"P3", "D", "2025-02-07T00:00:00Z", "4"},  {"P3", "C", "2025-03-08T00:00:00Z", "8"},
        {"P1", "C", "2025-03-09T00:00:00Z", "16"}, {"P2", "C", "2025-04-10T00:00:00Z", "32"},
    };
    int wasteRows = 0;
    for (const Entry &e : entries)
        waste(QStringLiteral("W%1").arg(++wasteRows), "assemblies", e.owner, e.type, e.date, e.quantity, "1.00");

    // The same whether the models are read at once or each assembly's alone.
    testsupport::FailingConnection alone(*db);
    alone.failOn(QStringLiteral("SELECT DISTINCT J.OwnerID"));
    // The first connection answers the query for all assemblies at once. The second refuses it,
    // which forces the report to ask for each assembly. The casts give both pointers the one type
    // a braced list needs.
    for (IDatabaseConnection *connection :
         {static_cast<IDatabaseConnection *>(db.get()), static_cast<IDatabaseConnection *>(&alone)}) {
        QList<WasteReportRow> rows;
        QString total;
        QString error;
        ASSERT_TRUE(WasteReportOfYear(*connection, 2025, rows, total, error)) << error.toStdString();
        const QStringList texts = ReportTexts(rows);
        EXPECT_EQ(texts, QStringList({
                             "|||Dust|kg|2:4/1.00|4|1.00",
                             "Press|Press|Press|Chips|kg|3:24/2.00 4:32/1.00|56|3.00",
                             "Press|Press|Press|Dust|kg|1:3/2.00|3|2.00",
                         }));
        EXPECT_EQ(total, QStringLiteral("6.00"));
    }
}

TEST_P(YearReports, WasteReportReadsEachAssemblyAloneWhenTheirModelsCannotBeReadAtOnce)
{
    seedWaste();
    testsupport::FailingConnection faulty(*db);
    // Only the shortcut query fails here. The report has to succeed without it and give the same
    // lines as in the test above.
    faulty.failOn(QStringLiteral("SELECT DISTINCT J.OwnerID"));
    QList<WasteReportRow> rows;
    QString total;
    QString error;
    ASSERT_TRUE(WasteReportOfYear(faulty, 2025, rows, total, error)) << error.toStdString();
    const QStringList texts = ReportTexts(rows);
    EXPECT_EQ(texts.join('\n').toStdString(), ExpectedWaste.join('\n').toStdString());

    // The year's entries or the jobs' entries unread: the report fails with the text.
    for (const char *statement :
         {"SELECT WasteTypeID, Quantity", "WHERE OwnerTable = 'jobs'", "SELECT ID, JobID FROM VL_Assemblies"}) {
        // Takes back the fault set before, so that one statement at a time fails. Clearing the
        // error then makes sure that the text found afterwards comes from this call.
        faulty.heal();
        faulty.failOn(QString::fromLatin1(statement));
        error.clear();
        EXPECT_FALSE(WasteReportOfYear(faulty, 2025, rows, total, error)) << statement;
        EXPECT_FALSE(error.isEmpty());
        // The rows still hold the good report when the loop begins, so a failing call has to empty
        // them and not leave old figures beside an error.
        EXPECT_TRUE(rows.isEmpty());
    }
}
