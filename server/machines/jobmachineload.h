#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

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

QJsonObject MachineLoadToJson(const MachineLoadRow &row);
