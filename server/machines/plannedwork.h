#pragma once

#include "server/machines/schedule.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// What an assembly's template plans for it, worked out on demand and never stored: the hours
// on every machine of a planned model (run hours scaled by the number of builds) and the
// expected waste per waste type.
struct CPlannedMachine
{
    QString machineId;
    QString setupHours;
    QString runHours;
    QString teardownHours;
};

struct CPlannedWaste
{
    QString wasteTypeId;
    QString partId;
    QString quantity;
};

struct CPlannedWork
{
    QList<CPlannedMachine> machines; // in the machines' name order
    QList<CPlannedWaste> waste;      // in the template's waste order, the first row of a type
};

// False only when a read failed; an assembly that is missing or has no template plans nothing.
bool PlannedWorkOfAssembly(IDatabaseConnection &db, const QString &assemblyId, CPlannedWork &plan, QString &error);
// A job plans nothing of its own ("jobs", exactly); any other owner is an assembly.
bool PlannedWorkOfOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, CPlannedWork &plan,
                        QString &error);
// The machines whose model the owner's template(s) name, and the waste types they expect.
bool TemplateModelsAndWasteTypes(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                 QStringList &machineIds, QStringList &wasteTypeIds, QString &error);
// Puts the machine down for the owner with the planned times when the template plans with it
// and it is not put down yet. CheckedWrite codes (never NotFound); added tells whether a row
// was written. One unit that joins a caller's transaction.
int PutDownMachineWithPlannedTimes(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                                   const QString &machineId, const QString &dateAdded, bool &added, QString &error);
// The planned machines that are not put down for the owner yet, with their first free start.
bool PlannedMachinesNotPutDown(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                               const QString &from, const QString &ownEntryId, QList<ScheduleMachineOption> &options,
                               QString &error);

QJsonObject PlannedTimesToJson(const CPlannedMachine &entry);
QJsonObject PlannedWasteToJson(const CPlannedWaste &entry);
