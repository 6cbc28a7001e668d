#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// True when both texts, trimmed and lower-cased, are equal.
bool SameText(const QString &a, const QString &b);

// One row of VL_MachineRequirements: a machine attribute (and the value it must have; empty
// for any value) that a part or an assembly template asks of the machine that makes it.
struct CDBRecord_MachineRequirement : CDBOwnedRecord<CDBRecord_MachineRequirement>
{
    QString Name;
    QString Value;

    // Name and value are trimmed when read from JSON.
    static CDBFieldTable<CDBRecord_MachineRequirement> BindFields();

    bool ValidateValues(QString &error) const;
};

// The name trimmed when the value is empty, else "name = value", both trimmed.
QString RequirementText(const CDBRecord_MachineRequirement &requirement);

struct CDBTable_MachineRequirements : CDBOwnedTableOf<CDBRecord_MachineRequirement>
{ };

// One row of VL_TemplateMachines: a machine model that can build an assembly template, with
// the hours of setting up, of one build and of tearing down.
struct CDBRecord_TemplateMachine : CDBOwnedRecord<CDBRecord_TemplateMachine>
{
    QString MachineModel;
    QString SetupHours;
    QString RunHours;
    QString TeardownHours;
    QString Notes;

    static CDBFieldTable<CDBRecord_TemplateMachine> BindFields();

    bool Validate(QString &error) const;
    bool ValidateValues(QString &error) const;
};

struct CDBTable_TemplateMachines : CDBOwnedTableOf<CDBRecord_TemplateMachine>
{ };

// One row of VL_TemplateWaste: the waste of a waste type (of a material part, or none) that
// one build of an assembly template is expected to leave.
struct CDBRecord_TemplateWaste : CDBOwnedRecord<CDBRecord_TemplateWaste>
{
    QString WasteTypeID;
    QString PartID;
    QString Quantity;
    QString Notes;

    static CDBFieldTable<CDBRecord_TemplateWaste> BindFields();

    bool Validate(QString &error) const;
    bool ValidateValues(QString &error) const;
};

struct CDBTable_TemplateWaste : CDBOwnedTableOf<CDBRecord_TemplateWaste>
{ };

// The requirements of parts and templates. Results 0 done or found, 1 not found, 2 already
// there, 3 database error (error set). None opens a transaction unless it says so.
class CDBAccess_MachineRequirements : public CDBOwnedAccess<CDBTable_MachineRequirements>
{
public:
    static CDatabaseTableTemplate TableTemplate();
    // The owner's first requirement (in list order) of that name, by SameText.
    static int GetByName(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                         const QString &name, Record &out, QString &error);
    // A part's deletion: its requirements go, and template waste of it keeps no material.
    static bool OnPartDeleted(IDatabaseConnection &db, const QString &partId, QString &error);
    // The same for many parts, a statement for each table.
    static bool OnPartsDeleted(IDatabaseConnection &db, const QStringList &partIds, QString &error);
    // Gives the template the requirements of the part whose names it lacks; count is how many.
    static int CopyPartToTemplate(IDatabaseConnection &db, const QString &templateId, const QString &partId,
                                  const QString &dateAdded, int &count, QString &error);
    // Gives the assembly, as "Required" attributes, the requirements of its template whose
    // names it has no attribute of (of either kind); count is how many.
    static int CopyTemplateToAssembly(IDatabaseConnection &db, const QString &templateId, const QString &assemblyId,
                                      const QString &dateAdded, int &count, QString &error);

    // The template's requirements that none of its parts asks for, as RequirementText.
    static bool ListNotAskedByParts(IDatabaseConnection &db, const QString &templateId, QStringList &texts,
                                    QString &error);
    // Gives the template, in one unit, the requirements of its parts (in part-name order) that
    // it lacks, listing the values that conflict: 0, 1 no such template, 3 (nothing added).
    static int ReloadFromParts(IDatabaseConnection &db, const QString &templateId, const QString &dateAdded, int &added,
                               QStringList &conflicts, QString &error);
};

// The machine models of templates.
class CDBAccess_TemplateMachines : public CDBOwnedAccess<CDBTable_TemplateMachines>
{
public:
    static CDatabaseTableTemplate TableTemplate();
    // The template's first row (in list order) of that model, by SameText.
    static int GetByModel(IDatabaseConnection &db, const QString &templateId, const QString &model, Record &out,
                          QString &error);
    // The template's models, trimmed, in list order.
    static bool ListModels(IDatabaseConnection &db, const QString &templateId, QStringList &models, QString &error);
    // A template's deletion: its requirements, machine models and expected waste go.
    static bool OnTemplateDeleted(IDatabaseConnection &db, const QString &templateId, QString &error);
};

// The expected waste of templates.
class CDBAccess_TemplateWaste : public CDBOwnedAccess<CDBTable_TemplateWaste>
{
public:
    static CDatabaseTableTemplate TableTemplate();
    // The template's row of that waste type and material, compared exactly.
    static int GetByKey(IDatabaseConnection &db, const QString &templateId, const QString &wasteTypeId,
                        const QString &partId, Record &out, QString &error);
    static int DeleteByWasteType(IDatabaseConnection &db, const QString &wasteTypeId, QString &error);
    // A part's deletion: its rows keep no material.
    static int ClearPart(IDatabaseConnection &db, const QString &partId, QString &error);
    // The same for many parts in one statement.
    static bool ClearParts(IDatabaseConnection &db, const QStringList &partIds, QString &error);
};

// Hands the source requirements on to the template whose requirements are target: a name the
// target has (SameText) is left alone, and with conflicts given, a differing value there is
// listed as a conflict under label; any other is inserted and joins target. Stops at the first
// failed insert with failed set. Answers how many it added.
int CopyMissingRequirements(IDatabaseConnection &db, const QString &templateId,
                            const QList<CDBRecord_MachineRequirement> &source, const QString &label,
                            const QString &dateAdded, QList<CDBRecord_MachineRequirement> &target,
                            QStringList *conflicts, bool &failed, QString &error);

// The part's name, or its ID when it has none or cannot be read.
QString PartNameOf(IDatabaseConnection &db, const QString &partId);

// The template's name and main part, and the parts it uses: the main part first, then those of
// its part lines in the order of their names, each once. 0, 1 no such template, 3.
int TemplateNameAndParts(IDatabaseConnection &db, const QString &templateId, QString &name, QString &partId,
                         QStringList &partIds, QString &error);
