#pragma once

#include "server/db/results.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IDatabaseConnection;

// One step of a status workflow: the status it moves a record to, the statuses it may start
// from, and the sentence that refuses it when the record is in any other.
struct CStatusStep
{
    QString To;
    QStringList From;
    QString Refusal;
};

// A kind of record whose status moves along allowed steps: its table, key column and status
// column (names written in the code, never taken from a request), and its steps. Each move
// writes the new status and the record's history row as one unit.
class CStatusWorkflow
{
public:
    // Writes the history row of one move, from previous to next: a DBResult code, the error in
    // error. It runs inside the move's unit, so its failure undoes the status too.
    using HistoryWriter =
        std::function<int(IDatabaseConnection &db, const QString &previous, const QString &next, QString &error)>;

    CStatusWorkflow(const QString &table, const QString &keyColumn, const QString &statusColumn,
                    QList<CStatusStep> steps);

    // The step that leads to status; null when none does.
    const CStatusStep *StepTo(const QString &status) const;

    // Moves the record of key from current (its status as the caller read it, before any unit
    // began, so that a refusal never fails a caller's transaction) along the step to next, and
    // writes its history: CheckedWrite Done; Refused with the sentence in message when no step
    // leads to next or the step does not start from current; Error with the text in message
    // when a statement fails (the status then stays as it was). Inside a caller's transaction
    // the unit joins it.
    int Move(IDatabaseConnection &db, const QString &key, const QString &current, const QString &next,
             const HistoryWriter &writeHistory, QString &message) const;

private:
    QString table;
    QString keyColumn;
    QString statusColumn;
    QList<CStatusStep> steps;
};
