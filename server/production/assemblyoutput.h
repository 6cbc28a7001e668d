#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"
#include "server/db/tabletemplate.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One output line of an assembly template (a row of VL_AssemblyTemplateOutputs): a part that
// one build makes, how many pieces of it, and the material one piece takes (it weighs the
// split of a build's cost). The owner is always a template, so only its ID is stored.
struct CDBRecord_AssemblyOutput : CDBOwnedRecord<CDBRecord_AssemblyOutput>
{
    QString PartID;
    QString Quantity; // whole pieces per build, 1 to 99999
    QString Material; // decimal text with up to 3 decimals; empty when not known
    QString Notes;

    // JSON: trims the quantity and the material, which are also bound trimmed.
    static CDBFieldTable<CDBRecord_AssemblyOutput> BindFields();

    // A new line: ID, owner, part, then ValidateValues.
    bool Validate(QString &error) const;
    // What a change may touch: the quantity, the material and the notes.
    bool ValidateValues(QString &error) const;
};

struct CDBTable_AssemblyOutputs : CDBOwnedTableOf<CDBRecord_AssemblyOutput>
{ };

// One thing that a build makes: per build (from a template) or in total (what a built
// assembly made, with the lot it went into and that lot's unit cost).
struct CDBMadePart
{
    QString partId;
    QString partName; // empty when the part is not found
    qint64 quantity = 1;
    QString material;
    bool main = false; // the main part of the template or assembly
    QString lotId;
    QString productLotId;
    QString unitCost;
};

// "partName" shows the part's ID when the part has no name.
QJsonObject MadePartToJson(const CDBMadePart &made);
// "6 Bracket, 3 P-7": each made part's pieces times the builds (below 2 counts as 1) and its
// name (its ID without one), joined by ", ".
QString MadePartsText(const QList<CDBMadePart> &made, int builds);
// How a build's cost is split over what it makes: by pieces times material when every made
// part states a material above 0 (allMaterial true), else by pieces alone.
QList<qint64> MadePartCostWeights(const QList<CDBMadePart> &made, bool &allMaterial);
// The part's name; empty when it is missing or cannot be read (the failure is dropped).
QString PartNameById(IDatabaseConnection &db, const QString &partId);
// The line's pieces per build, 1 to 99999, or 0 when its text is no such number.
int OutputQuantityPerBuild(const CDBRecord_AssemblyOutput &line);

// The output lines of templates and what built assemblies made (VL_AssemblyOutputs). Nothing
// here opens a transaction: the callers that write several rows hold one.
class CDBAccess_AssemblyOutputs : public CDBOwnedAccess<CDBTable_AssemblyOutputs>
{
public:
    static CDatabaseTableTemplate TableTemplate();
    static CDatabaseTableTemplate BuiltTableTemplate();

    static int GetByPart(IDatabaseConnection &db, const QString &templateId, const QString &partId, Record &out,
                         QString &error);
    // The template's lines, its main part first, then by part name, part ID and line ID. An
    // owner word other than "assemblyTemplates" lists nothing, as with every owned type.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error);
    // How many lines make the part as a by-product of a template whose main part is another;
    // -1 with the error text.
    static int CountForPart(IDatabaseConnection &db, const QString &partId, QString &error);
    // The same for many parts in one statement: counts gets each of partIds.
    static bool CountForParts(IDatabaseConnection &db, const QStringList &partIds, QHash<QString, int> &counts,
                              QString &error);

    // The schema repair: gives every template without output lines the line of its main
    // part. Running it again changes nothing.
    static bool AddMainOutputs(IDatabaseConnection &db, const QString &dateAdded, int &count, QString &error);

    // What a built assembly made, its own part first.
    static bool ListBuilt(IDatabaseConnection &db, const QString &assemblyId, QList<CDBMadePart> &out, QString &error);
    // The same for every built assembly of the template, by assembly ID, in one statement.
    static bool ListBuiltOfTemplate(IDatabaseConnection &db, const QString &templateId,
                                    QHash<QString, QList<CDBMadePart>> &out, QString &error);
    // Replaces the assembly's rows, all or nothing (in the caller's transaction when it holds
    // one).
    static bool WriteBuilt(IDatabaseConnection &db, const QString &assemblyId, const QList<CDBMadePart> &made,
                           QString &error);
    static bool DeleteBuilt(IDatabaseConnection &db, const QString &assemblyId, QString &error);
    static bool DeleteBuiltOfMany(IDatabaseConnection &db, const QStringList &assemblyIds, QString &error);
};
