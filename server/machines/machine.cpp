#include "server/machines/machine.h"

#include "server/machines/machinestatus.h"

namespace {

QVariant FirstStatus(const CDBRecord_Machine &)
{
    return DefaultMachineStatus();
}

} // namespace

const CDBFieldTable<CDBRecord_Machine> &CDBRecord_Machine::Fields()
{
    using R = CDBRecord_Machine;
    // A new machine starts in the first status, whatever the client sent.
    CDBMember<R> status = Bind(QStringLiteral("Status"), &R::Status);
    status.Computed = &FirstStatus;
    static const CDBFieldTable<R> table(DescribedTable(QStringLiteral("VL_Machines")),
                                        {
                                            Bind("ID", &R::ID),
                                            Bind("Name", &R::Name),
                                            Bind("Description", &R::Description),
                                            Bind("ManufacturerID", &R::ManufacturerID),
                                            Bind("Model", &R::Model),
                                            Bind("SerialNumber", &R::SerialNumber),
                                            Bind("Location", &R::Location),
                                            Bind("HourlyRate", &R::HourlyRate),
                                            Bind("GroupID", &R::GroupID),
                                            status,
                                            Bind("DateAdded", &R::DateAdded),
                                        });
    return table;
}

CDBRecord_Machine CDBRecord_Machine::ReadRow(const CDBQueryResult &result, int row)
{
    CDBRecord_Machine machine = Fields().ReadRow(result, row);
    machine.Status = CanonicalMachineStatus(machine.Status);
    if (machine.Status.isEmpty())
        machine.Status = DefaultMachineStatus();
    return machine;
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
