#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

class IDatabaseConnection;

// The dates a yearly report counts: from "YYYY-01-01" up to, not including, the next year's.
// Stored dates are ISO 8601 texts, so text order is time order.
void YearBounds(int year, QString &from, QString &to);

// Adds value to sum unless that would pass 64 bits: the reports' sums never wrap, and an
// amount of that size is no amount.
void AddUnlessTooLarge(qint64 &sum, qint64 value);

// One machine's row of the yearly machine load: how often it was put down in the year, its
// hours (two-decimal texts) and their cost at its rate (empty without a usable rate).
struct MachineLoadRow
{
    QString machineId;
    QString machineName;
    QString model;
    int jobs = 0;
    QString setup;
    QString run;
    QString teardown;
    QString total;
    QString cost;
};

// Every machine put down in the year (a deleted one under its ID alone), most hours first,
// then by name (or ID) case-blind. A machine's cost is rounded once, on its year's hours;
// totalCents adds those costs. False with the database's text when the read fails.
bool MachineLoadOfYear(IDatabaseConnection &db, int year, QList<MachineLoadRow> &rows, qint64 &totalCents,
                       QString &error);
// The same rows made a step at a time, so that a busy year's do not hold the server's one
// thread at once: each step reads the machine time of a few days or weeks for about the time
// it is given. Its reads see one state of the database as long as nothing writes between its
// steps (the caller's part).
class CMachineLoadOfYear
{
public:
    CMachineLoadOfYear(IDatabaseConnection &db, int year);
    ~CMachineLoadOfYear();
    CMachineLoadOfYear(const CMachineLoadOfYear &) = delete;
    CMachineLoadOfYear &operator=(const CMachineLoadOfYear &) = delete;

    // Works for about ms milliseconds (a window of days at least); false with the first
    // failing read's error text.
    bool Step(int ms, QString &error);
    bool Done() const;
    QList<MachineLoadRow> TakeRows(qint64 &totalCents);

private:
    struct State;
    std::unique_ptr<State> state;
};

QJsonObject MachineLoadToJson(const MachineLoadRow &row);
