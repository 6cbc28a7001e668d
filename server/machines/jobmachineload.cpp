/*
 * Adds up a year's machine time by machine and turns it into sorted report rows. Step has
 * ReadWindow read one stretch of dates after another into the machines map; once the windows run
 * out, Finish makes the rows and the total cost, which TakeRows hands over. Hours stay whole
 * hundredths until Finish writes them as text, so the sums carry no rounding. MachineLoadOfYear
 * runs the same work through in one call.
 */
#include "server/machines/jobmachineload.h"

#include "server/db/amounts.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/recordlabel.h"
#include "server/db/sqlhelpers.h"
#include "server/production/hours.h"

#include <QElapsedTimer>
#include <QMap>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// What one machine adds up to over the year's rows.
struct MachineYear
{
    // Counts rows of machine time, not different jobs: a machine put down twice for one owner
    // counts 2. It becomes the report's jobs.
    int rows = 0;
    // Hours in hundredths, here and in the two below: 1.25 hours are 125.
    qint64 setup = 0;
    qint64 run = 0;
    qint64 teardown = 0;
    QString name;
    QString model;
    QString rate;
};

} // namespace

void AddUnlessTooLarge(qint64 &sum, qint64 value)
{
    // The builtin stores a wrapped result even when it reports an overflow, so it writes here and
    // sum is touched only on success.
    qint64 added = 0;
    if (!__builtin_add_overflow(sum, value, &added))
        sum = added;
}

void YearBounds(int year, QString &from, QString &to)
{
    // Padding to four digits keeps text order equal to time order: 987 gives "0987-01-01". For
    // 2024 the bounds are "2024-01-01" and "2025-01-01", so a time late on 31 December still falls
    // inside.
    from = QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'));
    to = QStringLiteral("%1-01-01").arg(year + 1, 4, 10, QLatin1Char('0'));
}

struct CMachineLoadOfYear::State
{
    IDatabaseConnection &db;
    CDateWindows windows;
    // Added up row by row as read: a busy year's rows are too many to hold first.
    QMap<QString, MachineYear> machines;
    QList<MachineLoadRow> rows;
    qint64 totalCents = 0;
    bool done = false;

    State(IDatabaseConnection &db, const QString &from, const QString &to) : db(db), windows(from, to) { }

    // Adds one window's rows to the machines map. The lower date is included and the upper is not,
    // so a row dated on the edge between two adjoining windows is counted once.
    bool ReadWindow(int ms, QString &error)
    {
        return windows.Step(ms, [this, &error](const QString &from, const QString &to) {
            return db.ExecEach(
                QStringLiteral("SELECT J.MachineID, J.SetupHours, J.RunHours, J.TeardownHours, M.Name, M.Model, "
                               "M.HourlyRate FROM VL_JobMachines J LEFT JOIN VL_Machines M ON M.ID = J.MachineID "
                               "WHERE J.DateAdded >= ? AND J.DateAdded < ?"),
                {from, to},
                [this](const QVariantList &cells) {
                    const auto text = [&cells](int column) { return BindText(cells.value(column).toString()); };
                    // The first row of a machine creates its entry with zero sums.
                    MachineYear &machine = machines[text(0)];
                    ++machine.rows;
                    AddUnlessTooLarge(machine.setup, HoursToHundredths(text(1)));
                    AddUnlessTooLarge(machine.run, HoursToHundredths(text(2)));
                    AddUnlessTooLarge(machine.teardown, HoursToHundredths(text(3)));
                    // These come from the joined machine and are the same on each of its rows, so
                    // overwriting them loses nothing. They are empty when the machine is gone.
                    machine.name = text(4);
                    machine.model = text(5);
                    machine.rate = text(6);
                    return true;
                },
                error);
        });
    }

    // Turns the sums into rows, once all windows are read. It must run once only: it appends to
    // rows and adds to totalCents.
    void Finish()
    {
        QList<qint64> totals;
        for (auto it = machines.cbegin(); it != machines.cend(); ++it) {
            const MachineYear &machine = it.value();
            qint64 total = machine.setup;
            AddUnlessTooLarge(total, machine.run);
            AddUnlessTooLarge(total, machine.teardown);
            MachineLoadRow out;
            out.machineId = it.key();
            out.machineName = machine.name;
            out.model = machine.model;
            out.jobs = machine.rows;
            out.setup = FormatFixedDecimal(machine.setup, HoursDecimals);
            out.run = FormatFixedDecimal(machine.run, HoursDecimals);
            out.teardown = FormatFixedDecimal(machine.teardown, HoursDecimals);
            out.total = FormatFixedDecimal(total, HoursDecimals);
            qint64 cents = 0;
            // A machine without a cost still gets its row and its hours; it just adds nothing to
            // totalCents.
            if (HundredthsCostCents(total, machine.rate, cents)) {
                out.cost = FormatCents(cents);
                AddUnlessTooLarge(totalCents, cents);
            }
            rows.append(out);
            totals.append(total);
        }
        // Sorted by index, so that each row keeps its total beside it.
        QList<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        // Compares the numbers, not their texts, since "9.00" would sort after "10.00". The sort
        // is stable, so machines equal in hours and name keep the map's order, by ID.
        std::stable_sort(order.begin(), order.end(), [this, &totals](int a, int b) {
            if (totals.at(a) != totals.at(b))
                return totals.at(a) > totals.at(b);
            const MachineLoadRow &x = rows.at(a);
            const MachineLoadRow &y = rows.at(b);
            return QString::compare(NameOrId(x.machineName, x.machineId), NameOrId(y.machineName, y.machineId),
                                    Qt::CaseInsensitive)
                   < 0;
        });
        QList<MachineLoadRow> sorted;
        sorted.reserve(rows.size());
        for (const int at : order)
            sorted.append(rows.at(at));
        rows = sorted;
        machines.clear();
        // Ends the loop in Step, which keeps Finish from running again.
        done = true;
    }
};

// Reads nothing yet. The work keeps a reference to db, so the connection must outlive it.
CMachineLoadOfYear::CMachineLoadOfYear(IDatabaseConnection &db, int year)
{
    QString from;
    QString to;
    YearBounds(year, from, to);
    state = std::make_unique<State>(db, from, to);
}

// Defined here because the unique_ptr can delete State only where its full definition is known.
CMachineLoadOfYear::~CMachineLoadOfYear() = default;

bool CMachineLoadOfYear::Step(int ms, QString &error)
{
    QElapsedTimer clock;
    clock.start();
    // Reads at least one window however small ms is, so repeated calls always get further. The
    // time is looked at between windows, and the pass that reads the last one also finishes the
    // rows. Once done, a further call returns true at once.
    while (!state->done) {
        if (!state->ReadWindow(ms, error))
            return false;
        if (state->windows.Done())
            state->Finish();
        else if (clock.elapsed() >= ms)
            break;
    }
    return true;
}

bool CMachineLoadOfYear::Done() const
{
    return state->done;
}

// To be called after Done: before that the rows are still empty. They are moved out, so they can
// be taken once.
QList<MachineLoadRow> CMachineLoadOfYear::TakeRows(qint64 &totalCents)
{
    totalCents = state->totalCents;
    return std::move(state->rows);
}

bool MachineLoadOfYear(IDatabaseConnection &db, int year, QList<MachineLoadRow> &rows, qint64 &totalCents,
                       QString &error)
{
    // Cleared before the work starts, so a failed read leaves no rows and a total of 0.
    rows.clear();
    totalCents = 0;
    CMachineLoadOfYear load(db, year);
    while (!load.Done()) {
        if (!load.Step(std::numeric_limits<int>::max(), error))
            return false;
    }
    rows = load.TakeRows(totalCents);
    return true;
}

// Hours and cost go out as the texts already formatted, keeping their decimals; jobs is the one
// number.
QJsonObject MachineLoadToJson(const MachineLoadRow &row)
{
    return {{QStringLiteral("machineId"), row.machineId},
            {QStringLiteral("machineName"), row.machineName},
            {QStringLiteral("model"), row.model},
            {QStringLiteral("jobs"), row.jobs},
            {QStringLiteral("setup"), row.setup},
            {QStringLiteral("run"), row.run},
            {QStringLiteral("teardown"), row.teardown},
            {QStringLiteral("total"), row.total},
            {QStringLiteral("cost"), row.cost}};
}
