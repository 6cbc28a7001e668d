#pragma once

#include "server/catalogue/namedentry.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One row of VL_Machines: a machine of the workshop, its maker (a manufacturer), its group
// and what an hour on it costs. The status read from a row is always one of the status
// words; one read from JSON is whatever the client sent, and is never stored from there.
struct CDBRecord_Machine
{
    QString ID;
    QString Name;
    QString Description;
    QString ManufacturerID;
    QString Model;
    QString SerialNumber;
    QString Location;
    QString HourlyRate;
    QString GroupID;
    QString Status;
    QString DateAdded;

    static const CDBFieldTable<CDBRecord_Machine> &Fields();

    static bool FromJson(const QJsonObject &json, CDBRecord_Machine &out, QString &error)
    {
        return Fields().FromJson(json, out, error);
    }
    QJsonObject ToJson() const { return Fields().ToJson(*this); }
    // The status is checked for its length only: it is not stored from here.
    bool Validate(QString &error) const { return Fields().CheckFields(*this, error); }
    static CDBRecord_Machine ReadRow(const CDBQueryResult &result, int row);
};

struct CDBTable_Machines : CDBDescribedTable<CDBTable_Machines>
{
    using Record = CDBRecord_Machine;
    static const CDBFieldTable<Record> &Fields() { return Record::Fields(); }
};

// The machines. An insert stores the first status word whatever the record holds, and an
// update never writes the status nor the date added.
class CDBAccess_Machines : public CDBRecordAccess<CDBTable_Machines>
{
public:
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
