/*
 * Describes how a machine is stored in VL_Machines and runs the writes and bulk reads that a plain
 * record access does not cover. New rows get the default status and rows read back are brought to
 * a status word, so readers never meet an empty or unknown status. Changing a machine also
 * recalculates the job costs that depend on it, inside the same unit of work. The remaining steps
 * list the machines with their rates for planning and empty references to a deleted group or
 * manufacturer.
 */
#include "server/machines/machine.h"

#include "server/db/sqlhelpers.h"
#include "server/db/writeunit.h"
#include "server/machines/machinestatus.h"
#include "server/production/jobmachine.h"

#include <QUuid>

namespace {

QVariant FirstStatus(const CDBRecord_Machine &)
{
    return DefaultMachineStatus();
}

} // namespace

CDBFieldTable<CDBRecord_Machine> CDBRecord_Machine::BindFields()
{
    // A new machine starts in the first status, whatever the client sent.
    CDBMember<R> status = &R::Status;
    // The computed value takes the place of the record's own Status field, so a status read from
    // JSON has no effect on a new row.
    status.Computed = &FirstStatus;
    return NamedFieldTable<R>(QStringLiteral("VL_Machines"), {&R::ManufacturerID, &R::Model, &R::SerialNumber,
                                                              &R::Location, &R::HourlyRate, &R::GroupID, status});
}

CDBRecord_Machine CDBRecord_Machine::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_Machine machine = Fields().ReadRow(result, row);
    // A stored text that yields no status word comes back empty here and is replaced by the
    // default below.
    machine.Status = CanonicalMachineStatus(machine.Status);
    if (machine.Status.isEmpty())
        machine.Status = DefaultMachineStatus();
    return machine;
}

int CDBAccess_Machines::Update(IDatabaseConnection &db, const Record &record, QString &error)
{
    // Looked for before the unit, whose refusals would fail a caller's transaction.
    Record stored;
    const int found = Get(db, record.ID, stored, error);
    if (found != DBResult::Done)
        return found;
    const QString date = UtcNowMilliseconds();
    return RunAsOneUnit(db, error, [&] {
        const int written = CDBRecordAccess::Update(db, record, error);
        if (written != DBResult::Done)
            return written;
        // This runs after the write, within the unit, so that the costs are worked out from the
        // new rate; a failure here also undoes the machine's update.
        if (!CDBAccess_JobMachines::UpdateTotalCostsForMachine(db, record.ID, QString(), date, error)) {
            error = QStringLiteral("bringing the costs that the machine is part of up to date: %1").arg(error);
            return int(DBResult::Error);
        }
        return int(DBResult::Done);
    });
}

bool CDBAccess_Machines::ListWithRates(IDatabaseConnection &db, QList<CMachineRate> &out, QString &error)
{
    out.clear();
    const CDBQueryResult rows =
        db.Exec(QStringLiteral("SELECT ID, Name, Model, HourlyRate FROM VL_Machines ORDER BY LOWER(Name), Name, ID"));
    if (!rows.Ok) {
        error = rows.Error;
        return false;
    }
    for (int row = 0; row < rows.Rows.size(); ++row)
        out.append({RowText(rows, row, 0), RowText(rows, row, 1), RowText(rows, row, 2).trimmed(),
                    RowText(rows, row, 3).trimmed()});
    return true;
}

int CDBAccess_Machines::ClearGroup(IDatabaseConnection &db, const QString &groupId, QString &error)
{
    return ExecStatement(db, QStringLiteral("UPDATE VL_Machines SET GroupID = '' WHERE GroupID = ?"),
                         {BindText(groupId)}, error);
}

int CDBAccess_Machines::ClearManufacturer(IDatabaseConnection &db, const QString &manufacturerId, QString &error)
{
    return ExecStatement(db, QStringLiteral("UPDATE VL_Machines SET ManufacturerID = '' WHERE ManufacturerID = ?"),
                         {BindText(manufacturerId)}, error);
}

bool ValidateNameDescription(const CDBNamedEntry &entry, QString &error)
{
    return entry.Validate(error);
}
