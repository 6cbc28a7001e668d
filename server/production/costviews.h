#pragma once

#include "server/production/assembly.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class IDatabaseConnection;

// The parts-and-cost view of an assembly or of one build of a template: money in cents
// written with two decimals.
struct CDBCostSummary
{
    QList<CDBAssemblyPartLine> lines;
    QString totalCost;
    QString wasteCost;
    QString machineCost;
    bool complete = true;  // every line has a cost
    bool estimated = true; // the costs are estimates, not those of reserved or used lots

    // The total of the lines' costs; complete only when every line has one.
    void SumLines();
};

// The cost of amount (thousandths) at the average of the costed lots: cents, rounded half up;
// false when there are no costed lots or the product would overflow.
bool CostAtAverage(qint64 amount, const CDBPartLots &lots, qint64 &cents);

// An assembly's total in cents: the cost of its parts, its waste and its machine time added
// up. A machine cost that has no value, or an addend that would take the sum past 64 bits, is
// left out and turns counted false: the total is then not what the assembly cost.
qint64 AssemblyTotalCents(qint64 parts, qint64 waste, qint64 machine, bool machineCounted, bool &counted);

// The view's keys: "lines", "totalCost", "wasteCost", "machineCost", "complete", "estimated".
void CostSummaryToJson(QJsonObject &object, const CDBCostSummary &summary);
// What an assembly or template makes, into object: "partName" and "unit" of the part,
// "makes" (what a built assembly recorded, else the template's made parts for the builds)
// and "makesText".
void AddMadePartsToJson(IDatabaseConnection &db, QJsonObject &object, const QString &partId, const QString &templateId,
                        int builds, const QString &builtAssemblyId);

// One assembly of a job as the job's view shows it: texts of the assembly, its part's name
// (empty when the part is gone), its view's total cost and flags.
struct CDBJobAssemblyLine
{
    QString id;
    QString name;
    QString partId;
    QString partName;
    QString quantity;
    QString status;
    QString cost;
    bool complete = true;
    bool estimated = true;
};

// The view of a job: its assemblies in job order, the needs of all of them merged by part
// (by part name), the sum of their total costs and how many of them are in each state. Every
// assembly counts in one state; planned are those neither "Reserved" nor "Built".
struct CDBJobCostSummary
{
    QList<CDBJobAssemblyLine> assemblies;
    QList<CDBAssemblyPartLine> lines;
    QString totalCost;
    bool complete = true;   // every assembly's view is complete
    bool estimated = false; // some assembly's view is estimated
    int planned = 0;
    int reserved = 0;
    int built = 0;
};

// The view of a job (CDBAccess_Jobs::GetCostSummary) made a piece at a time, so that the view
// of a job of thousands of assemblies can be made in slices: each Next reads the job's
// assemblies, or one kind of the rows their views need, or adds the views of up to count more
// assemblies; once Done, Take gives the view. False with the database error text.
class CJobCostSummaryMaking
{
public:
    virtual ~CJobCostSummaryMaking() = default;
    virtual bool Next(IDatabaseConnection &db, int count, QString &error) = 0;
    virtual bool Done() const = 0;
    virtual CDBJobCostSummary Take() = 0;
};
// The making of the view of the job of that ID.
std::unique_ptr<CJobCostSummaryMaking> NewJobCostSummaryMaking(const QString &id);

// The keys "id", "name", "partId", "partName", "quantity", "status", "cost", "complete",
// "estimated".
QJsonObject JobAssembliesToJson(const CDBJobAssemblyLine &line);
