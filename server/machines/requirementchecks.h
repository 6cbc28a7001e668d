#pragma once

#include "server/machines/machineattribute.h"
#include "server/production/requirement.h"

#include <QList>
#include <QString>
#include <QStringList>

// The requirements of templates held against the machines there are. The requirement rows
// belong to the parts and templates that own them; matching them to machines is the machines'.

// The matching rule for a template's requirement; machine null when it has no attributes.
bool MachineMeetsTemplateRequirements(const CMachineAttributeMap *machine,
                                      const CDBRecord_MachineRequirement &requirement);
// The machines, in name order, that meet every requirement of the template; limited is off
// (and the list empty) when no requirement names a value, and every machine fits then.
bool FittingMachinesOfTemplate(IDatabaseConnection &db, const QString &templateId, bool &limited,
                               QStringList &machineIds, QString &error);

// Why no machine of the model meets the requirements: empty when one meets them all, else
// the sentence (no machine of the model, the first requirement none meets, or none meeting
// them all at once). False only when the machines could not be read.
bool ExplainModelMisfit(IDatabaseConnection &db, const QString &model,
                        const QList<CDBRecord_MachineRequirement> &requirements, QString &text, QString &error);
// The same over the template's requirements.
bool ExplainForModel(IDatabaseConnection &db, const QString &templateId, const QString &model, QString &text,
                     QString &error);
// Whether the template may require name = value with the models put down for it: message
// empty when every model can still meet its requirements (always for an empty value).
bool CheckAgainstTemplateModels(IDatabaseConnection &db, const QString &templateId, const QString &name,
                                const QString &value, QString &message, QString &error);
