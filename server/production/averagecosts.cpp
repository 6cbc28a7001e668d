#include "server/production/assembly.h"

#include "server/db/amounts.h"
#include "server/db/recordaccess.h"
#include "server/db/rowsets.h"
#include "server/db/sqlhelpers.h"
#include "server/production/engine.h"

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

// Adds the rows of (part ID, quantity, unit cost) to the sums of their parts.
bool AddLots(const CDBQueryResult &lots, QHash<QString, CostedStock> &stock, QString &error)
{
    if (!lots.Ok) {
        error = lots.Error;
        return false;
    }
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
    return true;
}

// The unit cost of stock worth cents in thousandths of pieces, six decimals; false when
// there is none or it would overflow.
bool AverageOf(qint64 cents, qint64 thousandths, QString &average)
{
    constexpr qint64 Scale = 10000000; // cents per thousandth to millionths per unit
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    if (thousandths <= 0 || cents < 0 || cents > Max / Scale)
        return false;
    const qint64 scaled = cents * Scale;
    if (scaled > Max - thousandths / 2)
        return false;
    average = FormatFixedDecimal((scaled + thousandths / 2) / thousandths, 6);
    return true;
}

void AveragesOf(const QHash<QString, CostedStock> &stock, PartAverageCosts &costs)
{
    for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
        QString average;
        if (!it.value().overflowed && AverageOf(it.value().cents, it.value().thousandths, average))
            costs.insert(it.key(), average);
    }
}

} // namespace

bool CDBAccess_Assemblies::AveragePartCosts(IDatabaseConnection &db, PartAverageCosts &costs, QString &error)
{
    costs.clear();
    QHash<QString, CostedStock> stock;
    if (!AddLots(db.Exec(QStringLiteral("SELECT PartID, Quantity, UnitCost FROM VL_PartInventory")), stock, error))
        return false;
    AveragesOf(stock, costs);
    return true;
}

bool CDBAccess_Assemblies::AveragePartCosts(IDatabaseConnection &db, const QStringList &partIds,
                                            PartAverageCosts &costs, QString &error)
{
    costs.clear();
    QHash<QString, CostedStock> stock;
    // One statement for all the parts (a list page's thousand): in groups of a hundred, each
    // was planned and sent on its own.
    const QString lots = QStringLiteral("SELECT PartID, Quantity, UnitCost FROM VL_PartInventory WHERE PartID IN (%1)");
    if (!partIds.isEmpty() && !AddLots(ReadForKeys(db, lots, partIds), stock, error))
        return false;
    AveragesOf(stock, costs);
    return true;
}

bool CDBAccess_Assemblies::UpdatePartAverageCost(IDatabaseConnection &db, const QString &partId, QString &error)
{
    CDBPartLots lots;
    if (!GetPartLots(db, partId, lots, error))
        return false;
    QString average;
    if (!AverageOf(lots.costedValue, lots.costedQuantity, average))
        return true;
    return ExecStep(db, QStringLiteral("UPDATE VL_Parts SET AverageCost = ? WHERE PartID = ?"),
                    {average, BindText(partId)}, "writing the part's average cost", error);
}
