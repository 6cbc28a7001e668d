#pragma once

#include "server/db/ruleanswer.h"

#include <QJsonObject>
#include <QString>

class IDatabaseConnection;
struct CDBRecord_JobAttribute;
struct CDBRecord_JobMachine;
struct CDBRecord_JobWaste;
struct CDBRecord_MachineRequirement;
struct CDBRecord_TemplateMachine;
struct CDBRecord_TemplateWaste;

// The rules the owned-record routes run for what assemblies ask of machines, what templates
// require, and the machine time and waste of assemblies and templates. Each answers nothing
// when the route may go on, else the refusal (or 500 after a logged failure).

// One attribute name per assembly over both kinds; a required value must also be met by every
// machine put down for the assembly.
CRuleResponse checkRequiredAttributeOnce(IDatabaseConnection &db, const CDBRecord_JobAttribute &attribute, bool adding);
CRuleResponse checkPreferredAttributeOnce(IDatabaseConnection &db, const CDBRecord_JobAttribute &attribute,
                                          bool adding);
// One requirement of a name per owner; a template's must leave its machine models able to
// meet its requirements.
CRuleResponse validateMachineRequirement(IDatabaseConnection &db, const CDBRecord_MachineRequirement &requirement,
                                         bool adding);
// A job's list (table "jobs") shows its assemblies' attributes collated, with "from": under
// "jobRequiredAttributes" (required) or "jobPreferredAttributes".
void decorateJobAttributes(IDatabaseConnection &db, const QString &table, const QString &key, QJsonObject &answer,
                           bool required);

// Machine time and waste are put down for assemblies, never for a job (on a change as well);
// a new row's machine or waste type must exist and not be put down for the assembly yet, and a
// machine must meet what the assembly requires.
CRuleResponse validateJobMachine(IDatabaseConnection &db, const CDBRecord_JobMachine &row, bool adding);
CRuleResponse validateJobWaste(IDatabaseConnection &db, const CDBRecord_JobWaste &row, bool adding);
// A model once per template, and one of whose machines can do the template's work.
CRuleResponse validateTemplateMachine(IDatabaseConnection &db, const CDBRecord_TemplateMachine &row, bool adding);
// A waste type of particular models only when the template puts one of them down; a type and
// material once per template.
CRuleResponse validateTemplateWaste(IDatabaseConnection &db, const CDBRecord_TemplateWaste &row, bool adding);

// The answer of a waste-ledger write (a WasteEntry code) for the entry: success as status
// (204, for a delete, answers 200 {"deleted": ID}), 404, 409 with message, or 500 after a
// logged failure naming verb ("adding", "changing", "deleting").
CRuleResponse jobWasteResponse(IDatabaseConnection &db, int result, const CDBRecord_JobWaste &entry,
                               const QString &message, int successStatus, const QString &verb);

// Deletes the row (its owner's costs brought up to date with it), then takes the machine off
// the owner's schedule (failures there only logged).
CRuleResponse deleteJobMachine(IDatabaseConnection &db, const CDBRecord_JobMachine &row);
