/*
 * Defines the words for a machine's status, changes that status and reads or deletes its history.
 * SetStatus first judges the word and the reason without touching the database, then reads the
 * machine, and last hands the move to a shared workflow together with a callback that writes the
 * history row. The status and its history are meant to change together, so a new way of changing
 * the status should go through SetStatus. The list of words is the base of everything here: the
 * default, the workflow's steps and the rules on reasons are all taken from it.
 */
#include "server/machines/machinestatus.h"

#include "server/db/databaseconnection.h"
#include "server/db/pagedsearch.h"
#include "server/db/sqlhelpers.h"
#include "server/db/statusworkflow.h"
#include "server/machines/machine.h"

#include <QUuid>

const QStringList &MachineStatuses()
{
    // The order matters: the first word is the default status, and SetStatus finds the words that
    // need a reason by their positions 1 and 2. Reordering the list or inserting a word in front
    // would shift those rules.
    static const QStringList statuses = {QStringLiteral("Online"), QStringLiteral("Offline"),
                                         QStringLiteral("Reserved")};
    return statuses;
}

QString CanonicalMachineStatus(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const QString &status : MachineStatuses()) {
        // Returns the list's own spelling and not the caller's, so " oFFline " becomes "Offline"
        // and stored words can be compared exactly.
        if (status.compare(trimmed, Qt::CaseInsensitive) == 0)
            return status;
    }
    return QString();
}

QString DefaultMachineStatus()
{
    return MachineStatuses().constFirst();
}

namespace {

// A machine moves from any status to any other; a move to the status it is in is refused.
const CStatusWorkflow &MachineStatusWorkflow()
{
    // Built once, on the first call, and shared from then on.
    static const CStatusWorkflow workflow = [] {
        QList<CStatusStep> steps;
        for (const QString &status : MachineStatuses()) {
            // For "Offline" the step allows "Online" and "Reserved", and its refusal reads "The
            // machine is offline already."
            QStringList others = MachineStatuses();
            others.removeAll(status);
            steps.append({status, others, QStringLiteral("The machine is %1 already.").arg(status.toLower())});
        }
        return CStatusWorkflow(QStringLiteral("VL_Machines"), QStringLiteral("ID"), QStringLiteral("Status"), steps);
    }();
    return workflow;
}

} // namespace

int CDBAccess_Machines::SetStatus(IDatabaseConnection &db, const QString &machineId, const QString &status,
                                  const QString &reason, const QString &userName, const QString &dateAdded,
                                  QString &message)
{
    constexpr int ReasonLimit = 500;
    const QString word = CanonicalMachineStatus(status);
    if (word.isEmpty()) {
        // The join gives "Online, Offline, Reserved" and the replacement turns the last comma into
        // a word: "A machine is Online, Offline or Reserved." It relies on "Reserved" being last.
        message = QStringLiteral("A machine is %1.")
                      .arg(MachineStatuses()
                               .join(QStringLiteral(", "))
                               .replace(QStringLiteral(", Reserved"), QStringLiteral(" or Reserved")));
        return CheckedWrite::Refused;
    }
    // Trimmed before it is measured and tested, so a reason of blanks counts as none, and outer
    // blanks do not use up the limit. Exactly 500 characters pass.
    const QString why = reason.trimmed();
    if (why.size() > ReasonLimit) {
        message = QStringLiteral("The reason is %1 characters; the limit is %2.").arg(why.size()).arg(ReasonLimit);
        return CheckedWrite::Refused;
    }
    // Going online needs no reason; the other two words do, each with its own question.
    if (why.isEmpty() && word == MachineStatuses().at(1)) {
        message = QStringLiteral("Say why the machine is offline.");
        return CheckedWrite::Refused;
    }
    if (why.isEmpty() && word == MachineStatuses().at(2)) {
        message = QStringLiteral("Say what the machine is reserved for.");
        return CheckedWrite::Refused;
    }

    // Read before the unit, whose refusals would fail a caller's transaction; on the one
    // thread nothing changes the machine in between.
    CDBRecord_Machine machine;
    QString error;
    const int found = Get(db, machineId, machine, error);
    if (found != DBResult::Done) {
        message = error;
        // Get answers in DBResult codes while this method promises CheckedWrite codes, so the
        // outcome is translated and not passed through.
        return found == DBResult::NotFound ? int(CheckedWrite::NotFound) : int(CheckedWrite::Error);
    }
    // Captures by reference, so it may only be used while this call runs. The two status words
    // come from the workflow as arguments; the reason, user and date come from the enclosing call.
    const auto writeHistory = [&](IDatabaseConnection &unit, const QString &previous, const QString &next,
                                  QString &failure) {
        const int written =
            ExecStatement(unit,
                          QStringLiteral(
                              "INSERT INTO VL_MachineStatusHistory (ID, MachineID, Status, PreviousStatus, Reason, "
                              "UserName, DateAdded) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {QUuid::createUuid().toString(QUuid::WithoutBraces), BindText(machineId), next, previous,
                           BindText(why), BindText(userName.trimmed()), BindText(dateAdded)},
                          error);
        if (written != DBResult::Done) {
            // The prefix tells a failed history row apart from a failed status update in the
            // message.
            failure = QStringLiteral("writing the status history: %1").arg(error);
            return int(DBResult::Error);
        }
        return int(DBResult::Done);
    };
    // The status read above goes in as the one the move starts from.
    return MachineStatusWorkflow().Move(db, machineId, machine.Status, word, writeHistory, message);
}

CDBFieldTable<CDBRecord_MachineStatusChange> CDBRecord_MachineStatusChange::BindFields()
{
    return KeyedFieldTable<R>(QStringLiteral("VL_MachineStatusHistory"),
                              {&R::MachineID, &R::Status, &R::PreviousStatus, &R::Reason, &R::UserName});
}

int CDBAccess_MachineStatusHistory::CountByMachine(IDatabaseConnection &db, const QString &machineId, QString &error)
{
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_MachineStatusHistory WHERE MachineID = ?"),
                    {BindText(machineId)}, error);
}

bool CDBAccess_MachineStatusHistory::ListByMachine(IDatabaseConnection &db, const QString &machineId, int limit,
                                                   QList<CDBRecord_MachineStatusChange> &out, int &total,
                                                   QString &error)
{
    out.clear();
    total = CountByMachine(db, machineId, error);
    // A negative count marks a failed query. It is set back to 0 so that the caller never shows -1
    // as a total.
    if (total < 0) {
        total = 0;
        return false;
    }
    // The same clamped size limits both the statement and the reading of its rows.
    const int page = ClampPageSize(limit);
    const auto &fields = CDBRecord_MachineStatusChange::Fields();
    // The ID settles the order of rows with an equal DateAdded. Those IDs are random, so such rows
    // keep a steady order but not necessarily the one they were written in.
    const QString sql =
        db.LimitQuery(QStringLiteral(
                          "SELECT %1 FROM VL_MachineStatusHistory WHERE MachineID = ? ORDER BY DateAdded DESC, ID DESC")
                          .arg(fields.Columns),
                      page);
    return db.Exec(sql, {BindText(machineId)}).ReadAll(out, page, &CDBRecord_MachineStatusChange::ReadRow, error)
           == DBResult::Done;
}

bool CDBAccess_MachineStatusHistory::DeleteByMachine(IDatabaseConnection &db, const QString &machineId, QString &error)
{
    return ExecStatement(db, QStringLiteral("DELETE FROM VL_MachineStatusHistory WHERE MachineID = ?"),
                         {BindText(machineId)}, error)
           == DBResult::Done;
}
