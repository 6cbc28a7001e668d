/*
 * Works out lot unit costs from a build's total in integer arithmetic, and a job's state word from
 * its assembly counts.
 */
#include "server/production/build.h"

#include "server/db/amounts.h"
#include "server/production/costviews.h"
#include "server/stock/lotfields.h"

void SplitBuildCost(qint64 totalCents, qint64 builds, const QList<CDBMadePart> &made,
                    QList<CDBRecord_PartInventory> &lots)
{
    bool allMaterial = false;
    const QList<qint64> weights = MadePartCostWeights(made, allMaterial);
    qint64 sum = 0;
    for (qint64 weight : weights) {
        // An overflow here leaves every lot untouched; the later ones skip just their own lot.
        if (__builtin_add_overflow(sum, weight, &sum))
            return;
    }
    // Also keeps the division by sum below from dividing by zero.
    if (sum <= 0 || totalCents < 0)
        return;
    for (qsizetype at = 0; at < made.size() && at < lots.size(); ++at) {
        const qint64 weight = weights.at(at);
        qint64 pieces = 0;
        // A skipped part's weight stays in sum, so the others don't take over its share.
        if (__builtin_mul_overflow(builds, made.at(at).quantity, &pieces) || pieces <= 0 || weight < 0)
            continue;
        qint64 share = 0;
        if (__builtin_mul_overflow(totalCents, weight, &share) || __builtin_add_overflow(share, sum / 2, &share))
            continue;
        // Shares are rounded separately and may miss the total: 100 cents over three equal weights
        // of 1 gives 101 / 3 = 33 each, 99 together.
        share /= sum;
        qint64 unit = 0;
        // A cent is 10000 millionths: 667 cents over 4 pieces gives 6670002 / 4 = 1667500, or
        // 1.6675.
        if (__builtin_mul_overflow(share, qint64(10000), &unit) || __builtin_add_overflow(unit, pieces / 2, &unit))
            continue;
        const QString text = FormatFixedDecimal(unit / pieces, 6);
        QString refusal;
        if (CheckUnitCostText(text, refusal))
            lots[at].UnitCost = text;
    }
}

QString JobStateOf(const CDBJobCostSummary &summary)
{
    const int all = summary.planned + summary.reserved + summary.built;
    if (all == 0)
        return QStringLiteral("Empty");
    if (summary.built == all)
        return QStringLiteral("Built");
    // Must follow the Built test.
    if (summary.planned == 0 && summary.reserved > 0)
        return summary.built == 0 ? QStringLiteral("Reserved") : QStringLiteral("Reserved, partly built");
    if (summary.reserved == 0 && summary.built == 0)
        return QStringLiteral("Planned");
    // Here some are planned and others are not; one built outweighs any reserved.
    return summary.built == 0 ? QStringLiteral("Partly reserved") : QStringLiteral("Partly built");
}
