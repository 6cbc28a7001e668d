#pragma once

#include "server/db/ruleanswer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class IDatabaseConnection;
struct CDBRecord_AssemblyOutput;
struct CDBRecord_AssemblySubstitute;
struct CDBRecord_AssemblyTemplate;
struct CDBRecord_AssemblyTemplatePart;

// The rules of assembly templates and of the rows they own (part lines, made parts and
// substitutes). The owned-record hooks check a row before the routes write it and write
// nothing themselves; a row's parts never change once it is added, so the reference and loop
// checks run on add only. No part may come to be made from itself through templates.

// Made parts: the part exists, the template does not make it yet and is not made of it, and
// no part line of the template would come to be made from it.
CRuleResponse validateAssemblyOutput(IDatabaseConnection &db, const CDBRecord_AssemblyOutput &line, bool adding);
// Substitutes: both parts exist, the part is one of the template's lines and the substitute
// is none, the main part would not come to be made from it, and it is not there already.
CRuleResponse validateAssemblySubstitute(IDatabaseConnection &db, const CDBRecord_AssemblySubstitute &line,
                                         bool adding);
// Part lines: the part exists, a whole-unit part gets a whole quantity (on change against
// the stored line's part), no part the template makes would come to be made from itself, and
// the template has no line of that part yet.
CRuleResponse validateAssemblyTemplatePart(IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line,
                                           bool adding);

// The line goes, and with it the substitutes the template names for its part.
CRuleResponse deleteTemplatePartWithSubstitutes(IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line);
// The line of the part the template was made for stays.
CRuleResponse checkMadePartStays(IDatabaseConnection &db, const CDBRecord_AssemblyOutput &line);

// "partName", "partNumber", "unit" of the made part, whether it is the main part ("main") and
// its share of what one build costs ("share", "shareBy").
QJsonObject decorateAssemblyOutput(IDatabaseConnection &db, const CDBRecord_AssemblyOutput &line);
// "partName", "substituteName", "substituteNumber".
QJsonObject decorateAssemblySubstitute(IDatabaseConnection &db, const CDBRecord_AssemblySubstitute &line);
// "partName", "partNumber", "unit" of the line's part.
QJsonObject decorateTemplatePart(IDatabaseConnection &db, const CDBRecord_AssemblyTemplatePart &line);

// "makes": what one build of each template makes, as text; left out where it cannot be read.
void decorateAssemblyTemplates(IDatabaseConnection &db, QJsonArray &templates);

// Before a template is written: the part it makes exists (on update the stored template's
// part, which a missing part does not hold up), and goods go into product stock only as the
// product made of that part, in one of its variants. status is set with every refusal.
QString checkAssemblyTemplateWrite(IDatabaseConnection &db, const CDBRecord_AssemblyTemplate &record, bool adding,
                                   int &status);
// After a template is written: it stores the product made of its part and the variant the
// sent text names, with that variant's own text, or none. Failures reach the log only.
QString afterAssemblyTemplateWrite(IDatabaseConnection &db, const CDBRecord_AssemblyTemplate &record, bool adding,
                                   int &status);
