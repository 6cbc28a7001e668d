#include "server/production/averagecosts.h"

#include "server/catalogue/recordaccess.h"
#include "server/db/amounts.h"

#include <limits>

namespace {

struct CostedStock
{
    qint64 thousandths = 0; // summed lot quantities
    qint64 cents = 0;       // summed lot values
    bool overflowed = false;
};

bool AddChecked(qint64 &sum, qint64 value)
{
    if (sum > std::numeric_limits<qint64>::max() - value)
        return false;
    sum += value;
    return true;
}

} // namespace

bool CDBAccess_Assemblies::AveragePartCosts(IDatabaseConnection &db, PartAverageCosts &costs, QString &error)
{
    costs.clear();
    const CDBQueryResult lots = db.Exec(QStringLiteral("SELECT PartID, Quantity, UnitCost FROM VL_PartInventory"));
    if (!lots.Ok) {
        error = lots.Error;
        return false;
    }

    QHash<QString, CostedStock> stock;
    for (int row = 0; row < lots.Rows.size(); ++row) {
        const QString quantity = RowText(lots, row, 1).trimmed();
        const QString unitCost = RowText(lots, row, 2).trimmed();
        qint64 thousandths = 0;
        qint64 cents = 0;
        if (unitCost.isEmpty() || !ParseFixedDecimal(quantity, 3, thousandths) || thousandths <= 0
            || !LineValueCents(quantity, unitCost, cents))
            continue;
        CostedStock &sums = stock[RowText(lots, row, 0)];
        if (!AddChecked(sums.thousandths, thousandths) || !AddChecked(sums.cents, cents))
            sums.overflowed = true;
    }

    constexpr qint64 Scale = 10000000; // cents per thousandth to millionths per unit
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
        const CostedStock &sums = it.value();
        if (sums.overflowed || sums.thousandths <= 0 || sums.cents < 0 || sums.cents > Max / Scale)
            continue;
        const qint64 scaled = sums.cents * Scale;
        if (scaled > Max - sums.thousandths / 2)
            continue;
        costs.insert(it.key(), FormatFixedDecimal((scaled + sums.thousandths / 2) / sums.thousandths, 6));
    }
    return true;
}
