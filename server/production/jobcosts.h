#pragma once

#include "server/production/jobmachine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class IDatabaseConnection;

namespace DBAccess {

// What the builds of a template read of each of their jobs, in four statements for all the
// jobs: the job's shares as LoadJobCostShares reads them, its machine rows as ListByOwner reads
// them and the quantity texts of its assemblies.
struct CDBJobCosts
{
    CDBJobCostShares shares;
    QList<CDBRecord_JobMachine> machineRows;
    QStringList quantityTexts;
};

// Those of the jobs (of an assembly or more) whose IDs the statement jobSelect (a fixed text of
// the calling code, with values bound to it, selecting a column JobID) selects, by job ID; the
// empty ID is no job.
bool CostsOfJobs(IDatabaseConnection &db, const QString &jobSelect, const QVariantList &values,
                 QHash<QString, CDBJobCosts> &out, QString &error);

} // namespace DBAccess
