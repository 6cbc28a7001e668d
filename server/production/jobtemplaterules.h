#pragma once

#include "server/db/ruleanswer.h"

#include <QJsonObject>

class IDatabaseConnection;
struct CDBRecord_JobTemplateLine;

// The rules of job-template lines for the owned-record routes. A line's assembly template
// never changes once it is added, so the checks run on add only.

// The assembly template exists and the job template has no line of it yet.
CRuleResponse validateJobTemplateLine(IDatabaseConnection &db, const CDBRecord_JobTemplateLine &line, bool adding);
// "templateName", "partName" (what the template makes) and "pieces" (assemblies times
// pieces each).
QJsonObject decorateJobTemplateLine(IDatabaseConnection &db, const CDBRecord_JobTemplateLine &line);
