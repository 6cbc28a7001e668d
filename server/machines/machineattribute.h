#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// A machine's attributes as the matching reads them: the name trimmed and lower-cased to the
// value trimmed; of two rows of one name the later read counts.
using CMachineAttributeMap = QHash<QString, QString>;
// Those of every machine with attributes, by machine ID as stored.
using CMachineAttributeMaps = QHash<QString, CMachineAttributeMap>;

// The one matching rule of machines: a value empty after trimming asks nothing; else the
// machine (null: none read) must have the name with that value, both compared trimmed and
// case-blind.
bool MachineMeetsAttribute(const CMachineAttributeMap *machine, const QString &name, const QString &value);

// One row of VL_MachineAttributes: a named value of a machine, filed under a machine
// attribute group or under none (GroupID NULL). GroupName is the group's name as read with
// the row, or the group the client named by name; GroupGiven says whether the JSON had the
// key "group" at all, which decides how the rules find the group.
struct CDBRecord_MachineAttribute : CDBOwnedRecord<CDBRecord_MachineAttribute>
{
    QString GroupID;
    QString GroupName;
    bool GroupGiven = false;
    QString Name;
    QString Value;
    QString Description;

    static CDBFieldTable<CDBRecord_MachineAttribute> BindFields();

    // The name and the group ID trimmed, the group's name simplified. Fills out only when
    // every key was read.
    static bool FromJson(const QJsonObject &json, CDBRecord_MachineAttribute &out, QString &error);
    // What a change may set; the group ID is the rules' to check.
    bool ValidateValues(QString &error) const;
    // A row of the attributes joined with their group's name: with no group when the group
    // named is not there or has no name.
    static CDBRecord_MachineAttribute ReadRow(const CDBQueryResult &result, int row);
};

struct CDBTable_MachineAttributes : CDBOwnedTableOf<CDBRecord_MachineAttribute>
{ };

// The attributes of the machines. Names are compared trimmed and without regard to case.
// Results 0 done or found, 1 not found, 2 already there, 3 database error (error set).
class CDBAccess_MachineAttributes
{
public:
    using Record = CDBRecord_MachineAttribute;
    using Described = CDBTable_MachineAttributes;

    static int Get(IDatabaseConnection &db, const QString &id, Record &out, QString &error);
    // The machine's attribute of that name, the first the database returns.
    static int GetByName(IDatabaseConnection &db, const QString &machineId, const QString &name, Record &out,
                         QString &error);
    // The attributes without a group first, then by their group's name; an owner table other
    // than "machines" lists nothing.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error);
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error);
    // Name, value, description and group; never the machine nor the date added.
    static int Update(IDatabaseConnection &db, const Record &record, QString &error);
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error);
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                             QString &error);
    // The group is deleted: the attributes that named it keep going without one.
    static int ClearGroup(IDatabaseConnection &db, const QString &groupId, QString &error);
    // Every machine's attributes: the matching reads them all at once rather than one
    // statement per machine.
    static bool AllByMachine(IDatabaseConnection &db, CMachineAttributeMaps &out, QString &error);
    static bool NameValuesOfMachine(IDatabaseConnection &db, const QString &machineId, CMachineAttributeMap &out,
                                    QString &error);

    // Gives the machine the attribute names of its group that it lacks, with empty values and
    // the group attribute's description: all of them or, on a failure, none.
    static int AddGroupAttributes(IDatabaseConnection &db, const QString &machineId, const QString &groupId,
                                  const QString &dateAdded, int &count, QString &error);
    // Gives every machine of the group that lacks the name an attribute of it: every such
    // machine or, on a failure, none. count is the number of machines that got it.
    static int AddToGroupMachines(IDatabaseConnection &db, const QString &groupId, const QString &name,
                                  const QString &description, const QString &dateAdded, int &count, QString &error);
};

// One row of VL_MachineGroupAttributes: an attribute name (without a value) that every
// machine of the group is to have.
struct CDBRecord_MachineGroupAttribute : CDBOwnedRecord<CDBRecord_MachineGroupAttribute>
{
    QString Name;
    QString Description;

    // The name is trimmed when read from JSON.
    static CDBFieldTable<CDBRecord_MachineGroupAttribute> BindFields();

    bool ValidateValues(QString &error) const;
};

struct CDBTable_MachineGroupAttributes : CDBOwnedTableOf<CDBRecord_MachineGroupAttribute>
{ };

class CDBAccess_MachineGroupAttributes : public CDBOwnedAccess<CDBTable_MachineGroupAttributes>
{
public:
    // The group's attribute of that name (trimmed, compared without regard to case).
    static int GetByName(IDatabaseConnection &db, const QString &groupId, const QString &name, Record &out,
                         QString &error);
};
