#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_Assemblies: one planned, reserved or built run of a template for a number of
// builds. Made "Planned"; reserving, releasing and building move it on; "Built" is final.
struct CDBRecord_Assembly
{
    QString ID;
    QString Name;
    QString TemplateID;
    QString PartID;   // what the run makes: the template's main part
    QString Quantity; // how many builds, 1 to 999999
    QString Status;   // an AssemblyStatus word; an empty stored one reads "Planned"
    QString TotalCost;
    QString BuiltLotID;
    QString BuiltProductLotID; // never read from JSON
    QString Notes;
    QString DateAdded;
    QString DateBuilt;
    QString JobID; // empty when it belongs to no job

    // JSON: trims the quantity.
    static const CDBFieldTable<CDBRecord_Assembly> &Fields();

    // Fills out only when every key was read.
    static bool FromJson(const QJsonObject &json, CDBRecord_Assembly &out, QString &error)
    {
        return Fields().FromJson(json, out, error);
    }
    QJsonObject ToJson() const { return Fields().ToJson(*this); }
    // ID, name, template, quantity, notes, job.
    bool Validate(QString &error) const;
    static CDBRecord_Assembly ReadRow(const CDBQueryResult &result, int row);
};

// The words of an assembly's state ("Planned" is written out where it is used) and the owner
// word by which other rows name an assembly.
QString AssemblyStatusReserved();
QString AssemblyStatusBuilt();
QString AssemblyOwnerTable();

// The number of builds of an assembly or a job template line: a whole number from 1 to
// 999999 written as digits alone.
bool CheckBuildQuantity(const QString &quantity, int &value, QString &error);

struct CDBTable_Assemblies : CDBDescribedTable<CDBTable_Assemblies>
{
    using Record = CDBRecord_Assembly;
    static const CDBFieldTable<Record> &Fields() { return Record::Fields(); }
};

// Part ID to the average unit cost of its costed stock, six decimals at most.
using PartAverageCosts = QHash<QString, QString>;

// The assemblies. An insert stores the row "Planned", without costs, lots or a build date;
// an update writes the name, the notes and the job. Nothing here opens a transaction.
class CDBAccess_Assemblies : public CDBRecordAccess<CDBTable_Assemblies>
{
public:
    // The most assemblies one job lists.
    static constexpr int MaxOfJob = 100000;

    static int Insert(IDatabaseConnection &db, const Record &record, QString &error);
    static int ListForJob(IDatabaseConnection &db, const QString &jobId, QList<Record> &out, QString &error);
    // The job's assemblies stay, in no job.
    static int DetachFromJob(IDatabaseConnection &db, const QString &jobId, QString &error);

    // What the assemblies that are not built yet will make: part ID to thousandths.
    static bool PlannedOutputs(IDatabaseConnection &db, QHash<QString, qint64> &out, QString &error);

    // The lots' value per unit, weighted by lot quantity, over every lot with a unit cost
    // and a quantity above 0; a part without such lots is absent. False with the database
    // error text.
    static bool AveragePartCosts(IDatabaseConnection &db, PartAverageCosts &costs, QString &error);
    // The same for the listed parts only (a list answer reads the lots of its own parts).
    static bool AveragePartCosts(IDatabaseConnection &db, const QStringList &partIds, PartAverageCosts &costs,
                                 QString &error);
};
