#pragma once

#include "server/production/assemblyoutput.h"
#include "server/stock/partlot.h"

#include <QList>
#include <QString>

struct CDBJobCostSummary;

// The kind of history row that a build writes on the product lot it makes.
namespace ProductMovementKind {
inline const QString Built = QStringLiteral("built");
} // namespace ProductMovementKind

// Splits a build's cost (cents) over what builds of it made, weighted as MadePartCostWeights
// says: each made part's share of the total, rounded half up to a cent, divided by its pieces
// gives the unit cost of its lot (the lot of the same index), rounded half up to a
// millionth. A made part whose share or unit cost cannot be worked out, or would not fit a
// lot's unit cost, leaves its lot's unit cost as it was.
void SplitBuildCost(qint64 totalCents, qint64 builds, const QList<CDBMadePart> &made,
                    QList<CDBRecord_PartInventory> &lots);

// The word that describes a job by the states of its assemblies: "Empty", "Planned",
// "Partly reserved", "Reserved", "Reserved, partly built", "Partly built" or "Built".
QString JobStateOf(const CDBJobCostSummary &summary);
