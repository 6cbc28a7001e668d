/*
 * Checks a requested status change against a list of allowed steps and, when it is allowed, writes
 * the new status and then its history row. Refusals are decided from the list alone, before any
 * statement runs.
 */
#include "server/db/statusworkflow.h"

#include "server/db/databaseconnection.h"
#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"

CStatusWorkflow::CStatusWorkflow(const QString &table, const QString &keyColumn, const QString &statusColumn,
                                 QList<CStatusStep> steps)
    : table(table), keyColumn(keyColumn), statusColumn(statusColumn), steps(std::move(steps))
{ }

const CStatusStep *CStatusWorkflow::StepTo(const QString &status) const
{
    // The first match wins, so a target status needs a single step listing all its starting
    // statuses in From.
    for (const CStatusStep &step : steps) {
        if (step.To == status)
            return &step;
    }
    return nullptr;
}

int CStatusWorkflow::Move(IDatabaseConnection &db, const QString &key, const QString &current, const QString &next,
                          const HistoryWriter &writeHistory, QString &message) const
{
    const CStatusStep *step = StepTo(next);
    if (!step) {
        message = QStringLiteral("There is no step to %1.").arg(next);
        return CheckedWrite::Refused;
    }
    if (!step->From.contains(current)) {
        message = step->Refusal;
        return CheckedWrite::Refused;
    }
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, statusColumn, keyColumn);
    return RunAsOneUnit(db, message, [&] {
        // Returning here skips the history row. The cast gives both returns of the lambda the type
        // int, which its deduced return type requires.
        if (ExecStatement(db, update, {step->To, BindText(key)}, message) != DBResult::Done)
            return int(DBResult::Error);
        return writeHistory(db, current, step->To, message);
    });
}
