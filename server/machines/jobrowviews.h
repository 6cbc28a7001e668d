#pragma once

#include "server/db/ruleanswer.h"

#include <QJsonObject>
#include <QString>

class IDatabaseConnection;
struct CDBRecord_JobMachine;
struct CDBRecord_JobWaste;
struct CDBRecord_TemplateMachine;
struct CDBRecord_TemplateWaste;

// What the lists and answers of machine time and waste of assemblies and jobs, and of the
// machine models and expected waste of templates, show beside each row's own fields. Row
// decorations never fail: a record they cannot read shows empty values. List decorations log
// what they cannot read and set what they could.

// "job" for the owner table "jobs" (exactly), else "assembly".
QString jobOrAssemblyNoun(const QString &ownerTable);

// The machine's name, model, serial number and hourly rate, the total hours and their cost.
QJsonObject decorateJobMachine(IDatabaseConnection &db, const CDBRecord_JobMachine &row);
// The waste type's name, models and unit, the material's name and whether the job's own entry
// supersedes the row.
QJsonObject decorateJobWasteItem(IDatabaseConnection &db, const CDBRecord_JobWaste &row);
// The hours, how many machines have the model and how many of those fit the template.
QJsonObject decorateTemplateMachine(IDatabaseConnection &db, const CDBRecord_TemplateMachine &row);
// The waste type's name, unit and models, the material's name and what its quantity costs.
QJsonObject decorateTemplateWasteItem(IDatabaseConnection &db, const CDBRecord_TemplateWaste &row);

// A job's list takes in its assemblies' rows (after its own, each with "from") only when
// mayView allows "assemblies"; an assembly's gets the machines that fit and its plan.
void decorateJobMachines(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                         QJsonObject &answer, const CMayView &mayView);
// The models put down, the waste types and waste the template plans; a job's list takes in
// its assemblies' waste added up only when mayView allows "assemblies".
void decorateJobWaste(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId, QJsonObject &answer,
                      const CMayView &mayView);
// Whether the template limits its machines, and which fit.
void decorateTemplateMachines(IDatabaseConnection &db, const QString &ownerId, QJsonObject &answer);
// The machine models the template puts down.
void decorateTemplateWaste(IDatabaseConnection &db, const QString &ownerId, QJsonObject &answer);
