#pragma once

#include "server/machines/machineattribute.h"
#include "server/production/jobattribute.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// Which machines suit an assembly or a job, by the attributes it requires and prefers. Only
// a machine's own attributes count; its group's names only feed the pickers. A bool result
// is false only when a statement failed (error set).

// The matching rule for one attribute of an assembly.
bool MachineHasRequiredAttribute(const CMachineAttributeMap &machine, const CDBRecord_JobAttribute &attribute);
// Every attribute of the list (an empty list is met).
bool MachineMeetsAllAttributes(const CMachineAttributeMap &machine, const QList<CDBRecord_JobAttribute> &attributes);
// How the machine stands on the attribute: "has no attribute %1", "has no value for %1" or
// "has %1 = %2".
QString MachineAttributeStandingText(const CMachineAttributeMap &machine, const CDBRecord_JobAttribute &attribute);

// The tables whose records messages name. Fixed by the code, never by a request: the name
// goes into the statement's text.
enum class CNamedTable { Machines, Assemblies, Jobs, AssemblyTemplates };
// The record's name, or its ID when it has none, is not there or cannot be read.
QString NameOfRecord(IDatabaseConnection &db, CNamedTable table, const QString &id);

// The sentence for the first required attribute the machine (named so) does not meet; empty
// when it meets them all.
QString MachineMisfitText(const QString &machineName, const CMachineAttributeMap &machine,
                          const QList<CDBRecord_JobAttribute> &required);
// Whether the machine meets what the assembly (or the job, collated) requires: misfit names
// the first attribute it does not meet, and is empty when it fits.
bool MachineMeetsAssemblyRequirements(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                      const QString &machineId, QString &misfit, QString &error);
// The machines, in name order, that meet every required attribute (limited: some required
// attribute has a value; else every machine fits and fitting is empty), and of those the ones
// that meet every preferred attribute too (when some preferred attribute has a value).
bool MachinesFittingAssembly(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, bool &limited,
                             QStringList &fitting, QStringList &preferred, QString &error);
// The machines put down for the owner, in the order the database returns them.
bool JobMachineIdsOfOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                          QStringList &machineIds, QString &error);
// The sentence for the first machine that misses an attribute: who requires it, what the
// machine is put down for. Empty when every machine meets every attribute.
bool PutDownMachineMisfitText(IDatabaseConnection &db, const QStringList &machineIds,
                              const QList<CDBRecord_JobAttribute> &attributes, const QString &who, const QString &what,
                              QString &text, QString &error);
// Whether the assembly may require the attribute with the machines put down for it: message
// empty when it may (always for an empty value).
bool CheckRequirementAgainstPutDownMachines(IDatabaseConnection &db, const QString &assemblyId, const QString &name,
                                            const QString &value, QString &message, QString &error);

// One attribute name in use on machines (or groups), with the values seen on machines.
struct CMachineAttributeChoice
{
    QString Name;
    QStringList Values;

    QJsonObject ToJson() const;
};

// The names in use, merged case-blind (the first form met kept), sorted case-blind, each with
// its distinct values sorted case-blind.
bool MachineAttributeChoices(IDatabaseConnection &db, QList<CMachineAttributeChoice> &out, QString &error);
