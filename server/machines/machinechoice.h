#pragma once

#include "server/production/assembly.h"

#include <QString>

class IDatabaseConnection;

// Which machine of a model an assembly goes on, and planning an assembly from its template
// with that machine put down for it.

// Of the machines whose model is machineModel (SameText) and that meet every attribute the
// assembly requires, the one with the lowest known hourly rate: among equal rates the first
// in name order, and one without a known rate only when no other candidate comes before it.
// True also when none qualifies (both outputs empty); false only when a read failed.
bool ChooseMachineForAssembly(IDatabaseConnection &db, const QString &assemblyId, const QString &machineModel,
                              QString &machineId, QString &machineName, QString &error);

// What planning an assembly from a template made.
struct CAssemblyPlan
{
    CDBRecord_Assembly assembly;
    QString machineId; // both empty unless a machine was put down for it
    QString machineName;
    QString message;
};

// What a plan is asked for: the texts as the request brings them.
struct CAssemblyPlanRequest
{
    QString templateId;
    QString name;
    QString quantity;
    QString machineModel; // empty: no machine is chosen
};

// A new "Planned" assembly of the template with its needs and the template's machine
// requirements, and for a model the cheapest fitting machine of it put down at the template's
// times, all in one unit (or the caller's): nothing is stored unless all of it is.
// CheckedWrite codes: NotFound no such template; Refused with the sentence for people (the
// assembly's check or its needs); Error with the whole line for the log.
int PlanAssemblyFromTemplate(IDatabaseConnection &db, const CAssemblyPlanRequest &request, const QString &time,
                             CAssemblyPlan &plan, QString &error);
