#pragma once

#include "server/db/fieldtable.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// The words a machine's status is stored as, in order: "Online", "Offline", "Reserved".
const QStringList &MachineStatuses();
// The status word equal to the text trimmed, compared without regard to case; empty when the
// text is none of them.
QString CanonicalMachineStatus(const QString &text);
// The status of every new machine, and the reading of an empty or unknown stored status.
QString DefaultMachineStatus();

// One change of a machine's status (VL_MachineStatusHistory): the new and the previous word,
// why, by whom and when. Written only by the status change; never read from JSON.
struct CDBRecord_MachineStatusChange : CDBKeyedRecord<CDBRecord_MachineStatusChange>
{
    QString MachineID;
    QString Status;
    QString PreviousStatus;
    QString Reason;
    QString UserName;

    static CDBFieldTable<CDBRecord_MachineStatusChange> BindFields();
};

// The status history of the machines.
class CDBAccess_MachineStatusHistory
{
public:
    // The number of the machine's rows; -1 with the error on a failure.
    static int CountByMachine(IDatabaseConnection &db, const QString &machineId, QString &error);
    // The machine's newest rows first, at most the limit held to 1 to 1000; total counts all.
    static bool ListByMachine(IDatabaseConnection &db, const QString &machineId, int limit,
                              QList<CDBRecord_MachineStatusChange> &out, int &total, QString &error);
    // A step of deleting a machine; true also when it had none.
    static bool DeleteByMachine(IDatabaseConnection &db, const QString &machineId, QString &error);
};
