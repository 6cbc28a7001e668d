#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

struct CDBJobCostSummary;

// One row of VL_Jobs: a named group of assemblies that are reserved, released and built
// together. Job templates have the same four fields, read, written and checked alike.
struct CDBRecord_Job : CDBKeyedRecord<CDBRecord_Job>
{
    QString Name;
    QString Notes;

    // Validate checks the ID, name and notes.
    static CDBFieldTable<CDBRecord_Job> BindFields();
};

struct CDBTable_Jobs : CDBTableOf<CDBRecord_Job>
{ };

// An update writes the name and the notes; the record operations open no transaction.
class CDBAccess_Jobs : public CDBRecordAccess<CDBTable_Jobs>
{
public:
    // Every "Planned" assembly of the job reserved, oldest lots first, or none: one
    // transaction. CheckedWrite codes (never NotFound: the route finds the job).
    static int Reserve(IDatabaseConnection &db, const QString &id, const QString &userName, const QString &time,
                       QString &error);
    // Every "Reserved" assembly of the job released, or none.
    static int Release(IDatabaseConnection &db, const QString &id, QString &error);
    // Every "Reserved" assembly of the job built, or none; refused while one is only
    // planned. The arguments are those of an assembly's build.
    static int Build(IDatabaseConnection &db, const QString &id, const QStringList &locations, const QString &userName,
                     const QString &date, QString &error);

    // The parts-and-cost view of the job: each assembly's own view, their needs merged by
    // part and their states counted. False with the database error text.
    static bool GetCostSummary(IDatabaseConnection &db, const QString &id, CDBJobCostSummary &out, QString &error);

    // A job name that no job has yet (letter case aside), for a job made from a job
    // template: the base name cut to 180 characters with the day of time, then " (2)" up to
    // " (999)", which is taken unlooked. A failed look-up takes the name it was asking about.
    // (Made beside the making, in jobtemplate.cpp.)
    static QString UniqueName(IDatabaseConnection &db, const QString &baseName, const QString &time);
};
