#include "server/machines/machinestatus.h"

#include "server/db/databaseconnection.h"
#include "server/db/pagedsearch.h"
#include "server/db/sqlhelpers.h"

const QStringList &MachineStatuses()
{
    static const QStringList statuses = {QStringLiteral("Online"), QStringLiteral("Offline"),
                                         QStringLiteral("Reserved")};
    return statuses;
}

QString CanonicalMachineStatus(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const QString &status : MachineStatuses()) {
        if (status.compare(trimmed, Qt::CaseInsensitive) == 0)
            return status;
    }
    return QString();
}

QString DefaultMachineStatus()
{
    return MachineStatuses().constFirst();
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
    if (total < 0) {
        total = 0;
        return false;
    }
    const int page = ClampPageSize(limit);
    const auto &fields = CDBRecord_MachineStatusChange::Fields();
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
