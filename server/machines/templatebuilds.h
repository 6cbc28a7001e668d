#pragma once

#include "server/machines/buildstats.h"

#include <QString>

class IDatabaseConnection;

// What the built assemblies of a template took, newest first, each against what the template
// plans for its number of builds, and per waste type the waste the template expects of all
// builds against the waste put down for them (sorted by the type's name, case-blind).
// DBResult: Done, NotFound (no such template) or Error (error set; out is not to be used).
// The cost estimate is worked out once per distinct number of builds in one call.
int BuildsOfTemplate(IDatabaseConnection &db, const QString &templateId, CTemplateBuilds &out, QString &error);

// Writes the times the builds suggest for the model into the template's row of it, and gives
// them in out. CheckedWrite: NotFound no such template; Refused when the builds suggest nothing
// for the model or the times do not fit the row (nothing written).
int ApplyBuildTimes(IDatabaseConnection &db, const QString &templateId, const QString &machineModel,
                    CTimeSuggestion &out, QString &error);
