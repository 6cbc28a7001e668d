#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"
#include "server/db/tabletemplate.h"
#include "server/production/job.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_JobTemplates: a job the business makes again and again. Laid out, read,
// written and checked as a job.
struct CDBRecord_JobTemplate : CDBRecordOfLayout<CDBRecord_JobTemplate, CDBRecord_Job>
{ };

struct CDBTable_JobTemplates : CDBDescribedTable<CDBTable_JobTemplates>
{
    using Record = CDBRecord_JobTemplate;
    static const CDBFieldTable<CDBRecord_Job> &Fields();
};

// One row of VL_JobTemplateLines: how many assemblies of one assembly template a job made
// from the job template has, and how many pieces each is of.
struct CDBRecord_JobTemplateLine : CDBOwnedRecord<CDBRecord_JobTemplateLine>
{
    QString TemplateID; // the assembly template
    QString Quantity;   // pieces each assembly is of
    QString Count;      // column AssemblyCount: the number of assemblies; empty means 1
    QString Notes;

    // JSON: trims the quantity and the count, which are also bound trimmed.
    static CDBFieldTable<CDBRecord_JobTemplateLine> BindFields();

    // "count" is "1" where the line says none.
    QJsonObject ToJson() const;
    // A new line: ID, owner, assembly template, then ValidateValues.
    bool Validate(QString &error) const;
    // What a change may touch: the quantity, the count and the notes.
    bool ValidateValues(QString &error) const;

    // The number of assemblies, 1 to MaxAssemblies, or 0 when the count is no such number.
    int AssemblyCount() const;
    // The pieces each assembly is of, or 0 when the quantity is no build quantity.
    int BuildQuantity() const;

    static constexpr int MaxAssemblies = 100;
};

struct CDBTable_JobTemplateLines : CDBOwnedTableOf<CDBRecord_JobTemplateLine>
{ };

// The result of making a job: the job as stored and the names of its assemblies, in the
// order they were made.
struct CDBMadeJob
{
    CDBRecord_Job job;
    QStringList assemblyNames;
};

// The job templates. An update writes the name and the notes; nothing here but MakeJob opens
// a transaction.
class CDBAccess_JobTemplates : public CDBRecordAccess<CDBTable_JobTemplates>
{
public:
    // The most assemblies one making gives.
    static constexpr int MaxAssembliesMade = 500;

    static CDatabaseTableTemplate TableTemplate();

    // A new job with every assembly its lines ask for, each "Planned" with its needs and its
    // template's machine requirements, in one transaction: all or nothing. The job is named
    // name (trimmed) or, without one, after the job template and the day. CheckedWrite codes:
    // NotFound with "There is no such job template.", Refused with a sentence ending "Nothing
    // was made.", Error with the database's text. made is filled only on Done.
    static int MakeJob(IDatabaseConnection &db, const QString &id, const QString &name, const QString &time,
                       CDBMadeJob &made, QString &message);
};

// The job-template lines, by the names of their assembly templates. Nothing here opens a
// transaction.
class CDBAccess_JobTemplateLines : public CDBOwnedAccess<CDBTable_JobTemplateLines>
{
public:
    // The most lines one list reads.
    static constexpr int MaxLines = 100000;

    static CDatabaseTableTemplate TableTemplate();

    // The line of the assembly template in the job template.
    static int GetByTemplate(IDatabaseConnection &db, const QString &jobTemplateId, const QString &templateId,
                             Record &out, QString &error)
    {
        return FindOfOwner(db, jobTemplateId, QStringLiteral("TemplateID"), templateId, out, error);
    }
    // By the assembly template's name case-insensitively, then as it is, then its ID, then
    // the line's (a line whose template is gone sorts by its ID). An owner word other than
    // "jobTemplates" lists nothing, as with every owned type.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error);
    // An assembly template is deleted: its lines go. Done also when none did.
    static int DeleteForTemplate(IDatabaseConnection &db, const QString &templateId, QString &error)
    {
        return DeleteWhere(db, QStringLiteral("TemplateID"), templateId, error);
    }
    // The counts give -1 with the error text.
    static int CountForOwner(IDatabaseConnection &db, const QString &jobTemplateId, QString &error);
    static int CountForTemplate(IDatabaseConnection &db, const QString &templateId, QString &error);
};

// The name of assembly i of the n of one line: the base name with " (i of n)" when n is more
// than 1, cut so that the whole is at most 200 characters.
QString NumberedAssemblyName(const QString &baseName, int i, int n);
// The text when it is at most limit characters, else its first limit characters trimmed.
QString CutToLength(const QString &text, int limit);
// What was made, for people: the job and its first 12 assemblies, the rest counted.
QString JobMadeMessage(const CDBMadeJob &made);

// The job name a make-job body gives: its "name" text, or empty without the key. False with
// the sentence for people when "name" holds anything but a text (null too).
bool JobNameFromBody(const QJsonObject &body, QString &name, QString &error);
