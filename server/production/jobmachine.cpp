/*
 * Describes and checks the machine rows put down for assemblies and jobs, and gathers the machine
 * models an owner uses. BindFields ties the record's members to table columns, JSON keys and the
 * test for hours, and Validate and ValidateValues run their checks from that table.
 * MachineModelsOf reads the database separately, first for the owner itself and then, for an
 * assembly, for its job.
 */
#include "server/production/jobmachine.h"
#include "server/db/tabledescription.h"
#include "server/production/requirement.h"

#include "server/db/validators.h"
#include "server/production/hours.h"

#include <algorithm>

namespace {

// Has the signature that Testing takes, which is why the unnamed int is there although it is not
// needed. The limits in the message come from the constants, so the text follows them.
bool HoursTest(const QString &value, const QString &label, int, QString &error)
{
    if (IsValidHours(value))
        return true;
    error = QStringLiteral("%1 must be hours such as 1.5 or 0.25 (at most %2 digits, and at most %3 decimals), or "
                           "left empty.")
                .arg(label)
                .arg(HoursIntegerDigits)
                .arg(HoursDecimals);
    return false;
}

// The models of the machines put down for one owner, added to models as MachineModelsOf
// keeps them.
int AddModelsOf(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QStringList &models,
                QString &error)
{
    // The inner join drops rows whose machine is gone. There is no ORDER BY, so which spelling of
    // a model within one owner comes first is up to the database.
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT M.Model FROM VL_JobMachines J JOIN VL_Machines M ON M.ID = J.MachineID "
                               "WHERE J.OwnerTable = ? AND J.OwnerID = ?"),
                {BindText(ownerTable), BindText(ownerId)});
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    for (int row = 0; row < result.Rows.size(); ++row) {
        const QString model = RowText(result, row, 0).trimmed();
        // models also holds what earlier calls added, so a model of the job is dropped when the
        // assembly already gave it: after "X1", a later " x1 " is trimmed, found equal and left
        // out.
        const bool known = std::any_of(models.cbegin(), models.cend(), [&model](const QString &held) {
            return QString::compare(held, model, Qt::CaseInsensitive) == 0;
        });
        if (!model.isEmpty() && !known)
            models.append(model);
    }
    return DBResult::Done;
}

} // namespace

const QStringList &JobOwnerTables()
{
    return CDBRecord_JobMachine::Owner().Tables;
}

// The member list has the notes before the hours, while a body is read with the hours first. The
// texts given to ReadInOrder, CheckInOrder and Testing are JSON keys, so renaming a key means
// changing it in each of them.
CDBFieldTable<CDBRecord_JobMachine> CDBRecord_JobMachine::BindFields()
{
    // The body names its first wrong key, and a change its first refusal, in the order
    // people fill them in, not the columns'. Literal keys: the table may be built before
    // this file's statics.
    return OwnedFieldTable<R>(QStringLiteral("VL_JobMachines"),
                              {&R::MachineID, &R::Notes, &R::SetupHours, &R::RunHours, &R::TeardownHours})
        .ReadInOrder({QStringLiteral("id"), QStringLiteral("ownerTable"), QStringLiteral("ownerId"),
                      QStringLiteral("machineId"), QStringLiteral("setupHours"), QStringLiteral("runHours"),
                      QStringLiteral("teardownHours"), QStringLiteral("notes"), QStringLiteral("dateAdded")})
        .CheckInOrder({QStringLiteral("setupHours"), QStringLiteral("runHours"), QStringLiteral("teardownHours")})
        .Testing(QStringLiteral("setupHours"), &HoursTest)
        .Testing(QStringLiteral("runHours"), &HoursTest)
        .Testing(QStringLiteral("teardownHours"), &HoursTest);
}

bool CDBRecord_JobMachine::Validate(QString &error) const
{
    // The values are checked only once the identity has passed, so error holds the first refusal.
    // A rule added to ValidateValues holds for new rows too.
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, QStringLiteral("machineId"),
                                    QStringLiteral("Choose the machine."), error)
           && ValidateValues(error);
}

bool CDBRecord_JobMachine::ValidateValues(QString &error) const
{
    return CheckOwnedValues(Fields(), Owner(), *this, error, {QStringLiteral("machineId")});
}

QString CDBRecord_JobMachine::TotalHours() const
{
    // The cost calculation adds up the hours with the same function, so the total shown and the
    // hours charged agree.
    return TotalHoursText(SetupHours, RunHours, TeardownHours);
}

// Gives only the text; refusing is up to the caller, who takes an empty result as permission.
QString RefuseJobMachines(const QString &ownerTable)
{
    if (ownerTable != TableKey::Jobs)
        return QString();
    return QStringLiteral("Machines are put down for each assembly, not for the job: a job's assemblies run on their "
                          "own machines at their own times, and its list is theirs together. Open the assembly and "
                          "put the machine down there.");
}

int CDBAccess_JobMachines::MachineModelsOf(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                           QStringList &models, QString &error)
{
    models.clear();
    // The owner itself comes first, so its spelling of a model wins over the job's.
    QList<QPair<QString, QString>> owners = {{ownerTable, ownerId}};
    if (ownerTable == TableKey::Assemblies) {
        const CDBQueryResult assembly =
            db.Exec(QStringLiteral("SELECT JobID FROM VL_Assemblies WHERE ID = ?"), {BindText(ownerId)});
        if (!assembly.Ok) {
            error = assembly.Error;
            return DBResult::Error;
        }
        // An assembly that is not found counts as one in no job: only rows under its own ID are
        // looked up, and that is no error.
        const QString jobId = assembly.Rows.isEmpty() ? QString() : RowText(assembly, 0, 0);
        if (!jobId.isEmpty())
            owners.append({TableKey::Jobs, jobId});
    }
    // Collected apart from models, which therefore stays empty when a read fails halfway. An
    // assembly with "Beta" in a job with "beta" and "Alpha" ends up with Alpha, Beta.
    QStringList found;
    for (const auto &[table, id] : owners) {
        const int read = AddModelsOf(db, table, id, found, error);
        if (read != DBResult::Done)
            return read;
    }
    std::stable_sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    models = found;
    return DBResult::Done;
}
