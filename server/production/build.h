#pragma once

#include "server/production/assembly.h"
#include "server/production/assemblyoutput.h"
#include "server/production/jobmachine.h"
#include "server/stock/partlot.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct CDBJobCostSummary;

// The kind of history row that a build writes on the product lot it makes.
namespace ProductMovementKind {
inline const QString Built = QStringLiteral("built");
} // namespace ProductMovementKind

// What the builds of one job's assemblies share: the job's own costs, for each assembly's
// share of them, and the made parts whose average cost is still to be written. An assembly's
// build alone writes it after every lot it makes, reading all the part's lots each time; the
// builds of a job write it once per part, before a later build takes from the part and at
// the end, which leaves the same averages.
struct CDBJobBuild
{
    CDBJobCostShares shares;
    QStringList averagesDue; // in the order first made
    // The lots of the parts the builds take from, read once and kept in step with what they
    // take; a part the builds make lots of is read again.
    QHash<QString, CDBPartLots> lots;

    // The lot as a build wrote it back, in place of the kept one.
    void KeepLot(const CDBRecord_PartInventory &lot);

    // Writes the averages due of the parts named (all of them when parts is null).
    bool WriteAverages(IDatabaseConnection &db, const QSet<QString> *parts, QString &error);
};

// What a build's history rows keep of the text that names the assembly.
constexpr int MaxBuildNote = 500;

// What builds of an assembly make and the new lot of each, before it is costed: made holds
// the template's made parts on entry and the assembly's own part alone, as its main part, when
// the template names none; lots gets one lot per made part, in the same order. False (error
// set, the answer a refusal) when a lot is not valid.
bool NewBuiltLots(const CDBRecord_Assembly &assembly, qint64 builds, const QStringList &locations, const QString &date,
                  QList<CDBMadePart> &made, QList<CDBRecord_PartInventory> &lots, QString &error);

// Where the main part of a build goes: the product (and variant) of the template, or part
// stock (an empty product) when the template, its product or its variant is not there. A
// failing read fails the build: goods must not land in the wrong stock.
bool BuildProductOfTemplate(IDatabaseConnection &db, const QString &templateId, QString &productId, QString &variantId,
                            QString &error);

// What an assembly's used parts cost, part by part in the order they were first met.
struct CDBBuildPartCosts
{
    QStringList order;
    QHash<QString, qint64> cents;
    QSet<QString> uncosted;

    void Set(const QString &partId, qint64 value, bool add)
    {
        if (!cents.contains(partId))
            order.append(partId);
        cents[partId] = add ? cents.value(partId) + value : value;
    }
};

struct CDBAssemblyCosting;
struct CDBRecord_StockReservation;

// Notes in costs what a reservation's amount of its lot cost (at the part's average where the
// parts are costed at their average and one is known; else at the lot's own unit cost) and
// sets left to what the lot holds once the amount is taken; false when the lot holds less.
bool CostAndTakeReserved(const CDBAssemblyCosting &costing, const QHash<QString, qint64> &averages,
                         const CDBRecord_StockReservation &reservation, const CDBRecord_PartInventory &lot,
                         CDBBuildPartCosts &costs, QString &left, QString &error);

// The product lot a build puts its main part into, when its template names a product: the
// places, unit cost and notes of the part lot it would have made, pieces of the product, stored
// with its history; productLotId gets its ID. CheckedWrite's Done, Refused or Error.
int PutBuiltProductLot(IDatabaseConnection &db, const CDBRecord_PartInventory &lot, const QString &productId,
                       const QString &variantId, qint64 pieces, const QString &userName, const QString &note,
                       const QString &date, QString &productLotId, QString &error);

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
