#pragma once

#include "server/catalogue/namedentry.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One row of VL_Machines: a machine of the workshop, its maker (a manufacturer), its group
// and what an hour on it costs. The status read from a row is always one of the status
// words; one read from JSON is whatever the client sent, and is never stored from there.
struct CDBRecord_Machine : CDBNamedRecord<CDBRecord_Machine>
{
    QString ManufacturerID;
    QString Model;
    QString SerialNumber;
    QString Location;
    QString HourlyRate;
    QString GroupID;
    QString Status;

    // The status is checked for its length only (Validate): it is not stored from here.
    static CDBFieldTable<CDBRecord_Machine> BindFields();
    static CDBRecord_Machine ReadRow(const CDBQueryResult &result, int row);
};

struct CDBTable_Machines : CDBTableOf<CDBRecord_Machine>
{ };

// The machines. An insert stores the first status word whatever the record holds, and an
// update never writes the status nor the date added.
// One machine as the planning reads it: the model and the rate trimmed (the rate may be empty).
struct CMachineRate
{
    QString id;
    QString name;
    QString model;
    QString hourlyRate;
};

class CDBAccess_Machines : public CDBRecordAccess<CDBTable_Machines>
{
public:
    // Writes the machine and costs the built assemblies whose machine time it is part of again
    // at its rate, as one unit (inside the caller's transaction when it holds one): a failure
    // or a refusal of either changes nothing and answers Error. NotFound writes nothing.
    static int Update(IDatabaseConnection &db, const Record &record, QString &error);
    // Every machine in name order.
    static bool ListWithRates(IDatabaseConnection &db, QList<CMachineRate> &out, QString &error);
    // Moves the machine to another status word and writes the change to its history, both in
    // one unit: 0 changed, 1 no such machine, 2 refused (message for people), 3 failed
    // (message for the log); a refusal or failure changes nothing. The request is checked
    // before the machine is looked for.
    static int SetStatus(IDatabaseConnection &db, const QString &machineId, const QString &status,
                         const QString &reason, const QString &userName, const QString &dateAdded, QString &message);
    // Steps of deleting a machine group or a manufacturer: its machines keep their rows with
    // the reference emptied. Done also when no machine named it.
    static int ClearGroup(IDatabaseConnection &db, const QString &groupId, QString &error);
    static int ClearManufacturer(IDatabaseConnection &db, const QString &manufacturerId, QString &error);
};

// One row of VL_MachineGroups: a plain named entry.
struct CDBRecord_MachineGroup : CDBRecordOfLayout<CDBRecord_MachineGroup, CDBNamedEntry>
{ };

struct CDBTable_MachineGroups : CDBDescribedTable<CDBTable_MachineGroups>
{
    using Record = CDBRecord_MachineGroup;
    static const CDBFieldTable<CDBNamedEntry> &Fields()
    {
        static const CDBFieldTable<CDBNamedEntry> table =
            CDBNamedEntry::Fields().ForTable(QStringLiteral("VL_MachineGroups"));
        return table;
    }
};

class CDBAccess_MachineGroups : public CDBRecordAccess<CDBTable_MachineGroups>
{ };

// The check of a named entry of four texts (machine groups, machine attribute groups): ID,
// name, description.
bool ValidateNameDescription(const CDBNamedEntry &entry, QString &error);
